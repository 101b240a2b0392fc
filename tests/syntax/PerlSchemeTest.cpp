// The built-in Perl scheme: how it colours Perl lines, what it resolves to,
// and the shipped scheme files written from it.
#include "ParserTestUtil.h"
#include "SchemeTestUtil.h"

#include "syntax/PerlScheme.h"

#include <gtest/gtest.h>

using namespace parsertest;

namespace {

// Fixture that loads the built-in Perl scheme in SetUp; gtest builds a new fixture for each test,
// so every test starts from a freshly loaded parser.
class PerlParser : public ::testing::Test {
protected:
    TSyntaxParser Parser;
    void SetUp() override { LoadBuiltInPerlScheme(Parser); }
};

// One case of the worked-line suite. Name becomes the case's test name through the instantiation's
// lambda, so it must be unique and usable in a gtest name. Segments hold the line cut into tokens,
// each with the FontID it must get.
struct WorkedLine {
    const char* Name;
    TSegments Segments;
    // Lets gtest show a failing case as the assembled line rather than as raw struct bytes.
    friend void PrintTo(const WorkedLine& w, std::ostream* os) { *os << Line(w.Segments); }
};

// Each line with every token and its FontID; blanks are plain text (0).
const std::vector<WorkedLine>& WorkedLines() {
    // Function-local static, built once and shared by the parameterised suite and by the file
    // round-trip test below, which replays these same lines through a parser read back from disk.
    static const std::vector<WorkedLine> lines = {
        {"EscapedQuoteAndComment",
         {{"my", 8}, {" ", 0}, {"$x", 0}, {" = ", 0}, {"\"a\\\"b\"", 5}, {";", 0}, {" ", 0}, {"# c", 4}}},
        {"BuiltInsHandlesAndArrow",
         {{"print", 10},
          {" ", 0},
          {"STDERR", 14},
          {" ", 0},
          {"$_", 14},
          {" ", 0},
          {"unless", 8},
          {" ", 0},
          {"$x", 0},
          {"-", 9},
          {">", 0},
          {"{y", 0},
          {"}", 0},
          {";", 0}}},
        {"NumbersAndFreeSymbols",
         {{"if", 8},   {" ", 0}, {"(", 9}, {"$a", 0}, {" ", 0}, {"=", 0},     {"=", 0}, {" ", 0},
          {"0x1F", 3}, {")", 0}, {" ", 0}, {"{", 0},  {" ", 0}, {"@list", 0}, {" ", 0}, {"=", 0},
          {" ", 0},    {"(", 9}, {"1", 1}, {",", 0},  {" ", 0}, {"2.5e3", 2}, {",", 0}, {" ", 0},
          {"-7", 3},   {")", 0}, {";", 0}, {" ", 0},  {"}", 0}}},
        {"HashKeyAndCommandString",
         {{"$h", 0}, {"{", 0}, {"'k'", 6}, {"}", 0}, {" ", 0}, {"=", 0}, {" ", 0}, {"`ls`", 7}, {";", 0}}},
        {"DollarBeforeHashIsASymbol", {{"$", 9}, {"#arr s/a/b/g", 4}}},
        {"NumberForms",
         {{"$x", 0},
          {" = ", 0},
          {"0b101", 3},
          {" + ", 0},
          {"1.5", 2},
          {" + ", 0},
          {"12.", 2},
          {" + ", 0},
          {"1e5", 2},
          {" ", 0},
          {"-", 9},
          {" ", 0},
          {"$y", 0},
          {";", 0}}},
        {"TwoStringsWithoutAGap", {{"print", 10}, {" ", 0}, {"'it'", 6}, {"'s'", 6}, {";", 0}}},
        {"KeywordsAreCaseSensitive", {{"Print", 0}, {" ", 0}, {"PRINT", 0}, {" ", 0}, {"print", 10}}},
    };
    return lines;
}

// Joins the Perl fixture with a WorkedLine parameter, so each instantiated case parses with its
// own freshly loaded parser.
class PerlWorkedLine : public PerlParser, public ::testing::WithParamInterface<WorkedLine> {};

// Parses the joined line from state 0 and compares runs. Because ExpectedRuns merges neighbouring
// segments of equal FontID, {"my",8},{" ",0},{"$x",0},{" = ",0} is expected as "[my]8[ $x = ]0".
// The test therefore checks colours byte by byte, not where one token ends and the next begins.
TEST_P(PerlWorkedLine, IsColouredTokenByToken) {
    const WorkedLine& w = GetParam();
    const std::string line = Line(w.Segments);
    const TParsed r = Parse(Parser, line);
    EXPECT_EQ(Runs(line, r.Attrs), ExpectedRuns(w.Segments)) << line;
    // Every worked line must leave no construct open: the end state has to be back in normal mode.
    EXPECT_EQ(ModeOf(r.State), pmNormal) << line;
}

// Draws the cases from WorkedLines(); the lambda turns each Name into the case suffix, giving
// names like PerlScheme/PerlWorkedLine.IsColouredTokenByToken/NumberForms.
INSTANTIATE_TEST_SUITE_P(PerlScheme, PerlWorkedLine, ::testing::ValuesIn(WorkedLines()),
                         [](const ::testing::TestParamInfo<WorkedLine>& info) { return std::string(info.param.Name); });

TEST_F(PerlParser, BackslashAtTheEndContinuesAStringOnTheNextLine) {
    const std::string first = "print \"abc\\";
    const TParsed a = Parse(Parser, first);
    // The trailing backslash stays inside the string run of FontID 5 rather than becoming a symbol
    // of its own.
    EXPECT_EQ(Runs(first, a.Attrs), "[print]10[ ]0[\"abc\\]5");
    // The end state still records the open single-line string. Its item index says which string
    // rule it is, so the next line knows how to close it.
    EXPECT_EQ(ModeOf(a.State), pmSingleLineString);
    EXPECT_EQ(ItemOf(a.State), 0);   // the double-quoted string

    const std::string second = "def\" . $x;";
    // Starting from a.State, the second line begins inside the string: everything up to and
    // including the closing quote is coloured 5, and the rest is plain.
    const TParsed b = Parse(Parser, second, a.State);
    EXPECT_EQ(Runs(second, b.Attrs), "[def\"]5[ . $x;]0");
    EXPECT_EQ(ModeOf(b.State), pmNormal);

    // Without the backslash the string ends with its line.
    const TParsed c = Parse(Parser, "print \"abc");
    // A single-line string without the continuing backslash is dropped at the end of the line, so
    // the next line would start in normal mode.
    EXPECT_EQ(ModeOf(c.State), pmNormal);
}

TEST_F(PerlParser, SchemeFactsFollowFromItsData) {
    const TSyntaxScheme& s = Parser.SyntaxScheme();
    EXPECT_EQ(s.Name, "Perl");
    EXPECT_EQ(s.SyntaxVersion, 3);
    ASSERT_EQ(s.SyntaxBlocks.Count(), 1);
    // Fourteen table entries. The last two, at indexes 12 and 13, carry FontIDs 13 and 14, so an
    // index in FontTable is not a FontID.
    ASSERT_EQ(s.FontTable.Count(), 14);
    EXPECT_EQ(s.FontTable[12].FontID, 13);
    EXPECT_EQ(s.FontTable[13].FontID, 14);

    // Only "(", "<" and character 127 are free symbols.
    for (unsigned c = 0; c < 256; ++c)
        EXPECT_EQ(s.FreeSymbolChars.Contains(static_cast<unsigned char>(c)), c == '(' || c == '<' || c == 127) << c;
    // Free symbols next to each other all get FontID 9, so Runs shows them as one run.
    EXPECT_EQ(Runs("((<<", Parse(Parser, "((<<").Attrs), "[((<<]9");

    // Every FontID draws in the default face and size with its own colour and style.
    for (int id : {0, 1, 4, 5, 8, 10, 13, 14}) {
        // Each listed FontID resolves to the same face and height. GetBackColor must report
        // success and give the window colour.
        const TFontRecord& f = Parser.GetFont(id);
        EXPECT_EQ(f.Name, "Courier New") << id;
        EXPECT_EQ(f.Height, -13) << id;
        // Starts at 0 so the comparison below reads a defined value even if GetBackColor writes
        // nothing.
        TColor back = 0;
        EXPECT_TRUE(Parser.GetBackColor(id, back));
        EXPECT_EQ(back, clWindow) << id;
    }
    EXPECT_EQ(Parser.GetFont(4).Color, clGreen);
    EXPECT_TRUE(Parser.GetFont(4).Style.Contains(fsItalic));
    EXPECT_EQ(Parser.GetFont(14).Color, clNavy);
    EXPECT_TRUE(Parser.GetFont(14).Style.Contains(fsBold));
    // FontID 12 is the URL attribute; an unused FontID falls back to the whitespace attribute.
    EXPECT_TRUE(Parser.GetFont(12).Style.Contains(fsUnderline));
    // FontID 200 has no entry and resolves to the whitespace attribute, whose text colour is
    // clWindowText.
    EXPECT_EQ(Parser.GetFont(200).Color, clWindowText);
    // A negative FontID also falls back, here to a record without any style.
    EXPECT_TRUE(Parser.GetFont(-1).Style.Empty());
}

TEST_F(PerlParser, WordListsHaveTheirFullLength) {
    const TSyntaxBlock& b = Parser.SyntaxScheme().SyntaxBlocks[0];
    // The block holds four keyword sets, in this order.
    ASSERT_EQ(b.KeywordSets.Count(), 4);
    // Expected number of words in each set, after SplitKeywords splits its comma list.
    const std::vector<std::size_t> counts = {30, 192, 9, 130};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SplitKeywords(b.KeywordSets[i].Keywords).size(), counts[static_cast<std::size_t>(i)]) << i;
    // The output record separator is a single backslash after the dollar.
    EXPECT_EQ(Runs("$\\", Parse(Parser, "$\\").Attrs), "[$\\]14");
    // "$`" is not read as one variable. The dollar is a free symbol (9), and the backquote opens a
    // command string (7, as "`ls`" above) that runs to the end of the line.
    EXPECT_EQ(Runs("$`", Parse(Parser, "$`").Attrs), "[$]9[`]7");
}

