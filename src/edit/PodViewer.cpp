// The Pod Viewer: the converter script, the child process in the process
// table's entry psPodViewer, the wait for it and the window that shows the page.
#include "edit/PodViewer.h"

#include "edit/ToolParts.h"

#include "platform/vcl/Classes.h"
#include "platform/win/Process.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"

TMF_POD* MF_POD = nullptr;

namespace {
constexpr int kWidth = 630, kHeight = 420;
std::string PodFile() { return ScratchFolder + "POD_HTML.pod"; }
std::string PodScript() { return ScratchFolder + "POD_HTML.pl"; }
std::string PodPage() { return ScratchFolder + "POD_HTML.html"; }
// Whether the converter's page shows anything: its body holds more than blanks.
bool PodPageHasContent(const std::string& path) {
    std::string page;
    try {
        page = LoadFileBytes(path);
    } catch (const Exception&) {
        return true;   // unreadable here: the browser shows what it can
    }
    const size_t open = page.find("<body");
    const size_t start = open == std::string::npos ? open : page.find('>', open);
    const size_t end = page.rfind("</body>");
    if (start == std::string::npos || end == std::string::npos || end < start) return true;
    for (size_t i = start + 1; i < end; ++i)
        if (static_cast<unsigned char>(page[i]) > ' ') return true;
    return false;
}

}   // namespace

TMF_POD::TMF_POD(TComponent* owner) : TForm(owner) {
    SetName("MF_POD");
    SetCaption("Pod Viewer");
    SetBounds((Screen->Width() - kWidth) / 2, (Screen->Height() - kHeight) / 2, kWidth, kHeight);
    SetVisible(false);
    CppWebBrowser1 = new TCppWebBrowser(this);
    CppWebBrowser1->SetName("CppWebBrowser1");
    CppWebBrowser1->SetParent(this);
    CppWebBrowser1->SetAlign(alClient);
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(100);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Closing the window only hides it.
void TMF_POD::FormClose(TObject*, TCloseAction& Action) { Action = caHide; }

void TMF_POD::Timer1Timer(TObject*) {
    if (ProcessExitCode(psPodViewer) == STILL_ACTIVE) {
        if (--PollsLeft > 0) return;
        // Left running; a page it writes later is not shown by this use.
        Timer1->SetEnabled(false);
        MainBar->ShowErrorBoxLater(1308);   // no box inside the timer's tick
        return;
    }
    Timer1->SetEnabled(false);
    if (!FileExists(PodPage())) {
        MainBar->ShowErrorBoxLater(1309);
        return;
    }
    // A script without POD gives a page with nothing in it: the page says so instead.
    if (!PodPageHasContent(PodPage())) {
        try {
            SaveFileBytes(PodPage(),
                          "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>POD Documentation</title>\n</head>\n<body>\n"
                          "<p>This script holds no POD documentation.</p>\n</body>\n</html>\n");
        } catch (const Exception&) {
            // The empty page is shown as it is.
        }
    }
    // The address is the same on every use: the refresh reloads a page shown before.
    CppWebBrowser1->Navigate(PodPage());
    CppWebBrowser1->Refresh();
}

void BuildPodScript(const std::string& scratchFolder, const std::string& perlDocFile, TStringList& lines) {
    lines.Clear();
    lines.Add("#!/usr/bin/perl");
    lines.Add("");
    lines.Add("use Pod::Html;");
    lines.Add("");
    lines.Add("pod2html('--title=POD Documentation',");
    lines.Add("         '--norecurse',");
    const std::string docFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(perlDocFile));
    if (FileExists(perlDocFile) && DirectoryExists(docFolder + "/lib"))
        lines.Add("         " + PerlSingleQuoted("--htmlroot=" + docFolder + "/lib") + ",");
    lines.Add("         " + PerlSingleQuoted("--infile=" + scratchFolder + "POD_HTML.pod") + ",");
    lines.Add("         " + PerlSingleQuoted("--outfile=" + scratchFolder + "POD_HTML.html") + ");");
}

void OpenPodViewer() {
    TMF_CodSlot* w = CurrentScript(1306);
    if (!w) return;

    TStringList script;
    BuildPodScript(ScratchFolder, MainBar->PerlDocFile, script);
    // perl reads its script with "\n" line ends.
    std::string bytes;
    for (int i = 0; i < script.Count(); ++i) bytes += script.Strings(i) + "\n";
    SaveFileBytes(PodScript(), bytes);
    w->MemoSource1->SaveToFile(PodFile());

    // A conversion still awaited is given up: its page would be the new one's.
    MF_POD->Timer1->SetEnabled(false);
    // The path travels as one argument whatever blanks the folder holds; Pod::Html
    // writes its cache file into the working folder, the scratch folder.
    if (!StartHiddenProcess(psPodViewer, MainBar->PerlExe.c_str(), " " + CommandLineArgument(PodScript()),
                            ScratchFolderNoBackslash.c_str())) {
        MainBar->ShowErrorBox(1307);
        return;
    }
    ToolLaunches.PodViewerLaunched = true;

    if (MF_POD->Visible()) {
        if (MF_POD->WindowState() == wsMinimized) MF_POD->SetWindowState(wsNormal);
        if (!MF_POD->Active()) MF_POD->BringToFront();
    } else {
        MF_POD->SetWindowState(wsNormal);
        MF_POD->SetBounds(MF_POD->Left(), MF_POD->Top(), kWidth, kHeight);
        MF_POD->Show();
    }
    MF_POD->SetCaption("Pod Viewer - " + w->Caption());
    MF_POD->PollsLeft = TMF_POD::PollLimit;
    MF_POD->Timer1->SetEnabled(true);
}
