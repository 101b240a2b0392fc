// The Perl code generators: their texts as golden tables, their insertion into
// a real script window through the menu commands, and their dialogs' states.
#include <gtest/gtest.h>

#include <QTest>

#include "edit/CodeGenerators.h"
#include "platform/editor/DCMemo.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// ---- texts ----

struct PrintCase {
    // Names the case in a failure message; the table's rows are otherwise read in field order.
    const char* what;
    std::vector<std::string> lines;
    TPrintQuoteStyle style;
    const char* label;
    // Passed in this order as the multiple, sequences, arrays and scalars arguments of
    // MakePrintStatements.
    bool multiple, sequences, arrays, scalars;
    const char* expected;
};

// Golden texts for each quoting style, with lines joined by CR LF. In single quotes, multiple true
// gives one print holding both lines ("print 'A\r\nB';") and false gives one print per line. The
// double-quote rows all get one print per line with "\n" added, whether or not sequences, arrays
// or scalars are ticked.
TEST(PerlPrinterText, EveryStyleAndOption) {
    const PrintCase cases[] = {
        {"single, one statement", {"A", "B"}, pqSingle, "", true, false, false, false, "print 'A\r\nB';"},
        {"single, one per line", {"A", "B"}, pqSingle, "", false, false, false, false, "print 'A';\r\nprint 'B';"},
        {"single escapes quote and backslash only",
         {R"(it's C:\x $v @a "q")"},
         pqSingle,
         "",
         true,
         false,
         false,
         false,
         R"(print 'it\'s C:\\x $v @a "q"';)"},
        {"double, one statement per line",
         {"a", "b"},
         pqDouble,
         "",
         true,
         false,
         false,
         false,
         "print \"a\\n\";\r\nprint \"b\\n\";"},
        {"double: final backslash and non-escape backslashes doubled",
         {R"(x\d\\n\)"},
         pqDouble,
         "",
         true,
         false,
         false,
         false,
         R"(print "x\\d\\\n\\\n";)"},
        {"double: escape sequence kept",
         {R"(a\tb\n)"},
         pqDouble,
         "",
         true,
         false,
         false,
         false,
         R"(print "a\tb\n\n";)"},
        {"double: escape sequences escaped",
         {R"(a\tb\n)"},
         pqDouble,
         "",
         true,
         true,
         false,
         false,
         R"(print "a\\tb\\n\n";)"},
        {"double: arrays", {"me@host.org"}, pqDouble, "", true, false, true, false, R"(print "me\@host.org\n";)"},
        {"double: arrays unticked",
         {"me@host.org"},
         pqDouble,
         "",
         true,
         false,
         false,
         false,
         R"(print "me@host.org\n";)"},
        {"double: scalars and quotes",
         {R"($x="1")"},
         pqDouble,
         "",
         true,
         false,
         false,
         true,
         R"(print "\$x=\"1\"\n";)"},
        {"here-doc escapes but keeps quotes",
         {R"(<a href="$u">)", "@b"},
         pqHereDoc,
         "END",
         true,
         false,
         true,
         true,
         "print <<END;\r\n<a href=\"\\$u\">\r\n\\@b\r\nEND"},
        {"here-doc one line", {"x"}, pqHereDoc, "EOT", true, false, false, false, "print <<EOT;\r\nx\r\nEOT"},
        {"quoted here-doc copies lines unchanged",
         {R"($a @b \c "d")"},
         pqQuotedHereDoc,
         "END",
         true,
         true,
         true,
         true,
         "print <<'END';\r\n$a @b \\c \"d\"\r\nEND"},
    };
    // Each row is checked on its own, so one wrong text does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(MakePrintStatements(c.lines, c.style, c.label, c.multiple, c.sequences, c.arrays, c.scalars),
                  c.expected)
            << c.what;
}

