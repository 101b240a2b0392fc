// Fixture: calls on the system declared by a header of the platform layer.
#include "platform/Stop.h"

int StopSelf() { return kill(getpid(), SIGTERM); }
