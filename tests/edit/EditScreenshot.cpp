// Pictures of a user's editing session for a look by eye: three lines selected
// and commented from the tool bar, a block indented with its shortcut,
// bookmark 2 set, left and jumped back to, and a curly brace matched.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" edit_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class EditScreenshot : public vt::AppTest {};

TEST_F(EditScreenshot, CommentIndentBookmarkAndBrace) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(NewScriptWindow("session.pl",
                                "#!/usr/bin/perl\n"
                                "use strict;\n"
                                "my $name = 'caf\xc3\xa9';\n"
                                "my $count = 3;\n"
                                "print \"$name\\n\";\n"
                                "sub greet {\n"
                                "my ($who) = @_;\n"
                                "return \"Hello, $who\";\n"
                                "}\n"
                                "print greet($name), \"\\n\";\n"));
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    QWidget* editor = W->DCMemo1->Handle();
    W->Show();
    editor->window()->activateWindow();
    ASSERT_TRUE(vt::WaitUntil([editor] { return editor->window()->isActiveWindow(); }));
    editor->setFocus();
    ASSERT_TRUE(vt::WaitUntil([editor] { return editor->hasFocus(); }));
    auto shoot = [&](const std::string& name) { vt::Shoot(name); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(editor, k, m);
        QApplication::processEvents();
    };

    // Three lines selected with the keyboard, then "Toggle Comment" on the tool bar.
    W->DCMemo1->SetCaret(2, 0);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_End, Qt::ShiftModifier);
    shoot("vostrane-edit-1-selected");
    QTest::mouseClick(MF_Start->ToolButton14->Handle(), Qt::LeftButton);
    EXPECT_EQ(W->MemoSource1->Lines(2), "#my $name = 'caf\xc3\xa9';");
    EXPECT_EQ(W->MemoSource1->Lines(4), "#print \"$name\\n\";");
    EXPECT_EQ(W->MemoSource1->Lines(5), "sub greet {");
    shoot("vostrane-edit-2-commented");

    // The body of the sub indented with Ctrl+I.
    W->DCMemo1->SetCaret(6, 0);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(W->MemoSource1->Lines(6).substr(0, 1), " ");
    EXPECT_EQ(W->MemoSource1->Lines(8), "}");   // the selection ended at its start
    shoot("vostrane-edit-3-indented");

    // Bookmark 2 on the "return" line, away to the top, and back with Ctrl+2.
    W->DCMemo1->SetCaret(7, 4);
    key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(W->MemoSource1->BookmarkLine(2), 7);
    key(Qt::Key_Home, Qt::ControlModifier);
    shoot("vostrane-edit-4-bookmark-set");
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(W->DCMemo1->CaretLine(), 7);
    shoot("vostrane-edit-5-bookmark-back");

    // From the "{" of the sub to its "}" with Ctrl+E: that line is marked.
    W->DCMemo1->SetCaret(5, 10);
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(W->DCMemo1->CaretLine(), 8);
    EXPECT_EQ(W->DCMemo1->HighlightedLine(), 8);
    shoot("vostrane-edit-6-brace");
}

}   // namespace
