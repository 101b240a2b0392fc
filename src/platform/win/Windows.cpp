/*
 * Provides Unix versions of a set of Windows calls: environment, sleep, screen metrics, version,
 * module path, user name, private folders, a single-instance lock, and a message channel between
 * running copies over a Unix-domain socket. Test setters for metrics, version and module path
 * share one mutex with their readers. FindWindowA connects to a running copy's socket and asks
 * whether it carries a title. The HWND it returns owns the connected descriptor, and
 * SendMessageTimeoutA sends framed messages over it, marking the handle hung after a failed
 * exchange. RuntimeDirectory picks the folder for the lock file and the socket, and records a
 * reason when it has none.
 */
#include "platform/win/Windows.h"
#include "platform/win/HandleTable.h"
#include "platform/win/MessageChannel.h"
#include "platform/core/Syscalls.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace {
// Multiplies every Sleep. With 0, no real sleeping happens at all.
std::atomic<double> g_sleepScale{1.0};
// The total of requested milliseconds, counted before scaling.
std::atomic<unsigned long long> g_slept{0};
std::mutex g_overrideMutex;
// Maps a metric index to its forced value.
std::map<int, int> g_metricOverrides;
// A zero platform means no version override is set.
DWORD g_verPlatform = 0, g_verMajor = 0, g_verMinor = 0;
// Empty means the real executable path is used.
std::string g_moduleOverride;

std::string Home() {
    const char* h = std::getenv("HOME");
    // Falls back to "/tmp" when HOME is unset or empty.
    return h && *h ? h : "/tmp";
}

bool MakePrivateDirs(const std::string& path) {
    // Creates every missing level; the last one private.
    std::string p;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Walks the path one slash at a time, starting after the leading one: "/a/b" checks "/a"
        // and then "/a/b".
        pos = path.find('/', pos + 1);
        p = path.substr(0, pos);
        if (p.empty()) continue;
        struct stat st;
        // A level that already exists is kept as it is, whatever its type or mode. EEXIST covers
        // another process creating the level meanwhile.
        if (Sys::stat(p.c_str(), &st) != 0 && Sys::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of SIGPIPE. A partial
        // send continues from where it stopped.
        ssize_t w = Sys::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = Sys::recv(fd, p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // recv returning 0 means the peer closed before all n bytes came, which counts as a
        // failure.
        if (r == 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}
}   // namespace

bool SetEnvironmentVariableA(const std::string& name, const char* value) {
    // Names holding '=' or NUL are refused before setenv sees them. A null value removes the
    // variable.
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) return false;
    if (!value) return Sys::unsetenv(name.c_str()) == 0;
    return Sys::setenv(name.c_str(), value, 1) == 0;
}

std::string GetEnvironmentVariableA(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An unset variable and an empty one both give "".
    return v ? v : "";
}

void Sleep(DWORD milliseconds) {
    // The unscaled request is counted even when no sleep happens. At scale 0.01, Sleep(500) sleeps
    // 5000 microseconds, while Sleep(50) comes to 0.5 ms and is skipped.
    g_slept += milliseconds;
    double scaled = milliseconds * g_sleepScale.load();
    if (scaled >= 1.0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(scaled * 1000)));
}

int GetSystemMetrics(int index) {
    {
        // Overrides win, read under the mutex their setter takes.
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        auto it = g_metricOverrides.find(index);
        if (it != g_metricOverrides.end()) return it->second;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
        case SM_CXSCREEN:
            // Without a screen, the size is reported as 1024 x 768.
            return screen ? screen->geometry().width() : 1024;
        case SM_CYSCREEN:
            return screen ? screen->geometry().height() : 768;
        // The window manager's title bar and frame are not known before a window
        // is shown; report none, so that the callers' own fallbacks apply.
        case SM_CYMIN:
            return 0;
        case SM_CYMENU: {
            // The height of a one-line menu bar in the desktop's style.
            if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
            QMenuBar bar;
            bar.addAction(QStringLiteral("File"));
            return bar.sizeHint().height();
        }
        default:
            return 0;
    }
}

bool GetVersionExA(OSVERSIONINFOA* info) {
    // The caller must declare a size of at least 148 in dwOSVersionInfoSize. A smaller size is
    // refused before any field is written.
    if (!info || info->dwOSVersionInfoSize < 148) return false;
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (g_verPlatform != 0) {
        info->dwPlatformId = g_verPlatform;
        info->dwMajorVersion = g_verMajor;
        info->dwMinorVersion = g_verMinor;
    } else {
        info->dwPlatformId = VER_PLATFORM_OTHER;
        info->dwMajorVersion = 0;
        info->dwMinorVersion = 0;
    }
    return true;
}

