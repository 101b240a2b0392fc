// The operations of the run engine and the debugger on the script windows'
// slots.
// The main bar's handlers (shell/) call them; each reaches the main bar through
// MainBar (mainbar/MainBar.h).
#pragma once

#include <string>
#include <vector>

#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "scriptwin/MF_Cod.h"

struct TCgiRequest;
class TMF_Cod;
class TStringList;

// Ends the slot's process when it still runs (run/Processes.cpp).
bool StopIfRunning(int slot);
// The window of the slot closes: its process ends (an error box when it
// cannot), the poll stops reading the slot's files and its debugger no longer
// holds the console, so nothing of that run reaches a later window of the slot.
void EndClosedWindowsRun(int slot);
// Ends what a slot's ended script left running (its process group).
void EndLeftOverProcesses(int slot);
// ---- operations of the run engine and debugger (run/) ----
void StopChildProcesses();
void SetStartupDebuggerVariables();
void CreateDebugConsole();
void ReleaseDebugConsole();
void SyntaxCheckCurrentScript();
// The commands of the current window's script that the buttons, the Run
// menu, the drop-down list and the captured-form autorun call.
void RunCurrentScript();   // "Run/Continue"
void StopCurrentScript();   // "Stop"
void UpdateStopCommand();   // enables "Stop"
void PollReadBack();   // the read-back of every slot
void ToggleWarnings();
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
// The start of perl -d in slot k for "Debug", a step command's fresh start
// and Run/Continue at breakpoints: the old handles go, the other debuggers
// are parked, the pager file is reset and perl -d starts. False after the
// error box of the step that failed (none when the request was refused,
// which says so itself).
struct DebugStartCodes {
    int notParked, noPipe, noPerl;
};
bool StartDebuggerAfresh(int k, const DebugStartCodes& codes);
// The debugger's operations the run engine calls (run/DebugConsole.cpp, run/DebugCommands.cpp).
bool TakeConsole(int slot);
bool TypeIntoConsole(const std::string& text);
bool ParkDebuggers();
int StartDebugProcess(int k);   // 0 started, 1 no pipe, 2 perl not started, 3 request refused (said)
// Gives slot k's running debugger the breakpoints set and cleared in the
// window since it was last given them, at the lines of the copy it runs
// (the editor's lines are traced to the copy's through the edits since it
// started). A mark on a line new since then has no line in the copy: a note
// under it and atop the pager pane says so.
void GiveBreakpoints(int k);
// Types a command of the input line into slot k's debugger, which holds
// the console: the marks set and cleared in the window since it was last
// given them go first, and a breakpoint command ("b N", "B N", "B *")
// changes the window's marks as it changes the debugger's.
void TypeDebuggerCommand(int k, const std::string& text);
// Notes under the window's marks the debugger of slot k cannot be given (on
// lines new since it started), and takes away the notes of the others; no
// note while no debugger runs on a copy of the window.
void NoteUnplacedMarks(int k);
// The same once the event loop has handled what is pending (the keys of an
// edit): after an edit, the lines are found again once for a run of keys.
void NoteUnplacedMarksWhenIdle(int k);
// The window of slot k is no longer traced to a debugger's copy: its notes
// and the pager note go.
void StopTracingCopyLines(int k);
// Slot k's debugger still runs but its program has ended ("Debugged
// program terminated."): it only waits for "q". Reads the pager file first.
bool DebuggedProgramEnded(int k);
void FollowDebuggerLine(int k, bool final);
// Used by the Properties command and the commands above.
// Terminates slot k's script when it still runs (then 1200 ms); shows the
// caller's code when it cannot.
void EndRunningScript(int k, int failureCode);
// Starts perl for slot k with the command line (standard input from the
// slot's pipe, in the execution folder when set), with these variables in
// its environment besides the run's; false when it cannot.
bool StartPerl(int k, const std::string& commandLine, const std::vector<Platform::EnvironmentChange>& variables = {});
// Hands a run's request to slot k's script: a POST body into its standard
// input, the request variables into its environment; a failure shows the code.
void PassRequest(int k, const TCgiRequest& request, int postCode, int getCode);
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
void ClearBreakpointsOfCurrentScript();
// The debugger's commands on the current window's script.
void DebugCurrentScript();   // "Debug"
void StepIntoCurrentScript();   // "Step Into"
void StepOverCurrentScript();   // "Step Over"
void ToggleBreakpointAtCursor();   // "Toggle Breakpoint"
void SendInputLine(bool ticked, int slot, const std::string& text);
// The run engine's parts of every script window: the output pane commands
// and the jump from a Std. Error line (run/OutputPane.h); the input line and
// the breakpoint gutter (run/InputLine.h).
TScriptWindowPart RunWindowPart();
TScriptWindowPart InputLineWindowPart();
