// Stop, a second run, closing the window and exit end the processes a script
// started, while it runs or left running after it ended itself, daemons in
// sessions of their own included, whatever name or environment they give
// themselves: they would keep the slot's output files open.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <QTest>
#include <QToolButton>

#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// True while the process exists and is not a zombie.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        if (nl > start) lines.push_back(text.substr(start, nl - start));
    return lines;
}

bool Alive(pid_t pid) {
    std::string stat = vt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    size_t p = stat.rfind(')');
    return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

class LeftOverProcessTest : public vt::PerlAppTest {
public:
    void Exit() { StopApp(); }
};

// Each way a run can leave a process behind, against each way the run ends
// for the user: Stop, a second run in the same window, closing the window,
// and the program's exit.
TEST_F(LeftOverProcessTest, StopRunAgainCloseAndExitEndEveryProcessLeftBehind) {
    struct Leaver {
        const char* what;
        const char* code;   // forks a process that appends its pid to PIDFILE and stays
    };
    const Leaver leavers[] = {
        {"a child in the script's group",
         "my $pid = fork();\n"
         "if ($pid == 0) { sleep 120; exit 0; }\n"
         "open(my $f, '>>', 'PIDFILE'); print $f \"$pid\\n\"; close $f;\n"},
        // A daemon: a session of its own, its parent gone; it says where it is.
        {"a daemon in a session of its own",
         "use POSIX ();\n"
         "if (fork() == 0) {\n"
         "  POSIX::setsid();\n"
         "  if (fork() == 0) {\n"
         "    open(my $f, '>>', 'PIDFILE'); print $f \"$$\\n\"; close $f;\n"
         "    sleep 120; POSIX::_exit(0);\n"
         "  }\n"
         "  POSIX::_exit(0);\n"
         "}\n"
         "for (1 .. 1000) { last if -s 'PIDFILE'; select(undef, undef, undef, 0.01); }\n"},
        // Daemons that hide: a new name written over the arguments and the
        // environment they started with; an emptied environment and another
        // program.
        {"a daemon that sets $0",
         "use POSIX ();\n"
         "if (fork() == 0) {\n"
         "  POSIX::setsid();\n"
         "  if (fork() == 0) {\n"
         "    $0 = 'mydaemon ' . ('x' x 8000);\n"
         "    open(my $f, '>>', 'PIDFILE'); print $f \"$$\\n\"; close $f;\n"
         "    sleep 120; POSIX::_exit(0);\n"
         "  }\n"
         "  POSIX::_exit(0);\n"
         "}\n"
         "for (1 .. 1000) { last if -s 'PIDFILE'; select(undef, undef, undef, 0.01); }\n"},
        {"a daemon that clears its environment",
         "use POSIX ();\n"
         "if (fork() == 0) {\n"
         "  POSIX::setsid();\n"
         "  if (fork() == 0) {\n"
         "    open(my $f, '>>', 'PIDFILE'); print $f \"$$\\n\"; close $f;\n"
         "    %ENV = (); exec '/bin/sleep', '120'; POSIX::_exit(1);\n"
         "  }\n"
         "  POSIX::_exit(0);\n"
         "}\n"
         "for (1 .. 1000) { last if -s 'PIDFILE'; select(undef, undef, undef, 0.01); }\n"},
    };
    struct Ending {
        const char* what;
        std::function<void(LeftOverProcessTest*, int k)> end;
    };
    const Ending endings[] = {
        {"Stop", [](LeftOverProcessTest*, int) { MF_Start->ToolButton21Click(nullptr); }},
        {"a second run", [](LeftOverProcessTest*, int) { MF_Start->ToolButton17Click(nullptr); }},
        {"closing the window", [](LeftOverProcessTest*, int k) { ScriptWindow(k)->Close(); }},
        {"exit", [](LeftOverProcessTest* t, int) { t->Exit(); }},
    };
    int round = 0;
    for (const Leaver& l : leavers) {
        for (const Ending& e : endings) {
            // The script has ended, or still runs when the user ends it.
            for (const bool running : {false, true}) {
                SCOPED_TRACE(std::string(l.what) + ", ended by " + e.what + (running ? " while the script runs" : ""));
                if (!MF_Start) StartApp();
                MF_Start->PerlExe = "/usr/bin/perl";
                const std::string pidFile = Root() + "/left-" + std::to_string(++round);
                std::string code = l.code;
                for (size_t at; (at = code.find("PIDFILE")) != std::string::npos;) code.replace(at, 7, pidFile);
                ASSERT_TRUE(NewScriptWindow("left.pl", "#!/usr/bin/perl\n" + code + "print \"started\\n\";\n" +
                                                           (running ? "sleep 120;\n" : "")));
                const int k = CurrentSlot();
                MF_Start->ToolButton17Click(nullptr);
                if (running) {
                    ASSERT_TRUE(vt::WaitUntil([&] { return !vt::ReadFile(pidFile).empty(); }));
                    ASSERT_EQ(ProcessExitCode(k), STILL_ACTIVE);
                } else {
                    ASSERT_TRUE(WaitForScriptEnd(k));
                }
                const std::string pids = vt::ReadFile(pidFile);
                ASSERT_FALSE(pids.empty()) << "the script left nothing behind";
                const pid_t left = static_cast<pid_t>(std::stol(pids));
                ASSERT_TRUE(Alive(left));
                e.end(this, k);
                vt::WaitUntil([&] { return !Alive(left); });
                EXPECT_FALSE(Alive(left));
                // A second run leaves its own process: the exit ends it.
                if (MF_Start) {
                    if (ScriptSlots[k].InUse && !running) WaitForScriptEnd(k);
                    Exit();
                }
                for (const std::string& line : SplitLines(vt::ReadFile(pidFile))) {
                    const pid_t pid = static_cast<pid_t>(std::stol(line));
                    EXPECT_FALSE(Alive(pid)) << "left by a later run: " << pid;
                    if (Alive(pid)) kill(pid, SIGKILL);
                }
                boxes.clear();
            }
        }
    }
}

// A script that stops its keeper (once, or again and again from a child of
// its own) or kills it, with a child in a session of its own: Stop, a second
// run and the exit still end every process of the run, the keeper included,
// while the script runs or after it ended; "Stop" stays offered until then.
TEST_F(LeftOverProcessTest, StopRunAgainAndExitEndARunThatStoppedOrKilledItsKeeper) {
    struct Attack {
        const char* what;
        const char* code;   // KEEPER is the keeper's id, CHILD the child's
    };
    const Attack attacks[] = {
        {"stops its keeper", "kill 'STOP', $keeper;\n"},
        {"stops its keeper again and again",
         "kill 'STOP', $keeper;\n"
         "if (fork() == 0) { for (1 .. 20000) { kill 'STOP', $keeper; select(undef, undef, undef, 0.005); } "
         "POSIX::_exit(0); }\n"},
        {"kills its keeper", "kill 'KILL', $keeper;\n"},
    };
    struct Ending {
        const char* what;
        std::function<void(LeftOverProcessTest*)> end;
    };
    const Ending endings[] = {
        {"Stop",
         [](LeftOverProcessTest*) {
             QToolButton* stop = static_cast<QToolButton*>(MF_Start->ToolButton21->Handle());
             QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
         }},
        {"a second run", [](LeftOverProcessTest*) { MF_Start->ToolButton17Click(nullptr); }},
        {"exit", [](LeftOverProcessTest* t) { t->Exit(); }},
    };
    // "Stop" as the half-second timer leaves it now.
    auto stopOffered = [] {
        MF_Start->Timer1Timer(nullptr);
        return MF_Start->ToolButton21->Enabled() && MF_Start->StopReset1->Enabled();
    };
    int round = 0;
    for (const Attack& a : attacks) {
        for (const Ending& e : endings) {
            for (const bool running : {true, false}) {
                SCOPED_TRACE(std::string("a script that ") + a.what + ", ended by " + e.what +
                             (running ? " while the script runs" : " after the script ended"));
                if (!MF_Start) StartApp();
                MF_Start->PerlExe = "/usr/bin/perl";
                const std::string pidFile = Root() + "/keeper-" + std::to_string(++round);
                // The keeper is found up the chain of parents by its name. A
                // line "SCRIPT CHILD KEEPER" per run tells the test.
                const std::string code =
                    "use POSIX ();\n"
                    "$| = 1;\n"
                    "my $child = fork();\n"
                    "if ($child == 0) { POSIX::setsid(); sleep 120; POSIX::_exit(0); }\n"
                    "my $keeper = getppid();\n"
                    "my $found = 0;\n"
                    "for (1 .. 8) {\n"
                    "  open(my $c, '<', \"/proc/$keeper/comm\") or last;\n"
                    "  if (<$c> =~ /^vostrane-keeper/) { $found = 1; last }\n"
                    "  open(my $s, '<', \"/proc/$keeper/stat\") or last;\n"
                    "  (my $stat = <$s>) =~ s/.*\\) //;\n"
                    "  $keeper = (split ' ', $stat)[1];\n"
                    "}\n"
                    "open(my $f, '>>', '" +
                    pidFile + "'); print $f \"$$ $child $keeper $found\\n\"; close $f;\n" + a.code +
                    "print \"started\\n\";\n" + (running ? "sleep 120;\n" : "");
                ASSERT_TRUE(NewScriptWindow("keeper.pl", "#!/usr/bin/perl\n" + code));
                const int k = CurrentSlot();
                MF_Start->ToolButton17Click(nullptr);
                ASSERT_TRUE(vt::WaitUntil([&] { return !vt::ReadFile(pidFile).empty(); }));
                const std::vector<std::string> first = SplitLines(vt::ReadFile(pidFile));
                ASSERT_EQ(first.size(), 1u);
                std::vector<pid_t> pids;
                for (size_t at = 0; at < first[0].size();) {
                    size_t used = 0;
                    pids.push_back(static_cast<pid_t>(std::stol(first[0].substr(at), &used)));
                    at += used;
                    while (at < first[0].size() && first[0][at] == ' ') ++at;
                }
                ASSERT_EQ(pids.size(), 4u);
                const pid_t script = pids[0], child = pids[1], keeper = pids[2];
                ASSERT_EQ(pids[3], 1) << "the script did not find its keeper";
                pids.pop_back();
                // The attack has hit: the keeper has stopped or is gone.
                ASSERT_TRUE(vt::WaitUntil([&] {
                    const std::string stat = vt::ReadFile("/proc/" + std::to_string(keeper) + "/stat");
                    const size_t p = stat.rfind(')');
                    return stat.empty() || (p != std::string::npos && stat[p + 2] == 'T');
                }));
                if (!running) {
                    // The script has ended (or, below a stopped keeper, waits
                    // to be collected); its child lives on.
                    ASSERT_TRUE(vt::WaitUntil([&] { return !Alive(script); }));
                }
                ASSERT_TRUE(Alive(child));
                if (running) {
                    EXPECT_EQ(ProcessExitCode(k), STILL_ACTIVE) << "the run is shown as ended";
                }
                EXPECT_TRUE(stopOffered()) << "Stop greyed while the run's processes live";

                e.end(this);
                // Until "Stop" greys, it is offered; once greyed, nothing of
                // the run is left (also after the exit, which waits for it).
                auto gone = [&] { return !Alive(script) && !Alive(child) && !Alive(keeper); };
                if (MF_Start && e.what != std::string("a second run")) {
                    EXPECT_TRUE(vt::WaitUntil([&] {
                        Pump(10);
                        if (stopOffered()) return false;
                        EXPECT_TRUE(gone()) << "Stop greyed while processes of the run live";
                        return true;
                    }));
                }
                EXPECT_TRUE(vt::WaitUntil(gone))
                    << "left: script " << Alive(script) << ", child " << Alive(child) << ", keeper " << Alive(keeper);
                // A second run made a run of its own: the exit ends it.
                if (MF_Start) Exit();
                for (const std::string& line : SplitLines(vt::ReadFile(pidFile))) {
                    for (size_t at = 0, field = 0; at < line.size() && field < 3; ++field) {
                        size_t used = 0;
                        const pid_t pid = static_cast<pid_t>(std::stol(line.substr(at), &used));
                        at += used;
                        while (at < line.size() && line[at] == ' ') ++at;
                        EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(pid); })) << "left by a later run: " << pid;
                        if (Alive(pid)) {
                            kill(pid, SIGCONT);
                            kill(pid, SIGKILL);
                        }
                    }
                }
                boxes.clear();
            }
        }
    }
}

