// The main command bar: menus, tool bar and the state that outlives a run or
// crosses windows (the working copy of the settings, the per-slot tables).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/NMURL.h"
#include "shell/SettingsStore.h"
#include "shell/SlotState.h"

struct TCgiRequest;
class TMF_Cod;
class TMemoSource;
class TPreparedText;

// How a file chosen in the side window is opened in a script window.
enum TOpenMode { omScriptCurrent = 2, omFormPageCurrent = 3, omFormPageNew = 4, omQueryFileCurrent = 5,
                 omQueryFileNew = 6 };

struct SettingRange;

class TMF_Start : public TForm {
public:
    explicit TMF_Start(TComponent* owner);
    ~TMF_Start() override;

    // ---- components ----
    // The command table: every menu, item and tool button of the bar (built in
    // MF_StartMenus.cpp). Separator lines keep their names too.
    TMainMenu* MainMenu1;
    TMenuItem *File1, *New1, *N2, *Open1, *ReOpen1, *N3, *Save1, *SaveAs1, *SaveAll1, *SavingFormat1, *Windows1,
        *Unix1, *Mac1, *Export1, *HTMLDocument1, *RichTextFormat1, *N1, *CloseAll1, *N5, *Print1, *N6, *Exit1;
    std::array<TMenuItem*, 15> ReOpenItems{};   // N110 to N124: the recent files, hidden at start
    TMenuItem *Edit1, *Undo1, *Redo1, *N7, *Cut1, *Copy1, *Paste1, *N8, *Select1, *All1, *ColumnSelect1, *N9,
        *BlockOutdent1, *BlockIndent1, *ToggleComment1, *N17, *NextBracket1, *PreviousBracket1, *N10, *Bookmark1,
        *ToggleBookmark1, *GotoBookmark1, *ClearAllBookmark1, *N11, *ChanjeCase1, *UpperCase1, *LowerCase1,
        *InvertCase1, *Url1, *Encode1, *Decode1, *N13, *CodeLibrary1;
    TMenuItem *Bookmark11, *Bookmark21, *Bookmark31, *Bookmark41, *Bookmark51, *Bookmark61, *Bookmark71,
        *Bookmark81, *Bookmark91;   // "Toggle Bookmarks" entries 1 to 9
    TMenuItem *Bookmark12, *Bookmark22, *Bookmark32, *Bookmark42, *Bookmark52, *Bookmark62, *Bookmark72,
        *Bookmark82, *Bookmark92;   // "Goto Bookmarks" entries 1 to 9
    std::array<TMenuItem*, 9> ToggleBookmarkItems{};   // Bookmark11 .. Bookmark91 in order
    std::array<TMenuItem*, 9> GotoBookmarkItems{};     // Bookmark12 .. Bookmark92 in order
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
    TPopupMenu* PopupMenu1;      // the Run drop-down list
    TMenuItem *C11, *C21, *C31, *N42, *N43, *N44, *N45, *N46, *N47, *N48;
    std::array<TMenuItem*, 10> RunListItems{};   // C11, C21, C31, N42 .. N48 in order
    TTimer *Timer1, *Timer2, *Timer3;

    // ---- working copy of the settings ----
    std::string ProgramFolder;
    std::string PerlExe;
    std::string PerlDocFile;
    std::string NewFileTemplate;
    std::string DebuggerKind;
    std::string StoredWindowsVersion;
    std::string DebuggerIntervalText;
    int DebuggerInterval = 0;
    int BlockIndent = 0, TabStop = 0, GutterWidth = 0, MarginPosition = 0, LeftIndent = 0;
    std::array<bool, 19> EditorOptions{};   // 1 to 18; element 0 unused
    std::string EditorFontName;
    std::string EditorFontSize;
    std::string ExecutionFolder;
    bool WarningsOn = false;
    std::string MySqlStartCommand;
    std::string MySqlStopCommand;
    bool HideTipsAtStartup = false;
    std::array<std::string, 9> EnvVarNames;
    std::array<std::string, 9> EnvVarValues;
    int TipIndex = 0;
    bool TipsHideAtStartup = false;

