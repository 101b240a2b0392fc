// The keeper program: vostrane-keeper MODE FOLDER [--gate] [--group PATH]
// [--mark N] PROGRAM ARGV0 ARGS..., started by the program in a new session
// with the run's environment and descriptors in place (RunKeeper.h); MODE
// says whether the run ends with the program, "--gate" holds the program
// until its gate opens, "--group" names the run's control group, "--mark"
// the run's mark.
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/win/RunKeeper.h"

int main(int argc, char** argv) {
    if (argc < 5) return 127;
    const bool endsWithProgram = std::strcmp(argv[1], Platform::detail::kOutlivesProgram) != 0;
    const char* folder = argv[2];
    int next = 3;
    const bool gated = std::strcmp(argv[next], Platform::detail::kKeeperGateOption) == 0;
    if (gated) ++next;
    const char* group = nullptr;
    if (next + 1 < argc && std::strcmp(argv[next], Platform::detail::kKeeperGroupOption) == 0) {
        group = argv[next + 1];
        next += 2;
    }
    unsigned long long mark = 0;
    if (next + 1 < argc && std::strcmp(argv[next], Platform::detail::kKeeperMarkOption) == 0) {
        mark = std::strtoull(argv[next + 1], nullptr, 10);
        next += 2;
    }
    // The program and its argv[0] at least.
    if (argc < next + 2) return 127;
    Platform::detail::KeepRun(folder, argv[next], argv + next + 1, environ, endsWithProgram, gated, group, mark);
}
