#include "platform/editor/TextSearch.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "text/TextEncoding.h"

namespace TextSearch {

namespace {

// Work one match may do before the search gives up on the line: steps of
// the matcher, and memory for its backtracking (in KiB).
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// The most stack the compiled matcher may take for one match; a match that
// needs more is run again by the interpreter, under the limits above.
constexpr PCRE2_SIZE kJitStackBytes = 1024 * 1024;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// An anchored match of PCRE2 (10.42) in its mode for text that is no valid
// UTF-8 goes on past a byte that is no UTF-8 and may answer a match further
// on: such a match is none.
int Anchored(int rc, pcre2_match_data* data, std::size_t at) {
    return rc >= 0 && pcre2_get_ovector_pointer(data)[0] != at ? PCRE2_ERROR_NOMATCH : rc;
}

// Whether n bytes are valid UTF-8 (no overlong form, no surrogate, nothing
// past U+10FFFF), as PCRE2 takes it.
bool ValidUtf8(const unsigned char* p, std::size_t n) {
    return TextEncoding::IsUtf8Text(std::string_view(reinterpret_cast<const char*>(p), n));
}

// The text every match of a regular expression begins with, where the
// pattern shows it plainly: the literal characters at its start (after \b,
// \B or ^), up to the first that is anything else or that a repeat follows.
// Empty for a pattern with an alternative ("|") anywhere. No match begins
// but where this text stands, so a search looks for it first and runs the
// matcher only from there.
std::string LiteralStart(const std::string& p) {
    if (p.find('|') != std::string::npos) return {};
    std::size_t i = 0;
    for (;;) {
        if (p.compare(i, 2, "\\b") == 0 || p.compare(i, 2, "\\B") == 0) i += 2;
        else if (i < p.size() && p[i] == '^') ++i;
        else break;
    }
    std::string text;
    while (i < p.size()) {
        const auto c = static_cast<unsigned char>(p[i]);
        char ch = 0;
        std::size_t next = i + 1;
        if (std::isalnum(c) || (c != 0 && std::strchr(" _!\"#%&',-/:;<=>@`~", c))) {
            ch = static_cast<char>(c);
        } else if (c == '\\' && i + 1 < p.size() && static_cast<unsigned char>(p[i + 1]) < 0x80 &&
                   std::ispunct(static_cast<unsigned char>(p[i + 1]))) {
            ch = p[i + 1];
            next = i + 2;
        } else {
            break;
        }
        // A repeat makes the character optional or many: the text ends before it.
        if (next < p.size() && std::strchr("?*+{", p[next])) break;
        text += ch;
        i = next;
    }
    return text;
}

// Whether the character that starts at i is a word character as the
// patterns' \w sees it (letters and digits of every alphabet, and "_"), so
// that "Whole words only" and \b agree. A byte that is no valid UTF-8 is none.
bool WordCharAt(const char* doc, std::size_t len, std::size_t i, bool asciiOnly) {
    const auto c = static_cast<unsigned char>(doc[i]);
    if (c < 0x80) return std::isalnum(c) || c == '_';
    if (asciiOnly) return false;
    static pcre2_code* const word = [] {
        int code = 0;
        PCRE2_SIZE offset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\w"), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    }();
    static pcre2_match_data* const data = pcre2_match_data_create(1, nullptr);
    if (!word || !data) return false;
    const std::size_t n = std::min<std::size_t>(len - i, 4);
    return Anchored(pcre2_match(word, reinterpret_cast<PCRE2_SPTR>(doc + i), n, 0, PCRE2_ANCHORED, data, nullptr), data,
                    0) >= 0;
}

// A regular expression that matches what `p` matches where the match
// neither begins after nor ends before a word character. The verbs that
// only the start of a pattern may hold ((*UCP), (*CRLF) ...) stay in front;
// an open \Q is closed; with `lineEnd` a line end closes a comment of the
// extended syntax that the pattern ends in.
std::string WholeWordPattern(const std::string& p, bool lineEnd) {
    std::size_t i = 0;
    while (p.compare(i, 2, "(*") == 0) {
        std::size_t j = i + 2;
        while (j < p.size() && (std::isupper(static_cast<unsigned char>(p[j])) ||
                                std::isdigit(static_cast<unsigned char>(p[j])) || p[j] == '_' || p[j] == '='))
            ++j;
        if (j >= p.size() || p[j] != ')' || j == i + 2) break;
        i = j + 1;
    }
    return p.substr(0, i) + "(?<!\\w)(?:" + p.substr(i) + "\\E" + (lineEnd ? "\n" : "") + ")(?!\\w)";
}

// The start of the character that ends at i (i > 0).
std::size_t CharBefore(const char* doc, std::size_t i) {
    std::size_t j = i - 1;
    while (j > 0 && i - j < 4 && (static_cast<unsigned char>(doc[j]) & 0xC0) == 0x80) --j;
    return j;
}

// The position after the character at pos (a UTF-8 sequence counts as one).
std::size_t NextChar(const char* doc, std::size_t len, std::size_t pos) {
    ++pos;
    while (pos < len && (static_cast<unsigned char>(doc[pos]) & 0xC0) == 0x80) ++pos;
    return pos;
}

// The start of the line after the line end at le.
std::size_t AfterLineEnd(const char* doc, std::size_t len, std::size_t le) {
    return le + (doc[le] == '\r' && le + 1 < len && doc[le + 1] == '\n' ? 2 : 1);
}

}   // namespace

// A plain text folded for case is matched in pieces of at most this many
// bytes: the matcher compiles a pattern of at most 64 K code units.
constexpr std::size_t kPieceBytes = 8192;

struct Searcher::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    bool jit = false;
    // The subject last checked for valid UTF-8, and the answer.
    const char* validDoc = nullptr;
    std::size_t validFrom = 0, validTo = 0;
    bool valid = false;
    // A long plain text folded for case: the pieces after the first (in
    // code), each matched right where the one before ended.
    std::vector<pcre2_code*> pieces;
    pcre2_match_data* pieceData = nullptr;
    // A plain text matched exactly is found by a linear byte search; so is a
    // long plain text of ASCII folded for case, in a copy of the document
    // with its letters A to Z made small (made once per document).
    bool exact = false, folded = false;
    std::string needle;
    const char* foldDoc = nullptr;
    std::size_t foldLen = 0;
    std::string fold;
    bool regex = false, wholeWords = false, tooLarge = false, asciiWords = false;
    // What every match of the regular expression begins with (may be empty).
    std::string literalStart;
    std::size_t tooComplexAt = 0;
    // The line last looked at: a search that runs along one long line finds
    // its start without walking back over it each time.
    const char* lineDoc = nullptr;
    std::size_t lineDocLen = 0, lineStart = 0, lineEnd = 0;

