// The main command bar: its menus and tool bar built, the handlers of its
// commands, start-up, settings and exit. Its controls and the working copy of
// the settings are those of TMainBar (mainbar/MainBar.h), which the bar hands
// to the subsystems at start-up; the handlers call the subsystems' operations.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cgi/Commands.h"
#include "edit/Commands.h"
#include "mainbar/MainBar.h"
#include "mainbar/SettingsStore.h"
#include "mainbar/SlotState.h"
#include "run/Commands.h"
#include "scriptwin/Commands.h"

struct TCgiRequest;
class TMF_Cod;

struct SettingRange;

class TMF_Start : public TMainBar {
public:
    explicit TMF_Start(TComponent* owner);
    ~TMF_Start() override;

    // ---- settings only the bar itself reads (the rest are TMainBar's) ----
    std::string StoredWindowsVersion;
    std::string DebuggerIntervalText;
    int BlockIndent = 0, TabStop = 0, GutterWidth = 0, MarginPosition = 0, LeftIndent = 0;
    std::array<bool, 19> EditorOptions{};   // 1 to 18; element 0 unused
    bool HideTipsAtStartup = false;
    int TipIndex = 0;
    bool TipsHideAtStartup = false;
    // ---- the bar's own state ----
    int MinFrameHeight = 0, MenuBarHeight = 0, BarHeight = 0;
    // Set when the scratch folder could not be made: the rest of start-up was skipped.
    bool StartupIncomplete = false;
    // The slot "Paste" was last set for, or kNoSlot once the text commands
    // were turned off.
    int PasteSlot = kNoSlot;
    // The last answer of UpdateBookmarkItem.
    bool BookmarkState = false;

    // ---- operations of a subsystem that a lower one asks for ----
    void RunCurrentScript() override { ::RunCurrentScript(); }
    void UpdateStopCommand() override { ::UpdateStopCommand(); }
    void ResetFindNext() override { ::ResetFindNext(); }
    void EndMySqlServerAtExit() override { ::EndMySqlServerAtExit(); }
    void OpenHandedOverProject(const std::string& path) override;
    int SideWindowTopOffset() const override;
    void SetSideWindowTopOffset(int offset) override;
    std::string PerlForDebuggerChoice() const override;

