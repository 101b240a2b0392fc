// Fixture: the middle library includes the one below it and one outside the list.
#pragma once

#include <vector>

#include "low/Low.h"
#include "stray/Stray.h"
