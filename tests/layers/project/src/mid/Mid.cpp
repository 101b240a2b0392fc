// Fixture: the middle library reaches the top one through a folder that is no
// library, and includes a header internal to the platform layer.
#include "mid/Mid.h"
#include "bridge/Bridge.h"
#include "platform/QtBridge.h"
