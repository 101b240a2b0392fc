// Work done away from the user-interface thread, its outcome taken back to it.
#pragma once

#include <functional>

namespace Platform {

// Runs `work` on a thread of its own (on the calling thread when no thread
// can be started); the call it returns (when not empty) runs on the
// user-interface thread, from the event loop. `work` must touch nothing but
// what it holds; an exception it throws is shown there as the application
// shows every other.
void WorkBehind(std::function<std::function<void()>()> work);

}   // namespace Platform
