// Fixture: the middle library includes the one below it.
#pragma once

#include <vector>

#include "low/Low.h"
