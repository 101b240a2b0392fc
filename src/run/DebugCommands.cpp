// The debugger commands of the main bar ("Debug", "Step Into", "Step Over"),
// the debugger start they share with the breakpoint start of "Run/Continue",
// and the breakpoint marks of the script editors.
#include <algorithm>
#include <iterator>
#include <vector>

#include "cgi/CgiRequest.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "run/ReadBack.h"
#include "run/InputLine.h"
#include "run/OutputPane.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "cgi/CgiWindowPart.h"

namespace {

// The error codes of one command, in the order of the failure table.
struct DebugCodes {
    int noWindow, notTerminated, noConsole, otherState, notParked, noPipe, noPerl;
};
constexpr DebugCodes kDebugCodes{1107, 1108, 0, 1109, 1110, 1111, 1112};
constexpr DebugCodes kStepIntoCodes{1114, 1115, 1116, 1117, 1118, 1119, 1120};
constexpr DebugCodes kStepOverCodes{1127, 1128, 1129, 1130, 1131, 1132, 1133};

// Flips the breakpoint mark of the caret line: the flag of the gutter image
// "BreakPoint" and the text style of that name (style 0 when cleared).
// Nothing changes when the editor lacks either.
void ToggleBreakpointMark(TMF_Cod* W) {
    TMemoSource* source = W->MemoSource1;
    const int style = source->FindTextStyle("BreakPoint");
    const int image = TMemoSource::GutterImageIndex("BreakPoint");
    if (style < 0 || image < 0) return;
    const int line = W->DCMemo1->CaretLine();
    if (line < 0 || line >= source->LineCount()) return;
    const unsigned flag = 1u << image;
    const unsigned flags = source->LineFlags(line) ^ flag;
    source->SetLineFlags(line, flags);
    source->SetLineStyle(line, (flags & flag) ? style : 0);
}

// Removes every breakpoint mark of the window.
void ClearBreakpointMarks(TMF_Cod* W) {
    TMemoSource* source = W->MemoSource1;
    for (int line = 0; line < source->LineCount(); ++line) {
        if (!(source->LineFlags(line) & 1u)) continue;
        source->SetLineStyle(line, 0);
        source->SetLineFlags(line, source->LineFlags(line) & ~1u);
    }
}

// Whether slot k's debugger runs on a copy of the window's text, so that
// its lines can be traced to the copy's.
bool DebuggerHoldsCopy(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    return W && RunSlot(k).RunState == rsDebugging && W->MemoSource1->FollowingLineOrigins();
}

// The marks of window W as lines of the copy its debugger runs (1-based,
// ascending), and the editor lines (1-based) of the marks on lines that
// are new since the copy was made, which the copy does not hold.
void MarksInCopy(TMF_Cod* W, std::vector<int>& inCopy, std::vector<int>& unplaced) {
    TMemoSource* source = W->MemoSource1;
    for (int line : source->LinesWithFlag(0)) {
        const int origin = source->LineOrigin(line);
        if (origin < 0) unplaced.push_back(line + 1);
        else inCopy.push_back(origin + 1);
    }
    std::sort(inCopy.begin(), inCopy.end());
}

// "line 5", "lines 5 and 9", "lines 5, 9 and 12".
std::string LineList(const std::vector<int>& lines) {
    std::string r = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) r += i + 1 == lines.size() ? " and " : ", ";
        r += IntToStr(lines[i]);
    }
    return r;
}

// The note under a mark the debugger cannot be given.
constexpr const char* kNewLineMarkNote =
    "This breakpoint is not in the debugger: the line is new since the debugger started. It holds from the next start.";

}   // namespace

void NoteUnplacedMarks(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W) return;
    TMemoSource* source = W->MemoSource1;
    std::vector<int> inCopy, unplaced;
    if (DebuggerHoldsCopy(k)) MarksInCopy(W, inCopy, unplaced);
    // Every note goes but those of the marks still unplaced.
    for (int line : source->LinesWithNote())
        if (!std::binary_search(unplaced.begin(), unplaced.end(), line + 1)) source->SetLineNote(line, "");
    for (int line : unplaced)
        if (source->LineNote(line - 1).empty()) source->SetLineNote(line - 1, kNewLineMarkNote);
}

void StopTracingCopyLines(int k) {
    RunSlot(k).PagerNote.clear();
    if (!ScriptSlots[k].InUse) return;
    if (TMF_CodSlot* W = ScriptWindow(k)) {
        W->MemoSource1->StopLineOrigins();
        W->MemoSource1->ClearLineNotes();
    }
}