    ~Impl() { Free(); }
    void Free() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
        if (context) pcre2_match_context_free(context);
        if (jitStack) pcre2_jit_stack_free(jitStack);
        for (pcre2_code* p : pieces) pcre2_code_free(p);
        if (pieceData) pcre2_match_data_free(pieceData);
        data = nullptr, code = nullptr, context = nullptr, pieceData = nullptr, jitStack = nullptr;
        pieces.clear();
        exact = folded = jit = false;
        foldDoc = validDoc = nullptr;
    }

    const char* Folded(const char* doc, std::size_t len) {
        if (foldDoc != doc || foldLen != len) {
            fold.assign(doc, len);
            for (char& c : fold)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            foldDoc = doc, foldLen = len;
        }
        return fold.data();
    }

    // The rest of a long plain text, piece by piece, right after the first
    // piece's match ending at b; the end of the whole text, or 0 when a piece
    // differs.
    std::size_t MatchPieces(const char* doc, std::size_t ls, std::size_t end, std::size_t b) {
        for (pcre2_code* p : pieces) {
            const int rc = Anchored(pcre2_match(p, reinterpret_cast<PCRE2_SPTR>(doc + ls), end - ls, b - ls,
                                                PCRE2_ANCHORED, pieceData, context),
                                    pieceData, b - ls);
            if (rc < 0) return 0;
            b = ls + pcre2_get_ovector_pointer(pieceData)[1];
        }
        return b;
    }

    // The line (start, end of its text) that holds pos.
    void LineAt(const char* doc, std::size_t len, std::size_t pos, std::size_t& ls, std::size_t& le) {
        if (doc == lineDoc && len == lineDocLen && lineStart <= pos && pos <= lineEnd) {
            ls = lineStart, le = lineEnd;
            return;
        }
        ls = pos;
        while (ls > 0 && !IsLineEnd(doc[ls - 1])) --ls;
        le = pos;
        while (le < len && !IsLineEnd(doc[le])) ++le;
        lineDoc = doc, lineDocLen = len, lineStart = ls, lineEnd = le;
    }

