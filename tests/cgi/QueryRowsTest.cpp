// The query string of form rows, the kind codes, the automatic names, the
// drop-down pick, and the bytes of query files in both layouts.
#include <gtest/gtest.h>

#include <utility>

#include "cgi/PageCharset.h"
#include "cgi/QueryFile.h"
#include "cgi/QueryRows.h"
#include "platform/vcl/System.h"

namespace {

using namespace QueryKind;

// The first rows of a grid; the cells left out are empty.
struct RowCells {
    RowCells(std::string kind = "", std::string key = "", std::string value = "", std::string comment = "")
        : Row{std::move(kind), std::move(key), std::move(value), std::move(comment)} {}
    TQueryRow Row;
};
TQueryRows Rows(std::initializer_list<RowCells> given) {
    // The grid always has QueryRowCount rows. The given rows fill it from index 0, and every later
    // row keeps its empty cells, so "{}" and a left-out row look the same to the code under test.
    TQueryRows rows(QueryRowCount);
    size_t i = 0;
    for (const auto& r : given) rows[i++] = r.Row;
    return rows;
}

struct QueryCase {
    const char* what;
    TQueryRows rows;
    std::string query;
};

TEST(QueryString, RowsGiveTheStringAWebFormSends) {
    // Holds each byte value from 1 to 255 once, in ascending order, as one cell value.
    const std::string allBytes = [] {
        std::string s;
        for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
        return s;
    }();
    std::string allEncoded;
    // Builds the expected form of allBytes. Only ASCII digits and letters pass unchanged, a space
    // becomes '+', and every other byte becomes '%' with two upper-case hex digits. So '.' gives
    // "%2E" and byte 200 gives "%C8", unlike encoders that leave "-_.*" as they are.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) allEncoded += c;
        else if (c == ' ') allEncoded += '+';
        else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            allEncoded += hex;
        }
    }
    // Traced from the worked example: "name" sends its value, the unchecked CheckBox is skipped,
    // and "red;blue" gives one pair per piece. The empty fourth row ends the string. A row with an
    // empty kind, or with an empty or blank key, also stops the string, while a kind name that
    // matches no kind exactly is sent like a text box.
    const std::vector<QueryCase> cases = {
        {"empty grid", Rows({}), ""},
        {"first row without key", Rows({{OneLineTextBox, "", "x"}, {OneLineTextBox, "b", "2"}}), ""},
        {"the worked example",
         Rows({{OneLineTextBox, "name", "x y."}, {CheckBox, "C1", "ON"}, {DropDownMenu, "D1", "red;blue"}, {}}),
         "name=x+y%2E&D1=red&D1=blue"},
        {"empty value", Rows({{OneLineTextBox, "a", ""}}), "a="},
        {"a key without kind ends the string",
         Rows({{OneLineTextBox, "a", "1"}, {"", "b", "2"}, {OneLineTextBox, "c", "3"}}), "a=1"},
        {"unchecked boxes are skipped, checked ones sent",
         Rows({{CheckBox, "C1", "ON"},
               {RadioButton, "R1", "V1"},
               {CheckBoxChecked, "C2", "ON"},
               {RadioButtonChecked, "R1", "V2"},
               {ScrollingTextBox, "S1", "two\r\nlines"}}),
         "C2=ON&R1=V2&S1=two%0D%0Alines"},
        {"an unchecked box without key ends the string",
         Rows({{OneLineTextBox, "a", "1"}, {CheckBox, " ", "ON"}, {OneLineTextBox, "c", "3"}}), "a=1"},
        {"empty drop-down pieces", Rows({{DropDownMenu, "D1", "a;;b"}}), "D1=a&D1=&D1=b"},
        {"a final semicolon", Rows({{DropDownMenu, "D1", "a;"}}), "D1=a"},
        {"an empty drop-down value sends nothing", Rows({{DropDownMenu, "D1", ""}, {OneLineTextBox, "t", "1"}}), "t=1"},
        {"the key as the cell holds it", Rows({{OneLineTextBox, " x ", "1"}}), "+x+=1"},
        {"kind names compared exactly", Rows({{"check box", "c", "1"}, {"Check Box ", "d", "2"}}), "c=1&d=2"},
        {"every byte", Rows({{OneLineTextBox, "k", allBytes}}), "k=" + allEncoded},
        {"signs and marks", Rows({{OneLineTextBox, "a-b_c.d*e", "x&y=z%"}}), "a%2Db%5Fc%2Ed%2Ae=x%26y%3Dz%25"},
    };
    // The one-argument call is the default encoding, and each case names itself in the failure
    // message.
    for (const auto& c : cases) EXPECT_EQ(BuildQueryText(c.rows), c.query) << c.what;
    // Every byte is sent as it is in any encoding: cells that are no UTF-8
    // hold 8-bit text already.
    EXPECT_EQ(BuildQueryText(Rows({{OneLineTextBox, "k", allBytes}}), "windows-1252"), "k=" + allEncoded);
}

