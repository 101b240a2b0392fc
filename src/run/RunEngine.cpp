// The commands that start and stop a script of the current window: Run/Continue,
// Syntax Check, Stop, the Run drop-down list, "-w [Warnings]" and the timer that
// enables "Stop".
#include "cgi/CgiRequest.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "run/ReadBack.h"
#include "run/OutputPane.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "cgi/CgiWindowPart.h"
#include "platform/win/KeeperCheck.h"
#include "platform/win/StartGate.h"

namespace {

// The error codes of the two users of the plain start.
struct StartCodes {
    int pipe, post, get, process;
};
constexpr StartCodes kRunCodes{1096, 1214, 1215, 1095};
constexpr StartCodes kCheckCodes{1305, 1302, 1303, 1304};

bool HasBreakpoint(TMF_Cod* W) { return W->MemoSource1->AnyLineFlag(0); }

// perl reads scripts in UTF-8, UTF-16 and 8-bit code pages, not in UTF-32: a
// UTF-32 script is not started (perl would stop before the script's first
// line sends its errors to the error list, and the panes would stay empty).
// The error list says why, in the error file too, so that every later read
// of the run's files shows the same. True when the script was refused.
bool RefusedForEncoding(int k, const char* verb) {
    TMF_CodSlot* W = ScriptWindow(k);
    const TTextEncoding encoding = W->MemoSource1->Encoding();
    if (encoding != teUtf32LE && encoding != teUtf32BE) return false;
    ResetOutputFiles(k);
    const std::string sentence =
        std::string("The script cannot be ") + verb + ": it is in " + TextEncoding::Name(encoding) +
        ", which perl cannot read (perl reads scripts in UTF-8, UTF-16 or an 8-bit code page).";
    TStringList said;
    said.Add(sentence);
    said.SaveToScratchFile(ErrorFilePath(k));
    W->StringGrid1->SetCells(0, 0, sentence);
    W->PageControl1->SetActivePageIndex(2);
    W->PageControl4->SetActivePageIndex(0);
    return true;
}

// A start of perl that failed. Every run is started through the keeper
// program beside the executable: when that is missing or may not be run, the
// box names it and says what to do, since no run can start until it is
// mended.
void ShowStartFailure(int code) {
    const std::string problem = Platform::KeeperProblem();
    if (problem.empty()) MainBar->ShowErrorBox(code);
    else ShowNumberedError(code, problem);
}

}   // namespace

void RunCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1091);
    if (k == kNoSlot) return;
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    // A debugger whose program has ended only waits for "q": the script
    // starts afresh, as after a plain run.
    const bool ended = RunSlot(k).StopExitCode == STILL_ACTIVE && DebuggedProgramEnded(k);
    if (RunSlot(k).StopExitCode == STILL_ACTIVE && (RunSlot(k).RunState != rsDebugging || ended)) {
        // A plain run or a syntax check is still going: start afresh.
        if (!TerminateScript(k)) {
            MainBar->ShowErrorBox(1092);
            return;
        }
        // No pause: the new start waits only as long as the ended process
        // still holds what it needs (its terminal).
        SetOutputReadOnly(k, false);
    } else if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
        // The slot's debugger waits for a command: it is given the marks
        // set and cleared since its start or last command, then continues.
        if (TakeConsole(k)) {
            GiveBreakpoints(k);
            TypeIntoConsole("|c\r\n");
        } else {
            MainBar->ShowErrorBox(1093);
        }
        return;
    }
    TMF_CodSlot* W = ScriptWindow(k);
    if (HasBreakpoint(W)) StartAtBreakpoints(k);
    else PlainStart(k, MainBar->WarningsOn ? " -w " : " ", true);
}

void SyntaxCheckCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1300);
    if (k == kNoSlot) return;
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
        if (!TerminateScript(k)) {
            MainBar->ShowErrorBox(1301);
            return;
        }
        // No pause: the new start waits only as long as the ended process
        // still holds what it needs (its terminal).
        SetOutputReadOnly(k, false);
    }
    PlainStart(k, MainBar->WarningsOn ? " -cw " : " -c ", false);
}

void StopCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1125);
    if (k == kNoSlot) return;
    EndRunningScript(k, 1126);
}

