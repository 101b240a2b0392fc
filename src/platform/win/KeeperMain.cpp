// The keeper program: vostrane-keeper MODE [--gate] PROGRAM ARGV0 ARGS...,
// started by the program with the run's environment and descriptors in place
// (RunKeeper.h); MODE says whether the run ends with the program, "--gate"
// holds the program until its gate opens.
#include <cstring>

#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    if (argc < 4) return 127;
    const bool endsWithProgram = std::strcmp(argv[1], Platform::detail::kOutlivesProgram) != 0;
    --argc;
    ++argv;
    const bool gated = std::strcmp(argv[1], Platform::detail::kKeeperGateOption) == 0;
    if (gated) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 127;
    Platform::detail::KeepRun(argv[1], argv + 2, environ, endsWithProgram, gated);
}
