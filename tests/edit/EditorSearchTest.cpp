// Find and replace of the script editor over the real engine: the option
// combinations, texts that must stay data (format signs, backslashes,
// regular-expression signs, multi-byte characters), the replace prompt and
// its answers, regular-expression groups, and one undo step per replace;
// Replace All compared byte for byte with perl's own s///g, lines of 100,000
// characters, patterns that would backtrack without end, and a long Replace
// All cancelled in its progress box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <malloc.h>

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/editor/DCMemo.h"
#include "platform/vcl/Dialogs.h"
#include "support/Fixture.h"

namespace {

// What perl's own `code`, run on each line with -lp, makes of `text` (the
// peer every search and replacement here is compared with).
std::string PerlMakesOf(const std::string& dir, const std::string& text, const std::string& code,
                        const std::string& flags = "") {
    vt::WriteFile(dir + "/in", text);
    vt::WriteFile(dir + "/s.pl", code + ";\n");
    EXPECT_EQ(vt::Run("/usr/bin/perl " + flags + "-lp '" + dir + "/s.pl' '" + dir + "/in' > '" + dir + "/out'"), 0)
        << code;
    return vt::ReadFile(dir + "/out");
}

class EditorSearchTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        memo = new TDCMemo(nullptr);
        source = memo->MemoSource();
        SearchOptions() = TSearchOptions();
    }
    void TearDown() override {
        delete memo;
        vt::AppTest::TearDown();
    }
    // Sets the options a caller fills before each search.
    static TSearchOptions& Options(const std::string& text) {
        TSearchOptions& o = SearchOptions();
        o = TSearchOptions();
        o.TextToFind = text;
        return o;
    }
    std::pair<int, int> Caret() const { return {memo->CaretLine(), memo->CaretColumn()}; }
    // One FindFirst over a text from its start, forward and global.
    bool FindFromStart(const std::string& doc, const std::string& find, bool re, bool cs) {
        source->SetText(doc);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(find);
        o.RegularExpr = re;
        o.CaseSensitive = cs;
        boxes.clear();
        const bool found = source->FindFirst();
        // A miss says so in a box: that box is the miss the caller checks.
        const auto texts = BoxTexts();
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], "Search string '" + find + "' not found") << "found: " << found;
        return found;
    }
    TDCMemo* memo = nullptr;
    TMemoSource* source = nullptr;
};

using Pos = std::pair<int, int>;

// One find over a two-line text: the options, where the caret starts (or a
// selection), and where the caret ends after the hit (or {-1,-1} for a miss).
struct FindCase {
    const char* name;
    const char* text;
    bool cs, ww, re;
    TSearchDirection dir;
    TSearchScope scope;
    TSearchOrigin origin;
    Pos start;
    Pos selEnd;   // {-1,-1}: no selection; else the selection runs from start to here
    Pos expect;
};

TEST_F(EditorSearchTest, FindFirstFollowsEveryOptionCombination) {
    //                 0         1
    //                 0123456789012345
    const char* doc =
        "alpha Beta beta\n"
        "betamax beta.\n";
    const FindCase cases[] = {
        {"case-insensitive by default",
         "beta",
         false,
         false,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 0},
         {-1, -1},
         {0, 10}},
        {"case-sensitive skips Beta",
         "beta",
         true,
         false,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 0},
         {-1, -1},
         {0, 15}},
        {"whole words skip betamax",
         "beta",
         true,
         true,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 15},
         {-1, -1},
         {1, 12}},
        {"without whole words betamax is hit",
         "beta",
         true,
         false,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 15},
         {-1, -1},
         {1, 4}},
        {"backward from the cursor puts the caret before the hit",
         "beta",
         true,
         false,
         false,
         sdBackward,
         ssGlobal,
         soFromCursor,
         {1, 13},
         {-1, -1},
         {1, 8}},
        {"backward over the entire scope starts at the end",
         "alpha",
         false,
         false,
         false,
         sdBackward,
         ssGlobal,
         soEntireScope,
         {0, 0},
         {-1, -1},
         {0, 0}},
        {"forward over the entire scope ignores the caret",
         "Beta",
         true,
         false,
         false,
         sdForward,
         ssGlobal,
         soEntireScope,
         {1, 13},
         {-1, -1},
         {0, 10}},
        {"from the cursor, nothing after it",
         "alpha",
         false,
         false,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 3},
         {-1, -1},
         {-1, -1}},
        {"a regular expression",
         "b.ta\\b",
         true,
         false,
         true,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 0},
         {-1, -1},
         {0, 15}},
        {"the same signs without regular expressions are text",
         "b.ta",
         false,
         false,
         false,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 0},
         {-1, -1},
         {-1, -1}},
        {"whole words hold for regular expressions too",
         "bet[a-z]",
         true,
         true,
         true,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 15},
         {-1, -1},
         {1, 12}},
        {"a regular expression stays within a line",
         "beta\\nbeta",
         false,
         false,
         true,
         sdForward,
         ssGlobal,
         soFromCursor,
         {0, 0},
         {-1, -1},
         {-1, -1}},
        {"backward regular expression takes the last match",
         "b\\w+",
         true,
         false,
         true,
         sdBackward,
         ssGlobal,
         soEntireScope,
         {0, 0},
         {-1, -1},
         {1, 8}},
        {"selected text: only inside the selection",
         "beta",
         true,
         false,
         false,
         sdForward,
         ssSelectedText,
         soFromCursor,
         {1, 0},
         {1, 7},
         {1, 4}},
        {"selected text: a hit outside it does not count",
         "beta.",
         true,
         false,
         false,
         sdForward,
         ssSelectedText,
         soEntireScope,
         {1, 0},
         {1, 7},
         {-1, -1}},
        {"selected text backward",
         "beta",
         false,
         false,
         false,
         sdBackward,
         ssSelectedText,
         soEntireScope,
         {0, 0},
         {0, 15},
         {0, 11}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText(doc);
        if (c.selEnd.first >= 0) memo->SetSelection(c.start.first, c.start.second, c.selEnd.first, c.selEnd.second);
        else memo->SetCaret(c.start.first, c.start.second);
        TSearchOptions& o = Options(c.text);
        o.CaseSensitive = c.cs;
        o.WholeWordsOnly = c.ww;
        o.RegularExpr = c.re;
        o.Direction = c.dir;
        o.Scope = c.scope;
        o.Origin = c.origin;
        boxes.clear();
        const bool hit = source->FindFirst();
        EXPECT_EQ(hit, c.expect.first >= 0);
        if (hit) {
            EXPECT_EQ(Caret(), c.expect);
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(BoxTexts().size(), 1u);
            EXPECT_EQ(BoxTexts()[0], std::string("Search string '") + c.text + "' not found");
            EXPECT_EQ(boxes[0].type, mtInformation);
        }
    }
}

