// Files written on the program's writer thread, and the gates that hold a
// child's program until its file is there (see StartGate.h). A gate is a
// pipe: the child's keeper reads its end before it runs the program (one
// byte: the file is in place; the end of the pipe without one: it is not).
#include "platform/win/StartGate.h"
#include "platform/win/HandleTable.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/System.h"

using namespace Platform::detail;

namespace {

// The program's end of a gate, held until the child is started.
class GateEnd : public HandleObject {
public:
    explicit GateEnd(int fd) : fd_(fd) {}
    ~GateEnd() override { Close(); }
    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int ChildDescriptor() const override { return fd_; }

private:
    int fd_;
};

struct Job {
    std::string path;
    std::function<std::string()> make;
    int gate = -1;   // the write end
    std::function<void(const std::string&)> failed;
};

// Made once and never destroyed: the writer thread may still use it while
// the program ends.
struct Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    int busy = 0;   // jobs asked for and not over
    bool held = false;
    bool running = false;
};

Writer& TheWriter() {
    static Writer* writer = new Writer;
    return *writer;
}

// Opens the gate (one byte) and lets go of it. A child ended meanwhile has
// closed the other end: the byte then finds no reader, and the signal that
// comes with that is taken back here.
void OpenGate(int fd) {
    const char go = 1;
    ssize_t n;
    do n = ::write(fd, &go, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE) {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        timespec zero{};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
}

void RunWriter() {
    // A write into a gate whose reader has gone must not end the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    Writer& w = TheWriter();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.changed.wait(lock, [&w] { return !w.jobs.empty() && !w.held; });
            job = std::move(w.jobs.front());
            w.jobs.pop_front();
        }
        std::string reason;
        try {
            SaveScratchFileBytes(job.path, job.make());
        } catch (const std::exception& e) {
            reason = e.what();
            if (reason.empty()) reason = "Cannot write file \"" + job.path + "\".";
        }
        if (reason.empty()) OpenGate(job.gate);
        ::close(job.gate);
        if (!reason.empty() && job.failed) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [failed = std::move(job.failed), reason] { Platform::Guard([&] { failed(reason); }); },
                    Qt::QueuedConnection);
        }
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            --w.busy;
        }
        w.changed.notify_all();
    }
}

}   // namespace

HANDLE Platform::WriteFileBehind(const std::string& path, std::string bytes,
                                 std::function<void(const std::string&)> failed) {
    auto text = std::make_shared<std::string>(std::move(bytes));
    return WriteFileBehind(
        path, [text] { return std::move(*text); }, std::move(failed));
}

HANDLE Platform::WriteFileBehind(const std::string& path, std::function<std::string()> make,
                                 std::function<void(const std::string&)> failed) {
    Writer& w = TheWriter();
    int fds[2];
    // Made outside the tests' switch over the system calls: the gate is no
    // step of the user's that could fail on its own.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        SaveScratchFileBytes(path, make());
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.running) {
            try {
                std::thread(RunWriter).detach();
                w.running = true;
            } catch (...) {}
        }
        if (w.running) {
            w.jobs.push_back(Job{path, std::move(make), fds[1], std::move(failed)});
            ++w.busy;
        }
    }
    if (!w.running) {
        ::close(fds[0]);
        ::close(fds[1]);
        SaveScratchFileBytes(path, make());
        return nullptr;
    }
    w.changed.notify_all();
    return AddHandle(std::make_shared<GateEnd>(fds[0]));
}

int Platform::detail::StartGateDescriptor(HANDLE gate) {
    auto end = gate ? Find<GateEnd>(gate) : nullptr;
    return end ? end->ChildDescriptor() : -1;
}

void Platform::FinishWritesBehind() {
    Writer& w = TheWriter();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.held = false;
    w.changed.notify_all();
    w.changed.wait(lock, [&w] { return w.busy == 0; });
}

void Platform::HoldWritesBehind(bool hold) {
    Writer& w = TheWriter();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.held = hold;
    }
    w.changed.notify_all();
}
