// A fixture for tests that start real perl processes through the platform
// layer: waiting while the event loop runs, scripts in the test's folder, and
// every process and handle a test leaves behind ended and closed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/Console.h"
#include "platform/win/Process.h"
#include "support/Fixture.h"

namespace vt {

class ChildTest : public AppTest {
protected:
    void TearDown() override;

    static const char* Perl() { return "/usr/bin/perl"; }

    // Writes a script into the test's folder and returns its path.
    std::string Script(const std::string& name, const std::string& text);

    // Starts perl with the command line (which, as built by the system,
    // begins with a blank); stdin, when given, becomes the child's standard
    // input, its standard output and error are the program's own; a gate
    // (StartGate.h) holds its program until the gate's file is written.
    PROCESS_INFORMATION StartPerl(const std::string& commandLine, HANDLE stdinRead = nullptr,
                                  DWORD flags = CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                                  const char* folder = nullptr, HANDLE gate = nullptr);

    // Lets events run until the condition holds; false when it still does
    // not after a long while (a hang, reported by the caller).
    bool WaitFor(const std::function<bool()>& condition, int seconds = 60);
    DWORD ExitCode(const PROCESS_INFORMATION& pi);
    // Waits for the end of the process; its exit code, or STILL_ACTIVE after the long while.
    DWORD WaitExit(const PROCESS_INFORMATION& pi);

    // Handles the test must close (pipes, buffers); processes to end.
    std::vector<HANDLE> handles;
    std::vector<PROCESS_INFORMATION> processes;
    bool consoleAllocated = false;
};

// True when the process is gone or only a zombie that no longer runs.
bool ProcessGone(long pid);

}   // namespace vt
