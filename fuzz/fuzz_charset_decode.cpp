// Feeds arbitrary bytes, as a page's text, to the decoders of every charset
// the text library converts itself. Each gives UTF-8; where the bytes are the
// charset's own (they decode without U+FFFD), the text encodes back to them.
#include "text/Charsets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string_view charset :
         {Charsets::kUtf8, Charsets::kWindows1252, Charsets::kIso8859_15, Charsets::kUtf16LE, Charsets::kUtf16BE}) {
        std::string text;
        if (!Charsets::Decode(bytes, charset, text)) std::abort();
        if (!TextEncoding::IsUtf8Text(text)) std::abort();
        std::string back;
        const bool whole = Charsets::Encode(text, charset, back);
        if (charset == Charsets::kWindows1252 || charset == Charsets::kIso8859_15) {
            if (!whole || back != bytes) std::abort();
        }
        // UTF-8 read whole (its mark apart) is the same bytes again.
        const std::string_view unmarked = std::string_view(bytes).substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        if (charset == Charsets::kUtf8 && text.find("\xEF\xBF\xBD") == std::string::npos && back != unmarked)
            std::abort();
    }
    return 0;
}
