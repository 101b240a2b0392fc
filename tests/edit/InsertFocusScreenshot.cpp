// After a command has put text into a script, the user types on at that text:
// commands from the main bar's menus and the side window's character table,
// on a desktop with a window manager, with the keys and clicks of a user
// (xdotool). Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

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
    template <class Form, class Fill>
    void AnswerForm(Fill fill) {
        QueueAnswer([fill](const Platform::ModalRequest& r) {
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
             AnswerForm<TMF_print>([](TMF_print*) {});
             MF_Start->TextHTMLCGI1->SetEnabled(true);
             MF_Start->TextHTMLCGI1->Click();
         },
         0, "print '<b>hi</b>';Z"},
        {"Require Module: behind the require line", "#!/usr/bin/perl\nprint 1;\n", 1, 0,
         [this](TMF_CodSlot*) {
             AnswerForm<TMF_Req_mod>([](TMF_Req_mod* f) {
                 f->DCFileNameEdit1->SetText("/usr/share/perl5/CGI.pm");
                 f->CheckBox2->SetChecked(false);
             });
             MF_Start->N28->SetEnabled(true);
             MF_Start->N28->Click();
         },
         1, "require 'CGI.pm';Z"},
        {"New Procedure: below the skeleton", "x;\n", 0, 0,
         [this](TMF_CodSlot*) {
             AnswerForm<TMF_New_subrout>([](TMF_New_subrout* f) { f->Edit1->SetText("f"); });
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

}   // namespace
