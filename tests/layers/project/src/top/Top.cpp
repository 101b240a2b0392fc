// Fixture: what the top library defines.
#include "top/Top.h"

int TopCount() { return 3; }
