// Fixture: the platform layer includes the toolkit's and the system's headers
// and its own internal header.
#include <QWidget>
#include <unistd.h>

#include "platform/QtBridge.h"
