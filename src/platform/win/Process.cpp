// Windows child-process and pipe calls carried out with posix_spawn, a keeper
// program per run and POSIX pipes (see Process.h for the mapping).
#include "platform/win/Process.h"
#include "platform/win/KeeperCheck.h"
#include "platform/win/HandleTable.h"
#include "platform/win/RunKeeper.h"
#include "platform/win/ProcessTree.h"
#include "platform/core/Syscalls.h"

#include <algorithm>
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
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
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
    unsigned long long keeperStart = 0;   // when the keeper started (ProcessTree.h)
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
// child subreaper for this. Those of the program's children are the run's that
// are in another session than the program's (a run never is in the program's
// session: its keeper began a new one, and no process can join another
// session), are no keeper, started after the run's keeper, and were not seen
// among the program's children before (a census notes the program's children
// in other sessions while every keeper lives: programs the desktop's opener
// started, whose starter has ended).

std::mutex g_runsMutex;
// Every run not released yet, in the order of their starts.
std::vector<std::shared_ptr<ProcessState>> g_runs;
// The program's children in other sessions that are no run's.
std::vector<pid_t> g_notOfARun;
// Keepers being started and not yet among g_runs: no census meanwhile.
int g_startsInFlight = 0;
std::chrono::steady_clock::time_point g_lastCensus{};

