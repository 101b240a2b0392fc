// Feeds arbitrary bytes to the reader of a script file's encoding. Whatever
// it decides, the text it gives is UTF-8 (for a file it reads as text) and
// is written back to the very bytes read.
#include "text/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    const TTextEncoding encoding = TextEncoding::Recognize(bytes, text);
    if (!TextEncoding::IsUtf8Text(text)) std::abort();
    std::string back;
    TextEncoding::Encode(text, encoding, back, nullptr, true);
    if (back != bytes) std::abort();
    if (TextEncoding::RepairUtf8(bytes) != bytes && TextEncoding::IsUtf8Text(bytes)) std::abort();
    if (!TextEncoding::IsUtf8Text(TextEncoding::RepairUtf8(bytes))) std::abort();
    return 0;
}
