// The line parser and its tokenizer on small schemes made for each rule:
// line states, nested blocks, the scanners' order and boundary tests, long
// lines, bytes above 127 and states left over from another scheme.
#include "ParserTestUtil.h"

#include "syntax/PerlScheme.h"

#include <gtest/gtest.h>

using namespace parsertest;

namespace {

// A root block with plain-text FontID 0, symbols 9, identifiers 11, and a
// font entry for each FontID the tests use.
void BasicRoot(TSyntaxScheme& s) {
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.FIText = 0;
    b.FIIntNum = 1;
    b.FIFloatNum = 2;
    b.FIHexNum = 3;
    b.FISymbol = 9;
    b.FIIdentifier = 11;
    b.UseSymbols = true;
    b.UseIdentifiers = true;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20, 21, 30}) s.FontTable.Add().FontID = id;
}

TBlockToken& AddPair(TBlockTokenList& list, const char* left, const char* right, int fontID) {
    TBlockToken& t = list.Add();
    t.LeftDelimiter = left;
    t.RightDelimiter = right;
    t.FontID = fontID;
    return t;
}

TLineToken& AddOne(TLineTokenList& list, const char* left, int fontID) {
    TLineToken& t = list.Add();
    t.LeftDelimiter = left;
    t.FontID = fontID;
    return t;
}

// ---------------------------------------------------------------------------
// Line state

TEST(LineParser, EmptyLinePassesEveryStateOn) {
    TSyntaxParser p;
    LoadBuiltInPerlScheme(p);
    for (TLineParseState s : {0u, 0x00000200u, 0x12345678u}) EXPECT_EQ(Parse(p, "", s).State, s);
    // A line that ends at a character 0 in its first place is empty too.
    EXPECT_EQ(Parse(p, std::string_view("\0x", 2), 0x200).State, 0x200u);
}

TEST(LineParser, PlainTextWithoutRulesEndsInStateZero) {
    TSyntaxParser p;
    TSyntaxScheme s;
    s.SyntaxBlocks[0].ID = 0;
    s.SyntaxBlocks[0].FIText = 5;
    p.SetSyntaxScheme(s);
    const std::string line = "just some words, 42 and (symbols)!";
    const TParsed r = Parse(p, line);
    EXPECT_EQ(r.State, 0u);
    EXPECT_EQ(r.Attrs, std::vector<std::uint8_t>(line.size(), 5));
}

// A child block "B" (FIText 20) whose pair "<%" ... "%>" belongs to it or to
// the parent; "[[" ... "]]" opens another block "C" (FIText 21) in which
// "<%" enters B as well.
struct NestedScheme {
    TSyntaxParser Parser;
    explicit NestedScheme(bool partOfBlock) {
        TSyntaxScheme s;
        s.SyntaxVersion = 3;   // a block tree of its own: no upgrade of the ParentIDs
        BasicRoot(s);
        TSyntaxBlock& b = s.SyntaxBlocks.Add();
        b.Name = "B";
        b.ID = 1;
        b.ParentID = 0;
        b.FIText = 20;
        b.FIIdentifier = 20;
        b.FISymbol = 20;
        TDelimiters& d = b.BlockDelimiters.Add();
        d.LeftDelimiter = "<%";
        d.RightDelimiter = "%>";
        d.DelimitersArePartOfBlock = partOfBlock;
        TSyntaxBlock& c = s.SyntaxBlocks.Add();
        c.Name = "C";
        c.ID = 2;
        c.ParentID = 0;
        c.FIText = 21;
        c.FIIdentifier = 21;
        c.FISymbol = 21;
        TDelimiters& e = c.BlockDelimiters.Add();
        e.LeftDelimiter = "[[";
        e.RightDelimiter = "]]";
        e.DelimitersArePartOfBlock = true;
        // B is also a child of C: a copy of B whose parent is C.
        TSyntaxBlock& b2 = s.SyntaxBlocks.Add();
        b2.Assign(b);
        b2.Name = "B in C";
        b2.ID = 3;
        b2.ParentID = 2;
        Parser.SetSyntaxScheme(s);
    }
};

