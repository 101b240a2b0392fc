// The handlers of the main bar's commands and their binding to its menu items,
// tool buttons and timers. Each handler calls the named operation of the
// subsystem that owns the command (scriptwin/, cgi/, run/, edit/, sidewin/).
#include "cgi/Commands.h"
#include "edit/Commands.h"
#include "mainbar/SlotState.h"
#include "run/Commands.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/EditorSettings.h"
#include "shell/MF_Start.h"
#include "shell/MF_Options.h"
#include "sidewin/MF_Sub.h"

// The commands below that act on the current script end with the keyboard
// back in that script's editor (ReturnKeyboardToScript) when they were given
// at the main bar: a click on the bar made it the active window, and when a
// box of the command closes the window manager activates a window of its
// own choice.

// ---- Script windows: files, windows and lists (scriptwin/) ----
void TMF_Start::BindScriptWindowCommands() {
    // The editor settings reach each window's highlighter through this lookup.
    SetScriptHighlighterLookup([](int k) {
        // Binds the main bar's menu items, tool buttons, list entries and timers to member
        // handlers, each of which forwards to one named function of the subsystem that carries the
        // command out. A menu item and the tool button for the same command either share a handler
        // or have two handlers that call the same function. Many handlers wrap their call between
        // BeginMainBarCommand and ReturnKeyboardToScript, passing the token from the first to the
        // second; the rest call straight through. The Bind functions dereference the items they
        // set, so they must run after CreateMenus has made them.
        TScriptHighlighter h;
        // An index outside 0 to kSlotCount - 1, or a slot with no window, gets the default-built
        // TScriptHighlighter back.
        if (k < 0 || k >= kSlotCount || !ScriptWindow(k)) return h;
        TSyntaxParser* p = ScriptWindow(k)->SyntaxParser1;
        // A window that has no syntax parser gets the same default value.
        if (!p) return h;
        // These are addresses inside the parser, not copies, so a caller must not keep them longer
        // than the window's parser lives.
        h.Scheme = &p->SyntaxScheme();
        h.DefaultAttr = &p->DefaultAttrItem();
        return h;
    });

    New1->OnClick = [this](TObject* s) { New1Click(s); };
    ToolButton1->OnClick = [this](TObject* s) { New1Click(s); };
    Open1->OnClick = [this](TObject* s) { Open1Click(s); };
    ToolButton16->OnClick = [this](TObject* s) { Open1Click(s); };
    // n is captured by value, so each of the fifteen entries keeps its own number 1 to 15.
    for (int n = 1; n <= 15; ++n) ReOpenItems[n - 1]->OnClick = [this, n](TObject*) { ReopenClick(n); };
    Save1->OnClick = [this](TObject* s) { Save1Click(s); };
    ToolButton2->OnClick = [this](TObject* s) { Save1Click(s); };
    SaveAs1->OnClick = [this](TObject* s) { SaveAs1Click(s); };
    SaveAll1->OnClick = [this](TObject* s) { SaveAll1Click(s); };
    ToolButton3->OnClick = [this](TObject* s) { SaveAll1Click(s); };
    Windows1->OnClick = [this](TObject* s) { Windows1Click(s); };
    Unix1->OnClick = [this](TObject* s) { Unix1Click(s); };
    Mac1->OnClick = [this](TObject* s) { Mac1Click(s); };
    HTMLDocument1->OnClick = [this](TObject* s) { HTMLDocument1Click(s); };
    RichTextFormat1->OnClick = [this](TObject* s) { RichTextFormat1Click(s); };
    Print1->OnClick = [this](TObject* s) { Print1Click(s); };
    CloseAll1->OnClick = [this](TObject* s) { CloseAll1Click(s); };
    Cascade1->OnClick = [this](TObject* s) { Cascade1Click(s); };
    MinimizeAll1->OnClick = [this](TObject* s) { MinimizeAll1Click(s); };
    RestoreAll1->OnClick = [this](TObject* s) { RestoreAll1Click(s); };
    for (TMenuItem* item : OpenScriptItems)
        item->OnClick = [this, item](TObject*) { ActivateScriptByPath(item->Caption()); };
}
// entry is 1-based and must be 1 to 15. For entry 4 the caption of ReOpenItems[3] is passed to
// OpenScriptFile with 14 as its first argument.
void TMF_Start::ReopenClick(int entry) { OpenScriptFile(10 + entry, ReOpenItems[entry - 1]->Caption()); }
void TMF_Start::Windows1Click(TObject*) {
    // The token is taken before the operation, so its record of how the command was given comes
    // before any box the operation shows can change the active window.
    const TMainBarCommand command = BeginMainBarCommand();
    ChooseWindowsFormat();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Unix1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ChooseUnixFormat();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Mac1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ChooseMacFormat();
    ReturnKeyboardToScript(command);
}
// Open, New and the window-arranging commands below call straight through with no keyboard
// hand-back.
void TMF_Start::Open1Click(TObject*) { OpenScriptsByDialog(); }
void TMF_Start::Save1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    SaveCurrentScript();
    ReturnKeyboardToScript(command);
}
void TMF_Start::SaveAs1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    SaveCurrentScriptAs();
    ReturnKeyboardToScript(command);
}
void TMF_Start::SaveAll1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    SaveAllScripts();
    ReturnKeyboardToScript(command);
}
void TMF_Start::HTMLDocument1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ExportCurrentScript(efHtml);
    ReturnKeyboardToScript(command);
}
void TMF_Start::RichTextFormat1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ExportCurrentScript(efRtf);
    ReturnKeyboardToScript(command);
}
void TMF_Start::Print1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    PrintCurrentScript();
    ReturnKeyboardToScript(command);
}
void TMF_Start::MessageSenderGone() { HandOverSenderGone(); }
void TMF_Start::New1Click(TObject*) { NewScript(); }
void TMF_Start::CloseAll1Click(TObject*) { CloseAllScripts(); }
// CanClose takes the result of CloseQueryOfScripts; false keeps the main window open.
void TMF_Start::FormCloseQuery(TObject*, bool& CanClose) { CanClose = CloseQueryOfScripts(); }
void TMF_Start::Cascade1Click(TObject*) { CascadeScriptWindows(); }
void TMF_Start::MinimizeAll1Click(TObject*) { MinimizeAllScripts(); }
void TMF_Start::RestoreAll1Click(TObject*) { RestoreAllScripts(); }
void TMF_Start::Environmentvariables1Click(TObject*) { EditEnvironmentVariables(); }

