// Layer-internal: finding a text or a regular expression in the bytes of a
// document, line by line, and building a regular expression's replacement.
//
// Matching is done by PCRE2 (Perl-compatible syntax) in UTF-8 mode that also
// accepts bytes that are no valid UTF-8; \w, \d and \b know the letters and
// digits of every alphabet, and "Whole words only" takes words as \w does. A match never crosses a line end
// (LF, CR LF or CR), and the empty place after a final line end is no line:
// "^" finds each line once, as Perl's s/^/.../ does on each line read. A plain
// text matched exactly is found by a linear byte search; folded for case it
// is matched as a literal pattern, so that both kinds fold case alike.
//
// PCRE2 keeps its backtracking on the heap, never on the stack, and every
// match runs under a limit of steps and of memory: a pattern that would take
// too long on a line ends the search with kTooComplex instead of holding (or
// ending) the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TextSearch {

struct Options {
    bool RegularExpression = false;
    bool CaseSensitive = false;
    bool WholeWords = false;   // the match must neither begin nor end inside a word
    // The document is kept in a one-byte code page (windows-1252): its
    // characters beyond ASCII are no word characters for \w, \d, \b, the
    // POSIX classes and "Whole words only", as perl sees the bytes of such a
    // script.
    bool AsciiWords = false;
};

// A match: bytes a..b of the document, and its groups (-1 for a group that took no part).
struct Match {
    std::size_t a = 0, b = 0;
    std::vector<long> groups;   // start, end of group 1, then group 2, ...
};

enum Outcome { kFound, kNone, kTooComplex };

// The longest text a search takes, in bytes; a longer one is refused.
constexpr std::size_t kMaxPatternBytes = 200000;

class Searcher {
public:
    Searcher();
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Compiles the text; false with PCRE2's reason when it is no valid pattern.
    bool Prepare(const std::string& text, const Options& options, std::string& error);
    // After a failed Prepare: the text is too long or the pattern too large.
    bool TooLarge() const;

    // The first match that starts at or after `from` and ends at or before
    // `limit` in doc[0..len). With `afterEmpty` (the previous match was empty
    // and ended at `from`) an empty match at `from` does not count, as in
    // Perl's s///g.
    Outcome Next(const char* doc, std::size_t len, std::size_t from, std::size_t limit, bool afterEmpty, Match& m);
    // The last match (of those Next would give one after another) that starts
    // at or after `lo` and ends at or before `to`.
    Outcome Last(const char* doc, std::size_t len, std::size_t lo, std::size_t to, Match& m);

    // The 1-based line of the text where the last kTooComplex happened.
    long TooComplexLine(const char* doc) const;

    // How many groups the pattern has (0 for a plain text).
    std::size_t GroupCount() const;

private:
    struct Impl;
    Impl* impl_;
};

// The replacement for the matches of a search, taken apart once: the text as
// it stands for a plain search; for a regular expression \0..\9, $n (as many
// digits as name a group of the pattern) and ${n} stand for the groups;
// the other escapes are those of a perl double-quoted string (\n \t \r \f \a
// \b \e, \x41, \x{263A}, \o{101}, \N{U+263A}, \cX; a character past ASCII is
// written in UTF-8), and a backslash before any other sign stands for it.
class Replacement {
public:
    Replacement(const Searcher& searcher, const std::string& with, bool regularExpression);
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

// Whether the text is a valid regular expression of the search's flavour.
bool ValidRegularExpression(const std::string& pattern);

}   // namespace TextSearch