    // ---- other state of the main bar ----
    int WindowsVersion = wvUnknown;
    std::string ServerSoftware;
    std::string GatewayInterface;
    std::string DocumentRoot;
    int MinFrameHeight = 0, MenuBarHeight = 0, BarHeight = 0;
    int TopOffset = 0;
    bool MySqlStarted = false, MySqlStopLaunched = false, PodViewerLaunched = false;
    // Set when the scratch folder could not be made: the rest of start-up was skipped.
    bool StartupIncomplete = false;
    // The request variables of the run being started (set by
    // SetRequestEnvironment, cleared before each start). They reach that run's
    // child alone: the program's own environment never holds a request.
    std::string RequestMethod, ContentLength, QueryString, ScriptName, ContentType;
    bool RequestPlaced = false;
    // The user's variables set so far in this session, at start and by each
    // OK of "Environment Variables...", in the order first set; a variable
    // renamed in the dialog keeps its last value. Every script run gets them.
    std::vector<std::pair<std::string, std::string>> UserEnvironment;
    // False when the variable cannot be given to a child (too long).
    bool SetUserVariable(const std::string& name, const std::string& value);
    // The environment block slot k's script starts with: the program's own,
    // the user's variables, the placed request and the window's own variables.
    std::string ScriptEnvironment(int k) const;