// Needs perl at /usr/bin/perl: the generated statements are written to a script and run, and the
// script's output must equal the selected lines.
TEST(PerlPrinterText, OutputIsValidPerlThatPrintsTheSelection) {
    // Each style's statements, run by perl, print the original lines.
    const std::vector<std::string> lines{R"(<p class="x">$5 & 'q' \n @all C:\dir\ end\)", "second"};
    // What a correct run prints: each line followed by a newline.
    const std::string expected = lines[0] + "\n" + lines[1] + "\n";
    // One style per row, with the flags it is run with; the double and here-doc rows tick every
    // option.
    struct Style {
        TPrintQuoteStyle style;
        bool multiple, seq, arr, sca;
    } styles[] = {{pqSingle, true, false, false, false},
                  {pqSingle, false, false, false, false},
                  {pqDouble, true, true, true, true},
                  {pqHereDoc, true, true, true, true},
                  {pqQuotedHereDoc, true, false, false, false}};
    // mkdtemp fills in the XXXXXX and makes the folder; it writes into its argument, so the
    // template is a char array and not a string literal.
    char dir[] = "/tmp/vostrane-printer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/p.pl", out = std::string(dir) + "/out.txt";
    for (const auto& s : styles) {
        std::string code = MakePrintStatements(lines, s.style, "END", s.multiple, s.seq, s.arr, s.sca);
        // CR characters are dropped so the script has LF line ends only; inside a single-quoted
        // literal a CR would be printed and would not match the expected text.
        std::string lf;
        for (char c : code)
            if (c != '\r') lf += c;
        // Single quotes print no newline of their own after the last line.
        if (s.style == pqSingle) lf += "\nprint \"\\n\";";
        else if (s.style != pqDouble) lf += "\n";
        vt::WriteFile(script, lf + "\n");
        // The exit status must be 0; on failure the message shows the script that perl refused.
        ASSERT_EQ(vt::Run("/usr/bin/perl " + script + " > " + out), 0) << lf;
        std::string got = vt::ReadFile(out);
        // Separate single-quoted prints add no newlines, so "A" and "B" come out as "AB", followed
        // by the "\n" printed by the statement added above.
        if (s.style == pqSingle && !s.multiple) {
            // One statement per line: no newline between them.
            EXPECT_EQ(got, lines[0] + lines[1] + "\n") << s.style;
        } else {
            EXPECT_EQ(got, expected) << s.style << "\n" << lf;
        }
    }
    // Removes the scratch folder with the script and its output.
    vt::Run(std::string("rm -rf ") + dir);
}

// With remove true only the file name after the last slash is kept and outer blanks are trimmed,
// so "  lib/My.pm  " becomes 'My.pm' and a name ending in "/" gives an empty literal.
TEST(GeneratorTexts, RequireProcedureAndIdentifiers) {
    struct {
        const char* name;
        bool remove;
        const char* line;
    } reqs[] = {
        {"/usr/share/perl5/CGI.pm", true, "require 'CGI.pm';"},
        {"/usr/share/perl5/CGI.pm", false, "require '/usr/share/perl5/CGI.pm';"},
        {"  lib/My.pm  ", true, "require 'My.pm';"},
        {"Plain.pl", true, "require 'Plain.pl';"},
        {"/no/such/folder/", true, "require '';"},
    };
    for (const auto& r : reqs) EXPECT_EQ(RequireLine(r.name, r.remove), r.line) << r.name;

    // The rows accept names made of letters, digits and underscores that do not start with a
    // digit, and reject blanks, "-", "$", an empty name and the UTF-8 letters of the last bad row.
    for (const char* ok : {"_init", "Calc2", "a", "get_row"}) EXPECT_TRUE(IsPerlIdentifier(ok)) << ok;
    for (const char* bad : {"", "2x", "my name", "a-b", "\xc3\xa9t\xc3\xa9", "$x"})
        EXPECT_FALSE(IsPerlIdentifier(bad)) << bad;

    // Name and arguments are trimmed and empty arguments dropped; the rest form one my(...) = @_;
    // line, followed by a blank line, the closing brace and an empty string.
    EXPECT_EQ(ProcedureLines(" get_row ", {" $dbh ", "", "  $id"}),
              (std::vector<std::string>{"sub get_row {", "my($dbh, $id) = @_;", "", "}", ""}));
    // With only blank arguments there is no my line at all.
    EXPECT_EQ(ProcedureLines("f", {"  ", ""}), (std::vector<std::string>{"sub f {", "", "}", ""}));
}

// ---- the commands on a real script window ----

