// Feeds arbitrary bytes to the code template (".ctm") reader. A stream it
// refuses must leave the target list untouched; one it accepts must write and
// read back to the same bytes.
#include "syntax/StyleFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMemoCodeTemplates defaults, templates;
    MakeDefaultCodeTemplates(defaults);
    MakeDefaultCodeTemplates(templates);
    try {
        ReadCodeTemplatesStream(bytes, templates);
    } catch (const EObjectStreamError&) {
        if (!templates.SameAs(defaults)) std::abort();
        return 0;
    }
    const std::string written = WriteCodeTemplatesStream(templates);
    TMemoCodeTemplates again;
    ReadCodeTemplatesStream(written, again);
    if (!again.SameAs(templates) || WriteCodeTemplatesStream(again) != written) std::abort();
    return 0;
}
