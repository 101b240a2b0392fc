// The keeper of one started program: the first process of the child's
// session, which starts the program as its own child and stays until nothing
// the program started is left. It is a child subreaper (PR_SET_CHILD_SUBREAPER):
// a process of the run whose parent ends is given to the keeper, not to the
// system's first process, so every process the run started stays below it,
// whatever it does to its name, its environment, its group or its session.
// Ending the run is then ending everything below the keeper, which the
// keeper does itself when the program asks (kEndRun through the status
// channel) and, for a run that ends with the program, when the program is
// gone (the channel's other end closes, however the program ended). It stops
// the whole run first (the program leads a process group of its own, which
// one signal stops; then every process that left it, ProcessTree.h) and kills
// it only then, so that a run forking as fast as it can cannot outrun it. To
// end a run the program reads nothing of the machine's processes: the keeper
// ends it.
//
// The keeper is a small program of its own beside the executable
// (KeeperMain.cpp), so that it holds none of the program's memory; the
// program starts it by posix_spawn in a new session, which copies nothing.
// Where that program is missing, no run starts.
#pragma once

#include <sys/types.h>

namespace Platform::detail {

// The descriptors the keeper is started with: the child's standard handles on
// 0 to 2, the report pipe (where a start that fails writes its stage and
// error, closed without a word once the program runs), the status channel, a
// socket to the program (the keeper sends the program's process id, then its
// wait status when it has ended; the program sends kEndRun), when the run
// has a terminal, that terminal and, for a held start, its gate; no other.
constexpr int kKeeperReportFd = 3;
constexpr int kKeeperStatusFd = 4;
constexpr int kKeeperTerminalFd = 5;
// A held start (StartGate.h): the gate's read end. The program runs once a
// byte arrives there; when the gate closes without one it never runs.
constexpr int kKeeperGateFd = 6;

// The byte the program sends to have every process of the run ended.
constexpr char kEndRun = 'E';

// The keeper's first word through the status channel: the program's id, and
// whether the keeper has joined the run's control group (so that every
// process of the run is in it).
struct KeeperHello {
    pid_t program = -1;
    int inGroup = 0;
};

// Where the keeper's start of the run failed, sent through the report pipe
// with errno: the terminal could not be made the session's, the folder not
// entered, or the program not started.
enum ChildStage : int { kStageTerminal = 1, kStageFolder = 2, kStageExec = 4 };

// How many tasks (processes and threads) the program keeps for itself: a run
// may have that many fewer than the tightest limit that holds the program
// (RunKeeper.cpp).
constexpr long kKeptForProgram = 256;

// The program's name of the keeper, beside the executable.
constexpr char kKeeperName[] = "vostrane-keeper";
// The keeper's argument after its folder for a held start (the program's path,
// which follows, is always absolute).
constexpr char kKeeperGateOption[] = "--gate";
// The exit code of a held program whose gate closed without opening.
constexpr int kGateClosedExit = 126;

// A run's own control group: the keeper joins the group whose folder
// follows, before it starts anything, and gives it its task limit.
constexpr char kKeeperGroupOption[] = "--group";
// A run's mark: the keeper sets the hard and soft limit of RLIMIT_RTTIME (a
// limit that holds only processes of a real-time class, and then only after
// that many microseconds) of itself, and so of every process of the run, to
// the number that follows. A process can lower a hard limit but never raise
// it, and it goes down to every process forked, whatever session, group or
// name it takes; so where no control group of its own holds the run, the
// program knows a run's process it is given by this number (/proc/PID/limits).
constexpr char kKeeperMarkOption[] = "--mark";

// The keeper program's arguments: MODE FOLDER [--gate] [--group PATH] [--mark
// N] PROGRAM ARGV0 ARGS...;
// MODE says whether the run ends when the program is gone, or lives on (a
// server started to outlast the program); FOLDER is where the program starts
// (empty: where the keeper was started); "--gate" holds the program until its
// gate opens.
constexpr char kEndsWithProgram[] = "-";
constexpr char kOutlivesProgram[] = "+";

// Becomes the keeper: makes the terminal on kKeeperTerminalFd, when there is
// one, the terminal of its session (which it leads), enters `folder` (unless
// empty), starts `program` with these arguments and environment, and waits
// until no process below it is left, ending them all when asked (and, with
// `endsWithProgram`, when the program is gone). Never returns. When `gated`,
// the keeper's child lets go of the report pipe at once (the start is
// reported as made) and runs the program only once the gate on kKeeperGateFd
// opens; a failure of that exec then shows only as exit code 127.
// `group` (may be null) is the folder of the run's control group, `mark` its
// mark (0: none).
[[noreturn]] void KeepRun(const char* folder, const char* program, char* const* argv, char* const* envp,
                          bool endsWithProgram, bool gated, const char* group, unsigned long long mark);

}   // namespace Platform::detail
