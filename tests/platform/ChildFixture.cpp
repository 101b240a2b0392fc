/*
 * Starts perl children for tests and tidies up after them. StartPerl records each successful start
 * in processes. TearDown ends any recorded child still running, closes each child's thread and
 * process handles and the extra handles, frees a console the test allocated, and only then runs
 * the base fixture's teardown. WaitFor polls a condition while pumping events, and WaitExit builds
 * on it. ProcessGone checks /proc.
 */
#include "ChildFixture.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace vt {

void ChildTest::TearDown() {
    for (auto& pi : processes) {
        DWORD code = 0;
        // A child that already exited, or whose state cannot be read, is not terminated; its
        // handles are closed either way.
        if (GetExitCodeProcess(pi.hProcess, &code) && code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    processes.clear();
    for (HANDLE h : handles) CloseHandle(h);
    handles.clear();
    if (consoleAllocated) FreeConsole();
    consoleAllocated = false;
    AppTest::TearDown();
}

std::string ChildTest::Script(const std::string& name, const std::string& text) {
    std::string path = Root() + "/" + name;
    vt::WriteFile(path, text);
    return path;
}

PROCESS_INFORMATION ChildTest::StartPerl(const std::string& commandLine, HANDLE stdinRead, DWORD flags,
                                         const char* folder, HANDLE gate) {
    STARTUPINFOA si{};
    si.cb = 68;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = stdinRead;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    bool ok = CreateProcessA(Perl(), commandLine, nullptr, nullptr, true, flags, nullptr, folder, &si, &pi, gate);
    EXPECT_TRUE(ok) << "start of perl with '" << commandLine << "' failed, error " << GetLastError();
    // A failed start returns a zeroed record that is kept out of processes, so TearDown only
    // touches real handles.
    if (ok) processes.push_back(pi);
    return pi;
}

bool ChildTest::WaitFor(const std::function<bool()>& condition, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        // The condition is tested before the deadline, so one that holds at the deadline still
        // counts.
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pump(10);
    }
    return true;
}

DWORD ChildTest::ExitCode(const PROCESS_INFORMATION& pi) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    return code;
}

DWORD ChildTest::WaitExit(const PROCESS_INFORMATION& pi) {
    DWORD code = STILL_ACTIVE;
    // If the wait times out, code keeps STILL_ACTIVE, which is what the caller receives.
    WaitFor([&] { return GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE; });
    return code;
}

bool ProcessGone(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return true;
    std::string line;
    std::getline(in, line);
    // "pid (comm) S ...": the state follows the last parenthesis.
    size_t close = line.rfind(')');
    // For "42 (perl) Z 1", close is 8 and line[10] is 'Z', so the process counts as gone; a line
    // ending right after the parenthesis counts as gone too.
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

}   // namespace vt