    // ---- start-up, exit, settings ----
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void FormConstrainedResize(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
    void ShowErrorBox(int code);
    // The error box of the code, shown once the events that wait now have
    // been handled. Timers, process ends and other callbacks report through
    // it: a box runs a message loop, in which the windows and state the
    // callback works on could change under it.
    void ShowErrorBoxLater(int code);
    void Dispatch(TMessage& message) override;

    void WriteFileTypes(TSettingsStore& store);
    void ReadSettings(TSettingsStore& store);
    void ApplySettingsToWorkingCopy();
    void HoldToRange(TSettingsStore& store, const std::string& name, std::string& text, SettingRange range);
    // The editor integers used when a stored one is not a number: 2, 8, 32, 80, 4.
    void SetFallbackEditorMetrics();
    void SetUserVariables(bool& failed);
    void WriteSettingsAtExit();
    void FullScreen1Click(TObject* Sender);
    // View > "Additional Window": the side window and one of its pages (sidewin/MF_Sub.cpp).
    void DirectoryWindow1Click(TObject* Sender);
    void CodeLibrary2Click(TObject* Sender);
    void Project1Click(TObject* Sender);
    void Help2Click(TObject* Sender);
    void N18Click(TObject* Sender);
    void BindSideWindowCommands();
    void SetExecutionDirectory2Click(TObject* Sender);
    void Environmentvariables1Click(TObject* Sender);   // cgi/MF_EnvVar.cpp
    void Exit1Click(TObject* Sender);
    void Timer3Timer(TObject* Sender);

    // ---- help, tips and About box (shell/HelpCommands.cpp) ----
    void HelpTopics1Click(TObject* Sender);
    void KeyboardMap1Click(TObject* Sender);
    void Tips1Click(TObject* Sender);
    void PerlLinks1Click(TObject* Sender);
    void PerlDocumentationLocal1Click(TObject* Sender);
    void PerlDocumentationOnline1Click(TObject* Sender);
    void Purchase1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    // Opens the Tip window modally (the Tips command and the first tick of Timer3).
    void OpenTipWindow();

    // ---- command states of the main bar ----
    void EnableFileCommands(const std::string& reason);
    void DisableFileCommands(const std::string& reason);
    void EnableSaveCommands();
    void UpdateSaveCommands(bool modified);
    void UpdateUndoCommands(int slot);
    void DisableEditorCommands();
    void UpdateSelectionCommands(bool hasSelection);
    void DisableTextCommands();
    void UpdateClipboardCommands(int slot);
    // The clipboard announced new contents: "Paste" follows them while it
    // follows the clipboard, i.e. from UpdateClipboardCommands for an open
    // slot until DisableTextCommands.
    void ClipboardChanged();
    // The slot "Paste" was last set for, or kNoSlot once the text commands
    // were turned off.
    int PasteSlot = 10;
    void UpdateBookmarkCommands(int slot);
    bool UpdateBookmarkItem(int index, int slot);
    void EnableSearchCommands();
    void EnableWindowCommands();
    void DisableWindowCommands();
    void UpdateBreakpointCommands(int slot);

    // ---- operations of the script windows (scriptwin/) ----
    void LoadRecentFiles();
    void OpenScriptFile(int origin, const std::string& path);
    // A script with lines too long for the editor is not opened as it is:
    // says so and offers a copy with the long lines cut, made away from the
    // interface's thread, in a new window once it is ready. True when the
    // file was such a script, whatever the answer. Its lines are measured in
    // `text` when given (the bytes read once), else on the disk a piece at a
    // time; a file that cannot be read is not refused here.
    bool RefuseLongLines(const std::string& path, const std::string* text = nullptr);
    // Cut copies and large scripts being made ready away from the
    // interface's thread, and what comes of each (scriptwin/Slots.cpp).
    std::vector<std::shared_ptr<TPreparedText>> PendingLoads;
    // Whether a script is large enough to be loaded that way.
    static bool LoadsAside(const std::string& path);
    bool LoadPending(const std::string& path) const;
    // The ready text out of the list; its error shown and nullptr when it failed.
    std::shared_ptr<TPreparedText> TakePendingLoad(TPreparedText& text);
    void OpenCutCopy(TPreparedText& copy);
    void ShowLoadsPending();
    void CancelPendingLoads();
    // A script's new window, its text put in by `fill`, its entries in the lists.
    void OpenScriptInNewWindow(const std::string& path, const std::function<void(TMemoSource*)>& fill);
    // Puts a file chosen in the side window into the current or a new script
    // window (cgi/SideWindowFiles.cpp).
    void OpenSideWindowFile(TOpenMode mode, const std::string& path);
    // Loads a script into window w in place of its text; a path already open
    // only brings its window forward. The window's entries in "Open scripts"
    // and the Run list take the path (menuCode, runListCode when one is missing).
    void ReplaceWindowScript(TMF_Cod* w, const std::string& path, int menuCode, int runListCode);
    // Its second half: the text put in by `fill` (w is the front window).
    void ReplaceWindowText(TMF_Cod* w, const std::string& path, int menuCode, int runListCode,
                           const std::function<void(TMemoSource*)>& fill);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void SetScriptDialogFolder(int slot, const std::string& folder);
    // The start folder of the main bar's file dialogs (Open, Save As, the two exports).
    void SetMainDialogFolder(const std::string& folder);
    void ReceiveHandOverChar(TMessage& message);
    void MessageSenderGone() override;
    // Opens what a hand-over carried; queued by ReceiveHandOverChar.
    void OpenHandedOverPath(const std::string& path);
    // The slot table and the window lists (scriptwin/Slots.cpp).
    int UntitledCounter = 0;
    bool CloseAllAllowed = true;
    bool NewScriptWindow(const std::string& caption, const std::string& text);
    // The same, with the new window's text put in by `fill`.
    bool NewScriptWindow(const std::string& caption, const std::function<void(TMemoSource*)>& fill);
    void SetCurrentWindow(int slot);
    void FocusScriptAtPosition(int position);
    void RestoreScriptWindow(int slot);
    // After a command or a side-window button has put text into the script of
    // slot k: its window comes to the front showing its "Script" page, with
    // the keyboard focus in the editor at the caret, so that typing goes on
    // at the inserted text.
    void FocusScriptEditor(int slot);
    std::string FileNameOfPath(const std::string& path);
    void AddScriptToMenus(int slot, const std::string& text);
    void MoveScriptToFront(int slot);
    void RemoveScriptFromMenus(int slot);
    void RemoveFromOpenScripts(const std::string& text);
    void RenameScriptInMenus(int slot, const std::string& text);
    void ActivateScriptByPath(const std::string& text);
    void ActivateScriptAtPosition(int position);
    // The slot at Run-list position 1, or kNoSlot.
    int CurrentSlot() const;
    void New1Click(TObject* Sender);
    void CloseAll1Click(TObject* Sender);
    // "New": a new "Untitled" window; "Close All": every script window closes.
    void NewScript();
    void CloseAllScripts();
    void Cascade1Click(TObject* Sender);
    void MinimizeAll1Click(TObject* Sender);
    void RestoreAll1Click(TObject* Sender);
    // The file commands (scriptwin/FileCommands.cpp).
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr, *SaveDialog2 = nullptr, *SaveDialog3 = nullptr;
    void SaveScriptToFile(int slot, const std::string& path);
    // Export: the current window's script as an HTML page (SaveDialog2) or in
    // the Rich Text Format (SaveDialog3).
    enum TExportFormat { efHtml, efRtf };
    void ExportCurrentScript(TExportFormat format);
    void AddRecentFile(const std::string& path);
    void ApplySavingFormat(int slot);
    void Open1Click(TObject* Sender);
    void ReopenClick(int entry);   // N110Click .. N124Click: entries 1 to 15
    void Save1Click(TObject* Sender);
    // "Save": the current window's script to its file, or by the Save dialog.
    void SaveCurrentScript();
    void SaveAs1Click(TObject* Sender);
    void SaveAll1Click(TObject* Sender);
    void Windows1Click(TObject* Sender);
    void Unix1Click(TObject* Sender);
    void Mac1Click(TObject* Sender);
    void HTMLDocument1Click(TObject* Sender);
    void RichTextFormat1Click(TObject* Sender);
    void Print1Click(TObject* Sender);
    // Binds the file, window and list commands of the bar to the handlers above.
    void BindScriptWindowCommands();
    // Ends the slot's process when it still runs (run/Processes.cpp).
    bool StopIfRunning(int slot);
    // Ends what a slot's ended script left running (its process group).
    void EndLeftOverProcesses(int slot);

    // ---- Find, Find Next, Replace and Go to Line (edit/SearchCommands.cpp) ----
    void BindSearchCommands();
    void Find2Click(TObject* Sender);
    void FindNext1Click(TObject* Sender);
    void Replace2Click(TObject* Sender);
    void GotoLine1Click(TObject* Sender);
    // Ends a Find Next sequence: no start or search slot, "Find Next" disabled.
    void ResetFindNext();
    // The text a search dialog opens with, from the selected lines; sets the Scope it shows.
    std::string SearchTextFromSelection(const std::vector<std::string>& lines);
    // Fill the editors' shared search options (a slot outside 0 to 9 does nothing).
    void ApplySearchOptions(int slot, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                            bool RegularExpressions, bool WholeWords, bool CaseSensitive);
    void ApplyReplaceOptions(int slot, const std::string& replaceText, bool ReplaceAll, bool PromptOnReplace);
    // Goes on with a Find in the windows after the start slot, then in those before it.
    void FindInOtherWindows(int start, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                            bool RegularExpressions, bool WholeWords, bool CaseSensitive);
    // One replace in the window of an open slot, from the start of its text.
    bool ReplaceInWindow(int slot);
    bool CaretToTextStart(int slot);

    // ---- operations of the run engine and debugger (run/) ----
    void StopChildProcesses();
    void SetStartupDebuggerVariables();
    void CreateDebugConsole();
    void ReleaseDebugConsole();

    // ---- run engine: starts, stops, the poll and the read-back (run/) ----
    void BindRunCommands();
    void ToolButton17Click(TObject* Sender);   // "Run/Continue"
    void SyntaxCheck1Click(TObject* Sender);
    void ToolButton21Click(TObject* Sender);   // "Stop"
    // The Run menu's items with a tool button run that button's command.
    void RunContinue1Click(TObject* Sender);
    void Run2Click(TObject* Sender);
    void StepInto1Click(TObject* Sender);
    void StepOver1Click(TObject* Sender);
    void StopReset1Click(TObject* Sender);
    void ToggleBreakpoint1Click(TObject* Sender);
    // The commands of the current window's script that the buttons, the Run
    // menu, the drop-down list and the captured-form autorun call.
    void RunCurrentScript();    // "Run/Continue"
    void StopCurrentScript();   // "Stop"
    void Timer1Timer(TObject* Sender);         // enables "Stop"
    void Timer2Timer(TObject* Sender);         // the read-back of every slot
    void wWarnings1Click(TObject* Sender);
    // The entries of the Run drop-down list, positions 1 to 10: the window at
    // the position becomes current, and its script runs.
    void RunScriptAtPosition(int position);
    bool TerminateScript(int k);
    bool CloseProcessHandles(int k);
    void SetOutputReadOnly(int k, bool flag);
    std::string RewriteErrorLine(const std::string& line, const std::string& caption, const std::string& tempPath);
    // The plain start of Run/Continue (fromRun) and Syntax Check, and the
    // start of Run/Continue on a script with breakpoints.
    void PlainStart(int k, const std::string& switches, bool fromRun);
    void StartAtBreakpoints(int k);
    // The debugger's operations the run engine calls (stand-ins in run/RunInterim.cpp).
    bool TakeConsole(int slot);
    bool TypeIntoConsole(const std::string& text);
    bool ParkDebuggers();
    int StartDebugProcess(int k);   // 0 started, 1 no pipe, 2 perl not started, 3 request refused (said)
    void FollowDebuggerLine(int k, bool final);

    // ---- code generators, Pod Viewer and database tools (edit/) ----
    void BindCodeToolCommands();
    void N28Click(TObject* Sender);            // "Require Module..."
    void N29Click(TObject* Sender);            // "New Procedure..."
    void TextHTMLCGI1Click(TObject* Sender);   // "Perl Printer..."
    std::string MakePrintStatements(const std::vector<std::string>& lines, int style, const std::string& label,
                                    bool MultipleLines, bool EscapeSequences, bool EscapeArrays, bool EscapeScalars);
    void PodViewer1Click(TObject* Sender);
    void StartMySQLServer1Click(TObject* Sender);
    void StopMySQLServer1Click(TObject* Sender);
    // "Stop MySQL Server": the stop command (or the cancel of a first start).
    void StopMySqlServer();
    // At exit: a first start still setting up is cancelled; a server this
    // session started or took over is stopped by the stop command and, when
    // that cannot reach it, asked to shut down and at last ended.
    void EndMySqlServerAtExit();
    void MySQLProperties1Click(TObject* Sender);
    void MySQLScript1Click(TObject* Sender);
    void MSAccessScript1Click(TObject* Sender);
    int MySqlScriptCounter = 0;
    int MsAccessScriptCounter = 0;

    // ---- services of the CGI request emulation (cgi/) ----
    bool SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length,
                               const std::string& bodyType = "");
    // Query files of a slot's window (cgi/QueryFiles.cpp): writing keeps the
    // window's QueryFile and QueryModified; loading sets both.
    std::string TranslateRowKind(const std::string& text, int direction);
    bool SaveQueryFile(int slot, const std::string& path);   // false when nothing was written
    void LoadQueryFile(int slot, const std::string& path);

