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

#include "text/TextReplace.h"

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

// Whether the text is a valid regular expression of the search's flavour.
bool ValidRegularExpression(const std::string& pattern);

}   // namespace TextSearch
