// A user's road through the query editor, for a look by eye: two rows typed
// into the grid (a text box and a check box), the component menu, a run as
// GET, the method switched, a run as POST. Runs only with VOSTRANE_SCREENSHOT_DIR set, under
// a real display:
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" cgi_query_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "platform/vcl/Menus.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class QueryScreenshot : public vt::AppTest {};

TEST_F(QueryScreenshot, TypedRowsReachTheScriptAsGetAndPost) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    ASSERT_TRUE(NewScriptWindow("form.cgi",
                                "#!/usr/bin/perl\n"
                                "my $body = '';\n"
                                "read(STDIN, $body, $ENV{CONTENT_LENGTH}) if $ENV{CONTENT_LENGTH};\n"
                                "print \"Method: $ENV{REQUEST_METHOD}\\n\";\n"
                                "print \"QUERY_STRING: $ENV{QUERY_STRING}\\n\";\n"
                                "print \"POST body: $body\\n\";\n"));
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    W->PageControl1->SetActivePage(W->TabSheet1);

    auto shoot = [&](const std::string& name) { vt::Shoot(name); };
    auto* grid = static_cast<QTableView*>(W->MLStringGrid1->Handle());
    auto clickCell = [&](int row, int col) {
        const QPoint at = grid->visualRect(grid->model()->index(row, col)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    // The open cell editor (the focus may lie elsewhere without a window manager).
    auto editor = [&]() -> QWidget* {
        for (QPlainTextEdit* e : grid->viewport()->findChildren<QPlainTextEdit*>())
            if (e->isVisibleTo(grid->viewport())) return e;
        return nullptr;
    };
    auto type = [&](const char* text) {
        ASSERT_TRUE(vt::WaitUntil([&] { return editor() != nullptr; }));
        QWidget* e = editor();
        QTest::keyClicks(e, text);
        QApplication::processEvents();
    };

    // Row 1, a text box: the key, Tab to the value, the value.
    clickCell(1, 2);
    type("name");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QApplication::processEvents();
    type("Ann Lee");
    // Row 2, a check box: its key, then "Component" > "Check Box" and the check toggle.
    clickCell(2, 2);
    type("agree");
    CgiPart(W)->CheckBox2->Click();
    CgiPart(W)->ToolButton13->Click();
    EXPECT_EQ(W->MLStringGrid1->Cells(1, 1), "One-Line Text Box");
    EXPECT_EQ(W->MLStringGrid1->Cells(1, 2), "Check Box [checked]");
    EXPECT_EQ(W->MemoEx1->Text(), "name=Ann+Lee&agree=ON");
    shoot("vostrane-query-rows");
    // The "Component" button shows the last chosen component; its menu shows each one's picture.
    auto* component = static_cast<QWidget*>(CgiPart(W)->ToolButton52->Handle());
    QMenu* menu = W->PopupMenu9->Menu();
    menu->popup(component->mapToGlobal(QPoint(0, component->height())));
    shoot("vostrane-query-component-menu");
    menu->hide();

    // The run ends, and the output pane shows what the script printed.
    auto run = [&](const std::string& printed) {
        MF_Start->ToolButton17->Click();
        ASSERT_TRUE(vt::WaitUntil([&] { return RunSlot(k).RunState == rsIdle && !RunSlot(k).OutputCaptureActive; }));
        EXPECT_TRUE(vt::WaitUntil([&] { return W->SynEdit4->Text().find(printed) != std::string::npos; }))
            << W->SynEdit4->Text();
    };
    run("Method: GET\nQUERY_STRING: name=Ann+Lee&agree=ON\nPOST body: \n");
    shoot("vostrane-query-get-output");

    W->PageControl1->SetActivePage(W->TabSheet1);
    QTest::mouseClick(static_cast<QWidget*>(CgiPart(W)->ToolButton14->Handle()), Qt::LeftButton);
    EXPECT_TRUE(vt::WaitUntil([&] { return CgiPart(W)->ToolButton14->Down(); }));
    shoot("vostrane-query-post-button");
    run("Method: POST\nQUERY_STRING: \nPOST body: name=Ann+Lee&agree=ON\n");
    shoot("vostrane-query-post-output");
}

// Enter ends the edit of a one-line cell (a key, a text box's value); the
// keys typed right after it go on into that cell, none is lost: the user
// types, presses Enter, types on, and the query string shows every letter.
TEST_F(QueryScreenshot, KeysTypedAfterEnterReachTheCell) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(NewScriptWindow("q.cgi", "#!/usr/bin/perl\nprint 1;\n"));
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    W->PageControl1->SetActivePage(W->TabSheet1);
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(W->Handle()->window()) && W->Handle()->isActiveWindow(); }));
    auto* grid = static_cast<QTableView*>(W->MLStringGrid1->Handle());
    auto editorHasKeys = [&] { return qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()) != nullptr; };
    // Row 1's key cell, clicked where it shows.
    const QRect key = grid->visualRect(grid->model()->index(1, 2));
    ASSERT_TRUE(vt::WaitUntil([&] { return grid->viewport()->rect().contains(key.center()); }));
    vt::ClickAt(grid->viewport(), key.center());
    ASSERT_TRUE(vt::WaitUntil(editorHasKeys));
    struct Step {
        const char* keys;   // xdotool key names
        int col;   // the cell they land in (row 1)
        const char* cell;
        const char* query;
    };
    const Step steps[] = {
        {"n a Return m e", 2, "name", ""},
        {"Tab a b Return c d", 3, "abcd", "name=abcd"},
        {"Return BackSpace", 3, "abc", "name=abc"},
        {"Return Delete x", 3, "abcx", "name=abcx"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        vt::Xdo(std::string("key --delay 60 ") + s.keys);
        EXPECT_TRUE(vt::WaitUntil([&] { return W->MLStringGrid1->Cells(s.col, 1) == s.cell; }))
            << W->MLStringGrid1->Cells(s.col, 1);
        EXPECT_EQ(W->MemoEx1->Text(), s.query);
    }
    EXPECT_EQ(W->MLStringGrid1->Cells(1, 1), "One-Line Text Box");
    // Enter then Tab leaves the cell as before: the comment takes the next keys.
    vt::Xdo("key --delay 60 Return Tab o k");
    EXPECT_TRUE(vt::WaitUntil([&] { return W->MLStringGrid1->Cells(4, 1) == "ok"; })) << W->MLStringGrid1->Cells(4, 1);
    EXPECT_EQ(W->MLStringGrid1->Cells(3, 1), "abcx");
    EXPECT_EQ(W->MemoEx1->Text(), "name=abcx");
    vt::Shoot("vostrane-query-keys-after-enter");
}