void GiveBreakpoints(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W) return;
    // The debugger knows the lines of the copy it loaded: each mark is given
    // at its line there, wherever edits since have moved it in the editor.
    std::vector<int> marks, unplaced;
    MarksInCopy(W, marks, unplaced);
    std::vector<int>& given = RunSlot(k).GivenBreakpoints;
    std::vector<int> set, cleared;
    std::set_difference(marks.begin(), marks.end(), given.begin(), given.end(), std::back_inserter(set));
    std::set_difference(given.begin(), given.end(), marks.begin(), marks.end(), std::back_inserter(cleared));
    given = marks;
    // A mark on a line new since the copy was made has no line in the
    // debugger: the mark and the pager pane say so.
    const bool many = unplaced.size() > 1;
    const std::string note =
        unplaced.empty()
            ? std::string()
            : "[The debugger does not have the breakpoint" + std::string(many ? "s" : "") + " on " +
                  LineList(unplaced) + ": " + (many ? "these lines are" : "this line is") +
                  " new since the debugger started. " + (many ? "They hold" : "It holds") + " from the next start.]\n";
    if (note != RunSlot(k).PagerNote) {
        RunSlot(k).PagerNote = note;
        ShowPagerNote(k);
    }
    NoteUnplacedMarks(k);
    if (set.empty() && cleared.empty()) return;
    TypeIntoConsole(BreakpointCommand(TempCopyPath(k), set, cleared));
}

// B. perl -d on the window's temporary copy.
int StartDebugProcess(int k) {
    TMF_CodSlot* W = ScriptWindow(k);

    // 1, 2. The command line.
    const std::string inputFiles = InputFileArguments(W);
    const std::string commandLine = std::string(MainBar->WarningsOn ? " -wd " : " -d ") + HashBangArgument(W) +
                                    CommandLineArgument(TempCopyPath(k)) + inputFiles;

    // 3, 4. The request (the copy, with the debugger's redirect line, is
    // taken as it is written).
    const TCgiRequest request = CgiPart(W)->GetCgiRequest();
    RequestState.RequestPlaced = false;
    if (inputFiles.empty() && !RequestFits(request)) return 3;

    // 5. Empty panes; both output files hold one blank line.
    ResetOutputFiles(k);

    // 6. The temporary copy, written while the start goes on. From now on
    // the editor's lines are traced to the copy's, which the debugger knows.
    StopTracingCopyLines(k);
    WriteTempCopy(k, W, RedirectLine(k, true));
    W->MemoSource1->StartLineOrigins();

    // 7. The slot's screen buffer: the debugger started next takes its terminal.
    if (MainBar->DebuggerKind != "1") SetConsoleActiveScreenBuffer(RunSlot(k).ConsoleScreenBuffer);

    // 8, 9. The standard-input pipe; the entry is zeroed.
    if (!CreatePipe(&RunSlot(k).StdinReadPipe, &RunSlot(k).StdinWritePipe, &PipeSecurity, 0)) {
        RunSlot(k).StdinReadPipe = RunSlot(k).StdinWritePipe = nullptr;
        return 1;
    }
    RunSlot(k).StartupInfo = STARTUPINFOA{};
    RunSlot(k).ProcessInfo = PROCESS_INFORMATION{};

    // 10. The request: the body into the pipe, the variables set.
    if (inputFiles.empty()) PassRequest(k, request, 1212, 1213);

    // 11 to 13. Standard handles, the working folder, perl.
    if (!StartPerl(k, commandLine, DebuggerVariables(k))) return 2;
    // As for a plain run: the script sees the end of its input once the body
    // is in, unless lines of the input line are to follow ("Interactive I/O").
    // The debugger's commands never come through this pipe.
    if (!W->ToolButton3->Down()) {
        CloseHandle(RunSlot(k).StdinWritePipe);
        RunSlot(k).StdinWritePipe = nullptr;
    }

    // 14, 15. What the window shows.
    W->PageControl1->SetActivePageIndex(2);
    W->StatusBar1->SetPanelText(0, "");
    W->StatusBar1->SetPanelText(1, "");
    OutputPanePart(W)->ToolButton28->SetDown(true);
    OutputPanePart(W)->ShowOutputAsText();
    W->PageControl4->SetActivePageIndex(MainBar->DebuggerKind == "1" ? 0 : 1);
    W->BitBtn1->SetEnabled((W->ToolButton3->Down() && W->CheckBox1->Checked()) ||
                           (!W->CheckBox1->Checked() && MainBar->DebuggerKind != "1"));
    SetCurrentWindow(k);
    return 0;
}

namespace {

// The polling of a debugger run begins.
void BeginDebuggerPoll(TMainBar* bar, int k) {
    SetOutputReadOnly(k, true);
    BeginPoll(bar, k);
}

}   // namespace

// C. "Debug".

