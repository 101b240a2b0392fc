// Fixture: a header the build made, which includes the toolkit.
#include "low/Made.h"
