// The charsets the text library does not convert itself, converted by the
// toolkit's converters that the program registers as it starts (the tests'
// main starts the toolkit as the program does).
#include <gtest/gtest.h>

#include <string>

#include "text/Charsets.h"
#include "text/FormEncoding.h"

namespace {

TEST(ToolkitCharsets, PagesInOtherCharsetsAreReadAndTheirFormsSentAsABrowserDoes) {
    const struct {
        const char* label;
        std::string text, bytes;
    } cases[] = {
        {"latin2", "\xC5\xBE\xC4\x85", "\xBE\xB1"},   // "žą"
        {"KOI8-R", "\xD0\xB6\xD0\x96", "\xD6\xF6"},   // "жЖ"
        {"windows-1251", "\xD0\x96", "\xC6"},
        {"Shift_JIS", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},   // "日本"
        {"EUC-KR", "\xED\x95\x9C", "\xC7\xD1"},   // "한"
        {"ISO-8859-8-I", "\xD7\x90", "\xE0"},   // "א"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Charsets::Convertible(c.label));
        std::string bytes, text;
        EXPECT_TRUE(Charsets::Encode(c.text, c.label, bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_TRUE(Charsets::Decode(c.bytes, c.label, text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(FormEncoding::SubmitCharset(c.label), Charsets::Canonical(c.label));
    }
    // What the charset lacks is named, and sent as a browser sends it.
    std::string bytes, unheld;
    EXPECT_FALSE(Charsets::Encode("a\xC5\xBE\xE2\x82\xAC", "ISO-8859-2", bytes, &unheld));
    EXPECT_EQ(unheld, "\xE2\x82\xAC");
    EXPECT_EQ(bytes, "a\xBE");
    EXPECT_EQ(FormEncoding::Encode({{"n", "\xC5\xBE\xE2\x82\xAC"}}, "ISO-8859-2"), "n=%BE%26%238364%3B");
    // Bytes the charset does not define, and a sequence cut at the end, read
    // as U+FFFD.
    const struct {
        const char* charset;
        std::string bytes, shown;
    } undefined[] = {
        {"Shift_JIS",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"Shift_JIS", "a\x82", "a\xEF\xBF\xBD"},
        {"EUC-KR", "a\xFF", "a\xEF\xBF\xBD"},
        {"ISO-8859-8", "\xFF", "\xEF\xBF\xBD"},
        {"KOI8-R", "a\x1A", "a\x1A"},
    };
    for (const auto& u : undefined) {
        std::string text;
        EXPECT_TRUE(Charsets::Decode(u.bytes, u.charset, text)) << u.charset;
        EXPECT_EQ(text, u.shown) << u.charset;
    }
    EXPECT_FALSE(Charsets::Convertible("x-no-such-charset"));
}

}   // namespace