class CodeGeneratorsTest : public vt::AppTest {
protected:
    // Each test starts the application, so MF_Start and its menu items exist.
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
    }
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a void function; the window returned
    // is that of the current slot.
    TMF_CodSlot* Open(const std::string& text) {
        EXPECT_TRUE(NewScriptWindow("t.pl", text));
        return ScriptWindow(CurrentSlot());
    }
    // The editor's text as a list of lines, read through MemoSource1 one index at a time.
    static std::vector<std::string> Lines(TMF_CodSlot* w) {
        std::vector<std::string> r;
        for (int i = 0; i < w->MemoSource1->LineCount(); ++i) r.push_back(w->MemoSource1->Lines(i));
        return r;
    }
    // Queues the answer to the next modal form with this caption: the form is never run by the
    // user; fill sets its fields and result becomes its modal result.
    template <class Form, class Fill>
    void AnswerForm(const std::string& caption, int result, Fill fill) {
        QueueAnswer(caption, [result, fill](const Platform::ModalRequest& r) {
            fill(static_cast<Form*>(r.form));
            Platform::ModalAnswer a;
            a.result = result;
            return a;
        });
    }
    // Answers the Require Module dialog and runs its command; CheckBox1 is the remove-path choice
    // and CheckBox2 the start-of-code choice.
    void Require(const std::string& file, bool removePath, bool startOfCode) {
        AnswerForm<TMF_Req_mod>("Require Module", mrOk, [=](TMF_Req_mod* f) {
            f->DCFileNameEdit1->SetText(file);
            f->CheckBox1->SetChecked(removePath);
            f->CheckBox2->SetChecked(startOfCode);
        });
        // N28 is enabled before its click so the command runs whatever state the menu was left in.
        MF_Start->N28->SetEnabled(true);
        MF_Start->N28->Click();
    }
};

// Caret positions are zero-based. With startOfCode the line goes after the "#!" line and a blank
// line, with a blank line added before code that follows; without a "#!" line two blank lines come
// first. Otherwise it goes above the caret's line, and a line of blanks keeps those blanks after
// the inserted text.
TEST_F(CodeGeneratorsTest, RequireModuleInsertsWhereTheChoiceSays) {
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        int line, column;
        bool startOfCode;
        L expected;
    } cases[] = {
        {"new script, start of code", "#!/usr/bin/perl\r\n\r\n\r\n", 0, 0, true,
         L{"#!/usr/bin/perl", "", "require 'CGI.pm';", ""}},
        {"second line holds code", "#!/usr/bin/perl\nuse strict;\nprint 1;\n", 2, 3, true,
         L{"#!/usr/bin/perl", "", "require 'CGI.pm';", "use strict;", "print 1;"}},
        {"one line script", "print 1;", 0, 0, true, L{"", "", "require 'CGI.pm';", "", "print 1;"}},
        {"caret on code", "a;\n    b;\nc;", 1, 6, false, L{"a;", "require 'CGI.pm';", "    b;", "c;"}},
        {"caret on a blank line keeps its blanks behind", "a;\n   \nc;", 1, 2, false,
         L{"a;", "require 'CGI.pm';   ", "c;"}},
    };
    // Each case opens its own window, so no case sees another's insertions.
    for (const auto& c : cases) {
        TMF_CodSlot* w = Open(c.text);
        w->DCMemo1->SetCaret(c.line, c.column);
        Require("/usr/share/perl5/CGI.pm", true, c.startOfCode);
        EXPECT_EQ(Lines(w), c.expected) << c.what;
    }
    // No case may raise an error box.
    EXPECT_TRUE(ErrorCodes().empty());
}

// The working folder is read before and after, so splitting the name off its path can be seen to
// leave it alone.
TEST_F(CodeGeneratorsTest, RemovePathNeverTouchesTheDisk) {
    TMF_CodSlot* w = Open("a;\nb;\nc;");
    const std::string cwd = GetCurrentDir();
    // A folder that does not exist: split as text, no error, folder unchanged.
    Require("/no/such/place/Mod.pm", true, false);
    EXPECT_EQ(w->MemoSource1->Lines(0), "require 'Mod.pm';");
    EXPECT_EQ(GetCurrentDir(), cwd);
    Require("/no/such/place/Mod.pm", false, false);
    EXPECT_EQ(w->MemoSource1->Lines(0), "require '/no/such/place/Mod.pm';");
    EXPECT_TRUE(ErrorCodes().empty());
}

