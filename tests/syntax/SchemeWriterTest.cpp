// The writer's exact layout, its value forms and omission rules, and the
// round trip through the reader.
#include "SchemeTestUtil.h"

#include <functional>

using namespace schemetest;

namespace {

// The exact bytes expected for FillGoldenScheme: CR LF line ends, two blanks per level, and only
// properties the writer keeps. The apostrophe delimiter appears as #39, and the font entry has no
// BackColor or UseDef lines.
std::string Golden() {
    return "object TPersHolder\r\n"
           "  P.Name = 'Perl'\r\n"
           "  P.SyntaxBlocks = <\r\n"
           "    item\r\n"
           "      Name = 'Default'\r\n"
           "      ID = 0\r\n"
           "      CaseSensitive = True\r\n"
           "      UseMetaSymbol = True\r\n"
           "      UseMetaToWrapLines = True\r\n"
           "      MetaSymbol = '\\'\r\n"
           "      FIText = 0\r\n"
           "      UseComments = True\r\n"
           "      UseSingleLineComments = True\r\n"
           "      UseStrings = True\r\n"
           "      UseSingleLineStrings = True\r\n"
           "      UseNumbers = True\r\n"
           "      UseSuffixedNumbers = True\r\n"
           "      UseMultipleNumSuffixes = False\r\n"
           "      BlockDelimiters = <>\r\n"
           "      SingleLineCommentDelimiters = <\r\n"
           "        item\r\n"
           "          FontID = 4\r\n"
           "          LeftDelimiter = '#'\r\n"
           "        end>\r\n"
           "      SingleLineStringDelimiters = <\r\n"
           "        item\r\n"
           "          FontID = 5\r\n"
           "          LeftDelimiter = '\"'\r\n"
           "          RightDelimiter = '\"'\r\n"
           "        end\r\n"
           "        item\r\n"
           "          FontID = 6\r\n"
           "          LeftDelimiter = #39\r\n"
           "          RightDelimiter = #39\r\n"
           "        end>\r\n"
           "      NumSuffixes = <>\r\n"
           "      FirstIdentChars = '!$-&)-;=-_a-~'\r\n"
           "    end>\r\n"
           "  P.FontTable = <\r\n"
           "    item\r\n"
           "      FontID = 4\r\n"
           "      GlobalAttrID = 'Comment'\r\n"
           "      Font.Charset = DEFAULT_CHARSET\r\n"
           "      Font.Color = clGreen\r\n"
           "      Font.Height = -13\r\n"
           "      Font.Name = 'Courier New'\r\n"
           "      Font.Style = [fsItalic]\r\n"
           "    end>\r\n"
           "  P.SyntaxVersion = 3\r\n"
           "end\r\n";
}

// Every assignment here maps to a golden line. The other golden lines come from defaults the
// writer still writes: UseMetaToWrapLines under UseMetaSymbol, UseMultipleNumSuffixes and
// NumSuffixes under UseSuffixedNumbers, and the font's charset, height and face.
void FillGoldenScheme(TSyntaxScheme& s) {
    s.Name = "Perl";
    s.SyntaxVersion = 3;
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.CaseSensitive = true;
    b.UseMetaSymbol = true;
    b.MetaSymbol = '\\';
    b.FIText = 0;
    b.UseComments = b.UseSingleLineComments = true;
    b.UseStrings = b.UseSingleLineStrings = true;
    b.UseNumbers = b.UseSuffixedNumbers = true;
    b.FirstIdentChars = ParseCharSet("!$-&)-;=-_a-~");
    TLineToken& c = b.SingleLineCommentDelimiters.Add();
    c.FontID = 4;
    c.LeftDelimiter = "#";
    // The double quote gets FontID 5 and the apostrophe gets 6. Only the apostrophe has to be
    // written as a code.
    for (auto [quote, id] : {std::pair{"\"", 5}, std::pair{"'", 6}}) {
        TBlockToken& q = b.SingleLineStringDelimiters.Add();
        q.FontID = id;
        q.LeftDelimiter = q.RightDelimiter = quote;
    }
    TAttrItem& e = s.FontTable.Add();
    e.FontID = 4;
    e.GlobalAttrID = "Comment";
    e.Font.Color = clGreen;
    e.Font.Style = TFontStyles{fsItalic};
}

TEST(SchemeWriter, WritesTheExactLayout) {
    TSyntaxScheme s;
    FillGoldenScheme(s);
    EXPECT_EQ(WriteSchemeText(s), Golden());
}

// A new scheme writes no P.Name, only Name, ID and the empty BlockDelimiters of its block, an
// empty font table and version 1.
TEST(SchemeWriter, NewSchemeHasOneDefaultBlockAndEmptyFontTable) {
    TSyntaxScheme s;
    EXPECT_EQ(WriteSchemeText(s),
              "object TPersHolder\r\n"
              "  P.SyntaxBlocks = <\r\n"
              "    item\r\n"
              "      Name = 'Default'\r\n"
              "      ID = 0\r\n"
              "      BlockDelimiters = <>\r\n"
              "    end>\r\n"
              "  P.FontTable = <>\r\n"
              "  P.SyntaxVersion = 1\r\n"
              "end\r\n");
}

// How a text is written, seen through a block's Name (a property at level 3,
// so continuation lines are indented by eight blanks).
struct StringCase {
    const char* What;
    std::string Text;
    std::string Written;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.What; }

class SchemeWriterStrings : public ::testing::TestWithParam<StringCase> {};

// Takes what follows "Name = " up to the ID line, so a wrapped value is compared whole, with its
// line breaks.
TEST_P(SchemeWriterStrings, WritesTextForm) {
    TSyntaxScheme s;
    s.SyntaxBlocks[0].Name = GetParam().Text;
    std::string out = WriteSchemeText(s);
    const std::string head = "      Name = ";
    const std::string tail = "\r\n      ID = 0\r\n";
    std::size_t from = out.find(head);
    std::size_t to = out.find(tail);
    ASSERT_NE(from, std::string::npos) << out;
    ASSERT_NE(to, std::string::npos) << out;
    EXPECT_EQ(out.substr(from + head.size(), to - from - head.size()), GetParam().Written);
}

// The break between pieces of a wrapped text: " +", CR LF and the eight-blank indent.
const std::string Cont = " +\r\n        ";

// Printable bytes, bytes 128 to 255 included, go inside quotes. Apostrophes and control characters
// become #n codes. A text over 64 characters starts on its own line and breaks after every 64,
// with each code counting as one: 130 characters give pieces of 64, 64 and 2.
INSTANTIATE_TEST_SUITE_P(Cases, SchemeWriterStrings,
                         ::testing::Values(StringCase{"plain", "abc", "'abc'"},
                                           StringCase{"apostrophe alone", "'", "#39"},
                                           StringCase{"apostrophe inside", "it's", "'it'#39's'"},
                                           StringCase{"tab and CR LF", "a\tb\r\n", "'a'#9'b'#13#10"},
                                           StringCase{"character 0", std::string("a\0b", 3), "'a'#0'b'"},
                                           StringCase{"backslash", "\\", "'\\'"},
                                           StringCase{"bytes 128 to 255 stay quoted", "\xc3\xa9\xff", "'\xc3\xa9\xff'"},
                                           StringCase{"64 characters stay on the line", std::string(64, 'a'),
                                                      "'" + std::string(64, 'a') + "'"},
                                           StringCase{"65 characters wrap after the 64th", std::string(65, 'a'),
                                                      "\r\n        '" + std::string(64, 'a') + "'" + Cont + "'a'"},
                                           StringCase{"130 characters make three lines", std::string(130, 'k'),
                                                      "\r\n        '" + std::string(64, 'k') + "'" + Cont + "'" +
                                                          std::string(64, 'k') + "'" + Cont + "'kk'"},
                                           StringCase{"a # code counts as one character", std::string(63, 'a') + "\tb",
                                                      "\r\n        '" + std::string(63, 'a') + "'#9" + Cont + "'b'"},
                                           StringCase{"wrap inside a run of codes", std::string(64, '\'') + "x",
                                                      "\r\n        " +
                                                          [] {
                                                              std::string s;
                                                              for (int i = 0; i < 64; ++i) s += "#39";
                                                              return s;
                                                          }() +
                                                          Cont + "'x'"}),
                         [](const ::testing::TestParamInfo<StringCase>& info) {
                             std::string n = info.param.What;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Value forms and omission rules of a font-table entry.
struct AttrCase {
    const char* What;
    std::function<void(TAttrItem&)> Change;
    // Change edits a new entry. Present says whether Line must appear in the output.
    std::string Line;   // expected line (without indent), or absent when Present is false
    bool Present;
};

void PrintTo(const AttrCase& c, std::ostream* os) { *os << c.What; }

class SchemeWriterAttr : public ::testing::TestWithParam<AttrCase> {};

// Each case edits one new entry and searches for the line with the six-blank indent of an item
// property.
TEST_P(SchemeWriterAttr, WritesEntryProperty) {
    TSyntaxScheme s;
    TAttrItem& e = s.FontTable.Add();
    GetParam().Change(e);
    std::string out = WriteSchemeText(s);
    bool found = out.find("\r\n      " + GetParam().Line + "\r\n") != std::string::npos;
    EXPECT_EQ(found, GetParam().Present) << out;
}

// FontID -1, BlockID 0, an empty face, fpDefault, a clWindow background and UseDefBack true are
// left out, while Height is always written. Colours and charsets with a name are written by name
// and the rest as decimal numbers. System colour 30 is written as -2147483648 + 30 = -2147483618.
// Styles follow a fixed order whatever order the set was built in.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeWriterAttr,
    ::testing::Values(
        AttrCase{"FontID", [](TAttrItem& e) { e.FontID = 7; }, "FontID = 7", true},
        AttrCase{"FontID -1 is left out", [](TAttrItem& e) { e.FontID = -1; }, "FontID = -1", false},
        AttrCase{"BlockID 0 is left out", [](TAttrItem& e) { e.BlockID = 0; }, "BlockID = 0", false},
        AttrCase{"negative BlockID", [](TAttrItem& e) { e.BlockID = -2; }, "BlockID = -2", true},
        AttrCase{"charset name", [](TAttrItem& e) { e.Font.Charset = 204; }, "Font.Charset = RUSSIAN_CHARSET", true},
        AttrCase{"charset without name", [](TAttrItem& e) { e.Font.Charset = 3; }, "Font.Charset = 3", true},
        AttrCase{"system colour name", [](TAttrItem& e) { e.Font.Color = clWindowText; }, "Font.Color = clWindowText",
                 true},
        AttrCase{"colour without name", [](TAttrItem& e) { e.Font.Color = 0x123456; }, "Font.Color = 1193046", true},
        AttrCase{"system colour without name", [](TAttrItem& e) { e.Font.Color = SystemColor(30); },
                 "Font.Color = -2147483618", true},
        AttrCase{"clNone", [](TAttrItem& e) { e.Font.Color = clNone; }, "Font.Color = clNone", true},
        AttrCase{"empty style", [](TAttrItem& e) { e.Font.Style = {}; }, "Font.Style = []", true},
        AttrCase{"every style",
                 [](TAttrItem& e) {
                     e.Font.Style = {fsStrikeOut, fsUnderline, fsItalic, fsBold};
                 },
                 "Font.Style = [fsBold, fsItalic, fsUnderline, fsStrikeOut]", true},
        AttrCase{"height always", [](TAttrItem& e) { e.Font.Height = 0; }, "Font.Height = 0", true},
        AttrCase{"empty face is left out", [](TAttrItem& e) { e.Font.Name.clear(); }, "Font.Name = ''", false},
        AttrCase{"default pitch is left out", [](TAttrItem& e) { e.Font.Pitch = fpDefault; }, "Font.Pitch = fpDefault",
                 false},
        AttrCase{"pitch", [](TAttrItem& e) { e.Font.Pitch = fpVariable; }, "Font.Pitch = fpVariable", true},
        AttrCase{"clWindow background is left out", [](TAttrItem& e) { e.BackColor = clWindow; },
                 "BackColor = clWindow", false},
        AttrCase{"background", [](TAttrItem& e) { e.BackColor = clYellow; }, "BackColor = clYellow", true},
        AttrCase{"UseDefFont false", [](TAttrItem& e) { e.UseDefFont = false; }, "UseDefFont = False", true},
        AttrCase{"UseDefBack true is left out", [](TAttrItem& e) { e.UseDefBack = true; }, "UseDefBack = True", false}),
    [](const ::testing::TestParamInfo<AttrCase>& info) {
        std::string n = info.param.What;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Each Use flag decides whether its collections and values are written, not whether they hold
// items. BlockDelimiters is written in any case.
TEST(SchemeWriter, TokenCollectionsFollowTheirFlags) {
    TSyntaxScheme s;
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.KeywordSets.Add().Name = "hidden";   // UseKeywords is false: not written
    b.UseLineDirectives = false;
    b.LineDirectivePrefix = "#";   // not written without UseLineDirectives
    b.UseMultiLineStrings = true;   // written, also when empty
    b.UsePrefixedSuffixedNumbers = true;   // brings UsePSNumComposition and the pairs
    b.UseMetaToWrapLines = false;   // not written without UseMetaSymbol
    b.BlockDelimiters.Add().UseToken = false;
    std::string out = WriteSchemeText(s);
    EXPECT_EQ(out.find("KeywordSets"), std::string::npos);
    EXPECT_EQ(out.find("LineDirectivePrefix"), std::string::npos);
    EXPECT_EQ(out.find("UseMetaToWrapLines"), std::string::npos);
    EXPECT_NE(out.find("      MultiLineStringDelimiters = <>\r\n"), std::string::npos);
    EXPECT_NE(out.find("      UsePrefixedSuffixedNumbers = True\r\n      UsePSNumComposition = False\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("      NumPrefixesSuffixes = <>\r\n"), std::string::npos);
    // A pair that differs from a new pair only in UseToken is written as an item with just that
    // line.
    EXPECT_NE(out.find("      BlockDelimiters = <\r\n        item\r\n          UseToken = False\r\n        end>\r\n"),
              std::string::npos);
}

// Gives the round-trip tests their temporary folder and message recording.
class SchemeRoundTrip : public SchemeFileTest {};

// Write, read and write again must give the same bytes, so the reader accepts every form the
// writer produces. The field checks that follow catch any value lost by both the writer and the
// reader.
TEST_F(SchemeRoundTrip, WriteReadWriteGivesTheSameBytes) {
    TSyntaxScheme original;
    FillRichScheme(original);
    std::string first = WriteSchemeText(original);

    TSyntaxScheme copy;
    ReadSchemeText(first, copy);
    EXPECT_EQ(WriteSchemeText(copy), first);

    // The values behind the text came back, not just the text.
    const TSyntaxBlock& root = copy.SyntaxBlocks[0];
    EXPECT_EQ(root.MetaSymbol, '\\');
    EXPECT_FALSE(root.UseMetaToWrapLines);
    EXPECT_FALSE(root.MultiLineCommentDelimiters[0].UseToken);
    EXPECT_EQ(root.KeywordSets[0].Keywords, original.SyntaxBlocks[0].KeywordSets[0].Keywords);
    EXPECT_EQ(copy.SyntaxBlocks[1].Name, "Pod\ttext");
    EXPECT_TRUE(copy.SyntaxBlocks[1].OtherIdentChars == original.SyntaxBlocks[1].OtherIdentChars);
    EXPECT_TRUE(copy.FontTable[1].Font == original.FontTable[1].Font);
    EXPECT_EQ(copy.FontTable[1].BackColor, clNone);
}

// The file adds nothing to the text: the saved file equals Golden byte for byte, and so does the
// file saved again after a load.
TEST_F(SchemeRoundTrip, SaveAndLoadThroughAFile) {
    TSyntaxScheme original;
    FillGoldenScheme(original);
    original.SaveToFile(Path("perl.sch"));
    EXPECT_EQ(ReadFile(Dir / "perl.sch"), Golden());

    TSyntaxScheme loaded;
    loaded.LoadFromFile(Path("perl.sch"));
    loaded.SaveToFile(Path("again.sch"));
    EXPECT_EQ(ReadFile(Dir / "again.sch"), Golden());
    EXPECT_TRUE(Messages.empty());
}

// Saving truncates a longer existing file. Saving onto a folder throws ESchemeFileError, and
// unlike a failed load it records no message.
TEST_F(SchemeRoundTrip, SaveReplacesAnExistingFileAndReportsAFolder) {
    WriteFile(Dir / "perl.sch", std::string(10000, 'x'));
    TSyntaxScheme s;
    s.SaveToFile(Path("perl.sch"));
    EXPECT_EQ(ReadFile(Dir / "perl.sch"), WriteSchemeText(s));

    try {
        s.SaveToFile(Dir.string());
        FAIL() << "saving onto a folder must fail";
    } catch (const ESchemeFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + Dir.string());
    }
    EXPECT_TRUE(Messages.empty());
}

}   // namespace
