/*
 * Defines the per-slot arrays and process-wide strings declared in SlotState.h, and resets the
 * slot arrays to their idle values.
 */
#include "shell/SlotState.h"

// As statics these start zeroed, so every slot is closed and rsIdle (0) before ClearSlotState
// first runs.
SlotArray<bool> ScriptSlotInUse{};
SlotArray<int> WindowListPosition{};
SlotArray<int> RunState{};
SlotArray<bool> ConsoleOwner{};
SlotArray<bool> ProcessHandlesOpen{};
SlotArray<bool> OutputCaptureActive{};
SlotArray<bool> OutputPollIdle{};
SlotArray<bool> DebugCommandPending{};
SlotArray<int> DebugLine{};
SlotArray<bool> EditedSinceDebugStart{};
SlotArray<bool> EditedSinceRun{};
SlotArray<std::string> DebugCommandText{};

std::string RegistryRoot = "\\SOFTWARE\\vostrane";
std::string ScratchFolder;
std::string ScratchFolderNoBackslash;
std::string HandOverBuffer;

// OutputPollIdle and DebugCommandText are left as they are; every other array gets false, 0 or
// rsIdle.
void ClearSlotState() {
    ScriptSlotInUse.fill(false);
    RunState.fill(rsIdle);
    ConsoleOwner.fill(false);
    ProcessHandlesOpen.fill(false);
    WindowListPosition.fill(0);
    OutputCaptureActive.fill(false);
    DebugCommandPending.fill(false);
    DebugLine.fill(0);
    EditedSinceDebugStart.fill(false);
    EditedSinceRun.fill(false);
}
