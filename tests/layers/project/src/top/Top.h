// Fixture: the top library includes every library below it.
#pragma once

#include "low/Low.h"
#include "mid/Mid.h"