// ---- Run engine and debugger (run/) ----
void TMF_Start::BindDebuggerCommands() {
    // Debug, Step Into, Step Over and Toggle Breakpoint each have a tool button handler and a menu
    // handler that call the same function.
    ToolButton18->OnClick = [this](TObject* s) { ToolButton18Click(s); };
    ToolButton19->OnClick = [this](TObject* s) { ToolButton19Click(s); };
    ToolButton20->OnClick = [this](TObject* s) { ToolButton20Click(s); };
    ToolButton22->OnClick = [this](TObject* s) { ToolButton22Click(s); };
    ClearallBreakpoint1->OnClick = [this](TObject* s) { ClearallBreakpoint1Click(s); };
}
void TMF_Start::ToolButton18Click(TObject*) { DebugCurrentScript(); }
void TMF_Start::Run2Click(TObject*) { DebugCurrentScript(); }
void TMF_Start::ToolButton19Click(TObject*) { StepIntoCurrentScript(); }
void TMF_Start::StepInto1Click(TObject*) { StepIntoCurrentScript(); }
void TMF_Start::ToolButton20Click(TObject*) { StepOverCurrentScript(); }
void TMF_Start::StepOver1Click(TObject*) { StepOverCurrentScript(); }
// Same as ToggleBreakpoint1Click; both wrap the toggle to hand the keyboard back.
void TMF_Start::ToolButton22Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ToggleBreakpointAtCursor();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToggleBreakpoint1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ToggleBreakpointAtCursor();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ClearallBreakpoint1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ClearBreakpointsOfCurrentScript();
    ReturnKeyboardToScript(command);
}
// Each tick of Timer2 polls once for output to read back.
void TMF_Start::Timer2Timer(TObject*) { PollReadBack(); }
void TMF_Start::BindRunCommands() {
    ToolButton17->OnClick = [this](TObject* s) { ToolButton17Click(s); };
    ToolButton21->OnClick = [this](TObject* s) { ToolButton21Click(s); };
    SyntaxCheck1->OnClick = [this](TObject* s) { SyntaxCheck1Click(s); };
    wWarnings1->OnClick = [this](TObject* s) { wWarnings1Click(s); };
    // p runs 1 to 10, and list entry p - 1 runs the script at position p, so the top entry is
    // position 1.
    for (int p = 1; p <= 10; ++p) RunListItems[p - 1]->OnClick = [this, p](TObject*) { RunScriptAtPosition(p); };
    // Timer1 and Timer2 are dereferenced here, so both must exist before BindRunCommands runs.
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
}
void TMF_Start::ToolButton17Click(TObject*) { RunCurrentScript(); }
void TMF_Start::RunContinue1Click(TObject*) { RunCurrentScript(); }
void TMF_Start::SyntaxCheck1Click(TObject*) { SyntaxCheckCurrentScript(); }
void TMF_Start::ToolButton21Click(TObject*) { StopCurrentScript(); }
void TMF_Start::StopReset1Click(TObject*) { StopCurrentScript(); }
// Each tick of Timer1 refreshes the state of the Stop command.
void TMF_Start::Timer1Timer(TObject*) { UpdateStopCommand(); }
void TMF_Start::wWarnings1Click(TObject*) { ToggleWarnings(); }
void TMF_Start::N28Click(TObject*) { RequireModule(); }
void TMF_Start::N29Click(TObject*) { NewProcedure(); }
void TMF_Start::TextHTMLCGI1Click(TObject*) { PerlPrinter(); }
void TMF_Start::StartMySQLServer1Click(TObject*) { StartMySqlServer(); }

