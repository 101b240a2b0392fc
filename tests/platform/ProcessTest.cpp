// Child processes and pipes: the command line's quoting, what a child
// receives, exit codes, termination of a whole group, request bodies larger
// than a pipe, and starts that fail.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <QTimer>

#include "ChildFixture.h"
#include "platform/core/SyscallFaults.h"
#include "platform/win/ProcessTree.h"
#include "platform/win/StartGate.h"
#include "support/RunProcesses.h"

namespace {

using vt::ChildTest;

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
    const SplitCase cases[] = {
        // The system's own lines: they begin with a blank, so the program is empty.
        {" -w /tmp/x/temp1.cgi", {"", "-w", "/tmp/x/temp1.cgi"}},
        {" -d /s/temp10.cgi \"/in put/a.txt\" \"/in/b c.txt\"",
         {"", "-d", "/s/temp10.cgi", "/in put/a.txt", "/in/b c.txt"}},
        {"", {}},
        {"   ", {""}},
        // The program: up to the first blank, or quoted up to the next mark, backslashes as they are.
        {"perl -e 1", {"perl", "-e", "1"}},
        {"\"/usr/my bin/perl\" -x", {"/usr/my bin/perl", "-x"}},
        {"\"C:\\Perl\\bin\\\" -x", {"C:\\Perl\\bin\\", "-x"}},
        {"a\\\"b c", {"a\\\"b", "c"}},
        // Blanks and tabs separate; runs of them count once.
        {"p  a\t\tb  ", {"p", "a", "b"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p \"\" x", {"p", "", "x"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        // Backslashes: literal unless they come before a mark.
        {"p a\\\\b \\\\server\\share", {"p", "a\\\\b", "\\\\server\\share"}},
        {"p a\\\"b", {"p", "a\"b"}},   // 1 backslash + mark: a literal mark
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},   // 2 + mark: one backslash, the mark quotes
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},   // 3 + mark: one backslash and a literal mark
        {"p \"dir\\\\\" next", {"p", "dir\\", "next"}},
        // Two marks inside a quoted part: a literal mark, and the part ends.
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p \"a\"\"b c\"", {"p", "a\"b", "c"}},
        {"p \"\"\"\"", {"p", "\""}},
        // A path with blanks and marks, quoted as a caller must.
        {" -w \"/home/u/My Files/say \\\"hi\\\".cgi\" 'x y'",
         {"", "-w", "/home/u/My Files/say \"hi\".cgi", "'x", "y'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Platform::SplitCommandLine(c.line), c.args) << "line: [" << c.line << "]";
}

TEST_F(ChildTest, ArgumentsAndEnvironmentReachPerlWithoutAShell) {
    mkdir((Root() + "/my \"dir\"").c_str(), 0700);
    Script("my \"dir\"/args.pl",
           "open my $f, '>', $ENV{VOSTRANE_ARGS_OUT} or die;\n"
           "print $f map({ \"[$_]\\n\" } @ARGV), \"ENV[$ENV{VOSTRANE_CHILD_VALUE}]\\n\";\n"
           "close $f; exit 7;\n");
    ASSERT_TRUE(SetEnvironmentVariableA("VOSTRANE_ARGS_OUT", Root() + "/args.txt"));
    ASSERT_TRUE(SetEnvironmentVariableA("VOSTRANE_CHILD_VALUE", "a b=c \"d\""));
    std::string quoted = Root() + "/my \\\"dir\\\"/args.pl";
    PROCESS_INFORMATION pi =
        StartPerl(" -w \"" + quoted + "\" plain \"two words\" say\\\"hi\\\" $HOME * ;echo `id` 'q'");
    EXPECT_EQ(WaitExit(pi), 7u);
    EXPECT_EQ(vt::ReadFile(Root() + "/args.txt"),
              "[plain]\n[two words]\n[say\"hi\"]\n[$HOME]\n[*]\n[;echo]\n[`id`]\n['q']\nENV[a b=c \"d\"]\n");
    EXPECT_GT(pi.dwProcessId, 0u);
}

TEST_F(ChildTest, ExitCodesAfterTheEnd) {
    const std::pair<const char*, DWORD> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill 'KILL', $$", 128 + 9},
        {"kill 'TERM', $$; sleep 5", 128 + 15},
    };
    for (const auto& [code, expected] : cases) {
        PROCESS_INFORMATION pi = StartPerl(" -e \"" + std::string(code) + "\"");
        EXPECT_EQ(WaitExit(pi), expected) << code;
        // The code stays readable after the end.
        EXPECT_EQ(ExitCode(pi), expected) << code;
    }
}

TEST_F(ChildTest, StillActiveWhileReadingUntilTheWriteEndCloses) {
    std::string script = Script("readall.pl",
                                "my @lines;\n"
                                "while (<STDIN>) { push @lines, $_; if (@lines == 2) { open my $t, '>', 'two.txt'; "
                                "close $t } }\n"
                                "open my $f, '>', 'got.txt'; print $f scalar(@lines), ':', @lines; close $f;\n");
    HANDLE rd = nullptr, wr = nullptr;
    ASSERT_TRUE(CreatePipe(&rd, &wr, nullptr, 0));
    handles.push_back(rd);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(wr, "one\r\ntwo\r\n", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    PROCESS_INFORMATION pi = StartPerl(" " + script, rd);
    // The script has read both lines and waits for the end of its input:
    // the program still holds the write end.
    ASSERT_TRUE(WaitFor([&] { return access((Root() + "/two.txt").c_str(), F_OK) == 0; }));
    EXPECT_EQ(ExitCode(pi), STILL_ACTIVE);
    // A later line goes in too; closing the write end ends the input.
    ASSERT_TRUE(::WriteFile(wr, "three\r\n", 7, &written, nullptr));
    ASSERT_TRUE(CloseHandle(wr));
    EXPECT_FALSE(CloseHandle(wr));
    EXPECT_FALSE(::WriteFile(wr, "x", 1, &written, nullptr));
    EXPECT_EQ(WaitExit(pi), 0u);
    EXPECT_EQ(vt::ReadFile(Root() + "/got.txt"), "3:one\r\ntwo\r\nthree\r\n");
}

TEST_F(ChildTest, LargeBodyGoesInWhileTheEventLoopRuns) {
    // A request body sixteen times what a pipe holds, written before the
    // child exists, as a POST start does; the write end stays open and the
    // script reads CONTENT_LENGTH bytes. It waits for a file that only a
    // timer of this event loop makes, so the body can only arrive whole if
    // writing it blocked nothing.
    std::string body(1 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    std::string script =
        Script("post.pl",
               "binmode STDIN; sleep 1 until -e 'go.txt';\n"
               "my ($buf, $n) = ('', 0);\n"
               "while ($n < $ENV{CONTENT_LENGTH}) {\n"
               "  my $r = read(STDIN, $buf, $ENV{CONTENT_LENGTH} - $n, $n); last unless $r; $n += $r;\n"
               "}\n"
               "open my $f, '>', 'body.bin'; binmode $f; print $f $buf; close $f;\n");
    ASSERT_TRUE(SetEnvironmentVariableA("CONTENT_LENGTH", std::to_string(body.size())));
    HANDLE rd = nullptr, wr = nullptr;
    ASSERT_TRUE(CreatePipe(&rd, &wr, nullptr, 0));
    handles.push_back(rd);
    handles.push_back(wr);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(wr, body.data(), static_cast<DWORD>(body.size()), &written, nullptr));
    EXPECT_EQ(written, body.size());
    PROCESS_INFORMATION pi = StartPerl(" " + script, rd);
    bool timerRan = false;
    QTimer::singleShot(50, [&] {
        timerRan = true;
        vt::WriteFile(Root() + "/go.txt", "");
    });
    EXPECT_EQ(WaitExit(pi), 0u);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(vt::ReadFile(Root() + "/body.bin") == body) << "the body did not arrive whole";
}

std::set<std::string> OpenDescriptors(long pid) {
    std::set<std::string> fds;
    DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!d) return fds;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') fds.insert(e->d_name);
    closedir(d);
    return fds;
}

TEST_F(ChildTest, ChildGetsOnlyItsOwnStandardHandles) {
    // Slot A's script reads to the end of its input; slot B's child starts
    // while A's write end is open. Were A's write end passed on to B, A
    // would never see the end.
    std::string script = Script("drain.pl", "my @all = <STDIN>; exit scalar(@all);\n");
    HANDLE rdA = nullptr, wrA = nullptr, rdB = nullptr, wrB = nullptr;
    ASSERT_TRUE(CreatePipe(&rdA, &wrA, nullptr, 0));
    ASSERT_TRUE(CreatePipe(&rdB, &wrB, nullptr, 0));
    handles.insert(handles.end(), {rdA, rdB, wrB});
    PROCESS_INFORMATION a = StartPerl(" " + script, rdA);
    PROCESS_INFORMATION b = StartPerl(" -e \"sleep 100\"", rdB);
    ASSERT_TRUE(WaitFor([&] { return OpenDescriptors(b.dwProcessId).size() == 3; }))
        << "the child holds more than its three standard descriptors";
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(wrA, "x\ny\n", 4, &written, nullptr));
    ASSERT_TRUE(CloseHandle(wrA));
    EXPECT_EQ(WaitExit(a), 2u);
    EXPECT_EQ(ExitCode(b), STILL_ACTIVE);
}

TEST_F(ChildTest, TerminateEndsTheProcessGroupAndSetsTheCode) {
    std::string script = Script("family.pl",
                                "my $kid = fork;\n"
                                "if (!$kid) { sleep 100; exit 0 }\n"
                                "open my $f, '>', 'kid.txt'; print $f $kid; close $f;\n"
                                "sleep 100;\n");
    PROCESS_INFORMATION parent = StartPerl(" " + script);
    PROCESS_INFORMATION sleeper = StartPerl(" -e \"sleep 100\"");
    ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(Root() + "/kid.txt").empty(); }));
    long kid = std::atol(vt::ReadFile(Root() + "/kid.txt").c_str());
    ASSERT_GT(kid, 0);
    EXPECT_EQ(ExitCode(parent), STILL_ACTIVE);
    EXPECT_EQ(ExitCode(sleeper), STILL_ACTIVE);

    EXPECT_TRUE(TerminateProcess(sleeper.hProcess, 0));
    EXPECT_EQ(ExitCode(sleeper), 0u);
    EXPECT_TRUE(TerminateProcess(parent.hProcess, 42));
    EXPECT_EQ(ExitCode(parent), 42u);
    EXPECT_TRUE(WaitFor([&] { return vt::ProcessGone(parent.dwProcessId) && vt::ProcessGone(kid); }))
        << "the script or the child it forked still runs";
    EXPECT_TRUE(WaitFor([&] { return vt::ProcessGone(sleeper.dwProcessId); }));
    EXPECT_EQ(ExitCode(parent), 42u);

    // An ended process cannot be terminated again; a closed handle is refused.
    EXPECT_FALSE(TerminateProcess(parent.hProcess, 1));
    EXPECT_EQ(ExitCode(parent), 42u);
    ASSERT_TRUE(CloseHandle(sleeper.hProcess));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(sleeper.hProcess, &code));
    EXPECT_FALSE(TerminateProcess(sleeper.hProcess, 0));
    processes.pop_back();
    CloseHandle(sleeper.hThread);
}

