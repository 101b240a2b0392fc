// Fixture: the platform layer includes the toolkit's and the system's headers
// and calls the system.
#include "platform/Process.h"

#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

int StopProcess(int pid) { return kill(pid, SIGTERM); }
int SetVariable(const char* name, const char* value) { return setenv(name, value, 1) + getpid(); }
