/*
 * Implements the scheme's value types: byte sets with their text notation, name tables for
 * colours, font charsets, pitches and styles, the font height-to-points conversion, and ASCII-only
 * case helpers. ParseCharSet and FormatCharSet are the reading and writing halves of one notation,
 * built on TCharSet's bit operations. Each ...ToIdent function turns a value into the name the
 * scheme file writes, and each Ident... function reads such a name back, comparing it with
 * SameTextAscii. TFontRecord keeps only Height, and its size in points is computed from it on
 * demand through MulDivRound.
 */
#include "syntax/SchemeTypes.h"

#include <cstdlib>
#include <iterator>

void TCharSet::IncludeRange(unsigned char from, unsigned char to) {
    // The counter is unsigned rather than unsigned char, so a range ending at 255 still stops; an
    // unsigned char counter would wrap to 0 and never exceed 'to'. When from is above to, nothing
    // is added.
    for (unsigned c = from; c <= to; ++c) FBits.set(c);
}

void TCharSet::IncludeText(const std::string& text) {
    // Each char is cast to unsigned char first, so bytes 128 to 255 set bits 128 to 255 rather
    // than becoming negative indices.
    for (char c : text) FBits.set(static_cast<unsigned char>(c));
}

TCharSet TCharSet::operator-(const TCharSet& other) const {
    TCharSet result;
    // Set difference: the result keeps only the bytes of this set that are not in other.
    result.FBits = FBits & ~other.FBits;
    return result;
}

TCharSet DefaultFirstIdentChars() {
    TCharSet s;
    s.IncludeRange('A', 'Z');
    s.Include('_');
    s.IncludeRange('a', 'z');
    return s;
}

TCharSet DefaultOtherIdentChars() {
    TCharSet s = DefaultFirstIdentChars();
    s.IncludeRange('0', '9');
    return s;
}

TCharSet SymbolChars() {
    TCharSet s;
    s.IncludeRange(33, 47);
    s.IncludeRange(58, 64);
    s.IncludeRange(91, 94);
    s.Include(96);
    s.IncludeRange(123, 127);
    return s;
}

TCharSet ParseCharSet(const std::string& text) {
    TCharSet set;
    // last is the lower bound for a following dash. It starts at 0, so a leading "-x" spans 0 to
    // x, and the 0 is removed at the end.
    unsigned char last = 0;
    // Past the end the text reads as its terminating zero.
    auto at = [&](std::size_t i) -> unsigned char { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = at(i);
        // For "a-c", 'a' is included and last becomes 'a'; at the dash, bound is 'c', which is at
        // least 'a', so a to c is included. The bound does not become the new last, so "a-c-e"
        // spans a to e. A bound below last, as in "z-a", adds nothing. A dash at the end reads
        // bound 0.
        if (c == '-') {
            unsigned char bound = at(i + 1);
            if (bound >= last) set.IncludeRange(last, bound);
            i += 2;
        } else if (c == '\\') {
            last = at(i + 1);
            set.Include(last);
            i += 2;
        } else {
            set.Include(c);
            last = c;
            ++i;
        }
    }
    // Every scan of a line stops at its terminating zero, so 0 is never a member.
    set.Exclude(0);
    return set;
}

std::string FormatCharSet(const TCharSet& set) {
    std::string out;
    unsigned b = 0;
    while (b < 256) {
        if (!set.Contains(static_cast<unsigned char>(b))) {
            ++b;
            continue;
        }
        // Only the first byte of a run is escaped. The byte after a dash is read literally, so a
        // run end needs no escape. For example, {a, b, c, x} is written as "a-cx".
        if (b == '\\' || b == '-') out += '\\';
        out += static_cast<char>(b);
        unsigned last = b;
        while (last + 1 < 256 && set.Contains(static_cast<unsigned char>(last + 1))) ++last;
        if (last > b) {
            out += '-';
            out += static_cast<char>(last);
        }
        // Skips past the whole run just written, so each member byte is emitted exactly once.
        b = last + 1;
    }
    return out;
}

namespace {

struct TIdentEntry {
    const char* Name;
    std::int64_t Value;
};

const TIdentEntry ColorTable[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
    {"clNone", 0x1FFFFFFF},
};

const TIdentEntry CharsetTable[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},      {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},  {"OEM_CHARSET", 255},
};

const char* const PitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
const char* const StyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Returns the name of the first entry in table order whose value equals the given value; name is
// left unchanged when none matches.
template <std::size_t N>
bool ValueToName(const TIdentEntry (&table)[N], std::int64_t value, std::string& name) {
    for (const TIdentEntry& e : table)
        if (e.Value == value) {
            name = e.Name;
            return true;
        }
    return false;
}

// Names are matched ignoring ASCII case, so "CLRED" finds clRed; on a miss, value is not touched.
template <std::size_t N>
bool NameToValue(const TIdentEntry (&table)[N], const std::string& name, std::int64_t& value) {
    for (const TIdentEntry& e : table)
        if (SameTextAscii(e.Name, name)) {
            value = e.Value;
            return true;
        }
    return false;
}

}   // namespace

bool ColorToIdent(TColor color, std::string& name) { return ValueToName(ColorTable, color, name); }

bool IdentToColor(const std::string& name, TColor& color) {
    std::int64_t v;
    if (!NameToValue(ColorTable, name, v)) return false;
    color = static_cast<TColor>(v);
    return true;
}

bool CharsetToIdent(TFontCharset charset, std::string& name) { return ValueToName(CharsetTable, charset, name); }

bool IdentToCharset(const std::string& name, TFontCharset& charset) {
    std::int64_t v;
    if (!NameToValue(CharsetTable, name, v)) return false;
    charset = static_cast<TFontCharset>(v);
    return true;
}

// Indexes the name array directly, so pitch must be one of the three enumerators.
const char* PitchToIdent(TFontPitch pitch) { return PitchNames[pitch]; }

bool IdentToPitch(const std::string& name, TFontPitch& pitch) {
    for (int i = 0; i < 3; ++i)
        if (SameTextAscii(PitchNames[i], name)) {
            pitch = static_cast<TFontPitch>(i);
            return true;
        }
    return false;
}

// Indexes the name array directly, so style must be one of the four enumerators.
const char* StyleToIdent(TFontStyle style) { return StyleNames[style]; }

bool IdentToStyle(const std::string& name, TFontStyle& style) {
    for (int i = 0; i < 4; ++i)
        if (SameTextAscii(StyleNames[i], name)) {
            style = static_cast<TFontStyle>(i);
            return true;
        }
    return false;
}

namespace {
// a * b / c rounded to the nearest whole number, halves away from zero.
int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Rounds by working on magnitudes, floor((2|n| + |c|) / (2|c|)), then restores the sign from n
    // and c. Because of this, 2.5 becomes 3 and -2.5 becomes -3. c must not be 0.
    std::int64_t n = a * b;
    std::int64_t q = (std::llabs(n) * 2 + std::llabs(c)) / (std::llabs(c) * 2);
    return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}
}   // namespace

// With the default Height of -13, this computes 13 * 72 / 96 = 9.75, which rounds to 10 points.
int TFontRecord::Size() const { return MulDivRound(-static_cast<std::int64_t>(Height), 72, ScreenPixelsPerInch); }

// SetSize(10) computes 10 * 96 / 72 = 13.33, which rounds to 13, giving Height -13. This
// round-trips the default value.
void TFontRecord::SetSize(int points) { Height = -MulDivRound(points, ScreenPixelsPerInch, 72); }

std::string SchemeLowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only 'A' to 'Z' are folded to lower case; bytes 128 and above must match exactly.
        // Strings of different length never match.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}