// Processes a script started that left its group and its parent, named
// themselves anew over their arguments and environment, or emptied their
// environment and ran another program: they end with the run, whether it is
// terminated while it runs or its leftovers are ended after its end. A
// process of another run is not touched, and nothing of an ended run stays.
TEST_F(ChildTest, DaemonsEndWithTheirRunWhateverTheyDoToTheirNameAndEnvironment) {
    // Each leaves a process that writes its pid into PIDFILE and sleeps.
    struct Leaver {
        const char* what;
        const char* code;
    };
    const Leaver leavers[] = {
        {"a child in the script's group", "if (fork() == 0) { say_pid(); sleep 120; exit 0 }\n"},
        {"a daemon (double fork, new session) that sets $0 over its environment",
         "if (fork() == 0) { POSIX::setsid(); if (fork() == 0) { $0 = 'mydaemon ' . ('x' x 8000);\n"
         "  say_pid(); sleep 120; POSIX::_exit(0) } POSIX::_exit(0) }\n"},
        {"a daemon that empties its environment and runs another program",
         "if (fork() == 0) { POSIX::setsid(); if (fork() == 0) { %ENV = (); say_pid();\n"
         "  exec '/bin/sleep', '120'; POSIX::_exit(1) } POSIX::_exit(0) }\n"},
        {"a grandchild whose parent ended, in the script's group",
         "if (fork() == 0) { if (fork() == 0) { say_pid(); sleep 120; exit 0 } POSIX::_exit(0) }\n"},
    };
    // Another run's process stays.
    PROCESS_INFORMATION other = StartPerl(" -e \"sleep 120\"");
    int round = 0;
    for (const Leaver& l : leavers) {
        for (const bool whileRunning : {true, false}) {
            SCOPED_TRACE(std::string(l.what) + (whileRunning ? ", terminated while it runs" : ", after its end"));
            const std::string pidFile = Root() + "/pid-" + std::to_string(++round);
            std::string code = std::string(
                                   "use POSIX ();\n"
                                   "sub say_pid { open my $f, '>', 'PIDFILE.new' or die;\n"
                                   "  print $f \"$$\\n\"; close $f; rename 'PIDFILE.new', 'PIDFILE' }\n") +
                               l.code +
                               "for (1 .. 3000) { last if -s 'PIDFILE'; select(undef, undef, undef, 0.01) }\n" +
                               (whileRunning ? "sleep 120;\n" : "");
            for (size_t at; (at = code.find("PIDFILE")) != std::string::npos;) code.replace(at, 7, pidFile);
            PROCESS_INFORMATION run = StartPerl(" " + Script("leave.pl", code));
            ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(pidFile).empty(); })) << "nothing was left";
            const long left = std::atol(vt::ReadFile(pidFile).c_str());
            ASSERT_GT(left, 0);
            ASSERT_FALSE(vt::ProcessGone(left));
            if (whileRunning) {
                EXPECT_EQ(ExitCode(run), STILL_ACTIVE);
                EXPECT_TRUE(TerminateProcess(run.hProcess, 0));
            } else {
                EXPECT_EQ(WaitExit(run), 0u);
                EXPECT_FALSE(vt::ProcessGone(left)) << "the run's end alone ends nothing it left";
                EXPECT_TRUE(Platform::EndProcessGroup(run.hProcess));
            }
            EXPECT_TRUE(WaitFor([&] { return vt::ProcessGone(left); })) << "left running: " << left;
            // Once nothing of the run is left, there is nothing more to end.
            EXPECT_TRUE(WaitFor([&] { return !Platform::EndProcessGroup(run.hProcess); }));
            EXPECT_EQ(ExitCode(other), STILL_ACTIVE) << "another run was ended too";
        }
    }
}

