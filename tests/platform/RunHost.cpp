// A small program that starts runs through the platform layer and then only
// waits, for tests of what becomes of a run once its program is gone:
//   run_host PERL SCRIPT_ENDING SCRIPT_OUTLIVING
// starts the first script as a run and the second hidden in a console of its
// own, prints their process ids on one line, and waits to be killed.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/win/Process.h"

namespace {

unsigned long Start(const char* perl, const char* script, DWORD extraFlags) {
    STARTUPINFOA si{};
    si.cb = 68;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(perl, std::string(" ") + script, nullptr, nullptr, true,
                        CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS | extraFlags, nullptr, nullptr, &si, &pi))
        return 0;
    return pi.dwProcessId;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const unsigned long ending = Start(argv[1], argv[2], 0);
    const unsigned long outliving = Start(argv[1], argv[3], CREATE_NEW_CONSOLE);
    std::printf("%lu %lu\n", ending, outliving);
    std::fflush(stdout);
    for (;;) ::pause();
}
