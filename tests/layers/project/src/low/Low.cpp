// Fixture: an include of the top library from the lowest; the commented one is no include.
#include "low/Low.h"
#include "top/Top.h"

// #include "mid/Mid.h"
