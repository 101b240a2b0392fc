// The run's end when the user does not exit: the desktop logs out (SIGTERM
// to the program), the terminal closes or interrupts it (SIGHUP, SIGINT) or
// the display goes away (the X server dies). The real program, on a private X
// display of its own, runs a script that has started a child and a daemon
// and sleeps, and the user's private database server; each way the run ends
// leaves none of them behind, as the program's exit does. A log-out through
// a session manager asks about unsaved scripts first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/vcl/System.h"
#include "mainbar/SettingsStore.h"
#include "support/Fixture.h"

namespace {

using namespace std::chrono_literals;

// True while the process exists and is not a zombie.
bool Alive(pid_t pid) {
    if (pid <= 0) return false;
    const std::string stat = vt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t p = stat.rfind(')');
    return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

// Safety limits only, never a measure.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether the child has ended (collected here); waits up to the limit.
bool Ended(pid_t pid, std::chrono::seconds limit) {
    return WaitFor([pid] { return waitpid(pid, nullptr, WNOHANG) == pid; }, limit);
}

void EndChild(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

class SessionEndTest : public vt::AppTest {
protected:
    void TearDown() override {
        // Whatever failed, nothing of this test keeps running.
        for (pid_t pid : left_)
            if (Alive(pid)) kill(pid, SIGKILL);
        EndChild(program_);
        EndChild(manager_);
        EndChild(wm_);
        EndChild(xserver_);
        vt::AppTest::TearDown();
    }

    // A private X server (it chooses a free display number itself) with a
    // window manager, as a desktop has.
    void StartDisplay() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xserver_ = fork();
        if (xserver_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
        display_ = ":" + number.substr(0, number.find('\n'));

        // The number is written before the server takes clients: on a busy
        // machine its start (GLX among others) takes seconds more, and a
        // client that connects meanwhile is refused.
        ASSERT_TRUE(WaitFor([this] { return !Alive(xserver_) || X("xprop -root >/dev/null 2>&1") == 0; }, 180s) &&
                    Alive(xserver_))
            << "the X server takes no clients";

        const std::string wmHome = Root() + "/wm";
        mkdir(wmHome.c_str(), 0700);
        const auto managed = [this] {
            return X("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
        };
        // A window manager that ends before it manages the screen is started again.
        for (int start = 0; start < 3 && !managed(); ++start) {
            EndChild(wm_);
            wm_ = fork();
            if (wm_ == 0) {
                setenv("HOME", wmHome.c_str(), 1);
                setenv("DISPLAY", display_.c_str(), 1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                _exit(127);
            }
            WaitFor([&] { return !Alive(wm_) || managed(); }, 180s);
        }
        ASSERT_TRUE(managed()) << "the window manager did not start";
    }

    // A command of the X tools on the private display; its exit status.
    int X(const std::string& command) { return vt::Run("DISPLAY=" + display_ + " " + command); }

    // The real program on the private display, with the script; its boxes
    // are written to a file and answered with their first button.
    // With `realBoxes` its boxes are shown, for the user to answer.
    void StartProgram(const std::string& script, bool realBoxes = false) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (!realBoxes) setenv("VOSTRANE_MODAL_LOG", Boxes().c_str(), 1);
        program_ = vt::StartProgram({script}, Root());
        unsetenv("VOSTRANE_MODAL_LOG");
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        ASSERT_TRUE(
            WaitFor([this] { return X("xdotool search --onlyvisible --name '^Vostrane$' >/dev/null") == 0; }, 180s))
            << "the main bar did not show";
    }
    std::string Boxes() const { return Root() + "/boxes.txt"; }

    // A key pressed as a user presses it, with the main bar active (the menus'
    // shortcuts act from every window of the program).
    void Key(const std::string& key) {
        ASSERT_EQ(X("xdotool search --onlyvisible --name '^Vostrane$' windowactivate --sync key " + key), 0);
    }

    std::string ServerFolder() const { return Root() + "/.local/share/vostrane/mysql"; }
    pid_t ServerPid() const { return std::atoi(vt::ReadFile(ServerFolder() + "/mysqld.pid").c_str()); }

    // The minimal session manager beside this test: its address, and lines
    // it says (read until the one wanted, with a limit).
    void StartSessionManager() {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        char exe[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
        const std::string path = std::string(exe).substr(0, std::string(exe).rfind('/') + 1) + "mini_session_manager";
        manager_ = fork();
        if (manager_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        managerIn_ = in[1];
        managerOut_ = out[0];
        const std::string first = ManagerSays("SESSION_MANAGER=");
        ASSERT_EQ(first.rfind("SESSION_MANAGER=", 0), 0u) << "the session manager did not start: " << first;
        address_ = first.substr(std::strlen("SESSION_MANAGER="));
    }
    void TellManager(const std::string& command) {
        const std::string line = command + "\n";
        ASSERT_EQ(write(managerIn_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // The first line the manager says from now on that begins with `wanted`
    // (the lines before it are kept in heard_); "" when none comes in time.
    std::string ManagerSays(const std::string& wanted, std::chrono::seconds limit = 120s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                heard_.push_back(line);
                if (line.rfind(wanted, 0) == 0) return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{managerOut_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[512];
            const ssize_t n = read(managerOut_, buf, sizeof buf);
            if (n <= 0) return "";
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    // The title of the window that has the keyboard.
    std::string ActiveWindowName() {
        const std::string file = Root() + "/active.txt";
        X("xdotool getactivewindow getwindowname > '" + file + "' 2>/dev/null");
        std::string name = vt::ReadFile(file);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }

    pid_t program_ = -1, xserver_ = -1, wm_ = -1, manager_ = -1;
    int managerIn_ = -1, managerOut_ = -1;
    std::string address_, pending_;
    std::vector<std::string> heard_;
    std::string display_;
    std::vector<pid_t> left_;   // what the run started, ended in TearDown whatever happens
};

TEST_F(SessionEndTest, LogOutAndALostDisplayEndTheScriptsAndTheServerAsTheExitDoes) {
    struct Ending {
        const char* what;
        std::function<void()> end;
        bool server;   // the private database server runs too
    };
    const Ending endings[] = {
        {"the desktop logs out (SIGTERM)", [this] { kill(program_, SIGTERM); }, true},
        {"the X server dies", [this] { kill(xserver_, SIGKILL); }, true},
        {"the terminal closes (SIGHUP)", [this] { kill(program_, SIGHUP); }, false},
        {"the terminal interrupts it (SIGINT)", [this] { kill(program_, SIGINT); }, false},
    };
    // The user has turned the Tip window at start-up off: it would hold the
    // keyboard until closed.
    {
        TSettingsStore store;
        ASSERT_TRUE(store.OpenKey("\\Tips"));
        store.Write("DTip", "t");
        store.CloseKey();
    }
    int round = 0;
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        StartDisplay();
        if (HasFatalFailure()) return;
        // The script starts a child and a daemon (a session of its own, a
        // new name over its environment, an emptied environment), says the
        // three process ids and sleeps.
        const std::string pids = Root() + "/pids-" + std::to_string(++round);
        const std::string script = Root() + "/sleeper.pl";
        vt::WriteFile(script,
                      "#!/usr/bin/perl\n"
                      "use POSIX ();\n"
                      "my $child = fork();\n"
                      "if ($child == 0) { sleep 600; exit 0; }\n"
                      "pipe(my $r, my $w) or die;\n"
                      "if (fork() == 0) {\n"
                      "  POSIX::setsid();\n"
                      "  if (fork() == 0) { close $r; print $w \"$$\\n\"; close $w;\n"
                      "    $0 = 'mydaemon ' . ('x' x 8000); %ENV = (); sleep 600; POSIX::_exit(0); }\n"
                      "  POSIX::_exit(0);\n"
                      "}\n"
                      "close $w; my $daemon = <$r>; chomp $daemon;\n"
                      "open(my $f, '>', '" +
                          pids +
                          ".new') or die; print $f \"$$ $child $daemon\\n\"; close $f;\n"
                          "rename('" +
                          pids + ".new', '" + pids +
                          "');\n"
                          "sleep 600;\n");
        vt::Run("rm -f '" + Boxes() + "'");
        StartProgram(script);
        if (HasFatalFailure()) return;

        Key("F9");   // Run/Continue
        ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(pids).empty(); }, 180s)) << "the script did not run";
        pid_t scriptPid = 0, childPid = 0, daemonPid = 0;
        std::istringstream(vt::ReadFile(pids)) >> scriptPid >> childPid >> daemonPid;
        left_.insert(left_.end(), {scriptPid, childPid, daemonPid});
        ASSERT_TRUE(Alive(scriptPid) && Alive(childPid) && Alive(daemonPid));

        pid_t serverPid = 0;
        if (e.server) {
            Key("ctrl+F9");   // Start MySQL Server (the first start sets up its data folder)
            ASSERT_TRUE(
                WaitFor([&] { return Alive(ServerPid()) && FileExists(ServerFolder() + "/mysqld.sock"); }, 180s))
                << vt::ReadFile(ServerFolder() + "/mysqld.err") << vt::ReadFile(Boxes());
            serverPid = ServerPid();
            left_.push_back(serverPid);
        }

        e.end();
        // The program ends by itself, and nothing it started is left.
        EXPECT_TRUE(Ended(program_, 120s)) << "the program did not end";
        program_ = -1;
        for (pid_t pid : {scriptPid, childPid, daemonPid, serverPid})
            EXPECT_TRUE(WaitFor([pid] { return !Alive(pid); }, 120s)) << "left running: " << pid;
        // The server was shut down in order, not killed: its files are gone.
        EXPECT_FALSE(FileExists(ServerFolder() + "/mysqld.sock"));
        EXPECT_FALSE(FileExists(ServerFolder() + "/mysqld.pid"));
        // Nothing failed on the way out.
        EXPECT_EQ(vt::ReadFile(Boxes()).find("Error"), std::string::npos) << vt::ReadFile(Boxes());
        EndChild(wm_);
        EndChild(xserver_);
    }
}

// A second SIGTERM ends the program at once even while its user-interface
// thread hangs. Here that thread is held in a real blocking call: its first
// box is logged to a FIFO nobody reads, so it waits in the log's open for
// ever. The first SIGTERM cannot end the run then; the second one must.
TEST_F(SessionEndTest, ASecondSigtermEndsTheProgramWhileItsMainThreadHangs) {
    const std::string fifo = Root() + "/boxes.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A script that does not exist: the start shows a box about it.
    setenv("VOSTRANE_MODAL_LOG", fifo.c_str(), 1);
    program_ = vt::StartProgram({Root() + "/missing.pl"}, Root());
    unsetenv("VOSTRANE_MODAL_LOG");
    ASSERT_GT(program_, 0);

    // The main thread's system call: its number and third argument (the
    // flags of an openat).
    const std::string syscallFile = "/proc/" + std::to_string(program_) + "/syscall";
    const auto hangsInTheLogsOpen = [&] {
        std::istringstream in(vt::ReadFile(syscallFile));
        long number = -1;
        std::string dir, path, flags;
        in >> number >> dir >> path >> flags;
        return number == SYS_openat && !flags.empty() && (std::stol(flags, nullptr, 16) & O_APPEND) != 0;
    };
    ASSERT_TRUE(WaitFor([&] { return !Alive(program_) || hangsInTheLogsOpen(); }, 180s) && Alive(program_))
        << "the program did not reach its box: " << vt::ReadFile(syscallFile);

    // The first SIGTERM is taken (it is no longer pending), and the program
    // still hangs.
    const auto sigtermPending = [&] {
        std::istringstream in(vt::ReadFile("/proc/" + std::to_string(program_) + "/status"));
        unsigned long long pending = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
                pending |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        return (pending & (1ull << (SIGTERM - 1))) != 0;
    };
    ASSERT_EQ(kill(program_, SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return !sigtermPending(); }, 60s));
    ASSERT_TRUE(Alive(program_) && hangsInTheLogsOpen());

    // The second one ends it, by that signal.
    ASSERT_EQ(kill(program_, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 60s))
        << "the program did not end";
    program_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// A log-out through the desktop's session manager (a real XSMP manager on
// libSM): the program asks the exit's question about an unsaved script in
// the real box; Cancel there cancels the log-out and the program runs on;
// Yes saves the script, No leaves it as it is on disk, and with either the
// log-out goes on: at the manager's "die" the program ends by itself,
// without asking again.
TEST_F(SessionEndTest, ALogOutThroughTheSessionManagerAsksAboutUnsavedScripts) {
    {
        TSettingsStore store;
        ASSERT_TRUE(store.OpenKey("\\Tips"));
        store.Write("DTip", "t");
        store.CloseKey();
    }
    StartDisplay();
    if (HasFatalFailure()) return;
    StartSessionManager();
    if (HasFatalFailure()) return;

    struct Answer {
        const char* what;
        const char* key;   // pressed in the box
        const char* saved;   // what the script's file holds then
    };
    const Answer answers[] = {{"Yes", "Return", "#print 1;\n"}, {"No", "n", "print 1;\n"}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        const std::string script = Root() + "/unsaved.pl";
        vt::WriteFile(script, "print 1;\n");
        setenv("SESSION_MANAGER", address_.c_str(), 1);
        StartProgram(script, true);
        unsetenv("SESSION_MANAGER");
        if (HasFatalFailure()) return;
        ASSERT_NE(ManagerSays("registered"), "") << "the program did not register with the session manager";
        // The user types into the script: it is unsaved now.
        ASSERT_EQ(X("xdotool search --onlyvisible --name '^unsaved\\.pl' windowactivate --sync type --delay 20 '#'"),
                  0);
        ASSERT_TRUE(WaitFor([&] { return ActiveWindowName().rfind("unsaved.pl", 0) == 0; }, 60s));

        // Cancel: the log-out is cancelled, the program runs on with the script as it was.
        TellManager("logout");
        ASSERT_NE(ManagerSays("interact"), "") << "the program did not ask to talk to the user";
        ASSERT_TRUE(WaitFor([&] { return ActiveWindowName() == "Confirm"; }, 60s)) << ActiveWindowName();
        ASSERT_EQ(X("xdotool key --delay 50 Escape"), 0);
        EXPECT_NE(ManagerSays("cancelled"), "");
        EXPECT_EQ(vt::ReadFile(script), "print 1;\n");
        EXPECT_EQ(waitpid(program_, nullptr, WNOHANG), 0);

        // The answer: the log-out goes on to its end.
        TellManager("logout");
        ASSERT_NE(ManagerSays("interact"), "") << "the program did not ask to talk to the user";
        ASSERT_TRUE(WaitFor([&] { return ActiveWindowName() == "Confirm"; }, 60s)) << ActiveWindowName();
        ASSERT_EQ(X("xdotool key --delay 50 " + std::string(a.key)), 0);
        EXPECT_NE(ManagerSays("saved"), "");
        EXPECT_NE(ManagerSays("die"), "");
        EXPECT_EQ(vt::ReadFile(script), a.saved);
        // Ended by the manager alone: nothing here sends it a signal.
        int status = -1;
        EXPECT_TRUE(WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, 120s))
            << "the program did not end after the log-out; the window with the keyboard: " << ActiveWindowName();
        if (status == -1) EndChild(program_);
        program_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}   // namespace
