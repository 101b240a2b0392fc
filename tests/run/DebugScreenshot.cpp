// Pictures of a debugging session for a look by eye: a breakpoint set by the
// gutter, Debug (its first line marked), Step Over, Step Into a sub, steps
// out of it, Run/Continue to the breakpoint, a mark on a line typed since the
// start (its note), Stop. Runs only with VOSTRANE_SCREENSHOT_DIR set, under a
// real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1280x900x24" run_debug_screenshot
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <QWidget>

#include "run/ProcessTable.h"
#include "run/RunSlots.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "run/InputLine.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class DebugScreenshot : public vt::AppTest {};

TEST_F(DebugScreenshot, MarkedLineAtEachStep) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    ASSERT_TRUE(NewScriptWindow("debugme.pl",
                                "#!/usr/bin/perl\n"
                                "sub square {\n"
                                "  my $n = shift;\n"
                                "  my $r = $n * $n;\n"
                                "  return $r;\n"
                                "}\n"
                                "my $a = 3;\n"
                                "my $b = square($a);\n"
                                "my $c = $a + $b;\n"
                                "print \"c=$c\\n\";\n"
                                "print \"done\\n\";\n"));
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    int prompt = 1;
    auto waitAnswer = [&] {
        const std::string text = "DB<" + std::to_string(++prompt) + "> ";
        for (int i = 0; i < 3000 && vt::ReadFile(PagerFilePath(k)).find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        MF_Start->Timer2Timer(nullptr);
    };
    auto grab = [&](const std::string& name) {
        W->PageControl1->SetActivePageIndex(1);   // the script with its marks
        vt::Shoot("vostrane-debug-" + name);
    };

    // A breakpoint on line 10 ("print c"), set by a click in the gutter.
    W->PageControl1->SetActivePageIndex(1);
    W->DCMemo1->SetCaret(9, 0);
    InputLinePart(W)->DCMemo1ClickGutter(W->DCMemo1, 9);
    grab("1-breakpoint");
    // Debug: the debugger is given the breakpoint ("b", prompt 2) and shows
    // where it stands ("|.", prompt 3): line 7 is marked.
    MF_Start->ToolButton18Click(nullptr);
    prompt = 3;
    for (int i = 0; i < 3000 && RunSlot(k).DebugLine != 7; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        MF_Start->Timer2Timer(nullptr);
    }
    EXPECT_EQ(RunSlot(k).DebugLine, 7);
    grab("2-debug");
    MF_Start->ToolButton20Click(nullptr);   // over: line 8
    waitAnswer();
    grab("3-step-over");
    MF_Start->ToolButton19Click(nullptr);   // into square: line 3
    waitAnswer();
    grab("4-step-into");
    for (int i = 0; i < 3; ++i) {   // lines 4, 5, then out to line 9
        MF_Start->ToolButton20Click(nullptr);
        waitAnswer();
    }
    grab("5-out-of-sub");
    MF_Start->ToolButton17Click(nullptr);   // continue to the breakpoint
    waitAnswer();
    grab("6-continue-to-breakpoint");
    EXPECT_EQ(RunSlot(k).DebugLine, 10);
    // A line typed above line 9 and marked: it is new since the debugger
    // started, which the note under the mark says.
    W->PageControl1->SetActivePageIndex(1);
    W->DCMemo1->SetCaret(8, 0);
    W->DCMemo1->InsertText("my $d = $c - 1;\n");
    W->DCMemo1->SetCaret(8, 0);
    MF_Start->ToolButton22Click(nullptr);
    EXPECT_FALSE(W->MemoSource1->LineNote(8).empty());
    grab("7-new-line-mark");
    MF_Start->ToolButton21Click(nullptr);   // Stop
    EXPECT_TRUE(W->MemoSource1->LinesWithNote().empty());
    grab("8-stopped");
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
}

// The bar above the Std. Error and pager panes is dragged with the mouse:
// the panes grow to where the pointer goes (the debugger's answers show on
// more lines), never below 80 pixels, and the output pane above keeps 80.
// Then the debugger is stepped to the program's end and stopped: the green
// mark of its current line stays on the last line it stood on until the
// user moves the caret.
TEST_F(DebugScreenshot, PagerPaneSplitterAndTheMarkAfterTheEnd) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    ASSERT_TRUE(NewScriptWindow("mark.pl", "#!/usr/bin/perl\nmy $a = 1;\nmy $b = 2;\nprint \"$a$b\\n\";\n"));
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(W->Handle()->window()) && W->Handle()->isActiveWindow(); }));
    // F8: the debugger starts and stands on line 3.
    vt::Keys("F8");
    ASSERT_TRUE(vt::WaitUntil([&] { return W->DCMemo1->HighlightedLine() == 2; })) << W->SynEdit1->Text();
    ASSERT_EQ(W->PageControl1->ActivePageIndex(), 2);

    QWidget* bar = W->Splitter1->Handle();
    ASSERT_TRUE(vt::WaitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(W->PageControl4->Height(), 104);
    const int pagerBefore = W->SynEdit1->Handle()->height();
    vt::DragBy(bar, -120);
    EXPECT_TRUE(vt::WaitUntil([&] { return W->PageControl4->Height() == 224; })) << W->PageControl4->Height();
    EXPECT_EQ(W->SynEdit1->Handle()->height(), pagerBefore + 120);
    EXPECT_EQ(W->Splitter1->Top() + W->Splitter1->Height(), W->PageControl4->Top());
    vt::Shoot("vostrane-debug-pager-dragged");
    // Far down: the panes keep 80. Far up: the output pane keeps 80.
    vt::DragBy(bar, 1000);
    EXPECT_TRUE(vt::WaitUntil([&] { return W->PageControl4->Height() == 80; })) << W->PageControl4->Height();
    vt::DragBy(bar, -1000);
    EXPECT_TRUE(vt::WaitUntil([&] { return W->SynEdit4->Height() == 80; })) << W->SynEdit4->Height();
    EXPECT_GT(W->PageControl4->Height(), 224);

    // F8 twice: line 4, then the program's end; the mark stays on line 4.
    vt::Keys("F8");
    ASSERT_TRUE(vt::WaitUntil([&] { return W->DCMemo1->HighlightedLine() == 3; })) << W->SynEdit1->Text();
    vt::Keys("F8");
    ASSERT_TRUE(vt::WaitUntil([&] {
        return W->SynEdit1->Text().find("Debugged program terminated.") != std::string::npos;
    })) << W->SynEdit1->Text();
    EXPECT_EQ(W->DCMemo1->HighlightedLine(), 3);
    // "Stop" clicked on the main bar: the mark still stays.
    QWidget* stop = MF_Start->ToolButton21->Handle();
    ASSERT_TRUE(vt::WaitUntil([&] { return stop->isEnabled(); }));
    vt::ClickAt(stop, stop->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return RunSlot(k).RunState == rsIdle; }));
    EXPECT_EQ(W->DCMemo1->HighlightedLine(), 3);
    // The user turns to the script and moves the caret: the mark goes.
    W->PageControl1->SetActivePageIndex(1);
    QWidget* editor = W->DCMemo1->Handle();
    vt::ClickAt(editor, QPoint(editor->width() / 2, 8));
    ASSERT_TRUE(vt::WaitUntil([&] { return W->Handle()->isActiveWindow() && W->DCMemo1->HighlightedLine() == -1; }));
    vt::Shoot("vostrane-debug-mark-gone");
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
