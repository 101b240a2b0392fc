// Whether the keeper program (RunKeeper.h), without which no run starts, is in
// place: the program's starts that fail say so in their error box.
#pragma once

#include <string>

namespace Platform {

// Empty while the keeper beside the executable is a regular file the user
// may run and the last start's keeper did its part; otherwise what is wrong
// with it (missing, not a file, not executable, not able to run, not
// answering), naming its path, and what to do.
std::string KeeperProblem();

namespace detail {
// The keeper program's path: its name beside the executable.
const std::string& KeeperProgram();
}   // namespace detail

}   // namespace Platform