TEST_F(EditorSearchTest, FindNextStepsOnFromTheCaretAndKeepsASelectedScope) {
    source->SetText("x beta beta\nbeta x\n");
    memo->SetSelection(0, 0, 0, 11);
    TSearchOptions& o = Options("beta");
    o.Scope = ssSelectedText;
    ASSERT_TRUE(source->FindFirst());
    EXPECT_EQ(Caret(), Pos(0, 6));
    ASSERT_TRUE(source->FindNext());
    EXPECT_EQ(Caret(), Pos(0, 11));
    EXPECT_FALSE(source->FindNext());   // the "beta" on line 2 lies outside the selection
    EXPECT_EQ(BoxTexts().back(), "Search string 'beta' not found");
    EXPECT_EQ(Caret(), Pos(0, 11));

    // An empty regular-expression match does not hold Find Next in place.
    source->SetText("ab\n");
    memo->SetCaret(0, 0);
    TSearchOptions& e = Options("x*");
    e.RegularExpr = true;
    ASSERT_TRUE(source->FindFirst());
    EXPECT_EQ(Caret(), Pos(0, 0));
    ASSERT_TRUE(source->FindNext());
    EXPECT_EQ(Caret(), Pos(0, 1));
}

TEST_F(EditorSearchTest, SearchTextsAreDataNeverFormatsOrPatterns) {
    // Printf signs, backslashes, regular-expression signs and multi-byte
    // characters are found as they stand and shown as they stand.
    const std::string doc =
        "printf(\"%s\\n\", $x); # 100% [a+b]*\n"
        "C:\\perl\\bin été ÜBER 日本語\n";
    struct Case {
        std::string text;
        bool re, cs;
        Pos expect;
    };
    const Case cases[] = {
        {"%s", false, false, {0, 10}},           {"\\n", false, false, {0, 12}},
        {"\\", false, false, {0, 11}},           {"$x);", false, false, {0, 19}},
        {"[a+b]*", false, false, {0, 33}},       {"C:\\perl\\bin", false, false, {1, 11}},
        {"été", false, false, {1, 15}},   // columns are characters: "é" is one
        {"über", false, true, {-1, -1}},   // letters beyond ASCII compare exactly
        {"日.語", true, true, {1, 24}},   // "." is one character, not one byte
        {"\\$x\\)", true, true, {0, 18}},        {"%s%s%n%x", false, false, {-1, -1}},
        {"ÜBER 日本語 ", false, true, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindFromStart(doc, c.text, c.re, c.cs), c.expect.first >= 0);
        if (c.expect.first >= 0) {
            EXPECT_EQ(Caret(), c.expect);
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Search string '" + c.text + "' not found"});
        }
    }
}

TEST_F(EditorSearchTest, AnInvalidRegularExpressionIsReportedAndChangesNothing) {
    source->SetText("a[b\n");
    TSearchOptions& o = Options("a[");
    o.RegularExpr = true;
    o.ReplaceWith = "x";
    o.ReplaceAll = true;
    o.PromptOnReplace = false;
    EXPECT_FALSE(source->FindFirst());
    EXPECT_FALSE(source->Replace());
    EXPECT_EQ(source->Text(), "a[b\r\n");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, "'a[' is not a valid regular expression."));
}

// Replace All without a prompt: plain and regular-expression replacements.
TEST_F(EditorSearchTest, ReplaceAllExpandsGroupsOnlyForRegularExpressions) {
    struct Case {
        const char* find;
        const char* with;
        bool re;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"(\\w+)=(\\d+)", "\\2=$1", true, "a=1 b=22\n", "1=a 22=b\r\n"},
        {"(\\w+)", "<\\0>", true, "ab cd\n", "<ab> <cd>\r\n"},
        {"x", "\\\\ \\$1 \\t", true, "x\n", "\\ $1 \t\r\n"},
        {"(a)(b)", "\\1\\n\\2", true, "ab\n", "a\r\nb\r\n"},
        {"x", "%s\\1$1", false, "x x\n", "%s\\1$1 %s\\1$1\r\n"},
        // Empty matches as in Perl's s///g on each line; the place after the
        // final line end is no line and takes nothing.
        {"x*", "-", true, "ab\n", "-a-b-\r\n"},
        {"^", "# ", true, "a\n\nb\n", "# a\r\n# \r\n# b\r\n"},
        {"日", "本", false, "日x日\n", "本x本\r\n"},
        {"été", "", false, "étéa été\n", "a \r\n"},
        // $10 and ${10} are group 10 of ten; with fewer groups $10 is $1 and a "0".
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10${10}$1\\1", true, "abcdefghij\n", "jjaa\r\n"},
        {"(a)(b)", "$10-${10}-$2", true, "ab\n", "a0--b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        source->SetText(c.before);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = c.re;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        EXPECT_FALSE(source->Replace());   // Replace All always answers false
        EXPECT_EQ(source->Text(), c.after);
        EXPECT_TRUE(boxes.empty());
        // All replacements of one call are one undo step.
        source->Undo();
        std::string crlf;
        for (char ch : std::string(c.before)) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(source->Text(), crlf);
        EXPECT_FALSE(source->CanUndo());
    }
}

