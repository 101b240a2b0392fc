// Charsets as pages declare them: the name a label stands for, where a page
// declares it, and text through each charset the library converts itself or
// through a registered converter.
#include "text/Charsets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Canonical trims spaces around a label and ignores its case, maps several labels to one name ("
// utf8 " gives "UTF-8", "US-ASCII" gives "windows-1252"), and returns an empty string for a label
// it does not support, such as "utf-32", for an unknown one, or for an empty one.
TEST(Charsets, LabelsNameTheEncodingABrowserUses) {
    const struct {
        const char* label;
        const char* name;
    } cases[] = {
        {"UTF-8", "UTF-8"},
        {" utf8 ", "UTF-8"},
        // Latin-1 and ASCII are read and sent as windows-1252 by browsers.
        {"ISO-8859-1", "windows-1252"},
        {"latin1", "windows-1252"},
        {"US-ASCII", "windows-1252"},
        {"Windows-1252", "windows-1252"},
        // ISO-8859-15 is itself.
        {"ISO-8859-15", "ISO-8859-15"},
        {"iso_8859-15", "ISO-8859-15"},
        {"L9", "ISO-8859-15"},
        {"utf-16", "UTF-16LE"},
        {"UTF-16BE", "UTF-16BE"},
        {"koi8-r", "KOI8-R"},
        {"Shift_JIS", "Shift_JIS"},
        {"latin2", "ISO-8859-2"},
        {"ISO-8859-9", "windows-1254"},
        {"utf-32", ""},
        {"x-no-such", ""},
        {"", ""},
    };
    // The label is streamed after each check, so a failure names the case that broke.
    for (const auto& c : cases) EXPECT_EQ(Charsets::Canonical(c.label), c.name) << c.label;
}

