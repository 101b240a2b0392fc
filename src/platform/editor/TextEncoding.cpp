/*
 * Converts script text between windows-1252 bytes and the UTF-8 the editor holds, and checks
 * whether UTF-8 text fits the code page. Decode reads one UTF-8 sequence at a time; FirstUnheld
 * and Utf8ToWindows1252 walk the text with it and ask ByteOf for each character's byte.
 * Windows1252ToUtf8 goes the other way through AppendUtf8. The kHigh table is shared by both
 * directions.
 */
#include "platform/editor/TextEncoding.h"

namespace {

// The characters of the bytes 80 to 9F; the five bytes without one keep the
// control character of their own number.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character; -1 when the code page has none.
int ByteOf(char32_t cp) {
    // Below 0x80 and from 0xA0 to 0xFF a code point equals its byte, so only other code points are
    // looked up, by a linear search of the 32 table entries.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// Writes one to three bytes; its only caller passes a byte from 0xA0 to 0xFF or a kHigh entry,
// each below 0x10000, so no four-byte form is needed.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}   // namespace

namespace TextEncoding {

// Requires i < s.size(). For E2 82 AC, cp starts as 0x2, becomes 0x82 and then 0x20AC, and 3 is
// returned.
size_t Decode(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n = 0;
    char32_t min = 0;
    // Lead bytes C0 and C1 (always overlong), F5 and above, and stray continuation bytes fall
    // through to 0.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
    else return 0;
    // A sequence cut off by the end of the text is not a character.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The per-length minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

const char* Name(TTextEncoding encoding) { return encoding == teWindows1252 ? "windows-1252" : "UTF-8"; }

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes from 0x80 upward grow to two or three bytes; an eighth more is only a starting guess.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else AppendUtf8(out, c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}

bool Holds(TTextEncoding encoding, char32_t cp) { return encoding == teUtf8 || ByteOf(cp) >= 0; }

std::string FirstUnheld(std::string_view utf8, TTextEncoding encoding) {
    for (size_t i = 0; i < utf8.size();) {
        // Both encodings hold ASCII, so it is passed over without decoding.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = Decode(utf8, i, cp);
        if (n == 0) return std::string(utf8.substr(i, 1));
        if (!Holds(encoding, cp)) return std::string(utf8.substr(i, n));
        i += n;
    }
    return {};
}

bool Utf8ToWindows1252(std::string_view utf8, std::string& out, std::string* unheld, bool keepUnheld) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = Decode(utf8, i, cp);
        // A malformed byte gets -1, the same as a character with no byte.
        const int byte = n > 0 ? ByteOf(cp) : -1;
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else if (keepUnheld) {
            out.append(utf8.substr(i, n > 0 ? n : 1));
        } else {
            if (unheld) *unheld = std::string(utf8.substr(i, n > 0 ? n : 1));
            return false;
        }
        // After a malformed byte only that byte is passed, so the next byte is tried as a new
        // lead.
        i += n > 0 ? n : 1;
    }
    return true;
}

}   // namespace TextEncoding