TEST_F(EditorSearchTest, ThePromptAsksAboutEachOccurrence) {
    struct Case {
        const char* name;
        bool replaceAll;
        std::vector<int> answers;
        const char* after;
        bool result;
        int prompts;
    };
    const Case cases[] = {
        {"Yes, No, then All replaces the rest", true, {mrYes, mrNo, mrAll}, "b a b b\r\n", false, 3},
        {"Yes and No through every occurrence", true, {mrNo, mrYes, mrNo, mrYes}, "a b a b\r\n", false, 4},
        {"Cancel stops and answers false", true, {mrYes, mrCancel}, "b a a a\r\n", false, 2},
        {"one occurrence: Yes answers true", false, {mrYes}, "b a a a\r\n", true, 1},
        {"one occurrence: No answers true and changes nothing", false, {mrNo}, "a a a a\r\n", true, 1},
        {"one occurrence: All replaces every one and answers false", false, {mrAll}, "b b b b\r\n", false, 1},
        {"one occurrence: Cancel answers false", false, {mrCancel}, "a a a a\r\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText("a a a a\n");
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options("a");
        o.CaseSensitive = true;
        o.ReplaceWith = "b";
        o.ReplaceAll = c.replaceAll;
        boxes.clear();
        for (int a : c.answers) QueueAnswer("Replace this occurence of", a);
        EXPECT_EQ(source->Replace(), c.result);
        EXPECT_EQ(source->Text(), c.after);
        ASSERT_EQ(static_cast<int>(boxes.size()), c.prompts);
        EXPECT_EQ(boxes[0].text, "Replace this occurence of 'a'?");
        EXPECT_EQ(boxes[0].buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel, mbAll}));
    }
}

TEST_F(EditorSearchTest, ReplaceHonoursDirectionScopeAndReadOnly) {
    TSearchOptions& o = Options("ab");
    o.ReplaceWith = "X";
    o.PromptOnReplace = false;
    o.ReplaceAll = true;

    // Backward from the caret: only the occurrences before it.
    source->SetText("ab ab ab\n");
    memo->SetCaret(0, 5);
    o.Direction = sdBackward;
    source->Replace();
    EXPECT_EQ(source->Text(), "X X ab\r\n");

    // The selected text only, its end following the replacements.
    source->SetText("ab ab ab ab\n");
    memo->SetSelection(0, 3, 0, 8);
    o.Direction = sdForward;
    o.Scope = ssSelectedText;
    o.ReplaceWith = "long";
    source->Replace();
    EXPECT_EQ(source->Text(), "ab long long ab\r\n");

    // A single replacement and a missing text.
    source->SetText("ab\n");
    o.Scope = ssGlobal;
    o.ReplaceAll = false;
    o.TextToFind = "zz";
    EXPECT_FALSE(source->Replace());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Search string 'zz' not found"});

    // A read-only text answers false, shows nothing and keeps its bytes.
    boxes.clear();
    o.TextToFind = "ab";
    o.ReplaceAll = true;
    memo->SetReadOnly(true);
    EXPECT_TRUE(source->ReadOnly());
    EXPECT_FALSE(source->Replace());
    EXPECT_EQ(source->Text(), "ab\r\n");
    EXPECT_TRUE(boxes.empty());
}

