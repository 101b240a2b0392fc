// The tolerant reader: what it skips, what ends a load, and that a failed
// load leaves the scheme exactly as it was.
#include "SchemeTestUtil.h"

using namespace schemetest;

namespace {

// A scheme file with one block whose item carries `blockExtra` and one
// font-table item carrying `fontExtra`; `rootExtra` goes after P.Name.
std::string SchemeFile(const std::string& blockExtra, const std::string& fontExtra = "",
                       const std::string& rootExtra = "") {
    return "object TPersHolder\r\n"
           "  P.Name = 'Loaded'\r\n" +
           rootExtra +
           "  P.SyntaxBlocks = <\r\n"
           "    item\r\n"
           "      Name = 'Main'\r\n"
           "      ID = 0\r\n" +
           blockExtra +
           "    end>\r\n"
           "  P.FontTable = <\r\n"
           "    item\r\n"
           "      FontID = 4\r\n" +
           fontExtra +
           "    end>\r\n"
           "  P.SyntaxVersion = 3\r\n"
           "end\r\n";
}

// Each test starts from a filled and compiled scheme whose written text is kept. Any change a
// failed load makes then shows as a difference in that text.
class SchemeReaderTest : public SchemeFileTest {
protected:
    // The scheme a load goes into: distinct from everything the files hold.
    TSyntaxScheme Target;
    // The written text of Target before any load. It is compared after each failure.
    std::string Before;

    void SetUp() override {
        SchemeFileTest::SetUp();
        FillRichScheme(Target);
        Target.Compile();
        Before = WriteSchemeText(Target);
    }

    // Loads the text from a file and returns Target written back, so a caller can check both the
    // fields and the output.
    std::string Load(const std::string& text) {
        WriteFile(Dir / "in.sch", text);
        Target.LoadFromFile(Path("in.sch"));
        return WriteSchemeText(Target);
    }

