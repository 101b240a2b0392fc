// Fixture: calls on processes, signals and the environment declared by the
// standard headers alone.
#include <csignal>
#include <cstdio>
#include <cstdlib>

int StopChild(int pid) { return kill(pid, SIGTERM); }
int SetPerlPath() { return setenv("PERL5LIB", "/tmp", 1); }
int RunShell() {
    FILE* out = popen("true", "r");
    return pclose(out) + system("true");
}
