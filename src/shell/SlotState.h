// State kept per script-window slot and per child process, owned by the main
// bar for the whole run. Every per-window array has exactly ten elements,
// indexed by slot; the process tables have thirteen entries.
#pragma once

#include <array>
#include <string>

constexpr int kSlotCount = 10;
constexpr int kNoSlot = 10;   // "no slot" in searches over the slots

enum TRunState { rsIdle = 0, rsRunning = 1, rsDebugging = 2 };
enum TProcessSlot { psMySqlStart = 10, psMySqlStop = 11, psPodViewer = 12 };
constexpr int kProcessSlotCount = 13;

enum TWindowsVersion {
    wvUnknown = 0, wvWinNT351 = 1, wvWinNT4 = 2, wvWin2000 = 3, wvWinXP = 4, wvWin95 = 5, wvWin98 = 6, wvWinMe = 7
};

template <class T>
using SlotArray = std::array<T, kSlotCount>;

extern SlotArray<bool> ScriptSlotInUse;
extern SlotArray<int> WindowListPosition;
extern SlotArray<int> RunState;
extern SlotArray<bool> ConsoleOwner;
extern SlotArray<bool> ProcessHandlesOpen;
extern SlotArray<bool> OutputCaptureActive;
extern SlotArray<bool> OutputPollIdle;
extern SlotArray<bool> DebugCommandPending;
extern SlotArray<int> DebugLine;
extern SlotArray<bool> EditedSinceDebugStart;
extern SlotArray<bool> EditedSinceRun;
extern SlotArray<std::string> DebugCommandText;

// Process-wide values set up before any form exists.
extern std::string RegistryRoot;           // "\SOFTWARE\vostrane"
extern std::string ScratchFolder;          // ends in "/"; empty until the main bar is created
extern std::string ScratchFolderNoBackslash;
extern std::string HandOverBuffer;

// Clears the per-slot state (every flag false, every number 0).
void ClearSlotState();
