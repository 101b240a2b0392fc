// Fixture: system calls reached through standard headers.
#include <csignal>
#include <cstdio>
#include <cstdlib>

int Env() {
    setenv("NAME", "value", 1);
    if (FILE* f = popen("true", "r")) pclose(f);
    return kill(0, 0) + std::system("true");
}
