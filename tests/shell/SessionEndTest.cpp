// The run's end when the user does not exit: the desktop logs out (SIGTERM
// to the program) or the display goes away (the X server dies). The real
// program, on a private X display of its own, runs a script that has started
// a child and sleeps, and the user's private database server; each way the
// run ends leaves none of them behind, as the program's exit does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

        const std::string wmHome = Root() + "/wm";
        mkdir(wmHome.c_str(), 0700);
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
        ASSERT_TRUE(WaitFor(
            [this] { return X("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0; }, 180s))
            << "the window manager did not start";
    }

    // A command of the X tools on the private display; its exit status.
    int X(const std::string& command) { return vt::Run("DISPLAY=" + display_ + " " + command); }

    // The real program on the private display, with the script; its boxes
    // are written to a file and answered with their first button.
    void StartProgram(const std::string& script) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("VOSTRANE_MODAL_LOG", Boxes().c_str(), 1);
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

    pid_t program_ = -1, xserver_ = -1, wm_ = -1;
    std::string display_;
    std::vector<pid_t> left_;   // what the run started, ended in TearDown whatever happens
};

TEST_F(SessionEndTest, LogOutAndALostDisplayEndTheScriptsAndTheServerAsTheExitDoes) {
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"the desktop logs out (SIGTERM)", [this] { kill(program_, SIGTERM); }},
        {"the X server dies", [this] { kill(xserver_, SIGKILL); }},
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
        // The script starts a child, says both process ids and sleeps.
        const std::string pids = Root() + "/pids-" + std::to_string(++round);
        const std::string script = Root() + "/sleeper.pl";
        vt::WriteFile(script,
                      "#!/usr/bin/perl\n"
                      "my $child = fork();\n"
                      "if ($child == 0) { sleep 600; exit 0; }\n"
                      "open(my $f, '>', '" +
                          pids +
                          ".new') or die; print $f \"$$ $child\\n\"; close $f;\n"
                          "rename('" +
                          pids + ".new', '" + pids +
                          "');\n"
                          "sleep 600;\n");
        vt::Run("rm -f '" + Boxes() + "'");
        StartProgram(script);
        if (HasFatalFailure()) return;

        Key("F9");   // Run/Continue
        ASSERT_TRUE(WaitFor([&] { return !vt::ReadFile(pids).empty(); }, 180s)) << "the script did not run";
        pid_t scriptPid = 0, childPid = 0;
        std::istringstream(vt::ReadFile(pids)) >> scriptPid >> childPid;
        left_.insert(left_.end(), {scriptPid, childPid});
        ASSERT_TRUE(Alive(scriptPid) && Alive(childPid));

        Key("ctrl+F9");   // Start MySQL Server (the first start sets up its data folder)
        ASSERT_TRUE(WaitFor([&] { return Alive(ServerPid()) && FileExists(ServerFolder() + "/mysqld.sock"); }, 180s))
            << vt::ReadFile(ServerFolder() + "/mysqld.err") << vt::ReadFile(Boxes());
        const pid_t serverPid = ServerPid();
        left_.push_back(serverPid);

        e.end();
        // The program ends by itself, and nothing it started is left.
        EXPECT_TRUE(Ended(program_, 120s)) << "the program did not end";
        program_ = -1;
        for (pid_t pid : {scriptPid, childPid, serverPid})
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

}   // namespace
