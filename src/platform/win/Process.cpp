// Windows child-process and pipe calls carried out with fork/exec, process
// groups and POSIX pipes (see Process.h for the mapping).
#include "platform/win/Process.h"
#include "platform/win/HandleTable.h"
#include "platform/core/Syscalls.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// ---- pipes ------------------------------------------------------------------------

class PipeReadEnd : public HandleObject {
public:
    explicit PipeReadEnd(int fd) : fd_(fd) {}
    ~PipeReadEnd() override { Close(); }
    void Close() override {
        if (fd_ >= 0) Sys::close(fd_);
        fd_ = -1;
    }
    int ChildDescriptor() const override { return fd_; }

private:
    int fd_;
};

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
    pid_t pid = -1;
    bool ended = false;   // exitCode holds the final code
    bool reaped = false;   // the pid has been released (its group may not be signalled any more)
    DWORD exitCode = STILL_ACTIVE;
    std::string mark;   // "NAME=VALUE" in the environment of the child and its descendants
    // An ended child that left processes in its group is released only when
    // nothing can ask for it any more: until then its pid, and so the id of
    // the group it led, cannot be given to another process, and the
    // processes it left behind can still be ended.
    ~ProcessState() {
        if (pid > 0 && ended && !reaped) {
            while (Sys::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {}
        }
    }
};