    // Expects the load to fail with `error`, the message box to name the file
    // and the scheme to be unchanged.
    void ExpectLoadFails(const std::string& text, const std::string& error) {
        WriteFile(Dir / "in.sch", text);
        try {
            Target.LoadFromFile(Path("in.sch"));
            ADD_FAILURE() << "the load should fail with " << error;
        } catch (const ESchemeError& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
        // A failed load records exactly one message, and that message names the file.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], "Can't read syntax scheme from file \"" + Path("in.sch") + "\".");
        // The written text must match byte for byte, which also covers compiled state such as the
        // version. The name is checked on its own.
        EXPECT_EQ(WriteSchemeText(Target), Before);
        EXPECT_EQ(Target.Name, "Rich");
    }
};

// Properties that the objects do not have and values that do not fit are
// skipped; the rest of the file loads.
struct SkipCase {
    // What names the case in output and in the test name. Block, Font and Root are spliced into
    // SchemeFile.
    const char* What;
    std::string Block;
    std::string Font;
    std::string Root;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.What; }

class SchemeReaderSkips : public SchemeReaderTest, public ::testing::WithParamInterface<SkipCase> {};

// A skipped property leaves its target at the value a new item has. The properties around it
// (Name, ID, FontID) still load, and no message is recorded.
TEST_P(SchemeReaderSkips, LoadsAndKeepsTheDefault) {
    Load(SchemeFile(GetParam().Block, GetParam().Font, GetParam().Root));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Target.Name, "Loaded");
    ASSERT_EQ(Target.SyntaxBlocks.Count(), 1);
    const TSyntaxBlock& b = Target.SyntaxBlocks[0];
    EXPECT_EQ(b.Name, "Main");
    EXPECT_EQ(b.ID, 0);
    EXPECT_EQ(b.ParentID, -1);
    // Each of these defaults is one that some case tries to overwrite with an unfitting value.
    EXPECT_FALSE(b.CaseSensitive);
    EXPECT_EQ(b.MetaSymbol, '\0');
    EXPECT_EQ(b.BlockDelimiters.Count(), 0);
    ASSERT_EQ(Target.FontTable.Count(), 1);
    const TAttrItem& e = Target.FontTable[0];
    EXPECT_EQ(e.FontID, 4);
    // Comparing with a default-constructed record shows that no Font property from the cases got
    // through.
    EXPECT_TRUE(e.Font == TFontRecord{});
    EXPECT_EQ(e.BackColor, clWindow);
    EXPECT_TRUE(e.UseDefFont);
}

// The cases cover unknown names and dotted paths, paths through non-objects, values of the wrong
// kind or range, and properties that the scheme or the holder does not publish. In the
// nested-collection case, a bad property inside an inner item and a number given for a collection
// are both skipped, and the load goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeReaderSkips,
    ::testing::Values(SkipCase{"unknown block property", "      Bogus = 5\r\n", "", ""},
                      SkipCase{"unknown dotted path", "      Foo.Bar = 'x'\r\n", "", ""},
                      SkipCase{"path through a text", "      Name.Length = 3\r\n", "", ""},
                      SkipCase{"path through a collection", "      BlockDelimiters.Count = 3\r\n", "", ""},
                      SkipCase{"number for a text", "      Name = 5\r\n", "", ""},
                      SkipCase{"text for a number", "      ParentID = '3'\r\n", "", ""},
                      SkipCase{"number beyond 32 bits", "      ParentID = 4294967296\r\n", "", ""},
                      SkipCase{"floating-point number", "      ParentID = 1.5e3\r\n", "", ""},
                      SkipCase{"number for a Boolean", "      CaseSensitive = 1\r\n", "", ""},
                      SkipCase{"unknown Boolean name", "      CaseSensitive = Yes\r\n", "", ""},
                      SkipCase{"MetaSymbol of two characters", "      MetaSymbol = '\\\\'\r\n", "", ""},
                      SkipCase{"empty MetaSymbol", "      MetaSymbol = ''\r\n", "", ""},
                      SkipCase{"text for a collection", "      BlockDelimiters = 'x'\r\n", "", ""},
                      SkipCase{"list value", "      Name = ('a' 'b' (1 2))\r\n", "", ""},
                      SkipCase{"binary value", "      Name = {0A 1b2C}\r\n", "", ""},
                      SkipCase{"set for a text", "      Name = [a, 1]\r\n", "", ""},
                      SkipCase{"SyntaxVersion is no block property", "      SyntaxVersion = 'x'\r\n", "", ""},
                      SkipCase{
                          "unknown item property inside a collection",
                          "      SingleLineCommentDelimiters = <\r\n        item\r\n          FirstIdentChars = 5\r\n"
                          "        end>\r\n      BlockDelimiters = 7\r\n",
                          "", ""},
                      SkipCase{"colour name not in the table", "", "      Font.Color = clTransparent\r\n", ""},
                      SkipCase{"colour as text", "", "      BackColor = 'clRed'\r\n", ""},
                      SkipCase{"unknown style name", "", "      Font.Style = [fsBold, fsWavy]\r\n", ""},
                      SkipCase{"style as number", "", "      Font.Style = [1]\r\n", ""},
                      SkipCase{"charset beyond a byte", "", "      Font.Charset = 300\r\n", ""},
                      SkipCase{"unknown pitch", "", "      Font.Pitch = fpWide\r\n", ""},
                      SkipCase{"font property too deep", "", "      Font.Name.Size = 3\r\n", ""},
                      SkipCase{"object value for a font", "", "      Font = 'Arial'\r\n", ""},
                      SkipCase{"unknown scheme property", "", "", "  P.Bogus = 1\r\n"},
                      SkipCase{"scheme publishes no char sets", "", "", "  P.FirstIdentChars = 5\r\n"},
                      SkipCase{"scheme publishes no UseGlobalOptions", "", "", "  P.UseGlobalOptions = True\r\n"},
                      SkipCase{"holder property", "", "", "  Tag = 3\r\n  P = 'x'\r\n"}),
    [](const ::testing::TestParamInfo<SkipCase>& info) {
        // Builds a valid test name: each character that is not a letter or digit becomes an
        // underscore.
        std::string n = info.param.What;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Every error of the text form, and an unfitting SyntaxVersion,
// FirstIdentChars or OtherIdentChars, ends the load.
struct FatalCase {
    // Text is the whole file. Error is the exact exception text, with the line where reading
    // stopped, counted from 1.
    const char* What;
    std::string Text;
    std::string Error;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.What; }

class SchemeReaderFatal : public SchemeReaderTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(SchemeReaderFatal, FailsAndLeavesTheSchemeAsItWas) { ExpectLoadFails(GetParam().Text, GetParam().Error); }

// A mis-typed FirstIdentChars, OtherIdentChars or SyntaxVersion fails the load instead of being
// skipped. The other cases are errors of the text form, then the limits checked after reading.
// Those limits apply to the joined text: 200 and 56 characters joined by + give 256, one over the
// limit. In the one-byte-too-long case the line is 12 head bytes, SchemeReadBufferSize - 13
// letters, the quote and LF, which is one byte more than the buffer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeReaderFatal,
    ::testing::Values(
        FatalCase{"FirstIdentChars as number", SchemeFile("      FirstIdentChars = 5\r\n"),
                  "Invalid property value on line 7"},
        FatalCase{"OtherIdentChars as identifier", SchemeFile("      OtherIdentChars = abc\r\n"),
                  "Invalid property value on line 7"},
        FatalCase{"SyntaxVersion as text", SchemeFile("", "", "  P.SyntaxVersion = '3'\r\n"),
                  "Invalid property value on line 3"},
        FatalCase{"SyntaxVersion beyond 32 bits", SchemeFile("", "", "  P.SyntaxVersion = 99999999999\r\n"),
                  "Invalid property value on line 3"},
        FatalCase{"empty file", "", "object expected on line 1"},
        FatalCase{"no object keyword", "\r\n\nthing TPersHolder\r\nend\r\n", "object expected on line 3"},
        FatalCase{"unterminated string", SchemeFile("      Name = 'abc\r\n"), "Invalid string constant on line 7"},
        FatalCase{"string code beyond a byte", SchemeFile("      Name = #256\r\n"),
                  "Invalid string constant on line 7"},
        FatalCase{"# without digits", SchemeFile("      Name = 'a'#\r\n"), "Invalid string constant on line 7"},
        FatalCase{"missing =", SchemeFile("      Name 'x'\r\n"), "= expected on line 7"},
        FatalCase{"no value", SchemeFile("      Name = ;\r\n"), "Invalid property value on line 7"},
        FatalCase{"+ not followed by a string", SchemeFile("      Name = 'a' + 5\r\n"), "String expected on line 7"},
        FatalCase{"bad hexadecimal data", SchemeFile("      Name = {0A 1}\r\n"), "Invalid binary value on line 7"},
        FatalCase{"set without comma", SchemeFile("      Name = [a b]\r\n"), ", expected on line 7"},
        FatalCase{"set of strings", SchemeFile("      Name = ['a']\r\n"), "Identifier expected on line 7"},
        FatalCase{"collection without item", SchemeFile("      BlockDelimiters = < thing end >\r\n"),
                  "item expected on line 7"},
        FatalCase{"item index not a number", SchemeFile("      BlockDelimiters = < item [x] end >\r\n"),
                  "Number expected on line 7"},
        FatalCase{"dash without digits", SchemeFile("      ID = -\r\n"), "Number expected on line 7"},
        FatalCase{"dollar without digits", SchemeFile("      ID = $\r\n"), "Number expected on line 7"},
        FatalCase{"decimal beyond 64 bits", SchemeFile("      ID = 99999999999999999999\r\n"),
                  "Number expected on line 7"},
        FatalCase{"missing end", "object TPersHolder\r\n  P.Name = 'x'\r\n", "Identifier expected on line 3"},
        FatalCase{"nesting too deep",
                  SchemeFile("      Name = " + std::string(40, '(') + std::string(40, ')') + "\r\n"),
                  "Nesting too deep on line 7"},
        FatalCase{"character 0 inside a string", SchemeFile(std::string("      Name = 'a\0b'\r\n", 20)),
                  "Invalid string constant on line 7"},
        FatalCase{"a line one byte longer than the read buffer",
                  "object TPersHolder\n  P.Name = '" + std::string(SchemeReadBufferSize - 13, 'n') + "'\nend\n",
                  "Line too long on line 2"},
        FatalCase{"line longer than the read buffer",
                  "object TPersHolder\r\n  P.Name = '" + std::string(5000, 'n') + "'\r\nend\r\n",
                  "Line too long on line 2"},
        FatalCase{"more than 256 blocks",
                  [] {
                      // 257 empty items, one over the 256-block limit. The whole file is on one
                      // line.
                      std::string items;
                      for (int i = 0; i < 257; ++i) items += "item end ";
                      return "object TPersHolder P.SyntaxBlocks = < " + items + "> end";
                  }(),
                  "The syntax scheme has 257 blocks; at most 256 are allowed."},
        FatalCase{"more than 64 delimiter pairs",
                  [] {
                      // 65 pairs inside the one block, one more than the 64 allowed.
                      std::string items;
                      for (int i = 0; i < 65; ++i) items += "item LeftDelimiter = '(' end ";
                      return SchemeFile("      BlockDelimiters = < " + items + ">\r\n");
                  }(),
                  "Block \"Main\" has 65 delimiter pairs; at most 64 are allowed."},
        FatalCase{
            "delimiter longer than 255",
            SchemeFile("      UseComments = True\r\n      SingleLineCommentDelimiters = < item LeftDelimiter = '" +
                       std::string(200, '#') + "' + '" + std::string(56, '#') + "' end >\r\n"),
            "Block \"Main\": a text of SingleLineCommentDelimiters is 256 characters long; at most 255 are "
            "allowed."},
        FatalCase{"keyword longer than 255",
                  SchemeFile("      KeywordSets = < item Keywords = 'if,' + '" + std::string(200, 'w') + "' + '" +
                             std::string(56, 'w') + "' end >\r\n"),
                  "Block \"Main\": a text of KeywordSets is 256 characters long; at most 255 are allowed."}),
    [](const ::testing::TestParamInfo<FatalCase>& info) {
        // Same name building as in the skip cases.
        std::string n = info.param.What;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(SchemeReaderTest, ALineFillsTheWholeReadBufferWithItsLineBreak) {
    // Line 2 begins a fresh buffer: with its LF it may take all 4096 bytes.
    const auto file = [](std::size_t lineBytes) {
        const std::string head = "  P.Name = '";
        // Head (12 bytes), the run of letters, and the closing quote with LF add up to exactly
        // lineBytes. With SchemeReadBufferSize bytes the name holds SchemeReadBufferSize - 14
        // letters. The fatal case adds one letter more and fails.
        return "object TPersHolder\n" + head + std::string(lineBytes - head.size() - 2, 'n') + "'\nend\n";
    };
    EXPECT_NE(Load(file(SchemeReadBufferSize)).find("nnnn"), std::string::npos);
    EXPECT_EQ(Target.Name, std::string(SchemeReadBufferSize - 14, 'n'));
}

TEST_F(SchemeReaderTest, TextErrorWinsOverALaterPropertyError) {
    // The whole text is checked before any property is read, so the broken
    // string on line 8 is reported, not the FirstIdentChars on line 7.
    ExpectLoadFails(SchemeFile("      FirstIdentChars = 5\r\n      Name = 'x\r\n"),
                    "Invalid string constant on line 8");
}

// A file that cannot be opened raises ESchemeFileError before any reading. No message is recorded,
// and the scheme stays as it was.
TEST_F(SchemeReaderTest, MissingFileFailsWithTheOpenErrorOnly) {
    try {
        Target.LoadFromFile(Path("absent.sch"));
        FAIL() << "loading a missing file must fail";
    } catch (const ESchemeFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("absent.sch"));
    }
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(WriteSchemeText(Target), Before);
    // Opening a folder as a file fails the same way.
    EXPECT_THROW(Target.LoadFromFile(Dir.string()), ESchemeFileError);
}

// A file without SyntaxVersion reads as version 1, and LoadFromFile upgrades it. Blocks get IDs by
// position, and the second block gets the first as its parent. Font entry FontID 2, the one
// Inner's FIText names, ends up with BlockID 1.
TEST_F(SchemeReaderTest, FileWithoutSyntaxVersionIsUpgradedAndSavedAsVersion3) {
    const std::string text =
        "object TPersHolder\r\n"
        "  P.SyntaxBlocks = <\r\n"
        "    item\r\n      Name = 'Root'\r\n      FIText = 1\r\n    end\r\n"
        "    item\r\n      Name = 'Inner'\r\n      FIText = 2\r\n    end>\r\n"
        "  P.FontTable = <\r\n"
        "    item\r\n      FontID = 1\r\n    end\r\n"
        "    item\r\n      FontID = 2\r\n    end>\r\n"
        "end\r\n";
    TSyntaxScheme raw;
    // ReadSchemeText leaves the version at 1, so the upgrade belongs to LoadFromFile.
    ReadSchemeText(text, raw);
    EXPECT_EQ(raw.SyntaxVersion, 1);

    Load(text);
    EXPECT_EQ(Target.SyntaxVersion, 3);
    EXPECT_EQ(Target.SyntaxBlocks[0].ID, 0);
    EXPECT_EQ(Target.SyntaxBlocks[1].ID, 1);
    EXPECT_EQ(Target.SyntaxBlocks[1].ParentID, 0);
    EXPECT_EQ(Target.FontTable[1].BlockID, 1);
    // Saving writes version 3 as the last property before the closing end.
    Target.SaveToFile(Path("out.sch"));
    EXPECT_NE(ReadFile(Dir / "out.sch").find("\r\n  P.SyntaxVersion = 3\r\nend\r\n"), std::string::npos);
}

TEST_F(SchemeReaderTest, NestedObjectsAreNeverBuilt) {
    // Neither the root's class name nor a nested object's decides what is
    // created: the root is always the scheme's holder, nested objects are
    // passed over whole.
    Load(
        "inherited Anything: TSyntaxParser [2]\r\n"
        "  P.Name = 'Outer'\r\n"
        "  object Evil: TSyntaxScheme\r\n"
        "    P.Name = 'Inner'\r\n"
        "    P.SyntaxBlocks = < item Name = 'Injected' end >\r\n"
        "    inline Deeper: TPersHolder\r\n"
        "    end\r\n"
        "  end\r\n"
        "end\r\n");
    // Only the outer P.Name applies. The inner name, its blocks and the inline object are passed
    // over, so the Default block stays.
    EXPECT_EQ(Target.Name, "Outer");
    ASSERT_EQ(Target.SyntaxBlocks.Count(), 1);
    EXPECT_EQ(Target.SyntaxBlocks[0].Name, "Default");
    EXPECT_TRUE(Messages.empty());
}

// An empty SyntaxBlocks collection still leaves one Default block with ID 0. An empty FontTable
// stays empty.
TEST_F(SchemeReaderTest, EmptyCollectionKeepsTheDefaultBlock) {
    Load("object TPersHolder\r\n  P.SyntaxBlocks = <>\r\n  P.FontTable = <>\r\nend\r\n");
    ASSERT_EQ(Target.SyntaxBlocks.Count(), 1);
    EXPECT_EQ(Target.SyntaxBlocks[0].Name, "Default");
    EXPECT_EQ(Target.SyntaxBlocks[0].ID, 0);
    EXPECT_EQ(Target.FontTable.Count(), 0);
}

TEST_F(SchemeReaderTest, FontEntryWithoutFontIDTakesTheFirstFreeOne) {
    Load(
        "object TPersHolder P.FontTable = <\r\n"
        "  item FontID = 1 end\r\n"
        "  item GlobalAttrID = 'NoID' end\r\n"
        "  item FontID = 0 end\r\n"
        "  item [9] end > end\r\n");
    // The [9] after item is an item index and sets no FontID. The two entries without an ID get 2
    // and 3, because 0 and 1 are held by the entries that name them.
    ASSERT_EQ(Target.FontTable.Count(), 4);
    EXPECT_EQ(Target.FontTable[1].FontID, 2);
    EXPECT_EQ(Target.FontTable[3].FontID, 3);
}

// Keywords and names of properties, Booleans, colours, styles and charsets match regardless of
// case, and the parts need no line breaks between them. Font.Color appears twice, and the later
// $FF00 wins. 'A'+'b'#39 joins to Ab'.
TEST_F(SchemeReaderTest, KeywordsAndNamesIgnoreCaseAndLayout) {
    Load(
        "OBJECT x: TPersHolder p.NAME='A'+'b'#39 p.syntaxblocks=<ITEM name='K' metasymbol='\\' "
        "usemetasymbol=TRUE casesensitive=true END>\n"
        "P.FontTable=<item font.color=CLRED font.style=[FSBOLD,fsitalic] font.charset=oem_charset "
        "Font.Color=$FF00 Font.Size=12 END> End");
    EXPECT_EQ(Target.Name, "Ab'");
    const TSyntaxBlock& b = Target.SyntaxBlocks[0];
    EXPECT_EQ(b.Name, "K");
    EXPECT_TRUE(b.UseMetaSymbol);
    EXPECT_TRUE(b.CaseSensitive);
    EXPECT_EQ(b.MetaSymbol, '\\');
    const TAttrItem& e = Target.FontTable[0];
    EXPECT_EQ(e.Font.Color, 0xFF00);
    EXPECT_TRUE(e.Font.Style == (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(e.Font.Charset, 255);
    // Font.Size 12 is stored as Height -16: 12 points at 96 pixels per inch is 12 * 96 / 72 = 16
    // pixels, and a negative height gives size without the internal leading.
    EXPECT_EQ(e.Font.Height, -16);
}

TEST_F(SchemeReaderTest, LongLinesWithinTheBufferLoad) {
    // A 4000-character line in a small file, and a long text cut with " +"
    // into lines that each fit the buffer, both load.
    Load("object TPersHolder\r\n  P.Name = '" + std::string(4000, 'a') + "'\r\nend\r\n");
    EXPECT_EQ(Target.Name.size(), 4000u);

    std::string text = "object TPersHolder\r\n  P.Name = \r\n";
    for (int i = 0; i < 100; ++i) text += "    '" + std::string(64, static_cast<char>('a' + i % 26)) + "' +\r\n";
    text += "    'end'\r\nend\r\n";
    Load(text);
    // 100 pieces of 64 letters plus 'end' give 6403 characters.
    EXPECT_EQ(Target.Name.size(), 6403u);
}

// Each byte value from 0 to 255, control characters and character 0 included, is written to the
// file and read back unchanged, both in a name and in a keyword text.
TEST_F(SchemeReaderTest, EveryByteOfATextSurvives) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    Target.Name = all;
    Target.SyntaxBlocks[0].KeywordSets[0].Keywords = all + all;
    Target.SaveToFile(Path("bytes.sch"));
    TSyntaxScheme loaded;
    loaded.LoadFromFile(Path("bytes.sch"));
    EXPECT_EQ(loaded.Name, all);
    EXPECT_EQ(loaded.SyntaxBlocks[0].KeywordSets[0].Keywords, all + all);
}

// A parser whose reset fails: the load must not leave the scheme half replaced.
class FailingParser : public ISchemeParser {
public:
    // The scheme that Reset compiles and FontsChanged rebuilds.
    TSyntaxScheme* Scheme = nullptr;
    bool Fail = false;
    int Resets = 0;
    TDefAttrItem Def;
    // Each call is counted. With Fail set, Reset throws only while the scheme holds the name
    // Loaded from the file, so resetting the restored Rich scheme succeeds.
    void Reset() override {
        ++Resets;
        if (Fail && Scheme->Name == "Loaded") throw ESchemeError("reset failed");
        Scheme->Compile();
    }
    void FontsChanged() override { Scheme->BuildFonts(); }
    const TAttrItem& DefaultAttr() const override { return Def; }
};

// A load resets through the attached parser exactly once. It keeps the Parser pointer and
// UseGlobalOptions, which the file cannot set, and ends with fonts resolved: ID 4 points at the
// one loaded entry.
TEST_F(SchemeReaderTest, LoadKeepsParserAndGlobalOptionsAndResetsThroughTheParser) {
    FailingParser parser;
    parser.Scheme = &Target;
    Target.Parser = &parser;
    Target.UseGlobalOptions = true;
    Load(SchemeFile(""));
    EXPECT_EQ(parser.Resets, 1);
    EXPECT_EQ(Target.Parser, &parser);
    EXPECT_TRUE(Target.UseGlobalOptions);
    EXPECT_EQ(Target.FontsByID[4], &Target.FontTable[0]);
}

// When Reset throws on the new content, the load passes the error on, records the message and puts
// the previous scheme back. Restoring resets again, and that reset succeeds because the name is
// Rich.
TEST_F(SchemeReaderTest, FailureWhileApplyingRestoresThePreviousScheme) {
    FailingParser parser;
    parser.Scheme = &Target;
    parser.Fail = true;
    Target.Parser = &parser;
    ExpectLoadFails(SchemeFile(""), "reset failed");
    // The previous content is compiled again, so its resolved fonts are live.
    EXPECT_EQ(Target.FontsByID[3], &Target.FontTable[1]);
}

}   // namespace