void DebugCurrentScript() {
    const DebugCodes& codes = kDebugCodes;
    const int k = RestoredCurrentSlotOrError(codes.noWindow);
    if (k == kNoSlot) return;
    RunSlot(k).StopExitCode = 0;
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
        // A debugger whose program has ended is started afresh; one that
        // still runs the program is left alone.
        const bool ended = RunSlot(k).RunState == rsDebugging && DebuggedProgramEnded(k);
        if (RunSlot(k).RunState == rsDebugging && !ended) return;
        if (RunSlot(k).RunState != rsRunning && !ended) {
            MainBar->ShowErrorBox(codes.otherState);
            return;
        }
        if (!TerminateScript(k)) {
            MainBar->ShowErrorBox(codes.notTerminated);
            return;
        }
        // No pause: the ended run's terminal and files are free for the
        // debugger at once (the start waits only for a dying process still
        // holding the terminal).
        SetOutputReadOnly(k, false);
    }
    if (MainBar->DebuggerKind == "1")
        for (int i = 0; i < kSlotCount; ++i)
            if (i != k && ScriptSlots[i].InUse) StopScript(i);
    if (!StartDebuggerAfresh(k, {codes.notParked, codes.noPipe, codes.noPerl})) return;
    if (MainBar->DebuggerKind != "1") RunSlot(k).ConsoleOwner = true;
    RunSlot(k).RunState = rsDebugging;
    TMF_CodSlot* W = ScriptWindow(k);
    if (MainBar->DebuggerKind != "1") {
        UntickInputLine(W);
        W->BitBtn1->SetEnabled(true);
    }
    RunSlot(k).EditedSinceDebugStart = false;
    ScriptSlots[k].EditedSinceRun = false;
    if (MainBar->DebuggerKind != "1") {
        // The debugger stops at its first statement and shows it on its
        // terminal alone: it is given the window's breakpoints and asked
        // for that position again, into the pager file, so that the pane
        // shows it and the line is marked as after a step.
        GiveBreakpoints(k);
        RunSlot(k).FirstPositionPending = true;
        TypeIntoConsole("|.\r\n");
    }
    BeginDebuggerPoll(MainBar, k);
}

namespace {

// D. "Step Into" and "Step Over".
void StepCommand(TMainBar* bar, const std::string& step, const DebugCodes& codes) {
    const int k = RestoredCurrentSlotOrError(codes.noWindow);
    if (k == kNoSlot) return;
    RunSlot(k).StopExitCode = 0;
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    const bool ended = RunSlot(k).StopExitCode == STILL_ACTIVE && DebuggedProgramEnded(k);
    if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
        if (RunSlot(k).RunState == rsDebugging && !ended) {
            // The marks changed since the last command hold for this step too.
            if (TakeConsole(k)) {
                GiveBreakpoints(k);
                TypeIntoConsole(step);
            } else {
                bar->ShowErrorBox(codes.noConsole);
            }
            return;
        }
        // A debugger whose program has ended starts afresh, as a plain run does.
        if (RunSlot(k).RunState != rsRunning && !ended) {
            bar->ShowErrorBox(codes.otherState);
            return;
        }
        if (!TerminateScript(k)) {
            bar->ShowErrorBox(codes.notTerminated);
            return;
        }
        SetOutputReadOnly(k, false);
    }
    if (!StartDebuggerAfresh(k, {codes.notParked, codes.noPipe, codes.noPerl})) return;
    RunSlot(k).ConsoleOwner = true;
    // Typed at once: the commands wait in the debugger's terminal until perl
    // has loaded the script and reads its first command.
    RunSlot(k).EditedSinceDebugStart = false;
    GiveBreakpoints(k);
    TypeIntoConsole(step);
    TMF_CodSlot* W = ScriptWindow(k);
    UntickInputLine(W);
    W->BitBtn1->SetEnabled(true);
    RunSlot(k).EditedSinceDebugStart = false;
    ScriptSlots[k].EditedSinceRun = false;
    RunSlot(k).RunState = rsDebugging;
    BeginDebuggerPoll(bar, k);
}

}   // namespace

void StepIntoCurrentScript() { StepCommand(MainBar, "|s\r\n", kStepIntoCodes); }

void StepOverCurrentScript() { StepCommand(MainBar, "|n\r\n", kStepOverCodes); }

// F.1 "Toggle Breakpoint".

void ToggleBreakpointAtCursor() {
    const int k = RestoredCurrentSlotOrError(1136);
    if (k == kNoSlot) return;
    TMF_CodSlot* W = ScriptWindow(k);
    if (W->DCMemo1->CanFocus() && W->DCMemo1->CaretLine() != 0) ToggleBreakpointMark(W);
    NoteUnplacedMarks(k);
    MainBar->UpdateBreakpointCommands(k);
}

// F.2 A click in the gutter toggles the caret line (not the clicked one).
void TInputLinePart::DCMemo1ClickGutter(TObject*, int) {
    if (W->DCMemo1->CaretLine() != 0 && MainBar && MainBar->DebuggerKind != "1") ToggleBreakpointMark(W);
    NoteUnplacedMarks(W->SlotNumber);
    if (MainBar) MainBar->UpdateBreakpointCommands(W->SlotNumber);
}

// G.1 "Clear all Breakpoints".
void ClearBreakpointsOfCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1183);
    if (k == kNoSlot) return;
    ClearBreakpointMarks(ScriptWindow(k));
    NoteUnplacedMarks(k);
    MainBar->UpdateBreakpointCommands(k);
}

// G.2 Every open window, slot 0 first; no menu item changes.
void ClearAllBreakpoints() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse)
            if (TMF_CodSlot* W = ScriptWindow(k)) {
                ClearBreakpointMarks(W);
                NoteUnplacedMarks(k);
            }
}
