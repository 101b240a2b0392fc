// A search's match and its replacement: the replacement text with its
// escapes and group references taken apart once, and put together for each
// match. The matching itself is the platform layer's (editor/TextSearch.h).
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TextSearch {

// A match: bytes a..b of the document, and its groups (-1 for a group that took no part).
struct Match {
    std::size_t a = 0, b = 0;
    std::vector<long> groups;   // start, end of group 1, then group 2, ...
};

// The replacement for the matches of a search, taken apart once: the text as
// it stands for a plain search; for a regular expression \0..\9, $n (as many
// digits as name a group of the pattern) and ${n} stand for the groups;
// the other escapes are those of a perl double-quoted string (\n \t \r \f \a
// \b \e, \x41, \x{263A}, \o{101}, \N{U+263A}, \cX; a character past ASCII is
// written in UTF-8), and a backslash before any other sign stands for it.
class Replacement {
public:
    // `groups`: how many groups the pattern has (Searcher::GroupCount).
    Replacement(std::size_t groups, const std::string& with, bool regularExpression);
    // Appends the replacement for a match in doc to out.
    void AppendTo(std::string& out, const char* doc, const Match& m) const;
    std::string For(const char* doc, const Match& m) const;
    // Whether a replacement can hold a line end (a match and its groups never do).
    bool CanHoldLineEnds() const { return lineEnds_; }

private:
    static std::string Escape(const std::string& with, std::size_t& i);
    struct Piece {
        long group;   // -1: the literal text at from..from+n of literals_
        std::size_t from, n;
    };
    std::string literals_;
    std::vector<Piece> pieces_;
    bool lineEnds_ = false;
};

}   // namespace TextSearch
