// Fixture: a file of the top library's folder built into the lowest library.
#include "Top.h"
