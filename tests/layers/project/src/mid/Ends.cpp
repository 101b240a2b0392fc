// Fixture: a system call through a header of the platform layer.
#include "platform/Signals.h"

int EndAll() { return EndProcess(0); }
