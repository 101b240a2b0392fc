// The main bar's menus and tool bar.
#include "shell/MF_Start.h"

namespace {
TMenuItem* Item(TComponent* owner, TMenuItem* parent, const char* name, const char* caption,
                const char* shortcut = nullptr) {
    auto* m = new TMenuItem(owner);
    m->SetName(name);
    m->SetCaption(caption);
    if (shortcut) m->SetShortCut(shortcut);
    if (parent) parent->Add(m);
    return m;
}
}  // namespace

void TMF_Start::CreateMenus() {
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");

    File1 = Item(this, nullptr, "File1", "&File");
    MainMenu1->Add(File1);
    New1 = Item(this, File1, "New1", "New", "Ctrl+N");
    Item(this, File1, "N2", "-");
    Open1 = Item(this, File1, "Open1", "Open...", "Ctrl+O");
    ReOpen1 = Item(this, File1, "ReOpen1", "Reopen");
    ReOpen1->SetEnabled(false);
    Item(this, File1, "N3", "-");
    Save1 = Item(this, File1, "Save1", "Save", "Ctrl+S");
    Save1->SetEnabled(false);
    SaveAs1 = Item(this, File1, "SaveAs1", "Save As...");
    SaveAs1->SetEnabled(false);
    SaveAll1 = Item(this, File1, "SaveAll1", "Save All");
    SaveAll1->SetEnabled(false);
    SavingFormat1 = Item(this, File1, "SavingFormat1", "Saving Format");
    Windows1 = Item(this, SavingFormat1, "Windows1", "Windows");
    Unix1 = Item(this, SavingFormat1, "Unix1", "Unix");
    Mac1 = Item(this, SavingFormat1, "Mac1", "Mac");
    for (TMenuItem* m : {Windows1, Unix1, Mac1}) {
        m->SetRadioItem(true);
        m->SetGroupIndex(5);
    }
    Windows1->SetChecked(true);
    Item(this, File1, "N1", "-");
    CloseAll1 = Item(this, File1, "CloseAll1", "Close All");
    CloseAll1->SetEnabled(false);
    Item(this, File1, "N6", "-");
    Exit1 = Item(this, File1, "Exit1", "Exit", "Alt+F4");
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };

    View1 = Item(this, nullptr, "View1", "&View");
    MainMenu1->Add(View1);
    Syntaxhighlighting1 = Item(this, View1, "Syntaxhighlighting1", "Syntax highlighting");
    Linenumber1 = Item(this, View1, "Linenumber1", "Line numbers");
    Wordwrap1 = Item(this, View1, "Wordwrap1", "Word wrap");
    AutoIndent1 = Item(this, View1, "AutoIndent1", "Auto indent");
    FullScreen1 = Item(this, View1, "FullScreen1", "Full Screen");
    FullScreen1->OnClick = [this](TObject* s) { FullScreen1Click(s); };

    Run1 = Item(this, nullptr, "Run1", "&Run");
    MainMenu1->Add(Run1);
    wWarnings1 = Item(this, Run1, "wWarnings1", "-w [Warnings]");

    Perl1 = Item(this, nullptr, "Perl1", "&Perl");
    MainMenu1->Add(Perl1);
    SetExecutionDirectory2 = Item(this, Perl1, "SetExecutionDirectory2", "Set Execution Directory...");
    SetExecutionDirectory2->OnClick = [this](TObject* s) { SetExecutionDirectory2Click(s); };

    Help1 = Item(this, nullptr, "Help1", "&Help");
    MainMenu1->Add(Help1);
    SetMenu(MainMenu1);

    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(alTop);
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->SetAutoHotkeys(false);
    ToolButton17 = new TToolButton(this);
    ToolButton17->SetName("ToolButton17");
    ToolButton17->SetParent(ToolBar1);
    ToolButton17->SetCaption("Run/Continue");
    ToolButton17->SetHint("Run/Continue");
    ToolButton17->SetStyle(tbsDropDown);
    ToolButton17->SetDropdownMenu(PopupMenu1);
}
