// Fixture: a header of the platform layer that includes the system's headers.
#pragma once

#include <signal.h>
#include <unistd.h>
