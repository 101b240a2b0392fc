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
    Pump(300);

    auto shoot = [&](const std::string& name) { vt::Shoot(name); };
    auto* grid = static_cast<QTableView*>(W->MLStringGrid1->Handle());
    auto clickCell = [&](int row, int col) {
        const QPoint at = grid->visualRect(grid->model()->index(row, col)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        Pump(100);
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
        Pump(50);
    };

    // Row 1, a text box: the key, Tab to the value, the value.
    clickCell(1, 2);
    type("name");
    QTest::keyClick(editor(), Qt::Key_Tab);
    Pump(100);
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

}   // namespace
