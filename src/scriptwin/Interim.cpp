// Stand-ins for two operations that other parts of the system own, so that
// closing a script window works before they exist: the run engine's
// StopIfRunning (no process is started yet, so none needs stopping) and the
// search tools' ResetFindNext (only the "Find Next" item exists so far).
// Remove each when its owner provides it.
#include "shell/MF_Start.h"

bool TMF_Start::StopIfRunning(int) { return true; }

void TMF_Start::ResetFindNext() { FindNext1->SetEnabled(false); }