// ---------------------------------------------------------------------------
// The shipped files

#ifdef VOSTRANE_DATA_DIR
TEST(PerlSchemeFiles, ShippedFilesAreWhatTheBuiltInSchemeWrites) {
    // Builds the shipped variant, writes it as text and requires both files in the data directory
    // to hold exactly that text.
    TSyntaxScheme perl;
    BuildShippedPerlScheme(perl);
    const std::string written = WriteSchemeText(perl);
    for (const char* name : {"perl.sch", "perld.sch"}) {
        const std::string shipped = schemetest::ReadFile(std::string(VOSTRANE_DATA_DIR) + "/Syntax/" + name);
        // On a mismatch the message names the tool that rewrites the shipped files.
        EXPECT_EQ(shipped, written) << name << " differs from the built-in scheme: run "
                                    << "build-*/tools/write_perl_schemes data/Syntax";
    }
    // rfind with position 0 only matches at the start, so this checks that the text opens with
    // this header and uses CRLF line ends.
    EXPECT_EQ(written.rfind("object TPersHolder\r\n  P.Name = 'Perl'\r\n  P.SyntaxBlocks = <\r\n", 0), 0u);
}
#endif

// The shipped scheme: POD and the data after "__END__"/"__DATA__" are
// comment, line after line; code around them keeps the built-in colours.
TEST(ShippedPerlScheme, ColoursPodAndDataSectionsAsComment) {
    // Loads the built-in scheme, then replaces it with the shipped one. All lines below are parsed
    // with the shipped rules.
    TSyntaxParser parser;
    LoadBuiltInPerlScheme(parser);
    TSyntaxScheme shipped;
    BuildShippedPerlScheme(shipped);
    parser.SetSyntaxScheme(shipped);

    // One editor line and the runs it must produce.
    struct Step {
        const char* Line;
        const char* Runs;
    };
    // The lines are parsed in order, each from the state the previous one ended in. The POD, data
    // and comment cases below depend on that order.
    const Step steps[] = {
        {"my $x = 1;", "[my]8[ $x = ]0[1]1[;]0"},
        {"=head1 NAME", "[=head1 NAME]4"},
        {"", ""},   // an empty line passes the open comment on
        {"print if my $string; # not code", "[print if my $string; # not code]4"},
        {"=cut", "[=cut]4"},
        {"print 'x';", "[print]10[ ]0['x']6[;]0"},
        {"=item B<foo>", "[=item B<foo>]4"},
        {"=cut", "[=cut]4"},
        {"$y = \"=pod\";", "[$y = ]0[\"=pod\"]5[;]0"},   // inside a string: no POD
        {"$z =itemx;", "[$z =itemx;]0"},   // not a whole command word
        {"__END__", "[__END__]4"},
        {"print 'data';", "[print 'data';]4"},
        {"=cut", "[=cut]4"},   // "=cut" does not end the data section
        {"while (1) {}", "[while (1) {}]4"},
    };
    TLineParseState state = 0;
    for (const Step& s : steps) {
        const TParsed r = Parse(parser, s.Line, state);
        EXPECT_EQ(Runs(s.Line, r.Attrs), s.Runs) << s.Line;
        // Carries the end state to the next line, as the editor does.
        state = r.State;
    }
    // After "__END__" nothing closes the section, so the last line still ends inside a multi-line
    // comment.
    EXPECT_EQ(ModeOf(state), pmMultiLineComment);

    // "__DATA__" opens the same data section from a fresh state, and a following line stays
    // comment.
    const TParsed data = Parse(parser, "__DATA__");
    EXPECT_EQ(ModeOf(Parse(parser, "x = 1;", data.State).State), pmMultiLineComment);
    // The built-in scheme itself stays without them.
    TSyntaxParser builtIn;
    LoadBuiltInPerlScheme(builtIn);
    EXPECT_EQ(Runs("=head1 NAME", Parse(builtIn, "=head1 NAME").Attrs), "[=head1 NAME]0");
}

