// The Pod Viewer, a database session and the code tools' dialogs on a real
// display with a window manager, each checked for what its picture shows.
// Runs through scripts/xvfb-test (label "screenshot"); the pictures are kept
// with VOSTRANE_KEEP_SCREENSHOTS.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <QApplication>
#include <QWebEngineView>
#include <Qsci/qsciscintilla.h>

#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/PodViewer.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Pages.h"
#include "support/Screen.h"

namespace {

class CodeToolsScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
    }
    void TearDown() override {
        // Never leave a server behind, whatever failed.
        const int pid = std::atoi(vt::ReadFile(Root() + "/.local/share/vostrane/mysql/mysqld.pid").c_str());
        if (pid > 0) kill(pid, SIGKILL);
        vt::AppTest::TearDown();
    }
    // The rectangle of a widget on the screen.
    static QRect OnScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    // Text drawn in a widget's area, which no other window covers: dark
    // pixels on its light ground.
    static bool ShowsText(const QImage& shot, QWidget* w) {
        const QWidget* over = QApplication::widgetAt(OnScreen(w).center());
        return over && over->window() == w->window() && vt::CountColour(shot, OnScreen(w), Qt::black, 80) > 200;
    }
};

TEST_F(CodeToolsScreenshot, PodViewerAndDatabaseSession) {
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";

    // A module's documentation in the Pod Viewer.
    OpenScriptFile(2, "/usr/share/perl/5.36/Text/Wrap.pm");
    ASSERT_NE(CurrentSlot(), kNoSlot);
    // Up in front before the user asks for its documentation.
    TMF_CodSlot* module = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([&] { return module->Handle()->isActiveWindow(); }));
    MF_Start->PodViewer1->SetEnabled(true);
    MF_Start->PodViewer1->Click();
    ASSERT_TRUE(vt::WaitUntil([] { return !MF_POD->Converting(); }));
    EXPECT_TRUE(ErrorCodes().empty());
    auto* pod = qobject_cast<QWebEngineView*>(MF_POD->CppWebBrowser1->View());
    ASSERT_NE(pod, nullptr);
    ASSERT_TRUE(vt::WaitForPage(pod, "POD_HTML.html"));
    // The picture shows the module's page: its name in the page, drawn in the window.
    EXPECT_NE(vt::PageText(pod, "document.body.innerText").find("Text::Wrap"), std::string::npos);
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_POD->Handle()->window()); }));
    const QImage podShot = vt::ShootWhen("vostrane-pod-viewer", [&](const QImage& s) { return ShowsText(s, pod); });
    EXPECT_TRUE(ShowsText(podShot, pod)) << "the page is not drawn in the Pod Viewer, in front";
    MF_POD->Close();

    // Start the server, run the sample, see its rows, stop the server.
    const std::string folder = Root() + "/.local/share/vostrane/mysql";
    MF_Start->StartMySQLServer1->Click();
    // A first start sets up the data folder: slow on a busy machine.
    ASSERT_TRUE(vt::WaitUntil([&] { return FileExists(folder + "/mysqld.pid"); }, 4 * vt::kHangLimitMs))
        << ErrorCodes().size() << " error boxes; server log:\n"
        << vt::ReadFile(folder + "/mysqld.err");
    MF_Start->MySQLScript1->Click();
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    TMF_CodSlot* w = ScriptWindow(k);
    // The picture shows the sample in its window.
    EXPECT_EQ(w->MemoSource1->Text(), MySqlSampleText());
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(w->Handle()->window()); }));
    QWidget* editor = w->DCMemo1->View()->viewport();
    const QImage sampleShot =
        vt::ShootWhen("vostrane-mysql-sample", [&](const QImage& s) { return ShowsText(s, editor); });
    EXPECT_TRUE(ShowsText(sampleShot, editor)) << "the sample is not drawn in its window, in front";
    MF_Start->ToolButton17->Click();
    ASSERT_TRUE(vt::WaitUntil([&] { return RunSlot(k).RunState == rsIdle && !RunSlot(k).OutputCaptureActive; }));
    EXPECT_TRUE(vt::WaitUntil([&] { return w->SynEdit4->Text().find("Line Number 10") != std::string::npos; }))
        << w->SynEdit4->Text();
    vt::Shoot("vostrane-mysql-output");
    const int pid = std::atoi(vt::ReadFile(folder + "/mysqld.pid").c_str());
    MF_Start->StopMySQLServer1->Click();
    EXPECT_TRUE(vt::WaitUntil([&] { return kill(pid, 0) != 0; }));
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(CodeToolsScreenshot, DialogsHoldTheirButtonsInsideTheirClientAreas) {
    StartApp();
    auto check = [&](TForm* f, const std::string& name) {
        SCOPED_TRACE(name);
        f->Show();
        const vt::ClientAreaReport report = vt::CheckClientArea(f);
        ASSERT_TRUE(report.settled) << "the window was never framed";
        EXPECT_EQ(report.outside, std::vector<std::string>{});
        EXPECT_GT(report.checked, 0);
        vt::Shoot(name);
        f->Hide();
    };
    auto* print = new TMF_print(MF_Start);
    print->ComboBox1->Choose(2);
    print->Edit1->SetText("HTML");
    check(print, "vostrane-dialog-perl-printer");
    check(new TMF_Req_mod(MF_Start), "vostrane-dialog-require");
    check(new TMF_New_subrout(MF_Start), "vostrane-dialog-procedure");
    auto* props = new TMF_MySQLPr(MF_Start);
    props->Edit1->SetText(MF_Start->MySqlStartCommand);
    props->Edit2->SetText(MF_Start->MySqlStopCommand);
    check(props, "vostrane-dialog-mysql");
    auto* odbc = new TMF_ODBCOpt(MF_Start);
    odbc->Edit1->SetText("secret");
    check(odbc, "vostrane-dialog-odbc");
}

}   // namespace
