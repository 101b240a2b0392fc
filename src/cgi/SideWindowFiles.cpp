// Opening a file chosen in the side window (Directory Window, Projects) in a
// script window: a script replaces the current window's text, an HTML form
// page goes into the "Query from browser" pane of the current or a new window.
// Query files need the query-file reader, which this build does not have yet:
// they are refused with a message that says so.
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "shell/SlotState.h"

namespace {
// A script in place of the current window's text (the window is slot k).
void ReplaceCurrentScript(TMF_Start* bar, int k, const std::string& path) {
    TMF_CodSlot* w = ScriptWindow(k);
    w->PageControl1->SetActivePageIndex(1);
    if (w->ScriptModified) {
        const int answer = MessageDlg("Save changes to " + w->Caption() + "?", mtConfirmation,
                                      TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
        if (answer == mrYes) bar->Save1Click(bar->Save1);
        else if (answer != mrNo) return;
    }
    bar->ReplaceWindowScript(w, path, 1286, 1287);
}

// An HTML form page into the window's "Query from browser" pane.
void ShowFormPage(TMF_CodSlot* w, const std::string& path) {
    w->StatusBar1->SetPanelText(0, "");
    w->StatusBar1->SetPanelText(1, "");
    w->ToolButton1->SetDown(true);
    for (TToolButton* b : {w->ToolButton2, w->ToolButton3, w->ToolButton5}) b->SetDown(false);
    w->PageControl1->SetActivePageIndex(0);
    w->BrowserPageFresh = false;
    std::string source;
    try {
        source = LoadFileBytes(path);
    } catch (const std::exception& e) {
        MessageDlg(e.what(), mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    if (w->ToolButton46->Down()) {
        // "Edit" down: the page's source is shown, the browser stays where it is.
        w->PageControl2->SetActivePageIndex(4);
    } else {
        w->PageControl2->SetActivePageIndex(2);
        w->CaptureArmed = true;
        w->CppWebBrowser2->Navigate(path);
    }
    w->SynEdit3->SetText(source);
    w->FormPageFile = path;
    w->ToolButton46->SetEnabled(true);
}
}  // namespace

void TMF_Start::OpenSideWindowFile(TOpenMode mode, const std::string& path) {
    const bool queryFile = mode == omQueryFileCurrent || mode == omQueryFileNew;
    if (queryFile) {
        MessageDlg("Query files cannot be opened from the side window yet:\r\nthis version has no query-file reader.",
                   mtInformation, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    if (mode == omFormPageNew) {
        const int before = CurrentSlot();
        New1Click(New1);
        Sleep(20);
        if (CurrentSlot() == kNoSlot || CurrentSlot() == before) return;   // all ten slots in use
    }
    int k = CurrentSlot();
    if (k == kNoSlot) {
        if (mode == omScriptCurrent) {
            OpenScriptFile(2, path);
            return;
        }
        if (mode == omFormPageNew) return;
        New1Click(New1);
        Sleep(20);
        k = CurrentSlot();
        if (k == kNoSlot) {
            ShowErrorBox(1288);
            return;
        }
    }
    RestoreScriptWindow(k);
    if (mode == omScriptCurrent) ReplaceCurrentScript(this, k, path);
    else ShowFormPage(ScriptWindow(k), path);
}
