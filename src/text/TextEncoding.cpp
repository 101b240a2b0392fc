/*
 * Converts between the UTF-8 the editor holds and the bytes of a file. Recognize picks the
 * encoding from a byte order mark, a NUL byte or whether the bytes are UTF-8, and turns those
 * bytes into UTF-8; Encode and Utf8ToWindows1252 turn UTF-8 back into file bytes. kHigh and ByteOf
 * map the windows-1252 bytes 80 to 9F in both directions, and each byte becomes exactly one
 * character, so a windows-1252 file comes back byte for byte. The Units helpers read and write
 * UTF-16 and UTF-32 code units in either byte order, and kMarks lists the marks in the order they
 * are tried.
 */
#include "text/TextEncoding.h"
#include "platform/core/LargeMemory.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The characters of the bytes 80 to 9F; the five bytes without one keep the
// control character of their own number.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character; -1 when the code page has none.
int ByteOf(char32_t cp) {
    // Below 0x80 and from A0 to FF the code point is the byte itself. Only 80 to 9F needs the
    // table, and any code point the table lacks has no byte.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

void PutUtf8(std::string& out, char32_t cp) {
    // Example: U+00E9 gives C3 A9 (0xC0|3, then 0x80|0x29). Each further branch adds one more
    // six-bit trailing byte.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The width of one code unit and whether its high byte comes first.
struct Units {
    size_t width;
    bool bigEnd;
};
// A width of 0 marks an encoding without code units (UTF-8, windows-1252 or bytes); IsWide and
// Encode test for it.
Units UnitsOf(TTextEncoding e) {
    switch (e) {
        case teUtf16LE:
            return {2, false};
        case teUtf16BE:
            return {2, true};
        case teUtf32LE:
            return {4, false};
        case teUtf32BE:
            return {4, true};
        default:
            return {0, false};
    }
}

char32_t UnitAt(std::string_view s, size_t i, Units u) {
    char32_t v = 0;
    for (size_t k = 0; k < u.width; ++k) {
        // Example: the UTF-16LE bytes 41 00 are read as s[i+1]=00 for k=0 and s[i]=41 for k=1,
        // giving 0x0041. Big-endian takes the bytes in the order they stand.
        const char32_t b = static_cast<unsigned char>(s[i + (u.bigEnd ? k : u.width - 1 - k)]);
        v = (v << 8) | b;
    }
    return v;
}

void AppendUnit(std::string& out, char32_t v, Units u) {
    for (size_t k = 0; k < u.width; ++k) {
        const size_t shift = 8 * (u.bigEnd ? u.width - 1 - k : k);
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

void AppendWide(std::string& out, char32_t cp, Units u) {
    // Above U+FFFF, UTF-16 needs a surrogate pair. Example: U+1F600 less 0x10000 is 0xF600; its
    // top ten bits, 0x3D, give D83D, and its low ten bits, 0x200, give DE00.
    if (u.width == 2 && cp >= 0x10000) {
        AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), u);
        AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), u);
    } else {
        AppendUnit(out, cp, u);
    }
}

// The text of UTF-16 or UTF-32 bytes after their mark as UTF-8; false when
// they are not in that encoding (a cut unit, a lone surrogate, a number
// beyond Unicode).
bool WideToUtf8(std::string_view bytes, Units u, std::string& out) {
    // A byte count that is not a multiple of the unit width means the last unit is cut short.
    if (bytes.size() % u.width != 0) return false;
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += u.width) {
        char32_t cp = UnitAt(bytes, i, u);
        if (u.width == 2 && cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs a low one after it, and the last unit has none.
            if (i + 2 >= bytes.size()) return false;
            const char32_t low = UnitAt(bytes, i + 2, u);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // This skips the low unit; the loop step then skips the high one.
            i += 2;
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        PutUtf8(out, cp);
    }
    return true;
}

// The byte order marks, UTF-32 first: its little-endian mark begins with UTF-16's.
struct MarkBytes {
    TTextEncoding encoding;
    std::string_view bytes;
};
// Order matters here: the UTF-32LE mark starts with the UTF-16LE mark, so it must be tried first.
constexpr MarkBytes kMarks[] = {{teUtf32LE, std::string_view("\xFF\xFE\0\0", 4)},
                                {teUtf32BE, std::string_view("\0\0\xFE\xFF", 4)},
                                {teUtf16LE, std::string_view("\xFF\xFE", 2)},
                                {teUtf16BE, std::string_view("\xFE\xFF", 2)},
                                {teUtf8Bom, std::string_view("\xEF\xBB\xBF", 3)}};

std::string_view MarkOf(TTextEncoding e) {
    for (const MarkBytes& m : kMarks)
        if (m.encoding == e) return m.bytes;
    return {};
}

}   // namespace

