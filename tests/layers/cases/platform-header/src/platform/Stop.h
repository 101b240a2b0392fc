// Fixture: a header of the platform layer that hands on the system's headers
// through another of its headers.
#pragma once

#include "platform/Calls.h"

int StopProcess(int pid);
