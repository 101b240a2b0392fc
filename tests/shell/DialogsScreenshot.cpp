// Every dialog of the program on a real display with a window manager: each
// control lies inside the window's client area as the window manager framed
// it, and every window carries the program's icon.
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QRect>
#include <QWidget>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
#include "shell/About.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

// Whether the X window carries an icon (_NET_WM_ICON) for the window manager.
bool HasIcon(QWidget* w) {
    const std::string out = vt::ShotDir() + "/xprop.txt";
    vt::Run("xprop -id " + std::to_string(w->winId()) + " _NET_WM_ICON > '" + out + "' 2>/dev/null");
    return vt::ReadFile(out).find("_NET_WM_ICON(CARDINAL) =") != std::string::npos;
}

struct DialogCase {
    const char* caption;
    std::function<TForm*()> make;
};

// Every dialog of the program, made as its command makes it.
std::vector<DialogCase> Dialogs() {
    return {
        {"MySQL Properties", [] { return new TMF_MySQLPr(MF_Start); }},
        {"ODBC MS Access", [] { return new TMF_ODBCOpt(MF_Start); }},
        {"Require Module", [] { return new TMF_Req_mod(MF_Start); }},
        {"New Procedure", [] { return new TMF_New_subrout(MF_Start); }},
        {"Perl Printer", [] { return new TMF_print(MF_Start); }},
        {"Find Text", [] { return MF_Search; }},
        {"Replace Text", [] { return MF_Replace; }},
        {"Go to Line Number", [] { return new TMF_GotoLineNumber(MF_Start); }},
        {"Properties", [] { return new TMF_Options(MF_Start); }},
        {"code template", [] { return new TMF_AddEditCT(MF_Start); }},
        {"Environment Variables", [] { return new TMF_EnvVar(MF_Start); }},
        {"Edit Drop-Down Menu", [] { return new TMF_DropDownM(MF_Start); }},
        {"keys and values", [] { return new TMF_KeysValues(MF_Start); }},
        {"Edit Code Library", [] { return new TMF_EditCodeLibrary(MF_Sub); }},
        {"Add to Code Library", [] { return new TMF_AddCodeLibrary(MF_Sub); }},
        {"About Vostrane", [] { return new TMF_About(MF_Start); }},
        {"Tip", [] { return new TMF_Tips(MF_Start); }},
    };
}

// The processor time (all threads) the program spends while its event loop
// waits for `ms` with nothing to do, in milliseconds.
double IdleCpuMs(int ms) {
    const std::clock_t before = std::clock();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
}

class DialogsScreenshot : public vt::AppTest {};

TEST_F(DialogsScreenshot, EveryControlLiesInsideTheClientArea) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window

    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.caption);
        TForm* form = c.make();
        ASSERT_NE(form, nullptr);
        form->DoCreate();   // as the command's modal showing does
        form->Show();
        QWidget* window = form->Handle()->window();
        const vt::ClientAreaReport report = vt::CheckClientArea(form);
        ASSERT_TRUE(report.settled)
            << "the window was never framed: Qt " << window->mapToGlobal(QPoint(0, 0)).x() << ","
            << window->mapToGlobal(QPoint(0, 0)).y() << " " << window->width() << "x" << window->height() << ", X "
            << vt::XWindowGeometry(window).x() << "," << vt::XWindowGeometry(window).y() << " "
            << vt::XWindowGeometry(window).width() << "x" << vt::XWindowGeometry(window).height() << ", frame "
            << vt::FrameOf(window).x() << "," << vt::FrameOf(window).y() << " " << vt::FrameOf(window).width() << "x"
            << vt::FrameOf(window).height();

        EXPECT_EQ(report.outside, std::vector<std::string>{});
        EXPECT_GT(report.checked, 0);
        // The window carries an icon for the window manager to show.
        EXPECT_TRUE(HasIcon(window));
        vt::Shoot(std::string("dialog-") + c.caption);
        form->Hide();
    }
}

TEST_F(DialogsScreenshot, NothingHappeningCostsNoProcessorTime) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    // Idle: a waiting program spends at most a tenth of the time waited
    // (a window that keeps itself busy, such as an editor asking for its
    // colours again and again, takes half of a core or more).
    constexpr int kWait = 1500;
    constexpr double kLimit = kWait / 10.0;
    auto settleThenMeasure = [&](const std::string& what) {
        // What showing the window set off (painting, a page) ends first. On a
        // loaded machine that takes longer than the pause before the measure,
        // so a busy stretch is measured again, a few times: a window that
        // keeps itself busy has no quiet one.
        double used = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            IdleCpuMs(700);
            used = IdleCpuMs(kWait);
            if (used < kLimit) break;
        }
        EXPECT_LT(used, kLimit) << what << ": " << used << " ms of processor time in " << kWait << " ms of waiting";
    };

    // The side window with each of its pages in front.
    for (TMenuItem* page : {MF_Start->DirectoryWindow1, MF_Start->CodeLibrary2, MF_Start->Project1, MF_Start->Help2,
                            MF_Start->N18}) {
        page->Click();
        settleThenMeasure("side window page " + MF_Sub->Caption());
    }
    // The Perlfunc page showing a page.
    MF_Start->Help2->Click();
    MF_Sub->Edit2->SetText("print");
    MF_Sub->ToolButton32->Click();
    settleThenMeasure("Perlfunc page showing print");

    for (const DialogCase& c : Dialogs()) {
        TForm* form = c.make();
        form->DoCreate();   // as the command's modal showing does
        form->Show();
        ASSERT_TRUE(vt::WaitUntil([&] { return form->Handle()->window()->isVisible(); })) << c.caption;
        if (auto* library = dynamic_cast<TMF_EditCodeLibrary*>(form)) {
            // A snippet shown in the dialog's editor.
            const auto snippet = std::find_if(library->LibraryPaths.begin(), library->LibraryPaths.end(),
                                              [](const std::string& p) { return !p.empty(); });
            ASSERT_NE(snippet, library->LibraryPaths.end());
            library->TreeView1->Select(static_cast<int>(snippet - library->LibraryPaths.begin()));
            ASSERT_FALSE(library->SnippetFile.empty());
            library->DCMemo1->SetFocus();   // with its caret, as after a click into it
        }
        settleThenMeasure(c.caption);
        form->Hide();
    }
}

}  // namespace