// Ending a run is the keeper's work: the program lists none of the
// machine's processes and reads none of their files for it (with several
// hundred processes running that held the window for a second), so a run
// ends even where /proc cannot be read by the program.
TEST_F(ChildTest, EndingARunReadsNothingOfTheMachinesProcesses) {
    const std::string pidFile = Root() + "/pids";
    const std::string script = Script("family.pl",
                                      "use POSIX ();\n"
                                      "if (fork() == 0) { POSIX::setsid(); if (fork() == 0) {\n"
                                      "  open my $f, '>>', '" +
                                          pidFile +
                                          "'; print $f \"$$\\n\"; close $f; sleep 120 } POSIX::_exit(0) }\n"
                                          "sleep 120;\n");
    for (const bool whileRunning : {true, false}) {
        SCOPED_TRACE(whileRunning ? "terminated while it runs" : "what it left after its end");
        std::remove(pidFile.c_str());
        PROCESS_INFORMATION run = StartPerl(" " + script);
        ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(pidFile).empty(); }));
        const long left = std::atol(vt::ReadFile(pidFile).c_str());
        if (!whileRunning) {
            kill(static_cast<pid_t>(run.dwProcessId), SIGKILL);
            ASSERT_NE(WaitExit(run), STILL_ACTIVE);
        }
        Sys::Fail(Sys::Call::opendir, {.error = EACCES, .subject = "/proc"});
        Sys::Fail(Sys::Call::open, {.error = EACCES, .subject = "/proc"});
        if (whileRunning) EXPECT_TRUE(TerminateProcess(run.hProcess, 0));
        else EXPECT_TRUE(Platform::EndProcessGroup(run.hProcess));
        EXPECT_EQ(Sys::Failures(Sys::Call::opendir), 0);
        EXPECT_EQ(Sys::Failures(Sys::Call::open), 0);
        Sys::ResetFaults();
        EXPECT_TRUE(WaitFor([&] { return vt::ProcessGone(left) && vt::ProcessGone(run.dwProcessId); }))
            << "left running: " << left;
        EXPECT_TRUE(
            WaitFor([&] { return !Platform::RunLives(run.hProcess) && !Platform::EndProcessGroup(run.hProcess); }));
    }
}

