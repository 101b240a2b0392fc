// After a command has put text into a script, the user types on at that text:
// commands from the main bar's menus and the side window's character table,
// on a desktop with a window manager, with the keys and clicks of a user
// (xdotool). Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QWidget>

#include "edit/CodeGenerators.h"
#include "platform/vcl/Grids.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class InsertFocusScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
        StartApp();
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    }
    // A new window holding the text, the caret at (line, column), its editor
    // focused as a click into it leaves it.
    TMF_CodSlot* Open(const std::string& text, int line, int column) {
        EXPECT_TRUE(NewScriptWindow("t.pl", text));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        EXPECT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }));
        w->DCMemo1->SetCaret(line, column);
        return w;
    }
    // A click at the middle of a button once it shows there, uncovered.
    static void Press(QWidget* button) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        ASSERT_TRUE(vt::WaitUntil([&] { return button->isEnabled() && QApplication::widgetAt(centre) == button; }));
        vt::ClickAt(button, button->rect().center());
    }
    // The user turns to the main bar, as a click on its menu does.
    void ActivateMainBar() {
        MF_Start->BringToFront();
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    }
    // The dialog captioned `caption`, a Form, is filled in and confirmed.
    template <class Form, class Fill>
    void AnswerForm(const std::string& caption, Fill fill) {
        QueueAnswer(caption, [fill](const Platform::ModalRequest& r) {
            fill(static_cast<Form*>(r.form));
            Platform::ModalAnswer a;
            a.result = mrOk;
            return a;
        });
    }
    // The user types "Z"; true when it reaches line `line` of the script as `expected`.
    static bool TypedInto(TMF_CodSlot* w, int line, const std::string& expected) {
        vt::Keys("shift+z");
        return vt::WaitUntil(
            [&] { return line < w->MemoSource1->LineCount() && w->MemoSource1->Lines(line) == expected; });
    }
};

TEST_F(InsertFocusScreenshot, MenuCommandsLeaveTheKeyboardAtTheInsertedText) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        std::function<void(TMF_CodSlot*)> command;
        int typedLine;
        std::string expected;
    };
    const Case cases[] = {
        {"SSI Exec: between the quotes", "", 0, 0, [](TMF_CodSlot*) { MF_Start->Exec1->Click(); }, 0,
         "<!--#exec cgi=\"Z\"-->"},
        {"SSI Date gmt: behind the directive", "", 0, 0, [](TMF_CodSlot*) { MF_Start->Dategmt1->Click(); }, 0,
         "<!--#echo var=\"DATE_GMT\" -->Z"},
        {"Perl Printer: behind the statement", "<b>hi</b>\n", 0, 0,
         [this](TMF_CodSlot* w) {
             w->DCMemo1->SetSelection(0, 0, 0, 9);
             AnswerForm<TMF_print>("Perl Printer", [](TMF_print*) {});
             MF_Start->TextHTMLCGI1->SetEnabled(true);
             MF_Start->TextHTMLCGI1->Click();
         },
         0, "print '<b>hi</b>';Z"},
        {"Require Module: behind the require line", "#!/usr/bin/perl\nprint 1;\n", 1, 0,
         [this](TMF_CodSlot*) {
             AnswerForm<TMF_Req_mod>("Require Module", [](TMF_Req_mod* f) {
                 f->DCFileNameEdit1->SetText("/usr/share/perl5/CGI.pm");
                 f->CheckBox2->SetChecked(false);
             });
             MF_Start->N28->SetEnabled(true);
             MF_Start->N28->Click();
         },
         1, "require 'CGI.pm';Z"},
        {"New Procedure: below the skeleton", "x;\n", 0, 0,
         [this](TMF_CodSlot*) {
             AnswerForm<TMF_New_subrout>("New Procedure", [](TMF_New_subrout* f) { f->Edit1->SetText("f"); });
             MF_Start->N29->SetEnabled(true);
             MF_Start->N29->Click();
         },
         5, "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMF_CodSlot* w = Open(c.text, c.line, c.column);
        ActivateMainBar();
        c.command(w);
        EXPECT_TRUE(TypedInto(w, c.typedLine, c.expected)) << w->MemoSource1->Text();
        EXPECT_TRUE(ErrorCodes().empty());
        w->ScriptModified = false;
        w->Close();
        ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() == kNoSlot; }));
    }
    vt::Shoot("insert-focus-menus");
}

