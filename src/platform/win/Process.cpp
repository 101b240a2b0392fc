// Windows child-process and pipe calls carried out with posix_spawn, a keeper
// program per run and POSIX pipes (see Process.h for the mapping).
#include "platform/win/Process.h"
#include "platform/win/KeeperCheck.h"
#include "platform/win/HandleTable.h"
#include "platform/win/RunKeeper.h"
#include "platform/win/ProcessTree.h"
#include "platform/core/Syscalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform::detail {
namespace {

std::mutex g_tableMutex;
std::map<std::uintptr_t, std::shared_ptr<HandleObject>> g_table;
// Handle numbers count up in steps of four, never 0 nor -1, never reused.
std::uintptr_t g_nextHandle = 0x1000;
thread_local DWORD t_lastError = 0;

}   // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_table[id] = std::move(object);
    return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == g_table.end() ? nullptr : it->second;
}

void SetLastError(DWORD code) { t_lastError = code; }

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

}   // namespace Platform::detail

using namespace Platform::detail;

namespace {

// ---- standard handles -----------------------------------------------------------

class StdHandle : public HandleObject {
public:
    explicit StdHandle(int fd) : fd_(fd) {}
    bool Permanent() const override { return true; }
    int ChildDescriptor() const override { return fd_; }

private:
    int fd_;
};

HANDLE StandardHandle(int fd) {
    static HANDLE handles[3] = {AddHandle(std::make_shared<StdHandle>(0)), AddHandle(std::make_shared<StdHandle>(1)),
                                AddHandle(std::make_shared<StdHandle>(2))};
    return handles[fd];
}

// ---- descriptors handed to a child ------------------------------------------------

// A descriptor the program only holds for a child to inherit as one of its
// standard handles: a file made to be a child's output, or a pipe's read end.
class InheritedDescriptor : public HandleObject {
public:
    explicit InheritedDescriptor(int fd) : fd_(fd) {}
    ~InheritedDescriptor() override { Close(); }
    void Close() override {
        if (fd_ >= 0) Sys::close(fd_);
        fd_ = -1;
    }
    int ChildDescriptor() const override { return fd_; }

private:
    int fd_;
};

// ---- pipes ------------------------------------------------------------------------

// The write end. Bytes given to WriteFile wait in `pending` until the writer
// thread (one at a time, started when bytes arrive) has put them into the
// pipe; the thread ends when nothing waits, closing the descriptor when the
// handle was closed meanwhile.
struct PipeWriterState {
    std::mutex mutex;
    int fd = -1;
    std::string pending;
    bool writerRunning = false;
    bool closeWhenWritten = false;
    bool broken = false;   // the reader has gone: later writes fail
};

void RunPipeWriter(std::shared_ptr<PipeWriterState> state) {
    // A reader that has gone makes write fail with EPIPE; the signal that
    // comes with it is blocked here and taken back, so it cannot end the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (;;) {
        std::string chunk;
        int fd;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->pending.empty() || state->broken) {
                state->pending.clear();
                state->writerRunning = false;
                if (state->closeWhenWritten && state->fd >= 0) {
                    Sys::close(state->fd);
                    state->fd = -1;
                }
                return;
            }
            chunk.swap(state->pending);
            fd = state->fd;
        }
        size_t done = 0;
        while (done < chunk.size()) {
            ssize_t n = Sys::write(fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (errno == EPIPE) {
                    timespec zero{};
                    sigtimedwait(&pipeSignal, nullptr, &zero);
                }
                std::lock_guard<std::mutex> lock(state->mutex);
                state->broken = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
}

class PipeWriteEnd : public HandleObject {
public:
    explicit PipeWriteEnd(int fd) : state_(std::make_shared<PipeWriterState>()) { state_->fd = fd; }
    ~PipeWriteEnd() override { Close(); }
    void Close() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->writerRunning) {
            state_->closeWhenWritten = true;
        } else if (state_->fd >= 0) {
            Sys::close(state_->fd);
            state_->fd = -1;
        }
    }
    int ChildDescriptor() const override { return state_->fd; }
    bool Write(const void* data, size_t count) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->broken || state_->fd < 0) {
            SetLastError(ERROR_BROKEN_PIPE);
            return false;
        }
        if (count == 0) return true;
        state_->pending.append(static_cast<const char*>(data), count);
        if (!state_->writerRunning) {
            state_->writerRunning = true;
            try {
                std::thread(RunPipeWriter, state_).detach();
            } catch (...) {
                state_->writerRunning = false;
                state_->pending.resize(state_->pending.size() - count);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
        }
        return true;
    }

private:
    std::shared_ptr<PipeWriterState> state_;
};

// ---- processes --------------------------------------------------------------------

struct ProcessState {
    std::mutex mutex;
    std::condition_variable released;   // told when `reaped` becomes true
    std::condition_variable asked;   // told when the run is asked to end
    pid_t pid = -1;   // the program started
    pid_t keeper = -1;   // the run's keeper: leads its session, adopts its orphans
    bool ended = false;   // exitCode holds the final code
    bool reaped = false;   // released: nothing of the run is left, its ids are free
    // The program's end of the keeper's status channel, open until the keeper
    // is collected: while it is open, a run that ends with the program lives.
    int channel = -1;
    DWORD exitCode = STILL_ACTIVE;
    bool endAsked = false;   // TerminateProcess or EndProcessGroup has ended the run
    std::chrono::steady_clock::time_point endAskedAt{};
    // The keeper was killed (by the run, or by the program when it did not
    // answer) before the run ended: the program keeps the run in its place.
    // Its processes whose parents are gone are the program's children then,
    // as the program is a child subreaper too; `members` names them (under
    // g_runsMutex).
    bool kept = false;
    std::vector<pid_t> members;
    // What marks every process of the run, set before the run is among
    // g_runs and kept until it is released: the run's own control group (its
    // folder, and its path as /proc/PID/cgroup shows it), or else its mark
    // (RunKeeper.h); empty and 0 when it has neither.
    std::string groupFolder;
    std::string groupPath;
    unsigned long long mark = 0;
};

// The keepers asked to end their runs that have not been released yet: the
// terminal of such a run is on its way to being free (see Console.cpp).
std::mutex g_endingMutex;
std::vector<pid_t> g_endingKeepers;