TEST(LineParser, ChildBlockWithDelimitersInsideTheBlock) {
    NestedScheme n(true);
    const std::string line = "a<%b%>c";
    EXPECT_EQ(Runs(line, Parse(n.Parser, line).Attrs), "[a]11[<%b%>]20[c]11");

    // The line stops inside the block: the next line starts in it.
    const TParsed open = Parse(n.Parser, "a<%b");
    EXPECT_NE(StackOf(open.State), 0);
    const TParsed next = Parse(n.Parser, "x%>y", open.State);
    EXPECT_EQ(Runs("x%>y", next.Attrs), "[x%>]20[y]11");
    EXPECT_EQ(StackOf(next.State), 0);

    // A closer that ends the line is recognized after the last token.
    EXPECT_EQ(StackOf(Parse(n.Parser, "a<%b%>").State), 0);
}

TEST(LineParser, ChildBlockWithDelimitersOutsideTheBlock) {
    NestedScheme n(false);
    const std::string line = "a<%b%>c";
    EXPECT_EQ(Runs(line, Parse(n.Parser, line).Attrs), "[a]11[<%]9[b]20[%>]9[c]11");
    const TParsed open = Parse(n.Parser, "a<%");
    EXPECT_NE(StackOf(open.State), 0);
    EXPECT_EQ(Runs("b", Parse(n.Parser, "b", open.State).Attrs), "[b]20");
}

TEST(LineParser, EachDistinctStackIsInternedOnce) {
    NestedScheme n(true);
    const TParsed first = Parse(n.Parser, "x <%a");
    const TParsed again = Parse(n.Parser, "y y y <%b");
    EXPECT_EQ(StackOf(first.State), StackOf(again.State));   // same child, same parent
    const TParsed inC = Parse(n.Parser, "[[ <%c");
    EXPECT_NE(StackOf(inC.State), StackOf(first.State));   // same opener, another parent
    EXPECT_EQ(Runs("[[ <%c", Parse(n.Parser, "[[ <%c").Attrs), "[[[ ]21[<%c]20");
    EXPECT_EQ(n.Parser.SyntaxScheme().BlockStacks.size(), 4u);   // root, B, C, B in C

    // Leaving B inside C returns to C, not to the root.
    const TParsed back = Parse(n.Parser, "d%>e", inC.State);
    EXPECT_EQ(Runs("d%>e", back.Attrs), "[d%>]20[e]21");
}

// The fault mended: a state that does not fit the current scheme (a stack,
// delimiter or item that the scheme no longer has) starts the line fresh
// instead of reading past the parser's lists.
TEST(LineParser, StateFromAnotherSchemeStartsTheLineFresh) {
    // Scheme 1: three multi-line comments; a line ends inside the third.
    TSyntaxParser p;
    {
        TSyntaxScheme s;
        BasicRoot(s);
        TSyntaxBlock& b = s.SyntaxBlocks[0];
        b.UseComments = b.UseMultiLineComments = true;
        AddPair(b.MultiLineCommentDelimiters, "/*", "*/", 4);
        AddPair(b.MultiLineCommentDelimiters, "(*", "*)", 5);
        AddPair(b.MultiLineCommentDelimiters, "{-", "-}", 6);
        p.SetSyntaxScheme(s);
    }
    const TLineParseState inComment = Parse(p, "x {- open").State;
    ASSERT_EQ(ModeOf(inComment), pmMultiLineComment);
    ASSERT_EQ(ItemOf(inComment), 2);
    NestedScheme nested(true);
    const TLineParseState inBlock = Parse(nested.Parser, "[[ <%c").State;
    ASSERT_GT(StackOf(inBlock), 1);

    // Scheme 2 (a reload): one multi-line comment and no blocks.
    {
        TSyntaxScheme s;
        BasicRoot(s);
        TSyntaxBlock& b = s.SyntaxBlocks[0];
        b.UseComments = b.UseMultiLineComments = true;
        AddPair(b.MultiLineCommentDelimiters, "/*", "*/", 4);
        p.SetSyntaxScheme(s);
    }
    const std::string line = "abc -} def";
    const std::string fresh = Runs(line, Parse(p, line, 0).Attrs);
    for (TLineParseState stale : {inComment, inBlock, 0xFF00FF07u, 0x003F0000u | (1u << 24)}) {
        const TParsed r = Parse(p, line, stale);
        EXPECT_EQ(Runs(line, r.Attrs), fresh) << std::hex << stale;
        EXPECT_EQ(StackOf(r.State), 0);
    }
    // A state that fits is used as it is.
    const TLineParseState open = Parse(p, "/* open").State;
    EXPECT_EQ(Runs("a */ b", Parse(p, "a */ b", open).Attrs), "[a */]4[ ]0[b]11");
}

