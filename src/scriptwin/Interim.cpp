// A stand-in for an operation that the search tools own, so that closing a
// script window works before they exist: ResetFindNext (only the "Find Next"
// item exists so far). Remove it when its owner provides it.
#include "shell/MF_Start.h"

void TMF_Start::ResetFindNext() { FindNext1->SetEnabled(false); }
