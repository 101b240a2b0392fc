// The main bar as the subsystems see it: its controls, the working copy of the
// settings the subsystems read, the few services of the shell they call and
// the operations of one subsystem that a lower one asks for. The shell's main
// bar (TMF_Start) implements it and hands itself over at start-up
// (SetMainBar); no subsystem includes the shell.
//
// What only one subsystem keeps for a session of the bar is that subsystem's
// own, and the shell starts it afresh when it creates its bar: the request
// and the user's variables (cgi/RequestState.h), the "Untitled" counter,
// "Close All", the Run list and the bar's file dialogs
// (scriptwin/ScriptSession.h), the tools' process entries used
// (run/ProcessTable.h), the new-script counters and the URL encoder
// (edit/ToolState.h). What the shell alone uses is in
// TMF_Start (shell/MF_Start.h).
#pragma once

#include <array>
#include <string>

#include "mainbar/SettingsStore.h"
#include "mainbar/SlotState.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

// How a file chosen in the side window is opened in a script window.
enum TOpenMode {
    omScriptCurrent = 2,
    omFormPageCurrent = 3,
    omFormPageNew = 4,
    omQueryFileCurrent = 5,
    omQueryFileNew = 6
};

class TMainBar : public TForm {
public:
    explicit TMainBar(TComponent* owner) : TForm(owner) {}
    ~TMainBar() override;

    // ---- components ----
    // The command table: every menu, item and tool button of the bar (built in
    // MF_StartMenus.cpp). Separator lines keep their names too.
    TMainMenu* MainMenu1;
    TMenuItem *File1, *New1, *N2, *Open1, *ReOpen1, *N3, *Save1, *SaveAs1, *SaveAll1, *SavingFormat1, *Windows1, *Unix1,
        *Mac1, *Export1, *HTMLDocument1, *RichTextFormat1, *N1, *CloseAll1, *N5, *Print1, *N6, *Exit1;
    std::array<TMenuItem*, 15> ReOpenItems{};   // N110 to N124: the recent files, hidden at start
    TMenuItem *Edit1, *Undo1, *Redo1, *N7, *Cut1, *Copy1, *Paste1, *N8, *Select1, *All1, *ColumnSelect1, *N9,
        *BlockOutdent1, *BlockIndent1, *ToggleComment1, *N17, *NextBracket1, *PreviousBracket1, *N10, *Bookmark1,
        *ToggleBookmark1, *GotoBookmark1, *ClearAllBookmark1, *N11, *ChanjeCase1, *UpperCase1, *LowerCase1,
        *InvertCase1, *Url1, *Encode1, *Decode1, *N13, *CodeLibrary1;
    TMenuItem *Bookmark11, *Bookmark21, *Bookmark31, *Bookmark41, *Bookmark51, *Bookmark61, *Bookmark71, *Bookmark81,
        *Bookmark91;   // "Toggle Bookmarks" entries 1 to 9
    TMenuItem *Bookmark12, *Bookmark22, *Bookmark32, *Bookmark42, *Bookmark52, *Bookmark62, *Bookmark72, *Bookmark82,
        *Bookmark92;   // "Goto Bookmarks" entries 1 to 9
    std::array<TMenuItem*, 9> ToggleBookmarkItems{};   // Bookmark11 .. Bookmark91 in order
    std::array<TMenuItem*, 9> GotoBookmarkItems{};   // Bookmark12 .. Bookmark92 in order
    TMenuItem *Search1, *Find2, *FindNext1, *Replace2, *N15, *GotoLine1;
    TMenuItem *View1, *N16, *DirectoryWindow1, *CodeLibrary2, *Project1, *Help2, *N18, *N19, *Syntaxhighlighting1,
        *Linenumber1, *Wordwrap1, *AutoIndent1, *N21, *WindowsScript1, *Cascade1, *MinimizeAll1, *RestoreAll1,
        *OpenScript1, *FullScreen1, *N23, *Options1;
    std::array<TMenuItem*, 10> OpenScriptItems{};   // N1001, N1011 ... N1091: one per open script, hidden at start
    TMenuItem *Run1, *RunContinue1, *Run2, *StepInto1, *StepOver1, *StopReset1, *N24, *SyntaxCheck1, *N14,
        *ToggleBreakpoint1, *ClearallBreakpoint1, *N25, *wWarnings1;
    TMenuItem *Database1, *StartMySQLServer1, *StopMySQLServer1, *N12, *MySQLProperties1, *N4, *MySQLScript1,
        *MSAccessScript1;
    TMenuItem *Perl1, *N28, *N29, *TextHTMLCGI1, *PodViewer1, *N32, *Environmentvariables1, *SetExecutionDirectory2,
        *N33, *SSI1, *Exec1, *Cmd1, *Datelocal1, *Dategmt1, *LastModified1, *FileSize1, *IncludeFile1;
    TMenuItem *Help1, *HelpTopics1, *KeyboardMap1, *Tips1, *PerlLinks1, *N39, *PerlDocumentationLocal1,
        *PerlDocumentationOnline1, *N40, *Purchase1, *N41, *About1;
    TToolBar* ToolBar1;
    TToolButton *ToolButton1, *ToolButton16, *ToolButton2, *ToolButton3, *ToolButton5, *ToolButton6, *ToolButton4,
        *ToolButton7, *ToolButton8, *ToolButton9, *ToolButton10, *ToolButton11, *ToolButton12, *ToolButton13,
        *ToolButton14, *ToolButton15;
    TToolButton* ToolButton17;   // "Run/Continue", with the Run drop-down list
    TToolButton *ToolButton18, *ToolButton19, *ToolButton20, *ToolButton21, *ToolButton22, *ToolButton27;
    TPopupMenu* PopupMenu1;   // the Run drop-down list
    TMenuItem *C11, *C21, *C31, *N42, *N43, *N44, *N45, *N46, *N47, *N48;
    // C11, C21, C31, N42 .. N48 in order: they show the Run list (scriptwin/ScriptSession.h)
    std::array<TMenuItem*, 10> RunListItems{};
    TTimer *Timer1, *Timer2, *Timer3;
    // ---- working copy of the settings the subsystems read (the shell keeps the rest) ----
    std::string ProgramFolder;
    std::string PerlExe;
    std::string PerlDocFile;
    std::string NewFileTemplate;
    std::string DebuggerKind;
    int DebuggerInterval = 0;
    std::string EditorFontName;
    std::string EditorFontSize;
    std::string ExecutionFolder;
    bool WarningsOn = false;
    std::string MySqlStartCommand;
    std::string MySqlStopCommand;
    std::array<std::string, 9> EnvVarNames;
    std::array<std::string, 9> EnvVarValues;
    // ---- other state of the main bar ----
    int WindowsVersion = wvUnknown;
    // How much lower than their usual place the script windows stand: the
    // part of the bar's height above the usual (set when the bar is shown).
    int TopOffset = 0;