namespace TextEncoding {

size_t Decode(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n = 0;
    char32_t min = 0;
    // C0 and C1 are left out as lead bytes because they could only begin overlong two-byte forms.
    // F4 is the highest lead byte whose values can stay at or below U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
    else return 0;
    // A sequence cut short by the end of s does not count as one.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms (values below min), values above U+10FFFF and surrogates are rejected.
    // Example: C3 A9 builds cp 3, then (3<<6)|0x29 = 0xE9, and returns length 2.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsUtf8Text(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        // Eight bytes of ASCII at a time.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            // None of the eight bytes has its high bit set, so all of them are ASCII.
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t k = 0;
        // k counts the trailing bytes. The narrowed second-byte ranges exclude overlong forms
        // after E0 and F0, surrogates after ED and values above U+10FFFF after F4, so no code
        // point has to be built.
        unsigned lo = 0x80, hi = 0xBF;   // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) k = 1;
        else if (c == 0xE0) k = 2, lo = 0xA0;
        else if (c == 0xED) k = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) k = 2;
        else if (c == 0xF0) k = 3, lo = 0x90;
        else if (c == 0xF4) k = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) k = 3;
        else return false;
        if (n - i <= k) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t j = 2; j <= k; ++j)
            if ((p[i + j] & 0xC0) != 0x80) return false;
        i += k + 1;
    }
    return true;
}

size_t CharStart(std::string_view s, size_t i) {
    while (i > 0 && i < s.size() && IsTrailByte(s[i])) --i;
    return i;
}

size_t CharEnd(std::string_view s, size_t i) {
    while (i < s.size() && IsTrailByte(s[i])) ++i;
    return i;
}

size_t CharCount(std::string_view s) {
    size_t n = 0;
    for (const char c : s) n += !IsTrailByte(c);
    return n;
}

size_t WholeLength(std::string_view s) {
    const size_t n = s.size();
    // A lead byte found at most three bytes back begins the last sequence. Example: a 4-byte text
    // ending in E2 82 sees 82 (trailing, so it goes on) and then E2, whose length 3 exceeds back
    // 2, so the result is 2. If AC follows, E2 is at back 3, and 3 is not greater than 3, so the
    // whole 5 bytes count.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(s[n - back]);
        if (c < 0x80) break;   // plain ASCII: nothing is begun
        if (c < 0xC0) continue;   // a trailing byte: look further back
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return length > back ? n - back : n;
    }
    return n;
}

void AppendUtf8(std::string& out, char32_t cp) { PutUtf8(out, cp); }

std::string RepairUtf8(std::string_view bytes) {
    if (IsUtf8Text(bytes)) return std::string(bytes);
    // A browser's decoder: each maximal part of a sequence that cannot be
    // completed becomes one U+FFFD, and the byte that broke it is read anew.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = b(i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t need = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c >= 0xE0 && c <= 0xEF) need = 2, lower = c == 0xE0 ? 0xA0 : 0x80, upper = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) need = 3, lower = c == 0xF0 ? 0x90 : 0x80, upper = c == 0xF4 ? 0x8F : 0xBF;
        size_t j = i + 1;
        bool whole = need > 0;
        for (size_t k = 0; k < need; ++k, ++j) {
            // At the first failing byte, j stays on that byte, so the next round reads it as a new
            // start. The bytes before it, lead included, become a single U+FFFD.
            if (j >= bytes.size() || b(j) < (k == 0 ? lower : 0x80) || b(j) > (k == 0 ? upper : 0xBF)) {
                whole = false;
                break;
            }
        }
        if (whole) out.append(bytes.substr(i, j - i));
        else PutUtf8(out, 0xFFFD);
        i = j;
    }
    return out;
}

const char* Name(TTextEncoding encoding) {
    switch (encoding) {
        case teWindows1252:
            return "windows-1252";
        case teUtf16LE:
            return "UTF-16LE";
        case teUtf16BE:
            return "UTF-16BE";
        case teUtf32LE:
            return "UTF-32LE";
        case teUtf32BE:
            return "UTF-32BE";
        case teBytes:
            return "bytes, read-only";
        case teUtf8Bom:
            return "UTF-8 with BOM";
        // teUtf8, and any value not listed above, ends up here.
        default:
            return "UTF-8";
    }
}

bool IsWide(TTextEncoding encoding) { return UnitsOf(encoding).width != 0; }

bool HasMark(TTextEncoding encoding) { return !MarkOf(encoding).empty(); }

std::string_view Mark(TTextEncoding encoding) { return MarkOf(encoding); }

bool IsUtf8(TTextEncoding encoding) { return encoding == teUtf8 || encoding == teUtf8Bom; }

TTextEncoding FormEncoding(TTextEncoding encoding) {
    // teBytes counts as windows-1252. Every other encoding, UTF-16 and UTF-32 included, sends its
    // forms as UTF-8.
    return encoding == teWindows1252 || encoding == teBytes ? teWindows1252 : teUtf8;
}