    // ---- editor settings of the script windows (shell/EditorSettings.cpp) ----
    // Each applies the working copy or a "/Syntax" file to the window of slot
    // k (0 to 9); a slot outside 0 to 9 does nothing.
    // The six below in their order, for a window that has just opened.
    void ApplyEditorSettings(int k);
    void ApplyEditorFont(int k);
    void ApplySyntaxScheme(int k);
    void ApplyTextStyles(int k);
    void ApplyCodeTemplates(int k);
    void ApplyEditorMetrics(int k);
    void ApplyEditorOptions(int k);
    void Syntaxhighlighting1Click(TObject* Sender);
    void Linenumber1Click(TObject* Sender);
    void Wordwrap1Click(TObject* Sender);
    void AutoIndent1Click(TObject* Sender);
    // "Properties...": the Properties dialog, then apply and store (shell/OptionsCommand.cpp).
    void Options1Click(TObject* Sender);
    void RunPropertiesDialog();
    void BindEditorSettingsCommands();
    // Used by the Properties command; owned by the run engine and the debugger
    // (stand-ins in shell/OptionsInterim.cpp until they exist).
    // Terminates slot k's script when it still runs (then 1200 ms); shows the
    // caller's code when it cannot.
    void EndRunningScript(int k, int failureCode);
    // Starts perl for slot k with the command line (standard input from the
    // slot's pipe, in the execution folder when set); false when it cannot.
    bool StartPerl(int k, const std::string& commandLine);
    // Hands a run's request to slot k's script: a POST body into its standard
    // input, the request variables into its environment; a failure shows the code.
    void PassRequest(int k, const TCgiRequest& request, int postCode, int getCode);
    // Whether the request can be handed to a script at all; when it cannot (a
    // GET query longer than an environment variable can hold), says so and
    // suggests POST.
    bool RequestFits(const TCgiRequest& request);
    // Empties the output panes of slot k; both output files hold one blank line.
    void ResetOutputFiles(int k);
    void StopScript(int k);
    void ClearAllBreakpoints();
    void ApplyDebuggerChoice();

