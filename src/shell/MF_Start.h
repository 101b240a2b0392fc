// The main command bar: menus, tool bar and the state that outlives a run or
// crosses windows (the working copy of the settings, the per-slot tables).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "shell/SettingsStore.h"
#include "shell/SlotState.h"

class TMF_Start : public TForm {
public:
    explicit TMF_Start(TComponent* owner);
    ~TMF_Start() override;

    // ---- components ----
    TMainMenu* MainMenu1;
    TMenuItem *File1, *New1, *Open1, *ReOpen1, *Save1, *SaveAs1, *SaveAll1, *SavingFormat1, *Windows1, *Unix1, *Mac1,
        *CloseAll1, *Exit1;
    TMenuItem *View1, *Syntaxhighlighting1, *Linenumber1, *Wordwrap1, *AutoIndent1, *FullScreen1;
    TMenuItem *Run1, *wWarnings1;
    TMenuItem *Perl1, *SetExecutionDirectory2;
    TMenuItem* Help1;
    TToolBar* ToolBar1;
    TToolButton* ToolButton17;   // "Run/Continue", with the Run drop-down list
    TPopupMenu* PopupMenu1;      // the Run drop-down list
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
    std::array<TStringList*, kSlotCount> ErrorLines{};
    int MinFrameHeight = 0, MenuBarHeight = 0, BarHeight = 0;
    int TopOffset = 0;
    bool MySqlStarted = false, MySqlStopLaunched = false, PodViewerLaunched = false;
    // Set when the scratch folder could not be made: the rest of start-up was skipped.
    bool StartupIncomplete = false;
    // The per-run request variables (set by SetRequestEnvironment).
    std::string RequestMethod, ContentLength, QueryString, ScriptName;

    // ---- start-up, exit, settings ----
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void FormConstrainedResize(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize) {}
    void FormResize(TObject* Sender) {}
    void FormHide(TObject* Sender) {}
    void ShowErrorBox(int code);
    void Dispatch(TMessage& message) override;

    void WriteFileTypes(TSettingsStore& store);
    void ReadSettings(TSettingsStore& store);
    void ApplySettingsToWorkingCopy();
    void SetUserVariables(bool& failed);
    void WriteSettingsAtExit();
    void FullScreen1Click(TObject* Sender);
    void SetExecutionDirectory2Click(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void Timer3Timer(TObject* Sender);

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
    void UpdateBookmarkCommands(int slot);
    bool UpdateBookmarkItem(int index, int slot);
    void EnableSearchCommands();
    void EnableWindowCommands();
    void DisableWindowCommands();
    void UpdateBreakpointCommands(int slot);

    // ---- operations of the script windows (scriptwin/) ----
    void LoadRecentFiles();
    void OpenScriptFile(int origin, const std::string& path);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void SetScriptDialogFolder(int slot, const std::string& folder);
    // The start folder of the main bar's file dialogs (Open, Save As, the two exports).
    void SetMainDialogFolder(const std::string& folder);
    void ReceiveHandOverChar(TMessage& message);

    // ---- operations of the run engine and debugger (run/) ----
    void StopChildProcesses();
    void SetStartupDebuggerVariables();
    void CreateDebugConsole();
    void ReleaseDebugConsole();

    // ---- services of the CGI request emulation (cgi/) ----
    bool SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length);

private:
    // The texts read from the store, before they become the working copy.
    struct ReadTexts {
        std::string out, full, debugger, dint, warn, dtip;
        std::array<std::string, 6> ed;    // Ed1..Ed5 (1-based)
        std::array<std::string, 19> op;   // Op1..Op18 (1-based)
        bool outRead = false, fullRead = false;
    } texts_;
    void CreateMenus();
};

extern TMF_Start* MF_Start;

// The process entry: single instance, hand-over, forms, message loop.
int WinMain(int argc, char** argv);
// The application object and its five lasting forms, in their order; and their end.
void CreateApplicationForms();
void DestroyApplication();
