// The script editor coloured through the line parser over the real engine:
// FontIDs drawn as engine styles, line states kept per line, edits that
// re-colour only until the states settle, multi-line constructs opened and
// closed by an edit above them, URLs and a scheme reload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/DCMemo.h"
#include "platform/editor/SyntaxLexer.h"
#include "support/Fixture.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

using Sci = QsciScintillaBase;

// The built-in Perl scheme with a multi-line comment from "=pod" to "=cut",
// as a scheme file could add for POD.
void AddPod(TSyntaxParser& p) {
    TSyntaxScheme s;
    BuildPerlScheme(s);
    TSyntaxBlock& b = s.SyntaxBlocks[0];
    b.UseMultiLineComments = true;
    TBlockToken& pod = b.MultiLineCommentDelimiters.Add();
    pod.LeftDelimiter = "=pod";
    pod.RightDelimiter = "=cut";
    pod.FontID = 4;
    p.SetSyntaxScheme(s);
}

class SyntaxLexerTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        memo = new TDCMemo(nullptr);
        source = memo->MemoSource();
        LoadBuiltInPerlScheme(parser);
        memo->SetSyntaxParser(&parser);
        lexer = memo->SyntaxLexer();
        ASSERT_NE(lexer, nullptr);
    }
    void TearDown() override {
        delete memo;
        vt::AppTest::TearDown();
    }
    QsciScintilla* View() const { return memo->View(); }
    long Send(unsigned msg, unsigned long w = 0, long l = 0) const { return View()->SendScintilla(msg, w, l); }
    // Colours whatever is not coloured yet, as painting would; returns the lines parsed for it.
    long long Colour() {
        const long long before = lexer->LinesParsed();
        Send(Sci::SCI_COLOURISE, static_cast<unsigned long>(Send(Sci::SCI_GETENDSTYLED)), -1);
        return lexer->LinesParsed() - before;
    }
    int StyleAt(int line, int column) const {
        return static_cast<int>(
            Send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(Send(Sci::SCI_POSITIONFROMLINE, line) + column)));
    }
    // The FontID each character of a line is drawn with, as far as the styles tell them apart.
    std::vector<int> Styles(int line) const {
        std::vector<int> out;
        const int n = static_cast<int>(source->Lines(line).size());
        for (int c = 0; c < n; ++c) out.push_back(StyleAt(line, c));
        return out;
    }
    std::vector<int> Expected(std::initializer_list<std::pair<int, int>> runs) const {
        std::vector<int> out;
        for (auto [count, fontID] : runs)
            out.insert(out.end(), static_cast<std::size_t>(count), lexer->EngineStyleOf(fontID));
        return out;
    }
    void Insert(int line, int column, const std::string& text) {
        const long pos = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
        View()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), text.c_str());
    }
    void Delete(int line, int column, int length) {
        const long pos = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
        Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), length);
    }
    TSyntaxParser parser;
    TDCMemo* memo = nullptr;
    TMemoSource* source = nullptr;
    TSyntaxLexer* lexer = nullptr;
};

TEST_F(SyntaxLexerTest, FontIDsAreDrawnWithTheirOwnEngineStyles) {
    source->SetText("my $x = \"a\\\"b\"; # c\nprint 'it''s';\n");
    Colour();
    EXPECT_EQ(Styles(0), Expected({{2, 8}, {6, 0}, {6, 5}, {2, 0}, {3, 4}}));
    EXPECT_EQ(Styles(1), Expected({{5, 10}, {1, 0}, {7, 6}, {1, 0}}));

    // Every FontID lies above the engine's reserved styles; FontIDs that look
    // alike share a style, the others do not.
    for (int id = 0; id < 256; ++id) {
        EXPECT_GE(lexer->EngineStyleOf(id), TSyntaxLexer::FirstEngineStyle) << id;
        EXPECT_LE(lexer->EngineStyleOf(id), Sci::STYLE_MAX) << id;
    }
    EXPECT_EQ(lexer->EngineStyleOf(5), lexer->EngineStyleOf(7));
    EXPECT_EQ(lexer->EngineStyleOf(0), lexer->EngineStyleOf(11));
    EXPECT_NE(lexer->EngineStyleOf(8), lexer->EngineStyleOf(10));

    // The comment style is italic and green (0x00BBGGRR in the engine).
    const auto comment = static_cast<unsigned long>(lexer->EngineStyleOf(4));
    EXPECT_EQ(Send(Sci::SCI_STYLEGETITALIC, comment), 1);
    EXPECT_EQ(Send(Sci::SCI_STYLEGETFORE, comment) & 0xFFFFFF, clGreen);
    // Bold: the engine's weight, or the toolkit's weight given as a negative number.
    EXPECT_GE(std::abs(Send(Sci::SCI_STYLEGETWEIGHT, static_cast<unsigned long>(lexer->EngineStyleOf(8)))), 600);

    // Setting the editor's font resets every engine style: the scheme's come back.
    memo->SetFont("Courier New", 12);
    EXPECT_EQ(Send(Sci::SCI_STYLEGETITALIC, comment), 1);
    EXPECT_EQ(Send(Sci::SCI_STYLEGETFORE, comment) & 0xFFFFFF, clGreen);
}

