// What the main bar's command states read of the script window in slot k
// (0 to 9). A slot without a window answers false.
#pragma once

bool SlotCanUndo(int slot);
bool SlotCanRedo(int slot);
bool SlotHasSelection(int slot);
bool SlotBookmarkSet(int slot, int bookmark);   // bookmark 1 to 9
bool SlotHasBreakpoint(int slot);   // any line carries the breakpoint flag
bool SlotModified(int slot);   // the window's ScriptModified
bool SlotReadOnly(int slot);   // the script is shown read-only: no command may change it
