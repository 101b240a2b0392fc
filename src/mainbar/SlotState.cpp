/*
 * Defines the slot table and the process-wide paths. ClearSlotState resets every slot record,
 * releasing its EditorModel.
 */
#include "mainbar/SlotState.h"

std::array<TScriptSlot, kSlotCount> ScriptSlots{};

std::string RegistryRoot = "\\SOFTWARE\\vostrane";
std::string ScratchFolder;
std::string ScratchFolderNoBackslash;
std::string HandOverBuffer;

void ClearSlotState() {
    for (TScriptSlot& slot : ScriptSlots) slot = TScriptSlot{};
}
