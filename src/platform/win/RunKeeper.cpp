// The keeper of one started program (see RunKeeper.h).
#include "platform/win/RunKeeper.h"
#include "platform/win/ProcessTree.h"

#include <cerrno>
#include <climits>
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
    char buf[128];
    if (Platform::detail::ReadSmall(path, buf, sizeof buf) <= 0) return -1;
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

// ---- the task limits of the program's control groups ---------------------------
// A control group's pids.max holds every task of the group and of the groups
// below it: the program, the runs it starts and the browser engine's
// processes, whichever user they belong to. Both kinds of hierarchy count:
// the unified one (pids.max beside cgroup.procs) and an older "pids" one.

char g_text[65536];

// The whole of a file of /proc (a process's mount table can be long) into
// g_text; its length, -1 when it cannot be read.
ssize_t ReadWhole(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, g_text + have, sizeof g_text - 1 - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (have == sizeof g_text - 1) break;
    }
    ::close(fd);
    g_text[have] = '\0';
    return static_cast<ssize_t>(have);
}

// Copies up to `end` (or the text's end) into `out` of `size`; false when it does not fit.
bool CopyText(char* out, size_t size, const char* from, const char* end) {
    size_t n = 0;
    for (; from != end && *from; ++from) {
        if (n + 1 >= size) return false;
        out[n++] = *from;
    }
    out[n] = '\0';
    return true;
}

// Whether the comma-separated list [from, end) holds `word`.
bool ListHolds(const char* from, const char* end, const char* word) {
    while (from < end) {
        const char* w = word;
        const char* p = from;
        while (p < end && *w && *p == *w) ++p, ++w;
        if (!*w && (p == end || *p == ',')) return true;
        while (from < end && *from != ',') ++from;
        if (from < end) ++from;
    }
    return false;
}

// The folder of the program's group in a hierarchy: the hierarchy's mount
// point (from the mount table: a "cgroup2" mount when `unified`, else a
// "cgroup" mount of the pids controller) followed by the group's path.
bool GroupFolder(bool unified, const char* groupPath, char* out, size_t size) {
    if (ReadWhole("/proc/self/mountinfo") <= 0) return false;
    for (const char* line = g_text; *line;) {
        const char* eol = line;
        while (*eol && *eol != '\n') ++eol;
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE SUPEROPTIONS
        const char* field[5] = {};
        const char* p = line;
        for (int i = 0; i < 5 && p < eol; ++i) {
            field[i] = p;
            while (p < eol && *p != ' ') ++p;
            while (p < eol && *p == ' ') ++p;
        }
        const char* dash = p;
        while (dash + 2 < eol && !(dash[0] == '-' && dash[1] == ' ' && dash[-1] == ' ')) ++dash;
        if (field[4] && dash + 2 < eol) {
            const char* type = dash + 2;
            const char* typeEnd = type;
            while (typeEnd < eol && *typeEnd != ' ') ++typeEnd;
            const char* source = typeEnd + 1;
            while (source < eol && *source != ' ') ++source;
            const char* options = source < eol ? source + 1 : eol;
            const size_t typeLen = static_cast<size_t>(typeEnd - type);
            const bool isV2 = typeLen == 7 && type[0] == 'c' && type[6] == '2';
            const bool isV1 = typeLen == 6 && type[0] == 'c';
            if ((unified && isV2) || (!unified && isV1 && ListHolds(options, eol, "pids"))) {
                // The group's path below the mount's own root.
                const char* root = field[3];
                const char* rootEnd = root;
                while (rootEnd < eol && *rootEnd != ' ') ++rootEnd;
                const char* rest = groupPath;
                if (!(rootEnd - root == 1 && *root == '/')) {
                    const char* r = root;
                    while (r < rootEnd && *rest == *r) ++r, ++rest;
                    if (r != rootEnd) rest = groupPath;
                }
                const char* mountEnd = field[4];
                while (mountEnd < eol && *mountEnd != ' ') ++mountEnd;
                if (!CopyText(out, size, field[4], mountEnd)) return false;
                size_t n = 0;
                while (out[n]) ++n;
                return CopyText(out + n, size - n, rest, nullptr);
            }
        }
        line = *eol ? eol + 1 : eol;
    }
    return false;
}

// The fewest tasks free in the group at `folder` or any group above it up to
// `top` (the hierarchy's mount point): pids.max less pids.current; -1 when
// none of them has a limit.
long FewestFreeUpTo(char* folder, size_t topLength) {
    long fewest = -1;
    for (;;) {
        size_t n = 0;
        while (folder[n]) ++n;
        char path[4200];
        if (n + 16 < sizeof path) {
            for (size_t i = 0; i < n; ++i) path[i] = folder[i];
            const char maxName[] = "/pids.max";
            const char currentName[] = "/pids.current";
            CopyText(path + n, sizeof path - n, maxName, nullptr);
            const long max = FirstNumberIn(path);
            CopyText(path + n, sizeof path - n, currentName, nullptr);
            const long current = FirstNumberIn(path);
            if (max >= 0 && current >= 0) {
                const long free = max > current ? max - current : 0;
                if (fewest < 0 || free < fewest) fewest = free;
            }
        }
        if (n <= topLength) break;
        // Up one group.
        while (n > topLength && folder[n - 1] != '/') --n;
        if (n > topLength) --n;
        folder[n] = '\0';
    }
    return fewest;
}