// Tab, Shift+Tab and the arrows move between the cells that take text and
// never drop the keys typed next: from a Comment, Tab goes on to the next
// row's Key (the number and Component cells are passed over), Shift+Tab
// back; an arrow toward a cell that takes no text leaves the current one.
// Each step presses real keys and types a letter, which must land in the
// cell the step names.
TEST_F(QueryScreenshot, KeysTypedAfterTabOrAnArrowReachTheCellMovedTo) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(NewScriptWindow("tab.cgi", "#!/usr/bin/perl\nprint 1;\n"));
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    W->PageControl1->SetActivePage(W->TabSheet1);
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(W->Handle()->window()) && W->Handle()->isActiveWindow(); }));
    auto* grid = static_cast<QTableView*>(W->MLStringGrid1->Handle());
    const QRect key = grid->visualRect(grid->model()->index(2, 2));
    ASSERT_TRUE(vt::WaitUntil([&] { return grid->viewport()->rect().contains(key.center()); }));
    vt::ClickAt(grid->viewport(), key.center());
    ASSERT_TRUE(vt::WaitUntil([&] { return qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()) != nullptr; }));
    enum { Key = 2, Value = 3, Comment = 4 };
    struct Step {
        const char* keys;   // xdotool key names; the last one types a letter
        int col, row;   // the cell the letter lands in
        const char* cell;   // its text then
    };
    const Step steps[] = {
        {"a", Key, 2, "a"},
        {"Tab b", Value, 2, "b"},
        {"Tab c", Comment, 2, "c"},
        {"Tab d", Key, 3, "d"},
        {"shift+Tab e", Comment, 2, "ce"},
        {"shift+Tab f", Value, 2, "bf"},
        {"shift+Tab g", Key, 2, "ag"},
        {"shift+Tab h", Comment, 1, "h"},
        {"Tab i", Key, 2, "agi"},
        {"Up j", Key, 2, "agij"},
        {"Down k", Key, 2, "agijk"},
        {"Return Left l", Key, 2, "agijkl"},
        {"Return Right m", Value, 2, "bfm"},
        {"Return Down n", Value, 3, "n"},
        {"Return Up o", Value, 2, "bfmo"},
        {"Return Home p", Key, 2, "agijklp"},
        {"Return End q", Comment, 2, "ceq"},
        {"Tab r", Key, 3, "dr"},
        {"Return Tab s", Value, 3, "ns"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        vt::Xdo(std::string("key --delay 60 ") + s.keys);
        EXPECT_TRUE(vt::WaitUntil([&] { return W->MLStringGrid1->Cells(s.col, s.row) == s.cell; }))
            << "the cell holds \"" << W->MLStringGrid1->Cells(s.col, s.row) << "\"";
        EXPECT_EQ(W->MLStringGrid1->Row(), s.row);
        EXPECT_EQ(W->MLStringGrid1->Col(), s.col);
    }
    // No letter reached a number or Component cell.
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(W->MLStringGrid1->Cells(0, r), std::to_string(r));
        EXPECT_TRUE(W->MLStringGrid1->Cells(1, r).empty() || W->MLStringGrid1->Cells(1, r) == "One-Line Text Box") << r;
    }
    EXPECT_EQ(W->MemoEx1->Text(), "");   // row 1 has no key: the string ends there
    vt::Shoot("vostrane-query-tab-moves");
}

}   // namespace