TTextEncoding Recognize(std::string_view bytes, std::string& utf8) {
    for (const MarkBytes& m : kMarks) {
        // substr clamps at the end, so bytes shorter than a mark just fail to match it.
        if (bytes.substr(0, m.bytes.size()) != m.bytes) continue;
        const std::string_view rest = bytes.substr(m.bytes.size());
        if (m.encoding == teUtf8Bom) {
            // UTF-8 after the mark; other bytes after it are a windows-1252
            // text whose first three characters are those of the mark.
            if (rest.find('\0') == std::string_view::npos && IsUtf8Text(rest)) {
                utf8.assign(rest);
                return teUtf8Bom;
            }
            // A failed UTF-8 mark leaves the loop, so the checks below judge all the bytes, mark
            // included. A NUL makes them teBytes; otherwise the bytes after the mark are not
            // UTF-8, so the whole is not either, and the file is read as windows-1252.
            break;
        }
        if (WideToUtf8(rest, UnitsOf(m.encoding), utf8)) return m.encoding;
        // When a UTF-16 or UTF-32 mark is followed by bytes that do not decode, the whole file,
        // mark included, is kept as bytes.
        utf8 = Windows1252ToUtf8(bytes);
        return teBytes;
    }
    if (bytes.find('\0') != std::string_view::npos) {
        utf8 = Windows1252ToUtf8(bytes);
        return teBytes;
    }
    if (IsUtf8Text(bytes)) {
        utf8.assign(bytes);
        return teUtf8;
    }
    utf8 = Windows1252ToUtf8(bytes);
    return teWindows1252;
}

bool Encode(std::string_view utf8, TTextEncoding encoding, std::string& out, std::string* unheld, bool keepUnheld) {
    // teBytes is written through the windows-1252 path as well.
    if (encoding == teWindows1252 || encoding == teBytes) return Utf8ToWindows1252(utf8, out, unheld, keepUnheld);
    const Units u = UnitsOf(encoding);
    if (u.width == 0) {
        // UTF-8 (after its mark): the text as it stands.
        out.clear();
        // Only teUtf8 and teUtf8Bom reach this path, and three extra bytes are room for the UTF-8
        // mark.
        Platform::ReserveLarge(out, utf8.size() + 3);
        out.assign(MarkOf(encoding));
        out.append(utf8);
        return true;
    }
    // The mark goes first, then each code point as one unit, or as two units in UTF-16 above
    // U+FFFF.
    out.assign(MarkOf(encoding));
    Platform::ReserveLarge(out, utf8.size() * u.width + out.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        size_t n = Decode(utf8, i, cp);
        // A byte that is not UTF-8 makes the call fail. With keepUnheld it is instead taken as the
        // windows-1252 character of that byte, the same way Windows1252ToUtf8 reads it.
        if (n == 0) {
            if (!keepUnheld) {
                if (unheld) *unheld = std::string(utf8.substr(i, 1));
                return false;
            }
            const auto c = static_cast<unsigned char>(utf8[i]);
            cp = c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
            n = 1;
        }
        AppendWide(out, cp, u);
        i += n;
    }
    return true;
}

std::string FormBytes(std::string_view text, TTextEncoding encoding) {
    // Text that is not UTF-8 is sent unchanged. After the IsUtf8Text check, Decode never returns 0
    // below, so the loop always moves on.
    if (FormEncoding(encoding) == teUtf8 || !IsUtf8Text(text)) return std::string(text);
    const std::string_view utf8 = text;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = Decode(utf8, i, cp);
        const int byte = ByteOf(cp);
        if (byte >= 0) out += static_cast<char>(byte);
        else out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
        i += n;
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else PutUtf8(out, c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}

int Windows1252Byte(char32_t cp) { return ByteOf(cp); }

// UTF-8 and the wide encodings hold every code point; only windows-1252 and teBytes depend on
// ByteOf.
bool Holds(TTextEncoding encoding, char32_t cp) { return IsUtf8(encoding) || IsWide(encoding) || ByteOf(cp) >= 0; }

std::string FirstUnheld(std::string_view utf8, TTextEncoding encoding) {
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = Decode(utf8, i, cp);
        // A byte that does not decode is returned on its own.
        if (n == 0) return std::string(utf8.substr(i, 1));
        if (!Holds(encoding, cp)) return std::string(utf8.substr(i, n));
        i += n;
    }
    return {};
}

bool Utf8ToWindows1252(std::string_view utf8, std::string& out, std::string* unheld, bool keepUnheld) {
    out.clear();
    Platform::ReserveLarge(out, utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = Decode(utf8, i, cp);
        // An n of 0 means the bytes are not UTF-8, so they are treated as having no byte.
        const int byte = n > 0 ? ByteOf(cp) : -1;
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else if (keepUnheld) {
            // These are copied as they stand: the character's UTF-8 bytes, or the single bad byte.
            out.append(utf8.substr(i, n > 0 ? n : 1));
        } else {
            if (unheld) *unheld = std::string(utf8.substr(i, n > 0 ? n : 1));
            return false;
        }
        // A bad byte moves the loop forward by one, so it always makes progress.
        i += n > 0 ? n : 1;
    }
    return true;
}

}   // namespace TextEncoding
