// Trees of processes read from the processes' own entries in /proc (each
// task's "children"), and the ending of a tree: first every process of it is
// stopped (SIGSTOP), until a pass finds none that is new or still runs, then
// all of them are killed. A tree that forks as fast as it can (a fork bomb)
// cannot outrun its ending this way: a stopped process forks no more, and
// none of its ids is freed for the others before all are stopped. Nothing is
// allocated: the keeper ends its run with these while the run may hold every
// process the user may have. Used by the keeper (RunKeeper.cpp) and by the
// program for a run whose keeper was killed (Process.cpp).
#pragma once

#include <sys/types.h>

namespace Platform::detail {

// The start of a small file (of /proc) into `buf` of `size`, ended by a
// zero byte; its length, -1 when it cannot be read.
ssize_t ReadSmall(const char* path, char* buf, size_t size);

// Calls take(child, context) with the id of every child of every task
// (thread) of `pid`.
void ForEachChildOf(pid_t pid, void (*take)(pid_t child, void* context), void* context);

// The state letter of a process ("R", "S", "T", "Z" ...); 0 when it is gone.
char ProcessStateOf(pid_t pid);
// The session of a process; -1 when it is gone.
pid_t SessionOf(pid_t pid);
// The parent of a process; -1 when it is gone.
pid_t ParentOf(pid_t pid);
// When the process started, in clock ticks since the machine's start; 0 when
// it is gone.
unsigned long long StartTimeOf(pid_t pid);

// Ends every process of the trees below `roots` (and, with `includeRoots`,
// the roots themselves): stops them all, then kills them (SIGKILL). What a
// killed process leaves (its zombie children) goes to the nearest subreaper
// (the caller), which must reap it. Not for two threads at once.
void StopAndKillTrees(const pid_t* roots, int count, bool includeRoots);

// The number of the processes and threads of the user (real user id `uid`):
// what the system counts against the user's process limit.
long TasksOfUser(uid_t uid);

}   // namespace Platform::detail