    // One match in the line's text doc[ls..end) from pos; PCRE2's answer.
    // The compiled matcher and the interpreter find the same matches in
    // valid UTF-8 (not around bytes that are none: such a line is left to
    // the interpreter); where the compiled one runs out of its stack or its
    // count of steps, the interpreter decides, so that a search stops for too
    // much work exactly where it did without compiling.
    int MatchAt(const char* doc, std::size_t ls, std::size_t end, std::size_t pos, uint32_t options) {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(doc + ls);
        if (jit && !(doc == validDoc && ls == validFrom && end == validTo)) {
            validDoc = doc, validFrom = ls, validTo = end;
            valid = ValidUtf8(subject, end - ls);
        }
        if (!jit || !valid)
            return pcre2_match(code, subject, end - ls, pos - ls, options | PCRE2_NO_JIT, data, context);
        const int rc = pcre2_match(code, subject, end - ls, pos - ls, options, data, context);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_MATCHLIMIT)
            return pcre2_match(code, subject, end - ls, pos - ls, options | PCRE2_NO_JIT, data, context);
        return rc;
    }

    bool WholeWord(const char* doc, std::size_t len, std::size_t a, std::size_t b) const {
        if (a >= b) return false;
        const bool startOk =
            a == 0 || !WordCharAt(doc, len, a, asciiWords) || !WordCharAt(doc, len, CharBefore(doc, a), asciiWords);
        const bool endOk =
            b >= len || !WordCharAt(doc, len, b, asciiWords) || !WordCharAt(doc, len, CharBefore(doc, b), asciiWords);
        return startOk && endOk;
    }

    void Fill(std::size_t ls, Match& m) const {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        const uint32_t n = pcre2_get_ovector_count(data);
        m.a = ls + ov[0];
        m.b = ls + ov[1];
        m.groups.clear();
        for (uint32_t i = 1; i < n; ++i) {
            const bool unset = ov[2 * i] == PCRE2_UNSET;
            m.groups.push_back(unset ? -1 : static_cast<long>(ls + ov[2 * i]));
            m.groups.push_back(unset ? -1 : static_cast<long>(ls + ov[2 * i + 1]));
        }
    }
};

Searcher::Searcher() : impl_(new Impl) {}
Searcher::~Searcher() { delete impl_; }

