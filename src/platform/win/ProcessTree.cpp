// Trees of processes through /proc, and their ending (see ProcessTree.h).
#include "platform/win/ProcessTree.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using Platform::detail::ReadSmall;

namespace {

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

// Calls take(number) with every number in the file (the ids of a task's children).
void ForEachNumberIn(const char* path, void (*take)(pid_t, void*), void* context) {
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
                take(static_cast<pid_t>(value), context);
                value = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber) take(static_cast<pid_t>(value), context);
    ::close(fd);
}

// The fields of /proc/PID/stat after the command's closing parenthesis, the
// state first; `field` counts from 0 there. -1 when the process is gone.
long long StatField(pid_t pid, int field, char* state = nullptr) {
    char path[64];
    ProcPath(path, pid, "/stat");
    char buf[1024];
    const ssize_t n = ReadSmall(path, buf, sizeof buf);
    if (n <= 0) return -1;
    // The command may hold anything, a parenthesis included: the last one ends it.
    const char* p = nullptr;
    for (ssize_t i = n - 1; i >= 0; --i)
        if (buf[i] == ')') {
            p = buf + i + 1;
            break;
        }
    if (!p) return -1;
    while (*p == ' ') ++p;
    if (state) *state = *p;
    for (int i = 0; i < field; ++i) {
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    if (*p < '0' || *p > '9') return *p == '-' ? -1 : (field == 0 ? 0 : -1);
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
}

// ---- the processes found while a tree is ended -------------------------------
// A run with more than this is ended over several passes of the caller: the
// killed ones' children come to the subreaper and are found in the next.
constexpr int kCapacity = 16384;
pid_t g_found[kCapacity];
int g_foundCount = 0;
pid_t g_queue[kCapacity];
int g_queueCount = 0;
// An open-addressing set of the found ids (0: empty).
constexpr int kSetSize = 4 * kCapacity;
pid_t g_set[kSetSize];

bool AddFound(pid_t pid) {
    unsigned slot = (static_cast<unsigned>(pid) * 2654435761U) % kSetSize;
    while (g_set[slot] != 0) {
        if (g_set[slot] == pid) return false;
        slot = (slot + 1) % kSetSize;
    }
    if (g_foundCount >= kCapacity) return false;
    g_set[slot] = pid;
    g_found[g_foundCount++] = pid;
    return true;
}

struct Pass {
    int added = 0;
};

void Enqueue(pid_t pid) {
    if (g_queueCount < kCapacity) g_queue[g_queueCount++] = pid;
}

// A child found: stopped at once (a new one), and walked in its turn.
void TakeChild(pid_t child, void* context) {
    if (AddFound(child)) {
        ::kill(child, SIGSTOP);
        ++static_cast<Pass*>(context)->added;
    }
    Enqueue(child);
}

// A hexadecimal mask after `key` in a status text; 0 when it is not there.
unsigned long long MaskAfter(const char* text, const char* key) {
    for (const char* p = text; *p; ++p) {
        if (p != text && p[-1] != '\n') continue;
        const char* k = key;
        const char* q = p;
        while (*k && *q == *k) ++k, ++q;
        if (*k) continue;
        while (*q == '\t' || *q == ' ') ++q;
        unsigned long long mask = 0;
        for (;; ++q) {
            if (*q >= '0' && *q <= '9') mask = mask * 16 + static_cast<unsigned>(*q - '0');
            else if (*q >= 'a' && *q <= 'f') mask = mask * 16 + static_cast<unsigned>(*q - 'a' + 10);
            else break;
        }
        return mask;
    }
    return 0;
}

// Whether a process is stopped, on its way to it (SIGSTOP waits for it: it
// begins no fork any more), or gone.
bool Stopping(pid_t pid) {
    char path[64];
    ProcPath(path, pid, "/status");
    char buf[2048];
    if (ReadSmall(path, buf, sizeof buf) <= 0) return true;
    const char* state = buf;
    for (const char* p = buf; *p; ++p)
        if ((p == buf || p[-1] == '\n') && p[0] == 'S' && p[1] == 't' && p[2] == 'a' && p[3] == 't' && p[4] == 'e') {
            state = p + 6;
            break;
        }
    while (*state == '\t' || *state == ' ') ++state;
    if (*state == 'T' || *state == 't' || *state == 'Z' || *state == 'X') return true;
    const unsigned long long stop = 1ULL << (SIGSTOP - 1);
    return ((MaskAfter(buf, "ShdPnd:") | MaskAfter(buf, "SigPnd:")) & stop) != 0;
}

long long MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Calls take(number, context) for each entry of the folder whose name is a
// number (a process of /proc, a task of /proc/PID/task), reading the folder
// with the system call alone: it allocates nothing, as the keeper needs.
// False when the folder cannot be read.
bool ForEachNumberedEntry(const char* folder, void (*take)(long, void*), void* context) {
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    alignas(8) char entries[8192];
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
            long number = 0;
            const char* c = e->name;
            if (*c < '0' || *c > '9') continue;
            for (; *c >= '0' && *c <= '9'; ++c) number = number * 10 + (*c - '0');
            take(number, context);
        }
    }
    ::close(dir);
    return true;
}