// A script ended and left a child that goes on writing: "Stop" stays offered
// (the half-second timer keeps the button and the menu item enabled), and
// pressing the button ends the child; then "Stop" is greyed.
TEST_F(LeftOverProcessTest, StopStaysOfferedWhileAProcessTheScriptLeftRunsAndEndsIt) {
    const std::string ticks = Root() + "/ticks";
    ASSERT_TRUE(NewScriptWindow("background.pl",
                                "#!/usr/bin/perl\n"
                                "$| = 1;\n"
                                "if (fork() == 0) {\n"
                                "  for my $i (1 .. 3000) { print \"tick $i\\n\"; open(my $f, '>', '" +
                                    ticks +
                                    ".new'); print $f \"$$ $i\"; close $f;\n"
                                    "    rename('" +
                                    ticks + ".new', '" + ticks +
                                    "'); select(undef, undef, undef, 0.05); }\n"
                                    "  exit 0;\n"
                                    "}\n"
                                    "print \"main done\\n\";\n"));
    const int k = CurrentSlot();
    QToolButton* stop = static_cast<QToolButton*>(MF_Start->ToolButton21->Handle());
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForScriptEnd(k));
    // The child's count and id: "PID COUNT".
    auto child = [&] {
        const std::string text = vt::ReadFile(ticks);
        return std::make_pair(text.empty() ? 0L : std::stol(text),
                              text.find(' ') == std::string::npos ? 0L : std::stol(text.substr(text.find(' ') + 1)));
    };
    ASSERT_TRUE(vt::WaitUntil([&] { return child().first > 0; }));
    const pid_t left = static_cast<pid_t>(child().first);
    // Long enough for the timer to have looked more than once since the
    // script's end: the child has gone on for more than a second.
    const long countAtEnd = child().second;
    ASSERT_TRUE(vt::WaitUntil([&] {
        Pump(10);
        return child().second > countAtEnd + 20;
    }));
    ASSERT_NE(ProcessExitCode(k), STILL_ACTIVE);
    EXPECT_TRUE(Alive(left));
    EXPECT_TRUE(stop->isEnabled()) << "Stop greyed while the script's child runs";
    EXPECT_TRUE(MF_Start->StopReset1->Enabled());

    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(left); })) << "the child still runs";
    EXPECT_TRUE(vt::WaitUntil([&] {
        Pump(10);
        return !stop->isEnabled() && !MF_Start->StopReset1->Enabled();
    })) << "Stop still offered with nothing left to end";
    EXPECT_TRUE(ErrorCodes().empty());
    StopApp();
}

}   // namespace