bool Searcher::Prepare(const std::string& text, const Options& options, std::string& error) {
    impl_->Free();
    impl_->regex = options.RegularExpression;
    impl_->literalStart = options.RegularExpression && options.CaseSensitive ? LiteralStart(text) : std::string();
    impl_->wholeWords = options.WholeWords;
    impl_->asciiWords = options.AsciiWords;
    impl_->tooLarge = false;
    impl_->lineDoc = nullptr;
    if (text.size() > kMaxPatternBytes) {
        impl_->tooLarge = true;
        error = "the text is too long";
        return false;
    }
    impl_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(impl_->context, kMatchLimit);
    pcre2_set_depth_limit(impl_->context, kMatchLimit);
    pcre2_set_heap_limit(impl_->context, kHeapLimitKiB);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (!options.RegularExpression && (options.CaseSensitive || (ascii && text.size() > kPieceBytes))) {
        impl_->exact = true;
        impl_->folded = !options.CaseSensitive;
        impl_->needle = text;
        if (impl_->folded)
            for (char& c : impl_->needle)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return true;
    }
    uint32_t flags = options.CaseSensitive ? 0 : PCRE2_CASELESS;
    if (!options.RegularExpression) flags |= PCRE2_LITERAL;
    int code = 0;
    PCRE2_SIZE offset = 0;
    const auto compileText = [&](const std::string& pattern, std::size_t from, std::size_t n) {
        const auto one = [&](uint32_t f) {
            return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data() + from), n, f, &code, &offset, nullptr);
        };
        // \w, \d, \b and the POSIX classes take the letters and digits of
        // every alphabet, as perl does on character strings; in a one-byte
        // script only ASCII's, as perl does on its bytes.
        // (A plain text, matched literally, takes no such option.)
        const bool ucp = options.RegularExpression && !options.AsciiWords;
        pcre2_code* c = one(flags | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (ucp ? PCRE2_UCP : 0));
        // A text of bytes that are no UTF-8 (taken from a file in another
        // encoding) is matched byte for byte.
        if (!c && code <= PCRE2_ERROR_UTF8_ERR1 && code >= PCRE2_ERROR_UTF8_ERR21) c = one(flags);
        return c;
    };
    const auto compile = [&](std::size_t from, std::size_t n) { return compileText(text, from, n); };
    // A plain text is cut at character starts into pieces the matcher takes.
    std::size_t first = text.size();
    if (!options.RegularExpression && text.size() > kPieceBytes) {
        first = kPieceBytes;
        while (first > 0 && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) --first;
    }
    impl_->code = compile(0, first);
    // "Whole words only" on a regular expression takes every match the
    // pattern has that neither begins nor ends inside a word, as perl's
    // (?<!\w)(?:PAT)(?!\w) does: the matcher itself tries the pattern's other
    // alternatives and lengths where the first one ends inside a word. The
    // pattern is checked alone first, so that its own faults are reported.
    if (impl_->code && options.RegularExpression && options.WholeWords) {
        pcre2_code_free(impl_->code);
        impl_->code = nullptr;
        const std::string wrapped = WholeWordPattern(text, false);
        impl_->code = compileText(wrapped, 0, wrapped.size());
        // A comment of the extended syntax (# to the line's end) took the
        // closing parenthesis: a line end ends the comment.
        if (!impl_->code) {
            const std::string again = WholeWordPattern(text, true);
            impl_->code = compileText(again, 0, again.size());
        }
    }
    for (std::size_t at = first; impl_->code && at < text.size();) {
        std::size_t n = std::min(kPieceBytes, text.size() - at);
        while (at + n < text.size() && n > 1 && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
        pcre2_code* piece = compile(at, n);
        if (!piece) {
            impl_->Free();
            break;
        }
        impl_->pieces.push_back(piece);
        at += n;
    }
    if (!impl_->code) {
        impl_->tooLarge = code == PCRE2_ERROR_PATTERN_TOO_LARGE;
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(code, buf, sizeof buf);
        error = reinterpret_cast<const char*>(buf);
        return false;
    }
    // Compiled to machine code the matcher takes a fraction of the time per
    // match (a Replace All of a million matches); where the system refuses
    // that, the interpreter matches alone.
    if (pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0) {
        impl_->jit = true;
        impl_->jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackBytes, nullptr);
        if (impl_->jitStack) pcre2_jit_stack_assign(impl_->context, nullptr, impl_->jitStack);
    }
    impl_->data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (!impl_->pieces.empty()) impl_->pieceData = pcre2_match_data_create(1, nullptr);
    return impl_->data != nullptr;
}

bool Searcher::TooLarge() const { return impl_->tooLarge; }

