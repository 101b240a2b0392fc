// Reads a scheme from the input and colours text with it: the bytes before
// the first character 0 are the scheme file, the bytes after it the text,
// coloured line by line with each line starting in the state the previous
// one ended in, as the editor does. Whatever scheme the reader accepts, the
// parser must not crash, hang or write outside the line's attribute buffer,
// and its quick path must colour every line as the plain reading does (a
// difference stops the run).
#include "syntax/SchemeFile.h"
#include "syntax/SyntaxParser.h"
#include "syntax/SyntaxScheme.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos) return 0;
    TSyntaxScheme scheme;
    TSyntaxParser parser, plain;
    try {
        ReadSchemeText(std::string(input.substr(0, split)), scheme);
        scheme.Compile();   // checks the limits first
        parser.SetSyntaxScheme(scheme);
        plain.SetSyntaxScheme(scheme);
    } catch (const ESchemeError&) {
        return 0;
    }
    plain.QuickScan = false;
    // The token text is built only with a handler; let it be built.
    std::size_t tokens = 0;
    parser.OnGetToken = [&tokens](TSyntaxParser&, std::int32_t, const std::string&) { ++tokens; };

    std::string_view text = input.substr(split + 1);
    std::vector<std::uint8_t> attrs, quick, plainAttrs;
    TLineParseState state = 0, quickState = 0, plainState = 0;
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        TSimpleParser::InitLineAttrs(attrs, line.size());
        state = parser.ParseLine(line, state, attrs);
        // Every byte is a FontID the parser can draw.
        for (const std::uint8_t id : attrs) (void)parser.GetFont(id);
        // Without a token handler the quick path takes whole lines.
        TSimpleParser::InitLineAttrs(quick, line.size());
        TSimpleParser::InitLineAttrs(plainAttrs, line.size());
        parser.OnGetToken = nullptr;
        quickState = parser.ParseLine(line, quickState, quick);
        parser.OnGetToken = [&tokens](TSyntaxParser&, std::int32_t, const std::string&) { ++tokens; };
        plainState = plain.ParseLine(line, plainState, plainAttrs);
        if (quickState != plainState || quick != plainAttrs || state != plainState || attrs != plainAttrs)
            __builtin_trap();
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