// ---- a process's children -------------------------------------------------------

std::atomic<bool> g_filesIgnored{false};

// Whether the kernel lists each task's children (/proc/PID/task/TID/children,
// which a kernel may be built without). Known once a look has told for sure.
bool ChildrenListed() {
    if (g_filesIgnored.load(std::memory_order_relaxed)) return false;
    static std::atomic<int> listed{-1};
    const int known = listed.load(std::memory_order_relaxed);
    if (known >= 0) return known == 1;
    const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        listed.store(1, std::memory_order_relaxed);
        return true;
    }
    // Any other failure (no descriptor left) tells nothing: the processes'
    // own stat is read this time.
    if (errno == ENOENT) listed.store(0, std::memory_order_relaxed);
    return false;
}

// The children of every task of `pid`, from the tasks' children files.
void ForEachListedChild(pid_t pid, void (*take)(pid_t, void*), void* context) {
    struct Walk {
        pid_t pid;
        void (*take)(pid_t, void*);
        void* context;
    } walk{pid, take, context};
    char path[64];
    ProcPath(path, pid, "/task");
    ForEachNumberedEntry(
        path,
        [](long tid, void* w) {
            const Walk& walk = *static_cast<const Walk*>(w);
            char children[96];
            ProcPath(children, walk.pid, "/task/");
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
            ForEachNumberIn(children, walk.take, walk.context);
        },
        &walk);
}

// ---- the machine's processes by their parents ------------------------------------
// Where the kernel lists no children, a walk reads every process's parent
// once and finds each process's children here. A machine with more processes
// than the table holds has the rest found in a later walk (the callers walk
// again until nothing is left).
constexpr int kTableCapacity = 65536;
constexpr int kTableHeadBits = 17;
pid_t g_tableProcess[kTableCapacity];
pid_t g_tableParent[kTableCapacity];
int g_tableNext[kTableCapacity];   // the next entry of a parent of the same hash; -1 for none
int g_tableHead[1 << kTableHeadBits];   // by the parent's hash: its first entry + 1; 0 for none
int g_tableCount = 0;

unsigned TableHead(pid_t parent) { return (static_cast<unsigned>(parent) * 2654435761U) >> (32 - kTableHeadBits); }

bool ReadTable() {
    for (int& head : g_tableHead) head = 0;
    g_tableCount = 0;
    return Platform::detail::ForEachProcess(
        [](pid_t process, pid_t parent, void*) {
            if (g_tableCount >= kTableCapacity || parent <= 0) return;
            const int at = g_tableCount++;
            g_tableProcess[at] = process;
            g_tableParent[at] = parent;
            int& head = g_tableHead[TableHead(parent)];
            g_tableNext[at] = head - 1;
            head = at + 1;
        },
        nullptr);
}

void ForEachChildInTable(pid_t pid, void (*take)(pid_t, void*), void* context) {
    for (int at = g_tableHead[TableHead(pid)] - 1; at >= 0; at = g_tableNext[at])
        if (g_tableParent[at] == pid) take(g_tableProcess[at], context);
}

// One walk down the trees of the processes in g_queue: take(child, context)
// for each child of each process in the queue; a child that `take` enqueues
// is walked in its turn.
void WalkQueue(void (*take)(pid_t, void*), void* context) {
    const bool byTable = !ChildrenListed() && ReadTable();
    for (int i = 0; i < g_queueCount; ++i) {
        if (byTable) ForEachChildInTable(g_queue[i], take, context);
        else ForEachListedChild(g_queue[i], take, context);
    }
}
}   // namespace

ssize_t Platform::detail::ReadSmall(const char* path, char* buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n;
    do n = ::read(fd, buf, size - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) return -1;
    buf[n] = '\0';
    return n;
}

void Platform::detail::SetChildrenFilesIgnored(bool on) { g_filesIgnored.store(on, std::memory_order_relaxed); }