// ---- Edit commands, searches, code tools (edit/) ----
void TMF_Start::StopMySQLServer1Click(TObject*) { StopMySqlServer(); }
void TMF_Start::MySQLProperties1Click(TObject*) { EditMySqlProperties(); }
void TMF_Start::MySQLScript1Click(TObject*) { NewMySqlScript(); }
void TMF_Start::MSAccessScript1Click(TObject*) { NewMsAccessScript(); }
void TMF_Start::BindCodeToolCommands() {
    // The Perl generators and the Pod Viewer call straight through, and so do the five Database
    // items.
    N28->OnClick = [this](TObject* s) { N28Click(s); };
    N29->OnClick = [this](TObject* s) { N29Click(s); };
    TextHTMLCGI1->OnClick = [this](TObject* s) { TextHTMLCGI1Click(s); };
    PodViewer1->OnClick = [this](TObject* s) { PodViewer1Click(s); };
    StartMySQLServer1->OnClick = [this](TObject* s) { StartMySQLServer1Click(s); };
    StopMySQLServer1->OnClick = [this](TObject* s) { StopMySQLServer1Click(s); };
    MySQLProperties1->OnClick = [this](TObject* s) { MySQLProperties1Click(s); };
    MySQLScript1->OnClick = [this](TObject* s) { MySQLScript1Click(s); };
    MSAccessScript1->OnClick = [this](TObject* s) { MSAccessScript1Click(s); };
}
void TMF_Start::BindEditCommands() {
    // The buttons for Undo, Redo, Cut, Copy, Paste, Outdent, Indent and Toggle Comment have
    // handlers of their own that match the menu items' handlers.
    ToolButton6->OnClick = [this](TObject* s) { ToolButton6Click(s); };
    ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };
    ToolButton8->OnClick = [this](TObject* s) { ToolButton8Click(s); };
    ToolButton9->OnClick = [this](TObject* s) { ToolButton9Click(s); };
    ToolButton10->OnClick = [this](TObject* s) { ToolButton10Click(s); };
    ToolButton12->OnClick = [this](TObject* s) { ToolButton12Click(s); };
    ToolButton13->OnClick = [this](TObject* s) { ToolButton13Click(s); };
    ToolButton14->OnClick = [this](TObject* s) { ToolButton14Click(s); };
    Undo1->OnClick = [this](TObject* s) { Undo1Click(s); };
    Redo1->OnClick = [this](TObject* s) { Redo1Click(s); };
    Cut1->OnClick = [this](TObject* s) { Cut1Click(s); };
    Copy1->OnClick = [this](TObject* s) { Copy1Click(s); };
    Paste1->OnClick = [this](TObject* s) { Paste1Click(s); };
    BlockOutdent1->OnClick = [this](TObject* s) { BlockOutdent1Click(s); };
    BlockIndent1->OnClick = [this](TObject* s) { BlockIndent1Click(s); };
    ToggleComment1->OnClick = [this](TObject* s) { ToggleComment1Click(s); };
    All1->OnClick = [this](TObject* s) { All1Click(s); };
    ColumnSelect1->OnClick = [this](TObject* s) { ColumnSelect1Click(s); };
    UpperCase1->OnClick = [this](TObject* s) { UpperCase1Click(s); };
    LowerCase1->OnClick = [this](TObject* s) { LowerCase1Click(s); };
    InvertCase1->OnClick = [this](TObject* s) { InvertCase1Click(s); };
    Encode1->OnClick = [this](TObject* s) { Encode1Click(s); };
    Decode1->OnClick = [this](TObject* s) { Decode1Click(s); };
    NextBracket1->OnClick = [this](TObject* s) { NextBracket1Click(s); };
    PreviousBracket1->OnClick = [this](TObject* s) { PreviousBracket1Click(s); };
    // The Edit menu's keys act on the script only from its editor or the
    // main bar; pressed at another control (a folder in the side window, the
    // output pane) they are that control's keys, and their items show
    // disabled while the keyboard is there.
    Edit1->SetShortCutWhen(ScriptKeysApply);
    // j is captured by value and this is not captured, since the bookmark functions are free
    // functions. For j = 0 the pair acts on bookmark 1, the items made with Ctrl+Shift+1 and
    // Ctrl+1.
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->OnClick = [j](TObject*) {
            const TMainBarCommand command = BeginMainBarCommand();
            ToggleBookmark(j + 1);
            ReturnKeyboardToScript(command);
        };
        GotoBookmarkItems[j]->OnClick = [j](TObject*) {
            const TMainBarCommand command = BeginMainBarCommand();
            GotoBookmark(j + 1);
            ReturnKeyboardToScript(command);
        };
    }
    ClearAllBookmark1->OnClick = [this](TObject* s) { ClearAllBookmark1Click(s); };
    // The SSI insert items call straight through with no keyboard hand-back.
    Exec1->OnClick = [this](TObject* s) { Exec1Click(s); };
    Cmd1->OnClick = [this](TObject* s) { Cmd1Click(s); };
    Datelocal1->OnClick = [this](TObject* s) { Datelocal1Click(s); };
    Dategmt1->OnClick = [this](TObject* s) { Dategmt1Click(s); };
    LastModified1->OnClick = [this](TObject* s) { LastModified1Click(s); };
    FileSize1->OnClick = [this](TObject* s) { FileSize1Click(s); };
    IncludeFile1->OnClick = [this](TObject* s) { IncludeFile1Click(s); };
}
// Each edit handler below wraps one edit function the same way, whether it comes from a button or
// a menu item.
void TMF_Start::ToolButton6Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    UndoEdit();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton4Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    RedoEdit();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton8Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    CutSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton9Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    CopySelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton10Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    PasteClipboard();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton12Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    OutdentBlock();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton13Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    IndentBlock();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToolButton14Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ToggleCommentSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Undo1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    UndoEdit();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Redo1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    RedoEdit();
    ReturnKeyboardToScript(command);
}
void TMF_Start::BlockOutdent1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    OutdentBlock();
    ReturnKeyboardToScript(command);
}
void TMF_Start::BlockIndent1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    IndentBlock();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Cut1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    CutSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Copy1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    CopySelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Paste1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    PasteClipboard();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ToggleComment1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ToggleCommentSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::All1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    SelectAllText();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ColumnSelect1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    SelectColumns();
    ReturnKeyboardToScript(command);
}
void TMF_Start::UpperCase1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    UpperCaseSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::LowerCase1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    LowerCaseSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::InvertCase1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    InvertCaseSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Encode1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    UrlEncodeSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Decode1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    UrlDecodeSelection();
    ReturnKeyboardToScript(command);
}
void TMF_Start::ClearAllBookmark1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ClearAllBookmarks();
    ReturnKeyboardToScript(command);
}
void TMF_Start::NextBracket1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    MatchNextBracket();
    ReturnKeyboardToScript(command);
}
void TMF_Start::PreviousBracket1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    MatchPreviousBracket();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Exec1Click(TObject*) { InsertSsiExecCgi(); }
void TMF_Start::Cmd1Click(TObject*) { InsertSsiExecCmd(); }
void TMF_Start::Datelocal1Click(TObject*) { InsertSsiDateLocal(); }
void TMF_Start::Dategmt1Click(TObject*) { InsertSsiDateGmt(); }
void TMF_Start::LastModified1Click(TObject*) { InsertSsiLastModified(); }
void TMF_Start::FileSize1Click(TObject*) { InsertSsiFileSize(); }
void TMF_Start::IncludeFile1Click(TObject*) { InsertSsiIncludeFile(); }
void TMF_Start::PodViewer1Click(TObject*) { OpenPodViewer(); }
void TMF_Start::BindSearchCommands() {
    // Each search handler wraps its call with the keyboard hand-back.
    Find2->OnClick = [this](TObject* s) { Find2Click(s); };
    FindNext1->OnClick = [this](TObject* s) { FindNext1Click(s); };
    Replace2->OnClick = [this](TObject* s) { Replace2Click(s); };
    GotoLine1->OnClick = [this](TObject* s) { GotoLine1Click(s); };
    // Unlike the Edit menu's, the Search menu's keys act from every window of
    // the program while their items are enabled: each shows a dialog or the
    // script it searches, so nothing happens out of sight.
}
void TMF_Start::Find2Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    FindInCurrentScript();
    ReturnKeyboardToScript(command);
}
void TMF_Start::FindNext1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    FindNextInScripts();
    ReturnKeyboardToScript(command);
}
void TMF_Start::Replace2Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    ReplaceInCurrentScript();
    ReturnKeyboardToScript(command);
}
void TMF_Start::GotoLine1Click(TObject*) {
    const TMainBarCommand command = BeginMainBarCommand();
    GotoLineInCurrentScript();
    ReturnKeyboardToScript(command);
}

