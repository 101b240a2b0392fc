// A script that forks until the system refuses, run with F9 by an ordinary
// user whose processes are limited: the program keeps room for its own
// threads and processes, so typing, a page shown and Save all work while
// the script holds every process it may have, and F4 then ends them all.
//
// The test program runs the scenario in a copy of itself started as a user
// of its own (an unused id, no rights above an ordinary user's) with a limit
// on that user's processes, or with none but a task limit (pids.max) on a
// control group made for the copy (as a desktop session's group is often
// tighter than the user's limit), and ends every process of that user at the
// end, whatever happened.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QTabBar>
#include <QTest>
#include <QWebEngineView>

#include "run/OutputPane.h"
#include "run/ProcessTable.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/ScriptWindows.h"
#include "support/Pages.h"

namespace {

// Set in the copy that runs the scenario.
constexpr char kAsUser[] = "VOSTRANE_FORK_BOMB_USER";
// In the copy held by a control group: the group's folder.
constexpr char kInGroup[] = "VOSTRANE_FORK_BOMB_GROUP";
// The limit of the user's processes and threads in the scenario.
constexpr rlim_t kUserLimit = 800;
// The task limit of the scenario's control group.
constexpr long kGroupLimit = 1000;

// The processes of a user (their ids), read from /proc.
std::vector<pid_t> ProcessesOf(uid_t uid) {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0) continue;
        const std::string status = vt::ReadFile("/proc/" + std::to_string(pid) + "/status");
        const size_t at = status.find("\nUid:");
        if (at == std::string::npos || std::strtoul(status.c_str() + at + 5, nullptr, 10) != uid) continue;
        const size_t state = status.find("\nState:");
        if (state != std::string::npos && status.compare(state + 7, 2, "\tZ") == 0) continue;
        pids.push_back(static_cast<pid_t>(pid));
    }
    if (proc) closedir(proc);
    return pids;
}

// Ends every process of the user: a process of that user signals them all
// (kill -1 reaches every process it may signal), again until none is left.
void EndEveryProcessOf(uid_t uid) {
    for (int round = 0; round < 100 && !ProcessesOf(uid).empty(); ++round) {
        const pid_t killer = fork();
        if (killer == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(1);
            // Succeeds while any other process runs on the machine: once.
            kill(-1, SIGKILL);
            _exit(0);
        }
        if (killer > 0) waitpid(killer, nullptr, 0);
        vt::WaitUntil([uid] { return ProcessesOf(uid).empty(); }, 2000);
    }
}

// An id no account has and no process runs as, claimed for this test's
// process: the tests run side by side, and two scenarios as one user would
// share its process limit and see each other's runs. The claim is a socket
// bound to a name of the id's in the abstract namespace: it leaves no file
// behind and ends with the process that holds it.
uid_t UnusedUserId() {
    for (uid_t uid = 61000; uid < 62000; ++uid) {
        if (getpwuid(uid) || getgrgid(uid) || !ProcessesOf(uid).empty()) continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        const std::string claim = "vostrane-test-uid-" + std::to_string(uid);
        std::memcpy(name.sun_path + 1, claim.data(), claim.size());   // sun_path[0] == 0: abstract
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + claim.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&name), length) == 0 && ProcessesOf(uid).empty())
            return uid;   // kept open: held
        close(fd);
    }
    return 0;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The fields of a line split at blanks.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// A control group made for the scenario, below this process's own group in a
// hierarchy with the task (pids) controller: an older "pids" hierarchy, or
// the unified one where its group hands the controller down. Its folder, or
// empty with the reason in `why`.
std::string MakeTaskLimitedGroup(std::string& why) {
    const std::vector<std::string> mounts = Lines(vt::ReadFile("/proc/self/mountinfo"));
    for (const std::string& line : Lines(vt::ReadFile("/proc/self/cgroup"))) {
        // ID:CONTROLLERS:PATH.
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        const bool unified = controllers.empty();
        if (!unified && ("," + controllers + ",").find(",pids,") == std::string::npos) continue;
        std::string mountPoint;
        for (const std::string& m : mounts) {
            const std::vector<std::string> f = Fields(m);
            const auto dash = std::find(f.begin(), f.end(), "-");
            if (f.size() < 5 || dash == f.end() || dash + 3 > f.end()) continue;
            const std::string type = *(dash + 1);
            const std::string options = "," + *(dash + 3) + ",";
            if ((unified && type == "cgroup2") ||
                (!unified && type == "cgroup" && options.find(",pids,") != std::string::npos))
                mountPoint = f[4];
        }
        if (mountPoint.empty()) continue;
        const std::string parent = mountPoint + (path == "/" ? "" : path);
        if (unified && (" " + vt::ReadFile(parent + "/cgroup.subtree_control")).find(" pids") == std::string::npos) {
            why = "the unified hierarchy's group " + parent + " does not hand down the task controller";
            continue;
        }
        const std::string group = parent + "/vostrane-fork-bomb-" + std::to_string(getpid());
        if (mkdir(group.c_str(), 0755) != 0) {
            why = "cannot make " + group + ": " + std::strerror(errno);
            continue;
        }
        std::ofstream(group + "/pids.max") << kGroupLimit;
        if (vt::ReadFile(group + "/pids.max") != std::to_string(kGroupLimit) + "\n") {
            rmdir(group.c_str());
            why = "cannot write " + group + "/pids.max";
            continue;
        }
        return group;
    }
    if (why.empty()) why = "no hierarchy with the task controller";
    return std::string();
}

