// The keeper program: vostrane-keeper [--gate] PROGRAM ARGV0 ARGS..., started
// by the program with the run's environment and descriptors in place
// (RunKeeper.h); "--gate" holds the program until its gate opens.
#include <cstring>

#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    const bool gated = argc > 1 && std::strcmp(argv[1], Platform::detail::kKeeperGateOption) == 0;
    if (gated) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 127;
    Platform::detail::KeepRun(argv[1], argv + 2, environ, gated);
}
