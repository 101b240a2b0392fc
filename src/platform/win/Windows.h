// Operating-system services the system's code calls by their Windows names,
// carried out by Linux means (see the project's architecture notes): the
// environment, pauses, system metrics, the version record, the folders, the
// single-instance lock and the window-message channel between instances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using DWORD = std::uint32_t;
using WPARAM = std::intptr_t;   // signed on purpose: a byte above 127 travels sign-extended
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_USER = 1024;
constexpr DWORD STILL_ACTIVE = 259;

// ---- Environment ------------------------------------------------------------
// Sets (or with value == nullptr removes) a variable of this process; children inherit it.
bool SetEnvironmentVariableA(const std::string& name, const char* value);
inline bool SetEnvironmentVariableA(const std::string& name, const std::string& value) {
    return SetEnvironmentVariableA(name, value.c_str());
}
std::string GetEnvironmentVariableA(const std::string& name);

// ---- Pauses -----------------------------------------------------------------
// Blocks the calling thread, as the protocol pauses require.
void Sleep(DWORD milliseconds);

// ---- System metrics ---------------------------------------------------------
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYMENU = 15, SM_CYMIN = 29 };
int GetSystemMetrics(int index);

// ---- Version record ---------------------------------------------------------
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_OTHER = 0x100;   // this system: neither Windows family

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
bool GetVersionExA(OSVERSIONINFOA* info);

// ---- Folders ----------------------------------------------------------------
// The per-user data folder that stands in for the Windows folder
// ($XDG_DATA_HOME/vostrane), created private (0700) with its TEMP folder, as a
// Windows installation always has one. No final "/".
std::string GetWindowsDirectoryA();
// The running executable's full path.
std::string GetModuleFileNameA();
// Creates one folder level private to the user (0700), or accepts an existing
// one that this user owns (narrowing its mode to 0700). Refuses a folder owned
// by another user, a link or a file in its place.
bool CreatePrivateDirectory(const std::string& path);
// The per-user runtime folder ($XDG_RUNTIME_DIR, or a private fallback).
// "" when $XDG_RUNTIME_DIR is unusable and the fallback folder is not this
// user's own real folder of mode 0700.
std::string RuntimeDirectory();
namespace Platform {
// Why there is no runtime folder ("" when there is one).
std::string RuntimeDirectoryRefusal();
// Mode 0600: only the owner may read or write the file.
void RestrictToOwner(const std::string& path);
// A symbolic link at `link` to `target`, in place of a link that stands
// there already; false when it cannot be made or something else stands there.
bool PlaceLink(const std::string& link, const std::string& target);
// The longest path a hand-over carries.
constexpr std::size_t kMaxPathLength = 4096;
}   // namespace Platform
// Whether the program runs as the superuser (a server refuses to run as root
// unless it is told to).
bool RunningAsSuperUser();
// The account name of the user the program runs as, from the system's user
// database (never from $USER, which may be unset or name someone else); the
// decimal user id when the database has no entry.
std::string GetUserNameA();

// ---- Single instance ----------------------------------------------------------
// The named mutex of the single instance: a per-user lock file held until the
// process ends. Returns true when this process now owns the name, false when
// another process holds it already.
bool CreateSingleInstanceMutex(const std::string& name);

// ---- Window messages between instances ----------------------------------------
// A window found by class and title in another process; invalid when none.
class HWND {
public:
    HWND() = default;
    ~HWND();
    HWND(HWND&& other) noexcept;
    HWND& operator=(HWND&& other) noexcept;
    HWND(const HWND&) = delete;
    HWND& operator=(const HWND&) = delete;
    explicit operator bool() const { return fd_ >= 0 || hung_; }

private:
    friend HWND FindWindowA(const std::string&, const std::string&);
    friend LRESULT SendMessageTimeoutA(HWND&, unsigned, WPARAM, LPARAM, unsigned, unsigned, LRESULT*);
    int fd_ = -1;
    bool hung_ = false;   // found, but it did not answer whether it is the window
};
// The window of that class and title. A window that exists but does not
// answer within a few seconds (its program hung, stopped or busy) is found
// as hung: every message sent to it fails at once.
HWND FindWindowA(const std::string& className, const std::string& title);

constexpr unsigned SMTO_ABORTIFHUNG = 0x0002;
constexpr DWORD ERROR_TIMEOUT = 1460;
// Sends one message and waits until the receiving window has handled it, at
// most `timeoutMs`. Nonzero when it was handled (*result holds the answer);
// 0 otherwise, with GetLastError ERROR_TIMEOUT for a window that did not
// answer in time or is hung, ERROR_INVALID_WINDOW_HANDLE for one that is gone.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
LRESULT SendMessageTimeoutA(HWND& window, unsigned message, WPARAM wParam, LPARAM lParam, unsigned flags,
                            unsigned timeoutMs, LRESULT* result);

// ---- Test switches -------------------------------------------------------------
namespace Platform {
// Scales every Sleep (1.0 in the program; tests may shorten pauses with 0).
void SetSleepScale(double scale);
// The total of the pauses asked for since the last reset (unscaled ms).
unsigned long long SleptMilliseconds();
void ResetSleptMilliseconds();
// Replaces a system metric (-1 removes the replacement).
void SetSystemMetricOverride(int index, int value);
// Replaces the version record (platform 0 removes the replacement).
void SetVersionOverride(DWORD platform, DWORD major, DWORD minor);
// Replaces the executable's path (empty removes the replacement).
void SetModuleFileNameOverride(const std::string& path);
}   // namespace Platform