void ForgetEnding(pid_t keeper) {
    std::lock_guard<std::mutex> lock(g_endingMutex);
    std::erase(g_endingKeepers, keeper);
}

// ---- runs the program keeps itself ----------------------------------------------
// A run kills its keeper (or stops it, and the program kills it when it does
// not answer): what the keeper had below it comes to the program, which is a
// child subreaper for this. Which of the program's children are a run's, and
// whose, is read from each process itself, never guessed: every process of
// a run is in the run's own control group, or, where the program cannot make
// one, carries the run's mark (RunKeeper.h), both given to the keeper before
// it starts anything and handed down to every process forked below it. A
// child in another session that is no run's (a program the desktop's opener
// started, whose starter has ended) is collected as soon as it ends.

std::mutex g_runsMutex;
// Every run not released yet, in the order of their starts.
std::vector<std::shared_ptr<ProcessState>> g_runs;
// Keepers being started and not yet among g_runs: such a keeper that ends
// is collected by its start.
int g_startsInFlight = 0;

// The whole of a small text file (of /proc or of a control group); empty when
// it cannot be read. Not through the table of calls: the runs' reaping
// threads read these at any moment, and a test's failing open is meant for
// what it tries.
std::string ReadText(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Writes `text` into a file of a control group; whether all of it was taken.
bool WriteText(const std::string& path, const std::string& text) {
    const int fd = Sys::open(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool written = Sys::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    Sys::close(fd);
    return written;
}

// The process's group in the unified hierarchy, as /proc/PID/cgroup shows it
// ("0::PATH"); empty when it has none or is gone.
std::string UnifiedGroupOf(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/cgroup");
    for (size_t at = 0; at < text.size();) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        if (text.compare(at, 3, "0::") == 0) return text.substr(at + 3, eol - at - 3);
        at = eol + 1;
    }
    return std::string();
}

// The process's hard limit of RLIMIT_RTTIME, where a run's mark is; 0 when
// it is unlimited or the process is gone.
unsigned long long MarkOf(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/limits");
    const size_t line = text.find("Max realtime timeout");
    if (line == std::string::npos) return 0;
    // NAME  SOFT  HARD  UNITS
    const char* p = text.c_str() + line + std::strlen("Max realtime timeout");
    for (int field = 0; field < 2; ++field) {
        while (*p == ' ') ++p;
        if (field == 0)
            while (*p && *p != ' ' && *p != '\n') ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    return std::strtoull(p, nullptr, 10);
}

// The folder of the program's own group in the unified hierarchy and its
// path there; both empty when there is no such hierarchy.
struct GroupPlace {
    std::string folder;
    std::string path;
};

GroupPlace OwnGroup() {
    GroupPlace place;
    const std::string path = UnifiedGroupOf(::getpid());
    if (path.empty() || path[0] != '/') return place;
    const std::string mounts = ReadText("/proc/self/mountinfo");
    for (size_t at = 0; at < mounts.size();) {
        size_t eol = mounts.find('\n', at);
        if (eol == std::string::npos) eol = mounts.size();
        const std::string line = mounts.substr(at, eol - at);
        at = eol + 1;
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE SUPEROPTIONS
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
        std::vector<std::string> fields;
        for (size_t f = 0; f < line.size() && fields.size() < 5;) {
            size_t blank = line.find(' ', f);
            if (blank == std::string::npos) blank = line.size();
            fields.push_back(line.substr(f, blank - f));
            f = blank + 1;
        }
        if (fields.size() < 5) continue;
        const std::string& root = fields[3];
        // The group's path below the mount's own root.
        std::string rest = path;
        if (root != "/") {
            if (path.compare(0, root.size(), root) != 0 || (path.size() > root.size() && path[root.size()] != '/'))
                continue;
            rest = path.substr(root.size());
        }
        place.folder = fields[4] + (rest == "/" ? "" : rest);
        place.path = path == "/" ? "" : path;
        return place;
    }
    return place;
}

// The prefix of the names of the runs' groups; the program's id and the
// run's number follow.
constexpr char kGroupPrefix[] = "vostrane-run-";

// Made once: the groups left by earlier sessions that ended without
// removing them (killed) go, once empty; the task controller is handed down
// to the runs' groups where the program's group may do that.
void PrepareGroupPlace(const GroupPlace& place) {
    if (DIR* dir = Sys::opendir(place.folder.c_str())) {
        const std::string prefix = kGroupPrefix;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const long owner = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            // Only those of a program that has ended.
            if (owner <= 0 || owner == ::getpid()) continue;
            if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
            Sys::rmdir((place.folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    const std::string offered = ReadText(place.folder + "/cgroup.controllers");
    const std::string handed = ReadText(place.folder + "/cgroup.subtree_control");
    auto holds = [](const std::string& list, const char* word) {
        const std::string w = word;
        for (size_t at = 0; (at = list.find(w, at)) != std::string::npos; at += w.size())
            if ((at == 0 || list[at - 1] == ' ') &&
                (at + w.size() == list.size() || list[at + w.size()] == ' ' || list[at + w.size()] == '\n'))
                return true;
        return false;
    };
    if (holds(offered, "pids") && !holds(handed, "pids")) WriteText(place.folder + "/cgroup.subtree_control", "+pids");
}

// A control group of the run's own below the program's, made for one start;
// empty folder when the system does not let the program make one.
GroupPlace MakeRunGroup() {
    static std::mutex mutex;
    static bool looked = false;
    static GroupPlace own;
    static unsigned serial = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (!looked) {
        looked = true;
        own = OwnGroup();
        if (!own.folder.empty()) PrepareGroupPlace(own);
    }
    GroupPlace run;
    if (own.folder.empty()) return run;
    const std::string name = kGroupPrefix + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    if (Sys::mkdir((own.folder + "/" + name).c_str(), 0755) != 0) return run;
    run.folder = own.folder + "/" + name;
    run.path = own.path + "/" + name;
    return run;
}

// Removes a run's group once its last process has gone (the system may
// take a moment to see the last one out).
void RemoveRunGroup(const std::string& folder) {
    if (folder.empty()) return;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Sys::rmdir(folder.c_str()) == 0 || errno == ENOENT) return;
        if (errno != EBUSY) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The run's mark for a start: a number no process of the program or of
// another run carries; 0 when the program's own hard limit leaves no room
// for one.
unsigned long long NextMark() {
    static std::atomic<unsigned> serial{0};
    struct rlimit own {};
    if (::getrlimit(RLIMIT_RTTIME, &own) != 0) return 0;
    const unsigned long long mark =
        (1ULL << 62) + (static_cast<unsigned long long>(::getpid()) << 24) + (++serial & 0xffffffU);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < mark) return 0;
    return mark;
}

// The program's children now: every process whose own stat names the
// program its parent, whichever of the program's threads forked it or was
// given it as an orphan. Not the tasks' children files: a kernel may have
// none, and they miss children while the lists change (ProcessTree.h), which
// here would leave a run's orphan to no run. A process that was the
// program's child before the call and still is is among them.
std::vector<pid_t> ChildrenOfProgram() {
    struct Found {
        pid_t program;
        std::vector<pid_t> children;
    } found{::getpid(), {}};
    ForEachProcess(
        [](pid_t process, pid_t parent, void* f) {
            Found& found = *static_cast<Found*>(f);
            if (parent == found.program) found.children.push_back(process);
        },
        &found);
    return found.children;
}

// Under g_runsMutex: whether the process is a keeper or a kept process of a run.
bool IsRunProcess(pid_t pid) {
    for (const auto& run : g_runs) {
        if (run->keeper == pid) return true;
        if (std::find(run->members.begin(), run->members.end(), pid) != run->members.end()) return true;
    }
    return false;
}

// Under g_runsMutex: the run the process belongs to by its group or its
// mark; null for none.
ProcessState* RunOfProcess(pid_t pid) {
    std::optional<std::string> group;
    std::optional<unsigned long long> mark;
    for (const auto& run : g_runs) {
        if (!run->groupPath.empty()) {
            if (!group) group = UnifiedGroupOf(pid);
            if (*group == run->groupPath) return run.get();
        } else if (run->mark != 0) {
            if (!mark) mark = MarkOf(pid);
            if (*mark == run->mark) return run.get();
        }
    }
    return nullptr;
}

// Whether the keeper (a child of the program) has ended; it is not collected.
bool KeeperEnded(pid_t keeper) {
    siginfo_t info{};
    return Sys::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == keeper;
}

// Under g_runsMutex: takes into the kept run those of the program's
// children (ChildrenOfProgram, read before the lock was taken) that are its
// processes.
void AdoptOrphans(ProcessState& run, const std::vector<pid_t>& children) {
    // A run's process is never in the program's session: its keeper began
    // a new one, and no process can join another session.
    const pid_t ownSession = ::getsid(0);
    for (pid_t child : children) {
        if (IsRunProcess(child) || SessionOf(child) == ownSession) continue;
        if (RunOfProcess(child) == &run) run.members.push_back(child);
    }
}

// Under g_runsMutex: collects the program's children in other sessions that
// have ended and are no run's (no keeper, no kept process, neither group nor
// mark of a run): programs the desktop's opener started. The program's own
// children in its session are collected by whoever started them. How many it
// collected.
int CollectOthersEnded(const std::vector<pid_t>& children) {
    if (g_startsInFlight > 0) return 0;
    const pid_t ownSession = ::getsid(0);
    int collected = 0;
    for (pid_t child : children) {
        if (ProcessStateOf(child) != 'Z' || IsRunProcess(child)) continue;
        const pid_t session = SessionOf(child);
        if (session < 0 || session == ownSession || RunOfProcess(child)) continue;
        if (Sys::waitpid(child, nullptr, WNOHANG) == child) ++collected;
    }
    return collected;
}

// The program's collector of what comes to it and is no run's: it wakes when
// a child of the program has ended (without collecting it) and collects
// those that are no run's. A child another part of the program collects
// itself is left to it: the collector looks again a moment later, and less
// often while only such children wait.
void CollectOthers() {
    auto pause = std::chrono::milliseconds(20);
    for (;;) {
        siginfo_t info{};
        // Not through the table of calls: a test's failing wait is meant for the runs.
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
            // No child at all (or an interrupted wait): looked at again later.
            std::this_thread::sleep_for(std::chrono::milliseconds(errno == EINTR ? 1 : 500));
            continue;
        }
        // The child the system names first; the program's other children
        // (every process of the machine read, before the lock is taken: the
        // starts on the interface thread take it too) only when that one is
        // not to be collected here.
        int collected = 0;
        {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            collected = CollectOthersEnded({info.si_pid});
        }
        if (collected == 0) {
            const std::vector<pid_t> children = ChildrenOfProgram();
            std::lock_guard<std::mutex> runs(g_runsMutex);
            collected = CollectOthersEnded(children);
        }
        if (collected > 0) {
            pause = std::chrono::milliseconds(20);
            continue;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(320));
    }
}

void BecomeSubreaper() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        try {
            std::thread(CollectOthers).detach();
        } catch (...) {
            // Without it, the runs' reaping threads collect them as they look.
        }
    });
}

