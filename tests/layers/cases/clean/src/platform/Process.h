// Fixture: a header of the platform layer that hands on no header of the
// toolkit or the system.
#pragma once

#include <string>

int StopProcess(int pid);
int SetVariable(const char* name, const char* value);