// The quote in the folder and in the odd module's name would end the require's quoted literal if
// left unescaped, letting the code in the name run.
TEST_F(CodeGeneratorsTest, RequiredModulesBesideTheScriptLoadWhenItRuns) {
    // A script file with two modules beside it, in a folder whose name holds a
    // quote; one module's name would end a quoted literal and run code.
    const std::string folder = Root() + "/it's mods";
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string odd = "x';print \"INJECTED\\n\";exit;'.pm";
    vt::WriteFile(folder + "/Beside.pm", "print \"beside loaded\\n\";\n1;\n");
    vt::WriteFile(folder + "/" + odd, "print \"odd loaded\\n\";\n1;\n");
    vt::WriteFile(folder + "/main.pl", "#!/usr/bin/perl\nprint \"start\\n\";\n");
    MF_Start->PerlExe = "/usr/bin/perl";
    OpenScriptFile(2, folder + "/main.pl");
    // kNoSlot here would mean the file did not open.
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    TMF_CodSlot* w = ScriptWindow(k);

    // Each above the print line; the last one inserted stands first.
    struct Case {
        std::string file;
        bool removePath;
        std::string line;
    } cases[] = {
        {folder + "/" + odd, false, "require '" + Root() + "/it\\'s mods/x\\';print \"INJECTED\\\\n\";exit;\\'.pm';"},
        {folder + "/" + odd, true, "require 'x\\';print \"INJECTED\\\\n\";exit;\\'.pm';"},
        {folder + "/Beside.pm", true, "require 'Beside.pm';"},
    };
    for (const auto& c : cases) {
        w->DCMemo1->SetCaret(1, 0);
        Require(c.file, c.removePath, false);
        EXPECT_EQ(w->MemoSource1->Lines(1), c.line);
    }
    // The run's copy stands in the scratch folder; the script's own folder is
    // searched as a web server's working folder was.
    EXPECT_EQ(RunScript(k), "beside loaded\nodd loaded\nodd loaded\nstart\n");
    EXPECT_EQ(w->StringGrid1->Cells(0, 0), "");
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

// The procedure's lines are indented by the caret's column and inserted at the caret's line;
// caretLine is where the caret must stand afterwards.
TEST_F(CodeGeneratorsTest, NewProcedureAtTheCaretsColumn) {
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        int line, column;
        std::string args;
        L expected;
        int caretLine;
    } cases[] = {
        {"caret at column 4 of code", "x;\n    code();\ny;", 1, 4, "$a\r\n$b",
         L{"x;", "    sub get_row {", "    my($a, $b) = @_;", "", "    }", "", "", "    code();", "y;"}, 6},
        {"caret on a blank line", "x;\n  \ny;", 1, 2, "$id",
         L{"x;", "  sub get_row {", "  my($id) = @_;", "", "  }", "", "", "y;"}, 6},
        // (the buffer's final empty line counts as a line end, as a line list reads it)
        {"blank arguments: no my line", "", 0, 0, " \r\n\r\n", L{"sub get_row {", "", "}", ""}, 4},
    };
    for (const auto& c : cases) {
        TMF_CodSlot* w = Open(c.text);
        w->DCMemo1->SetCaret(c.line, c.column);
        // The name is given with outer blanks to show that it is trimmed.
        AnswerForm<TMF_New_subrout>("New Procedure", mrOk, [&](TMF_New_subrout* f) {
            f->Edit1->SetText(" get_row ");
            f->Memo1->SetText(c.args);
        });
        // N29 is the New Procedure command, enabled first as N28 is.
        MF_Start->N29->SetEnabled(true);
        MF_Start->N29->Click();
        EXPECT_EQ(Lines(w), c.expected) << c.what;
        EXPECT_EQ(w->DCMemo1->CaretLine(), c.caretLine) << c.what;
    }
}

