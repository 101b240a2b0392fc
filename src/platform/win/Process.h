// Child processes, handles and pipes under their Windows names, carried out by
// POSIX means:
// - CreateProcessA splits its command line into arguments by the Windows
//   quoting rules (those of CommandLineToArgvW) and starts the program
//   without a shell, below a keeper program (RunKeeper.h) that posix_spawn
//   starts in a session of its own (nothing of the program's memory is
//   copied), so that the run can never reach the program's own terminal. The
//   keeper leads the session, starts the child and, a child subreaper,
//   adopts every process of the run whose parent ends. So whatever a
//   process the child started does (a session of its own, another name,
//   an emptied environment), it stays below the keeper, and TerminateProcess
//   and EndProcessGroup end everything there. A run that stops its keeper
//   is sent SIGCONT with each request to end, and its keeper is killed when
//   it has not ended within two seconds. The program is a child subreaper
//   too: when a keeper is killed (by its run, or so), what it had below it
//   comes to the program, which keeps the run in its place (collects its
//   processes, ends them when asked) until nothing of it is left. Each run's
//   processes are known as its own: where the system lets the program make
//   control groups, each run has one of its own, which the keeper joins
//   before it starts anything, which is ended whole (cgroup.kill) and which
//   has the run's task limit; elsewhere each run's processes carry the run's
//   mark (RunKeeper.h). What comes to the program and is no run's (a program
//   the desktop's opener started) is collected as soon as it ends.
// - A keeper that cannot be run, ends without a word or does not answer
//   within five seconds fails the start (the caller's event loop runs while
//   it waits); KeeperProblem (KeeperCheck.h) says then what it did.
//   A child gets its three standard handles and nothing else: every other
//   descriptor of the program is closed in the keeper, so a script reading its
//   standard input to the end sees the end once the program has closed its
//   write end.
// - A process handle reads STILL_ACTIVE (259) until the child has ended; a
//   helper thread per child reaps it (waitpid), so an ended child never stays
//   a zombie, whether or not its handle was closed.
// - CreatePipe makes a pipe whose write end never blocks the caller: WriteFile
//   hands the bytes to a writer thread that feeds them to the reader as it
//   reads, and CloseHandle on the write end closes it once every byte is in.
// - A child created without a console of its own right after the console's
//   active screen buffer was chosen gets that buffer's pseudo-terminal as its
//   controlling terminal (see Console.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

using WORD = std::uint16_t;
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Accepted for the calls' sake. Inheritance is not taken from it: a child
// always receives exactly the standard handles its start-up record names.
struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    bool bInheritHandle = false;
};

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
constexpr WORD SW_HIDE = 0;

struct STARTUPINFOA {
    DWORD cb = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;   // there is no window to show: accepted and ignored
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;   // stands for the child's main thread; only CloseHandle applies
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// Codes of GetLastError after a failed call.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DIRECTORY = 267;

// The code of the last failed call of this thread.
DWORD GetLastError();

// Closes a process, thread, pipe or console screen-buffer handle. A handle
// that is not open (never was, or closed already) gives false and changes
// nothing. Closing a pipe's write end while bytes written into it still wait
// closes it once they have gone in.
bool CloseHandle(HANDLE handle);

// The program's standard handles; after AllocConsole the standard input is
// the console's input (Console.h).
HANDLE GetStdHandle(DWORD which);

// Makes a pipe. Both ends stay in the program; a child receives an end only
// as one of its standard handles. bufferSize is accepted and ignored.
bool CreatePipe(HANDLE* readPipe, HANDLE* writePipe, const SECURITY_ATTRIBUTES* attributes, DWORD bufferSize);

// Writes bytes into a pipe's write end without ever blocking: what the pipe
// cannot take yet goes in as the reader reads. *written becomes the count
// taken. Fails when the handle is no write end or the reader has gone.
bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped = nullptr);

// Starts a program. applicationName (may be null) is the file to run; when it
// is null the first argument of the command line is, looked for along PATH
// when it names no folder. The command line is split into the child's
// arguments by the Windows rules; an empty first argument (a command line
// that begins with a blank) is given the application name. With
// STARTF_USESTDHANDLES the child's standard handles are the named ones (a
// missing one reads and writes /dev/null); without it a child in a new
// console gets /dev/null for all three and any other child the program's
// own. The environment is the program's when environment is null, otherwise
// exactly the block it points to (see Platform::EnvironmentBlock);
// currentDirectory (may be null) is the child's working folder.
// startGate (may be null) is the gate of a file written behind
// (StartGate.h): the child starts at once, its program only once the file is
// in place.
// Fails (false, GetLastError set, no child left behind) when the program
// cannot be run or the folder cannot be entered.
bool CreateProcessA(const char* applicationName, const std::string& commandLine,
                    const SECURITY_ATTRIBUTES* processAttributes, const SECURITY_ATTRIBUTES* threadAttributes,
                    bool inheritHandles, DWORD creationFlags, const void* environment, const char* currentDirectory,
                    STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation, HANDLE startGate = nullptr);

