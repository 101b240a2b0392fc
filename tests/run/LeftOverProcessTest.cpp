// Stop, a second run, closing the window and exit end the processes a script
// started, while it runs or left running after it ended itself, daemons in
// sessions of their own included, whatever name or environment they give
// themselves: they would keep the slot's output files open.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/core/SyscallFaults.h"
#include "run/ProcessTable.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/LoopTurns.h"
#include "support/RunProcesses.h"
#include "support/UserInput.h"

namespace {

using vt::Alive;
using vt::Known;
using vt::ParentOf;
using vt::StartOf;

// The lines of a text, empty ones left out.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        if (nl > start) lines.push_back(text.substr(start, nl - start));
    return lines;
}

class LeftOverProcessTest : public vt::PerlAppTest {
public:
    void Exit() { StopApp(); }
    void TearDown() override {
        Sys::ResetFaults();
        vt::PerlAppTest::TearDown();
    }
};

// The numbers of a file, one a line.
std::vector<pid_t> PidsIn(const std::string& path) {
    std::vector<pid_t> pids;
    for (const std::string& line : SplitLines(vt::ReadFile(path))) pids.push_back(static_cast<pid_t>(std::stol(line)));
    return pids;
}

// The process's group in the unified hierarchy ("0::PATH"); empty when gone.
std::string GroupOf(pid_t pid) {
    const std::string text = vt::ReadFile("/proc/" + std::to_string(pid) + "/cgroup");
    const size_t at = text.find("0::");
    if (at == std::string::npos) return std::string();
    return text.substr(at + 3, text.find('\n', at) - at - 3);
}

std::vector<Known> Know(const std::vector<pid_t>& pids) {
    std::vector<Known> known;
    for (pid_t pid : pids) known.push_back({pid, StartOf(pid)});
    return known;
}

// Where the unified hierarchy is mounted; empty when it is not.
std::string UnifiedMount() {
    for (const std::string& line : SplitLines(vt::ReadFile("/proc/self/mountinfo"))) {
        if (line.find(" - cgroup2 ") == std::string::npos) continue;
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT ...
        std::vector<std::string> fields;
        for (size_t at = 0; at < line.size() && fields.size() < 5;) {
            size_t blank = line.find(' ', at);
            if (blank == std::string::npos) blank = line.size();
            fields.push_back(line.substr(at, blank - at));
            at = blank + 1;
        }
        if (fields.size() == 5 && fields[3] == "/") return fields[4];
    }
    return std::string();
}

// The folder of a group of the unified hierarchy, by its path there.
std::string GroupFolder(const std::string& path) { return UnifiedMount() + (path == "/" ? "" : path); }

// Whether the program may make control groups below its own here.
bool GroupsCanBeMade() {
    if (UnifiedMount().empty()) return false;
    const std::string folder = GroupFolder(GroupOf(getpid()));
    const std::string probe = folder + "/vostrane-test-probe-" + std::to_string(getpid());
    if (mkdir(probe.c_str(), 0755) != 0) return false;
    rmdir(probe.c_str());
    return true;
}

// The ways the program knows a run's processes: a control group of the
// run's own where the system lets it make one (here it may), and else the
// run's mark (the group refused by a failing mkdir).
struct Knowing {
    const char* what;
    bool group;
};
const Knowing kKnowings[] = {{"a control group of its own", true}, {"the run's mark", false}};

void UseKnowing(const Knowing& k) {
    Sys::ResetFaults();
    if (!k.group) Sys::Fail(Sys::Call::mkdir, {.error = EACCES, .subject = "vostrane-run-"});
}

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