// The characters are sent in the charset a form of the script's page sends
// them in, as a browser does: a character the charset lacks as its number
// ("&#9786;"); ISO-8859-15 is not windows-1252.
TEST(QueryString, CharactersAreSentInTheFormsCharset) {
    // The key and values mix characters both 8-bit charsets hold, one they place at different
    // bytes, and characters neither holds, spread over a key, a text value and two drop-down
    // pieces.
    const TQueryRows rows = Rows({{OneLineTextBox, "n\xC3\xA4me", "J\xC3\xB6rg \xE2\x82\xAC\xE2\x98\xBA"},
                                  {DropDownMenu, "d", "\xC3\xA9;\xF0\x9F\x98\x80"}});
    const struct {
        const char* charset;
        std::string query;
    } cases[] = {
        {"windows-1252", "n%E4me=J%F6rg+%80%26%239786%3B&d=%E9&d=%26%23128512%3B"},
        {"ISO-8859-15", "n%E4me=J%F6rg+%A4%26%239786%3B&d=%E9&d=%26%23128512%3B"},
        {"UTF-8", "n%C3%A4me=J%C3%B6rg+%E2%82%AC%E2%98%BA&d=%C3%A9&d=%F0%9F%98%80"},
    };
    // In the 8-bit charsets a missing character goes out as "&#N;" and is then percent-encoded
    // into "%26%23N%3B". In UTF-8 every byte of the cell is sent and percent-encoded.
    for (const auto& c : cases) EXPECT_EQ(BuildQueryText(rows, c.charset), c.query) << c.charset;
}