// A run that kills its keeper: the program keeps the run in its place. The
// script's own exit code is read when it ends, the run lives while the child
// it left in a session of its own does, and ending the run ends that child.
TEST_F(ChildTest, ARunThatKillsItsKeeperIsKeptByTheProgram) {
    const std::string pidFile = Root() + "/child";
    const std::string script = Script("killer.pl",
                                      "use POSIX ();\n"
                                      "my $c = fork();\n"
                                      "if ($c == 0) { POSIX::setsid(); sleep 120; POSIX::_exit(0) }\n"
                                      "open my $f, '>', '" +
                                          pidFile +
                                          ".new'; print $f \"$c\\n\"; close $f;\n"
                                          "rename '" +
                                          pidFile + ".new', '" + pidFile +
                                          "';\n"
                                          "kill 'KILL', getppid();\n"
                                          "exit 7;\n");
    PROCESS_INFORMATION run = StartPerl(" " + script);
    ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(pidFile).empty(); }));
    const long child = std::atol(vt::ReadFile(pidFile).c_str());
    EXPECT_EQ(WaitExit(run), 7u);
    EXPECT_FALSE(vt::ProcessGone(child));
    EXPECT_TRUE(Platform::RunLives(run.hProcess));
    EXPECT_TRUE(Platform::EndProcessGroup(run.hProcess));
    EXPECT_TRUE(Platform::WaitForRunEnd(run.hProcess, 60000));
    EXPECT_TRUE(vt::ProcessGone(child));
    EXPECT_FALSE(Platform::RunLives(run.hProcess));
    if (!vt::ProcessGone(child)) kill(static_cast<pid_t>(child), SIGKILL);
}

namespace {

// The numbers of the fields of /proc/PID/stat after the command: the parent
// (field 4) and the start (field 22); 0 when the process is gone.
unsigned long long StatNumber(pid_t pid, int field) {
    const std::string stat = vt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    for (int f = 2; f < field && at != std::string::npos; ++f) at = stat.find(' ', at + 1);
    return at == std::string::npos ? 0 : std::stoull(stat.substr(at + 1));
}

// A process known by its id and its start: its id, given again to another
// process after its end (a busy machine goes through them fast), is not it.
struct Known {
    pid_t pid = 0;
    unsigned long long start = 0;
};
Known Know(pid_t pid) { return {pid, StatNumber(pid, 22)}; }
// Still there, a zombie not yet collected included.
bool Exists(const Known& p) { return p.start != 0 && StatNumber(p.pid, 22) == p.start; }
bool Alive(const Known& p) { return Exists(p) && !vt::ProcessGone(p.pid); }

// The threads of the test's program.
int ThreadsOfProgram() {
    const std::string status = vt::ReadFile("/proc/self/status");
    const size_t at = status.find("\nThreads:");
    return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 9);
}

}   // namespace

