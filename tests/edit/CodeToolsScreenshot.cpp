// Pictures of the Pod Viewer and of a database session, for a look by eye.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" edit_codetools_screenshot
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/PodViewer.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class CodeToolsScreenshot : public vt::AppTest {
protected:
    void TearDown() override {
        // Never leave a server behind, whatever failed.
        const int pid = std::atoi(vt::ReadFile(Root() + "/.local/share/vostrane/mysql/mysqld.pid").c_str());
        if (pid > 0) kill(pid, SIGKILL);
        vt::AppTest::TearDown();
    }
    void Shoot(const std::string& name) {
        const std::string file = std::string(std::getenv("VOSTRANE_SCREENSHOT_DIR")) + "/" + name + ".png";
        QPixmap p = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(p.save(QString::fromStdString(file)));
    }
};

TEST_F(CodeToolsScreenshot, PodViewerAndDatabaseSession) {
    const char* dir = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->Timer3->SetEnabled(false);
    MF_Start->PerlExe = "/usr/bin/perl";

    // A module's documentation in the Pod Viewer.
    MF_Start->OpenScriptFile(2, "/usr/share/perl/5.36/Text/Wrap.pm");
    ASSERT_NE(MF_Start->CurrentSlot(), kNoSlot);
    MF_Start->PodViewer1->SetEnabled(true);
    MF_Start->PodViewer1->Click();
    for (int i = 0; i < 200 && MF_POD->Converting(); ++i) Pump(50);
    EXPECT_TRUE(ErrorCodes().empty());
    Pump(2500);
    Shoot("vostrane-pod-viewer");
    MF_POD->Close();

    // Start the server, run the sample, see its rows, stop the server.
    const std::string folder = Root() + "/.local/share/vostrane/mysql";
    MF_Start->StartMySQLServer1->Click();
    // A safety limit: a first start sets up the data folder, slow on a busy machine.
    for (int i = 0; i < 2400 && !FileExists(folder + "/mysqld.pid"); ++i) Pump(50);
    ASSERT_TRUE(FileExists(folder + "/mysqld.pid")) << ErrorCodes().size() << " error boxes; server log:\n"
                                                    << vt::ReadFile(folder + "/mysqld.err");
    MF_Start->MySQLScript1->Click();
    const int k = MF_Start->CurrentSlot();
    Pump(500);
    Shoot("vostrane-mysql-sample");
    MF_Start->ToolButton17->Click();
    for (int i = 0; i < 200 && (ScriptSlots[k].RunState != rsIdle || ScriptSlots[k].OutputCaptureActive); ++i) Pump(100);
    for (int i = 0; i < 150 && ScriptWindow(k)->SynEdit4->Text().find("Line Number 10") == std::string::npos; ++i) Pump(100);
    EXPECT_NE(ScriptWindow(k)->SynEdit4->Text().find("Line Number 10"), std::string::npos);
    Shoot("vostrane-mysql-output");
    const int pid = std::atoi(vt::ReadFile(folder + "/mysqld.pid").c_str());
    MF_Start->StopMySQLServer1->Click();
    for (int i = 0; i < 600 && kill(pid, 0) == 0; ++i) Pump(50);
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(CodeToolsScreenshot, Dialogs) {
    const char* dir = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->Timer3->SetEnabled(false);
    auto show = [&](TForm* f, const std::string& name) {
        f->Show();
        Pump(400);
        Shoot(name);
        f->Hide();
    };
    auto* print = new TMF_print(MF_Start);
    print->ComboBox1->Choose(2);
    print->Edit1->SetText("HTML");
    show(print, "vostrane-dialog-perl-printer");
    show(new TMF_Req_mod(MF_Start), "vostrane-dialog-require");
    show(new TMF_New_subrout(MF_Start), "vostrane-dialog-procedure");
    auto* props = new TMF_MySQLPr(MF_Start);
    props->Edit1->SetText(MF_Start->MySqlStartCommand);
    props->Edit2->SetText(MF_Start->MySqlStopCommand);
    show(props, "vostrane-dialog-mysql");
    auto* odbc = new TMF_ODBCOpt(MF_Start);
    odbc->Edit1->SetText("secret");
    show(odbc, "vostrane-dialog-odbc");
}

}  // namespace
