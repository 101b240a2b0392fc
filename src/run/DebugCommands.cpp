// The debugger commands of the main bar ("Debug", "Step Into", "Step Over"),
// the debugger start they share with the breakpoint start of "Run/Continue",
// and the breakpoint marks of the script editors.
#include <algorithm>
#include <iterator>
#include <memory>
#include <regex>
#include <utility>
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

// Sets or clears the breakpoint mark of a line (0-based): the flag of the
// gutter image "BreakPoint" and the text style of that name (style 0 when
// cleared). Nothing changes when the editor lacks either.
void SetBreakpointMark(TMF_Cod* W, int line, bool on) {
    TMemoSource* source = W->MemoSource1;
    const int style = source->FindTextStyle("BreakPoint");
    const int image = TMemoSource::GutterImageIndex("BreakPoint");
    if (style < 0 || image < 0) return;
    if (line < 0 || line >= source->LineCount()) return;
    const unsigned flag = 1u << image;
    const unsigned flags = on ? source->LineFlags(line) | flag : source->LineFlags(line) & ~flag;
    source->SetLineFlags(line, flags);
    source->SetLineStyle(line, on ? style : 0);
}

// Flips the breakpoint mark of the caret line.
void ToggleBreakpointMark(TMF_Cod* W) {
    const int line = W->DCMemo1->CaretLine();
    if (line < 0 || line >= W->MemoSource1->LineCount()) return;
    SetBreakpointMark(W, line, !(W->MemoSource1->LineFlags(line) & 1u));
}

// Removes every breakpoint mark of the window.
void ClearBreakpointMarks(TMF_Cod* W) {
    TMemoSource* source = W->MemoSource1;
    for (int line : source->LinesWithFlag(0)) {
        source->SetLineStyle(line, 0);
        source->SetLineFlags(line, source->LineFlags(line) & ~1u);
    }
}

// Whether slot k's debugger runs on a copy of the window's text, so that
// its lines can be traced to the copy's.
bool DebuggerHoldsCopy(int k) { return ScriptWindow(k) && RunSlot(k).RunState == rsDebugging && RunSlot(k).HoldsCopy; }

// The editor line (0-based) that stands for line n (1-based) of slot k's
// copy; -1 when the window no longer holds that line. The window's text
// carries each line's line of the text the copy was made from through every
// edit since (TMemoSource::LineOrigin).
bool Blank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The line (0-based) of slot k's copy that editor line `line` stands for, -1
// for a new line. A statement typed into a line that was blank is new: the
// copy holds nothing there that the debugger could stop at.
int CopyLineOf(int k, int line) {
    const TMemoSource* source = ScriptWindow(k)->MemoSource1;
    const int origin = source->LineOrigin(line);
    const std::vector<int>& blank = RunSlot(k).BlankCopyLines;
    if (origin >= 0 && std::binary_search(blank.begin(), blank.end(), origin) && line < source->LineCount() &&
        !Blank(source->Lines(line)))
        return -1;
    return origin;
}

int EditorLineOfCopy(int k, int n) {
    const int line = ScriptWindow(k)->MemoSource1->LineOfOrigin(n - 1);
    return line >= 0 && CopyLineOf(k, line) == n - 1 ? line : -1;
}

// The marks of slot k's window as lines of the copy its debugger runs
// (1-based, ascending), and the editor lines (1-based) of the marks on
// lines that are new since the copy was made, which the copy does not hold.
void MarksInCopy(int k, std::vector<int>& inCopy, std::vector<int>& unplaced) {
    const TMemoSource* source = ScriptWindow(k)->MemoSource1;
    for (int line : source->LinesWithFlag(0)) {
        const int origin = CopyLineOf(k, line);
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
    RunSlot(k).MarkNotesPending = false;
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W) return;
    TMemoSource* source = W->MemoSource1;
    std::vector<int> inCopy, unplaced;
    if (DebuggerHoldsCopy(k)) MarksInCopy(k, inCopy, unplaced);
    // Every note goes but those of the marks still unplaced.
    for (int line : source->LinesWithNote())
        if (!std::binary_search(unplaced.begin(), unplaced.end(), line + 1)) source->SetLineNote(line, "");
    for (int line : unplaced)
        if (source->LineNote(line - 1).empty()) source->SetLineNote(line - 1, kNewLineMarkNote);
}

namespace {

// The notes an edit asked for (NoteUnplacedMarksWhenIdle): one pass for a
// run of keys.
void NotePendingMarks(int k) {
    TRunSlot& slot = RunSlot(k);
    if (!slot.MarkNotesPending) return;
    if (!ScriptWindow(k) || slot.RunState != rsDebugging) {
        slot.MarkNotesPending = false;
        return;
    }
    NoteUnplacedMarks(k);
}

}   // namespace

void NoteUnplacedMarksWhenIdle(int k) {
    if (std::exchange(RunSlot(k).MarkNotesPending, true)) return;
    Application->QueueCallWhenIdle([k] { NotePendingMarks(k); });
}

void StopTracingCopyLines(int k) {
    TRunSlot& slot = RunSlot(k);
    slot.PagerNote.clear();
    slot.HoldsCopy = false;
    slot.CopyText = {};
    std::vector<int>().swap(slot.BlankCopyLines);
    if (!ScriptSlots[k].InUse) return;
    if (TMF_CodSlot* W = ScriptWindow(k)) W->MemoSource1->ClearLineNotes();
}

void GiveBreakpoints(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W) return;
    // The debugger knows the lines of the copy it loaded: each mark is given
    // at its line there, wherever edits since have moved it in the editor.
    std::vector<int> marks, unplaced;
    MarksInCopy(k, marks, unplaced);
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