TEST_F(SyntaxLexerTest, EditReColoursOnlyUntilTheStatesSettle) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "print \"line\", $i;\n";
    source->SetText(text);
    EXPECT_EQ(Colour(), 3000);
    EXPECT_EQ(Colour(), 0);   // nothing changed, nothing parsed

    // A character typed in the middle: that line alone.
    Insert(1500, 0, "x");
    EXPECT_EQ(Colour(), 1);
    EXPECT_EQ(StyleAt(1500, 0), lexer->EngineStyleOf(0));   // "xprint" is no keyword

    // A string continued by a backslash at the end of line 10 runs into line
    // 11 up to its first quotation mark; the lines after it are left alone.
    Insert(10, static_cast<int>(source->Lines(10).size()), " \"open\\");
    EXPECT_EQ(Colour(), 2);
    EXPECT_EQ(lexer->LineState(10) >> 8 & 0xFF, pmSingleLineString);
    EXPECT_EQ(Styles(11).front(), lexer->EngineStyleOf(5));
    EXPECT_EQ(StyleAt(11, 6), lexer->EngineStyleOf(5));   // the first quotation mark closes it
    EXPECT_EQ(StyleAt(11, 7), lexer->EngineStyleOf(0));   // "line" is outside the string now

    // Taking the backslash away closes it again.
    Delete(10, static_cast<int>(source->Lines(10).size()) - 1, 1);
    EXPECT_EQ(Colour(), 2);
    EXPECT_EQ(Styles(11).front(), lexer->EngineStyleOf(10));   // "print"
    EXPECT_EQ(lexer->LineState(10) >> 8 & 0xFF, pmNormal);

    // Several edits before the next colouring: each edited line is coloured again.
    Insert(2000, 0, "y");
    Insert(100, 0, "z");
    EXPECT_EQ(Colour(), 2);
    EXPECT_EQ(StyleAt(2000, 0), lexer->EngineStyleOf(0));
}

TEST_F(SyntaxLexerTest, PodOpenedAndClosedByAnEditAboveIt) {
    AddPod(parser);
    std::string text = "use strict;\n";
    for (int i = 0; i < 2000; ++i) text += "print $x; # " + std::to_string(i) + "\n";
    text += "=cut\nmy $y = 1;\n";
    source->SetText(text);
    Colour();
    EXPECT_EQ(StyleAt(5, 0), lexer->EngineStyleOf(10));

    // "=pod" typed on a new line above: everything down to "=cut" is POD.
    Insert(1, 0, "=pod\n");
    Colour();
    for (int line : {1, 2, 1000, 2001, 2002})
        EXPECT_EQ(Styles(line), Expected({{static_cast<int>(source->Lines(line).size()), 4}})) << line;
    EXPECT_EQ(StyleAt(2003, 0), lexer->EngineStyleOf(8));   // "my" after "=cut"

    // Removing it makes the lines code again, down to "=cut" and no further.
    Delete(1, 0, 5);
    EXPECT_EQ(Colour(), 2001);
    EXPECT_EQ(StyleAt(1, 0), lexer->EngineStyleOf(10));
    EXPECT_EQ(StyleAt(2000, 0), lexer->EngineStyleOf(10));
    EXPECT_EQ(StyleAt(2002, 0), lexer->EngineStyleOf(8));
}

