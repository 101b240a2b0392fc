// The script-window slots seen from the main bar.
#include "shell/MF_Start.h"

void TMF_Start::LoadRecentFiles() {}

void TMF_Start::OpenScriptFile(int origin, const std::string& path) {}

void TMF_Start::FormCloseQuery(TObject*, bool& CanClose) { CanClose = true; }

void TMF_Start::SetScriptDialogFolder(int slot, const std::string& folder) {}

void TMF_Start::SetMainDialogFolder(const std::string& folder) {}

#include "scriptwin/SlotQueries.h"

bool SlotCanUndo(int) { return false; }
bool SlotCanRedo(int) { return false; }
bool SlotHasSelection(int) { return false; }
bool SlotBookmarkSet(int, int) { return false; }
bool SlotHasBreakpoint(int) { return false; }
bool SlotModified(int) { return false; }
bool SlotEditorFocused(int) { return false; }
