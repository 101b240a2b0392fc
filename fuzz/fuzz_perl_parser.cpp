// Feeds arbitrary text through the line parser with the built-in Perl
// scheme, line by line, each line starting in the state the previous one
// ended in; the first four bytes give the first line's state, so that states
// the scheme never produced are tried too. Nothing may crash, hang or write
// outside the line's attribute buffer.
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TSyntaxParser* parser = [] {
        auto* p = new TSyntaxParser;
        LoadBuiltInPerlScheme(*p);
        return p;
    }();

    TLineParseState state = 0;
    if (size >= 4) {
        std::memcpy(&state, data, 4);
        data += 4;
        size -= 4;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> attrs;
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        TSimpleParser::InitLineAttrs(attrs, line.size());
        state = parser->ParseLine(line, state, attrs);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
