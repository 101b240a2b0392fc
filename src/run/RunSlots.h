// What the run engine keeps per script-window slot: the process of the
// slot's runs, the read-back of its files into the window and its debugger.
// One record per slot, reached by slot number as the window is (ScriptWindow),
// from one start of the program to its end; the window's own fields are in
// the slot table (mainbar/SlotState.h).
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win/Process.h"
#include "mainbar/FileFollower.h"
#include "mainbar/SlotState.h"

// What the read-back keeps of one slot (held in the slot's record below).
struct TReadBackState {
    // What was read of the slot's output, error and pager files.
    TFileFollower Output;
    TFileFollower Errors;
    TLineFollower ErrorLineFollower;
    TPagerFollower Pager;
    // Output read in slices: whether a follow-up slice is queued, and, once
    // the slot's process has ended with output still waiting, the size the
    // output file had then (0: not draining), up to which slices go on
    // before the closing pass.
    bool SliceQueued = false;
    std::uint64_t DrainTo = 0;
    // The process whose end starts the slot's poll at once; a debugger's
    // step commands poll the process its start already watches.
    HANDLE WatchedProcess = nullptr;
    // The watch of a debugger's pager file (0: none), and whether the pass
    // it asks for is queued.
    int PagerWatch = 0;
    bool PagerPassQueued = false;
};

enum TRunState { rsIdle = 0, rsRunning = 1, rsDebugging = 2 };

// What the run engine keeps of one script-window slot.
struct TRunSlot {
    // ---- The process of its runs (run/ProcessTable.h) ----
    int RunState = rsIdle;   // a TRunState
    // Zeroed and filled again at each start in the slot.
    STARTUPINFOA StartupInfo{};
    PROCESS_INFORMATION ProcessInfo{};
    bool ProcessHandlesOpen = false;   // ProcessInfo and the pipes hold handles still to close
    // The standard-input pipe: the child's end and the program's end.
    HANDLE StdinReadPipe = nullptr;
    HANDLE StdinWritePipe = nullptr;
    // The exit code last read by the poller and the input line, and the one
    // last read by the commands that start, stop or step the slot.
    DWORD RunExitCode = 0;
    DWORD StopExitCode = 0;
    // The gate of the temporary copy written last and not yet taken by a
    // start of perl (run/ProcessTable.h); null when none.
    HANDLE CopyGate = nullptr;

    // ---- The read-back of its files into the window (run/ReadBack.cpp) ----
    bool OutputCaptureActive = false;   // the poll reads the slot's files
    bool OutputPollIdle = false;   // no pass of the poll is under way for the slot
    TReadBackState ReadBack;
    // Every line of the error file (the grid shows the first 50); made by the
    // main bar at start-up and freed when it goes.
    std::unique_ptr<TStringList> ErrorLines;

    // ---- The debugger (run/DebugConsole.h, run/DebugCommands.cpp) ----
    // The slot holds the console (its screen buffer is the active one); a
    // slot that takes the console parks the debuggers of the others.
    bool ConsoleOwner = false;
    // The slot's screen buffer of the hidden debugger console; null until the
    // console exists.
    HANDLE ConsoleScreenBuffer = nullptr;
    // Lines typed on the input line in its continued mode, sent to the
    // debugger before the next line that is not.
    bool DebugCommandPending = false;
    std::string DebugCommandText;
    int DebugLine = 0;   // the marked editor line of the debugger's position; 0: none
    bool EditedSinceDebugStart = false;   // the script was edited since the debugger started
    // The lines of the debugger's copy (1-based, ascending) whose
    // breakpoints it was given since it started: a command that lets the script go on
    // first gives it the marks set and cleared since.
    std::vector<int> GivenBreakpoints;
    // The script's text (the editor's lines joined by LF) that the copy the
    // debugger runs was made from, taken behind; HoldsCopy while that
    // debugger runs. The window's text carries each line's line of it
    // through every edit (TMemoSource::LineOrigin).
    bool HoldsCopy = false;
    std::shared_future<std::string> CopyText;
    // The blank lines of that text (0-based, ascending): a line typed into
    // one of them is new.
    std::vector<int> BlankCopyLines;
    // The notes under the marks wait for the event loop to be idle after an
    // edit (NoteUnplacedMarksWhenIdle): one pass for a run of keys.
    bool MarkNotesPending = false;
    // The debugger's last answer that named a position named a line of the
    // copy (CopyPosition, 1-based), not of another file: a breakpoint typed
    // for a line number alone is one of the copy's then.
    bool StandsInCopy = true;
    int CopyPosition = 0;
    // Shown above the debugger's answer in the pager pane: the marks the
    // debugger could not be given when the script last went on (lines new
    // since it started); empty when none.
    std::string PagerNote;
    // "Debug" asked the debugger for its first position ("|."), whose answer
    // has no prompt after it in the pager file: once the pane shows it, the
    // next answer begins after it.
    bool FirstPositionPending = false;
};

// The record of slot k (0 to 9).
TRunSlot& RunSlot(int k);

// Resets every record to its state before any window.
void ClearRunSlots();