// Edits of many lines at once, several before one colouring, undone in one
// step: every line ends up coloured as a fresh colouring of the same text.
TEST_F(SyntaxLexerTest, ManyLineEditsColourAsAFreshColouring) {
    AddPod(parser);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i % 50 == 7 ? "=pod\n" : i % 50 == 20 ? "=cut\n" : "print \"x\", $i; # " + std::to_string(i) + "\n";
    struct Case {
        const char* Name;
        std::function<void()> Edit;
    };
    const Case cases[] = {
        {"lines pasted above a POD block", [&] { Insert(5, 0, "my $a;\n=pod\nmore\n"); }},
        {"lines deleted across a POD start", [&] { Delete(6, 2, static_cast<int>(source->Lines(6).size()) + 30); }},
        {"several multi-line edits, then one colouring",
         [&] {
             Insert(250, 3, "\n\n=cut\n");
             Delete(100, 0, 200);
             Insert(3, 0, "=pod\n");
         }},
        {"a grouped edit undone",
         [&] {
             Send(Sci::SCI_BEGINUNDOACTION);
             Insert(10, 0, "=pod\nA\nB\n");
             Delete(40, 0, 120);
             Send(Sci::SCI_ENDUNDOACTION);
             Colour();
             Send(Sci::SCI_UNDO);
         }},
    };
    for (const Case& c : cases) {
        source->SetText(text);
        Colour();
        c.Edit();
        Colour();
        const std::string edited(
            reinterpret_cast<const char*>(View()->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER)),
            static_cast<std::size_t>(Send(Sci::SCI_GETLENGTH)));

        TDCMemo fresh(nullptr);
        fresh.SetSyntaxParser(&parser);
        fresh.MemoSource()->SetText(edited);
        QsciScintilla* v = fresh.View();
        v->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        const long length = Send(Sci::SCI_GETLENGTH);
        ASSERT_EQ(v->SendScintilla(Sci::SCI_GETLENGTH), length) << c.Name;
        long differ = -1;
        for (long p = 0; p < length && differ < 0; ++p)
            if (Send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p)) != v->SendScintilla(Sci::SCI_GETSTYLEAT, p))
                differ = p;
        EXPECT_EQ(differ, -1) << c.Name << ": first different style at line "
                              << Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(differ, 0L)));
    }
}

TEST_F(SyntaxLexerTest, UrlsAndSchemeReload) {
    source->SetText("# see http://example.com/a.pl?x=1. and www.perl.org\nprint 1;\n");
    Colour();
    const std::string line = source->Lines(0);
    const int url = static_cast<int>(line.find("http"));
    const int end = static_cast<int>(line.find(". and"));
    EXPECT_EQ(StyleAt(0, url - 1), lexer->EngineStyleOf(4));
    for (int c = url; c < end; ++c) ASSERT_EQ(StyleAt(0, c), lexer->EngineStyleOf(12)) << c;
    EXPECT_EQ(StyleAt(0, end), lexer->EngineStyleOf(4));   // the full stop ends the sentence
    EXPECT_EQ(StyleAt(0, static_cast<int>(line.find("www"))), lexer->EngineStyleOf(12));
    EXPECT_EQ(Send(Sci::SCI_STYLEGETUNDERLINE, static_cast<unsigned long>(lexer->EngineStyleOf(12))), 1);

    memo->SetUrlHighlighting(false);
    Colour();
    EXPECT_EQ(StyleAt(0, url), lexer->EngineStyleOf(4));

    // A new scheme reaches the editor: every line is coloured by it.
    TSyntaxScheme plain;
    BuildPerlScheme(plain);
    plain.SyntaxBlocks[0].KeywordSets.Clear();
    parser.SetSyntaxScheme(plain);
    Colour();
    EXPECT_EQ(StyleAt(1, 0), lexer->EngineStyleOf(0));   // "print" is no keyword now

    // Without a parser the text is plain.
    memo->SetSyntaxParser(nullptr);
    Colour();
    EXPECT_EQ(StyleAt(0, 0), StyleAt(1, 0));
}

TEST_F(SyntaxLexerTest, ParserGoingAwayLeavesThePlainText) {
    auto other = std::make_unique<TSyntaxParser>();
    LoadBuiltInPerlScheme(*other);
    memo->SetSyntaxParser(other.get());
    source->SetText("print 1;\n");
    Colour();
    EXPECT_EQ(StyleAt(0, 0), lexer->EngineStyleOf(10));
    other.reset();
    EXPECT_EQ(memo->SyntaxParser(), nullptr);
    Colour();
    EXPECT_EQ(StyleAt(0, 0), TSyntaxLexer::FirstEngineStyle);
}

