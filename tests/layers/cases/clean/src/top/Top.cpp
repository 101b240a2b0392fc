// Fixture: the top library uses the one below it.
#include "low/Low.h"

std::string Greeting() { return Joined("a", "b"); }
