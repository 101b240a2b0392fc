// "Stop" as a user meets it, on a desktop with a window manager, with real
// keys and clicks (xdotool), the half-second timer held: F9 in a script window and a click on "Stop" as
// soon as the run has started end the run; with two windows whose scripts
// kill their keepers and leave daemons in sessions of their own, a click into
// one window and at once on "Stop" ends every process of that window's run
// and none of the other's, and the other window, clicked into next, offers
// "Stop" at once. A click on a greyed button fails the test. Runs through
// scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "platform/win/Process.h"
#include "run/ProcessTable.h"
#include "run/RunSlots.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/RunProcesses.h"
#include "support/Screen.h"
#include "support/UserInput.h"

namespace {

using vt::Alive;
using vt::Known;
using vt::ParentOf;
using vt::StartOf;

// The numbers of a file, one a line, known by their starts.
std::vector<Known> KnownIn(const std::string& path) {
    std::vector<Known> known;
    const std::string text = vt::ReadFile(path);
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        const pid_t pid = static_cast<pid_t>(std::stol(text.substr(at, nl - at)));
        known.push_back({pid, StartOf(pid)});
    }
    return known;
}

// A script that writes its id into PIDFILE, leaves kDaemons daemons in
// sessions of their own (each writes its id there too), kills its keeper
// and sleeps.
constexpr int kDaemons = 10;
std::string DaemonScript(const std::string& pidFile) {
    return std::string("#!/usr/bin/perl\nuse POSIX ();\n") + vt::kFindKeeper + "open(my $f, '>>', '" + pidFile +
           "'); print $f \"$$\\n\"; close $f;\n" + vt::Daemons(pidFile, kDaemons, "0") +
           "kill 'KILL', $keeper;\nsleep 120;\n";
}

class StopScreenshot : public vt::ScreenAppTest {
protected:
    void SetUp() override {
        vt::ScreenAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MF_Start->PerlExe = "/usr/bin/perl";
    }

    void TearDown() override {
        for (const Known& p : started)
            if (Alive(p)) kill(p.pid, SIGKILL);
        vt::ScreenAppTest::TearDown();
    }

    // A new window holding the script, its editor with the keyboard.
    TMF_CodSlot* Open(const std::string& name, const std::string& text) {
        TMF_CodSlot* w = OpenWithKeyboard(text, name);
        // The half-second timer that also offers "Stop" (a new window starts
        // it) is held: what the user meets here is the command state
        // following the runs and the windows themselves, not a tick that
        // happened to come in between.
        MF_Start->Timer1->SetEnabled(false);
        return w;
    }

    // The user clicks into a place of the window's page that no other
    // window covers: the window becomes the current one.
    void ClickInto(TMF_CodSlot* w) {
        QWidget* page = w->PageControl1->Handle();
        QPoint at(-1, -1);
        for (int y = page->height() - 10; y > 10 && at.x() < 0; y -= 20)
            for (int x = 10; x < page->width() - 10 && at.x() < 0; x += 20) {
                QWidget* there = QApplication::widgetAt(page->mapToGlobal(QPoint(x, y)));
                if (there && there->window() == page->window()) at = QPoint(x, y);
            }
        ASSERT_GE(at.x(), 0) << "the window is covered whole";
        vt::ClickAt(page, at);
        ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow() && CurrentSlot() == w->SlotNumber; }));
    }

    // F9 in the window: its script runs. Returns once the start is made.
    void RunWithF9(TMF_CodSlot* w) {
        vt::Keys("F9");
        ASSERT_TRUE(vt::WaitUntil([w] { return RunSlot(w->SlotNumber).RunState == rsRunning; }));
    }

    std::vector<Known> started;
};

TEST_F(StopScreenshot, StopIsOfferedAsSoonAsTheRunStartsAndInTheWindowMadeCurrent) {
    // F9, then "Stop" at once.
    TMF_CodSlot* single = Open("endless.pl", "#!/usr/bin/perl\nsleep 120;\n");
    RunWithF9(single);
    ASSERT_TRUE(vt::UserClick(MF_Start->ToolButton21)) << "Stop greyed right after the start";
    HANDLE process = RunSlot(single->SlotNumber).ProcessInfo.hProcess;
    EXPECT_TRUE(vt::WaitUntil([&] { return !Platform::RunLives(process); })) << "the run outlived Stop";
    EXPECT_EQ(ProcessExitCode(single->SlotNumber), 0u);
    EXPECT_TRUE(vt::WaitUntil([] { return !MF_Start->ToolButton21->Enabled(); }));

    // Two windows whose runs kill their keepers and leave daemons.
    const std::string files[2] = {Root() + "/first", Root() + "/second"};
    TMF_CodSlot* windows[2] = {Open("first.pl", DaemonScript(files[0])), Open("second.pl", DaemonScript(files[1]))};
    // The user moves the second window aside, so that both can be clicked.
    windows[1]->SetLeft(windows[0]->Left() + 240);
    windows[1]->SetTop(windows[0]->Top() + 160);
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(windows[1]->Handle()->window()); }));
    std::vector<Known> runs[2];
    for (int r = 0; r < 2; ++r) {
        ClickInto(windows[r]);
        RunWithF9(windows[r]);
    }
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(vt::WaitUntil([&] { return KnownIn(files[r]).size() == kDaemons + 1; }));
        runs[r] = KnownIn(files[r]);
        started.insert(started.end(), runs[r].begin(), runs[r].end());
    }
    // The keepers are gone: every process of both runs is the program's now.
    ASSERT_TRUE(vt::WaitUntil([&] {
        for (const std::vector<Known>& run : runs)
            for (const Known& p : run)
                if (ParentOf(p.pid) != getpid()) return false;
        return true;
    }));

    ClickInto(windows[0]);
    ASSERT_TRUE(vt::UserClick(MF_Start->ToolButton21)) << "Stop greyed in a window whose run lives";
    for (const Known& p : runs[0]) EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(p); })) << "left: " << p.pid;
    int others = 0;
    for (const Known& p : runs[1]) others += Alive(p) ? 1 : 0;
    EXPECT_EQ(others, kDaemons + 1) << "the second window's run lost processes";
    EXPECT_TRUE(vt::WaitUntil([] { return !MF_Start->ToolButton21->Enabled(); })) << "Stop offered for an ended run";
    vt::Shoot("vostrane-stop-first-window");

    ClickInto(windows[1]);
    ASSERT_TRUE(vt::UserClick(MF_Start->ToolButton21)) << "Stop greyed in a window whose run lives";
    for (const Known& p : runs[1]) EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(p); })) << "left: " << p.pid;
    EXPECT_TRUE(vt::WaitUntil([] { return !MF_Start->ToolButton21->Enabled(); })) << "Stop offered for an ended run";
    vt::Shoot("vostrane-stop-second-window");
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
