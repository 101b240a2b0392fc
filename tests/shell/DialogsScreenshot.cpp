// Every dialog of the program on a real display with a window manager: each
// control lies inside the window's client area as the window manager framed
// it, and every window carries the program's icon.
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QRect>
#include <QTreeWidget>
#include <QWidget>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
#include "scriptwin/MF_Cod.h"
#include "shell/About.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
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
// waits for `ms` with nothing to do, in milliseconds. The events are awaited
// as the program's event loop awaits them; a QEventLoop of its own would
// return at once once an earlier test's application has quit, and measure
// nothing.
double IdleCpuMs(int ms) {
    const std::clock_t before = std::clock();
    QObject guard;
    bool due = false;
    QTimer::singleShot(ms, &guard, [&] { due = true; });
    while (!due)
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
}

// Idle: a waiting program spends at most a tenth of the time waited (a
// window that keeps itself busy, such as an editor asking for its colours
// again and again, takes half of a core or more).
constexpr int kWait = 1500;
constexpr double kIdleLimit = kWait / 10.0;

// The processor time spent while nothing happens, once what set the window
// up (painting, the browser engine's start, a page loading) has ended: half
// a second as quiet as the limit asks, or 15 seconds at most.
double SettledIdleCpuMs() {
    constexpr int kQuiet = 500;
    for (int waited = 0; waited < 15000 && IdleCpuMs(kQuiet) >= kQuiet / 10.0; waited += kQuiet) {}
    return IdleCpuMs(kWait);
}

// The centre of a tree node's row, in the tree's viewport.
QPoint NodeCentre(TTreeView* tree, const std::string& text) {
    auto* t = static_cast<QTreeWidget*>(tree->Handle());
    const auto items = t->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    if (items.isEmpty()) return QPoint(-1, -1);
    t->scrollToItem(items.front());
    return t->visualItemRect(items.front()).center();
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
        ASSERT_TRUE(report.settled) << "the window was never framed: Qt " << window->mapToGlobal(QPoint(0, 0)).x()
                                    << "," << window->mapToGlobal(QPoint(0, 0)).y() << " " << window->width() << "x"
                                    << window->height() << ", X " << vt::XWindowGeometry(window).x() << ","
                                    << vt::XWindowGeometry(window).y() << " " << vt::XWindowGeometry(window).width()
                                    << "x" << vt::XWindowGeometry(window).height() << ", frame "
                                    << vt::FrameOf(window).x() << "," << vt::FrameOf(window).y() << " "
                                    << vt::FrameOf(window).width() << "x" << vt::FrameOf(window).height();

        EXPECT_EQ(report.outside, std::vector<std::string>{});
        EXPECT_GT(report.checked, 0);
        // The window carries an icon for the window manager to show.
        EXPECT_TRUE(HasIcon(window));
        form->BringToFront();   // in the picture over the script window opened last
        vt::WaitUntil([&] { return window->isActiveWindow(); }, 5000);
        vt::Shoot(std::string("dialog-") + c.caption);
        form->Hide();
    }
}

TEST_F(DialogsScreenshot, NothingHappeningCostsNoProcessorTime) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }, 15000));
    auto settleThenMeasure = [&](const std::string& what) {
        const double used = SettledIdleCpuMs();
        EXPECT_LT(used, kIdleLimit) << what << ": " << used << " ms of processor time in " << kWait << " ms of waiting";
    };

    // The side window with each of its pages in front, chosen by a click on
    // its page button.
    for (TToolButton* page :
         {MF_Sub->ToolButton1, MF_Sub->ToolButton3, MF_Sub->ToolButton2, MF_Sub->ToolButton5, MF_Sub->ToolButton6}) {
        vt::ClickAt(page->Handle(), page->Handle()->rect().center());
        ASSERT_TRUE(vt::WaitUntil([&] { return page->Down(); }, 5000)) << page->Hint();
        settleThenMeasure("side window page " + MF_Sub->Caption());
    }
    // A script window with text and its syntax colouring switched off: its
    // editor has no highlighter and still shows the text.
    int k = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (ScriptSlots[i].WindowListPosition == 1) k = i;
    ASSERT_GE(k, 0);
    std::string script;
    for (int i = 0; i < 400; ++i) script += "print \"line " + std::to_string(i) + "\\n\";  # a comment\n";
    ScriptWindow(k)->MemoSource1->SetText(script);
    MF_Start->EditorOptions[14] = false;
    MF_Start->ApplyEditorOptions(k);
    ScriptWindow(k)->Show();
    settleThenMeasure("script window without syntax colouring");
    MF_Start->EditorOptions[14] = true;
    MF_Start->ApplyEditorOptions(k);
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

}   // namespace

