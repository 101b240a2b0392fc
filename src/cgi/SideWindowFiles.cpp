// Opening a file chosen in the side window (Directory Window, Projects) in a
// script window: a script replaces the current window's text, an HTML form
// page goes into the "Query from browser" pane and a query file into the
// query editor, of the current window or of a new one.
#include "platform/vcl/Dialogs.h"
#include "cgi/QueryFile.h"
#include "platform/win/Windows.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "mainbar/SlotState.h"

namespace {

constexpr int kEditPicture = 21, kBackToPagePicture = 33, kDefaultPicture = 31;

void Fail(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons() << mbOK, 0); }

// A script in place of the current window's text (the window is slot k).
void ReplaceCurrentScript(TMainBar* bar, int k, const std::string& path) {
    TMF_CodSlot* w = ScriptWindow(k);
    w->PageControl1->SetActivePageIndex(1);
    if (w->ScriptModified) {
        const int answer = MessageDlg("Save changes to " + w->Caption() + "?", mtConfirmation,
                                      TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
        if (answer != mrYes && answer != mrNo) return;
        if (answer == mrYes) {
            try {
                SaveCurrentScript();
            } catch (const std::exception& e) {
                Fail(e.what());
            }
            // A cancelled or failed save keeps the text: nothing is replaced.
            if (w->ScriptModified) return;
        }
    }
    try {
        ReplaceWindowScript(w, path, 1286, 1287);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

// An HTML form page into the window's "Query from browser" pane.
void ShowFormPage(TMF_CodSlot* w, const std::string& path) {
    std::string source;
    try {
        source = LoadFileBytes(path);
    } catch (const std::exception& e) {
        Fail(e.what());
        return;
    }
    w->StatusBar1->SetPanelText(0, "");
    w->StatusBar1->SetPanelText(1, "");
    w->ToolButton1->SetDown(true);
    for (TToolButton* b : {w->ToolButton2, w->ToolButton3, w->ToolButton5}) b->SetDown(false);
    w->PageControl1->SetActivePageIndex(0);
    w->ToolBar7->SetVisible(false);
    w->ToolBar4->SetVisible(false);
    w->ToolBar8->SetVisible(true);
    w->BrowserPageFresh = false;
    CgiPart(w)->SetMethodChoice(TCgiWindowPart::mcDefault);
    CgiPart(w)->ToolButton50->SetImageIndex(kDefaultPicture);
    if (w->ToolButton46->Down()) {
        // "Edit" down: the page's source is shown, the browser stays where it is.
        w->ToolBar6->SetVisible(false);
        w->ToolBar9->SetVisible(true);
        w->ToolButton46->SetImageIndex(kBackToPagePicture);
        w->PageControl2->SetActivePageIndex(4);
    } else {
        w->ToolBar9->SetVisible(false);
        w->ToolBar6->SetVisible(true);
        w->ToolButton46->SetImageIndex(kEditPicture);
        w->PageControl2->SetActivePageIndex(2);
        CgiPart(w)->CaptureArmed = true;
        w->CppWebBrowser2->Navigate(path);
    }
    CgiPart(w)->ShowFormSource(source);
    CgiPart(w)->FormPageFile = path;
    CgiPart(w)->ToolButton38->SetEnabled(false);
    w->ToolButton46->SetEnabled(true);
}

// A query file into the window's query editor.
void ShowQueryFile(TMainBar* bar, int k, const std::string& path) {
    TMF_CodSlot* w = ScriptWindow(k);
    w->StatusBar1->SetPanelText(0, "");
    w->StatusBar1->SetPanelText(1, "");
    w->ToolButton2->SetDown(true);
    for (TToolButton* b : {w->ToolButton1, w->ToolButton3, w->ToolButton5}) b->SetDown(false);
    w->PageControl1->SetActivePageIndex(0);
    CgiPart(w)->ShowQueryEditor();
    w->PageControl2->SetActivePageIndex(0);
    if (CgiPart(w)->QueryModified) {
        const int answer = MessageDlg("Save changes?", mtWarning, TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
        if (answer != mrYes && answer != mrNo) return;
        if (answer == mrYes) {
            // The query dialogs start in the user's own "Input" folder.
            const std::string folder = GetWindowsDirectoryA() + "/Input";
            if (DirectoryExists(folder)) w->SaveDialog1->SetInitialDir(folder);
            w->SaveDialog1->SetFileName("");
            // A cancelled or failed save keeps the rows: nothing is loaded.
            if (!w->SaveDialog1->Execute()) return;
            if (!ConfirmReplaceFile(QueryFileName(w->SaveDialog1->FileName()))) return;
            if (!SaveQueryFile(k, w->SaveDialog1->FileName())) return;
        }
    }
    LoadQueryFile(k, path);
}

}   // namespace

void OpenSideWindowFile(TOpenMode mode, const std::string& path) {
    if (mode == omFormPageNew || mode == omQueryFileNew) {
        const int before = CurrentSlot();
        NewScript();
        if (CurrentSlot() == kNoSlot || CurrentSlot() == before) return;   // all ten slots in use
    }
    int k = CurrentSlot();
    if (k == kNoSlot) {
        if (mode == omScriptCurrent) {
            OpenScriptFile(2, path);
            return;
        }
        if (mode == omFormPageNew || mode == omQueryFileNew) return;
        NewScript();
        k = CurrentSlot();
        if (k == kNoSlot) {
            MainBar->ShowErrorBox(1288);
            return;
        }
    }
    RestoreScriptWindow(k);
    switch (mode) {
        case omScriptCurrent:
            ReplaceCurrentScript(MainBar, k, path);
            break;
        case omFormPageCurrent:
        case omFormPageNew:
            ShowFormPage(ScriptWindow(k), path);
            break;
        case omQueryFileCurrent:
        case omQueryFileNew:
            ShowQueryFile(MainBar, k, path);
            break;
    }
}