    // ---- start-up, exit, settings ----
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // What the program's end does: loads cancelled, the scripts' processes
    // and the debugger ended, the settings kept at exit written, help closed.
    void EndRun();
    void FormDestroy(TObject* Sender);
    void FormConstrainedResize(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
    void ShowErrorBox(int code) override;
    // The error box of the code, shown once the events that wait now have
    // been handled. Timers, process ends and other callbacks report through
    // it: a box runs a message loop, in which the windows and state the
    // callback works on could change under it.
    void ShowErrorBoxLater(int code) override;
    void Dispatch(TMessage& message) override;

    void WriteFileTypes(TSettingsStore& store);
    void ReadSettings(TSettingsStore& store);
    void ApplySettingsToWorkingCopy();
    void HoldToRange(TSettingsStore& store, const std::string& name, std::string& text, SettingRange range);
    // The editor integers used when a stored one is not a number: 2, 8, 32, 80, 4.
    void SetFallbackEditorMetrics();
    // The stored user variables into the scripts' environment; each pair a
    // script could not be given is left out and said in `refused`, a line each.
    void SetUserVariables(std::string& refused);
    // The pairs left out, said once in words (not again at the next start
    // while they stay as they are).
    void ReportRefusedUserVariables(const std::string& refused);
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
    void EnableFileCommands(const std::string& reason) override;
    void DisableFileCommands(const std::string& reason) override;
    void EnableSaveCommands() override;
    void UpdateSaveCommands(bool modified) override;
    void UpdateUndoCommands(int slot) override;
    void DisableEditorCommands() override;
    void UpdateSelectionCommands(bool hasSelection);
    void DisableTextCommands() override;
    void UpdateClipboardCommands(int slot) override;
    // The clipboard announced new contents: "Paste" follows them while it
    // follows the clipboard, i.e. from UpdateClipboardCommands for an open
    // slot until DisableTextCommands.
    void ClipboardChanged();
    void UpdateBookmarkCommands(int slot) override;
    bool UpdateBookmarkItem(int index, int slot) override;
    void EnableSearchCommands() override;
    // Disables every command that would change the text of window k when
    // that script is read-only; changes nothing otherwise.
    void GreyChangingCommands(int slot);
    void EnableWindowCommands() override;
    void DisableWindowCommands() override;
    void UpdateBreakpointCommands(int slot) override;
    void EnableToggleBreakpoint(bool on) override;
    void ResetCommandsForReplacedText() override;

    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void MessageSenderGone() override;
    void New1Click(TObject* Sender);
    void CloseAll1Click(TObject* Sender);
    void Cascade1Click(TObject* Sender);
    void MinimizeAll1Click(TObject* Sender);
    void RestoreAll1Click(TObject* Sender);
    void Open1Click(TObject* Sender);
    void ReopenClick(int entry);   // N110Click .. N124Click: entries 1 to 15
    void Save1Click(TObject* Sender);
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

    // ---- Find, Find Next, Replace and Go to Line (edit/SearchCommands.cpp) ----
    void BindSearchCommands();
    void Find2Click(TObject* Sender);
    void FindNext1Click(TObject* Sender);
    void Replace2Click(TObject* Sender);
    void GotoLine1Click(TObject* Sender);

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
    void Timer1Timer(TObject* Sender);   // enables "Stop"
    void Timer2Timer(TObject* Sender);   // the read-back of every slot
    void wWarnings1Click(TObject* Sender);

    // ---- code generators, Pod Viewer and database tools (edit/) ----
    void BindCodeToolCommands();
    void N28Click(TObject* Sender);   // "Require Module..."
    void N29Click(TObject* Sender);   // "New Procedure..."
    void TextHTMLCGI1Click(TObject* Sender);   // "Perl Printer..."
    void PodViewer1Click(TObject* Sender);
    void StartMySQLServer1Click(TObject* Sender);
    void StopMySQLServer1Click(TObject* Sender);
    void MySQLProperties1Click(TObject* Sender);
    void MySQLScript1Click(TObject* Sender);
    void MSAccessScript1Click(TObject* Sender);

    void ApplyEditorFont(int k) override;
    void ApplySyntaxScheme(int k) override;
    void ApplyTextStyles(int k) override;
    void ApplyCodeTemplates(int k) override;
    void ApplyEditorMetrics(int k) override;
    void ApplyEditorOptions(int k) override;
    void Syntaxhighlighting1Click(TObject* Sender);
    void Linenumber1Click(TObject* Sender);
    void Wordwrap1Click(TObject* Sender);
    void AutoIndent1Click(TObject* Sender);
    // "Properties...": the Properties dialog, then apply and store (shell/OptionsCommand.cpp).
    void Options1Click(TObject* Sender);
    void RunPropertiesDialog() override;
    void BindEditorSettingsCommands();

    void ToolButton18Click(TObject* Sender);   // "Debug"
    void ToolButton19Click(TObject* Sender);   // "Step Into"
    void ToolButton20Click(TObject* Sender);   // "Step Over"
    void ToolButton22Click(TObject* Sender);   // "Toggle Breakpoint"
    void ClearallBreakpoint1Click(TObject* Sender);
    // Binds the debugger's tool buttons and the "Clear all Breakpoints" item.
    void BindDebuggerCommands();

    // Binds the Edit menu, its tool buttons and the SSI items to the handlers below.
    void BindEditCommands();
    void ToolButton6Click(TObject* Sender);   // "Undo"
    void ToolButton4Click(TObject* Sender);   // "Redo"
    void ToolButton8Click(TObject* Sender);   // "Cut"
    void ToolButton9Click(TObject* Sender);   // "Copy"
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
    void ClearAllBookmark1Click(TObject* Sender);
    // The SSI directives, inserted at the caret.
    void Exec1Click(TObject* Sender);
    void Cmd1Click(TObject* Sender);
    void Datelocal1Click(TObject* Sender);
    void Dategmt1Click(TObject* Sender);
    void LastModified1Click(TObject* Sender);
    void FileSize1Click(TObject* Sender);
    void IncludeFile1Click(TObject* Sender);

private:
    // The texts read from the store, before they become the working copy.
    struct ReadTexts {
        std::string out, full, debugger, dint, warn, dtip;
        std::array<std::string, 6> ed;   // Ed1..Ed5 (1-based)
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
