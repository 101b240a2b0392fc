// The commands a user applies to a script window's output: the jump from a
// Std. Error line to the script, the output as a web page inside the window or
// in the desktop's browser, the text view, HTML colouring, Save and Save As,
// the pop-up menus of the output and pager panes, the error grid's width.
#include "run/OutputPane.h"

#include "cgi/PaneFile.h"

#include "platform/vcl/Builders.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Shell.h"
#include "run/ProcessTable.h"
#include "run/Commands.h"
#include "run/ReadBack.h"
#include "run/InputLine.h"

namespace {

// The lines of a text pane as they stand.
void PaneLines(const TSynEdit* pane, TStringList& lines) { lines.SetText(pane->Text()); }

// The pane's lines as the bytes of the output's charset, each followed by
// CR LF. False, after a box naming them, when text typed into the pane holds
// characters that charset cannot hold: nothing may then be written.
bool SavedOutputBytes(const TSynEdit* pane, std::string& bytes) {
    TStringList lines;
    lines.SetText(pane->Head(pane->TextLength()));
    std::string why;
    // The output's bytes are in the charset its page declared, or in the script's encoding.
    if (PaneTextBytes(lines.Text(), pane->Charset(), bytes, why)) return true;
    MessageDlg(why, mtError, TMsgDlgButtons() << mbOK, 0);
    return false;
}

void ShowAllItems(TPopupMenu* menu, bool visible) {
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i) root->Items(i)->SetVisible(visible);
}

// The line number a Std. Error line names after its marker: the decimal
// digits right after it, followed by some character that is not a digit.
// 0 when there is none.
int LineNumberAfter(const std::string& rest) {
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || n == rest.size()) return 0;
    int value = 0;
    if (!TryStrToInt(rest.substr(0, n), value)) return 0;
    return value;
}

}   // namespace

TOutputPanePart::TOutputPanePart(TMF_Cod* w) : W(w) {
    ToolButton28 = NewToolButton(W, W->ToolBar3, "ToolButton28", "As text", "text-x-generic", tbsCheck);
    ToolButton29 = NewToolButton(W, W->ToolBar3, "ToolButton29", "In browser", "internet-web-browser", tbsCheck);
    ToolButton31 = NewToolButton(W, W->ToolBar3, "ToolButton31", "Save", "document-save", tbsButton);
    ToolButton32 = NewToolButton(W, W->ToolBar3, "ToolButton32", "Save As", "document-save-as", tbsButton);
    ToolButton40 =
        NewToolButton(W, W->ToolBar3, "ToolButton40", "Syntax highlight disable", "format-text-bold", tbsCheck);
    ToolButton36 = NewToolButton(W, W->ToolBar3, "ToolButton36", "View in external browser", "web-browser", tbsButton);
    ToolButton28->SetGrouped(true);
    ToolButton29->SetGrouped(true);
    ToolButton28->SetDown(true);
    ToolButton31->SetEnabled(true);
    ToolButton28->OnClick = [this](TObject* s) { ToolButton28Click(s); };
    ToolButton31->OnClick = [this](TObject* s) { ToolButton31Click(s); };
    ToolButton32->OnClick = [this](TObject* s) { ToolButton32Click(s); };
    ToolButton40->OnClick = [this](TObject* s) { ToolButton40Click(s); };
    ToolButton36->OnClick = [this](TObject* s) { ToolButton36Click(s); };

    W->SaveDialog3->SetFilter(
        "Text files (*.txt)|*.TXT|HTML files (*.htm;*.html;*.shtml)|*.HTM;*.HTML;*.SHTML|All files (*.*)|*.*");

    Undo2 = NewMenuItem(W, W->PopupMenu4->Items(), "Undo2", "Undo");
    NewMenuItem(W, W->PopupMenu4->Items(), "N4", "-");
    Cut2 = NewMenuItem(W, W->PopupMenu4->Items(), "Cut2", "Cut");
    Copy3 = NewMenuItem(W, W->PopupMenu4->Items(), "Copy3", "Copy");
    Paste2 = NewMenuItem(W, W->PopupMenu4->Items(), "Paste2", "Paste");
    Delete2 = NewMenuItem(W, W->PopupMenu4->Items(), "Delete2", "Delete");
    NewMenuItem(W, W->PopupMenu4->Items(), "N5", "-");
    SelectAll3 = NewMenuItem(W, W->PopupMenu4->Items(), "SelectAll3", "Select All");
    Copy2 = NewMenuItem(W, W->PopupMenu2->Items(), "Copy2", "Copy");
    NewMenuItem(W, W->PopupMenu2->Items(), "N3", "-");
    SelectAll2 = NewMenuItem(W, W->PopupMenu2->Items(), "SelectAll2", "Select All");
    NewMenuItem(W, W->PopupMenu2->Items(), "N6", "-");
    Clear1 = NewMenuItem(W, W->PopupMenu2->Items(), "Clear1", "Clear");
    Undo2->OnClick = [this](TObject* s) { Undo2Click(s); };
    Cut2->OnClick = [this](TObject* s) { Cut2Click(s); };
    Copy3->OnClick = [this](TObject* s) { Copy3Click(s); };
    Paste2->OnClick = [this](TObject* s) { Paste2Click(s); };
    Delete2->OnClick = [this](TObject* s) { Delete2Click(s); };
    SelectAll3->OnClick = [this](TObject* s) { SelectAll3Click(s); };
    Copy2->OnClick = [this](TObject* s) { Copy2Click(s); };
    SelectAll2->OnClick = [this](TObject* s) { SelectAll2Click(s); };
    Clear1->OnClick = [this](TObject* s) { Clear1Click(s); };
    W->PopupMenu4->OnPopup = [this](TObject* s) { PopupMenu4Popup(s); };
    W->PopupMenu2->OnPopup = [this](TObject* s) { PopupMenu2Popup(s); };
    W->SynEdit4->SetPopupMenu(W->PopupMenu4);
    W->SynEdit1->SetPopupMenu(W->PopupMenu2);
    W->SynEdit4->OnChange = [this](TObject* s) { SynEdit4Change(s); };
    W->PageControl4->OnResize = [this](TObject* s) { PageControl4Resize(s); };
}