// The program's children are known whichever of its threads forked them or
// holds them: a run started from a thread that has ended since, whose script
// kills its keeper and leaves daemons in sessions of their own, while other
// threads of the program come and go, each leaving the program a program as
// the desktop's opener does. The run is kept whole (its script is still seen
// running), ending it ends every daemon and collects it, and the opener's
// programs are no run's: a long one lives on, and each is collected once it
// ends. Both ways of knowing a run's processes: its own control group, and
// its mark where the group is refused.
TEST_F(ChildTest, ARunsOrphansAreKeptWhicheverThreadOfTheProgramHoldsThem) {
    constexpr int kDaemons = 12;
    // Threads that live through the test, as the toolkit's and the browser
    // engine's do; and threads that come and go, each leaving the program an
    // opener's short program.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> churning{false};
    std::vector<Known> opened;
    std::vector<std::thread> threads;
    std::vector<Known> left;   // ended at the end, whatever happened
    struct Ender {
        std::function<void()> end;
        ~Ender() { end(); }
    } ender{[&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        churning = false;
        for (std::thread& t : threads) t.join();
        Sys::ResetFaults();
        for (const Known& p : left)
            if (Alive(p)) kill(p.pid, SIGKILL);
    }};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return done; });
        });
    int round = 0;
    for (const bool group : {true, false}) {
        SCOPED_TRACE(group ? "a control group of its own" : "the run's mark");
        Sys::ResetFaults();
        if (!group) Sys::Fail(Sys::Call::mkdir, {.error = EACCES, .subject = "vostrane-run-"});
        const std::string pidFile = Root() + "/orphans-" + std::to_string(++round);
        const std::string count = std::to_string(kDaemons);
        // The first line "SCRIPT KEEPER", then a daemon's id a line; once all
        // are written the keeper is killed.
        const std::string script = Script("orphans.pl",
                                          "use POSIX ();\n"
                                          "my $keeper = getppid();\n"
                                          "sub say { open(my $f, '>>', '" +
                                              pidFile +
                                              "'); print $f \"@_\\n\"; close $f }\n"
                                              "sub said { open(my $f, '<', '" +
                                              pidFile +
                                              "') or return 0; my @l = <$f>; scalar @l }\n"
                                              "say(\"$$ $keeper\");\n"
                                              "for (1 .. " +
                                              count +
                                              ") {\n"
                                              "  if (fork() == 0) { POSIX::setsid();\n"
                                              "    if (fork() == 0) { say($$); sleep 120; POSIX::_exit(0) }\n"
                                              "    POSIX::_exit(0) }\n"
                                              "}\n"
                                              "for (1 .. 3000) { last if said() > " +
                                              count +
                                              "; select(undef, undef, undef, 0.01) }\n"
                                              "kill 'KILL', $keeper;\n"
                                              "sleep 120;\n");
        // Started from a thread that ends at once: the keeper is that
        // thread's child, and then the first remaining thread's.
        PROCESS_INFORMATION run{};
        std::thread([&] { run = StartPerl(" " + script); }).join();
        ASSERT_NE(run.hProcess, nullptr);
        Known lasting{};
        std::thread([&] { lasting = Know(vt::StartLikeTheOpener("120")); }).join();
        left.push_back(lasting);
        churning = true;
        threads.emplace_back([&] {
            while (churning) {
                std::thread([&] {
                    const pid_t program = vt::StartLikeTheOpener("0.05");
                    std::lock_guard<std::mutex> lock(mutex);
                    if (program > 0) opened.push_back(Know(program));
                }).join();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

        std::vector<std::string> lines;
        ASSERT_TRUE(WaitFor([&] {
            std::istringstream in(vt::ReadFile(pidFile));
            lines.clear();
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines.size() == static_cast<size_t>(kDaemons) + 1;
        })) << lines.size()
            << " lines";
        std::istringstream first(lines[0]);
        pid_t scriptId = 0, keeperId = 0;
        first >> scriptId >> keeperId;
        const Known keeper = Know(keeperId);
        std::vector<Known> ofRun{Know(scriptId)};
        for (size_t i = 1; i < lines.size(); ++i) ofRun.push_back(Know(std::atoi(lines[i].c_str())));
        left.insert(left.end(), ofRun.begin(), ofRun.end());
        // Once the keeper is collected, the program has taken its orphans in.
        ASSERT_TRUE(WaitFor([&] { return !Exists(keeper); }));
        EXPECT_GE(ThreadsOfProgram(), 8) << "the program holds several threads";
        EXPECT_EQ(ExitCode(run), STILL_ACTIVE) << "the run was let go while its script runs";
        EXPECT_TRUE(Platform::RunLives(run.hProcess));
        for (const Known& p : ofRun) {
            EXPECT_TRUE(Alive(p)) << p.pid;
            EXPECT_EQ(StatNumber(p.pid, 4), static_cast<unsigned long long>(getpid())) << p.pid;
        }
        EXPECT_TRUE(Platform::EndProcessGroup(run.hProcess));
        EXPECT_TRUE(Platform::WaitForRunEnd(run.hProcess, 60000));
        for (const Known& p : ofRun) EXPECT_FALSE(Exists(p)) << "left running or uncollected: " << p.pid;
        EXPECT_TRUE(Alive(lasting)) << "the opener's program was ended with the run";

        churning = false;
        threads.back().join();
        threads.pop_back();
        EXPECT_GT(opened.size(), 0u);
        for (const Known& p : opened) EXPECT_TRUE(WaitFor([&] { return !Exists(p); })) << "left a zombie: " << p.pid;
        opened.clear();
        kill(lasting.pid, SIGKILL);
        EXPECT_TRUE(WaitFor([&] { return !Exists(lasting); })) << "the opener's program left a zombie";
    }
}

// The processes below a process are found whether the system lists each
// task's children or each process's parent is read from its own stat (as on
// a system built without the lists): children in sessions of their own,
// their children, a child forked by another thread of a process that lives
// on; and the tree is stopped and killed whole either way.
TEST_F(ChildTest, TheProcessesBelowAProcessAreFoundWithOrWithoutTheChildrenLists) {
    struct Restore {
        ~Restore() { Platform::detail::SetChildrenFilesIgnored(false); }
    } restore;
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "each parent read from the process's stat" : "the tasks' children lists");
        Platform::detail::SetChildrenFilesIgnored(ignored);
        const std::string file = Root() + "/tree-" + (ignored ? "stat" : "lists");
        const std::string script = Script("tree.pl",
                                          "use POSIX (); use threads;\n"
                                          "sub say { open(my $f, '>>', '" +
                                              file +
                                              "'); print $f \"$$\\n\"; close $f }\n"
                                              "if (fork() == 0) { POSIX::setsid();\n"
                                              "  if (fork() == 0) { say(); sleep 120; POSIX::_exit(0) }\n"
                                              "  say(); sleep 120; POSIX::_exit(0) }\n"
                                              "threads->create(sub {\n"
                                              "  if (fork() == 0) { say(); sleep 120; POSIX::_exit(0) }\n"
                                              "  sleep 120 })->detach;\n"
                                              "if (fork() == 0) {\n"
                                              "  if (fork() == 0) { say(); sleep 120; POSIX::_exit(0) }\n"
                                              "  say(); sleep 120; POSIX::_exit(0) }\n"
                                              "sleep 120;\n");
        const pid_t root = fork();
        if (root == 0) {
            execl(Perl(), "perl", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(root, 0);
        std::set<pid_t> below;
        const bool told = WaitFor([&] {
            std::istringstream in(vt::ReadFile(file));
            below.clear();
            for (std::string line; std::getline(in, line);) below.insert(std::atoi(line.c_str()));
            return below.size() == 5;
        });
        std::set<pid_t> found;
        if (told)
            Platform::detail::ForEachProcessBelow(
                &root, 1, [](pid_t p, void* f) { static_cast<std::set<pid_t>*>(f)->insert(p); }, &found);
        EXPECT_TRUE(told) << below.size() << " processes told";
        EXPECT_EQ(found, below);
        Platform::detail::StopAndKillTrees(&root, 1, true);
        waitpid(root, nullptr, 0);
        for (pid_t p : below) {
            EXPECT_TRUE(WaitFor([&] { return vt::ProcessGone(p); })) << "left running: " << p;
            if (!vt::ProcessGone(p)) kill(p, SIGKILL);
        }
    }
}

// The program that started the runs is killed (it crashes, or the user ends
// it): a run ends with it, the script and a daemon it left in a session of
// its own under another name included, and nothing of it stays under the
// system's first process. A server started hidden in a console of its own
// lives on.
TEST_F(ChildTest, ARunEndsWhenItsProgramIsKilledAndAHiddenServerLivesOn) {
    // Each script writes its own pid and a renamed daemon's into PIDFILE.
    auto leaver = [this](const std::string& name, const std::string& pidFile) {
        std::string code =
            "use POSIX ();\n"
            "sub say_pid { open my $f, '>>', 'PIDFILE' or die; print $f \"$_[0]\\n\"; close $f }\n"
            "if (fork() == 0) { POSIX::setsid(); if (fork() == 0) { $0 = 'renamed daemon';\n"
            "  say_pid($$); sleep 120; POSIX::_exit(0) } POSIX::_exit(0) }\n"
            "say_pid($$); sleep 120;\n";
        for (size_t at; (at = code.find("PIDFILE")) != std::string::npos;) code.replace(at, 7, pidFile);
        return Script(name, code);
    };
    const std::string endingPids = Root() + "/ending.pids", outlivingPids = Root() + "/outliving.pids";
    const std::string endingScript = leaver("ending.pl", endingPids);
    const std::string outlivingScript = leaver("outliving.pl", outlivingPids);

    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string self(exe, static_cast<size_t>(n));
    const std::string host = self.substr(0, self.rfind('/') + 1) + "run_host";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        dup2(out[1], 1);
        execl(host.c_str(), host.c_str(), Perl(), endingScript.c_str(), outlivingScript.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string started;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') started += c;
    close(out[0]);

    // Every process of a run: the script, its daemon and their keeper.
    auto processesOf = [](const std::string& pidFile) {
        std::vector<long> pids;
        std::istringstream lines(vt::ReadFile(pidFile));
        for (long pid; lines >> pid;) pids.push_back(pid);
        if (!pids.empty()) {
            const std::string stat = vt::ReadFile("/proc/" + std::to_string(pids[0]) + "/stat");
            long parent = 0;
            if (stat.rfind(')') != std::string::npos)
                std::sscanf(stat.c_str() + stat.rfind(')') + 1, " %*c %ld", &parent);
            pids.push_back(parent);
        }
        return pids;
    };
    std::vector<long> ending, outliving;
    const bool bothStarted = WaitFor([&] {
        ending = processesOf(endingPids);
        outliving = processesOf(outlivingPids);
        return ending.size() == 3 && outliving.size() == 3;
    });
    const std::string keeperName =
        ending.size() == 3 ? vt::ReadFile("/proc/" + std::to_string(ending[2]) + "/comm") : "";
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    auto endAll = [](const std::vector<long>& pids) {
        for (long pid : pids)
            if (pid > 1 && !vt::ProcessGone(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
    };
    ASSERT_TRUE(bothStarted) << "the program printed '" << started << "'";
    for (long pid : ending) EXPECT_GT(pid, 1);
    EXPECT_EQ(keeperName, "vostrane-keeper\n");

    const bool ended = WaitFor([&] {
        for (long pid : ending)
            if (!vt::ProcessGone(pid)) return false;
        return true;
    });
    for (long pid : ending) EXPECT_TRUE(vt::ProcessGone(pid)) << "left running: " << pid;
    for (long pid : outliving) EXPECT_FALSE(vt::ProcessGone(pid)) << "the hidden server's run ended: " << pid;
    EXPECT_TRUE(ended);
    endAll(ending);
    endAll(outliving);
}

// Children of this test program that have ended but were never reaped.
int Zombies() {
    int count = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!in || !std::getline(in, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && state == 'Z' && ppid == getpid())
            ++count;
    }
    if (d) closedir(d);
    return count;
}

TEST_F(ChildTest, FailedStartsReportAndLeaveNothingBehind) {
    mkdir((Root() + "/folder").c_str(), 0700);
    vt::WriteFile(Root() + "/plain.txt", "not a program\n");
    struct Case {
        std::string application;   // "" = taken from the command line
        std::string commandLine;
        std::string folder;
        DWORD error;
    };
    const Case cases[] = {
        {"/nonexistent/perl", " -w /tmp/x.cgi", "", ERROR_FILE_NOT_FOUND},
        {"", "no-such-program-vostrane -e 1", "", ERROR_FILE_NOT_FOUND},
        {"", "", "", ERROR_FILE_NOT_FOUND},
        {Root() + "/folder", " -e 1", "", ERROR_ACCESS_DENIED},
        {Root() + "/plain.txt", " -e 1", "", ERROR_ACCESS_DENIED},
        {Perl(), " -e 1", Root() + "/missing", ERROR_DIRECTORY},
    };
    const int before = Zombies();
    for (const auto& c : cases) {
        STARTUPINFOA si{};
        si.cb = 68;
        PROCESS_INFORMATION pi{};
        pi.hProcess = INVALID_HANDLE_VALUE;
        EXPECT_FALSE(CreateProcessA(c.application.empty() ? nullptr : c.application.c_str(), c.commandLine, nullptr,
                                    nullptr, true, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr,
                                    c.folder.empty() ? nullptr : c.folder.c_str(), &si, &pi))
            << c.application << c.commandLine;
        EXPECT_EQ(GetLastError(), c.error) << c.application << c.commandLine;
        EXPECT_EQ(pi.hProcess, nullptr);
        EXPECT_EQ(pi.dwProcessId, 0u);
    }
    EXPECT_EQ(Zombies(), before);
}

// The number of descriptors this test program holds.
int OwnDescriptorCount() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') ++count;
    if (d) closedir(d);
    return count - 1;   // the listing's own
}

// Starts that fail inside the system: the keeper cannot be started (made to
// fail through the layer's table of calls). Each is told by its own error,
// nothing is left behind (no process, no zombie, no descriptor), the program
// goes on and the next start works.
TEST_F(ChildTest, StartsTheSystemRefusesReportTheirError) {
    mkdir((Root() + "/folder").c_str(), 0700);
    struct Case {
        const char* what;
        Sys::Fault fault;
        DWORD error;
    };
    const Case cases[] = {
        {"no process: too many processes", {.error = EAGAIN}, ERROR_GEN_FAILURE},
        {"no process: no memory", {.error = ENOMEM}, ERROR_NOT_ENOUGH_MEMORY},
        // Removed since the program started: the run does not start.
        {"no keeper program beside the executable",
         {.error = ENOENT, .subject = "/vostrane-keeper"},
         ERROR_FILE_NOT_FOUND},
    };
    const int zombies = Zombies();
    const int descriptors = OwnDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sys::Fail(Sys::Call::posix_spawn, c.fault);
        for (int attempt = 0; attempt < 2; ++attempt) {
            STARTUPINFOA si{};
            si.cb = 68;
            PROCESS_INFORMATION pi{};
            const std::string folder = Root() + "/folder";
            EXPECT_FALSE(CreateProcessA(Perl(), " -e 1", nullptr, nullptr, true,
                                        CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, folder.c_str(), &si,
                                        &pi));
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(pi.hProcess, nullptr);
            EXPECT_EQ(pi.dwProcessId, 0u);
        }
        EXPECT_EQ(Sys::Failures(Sys::Call::posix_spawn), 2);
        Sys::ResetFaults();
        EXPECT_EQ(Zombies(), zombies);
        EXPECT_EQ(OwnDescriptorCount(), descriptors);
    }
    // And the next start works, leaving the program's errno as it was.
    errno = 0;
    const PROCESS_INFORMATION pi = StartPerl(" -e \"exit 7\"");
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(WaitExit(pi), 7u);
}

// The run is kept by the keeper program beside the executable: the script's
// parent, leading a session of its own, with the script in the folder asked
// for, reading the pipe given as its input and holding nothing but its three
// standard descriptors, whatever the program held when it started it.
TEST_F(ChildTest, TheKeeperProgramKeepsTheRunInASessionOfItsOwn) {
    mkdir((Root() + "/folder").c_str(), 0700);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    handles.push_back(readEnd);
    handles.push_back(writeEnd);
    // A descriptor of the program that is not close-on-exec: it must reach
    // neither the keeper nor the script.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string out = Root() + "/out.txt";
    const std::string script = Script("kept.pl", R"(
opendir my $d, '/proc/self/fd' or die; my $fds = grep { /^\d+$/ } readdir $d; closedir $d;
my $in = <STDIN>; chomp $in; my $p = getppid();
open my $s, '<', "/proc/$p/stat" or die; my @stat = split ' ', (<$s> =~ /\) (.*)/)[0]; close $s;
use Cwd; open my $f, '>', $ARGV[0] or die;
print $f join(',', $in, readlink("/proc/$p/exe"), $stat[3] == $p ? 'leads' : 'follows', getcwd(), $fds - 1), "\n";
close $f; exit 5;
)");
    const std::string folder = Root() + "/folder";
    const PROCESS_INFORMATION pi =
        StartPerl(" " + script + " " + out, readEnd, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, folder.c_str());
    close(leaked);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writeEnd, "typed\n", 6, &written, nullptr));
    EXPECT_EQ(WaitExit(pi), 5u);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string keeper(self, static_cast<size_t>(n));
    keeper = keeper.substr(0, keeper.rfind('/') + 1) + "vostrane-keeper";
    EXPECT_EQ(vt::ReadFile(out), "typed," + keeper + ",leads," + folder + ",3\n");
    // Its end leaves nothing: the keeper is gone too.
    EXPECT_TRUE(WaitFor([&] { return !Platform::EndProcessGroup(pi.hProcess); }));
}