// Records the program's wait status as its exit code, unless one was set.
void RecordEnd(ProcessState& state, int status, bool known) {
    if (!state.ended) {
        if (!known) state.exitCode = 128 + SIGKILL;   // ended unseen, with its keeper
        else if (WIFEXITED(status)) state.exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else state.exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
    }
    state.ended = true;
}

// Kills every process of the run's group (cgroup.kill); whether the system
// took the request (a kernel before 5.14 has no such file: the keeper ends
// the run then).
bool KillGroup(const ProcessState& state) {
    return !state.groupFolder.empty() && WriteText(state.groupFolder + "/cgroup.kill", "1");
}

// Asks the run's keeper to end every process below it and then itself
// (kEndRun through its status channel, and SIGCONT, which a keeper the run
// has stopped cannot refuse); for a kept run, tells the program's thread that
// keeps it. The caller waits for nothing. Under the state's lock. False when
// the run has been released: nothing of it is left.
bool AskKeeperToEnd(ProcessState& state) {
    if (state.reaped) return false;
    if (!state.endAsked) state.endAskedAt = std::chrono::steady_clock::now();
    state.endAsked = true;
    // A run in a group of its own ends whole at once, its keeper with it:
    // whatever it forks meanwhile is killed as it forks. What it leaves
    // comes to the program, which collects it (KeepOrphanedRun).
    KillGroup(state);
    if (!state.kept && state.channel >= 0) {
        const char end = kEndRun;
        // A request that cannot go in at once finds one already waiting there.
        if (Sys::send(state.channel, &end, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 && errno != EAGAIN)
            Sys::kill(state.keeper, SIGKILL);   // a keeper that no longer listens
        // Not through the table of calls: a test's failing kill is meant for the request.
        ::kill(state.keeper, SIGCONT);
    }
    state.asked.notify_all();
    std::lock_guard<std::mutex> lock(g_endingMutex);
    if (std::find(g_endingKeepers.begin(), g_endingKeepers.end(), state.keeper) == g_endingKeepers.end())
        g_endingKeepers.push_back(state.keeper);
    return true;
}

// Ends a run whose keeper no reaping thread waits for (a start that failed):
// the keeper ends what is below it and then itself, and is released here.
// A keeper that did not answer (a program that is no keeper, or a damaged
// one) is killed with whatever it started in its session's first group. The
// keeper's wait status.
int EndUnwatchedRun(pid_t keeper, int channel, bool answered) {
    const char end = kEndRun;
    if (!answered || Sys::send(channel, &end, 1, MSG_NOSIGNAL) != 1) {
        ::kill(-keeper, SIGKILL);
        Sys::kill(keeper, SIGKILL);
    }
    int status = 0;
    while (Sys::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {}
    Sys::close(channel);
    return status;
}

// How long a keeper asked to end may take before the program kills it and
// ends the run itself (a keeper the run keeps stopping).
constexpr auto kKeeperAnswer = std::chrono::seconds(2);

// The release: nothing of the run is left.
void Release(const std::shared_ptr<ProcessState>& state) {
    {
        std::lock_guard<std::mutex> runs(g_runsMutex);
        std::erase(g_runs, state);
    }
    // Nothing of the run is left: its group goes.
    RemoveRunGroup(state->groupFolder);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->reaped = true;
    if (state->channel >= 0) Sys::close(state->channel);
    state->channel = -1;
    ForgetEnding(state->keeper);
    state->released.notify_all();
    WakeProcessWatch();
}

// Keeps a run whose keeper was killed: collects its processes as they end
// (the program's own exit code among them, when the program was one of
// them), takes in their orphans, and ends them all when asked; releases the
// run once none is left.
void KeepOrphanedRun(const std::shared_ptr<ProcessState>& state) {
    for (;;) {
        bool asking = false;
        {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            std::vector<pid_t>& members = state->members;
            for (auto it = members.begin(); it != members.end();) {
                int status = 0;
                const pid_t got = Sys::waitpid(*it, &status, WNOHANG);
                if (got == 0 || (got < 0 && errno == EINTR)) {
                    ++it;
                    continue;
                }
                if (got == *it && *it == state->pid) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    RecordEnd(*state, status, true);
                    WakeProcessWatch();
                }
                it = members.erase(it);
            }
        }
        // Read once the members collected so far are: what they left has
        // come to the program before, and is found.
        const std::vector<pid_t> children = ChildrenOfProgram();
        {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            std::vector<pid_t>& members = state->members;
            AdoptOrphans(*state, children);
            if (members.empty()) break;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                asking = state->endAsked;
            }
            if (asking && KillGroup(*state)) {
                // Killed whole; what is left is collected above.
            } else if (asking) {
                // The program's group at once while its id is the run's (the
                // program not collected), then the rest as the keeper does.
                const bool groupHeld = std::find(members.begin(), members.end(), state->pid) != members.end();
                if (groupHeld) ::kill(-state->pid, SIGSTOP);
                StopAndKillTrees(members.data(), static_cast<int>(members.size()), true);
                if (groupHeld) ::kill(-state->pid, SIGKILL);
            }
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        state->asked.wait_for(lock, std::chrono::milliseconds(asking ? 5 : 100));
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->ended) {
            RecordEnd(*state, 0, false);
            WakeProcessWatch();
        }
    }
    Release(state);
}