namespace {

// A command typed for slot k's debugger as the debugger reads it: a leading
// "|" and the line end taken off, blanks at either end too, and the lines of
// a command continued by a backslash at a line's end joined as perl joins
// them (the backslash becomes a line end).
std::string TypedCommand(const std::string& text) {
    std::string command;
    size_t from = 0;
    while (from < text.size()) {
        size_t eol = text.find('\n', from);
        std::string line = text.substr(from, eol == std::string::npos ? std::string::npos : eol - from);
        from = eol == std::string::npos ? text.size() : eol + 1;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        command += line;
        if (command.empty() || command.back() != '\\') break;
        command.back() = '\n';
    }
    if (!command.empty() && command.front() == '|') command.erase(0, 1);
    return Trim(command);
}

// The line of slot k's copy the argument of "b" names: "" or
// "." the line the debugger stands on, "N" line N of the file it stands in,
// "FILE:N" line N of that file; 0 when it names no line of the copy (another
// file, a sub, or no line at all).
int CopyLineOfArgument(int k, const std::string& argument) {
    static const std::regex number(R"(^(\d{1,9})(?:\s[\s\S]*)?$)"), current(R"(^\.(?:\s[\s\S]*)?$)"),
        fileLine(R"(^(\S*[^:\s]):(\d{1,9})(?:\s[\s\S]*)?$)");
    const TRunSlot& slot = RunSlot(k);
    std::smatch m;
    if (std::regex_match(argument, m, fileLine)) return m[1] == TempCopyPath(k) ? std::stoi(m[2]) : 0;
    if (!slot.StandsInCopy) return 0;
    if (argument.empty() || std::regex_match(argument, current)) return slot.CopyPosition;
    if (std::regex_match(argument, m, number)) return std::stoi(m[1]) == 0 ? slot.CopyPosition : std::stoi(m[1]);
    return 0;
}

// A breakpoint command typed for slot k's debugger changes the window's
// marks as it changes the debugger's, which is given them as set: the
// window and the debugger agree. The forms perl takes: "b" and "b ." (the
// current line), "b N" and "b FILE:N", each with or without a condition
// (also on a continued line), "B N" and "B *". A line number alone
// names a line of the file the debugger stands in, so it is a line of the
// copy only while the debugger stands there. A line of the copy the window
// no longer holds gets no mark; the debugger keeps it.
void MirrorBreakpointCommand(int k, const std::string& command) {
    // The command word as perl splits it: one letter before a non-word
    // character, else everything up to the first blank.
    static const std::regex split(R"(^([^.\-](?=\W|$)|\S*)\s*([\s\S]*)$)");
    std::smatch m;
    if (!std::regex_match(command, m, split)) return;
    const std::string verb = m[1], argument = m[2];
    TMF_CodSlot* W = ScriptWindow(k);
    std::vector<int>& given = RunSlot(k).GivenBreakpoints;
    if (verb == "B") {
        if (argument == "*") {
            ClearBreakpointMarks(W);
            given.clear();
        } else {
            // Only a line number: perl's "B ." takes no breakpoint away.
            static const std::regex number(R"(\d{1,9})");
            if (!RunSlot(k).StandsInCopy || !std::regex_match(argument, number)) return;
            const int n = std::stoi(argument);
            if (n < 2) return;
            SetBreakpointMark(W, EditorLineOfCopy(k, n), false);
            given.erase(std::remove(given.begin(), given.end(), n), given.end());
        }
    } else if (verb == "b") {
        const int n = CopyLineOfArgument(k, argument);
        if (n < 2) return;   // the copy's first line is the redirect line
        // The editor's first line holds a line of the script once the line
        // above it has gone.
        const int line = EditorLineOfCopy(k, n);
        if (line >= 0) SetBreakpointMark(W, line, true);
        if (!std::binary_search(given.begin(), given.end(), n))
            given.insert(std::upper_bound(given.begin(), given.end(), n), n);
    } else {
        return;
    }
    NoteUnplacedMarks(k);
    if (MainBar) MainBar->UpdateBreakpointCommands(k);
}

}   // namespace

void TypeDebuggerCommand(int k, const std::string& text) {
    const std::string command = TypedCommand(text);
    // Whatever lets the script go on (c, n, s, r, their forms with
    // arguments, an empty line repeating a step, an expression that calls
    // code) finds the marks set and cleared since the last command in the
    // debugger first. A debugger whose program has ended, or one told to
    // quit, is given nothing.
    if (command != "q" && !DebuggedProgramEnded(k)) {
        GiveBreakpoints(k);
        MirrorBreakpointCommand(k, command);
    }
    TypeIntoConsole(text);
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
    TRunSlot& slot = RunSlot(k);
    slot.CopyText = WriteTempCopy(k, W, RedirectLine(k, true));
    W->MemoSource1->StartLineOrigins();
    slot.BlankCopyLines.clear();
    {
        // The blank lines of the text, found in its bytes.
        const std::string_view text = W->MemoSource1->RawTextInPlace();
        int line = 0;
        for (size_t from = 0; from <= text.size(); ++line) {
            size_t eol = text.find('\n', from);
            if (eol == std::string_view::npos) eol = text.size();
            if (text.find_first_not_of(" \t\r", from) >= eol) slot.BlankCopyLines.push_back(line);
            from = eol + 1;
        }
    }
    slot.HoldsCopy = true;
    slot.StandsInCopy = true;
    slot.CopyPosition = 0;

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
