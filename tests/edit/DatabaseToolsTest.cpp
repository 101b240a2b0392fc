// The Database menu with a real MariaDB server: the user's private instance
// started and stopped from the menu, the DBI sample run against it, the
// server stopped at exit; the dialog, the samples and the failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "edit/DatabaseTools.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Process.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

using namespace std::chrono_literals;

// Removes a variable from the environment for the scope.
struct ScopedUnset {
    std::string name, value;
    bool had;
    explicit ScopedUnset(const char* n) : name(n), had(std::getenv(n) != nullptr) {
        if (had) value = std::getenv(n);
        unsetenv(n);
    }
    ~ScopedUnset() {
        if (had) setenv(name.c_str(), value.c_str(), 1);
    }
};

class DatabaseToolsTest : public vt::PerlAppTest {
protected:
    void TearDown() override {
        // Never leave a server behind, whatever failed.
        for (unsigned long pid : ProcessesOfFolder()) kill(static_cast<pid_t>(pid), SIGKILL);
        vt::AppTest::TearDown();
    }
    std::string Folder() const { return Root() + "/.local/share/vostrane/mysql"; }
    int ServerPid() const { return std::atoi(vt::ReadFile(Folder() + "/mysqld.pid").c_str()); }
    // (A process that has ended but was not yet collected has no arguments.)
    static bool Alive(int pid) {
        return pid > 0 && !Platform::ProcessArguments(static_cast<unsigned long>(pid)).empty();
    }
    // Safety limits only, never a measure.
    template <class Pred>
    bool WaitFor(Pred pred, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Pump(0);
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // The processes that run with the private folder in their arguments.
    std::vector<unsigned long> ProcessesOfFolder() const {
        std::vector<unsigned long> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const unsigned long pid = std::stoul(name);
            for (const std::string& a : Platform::ProcessArguments(pid))
                if (a.find(Folder()) != std::string::npos) {
                    found.push_back(pid);
                    break;
                }
        }
        return found;
    }
    // Starts the server as an earlier session did, outside the program.
    void StartServerOutside() {
        ASSERT_EQ(vt::Run("setsid " + DefaultMySqlStartCommand() + " >/dev/null 2>&1 </dev/null &"), 0);
        ASSERT_TRUE(WaitFor([&] { return Alive(ServerPid()) && FileExists(Folder() + "/mysqld.sock"); }, 180s))
            << vt::ReadFile(Folder() + "/mysqld.err");
    }
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> r;
        size_t start = 0;
        for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
            r.push_back(text.substr(start, p - start));
        return r;
    }
};