void TOutputPanePart::BindSlot(TMF_CodSlot* w) {
    SlotWindow = w;
    ToolButton29->OnClick = [this](TObject* s) { ToolButton29Click(s); };
    W->StringGrid1->OnDblClick = [this](TObject* s) { StringGrid1DblClick(s); };
}

// ---- the jump from a Std. Error line -------------------------------------------------

void TOutputPanePart::StringGrid1DblClick(TObject*) {
    const int k = SlotWindow->SlotNumber;
    const std::string text = W->StringGrid1->Cells(0, W->StringGrid1->Row());
    const std::string copyMarker = "temp" + IntToStr(k + 1) + ".cgi line ";
    const std::string captionMarker = W->Caption() + " line ";
    std::string rest;
    size_t at = text.find(copyMarker);
    if (at != std::string::npos) {
        rest = text.substr(at + copyMarker.size());
    } else if ((at = text.find(captionMarker)) != std::string::npos) {
        rest = text.substr(at + captionMarker.size());
    } else {
        return;
    }
    const int n = LineNumberAfter(rest);
    if (n == 0 || ScriptSlots[k].EditedSinceRun) return;
    W->PageControl1->SetActivePageIndex(1);
    W->DCMemo1->SetCaret(n - 1, 0);
    W->DCMemo1->ScrollToCaret();
    W->DCMemo1->HighlightLine(n - 1, 14);
    RunSlot(k).EditedSinceDebugStart = false;
    ScriptSlots[k].EditedSinceRun = false;
}

// ---- the output as a page ---------------------------------------------------------------

void TOutputPanePart::ToolButton29Click(TObject*) {
    W->PageControl3->SetActivePageIndex(1);
    ToolButton40->SetEnabled(false);
    TStringList lines;
    PaneLines(W->SynEdit4, lines);
    const std::string page = OutputPagePath(SlotWindow->SlotNumber);
    WriteOutputPage(W, lines, page);
    if (FileExists(page)) W->CppWebBrowser1->Navigate(page);
}

void TOutputPanePart::ToolButton36Click(TObject*) {
    TStringList lines;
    PaneLines(W->SynEdit4, lines);
    const std::string page = ScratchFolder + "OutExt.htm";
    WriteOutputPage(W, lines, page);
    if (FileExists(page)) ShellExecuteA("open", page);
}

void TOutputPanePart::ToolButton28Click(TObject*) { ShowOutputAsText(); }

void TOutputPanePart::ShowOutputAsText() {
    W->PageControl3->SetActivePageIndex(0);
    ToolButton40->SetEnabled(true);
}

void TOutputPanePart::ToolButton40Click(TObject*) {
    W->SynHTMLSyn2->SetEnabled(!ToolButton40->Down());
    W->SynEdit4->ApplyHighlighter();
}

// ---- Save and Save As ----------------------------------------------------------------------

void TOutputPanePart::SaveOutputAs(int errorCode) {
    W->SaveDialog3->SetFileName("");
    if (!W->SaveDialog3->Execute()) return;
    std::string path = W->SaveDialog3->FileName();
    if (W->SaveDialog3->FilterIndex() == 2 && path.find('.') == std::string::npos) path += ".htm";
    if (path.find('.') == std::string::npos) path += ".txt";
    // The name may be a script's own (the dialog asks nothing): a file that
    // exists is replaced only when the user says so.
    if (!ConfirmReplaceFile(path)) return;
    std::string bytes;
    if (!SavedOutputBytes(W->SynEdit4, bytes)) return;
    try {
        SaveFileBytes(path, bytes);
    } catch (const std::exception&) {
        W->ShowErrorBox(errorCode);
        return;
    }
    ToolButton31->SetEnabled(false);
    OutputFile = path;
}

void TOutputPanePart::ToolButton32Click(TObject*) { SaveOutputAs(1222); }

