// Fixture: calls on the system that no rule of a header names: pthread_kill
// and pthread_sigmask, which <csignal> declares as well, and functions of the
// C library declared by hand.
#include <csignal>

extern "C" int usleep(unsigned microseconds);
extern "C" int prlimit(int pid, int resource, const void* limit, void* old);
extern "C" int setpriority(int which, unsigned who, int priority);
extern "C" long sysconf(int name);

int Signals() {
    sigset_t set;
    sigemptyset(&set);
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) + pthread_kill(pthread_t{}, 0);
}
long Limits() { return usleep(1) + prlimit(0, 6, nullptr, nullptr) + setpriority(0, 0, 1) + sysconf(84); }
