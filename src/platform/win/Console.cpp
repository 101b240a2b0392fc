// The hidden console and its screen buffers as pseudo-terminals (see
// Console.h): each buffer is a pty master the program keeps, with the slave
// side held open too, so that the master never reports a hang-up between two
// children and its reader never spins.
#include "platform/win/Console.h"
#include "platform/win/HandleTable.h"
#include "platform/core/Syscalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

using namespace Platform::detail;

namespace {

// Echo off (typed commands must not come back as output) and no flow control
// (a typed ^S must not stop the debugger's output); lines as typed.
void SetTerminalModes(int slave) {
    termios t{};
    if (::tcgetattr(slave, &t) != 0) return;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    t.c_lflag |= ICANON;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IGNCR | INLCR);
    t.c_iflag |= ICRNL;
    ::tcsetattr(slave, TCSANOW, &t);
}

class ScreenBuffer : public HandleObject {
public:
    ~ScreenBuffer() override { Close(); }

    bool Open() {
        master_ = Sys::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0) return false;
        char name[128];
        if (Sys::grantpt(master_) != 0 || Sys::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0)
            return false;
        slave_ = Sys::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) return false;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        SetTerminalModes(slave_);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ::ioctl(slave_, TIOCSWINSZ, &size);

        reader_ = new QSocketNotifier(master_, QSocketNotifier::Read);
        QObject::connect(reader_, &QSocketNotifier::activated, [this] { Drain(); });
        writer_ = new QSocketNotifier(master_, QSocketNotifier::Write);
        writer_->setEnabled(false);
        QObject::connect(writer_, &QSocketNotifier::activated, [this] { Flush(); });
        return true;
    }

    void Close() override {
        // After the application object has gone (the end of the process) the
        // notifiers are left alone: their thread's dispatcher is gone too.
        if (QCoreApplication::instance()) {
            delete reader_;
            delete writer_;
        }
        reader_ = writer_ = nullptr;
        if (slave_ >= 0) Sys::close(slave_);
        if (master_ >= 0) Sys::close(master_);
        slave_ = master_ = -1;
        pending_.clear();
    }

    bool IsOpen() const { return master_ >= 0; }

    // Types one character: CR becomes a newline, an LF right after a CR is
    // part of that Enter. It goes to the terminal with the next Flush.
    void Type(char c) {
        if (master_ < 0) return;
        if (c == '\n' && afterCR_) {
            afterCR_ = false;
            return;
        }
        afterCR_ = c == '\r';
        pending_ += c == '\r' ? '\n' : c;
    }

    // A new child takes this terminal: nothing typed for an earlier one
    // reaches it. -2 while a live session (a running debugger) holds it:
    // its input is left alone and the start must fail. A debugger ended a
    // moment ago (TerminateProcess has its keeper end it and does not wait) still
    // holds it until the system has taken it down: that is waited for.
    int Claim() {
        if (slave_ < 0) return -1;
        for (int waited = 0;; waited += 10) {
            const pid_t leader = ::tcgetsid(master_);
            if (leader < 0) break;
            if (waited >= kEndingWaitMs || !Ending(leader)) return -2;
            ::usleep(10 * 1000);
        }
        pending_.clear();
        afterCR_ = false;
        if (writer_) writer_->setEnabled(false);
        ::tcflush(slave_, TCIFLUSH);
        SetTerminalModes(slave_);
        return slave_;
    }

private:
    static constexpr int kEndingWaitMs = 10000;

    // Whether the process is on its way out: killed (SIGKILL pending) or
    // already exiting.
    static bool Ending(pid_t pid) {
        // A run asked to end: its keeper ends what is below it, then itself.
        if (Platform::detail::KeeperIsEnding(pid)) return true;
        const std::string status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
        if (status.empty()) return true;   // gone meanwhile
        for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
            const size_t at = status.find(field);
            if (at == std::string::npos) continue;
            const unsigned long long mask = std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16);
            if (mask & (1ULL << (SIGKILL - 1))) return true;
        }
        // The kernel's flag of a task in its exit (PF_EXITING), the ninth
        // field of its stat line, counted after the name's closing bracket.
        const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return true;
        unsigned long long flags = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %llu", &flags) != 1) return false;
        return (flags & 0x4) != 0;
    }

    static std::string ReadProcFile(const std::string& path) {
        const int fd = Sys::open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) return "";
        std::string text;
        char buf[4096];
        for (;;) {
            const ssize_t n = Sys::read(fd, buf, sizeof buf);
            if (n > 0) text.append(buf, static_cast<size_t>(n));
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
        Sys::close(fd);
        return text;
    }

    void Drain() {
        char buf[4096];
        for (;;) {
            ssize_t n = Sys::read(master_, buf, sizeof buf);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN: all read. Anything else (a hang-up) would repeat at
            // once, so the reader stops rather than spin.
            if (n == 0 || errno != EAGAIN) {
                if (reader_) reader_->setEnabled(false);
            }
            return;
        }
    }

