// The main bar's command table: its menus, the tool bar and the Run drop-down
// list, each item with its caption, shortcut and state at start. The commands
// themselves are bound by the parts of the system that carry them out.
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"

namespace {

// The widest an "Open scripts" entry is shown, in pixels.
constexpr int kOpenScriptsShownWidth = 420;

// Builds the main window's command surface in one pass: the menu bar with its eight menus, the Run
// drop-down list and the tool bar, setting each item's name, caption, shortcut and state at start.
// The small Menus helper makes every menu item, so the same steps run in the same order for each.
// Fixed rows of entries whose captions will later be paths (Reopen, Open scripts, the Run list)
// are made hidden and kept in member arrays, so other code can fill and bind them by position.
// Only a few handlers are bound here; the Bind functions called at the end bind the rest, so they
// must run after every item and button exists.
struct Menus {
    TComponent* owner;

    // Makes one item with owner passed to its constructor, then sets name, caption, the shortcut
    // when one is given and the enabled state. It attaches the item only when parent is not null;
    // the top-level menus are made with a null parent and added to MainMenu1 by the caller
    // instead.
    TMenuItem* Item(TMenuItem* parent, const char* name, const char* caption, const char* shortcut = nullptr,
                    bool enabled = true) const {
        auto* m = new TMenuItem(owner);
        m->SetName(name);
        m->SetCaption(caption);
        if (shortcut) m->SetShortCut(shortcut);
        m->SetEnabled(enabled);
        if (parent) parent->Add(m);
        return m;
    }
    // Same as Item, but the item starts disabled; no shortcut string means no shortcut, as in
    // Item.
    TMenuItem* Off(TMenuItem* parent, const char* name, const char* caption, const char* shortcut = nullptr) const {
        return Item(parent, name, caption, shortcut, false);
    }
    // A caption of a single "-" is shown by the menu as a separator line, so the name is the only
    // thing that varies.
    TMenuItem* Line(TMenuItem* parent, const char* name) const { return Item(parent, name, "-"); }
    // An entry whose caption is data (a path): hidden until used, "&" never a mnemonic.
    TMenuItem* DataEntry(TMenuItem* parent, const std::string& name, const char* caption) const {
        // Unlike Item, parent is dereferenced without a check, so it must not be null. The entry
        // takes no shortcut and keeps its default enabled state; only its visibility is switched
        // off.
        auto* m = new TMenuItem(owner);
        m->SetName(name);
        m->SetAutoHotkeys(false);
        m->SetCaption(caption);
        m->SetVisible(false);
        parent->Add(m);
        return m;
    }
};

}   // namespace