// Replace All over a Perl script gives, byte for byte, what perl's own
// s///g gives on each line (perl -l: each line without its line end).
TEST_F(EditorSearchTest, ReplaceAllEqualsPerlsOwnSubstitution) {
    const std::string dir = Root() + "/perl-compare";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    const std::string script =
        "#!/usr/bin/perl\n"
        "use strict;   \n"
        "my $name = 'World';  my %h = (a=1, bb=22);\n"
        "\n"
        "print \"Hello, $name!\\n\";\t\n"
        "# print $name x 3;\n"
        "my @aab = qw(aab ab b);\n"
        "sub  Exporter { return $_[0] =~ /(\\d+)-(\\d+)/ ? \"$2-$1\" : undef }\n"
        "\n";
    struct Case {
        const char* name;
        const char* find;
        const char* with;   // the editor's replacement
        const char* perl;   // the same in perl's syntax (flags after the last slash)
        bool cs;
    };
    const Case cases[] = {
        {"a prefix on every line", "^", "# ", "s/^/# /g", true},
        {"trailing blanks", "\\s+$", "", "s/\\s+$//g", true},
        {"groups swapped", "(\\w+)=(\\d+)", "$2=\\1", "s/(\\w+)=(\\d+)/$2=$1/g", true},
        {"empty matches next to real ones", "a*", "-", "s/a*/-/g", true},
        {"look-behind", "(?<=\\$)(\\w+)", "v_${1}", "s/(?<=\\$)(\\w+)/v_${1}/g", true},
        {"case folded", "PRINT", "say", "s/PRINT/say/gi", false},
        {"whole match and escapes", "\\bmy\\b", "<\\0>\\t", "s/\\bmy\\b/<$&>\\t/g", true},
        {"non-greedy and alternatives", "\"(.*?)\"|'(.*?)'", "[$1$2]", "s/\"(.*?)\"|'(.*?)'/[$1$2]/g", true},
        {"a line end at the end of a line only", "$", ";", "s/$/;/g", true},
        {"ten groups", "(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)", "${10}$10$1", "s/(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)/${10}$10$1/g",
         true},
        {"a first character made optional", "m?y", "<\\0>", "s/m?y/<$&>/g", true},
        {"a repeated last character", "ab+", "X", "s/ab+/X/g", true},
        {"alternatives with plain starts", "Exp|qw", "-", "s/Exp|qw/-/g", true},
        {"a plain start at each line's start", "^print", "say", "s/^print/say/g", true},
        {"escaped signs, a match kept from its middle on", "\\$_\\[\\K0", "1", "s/\\$_\\[\\K0/1/g", true},
        {"a plain start at the end of the text", "\\bundef }$", "0 }", "s/\\bundef }$/0 }/g", true},
        {"a plain start folded for case", "\\bmY\\b", "our", "s/\\bmY\\b/our/gi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = PerlMakesOf(dir, script, c.perl);
        source->SetText(script);
        source->SetOutFormat(ofUnix);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = true;
        o.CaseSensitive = c.cs;
        o.Origin = soEntireScope;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        EXPECT_FALSE(source->Replace());
        EXPECT_EQ(source->SavedBytes(), expected);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
        source->Undo();
        EXPECT_EQ(source->SavedBytes(), script);
    }
}

// Replace All over a long script whose matches are far apart (few lines
// hold one) gives what perl's s///g gives, forward and backward, also where
// the matches grow dense further on and where each replacement brings a line
// end; one undo step brings the script back, and a bookmark stays on its line.
TEST_F(EditorSearchTest, ReplaceAllOfMatchesFarApartEqualsPerlsOwnSubstitution) {
    const std::string dir = Root() + "/sparse";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    std::string sparse, dense;
    for (int i = 0; i < 4000; ++i)
        sparse += i % 10 == 3 ? "my $total = $count + 1;   # total kept\n" : "print \"line of a large script\\n\";\n";
    for (int i = 0; i < 2000; ++i) dense += "push @l, $total,$total,$total;\n";
    struct Case {
        const char* name;
        std::string text;
        const char* find;
        bool re;
        TSearchDirection dir;
        const char* with;
        const char* perl;
    };
    const Case cases[] = {
        {"far apart, forward", sparse, "\\btotal\\b", true, sdForward, "sum", "s/\\btotal\\b/sum/g"},
        {"far apart, backward", sparse, "\\btotal\\b", true, sdBackward, "sum", "s/\\btotal\\b/sum/g"},
        {"far apart, plain text", sparse, "$count", false, sdForward, "$n", "s/\\$count/\\$n/g"},
        {"far apart, then close together", sparse + dense, "$total", false, sdForward, "$t", "s/\\$total/\\$t/g"},
        {"far apart, each bringing a line end", sparse, "# (total)", true, sdForward, "#\\n# $1",
         "s/# (total)/#\\n# $1/g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = PerlMakesOf(dir, c.text, c.perl);
        source->SetText(c.text);
        source->SetOutFormat(ofUnix);
        source->SetBookmark(1, 3998, 0);
        if (c.dir == sdForward) memo->SetCaret(0, 0);
        else memo->SetCaret(source->LineCount(), 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = c.re;
        o.CaseSensitive = true;
        o.Direction = c.dir;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        EXPECT_FALSE(source->Replace());
        EXPECT_TRUE(source->SavedBytes() == expected);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
        // 400 matches stand before the bookmark's line: as many lines more when each brings one.
        const bool linesAdded =
            std::count(expected.begin(), expected.end(), '\n') > std::count(c.text.begin(), c.text.end(), '\n');
        EXPECT_EQ(source->BookmarkLine(1), linesAdded ? 3998 + 400 : 3998);
        source->Undo();
        EXPECT_TRUE(source->RawText() == c.text);
        EXPECT_FALSE(source->CanUndo());
    }
}

// Words of every alphabet are words: \w, \d, \b and "Whole words only" take
// them as perl does on character strings (perl -CSD -Mutf8), and a search
// for a whole word finds what \b...\b finds.
TEST_F(EditorSearchTest, WordsOfEveryAlphabetAreWordsAsInPerl) {
    const std::string dir = Root() + "/unicode";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    const std::string text =
        "my $café = 'éclair naïve';\n"
        "Straße groß, Ελλάδα: Москва!\n"
        "東京 タワー\n"
        "٣٤ ४२ 123 x_y x-y\n"
        "foo foobar fooo foo3 -foo- café_au $x1 a$x2\n";
    const auto perl = [&](const std::string& code) { return PerlMakesOf(dir, text, code, "-CSD -Mutf8 "); };
    const auto replaceAll = [&](const std::string& find, const std::string& with, bool re, bool ww) {
        source->SetText(text);
        source->SetOutFormat(ofUnix);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(find);
        o.RegularExpr = re;
        o.WholeWordsOnly = ww;
        o.CaseSensitive = true;
        o.ReplaceWith = with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        source->Replace();
        // A pattern that matches nothing says so in a box, as perl's s/// changes nothing.
        const auto texts = BoxTexts();
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], "Search string '" + find + "' not found");
        return source->SavedBytes();
    };
    struct Case {
        const char* find;
        const char* with;
        const char* perl;
    };
    const Case cases[] = {
        {"\\w+", "<$0>", "s/\\w+/<$&>/g"},
        {"\\bcaf\\b", "X", "s/\\bcaf\\b/X/g"},
        {"\\d+", "#", "s/\\d+/#/g"},
        {"\\b\\w", "^", "s/\\b\\w/^/g"},
        {"\\w\\b", "$", "s/\\w\\b/\\$/g"},
        {"\\W+", "_", "s/\\W+/_/g"},
        {"\\B\\w\\B", ".", "s/\\B\\w\\B/./g"},
        // The escapes of a perl double-quoted string in the replacement.
        {"(\\w+)", "\\x41\\x{263A}\\t\\e$1", "s/(\\w+)/\\x41\\x{263A}\\t\\e$1/g"},
        {"\\d+", "\\xE9\\x7\\x\\cA\\c[\\N{U+1F600}\\o{101}\\f\\a\\b\\q",
         "s/\\d+/\\xE9\\x7\\x\\cA\\c[\\N{U+1F600}\\o{101}\\f\\a\\b\\q/g"},
        {"x", "\\x{3_0 }\\x{41g}", "s/x/\\x{3_0 }\\x{41g}/g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        EXPECT_EQ(replaceAll(c.find, c.with, true, false), perl(c.perl));
    }
    // "Whole words only" on a regular expression finds every match of the
    // pattern that is a whole word: another alternative, a longer or a
    // shorter repeat where the first ends inside a word.
    const auto wholeWords = [&](const std::string& find) {
        return perl("my $p = qr/" + find + "/; s/(?<!\\w)(?:$p)(?!\\w)/<$&>/g");
    };
    for (const char* find : {"foo|foobar", "caf|café", "fo+?", "fo*", "\\$x\\d", "-foo",
                             "(?x) f o+  # words of f and o", "\\Qfoo", "café|caf", "(fo)(o)\\2?|(x)"}) {
        SCOPED_TRACE(find);
        EXPECT_EQ(replaceAll(find, "<$0>", true, true), wholeWords(find));
    }
    // A verb that only a pattern's start may hold stays there.
    EXPECT_EQ(replaceAll("(*UCP)fo+", "<$0>", true, true), wholeWords("fo+"));
    // "Whole words only" and \b...\b agree, and agree with perl.
    for (const char* word : {"caf", "café", "clair", "Straße", "Ελλάδα", "Москва", "東京", "x", "y", "٣٤"}) {
        SCOPED_TRACE(word);
        const std::string expected = perl(std::string("s/\\b") + word + "\\b/W/g");
        EXPECT_EQ(replaceAll(word, "W", false, true), expected);
        EXPECT_EQ(replaceAll(std::string("\\b") + word + "\\b", "W", true, false), expected);
        EXPECT_EQ(replaceAll(word, "W", true, true), expected);
    }
}

// A script saved in a one-byte encoding (windows-1252) holds bytes that are
// no UTF-8: they are saved back as they were, its characters beyond ASCII
// are no word characters and bound the words around them, as in perl reading
// bytes; every boundary on a line counts, also after such a character and
// before one at the line's end.
TEST_F(EditorSearchTest, BytesThatAreNoUtf8AreNoWordCharactersAsInPerl) {
    const std::string dir = Root() + "/latin1";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    const std::string text =
        "my $caf\xE9 = 'na\xEFve \xE9"
        "clair';\n"
        "print \"\xC0 la \xE0\xE9 fa\xE7"
        "ade\xFF\";\n"
        "\xA0\xA0x_1\xB5\n";
    struct Case {
        const char* find;
        const char* with;
        const char* perl;
    };
    const Case cases[] = {
        {"\\w+", "<$0>", "s/\\w+/<$&>/g"},
        {"\\b", "|", "s/\\b/|/g"},
        {"[a-z]+\\b", "W", "s/[a-z]+\\b/W/g"},
        {"(?i)LA|AD", "_", "s/LA|AD/_/gi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        const std::string expected = PerlMakesOf(dir, text, c.perl);
        source->SetText(text);
        source->SetOutFormat(ofUnix);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = true;
        o.CaseSensitive = true;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        source->Replace();
        EXPECT_EQ(source->SavedBytes(), expected);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    }
}

// Lines of 100,000 characters (a script holding base64 data) are searched
// without the matcher running out of stack; a pattern that would backtrack
// for ages stops the search with a message, and the editor works on.
TEST_F(EditorSearchTest, LongLinesAndRunawayPatternsNeverEndTheProgram) {
    const std::string literal(16000, 'Q');
    const std::string longLine = "my $data = \"" + literal + "\";" + std::string(100000 - 16000 - 14, 'b');
    const std::string text = "use strict;\n" + longLine + "\n" + std::string(100000, 'x') + "Z\nend\n";
    const std::string needle = std::string(40000, 'x') + "Z";
    struct Case {
        const char* name;
        std::string find;
        bool re, cs;
        Pos expect;   // the caret after the hit
    };
    const Case cases[] = {
        {"greedy dot to a Z", ".*Z", true, true, {2, 100001}},
        {"a run of b", "b+", true, true, {1, 100000}},
        {"a 16,000-character string literal", "\"[^\"]*\"", true, true, {1, 16013}},
        {"backtracking into a long run", "(b|bb)+$", true, true, {1, 100000}},
        {"a search text of 40,000 characters", needle, false, true, {2, 100001}},
        {"the same folded for case",
         "X" + needle.substr(1, 30000) + "X" + needle.substr(30001),
         false,
         false,
         {2, 100001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FindFromStart(text, c.find, c.re, c.cs));
        EXPECT_EQ(Caret(), c.expect);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    }

    // As a pattern the long text is more than the matcher compiles: refused with a message.
    {
        TSearchOptions& o = Options(needle);
        o.RegularExpr = true;
        boxes.clear();
        EXPECT_FALSE(source->FindFirst());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The search text is too long to search for (40001 bytes; "
                                                       "regular expression is too large)."});
    }

    // Nested repeats over a line that almost matches: stopped with a message.
    source->SetText("ok\n" + std::string(5000, 'a') + "!\n");
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replace" : "find");
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options("(a+)+$");
        o.RegularExpr = true;
        o.ReplaceWith = "x";
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        EXPECT_FALSE(replacing ? source->Replace() : source->FindFirst());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The regular expression '(a+)+$' needs too much work on "
                                                       "line 2; the search was stopped there."});
        EXPECT_EQ(source->Text(), "ok\r\n" + std::string(5000, 'a') + "!\r\n");
        EXPECT_FALSE(source->CanUndo());
    }
    // The editor searches on as before.
    Options("a!");
    EXPECT_TRUE(source->FindFirst());
    EXPECT_EQ(Caret(), Pos(1, 5001));
}