void TOutputPanePart::ToolButton31Click(TObject*) {
    if (OutputFile.empty() || !FileExists(OutputFile)) {
        SaveOutputAs(1224);
        return;
    }
    std::string bytes;
    if (!SavedOutputBytes(W->SynEdit4, bytes)) return;
    try {
        SaveFileBytes(OutputFile, bytes);
    } catch (const std::exception&) {
        W->ShowErrorBox(1223);
        return;
    }
    ToolButton31->SetEnabled(false);
}

void TOutputPanePart::SynEdit4Change(TObject*) { ToolButton31->SetEnabled(true); }

// ---- the pop-up menus ------------------------------------------------------------------------

void TOutputPanePart::PopupMenu4Popup(TObject*) {
    // While a run goes on (the pane is read-only) the menu shows nothing.
    const bool idle = !W->SynEdit4->ReadOnly();
    ShowAllItems(W->PopupMenu4, idle);
    if (!idle) return;
    const bool selection = W->SynEdit4->SelAvail();
    Undo2->SetEnabled(W->SynEdit4->CanUndo());
    Cut2->SetEnabled(selection);
    Delete2->SetEnabled(selection);
    Copy3->SetEnabled(selection);
    Paste2->SetEnabled(W->SynEdit4->CanPaste());
    SelectAll3->SetEnabled(!W->SynEdit4->Text().empty());
}

void TOutputPanePart::Undo2Click(TObject*) {
    // Two steps per click.
    if (W->SynEdit4->CanUndo()) W->SynEdit4->Undo();
    if (W->SynEdit4->CanUndo()) W->SynEdit4->Undo();
}

void TOutputPanePart::Cut2Click(TObject*) {
    if (W->SynEdit4->SelAvail()) W->SynEdit4->CutToClipboard();
}

void TOutputPanePart::Copy3Click(TObject*) {
    if (W->SynEdit4->SelAvail()) W->SynEdit4->CopyToClipboard();
}

void TOutputPanePart::Paste2Click(TObject*) {
    if (W->SynEdit4->CanPaste()) W->SynEdit4->PasteFromClipboard();
}

void TOutputPanePart::Delete2Click(TObject*) {
    if (W->SynEdit4->SelAvail()) W->SynEdit4->ClearSelection();
}

void TOutputPanePart::SelectAll3Click(TObject*) { W->SynEdit4->SelectAll(); }

void TOutputPanePart::PopupMenu2Popup(TObject*) {
    // The pager pane's menu follows the output pane: nothing while a run goes on.
    const bool idle = !W->SynEdit4->ReadOnly();
    ShowAllItems(W->PopupMenu2, idle);
    if (!idle) return;
    const bool text = !W->SynEdit1->Text().empty();
    Copy2->SetEnabled(W->SynEdit1->SelAvail());
    Clear1->SetEnabled(text);
    SelectAll2->SetEnabled(text);
}

void TOutputPanePart::Copy2Click(TObject*) {
    if (W->SynEdit1->SelAvail()) W->SynEdit1->CopyToClipboard();
}

void TOutputPanePart::SelectAll2Click(TObject*) { W->SynEdit1->SelectAll(); }

void TOutputPanePart::Clear1Click(TObject*) {
    W->SynEdit1->SetReadOnly(false);
    W->SynEdit1->SetText("");
    W->SynEdit1->SetReadOnly(true);
}

void TOutputPanePart::PageControl4Resize(TObject*) {
    W->StringGrid1->SetDefaultColWidth(W->PageControl4->Width() - 28);
}

// ---- the run engine's part of every script window -------------------------------------

TScriptWindowPart RunWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod* w) { return std::make_unique<TOutputPanePart>(w); };
    part.BindSlot = [](TMF_CodSlot* w) { OutputPanePart(w)->BindSlot(w); };
    part.Edited = [](TMF_CodSlot* w) {
        RunSlot(w->SlotNumber).EditedSinceDebugStart = true;
        // The notes of marks on lines new since the debugger started follow
        // the edits once the keys typed meanwhile are in: once for them all,
        // not at each key.
        if (RunSlot(w->SlotNumber).RunState == rsDebugging) NoteUnplacedMarksWhenIdle(w->SlotNumber);
    };
    part.Closed = [](TMF_CodSlot* w) { EndClosedWindowsRun(w->SlotNumber); };
    // The file the output was saved to (the pane keeps the output's bytes).
    part.HeldFiles = [](TMF_CodSlot* w) {
        return std::vector<THeldFile>{{"output file", &OutputPanePart(w)->OutputFile, nullptr}};
    };
    return part;
}

TScriptWindowPart InputLineWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod*) { return std::make_unique<TInputLinePart>(); };
    part.BindSlot = [](TMF_CodSlot* w) { InputLinePart(w)->Bind(w); };
    part.Show = [](TMF_CodSlot* w) { InputLinePart(w)->LoadInputHistory(); };
    part.InputModeChanged = [](TMF_CodSlot* w) { InputLinePart(w)->ApplyInputLineMode(); };
    return part;
}