bool StartPerl(int k, const std::string& commandLine, const std::vector<Platform::EnvironmentChange>& variables) {
    // The request pipe as standard input, the program's own output and error
    // handles, the execution folder when one is set and exists.
    STARTUPINFOA& startup = RunSlot(k).StartupInfo;
    startup.cb = 68;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = RunSlot(k).StdinReadPipe;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const std::string& folder = MainBar->ExecutionFolder;
    const bool useFolder = folder != "-" && !folder.empty() && DirectoryExists(folder);
    const std::string environment = ScriptEnvironment(k, variables);
    // perl itself waits for the copy being written.
    HANDLE copyGate = TakeTempCopyGate(k);
    const bool started =
        CreateProcessA(MainBar->PerlExe.c_str(), commandLine, nullptr, nullptr, true,
                       CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, environment.data(),
                       useFolder ? folder.c_str() : nullptr, &startup, &RunSlot(k).ProcessInfo, copyGate);
    if (copyGate) CloseHandle(copyGate);
    // "Stop" follows the run at once: offered from its start, greyed as soon
    // as nothing of it is left, not only at the half-second timer's tick.
    if (started) Platform::WatchRunGone(RunSlot(k).ProcessInfo.hProcess, [] { UpdateStopCommand(); });
    UpdateStopCommand();
    return started;
}

namespace {
// The script's name in its request (SCRIPT_NAME): the name of its output
// file as a path from the server's root, as every server gives a script's
// name, so that the address a CGI library builds from it is well formed
// ("http://localhost/Out10.txt", not "http://localhostOut10.txt").
std::string ScriptNameOf(int k) { return "/" + OutputFileName(k); }
}   // namespace

void PassRequest(int k, const TCgiRequest& request, int postCode, int getCode) {
    if (request.Method == rmPost) {
        // What the pipe cannot take yet follows while the script reads.
        DWORD written = 0;
        if (!request.Data.empty())
            WriteFile(RunSlot(k).StdinWritePipe, request.Data.data(), static_cast<DWORD>(request.Data.size()),
                      &written);
        if (!SetRequestEnvironment(false, request.Query, ScriptNameOf(k), static_cast<int>(request.Data.size()),
                                   request.ContentType))
            MainBar->ShowErrorBox(postCode);
    } else if (!SetRequestEnvironment(true, request.Data, ScriptNameOf(k), 0)) {
        MainBar->ShowErrorBox(getCode);
    }
}

void ResetOutputFiles(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    for (int r = 0; r < 50; ++r) W->StringGrid1->SetCells(0, r, "");
    W->StringGrid1->SetTopRow(0);
    W->SynEdit4->SetText(" ");
    TStringList blank;
    blank.SetText(W->SynEdit4->Text());
    blank.SaveToScratchFile(OutputFilePath(k));
    blank.SaveToScratchFile(ErrorFilePath(k));
    DeleteFile(WriteFailurePath(k));
    ResetReadBack(k);
}

void PlainStart(int k, const std::string& switches, bool fromRun) {
    const StartCodes& codes = fromRun ? kRunCodes : kCheckCodes;
    TMF_CodSlot* W = ScriptWindow(k);
    if (RefusedForEncoding(k, fromRun ? "run" : "checked")) return;

    // 1, 2. The old handles go; the copy's path and the command line.
    CloseProcessHandles(k);
    RunSlot(k).ProcessHandlesOpen = true;
    const std::string copyPath = TempCopyPath(k);
    const std::string inputFiles = InputFileArguments(W);
    const std::string commandLine = switches + HashBangArgument(W) + CommandLineArgument(copyPath) + inputFiles;

    // 3, 4. The request (the copy's text is taken as it is written).
    const TCgiRequest request = CgiPart(W)->GetCgiRequest();
    RequestState.RequestPlaced = false;
    if (inputFiles.empty() && !RequestFits(request)) return;

    // 5, 6. Empty panes; both output files hold one blank line.
    ResetOutputFiles(k);

    // 7. The temporary copy, written while the start goes on.
    StopTracingCopyLines(k);
    WriteTempCopy(k, W, RedirectLine(k, false));

    // 8, 9. The standard-input pipe; the entry is zeroed.
    if (!CreatePipe(&RunSlot(k).StdinReadPipe, &RunSlot(k).StdinWritePipe, &PipeSecurity, 0)) {
        RunSlot(k).StdinReadPipe = RunSlot(k).StdinWritePipe = nullptr;
        MainBar->ShowErrorBox(codes.pipe);
        return;
    }
    RunSlot(k).StartupInfo = STARTUPINFOA{};
    RunSlot(k).ProcessInfo = PROCESS_INFORMATION{};

    // 10. The request: a POST body goes into the pipe, and the variables are set.
    if (inputFiles.empty()) PassRequest(k, request, codes.post, codes.get);

    // 11 to 13. Standard handles, the working folder, perl.
    if (!StartPerl(k, commandLine)) {
        ShowStartFailure(codes.process);
        return;
    }
    // The script sees the end of its input once the body is in, unless lines
    // typed into the window's input line are to follow ("Interactive I/O").
    if (!W->ToolButton3->Down()) {
        CloseHandle(RunSlot(k).StdinWritePipe);
        RunSlot(k).StdinWritePipe = nullptr;
    }

    // 14, 15. The run state and what the window shows.
    RunSlot(k).RunState = rsRunning;
    const bool multipleSteps = W->ToolButton18->Down() && W->ToolButton1->Down() && !W->ToolButton46->Down();
    W->PageControl1->SetActivePageIndex(fromRun && multipleSteps ? 0 : 2);
    W->StatusBar1->SetPanelText(0, "");
    W->StatusBar1->SetPanelText(1, "");
    OutputPanePart(W)->ToolButton28->SetDown(true);
    OutputPanePart(W)->ShowOutputAsText();
    W->PageControl4->SetActivePageIndex(0);
    W->BitBtn1->SetEnabled(W->ToolButton3->Down() && W->CheckBox1->Checked());
    W->SetFocus();

    // 16 to 18. Read-only output, an empty pager pane, and the poll begins.
    SetOutputReadOnly(k, true);
    ScriptSlots[k].EditedSinceRun = false;
    W->SynEdit1->SetReadOnly(false);
    W->SynEdit1->SetText("");
    W->SynEdit1->SetReadOnly(true);
    BeginPoll(MainBar, k);
}

