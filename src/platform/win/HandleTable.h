// Internal to the platform layer: the table behind the Windows-style handles
// of Process.h and Console.h. A handle is a number that names an object of
// the table; numbers are never reused, so a closed or stale handle is only
// refused, never mistaken for another object.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Process.h"

namespace Platform::detail {

class HandleObject {
public:
    virtual ~HandleObject() = default;
    // Called once when the handle is closed.
    virtual void Close() {}
    // A handle that stays valid for the whole run (the standard handles):
    // closing it succeeds and keeps it.
    virtual bool Permanent() const { return false; }
    // The descriptor a child receives when this handle is one of its
    // standard handles; -1 when it cannot be one (the child gets /dev/null).
    virtual int ChildDescriptor() const { return -1; }
};

HANDLE AddHandle(std::shared_ptr<HandleObject> object);
std::shared_ptr<HandleObject> FindHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> Find(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

void SetLastError(DWORD code);
// The Windows code that stands for an errno value.
DWORD ErrorFromErrno(int error);

// Console services the process start uses (Console.cpp). The terminal a new
// child without a console of its own is to control: the active screen
// buffer's pseudo-terminal when it was chosen after the last typed input,
// its pending input discarded and its modes set again; -1 when none; -2
// when that terminal belongs to a live session still (the start must fail).
// The descriptor stays the console's (the caller must not close it).
int ClaimConsoleTerminal();
// The console's input handle while the console exists, else null.
HANDLE ConsoleInputHandle();

// The descriptor of the read end of a gate (StartGate.h) that a start holds
// its child's program behind; -1 for none. The descriptor stays the gate
// handle's.
int StartGateDescriptor(HANDLE gate);

// Called by a child's reaping thread once the child has ended, and once
// nothing of its run is left: wakes the watch of process ends
// (ProcessWatch.cpp) on the user-interface thread.
void WakeProcessWatch();

// Whether this process is the keeper of a run that was asked to end and has
// not been released yet (it leads the run's session, whose terminal it holds
// until it has ended).
bool KeeperIsEnding(long pid);

// Waits until `done` holds, at most `limit`; whether it holds. On the
// user-interface thread the event loop runs meanwhile, after the first
// `quiet` (windows repaint and answer the window manager; the user's input
// waits until the wait is over); a wait that ends within `quiet` runs
// nothing else meanwhile. Elsewhere the thread sleeps between looks.
bool WaitAnswering(const std::function<bool()>& done, std::chrono::milliseconds limit,
                   std::chrono::milliseconds quiet = std::chrono::milliseconds(0));

// The keeper's failure at the last start, for the start's error box: empty
// when the last start's keeper answered (KeeperCheck.h).
void NoteKeeperFailure(const std::string& problem);
std::string LastKeeperFailure();

}   // namespace Platform::detail
