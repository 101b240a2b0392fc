// Feeds arbitrary bytes to the scheme reader. Whatever it accepts must
// compile, resolve its fonts, and read back from the text the writer makes
// of it; nothing may crash, hang or grow without bound.
#include "syntax/SchemeFile.h"
#include "syntax/SyntaxScheme.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSyntaxScheme scheme;
    try {
        ReadSchemeText(text, scheme);
        scheme.Compile();   // checks the limits first
    } catch (const ESchemeError&) {
        return 0;
    }
    scheme.BuildFonts();

    // What the writer produces the reader must take without complaint.
    const std::string written = WriteSchemeText(scheme);
    TSyntaxScheme again;
    ReadSchemeText(written, again);
    again.Compile();
    return 0;
}