    // ---- the debugger: console bridge, commands, breakpoints, input line ----
    // (run/DebugConsole.cpp, run/DebugCommands.cpp, run/DebugPager.cpp, run/InputLine.cpp)
    // (TakeConsole, TypeIntoConsole, ParkDebuggers, StartDebugProcess and
    // FollowDebuggerLine are declared with the run engine above.)
    bool HoldDebugger(int slot);
    void ToolButton18Click(TObject* Sender);   // "Debug"
    void ToolButton19Click(TObject* Sender);   // "Step Into"
    void ToolButton20Click(TObject* Sender);   // "Step Over"
    void ToolButton22Click(TObject* Sender);   // "Toggle Breakpoint"
    void ClearallBreakpoint1Click(TObject* Sender);
    // The debugger's commands on the current window's script.
    void DebugCurrentScript();         // "Debug"
    void StepIntoCurrentScript();      // "Step Into"
    void StepOverCurrentScript();      // "Step Over"
    void ToggleBreakpointAtCursor();   // "Toggle Breakpoint"
    void SendInputLine(bool ticked, int slot, const std::string& text);
    // Binds the debugger's tool buttons and the "Clear all Breakpoints" item.
    void BindDebuggerCommands();

    // ---- edit commands on the current script (edit/EditCommands.cpp) ----
    // The URL encoder of Edit > URL.
    std::unique_ptr<TNMURL> NMURL1 = std::make_unique<TNMURL>();
    // The last answer of UpdateBookmarkItem.
    bool BookmarkState = false;
    // Binds the Edit menu, its tool buttons and the SSI items to the handlers below.
    void BindEditCommands();
    void ToolButton6Click(TObject* Sender);    // "Undo"
    void ToolButton4Click(TObject* Sender);    // "Redo"
    void ToolButton8Click(TObject* Sender);    // "Cut"
    void ToolButton9Click(TObject* Sender);    // "Copy"
    void ToolButton10Click(TObject* Sender);   // "Paste"
    void ToolButton12Click(TObject* Sender);   // "Block Outdent"
    void ToolButton13Click(TObject* Sender);   // "Block Indent"
    void ToolButton14Click(TObject* Sender);   // "Toggle Comment"
    void Undo1Click(TObject* Sender);
    void Redo1Click(TObject* Sender);
    void Cut1Click(TObject* Sender);
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    void BlockOutdent1Click(TObject* Sender);
    void BlockIndent1Click(TObject* Sender);
    void ToggleComment1Click(TObject* Sender);
    void All1Click(TObject* Sender);
    void ColumnSelect1Click(TObject* Sender);
    void UpperCase1Click(TObject* Sender);
    void LowerCase1Click(TObject* Sender);
    void InvertCase1Click(TObject* Sender);
    void Encode1Click(TObject* Sender);
    void Decode1Click(TObject* Sender);
    void NextBracket1Click(TObject* Sender);
    void PreviousBracket1Click(TObject* Sender);
    // The commands the handlers above and the script editor's context menu call.
    void UndoEdit();
    void RedoEdit();
    void CutSelection();
    void CopySelection();
    void PasteClipboard();
    void OutdentBlock();
    void IndentBlock();
    void ToggleCommentSelection();
    void SelectAllText();
    void SelectColumns();
    void MatchNextBracket();
    void MatchPreviousBracket();
    // Bookmark k (1 to 9): toggle at the caret, go to it; and clear all nine.
    void ToggleBookmark(int k);
    void GotoBookmark(int k);
    void ClearAllBookmark1Click(TObject* Sender);
    // The SSI directives, inserted at the caret.
    void Exec1Click(TObject* Sender);
    void Cmd1Click(TObject* Sender);
    void Datelocal1Click(TObject* Sender);
    void Dategmt1Click(TObject* Sender);
    void LastModified1Click(TObject* Sender);
    void FileSize1Click(TObject* Sender);
    void IncludeFile1Click(TObject* Sender);
    // Each line with a leading "#" taken away, or "#" put in front; joined by CR LF.
    std::string ToggleCommentLines(const TStringList& lines);
    // The lines joined by CR LF, URL-encoded or decoded by NMURL1.
    std::string ConvertUrlLines(bool encode, const TStringList& lines);
    // Inserts the text at the caret of slot's editor, then moves the caret
    // back by `back` characters on its line.
    void InsertSnippet(int slot, const std::string& text, int back);

private:
    // The texts read from the store, before they become the working copy.
    struct ReadTexts {
        std::string out, full, debugger, dint, warn, dtip;
        std::array<std::string, 6> ed;    // Ed1..Ed5 (1-based)
        std::array<std::string, 19> op;   // Op1..Op18 (1-based)
        bool outRead = false, fullRead = false;
    } texts_;
    void CreateMenus();
    // Shows the help pages through the application's help calls.
    void InstallHelpViewer();
};

extern TMF_Start* MF_Start;

// The process entry: single instance, hand-over, forms, message loop.
int WinMain(int argc, char** argv);
// The application object and its five lasting forms, in their order; and their end.
void CreateApplicationForms();
void DestroyApplication();