// Starts this test program as the user, with the limit (or, with a group, no
// limit of the user's but the group's), for the scenario alone; its exit
// status (128 + the signal when one ended it, -1 when it did not end within
// the limit).
int RunScenarioAs(uid_t uid, const std::string& group = std::string()) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = '\0';
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setenv(kAsUser, "1", 1);
        // The copy makes a runtime folder of its own (this one is not the user's).
        unsetenv("XDG_RUNTIME_DIR");
        // The engine's own sandbox needs rights the user lacks here.
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        // With a group, the user's limit is as high as it may be (far above
        // the group's): the group's limit binds.
        rlimit limit{kUserLimit, kUserLimit};
        if (!group.empty() && getrlimit(RLIMIT_NPROC, &limit) == 0) limit.rlim_cur = limit.rlim_max;
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0)) _exit(90);
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(91);
        if (!group.empty()) {
            setenv(kInGroup, group.c_str(), 1);
            std::ofstream(group + "/cgroup.procs") << getpid() << std::flush;
            if (vt::ReadFile("/proc/self/cgroup").find(group.substr(group.rfind('/'))) == std::string::npos) _exit(94);
        }
        if (uid != 0 && setuid(uid) != 0) _exit(92);
        execl(exe, exe, "--gtest_filter=ForkBombScenario.*", static_cast<char*>(nullptr));
        _exit(93);
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ForkBomb, TheProgramWorksAsAnOrdinaryUserWhileARunForksUntilRefused) {
    if (getenv(kAsUser)) GTEST_SKIP() << "the scenario's own copy";
    uid_t uid = getuid();
    if (uid == 0) {
        uid = UnusedUserId();
        ASSERT_NE(uid, 0u) << "no unused user id";
    } else {
        rlimit limit{};
        getrlimit(RLIMIT_NPROC, &limit);
        if (limit.rlim_cur == RLIM_INFINITY)
            GTEST_SKIP() << "needs the superuser (to run as a user of its own) or a limit on the user's processes";
    }
    const int status = RunScenarioAs(uid == getuid() ? 0 : uid);
    if (uid != getuid()) EndEveryProcessOf(uid);
    EXPECT_EQ(status, 0) << "the scenario failed (its output is above)";
}

// The same with the user unlimited and the program's control group limited:
// the group's limit binds, and the program keeps its room against it.
TEST(ForkBomb, TheProgramWorksWhenItsControlGroupsTaskLimitBinds) {
    if (getenv(kAsUser)) GTEST_SKIP() << "the scenario's own copy";
    if (getuid() != 0) GTEST_SKIP() << "needs the superuser, to make a control group and run as a user of its own";
    std::string why;
    const std::string group = MakeTaskLimitedGroup(why);
    if (group.empty()) GTEST_SKIP() << "no control group with a task limit can be made here: " << why;
    const uid_t uid = UnusedUserId();
    ASSERT_NE(uid, 0u) << "no unused user id";
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < static_cast<rlim_t>(4 * kGroupLimit)) {
        rmdir(group.c_str());
        GTEST_SKIP() << "the user's process limit (" << limit.rlim_max << ") would bind before the group's";
    }
    const int status = RunScenarioAs(uid, group);
    EndEveryProcessOf(uid);
    EXPECT_TRUE(vt::WaitUntil([&] { return rmdir(group.c_str()) == 0; })) << "the group still holds tasks";
    EXPECT_EQ(status, 0) << "the scenario failed (its output is above)";
}

class ForkBombScenario : public vt::PerlAppTest {
protected:
    void SetUp() override {
        if (!getenv(kAsUser)) GTEST_SKIP() << "run by ForkBomb.* as an ordinary user";
        vt::PerlAppTest::SetUp();
    }
    // The window shown and in front, its script editor focused.
    QWidget* FocusEditor(TMF_CodSlot* w) {
        w->Show();
        w->PageControl1->SetActivePageIndex(1);
        QWidget* view = w->DCMemo1->Handle();
        view->window()->activateWindow();
        EXPECT_TRUE(vt::WaitUntil([view] { return view->window()->isActiveWindow(); }));
        view->setFocus();
        return view;
    }
};