// Waits for the run's keeper: reads the program's wait status from it and
// records its code; asked to end, sends the keeper SIGCONT again and again
// (a run may stop it), and kills it when it has not ended in time. Once the
// keeper has ended, collects it: a keeper ends by itself only when nothing
// of the run is left, and the run is released; a keeper that was killed
// leaves the run to the program (KeepOrphanedRun). The keeper is collected under the
// state's lock, so that while the state says it is not collected its id is
// still this run's.
void RunReaper(std::shared_ptr<ProcessState> state, int statusFd) {
    const pid_t keeper = state->keeper;
    const int keeperFd = static_cast<int>(::syscall(SYS_pidfd_open, keeper, 0));
    int status = 0;
    size_t got = 0;
    bool channelOpen = true;
    auto readStatus = [&](int flags) {
        const ssize_t n = Sys::recv(statusFd, reinterpret_cast<char*>(&status) + got, sizeof status - got, flags);
        if (n > 0) {
            got += static_cast<size_t>(n);
            if (got == sizeof status) {
                std::lock_guard<std::mutex> lock(state->mutex);
                RecordEnd(*state, status, true);
                channelOpen = false;
                WakeProcessWatch();
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            channelOpen = false;
        }
    };
    for (;;) {
        bool asking;
        std::chrono::steady_clock::time_point askedAt;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            asking = state->endAsked;
            askedAt = state->endAskedAt;
        }
        pollfd watched[2] = {{channelOpen ? statusFd : -1, POLLIN, 0}, {keeperFd, POLLIN, 0}};
        // Without a descriptor of the keeper, it is looked at now and then.
        const int rc = ::poll(watched, 2, asking ? 20 : (keeperFd < 0 ? 50 : 1000));
        if (rc > 0 && channelOpen && watched[0].revents) readStatus(MSG_DONTWAIT);
        if (KeeperEnded(keeper)) break;
        if (asking) {
            ::kill(keeper, SIGCONT);
            if (std::chrono::steady_clock::now() - askedAt > kKeeperAnswer) ::kill(keeper, SIGKILL);
        }
    }
    if (keeperFd >= 0) Sys::close(keeperFd);
    // What the keeper sent before its end (then the channel reads its end).
    for (int i = 0; channelOpen && i < 4; ++i) readStatus(MSG_DONTWAIT);
    siginfo_t info{};
    Sys::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT);
    const bool endedByItself = info.si_code == CLD_EXITED;
    // The keeper has ended: what it had below it has come to the program.
    const std::vector<pid_t> children = endedByItself ? std::vector<pid_t>() : ChildrenOfProgram();
    bool keep = false;
    {
        std::lock_guard<std::mutex> runs(g_runsMutex);
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!endedByItself) AdoptOrphans(*state, children);
        while (Sys::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {}
        Sys::close(state->channel);
        state->channel = -1;
        keep = !state->members.empty();
        state->kept = keep;
        if (!keep && !state->ended) RecordEnd(*state, 0, false);
    }
    WakeProcessWatch();
    if (keep) KeepOrphanedRun(state);
    else Release(state);
}