// Two windows whose scripts each kill their keeper and leave daemons in
// sessions of their own: Stop in one window ends every process of its run
// and none of the other's; a program that comes to the program as the
// desktop's opener's do is neither's, and is collected once it ends.
TEST_F(LeftOverProcessTest, TwoRunsWithoutKeepersEachEndOnlyTheirOwnProcesses) {
    constexpr int kDaemons = 30;
    for (const Knowing& knowing : kKnowings) {
        SCOPED_TRACE(knowing.what);
        UseKnowing(knowing);
        if (!MF_Start) StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
        struct Run {
            int slot = -1;
            std::string pidFile, scriptFile;
            std::vector<Known> pids;   // the script, then its daemons
        } runs[2];
        for (int r = 0; r < 2; ++r) {
            Run& run = runs[r];
            run.pidFile = Root() + "/daemons-" + std::to_string(r) + "-" + (knowing.group ? "g" : "m");
            run.scriptFile = run.pidFile + ".script";
            const std::string code = std::string("use POSIX ();\n$| = 1;\n") + vt::kFindKeeper + "open(my $f, '>', '" +
                                     run.scriptFile + "'); print $f \"$$\\n\"; close $f;\n" +
                                     vt::Daemons(run.pidFile, kDaemons, "0") + "kill 'KILL', $keeper;\nsleep 120;\n";
            ASSERT_TRUE(NewScriptWindow("two-" + std::to_string(r) + ".pl", "#!/usr/bin/perl\n" + code));
            run.slot = CurrentSlot();
            MF_Start->ToolButton17Click(nullptr);
            // "Stop" is offered as the run starts, not at the timer's next tick.
            EXPECT_TRUE(MF_Start->ToolButton21->Enabled() && MF_Start->StopReset1->Enabled())
                << "Stop greyed right after the start";
        }
        for (Run& run : runs) {
            ASSERT_TRUE(vt::WaitUntil([&] {
                return PidsIn(run.pidFile).size() == static_cast<size_t>(kDaemons) && !PidsIn(run.scriptFile).empty();
            }));
            std::vector<pid_t> pids = PidsIn(run.scriptFile);
            for (pid_t pid : PidsIn(run.pidFile)) pids.push_back(pid);
            run.pids = Know(pids);
        }
        // The keepers are gone: every daemon is the program's now.
        ASSERT_TRUE(vt::WaitUntil([&] {
            for (const Run& run : runs)
                for (const Known& p : run.pids)
                    if (ParentOf(p.pid) != getpid()) return false;
            return true;
        }));
        // The program holds several threads (the toolkit's, the runs'
        // reapers): whichever of them the orphans came to, they are found.
        const std::string status = vt::ReadFile("/proc/self/status");
        EXPECT_GE(std::atoi(status.c_str() + status.find("\nThreads:") + 9), 4) << status;
        const std::string group0 = GroupOf(runs[0].pids[0].pid);
        const std::string group1 = GroupOf(runs[1].pids[0].pid);
        const bool grouped = knowing.group && GroupsCanBeMade();
        if (knowing.group && !grouped) std::printf("no control group can be made here: the runs carry marks\n");
        if (grouped) {
            EXPECT_NE(group0.find("/vostrane-run-"), std::string::npos) << group0;
            EXPECT_NE(group0, group1);
        } else {
            EXPECT_EQ(group0, GroupOf(getpid()));
        }
        const pid_t openedId = vt::StartLikeTheOpener("120");
        ASSERT_GT(openedId, 0);
        const Known opened{openedId, StartOf(openedId)};

        // Stop in the first window, clicked as soon as it is the current
        // one: a click on a greyed button fails.
        SetCurrentWindow(runs[0].slot);
        ASSERT_EQ(CurrentSlot(), runs[0].slot);
        QToolButton* stop = static_cast<QToolButton*>(MF_Start->ToolButton21->Handle());
        EXPECT_TRUE(vt::UserClick(MF_Start->ToolButton21)) << "Stop not offered while the run lives";
        for (const Known& p : runs[0].pids) EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(p); })) << "left: " << p.pid;
        if (grouped) {
            const std::string folder = GroupFolder(group0);
            EXPECT_TRUE(vt::WaitUntil([&] { return !std::filesystem::exists(folder); })) << folder;
        }
        int others = 0;
        for (const Known& p : runs[1].pids) others += Alive(p) ? 1 : 0;
        EXPECT_EQ(others, kDaemons + 1) << "the second window's run lost processes";
        EXPECT_TRUE(Alive(opened)) << "the opener's program was ended with a run";

        // The first window's run has gone: Stop is greyed there. The second
        // window offers it as soon as it is the current one again.
        EXPECT_TRUE(vt::WaitUntil([&] { return !stop->isEnabled(); })) << "Stop still offered for an ended run";
        SetCurrentWindow(runs[1].slot);
        ASSERT_EQ(CurrentSlot(), runs[1].slot);
        EXPECT_TRUE(vt::UserClick(MF_Start->ToolButton21)) << "Stop not offered while the run lives";
        for (const Known& p : runs[1].pids)
            EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(p); }))
                << "left: " << p.pid << " in " << GroupOf(p.pid) << " below " << ParentOf(p.pid) << " (the run's "
                << group1 << "), " << vt::ReadFile("/proc/" + std::to_string(p.pid) + "/stat").substr(0, 40)
                << ", the run lives: " << Platform::RunLives(RunSlot(runs[1].slot).ProcessInfo.hProcess)
                << ", boxes: " << ErrorCodes().size();
        EXPECT_TRUE(Alive(opened)) << "the opener's program was ended with a run";
        // It ends by itself: the program collects it.
        kill(opened.pid, SIGKILL);
        EXPECT_TRUE(vt::WaitUntil([&] { return StartOf(opened.pid) != opened.start; }))
            << "the opener's program left as a zombie";
        Exit();
    }
}