public:
    // Hands what was typed to the terminal, as much as it takes now; the
    // rest follows when it takes more.
    void Flush() {
        while (!pending_.empty() && master_ >= 0) {
            ssize_t n = Sys::write(master_, pending_.data(), pending_.size());
            if (n > 0) {
                pending_.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;   // the terminal is full: go on when it takes more
            pending_.clear();   // the terminal is gone
        }
        if (writer_) writer_->setEnabled(!pending_.empty());
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    std::string pending_;
    bool afterCR_ = false;
};

class ConsoleInput : public HandleObject {
public:
    bool Permanent() const override { return true; }
};

struct ConsoleState {
    std::recursive_mutex mutex;
    bool allocated = false;
    std::string title;
    std::vector<std::weak_ptr<ScreenBuffer>> buffers;
    std::weak_ptr<ScreenBuffer> active;
    bool activeChosen = false;   // chosen since the last typed input: the next child takes it
    HANDLE input = nullptr;
};

ConsoleState& Console() {
    // Never destroyed: the end of a session that the toolkit or the engine
    // ends with exit() runs from an exit handler, after the statics made
    // later than that handler have been destroyed.
    static ConsoleState* state = new ConsoleState;
    return *state;
}

}   // namespace

int Platform::detail::ClaimConsoleTerminal() {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated || !c.activeChosen) return -1;
    c.activeChosen = false;
    auto buffer = c.active.lock();
    return buffer ? buffer->Claim() : -1;
}

HANDLE Platform::detail::ConsoleInputHandle() {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    return c.allocated ? c.input : nullptr;
}

bool AllocConsole() {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (c.allocated) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!c.input) c.input = AddHandle(std::make_shared<ConsoleInput>());
    c.allocated = true;
    c.title = GetModuleFileNameA();
    if (c.title.empty()) c.title = "vostrane";
    c.activeChosen = false;
    return true;
}

bool FreeConsole() {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    for (auto& weak : c.buffers)
        if (auto buffer = weak.lock()) buffer->Close();
    c.buffers.clear();
    c.active.reset();
    c.activeChosen = false;
    c.allocated = false;
    return true;
}

DWORD GetConsoleTitleA(char* title, DWORD size) {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated || !title || size == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    size_t n = std::min<size_t>(c.title.size(), size - 1);
    std::memcpy(title, c.title.data(), n);
    title[n] = '\0';
    return static_cast<DWORD>(c.title.size());
}

bool SetConsoleTitleA(const std::string& title) {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    c.title = title;
    return true;
}

HANDLE CreateConsoleScreenBuffer(DWORD, DWORD, const SECURITY_ATTRIBUTES*, DWORD, void*) {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    auto buffer = std::make_shared<ScreenBuffer>();
    if (!buffer->Open()) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    c.buffers.push_back(buffer);
    return AddHandle(buffer);
}

bool SetConsoleActiveScreenBuffer(HANDLE screenBuffer) {
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    auto buffer = Find<ScreenBuffer>(screenBuffer);
    if (!c.allocated || !buffer || !buffer->IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    c.active = buffer;
    c.activeChosen = true;
    return true;
}

bool WriteConsoleInputA(HANDLE input, const INPUT_RECORD* records, DWORD count, DWORD* written) {
    if (written) *written = 0;
    ConsoleState& c = Console();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    if (!c.allocated || !input || input != c.input || (count > 0 && !records)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    c.activeChosen = false;
    auto buffer = c.active.lock();
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown || !buffer) continue;
        const WORD repeat = r.Event.KeyEvent.wRepeatCount ? r.Event.KeyEvent.wRepeatCount : 1;
        for (WORD k = 0; k < repeat; ++k) buffer->Type(r.Event.KeyEvent.uChar.AsciiChar);
    }
    // The keys of one call reach the terminal together: a line typed key by
    // key costs the system a pass of its line discipline for every key.
    if (buffer) buffer->Flush();
    if (written) *written = count;
    return true;
}