std::string GetWindowsDirectoryA() {
    std::string base = GetEnvironmentVariableA("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is absolute. For example, HOME=/home/u gives
    // /home/u/.local/share/vostrane.
    if (base.empty() || base[0] != '/') base = Home() + "/.local/share";
    std::string dir = base + "/vostrane";
    if (MakePrivateDirs(dir)) {
        std::string temp = dir + "/TEMP";
        struct stat st;
        // TEMP is made only when nothing exists at that name. Its failure is ignored, and the
        // folder is returned even when it could not be made.
        if (Sys::lstat(temp.c_str(), &st) != 0) Sys::mkdir(temp.c_str(), 0700);
    }
    return dir;
}

std::string GetModuleFileNameA() {
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (!g_moduleOverride.empty()) return g_moduleOverride;
    }
    char buf[4096];
    // readlink does not add a NUL, so the returned length bounds the string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

bool CreatePrivateDirectory(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (Sys::mkdir(p.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    if (Sys::lstat(p.c_str(), &st) != 0) return false;
    // An existing entry must be a real folder owned by this user: lstat makes a link fail. Group
    // and other bits are then removed.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && Sys::chmod(p.c_str(), 0700) != 0) return false;
    return true;
}

namespace {
// Set by a failing fallback in RuntimeDirectory and cleared when the fallback succeeds.
std::string g_runtimeRefusal;
}

std::string RuntimeDirectory() {
    std::string dir = GetEnvironmentVariableA("XDG_RUNTIME_DIR");
    struct stat st;
    // XDG_RUNTIME_DIR is taken when it is a folder owned by this user. Its mode is not checked.
    if (!dir.empty() && Sys::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return dir;
    // No usable runtime folder: a private one of this user's in the temporary
    // folder. It is used only when it is this user's own real folder that no
    // one else can enter; otherwise there is none.
    std::string tmp = GetEnvironmentVariableA("TMPDIR");
    if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    // For example, uid 1000 gives /tmp/vostrane-1000.
    dir = tmp + "/vostrane-" + std::to_string(getuid());
    if (Sys::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        g_runtimeRefusal = "The folder \"" + dir + "\" cannot be created: " + std::strerror(errno) + ".";
        return std::string();
    }
    // lstat refuses a link placed at that name instead of following it.
    if (Sys::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        g_runtimeRefusal = "\"" + dir + "\" is not a folder.";
        return std::string();
    }
    if (st.st_uid != getuid()) {
        g_runtimeRefusal = "The folder \"" + dir + "\" belongs to another user.";
        return std::string();
    }
    // The mode must be exactly 0700, special bits included. Unlike CreatePrivateDirectory, the
    // mode is not tightened here.
    if ((st.st_mode & 07777) != 0700) {
        g_runtimeRefusal = "Others can enter the folder \"" + dir + "\".";
        return std::string();
    }
    g_runtimeRefusal.clear();
    return dir;
}

std::string Platform::RuntimeDirectoryRefusal() {
    // Runs the check again and returns the reason it recorded.
    RuntimeDirectory();
    return g_runtimeRefusal;
}

void Platform::RestrictToOwner(const std::string& path) { Sys::chmod(path.c_str(), 0600); }

bool Platform::PlaceLink(const std::string& link, const std::string& target) {
    struct stat st;
    // Only an existing link is replaced. A file or folder at the link's name makes the call fail.
    if (Sys::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) || Sys::unlink(link.c_str()) != 0) return false;
    }
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool RunningAsSuperUser() { return geteuid() == 0; }

std::string GetUserNameA() {
    const uid_t uid = geteuid();
    // When there is no passwd entry, the numeric uid is returned as text, such as "1000".
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

bool CreateSingleInstanceMutex(const std::string& name) {
    const std::string dir = RuntimeDirectory();
    if (dir.empty()) return false;
    std::string path = dir + "/vostrane-" + name + ".lock";
    // O_NOFOLLOW refuses a link at the lock path. O_CLOEXEC keeps started programs from inheriting
    // the descriptor and, with it, the lock.
    int fd = Sys::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (Sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        Sys::close(fd);
        return false;
    }
    if ((st.st_mode & 07777) != 0600) Sys::fchmod(fd, 0600);
    // A second copy fails this non-blocking lock and gets false. The lock ends when the descriptor
    // closes at process exit.
    if (Sys::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Sys::close(fd);
        return false;
    }
    // Held (fd deliberately left open) until the process ends.
    return true;
}

// ---- window messages ----------------------------------------------------------

std::string Platform::MessageChannelPath(const std::string& className) {
    const std::string dir = RuntimeDirectory();
    // Empty when there is no runtime folder, in which case FindWindowA finds nothing.
    return dir.empty() ? std::string() : dir + "/vostrane-" + className + ".sock";
}

HWND::~HWND() {
    if (fd_ >= 0) Sys::close(fd_);
}
// The source is left at -1, so only one object closes the descriptor.
HWND::HWND(HWND&& other) noexcept : fd_(other.fd_), hung_(other.hung_) {
    other.fd_ = -1;
    other.hung_ = false;
}
HWND& HWND::operator=(HWND&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) Sys::close(fd_);
        fd_ = other.fd_;
        hung_ = other.hung_;
        other.fd_ = -1;
        other.hung_ = false;
    }
    return *this;
}

namespace {
// How long a second start waits for the running copy's answer before it
// takes that copy for hung.
constexpr unsigned kFindAnswerMs = 5000;

// Send and receive on the socket give up after `ms` (connect too).
void SetSocketDeadline(int fd, unsigned ms) {
    // For example, 1500 ms becomes 1 s and 500000 µs.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Deadlines set by SetSocketDeadline end send, recv and connect with one of these errno values.
bool TimedOut() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS; }
}   // namespace

HWND FindWindowA(const std::string& className, const std::string& title) {
    HWND h;
    std::string path = Platform::MessageChannelPath(className);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the NUL, so a path exactly as long as the field is refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return h;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = Sys::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return h;
    SetSocketDeadline(fd, kFindAnswerMs);
    // With no running copy, connect fails without a timeout, so hung stays false and the handle is
    // empty.
    if (Sys::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A full queue of connections nobody takes: a program that stopped answering.
        h.hung_ = TimedOut();
        Sys::close(fd);
        return h;
    }
    // Ask the window whether it carries this title.
    Platform::ChannelFrame f{};
    f.kind = Platform::ChannelFrame::kFind;
    f.titleLength = static_cast<std::uint32_t>(title.size());
    char answer = 0;
    errno = 0;
    // errno is cleared first so that a peer that closes (recv returning 0, errno still 0) counts
    // as "not found", not as hung.
    if (!WriteAll(fd, &f, sizeof f) || !WriteAll(fd, title.data(), title.size()) || !ReadAll(fd, &answer, 1)) {
        if (TimedOut()) {
            // On a timeout the descriptor is kept and marked hung, so the caller sees a hung
            // window instead of none.
            h.fd_ = fd;
            h.hung_ = true;
            return h;
        }
        Sys::close(fd);
        return h;
    }
    // Any answer other than 1 means the copy does not carry the title.
    if (answer != 1) {
        Sys::close(fd);
        return h;
    }
    h.fd_ = fd;
    return h;
}

LRESULT SendMessageTimeoutA(HWND& window, unsigned message, WPARAM wParam, LPARAM lParam, unsigned, unsigned timeoutMs,
                            LRESULT* result) {
    if (result) *result = 0;
    // A hung handle fails at once with ERROR_TIMEOUT, without touching the socket.
    if (window.hung_) {
        Platform::detail::SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (window.fd_ < 0) {
        Platform::detail::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SetSocketDeadline(window.fd_, timeoutMs);
    Platform::ChannelFrame f{};
    f.kind = Platform::ChannelFrame::kSend;
    f.message = message;
    f.wParam = static_cast<std::int64_t>(wParam);
    f.lParam = static_cast<std::int64_t>(lParam);
    std::int64_t answer = 0;
    errno = 0;
    // A peer that closed leaves errno at 0 and gives ERROR_INVALID_WINDOW_HANDLE. Only a deadline
    // gives ERROR_TIMEOUT.
    if (!WriteAll(window.fd_, &f, sizeof f) || !ReadAll(window.fd_, &answer, sizeof answer)) {
        const bool hung = TimedOut();
        // Once a message went unanswered the rest could only arrive out of turn.
        window.hung_ = true;
        Platform::detail::SetLastError(hung ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (result) *result = static_cast<LRESULT>(answer);
    // Returns 1 with the answer in *result. Failures return 0 and set the last error.
    return 1;
}

void Platform::SetSleepScale(double scale) { g_sleepScale = scale; }
unsigned long long Platform::SleptMilliseconds() { return g_slept.load(); }
void Platform::ResetSleptMilliseconds() { g_slept = 0; }

void Platform::SetSystemMetricOverride(int index, int value) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    // A negative value removes the index's override instead of storing it.
    if (value < 0) g_metricOverrides.erase(index);
    else g_metricOverrides[index] = value;
}

void Platform::SetVersionOverride(DWORD platform, DWORD major, DWORD minor) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_verPlatform = platform;
    g_verMajor = major;
    g_verMinor = minor;
}

void Platform::SetModuleFileNameOverride(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_moduleOverride = path;
}
