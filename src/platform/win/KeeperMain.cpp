// The keeper program: vostrane-keeper MODE FOLDER PROGRAM ARGV0 ARGS...,
// started by the program in a new session with the run's environment and
// descriptors in place (RunKeeper.h).
#include <cstring>

#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    if (argc < 5) return 127;
    const bool endsWithProgram = std::strcmp(argv[1], Platform::detail::kOutlivesProgram) != 0;
    Platform::detail::KeepRun(argv[2], argv[3], argv + 4, environ, endsWithProgram);
}