// A Replace All that still runs after a moment shows its progress; Cancel
// there leaves the text as it was. Without Cancel every occurrence is
// replaced, as one undo step.
TEST_F(EditorSearchTest, ALongReplaceAllShowsProgressAndCanBeCancelled) {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += "print $name, \"value \", $count;\n";
    Platform::SetProgressDelay(0);
    struct Restore {
        ~Restore() { Platform::SetProgressDelay(400); }
    } restore;
    TSearchOptions& o = Options("\\$(\\w+)");
    o.RegularExpr = true;
    o.ReplaceWith = "$self->{$1}";
    o.ReplaceAll = true;
    o.PromptOnReplace = false;

    // Cancel pressed where it is on the screen, as soon as the box shows.
    source->SetText(text);
    bool sawBox = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(w);
            if (!box || !box->isVisible()) continue;
            sawBox = true;
            EXPECT_EQ(box->labelText().toStdString(), "Replacing '\\$(\\w+)'...");
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == "Cancel") QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        }
    });
    clicker.start(0);
    EXPECT_FALSE(source->Replace());
    clicker.stop();
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(source->RawText(), text);
    EXPECT_FALSE(source->CanUndo());
    EXPECT_TRUE(boxes.empty());

    // Left to run, it replaces all 120,000 occurrences in one step of undo.
    EXPECT_FALSE(source->Replace());
    const std::string once = "print $self->{name}, \"value \", $self->{count};\n";
    EXPECT_EQ(source->RawText().substr(0, once.size() * 2), once + once);
    EXPECT_EQ(source->RawText().size(), once.size() * 60000);
    EXPECT_EQ(Caret(), Pos(59999, static_cast<int>(once.size()) - 2));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr);
    source->Undo();
    EXPECT_EQ(source->RawText(), text);
    EXPECT_FALSE(source->CanUndo());
}