TEST_F(DatabaseToolsTest, PrivateServerStartsRunsTheSampleStopsAndIsStoppedAtExit) {
    // The login's name is not needed: the account is the user's own, whatever $USER says.
    const ScopedUnset user("USER"), logname("LOGNAME");
    // An earlier first start was cut short: it left a half-made folder, and
    // a data folder without the server's own tables.
    ASSERT_TRUE(ForceDirectories(Folder() + "/data.new/mysql"));
    vt::WriteFile(Folder() + "/data.new/mysql/half-made.txt", "half");
    ASSERT_TRUE(ForceDirectories(Folder() + "/data"));
    vt::WriteFile(Folder() + "/data/notes.txt", "kept");

    // The first start sets up the data folder while the program goes on; a
    // second click meanwhile starts nothing.
    MF_Start->StartMySQLServer1->Click();
    EXPECT_FALSE(ToolLaunches.MySqlStarted);
    MF_Start->StartMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "Process is active.");
    ASSERT_TRUE(WaitFor([] { return ToolLaunches.MySqlStarted; }, 180s)) << ErrorCodes().size() << " error boxes";
    ASSERT_TRUE(ErrorCodes().empty());
    // Initialised on this first start, in a folder of the user's own; the
    // old data folder is set aside whole, the half-made one is gone.
    struct stat st {};
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(DirectoryExists(Folder() + "/data/mysql"));
    EXPECT_FALSE(FileExists(Folder() + "/data/mysql/half-made.txt"));
    EXPECT_FALSE(DirectoryExists(Folder() + "/data.new"));
    EXPECT_EQ(vt::ReadFile(Folder() + "/data.old1/notes.txt"), "kept");
    // Its temporary tables stay in a folder of its own.
    ASSERT_EQ(stat((Folder() + "/tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.pid"); }))
        << vt::ReadFile(Folder() + "/mysqld.err");
    const int pid = ServerPid();
    ASSERT_TRUE(Alive(pid));

    // A second start while it runs.
    MF_Start->StartMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "Process is active.");

    // The sample script runs in the program against the private server.
    MF_Start->MySQLScript1->Click();
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    EXPECT_EQ(ScriptWindow(k)->Caption(), "MySQL Script1");
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ProcessExitCode(k) != STILL_ACTIVE; }));
    MF_Start->Timer2Timer(nullptr);
    const std::string out = ScriptWindow(k)->SynEdit4->Text();
    EXPECT_NE(out.find("<h2>Test MySQL:</h2>"), std::string::npos) << out;
    EXPECT_NE(out.find("<td>Line Number 1</td>"), std::string::npos) << out;
    EXPECT_NE(out.find("<td>Line Number 10</td>"), std::string::npos) << out;
    EXPECT_EQ(out.find("Can't"), std::string::npos) << out;

    // Stop from the menu; the server's end is seen through its entry; Start launches it again.
    MF_Start->StopMySQLServer1->Click();
    EXPECT_TRUE(ToolLaunches.MySqlStopLaunched);
    ASSERT_TRUE(WaitFor([&] { return !Alive(pid) && ProcessExitCode(psMySqlStart) != STILL_ACTIVE; }));
    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.pid"); }));
    const int second = ServerPid();
    ASSERT_TRUE(Alive(second));
    ASSERT_EQ(ErrorCodes(), std::vector<int>{});

    // Exit stops the server this run started.
    StopApp();
    EXPECT_TRUE(WaitFor([&] { return !Alive(second); }));
}

