// The URL component: the encoder's kept and escaped bytes, the decoder's
// reversal and its refusal of malformed escapes.
#include <gtest/gtest.h>

#include "platform/vcl/NMURL.h"

namespace {

// One raw text and the exact encoding it must give; each case is checked both ways.
struct Case {
    std::string text, encoded;
};

TEST(NMURL, EncodesAsTheQueryEditorSendsAndDecodesBack) {
    // Only letters and digits stay; a blank becomes '+', and every other byte, '%' included,
    // becomes '%' and two upper-case hex digits.
    const Case cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"a b", "a+b"},
        {"-._*~", "%2D%2E%5F%2A%7E"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"line1\r\nline2", "line1%0D%0Aline2"},
        {std::string("\0z", 2), "%00z"},
        {"\xC3\xA9\xFF", "%C3%A9%FF"},
        {"100%", "100%25"},
        {"a+b", "a%2Bb"},
    };
    for (const auto& c : cases) {
        TNMURL u;
        u.SetInputString(c.text);
        EXPECT_EQ(u.Encode(), c.encoded) << c.text;
        // The object is reused: the new input replaces the old, so Decode reads the encoded form.
        u.SetInputString(c.encoded);
        EXPECT_EQ(u.Decode(), c.text) << c.encoded;
    }
}

TEST(NMURL, DecodingAcceptsLowerCaseHexAndReturnsMalformedTextUnchanged) {
    EXPECT_EQ(TNMURL::UrlDecode("%c3%a9"), "\xC3\xA9");
    EXPECT_EQ(TNMURL::UrlDecode("file:///home/a%20b+c"), "file:///home/a b c");
    // Each has a '%' not followed by two hex digits; the whole text comes back unchanged.
    for (const std::string bad : {"%", "%4", "a%zz", "50%+", "x%G1"}) EXPECT_EQ(TNMURL::UrlDecode(bad), bad);
}

}   // namespace