// Path and Messages, used below, come from schemetest::SchemeFileTest.
class PerlSchemeFile : public schemetest::SchemeFileTest {};

// Saves BuildPerlScheme's scheme, reads it into a second parser, and requires the same written
// text and the same colouring of every worked line as the built-in parser.
TEST_F(PerlSchemeFile, ReadsBackIntoAParserThatColoursTheSame) {
    TSyntaxScheme perl;
    BuildPerlScheme(perl);
    perl.SaveToFile(Path("perl.sch"));

    TSyntaxParser fromFile;
    fromFile.SyntaxScheme().LoadFromFile(Path("perl.sch"));
    // Equal text means everything WriteSchemeText emits survives a save and load.
    EXPECT_EQ(WriteSchemeText(fromFile.SyntaxScheme()), WriteSchemeText(perl));

    TSyntaxParser builtIn;
    LoadBuiltInPerlScheme(builtIn);
    for (const WorkedLine& w : WorkedLines()) {
        const std::string line = Line(w.Segments);
        EXPECT_EQ(Runs(line, Parse(fromFile, line).Attrs), Runs(line, Parse(builtIn, line).Attrs)) << line;
    }
    // No message may have been collected during the save and load.
    EXPECT_TRUE(Messages.empty());
}

}   // namespace