// Text with every kind of line end, characters 0, URLs and what looks like
// them, and lines that end inside strings (states other than 0).
std::string GeneratedText(unsigned seed, int lines) {
    static const char* const pieces[] = {"my $x = ",
                                         "print",
                                         " ",
                                         "\t",
                                         "\"open",
                                         "'str'",
                                         "# c ",
                                         "http://a.b/c?d=1",
                                         "(http://x.y).",
                                         "www.x.org",
                                         "Www.y",
                                         "wWw.z",
                                         "WWW.Q.R",
                                         "mailto:x@y",
                                         "news:a.b",
                                         "ftp://f",
                                         "file:///p",
                                         "HTTPS://X",
                                         "Foo::Bar",
                                         "to:",
                                         "ws:",
                                         "e://",
                                         "a.b",
                                         "::",
                                         "$h{'k'}",
                                         "0x1F",
                                         "-7",
                                         "@ARGV",
                                         "\\",
                                         "=pod",
                                         "sub f {",
                                         "}",
                                         ";"};
    static const char* const ends[] = {"\n", "\n", "\n", "\n", "\r\n", "\r"};
    std::mt19937 rng(seed);
    std::string text;
    for (int l = 0; l < lines; ++l) {
        const int n = static_cast<int>(rng() % 9);
        for (int k = 0; k < n; ++k) text += pieces[rng() % std::size(pieces)];
        if (rng() % 61 == 0) text += std::string(1, '\0') + "after a zero http://z.z";
        text += ends[rng() % std::size(ends)];
    }
    return text;
}

TEST_F(SyntaxLexerTest, ColoursMatchAPlainReadingOfEachLine) {
    TSyntaxParser plain;
    LoadBuiltInPerlScheme(plain);
    plain.QuickScan = false;
    // What the editor must hold: each line (as the engine cuts lines) read
    // by the plain parser from the state the line before ended in, its URLs
    // marked, every FontID drawn in its engine style, line ends in the default.
    auto expectPlainReading = [&](const std::string& text) {
        Colour();
        ASSERT_EQ(Send(Sci::SCI_GETENDSTYLED), static_cast<long>(text.size()));
        TLineParseState state = 0;
        std::size_t p = 0;
        for (long line = 0; p <= text.size(); ++line) {
            std::size_t q = text.find_first_of("\r\n", p);
            if (q == std::string::npos) q = text.size();
            const std::size_t eol = q == text.size() ? 0 : text.compare(q, 2, "\r\n") == 0 ? 2 : 1;
            const std::string_view bytes(text.data() + p, q - p);
            std::vector<std::uint8_t> attrs;
            TSimpleParser::InitLineAttrs(attrs, bytes.size());
            state = plain.ParseLine(bytes, state, attrs);
            MarkUrls(bytes, attrs.data(), 12);
            for (std::size_t k = 0; k < bytes.size(); ++k)
                ASSERT_EQ(Send(Sci::SCI_GETSTYLEAT, p + k), lexer->EngineStyleOf(attrs[k]))
                    << "line " << line << " column " << k;
            for (std::size_t k = 0; k < eol; ++k)
                ASSERT_EQ(Send(Sci::SCI_GETSTYLEAT, q + k), TSyntaxLexer::FirstEngineStyle)
                    << "line end of line " << line;
            ASSERT_EQ(lexer->LineState(static_cast<int>(line)), state) << "line " << line;
            if (eol == 0) break;
            p = q + eol;
        }
    };
    auto setText = [&](const std::string& text) {
        Send(Sci::SCI_CLEARALL);
        View()->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    };

    const std::string first = GeneratedText(7, 600);
    setText(first);
    expectPlainReading(first);
    // Another text loaded over it: no state of the first text survives.
    std::string second = GeneratedText(8, 600);
    setText(second);
    expectPlainReading(second);
    // Lines inserted after a line that ends inside a string take over its
    // state in the engine until they are coloured.
    const std::string open = "print \"open\\\n";
    const std::string inserted = "a\nb\nc\n";
    View()->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, open.c_str());
    Colour();
    View()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(open.size()), inserted.c_str());
    second = open + inserted + second;
    expectPlainReading(second);

    // The view shows another document for a while, so the lexer loses what it
    // knew of the lines; an edit deep in a line that continues a string is then
    // coloured from the state worked out again from the top.
    const std::string deep = "print \"deep\\\n";
    const std::size_t at = second.find('\n', second.size() / 2) + 1;
    second.insert(at, deep);
    View()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), deep.c_str());
    Colour();
    QsciDocument kept = View()->document();
    QsciDocument other;
    View()->setDocument(other);
    View()->SendScintilla(Sci::SCI_APPENDTEXT, 3UL, "x\ny");
    Colour();
    View()->setDocument(kept);
    const std::size_t after = at + deep.size();
    second.insert(after, "z");
    View()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(after), "z");
    expectPlainReading(second);
}

}   // namespace
