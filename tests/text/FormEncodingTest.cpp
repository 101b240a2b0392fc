// Forms as a browser sends them: the charset a form goes in, and its entries'
// bytes, characters the charset lacks and line ends as a browser sends them.
#include "text/FormEncoding.h"

#include <gtest/gtest.h>

#include "text/Charsets.h"

namespace {

TEST(FormEncoding, TheCharsetAFormIsSentIn) {
    const struct {
        const char* page;
        const char* accept;
        const char* sent;
    } cases[] = {
        {"ISO-8859-1", "", "windows-1252"},
        {"iso-8859-15", "", "ISO-8859-15"},
        {"utf-8", "", "UTF-8"},
        {"windows-1252", "UTF-8", "UTF-8"},
        {"UTF-8", "x-unknown latin1", "windows-1252"},
        // A UTF-16 page, an unknown charset, no charset: UTF-8.
        {"utf-16", "", "UTF-8"},
        {"x-unknown", "", "UTF-8"},
        {"", "", "UTF-8"},
        // A charset no converter is registered for.
        {"KOI8-R", "", "UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormEncoding::SubmitCharset(c.page, c.accept), c.sent) << c.page << " / " << c.accept;
}

// What a browser sends for a form of one text box holding the value, as its
// urlencoded body.
TEST(FormEncoding, EntriesAreSentAsABrowserSendsThem) {
    const std::string jorg = "J\xC3\xB6rg \xC3\xA9\xE2\x82\xAC";   // "Jörg é€"
    const struct {
        const char* charset;
        std::string name, value, body;
    } cases[] = {
        {"windows-1252", "name", jorg, "name=J%F6rg+%E9%80"},
        {"ISO-8859-1", "name", jorg, "name=J%F6rg+%E9%80"},
        {"ISO-8859-15", "name", jorg, "name=J%F6rg+%E9%A4"},
        {"UTF-8", "name", jorg, "name=J%C3%B6rg+%C3%A9%E2%82%AC"},
        {"UTF-16LE", "name", jorg, "name=J%C3%B6rg+%C3%A9%E2%82%AC"},
        // Characters the charset lacks: numeric character references, also in
        // a name, also beyond the 16-bit range.
        {"ISO-8859-15", "\xCE\xA9", "\xC2\xA4 \xF0\x9F\x98\x80", "%26%23937%3B=%26%23164%3B+%26%23128512%3B"},
        {"windows-1252", "a", "\xE2\x80\x9E\xCE\xA9", "a=%84%26%23937%3B"},
        // What stays as it is, and the rest percent-encoded.
        {"UTF-8", "k", "AZaz09*-._~!'()&=+%/", "k=AZaz09*-._%7E%21%27%28%29%26%3D%2B%25%2F"},
        // Line ends go as CR LF, however the text has them.
        {"UTF-8", "t", "a\nb\r\nc\rd", "t=a%0D%0Ab%0D%0Ac%0D%0Ad"},
        {"UTF-8", "", "", "="},
        // A value whose bytes are no UTF-8 is 8-bit text already.
        {"UTF-8", "b", "\xE9t\xE9", "b=%E9t%E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormEncoding::Encode({{c.name, c.value}}, c.charset), c.body) << c.charset << " " << c.value;
    EXPECT_EQ(FormEncoding::Encode({{"a", "1"}, {"b", "x y"}, {"a", "2"}}, "UTF-8"), "a=1&b=x+y&a=2");
    EXPECT_EQ(FormEncoding::Encode({}, "UTF-8"), "");
}

}   // namespace
