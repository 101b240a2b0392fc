// The keeper program: vostrane-keeper PROGRAM ARGV0 ARGS..., started by the
// program with the run's environment and descriptors in place (RunKeeper.h).
#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    if (argc < 3) return 127;
    Platform::detail::KeepRun(argv[1], argv + 2, environ);
}