// A click on a main-bar button that acts on the script's selection (the bar
// becomes the active window) leaves the keyboard in the script: the keys
// typed next (End, then "Z") land there, not in the bar.
TEST_F(InsertFocusScreenshot, MainBarButtonsLeaveTheKeyboardInTheScript) {
    TMF_CodSlot* w = Open("ab\ncd\n", 0, 1);
    struct Case {
        const char* name;
        TToolButton* button;
    };
    const Case cases[] = {
        {"Indent", MF_Start->ToolButton13},
        {"Outdent", MF_Start->ToolButton12},
        {"Toggle comment", MF_Start->ToolButton14},
        {"Copy", MF_Start->ToolButton9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = w->MemoSource1->Text();
        const size_t typed = static_cast<size_t>(std::count(before.begin(), before.end(), 'Z'));
        vt::Keys("Home shift+End");   // the line selected in the script
        ASSERT_TRUE(vt::WaitUntil([&] { return c.button->Enabled(); }));
        ActivateMainBar();
        Press(c.button->Handle());
        ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow(); })) << "the script did not come back";
        vt::Keys("End shift+z");
        EXPECT_TRUE(vt::WaitUntil([&] {
            const std::string text = w->MemoSource1->Text();
            return static_cast<size_t>(std::count(text.begin(), text.end(), 'Z')) == typed + 1;
        })) << w->MemoSource1->Text();
    }
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

TEST_F(InsertFocusScreenshot, CharacterTableButtonAndDoubleClickLeaveTheKeyboardInTheScript) {
    TMF_CodSlot* w = Open("ab\n", 0, 1);
    // The table's page, then a row of the table as a user clicks it.
    ShowSideWindowPage(5);
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->PageControl1->ActivePageIndex() == 5; }));
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->Handle()->isActiveWindow(); }));
    // The window placed before the user clicks into it.
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Sub->Handle()->window()); }));
    auto* table = qobject_cast<QTableView*>(MF_Sub->StringGrid2->Handle());
    ASSERT_NE(table, nullptr);
    // Rows near the top, shown without scrolling.
    auto rowPoint = [table](int row) { return table->visualRect(table->model()->index(row, 0)).center(); };
    struct Case {
        const char* name;
        int row;   // code - 32
        std::function<void(QPoint)> insert;
        std::string expected;
    };
    const Case cases[] = {
        {"Paste at cursor", '!' - 32, [](QPoint) { Press(MF_Sub->ToolButton34->Handle()); }, "a!Zb"},
        {"double click on the row", '#' - 32,
         [table](QPoint at) {
             const QPoint g = table->viewport()->mapToGlobal(at);
             vt::Xdo("mousemove " + std::to_string(g.x()) + " " + std::to_string(g.y()) +
                     " click --repeat 2 --delay 80 1");
         },
         "a!Z#Zb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = rowPoint(c.row);
        const QPoint global = table->viewport()->mapToGlobal(at);
        ASSERT_TRUE(vt::WaitUntil([&] { return QApplication::widgetAt(global) == table->viewport(); }));
        vt::ClickAt(table->viewport(), at);
        ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->StringGrid2->Row() == c.row; }));
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->Handle()->isActiveWindow(); }));
        c.insert(at);
        EXPECT_TRUE(TypedInto(w, 0, c.expected)) << w->MemoSource1->Text();
    }
    vt::Shoot("insert-focus-characters");
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

// The rows of the codes that have no character in the Windows code page (129,
// 141, 143, 144, 157) show nothing, and "Paste at cursor" on them inserts
// nothing; their neighbours insert their characters. Each row is reached
// with the arrow keys in the table, as a user walks down it.
TEST_F(InsertFocusScreenshot, CharacterTableOffersNothingForCodesWithoutACharacter) {
    TMF_CodSlot* w = Open("ab\n", 0, 1);
    ShowSideWindowPage(5);
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->PageControl1->ActivePageIndex() == 5; }));
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Sub->Handle()->window()); }));
    auto* table = qobject_cast<QTableView*>(MF_Sub->StringGrid2->Handle());
    ASSERT_NE(table, nullptr);
    struct Case {
        int code;
        std::string shown;   // what the row's second column shows (UTF-8)
    };
    const Case cases[] = {{128, "\u20ac"}, {129, ""}, {130, "\u201a"}, {141, ""},      {143, ""},
                          {144, ""},       {157, ""}, {158, "\u017e"}, {160, "\u00a0"}};
    std::string expected = "a";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Into the table at the row chosen last (at first: the first row),
        // then down to the code's row.
        const int from = MF_Sub->StringGrid2->Row();
        const QPoint at = table->visualRect(table->model()->index(from, 0)).center();
        ASSERT_TRUE(vt::WaitUntil([&] {
            return QApplication::widgetAt(table->viewport()->mapToGlobal(at)) == table->viewport();
        })) << from;
        vt::ClickAt(table->viewport(), at);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->Handle()->isActiveWindow(); }));
        vt::Xdo("key --clearmodifiers --delay 5 --repeat " + std::to_string(c.code - 32 - from) + " Down");
        ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->StringGrid2->Row() == c.code - 32; }))
            << MF_Sub->StringGrid2->Row();
        EXPECT_EQ(table->model()->index(c.code - 32, 1).data().toString().toStdString(), c.shown);
        Press(MF_Sub->ToolButton34->Handle());
        expected += c.shown + "Z";
        EXPECT_TRUE(TypedInto(w, 0, expected + "b")) << w->MemoSource1->Lines(0);
        // The pointer off the button, so that its tip covers no row.
        vt::Xdo("mousemove --sync 640 880");
    }
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

}   // namespace