// The fewest tasks free in the program's groups (each hierarchy with a task
// limit, each group up to its root); -1 when no group has a limit.
long FewestFreeInGroups() {
    char groups[4096];
    if (ReadWhole("/proc/self/cgroup") <= 0 || !CopyText(groups, sizeof groups, g_text, nullptr)) return -1;
    long fewest = -1;
    for (const char* line = groups; *line;) {
        const char* eol = line;
        while (*eol && *eol != '\n') ++eol;
        // ID:CONTROLLERS:PATH; the unified hierarchy's line is "0::PATH".
        const char* first = line;
        while (first < eol && *first != ':') ++first;
        const char* second = first < eol ? first + 1 : eol;
        while (second < eol && *second != ':') ++second;
        if (second < eol) {
            const bool unified = second == first + 1;
            if (unified || ListHolds(first + 1, second, "pids")) {
                char path[4096];
                char folder[4200];
                if (CopyText(path, sizeof path, second + 1, eol) && GroupFolder(unified, path, folder, sizeof folder)) {
                    size_t top = 0;
                    while (folder[top]) ++top;
                    size_t pathLength = 0;
                    while (path[pathLength]) ++pathLength;
                    // The hierarchy's own root ends where the group's path begins.
                    top = top >= pathLength ? top - pathLength : 0;
                    const long free = FewestFreeUpTo(folder, top);
                    if (free >= 0 && (fewest < 0 || free < fewest)) fewest = free;
                }
            }
        }
        line = *eol ? eol + 1 : eol;
    }
    return fewest;
}

// What is free of the machine's ids and threads and of each of the program's
// groups, the fewest; -1 when nothing can be told.
long FewestFreeTasks() {
    long free = -1;
    const long ids = FirstNumberIn("/proc/sys/kernel/pid_max");
    const long threads = FirstNumberIn("/proc/sys/kernel/threads-max");
    const long tasks = FirstNumberIn("/proc/loadavg", '/');
    if (ids > 0 && threads > 0 && tasks >= 0) free = (ids < threads ? ids : threads) - tasks;
    const long inGroups = FewestFreeInGroups();
    if (inGroups >= 0 && (free < 0 || inGroups < free)) free = inGroups;
    return free;
}

long LessRoom(long own) {
    const long reserve = Platform::detail::kKeptForProgram;
    return own > 2 * reserve ? own - reserve : own / 2;
}

// Leaves the program room for threads and processes of its own against the
// tightest of the limits that hold it and its runs: the user's (RLIMIT_NPROC,
// which counts every process and thread of the user, the program's
// included), the task limit of each of the program's control groups up to
// the root, and the machine's process ids and threads. The run may have
// kKeptForProgram fewer tasks than that, so a script that forks until it is
// refused leaves the program able to start its threads and the browser engine
// its processes. A limit of a group or of the machine becomes one of the
// user's, the user's tasks now plus `free` (what is free there now), less the
// room. The hard limit goes down too, so the run cannot raise its own again.
// The system does not hold the superuser (or a holder of CAP_SYS_RESOURCE) to
// RLIMIT_NPROC; a run's own control group, where it has one, holds it too
// (GiveGroupItsLimit).
void LeaveRoomForTheProgram(long free) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return;
    long run = -1;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(LONG_MAX))
        run = LessRoom(static_cast<long>(limit.rlim_cur));
    // Counting the user's tasks is needed only when that bound can be the
    // tighter one.
    if (free >= 0 && (run < 0 || free < static_cast<long>(limit.rlim_cur))) {
        const long own = Platform::detail::TasksOfUser(::getuid());
        if (own >= 0) {
            const long bound = own + LessRoom(free);
            if (run < 0 || bound < run) run = bound;
        }
    }
    if (run < 1) return;
    limit.rlim_cur = static_cast<rlim_t>(run);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur) limit.rlim_max = limit.rlim_cur;
    ::setrlimit(RLIMIT_NPROC, &limit);
}

// ---- the run's own control group and mark -------------------------------------

// Appends `text` to a file of a control group's folder; whether it was taken.
bool WriteGroupFile(const char* group, const char* name, const char* text) {
    char path[4200];
    size_t n = 0;
    if (!CopyText(path, sizeof path, group, nullptr)) return false;
    while (path[n]) ++n;
    if (!CopyText(path + n, sizeof path - n, name, nullptr)) return false;
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t length = 0;
    while (text[length]) ++length;
    const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
    ::close(fd);
    return written;
}

// The keeper joins the run's group before it starts anything: every process
// of the run is in it from its fork on, whatever session, group or name it
// takes.
bool JoinGroup(const char* group) { return group && *group && WriteGroupFile(group, "/cgroup.procs", "0\n"); }

