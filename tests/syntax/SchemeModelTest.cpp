// Construction, IDs, copying and clearing of the scheme model.
#include "SchemeTestUtil.h"

using namespace schemetest;

namespace {

// A new scheme is never empty: it holds one root block named Default with ID 0 and no parent (-1),
// an empty font table and version 1. Its block stack has one entry on block 0 with no open
// delimiter (-1), and Compile lifts the version from 1 to 3.
TEST(SchemeModel, NewSchemeHasOneDefaultBlock) {
    TSyntaxScheme s;
    ASSERT_EQ(s.SyntaxBlocks.Count(), 1);
    const TSyntaxBlock& b = s.SyntaxBlocks[0];
    EXPECT_EQ(b.Name, "Default");
    EXPECT_EQ(b.ID, 0);
    EXPECT_EQ(b.ParentID, -1);
    EXPECT_TRUE(b.UseMetaToWrapLines);
    EXPECT_TRUE(b.FirstIdentChars == DefaultFirstIdentChars());
    EXPECT_EQ(s.FontTable.Count(), 0);
    EXPECT_EQ(s.SyntaxVersion, 1);
    ASSERT_EQ(s.BlockStacks.size(), 1u);
    EXPECT_EQ(s.BlockStacks[0]->BlockIndex, 0);
    EXPECT_EQ(s.BlockStacks[0]->DelimiterIndex, -1);
    // UrlAttr starts on font ID 12, the same ID that FirstFreeFontID passes over in the next test,
    // while WhitespaceAttr starts with none (-1).
    EXPECT_EQ(s.UrlAttr.FontID, 12);
    EXPECT_EQ(s.WhitespaceAttr.FontID, -1);
    s.Compile();
    EXPECT_EQ(s.SyntaxVersion, 3);
}

TEST(SchemeModel, FirstFreeFontIDSkips12) {
    TFontList table;
    EXPECT_EQ(table.FirstFreeFontID(), 0);
    EXPECT_EQ(table.Add().FontID, 1);   // joins with 0 first, so never gets 0
    EXPECT_EQ(table.Add().FontID, 2);
    table.Clear();
    // With IDs 0 to 11 taken, the search steps past 12 and returns 13.
    for (int id = 0; id < 12; ++id) table.Add().FontID = id;
    EXPECT_EQ(table.FirstFreeFontID(), 13);
    // After this loop, 255 entries hold every ID from 0 to 255 except 12, so no ID is left to hand
    // out.
    for (int id = 13; id < 256; ++id) table.Add().FontID = id;
    EXPECT_EQ(table.FirstFreeFontID(), -1);
    // FindByFontID goes by the stored ID, not the position: because 12 is skipped, ID 200 sits at
    // position 199.
    EXPECT_EQ(table.FindByFontID(200), &table[199]);
    // No entry holds ID 12, so the lookup yields null.
    EXPECT_EQ(table.FindByFontID(12), nullptr);
    // An item built outside any table keeps the unassigned ID -1.
    TAttrItem outside;
    EXPECT_EQ(outside.FontID, -1);
}

// Block IDs count only inside 0 to 255. Unlike font IDs no value is skipped, so 256 blocks fill
// the whole range.
TEST(SchemeModel, FirstFreeBlockIDNeverHandsOutAnIDInUse) {
    TSyntaxScheme s;
    s.SyntaxBlocks[0].ID = 300;   // outside 0 to 255: takes nothing
    EXPECT_EQ(s.FirstFreeBlockID(), 0);
    s.SyntaxBlocks.Clear();
    // With 0 to 254 in use, 255 is the only free ID.
    for (int id = 0; id < 255; ++id) s.SyntaxBlocks.Add().ID = id;
    EXPECT_EQ(s.FirstFreeBlockID(), 255);
    s.SyntaxBlocks.Add().ID = 255;
    EXPECT_EQ(s.FirstFreeBlockID(), -1);
}

// Assign puts a deep copy of the source into the scheme, compiles it and drops every font pointer
// that was resolved for the old table.
TEST(SchemeModel, AssignCopiesDeeplyAndForgetsResolvedFonts) {
    TSyntaxScheme source;
    FillRichScheme(source);
    TSyntaxScheme copy;
    // This gives the copy a resolved font at ID 0, so the test can see that Assign clears it.
    copy.FontTable.Add().FontID = 0;
    copy.BuildFonts();
    ASSERT_EQ(copy.FontsByID[0], &copy.FontTable[0]);

    copy.Assign(source);
    EXPECT_EQ(WriteSchemeText(copy), [&] {
        source.Compile();   // the copy was compiled (version 3) by Assign's Rebuild
        return WriteSchemeText(source);
    }());
    // The old entry is gone; nothing may still point at it.
    for (TAttrItem* e : copy.FontsByID) EXPECT_EQ(e, nullptr);
    // The copy owns its items.
    source.SyntaxBlocks[0].KeywordSets[0].Keywords = "changed";
    // These changes to the source must not show in the copy, which proves its items are separate
    // objects and not shared.
    source.FontTable[1].Font.Name = "changed";
    EXPECT_NE(copy.SyntaxBlocks[0].KeywordSets[0].Keywords, "changed");
    EXPECT_EQ(copy.FontTable[1].Font.Name, "Arial");
    // A copied item reports the copy's table as its collection and its own position in it.
    EXPECT_EQ(copy.FontTable[1].Collection(), &copy.FontTable);
    EXPECT_EQ(copy.FontTable[1].Index(), 1);
}

// Assign from a line token copies only the fields both kinds share: left delimiter, FontID and
// UseToken. The block token keeps its own RightDelimiter.
TEST(SchemeModel, BlockTokenFromLineTokenKeepsItsRightDelimiter) {
    TLineToken line;
    line.LeftDelimiter = "#";
    line.FontID = 4;
    line.UseToken = false;
    TBlockToken block;
    block.RightDelimiter = "*/";
    block.Assign(line);
    EXPECT_EQ(block.LeftDelimiter, "#");
    EXPECT_EQ(block.FontID, 4);
    EXPECT_FALSE(block.UseToken);
    EXPECT_EQ(block.RightDelimiter, "*/");
}

TEST(SchemeModel, ClearLeavesAnEmptyScheme) {
    TSyntaxScheme s;
    FillRichScheme(s);
    // Setting version 3 and resolved fonts first lets the test see Clear undo both.
    s.SyntaxVersion = 3;
    s.BuildFonts();
    // Clear also removes the Default block that construction adds, so both collections end with
    // zero items.
    s.Clear();
    EXPECT_EQ(s.SyntaxBlocks.Count(), 0);
    EXPECT_EQ(s.FontTable.Count(), 0);
    EXPECT_EQ(s.SyntaxVersion, 1);
    EXPECT_TRUE(s.Name.empty());
    for (TAttrItem* e : s.FontsByID) EXPECT_EQ(e, nullptr);
}

// GetItem and operator[] both check the position and throw ESchemeIndexError with the position in
// the message. A negative position counts as outside as well.
TEST(SchemeModel, PositionOutsideACollectionIsAnIndexError) {
    TSyntaxScheme s;
    s.FontTable.Add();
    EXPECT_EQ(&s.FontTable.GetItem(0), &s.FontTable[0]);
    try {
        s.FontTable.GetItem(5);
        FAIL() << "position 5 does not exist";
    } catch (const ESchemeIndexError& e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (5)");
    }
    EXPECT_THROW(s.SyntaxBlocks[-1], ESchemeIndexError);
}

// One splitting case: the input text and the words it must give, in order.
struct KeywordCase {
    std::string Text;
    std::vector<std::string> Words;
};

// Only the input is printed, so a failing case is named by its text.
void PrintTo(const KeywordCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.Text); }

class KeywordSplitting : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordSplitting, Splits) { EXPECT_EQ(SplitKeywords(GetParam().Text), GetParam().Words); }

// Commas and blanks both separate words, and empty entries are dropped. A double-quoted word may
// hold commas, and two double quotes inside it stand for one. An unclosed quote ends with the
// text, and character 0 ends the text. Punctuation such as $' forms a word.
INSTANTIATE_TEST_SUITE_P(Cases, KeywordSplitting,
                         ::testing::Values(KeywordCase{"if,else, for", {"if", "else", "for"}},
                                           KeywordCase{"  a ,\tb ,", {"a", "b"}}, KeywordCase{",,a,,", {"a"}},
                                           KeywordCase{"a b", {"a", "b"}}, KeywordCase{"\"x,y\",z", {"x,y", "z"}},
                                           KeywordCase{"\"say \"\"hi\"\"\",q", {"say \"hi\"", "q"}},
                                           KeywordCase{"\"open", {"open"}},
                                           KeywordCase{std::string("a,b\0c,d", 7), {"a", "b"}},
                                           KeywordCase{"$',$\\,${^W}", {"$'", "$\\", "${^W}"}}));

}   // namespace