// While the progress box of a Replace All lets the program's events run, one
// of them replaces the script (a file loaded again, say) by a larger one, so
// that the engine moves its text and gives its old memory back to the system
// (every large block does here). The search goes on over the text as it was
// and nothing is replaced: the script stays as the event left it.
TEST_F(EditorSearchTest, AReplaceAllWhoseTextIsReplacedWhileItsBoxShowsChangesNothing) {
    struct LargeBlocksMapped {
        LargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 64 * 1024); }
        ~LargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }
    } mapped;
    std::string text, other;
    for (int i = 0; i < 60000; ++i) text += "print $name, \"value \", $count;\n";
    for (int i = 0; i < 200000; ++i) other += "my $name = 1;   # loaded again\n";
    Platform::SetProgressDelay(0);
    struct Restore {
        ~Restore() { Platform::SetProgressDelay(400); }
    } restore;
    struct Case {
        const char* name;
        TSearchDirection dir;
        bool re;
    };
    const Case cases[] = {
        {"forward, plain text", sdForward, false},
        {"forward, regular expression", sdForward, true},
        {"backward, plain text", sdBackward, false},
        {"backward, regular expression", sdBackward, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText(text);
        if (c.dir == sdForward) memo->SetCaret(0, 0);
        else memo->SetCaret(60000, 0);
        TSearchOptions& o = Options(c.re ? "\\$name\\b" : "$name");
        o.RegularExpr = c.re;
        o.CaseSensitive = true;
        o.Direction = c.dir;
        o.ReplaceWith = "$who";
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        bool loaded = false;
        QTimer loader;
        QObject::connect(&loader, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (loaded || !box || !box->isVisible()) continue;
                loaded = true;
                source->SetText(other);
            }
        });
        loader.start(0);
        boxes.clear();
        EXPECT_FALSE(source->Replace());
        loader.stop();
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(source->RawText() == other);
        EXPECT_FALSE(source->CanUndo());
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    }
}