// Nothing of the run is left: the keeper goes back to the program's group
// and removes the run's, also when the program is gone (it ended, or was
// killed) and cannot remove it itself.
void LeaveGroup(const char* group) {
    char parent[4200];
    if (!CopyText(parent, sizeof parent, group, nullptr)) return;
    size_t n = 0;
    while (parent[n]) ++n;
    while (n > 0 && parent[n - 1] != '/') --n;
    if (n <= 1) return;
    parent[n - 1] = '\0';
    if (WriteGroupFile(parent, "/cgroup.procs", "0\n")) ::rmdir(group);
}

// The group's task limit, where the group has one to give (its parent hands
// the task controller down): the run's room, as for RLIMIT_NPROC, which also
// holds the superuser.
void GiveGroupItsLimit(const char* group, long free) {
    if (free < 0) return;
    char number[32];
    long value = LessRoom(free);
    if (value < 1) value = 1;
    int n = 0;
    char digits[24];
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) > 0);
    int at = 0;
    while (n > 0) number[at++] = digits[--n];
    number[at++] = '\n';
    number[at] = '\0';
    WriteGroupFile(group, "/pids.max", number);
}

// ---- ending every process below the keeper ----------------------------------

// One pass: every process below the keeper that it finds gets SIGKILL,
// parents before their children (a killed process forks no more). The run
// was stopped and killed whole before (StopAndKillTrees); the passes take
// what a process still forked then, and a run larger than one pass takes.
void KillEveryProcessBelow(pid_t keeper) {
    Platform::detail::ForEachProcessBelow(
        &keeper, 1, [](pid_t process, void*) { ::kill(process, SIGKILL); }, nullptr);
}

// Whether the program's end has been collected: until then its id, which is
// also its process group's, cannot name another process or group.
bool g_programCollected = false;

// Stops every process of the program's process group at once: a signal to a
// group reaches every member, one being forked included (the fork starts
// again once the member goes on), whatever the members do meanwhile. Only
// while the program's id is still the run's.
void StopProgramGroup(pid_t program, int sig) {
    if (!g_programCollected) ::kill(-program, sig);
}

// Collects every ended child; the program's own end goes to the program.
// False once the keeper has no child left.
bool CollectEnded(pid_t program) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            if (ended == program) {
                g_programCollected = true;
                ::send(Platform::detail::kKeeperStatusFd, &status, sizeof status, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            continue;
        }
        if (ended == 0) return true;
        if (errno == EINTR) continue;
        return errno != ECHILD;
    }
}

}   // namespace

void Platform::detail::KeepRun(const char* folder, const char* program, char* const* argv, char* const* envp,
                               bool endsWithProgram, bool gated, const char* group, unsigned long long mark) {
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
    // The run's room is measured before the run is in its group.
    const long free = FewestFreeTasks();
    const bool inGroup = JoinGroup(group);
    if (inGroup) GiveGroupItsLimit(group, free);
    if (mark != 0) {
        const struct rlimit marked { static_cast<rlim_t>(mark), static_cast<rlim_t>(mark) };
        ::setrlimit(RLIMIT_RTTIME, &marked);
    }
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
        // The program leads a process group of its own, which the keeper
        // can stop at once (StopProgramGroup), and which is the foreground
        // group of the run's terminal, when it has one, so that it reads
        // from it (the keeper's group was; every signal is still ignored
        // here, so taking the terminal does not stop the child).
        ::setpgid(0, 0);
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            ::tcsetpgrp(tty, ::getpid());
            ::close(tty);
        }
        SetAllSignals(SIG_DFL);
        LeaveRoomForTheProgram(free);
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
    // Also here, so that no request to end can come before the group is made.
    ::setpgid(child, child);
    const KeeperHello hello{child, inGroup ? 1 : 0};
    ::send(kKeeperStatusFd, &hello, sizeof hello, MSG_NOSIGNAL);
    // The keeper holds nothing of the run's: not its input (a writer must
    // see the reader go), its output, its terminal, nor the report pipe
    // (whose end tells the program that the start succeeded).
    for (int fd = 0; fd < kKeeperStatusFd; ++fd) ::close(fd);
    CloseFrom(kKeeperStatusFd + 1, false);
    const int childEndFd = ::signalfd(-1, &childEnds, SFD_CLOEXEC | SFD_NONBLOCK);
    const pid_t self = ::getpid();

    bool ending = false;
    bool stoppedWhole = false;
    bool watchProgram = true;
    int pauseMs = 1;
    for (;;) {
        if (!CollectEnded(child)) {
            if (inGroup) LeaveGroup(group);
            _exit(0);
        }
        if (ending) {
            // Passes repeat until nothing is left: what a killed process
            // forked before its end comes to the keeper and is found in the
            // next. The next pass comes as soon as a child has ended; while
            // none ends (a process stuck in the kernel), less and less often.
            // The first stops the whole run before it kills: a run that forks
            // as fast as it can gets no id freed by the killing meanwhile.
            if (!stoppedWhole) {
                StopProgramGroup(child, SIGSTOP);
                Platform::detail::StopAndKillTrees(&self, 1, false);
                StopProgramGroup(child, SIGKILL);
                stoppedWhole = true;
            }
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