TEST_F(DatabaseToolsTest, ExitWhileTheServerStartsLeavesNoServerBehind) {
    struct Case {
        const char* when;
        bool waitForLaunch;   // the set-up has ended and the server process runs
    } cases[] = {{"while the data folder is set up", false}, {"while the server starts", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        MF_Start->StartMySQLServer1->Click();
        // The click returns once the set-up's process runs (its keeper has
        // said which it is), and no event has run since: the set-up runs in
        // the server's entry and its end has not been taken in. Nothing to
        // wait for here.
        ASSERT_EQ(ProcessExitCode(psMySqlStart), STILL_ACTIVE);
        ASSERT_FALSE(ToolLaunches.MySqlStarted);
        ASSERT_FALSE(ProcessesOfFolder().empty());
        if (c.waitForLaunch) {
            ASSERT_TRUE(WaitFor([] { return ToolLaunches.MySqlStarted; }, 180s));
        }
        StopApp();
        // Exit cancelled the start or stopped the server: nothing of it is left,
        // neither a process nor a half-made data folder.
        EXPECT_TRUE(WaitFor([&] { return ProcessesOfFolder().empty(); }));
        EXPECT_FALSE(DirectoryExists(Folder() + "/data.new"));
        EXPECT_TRUE(ErrorCodes().empty());
        StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
    }
    // The next session starts the server as if nothing had happened.
    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.sock") && Alive(ServerPid()); }, 180s))
        << vt::ReadFile(Folder() + "/mysqld.err");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DatabaseToolsTest, StopWhileTheDataFolderIsSetUpCancelsItAtOnce) {
    MF_Start->StartMySQLServer1->Click();
    ASSERT_EQ(ProcessExitCode(psMySqlStart), STILL_ACTIVE);
    ASSERT_FALSE(ProcessesOfFolder().empty());
    // Stop returns once the set-up's processes are gone and its half-made
    // folder with them: nothing is left to wait for.
    MF_Start->StopMySQLServer1->Click();
    EXPECT_EQ(ProcessesOfFolder(), std::vector<unsigned long>{});
    EXPECT_FALSE(DirectoryExists(Folder() + "/data.new"));
    EXPECT_FALSE(DirectoryExists(Folder() + "/data/mysql"));
    EXPECT_FALSE(ToolLaunches.MySqlStopLaunched);
    EXPECT_TRUE(BoxTexts().empty());
    // A later start sets the folder up and starts the server.
    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.sock") && Alive(ServerPid()); }, 180s))
        << vt::ReadFile(Folder() + "/mysqld.err");
    EXPECT_TRUE(ToolLaunches.MySqlStarted);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DatabaseToolsTest, AServerThatCannotStartSaysWhy) {
    // Another program listens on the server's socket.
    ASSERT_TRUE(ForceDirectories(Folder()));
    chmod(Folder().c_str(), 0700);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Folder() + "/mysqld.sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 5), 0);

    MF_Start->StartMySQLServer1->Click();
    const bool told = WaitFor([&] { return !BoxTexts().empty(); }, 180s);
    close(listener);
    ASSERT_TRUE(told) << boxes.size() << " other requests";
    const std::string text = BoxTexts().back();
    EXPECT_EQ(text.rfind("The MySQL server stopped (exit code 1).\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("[ERROR] Another process is already listening on the socket file"), std::string::npos) << text;
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DatabaseToolsTest, AServerLeftByAnEarlierSessionIsTakenOverAndStopSaysWhenNoneRuns) {
    // Nothing runs: Stop says so and launches nothing.
    MF_Start->StopMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "No MySQL server is running.");
    EXPECT_FALSE(ToolLaunches.MySqlStopLaunched);

    // The data folder is set up by a first start.
    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.sock") && Alive(ServerPid()); }, 180s));
    MF_Start->StopMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return ProcessesOfFolder().empty(); }));
    StopApp();

    // A server left running: Start takes it over, Exit stops it.
    StartServerOutside();
    const int left = ServerPid();
    StartApp();
    MF_Start->StartMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "A MySQL server left running by an earlier session was found (process " +
                                     std::to_string(left) + ").\r\nIt is used as it is, and stopped at exit.");
    MF_Start->StartMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "Process is active.");
    EXPECT_EQ(ServerPid(), left);
    StopApp();
    EXPECT_TRUE(WaitFor([&] { return !Alive(left); }));

    // Left again: Stop stops it, and then says that none runs.
    StartServerOutside();
    const int again = ServerPid();
    StartApp();
    MF_Start->StopMySQLServer1->Click();
    EXPECT_TRUE(ToolLaunches.MySqlStopLaunched);
    EXPECT_TRUE(WaitFor([&] { return !Alive(again); }));
    boxes.clear();
    MF_Start->StopMySQLServer1->Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"No MySQL server is running."});
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DatabaseToolsTest, CommandsThatCannotRunShowTheirCodes) {
    MF_Start->MySqlStartCommand = "/no/such/mariadbd --skip-networking";
    MF_Start->MySqlStopCommand = "";
    MF_Start->StartMySQLServer1->Click();
    MF_Start->StopMySQLServer1->Click();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1298, 1299}));
    EXPECT_FALSE(ToolLaunches.MySqlStarted);
    EXPECT_FALSE(ToolLaunches.MySqlStopLaunched);
}