class ProcessHandle : public HandleObject {
public:
    explicit ProcessHandle(std::shared_ptr<ProcessState> s) : state(std::move(s)) {}
    std::shared_ptr<ProcessState> state;
};

class ThreadHandle : public HandleObject {
public:
    explicit ThreadHandle(std::shared_ptr<ProcessState> s) : state(std::move(s)) {}
    std::shared_ptr<ProcessState> state;
};

int HandleDescriptor(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE) return -1;
    auto object = FindHandle(h);
    return object ? object->ChildDescriptor() : -1;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return Sys::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Sys::access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// The file to run: a name with a folder as it is (made absolute against the
// program's current folder, as the child changes its own folder first); a
// bare name along PATH (the current folder is not searched).
std::string ResolveProgram(const std::string& name, bool searchPath) {
    if (name.find('/') != std::string::npos || !searchPath) {
        if (!name.empty() && name[0] == '/') return name;
        return CurrentFolder() + "/" + name;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + name;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// What the keeper is started with, all made ready before it starts.
struct ChildSetup {
    int terminalFd = -1;   // the run's terminal, or -1
    int gateFd = -1;   // a held start's gate (StartGate.h), or -1
    int stdFds[3] = {-1, -1, -1};
    const char* keeper = nullptr;
    char* const* keeperArgv = nullptr;
    char* const* envp = nullptr;
};

// A descriptor above 2 (a program started with a standard descriptor closed
// must not have its report pipe land on 0, 1 or 2), close-on-exec.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    Sys::close(fd);
    return moved;
}

// Starts the keeper program by the system's posix_spawn, whose child shares
// the program's memory until its exec: nothing of the program's address
// space is copied, so a start costs the same however much the program holds
// (a fork copies the page tables of the browser engine and of every open
// script). The keeper begins a session of its own, with every signal's
// default handling and none blocked, and holds exactly the descriptors of
// RunKeeper.h: the standard handles on 0 to 2, `reportFd` on 3, `statusFd`
// on 4, the run's terminal, when it has one, on 5 and a held start's gate on
// 6. Its id, or -1 with errno: exec's error, or that of a step before it.
pid_t SpawnKeeper(const ChildSetup& c, int reportFd, int statusFd) {
    const int sources[7] = {c.stdFds[0], c.stdFds[1], c.stdFds[2], reportFd, statusFd, c.terminalFd, c.gateFd};
    const int count = c.gateFd >= 0       ? kKeeperGateFd + 1
                      : c.terminalFd >= 0 ? kKeeperTerminalFd + 1
                                          : kKeeperStatusFd + 1;
    // Each source is copied above every place first, so that placing one
    // cannot overwrite another's source; a copy placed on another number
    // stays open across exec, while the copies themselves close.
    int moved[7] = {-1, -1, -1, -1, -1, -1, -1};
    int error = 0;
    for (int i = 0; i < count && error == 0; ++i)
        if (sources[i] >= 0 && (moved[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, count)) < 0) error = errno;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    const bool haveActions = error == 0 && (error = ::posix_spawn_file_actions_init(&actions)) == 0;
    const bool haveAttributes = error == 0 && (error = ::posix_spawnattr_init(&attributes)) == 0;
    // A place without a source (no terminal before a gate) is closed: the
    // keeper takes what it finds open there for the run's terminal.
    for (int i = 0; i < count && error == 0; ++i)
        error = moved[i] >= 0 ? ::posix_spawn_file_actions_adddup2(&actions, moved[i], i)
                              : ::posix_spawn_file_actions_addclose(&actions, i);
    if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, count);
    if (error == 0) {
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        error = ::posix_spawnattr_setflags(&attributes,
                                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    if (error == 0) error = Sys::posix_spawn(&pid, c.keeper, &actions, &attributes, c.keeperArgv, c.envp);

    if (haveAttributes) ::posix_spawnattr_destroy(&attributes);
    if (haveActions) ::posix_spawn_file_actions_destroy(&actions);
    for (int fd : moved)
        if (fd >= 0) Sys::close(fd);
    errno = error;
    return error == 0 ? pid : -1;
}

// One start of the run's keeper: its two pipes and the keeper. The keeper's
// id, with the report pipe's end in `reportRead` and the status channel's in
// `statusRead`; -1 with errno when the keeper could not be started (nothing
// is left then).
pid_t StartKeeper(const ChildSetup& setup, int& reportRead, int& statusRead) {
    int report[2];
    if (Sys::pipe2(report, O_CLOEXEC) != 0) return -1;
    report[0] = AboveStandard(report[0]);
    report[1] = AboveStandard(report[1]);
    // The status channel: a socket, so that the keeper hears both the
    // program's requests and its end.
    int status[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, status) != 0) {
        const int error = errno;
        Sys::close(report[0]);
        Sys::close(report[1]);
        errno = error;
        return -1;
    }
    status[0] = AboveStandard(status[0]);
    status[1] = AboveStandard(status[1]);

    const pid_t pid = SpawnKeeper(setup, report[1], status[1]);
    const int startError = errno;
    Sys::close(report[1]);
    Sys::close(status[1]);
    if (pid < 0) {
        Sys::close(report[0]);
        Sys::close(status[0]);
        errno = startError;
        return -1;
    }
    reportRead = report[0];
    statusRead = status[0];
    return pid;
}

// How long a keeper may take to start the run and say so. A keeper answers
// within milliseconds, on a busy machine within a second or two.
constexpr auto kKeeperStartAnswer = std::chrono::seconds(5);

// What the keeper says at a start: through the report pipe nothing (it
// closes once the program runs) or the stage that failed and its errno;
// through the status channel its hello.
struct KeeperAnswer {
    int failure[2] = {0, 0};
    size_t got = 0;   // bytes of `failure`
    KeeperHello hello;
    size_t helloGot = 0;
    bool reportClosed = false;
    bool statusClosed = false;
    bool timedOut = false;
    std::atomic<bool> done{false};
};

// Reads the keeper's answer until both are in (or closed), at most until
// `deadline`.
void ReadKeeperAnswer(int reportFd, int statusFd, KeeperAnswer& a, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const bool reportDone = a.reportClosed || a.got == sizeof a.failure;
        const bool statusDone = a.statusClosed || a.helloGot == sizeof a.hello;
        // A failed stage is the whole answer: the keeper's hello may follow or not.
        if ((reportDone && statusDone) || a.got == sizeof a.failure) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            a.timedOut = true;
            break;
        }
        pollfd watched[2] = {{reportDone ? -1 : reportFd, POLLIN, 0}, {statusDone ? -1 : statusFd, POLLIN, 0}};
        const int rc = ::poll(watched, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (rc <= 0) continue;
        if (watched[0].revents) {
            const ssize_t n = Sys::read(reportFd, reinterpret_cast<char*>(a.failure) + a.got, sizeof a.failure - a.got);
            if (n > 0) a.got += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR) a.reportClosed = true;
        }
        if (watched[1].revents) {
            const ssize_t n =
                Sys::read(statusFd, reinterpret_cast<char*>(&a.hello) + a.helloGot, sizeof a.hello - a.helloGot);
            if (n > 0) a.helloGot += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR) a.statusClosed = true;
        }
    }
    a.done = true;
}

