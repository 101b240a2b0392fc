#include "text/TextReplace.h"

#include <algorithm>

namespace TextSearch {

namespace {

// The UTF-8 bytes of code point u, as perl writes a character string
// (it writes those past U+10FFFF and the surrogates the same way).
std::string Utf8(unsigned long u) {
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
        return out;
    }
    int n = u < 0x800 ? 2 : u < 0x10000 ? 3 : u < 0x200000 ? 4 : u < 0x4000000 ? 5 : 6;
    static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    out.resize(static_cast<std::size_t>(n));
    for (int k = n - 1; k > 0; --k, u >>= 6) out[static_cast<std::size_t>(k)] = static_cast<char>(0x80 | (u & 0x3F));
    out[0] = static_cast<char>(lead[n] | u);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digits of a braced number ("{263A}", blanks and "_" between digits
// allowed) in the given base from `at` (at the "{"); the index after "}" in
// `end`, or npos when the braces are not closed.
unsigned long BracedNumber(const std::string& w, std::size_t at, int base, std::size_t& end) {
    end = w.find('}', at);
    unsigned long v = 0;
    if (end == std::string::npos) return 0;
    for (std::size_t k = at + 1; k < end; ++k) {
        const int d = HexDigit(w[k]);
        if (w[k] == '_' || w[k] == ' ' || w[k] == '\t') continue;
        if (d < 0 || d >= base) break;   // perl stops at the first other sign
        if (v < 0x7FFFFFFFUL) v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    }
    ++end;
    return std::min(v, 0x7FFFFFFFUL);
}

}   // namespace

// What the escape at w[i] ("\" and what follows it, not a group's digit)
// stands for, as in a perl double-quoted string; i is left on its last sign.
std::string Replacement::Escape(const std::string& w, std::size_t& i) {
    const char n = w[i + 1];
    i += 1;
    switch (n) {
        case 'n':
            return "\n";
        case 't':
            return "\t";
        case 'r':
            return "\r";
        case 'f':
            return "\f";
        case 'a':
            return "\a";
        case 'b':
            return "\b";
        case 'e':
            return "\x1B";
        case 'x': {
            // \x{263A}, or up to two hex digits (none: the character 0)
            std::size_t end = 0;
            if (i + 1 < w.size() && w[i + 1] == '{') {
                const unsigned long v = BracedNumber(w, i + 1, 16, end);
                if (end != std::string::npos) {
                    i = end - 1;
                    return Utf8(v);
                }
            }
            unsigned long v = 0;
            for (int k = 0; k < 2 && i + 1 < w.size() && HexDigit(w[i + 1]) >= 0; ++k)
                v = v * 16 + static_cast<unsigned long>(HexDigit(w[++i]));
            return Utf8(v);
        }
        case 'o': {
            std::size_t end = 0;
            if (i + 1 < w.size() && w[i + 1] == '{') {
                const unsigned long v = BracedNumber(w, i + 1, 8, end);
                if (end != std::string::npos) {
                    i = end - 1;
                    return Utf8(v);
                }
            }
            return "o";
        }
        case 'N':
            // \N{U+263A}: a character by its number (names are not known here)
            if (w.compare(i + 1, 3, "{U+") == 0) {
                std::size_t end = 0;
                const unsigned long v = BracedNumber(w, i + 3, 16, end);
                if (end != std::string::npos) {
                    i = end - 1;
                    return Utf8(v);
                }
            }
            return "N";
        case 'c':
            // \cX: the control character of X (\c[ is ESC, \c? is DEL)
            if (i + 1 < w.size()) {
                const auto x = static_cast<unsigned char>(w[++i]);
                const unsigned char upper = x >= 'a' && x <= 'z' ? static_cast<unsigned char>(x - 32) : x;
                return std::string(1, static_cast<char>(upper ^ 64));
            }
            return "c";
        default:
            return std::string(1, n);
    }
}

Replacement::Replacement(std::size_t groups, const std::string& with, bool regularExpression) {
    const auto literal = [this](const char* p, std::size_t n) {
        if (n == 0) return;
        if (!pieces_.empty() && pieces_.back().group < 0) pieces_.back().n += n;
        else pieces_.push_back({-1, literals_.size(), n});
        literals_.append(p, n);
    };
    const auto group = [this](std::size_t n) { pieces_.push_back({static_cast<long>(n), 0, 0}); };
    if (!regularExpression) {
        literal(with.data(), with.size());
    } else {
        for (std::size_t i = 0; i < with.size(); ++i) {
            const char c = with[i];
            const char n = i + 1 < with.size() ? with[i + 1] : '\0';
            if (c == '$' && n >= '0' && n <= '9') {
                // $n takes as many digits as name a group of the pattern ($10 is
                // group 10 when there are ten groups, else group 1 and a "0").
                std::size_t j = i + 1, num = 0;
                while (j < with.size() && with[j] >= '0' && with[j] <= '9' && j - i <= 6)
                    num = num * 10 + static_cast<std::size_t>(with[j++] - '0');
                while (j > i + 2 && num > groups) {
                    num /= 10;
                    --j;
                }
                group(num);
                i = j - 1;
            } else if (c == '\\' && n >= '0' && n <= '9') {
                group(static_cast<std::size_t>(n - '0'));
                ++i;
            } else if (c == '$' && n == '{') {
                // ${n}: a group of any number
                std::size_t j = i + 2, num = 0;
                while (j < with.size() && with[j] >= '0' && with[j] <= '9' && num < 100000)
                    num = num * 10 + static_cast<std::size_t>(with[j++] - '0');
                if (j > i + 2 && j < with.size() && with[j] == '}') {
                    group(num);
                    i = j;
                } else {
                    literal(&c, 1);
                }
            } else if (c == '\\' && n != '\0') {
                const std::string e = Escape(with, i);
                literal(e.data(), e.size());
            } else {
                literal(&c, 1);
            }
        }
    }
    lineEnds_ = literals_.find_first_of("\r\n") != std::string::npos;
}

void Replacement::AppendTo(std::string& out, const char* doc, const Match& m) const {
    for (const Piece& p : pieces_) {
        if (p.group < 0) {
            out.append(literals_, p.from, p.n);
        } else if (p.group == 0) {
            out.append(doc + m.a, m.b - m.a);
        } else {
            // A group the pattern lacks, or one that took no part, gives nothing.
            const auto n = static_cast<std::size_t>(p.group);
            if (2 * n > m.groups.size()) continue;
            const long a = m.groups[2 * n - 2], b = m.groups[2 * n - 1];
            if (a >= 0 && b >= a) out.append(doc + a, static_cast<std::size_t>(b - a));
        }
    }
}

std::string Replacement::For(const char* doc, const Match& m) const {
    std::string out;
    AppendTo(out, doc, m);
    return out;
}

}   // namespace TextSearch