// Backward, Replace All takes every match before the caret, its progress bar
// moves, and one undo step brings the text back. Marks on the lines it
// changes (break points, bookmarks) stay on their lines, also when each
// replacement brings a line end, in both directions.
TEST_F(EditorSearchTest, ReplaceAllBackwardMovesItsBarAndMarksStayOnTheirLines) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "push @l, $v,$v,$v,$v,$v,$v,$v,$v,$v,$v;\n";
    source->SetText(text);
    memo->SetCaret(99999, 12);   // after the first "$v" of the last line
    Platform::SetProgressDelay(0);
    struct Restore {
        ~Restore() { Platform::SetProgressDelay(400); }
    } restore;
    int bar = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QProgressDialog*>(w)) bar = std::max(bar, box->value());
    });
    watch.start(0);
    TSearchOptions& o = Options("$v");
    o.CaseSensitive = true;
    o.Direction = sdBackward;
    o.ReplaceWith = "$w";
    o.ReplaceAll = true;
    o.PromptOnReplace = false;
    EXPECT_FALSE(source->Replace());
    watch.stop();
    EXPECT_GT(bar, 0);
    const std::string after = source->RawText();
    const std::string changed = "push @l, $w,$w,$w,$w,$w,$w,$w,$w,$w,$w;\n";
    EXPECT_EQ(after.substr(0, changed.size()), changed);
    EXPECT_EQ(after.substr(after.size() - 31), "$w,$v,$v,$v,$v,$v,$v,$v,$v,$v;\n");
    EXPECT_EQ(std::count(after.begin(), after.end(), 'w'), 999991);
    EXPECT_EQ(Caret(), Pos(0, 9));   // before the last match handled, the first of the text
    source->Undo();
    EXPECT_EQ(source->RawText(), text);
    EXPECT_FALSE(source->CanUndo());

    struct Case {
        const char* name;
        TSearchDirection dir;
        const char* with;
        std::vector<int> linesAfter;   // where the marks of lines 1, 3 and 5 end up
    };
    const Case cases[] = {
        {"forward", sdForward, "Y", {1, 3, 5}},
        {"backward", sdBackward, "Y", {1, 3, 5}},
        {"forward, a line end in each replacement", sdForward, "Y\\nZ", {2, 6, 10}},
        {"backward, a line end in each replacement", sdBackward, "Y\\nZ", {2, 6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetText("x\nx 1\nx\nx 3\nx\nx 5\n");
        source->SetLineFlags(1, 1);   // a break point
        source->SetBookmark(2, 3, 2);
        source->SetLineFlags(5, 1u << 11);
        memo->SetCaret(c.dir == sdForward ? 0 : 5, c.dir == sdForward ? 0 : 3);
        TSearchOptions& r = Options("x");
        r.RegularExpr = true;
        r.CaseSensitive = true;
        r.Direction = c.dir;
        r.Origin = soEntireScope;
        r.ReplaceWith = c.with;
        r.ReplaceAll = true;
        r.PromptOnReplace = false;
        source->Replace();
        EXPECT_EQ(source->LineFlags(c.linesAfter[0]), 1u);
        EXPECT_EQ(source->BookmarkLine(2), c.linesAfter[1]);
        EXPECT_EQ(source->LineFlags(c.linesAfter[2]), 1u << 11);
        // Nothing else is marked (a bookmark shows as its image on its line).
        for (int l = 0; l < source->LineCount(); ++l) {
            const unsigned bookmark = l == c.linesAfter[1] ? 1u << 3 : 0u;
            if (l == c.linesAfter[0] || l == c.linesAfter[2]) continue;
            EXPECT_EQ(source->LineFlags(l), bookmark) << l;
        }
    }
}

// With Scope "Selected text" a regular expression changes the selected lines
// and nothing after the selection's end, as perl -lpe on those lines alone.
TEST_F(EditorSearchTest, ASelectedScopeEndsWhereTheSelectionEnds) {
    const std::string dir = Root() + "/scope";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    const std::vector<std::string> lines = {"line one", "  two  ", "", "three", "four", "five"};
    struct Case {
        const char* name;
        const char* find;
        const char* with;
        const char* perl;
        int first, last;   // 0-based lines selected from the start of first to the start of last + 1
        TSearchDirection dir;
    };
    const Case cases[] = {
        {"a prefix on lines 2 and 3", "^", "# ", "s/^/# /g", 1, 2, sdForward},
        {"the same backward", "^", "# ", "s/^/# /g", 1, 2, sdBackward},
        {"a suffix on lines 2 to 4", "$", ";", "s/$/;/g", 1, 3, sdForward},
        {"empty matches", "e*", "-", "s/e*/-/g", 3, 4, sdForward},
        {"indentation kept", "^(\\s*)(\\S*)", "$1[$2]", "s/^(\\s*)(\\S*)/$1\\[$2\\]/g", 0, 2, sdBackward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole, selected, perlIn;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            whole += lines[i] + "\n";
            if (static_cast<int>(i) >= c.first && static_cast<int>(i) <= c.last) selected += lines[i] + "\n";
        }
        std::string expected;
        for (int i = 0; i < c.first; ++i) expected += lines[static_cast<std::size_t>(i)] + "\n";
        expected += PerlMakesOf(dir, selected, c.perl);
        for (std::size_t i = static_cast<std::size_t>(c.last) + 1; i < lines.size(); ++i) expected += lines[i] + "\n";
        source->SetText(whole);
        source->SetOutFormat(ofUnix);
        memo->SetSelection(c.first, 0, c.last + 1, 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = true;
        o.CaseSensitive = true;
        o.Scope = ssSelectedText;
        o.Origin = soEntireScope;
        o.Direction = c.dir;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        source->Replace();
        EXPECT_EQ(source->SavedBytes(), expected);
    }
    // Find stops at the selection's end too: backward, the last "^" of the
    // selection is the start of its last line.
    source->SetText("a\nb\nc\nd\n");
    memo->SetSelection(1, 0, 3, 0);
    TSearchOptions& f = Options("^");
    f.RegularExpr = true;
    f.Scope = ssSelectedText;
    f.Origin = soEntireScope;
    f.Direction = sdBackward;
    EXPECT_TRUE(source->FindFirst());
    EXPECT_EQ(Caret(), Pos(2, 0));
}

// The real prompt box: its buttons stand in the order Yes, No, Cancel, All,
// and Escape answers Cancel.
TEST_F(EditorSearchTest, ThePromptBoxKeepsItsButtonOrderAndEscapeCancels) {
    source->SetText("a a\n");
    memo->SetCaret(0, 0);
    TSearchOptions& o = Options("a");
    o.ReplaceWith = "b";
    o.ReplaceAll = true;
    Platform::SetModalResponder(nullptr);   // the real box, answered by keys
    std::vector<std::string> order;
    bool answered = false;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answered) return;
        std::vector<std::pair<int, std::string>> buttons;
        for (QAbstractButton* b : box->buttons())
            buttons.emplace_back(b->mapTo(box, QPoint(0, 0)).x(), b->text().toStdString());
        std::sort(buttons.begin(), buttons.end());
        for (auto& [x, t] : buttons) order.push_back(t);
        answered = true;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    keys.start(10);
    EXPECT_FALSE(source->Replace());
    keys.stop();
    EXPECT_TRUE(answered);
    EXPECT_EQ(order, (std::vector<std::string>{"&Yes", "&No", "Cancel", "&All"}));
    EXPECT_EQ(source->Text(), "a a\r\n");
}

// The escapes that Find's help page names for a replacement are the ones the
// replacement reads: each one the page names (in its table, and where it says
// what perl does otherwise) is run through Replace All and gives what perl's
// own s///g gives, or where the page says they differ, what the page says of
// each; and the cases here are each named on the page.
TEST_F(EditorSearchTest, TheReplacementEscapesOfTheHelpAreTheOnesReplaceReads) {
    const std::string page = vt::ReadFile(ProgramDir() + "/help/301.html");
    const size_t from = page.find("id=\"replacement\""), to = page.find("class=\"nav\"", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const auto decoded = [](std::string t) {
        for (const auto& [e, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t at = t.find(e); at != std::string::npos; at = t.find(e, at + 1)) t.replace(at, e.size(), c);
        return t;
    };
    const auto codes = [&](size_t a, size_t b) {
        std::set<std::string> found;
        for (size_t at = page.find("<code>", a); at < b; at = page.find("<code>", at + 1)) {
            const size_t end = page.find("</code>", at);
            found.insert(decoded(page.substr(at + 6, end - at - 6)));
        }
        return found;
    };
    // Named: the first cell of each row of the table, and the list of differences.
    std::set<std::string> named;
    for (size_t row = page.find("<tr><td>", from); row < to; row = page.find("<tr><td>", row + 1)) {
        const std::set<std::string> cell = codes(row, page.find("</td>", row));
        named.insert(cell.begin(), cell.end());
    }
    const size_t differs = page.find("Where this differs from perl", from);
    ASSERT_LT(differs, to);
    const std::set<std::string> differences = codes(differs, to);
    named.insert(differences.begin(), differences.end());
    ASSERT_GT(named.size(), 25u);

    struct Case {
        std::string named;   // as the page writes it
        std::string find, line, with;
        std::string ours;   // the line after Replace All
        std::string perlGives;   // what perl's s/find/with/g makes of the line; empty: the same as ours
    };
    const std::string nul("a[\0]c", 5);
    const std::string ten = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)";
    const std::vector<Case> cases = {
        {"$1", "(a)(b)", "ab", "[$1]", "[a]", ""},
        {"\\1", "(a)(b)", "ab", "[\\1]", "[a]", ""},
        {"\\9", "(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi", "[\\9]", "[i]", ""},
        {"$10", ten, "abcdefghij", "[$10]", "[j]", ""},
        {"$10", "(a)(b)", "ab", "[$10]", "[a0]", "[]"},
        {"${10}", ten, "abcdefghij", "[${10}0]", "[j0]", ""},
        {"$0", "b", "abc", "[$0]", "a[b]c", "a[%script%]c"},
        {"\\0", "b", "abc", "[\\0]", "a[b]c", nul},
        {"$&", "b", "abc", "[$&]", "a[$&]c", "a[b]c"},
        {"\\n", "b", "abc", "1\\n2", "a1\n2c", ""},
        {"\\t", "b", "abc", "\\t", "a\tc", ""},
        {"\\r", "b", "abc", "1\\r2", "a1\n2c", "a1\r2c"},
        {"\\f", "b", "abc", "\\f", "a\fc", ""},
        {"\\a", "b", "abc", "\\a", "a\ac", ""},
        {"\\b", "b", "abc", "\\b", "a\bc", ""},
        {"\\e", "b", "abc", "\\e",
         "a\x1B"
         "c",
         ""},
        {"\\x41", "b", "abc", "\\x41", "aAc", ""},
        {"\\x{263A}", "b", "abc", "\\x{263A}",
         "a\xE2\x98\xBA"
         "c",
         ""},
        {"\\o{101}", "b", "abc", "\\o{101}", "aAc", ""},
        {"\\N{U+263A}", "b", "abc", "\\N{U+263A}",
         "a\xE2\x98\xBA"
         "c",
         ""},
        {"\\cA", "b", "abc", "\\cA",
         "a\x01"
         "c",
         ""},
        {"\\c[", "b", "abc", "\\c[",
         "a\x1B"
         "c",
         ""},
        {"\\c?", "b", "abc", "\\c?",
         "a\x7F"
         "c",
         ""},
        {"\\\\", "b", "abc", "\\\\", "a\\c", ""},
        {"\\$", "b", "abc", "\\$", "a$c", ""},
        {"\\.", "b", "abc", "\\.", "a.c", ""},
        {"\\10", "(a)(b)", "ab", "[\\10]", "[a0]", "[\b]"},
        {"\\u", "(a)", "a", "\\u$1", "ua", "A"},
        {"\\l", "(A)", "A", "\\l$1", "lA", "a"},
        {"\\U", "(a)", "a", "\\U$1", "Ua", "A"},
        {"\\E", "(a)", "a", "\\U$1\\E!", "UaE!", "A!"},
        {"\\L", "(A)", "A", "\\L$1", "LA", "a"},
        {"\\Q", "(.)", ".", "\\Q$1", "Q.", "\\."},
        {"\\N{NAME}", "b", "abc", "\\N{LATIN SMALL LETTER X}", "aN{LATIN SMALL LETTER X}c", "axc"},
        {"$name", "b", "abc", "[$name]", "a[$name]c", "a[]c"},
        {"@list", "b", "abc", "[@list]", "a[@list]c", "a[]c"},
    };
    const std::string dir = Root() + "/escapes";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    std::set<std::string> tried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named + " in " + c.with);
        tried.insert(c.named);
        EXPECT_TRUE(named.count(c.named)) << "the help page does not name it";
        source->SetText(c.line + "\n");
        source->SetOutFormat(ofUnix);
        memo->SetCaret(0, 0);
        TSearchOptions& o = Options(c.find);
        o.RegularExpr = true;
        o.CaseSensitive = true;
        o.Origin = soEntireScope;
        o.ReplaceWith = c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        boxes.clear();
        EXPECT_FALSE(source->Replace());
        EXPECT_EQ(source->SavedBytes(), c.ours + "\n");
        std::string perl = c.perlGives.empty() ? c.ours : c.perlGives;
        if (const size_t at = perl.find("%script%"); at != std::string::npos) perl.replace(at, 8, dir + "/s.pl");
        EXPECT_EQ(PerlMakesOf(dir, c.line + "\n", "s/" + c.find + "/" + c.with + "/g", "-CSD "), perl + "\n");
    }
    for (const std::string& n : named) EXPECT_TRUE(tried.count(n)) << n << ": named on the page, not tried here";
}