// Waits for the keeper's answer on a thread of its own, so that a keeper
// that never answers holds no window: after a second the caller's event loop
// runs meanwhile (WaitAnswering). At most kKeeperStartAnswer.
void AwaitKeeperAnswer(int reportFd, int statusFd, KeeperAnswer& a) {
    const auto deadline = std::chrono::steady_clock::now() + kKeeperStartAnswer;
    std::thread reader;
    try {
        reader = std::thread([&] { ReadKeeperAnswer(reportFd, statusFd, a, deadline); });
    } catch (...) {
        ReadKeeperAnswer(reportFd, statusFd, a, deadline);
        return;
    }
    // A keeper answers at once: only one that keeps the start waiting lets
    // the window's other events run meanwhile (a start that returns within
    // that second runs nothing else in between, as other starts do).
    WaitAnswering([&] { return a.done.load(); }, kKeeperStartAnswer + std::chrono::seconds(2),
                  std::chrono::milliseconds(1000));
    reader.join();
}

// What is said of a keeper that could not be run: the system's reason.
std::string CannotRun(int error) {
    char buf[256];
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return "cannot be run (" + std::string(text) + ")";
}

// What is said of a keeper that ended without starting the run.
std::string EndedWithoutAWord(int status) {
    if (WIFSIGNALED(status)) return "ended without starting the run (signal " + std::to_string(WTERMSIG(status)) + ")";
    return "ended without starting the run (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
}
}   // namespace

// The keeper program beside the executable. When it is missing (or removed
// since the program started) its start fails like that of a missing program.
// Never destroyed: the program's end at the loss of its display runs the
// exit's steps (stopping the database server) after static objects are gone.
const std::string& Platform::detail::KeeperProgram() {
    static const std::string& path = *new std::string([] {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return std::string(kKeeperName);
        const std::string exe(buf, static_cast<size_t>(n));
        return exe.substr(0, exe.rfind('/') + 1) + kKeeperName;
    }());
    return path;
}

DWORD GetLastError() { return t_lastError; }

bool CloseHandle(HANDLE handle) {
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == g_table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (it->second->Permanent()) return true;
        object = std::move(it->second);
        g_table.erase(it);
    }
    object->Close();
    return true;
}