TEST(LineParser, ParserResetAfterRecompileForgetsOldStacks) {
    NestedScheme n(true);
    const TLineParseState inside = Parse(n.Parser, "[[ <%c").State;
    n.Parser.Reset();
    ASSERT_EQ(n.Parser.SyntaxScheme().BlockStacks.size(), 1u);
    EXPECT_EQ(Runs("z", Parse(n.Parser, "z", inside).Attrs), "[z]11");
}

// ---------------------------------------------------------------------------
// Tokenizer rules

struct TokenCase {
    const char* Name;
    const char* Line;
    const char* Runs;
    friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.Line; }
};

// One root block with comments, strings, numbers, a directive, keywords and
// prefixed identifiers, each rule with its own FontID.
class Tokenizer : public ::testing::TestWithParam<TokenCase> {
protected:
    TSyntaxParser Parser;
    void SetUp() override {
        TSyntaxScheme s;
        BasicRoot(s);
        TSyntaxBlock& b = s.SyntaxBlocks[0];
        b.UseComments = b.UseSingleLineComments = b.UseMultiLineComments = b.UseFullLineComments = true;
        AddOne(b.SingleLineCommentDelimiters, "/", 4);   // before the longer "//": always wins
        AddOne(b.SingleLineCommentDelimiters, "//", 5);
        AddPair(b.MultiLineCommentDelimiters, "rem", "mer", 6);
        AddOne(b.FullLineCommentDelimiters, ";", 7);
        b.UseStrings = b.UseSingleLineStrings = b.UseMultiLineStrings = true;
        AddPair(b.SingleLineStringDelimiters, "\"", "\"", 8);
        AddPair(b.MultiLineStringDelimiters, "<<", ">>", 20);
        b.UseMetaSymbol = true;
        b.MetaSymbol = '\\';
        b.UseMetaToWrapLines = false;
        b.UseNumbers = b.UsePrefixedNumbers = true;
        AddOne(b.NumPrefixes, "0x", -1);
        AddOne(b.NumPrefixes, "&", -1);
        b.UseLineDirectives = true;
        b.FIDirective = 30;
        b.LineDirectivePrefix = "#";
        b.UseKeywords = true;
        TKeywordSet& k = b.KeywordSets.Add();
        k.Keywords = "if,else,for";
        k.FontID = 21;
        TKeywordSet& none = b.KeywordSets.Add();   // no FontID: drawn as plain text
        none.Keywords = "then";
        b.UsePrefixedIdentifiers = true;
        AddOne(b.IdentPrefixes, "$", -1);
        Parser.SetSyntaxScheme(s);
    }
};

TEST_P(Tokenizer, CutsTheLineAsExpected) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(Runs(c.Line, Parse(Parser, c.Line).Attrs), c.Runs) << c.Line;
}

