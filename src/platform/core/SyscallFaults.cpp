#include "platform/core/SyscallFaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace Sys {

namespace {

// What a failing call is matched against. Filled without allocating, so that
// a forked copy of a test may run the switch.
struct Subject {
    const char* text = nullptr;
    char link[512] = {};
    int flags = -1;   // an open's flags; -1 for other calls
};

Subject Path(const char* path) {
    Subject s;
    s.text = path;
    return s;
}

// The path behind a descriptor ("pipe:[n]" for a pipe).
Subject Fd(int fd) {
    Subject s;
    char name[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    for (unsigned v = fd < 0 ? 0u : static_cast<unsigned>(fd); n == 0 || v != 0; v /= 10)
        digits[n++] = char('0' + v % 10);
    std::size_t at = std::strlen(name);
    while (n > 0) name[at++] = digits[--n];
    name[at] = '\0';
    const int saved = errno;
    const ssize_t got = ::readlink(name, s.link, sizeof s.link - 1);
    errno = saved;
    if (got > 0) {
        s.link[got] = '\0';
        s.text = s.link;
    }
    return s;
}

// A name in the folder open at dir: the folder's path, "/" and the name (the
// name alone when it is absolute or taken from the working folder).
Subject At(int dir, const char* name) {
    if (dir == AT_FDCWD || !name || name[0] == '/') return Path(name);
    Subject s = Fd(dir);
    if (!s.text) return Path(name);
    std::size_t at = std::strlen(s.link);
    if (at + 1 < sizeof s.link) s.link[at++] = '/';
    for (const char* n = name; *n && at + 1 < sizeof s.link;) s.link[at++] = *n++;
    s.link[at] = '\0';
    return s;
}

Subject Nothing() { return Subject(); }

// An open: its path (or the name in the folder open at dir) and its flags.
Subject Opened(const char* path, int flags) {
    Subject s = Path(path);
    s.flags = flags;
    return s;
}

Subject At(int dir, const char* name, int flags) {
    Subject s = At(dir, name);
    s.flags = flags;
    return s;
}

struct State {
    std::atomic<int> error{0};
    std::atomic<int> after{0};
    std::atomic<int> times{0};
    std::atomic<int> failures{0};
    int flags = 0;
    char subject[512] = {};
};

State g_states[static_cast<int>(Call::Count)];
// The process that set the faults. In any other process (a forked copy of a
// test) the switch only reads: a call there fails when its subject matches,
// no calls are left to let through and failures are left, and nothing is
// counted.
std::atomic<pid_t> g_owner{0};

bool Contains(const char* text, const char* pattern) {
    for (const char* t = text; *t; ++t) {
        const char* a = t;
        const char* b = pattern;
        while (*a && *b && *a == *b) ++a, ++b;
        if (!*b) return true;
    }
    return false;
}

// Whether this call fails: its subject matches, the calls to let through are
// used up, and failures are left.
bool Hit(Call call, const Subject& subject) {
    State& s = g_states[static_cast<int>(call)];
    if (s.subject[0] && !(subject.text && Contains(subject.text, s.subject))) return false;
    if (s.flags != 0 && (subject.flags == -1 || (subject.flags & s.flags) != s.flags)) return false;
    if (::getpid() != g_owner.load()) return s.after.load() <= 0 && s.times.load() != 0;
    if (s.after.fetch_sub(1) > 0) return false;
    s.after.store(0);
    int left = s.times.load();
    while (left != 0) {
        if (left < 0 || s.times.compare_exchange_weak(left, left - 1)) break;
    }
    if (left == 0) return false;
    s.failures.fetch_add(1);
    return true;
}

// What a failing call returns, as the real call would: posix_spawn its error
// number, the others -1 or null (with errno).
template <Call C, class R>
R FailValue(int error) {
    if constexpr (C == Call::posix_spawn) return error;
    else if constexpr (std::is_pointer_v<R>) return nullptr;
    else return static_cast<R>(-1);
}

#define VOSTRANE_SYSCALL_FAULTY(name, result, params, args, subject)     \
    result Faulty_##name params {                                        \
        if (Hit(Call::name, subject)) {                                  \
            errno = g_states[static_cast<int>(Call::name)].error.load(); \
            return FailValue<Call::name, result>(errno);                 \
        }                                                                \
        return real.name args;                                           \
    }
VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_FAULTY)
#undef VOSTRANE_SYSCALL_FAULTY

}   // namespace

void Fail(Call call, const Fault& fault) {
    g_owner = ::getpid();
    State& s = g_states[static_cast<int>(call)];
    std::strncpy(s.subject, fault.subject.c_str(), sizeof s.subject - 1);
    s.error = fault.error;
    s.flags = fault.flags;
    s.after = fault.after;
    s.times = fault.times;
    s.failures = 0;
    switch (call) {
#define VOSTRANE_SYSCALL_ARM(name, result, params, args, subject) \
    case Call::name:                                              \
        table.name = &Faulty_##name;                              \
        break;
        VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_ARM)
#undef VOSTRANE_SYSCALL_ARM
        case Call::Count:
            break;
    }
}

std::string UnnamedIn(const std::string& folder) {
    std::string f = std::filesystem::path(folder).lexically_normal().string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return (f == "/" ? std::string() : f) + "/#";
}

int Failures(Call call) { return g_states[static_cast<int>(call)].failures.load(); }

void ResetFaults() {
    table = real;
    for (State& s : g_states) {
        s.subject[0] = '\0';
        s.flags = 0;
        s.error = s.after = s.times = s.failures = 0;
    }
}

}   // namespace Sys
