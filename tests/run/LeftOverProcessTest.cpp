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

}   // namespace