TEST_F(CodeGeneratorsTest, PerlPrinterReplacesTheSelectionAndRefusesALabelLine) {
    TMF_CodSlot* w = Open("head\n<b>$x</b>\nEND\ntail");
    w->DCMemo1->SetSelection(1, 0, 2, 3);
    // Style is a combo index, and the TPrintQuoteStyle values are passed as indices; TextHTMLCGI1
    // runs the Perl Printer command.
    auto choose = [this](int style, const std::string& label) {
        AnswerForm<TMF_print>("Perl Printer", mrOk, [=](TMF_print* f) {
            f->ComboBox1->Choose(style);
            f->Edit1->SetText(label);
        });
        MF_Start->TextHTMLCGI1->SetEnabled(true);
        MF_Start->TextHTMLCGI1->Click();
    };
    // A quoted here-doc labelled END would end at the selected line "END", so the command is
    // refused with a box and the text is left as it was.
    choose(pqQuotedHereDoc, "END");
    EXPECT_EQ(BoxTexts().back(), "The label END stands alone on a selected line.\r\nChoose another label.");
    EXPECT_EQ(w->MemoSource1->Lines(2), "END");   // unchanged

    w->DCMemo1->SetSelection(1, 0, 2, 3);
    // The label is trimmed to HTML, and the selection is replaced by the here-doc, with its lines
    // kept as they were.
    choose(pqHereDoc, " HTML ");
    EXPECT_EQ(w->MemoSource1->Text(), "head\r\nprint <<HTML;\r\n<b>$x</b>\r\nEND\r\nHTML\r\ntail\r\n");

    // No selection: nothing changes.
    const std::string before = w->MemoSource1->Text();
    // With no selection the Perl Printer changes nothing, whatever the style.
    w->DCMemo1->ClearSelection();
    choose(pqSingle, "");
    EXPECT_EQ(w->MemoSource1->Text(), before);
}

// With no script window open, each command raises its own code in call order: 1087 for Require
// Module, 1088 for New Procedure and 1089 for the Perl Printer.
TEST_F(CodeGeneratorsTest, WithoutAWindowEachCommandShowsItsCode) {
    Require("/x/A.pm", true, true);
    AnswerForm<TMF_New_subrout>("New Procedure", mrOk, [](TMF_New_subrout* f) { f->Edit1->SetText("f"); });
    MF_Start->N29->SetEnabled(true);
    MF_Start->N29->Click();
    AnswerForm<TMF_print>("Perl Printer", mrOk, [](TMF_print*) {});
    MF_Start->TextHTMLCGI1->SetEnabled(true);
    MF_Start->TextHTMLCGI1->Click();
    // Cancel: no code at all.
    QueueAnswer("Require Module", mrCancel);
    MF_Start->N28->Click();
    EXPECT_EQ(boxes.back().caption, "Require Module");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1087, 1088, 1089}));
}

// Rows are style indices 0 to 3, in the order of pqSingle, pqDouble, pqHereDoc and
// pqQuotedHereDoc; CheckBox4 is always ticked and can be changed only for style 0.
TEST_F(CodeGeneratorsTest, DialogStatesFollowTheInput) {
    TMF_print p(MF_Start);
    struct Row {
        int style;
        bool multiEnabled, scalarEnabled, arrayTicked, labelEnabled, ok;
    } rows[] = {{0, true, false, false, false, true},
                {1, false, true, true, false, true},
                {2, false, true, true, true, false},
                {3, false, false, false, true, false}};
    for (const auto& r : rows) {
        p.ComboBox1->Choose(r.style);
        EXPECT_TRUE(p.CheckBox4->Checked()) << r.style;
        EXPECT_EQ(p.CheckBox4->Enabled(), r.multiEnabled) << r.style;
        EXPECT_EQ(p.CheckBox1->Enabled(), r.scalarEnabled) << r.style;
        EXPECT_EQ(p.CheckBox2->Checked(), r.arrayTicked) << r.style;
        // The array box's caption shows the escape it applies when ticked.
        EXPECT_EQ(p.CheckBox2->Caption(), r.arrayTicked ? "\\@array" : "@array") << r.style;
        EXPECT_EQ(p.Edit1->Enabled(), r.labelEnabled) << r.style;
        EXPECT_EQ(p.Button1->Enabled(), r.ok) << r.style;
    }
    // A valid label kept from style 2 still needs an edit after switching to 3.
    p.ComboBox1->Choose(2);
    p.Edit1->SetText("END");
    EXPECT_TRUE(p.Button1->Enabled());
    p.ComboBox1->Choose(3);
    EXPECT_FALSE(p.Button1->Enabled());
    // An empty label, one starting with a digit and one with a blank all keep OK disabled.
    for (const char* bad : {"", "1A", "A B"}) {
        p.Edit1->SetText(bad);
        EXPECT_FALSE(p.Button1->Enabled()) << bad;
    }

    // Require Module's OK stays disabled while the file name is empty or only blanks.
    TMF_Req_mod r(MF_Start);
    EXPECT_FALSE(r.Button1->Enabled());
    r.DCFileNameEdit1->SetText("  ");
    EXPECT_FALSE(r.Button1->Enabled());
    r.DCFileNameEdit1->SetText("x.pm");
    EXPECT_TRUE(r.Button1->Enabled());
    // CheckBox2 unticked means insertion at the caret, and its click handler then names that
    // choice.
    r.CheckBox2->SetChecked(false);
    r.CheckBox2->Click();
    EXPECT_EQ(r.CheckBox2->Caption(), "Cursor position");

    TMF_New_subrout n(MF_Start);
    // The arguments box starts with two sample arguments joined by CR LF.
    EXPECT_EQ(n.Memo1->Text(), "$arg1\r\n$arg2");
    for (const char* name : {"2x", "my name", ""}) {
        n.Edit1->SetText(name);
        EXPECT_FALSE(n.Button1->Enabled()) << name;
    }
    n.Edit1->SetText("_init");
    EXPECT_TRUE(n.Button1->Enabled());
}

