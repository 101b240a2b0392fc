// Helpers of the line-parser tests: parse one line, show the colouring as
// runs of "[text]FontID", and build the expected colouring from segments.
#pragma once

#include "syntax/SyntaxParser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parsertest {

struct TParsed {
    std::vector<std::uint8_t> Attrs;
    TLineParseState State = 0;
};

inline TParsed Parse(TSyntaxParser& parser, std::string_view line, TLineParseState state = 0) {
    TParsed r;
    TSimpleParser::InitLineAttrs(r.Attrs, line.size());
    r.State = parser.ParseLine(line, state, r.Attrs);
    return r;
}

// "[my]8[ ]0[$x]0": each run of equal FontIDs with its text.
inline std::string Runs(std::string_view line, const std::vector<std::uint8_t>& attrs) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t j = i;
        while (j < line.size() && attrs[j] == attrs[i]) ++j;
        out += "[" + std::string(line.substr(i, j - i)) + "]" + std::to_string(attrs[i]);
        i = j;
    }
    return out;
}

// The runs that a list of (text, FontID) segments gives; neighbours of the
// same FontID merge, as they do in Runs.
using TSegments = std::vector<std::pair<std::string, int>>;
inline std::string Line(const TSegments& segments) {
    std::string s;
    for (const auto& seg : segments) s += seg.first;
    return s;
}
inline std::string ExpectedRuns(const TSegments& segments) {
    std::string line = Line(segments);
    std::vector<std::uint8_t> attrs;
    for (const auto& seg : segments) attrs.insert(attrs.end(), seg.first.size(), static_cast<std::uint8_t>(seg.second));
    return Runs(line, attrs);
}

inline TParseMode ModeOf(TLineParseState s) { return static_cast<TParseMode>((s >> 8) & 0xFF); }
inline int ItemOf(TLineParseState s) { return static_cast<int>(s & 0xFF); }
inline int StackOf(TLineParseState s) { return static_cast<int>(s >> 24); }

}   // namespace parsertest