// ---- Side window (sidewin/) ----
void TMF_Start::DirectoryWindow1Click(TObject*) { ShowSideWindowPage(0); }
// The View items do not map to pages in menu order: Directory Window is page 0, Code Library page
// 2, Projects page 1, Perlfunc page 4 and Table of characters page 5.
void TMF_Start::Project1Click(TObject*) { ShowSideWindowPage(1); }
void TMF_Start::CodeLibrary2Click(TObject*) { ShowSideWindowPage(2); }
void TMF_Start::Help2Click(TObject*) { ShowSideWindowPage(4); }
void TMF_Start::N18Click(TObject*) { ShowSideWindowPage(5); }
// Binds the five entries of the Additional Window submenu to the page handlers above.
void TMF_Start::BindSideWindowCommands() {
    DirectoryWindow1->OnClick = [this](TObject* s) { DirectoryWindow1Click(s); };
    CodeLibrary2->OnClick = [this](TObject* s) { CodeLibrary2Click(s); };
    Project1->OnClick = [this](TObject* s) { Project1Click(s); };
    Help2->OnClick = [this](TObject* s) { Help2Click(s); };
    N18->OnClick = [this](TObject* s) { N18Click(s); };
}

// ---- What a lower subsystem asks of the side window and the Properties dialog ----

void TMF_Start::OpenHandedOverProject(const std::string& path) { ::OpenHandedOverProject(path); }

// Without a side window the offset reads as 0.
int TMF_Start::SideWindowTopOffset() const { return MF_Sub ? MF_Sub->TopOffset : 0; }

// Without a side window the new offset is dropped.
void TMF_Start::SetSideWindowTopOffset(int offset) {
    if (MF_Sub) MF_Sub->TopOffset = offset;
}

// The Properties dialog's file name field wins while the dialog exists; otherwise PerlExe is
// returned.
std::string TMF_Start::PerlForDebuggerChoice() const {
    return MF_Options ? MF_Options->DCFileNameEdit1->Text() : PerlExe;
}
