/*
 * Holds the one session state, which ResetToolState overwrites with fresh defaults.
 */
#include "edit/ToolState.h"

TToolState ToolState;

void ResetToolState() { ToolState = TToolState{}; }