TEST_F(ForkBombScenario, TypingAPageAndSaveWorkWhileTheRunIsRefusedMoreProcesses) {
    // Only ever as an ordinary user held to a limit: the bomb is bounded.
    ASSERT_NE(geteuid(), 0u);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &limit), 0);
    const char* group = getenv(kInGroup);
    if (group) {
        ASSERT_EQ(vt::ReadFile(std::string(group) + "/pids.max"), std::to_string(kGroupLimit) + "\n");
    } else {
        ASSERT_NE(limit.rlim_cur, RLIM_INFINITY);
    }

    // A page to show later, from a run before the bomb.
    ASSERT_TRUE(NewScriptWindow("page.pl", "#!/usr/bin/perl\nprint \"<html><body>Shown page</body></html>\\n\";\n"));
    TMF_CodSlot* pageWindow = ScriptWindow(CurrentSlot());
    pageWindow->Show();
    RunScript(pageWindow->Slot);

    // The bomb, opened from its file: every process forks again until the
    // system refuses, then says so and tries again now and then.
    const std::string refused = Root() + "/refused";
    const std::string file = Root() + "/bomb.pl";
    vt::WriteFile(file,
                  "#!/usr/bin/perl\n"
                  "for (;;) {\n"
                  "  next if defined(fork());\n"
                  "  if (!-e '" +
                      refused + "') { open(my $f, '>', '" + refused +
                      "'); close $f }\n"
                      "  select(undef, undef, undef, 0.2);\n"
                      "}\n");
    OpenScriptFile(2, file);
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    QWidget* editor = FocusEditor(w);
    QTest::keyClick(editor, Qt::Key_F9);
    ASSERT_TRUE(vt::WaitUntil([&] { return !vt::ReadFile(refused).empty() || access(refused.c_str(), F_OK) == 0; }))
        << "the script was never refused a process";
    const size_t held = ProcessesOf(geteuid()).size();
    EXPECT_GT(held, 50u) << "the run had hardly any processes";

    // Typing.
    editor = FocusEditor(w);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "# typed while refused");
    EXPECT_NE(w->MemoSource1->Text().find("# typed while refused"), std::string::npos);

    // A page shown: the first run's output "In browser", which starts the
    // browser engine's processes now.
    pageWindow->Show();
    vt::ClickTab(pageWindow->PageControl1, 2);
    vt::ClickButton(OutputPanePart(pageWindow)->ToolButton29);
    ASSERT_TRUE(vt::WaitUntil([&] { return pageWindow->CppWebBrowser1->View() != nullptr; }));
    auto* view = qobject_cast<QWebEngineView*>(pageWindow->CppWebBrowser1->View());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vt::WaitForPage(view, "Out1" + std::to_string(pageWindow->Slot) + ".htm"));
    EXPECT_EQ(vt::PageText(view, "document.body.innerText"), "Shown page");

    // Save (Ctrl+S) in the bomb's window.
    editor = FocusEditor(w);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(file).find("# typed while refused") != std::string::npos; }))
        << "the script was not saved";
    EXPECT_EQ(ProcessExitCode(w->Slot), STILL_ACTIVE) << "the run ended meanwhile";

    // F4, once the window in front offers "Stop" (its half-second timer sets
    // the button after the window became current again): every process of
    // the run ends.
    editor = FocusEditor(w);
    ASSERT_TRUE(vt::WaitUntil([&] { return MF_Start->ToolButton21->Enabled(); })) << "Stop not offered";
    QTest::keyClick(editor, Qt::Key_F4);
    const pid_t self = getpid();
    EXPECT_TRUE(vt::WaitUntil([&] {
        for (pid_t pid : ProcessesOf(geteuid())) {
            const std::string comm = vt::ReadFile("/proc/" + std::to_string(pid) + "/comm");
            if (pid != self && comm == "perl\n") return false;
        }
        return true;
    })) << "processes of the run still run";
    // Then "Stop" is greyed, and the next run works: the first window runs its
    // script again.
    EXPECT_TRUE(vt::WaitUntil([&] {
        MF_Start->Timer1Timer(nullptr);
        return !MF_Start->ToolButton21->Enabled();
    })) << "Stop still offered with nothing left to end";
    pageWindow->Show();
    FocusScriptAtPosition(ScriptSlots[pageWindow->Slot].WindowListPosition);
    EXPECT_NE(RunScript(pageWindow->Slot).find("Shown page"), std::string::npos);
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
