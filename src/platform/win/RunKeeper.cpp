// The keeper of one started program (see RunKeeper.h).
#include "platform/win/RunKeeper.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

}   // namespace

void Platform::detail::KeepRun(const char* program, char* const* argv, char* const* envp, bool gated) {
    // What is sent to the run's group or its terminal (an interrupt typed
    // into a debugger's terminal, a script signalling its own group) is meant
    // for the program, not for the keeper.
    SetAllSignals(SIG_IGN);
    // Without it (a kernel older than 3.4) orphans leave the run as before.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    ::prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(kKeeperName), 0, 0, 0);

    // _Fork: no handlers of the program's libraries run in a forked child.
    const pid_t child = ::_Fork();
    if (child < 0) Fail(kStageExec);
    if (child == 0) {
        SetAllSignals(SIG_DFL);
        ::close(kKeeperStatusFd);
        if (gated) {
            // The start is made; the program waits for its file. Nothing of
            // the start stays open meanwhile (a forked keeper still holds the
            // program's descriptors, which would close only at the exec).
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
    ssize_t ignored = ::write(kKeeperStatusFd, &child, sizeof child);
    (void)ignored;
    // The keeper holds nothing of the run's: not its input (a writer must
    // see the reader go), its output, its terminal, nor the report pipe
    // (whose end tells the program that the start succeeded).
    for (int fd = 0; fd < kKeeperStatusFd; ++fd) ::close(fd);
    CloseFrom(kKeeperStatusFd + 1, false);

    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == child) {
            ignored = ::write(kKeeperStatusFd, &status, sizeof status);
        } else if (ended < 0 && errno == ECHILD) {
            _exit(0);
        }
    }
}