    // ---- services of the shell ----
    virtual void ShowErrorBox(int code) = 0;
    // The error box of the code, shown once the events that wait now have
    // been handled. Timers, process ends and other callbacks report through
    // it: a box runs a message loop, in which the windows and state the
    // callback works on could change under it.
    virtual void ShowErrorBoxLater(int code) = 0;
    // ---- command states of the main bar (shell/CommandState.cpp) ----
    virtual void EnableFileCommands(const std::string& reason) = 0;
    virtual void DisableFileCommands(const std::string& reason) = 0;
    virtual void EnableSaveCommands() = 0;
    virtual void UpdateSaveCommands(bool modified) = 0;
    virtual void UpdateUndoCommands(int slot) = 0;
    virtual void DisableEditorCommands() = 0;
    virtual void DisableTextCommands() = 0;
    virtual void UpdateClipboardCommands(int slot) = 0;
    virtual void UpdateBookmarkCommands(int slot) = 0;
    virtual bool UpdateBookmarkItem(int index, int slot) = 0;
    virtual void EnableSearchCommands() = 0;
    virtual void EnableWindowCommands() = 0;
    virtual void DisableWindowCommands() = 0;
    virtual void UpdateBreakpointCommands(int slot) = 0;
    // After the current window's text was replaced by a file's: the new text
    // has no breakpoints, bookmarks, undo or redo yet.
    virtual void ResetCommandsForReplacedText() = 0;
    // "Toggle Breakpoint", the item and its tool button.
    virtual void EnableToggleBreakpoint(bool on) = 0;
    // ---- editor settings of the script windows (shell/EditorSettings.cpp): slot k, 0 to 9 ----
    virtual void ApplyEditorFont(int k) = 0;
    virtual void ApplySyntaxScheme(int k) = 0;
    virtual void ApplyTextStyles(int k) = 0;
    virtual void ApplyCodeTemplates(int k) = 0;
    virtual void ApplyEditorMetrics(int k) = 0;
    virtual void ApplyEditorOptions(int k) = 0;
    // "Properties...": the Properties dialog, then apply and store.
    virtual void RunPropertiesDialog() = 0;

    // ---- operations of a subsystem above the caller ----
    // Each runs the named operation of the subsystem that owns it (the shell
    // forwards): a lower subsystem never links one above it.
    // The run engine's "Run/Continue" on the current window's script (run/).
    virtual void RunCurrentScript() = 0;
    // "Stop" offered as the current window's run lives (run/): a window that
    // becomes current shows its own run's state at once.
    virtual void UpdateStopCommand() = 0;
    // Ends a Find Next sequence (edit/SearchCommands.cpp).
    virtual void ResetFindNext() = 0;
    // At exit: ends the MySQL server this session started (edit/DatabaseTools.cpp).
    virtual void EndMySqlServerAtExit() = 0;
    // A project file handed over by a second start opens in the side
    // window's "Project" page (sidewin/Projects.cpp).
    virtual void OpenHandedOverProject(const std::string& path) = 0;
    // The side window's TopOffset (0 while there is no side window): the
    // script windows are placed below it, and the first one may set it.
    virtual int SideWindowTopOffset() const = 0;
    virtual void SetSideWindowTopOffset(int offset) = 0;
    // The perl the debugger choice goes by: the one named in the open
    // Properties dialog, else the settings' PerlExe.
    virtual std::string PerlForDebuggerChoice() const = 0;
};

// The main bar, set by the shell when it creates its bar; null before and after.
extern TMainBar* MainBar;
void SetMainBar(TMainBar* bar);

// The box of a numbered error ("Error: <code>"), with the system's reason
// under the number when one is given. Every window's error boxes are this one.
void ShowNumberedError(int code, const std::string& reason = "");
// The text of that box.
std::string NumberedErrorText(int code, const std::string& reason = "");
