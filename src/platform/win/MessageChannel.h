// The wire form of window messages between two instances of the program: a
// per-user local socket named after the receiving window's class.
#pragma once

#include <string>

#include "platform/core/ChannelDecoder.h"

namespace Platform {

// "" when there is no private runtime folder (no hand-over then).
std::string MessageChannelPath(const std::string& className);

}   // namespace Platform
