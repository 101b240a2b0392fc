// The commands a user applies to a script window's output: the jump from a
// Std. Error line to the script, the output as a web page inside the window or
// in the desktop's browser, the text view, HTML colouring, Save and Save As,
// the pop-up menus of the output and pager panes, the error grid's width.
#include "platform/win/Shell.h"
#include "run/ProcessTable.h"
#include "run/Commands.h"
#include "run/ReadBack.h"
#include "scriptwin/MF_Cod.h"

namespace {

TMenuItem* MenuEntry(TComponent* owner, TPopupMenu* menu, const char* name, const char* caption) {
    auto* m = new TMenuItem(owner);
    m->SetName(name);
    m->SetCaption(caption);
    menu->Items()->Add(m);
    return m;
}

// A tool button with its hint and its picture (names of the desktop's icon theme).
TToolButton* BarButton(TComponent* owner, TToolBar* bar, const char* name, const char* hint, const char* picture,
                       TToolButtonStyle style) {
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    b->SetStyle(style);
    b->SetCaption(hint);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->SetPicture(picture);
    return b;
}

// The lines of a text pane as they stand.
void PaneLines(const TSynEdit* pane, TStringList& lines) { lines.SetText(pane->Text()); }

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

void TMF_Cod::CreateOutputPaneCommands() {
    ToolButton28 = BarButton(this, ToolBar3, "ToolButton28", "As text", "text-x-generic", tbsCheck);
    ToolButton29 = BarButton(this, ToolBar3, "ToolButton29", "In browser", "internet-web-browser", tbsCheck);
    ToolButton31 = BarButton(this, ToolBar3, "ToolButton31", "Save", "document-save", tbsButton);
    ToolButton32 = BarButton(this, ToolBar3, "ToolButton32", "Save As", "document-save-as", tbsButton);
    ToolButton40 = BarButton(this, ToolBar3, "ToolButton40", "Syntax highlight disable", "format-text-bold", tbsCheck);
    ToolButton36 = BarButton(this, ToolBar3, "ToolButton36", "View in external browser", "web-browser", tbsButton);
    ToolButton28->SetGrouped(true);
    ToolButton29->SetGrouped(true);
    ToolButton28->SetDown(true);
    ToolButton31->SetEnabled(true);
    ToolButton28->OnClick = [this](TObject* s) { ToolButton28Click(s); };
    ToolButton31->OnClick = [this](TObject* s) { ToolButton31Click(s); };
    ToolButton32->OnClick = [this](TObject* s) { ToolButton32Click(s); };
    ToolButton40->OnClick = [this](TObject* s) { ToolButton40Click(s); };
    ToolButton36->OnClick = [this](TObject* s) { ToolButton36Click(s); };

    SaveDialog3->SetFilter(
        "Text files (*.txt)|*.TXT|HTML files (*.htm;*.html;*.shtml)|*.HTM;*.HTML;*.SHTML|All files (*.*)|*.*");

    Undo2 = MenuEntry(this, PopupMenu4, "Undo2", "Undo");
    MenuEntry(this, PopupMenu4, "N4", "-");
    Cut2 = MenuEntry(this, PopupMenu4, "Cut2", "Cut");
    Copy3 = MenuEntry(this, PopupMenu4, "Copy3", "Copy");
    Paste2 = MenuEntry(this, PopupMenu4, "Paste2", "Paste");
    Delete2 = MenuEntry(this, PopupMenu4, "Delete2", "Delete");
    MenuEntry(this, PopupMenu4, "N5", "-");
    SelectAll3 = MenuEntry(this, PopupMenu4, "SelectAll3", "Select All");
    Copy2 = MenuEntry(this, PopupMenu2, "Copy2", "Copy");
    MenuEntry(this, PopupMenu2, "N3", "-");
    SelectAll2 = MenuEntry(this, PopupMenu2, "SelectAll2", "Select All");
    MenuEntry(this, PopupMenu2, "N6", "-");
    Clear1 = MenuEntry(this, PopupMenu2, "Clear1", "Clear");
    Undo2->OnClick = [this](TObject* s) { Undo2Click(s); };
    Cut2->OnClick = [this](TObject* s) { Cut2Click(s); };
    Copy3->OnClick = [this](TObject* s) { Copy3Click(s); };
    Paste2->OnClick = [this](TObject* s) { Paste2Click(s); };
    Delete2->OnClick = [this](TObject* s) { Delete2Click(s); };
    SelectAll3->OnClick = [this](TObject* s) { SelectAll3Click(s); };
    Copy2->OnClick = [this](TObject* s) { Copy2Click(s); };
    SelectAll2->OnClick = [this](TObject* s) { SelectAll2Click(s); };
    Clear1->OnClick = [this](TObject* s) { Clear1Click(s); };
    PopupMenu4->OnPopup = [this](TObject* s) { PopupMenu4Popup(s); };
    PopupMenu2->OnPopup = [this](TObject* s) { PopupMenu2Popup(s); };
    SynEdit4->SetPopupMenu(PopupMenu4);
    SynEdit1->SetPopupMenu(PopupMenu2);
    SynEdit4->OnChange = [this](TObject* s) { SynEdit4Change(s); };
    PageControl4->OnResize = [this](TObject* s) { PageControl4Resize(s); };
}

// ---- the jump from a Std. Error line -------------------------------------------------

void TMF_CodSlot::StringGrid1DblClick(TObject*) {
    const int k = SlotNumber;
    const std::string text = StringGrid1->Cells(0, StringGrid1->Row());
    const std::string copyMarker = "temp" + IntToStr(k + 1) + ".cgi line ";
    const std::string captionMarker = Caption() + " line ";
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
    PageControl1->SetActivePageIndex(1);
    DCMemo1->SetCaret(n - 1, 0);
    DCMemo1->ScrollToCaret();
    DCMemo1->HighlightLine(n - 1, 14);
    ScriptSlots[k].EditedSinceDebugStart = false;
    ScriptSlots[k].EditedSinceRun = false;
}

// ---- the output as a page ---------------------------------------------------------------

void TMF_CodSlot::ToolButton29Click(TObject*) {
    PageControl3->SetActivePageIndex(1);
    ToolButton40->SetEnabled(false);
    TStringList lines;
    PaneLines(SynEdit4, lines);
    const std::string page = OutputPagePath(SlotNumber);
    WriteOutputPage(this, lines, page);
    if (FileExists(page)) CppWebBrowser1->Navigate(page);
}

void TMF_Cod::ToolButton36Click(TObject*) {
    TStringList lines;
    PaneLines(SynEdit4, lines);
    const std::string page = ScratchFolder + "OutExt.htm";
    WriteOutputPage(this, lines, page);
    if (FileExists(page)) ShellExecuteA("open", page);
}

void TMF_Cod::ToolButton28Click(TObject*) { ShowOutputAsText(); }

void TMF_Cod::ShowOutputAsText() {
    PageControl3->SetActivePageIndex(0);
    ToolButton40->SetEnabled(true);
}

void TMF_Cod::ToolButton40Click(TObject*) {
    SynHTMLSyn2->SetEnabled(!ToolButton40->Down());
    SynEdit4->ApplyHighlighter();
}

// ---- Save and Save As ----------------------------------------------------------------------

void TMF_Cod::SaveOutputAs(int errorCode) {
    SaveDialog3->SetFileName("");
    if (!SaveDialog3->Execute()) return;
    std::string path = SaveDialog3->FileName();
    if (SaveDialog3->FilterIndex() == 2 && path.find('.') == std::string::npos) path += ".htm";
    if (path.find('.') == std::string::npos) path += ".txt";
    TStringList lines;
    PaneLines(SynEdit4, lines);
    try {
        lines.SaveToFile(path);
    } catch (const std::exception&) {
        ShowErrorBox(errorCode);
        return;
    }
    ToolButton31->SetEnabled(false);
    OutputFile = path;
}

void TMF_Cod::ToolButton32Click(TObject*) { SaveOutputAs(1222); }

void TMF_Cod::ToolButton31Click(TObject*) {
    if (OutputFile.empty() || !FileExists(OutputFile)) {
        SaveOutputAs(1224);
        return;
    }
    TStringList lines;
    PaneLines(SynEdit4, lines);
    try {
        lines.SaveToFile(OutputFile);
    } catch (const std::exception&) {
        ShowErrorBox(1223);
        return;
    }
    ToolButton31->SetEnabled(false);
}

void TMF_Cod::SynEdit4Change(TObject*) { ToolButton31->SetEnabled(true); }

// ---- the pop-up menus ------------------------------------------------------------------------

void TMF_Cod::PopupMenu4Popup(TObject*) {
    // While a run goes on (the pane is read-only) the menu shows nothing.
    const bool idle = !SynEdit4->ReadOnly();
    ShowAllItems(PopupMenu4, idle);
    if (!idle) return;
    const bool selection = SynEdit4->SelAvail();
    Undo2->SetEnabled(SynEdit4->CanUndo());
    Cut2->SetEnabled(selection);
    Delete2->SetEnabled(selection);
    Copy3->SetEnabled(selection);
    Paste2->SetEnabled(SynEdit4->CanPaste());
    SelectAll3->SetEnabled(!SynEdit4->Text().empty());
}

void TMF_Cod::Undo2Click(TObject*) {
    // Two steps per click.
    if (SynEdit4->CanUndo()) SynEdit4->Undo();
    if (SynEdit4->CanUndo()) SynEdit4->Undo();
}

void TMF_Cod::Cut2Click(TObject*) {
    if (SynEdit4->SelAvail()) SynEdit4->CutToClipboard();
}

void TMF_Cod::Copy3Click(TObject*) {
    if (SynEdit4->SelAvail()) SynEdit4->CopyToClipboard();
}

void TMF_Cod::Paste2Click(TObject*) {
    if (SynEdit4->CanPaste()) SynEdit4->PasteFromClipboard();
}

void TMF_Cod::Delete2Click(TObject*) {
    if (SynEdit4->SelAvail()) SynEdit4->ClearSelection();
}

void TMF_Cod::SelectAll3Click(TObject*) { SynEdit4->SelectAll(); }

void TMF_Cod::PopupMenu2Popup(TObject*) {
    // The pager pane's menu follows the output pane: nothing while a run goes on.
    const bool idle = !SynEdit4->ReadOnly();
    ShowAllItems(PopupMenu2, idle);
    if (!idle) return;
    const bool text = !SynEdit1->Text().empty();
    Copy2->SetEnabled(SynEdit1->SelAvail());
    Clear1->SetEnabled(text);
    SelectAll2->SetEnabled(text);
}

void TMF_Cod::Copy2Click(TObject*) {
    if (SynEdit1->SelAvail()) SynEdit1->CopyToClipboard();
}

void TMF_Cod::SelectAll2Click(TObject*) { SynEdit1->SelectAll(); }

void TMF_Cod::Clear1Click(TObject*) {
    SynEdit1->SetReadOnly(false);
    SynEdit1->SetText("");
    SynEdit1->SetReadOnly(true);
}

void TMF_Cod::PageControl4Resize(TObject*) { StringGrid1->SetDefaultColWidth(PageControl4->Width() - 28); }

// ---- the run engine's part of every script window -------------------------------------

TScriptWindowPart RunWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod* w) { w->CreateOutputPaneCommands(); };
    part.BindSlot = [](TMF_CodSlot* w) {
        w->ToolButton29->OnClick = [w](TObject* s) { w->ToolButton29Click(s); };
        w->StringGrid1->OnDblClick = [w](TObject* s) { w->StringGrid1DblClick(s); };
        w->BitBtn1->OnClick = [w](TObject* s) { w->BitBtn1Click(s); };
        w->BindInputLine();
    };
    part.Show = [](TMF_CodSlot* w) { w->LoadInputHistory(); };
    part.InputModeChanged = [](TMF_CodSlot* w) { w->ApplyInputLineMode(); };
    return part;
}
