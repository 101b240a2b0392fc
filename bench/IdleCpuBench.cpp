// The processor time the program spends while nothing happens, with each of
// its windows in front: the side window with each of its pages, a script
// window without syntax colouring, the Perlfunc page showing a page, every
// dialog, and the Edit Code Library dialog showing a long snippet with its
// editor focused at the end. A window that keeps itself busy (an editor asking
// for its colours again and again) takes half of a core or more.
//
// Figure, per window: the processor time (all threads) in 1.5 s of waiting,
// once what set the window up has ended, against a bound of a tenth of the
// time waited (150 ms), with the ratio figure / bound.
//
//   scripts/bench                                       (runs it on a private X display)
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_idle_cpu
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
#include "mainbar/MainBar.h"
#include "mainbar/SlotState.h"
#include "BenchProgram.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "shell/About.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/EveryDialog.h"

namespace {

using bench::ExeDir;
using bench::PrivateFolders;

constexpr int kWait = 1500;
constexpr double kBoundMs = kWait / 10.0;

// Lets the program's events run for about this long.
void Events(int ms) {
    QObject guard;
    bool due = false;
    QTimer::singleShot(ms, &guard, [&] { due = true; });
    while (!due)
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The processor time (all threads) the program spends while its event loop
// waits for `ms` with nothing to do, in milliseconds.
double IdleCpuMs(int ms) {
    const std::clock_t before = std::clock();
    Events(ms);
    return 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
}

// The figure once what set the window up (painting, the browser engine's
// start, a page loading) has ended: half a second as quiet as the bound asks,
// or 15 seconds at most.
void Measure(const std::string& what) {
    constexpr int kQuiet = 500;
    for (int waited = 0; waited < 15000 && IdleCpuMs(kQuiet) >= kQuiet / 10.0; waited += kQuiet) {}
    const double used = IdleCpuMs(kWait);
    std::printf("%-58s %7.1f ms in %d ms  (bound %3.0f ms, ratio %.2f)\n", what.c_str(), used, kWait, kBoundMs,
                used / kBoundMs);
    std::fflush(stdout);
}

using vt::DialogCase;

}   // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    PrivateFolders folders;
    // Every box is answered at once and reported (none is expected).
    Platform::SetModalResponder([](const Platform::ModalRequest& req) {
        std::fprintf(stderr, "box: %s %s\n", req.caption.c_str(), req.text.c_str());
        Platform::ModalAnswer a;
        a.result = req.kind == "MessageDlg" ? mrOk : mrCancel;
        return a;
    });
    int qargc = 1;
    Platform::StartToolkit(qargc, argv);
    (void)argc;
    CreateApplicationForms();
    if (Application->MainForm()) Application->MainForm()->Show();
    MF_Start->New1Click(nullptr);
    Events(1000);
    std::printf("Processor time while nothing happens, per window in front (%s)\n",
                QGuiApplication::platformName().toStdString().c_str());

    for (TToolButton* page :
         {MF_Sub->ToolButton1, MF_Sub->ToolButton3, MF_Sub->ToolButton2, MF_Sub->ToolButton5, MF_Sub->ToolButton6}) {
        page->Click();
        Measure("side window page " + MF_Sub->Caption());
    }
    int k = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (ScriptSlots[i].WindowListPosition == 1) k = i;
    if (k >= 0) {
        std::string script;
        for (int i = 0; i < 400; ++i) script += "print \"line " + std::to_string(i) + "\\n\";  # a comment\n";
        ScriptWindow(k)->MemoSource1->SetText(script);
        MF_Start->EditorOptions[14] = false;
        MF_Start->ApplyEditorOptions(k);
        ScriptWindow(k)->Show();
        Measure("script window without syntax colouring");
        MF_Start->EditorOptions[14] = true;
        MF_Start->ApplyEditorOptions(k);
    }
    MF_Start->Help2->Click();
    MF_Sub->Edit2->SetText("print");
    MF_Sub->ToolButton32->Click();
    Measure("Perlfunc page showing print");

    // A long snippet for the Edit Code Library dialog.
    std::string listing;
    for (int i = 1; i <= 3000; ++i) listing += "print \"row " + std::to_string(i) + " of a long snippet\\n\";\r\n";
    const std::string snippetFolder = CodeLibraryRoot() + "/Text";
    std::filesystem::create_directories(snippetFolder);
    if (FILE* f = std::fopen((snippetFolder + "/Long listing.txt").c_str(), "wb")) {
        std::fwrite(listing.data(), 1, listing.size(), f);
        std::fclose(f);
    }
    for (const DialogCase& c : vt::EveryDialog()) {
        TForm* form = c.make();
        form->DoCreate();
        form->Show();
        Measure(c.caption);
        if (auto* library = dynamic_cast<TMF_EditCodeLibrary*>(form)) {
            // The long snippet shown, its editor focused at the end.
            const auto snippet = std::find_if(
                library->LibraryPaths.begin(), library->LibraryPaths.end(),
                [](const std::string& p) { return p.size() >= 16 && p.rfind("Long listing.txt") == p.size() - 16; });
            if (snippet != library->LibraryPaths.end()) {
                library->TreeView1->Select(static_cast<int>(snippet - library->LibraryPaths.begin()));
                library->DCMemo1->SetFocus();
                Measure(std::string(c.caption) + ": a 3,000-line snippet, the editor focused");
            }
        }
        form->Hide();
    }
    MF_Start->Close();
    Events(200);
    return 0;
}
