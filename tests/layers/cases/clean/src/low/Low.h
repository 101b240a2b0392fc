// Fixture: the lowest library's header.
#pragma once

#include <string>

std::string Joined(const char* a, const char* b);
