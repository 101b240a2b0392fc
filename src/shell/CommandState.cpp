// The command states of the main bar: which items and tool buttons are
// enabled or ticked, recomputed from the script windows and the settings.
#include "shell/MF_Start.h"

void TMF_Start::EnableFileCommands(const std::string&) {}
void TMF_Start::DisableFileCommands(const std::string&) {}
void TMF_Start::EnableSaveCommands() {}
void TMF_Start::UpdateSaveCommands(bool) {}
void TMF_Start::UpdateUndoCommands(int) {}
void TMF_Start::DisableEditorCommands() {}
void TMF_Start::UpdateSelectionCommands(bool) {}
void TMF_Start::DisableTextCommands() {}
void TMF_Start::UpdateClipboardCommands(int) {}
void TMF_Start::UpdateBookmarkCommands(int) {}
bool TMF_Start::UpdateBookmarkItem(int, int) { return false; }
void TMF_Start::EnableSearchCommands() {}
void TMF_Start::EnableWindowCommands() {}
void TMF_Start::DisableWindowCommands() {}
void TMF_Start::UpdateBreakpointCommands(int) {}
