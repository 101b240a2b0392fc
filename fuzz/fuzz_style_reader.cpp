// Feeds arbitrary bytes to the text style (".rgb") reader. A stream it refuses
// must leave the target list untouched (the 25 styles other code addresses by
// number); one it accepts must write and read back to the same list.
#include "syntax/StyleFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TTextStyles defaults, styles;
    MakeDefaultTextStyles(defaults);
    MakeDefaultTextStyles(styles);
    try {
        ReadTextStylesStream(bytes, styles);
    } catch (const EObjectStreamError&) {
        if (!styles.SameAs(defaults)) std::abort();
        return 0;
    }
    std::string written;
    try {
        written = WriteTextStylesStream(styles);
    } catch (const EObjectStreamError&) {
        return 0;   // an identifier too long for the writer (only from a hand-made stream)
    }
    // The writer leaves out what the editor supplies (the colour and font of a
    // style that takes the editor's), so compare what is written each time.
    TTextStyles again;
    ReadTextStylesStream(written, again);
    if (WriteTextStylesStream(again) != written) std::abort();
    return 0;
}