// A start held behind a file written on the writer thread: the process is
// there at once (and counts as running), while its program runs only once
// the file is in place, in the folder asked for, on the run's terminal when
// it has one, and holding nothing of its start but its three standard
// descriptors. A write that fails never runs the program and is told from the
// event loop; a program that cannot be run fails the start itself.
TEST_F(ChildTest, AHeldStartRunsItsProgramOnlyOnceItsFileIsWritten) {
    const std::string file = Root() + "/held.pl";
    const std::string report = Root() + "/held.txt";
    mkdir((Root() + "/folder").c_str(), 0700);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    struct Case {
        const char* name;
        const char* folder;   // below the test's folder, or none: the program's own
        bool terminal, writeFails;
        DWORD exitCode;
    } cases[] = {
        {"in the program's folder, without a terminal", nullptr, false, false, 7},
        {"in a folder of its own, on a terminal", "folder", true, false, 7},
        {"the write fails", nullptr, false, true, Platform::kGateClosedExitCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file.c_str());
        std::remove(report.c_str());
        HANDLE buffer = nullptr;
        if (c.terminal) {
            ASSERT_TRUE(AllocConsole());
            consoleAllocated = true;
            buffer =
                CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
            ASSERT_NE(buffer, INVALID_HANDLE_VALUE);
            ASSERT_TRUE(SetConsoleActiveScreenBuffer(buffer));
        }
        const std::string folder = c.folder ? Root() + "/" + c.folder : std::string(here);
        Platform::HoldWritesBehind(true);
        std::string reason;
        HANDLE gate = Platform::WriteFileBehind(file,
                                                "opendir my $d, '/proc/self/fd' or die;\n"
                                                "my $fds = grep { /^\\d+$/ } readdir $d; closedir $d;\n"
                                                "my $tty = open(my $t, '<', '/dev/tty') ? 'tty' : 'notty';\n"
                                                "use Cwd (); open my $f, '>', '" +
                                                    report +
                                                    "' or die;\n"
                                                    "print $f join(',', Cwd::getcwd(), $tty, $fds - 1);\n"
                                                    "close $f; exit 7;\n",
                                                [&](const std::string& r) { reason = r; });
        ASSERT_NE(gate, nullptr);
        const PROCESS_INFORMATION pi = StartPerl(" " + file, nullptr, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                                                 c.folder ? folder.c_str() : nullptr, gate);
        EXPECT_TRUE(CloseHandle(gate));
        ASSERT_NE(pi.hProcess, nullptr);
        EXPECT_EQ(ExitCode(pi), STILL_ACTIVE);
        EXPECT_NE(::access(file.c_str(), F_OK), 0);
        if (c.writeFails) Sys::Fail(Sys::Call::write, {.error = ENOSPC, .subject = Sys::UnnamedIn(Root())});
        Platform::HoldWritesBehind(false);
        EXPECT_EQ(WaitExit(pi), c.exitCode);
        Platform::FinishWritesBehind();
        Sys::ResetFaults();
        if (c.writeFails) {
            EXPECT_TRUE(WaitFor([&] { return !reason.empty(); }));
            EXPECT_NE(reason.find("Cannot write file \"" + file + "\""), std::string::npos) << reason;
            EXPECT_NE(::access(file.c_str(), F_OK), 0);
            EXPECT_NE(::access(report.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(reason, "");
            EXPECT_EQ(vt::ReadFile(report), folder + (c.terminal ? ",tty,3" : ",notty,3"));
        }
        if (c.terminal) {
            EXPECT_TRUE(CloseHandle(buffer));
            EXPECT_TRUE(FreeConsole());
            consoleAllocated = false;
        }
    }
    // A program that cannot be run: the start fails, as one without a gate.
    HANDLE gate = Platform::WriteFileBehind(file, "exit 7;\n", nullptr);
    STARTUPINFOA si{};
    PROCESS_INFORMATION pi{};
    EXPECT_FALSE(
        CreateProcessA("/nonexistent/perl", " " + file, nullptr, nullptr, true, 0, nullptr, nullptr, &si, &pi, gate));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(CloseHandle(gate));
    Platform::FinishWritesBehind();
}

TEST_F(ChildTest, HiddenNewConsoleStartIsDetached) {
    // A start in a new hidden console: a session of its own (not the
    // program's), no terminal, the three standard handles on /dev/null, in
    // the working folder given.
    mkdir((Root() + "/work").c_str(), 0700);
    std::string script = Script("where.pl",
                                "use Cwd ();\n"
                                "open my $s, '<', '/proc/self/stat' or die; my $stat = <$s>;\n"
                                "my $session = (split ' ', $stat =~ s/.*\\) //r)[3];\n"
                                "open my $f, '>', 'report.txt' or die;\n"
                                "print $f join(',', Cwd::getcwd(), map({ readlink(\"/proc/self/fd/$_\") } 0 .. 2),\n"
                                "  $session == " +
                                    std::to_string(getsid(0)) +
                                    " ? 'shared' : 'own', open(my $t, '<', '/dev/tty') ? 'tty' : 'notty');\n");
    STARTUPINFOA si{};
    si.cb = 68;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    std::string folder = Root() + "/work";
    ASSERT_TRUE(CreateProcessA(Perl(), " " + script, nullptr, nullptr, true,
                               CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr,
                               folder.c_str(), &si, &pi));
    processes.push_back(pi);
    EXPECT_EQ(WaitExit(pi), 0u);
    EXPECT_EQ(vt::ReadFile(folder + "/report.txt"), folder + ",/dev/null,/dev/null,/dev/null,own,notty");
}

// The watch of a process's end: one call, from the event loop (never inside
// the call that asks for it), whether the process ends later or had ended
// already; none once the handle was closed.
TEST_F(ChildTest, WatchedEndIsToldOnceFromTheEventLoop) {
    auto startReader = [this](HANDLE& writeEnd) {
        HANDLE readEnd = nullptr;
        EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
        handles.push_back(readEnd);
        handles.push_back(writeEnd);
        // Runs until its standard input ends.
        return StartPerl(" -e \"1 while <STDIN>\"", readEnd);
    };
    // The end of a process started now, told: each pass of the watch looks at
    // every process it watches and queues their calls in order, so any call
    // due for an earlier process has come by then.
    auto toldSince = [this] {
        const PROCESS_INFORMATION marker = StartPerl(" -e \"exit 0\"");
        auto told = std::make_shared<bool>(false);
        Platform::WatchProcessEnd(marker.hProcess, [told] { *told = true; });
        return WaitFor([told] { return *told; });
    };

    HANDLE input = nullptr;
    const PROCESS_INFORMATION running = startReader(input);
    int calls = 0;
    Platform::WatchProcessEnd(running.hProcess, [&calls] { ++calls; });
    ASSERT_TRUE(toldSince());
    EXPECT_EQ(calls, 0);   // it still runs
    CloseHandle(input);   // the script sees the end of its input and ends
    ASSERT_TRUE(WaitFor([&] { return calls > 0; }));
    ASSERT_TRUE(toldSince());
    EXPECT_EQ(calls, 1);

    const PROCESS_INFORMATION ended = StartPerl(" -e \"exit 0\"");
    ASSERT_EQ(WaitExit(ended), 0u);
    int late = 0;
    Platform::WatchProcessEnd(ended.hProcess, [&late] { ++late; });
    EXPECT_EQ(late, 0);   // not inside the call
    ASSERT_TRUE(WaitFor([&] { return late > 0; }));
    ASSERT_TRUE(toldSince());
    EXPECT_EQ(late, 1);

    HANDLE input2 = nullptr;
    PROCESS_INFORMATION closed = startReader(input2);
    int dropped = 0;
    Platform::WatchProcessEnd(closed.hProcess, [&dropped] { ++dropped; });
    const long pid = static_cast<long>(closed.dwProcessId);
    CloseHandle(closed.hProcess);
    CloseHandle(input2);
    ASSERT_TRUE(WaitFor([&] { return vt::ProcessGone(pid); }));
    ASSERT_TRUE(toldSince());
    EXPECT_EQ(dropped, 0);
}

}   // namespace