INSTANTIATE_TEST_SUITE_P(
    LineParser, Tokenizer,
    ::testing::Values(
        TokenCase{"FirstOpenerInListOrderWins", "a // b", "[a]11[ ]0[// b]4"},
        TokenCase{"WordLikeOpenerNeedsABoundary", "remark rem x mer y", "[remark]11[ ]0[rem x mer]6[ ]0[y]11"},
        TokenCase{"CloserInsideAWordIsNotSearchedAgain", "rem a summer mer", "[rem a summer mer]6"},
        TokenCase{"EscapedDelimiterDoesNotEndAString", "\"a\\\"b\" c", "[\"a\\\"b\"]8[ ]0[c]11"},
        TokenCase{"TwoEscapesDoEndIt", "\"a\\\\\" c", "[\"a\\\\\"]8[ ]0[c]11"},
        TokenCase{"DigitsAndADotAreOneFloat", "12. 3e 4e+5", "[12.]2[ ]0[3]1[e]11[ ]0[4e+5]2"},
        TokenCase{"PrefixWithoutHexDigitsIsASymbol", "0x 0xfF &", "[0x]9[ ]0[0xfF]3[ ]0[&]9"},
        TokenCase{"KeywordOnlyAsTheWholeToken", "if iffy $if then", "[if]21[ ]0[iffy]11[ ]0[$if]11[ then]0"},
        TokenCase{"FullLineCommentOnlyAfterPlainText", "  ; all", "[  ]0[; all]7"},
        TokenCase{"FullLineCommentNotAfterAToken", "x ; y", "[x]11[ ]0[;]9[ ]0[y]11"},
        TokenCase{"DirectiveOnlyAtTheStart", "#define x", "[#define x]30"},
        TokenCase{"DirectiveNotAfterAnIdentifier", "x #y", "[x]11[ ]0[#]9[y]11"},
        TokenCase{"DirectiveEndsAtACommentButGoesOnAfterIt", "#a rem b mer c", "[#a ]30[rem b mer]6[ c]30"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.Name); });

TEST_F(Tokenizer, LineEndsInsideMultiLineTokens) {
    // A multi-line string goes on whatever the line's end; a single-line string
    // ends with its line, since this scheme does not wrap through the escape character.
    EXPECT_EQ(ModeOf(Parse(Parser, "x << open").State), pmMultiLineString);
    EXPECT_EQ(ModeOf(Parse(Parser, "x \"open\\").State), pmNormal);
    EXPECT_EQ(ModeOf(Parse(Parser, "rem open").State), pmMultiLineComment);
    // An escaped closer as the last character ends the string mode.
    const TLineParseState s = Parse(Parser, "\"a\\\"").State;
    EXPECT_EQ(ModeOf(s), pmNormal);
}

TEST(LineParser, DigitsWithoutNumberRulesArePlainText) {
    TSyntaxParser p;
    TSyntaxScheme s;
    BasicRoot(s);
    p.SetSyntaxScheme(s);
    EXPECT_EQ(Runs("a 12", Parse(p, "a 12").Attrs), "[a]11[ 12]0");
}

TEST(LineParser, KeywordsOfABlockThatIgnoresCase) {
    TSyntaxParser p;
    TSyntaxScheme s;
    BasicRoot(s);
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.UseKeywords = true;
    TKeywordSet& k = b.KeywordSets.Add();
    k.Keywords = "Begin,end";
    k.FontID = 21;
    p.SetSyntaxScheme(s);
    EXPECT_EQ(Runs("BEGIN End begin", Parse(p, "BEGIN End begin").Attrs), "[BEGIN]21[ ]0[End]21[ ]0[begin]21");
}

TEST(LineParser, TokensAreReportedWithTheirText) {
    TSyntaxParser p;
    LoadBuiltInPerlScheme(p);
    std::vector<std::pair<std::int32_t, std::string>> tokens;
    p.OnGetToken = [&](TSyntaxParser& sender, std::int32_t id, const std::string& text) {
        EXPECT_EQ(&sender, &p);
        tokens.emplace_back(id, text);
    };
    Parse(p, "my $s = \"a\\\"b\";");
    const std::vector<std::pair<std::int32_t, std::string>> expected = {{stKeyword, "my"},
                                                                        {stText, " "},
                                                                        {stIdentifier, "$s"},
                                                                        {stText, " "},
                                                                        {stIdentifier, "="},
                                                                        {stText, " "},
                                                                        {stSingleLineString, "\"a\\\"b\""},
                                                                        {stIdentifier, ";"}};
    EXPECT_EQ(tokens, expected);
}

// ---------------------------------------------------------------------------
// Long lines and 8-bit text