// What a script's page declares, the charset a browser reads it in, and the
// one its form sends in.
TEST(PageCharset, AFormSendsInWhatItsPageDeclares) {
    const struct {
        const char* what;
        std::string output;
        std::string page, form;   // the encodings; "" where the output is no page
    } cases[] = {
        {"the header's charset, a Latin-1 label", "Content-Type: text/html; charset=ISO-8859-1\r\n\r\n<form action=x>",
         "windows-1252", "windows-1252"},
        {"Latin-9 is itself", "Status: 200 OK\nContent-type: text/html; charset=\"iso-8859-15\"\n\n<p>", "ISO-8859-15",
         "ISO-8859-15"},
        {"a label no browser knows leaves it to the meta",
         "Content-Type: text/html; charset=nonsense\n\n<head><meta charset=\"l9\"></head>", "ISO-8859-15",
         "ISO-8859-15"},
        {"the meta outside comments",
         "Content-Type: text/html\n\n<head><!-- <meta charset=utf-8> --><meta http-equiv=\"content-type\" "
         "content=\"text/html; charset=windows-1252\">",
         "windows-1252", "windows-1252"},
        {"a UTF-8 mark before the header's charset", "Content-Type: text/html; charset=windows-1252\n\n\xEF\xBB\xBF<p>",
         "UTF-8", "UTF-8"},
        {"nothing declared", "Content-Type: text/html\n\n<p>Gr\xC3\xBC\xC3\x9F</p><form>", "windows-1252",
         "windows-1252"},
        {"accept-charset: its first known label",
         "Content-Type: text/html; charset=windows-1252\n\n<form method=post accept-charset=\"bogus, utf-8\">",
         "windows-1252", "UTF-8"},
        {"the first form, not one in a comment or a script",
         "Content-Type: text/html; charset=ISO-8859-15\n\n<!-- <form accept-charset=utf-8> -->"
         "<script>'<form accept-charset=utf-8>'</script><form id=a><form accept-charset=utf-8>",
         "ISO-8859-15", "ISO-8859-15"},
        {"a UTF-16 page's form sends UTF-8", "Content-Type: text/html; charset=utf-16\n\n", "UTF-16LE", "UTF-8"},
        {"no CGI header: no page", "<html><meta charset=iso-8859-15><form accept-charset=utf-8>", "", ""},
        {"a header without its empty line: no page", "Content-Type: text/html; charset=ISO-8859-15\n", "", ""},
    };
    // The cases trace the order of rules. A Latin-1 header label becomes windows-1252. A label no
    // browser knows falls back to the meta tag, and a meta tag inside a comment is ignored. A
    // UTF-8 byte mark beats the header. A page with no declaration reads as windows-1252. A form
    // sends in its first known accept-charset label, and only the first form outside comments and
    // scripts counts. A UTF-16 page's form sends UTF-8.
    for (const auto& c : cases) {
        const TPageDeclarations page = ReadPageDeclarations(c.output);
        EXPECT_EQ(page.IsPage, !c.page.empty()) << c.what;
        // Output without a CGI header, or whose header lacks the empty line that ends it, is no
        // page, so no encoding is checked for it.
        if (!page.IsPage) continue;
        EXPECT_EQ(PageEncoding(page), c.page) << c.what;
        EXPECT_EQ(PageFormEncoding(page), c.form) << c.what;
    }
}

TEST(QueryString, KindCodesBothWays) {
    // Direction 1 turns a kind name into its code and direction 2 turns a code into its name. Each
    // code from 0 to 7 must survive both ways.
    for (int code = 0; code <= 7; ++code) {
        EXPECT_EQ(TranslateRowKind(QueryKindNames[static_cast<size_t>(code)], 1), std::to_string(code));
        EXPECT_EQ(TranslateRowKind(std::to_string(code), 2), QueryKindNames[static_cast<size_t>(code)]);
    }
    // Spaces and tabs around a name or code are trimmed before matching, but matching is
    // case-sensitive: "check box" is unknown and gives "0". Code "8" is out of range and gives an
    // empty name.
    EXPECT_EQ(TranslateRowKind("  Check Box\t", 1), "3");
    EXPECT_EQ(TranslateRowKind("check box", 1), "0");
    EXPECT_EQ(TranslateRowKind(" 7 ", 2), DropDownMenu);
    EXPECT_EQ(TranslateRowKind("8", 2), "");
}