// Whether a process other than `leader` is in the group `leader` led.
bool GroupHasOthers(pid_t leader) {
    DIR* proc = Sys::opendir("/proc");
    if (!proc) return true;   // unknown: kept as if there were
    bool found = false;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || pid <= 0 || pid == leader) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        int fd = Sys::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[512];
        const ssize_t n = Sys::read(fd, buf, sizeof buf - 1);
        Sys::close(fd);
        if (n <= 0) continue;
        buf[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so
        // the fields are counted from its last ")".
        const char* p = std::strrchr(buf, ')');
        long ppid = 0, pgrp = 0;
        char state = 0;
        if (p && std::sscanf(p + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == leader) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// ---- descendants that left the child's group -------------------------------------------
//
// A process the child starts may begin a session of its own (a daemon does)
// and so leave the group that TerminateProcess ends; once its parent has
// ended it is not even a descendant any more. What it keeps is its
// environment: every child gets a variable of its own there, which its
// descendants inherit, and ending the child ends every process of this user
// that still carries it.

constexpr char kMarkName[] = "VOSTRANE_RUN_MARK";

std::string NewMark() {
    static std::atomic<unsigned> counter{0};
    return std::string(kMarkName) + "=" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Whether the process's starting environment holds `mark` as a whole entry.
bool CarriesMark(long pid, const std::string& mark) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/environ", pid);
    int fd = Sys::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string env;
    char buf[8192];
    // An environment beyond 4 MB is not searched further.
    for (ssize_t n; env.size() < (4u << 20) && (n = Sys::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        env.append(buf, static_cast<size_t>(n));
    }
    Sys::close(fd);
    const std::string entry = mark + '\0';
    return env.rfind(entry, 0) == 0 || env.find('\0' + entry) != std::string::npos;
}

// Ends every process of this user, other than the program, whose environment
// carries `mark`; passes again until none is found, so that one started
// meanwhile by a process being ended is ended too. True when any was.
bool EndMarkedProcesses(const std::string& mark) {
    if (mark.empty()) return false;
    const pid_t self = ::getpid();
    const uid_t uid = ::getuid();
    std::set<long> ended;   // signalled already: they may take a moment to go
    for (int pass = 0; pass < 20; ++pass) {
        DIR* proc = Sys::opendir("/proc");
        if (!proc) break;
        bool found = false;
        while (dirent* e = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (!end || *end != '\0' || pid <= 0 || pid == self || ended.count(pid)) continue;
            struct stat st;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld", pid);
            if (Sys::stat(path, &st) != 0 || st.st_uid != uid) continue;
            if (CarriesMark(pid, mark) && Sys::kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
                ended.insert(pid);
                found = true;
            }
        }
        closedir(proc);
        if (!found) break;
    }
    return !ended.empty();
}

// The program's environment with the child's mark in place of any it
// inherited itself.
// The child's environment: the environment block given (NAME=VALUE entries,
// each ended by a NUL, the block by one more) or else the program's own,
// without any mark it holds, and the child's own mark.
std::vector<std::string> MarkedEnvironment(const void* block, const std::string& mark) {
    std::vector<std::string> env;
    const std::string prefix = std::string(kMarkName) + "=";
    auto add = [&](const char* e) {
        if (std::strncmp(e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(e);
    };
    if (block)
        for (const char* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) add(p);
    else
        for (char** e = environ; e && *e; ++e) add(*e);
    env.push_back(mark);
    return env;
}

// Waits for the child to end without releasing it and records its code,
// under the state's lock. When it left processes behind in its group, the
// release is left to the state's end, so that while the state exists the
// group id still belongs to this run; otherwise it is released at once.
void RunReaper(std::shared_ptr<ProcessState> state) {
    siginfo_t info{};
    int rc;
    do {
        rc = Sys::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->ended) {
        if (rc != 0) state->exitCode = 0;   // released by someone else: its code is lost
        else if (info.si_code == CLD_EXITED) state->exitCode = static_cast<DWORD>(info.si_status);
        else state->exitCode = 128 + static_cast<DWORD>(info.si_status);
    }
    state->ended = true;
    WakeProcessWatch();
    if (rc != 0) {
        state->reaped = true;
    } else if (!GroupHasOthers(state->pid)) {
        // Nothing left in its group, and nothing can join it any more.
        while (Sys::waitpid(state->pid, nullptr, 0) < 0 && errno == EINTR) {}
        state->reaped = true;
    }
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

// Where the child's start failed, sent back through the report pipe.
enum ChildStage : int { kStageTerminal = 1, kStageFolder = 2, kStageHandles = 3, kStageExec = 4 };

[[noreturn]] void ChildFail(int reportFd, int stage) {
    int report[2] = {stage, errno};
    ssize_t ignored = Sys::write(reportFd, report, sizeof report);
    (void)ignored;
    _exit(127);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ChildStart(int reportFd, int terminalFd, const char* folder, const int (&stdFds)[3],
                             const char* program, char* const* argv, char* const* envp) {
    // Default signal handling and an empty mask, whatever the program uses.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::setsid();
    if (terminalFd >= 0 && ::ioctl(terminalFd, TIOCSCTTY, 0) != 0) ChildFail(reportFd, kStageTerminal);
    if (folder && Sys::chdir(folder) != 0) ChildFail(reportFd, kStageFolder);

    // Copy the three sources above 2 first, so that placing one cannot
    // overwrite another; dup2 leaves the placed descriptors inheritable.
    int moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = ::fcntl(stdFds[i], F_DUPFD_CLOEXEC, 3);
        if (moved[i] < 0) ChildFail(reportFd, kStageHandles);
    }
    for (int i = 0; i < 3; ++i)
        if (Sys::dup2(moved[i], i) < 0) ChildFail(reportFd, kStageHandles);

    // Nothing else reaches the program: every descriptor above 2 closes on exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        struct rlimit limit {};
        rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
        if (top > 65536) top = 65536;
        for (int fd = 3; fd < static_cast<int>(top); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    Sys::execve(program, argv, envp);
    ChildFail(reportFd, kStageExec);
}

// A descriptor above 2 (a program started with a standard descriptor closed
// must not have its report pipe land on 0, 1 or 2), close-on-exec.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    Sys::close(fd);
    return moved;
}

}   // namespace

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
    *readPipe = AddHandle(std::make_shared<PipeReadEnd>(AboveStandard(fds[0])));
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
                    const char* currentDirectory, STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation) {
    if (!startupInfo || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *processInformation = PROCESS_INFORMATION{};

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
    const std::string mark = NewMark();
    std::vector<std::string> envStore = MarkedEnvironment(environment, mark);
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

    const std::string folder = currentDirectory && *currentDirectory ? currentDirectory : "";
    const int terminalFd = newConsole ? -1 : ClaimConsoleTerminal();
    if (terminalFd == -2) {
        // The chosen buffer's terminal serves a running child: a second one
        // could not read from it.
        Sys::close(nullFd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    int report[2];
    if (Sys::pipe2(report, O_CLOEXEC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        Sys::close(nullFd);
        return false;
    }
    report[0] = AboveStandard(report[0]);
    report[1] = AboveStandard(report[1]);

    // No handler of the program may run in the child before it has reset them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = Sys::fork();
    if (pid == 0)
        ChildStart(report[1], terminalFd, folder.empty() ? nullptr : folder.c_str(), stdFds, program.c_str(),
                   argv.data(), envp.data());
    int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    Sys::close(report[1]);
    Sys::close(nullFd);
    if (pid < 0) {
        Sys::close(report[0]);
        SetLastError(ErrorFromErrno(forkError));
        return false;
    }

    // The report pipe closes without a word when exec succeeded.
    int failure[2] = {0, 0};
    size_t got = 0;
    while (got < sizeof failure) {
        ssize_t n = Sys::read(report[0], reinterpret_cast<char*>(failure) + got, sizeof failure - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    Sys::close(report[0]);
    if (got > 0) {
        while (Sys::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        DWORD code = got == sizeof failure ? ErrorFromErrno(failure[1]) : ERROR_GEN_FAILURE;
        if (got == sizeof failure && failure[0] == kStageFolder) code = ERROR_DIRECTORY;
        SetLastError(code);
        return false;
    }

    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    state->mark = mark;
    try {
        std::thread(RunReaper, state).detach();
    } catch (...) {
        // No thread to wait for it: end it rather than leave it unreaped.
        Sys::kill(-pid, SIGKILL);
        Sys::kill(pid, SIGKILL);
        while (Sys::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    processInformation->hProcess = AddHandle(std::make_shared<ProcessHandle>(state));
    processInformation->hThread = AddHandle(std::make_shared<ThreadHandle>(state));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return true;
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
    // The child leads its own group (it began a session); a child that left
    // that group is still ended by its pid.
    bool groupKilled = Sys::kill(-state.pid, SIGKILL) == 0;
    bool childKilled = Sys::kill(state.pid, SIGKILL) == 0;
    if (!groupKilled && !childKilled) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    state.exitCode = exitCode;
    state.ended = true;
    EndMarkedProcesses(state.mark);
    return true;
}

bool Platform::EndProcessGroup(HANDLE process) {
    auto held = StateOf(process);
    if (!held) return false;
    ProcessState& state = *held;
    std::lock_guard<std::mutex> lock(state.mutex);
    // The child led its own group; while its pid is not released the group
    // id is still this run's, whether the child itself has ended or not.
    const bool group = !state.reaped && Sys::kill(-state.pid, SIGKILL) == 0;
    const bool marked = EndMarkedProcesses(state.mark);
    return group || marked;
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
