// The keeper program: vostrane-keeper MODE PROGRAM ARGV0 ARGS..., started by
// the program with the run's environment and descriptors in place
// (RunKeeper.h); MODE says whether the run ends with the program.
#include <cstring>

#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    if (argc < 4) return 127;
    const bool endsWithProgram = std::strcmp(argv[1], Platform::detail::kOutlivesProgram) != 0;
    Platform::detail::KeepRun(argv[2], argv + 3, environ, endsWithProgram);
}