bool StartDebuggerAfresh(int k, const DebugStartCodes& codes) {
    if (RefusedForEncoding(k, "debugged")) return false;
    CloseProcessHandles(k);
    RunSlot(k).ProcessHandlesOpen = true;
    if (!ParkDebuggers()) {
        MainBar->ShowErrorBox(codes.notParked);
        return false;
    }
    // The new debugger has been given no breakpoint yet.
    RunSlot(k).GivenBreakpoints.clear();
    RunSlot(k).FirstPositionPending = false;
    TStringList blank;
    blank.Add(" ");
    blank.SaveToScratchFile(PagerFilePath(k));
    WatchPagerFile(k);
    // The debugger appends its answers to the pager file; its options go to
    // the debugger's own environment as it starts (DebuggerVariables).
    switch (StartDebugProcess(k)) {
        case 1:
            MainBar->ShowErrorBox(codes.noPipe);
            return false;
        case 2:
            ShowStartFailure(codes.noPerl);
            return false;
        case 3:
            return false;
        default:
            return true;
    }
}

void StartAtBreakpoints(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    if (!StartDebuggerAfresh(k, {1097, 1098, 1099})) return;
    RunSlot(k).ConsoleOwner = true;
    UntickInputLine(W);   // the input line turns to debugger commands
    W->BitBtn1->SetEnabled(true);
    // The commands wait in the debugger's terminal, in order, until perl
    // reads them one line at a time: nothing waits for the debugger here.
    RunSlot(k).EditedSinceDebugStart = false;
    ScriptSlots[k].EditedSinceRun = false;
    GiveBreakpoints(k);
    TypeIntoConsole("|c\r\n");
    SetOutputReadOnly(k, true);
    RunSlot(k).RunState = rsDebugging;
    BeginPoll(MainBar, k);
}

void UpdateStopCommand() {
    // Also called when a run is gone, which may be after the bar has gone.
    if (!MainBar) return;
    const int k = CurrentSlot();
    if (k == kNoSlot) return;
    // Offered while anything of the run lives: also the processes a script
    // left running once it ended, which Stop ends then.
    const bool running = RunSlot(k).ProcessHandlesOpen &&
                         (ProcessExitCode(k) == STILL_ACTIVE || Platform::RunLives(RunSlot(k).ProcessInfo.hProcess));
    MainBar->ToolButton21->SetEnabled(running);
    MainBar->StopReset1->SetEnabled(running);
}

void RunScriptAtPosition(int position) {
    FocusScriptAtPosition(position);
    RunCurrentScript();
}

void ToggleWarnings() {
    MainBar->wWarnings1->SetChecked(!MainBar->wWarnings1->Checked());
    MainBar->WarningsOn = MainBar->wWarnings1->Checked();
}
