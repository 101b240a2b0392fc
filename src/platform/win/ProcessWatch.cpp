// The watch of process ends and of runs gone: a run's reaping thread writes
// a byte into a pipe, whose read end a socket notifier watches on the
// user-interface thread; there the watched processes that have ended (the
// watched runs of which nothing is left) get their calls, queued behind the
// events that wait. Nothing but the byte crosses threads.
#include "platform/win/HandleTable.h"
#include "platform/win/Process.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "platform/vcl/QtBridge.h"
#include "platform/core/Syscalls.h"

namespace {

struct Watch {
    HANDLE process;
    std::function<void()> onEnd;
    // Called once nothing of the run is left, not at the process's end.
    bool untilGone = false;
};

// User-interface thread only.
std::vector<Watch> g_watches;
QPointer<QSocketNotifier> g_notifier;
int g_wakeRead = -1;
// Written by the reaping threads.
std::atomic<int> g_wakeWrite{-1};

void ServeWatches() {
    char drained[64];
    while (Sys::read(g_wakeRead, drained, sizeof drained) > 0) {}
    std::vector<std::function<void()>> due;
    for (auto it = g_watches.begin(); it != g_watches.end();) {
        DWORD code = 0;
        if (!GetExitCodeProcess(it->process, &code)) {
            it = g_watches.erase(it);   // the handle was closed: nobody waits any more
        } else if (it->untilGone ? !Platform::RunLives(it->process) : code != STILL_ACTIVE) {
            due.push_back(std::move(it->onEnd));
            it = g_watches.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& call : due)
        QTimer::singleShot(0, QCoreApplication::instance(), [call = std::move(call)] { Platform::Guard(call); });
}

bool StartNotifier() {
    if (g_notifier) return true;
    if (!QCoreApplication::instance()) return false;
    if (g_wakeRead < 0) {
        int fds[2];
        if (Sys::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        g_wakeRead = fds[0];
        g_wakeWrite = fds[1];
    }
    g_notifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier.data(), &QSocketNotifier::activated, [] { ServeWatches(); });
    return true;
}

}   // namespace

void Platform::detail::WakeProcessWatch() {
    const int fd = g_wakeWrite.load();
    if (fd < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up: the byte is not needed.
    ssize_t ignored = Sys::write(fd, &byte, 1);
    (void)ignored;
}

void Platform::WatchProcessEnd(HANDLE process, std::function<void()> onEnd) {
    if (!onEnd || !StartNotifier()) return;
    g_watches.push_back(Watch{process, std::move(onEnd)});
    // It may have ended before it was watched.
    detail::WakeProcessWatch();
}

void Platform::WatchRunGone(HANDLE process, std::function<void()> onGone) {
    if (!onGone || !StartNotifier()) return;
    g_watches.push_back(Watch{process, std::move(onGone), true});
    detail::WakeProcessWatch();
}

bool Platform::detail::WaitAnswering(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                     std::chrono::milliseconds quiet) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + limit;
    QCoreApplication* app = QCoreApplication::instance();
    const bool interfaceThread = app && QThread::currentThread() == app->thread();
    for (;;) {
        if (done()) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (interfaceThread && now - start >= quiet) {
            // A timer ends the wait for events at the next look at `done`.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(static_cast<int>(std::min(left, std::chrono::milliseconds(10)).count()) + 1);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(interfaceThread ? 1 : 5)) +
                                        std::chrono::microseconds(100));
        }
    }
}

namespace {
std::mutex g_keeperFailureMutex;
std::string g_keeperFailure;
}   // namespace

void Platform::detail::NoteKeeperFailure(const std::string& problem) {
    std::lock_guard<std::mutex> lock(g_keeperFailureMutex);
    g_keeperFailure = problem;
}

std::string Platform::detail::LastKeeperFailure() {
    std::lock_guard<std::mutex> lock(g_keeperFailureMutex);
    return g_keeperFailure;
}