void Platform::detail::ForEachProcessBelow(const pid_t* roots, int count, void (*take)(pid_t, void*), void* context) {
    struct Below {
        void (*take)(pid_t, void*);
        void* context;
    } below{take, context};
    g_queueCount = 0;
    for (int i = 0; i < count; ++i) Enqueue(roots[i]);
    WalkQueue(
        [](pid_t child, void* b) {
            const Below& below = *static_cast<const Below*>(b);
            below.take(child, below.context);
            Enqueue(child);
        },
        &below);
}

bool Platform::detail::ForEachProcess(void (*take)(pid_t, pid_t, void*), void* context) {
    struct Scan {
        void (*take)(pid_t, pid_t, void*);
        void* context;
    } scan{take, context};
    return ForEachNumberedEntry(
        "/proc",
        [](long pid, void* s) {
            const Scan& scan = *static_cast<const Scan*>(s);
            const long long parent = StatField(static_cast<pid_t>(pid), 1);
            // Gone meanwhile.
            if (parent < 0) return;
            scan.take(static_cast<pid_t>(pid), static_cast<pid_t>(parent), scan.context);
        },
        &scan);
}

char Platform::detail::ProcessStateOf(pid_t pid) {
    char state = 0;
    if (StatField(pid, 0, &state) < 0) return 0;
    return state;
}

pid_t Platform::detail::SessionOf(pid_t pid) { return static_cast<pid_t>(StatField(pid, 3)); }

pid_t Platform::detail::ParentOf(pid_t pid) { return static_cast<pid_t>(StatField(pid, 1)); }

unsigned long long Platform::detail::StartTimeOf(pid_t pid) {
    const long long value = StatField(pid, 19);
    return value < 0 ? 0 : static_cast<unsigned long long>(value);
}

void Platform::detail::StopAndKillTrees(const pid_t* roots, int count, bool includeRoots) {
    g_foundCount = 0;
    for (pid_t& slot : g_set) slot = 0;
    // Passes walk the trees, stopping every process not seen before, until
    // one finds nothing new and every process found has stopped or has the
    // stop waiting (it begins no fork any more): a process that was forking
    // when it was stopped may still add a child, which the next pass finds.
    // A process stuck in the kernel does not hold the end for long: after a
    // second what is found is killed as it is.
    const long long giveUpAt = MonotonicMs() + 1000;
    for (;;) {
        Pass pass;
        g_queueCount = 0;
        for (int i = 0; i < count; ++i) {
            if (includeRoots && AddFound(roots[i])) {
                ::kill(roots[i], SIGSTOP);
                ++pass.added;
            }
            Enqueue(roots[i]);
        }
        WalkQueue(TakeChild, &pass);
        bool settled = pass.added == 0;
        for (int i = 0; i < g_foundCount; ++i) {
            if (Stopping(g_found[i])) continue;
            // Not stopped yet, or let go on by another process of the tree.
            ::kill(g_found[i], SIGSTOP);
            settled = false;
        }
        if (settled || g_foundCount >= kCapacity || MonotonicMs() >= giveUpAt) break;
        if (pass.added == 0) {
            const timespec pause{0, 1000000L};
            ::nanosleep(&pause, nullptr);
        }
    }
    for (int i = 0; i < g_foundCount; ++i) ::kill(g_found[i], SIGKILL);
}

long Platform::detail::TasksOfUser(uid_t uid) {
    struct Count {
        uid_t uid;
        long tasks;
    } count{uid, 0};
    const bool read = ForEachNumberedEntry(
        "/proc",
        [](long pid, void* c) {
            Count& count = *static_cast<Count*>(c);
            char path[64];
            ProcPath(path, pid, "/status");
            char buf[2048];
            if (ReadSmall(path, buf, sizeof buf) <= 0) return;
            // "Uid:\tREAL\tEFFECTIVE..." and "Threads:\tN".
            auto after = [&](const char* key) -> const char* {
                for (const char* p = buf; *p; ++p) {
                    if (p != buf && p[-1] != '\n') continue;
                    const char* k = key;
                    const char* q = p;
                    while (*k && *q == *k) ++k, ++q;
                    if (!*k) {
                        while (*q == '\t' || *q == ' ') ++q;
                        return q;
                    }
                }
                return nullptr;
            };
            const char* real = after("Uid:");
            if (!real) return;
            unsigned long owner = 0;
            for (; *real >= '0' && *real <= '9'; ++real) owner = owner * 10 + static_cast<unsigned long>(*real - '0');
            if (owner != count.uid) return;
            const char* threads = after("Threads:");
            long n = 0;
            if (threads)
                for (; *threads >= '0' && *threads <= '9'; ++threads) n = n * 10 + (*threads - '0');
            count.tasks += n > 0 ? n : 1;
        },
        &count);
    return read ? count.tasks : -1;
}
