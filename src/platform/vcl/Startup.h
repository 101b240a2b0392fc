// Process start of a program on the layer: the toolkit's application and the
// command line.
#pragma once

#include <functional>
#include <string>

namespace Platform {
// Creates the toolkit's application object (once per process) and keeps the
// command line for ParamCount / ParamStr.
void StartToolkit(int& argc, char** argv);
void SetCommandLine(int argc, char** argv);

// The run ends without the user's exit: the desktop logs out or the system
// shuts down (SIGTERM, or the session manager's "die"), the terminal that
// started the program closes (SIGHUP) or interrupts it (SIGINT), or the
// display goes away. `onEnd` runs once, on the user-interface thread, with no
// box shown from then on (SetSessionEnding). After a signal or "die" the
// application then ends as after its exit; a second signal ends the process
// at once, in the signal handler, even while the user-interface thread hangs.
// After a lost display the toolkit ends the process, and `onEnd` runs on its
// way out. Nothing runs once the application has been terminated by its own
// exit.
void WatchSessionEnd(std::function<void()> onEnd);

// The desktop's session manager asks the program to commit its data, as
// before a log-out. When it lets the program talk to the user, `ask` runs (it
// may show boxes) and its false cancels the log-out; when it does not, nothing
// is asked (the end that follows is the session's end above).
void WatchSessionCommit(std::function<bool()> ask);
}   // namespace Platform

int ParamCount();
std::string ParamStr(int index);   // 0 = the program