TEST(QueryString, AutomaticNamesSkipOnlyTheFamilysNames) {
    // Row 3 (index 2) is the row being given a name.
    TQueryRows rows = Rows({{OneLineTextBox, "T1"}, {CheckBox, "T2"}, {OneLineTextBox, ""}, {OneLineTextBox, " T3"}});
    // Only names in rows of the same family count as taken. "T2" sits on a check box, so it does
    // not block the text box, and T2 is the first free "T" name.
    EXPECT_EQ(AutomaticKey(rows, 2, OneLineTextBox), "T2");
    rows[1].Kind = OneLineTextBox;
    EXPECT_EQ(AutomaticKey(rows, 2, OneLineTextBox), "T3");   // " T3" does not hold "T3"
    rows = Rows({{CheckBoxChecked, "C1"}, {CheckBox, ""}});
    // A checked box is of the check-box family, so C1 is taken and C2 comes next.
    EXPECT_EQ(AutomaticKey(rows, 1, CheckBox), "C2");
    rows = Rows({{RadioButton, "R1", "V1"}, {RadioButtonChecked, "R2", "V2"}, {RadioButton, "R2", ""}});
    // V1 and V2 are taken whether their button is checked or not, so V3 is next. With no drop-down
    // in the grid, the first drop-down key is D1.
    EXPECT_EQ(AutomaticRadioValue(rows, 2), "V3");
    EXPECT_EQ(AutomaticKey(rows, 2, DropDownMenu), "D1");
}

TEST(QueryString, MultiSelectPickTogglesAValue) {
    struct {
        const char *w, *v, *result;
    } cases[] = {{"a;b", "a", "b"}, {"a;b", "b", "a"}, {"a;b", "c", "a;b;c"}, {"a", "a", ""},
                 {"  ", "x", "x"},  {"", "x", "x"},    {"ab;b", "b", "ab"}};
    // The list is split at ';' and pieces are matched whole. Picking a present piece removes it,
    // and an absent one is appended after a ';'. Removing the only piece leaves "". A blank or
    // empty list gives just the pick, and "b" does not match inside "ab".
    for (const auto& c : cases) EXPECT_EQ(ToggleChoice(c.w, c.v), c.result) << c.w << " pick " << c.v;
}

// ---- query files ----

std::string Field(const std::string& bytes, size_t record, size_t offset, size_t width) {
    // Records lie back to back, so a field of record r starts r times QueryRecordSize bytes in.
    // For example, the comment of record 99 starts at 99 × QueryRecordSize + 812.
    return bytes.substr(record * QueryRecordSize + offset, width);
}

TEST(QueryFileFormat, RecordsHoldTheRowsAtTheirOffsets) {
    // Row 0 has a two-line comment, row 1 is empty, row 2 has a kind with no code, and row 99 is
    // the grid's last row.
    TQueryRows rows = Rows({{DropDownMenu, "D1", "a;b", "line\r\nbreak"}, {}, {"nonsense", "k", "v", ""}});
    rows[99] = {CheckBoxChecked, "last", "ON", "end"};
    const std::string bytes = EncodeQueryFile(rows);
    // 106900 bytes are 100 records of 1069 bytes. Fields start at 0 (kind code), 42 (key), 299
    // (value) and 812 (comment), each text followed by a zero byte.
    ASSERT_EQ(bytes.size(), 106900u);
    EXPECT_EQ(Field(bytes, 0, 0, 2), std::string("7\0", 2));
    EXPECT_EQ(Field(bytes, 0, 42, 3), std::string("D1\0", 3));
    EXPECT_EQ(Field(bytes, 0, 299, 4), std::string("a;b\0", 4));
    EXPECT_EQ(Field(bytes, 0, 812, 12), std::string("line\r\nbreak\0", 12));
    EXPECT_EQ(Field(bytes, 1, 0, 2), std::string("0\0", 2));   // an empty row has code "0"
    EXPECT_EQ(Field(bytes, 2, 0, 2), std::string("0\0", 2));   // an unknown kind too
    EXPECT_EQ(Field(bytes, 99, 0, 2), std::string("4\0", 2));
    EXPECT_EQ(Field(bytes, 99, 812, 4), std::string("end\0", 4));

    TQueryRows back;
    ASSERT_TRUE(DecodeQueryFile(bytes, back));
    // The unknown kind was written as code "0" and reads back as an empty kind, so the expected
    // row is changed to match before comparing.
    rows[2].Kind = "";
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(back[static_cast<size_t>(i)].Kind, rows[static_cast<size_t>(i)].Kind) << i;
        EXPECT_EQ(back[static_cast<size_t>(i)].Key, rows[static_cast<size_t>(i)].Key) << i;
        EXPECT_EQ(back[static_cast<size_t>(i)].Value, rows[static_cast<size_t>(i)].Value) << i;
        EXPECT_EQ(back[static_cast<size_t>(i)].Comment, rows[static_cast<size_t>(i)].Comment) << i;
    }
    // A row loads at height 60 when its comment has a line break or it is a scrolling text box. A
    // line break in a one-line box's value keeps height 15.
    EXPECT_EQ(LoadedRowHeight(back[0]), 60);   // a comment of two lines
    EXPECT_EQ(LoadedRowHeight({OneLineTextBox, "k", "a\r\nb", ""}), 15);
    EXPECT_EQ(LoadedRowHeight({ScrollingTextBox, "k", "", ""}), 60);
}

