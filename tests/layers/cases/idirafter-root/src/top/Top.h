// Fixture: the top library's header, which no library below includes.
#pragma once

#include <string>

std::string Greeting();