// Start and Stop when a system call of the platform layer fails (through its
// table of calls): no process can be made, or the private folder cannot be
// made. Each shows its code, nothing counts as started, and the command works
// once the system allows it again.
TEST_F(DatabaseToolsTest, SystemFailuresShowTheirCodesAndStartNothing) {
    struct Case {
        const char* name;
        std::string start, stop;
        Sys::Call call;
        Sys::Fault fault;
        TMenuItem* command;
        int code;
    };
    const Case cases[] = {
        {"Start: no process",
         "/bin/true",
         "",
         Sys::Call::posix_spawn,
         {.error = EAGAIN},
         MF_Start->StartMySQLServer1,
         1298},
        {"Start: the private folder cannot be made",
         DefaultMySqlStartCommand(),
         "",
         Sys::Call::mkdir,
         {.error = EACCES, .subject = "/mysql"},
         MF_Start->StartMySQLServer1,
         1298},
        {"Stop: no process",
         "",
         "/bin/true",
         Sys::Call::posix_spawn,
         {.error = EAGAIN},
         MF_Start->StopMySQLServer1,
         1299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MF_Start->MySqlStartCommand = c.start;
        MF_Start->MySqlStopCommand = c.stop;
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        c.command->Click();
        EXPECT_EQ(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_FALSE(ToolLaunches.MySqlStarted);
        EXPECT_FALSE(ToolLaunches.MySqlStopLaunched);
        EXPECT_FALSE(std::filesystem::exists(Folder()));
    }
    MF_Start->MySqlStopCommand = "/bin/true";
    boxes.clear();
    MF_Start->StopMySQLServer1->Click();
    EXPECT_TRUE(ToolLaunches.MySqlStopLaunched);
    EXPECT_TRUE(ErrorCodes().empty());
}

// The first start's set-up has made its folder, and the system refuses the
// rename that sets the old data folder aside or the one that puts the new
// folder in its place (a call of the platform layer fails through its table
// of calls): 1298 shows, no server starts, the old data folder stays whole
// and the half-made one goes; the next Start sets up and starts the server.
TEST_F(DatabaseToolsTest, ASetUpThatCannotTakeItsPlaceShowsItsCode) {
    const std::string data = Folder() + "/data";
    struct Case {
        const char* name;
        bool oldFolder;   // a data folder without the server's tables is there
        Sys::Fault fault;
    };
    const Case cases[] = {
        {"the old data folder cannot be set aside", true, {.error = EACCES, .subject = "/data.old"}},
        {"the new folder cannot take its place", false, {.error = EXDEV, .subject = "/mysql/data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
        if (c.oldFolder) {
            ASSERT_TRUE(ForceDirectories(data));
            vt::WriteFile(data + "/notes.txt", "kept");
        }
        boxes.clear();
        Sys::Fail(Sys::Call::renameat2, c.fault);
        MF_Start->StartMySQLServer1->Click();
        EXPECT_TRUE(ErrorCodes().empty());   // the set-up runs meanwhile
        const bool shown = WaitFor([this] { return !ErrorCodes().empty(); }, 180s);
        EXPECT_EQ(Sys::Failures(Sys::Call::renameat2), 1);
        Sys::ResetFaults();
        ASSERT_TRUE(shown);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1298});
        EXPECT_FALSE(ToolLaunches.MySqlStarted);
        EXPECT_FALSE(DirectoryExists(Folder() + "/data.new"));
        EXPECT_FALSE(DirectoryExists(Folder() + "/data.old1"));
        if (c.oldFolder) {
            EXPECT_EQ(vt::ReadFile(data + "/notes.txt"), "kept");
        } else {
            EXPECT_FALSE(DirectoryExists(data));
        }
    }
    boxes.clear();
    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.sock") && Alive(ServerPid()); }, 180s))
        << vt::ReadFile(Folder() + "/mysqld.err");
    EXPECT_TRUE(ToolLaunches.MySqlStarted);
    EXPECT_TRUE(DirectoryExists(data + "/mysql"));
    EXPECT_TRUE(ErrorCodes().empty());
}

// The set-up tool fails (the server it runs to make the tables is ended by a
// file size limit, as a full disk or a quota would stop it): the box says
// what the tool said, no server starts and no half-made folder stays.
TEST_F(DatabaseToolsTest, ASetUpThatFailsSaysWhatTheToolSaid) {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 2 << 20;
    // This test program gets an error for a larger file instead of the signal.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MF_Start->StartMySQLServer1->Click();
    setrlimit(RLIMIT_FSIZE, &before);   // the tool started with the limit
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(WaitFor([this] { return !BoxTexts().empty(); }, 180s));
    const std::string text = BoxTexts().back();
    EXPECT_EQ(text.rfind("The MySQL server's data folder could not be set up (exit code 1).\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("File size limit exceeded"), std::string::npos) << text;
    EXPECT_NE(text.find("Installation of system tables failed!"), std::string::npos) << text;
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_FALSE(ToolLaunches.MySqlStarted);
    EXPECT_FALSE(DirectoryExists(Folder() + "/data.new"));
    EXPECT_FALSE(DirectoryExists(Folder() + "/data"));
}

// A data folder whose path holds blanks, quotes and "$" (the user's data
// folder is there): the first start sets it up and the server runs, the
// sample reaches it, and exit stops it.
TEST_F(DatabaseToolsTest, ADataFolderWithBlanksQuotesAndDollarWorks) {
    StopApp();
    const std::string data = Root() + "/my data 'it's' \"q\" $HOME";
    ASSERT_TRUE(ForceDirectories(data));
    const std::string folder = data + "/vostrane/mysql";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The stored commands of the first session named the other folder.
    vt::Run("rm -rf '" + Root() + "/.config/vostrane'");
    Platform::ResetRegistryCache();
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    const auto serverPid = [&] { return std::atoi(vt::ReadFile(folder + "/mysqld.pid").c_str()); };
    MF_Start->StartMySQLServer1->Click();
    const bool running = WaitFor([&] { return FileExists(folder + "/mysqld.sock") && Alive(serverPid()); }, 180s);
    EXPECT_TRUE(running) << vt::ReadFile(folder + "/setup.log") << vt::ReadFile(folder + "/mysqld.err")
                         << (BoxTexts().empty() ? "" : BoxTexts().back());
    EXPECT_TRUE(DirectoryExists(folder + "/data/mysql"));
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().back();
    const int pid = serverPid();
    if (running) {
        MF_Start->MySQLScript1->Click();
        const int k = CurrentSlot();
        ASSERT_NE(k, kNoSlot);
        MF_Start->ToolButton17Click(nullptr);
        ASSERT_TRUE(WaitFor([&] { return ProcessExitCode(k) != STILL_ACTIVE; }));
        MF_Start->Timer2Timer(nullptr);
        const std::string out = ScriptWindow(k)->SynEdit4->Text();
        EXPECT_NE(out.find("<td>Line Number 10</td>"), std::string::npos) << out;
    }
    StopApp();
    EXPECT_TRUE(WaitFor([&] { return !Alive(pid); }));
    if (Alive(pid)) kill(pid, SIGKILL);
    setenv("XDG_DATA_HOME", (Root() + "/.local/share").c_str(), 1);
}

TEST_F(DatabaseToolsTest, PropertiesDialogEnablesOkAndStoresTheCommandsAsTyped) {
    struct Case {
        const char* start;
        const char* stop;
        bool ok;
    } cases[] = {{"a", "b", true}, {"", "b", false}, {"a", "   ", false}, {" \t", "b", false}, {"  a  ", " b", true}};
    for (const auto& c : cases) {
        bool enabled = false;
        QueueAnswer("MySQL Properties", [&](const Platform::ModalRequest& r) {
            auto* f = static_cast<TMF_MySQLPr*>(r.form);
            EXPECT_EQ(f->Edit1->Text(), MF_Start->MySqlStartCommand);
            f->Edit1->SetText(c.start);
            f->Edit2->SetText(c.stop);
            enabled = f->Button1->Enabled();
            Platform::ModalAnswer a;
            a.result = enabled ? mrOk : mrCancel;
            return a;
        });
        const std::string before = MF_Start->MySqlStartCommand;
        MF_Start->MySQLProperties1->Click();
        EXPECT_EQ(enabled, c.ok) << c.start << "|" << c.stop;
        EXPECT_EQ(MF_Start->MySqlStartCommand, c.ok ? c.start : before);
    }
    // The last accepted pair, outer blanks kept, in the store for the next start.
    StopApp();
    StartApp();
    EXPECT_EQ(MF_Start->MySqlStartCommand, "  a  ");
    EXPECT_EQ(MF_Start->MySqlStopCommand, " b");
}

TEST_F(DatabaseToolsTest, SampleScriptsNumberedAndSafe) {
    for (int i = 0; i < 3; ++i) MF_Start->MySQLScript1->Click();
    EXPECT_EQ(ScriptWindow(CurrentSlot())->Caption(), "MySQL Script3");
    const std::vector<std::string> mysql = Lines(MySqlSampleText());
    ASSERT_EQ(mysql.size(), 58u);
    EXPECT_EQ(mysql[28], R"($dbh = DBI->connect("dbi:$dbdriver:$basename:$hostname:$port",)");
    EXPECT_EQ(mysql[29], R"(                     $username, $password) || die print "Can't connect";)");
    EXPECT_EQ(mysql[18], R"($password  = "";)");

    // Cancel: no window, no number used.
    QueueAnswer("ODBC MS Access", mrCancel);
    MF_Start->MSAccessScript1->Click();
    EXPECT_EQ(boxes.back().caption, "ODBC MS Access");
    const int open = CurrentSlot();

    // A file whose folder name could end a quoted string, and a password.
    const std::string folder = Root() + "/it's a \\ folder";
    mkdir(folder.c_str(), 0700);
    vt::WriteFile(folder + "/shop.mdb", "x");
    QueueAnswer("ODBC MS Access", [&](const Platform::ModalRequest& r) {
        auto* f = static_cast<TMF_ODBCOpt*>(r.form);
        f->DCFileNameEdit1->SetText(folder + "/shop.mdb");
        f->Edit1->SetText("s3cret");
        Platform::ModalAnswer a;
        a.result = mrOk;
        return a;
    });
    MF_Start->MSAccessScript1->Click();
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_NE(CurrentSlot(), open);
    EXPECT_EQ(w->Caption(), "MS Access Script1");
    const std::string text = w->MemoSource1->Text();
    EXPECT_EQ(Lines(text).size(), 65u);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // Lines 10 to 13 as perl reads them: the exact folder, file and password.
    const std::vector<std::string> lines = Lines(text);
    // The password comes from the environment of the sample window's runs.
    const std::string code = lines[9] + lines[10] + lines[12] + " print \"$Dir|$DBase|$password\";";
    const int sampleSlot = CurrentSlot();
    w->MemoSource1->SetText("#!/usr/bin/perl\n" + code + "\n");
    MF_Start->PerlExe = "/usr/bin/perl";
    EXPECT_EQ(RunScript(sampleSlot), folder + "|shop.mdb|s3cret");
    w->MemoSource1->SetText(text);

    // A missing file: the message, then the sample with an empty folder and file.
    QueueAnswer("ODBC MS Access", [&](const Platform::ModalRequest& r) {
        static_cast<TMF_ODBCOpt*>(r.form)->DCFileNameEdit1->SetText("/no/such.mdb");
        Platform::ModalAnswer a;
        a.result = mrOk;
        return a;
    });
    MF_Start->MSAccessScript1->Click();
    EXPECT_EQ(BoxTexts().back(), "Cannot open file\r\n/no/such.mdb");
    TMF_CodSlot* w2 = ScriptWindow(CurrentSlot());
    EXPECT_EQ(w2->Caption(), "MS Access Script2");
    EXPECT_EQ(w2->MemoSource1->Lines(9), "$Dir = '';");
    EXPECT_EQ(w2->MemoSource1->Lines(10), "$DBase = '';");
}

}   // namespace