TEST(QueryFileFormat, LongTextsAreCutSoTheLastByteStaysZero) {
    const TQueryRows rows =
        Rows({{OneLineTextBox, std::string(300, 'k'), std::string(600, 'v'), std::string(300, 'c')},
              {OneLineTextBox, std::string(256, 'k'), std::string(512, 'v'), std::string(256, 'c')}});
    // The key, value and comment fields are 257, 513 and 257 bytes wide, so at most 256, 512 and
    // 256 text bytes are kept. Row 0's 300/600/300 bytes are cut, and row 1's texts of exactly
    // those sizes are kept whole.
    const std::string bytes = EncodeQueryFile(rows);
    for (size_t rec : {0u, 1u})
        for (size_t last : {41u, 298u, 811u, 1068u}) EXPECT_EQ(bytes[rec * QueryRecordSize + last], '\0');
    TQueryRows back;
    ASSERT_TRUE(DecodeQueryFile(bytes, back));
    for (size_t r : {0u, 1u}) {
        EXPECT_EQ(back[r].Key, std::string(256, 'k'));
        EXPECT_EQ(back[r].Value, std::string(512, 'v'));
        EXPECT_EQ(back[r].Comment, std::string(256, 'c'));
    }
}

// A field cut at its byte limit ends at the last whole character of UTF-8
// text; text in another character set is cut at the byte.
TEST(QueryFileFormat, LongTextsAreCutAtTheLastWholeCharacter) {
    auto Times = [](const std::string& t, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += t;
        return r;
    };
    // The four sequences are 2, 3, 4 and 3 bytes long.
    const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80", nihon = "\xe6\x97\xa5";
    struct Case {
        const char* what;
        std::string key, keyBack;   // 256 bytes fit
        std::string value, valueBack;   // 512 bytes fit
    };
    // Traced: 255 'k' plus a 2-byte character is 257 bytes, one over the key limit, so the whole
    // character goes. "a" plus 2-byte characters keeps 255 of them in 511 bytes, since a 256th
    // would end at 513. A character ending exactly at byte 256 or 512 stays. The Latin-1 bytes are
    // no UTF-8, so the cut falls at byte 256 or 512.
    const Case cases[] = {
        {"two bytes across the limit", std::string(255, 'k') + e, std::string(255, 'k'), "a" + Times(e, 300),
         "a" + Times(e, 255)},
        {"three bytes across the limit", std::string(254, 'k') + euro + "x", std::string(254, 'k'),
         std::string(510, 'v') + euro, std::string(510, 'v')},
        {"four bytes across the limit", std::string(253, 'k') + smile, std::string(253, 'k'),
         std::string(509, 'v') + smile + smile, std::string(509, 'v')},
        {"a character ending at the limit stays", std::string(254, 'k') + e + "zz", std::string(254, 'k') + e,
         std::string(509, 'v') + nihon + "!", std::string(509, 'v') + nihon},
        {"Latin-1 text is cut at the byte", std::string(255, 'k') + "\xe9\xe9", std::string(255, 'k') + "\xe9",
         std::string(511, 'v') + "\xe9\xe8", std::string(511, 'v') + "\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string comment = Times(nihon, 100);   // 300 bytes: 85 whole characters fit
        const std::string bytes = EncodeQueryFile(Rows({{OneLineTextBox, c.key, c.value, comment}}));
        TQueryRows back;
        ASSERT_TRUE(DecodeQueryFile(bytes, back));
        EXPECT_EQ(back[0].Key, c.keyBack);
        EXPECT_EQ(back[0].Value, c.valueBack);
        // 255 bytes are 85 three-byte characters; an 86th would end at byte 258, past the 256-byte
        // limit.
        EXPECT_EQ(back[0].Comment.size(), 255u);
        EXPECT_TRUE(IsUtf8(back[0].Comment));
        // Only record 0 is checked, as it is the sole row holding text.
        for (size_t last : {41u, 298u, 811u, 1068u}) EXPECT_EQ(bytes[last], '\0');
    }
}

TEST(QueryFileFormat, OldLayoutAndOtherSizes) {
    std::string old(OldQueryFileSize, '\0');
    // Old records are 770 bytes: a 257-byte key at offset 0 and a 513-byte value at offset 257,
    // with no kind or comment field.
    auto put = [&](size_t rec, size_t off, const std::string& s) { old.replace(rec * 770 + off, s.size(), s); };
    put(0, 0, "a");
    put(0, 257, "1");
    put(1, 0, "b");
    put(1, 257, "x\r\ny");
    put(2, 0, " \t");   // an empty key after trimming
    put(2, 257, "lost kind");
    put(3, 0, "d");
    put(3, 257, "4");
    put(99, 0, std::string(257, 'z'));   // no zero byte in the field: the whole field
    TQueryRows rows;
    // Kinds are inferred. Rows above the first key that is empty after trimming become one-line
    // text boxes. That row and every row below it get no kind, and all comments are empty.
    ASSERT_TRUE(DecodeQueryFile(old, rows));
    EXPECT_EQ(rows[0].Kind, OneLineTextBox);
    EXPECT_EQ(rows[1].Kind, OneLineTextBox);
    EXPECT_EQ(rows[1].Value, "x\r\ny");
    EXPECT_EQ(rows[2].Kind, "");
    EXPECT_EQ(rows[2].Value, "lost kind");
    EXPECT_EQ(rows[3].Kind, "");   // a key below the first empty one gets no kind
    EXPECT_EQ(rows[3].Key, "d");
    EXPECT_EQ(rows[3].Comment, "");
    EXPECT_EQ(rows[99].Key, std::string(257, 'z'));
    // No old row loads taller than 15, since none has a comment or a scrolling kind.
    for (const auto& r : rows) EXPECT_EQ(LoadedRowHeight(r), 15);

    TQueryRows untouched = Rows({{OneLineTextBox, "keep", "me"}});
    // Only the exact sizes of the two layouts are accepted. An empty file and sizes one byte off
    // either layout fail and leave the output rows as they were.
    for (size_t size : {0u, 76999u, 77001u, 106899u, 106901u}) {
        EXPECT_FALSE(DecodeQueryFile(std::string(size, '\0'), untouched)) << size;
        EXPECT_EQ(untouched[0].Key, "keep");
    }
}

// A file's cells are one encoding: UTF-8 only when every cell is UTF-8, so a
// windows-1252 cell anywhere makes the ASCII and UTF-8-looking ones of the
// same file windows-1252 too, and they come back as the same bytes.
TEST(QueryFileFormat, CellsAreReadAndWrittenInTheFilesOneEncoding) {
    struct {
        const char* what;
        TQueryRows cells;
        TTextEncoding encoding;
        std::string value0;   // row 1's Value as the grid shows it
    } cases[] = {
        {"ASCII", Rows({{OneLineTextBox, "k", "plain"}}), teUtf8, "plain"},
        {"UTF-8", Rows({{OneLineTextBox, "k", "J\xC3\xB6rg \xE2\x82\xAC"}}), teUtf8, "Jörg €"},
        {"windows-1252 in a comment of row 100 only",
         [] {
             TQueryRows r = Rows({{OneLineTextBox, "k", "J\xC3\xB6rg"}});
             r[99].Comment = "\x80";
             return r;
         }(),
         teWindows1252, "JÃ¶rg"},
        {"windows-1252", Rows({{OneLineTextBox, "k\xE9", "J\xF6rg \x80\x81"}}), teWindows1252, "Jörg €\xC2\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A single 0x80 byte in row 100's comment makes the whole file windows-1252, so row 1's
        // UTF-8 bytes are shown as windows-1252 characters.
        ASSERT_EQ(QueryCellsEncoding(c.cells), c.encoding);
        const TQueryRows text = QueryCellsAsText(c.cells, c.encoding);
        EXPECT_EQ(text[0].Value, c.value0);
        TQueryRows back;
        std::vector<std::string> unheld;
        ASSERT_TRUE(QueryTextAsCells(text, c.encoding, back, unheld));
        // Converting to grid text and back must restore every byte, including the 0x81 byte that
        // is shown as U+0081.
        EXPECT_EQ(EncodeQueryFile(back), EncodeQueryFile(c.cells));
    }
    // Characters windows-1252 lacks are named with their cells, and nothing is replaced.
    TQueryRows text = Rows({{OneLineTextBox, "\xC5\x81", "a"}, {OneLineTextBox, "b", "\xE2\x82\xAC \xE2\x9C\x93"}});
    text[1].Comment = "\xE2\x9C\x93\xE2\x9C\x93";
    TQueryRows cells;
    std::vector<std::string> unheld;
    // Each missing character is listed once per cell, with its 1-based row, its column and its
    // code point. So the two equal marks in row 2's comment give one entry, and the first value
    // character, which windows-1252 holds, is not listed.
    EXPECT_FALSE(QueryTextAsCells(text, teWindows1252, cells, unheld));
    EXPECT_EQ(unheld,
              (std::vector<std::string>{"Row 1, Key: \"\xC5\x81\" (U+0141)", "Row 2, Value: \"\xE2\x9C\x93\" (U+2713)",
                                        "Row 2, Comment: \"\xE2\x9C\x93\" (U+2713)"}));
    // UTF-8 holds every character, so the conversion succeeds and the comment comes back byte for
    // byte.
    EXPECT_TRUE(QueryTextAsCells(text, teUtf8, cells, unheld));
    EXPECT_EQ(cells[1].Comment, text[1].Comment);
}

TEST(QueryFileFormat, NamingRulesLookAtTheEndOfTheName) {
    struct {
        const char *given, *query, *text;
    } cases[] = {
        {"/d/q", "/d/q.mrb", "/d/q.txt"},
        {"/d/q.mrb", "/d/q.mrb", "/d/q.mrb.txt"},
        {"/d/q.Mrb", "/d/q.Mrb", "/d/q.Mrb.txt"},
        {"/d/q.TXT", "/d/q.TXT.mrb", "/d/q.TXT"},
        {"/d/x.mrb/q", "/d/x.mrb/q.mrb", "/d/x.mrb/q.txt"},
        {"/a.b/query", "/a.b/query.mrb", "/a.b/query.txt"},
        {"/d/data.txt", "/d/data.txt.mrb", "/d/data.txt"},
    };
    // Each name gets its own extension appended unless it already ends with it, ignoring case.
    // Only the end of the whole path counts, so a ".mrb" directory leaves the rule unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(QueryFileName(c.given), c.query);
        EXPECT_EQ(QueryTextFileName(c.given), c.text);
    }
}

}   // namespace
