// State kept per script-window slot, owned by the main bar for the whole run:
// one record per slot holds what the program keeps of that window besides the
// window itself, and the slot table holds the ten records, indexed by slot.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/win/Process.h"
#include "mainbar/FileFollower.h"
#include "syntax/StyleFiles.h"

constexpr int kSlotCount = 10;
constexpr int kNoSlot = 10;   // "no slot" in searches over the slots

class TDCMemo;

// The stored form of a window's styles and templates, tied to the editor it
// belongs to: a new window (another editor) starts again from the built-in
// sets. Held in the slot's record below.
struct TEditorModel {
    const TDCMemo* memo = nullptr;
    TTextStyles styles;
    TMemoCodeTemplates templates;
};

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
enum TProcessSlot { psMySqlStart = 10, psMySqlStop = 11, psPodViewer = 12 };
constexpr int kProcessSlotCount = 13;

enum TWindowsVersion {
    wvUnknown = 0,
    wvWinNT351 = 1,
    wvWinNT4 = 2,
    wvWin2000 = 3,
    wvWinXP = 4,
    wvWin95 = 5,
    wvWin98 = 6,
    wvWinMe = 7
};

// What the program keeps of one script-window slot. The window itself
// (ScriptWindow(k), scriptwin/MF_Cod.h) holds the editor with its bookmarks
// and breakpoint marks, and the request of the query editor; the record holds
// the rest, from one start of the program to its end.
struct TScriptSlot {
    // ---- The window ----
    bool InUse = false;   // a window is open in the slot
    int WindowListPosition = 0;   // its place in the Window list and the Run list (1 to 10); 0: none
    bool EditedSinceRun = false;   // the script was edited since its last start
    // The stored form of the window's text styles and code templates
    // (shell/EditorSettings.cpp); made when first asked for.
    std::unique_ptr<TEditorModel> EditorModel;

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
};

// The slot table: record k belongs to slot k (0 to 9).
extern std::array<TScriptSlot, kSlotCount> ScriptSlots;

// Process-wide values set up before any form exists.
extern std::string RegistryRoot;   // "\SOFTWARE\vostrane"
extern std::string ScratchFolder;   // ends in "/"; empty until the main bar is created
extern std::string ScratchFolderNoBackslash;
extern std::string HandOverBuffer;

// Resets every record of the slot table to its state before any window.
void ClearSlotState();
