// The Database menu with a real MariaDB server: the user's private instance
// started and stopped from the menu, the DBI sample run against it, the
// server stopped at exit; the dialog, the samples and the failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "edit/DatabaseTools.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

using namespace std::chrono_literals;

class DatabaseToolsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
    }
    void TearDown() override {
        // Never leave a server behind, whatever failed.
        const int pid = ServerPid();
        if (pid > 0) kill(pid, SIGKILL);
        vt::AppTest::TearDown();
    }
    std::string Folder() const { return Root() + "/.local/share/vostrane/mysql"; }
    int ServerPid() const { return std::atoi(vt::ReadFile(Folder() + "/mysqld.pid").c_str()); }
    static bool Alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }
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
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> r;
        size_t start = 0;
        for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
            r.push_back(text.substr(start, p - start));
        return r;
    }
};

TEST_F(DatabaseToolsTest, PrivateServerStartsRunsTheSampleStopsAndIsStoppedAtExit) {
    // An earlier first start was cut short: it left a half-made folder, and
    // a data folder without the server's own tables.
    ASSERT_TRUE(ForceDirectories(Folder() + "/data.new/mysql"));
    vt::WriteFile(Folder() + "/data.new/mysql/half-made.txt", "half");
    ASSERT_TRUE(ForceDirectories(Folder() + "/data"));
    vt::WriteFile(Folder() + "/data/notes.txt", "kept");

    MF_Start->StartMySQLServer1->Click();
    ASSERT_TRUE(ErrorCodes().empty());
    ASSERT_TRUE(MF_Start->MySqlStarted);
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
    ASSERT_TRUE(WaitFor([&] { return FileExists(Folder() + "/mysqld.pid"); })) << vt::ReadFile(Folder() + "/mysqld.err");
    const int pid = ServerPid();
    ASSERT_TRUE(Alive(pid));

    // A second start while it runs.
    MF_Start->StartMySQLServer1->Click();
    EXPECT_EQ(BoxTexts().back(), "Process is active.");

    // The sample script runs in the program against the private server.
    MF_Start->MySQLScript1->Click();
    const int k = MF_Start->CurrentSlot();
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
    EXPECT_TRUE(MF_Start->MySqlStopLaunched);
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

TEST_F(DatabaseToolsTest, CommandsThatCannotRunShowTheirCodes) {
    MF_Start->MySqlStartCommand = "/no/such/mariadbd --skip-networking";
    MF_Start->MySqlStopCommand = "";
    MF_Start->StartMySQLServer1->Click();
    MF_Start->StopMySQLServer1->Click();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1298, 1299}));
    EXPECT_FALSE(MF_Start->MySqlStarted);
    EXPECT_FALSE(MF_Start->MySqlStopLaunched);
}

TEST_F(DatabaseToolsTest, PropertiesDialogEnablesOkAndStoresTheCommandsAsTyped) {
    struct Case { const char* start; const char* stop; bool ok; } cases[] = {
        {"a", "b", true}, {"", "b", false}, {"a", "   ", false}, {" \t", "b", false}, {"  a  ", " b", true}};
    for (const auto& c : cases) {
        bool enabled = false;
        QueueAnswer([&](const Platform::ModalRequest& r) {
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
    EXPECT_EQ(ScriptWindow(MF_Start->CurrentSlot())->Caption(), "MySQL Script3");
    const std::vector<std::string> mysql = Lines(MySqlSampleText());
    ASSERT_EQ(mysql.size(), 58u);
    EXPECT_EQ(mysql[28], R"($dbh = DBI->connect("dbi:$dbdriver:$basename:$hostname:$port",)");
    EXPECT_EQ(mysql[29], R"(                     $username, $password) || die print "Can't connect";)");
    EXPECT_EQ(mysql[18], R"($password  = "";)");

    // Cancel: no window, no number used.
    MF_Start->MSAccessScript1->Click();
    const int open = MF_Start->CurrentSlot();

    // A file whose folder name could end a quoted string, and a password.
    const std::string folder = Root() + "/it's a \\ folder";
    mkdir(folder.c_str(), 0700);
    vt::WriteFile(folder + "/shop.mdb", "x");
    QueueAnswer([&](const Platform::ModalRequest& r) {
        auto* f = static_cast<TMF_ODBCOpt*>(r.form);
        f->DCFileNameEdit1->SetText(folder + "/shop.mdb");
        f->Edit1->SetText("s3cret");
        Platform::ModalAnswer a;
        a.result = mrOk;
        return a;
    });
    MF_Start->MSAccessScript1->Click();
    TMF_CodSlot* w = ScriptWindow(MF_Start->CurrentSlot());
    ASSERT_NE(MF_Start->CurrentSlot(), open);
    EXPECT_EQ(w->Caption(), "MS Access Script1");
    const std::string text = w->MemoSource1->Text();
    EXPECT_EQ(Lines(text).size(), 65u);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // Lines 10 to 13 as perl reads them: the exact folder, file and password.
    const std::vector<std::string> lines = Lines(text);
    // The password comes from the environment of the sample window's runs.
    const std::string code = lines[9] + lines[10] + lines[12] + " print \"$Dir|$DBase|$password\";";
    const int sampleSlot = MF_Start->CurrentSlot();
    w->MemoSource1->SetText("#!/usr/bin/perl\n" + code + "\n");
    MF_Start->PerlExe = "/usr/bin/perl";
    EXPECT_EQ(RunScript(sampleSlot), folder + "|shop.mdb|s3cret");
    w->MemoSource1->SetText(text);

    // A missing file: the message, then the sample with an empty folder and file.
    QueueAnswer([&](const Platform::ModalRequest& r) {
        static_cast<TMF_ODBCOpt*>(r.form)->DCFileNameEdit1->SetText("/no/such.mdb");
        Platform::ModalAnswer a;
        a.result = mrOk;
        return a;
    });
    MF_Start->MSAccessScript1->Click();
    EXPECT_EQ(BoxTexts().back(), "Cannot open file\r\n/no/such.mdb");
    TMF_CodSlot* w2 = ScriptWindow(MF_Start->CurrentSlot());
    EXPECT_EQ(w2->Caption(), "MS Access Script2");
    EXPECT_EQ(w2->MemoSource1->Lines(9), "$Dir = '';");
    EXPECT_EQ(w2->MemoSource1->Lines(10), "$DBase = '';");
}

}  // namespace