// "Case sensitive" off folds one character for one, as the help page says:
// where perl's /i lets one letter match two ("ß" and "ss", "ﬁ" and "fi"),
// Find does not; a letter of one character still finds its other case.
TEST_F(EditorSearchTest, CaseFoldingTakesOneCharacterForOneWherePerlTakesTwo) {
    const std::string page = vt::ReadFile(ProgramDir() + "/help/301.html");
    for (const char* said : {"\"ß\" does not find \"ss\"", "\"ﬁ\" does not find \"fi\"", "<code>/ss/i</code>"})
        EXPECT_NE(page.find(said), std::string::npos) << said;
    struct Case {
        const char* find;
        const char* line;
        bool found;   // by Find and by perl's /i alike; else perl finds it and Find does not
    };
    const Case cases[] = {{"ss", "Straße", false}, {"ß", "STRASSE", false}, {"SS", "ß", false},
                          {"ﬁ", "fine", false},    {"é", "CAFÉ", true},     {"ß", "ẞ", true}};
    const std::string dir = Root() + "/fold";
    ASSERT_EQ(vt::Run("mkdir -p '" + dir + "'"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " in " + c.line);
        EXPECT_EQ(
            PerlMakesOf(dir, std::string(c.line) + "\n", std::string("$_ = /") + c.find + "/i ? 1 : 0", "-CSD -Mutf8 "),
            "1\n");
        for (bool re : {false, true}) EXPECT_EQ(FindFromStart(c.line, c.find, re, false), c.found) << re;
    }
}

}   // namespace
