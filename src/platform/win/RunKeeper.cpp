// The keeper of one started program (see RunKeeper.h).
#include "platform/win/RunKeeper.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(int stage) {
    int report[2] = {stage, errno};
    ssize_t ignored = ::write(Platform::detail::kKeeperReportFd, report, sizeof report);
    (void)ignored;
    _exit(127);
}

// Every descriptor from `from` on closes (on exec when `onExec`).
void CloseFrom(int from, bool onExec) {
    if (::close_range(static_cast<unsigned>(from), ~0U, onExec ? CLOSE_RANGE_CLOEXEC : 0) == 0) return;
    struct rlimit limit {};
    rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    if (top > 65536) top = 65536;
    for (int fd = from; fd < static_cast<int>(top); ++fd) {
        if (onExec) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        else ::close(fd);
    }
}

void SetAllSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        // The keeper must learn of its children's ends: SIGCHLD stays default.
        if (sig == SIGCHLD && handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// ---- the run's room -----------------------------------------------------------

// The first number in a small file of /proc; -1 when there is none. After
// `skip` (a character) when given: the count of tasks after the "/" of
// /proc/loadavg.
long FirstNumberIn(const char* path, char skip = '\0') {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* p = buf;
    if (skip) {
        while (*p && *p != skip) ++p;
        if (*p) ++p;
    }
    while (*p && (*p < '0' || *p > '9')) ++p;
    if (!*p) return -1;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
}

// Leaves the program room for threads and processes of its own: the run may
// have kKeptForProgram fewer processes and threads of the user than the
// program may (RLIMIT_NPROC counts them all, the program's included), so a
// script that forks until it is refused leaves the program able to start
// its threads and the browser engine its processes. The run's hard limit
// goes down too, so it cannot raise its own again. Without a limit of the
// user's, the machine's is the number of process ids and threads: the run
// gets what is free of them now, less the same room. The system does not
// hold the superuser (and a holder of CAP_SYS_RESOURCE) to this limit.
void LeaveRoomForTheProgram() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return;
    long own;
    if (limit.rlim_cur == RLIM_INFINITY) {
        const long ids = FirstNumberIn("/proc/sys/kernel/pid_max");
        const long threads = FirstNumberIn("/proc/sys/kernel/threads-max");
        const long tasks = FirstNumberIn("/proc/loadavg", '/');
        if (ids <= 0 || threads <= 0 || tasks < 0) return;
        own = (ids < threads ? ids : threads) - tasks;
    } else {
        own = static_cast<long>(limit.rlim_cur);
    }
    const long reserve = Platform::detail::kKeptForProgram;
    const long run = own > 2 * reserve ? own - reserve : own / 2;
    if (run < 1) return;
    limit.rlim_cur = static_cast<rlim_t>(run);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur) limit.rlim_max = limit.rlim_cur;
    ::setrlimit(RLIMIT_NPROC, &limit);
}

// ---- ending every process below the keeper ----------------------------------
// Read from the processes' own entries in /proc (each task's "children"), so
// the work grows with the run, not with the machine. Nothing is allocated.

// "/proc/" + number + rest, into `out` (at least 64 bytes).
void ProcPath(char* out, long number, const char* rest) {
    const char head[] = "/proc/";
    size_t at = 0;
    for (const char* p = head; *p; ++p) out[at++] = *p;
    char digits[24];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) > 0);
    while (n > 0) out[at++] = digits[--n];
    for (const char* p = rest; *p && at < 62; ++p) out[at++] = *p;
    out[at] = '\0';
}

// The processes found in one pass, breadth first from the keeper. A run with
// more is ended over several passes: the killed ones' children come to the
// keeper and are found in the next.
constexpr int kPassCapacity = 16384;
pid_t g_found[kPassCapacity];

// Calls `take` with every number in the file (the ids of a task's children).
template <class Take>
void ForEachNumberIn(const char* path, Take take) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[4096];
    long value = 0;
    bool inNumber = false;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] >= '0' && buf[i] <= '9') {
                value = value * 10 + (buf[i] - '0');
                inNumber = true;
            } else if (inNumber) {
                take(static_cast<pid_t>(value));
                value = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber) take(static_cast<pid_t>(value));
    ::close(fd);
}

// Calls `take` with the id of every child of every task (thread) of `pid`.
template <class Take>
void ForEachChildOf(pid_t pid, Take take) {
    char path[64];
    ProcPath(path, pid, "/task");
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char entries[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct Entry {
                unsigned long long ino;
                long long off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const Entry* e = reinterpret_cast<const Entry*>(entries + at);
            at += e->reclen;
            long tid = 0;
            const char* c = e->name;
            if (*c < '0' || *c > '9') continue;
            for (; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
            char children[96];
            ProcPath(children, pid, "/task/");
            size_t len = 0;
            while (children[len]) ++len;
            char digits[24];
            int d = 0;
            do digits[d++] = static_cast<char>('0' + tid % 10);
            while ((tid /= 10) > 0);
            while (d > 0) children[len++] = digits[--d];
            const char tail[] = "/children";
            for (const char* t = tail; *t; ++t) children[len++] = *t;
            children[len] = '\0';
            ForEachNumberIn(children, take);
        }
    }
    ::close(dir);
}

// One pass: every process below the keeper that it finds gets SIGKILL,
// parents before their children (a killed process forks no more).
void KillEveryProcessBelow(pid_t keeper) {
    int count = 0;
    g_found[count++] = keeper;
    for (int i = 0; i < count; ++i) {
        ForEachChildOf(g_found[i], [&](pid_t child) {
            ::kill(child, SIGKILL);
            if (count < kPassCapacity) g_found[count++] = child;
        });
    }
}

// Collects every ended child; the program's own end goes to the program.
// False once the keeper has no child left.
bool CollectEnded(pid_t program) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            if (ended == program)
                ::send(Platform::detail::kKeeperStatusFd, &status, sizeof status, MSG_NOSIGNAL | MSG_DONTWAIT);
            continue;
        }
        if (ended == 0) return true;
        if (errno == EINTR) continue;
        return errno != ECHILD;
    }
}

}   // namespace