// Three sources are checked: a Content-Type header, a meta tag in the page, and an Accept-Charset
// list.
TEST(Charsets, DeclarationsAreFoundWhereAPageMakesThem) {
    const struct {
        const char* contentType;
        const char* charset;
    } headers[] = {
        {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html;charset=\"utf-8\"", "utf-8"},
        {"text/html; Charset = 'ISO-8859-15' ; q=1", "ISO-8859-15"},
        {"text/html; format=charset; charset=koi8-r", "koi8-r"},
        {"text/html", ""},
        {"text/html; charset=", ""},
        {"text/html; charset=\"latin1", ""},
        {"text/html; xcharset=utf-8", ""},
    };
    // FromContentType returns the value as written, not the canonical name, with its quotes
    // removed. The parameter name's case and spaces around "=" don't matter. Only a parameter
    // whose whole name is charset counts, so "format=charset" and "xcharset" are passed over. An
    // empty value or an unclosed quote gives "".
    for (const auto& h : headers) EXPECT_EQ(Charsets::FromContentType(h.contentType), h.charset) << h.contentType;

    const struct {
        std::string html;
        const char* charset;
    } pages[] = {
        {"<html><head><meta charset=\"ISO-8859-15\"><title>", "ISO-8859-15"},
        {"<META CHARSET=utf-8>", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", "windows-1252"},
        {"<meta content='text/html; charset=latin1' http-equiv=content-type>", "latin1"},
        {"<!-- <meta charset=\"koi8-r\"> --><meta charset=\"UTF-8\">", "UTF-8"},
        {"<meta name=\"description\" content=\"charset=x\"><meta charset=l9>", "l9"},
        {"<metadata charset=\"utf-8\">", ""},
        // Past the first 1024 bytes a browser no longer looks.
        {std::string(1100, ' ') + "<meta charset=\"ISO-8859-15\">", ""},
        {"<meta charset=\"utf-8", "utf-8"},
        {"<!-- never closed <meta charset=utf-8>", ""},
    };
    // FromMeta also returns the label unchanged. Tags inside a closed comment are skipped, and an
    // unclosed comment hides everything after it. "metadata" is not a meta tag. A content
    // attribute without http-equiv is passed over, so the later tag decides. A quote left open at
    // the end of the input still yields its value.
    for (const auto& p : pages) EXPECT_EQ(Charsets::FromMeta(p.html), p.charset) << p.html;

    // The list is split at commas and spaces, and the first label Canonical knows is returned in
    // canonical form. "x-unknown" is skipped, so ISO-8859-15 wins, and a list with no known label
    // gives "".
    EXPECT_EQ(Charsets::FromAcceptCharset("x-unknown, ISO-8859-15 UTF-8"), "ISO-8859-15");
    EXPECT_EQ(Charsets::FromAcceptCharset("  utf-8"), "UTF-8");
    EXPECT_EQ(Charsets::FromAcceptCharset("x-unknown"), "");
    EXPECT_EQ(Charsets::FromAcceptCharset(""), "");
}

// "Jörg é€ Š" in each charset the library converts itself.
TEST(Charsets, TextRoundTripsThroughTheLibrarysOwnCharsets) {
    // The same UTF-8 text is encoded into every charset below and must come back unchanged.
    const std::string text = "J\xC3\xB6rg \xC3\xA9\xE2\x82\xAC \xC5\xA0";
    const struct {
        const char* charset;
        std::string bytes;
    } cases[] = {
        {"UTF-8", text},
        {"windows-1252", "J\xF6rg \xE9\x80 \x8A"},
        {"ISO-8859-1", "J\xF6rg \xE9\x80 \x8A"},
        {"ISO-8859-15", "J\xF6rg \xE9\xA4 \xA6"},
        {"UTF-16LE", "J\0\xF6\0r\0g\0 \0\xE9\0\xAC\x20 \0\x60\x01"s},
        {"UTF-16BE", "\0J\0\xF6\0r\0g\0 \0\xE9\x20\xAC\0 \x01\x60"s},
    };
    // For each charset, Encode must give exactly the expected bytes and Decode must turn those
    // bytes back into the text. ISO-8859-1 expects the windows-1252 bytes because Canonical maps
    // the one to the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_TRUE(Charsets::Convertible(c.charset));
        std::string bytes, back;
        EXPECT_TRUE(Charsets::Encode(text, c.charset, bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_TRUE(Charsets::Decode(c.bytes, c.charset, back));
        EXPECT_EQ(back, text);
    }
}

TEST(Charsets, WhatACharsetLacksIsNamedAndWhatItCannotReadIsShownAsABrowserDoes) {
    // ISO-8859-15 has € at A4 and so lacks ¤ (U+00A4), which Latin-1 has.
    const struct {
        const char* charset;
        std::string text, unheld, before;
    } lacking[] = {
        {"ISO-8859-15", "ab\xC2\xA4", "\xC2\xA4", "ab"},
        {"ISO-8859-15", "\xC5\xA0\xE2\x80\x9E", "\xE2\x80\x9E", "\xA6"},
        {"windows-1252", "x\xCE\xA9", "\xCE\xA9", "x"},
        {"UTF-8", "x\xFFy", "\xFF", "x"},
    };
    // When a character can't be held, Encode returns false and reports that character alone.
    // EncodeHeld returns its byte offset in the input and leaves in bytes only what came before
    // it: for "ab" then ¤ the offset is 2 and the bytes are "ab". In UTF-8 a stray 0xFF counts as
    // unheld.
    for (const auto& c : lacking) {
        SCOPED_TRACE(c.charset);
        std::string bytes, unheld;
        EXPECT_FALSE(Charsets::Encode(c.text, c.charset, bytes, &unheld));
        EXPECT_EQ(unheld, c.unheld);
        EXPECT_EQ(Charsets::EncodeHeld(c.text, c.charset, bytes), c.text.find(c.unheld));
        EXPECT_EQ(bytes, c.before);
    }
    EXPECT_TRUE(Charsets::Holds("ISO-8859-15", 0x20AC));
    EXPECT_FALSE(Charsets::Holds("ISO-8859-15", 0xA4));
    // Holds takes a code point, and latin1 holds € because it is read as windows-1252.
    EXPECT_TRUE(Charsets::Holds("latin1", 0x20AC));

    const struct {
        const char* charset;
        std::string bytes, shown;
    } reading[] = {
        // Bytes 80-9F of ISO-8859-15 are control characters, as in Latin-1.
        {"ISO-8859-15", "\x80\xA4", "\xC2\x80\xE2\x82\xAC"},
        {"UTF-8", "a\xE9", "a\xEF\xBF\xBD"},
        // A mark of the charset's own at the start is no character (a second
        // one is); a cut unit or a lone surrogate is U+FFFD.
        {"UTF-8",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},
        {"UTF-16LE", "\xFF\xFEH\0i\0"s, "Hi"},
        {"UTF-16BE", "\0H\xD8\0\0i\0"s, "H\xEF\xBF\xBDi\xEF\xBF\xBD"},
    };
    // Decode returns true even when it puts U+FFFD in place of bad input.
    for (const auto& r : reading) {
        std::string shown;
        EXPECT_TRUE(Charsets::Decode(r.bytes, r.charset, shown)) << r.charset;
        EXPECT_EQ(shown, r.shown) << r.charset;
    }
}

// A stand-in for the toolkit's converters: KOI8-R's "ж" (C6) and "Ж" (F6),
// and ASCII.
class KoiConverter : public Charsets::Converter {
public:
    // This matches only the canonical name, yet koi8-r and cskoi8r reach it below, so the library
    // canonicalizes labels before asking.
    bool Knows(std::string_view charset) const override { return charset == "KOI8-R"; }
    // This never fails: any other byte above 127 becomes U+FFFD.
    bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) const override {
        utf8.clear();
        for (const char c : bytes) {
            if (c == '\xC6') utf8 += "\xD0\xB6";
            else if (c == '\xF6') utf8 += "\xD0\x96";
            else if (static_cast<unsigned char>(c) < 0x80) utf8 += c;
            else utf8 += "\xEF\xBF\xBD";
        }
        return true;
    }
    // This returns false at the first character it cannot map, which leaves the library to find
    // where the unheld character starts.
    bool FromUtf8(std::string_view charset, std::string_view utf8, std::string& bytes) const override {
        ++calls;
        bytes.clear();
        for (size_t i = 0; i < utf8.size(); ++i) {
            if (utf8.substr(i, 2) == "\xD0\xB6") bytes += '\xC6', ++i;
            else if (utf8.substr(i, 2) == "\xD0\x96") bytes += '\xF6', ++i;
            else if (static_cast<unsigned char>(utf8[i]) < 0x80) bytes += utf8[i];
            else return false;
        }
        return true;
    }
    // The field is mutable because the counting method is const.
    mutable int calls = 0;
};

// Without a converter, koi8-r is neither convertible nor readable.
TEST(Charsets, OtherCharsetsGoThroughTheRegisteredConverter) {
    EXPECT_FALSE(Charsets::Convertible("koi8-r"));
    std::string out;
    EXPECT_FALSE(Charsets::Decode("\xC6", "koi8-r", out));
    EXPECT_FALSE(Charsets::Encode("a", "koi8-r", out));

    KoiConverter koi;
    // The converter is process-wide and used through its pointer, so it is cleared again before
    // koi goes out of scope.
    Charsets::SetConverter(&koi);
    EXPECT_TRUE(Charsets::Convertible("koi8-r"));
    EXPECT_FALSE(Charsets::Convertible("Shift_JIS"));
    EXPECT_TRUE(Charsets::Decode("\xC6\xF6!", "koi8-r", out));
    EXPECT_EQ(out, "\xD0\xB6\xD0\x96!");
    EXPECT_TRUE(Charsets::Encode("\xD0\xB6\xD0\x96!", "cskoi8r", out));
    EXPECT_EQ(out, "\xC6\xF6!");
    // One call here shows that a fully held text is converted in a single pass.
    EXPECT_EQ(koi.calls, 1);   // a text the charset holds goes in one call
    std::string unheld;
    // Encoding stops at é, so out keeps only the bytes of the characters before it.
    EXPECT_FALSE(Charsets::Encode("\xD0\xB6\xC3\xA9\xD0\x96", "KOI8-R", out, &unheld));
    EXPECT_EQ(unheld, "\xC3\xA9");
    EXPECT_EQ(out, "\xC6");
    Charsets::SetConverter(nullptr);
    EXPECT_FALSE(Charsets::Convertible("KOI8-R"));
}

// The BOM variant of UTF-8 and raw bytes share the names of their plain counterparts.
TEST(Charsets, ScriptEncodingsAsCharsets) {
    EXPECT_EQ(Charsets::OfEncoding(teUtf8), "UTF-8");
    EXPECT_EQ(Charsets::OfEncoding(teUtf8Bom), "UTF-8");
    EXPECT_EQ(Charsets::OfEncoding(teWindows1252), "windows-1252");
    EXPECT_EQ(Charsets::OfEncoding(teBytes), "windows-1252");
    EXPECT_EQ(Charsets::OfEncoding(teUtf16BE), "UTF-16BE");
}

}   // namespace
