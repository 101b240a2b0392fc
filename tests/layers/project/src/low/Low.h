// Fixture: the lowest library's header names one of the library above it.
#pragma once

#include "low/QueryRows.h"
#include "mid/Mid.h"