void BecomeSubreaper() {
    static std::once_flag once;
    std::call_once(once, [] { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

// Whether the keeper (a child of the program) has ended; it is not collected.
bool KeeperEnded(pid_t keeper) {
    siginfo_t info{};
    return Sys::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == keeper;
}

void AddChild(pid_t child, void* context) { static_cast<std::vector<pid_t>*>(context)->push_back(child); }

std::vector<pid_t> ChildrenOfProgram() {
    std::vector<pid_t> children;
    ForEachChildOf(::getpid(), AddChild, &children);
    return children;
}

// Under g_runsMutex: whether the process is a keeper or a kept process of a run.
bool IsRunProcess(pid_t pid) {
    for (const auto& run : g_runs) {
        if (run->keeper == pid) return true;
        if (std::find(run->members.begin(), run->members.end(), pid) != run->members.end()) return true;
    }
    return false;
}

// Under g_runsMutex: notes the program's children in other sessions as no
// run's, while that is certain: no keeper has ended uncollected and no run
// is kept (whose orphans come to the program at any time). Collects those
// of them that have ended. At most once a second: an idle program costs
// next to nothing.
void TakeCensus() {
    const auto now = std::chrono::steady_clock::now();
    if (now - g_lastCensus < std::chrono::milliseconds(1000) || g_startsInFlight > 0) return;
    for (const auto& run : g_runs)
        if (run->kept || KeeperEnded(run->keeper)) return;
    g_lastCensus = now;
    const pid_t self = ::getpid();
    const pid_t ownSession = ::getsid(0);
    for (pid_t child : ChildrenOfProgram()) {
        const pid_t session = SessionOf(child);
        if (session < 0 || session == ownSession || IsRunProcess(child)) continue;
        if (std::find(g_notOfARun.begin(), g_notOfARun.end(), child) == g_notOfARun.end()) g_notOfARun.push_back(child);
    }
    std::erase_if(g_notOfARun, [self](pid_t pid) {
        if (ParentOf(pid) != self) return true;
        return ProcessStateOf(pid) == 'Z' && Sys::waitpid(pid, nullptr, WNOHANG) == pid;
    });
}

// Under g_runsMutex: takes into the kept run the program's children that are
// its processes (see above).
void AdoptOrphans(ProcessState& run) {
    const pid_t ownSession = ::getsid(0);
    for (pid_t child : ChildrenOfProgram()) {
        if (IsRunProcess(child) || std::find(g_notOfARun.begin(), g_notOfARun.end(), child) != g_notOfARun.end())
            continue;
        const pid_t session = SessionOf(child);
        if (session < 0 || session == ownSession || StartTimeOf(child) < run.keeperStart) continue;
        run.members.push_back(child);
    }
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

// Asks the run's keeper to end every process below it and then itself
// (kEndRun through its status channel, and SIGCONT, which a keeper the run
// has stopped cannot refuse); for a kept run, tells the program's thread that
// keeps it. The caller waits for nothing. Under the state's lock. False when
// the run has been released: nothing of it is left.
bool AskKeeperToEnd(ProcessState& state) {
    if (state.reaped) return false;
    if (!state.endAsked) state.endAskedAt = std::chrono::steady_clock::now();
    state.endAsked = true;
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
void EndUnwatchedRun(pid_t keeper, int channel) {
    const char end = kEndRun;
    if (Sys::send(channel, &end, 1, MSG_NOSIGNAL) != 1) Sys::kill(keeper, SIGKILL);
    while (Sys::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {}
    Sys::close(channel);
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
    std::lock_guard<std::mutex> lock(state->mutex);
    state->reaped = true;
    if (state->channel >= 0) Sys::close(state->channel);
    state->channel = -1;
    ForgetEnding(state->keeper);
    state->released.notify_all();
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
            AdoptOrphans(*state);
            if (members.empty()) break;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                asking = state->endAsked;
            }
            if (asking) {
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
        std::lock_guard<std::mutex> runs(g_runsMutex);
        TakeCensus();
    }
    if (keeperFd >= 0) Sys::close(keeperFd);
    // What the keeper sent before its end (then the channel reads its end).
    for (int i = 0; channelOpen && i < 4; ++i) readStatus(MSG_DONTWAIT);
    siginfo_t info{};
    Sys::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT);
    const bool endedByItself = info.si_code == CLD_EXITED;
    bool keep = false;
    {
        std::lock_guard<std::mutex> runs(g_runsMutex);
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!endedByItself) AdoptOrphans(*state);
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

// One start of the run's keeper: its two pipes, the keeper, and what the
// report pipe carries (nothing once the keeper runs the program; else the
// stage that failed and its errno). The keeper's id, with the status
// channel's end in `statusRead`; -1 with errno when the keeper could not be
// started (nothing is left then).
pid_t StartKeeper(const ChildSetup& setup, int (&failure)[2], size_t& got, int& statusRead) {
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

    // The report pipe closes without a word when the program has been exec'd.
    failure[0] = failure[1] = 0;
    got = 0;
    while (got < sizeof failure) {
        ssize_t n = Sys::read(report[0], reinterpret_cast<char*>(failure) + got, sizeof failure - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    Sys::close(report[0]);
    statusRead = status[0];
    return pid;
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
    keeperArgv.push_back(program.data());
    keeperArgv.insert(keeperArgv.end(), argv.begin(), argv.end());
    ChildSetup setup;
    setup.terminalFd = terminalFd;
    setup.gateFd = gateFd;
    for (int i = 0; i < 3; ++i) setup.stdFds[i] = stdFds[i];
    setup.keeper = KeeperProgram().c_str();
    setup.keeperArgv = keeperArgv.data();
    setup.envp = envp.data();

    int failure[2] = {0, 0};
    size_t got = 0;
    int statusRead = -1;
    // What a run whose keeper is killed leaves comes to the program.
    BecomeSubreaper();
    // No census while the keeper is a child of the program but not yet known as a run's.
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
    const pid_t pid = StartKeeper(setup, failure, got, statusRead);
    const int startError = errno;
    Sys::close(nullFd);
    if (pid < 0) {
        SetLastError(ErrorFromErrno(startError));
        return false;
    }
    // Then the keeper says which process the program is.
    pid_t started = -1;
    if (got == 0) {
        size_t have = 0;
        while (have < sizeof started) {
            ssize_t n = Sys::read(statusRead, reinterpret_cast<char*>(&started) + have, sizeof started - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        if (have != sizeof started || started <= 0) got = 1;   // the keeper ended without a word
    }
    if (got > 0) {
        // Whatever it had started ends with it.
        EndUnwatchedRun(pid, statusRead);
        DWORD code = got == sizeof failure ? ErrorFromErrno(failure[1]) : ERROR_GEN_FAILURE;
        if (got == sizeof failure && failure[0] == kStageFolder) code = ERROR_DIRECTORY;
        SetLastError(code);
        return false;
    }

    auto state = std::make_shared<ProcessState>();
    state->pid = started;
    state->keeper = pid;
    state->keeperStart = StartTimeOf(pid);
    state->channel = statusRead;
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
        EndUnwatchedRun(pid, statusRead);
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
    std::unique_lock<std::mutex> lock(held->mutex);
    return held->released.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return held->reaped; });
}

bool Platform::WaitForProcessIdEnd(unsigned long processId, unsigned milliseconds) {
    if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX)) return true;
    const pid_t pid = static_cast<pid_t>(processId);
    // A descriptor of the process, readable once it has ended.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno == ESRCH) return true;
    if (fd < 0) {
        // A kernel without process descriptors (before 5.3): asked now and then.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (Sys::kill(pid, 0) == 0) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    pollfd ended{fd, POLLIN, 0};
    int rc;
    do rc = ::poll(&ended, 1, static_cast<int>(milliseconds));
    while (rc < 0 && errno == EINTR);
    Sys::close(fd);
    return rc > 0;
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (const auto& run : ending) {
        std::unique_lock<std::mutex> lock(run->mutex);
        if (!run->released.wait_until(lock, deadline, [&] { return run->reaped; })) return false;
    }
    return true;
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
