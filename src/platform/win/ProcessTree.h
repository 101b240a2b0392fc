// Trees of processes read from /proc, and the ending of a tree: first every
// process of it is stopped (SIGSTOP), until a pass finds none that is new or
// still runs, then all of them are killed. A tree that forks as fast as it
// can (a fork bomb) cannot outrun its ending this way: a stopped process forks
// no more, and none of its ids is freed for the others before all are
// stopped. Nothing is allocated: the keeper ends its run with these while the
// run may hold every process the user may have. Used by the keeper
// (RunKeeper.cpp) and by the program for a run whose keeper was killed
// (Process.cpp).
//
// A process's children are read from the "children" file of each of its
// tasks (threads): a child is listed under the thread that forked it, an
// orphan given to a subreaper under the subreaper's first live thread, and
// the children of a thread that ends under another of its process's threads.
// A kernel built without those files (they are optional) lists no children
// at all; the children are then those processes whose own stat names the
// parent, every process of the machine read once per walk. The files are
// also not exact while the list changes under a reader (a child that ends
// between two reads can hide the next one, a thread that ends hands its
// children to one already read): where a miss would count (which processes
// are the program's own children now), the processes' own stat is read.
#pragma once

#include <sys/types.h>

namespace Platform::detail {

// The start of a small file (of /proc) into `buf` of `size`, ended by a
// zero byte; its length, -1 when it cannot be read.
ssize_t ReadSmall(const char* path, char* buf, size_t size);

// Calls take(process, context) for every process below the roots (their
// children, the children's children, and so on), each parent before its
// children; a process that moves meanwhile may come twice. Not for two
// threads at once (nor beside StopAndKillTrees).
void ForEachProcessBelow(const pid_t* roots, int count, void (*take)(pid_t process, void* context), void* context);

// Calls take(process, parent, context) for every process of the machine, the
// parent read from the process's own stat as it is read; false when /proc
// cannot be read. A process that exists throughout the call is among them,
// whatever else starts, ends or moves meanwhile (the processes are read in
// the order of their ids, which a process keeps).
bool ForEachProcess(void (*take)(pid_t process, pid_t parent, void* context), void* context);

// For tests: every walk reads each process's parent from its own stat, as
// where the system lists no children (`on`), or goes by the system again.
void SetChildrenFilesIgnored(bool on);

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