// Enter typed in a dialog's field presses its OK button; in the arguments'
// box it starts a new line, as in any text box of several lines.
TEST_F(CodeGeneratorsTest, EnterConfirmsRequireModuleAndNewProcedure) {
    TMF_CodSlot* w = Open("a;\nb;\n");
    w->DCMemo1->SetCaret(1, 0);
    int result = -1;
    // The form is shown so that it can take focus and key events; its modal result is read before
    // it is hidden.
    QueueAnswer("Require Module", [&](const Platform::ModalRequest& r) {
        auto* f = static_cast<TMF_Req_mod*>(r.form);
        f->Show();
        f->CheckBox2->SetChecked(false);
        f->DCFileNameEdit1->SetFocus();
        QTest::keyClicks(f->DCFileNameEdit1->Handle(), "/tmp/My.pm");
        QTest::keyClick(f->DCFileNameEdit1->Handle(), Qt::Key_Return);
        result = f->ModalResult();
        f->Hide();
        Platform::ModalAnswer a;
        a.result = result;
        return a;
    });
    MF_Start->N28->SetEnabled(true);
    MF_Start->N28->Click();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Lines(w), (std::vector<std::string>{"a;", "require 'My.pm';", "b;"}));

    w = Open("x;\n");
    std::string args;
    // Return in the arguments box adds a line and leaves the dialog open; the keypad's Enter in
    // the name field then confirms it.
    QueueAnswer("New Procedure", [&](const Platform::ModalRequest& r) {
        auto* f = static_cast<TMF_New_subrout*>(r.form);
        f->Show();
        f->Memo1->SetText("");
        f->Memo1->SetFocus();
        QTest::keyClicks(f->Memo1->Handle(), "$a");
        QTest::keyClick(f->Memo1->Handle(), Qt::Key_Return);
        QTest::keyClicks(f->Memo1->Handle(), "$b");
        args = f->Memo1->Text();
        result = f->ModalResult();   // still open
        f->Edit1->SetFocus();
        QTest::keyClicks(f->Edit1->Handle(), "init");
        QTest::keyClick(f->Edit1->Handle(), Qt::Key_Enter);   // the keypad's Enter
        Platform::ModalAnswer a;
        a.result = f->ModalResult();
        f->Hide();
        return a;
    });
    MF_Start->N29->SetEnabled(true);
    MF_Start->N29->Click();
    // The box's text joins its lines with CR LF.
    EXPECT_EQ(args, "$a\r\n$b");
    EXPECT_EQ(result, mrNone);
    EXPECT_EQ(Lines(w)[0], "sub init {");
    EXPECT_EQ(Lines(w)[1], "my($a, $b) = @_;");
}

}   // namespace
