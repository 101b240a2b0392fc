// Plain value types of the highlighting scheme: byte sets, colours, font
// records and the character-set text notation. Plain C++ only; the Qt layer
// converts these at its boundary.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

// A set of the 256 byte values; every test looks the byte up unsigned.
class TCharSet {
public:
    TCharSet() = default;
    bool Contains(unsigned char c) const { return FBits.test(c); }
    void Include(unsigned char c) { FBits.set(c); }
    void Exclude(unsigned char c) { FBits.reset(c); }
    void IncludeRange(unsigned char from, unsigned char to);
    void IncludeText(const std::string& text);   // every byte of the text
    TCharSet& operator|=(const TCharSet& other) {
        FBits |= other.FBits;
        return *this;
    }
    TCharSet operator-(const TCharSet& other) const;
    bool Empty() const { return FBits.none(); }
    bool operator==(const TCharSet& other) const { return FBits == other.FBits; }

private:
    std::bitset<256> FBits;
};

// "A"-"Z", "_", "a"-"z": the characters that may begin an identifier by default.
TCharSet DefaultFirstIdentChars();
// "0"-"9", "A"-"Z", "_", "a"-"z": the characters that may continue one by default.
TCharSet DefaultOtherIdentChars();
// The byte values 33 to 47, 58 to 64, 91 to 94, 96 and 123 to 127.
TCharSet SymbolChars();

// Reads the character-set notation ("a-z", "\-" for a dash, "\\" for a
// backslash). Character 0 never ends up in the result.
TCharSet ParseCharSet(const std::string& text);
// Writes a set in that notation; ParseCharSet(FormatCharSet(s)) == s for
// every set without character 0.
std::string FormatCharSet(const TCharSet& set);

// A colour: 0x00BBGGRR, 0x80000000 + n for system colour n, clNone.
using TColor = std::int32_t;

constexpr TColor SystemColor(int n) { return static_cast<TColor>(0x80000000u + static_cast<unsigned>(n)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clNone = 0x1FFFFFFF;

// The colour table: writing takes the first name whose value equals the
// colour; reading compares names ignoring ASCII case.
bool ColorToIdent(TColor color, std::string& name);
bool IdentToColor(const std::string& name, TColor& color);

// Character-set code of a font.
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
bool CharsetToIdent(TFontCharset charset, std::string& name);
bool IdentToCharset(const std::string& name, TFontCharset& charset);

enum TFontPitch { fpDefault, fpVariable, fpFixed };
const char* PitchToIdent(TFontPitch pitch);
bool IdentToPitch(const std::string& name, TFontPitch& pitch);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
const char* StyleToIdent(TFontStyle style);
bool IdentToStyle(const std::string& name, TFontStyle& style);

class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle s : styles) Include(s);
    }
    bool Contains(TFontStyle s) const { return (FBits >> s) & 1u; }
    void Include(TFontStyle s) { FBits = static_cast<std::uint8_t>(FBits | (1u << s)); }
    void Exclude(TFontStyle s) { FBits = static_cast<std::uint8_t>(FBits & ~(1u << s)); }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TFontStyles& other) const { return FBits == other.FBits; }

private:
    std::uint8_t FBits = 0;
};

// Pixels per inch used to convert a font's height and its size in points.
constexpr int ScreenPixelsPerInch = 96;

// A font record (the class library's font object).
struct TFontRecord {
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    std::int32_t Height = -13;   // negative: character height in pixels
    std::string Name = "Courier New";
    TFontPitch Pitch = fpDefault;
    TFontStyles Style;

    // Size in points, derived from Height; both round to the nearest whole number.
    int Size() const;
    void SetSize(int points);

    bool operator==(const TFontRecord& other) const = default;
};

// ASCII lower case: the mapping the scheme uses for keywords of blocks that
// are not case-sensitive. Bytes 128 to 255 stay as they are, so UTF-8 text
// is never broken.
std::string SchemeLowerCase(std::string text);
// Equal ignoring ASCII case.
bool SameTextAscii(const std::string& a, const std::string& b);
