// Writes the program folder's "perl.rgb" and "perl.ctm" and their factory
// copies "perld.rgb" and "perld.ctm" from the built-in styles and templates.
// Usage: vostrane_stylegen FOLDER   (the data/Syntax folder of the source tree)
#include "syntax/StyleFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        TTextStyles styles;
        MakeDefaultTextStyles(styles);
        TMemoCodeTemplates templates;
        MakeDefaultCodeTemplates(templates);
        for (const char* name : {"/perl.rgb", "/perld.rgb"}) SaveTextStylesToFile(folder + name, styles);
        for (const char* name : {"/perl.ctm", "/perld.ctm"}) SaveCodeTemplatesToFile(folder + name, templates);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