TEST(LineParser, LineOfAHundredThousandCharacters) {
    TSyntaxParser p;
    LoadBuiltInPerlScheme(p);

    // Many tokens: "print $x; " again and again.
    std::string many;
    while (many.size() < 100000) many += "print $x; ";
    many.resize(100000);
    const TParsed a = Parse(p, many);
    for (std::size_t i = 0; i + 10 <= many.size(); i += 10) {
        ASSERT_EQ(a.Attrs[i], 10) << i;   // print
        ASSERT_EQ(a.Attrs[i + 6], 0) << i;   // $x
    }

    // One token: a single identifier, a string that does not close, a comment.
    for (const auto& [line, id] : {std::pair{std::string(100000, 'a'), 0}, std::pair{"'" + std::string(99999, 'x'), 6},
                                   std::pair{"#" + std::string(99999, '#'), 4}}) {
        const TParsed r = Parse(p, line);
        EXPECT_EQ(r.Attrs, std::vector<std::uint8_t>(line.size(), static_cast<std::uint8_t>(id)));
        EXPECT_EQ(ModeOf(r.State), pmNormal);
    }
}

TEST(LineParser, BytesAbove127) {
    TSyntaxParser p;
    LoadBuiltInPerlScheme(p);
    // UTF-8 and Latin-1 bytes are no identifier characters in Perl's scheme:
    // each is a plain-text character of its own; inside strings and comments they stay there.
    const std::string line = "my $caf\xC3\xA9 = '\xE9t\xE9'; # gr\xFC\xDF";
    EXPECT_EQ(Runs(line, Parse(p, line).Attrs), "[my]8[ $caf\xC3\xA9 = ]0['\xE9t\xE9']6[; ]0[# gr\xFC\xDF]4");

    // In a scheme whose identifiers take 128 to 255, keywords are looked up by byte.
    TSyntaxParser q;
    TSyntaxScheme s;
    BasicRoot(s);
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.FirstIdentChars = ParseCharSet("a-z\x80-\xff");
    b.OtherIdentChars = ParseCharSet("a-z\x80-\xff");
    b.CaseSensitive = true;
    b.UseKeywords = true;
    TKeywordSet& k = b.KeywordSets.Add();
    k.Keywords = "\xC3\xA9t\xC3\xA9,\xFF";
    k.FontID = 21;
    q.SetSyntaxScheme(s);
    const std::string words = "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9s \xFF";
    EXPECT_EQ(Runs(words, Parse(q, words).Attrs), "[\xC3\xA9t\xC3\xA9]21[ ]0[\xC3\xA9t\xC3\xA9s]11[ ]0[\xFF]21");
}

TEST(LineParser, CharacterZeroEndsTheLine) {
    TSyntaxParser p;
    LoadBuiltInPerlScheme(p);
    const std::string line("print \"a\0\"b", 11);
    const TParsed r = Parse(p, line);
    EXPECT_EQ(Runs(line, r.Attrs), Runs(line, {10, 10, 10, 10, 10, 0, 5, 5, 0, 0, 0}));
    EXPECT_EQ(ModeOf(r.State), pmNormal);
}

TEST(LineParser, FontChangesReachTheAttachedBuffers) {
    struct Buffer : ISyntaxBuffer {
        int Changes = 0, Gone = 0;
        void ParserFontsChanged(TSimpleParser&) override { ++Changes; }
        void ParserDestroyed(TSimpleParser&) override { ++Gone; }
    } buffer;
    {
        TSyntaxParser p;
        p.AttachBuffer(&buffer);
        p.AttachBuffer(&buffer);
        LoadBuiltInPerlScheme(p);
        const int afterLoad = buffer.Changes;
        EXPECT_GT(afterLoad, 0);
        TFontRecord f = p.DefaultAttr().Font;
        f.Name = "Monospace";
        p.DefaultAttrItem().SetFont(f);
        EXPECT_EQ(buffer.Changes, afterLoad + 1);
        EXPECT_EQ(p.GetFont(4).Name, "Monospace");
        // Global options matter only to a parser that uses them.
        SendGlobalOptionsChanged();
        EXPECT_EQ(buffer.Changes, afterLoad + 1);
        p.SetUseGlobalOptions(true);
        SendGlobalOptionsChanged();
        EXPECT_EQ(buffer.Changes, afterLoad + 3);
    }
    EXPECT_EQ(buffer.Gone, 1);
}

}   // namespace