// A script whose helper kills the keeper at some moment while the script
// starts daemons in sessions of their own: whenever the keeper dies, Stop
// ends every process of the run.
TEST_F(LeftOverProcessTest, StopEndsEveryProcessWheneverTheKeeperIsKilled) {
    constexpr int kDaemons = 12;
    const char* delays[] = {"0", "0.001", "0.003", "0.006", "0.01", "0.02", "0.035", "0.05"};
    int round = 0;
    for (const Knowing& knowing : kKnowings) {
        UseKnowing(knowing);
        if (!MF_Start) StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
        for (const char* delay : delays) {
            SCOPED_TRACE(std::string(knowing.what) + ", the keeper killed after " + delay + " s");
            const std::string pidFile = Root() + "/moment-" + std::to_string(++round);
            const std::string code = std::string("use POSIX ();\n$| = 1;\n") + vt::kFindKeeper + "open(my $f, '>>', '" +
                                     pidFile + "'); print $f \"$$\\n\"; close $f;\n" +
                                     "if (fork() == 0) { select(undef, undef, undef, " + delay +
                                     "); kill 'KILL', $keeper; POSIX::_exit(0); }\n" +
                                     vt::Daemons(pidFile, kDaemons, "0.003") + "kill 'KILL', $keeper;\nsleep 120;\n";
            ASSERT_TRUE(NewScriptWindow("moment.pl", "#!/usr/bin/perl\n" + code));
            const int k = CurrentSlot();
            MF_Start->ToolButton17Click(nullptr);
            ASSERT_TRUE(vt::WaitUntil([&] { return PidsIn(pidFile).size() == static_cast<size_t>(kDaemons + 1); }));
            const std::vector<Known> pids = Know(PidsIn(pidFile));
            EXPECT_EQ(ProcessExitCode(k), STILL_ACTIVE) << "the run is shown as ended";
            MF_Start->ToolButton21Click(nullptr);
            for (const Known& p : pids) {
                EXPECT_TRUE(vt::WaitUntil([&] { return !Alive(p); })) << "left: " << p.pid;
                if (Alive(p)) kill(p.pid, SIGKILL);
            }
            EXPECT_TRUE(vt::WaitUntil([&] {
                Pump(10);
                MF_Start->Timer1Timer(nullptr);
                return !MF_Start->ToolButton21->Enabled();
            })) << "Stop still offered";
            ScriptWindow(k)->Close();
            Pump();
        }
        Exit();
    }
}

// The exit waits for a run it cannot end (a tracer holds the script's end:
// a debugger attached from outside) at most ten seconds, and the windows go
// on answering meanwhile: the event loop runs throughout.
TEST_F(LeftOverProcessTest, TheExitWaitsBoundedWhileTheWindowsAnswer) {
    const std::string pidFile = Root() + "/traced";
    ASSERT_TRUE(NewScriptWindow("traced.pl", "#!/usr/bin/perl\nopen(my $f, '>', '" + pidFile +
                                                 "'); print $f \"$$\\n\"; close $f;\nsleep 120;\n"));
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(vt::WaitUntil([&] { return !PidsIn(pidFile).empty(); }));
    const pid_t script = PidsIn(pidFile)[0];
    const unsigned long long scriptStart = StartOf(script);
    // The tracer: the script's end is told to it alone until it goes.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t tracer = fork();
    if (tracer == 0) {
        const char said = ptrace(PTRACE_SEIZE, script, nullptr, nullptr) == 0 ? 'y' : 'n';
        ssize_t ignored = write(ready[1], &said, 1);
        (void)ignored;
        pause();
        _exit(0);
    }
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);
    close(ready[1]);
    if (said != 'y') {
        kill(tracer, SIGKILL);
        waitpid(tracer, nullptr, 0);
        GTEST_SKIP() << "the system lets no process trace the script here";
    }
    // A timer of the program notes each turn of the event loop.
    using Clock = vt::LoopTurns::Clock;
    vt::LoopTurns loop;
    const auto began = Clock::now();
    Exit();
    const auto ended = Clock::now();
    loop.Stop();
    const std::vector<Clock::time_point>& turns = loop.Turns();
    kill(tracer, SIGKILL);
    waitpid(tracer, nullptr, 0);
    // The exit ended: not at once (it waited for the run), and within its bound.
    EXPECT_GE(ended - began, std::chrono::seconds(5));
    EXPECT_LT(ended - began, std::chrono::seconds(25));
    // Throughout the wait the loop turned: no gap of two seconds between
    // turns (before, the exit held the loop for the whole wait), and turns
    // came for at least five seconds of it. (What the exit does before it
    // waits is not counted: on a loaded machine that alone may take seconds.)
    ASSERT_FALSE(turns.empty()) << "the event loop stood still during the exit";
    EXPECT_LT(loop.LongestGap(), std::chrono::seconds(2)) << "the event loop stood still during the exit";
    EXPECT_GE(turns.back() - turns.front(), std::chrono::seconds(5)) << "the event loop stood still during the exit";
    // Once the tracer is gone the script's end reaches the program.
    EXPECT_TRUE(vt::WaitUntil([&] { return StartOf(script) != scriptStart; }));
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
