// Writes the shipped scheme files (the built-in Perl scheme with POD and data
// sections as comment):
//   write_perl_schemes FOLDER   ->   FOLDER/perl.sch and FOLDER/perld.sch
// "perl.sch" is the scheme the script windows load; "perld.sch" is its
// factory copy, which the Properties dialog's "Default" check box reads.
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxScheme.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_perl_schemes FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    try {
        TSyntaxScheme perl;
        BuildShippedPerlScheme(perl);
        perl.SaveToFile(folder + "/perl.sch");
        perl.SaveToFile(folder + "/perld.sch");
    } catch (const std::exception& e) {
        std::cerr << "write_perl_schemes: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