void Platform::detail::KeepRun(const char* folder, const char* program, char* const* argv, char* const* envp,
                               bool endsWithProgram, bool gated) {
    // The run's terminal becomes that of the session the keeper leads: the
    // program and what it starts have it as their controlling terminal.
    if (::fcntl(kKeeperTerminalFd, F_GETFD) >= 0) {
        if (::ioctl(kKeeperTerminalFd, TIOCSCTTY, 0) != 0) Fail(kStageTerminal);
        ::close(kKeeperTerminalFd);
    }
    if (folder && *folder && ::chdir(folder) != 0) Fail(kStageFolder);
    // What is sent to the run's group or its terminal (an interrupt typed
    // into a debugger's terminal, a script signalling its own group) is meant
    // for the program, not for the keeper.
    SetAllSignals(SIG_IGN);
    // Without it (a kernel older than 3.4) orphans leave the run as before.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    ::prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(kKeeperName), 0, 0, 0);
    // A child's end is read from a descriptor beside the status channel;
    // blocked from before the fork, none is missed.
    sigset_t childEnds;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &childEnds, nullptr);

    // _Fork: no handlers of the program's libraries run in a forked child.
    const pid_t child = ::_Fork();
    if (child < 0) Fail(kStageExec);
    if (child == 0) {
        SetAllSignals(SIG_DFL);
        LeaveRoomForTheProgram();
        ::close(kKeeperStatusFd);
        if (gated) {
            // The start is made; the program waits for its file. Nothing of
            // the start but the gate stays open meanwhile.
            ::close(kKeeperReportFd);
            CloseFrom(kKeeperGateFd + 1, false);
            char go = 0;
            ssize_t n;
            do n = ::read(kKeeperGateFd, &go, 1);
            while (n < 0 && errno == EINTR);
            if (n != 1) _exit(kGateClosedExit);
            ::close(kKeeperGateFd);
            ::execve(program, argv, envp);
            _exit(127);
        }
        ::fcntl(kKeeperReportFd, F_SETFD, FD_CLOEXEC);
        ::execve(program, argv, envp);
        Fail(kStageExec);
    }
    ::send(kKeeperStatusFd, &child, sizeof child, MSG_NOSIGNAL);
    // The keeper holds nothing of the run's: not its input (a writer must
    // see the reader go), its output, its terminal, nor the report pipe
    // (whose end tells the program that the start succeeded).
    for (int fd = 0; fd < kKeeperStatusFd; ++fd) ::close(fd);
    CloseFrom(kKeeperStatusFd + 1, false);
    const int childEndFd = ::signalfd(-1, &childEnds, SFD_CLOEXEC | SFD_NONBLOCK);
    const pid_t self = ::getpid();

    bool ending = false;
    bool watchProgram = true;
    int pauseMs = 1;
    for (;;) {
        if (!CollectEnded(child)) _exit(0);
        if (ending) {
            // Passes repeat until nothing is left: what a killed process
            // forked before its end comes to the keeper and is found in the
            // next. The next pass comes as soon as a child has ended; while
            // none ends (a process stuck in the kernel), less and less often.
            KillEveryProcessBelow(self);
            pollfd ended{childEndFd, POLLIN, 0};
            if (childEndFd >= 0 && ::poll(&ended, 1, pauseMs) > 0) {
                signalfd_siginfo info;
                while (::read(childEndFd, &info, sizeof info) > 0) {}
                pauseMs = 1;
            } else {
                if (childEndFd < 0) {
                    const timespec pause{0, pauseMs * 1000000L};
                    ::nanosleep(&pause, nullptr);
                }
                if (pauseMs < 64) pauseMs *= 2;
            }
            continue;
        }
        pollfd watched[2] = {{childEndFd, POLLIN, 0}, {watchProgram ? kKeeperStatusFd : -1, POLLIN, 0}};
        // Without the child-end descriptor, the keeper looks now and then.
        if (::poll(watched, 2, childEndFd < 0 ? 100 : -1) < 0) continue;
        if (watched[0].revents) {
            signalfd_siginfo info;
            while (::read(childEndFd, &info, sizeof info) > 0) {}
        }
        if (watched[1].revents) {
            char asked[64];
            const ssize_t n = ::recv(kKeeperStatusFd, asked, sizeof asked, MSG_DONTWAIT);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    if (asked[i] == kEndRun) ending = true;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The program is gone, however it ended.
                if (endsWithProgram) ending = true;
                else watchProgram = false;
            }
        }
    }
}