Outcome Searcher::Next(const char* doc, std::size_t len, std::size_t from, std::size_t limit, bool afterEmpty,
                       Match& m) {
    Impl& s = *impl_;
    limit = std::min(limit, len);
    if (s.exact) {
        // A line end in the text never matches: a match stays within a line.
        const std::string& n = s.needle;
        if (n.empty() || n.find_first_of("\r\n") != std::string::npos) return kNone;
        const char* hay = s.folded ? s.Folded(doc, len) : doc;
        for (std::size_t p = from; p < limit && limit - p >= n.size();) {
            const void* hit = memmem(hay + p, limit - p, n.data(), n.size());
            if (!hit) return kNone;
            m.a = static_cast<std::size_t>(static_cast<const char*>(hit) - hay);
            m.b = m.a + n.size();
            m.groups.clear();
            if (!s.wholeWords || s.WholeWord(doc, len, m.a, m.b)) return kFound;
            p = NextChar(doc, limit, m.a);
        }
        return kNone;
    }
    if (!s.code) return kNone;
    std::size_t pos = from;
    bool empty = afterEmpty;
    const std::string& lead = s.literalStart;
    for (;;) {
        if (pos > limit) return kNone;
        // A match begins where the text it begins with stands: the lines
        // before that are passed over. (Such a match is never empty.)
        if (!lead.empty()) {
            const void* at = pos < limit ? memmem(doc + pos, limit - pos, lead.data(), lead.size()) : nullptr;
            if (!at) return kNone;
            pos = static_cast<std::size_t>(static_cast<const char*>(at) - doc);
            empty = false;
        }
        // A limit right after a line end (a selection that ends at the start
        // of a line) takes nothing of the line after it, not even its start.
        if (pos == limit && limit > 0 && limit < len && IsLineEnd(doc[limit - 1])) return kNone;
        // The place after a final line end (and an empty text) holds no line.
        if (pos == len && (len == 0 || IsLineEnd(doc[len - 1]))) return kNone;
        if (pos > 0 && pos < len && doc[pos] == '\n' && doc[pos - 1] == '\r') {   // inside a CR LF
            ++pos;
            empty = false;
            continue;
        }
        std::size_t ls = 0, le = 0;
        s.LineAt(doc, len, pos, ls, le);
        const std::size_t end = std::min(le, limit);
        int rc = PCRE2_ERROR_NOMATCH;
        if (empty) {
            // After an empty match: a non-empty one at the same place, else one character on.
            rc = Anchored(s.MatchAt(doc, ls, end, pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED), s.data, pos - ls);
            empty = false;
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (pos >= end) {
                    if (le >= len) return kNone;
                    pos = AfterLineEnd(doc, len, le);
                } else {
                    pos = NextChar(doc, end, pos);
                }
                continue;
            }
        } else {
            rc = s.MatchAt(doc, ls, end, pos, 0);
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (le >= len || end < le) return kNone;
            pos = AfterLineEnd(doc, len, le);
            continue;
        }
        if (rc < 0) {
            s.tooComplexAt = ls;
            return kTooComplex;
        }
        s.Fill(ls, m);
        if (!s.pieces.empty()) {
            const std::size_t b = s.MatchPieces(doc, ls, end, m.b);
            if (b == 0) {
                pos = NextChar(doc, end, m.a);
                continue;
            }
            m.b = b;
        }
        if (s.wholeWords && !s.regex && !s.WholeWord(doc, len, m.a, m.b)) {
            pos = NextChar(doc, end, m.a);
            continue;
        }
        return kFound;
    }
}

Outcome Searcher::Last(const char* doc, std::size_t len, std::size_t lo, std::size_t to, Match& m) {
    Impl& s = *impl_;
    if ((!s.code && !s.exact) || len == 0) return kNone;
    to = std::min(to, len);
    std::size_t pos = to;
    // The place after a final line end belongs to no line: start on the last line.
    if (pos == len && IsLineEnd(doc[len - 1])) {
        pos = len - 1;
        if (pos > 0 && doc[pos] == '\n' && doc[pos - 1] == '\r') --pos;
    }
    if (pos > 0 && pos < len && doc[pos] == '\n' && doc[pos - 1] == '\r') --pos;
    for (;;) {
        std::size_t ls = 0, le = 0;
        s.LineAt(doc, len, pos, ls, le);
        const std::size_t start = std::max(lo, ls), end = std::min(le, to);
        bool found = false;
        if (start <= end) {
            Match cur;
            std::size_t p = start;
            bool empty = false;
            for (;;) {
                const Outcome r = Next(doc, len, p, end, empty, cur);
                if (r == kTooComplex) return r;
                if (r == kNone) break;
                m = cur;
                found = true;
                empty = cur.a == cur.b;
                p = cur.b;
            }
        }
        if (found) return kFound;
        if (ls <= lo || ls == 0) return kNone;
        pos = ls - 1;
        if (pos > 0 && doc[pos] == '\n' && doc[pos - 1] == '\r') --pos;
    }
}

long Searcher::TooComplexLine(const char* doc) const {
    long line = 1;
    for (std::size_t i = 0; i < impl_->tooComplexAt; ++i)
        if (doc[i] == '\n' || (doc[i] == '\r' && doc[i + 1] != '\n')) ++line;
    return line;
}

std::size_t Searcher::GroupCount() const {
    uint32_t n = 0;
    if (impl_->regex && impl_->code) pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
}

bool ValidRegularExpression(const std::string& pattern) {
    Searcher s;
    std::string error;
    Options o;
    o.RegularExpression = true;
    return s.Prepare(pattern, o, error);
}

}   // namespace TextSearch