void TMF_Start::CreateMenus() {
    // Aggregate-initialised with this as owner, so every item made through m gets the main window
    // as its owner.
    const Menus m{this};
    // The menu bar must exist before any top-level menu is made, since each one is added to it
    // right after creation.
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");

    // ---- File ----
    File1 = m.Item(nullptr, "File1", "&File");
    MainMenu1->Add(File1);
    New1 = m.Item(File1, "New1", "New", "Ctrl+N");
    N2 = m.Line(File1, "N2");
    Open1 = m.Item(File1, "Open1", "Open...", "Ctrl+O");
    // Reopen starts disabled, and automatic hotkeys are turned off on the submenu itself as well
    // as on its path entries.
    ReOpen1 = m.Off(File1, "ReOpen1", "Reopen");
    ReOpen1->SetAutoHotkeys(false);
    // Fifteen hidden entries with empty captions, named N110 to N124 (i = 0 gives "N" + "110").
    // ReOpenItems keeps them in order so BindScriptWindowCommands can give entry n the handler
    // ReopenClick(n).
    for (int i = 0; i < 15; ++i) ReOpenItems[i] = m.DataEntry(ReOpen1, "N" + IntToStr(110 + i), "");
    N3 = m.Line(File1, "N3");
    Save1 = m.Off(File1, "Save1", "Save", "Ctrl+S");
    SaveAs1 = m.Off(File1, "SaveAs1", "Save As...");
    SaveAll1 = m.Off(File1, "SaveAll1", "Save All");
    SavingFormat1 = m.Item(File1, "SavingFormat1", "Saving Format");
    Windows1 = m.Item(SavingFormat1, "Windows1", "Windows");
    Unix1 = m.Item(SavingFormat1, "Unix1", "Unix");
    Mac1 = m.Item(SavingFormat1, "Mac1", "Mac");
    // The same group index with radio items set makes the three saving formats behave as one
    // exclusive choice: checking one clears the check on the others.
    for (TMenuItem* f : {Windows1, Unix1, Mac1}) {
        f->SetRadioItem(true);
        f->SetGroupIndex(5);
    }
    // Windows is the format shown checked at start; nothing here reads a saved choice.
    Windows1->SetChecked(true);
    Export1 = m.Off(File1, "Export1", "Export to");
    HTMLDocument1 = m.Off(Export1, "HTMLDocument1", "HTML File...");
    RichTextFormat1 = m.Off(Export1, "RichTextFormat1", "Rich Text Format...");
    N1 = m.Line(File1, "N1");
    CloseAll1 = m.Off(File1, "CloseAll1", "Close All");
    N5 = m.Line(File1, "N5");
    Print1 = m.Off(File1, "Print1", "Print...", "Ctrl+P");
    N6 = m.Line(File1, "N6");
    Exit1 = m.Item(File1, "Exit1", "Exit", "Alt+F4");
    // Exit is one of the few items bound here rather than in a Bind function; Exit1Click is a
    // member of this window.
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };

    // ---- Edit ----
    Edit1 = m.Item(nullptr, "Edit1", "&Edit");
    MainMenu1->Add(Edit1);
    Undo1 = m.Off(Edit1, "Undo1", "Undo", "Ctrl+Z");
    Redo1 = m.Off(Edit1, "Redo1", "Redo", "Ctrl+Y");
    N7 = m.Line(Edit1, "N7");
    Cut1 = m.Off(Edit1, "Cut1", "Cut", "Ctrl+X");
    Copy1 = m.Off(Edit1, "Copy1", "Copy", "Ctrl+C");
    Paste1 = m.Off(Edit1, "Paste1", "Paste", "Ctrl+V");
    N8 = m.Line(Edit1, "N8");
    Select1 = m.Off(Edit1, "Select1", "Select");
    All1 = m.Off(Select1, "All1", "All", "Ctrl+A");
    ColumnSelect1 = m.Off(Select1, "ColumnSelect1", "Column Select", "Alt+C");
    N9 = m.Line(Edit1, "N9");
    BlockOutdent1 = m.Off(Edit1, "BlockOutdent1", "Block Outdent", "Ctrl+B");
    BlockIndent1 = m.Off(Edit1, "BlockIndent1", "Block Indent", "Ctrl+I");
    ToggleComment1 = m.Off(Edit1, "ToggleComment1", "Toggle Comment", "Ctrl+T");
    N17 = m.Line(Edit1, "N17");
    NextBracket1 = m.Off(Edit1, "NextBracket1", "Next Bracket", "Ctrl+E");
    PreviousBracket1 = m.Off(Edit1, "PreviousBracket1", "Previous Bracket", "Ctrl+U");
    N10 = m.Line(Edit1, "N10");
    Bookmark1 = m.Off(Edit1, "Bookmark1", "Bookmarks");
    ToggleBookmark1 = m.Off(Bookmark1, "ToggleBookmark1", "Toggle Bookmarks");
    GotoBookmark1 = m.Off(Bookmark1, "GotoBookmark1", "Goto Bookmarks");
    // Pointers to the nine named members let the loop below assign each member by index, since the
    // members themselves cannot be iterated.
    TMenuItem** toggles[9] = {&Bookmark11, &Bookmark21, &Bookmark31, &Bookmark41, &Bookmark51,
                              &Bookmark61, &Bookmark71, &Bookmark81, &Bookmark91};
    TMenuItem** gotos[9] = {&Bookmark12, &Bookmark22, &Bookmark32, &Bookmark42, &Bookmark52,
                            &Bookmark62, &Bookmark72, &Bookmark82, &Bookmark92};
    // For j = 3 the toggle item is named "Bookmark31" with shortcut Ctrl+Shift+3, and the goto
    // item "Bookmark32" with Ctrl+3; both show the caption "Bookmark 3". The c_str() pointers come
    // from temporaries that live only until Off returns, so Item must finish with them inside the
    // call.
    for (int j = 1; j <= 9; ++j) {
        const std::string n = IntToStr(j);
        *toggles[j - 1] = m.Off(ToggleBookmark1, ("Bookmark" + n + "1").c_str(), ("Bookmark " + n).c_str(),
                                ("Ctrl+Shift+" + n).c_str());
        *gotos[j - 1] =
            m.Off(GotoBookmark1, ("Bookmark" + n + "2").c_str(), ("Bookmark " + n).c_str(), ("Ctrl+" + n).c_str());
        // Index j - 1 holds bookmark j, so slot 0 is bookmark 1; BindEditCommands relies on this
        // when it passes j + 1 to ToggleBookmark and GotoBookmark.
        ToggleBookmarkItems[j - 1] = *toggles[j - 1];
        GotoBookmarkItems[j - 1] = *gotos[j - 1];
    }
    ClearAllBookmark1 = m.Off(Edit1, "ClearAllBookmark1", "Clear all Bookmarks");
    N11 = m.Line(Edit1, "N11");
    ChanjeCase1 = m.Off(Edit1, "ChanjeCase1", "Change Case");
    UpperCase1 = m.Off(ChanjeCase1, "UpperCase1", "Upper Case", "Ctrl+Alt+U");
    LowerCase1 = m.Off(ChanjeCase1, "LowerCase1", "Lower Case", "Ctrl+Alt+L");
    InvertCase1 = m.Off(ChanjeCase1, "InvertCase1", "Invert Case", "Ctrl+Alt+I");
    Url1 = m.Off(Edit1, "Url1", "URL");
    Encode1 = m.Off(Url1, "Encode1", "Encode", "Ctrl+Alt+E");
    Decode1 = m.Off(Url1, "Decode1", "Decode", "Ctrl+Alt+D");
    N13 = m.Line(Edit1, "N13");
    CodeLibrary1 = m.Off(Edit1, "CodeLibrary1", "Add to Code Library...", "Ctrl+L");
    // The handler captures nothing, as AddSelectionToCodeLibrary is a free function and needs no
    // window.
    CodeLibrary1->OnClick = [](TObject*) { AddSelectionToCodeLibrary(); };

    // ---- Search ----
    Search1 = m.Item(nullptr, "Search1", "&Search");
    MainMenu1->Add(Search1);
    Find2 = m.Off(Search1, "Find2", "Find...", "Ctrl+F");
    FindNext1 = m.Off(Search1, "FindNext1", "Find Next", "F3");
    Replace2 = m.Off(Search1, "Replace2", "Replace...", "Ctrl+R");
    N15 = m.Line(Search1, "N15");
    GotoLine1 = m.Off(Search1, "GotoLine1", "Go to Line Number...", "Ctrl+G");

    // ---- View ----
    View1 = m.Item(nullptr, "View1", "&View");
    MainMenu1->Add(View1);
    // The "Additional Window" submenu and its five entries start enabled; they are bound in
    // BindSideWindowCommands.
    N16 = m.Item(View1, "N16", "Additional Window");
    DirectoryWindow1 = m.Item(N16, "DirectoryWindow1", "Directory Window");
    CodeLibrary2 = m.Item(N16, "CodeLibrary2", "Code Library");
    Project1 = m.Item(N16, "Project1", "Projects");
    Help2 = m.Item(N16, "Help2", "Perlfunc");
    N18 = m.Item(N16, "N18", "Table of characters");
    N19 = m.Line(View1, "N19");
    Syntaxhighlighting1 = m.Item(View1, "Syntaxhighlighting1", "Syntax highlighting");
    Linenumber1 = m.Item(View1, "Linenumber1", "Line numbers");
    Wordwrap1 = m.Item(View1, "Wordwrap1", "Word wrap");
    AutoIndent1 = m.Item(View1, "AutoIndent1", "Auto indent");
    N21 = m.Line(View1, "N21");
    WindowsScript1 = m.Off(View1, "WindowsScript1", "Windows scripts");
    Cascade1 = m.Off(WindowsScript1, "Cascade1", "Cascade");
    MinimizeAll1 = m.Off(WindowsScript1, "MinimizeAll1", "Minimize All");
    RestoreAll1 = m.Off(WindowsScript1, "RestoreAll1", "Restore All");
    // Disabled at start, with automatic hotkeys off on the submenu so no accelerator is set from a
    // path.
    OpenScript1 = m.Off(View1, "OpenScript1", "Open scripts");
    OpenScript1->SetAutoHotkeys(false);
    for (int i = 0; i < 10; ++i) {
        // Names run "N1001" for i = 0 to "N1091" for i = 9. The caption stays empty here; the
        // handler later reads the caption at click time to find the script.
        OpenScriptItems[i] = m.DataEntry(OpenScript1, "N10" + IntToStr(i) + "1", "");
        // A long path is shown shortened in the middle (file name kept), so
        // the submenu stays beside the View menu on a small screen.
        OpenScriptItems[i]->SetMaxShownWidth(kOpenScriptsShownWidth);
    }
    // Full Screen is enabled at start and bound here to a member handler.
    FullScreen1 = m.Item(View1, "FullScreen1", "Full Screen");
    FullScreen1->OnClick = [this](TObject* s) { FullScreen1Click(s); };
    N23 = m.Line(View1, "N23");
    Options1 = m.Item(View1, "Options1", "Properties...", "Ctrl+F11");

    // ---- Run ----
    Run1 = m.Item(nullptr, "Run1", "&Run");
    MainMenu1->Add(Run1);
    RunContinue1 = m.Off(Run1, "RunContinue1", "Run/Continue", "F9");
    Run2 = m.Off(Run1, "Run2", "Debug...", "F5");
    StepInto1 = m.Off(Run1, "StepInto1", "Step Into", "F7");
    StepOver1 = m.Off(Run1, "StepOver1", "Step Over", "F8");
    StopReset1 = m.Off(Run1, "StopReset1", "Stop", "F4");
    N24 = m.Line(Run1, "N24");
    SyntaxCheck1 = m.Off(Run1, "SyntaxCheck1", "Syntax Check", "F12");
    N14 = m.Line(Run1, "N14");
    ToggleBreakpoint1 = m.Off(Run1, "ToggleBreakpoint1", "Toggle Breakpoint at Cursor", "F6");
    ClearallBreakpoint1 = m.Off(Run1, "ClearallBreakpoint1", "Clear all Breakpoints");
    N25 = m.Line(Run1, "N25");
    // The only Run item that starts enabled; it is bound in BindRunCommands to ToggleWarnings.
    wWarnings1 = m.Item(Run1, "wWarnings1", "-w [Warnings]");

    // ---- Database ----
    Database1 = m.Item(nullptr, "Database1", "&Database");
    MainMenu1->Add(Database1);
    // The Database items start enabled, and BindCodeToolCommands binds them.
    StartMySQLServer1 = m.Item(Database1, "StartMySQLServer1", "Start MySQL Server", "Ctrl+F9");
    StopMySQLServer1 = m.Item(Database1, "StopMySQLServer1", "Stop MySQL Server", "Ctrl+F4");
    N12 = m.Line(Database1, "N12");
    MySQLProperties1 = m.Item(Database1, "MySQLProperties1", "MySQL Properties...");
    N4 = m.Line(Database1, "N4");
    MySQLScript1 = m.Item(Database1, "MySQLScript1", "MySQL Script...");
    MSAccessScript1 = m.Item(Database1, "MSAccessScript1", "MS Access Script...");

    // ---- Perl ----
    Perl1 = m.Item(nullptr, "Perl1", "&Perl");
    MainMenu1->Add(Perl1);
    // N28 and N29 keep their generated names; BindCodeToolCommands binds them to RequireModule and
    // NewProcedure.
    N28 = m.Off(Perl1, "N28", "Require Module...");
    N29 = m.Off(Perl1, "N29", "New Procedure...");
    TextHTMLCGI1 = m.Off(Perl1, "TextHTMLCGI1", "Perl Printer...");
    PodViewer1 = m.Off(Perl1, "PodViewer1", "Pod Viewer...");
    N32 = m.Line(Perl1, "N32");
    // Both items start enabled and are bound here, unlike the other Perl items.
    Environmentvariables1 = m.Item(Perl1, "Environmentvariables1", "Environment Variables...");
    Environmentvariables1->OnClick = [this](TObject* s) { Environmentvariables1Click(s); };
    SetExecutionDirectory2 = m.Item(Perl1, "SetExecutionDirectory2", "Set Execution Directory...");
    SetExecutionDirectory2->OnClick = [this](TObject* s) { SetExecutionDirectory2Click(s); };
    N33 = m.Line(Perl1, "N33");
    SSI1 = m.Off(Perl1, "SSI1", "SSI");
    Exec1 = m.Off(SSI1, "Exec1", "Exec");
    Cmd1 = m.Off(SSI1, "Cmd1", "Cmd");
    Datelocal1 = m.Off(SSI1, "Datelocal1", "Date local");
    Dategmt1 = m.Off(SSI1, "Dategmt1", "Date gmt");
    LastModified1 = m.Off(SSI1, "LastModified1", "Last Modified");
    FileSize1 = m.Off(SSI1, "FileSize1", "File Size");
    IncludeFile1 = m.Off(SSI1, "IncludeFile1", "Include File");

    // ---- Help ----
    Help1 = m.Item(nullptr, "Help1", "&Help");
    MainMenu1->Add(Help1);
    HelpTopics1 = m.Item(Help1, "HelpTopics1", "Help Topics", "F1");
    KeyboardMap1 = m.Item(Help1, "KeyboardMap1", "Keyboard Map");
    Tips1 = m.Item(Help1, "Tips1", "Tips...");
    PerlLinks1 = m.Item(Help1, "PerlLinks1", "Perl Links");
    N39 = m.Line(Help1, "N39");
    PerlDocumentationLocal1 = m.Item(Help1, "PerlDocumentationLocal1", "Perl Documentation (Local)", "Ctrl+F1");
    PerlDocumentationOnline1 = m.Item(Help1, "PerlDocumentationOnline1", "Perl Documentation (Online)");
    N40 = m.Line(Help1, "N40");
    Purchase1 = m.Item(Help1, "Purchase1", "Technical Support");
    N41 = m.Line(Help1, "N41");
    About1 = m.Item(Help1, "About1", "About Vostrane...");
    // The Help handlers are bound only after all eight Help entries exist.
    HelpTopics1->OnClick = [this](TObject* s) { HelpTopics1Click(s); };
    KeyboardMap1->OnClick = [this](TObject* s) { KeyboardMap1Click(s); };
    Tips1->OnClick = [this](TObject* s) { Tips1Click(s); };
    PerlLinks1->OnClick = [this](TObject* s) { PerlLinks1Click(s); };
    PerlDocumentationLocal1->OnClick = [this](TObject* s) { PerlDocumentationLocal1Click(s); };
    PerlDocumentationOnline1->OnClick = [this](TObject* s) { PerlDocumentationOnline1Click(s); };
    Purchase1->OnClick = [this](TObject* s) { Purchase1Click(s); };
    About1->OnClick = [this](TObject* s) { About1Click(s); };
    // The bar is set on the window only after its whole tree is built.
    SetMenu(MainMenu1);

    // ---- the Run drop-down list: one entry per open script, its path as caption ----
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    // Automatic hotkeys are off on the list as well as on each entry made by DataEntry.
    PopupMenu1->SetAutoHotkeys(false);
    // runEntries and runNames must stay in the same order: entry i takes the name at runNames[i].
    // Each of the ten starts hidden with the caption "+".
    TMenuItem** runEntries[10] = {&C11, &C21, &C31, &N42, &N43, &N44, &N45, &N46, &N47, &N48};
    const char* runNames[10] = {"C11", "C21", "C31", "N42", "N43", "N44", "N45", "N46", "N47", "N48"};
    for (int i = 0; i < 10; ++i) {
        *runEntries[i] = m.DataEntry(PopupMenu1->Items(), runNames[i], "+");
        // RunListItems[i] is run position i + 1; BindRunCommands binds it to RunScriptAtPosition(i
        // + 1).
        RunListItems[i] = *runEntries[i];
    }

    // ---- the tool bar ----
    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    // Aligned to the top so the bar sits under the menu across the window's width.
    ToolBar1->SetAlign(alTop);
    // Each button with its hint and its picture (names of the desktop's icon theme).
    auto button = [this](const char* name, const char* hint, const char* picture, bool enabled,
                         TToolButtonStyle style = tbsButton) {
        // For separators and dividers only name, parent and style are set, so their hint, picture
        // and enabled arguments are ignored.
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetParent(ToolBar1);
        b->SetStyle(style);
        if (style != tbsSeparator && style != tbsDivider) {
            b->SetCaption(hint);
            b->SetHint(hint);
            b->SetShowHint(true);
            b->SetEnabled(enabled);
            b->SetPicture(picture);
        }
        return b;
    };
    // Buttons appear on the bar in the order they are made here; the empty entries only add
    // spacing between groups.
    ToolButton1 = button("ToolButton1", "New", "document-new", true);
    ToolButton16 = button("ToolButton16", "Open", "document-open", true);
    ToolButton2 = button("ToolButton2", "Save", "document-save", false);
    ToolButton3 = button("ToolButton3", "Save All", "document-save-all document-save-as", false);
    ToolButton5 = button("ToolButton5", "", "", false, tbsSeparator);
    ToolButton6 = button("ToolButton6", "Undo", "edit-undo", false);
    ToolButton4 = button("ToolButton4", "Redo", "edit-redo", false);
    ToolButton7 = button("ToolButton7", "", "", false, tbsSeparator);
    ToolButton8 = button("ToolButton8", "Cut", "edit-cut", false);
    ToolButton9 = button("ToolButton9", "Copy", "edit-copy", false);
    ToolButton10 = button("ToolButton10", "Paste", "edit-paste", false);
    ToolButton11 = button("ToolButton11", "", "", false, tbsSeparator);
    ToolButton12 = button("ToolButton12", "Block Outdent", "format-indent-less", false);
    ToolButton13 = button("ToolButton13", "Block Indent", "format-indent-more", false);
    ToolButton14 = button("ToolButton14", "Toggle Comment", "format-justify-fill", false);
    ToolButton15 = button("ToolButton15", "", "", false, tbsSeparator);
    // A drop-down button; its arrow opens PopupMenu1, which is why the Run list is built before
    // the tool bar.
    ToolButton17 = button("ToolButton17", "Run/Continue", "media-playback-start", false, tbsDropDown);
    ToolButton17->SetDropdownMenu(PopupMenu1);
    ToolButton18 = button("ToolButton18", "Debug", "go-jump", false);
    ToolButton19 = button("ToolButton19", "Step Into", "go-down", false);
    ToolButton20 = button("ToolButton20", "Step Over", "go-next", false);
    ToolButton21 = button("ToolButton21", "Stop", "process-stop", false);
    ToolButton22 = button("ToolButton22", "Toggle Breakpoint", "media-record", false);
    ToolButton27 = button("ToolButton27", "", "", false, tbsDivider);

    // A Run item that has a tool button runs that button's command.
    RunContinue1->OnClick = [this](TObject* s) { RunContinue1Click(s); };
    Run2->OnClick = [this](TObject* s) { Run2Click(s); };
    StepInto1->OnClick = [this](TObject* s) { StepInto1Click(s); };
    StepOver1->OnClick = [this](TObject* s) { StepOver1Click(s); };
    StopReset1->OnClick = [this](TObject* s) { StopReset1Click(s); };
    ToggleBreakpoint1->OnClick = [this](TObject* s) { ToggleBreakpoint1Click(s); };

    // The help viewer is installed before the Bind calls run, along with the Help handlers bound
    // above.
    InstallHelpViewer();
    // Each Bind call sets handlers on items and buttons made above, so all of them must come after
    // the tool bar.
    BindEditCommands();   // the Edit menu, its tool buttons and the SSI items (edit/EditCommands.cpp)
    BindEditorSettingsCommands();   // View toggles and "Properties..." (shell/EditorSettings.cpp)
    BindCodeToolCommands();   // the Perl generators, Pod Viewer and Database menu (edit/)
    BindSearchCommands();   // Find, Find Next, Replace, Go to Line (edit/SearchCommands.cpp)

    // A command of the menus or the tool bar that showed a box or a dialog
    // gives the keyboard back to the current script once it has closed.
    MainMenu1->Items()->SetCommandScope(RunGivingKeyboardBack);
    ToolBar1->SetCommandScope(RunGivingKeyboardBack);
    // A window of its own that had the keys (the Pod Viewer, the side
    // window) or help read at the main bar gives them to the current script
    // once closed. A script window closed leaves them to the window the
    // window manager activates, another script's or the main bar.
    Platform::SetKeyboardAfterClose([](TForm* closed) {
        // dynamic_cast yields null for any closed form that is not a TMF_Cod, and also when closed
        // itself is null, and in both cases the keyboard goes back to the script.
        if (!dynamic_cast<TMF_Cod*>(closed)) GiveKeyboardBackToScript();
    });
}
