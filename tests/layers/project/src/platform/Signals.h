// Fixture: a header of the platform layer, not internal to it, that includes
// a header of the system and hands on a system call.
#pragma once

#include <signal.h>
#include <sys/types.h>

inline int EndProcess(pid_t pid) { return ::kill(pid, SIGTERM); }
