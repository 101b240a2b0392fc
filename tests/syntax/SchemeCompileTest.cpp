// Version upgrade, compiled tables, free symbol characters, font resolution
// and the character-set notation.
#include "SchemeTestUtil.h"

using namespace schemetest;

namespace {

// Compiling a version 1 scheme upgrades it. Blocks get their index as ID; the root gets ParentID
// -1 and every other block gets 0. Each FontTable entry gets as BlockID the block whose font
// fields name its FontID.
TEST(SchemeUpgrade, Version1GetsIDsParentsAndFontOwners) {
    TSyntaxScheme s;
    // Set to -1 so the test shows the upgrade overwrites it with index 0.
    s.SyntaxBlocks[0].ID = -1;
    s.SyntaxBlocks.Add();
    s.SyntaxBlocks.Add();
    s.SyntaxBlocks[0].FIText = 0;
    s.SyntaxBlocks[1].FIText = 1;
    s.SyntaxBlocks[1].KeywordSets.Add().FontID = 2;
    s.SyntaxBlocks[2].FIIntNum = 2;   // a later block overwrites block 1's claim on FontID 2
    s.SyntaxBlocks[2].FIHexNum = 7;   // no entry: skipped
    // Four entries, FontIDs 0 to 3, all starting with BlockID 9, so any reassignment shows. No
    // block names FontID 3.
    for (int id : {0, 1, 2, 3}) {
        TAttrItem& e = s.FontTable.Add();
        e.FontID = id;
        e.BlockID = 9;
    }
    // A new scheme starts at version 1, so this Compile runs the upgrade.
    s.Compile();
    EXPECT_EQ(s.SyntaxVersion, 3);
    EXPECT_EQ(s.SyntaxBlocks[0].ID, 0);
    EXPECT_EQ(s.SyntaxBlocks[1].ID, 1);
    EXPECT_EQ(s.SyntaxBlocks[2].ID, 2);
    EXPECT_EQ(s.SyntaxBlocks[0].ParentID, -1);
    EXPECT_EQ(s.SyntaxBlocks[1].ParentID, 0);
    EXPECT_EQ(s.SyntaxBlocks[2].ParentID, 0);
    // FontID 0 is named by block 0's FIText and FontID 1 by block 1's. FontID 2 is named by block
    // 1's keyword set and then by block 2's FIIntNum, so it ends with 2. FontID 3 keeps 9.
    EXPECT_EQ(s.FontTable[0].BlockID, 0);
    EXPECT_EQ(s.FontTable[1].BlockID, 1);
    EXPECT_EQ(s.FontTable[2].BlockID, 2);
    EXPECT_EQ(s.FontTable[3].BlockID, 9);
}

// A version above 3 is only lowered to 3. The added block keeps ID -1 and its ParentID of 7,
// because no upgrade runs.
TEST(SchemeUpgrade, NewerVersionBecomes3WithoutOtherChange) {
    TSyntaxScheme s;
    s.SyntaxVersion = 5;
    s.SyntaxBlocks.Add().ParentID = 7;
    s.Compile();
    EXPECT_EQ(s.SyntaxVersion, 3);
    EXPECT_EQ(s.SyntaxBlocks[1].ID, -1);
    EXPECT_EQ(s.SyntaxBlocks[1].ParentID, 7);
}

// After Clear no block is left. The version 1 upgrade then throws ESchemeIndexError, while at
// version 3 no upgrade runs and an empty scheme compiles.
TEST(SchemeUpgrade, NoBlockAtVersion1FailsWithTheIndexError) {
    TSyntaxScheme s;
    s.Clear();
    EXPECT_THROW(s.Compile(), ESchemeIndexError);
    s.SyntaxVersion = 3;
    EXPECT_NO_THROW(s.Compile());
}

// Compile builds one table per keyword set with a bucket for each first byte. Each bucket holds
// its words between commas, e.g. ",if,".
TEST(SchemeCompile, KeywordTablesHaveOneBucketPerFirstByte) {
    TSyntaxScheme s;
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    // The space before "for" is trimmed, so the bucket reads ",for,".
    b.KeywordSets.Add().Keywords = "if,else, for";
    // The quoted "a,b" is one word with a comma in it, stored as ",a,b,". Empty items between
    // commas add nothing.
    b.KeywordSets.Add().Keywords = "IF,While,\"a,b\",,";
    s.Compile();
    ASSERT_EQ(b.KeywordTables.size(), 2u);
    const TKeywordTable& t0 = b.KeywordTables[0];
    int filled = 0;
    // Only 'i', 'e' and 'f' get words, so three buckets are filled.
    for (const std::string& bucket : t0) filled += !bucket.empty();
    EXPECT_EQ(filled, 3);
    EXPECT_EQ(t0['i'], ",if,");
    EXPECT_EQ(t0['e'], ",else,");
    EXPECT_EQ(t0['f'], ",for,");
    // Not case-sensitive: stored lower-cased.
    const TKeywordTable& t1 = b.KeywordTables[1];
    EXPECT_EQ(t1['i'], ",if,");
    EXPECT_EQ(t1['w'], ",while,");
    EXPECT_EQ(t1['a'], ",a,b,");
    EXPECT_TRUE(t1['W'].empty());

    // After recompiling as case-sensitive, words keep their case and go into the bucket of their
    // own first byte.
    b.CaseSensitive = true;
    s.Compile();
    EXPECT_EQ(b.KeywordTables[1]['W'], ",While,");
    EXPECT_EQ(b.KeywordTables[1]['I'], ",IF,");
}

// Items with UseToken off are dropped from the compiled lists. The Items vectors keep each kept
// item's index in the original list, so "#" stays 0 and ";" stays 2.
TEST(SchemeCompile, DisabledItemsAreLeftOutAndIndexesStayTrue) {
    TSyntaxScheme s;
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    for (const char* opener : {"#", "//", ";"}) b.SingleLineCommentDelimiters.Add().LeftDelimiter = opener;
    b.SingleLineCommentDelimiters[1].UseToken = false;
    b.KeywordSets.Add().UseToken = false;
    b.KeywordSets.Add().Keywords = "x";
    b.NumPrefixes.Add().UseToken = false;
    b.NumPrefixes.Add().LeftDelimiter = "0x";
    s.Compile();
    EXPECT_EQ(b.SingleLineCommentOpeners, (std::vector<std::string>{"#", ";"}));
    EXPECT_EQ(b.SingleLineCommentItems, (std::vector<std::int32_t>{0, 2}));
    // Keyword set 0 is disabled, so only set 1 is compiled and only one table is built.
    EXPECT_EQ(b.KeywordSetItems, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(b.KeywordTables.size(), 1u);
    EXPECT_EQ(b.NumPrefixTexts, (std::vector<std::string>{"0x"}));
}

// Each enabled opener of a child block is listed in its parent. Pairs whose delimiters are part of
// the block go to the inner lists and the rest to the outer lists. In the expected entries the low
// byte is the pair index and bits 8 and up are the block index. Bit 16 is set for the
// case-sensitive block and bit 17 for pairs that are part of the block.
TEST(SchemeCompile, ChildOpenersCarryBlockAndPairIndexes) {
    TSyntaxScheme s;
    TSyntaxBlock& inner = s.SyntaxBlocks.Add();
    inner.ID = 4;
    inner.ParentID = 0;
    inner.CaseSensitive = true;
    TDelimiters& a = inner.BlockDelimiters.Add();
    a.LeftDelimiter = "<<";
    a.DelimitersArePartOfBlock = true;
    inner.BlockDelimiters.Add().LeftDelimiter = "[[";
    inner.BlockDelimiters.Add().UseToken = false;
    TSyntaxBlock& other = s.SyntaxBlocks.Add();
    other.ID = 5;
    other.ParentID = 0;
    other.BlockDelimiters.Add().LeftDelimiter = "{{";
    TSyntaxBlock& self = s.SyntaxBlocks.Add();
    self.ID = 6;
    self.ParentID = 6;
    TDelimiters& p = self.BlockDelimiters.Add();
    p.LeftDelimiter = "%%";
    p.DelimitersArePartOfBlock = true;
    // Version 3 keeps the IDs and parents set above instead of upgrading them.
    s.SyntaxVersion = 3;
    s.Compile();

    const TSyntaxBlock& root = s.SyntaxBlocks[0];
    EXPECT_EQ(root.InnerOpeners, (std::vector<std::string>{"<<"}));
    EXPECT_EQ(root.InnerOpenerEntries, (std::vector<std::uint32_t>{(1u << 17) | (1u << 16) | (1u << 8) | 0u}));
    EXPECT_EQ(root.OuterOpeners, (std::vector<std::string>{"[[", "{{"}));
    EXPECT_EQ(root.OuterOpenerEntries, (std::vector<std::uint32_t>{(1u << 16) | (1u << 8) | 1u, (2u << 8) | 0u}));
    // A block whose ParentID is its own ID lists its own opener, at block index 3.
    EXPECT_EQ(self.InnerOpeners, (std::vector<std::string>{"%%"}));
    EXPECT_EQ(self.InnerOpenerEntries, (std::vector<std::uint32_t>{(1u << 17) | (3u << 8)}));
    EXPECT_TRUE(inner.InnerOpeners.empty());
}

// Free symbol characters are the punctuation and control bytes that no enabled rule of any block
// uses.
TEST(SchemeCompile, FreeSymbolCharsLeaveOutEveryUsedCharacter) {
    TSyntaxScheme s;
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.UseComments = b.UseSingleLineComments = true;
    b.SingleLineCommentDelimiters.Add().LeftDelimiter = "#";
    b.SingleLineCommentDelimiters.Add().LeftDelimiter = ";";
    b.SingleLineCommentDelimiters[1].UseToken = false;   // disabled: ";" stays free
    b.MultiLineCommentDelimiters.Add().LeftDelimiter = "/*";   // UseMultiLineComments off: "/" stays free
    b.UseMetaSymbol = true;
    b.MetaSymbol = '\\';
    b.UsePrefixedIdentifiers = true;   // counts without UseIdentifiers
    b.IdentPrefixes.Add().LeftDelimiter = "$";
    // A closing delimiter in a second block also takes its character out of the set.
    s.SyntaxBlocks.Add().BlockDelimiters.Add().RightDelimiter = "]";
    s.Compile();
    for (int used : {'#', '\\', '$', ']'})
        EXPECT_FALSE(s.FreeSymbolChars.Contains(static_cast<unsigned char>(used))) << used;
    for (int free : {0x3B, 0x2F, 0x2A, 0x28, 0x60, 0x7F})
        EXPECT_TRUE(s.FreeSymbolChars.Contains(static_cast<unsigned char>(free))) << free;
    // Letters, digits, space and 0x80 are not free even though no rule here uses them.
    for (int never : {0x61, 0x30, 0x20, 0x80})
        EXPECT_FALSE(s.FreeSymbolChars.Contains(static_cast<unsigned char>(never))) << never;
}

// Minimal parser for the scheme. Reset compiles and FontsChanged rebuilds the fonts, and both
// count their calls so the tests can see when the scheme triggers them.
class CountingParser : public ISchemeParser {
public:
    TSyntaxScheme* Scheme = nullptr;
    TDefAttrItem Def{this};
    int Resets = 0, FontChanges = 0;
    void Reset() override {
        ++Resets;
        Scheme->Compile();
    }
    void FontsChanged() override {
        ++FontChanges;
        Scheme->BuildFonts();
    }
    const TAttrItem& DefaultAttr() const override { return Def; }
};

// Without a parser, Compile leaves MatchAt null. Once a parser is set, Rebuild calls Reset and
// FontsChanged once each, and each block gets a prefix matcher that follows its CaseSensitive
// flag.
TEST(SchemeCompile, MatchRuleAndFontsFollowTheParser) {
    TSyntaxScheme s;
    s.SyntaxBlocks.Add().CaseSensitive = true;
    s.Compile();
    EXPECT_EQ(s.SyntaxBlocks[0].MatchAt, nullptr);

    CountingParser parser;
    parser.Scheme = &s;
    s.Parser = &parser;
    s.Rebuild();
    EXPECT_EQ(parser.Resets, 1);
    EXPECT_EQ(parser.FontChanges, 1);
    auto ignoreCase = s.SyntaxBlocks[0].MatchAt;
    auto exact = s.SyntaxBlocks[1].MatchAt;
    ASSERT_NE(ignoreCase, nullptr);
    ASSERT_NE(exact, nullptr);
    // The first argument must start with the second: "=BEGIN pod" matches "=begin" when case is
    // ignored. A text shorter than the pattern, or an empty pattern, does not match.
    EXPECT_TRUE(ignoreCase("=BEGIN pod", "=begin"));
    EXPECT_FALSE(exact("=BEGIN pod", "=begin"));
    EXPECT_TRUE(exact("=begin", "=begin"));
    EXPECT_FALSE(exact("=beg", "=begin"));
    EXPECT_FALSE(exact("abc", ""));
    EXPECT_FALSE(ignoreCase("[", "{"));   // only letters fold

    // Changing the default attribute resolves the fonts again.
    parser.Def.SetBackColor(clWindow);
    // The background is already the window colour, so setting it again triggers no rebuild.
    EXPECT_EQ(parser.FontChanges, 1);
    parser.Def.SetBackColor(clYellow);
    EXPECT_EQ(parser.FontChanges, 2);
    EXPECT_EQ(s.WhitespaceAttr.UsedBack, clYellow);
}

// Sixty-five block delimiter pairs are over the limit. Compile throws before changing anything, so
// the version stays 1 and the root ID stays -1.
TEST(SchemeCompile, BeyondTheLimitsFailsAndChangesNothing) {
    TSyntaxScheme s;
    s.SyntaxBlocks[0].ID = -1;
    for (int i = 0; i < 65; ++i) s.SyntaxBlocks[0].BlockDelimiters.Add();
    EXPECT_THROW(s.Compile(), ESchemeLimitError);
    EXPECT_EQ(s.SyntaxVersion, 1);
    EXPECT_EQ(s.SyntaxBlocks[0].ID, -1);

    // With 64 pairs the count passes. A 256-character suffix fails, and at 255 characters the
    // scheme compiles.
    s.SyntaxBlocks[0].BlockDelimiters.Delete(64);
    s.SyntaxBlocks[0].IdentSuffixes.Add().LeftDelimiter = std::string(256, 's');
    EXPECT_THROW(s.Compile(), ESchemeLimitError);
    s.SyntaxBlocks[0].IdentSuffixes[0].LeftDelimiter.pop_back();
    EXPECT_NO_THROW(s.Compile());
}

// Font resolution.

class SchemeFonts : public ::testing::Test {
protected:
    // Clears the global text styles after each test so styles set in one test do not reach the
    // next.
    void TearDown() override { SetGlobalTextStyles({}); }
};

// With an empty table, only FontIDs 0 and 12 resolve, to the built-in whitespace and URL
// attributes. Every other slot of the 256 stays null.
TEST_F(SchemeFonts, EmptyTableGivesWhitespaceAndUrlOnly) {
    TSyntaxScheme s;
    s.BuildFonts();
    for (int id = 0; id < 256; ++id) {
        if (id == 0) EXPECT_EQ(s.FontsByID[0], &s.WhitespaceAttr);
        else if (id == 12) EXPECT_EQ(s.FontsByID[12], &s.UrlAttr);
        else EXPECT_EQ(s.FontsByID[static_cast<std::size_t>(id)], nullptr) << id;
    }
    EXPECT_TRUE(s.UrlAttr.UsedFont.Style == TFontStyles{fsUnderline});
    EXPECT_TRUE(s.WhitespaceAttr.UsedFont.Style.Empty());
    EXPECT_EQ(s.WhitespaceAttr.UsedFont.Name, "Courier New");
    EXPECT_EQ(s.WhitespaceAttr.UsedFont.Height, -13);
    EXPECT_EQ(s.WhitespaceAttr.UsedFont.Color, clWindowText);
    EXPECT_EQ(s.WhitespaceAttr.UsedBack, clWindow);
}

// The child's text entry 6 inherits, so it takes face, height and background from the entry of
// parent block 0, which does not inherit. It keeps its own colour and style, and its own face name
// is ignored. BlockID 99 matches no block, so the orphan gets the defaults.
TEST_F(SchemeFonts, EntriesInheritFromTheNearestBlockThatDoesNotInherit) {
    TSyntaxScheme s;
    s.SyntaxBlocks[0].FIText = 0;
    TSyntaxBlock& child = s.SyntaxBlocks.Add();
    child.ID = 5;
    child.ParentID = 0;
    child.FIText = 6;
    TAttrItem& base = s.FontTable.Add();
    base.FontID = 0;
    base.UseDefFont = false;
    base.Font.Name = "Arial";
    base.Font.Height = -20;
    base.UseDefBack = false;
    base.BackColor = clYellow;
    TAttrItem& text = s.FontTable.Add();   // the child's own text entry inherits too
    text.FontID = 6;
    text.BlockID = 5;
    text.Font.Name = "Ignored";
    text.Font.Color = clRed;
    text.Font.Style = TFontStyles{fsBold};
    TAttrItem& orphan = s.FontTable.Add();
    orphan.FontID = 7;
    orphan.BlockID = 99;
    TAttrItem& outside = s.FontTable.Add();
    outside.FontID = 300;
    TAttrItem& url = s.FontTable.Add();
    url.FontID = 12;
    s.BuildFonts();

    EXPECT_EQ(text.UsedFont.Name, "Arial");
    EXPECT_EQ(text.UsedFont.Height, -20);
    EXPECT_EQ(text.UsedFont.Color, clRed);
    EXPECT_TRUE(text.UsedFont.Style == TFontStyles{fsBold});
    EXPECT_EQ(text.UsedBack, clYellow);
    EXPECT_EQ(orphan.UsedFont.Name, "Courier New");
    EXPECT_EQ(orphan.UsedBack, clWindow);
    EXPECT_EQ(s.FontsByID[6], &text);
    EXPECT_EQ(s.FontsByID[12], &url);   // a table entry with FontID 12 replaces UrlAttr
    // FontID 300 lies outside the 256 slots and is placed in none.
    for (TAttrItem* e : s.FontsByID) EXPECT_NE(e, &outside);
}

// Blocks 1 and 2 are each other's parent. The search stops, and both entries get the defaults
// instead of looping.
TEST_F(SchemeFonts, LoopInTheParentsEndsTheSearch) {
    TSyntaxScheme s;
    TSyntaxBlock& a = s.SyntaxBlocks.Add();
    a.ID = 1;
    a.ParentID = 2;
    a.FIText = 1;
    TSyntaxBlock& b = s.SyntaxBlocks.Add();
    b.ID = 2;
    b.ParentID = 1;
    b.FIText = 2;
    for (int id : {1, 2}) {
        TAttrItem& e = s.FontTable.Add();
        e.FontID = id;
        e.BlockID = id;
    }
    s.SyntaxVersion = 3;
    s.Compile();
    s.BuildFonts();
    EXPECT_EQ(s.FontTable[0].UsedFont.Name, "Courier New");
    EXPECT_EQ(s.FontTable[1].UsedBack, clWindow);
}

// A global style is found by name regardless of case ("String" uses "string"). It applies to table
// entries only when UseGlobalOptions is on, while the URL style applies to UrlAttr either way.
TEST_F(SchemeFonts, GlobalStylesColourEntriesOnlyWithGlobalOptions) {
    SetGlobalTextStyles({{"URL", clRed, {}, clWhite}, {"string", clGreen, {fsItalic}, clAqua}});
    TSyntaxScheme s;
    TAttrItem& e = s.FontTable.Add();
    e.GlobalAttrID = "String";
    e.Font.Color = clMaroon;
    s.BuildFonts();
    EXPECT_EQ(s.UrlAttr.UsedFont.Color, clRed);   // the Url style counts whatever the options say
    EXPECT_EQ(e.UsedFont.Color, clMaroon);
    EXPECT_EQ(e.UsedBack, clWindow);

    s.UseGlobalOptions = true;
    s.BuildFonts();
    EXPECT_EQ(e.UsedFont.Color, clGreen);
    EXPECT_TRUE(e.UsedFont.Style == TFontStyles{fsItalic});
    EXPECT_EQ(e.UsedBack, clAqua);
    EXPECT_EQ(s.WhitespaceAttr.UsedFont.Color, clWindowText);   // no "Whitespace" style: defaults stay
}

// Character-set notation.

struct CharSetCase {
    // Describes the case and, after cleaning, gives its test name.
    const char* What;
    // The notation handed to ParseCharSet.
    std::string Text;
    // Every byte the parsed set must hold, one after another.
    std::string Members;
};

// Lets gtest show a failing case by its description.
void PrintTo(const CharSetCase& c, std::ostream* os) { *os << c.What; }

class CharSetNotation : public ::testing::TestWithParam<CharSetCase> {};

// Builds the expected set from Members and compares. On failure the parsed set is printed back in
// notation.
TEST_P(CharSetNotation, Parses) {
    TCharSet expected;
    expected.IncludeText(GetParam().Members);
    EXPECT_TRUE(ParseCharSet(GetParam().Text) == expected) << FormatCharSet(ParseCharSet(GetParam().Text));
}

// In "m-p-n" the second dash runs from the range start m to n, which m-p already covers, giving
// "mnop". In "m-a" the bound lies below m, so only m remains.
INSTANTIATE_TEST_SUITE_P(Cases, CharSetNotation,
                         ::testing::Values(CharSetCase{"range", "a-e", "abcde"},
                                           CharSetCase{"escaped dash", "\\-", "-"},
                                           CharSetCase{"escaped backslash", "\\\\", "\\"},
                                           CharSetCase{"bound below the last single", "m-a", "m"},
                                           CharSetCase{"second dash starts from the range start", "m-p-n", "mnop"},
                                           CharSetCase{"second dash below the start adds nothing", "m-p-a", "mnop"},
                                           CharSetCase{"leading dash starts from character 0", "-\x03", "\x01\x02\x03"},
                                           CharSetCase{"trailing dash adds nothing", "a-", "a"},
                                           CharSetCase{"trailing backslash adds nothing", "a\\", "a"},
                                           CharSetCase{"high bytes", "\x80-\x82\xff", "\x80\x81\x82\xff"}),
                         [](const ::testing::TestParamInfo<CharSetCase>& info) {
                             // gtest names allow only letters, digits and underscores, so every
                             // other character of the description becomes '_'.
                             std::string n = info.param.What;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(CharSetNotation, FormatReadsBackToTheSameSet) {
    EXPECT_EQ(FormatCharSet(DefaultOtherIdentChars()), "0-9A-Z_a-z");
    // Members are written in byte order, with '-' and '\\' escaped. '-' (0x2D) and '\\' (0x5C)
    // come before 'a', and a and b together form the range "a-b".
    EXPECT_EQ(FormatCharSet(ParseCharSet("ab\\-\\\\")), "\\-\\\\a-b");
    for (const std::string& text : {std::string("!$-&)-;=-_a-~"), std::string("\\-\\\\,-/"), std::string("\x01-\xff"),
                                    std::string("ac\x7f-\x81\xfe")}) {
        // Each text must survive a format and parse round trip unchanged, including escaped
        // characters and high bytes.
        TCharSet set = ParseCharSet(text);
        EXPECT_TRUE(ParseCharSet(FormatCharSet(set)) == set) << text;
    }
}

}   // namespace