// STILL_ACTIVE (259) while the process runs; then its exit code (a child that
// died of a signal reads 128 + the signal's number).
bool GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// Ends the process and every process it started, directly or not (SIGKILL,
// sent by the run's keeper: the call returns at once, whatever else runs on
// the machine); its exit code reads exitCode from now on. Fails for a process
// that has ended already.
bool TerminateProcess(HANDLE process, unsigned exitCode);

namespace Platform {
// One variable of a child's environment: set to the value, or removed when
// there is none.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};
// The program's own environment with these changes, as an environment block
// for CreateProcessA (NAME=VALUE entries, each ended by a NUL, and one more
// NUL). The program's environment itself is not changed.
std::string EnvironmentBlock(const std::vector<EnvironmentChange>& changes);
// The longest NAME=VALUE entry a child can be started with; a longer one
// makes the start fail.
size_t MaxEnvironmentEntry();
// Whether NAME=VALUE can be an entry of a child's environment: a name that is
// not empty and holds no "=" (the child would read another name), no NUL in
// either, and no longer than MaxEnvironmentEntry.
bool EnvironmentEntryFits(const std::string& name, const std::string& value);

// A file made anew (emptied when it is there), only for its owner, to be a
// child's standard output or error through its start-up record
// (STARTF_USESTDHANDLES); null when it cannot be made. A link in its place is
// refused. Close the handle once the child has started.
HANDLE CreateOutputFile(const std::string& path);

// Runs `onEnd` once, on the user-interface thread and from the event loop
// (never inside another handler), as soon as the process has ended; at the
// next turn of the loop when it has ended already. A handle that is closed
// before the process ends drops the call.
void WatchProcessEnd(HANDLE process, std::function<void()> onEnd);

// Runs `onGone` once, on the user-interface thread and from the event loop,
// as soon as nothing of the run is left (RunLives turns false); at the next
// turn of the loop when that is so already. A handle that is closed before
// drops the call.
void WatchRunGone(HANDLE process, std::function<void()> onGone);

// Ends every process the process started, directly or not, also after the
// process itself has ended (children it left running, daemons in sessions of
// their own). The run's keeper ends them; the call returns at once. True
// while anything of the run was left to end.
bool EndProcessGroup(HANDLE process);

// Whether anything of the run still lives: the process, or a process it
// started, directly or not (children it left running when it ended), also
// while they are being ended after TerminateProcess or EndProcessGroup.
// False once nothing of the run is left, and for a handle that is not open.
bool RunLives(HANDLE process);

// Waits until every run asked to end (TerminateProcess, EndProcessGroup),
// also one whose handles are closed, has nothing left, at most this long;
// whether they have. The waits here run the event loop meanwhile when called
// on the user-interface thread: its windows go on answering.
bool WaitForEndingRuns(unsigned milliseconds);

// Waits until nothing of the run is left (the process and every process it
// started have ended), at most this long; whether it has come. The wait
// takes the keeper's word: it reads nothing of the machine's processes.
bool WaitForRunEnd(HANDLE process, unsigned milliseconds);

// Waits until the process with this id (any process of the user's, not only
// a child) has ended, at most this long; whether it has (or none runs).
bool WaitForProcessIdEnd(unsigned long processId, unsigned milliseconds);

// Asks the process with this id to end (SIGTERM to it alone), as a system
// shutdown does: a server then shuts down in order. False when no such
// process of the user runs.
bool AskProcessToEnd(unsigned long processId);

// The arguments the running process with this id was started with, the
// program first; empty when no such process runs (or it cannot be read).
std::vector<std::string> ProcessArguments(unsigned long processId);

// The arguments a command line stands for, by the Windows rules: blanks and
// tabs separate arguments outside quotation marks; 2n backslashes before a
// quotation mark give n backslashes and the mark opens or closes a quoted
// part; 2n+1 backslashes before it give n backslashes and a literal mark;
// other backslashes are literal; inside a quoted part two marks give one
// literal mark and end the part. The first argument (the program) ends at
// the first blank, or when it begins with a mark at the next mark, and is
// empty when the line begins with a blank.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
}   // namespace Platform