namespace {

// The Edit Code Library dialog as a user opens it from the side window and
// looks at snippets: however the snippet is shown (short or long, scrolled,
// the editor focused or the dialog in the background), nothing happening
// costs no processor time.
TEST_F(DialogsScreenshot, EditCodeLibraryShowingASnippetIsIdle) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    std::string listing;
    for (int i = 1; i <= 3000; ++i) listing += "print \"row " + std::to_string(i) + " of a long snippet\\n\";\r\n";
    vt::WriteFile(CodeLibraryRoot() + "/Text/Long listing.txt", listing);
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }, 15000));
    vt::ClickAt(MF_Sub->ToolButton3->Handle(), MF_Sub->ToolButton3->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->ToolButton3->Down(); }, 5000));

    int shown = 0;
    QueueAnswer([&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer answer;
        answer.result = mrCancel;
        auto* d = dynamic_cast<TMF_EditCodeLibrary*>(req.form);
        EXPECT_NE(d, nullptr) << req.caption;
        if (!d) return answer;
        d->Show();
        QWidget* window = d->Handle()->window();
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }, 15000));
        QWidget* tree = static_cast<QAbstractScrollArea*>(d->TreeView1->Handle())->viewport();
        auto measure = [&](const std::string& what) {
            const double used = SettledIdleCpuMs();
            EXPECT_LT(used, kIdleLimit) << what << ": " << used << " ms of processor time in " << kWait
                                        << " ms of waiting";
        };
        // Each snippet chosen with a click in the tree, its folder opened
        // from the keyboard.
        for (const auto& [folder, snippet] : {std::pair<std::string, std::string>{"Text", "Long listing"},
                                              std::pair<std::string, std::string>{"Files", "Read file"}}) {
            vt::ClickAt(tree, NodeCentre(d->TreeView1, folder));
            vt::Keys("Right");
            const QPoint at = NodeCentre(d->TreeView1, snippet);
            EXPECT_GE(at.y(), 0) << snippet;
            vt::ClickAt(tree, at);
            EXPECT_TRUE(vt::WaitUntil([&] { return ExtractFileName(d->SnippetFile) == snippet + ".txt"; }, 5000))
                << snippet;
            vt::Shoot("edit-code-library-" + snippet);
            measure(snippet + " shown");
            // Into the editor, then to the snippet's end.
            QWidget* editor = static_cast<QAbstractScrollArea*>(d->DCMemo1->Handle())->viewport();
            vt::ClickAt(editor, editor->rect().center());
            vt::Keys("ctrl+End");
            measure(snippet + " shown, the editor focused and at the end");
        }
        ++shown;
        // The dialog behind another window of the program.
        MF_Start->Handle()->window()->activateWindow();
        vt::WaitUntil([&] { return !window->isActiveWindow(); }, 5000);
        measure("the dialog in the background");
        d->Hide();
        return answer;
    });
    vt::ClickAt(MF_Sub->ToolButton20->Handle(), MF_Sub->ToolButton20->Handle()->rect().center());
    EXPECT_TRUE(vt::WaitUntil([&] { return shown == 1; }, 60000));
}

}   // namespace
