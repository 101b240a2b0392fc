// Watching a file that another process writes, in the manner of the
// system's change notifications: the program learns of each write from its
// event loop, without reading the file on a timer.
#pragma once

#include <functional>
#include <string>

namespace Platform {
// Runs `onWrite` on the user-interface thread, from the event loop (never
// inside another handler), after the file at `path` was written to; writes
// that come close together may give one call. The watch follows the file
// that stands at the path now: it ends when that file is removed or
// replaced. Returns the watch's number, 0 when the file cannot be watched
// (missing, or no watch left in the system): the caller then learns of the
// writes only by reading the file itself.
int WatchFileWrites(const std::string& path, std::function<void()> onWrite);
// Ends a watch; a number of 0 or of an ended watch is ignored.
void StopWatchingFile(int watch);
}   // namespace Platform