HANDLE GetStdHandle(DWORD which) {
    switch (which) {
        case STD_INPUT_HANDLE: {
            HANDLE console = ConsoleInputHandle();
            return console ? console : StandardHandle(0);
        }
        case STD_OUTPUT_HANDLE:
            return StandardHandle(1);
        case STD_ERROR_HANDLE:
            return StandardHandle(2);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
}

bool CreatePipe(HANDLE* readPipe, HANDLE* writePipe, const SECURITY_ATTRIBUTES*, DWORD) {
    if (!readPipe || !writePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int fds[2];
    if (Sys::pipe2(fds, O_CLOEXEC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    *readPipe = AddHandle(std::make_shared<InheritedDescriptor>(AboveStandard(fds[0])));
    *writePipe = AddHandle(std::make_shared<PipeWriteEnd>(AboveStandard(fds[1])));
    return true;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void*) {
    if (written) *written = 0;
    auto pipe = Find<PipeWriteEnd>(file);
    if (!pipe) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (count > 0 && !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!pipe->Write(buffer, count)) return false;
    if (written) *written = count;
    return true;
}

bool CreateProcessA(const char* applicationName, const std::string& commandLine, const SECURITY_ATTRIBUTES*,
                    const SECURITY_ATTRIBUTES*, bool, DWORD creationFlags, const void* environment,
                    const char* currentDirectory, STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation,
                    HANDLE startGate) {
    if (!startupInfo || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *processInformation = PROCESS_INFORMATION{};
    // A held start (StartGate.h): the gate's read end, -1 for none.
    const int gateFd = StartGateDescriptor(startGate);

    // Program and arguments.
    std::vector<std::string> args = Platform::SplitCommandLine(commandLine);
    std::string program;
    if (applicationName && *applicationName) {
        program = ResolveProgram(applicationName, false);
        if (args.empty()) args.emplace_back();
        if (args[0].empty()) args[0] = applicationName;
    } else {
        if (args.empty() || args[0].empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        program = ResolveProgram(args[0], true);
        if (program.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment block given (NAME=VALUE entries, each ended by a NUL,
    // the block by one more), or else the program's own.
    std::vector<std::string> envStore;
    if (environment)
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1)
            envStore.emplace_back(p);
    else
        for (char** e = environ; e && *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Standard handles.
    int nullFd = Sys::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    int stdFds[3];
    const bool newConsole = (creationFlags & CREATE_NEW_CONSOLE) != 0;
    if (startupInfo->dwFlags & STARTF_USESTDHANDLES) {
        stdFds[0] = HandleDescriptor(startupInfo->hStdInput);
        stdFds[1] = HandleDescriptor(startupInfo->hStdOutput);
        stdFds[2] = HandleDescriptor(startupInfo->hStdError);
    } else if (newConsole) {
        stdFds[0] = stdFds[1] = stdFds[2] = -1;
    } else {
        stdFds[0] = 0;
        stdFds[1] = 1;
        stdFds[2] = 2;
    }
    for (int& fd : stdFds)
        if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) fd = nullFd;   // none, or a standard descriptor the program lacks

    // A held program cannot report a failed exec before the start returns:
    // one that cannot be run is refused here, as its exec would refuse it.
    if (gateFd >= 0 && !IsExecutableFile(program)) {
        Sys::close(nullFd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }

    const std::string folder = currentDirectory && *currentDirectory ? currentDirectory : "";
    const int terminalFd = newConsole ? -1 : ClaimConsoleTerminal();
    if (terminalFd == -2) {
        // The chosen buffer's terminal serves a running child: a second one
        // could not read from it.
        Sys::close(nullFd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    // A server started hidden in a console of its own outlasts the program,
    // as on Windows; every other run ends with it. The keeper enters the
    // folder and takes the terminal itself, so that each failure is told by
    // its stage.
    const bool endsWithProgram = !newConsole;
    std::vector<char*> keeperArgv{const_cast<char*>(kKeeperName),
                                  const_cast<char*>(endsWithProgram ? kEndsWithProgram : kOutlivesProgram),
                                  const_cast<char*>(folder.c_str())};
    if (gateFd >= 0) keeperArgv.push_back(const_cast<char*>(kKeeperGateOption));
    // Every process of the run is known by its own control group where the
    // system lets the program make one, else by the run's mark.
    const GroupPlace group = MakeRunGroup();
    const unsigned long long mark = NextMark();
    const std::string markText = std::to_string(mark);
    if (!group.folder.empty()) {
        keeperArgv.push_back(const_cast<char*>(kKeeperGroupOption));
        keeperArgv.push_back(const_cast<char*>(group.folder.c_str()));
    }
    if (mark != 0) {
        keeperArgv.push_back(const_cast<char*>(kKeeperMarkOption));
        keeperArgv.push_back(const_cast<char*>(markText.c_str()));
    }
    keeperArgv.push_back(program.data());
    keeperArgv.insert(keeperArgv.end(), argv.begin(), argv.end());
    ChildSetup setup;
    setup.terminalFd = terminalFd;
    setup.gateFd = gateFd;
    for (int i = 0; i < 3; ++i) setup.stdFds[i] = stdFds[i];
    setup.keeper = KeeperProgram().c_str();
    setup.keeperArgv = keeperArgv.data();
    setup.envp = envp.data();

    int reportRead = -1;
    int statusRead = -1;
    // What a run whose keeper is killed leaves comes to the program.
    BecomeSubreaper();
    // A keeper that ends before it is among the runs is collected here.
    struct StartInFlight {
        StartInFlight() {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            ++g_startsInFlight;
        }
        ~StartInFlight() {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            --g_startsInFlight;
        }
    } inFlight;
    const pid_t pid = StartKeeper(setup, reportRead, statusRead);
    const int startError = errno;
    Sys::close(nullFd);
    if (pid < 0) {
        RemoveRunGroup(group.folder);
        // The keeper is there (else the start's error box says so) but the
        // system cannot run it: a damaged file, another program in its place.
        const bool systemShort = startError == EAGAIN || startError == ENOMEM || startError == EMFILE ||
                                 startError == ENFILE || startError == EINTR;
        NoteKeeperFailure(systemShort ? std::string() : CannotRun(startError));
        SetLastError(ErrorFromErrno(startError));
        return false;
    }
    // The keeper says whether the program runs, and which process it is.
    KeeperAnswer answer;
    AwaitKeeperAnswer(reportRead, statusRead, answer);
    Sys::close(reportRead);
    const pid_t started = answer.helloGot == sizeof answer.hello ? answer.hello.program : -1;
    if (answer.got > 0 || answer.timedOut || started <= 0) {
        // Whatever it had started ends with it.
        const bool answered = !answer.timedOut;
        const int status = EndUnwatchedRun(pid, statusRead, answered);
        RemoveRunGroup(group.folder);
        DWORD code = ERROR_GEN_FAILURE;
        if (answer.got == sizeof answer.failure) {
            // The keeper did its part: the program could not be run.
            NoteKeeperFailure(std::string());
            code = answer.failure[0] == kStageFolder ? ERROR_DIRECTORY : ErrorFromErrno(answer.failure[1]);
        } else if (answer.timedOut) {
            NoteKeeperFailure("did not answer within " +
                              std::to_string(std::chrono::seconds(kKeeperStartAnswer).count()) + " seconds");
        } else {
            NoteKeeperFailure(EndedWithoutAWord(status));
        }
        SetLastError(code);
        return false;
    }
    NoteKeeperFailure(std::string());

    auto state = std::make_shared<ProcessState>();
    state->pid = started;
    state->keeper = pid;
    state->channel = statusRead;
    if (answer.hello.inGroup) {
        state->groupFolder = group.folder;
        state->groupPath = group.path;
    } else {
        RemoveRunGroup(group.folder);
    }
    state->mark = mark;
    {
        std::lock_guard<std::mutex> runs(g_runsMutex);
        g_runs.push_back(state);
    }
    try {
        std::thread(RunReaper, state, statusRead).detach();
    } catch (...) {
        // No thread to wait for it: end it rather than leave it unreaped.
        {
            std::lock_guard<std::mutex> runs(g_runsMutex);
            std::erase(g_runs, state);
        }
        KillGroup(*state);
        EndUnwatchedRun(pid, statusRead, true);
        RemoveRunGroup(state->groupFolder);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    processInformation->hProcess = AddHandle(std::make_shared<ProcessHandle>(state));
    processInformation->hThread = AddHandle(std::make_shared<ThreadHandle>(state));
    processInformation->dwProcessId = static_cast<DWORD>(started);
    processInformation->dwThreadId = static_cast<DWORD>(started);
    return true;
}

HANDLE Platform::CreateOutputFile(const std::string& path) {
    const int fd = Sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    return AddHandle(std::make_shared<InheritedDescriptor>(AboveStandard(fd)));
}

bool GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    auto handle = Find<ProcessHandle>(process);
    if (!handle || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> lock(handle->state->mutex);
    *exitCode = handle->state->ended ? handle->state->exitCode : STILL_ACTIVE;
    return true;
}

// The state behind a process handle; null (and the last error set) for
// anything else.
std::shared_ptr<ProcessState> StateOf(HANDLE process) {
    auto handle = Find<ProcessHandle>(process);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return handle->state;
}

bool TerminateProcess(HANDLE process, unsigned exitCode) {
    auto held = StateOf(process);
    if (!held) return false;
    ProcessState& state = *held;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ended || state.reaped) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Everything the program started, wherever it went, is below the keeper,
    // which is not collected before the state says so; or the program keeps
    // the run itself.
    if (!state.kept && Sys::kill(state.keeper, 0) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    AskKeeperToEnd(state);
    state.endAsked = true;
    state.exitCode = exitCode;
    state.ended = true;
    return true;
}

bool Platform::EndProcessGroup(HANDLE process) {
    auto held = StateOf(process);
    if (!held) return false;
    ProcessState& state = *held;
    std::lock_guard<std::mutex> lock(state.mutex);
    // While the keeper is not released, it and what is below it are this
    // run's, whether the program itself has ended or not.
    if (!AskKeeperToEnd(state)) return false;
    state.endAsked = true;
    return true;
}

bool Platform::WaitForRunEnd(HANDLE process, unsigned milliseconds) {
    auto held = StateOf(process);
    if (!held) return false;
    return WaitAnswering(
        [&] {
            std::lock_guard<std::mutex> lock(held->mutex);
            return held->reaped;
        },
        std::chrono::milliseconds(milliseconds));
}

bool Platform::WaitForProcessIdEnd(unsigned long processId, unsigned milliseconds) {
    if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX)) return true;
    const pid_t pid = static_cast<pid_t>(processId);
    // A descriptor of the process, readable once it has ended.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno == ESRCH) return true;
    if (fd < 0) {
        // A kernel without process descriptors (before 5.3): asked now and then.
        return WaitAnswering([pid] { return Sys::kill(pid, 0) != 0; }, std::chrono::milliseconds(milliseconds));
    }
    const bool ended = WaitAnswering(
        [fd] {
            pollfd watched{fd, POLLIN, 0};
            return ::poll(&watched, 1, 0) > 0;
        },
        std::chrono::milliseconds(milliseconds));
    Sys::close(fd);
    return ended;
}

bool Platform::detail::KeeperIsEnding(long pid) {
    std::lock_guard<std::mutex> lock(g_endingMutex);
    return std::find(g_endingKeepers.begin(), g_endingKeepers.end(), static_cast<pid_t>(pid)) != g_endingKeepers.end();
}

bool Platform::RunLives(HANDLE process) {
    auto handle = Find<ProcessHandle>(process);
    if (!handle) return false;
    std::lock_guard<std::mutex> lock(handle->state->mutex);
    return !handle->state->reaped;
}

bool Platform::WaitForEndingRuns(unsigned milliseconds) {
    std::vector<std::shared_ptr<ProcessState>> ending;
    {
        std::lock_guard<std::mutex> runs(g_runsMutex);
        for (const auto& run : g_runs) {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (run->endAsked) ending.push_back(run);
        }
    }
    // One wait for them all, the event loop running meanwhile on the
    // interface thread.
    return WaitAnswering(
        [&] {
            for (const auto& run : ending) {
                std::lock_guard<std::mutex> lock(run->mutex);
                if (!run->reaped) return false;
            }
            return true;
        },
        std::chrono::milliseconds(milliseconds));
}

bool Platform::AskProcessToEnd(unsigned long processId) {
    if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX)) return false;
    return Sys::kill(static_cast<pid_t>(processId), SIGTERM) == 0;
}

std::vector<std::string> Platform::ProcessArguments(unsigned long processId) {
    std::vector<std::string> args;
    if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX)) return args;
    const std::string path = "/proc/" + std::to_string(processId) + "/cmdline";
    const int fd = Sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return args;
    std::string bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = Sys::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    Sys::close(fd);
    // The arguments stand one after the other, each ended by a NUL.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::vector<std::string> Platform::SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    const size_t n = line.size();
    size_t i = 0;
    if (n == 0) return args;

    // The program: up to the next mark when quoted, else up to the first blank.
    std::string first;
    if (line[0] == '"') {
        i = 1;
        while (i < n && line[i] != '"') first += line[i++];
        if (i < n) ++i;   // the closing mark
    } else {
        while (i < n && line[i] != ' ' && line[i] != '\t') first += line[i++];
    }
    args.push_back(first);

    // The arguments.
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if ((c == ' ' || c == '\t') && !quoted) break;
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // an even count leaves the mark to the quote rule below
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                ++i;
                if (!quoted) {
                    quoted = true;
                } else if (i < n && line[i] == '"') {
                    // two marks inside a quoted part: one literal mark, and the part ends
                    arg += '"';
                    ++i;
                    quoted = false;
                } else {
                    quoted = false;
                }
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

std::string Platform::EnvironmentBlock(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const EnvironmentChange& c : changes)
            if (c.name == name) changed = true;
        if (!changed) entries.push_back(entry);
    }
    for (const EnvironmentChange& c : changes) {
        if (!c.value) continue;
        // A later change of the same name wins.
        bool later = false;
        for (const EnvironmentChange* d = &c + 1; d != changes.data() + changes.size(); ++d)
            if (d->name == c.name) later = true;
        if (!later) entries.push_back(c.name + "=" + *c.value);
    }
    std::string block;
    for (const std::string& e : entries) {
        block += e;
        block += '\0';
    }
    block += '\0';
    return block;
}

size_t Platform::MaxEnvironmentEntry() {
    // The kernel refuses at exec any one argument or environment entry of 32
    // pages or more (MAX_ARG_STRLEN), the ending NUL included.
    const long page = ::sysconf(_SC_PAGESIZE);
    return static_cast<size_t>(page > 0 ? page : 4096) * 32 - 1;
}

bool Platform::EnvironmentEntryFits(const std::string& name, const std::string& value) {
    return !name.empty() && name.size() + 1 + value.size() <= MaxEnvironmentEntry() &&
           name.find_first_of(std::string("=\0", 2)) == std::string::npos && value.find('\0') == std::string::npos;
}
