// A script file's encoding as it is read, and its text written back: every
// encoding the editor keeps comes back byte for byte, its mark once at the
// start and never a character of the text.
#include "text/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// UTF-8 text as UTF-16 or UTF-32 code units (no mark).
std::string Wide(std::string_view utf8, int width, bool bigEnd) {
    std::string out;
    const auto unit = [&](char32_t u) {
        for (int k = 0; k < width; ++k) out += static_cast<char>((u >> (8 * (bigEnd ? width - 1 - k : k))) & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = TextEncoding::Decode(utf8, i, cp);
        if (n == 0) throw std::runtime_error("no UTF-8");
        if (width == 2 && cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += n;
    }
    return out;
}

// "Jörg € 😀" and a second line.
const std::string kText = "J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x98\x80\nx\n";
const std::string kText1252 = "J\xC3\xB6rg \xE2\x82\xAC \xE2\x80\x9E\nx\n";   // "Jörg € „"

TEST(TextEncoding, FilesReadAndWrittenBackByteForByte) {
    const struct {
        const char* name;
        std::string file;
        TTextEncoding encoding;
        std::string text;
    } cases[] = {
        {"UTF-8", kText, teUtf8, kText},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + kText, teUtf8Bom, kText},
        {"UTF-8 with BOM, empty", "\xEF\xBB\xBF", teUtf8Bom, ""},
        {"windows-1252", "J\xF6rg \x80 \x84\nx\n", teWindows1252, kText1252},
        // The five bytes without a character come back as themselves.
        {"windows-1252, unassigned bytes", "\x81\x8D\x8F\x90\x9D", teWindows1252,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"UTF-16LE", "\xFF\xFE" + Wide(kText, 2, false), teUtf16LE, kText},
        {"UTF-16BE", "\xFE\xFF" + Wide(kText, 2, true), teUtf16BE, kText},
        {"UTF-32LE", "\xFF\xFE\0\0"s + Wide(kText, 4, false), teUtf32LE, kText},
        {"UTF-32BE", "\0\0\xFE\xFF"s + Wide(kText, 4, true), teUtf32BE, kText},
        {"empty", "", teUtf8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(TextEncoding::Recognize(c.file, text), c.encoding);
        EXPECT_EQ(text, c.text);
        std::string back, unheld;
        EXPECT_TRUE(TextEncoding::Encode(text, c.encoding, back, &unheld));
        EXPECT_EQ(back, c.file);
    }
}

// Bytes no encoding reads whole are kept as bytes or read as windows-1252,
// never half-read.
TEST(TextEncoding, DamagedFilesAreKeptAsTheirBytes) {
    const struct {
        const char* name;
        std::string file;
        TTextEncoding encoding;
    } cases[] = {
        {"UTF-16 cut in a unit", "\xFF\xFE\x41\x00\x42"s, teBytes},
        {"UTF-16 lone surrogate", "\xFE\xFF\xD8\x00\x00\x41"s, teBytes},
        {"UTF-32 beyond Unicode", "\0\0\xFE\xFF\0\x11\0\0"s, teBytes},
        {"NUL without a mark", "a\0b"s, teBytes},
        // A UTF-8 mark before bytes that are no UTF-8: windows-1252 whose
        // first characters are the mark's.
        {"UTF-8 mark before windows-1252", "\xEF\xBB\xBF\xE9t\xE9", teWindows1252},
        {"UTF-8 mark before a NUL", "\xEF\xBB\xBF\0"s, teBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(TextEncoding::Recognize(c.file, text), c.encoding);
        std::string back;
        TextEncoding::Encode(text, c.encoding, back, nullptr, true);
        EXPECT_EQ(back, c.file);
    }
}

TEST(TextEncoding, CharactersAnEncodingLacksAreNamed) {
    const struct {
        TTextEncoding encoding;
        std::string text, unheld;
    } cases[] = {
        {teWindows1252, "ab\xE2\x82\xAC\xCE\xA9z", "\xCE\xA9"},   // € is there, Ω is not
        {teWindows1252, "ab\xFF", "\xFF"},   // a byte that is no UTF-8
        {teUtf16LE, "ab\xFF", "\xFF"},
        {teUtf8Bom, "\xCE\xA9\xF0\x9F\x98\x80", ""},
        {teUtf32BE, "\xCE\xA9\xF0\x9F\x98\x80", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TextEncoding::Name(c.encoding));
        std::string out, unheld;
        EXPECT_EQ(TextEncoding::Encode(c.text, c.encoding, out, &unheld), c.unheld.empty());
        EXPECT_EQ(unheld, c.unheld);
        if (TextEncoding::IsUtf8Text(c.text)) {
            EXPECT_EQ(TextEncoding::FirstUnheld(c.text, c.encoding), c.unheld);
        }
    }
}

TEST(TextEncoding, BrokenUtf8IsRepairedAsABrowserShowsIt) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        // A cut sequence is one U+FFFD; the byte that cut it is read anew.
        {"a\xE2\x82"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
        // A surrogate's bytes and an overlong form: each byte on its own.
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEncoding::RepairUtf8(c.bytes), c.shown) << c.bytes;
}

}   // namespace
