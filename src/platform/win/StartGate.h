// A file a child needs, written away from the user-interface thread, and the
// child's start held until it is there.
//
// WriteFileBehind hands the bytes to the program's writer thread, which
// writes them one file after the other in the order asked (as
// SaveScratchFileBytes does: a new file beside the old, renamed over it).
// The handle it returns is the file's gate. CreateProcessA given the gate
// starts its child at once (the process exists, its exit code reads
// STILL_ACTIVE, TerminateProcess ends it), while the child's program runs
// only once the file is in place. When
// the write fails, the program never runs: the child ends with exit code
// kGateClosedExitCode, and `failed` is called with the reason on the
// user-interface thread, from the event loop.
#pragma once

#include <functional>
#include <string>

#include "platform/win/Process.h"

namespace Platform {

constexpr DWORD kGateClosedExitCode = 126;

// The gate of the file written behind; close it with CloseHandle once the
// child is started (or will not be). Null when no gate could be made: the
// file has then been written on the calling thread (a failure throws, as
// SaveScratchFileBytes does).
HANDLE WriteFileBehind(const std::string& path, std::string bytes,
                       std::function<void(const std::string& reason)> failed);
// The same with the bytes made on the writer thread, by `make`, which must
// touch nothing but what it holds.
HANDLE WriteFileBehind(const std::string& path, std::function<std::string()> make,
                       std::function<void(const std::string& reason)> failed);

// Waits until every write asked for so far is over.
void FinishWritesBehind();

// For tests: while held, the writer thread waits before its next write (a
// write that takes long).
void HoldWritesBehind(bool hold);

}   // namespace Platform
