// Internal to the platform layer: its system calls, called through one table so
// that a test can make any of them fail with a chosen errno (SyscallFaults.h)
// and see what the program says then: a failure of the disk, a pipe, a process
// start or a socket cannot be caused from outside on demand, and users lose
// work on those paths. The table holds the real calls; the program never
// changes it, so a call costs one indirect call and nothing the program reads
// can reach the test switch, which lives in a library only the tests link.
//
// The layer calls Sys::open(...) where it would call ::open(...). Each entry
// keeps its call's way of failing: posix_spawn returns the error number,
// made to fail as well.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace Sys {

// X(name, result, parameters, arguments, subject): the subject is what a
// test's pattern is matched against when the call is made to fail: a path, a
// descriptor (matched by the path /proc/self/fd shows for it; a file without
// a name shows as its folder, "/#", a number and " (deleted)"), a name in the
// folder open at a descriptor (matched as that folder's path, "/" and the
// name), or nothing. An open also carries its flags, which a test may match.
#define VOSTRANE_SYSCALLS(X)                                                                                      \
    X(open, int, (const char* path, int flags, mode_t mode), (path, flags, mode), Opened(path, flags))            \
    X(read, ssize_t, (int fd, void* buf, size_t n), (fd, buf, n), Fd(fd))                                         \
    X(write, ssize_t, (int fd, const void* buf, size_t n), (fd, buf, n), Fd(fd))                                  \
    X(pread, ssize_t, (int fd, void* buf, size_t n, off_t at), (fd, buf, n, at), Fd(fd))                          \
    X(pwrite, ssize_t, (int fd, const void* buf, size_t n, off_t at), (fd, buf, n, at), Fd(fd))                   \
    X(close, int, (int fd), (fd), Fd(fd))                                                                         \
    X(fsync, int, (int fd), (fd), Fd(fd))                                                                         \
    X(fstat, int, (int fd, struct stat* st), (fd, st), Fd(fd))                                                    \
    X(fchmod, int, (int fd, mode_t mode), (fd, mode), Fd(fd))                                                     \
    X(flock, int, (int fd, int op), (fd, op), Fd(fd))                                                             \
    X(stat, int, (const char* path, struct stat* st), (path, st), Path(path))                                     \
    X(lstat, int, (const char* path, struct stat* st), (path, st), Path(path))                                    \
    X(access, int, (const char* path, int mode), (path, mode), Path(path))                                        \
    X(faccessat, int, (int dir, const char* path, int mode, int flags), (dir, path, mode, flags), Path(path))     \
    X(realpath, char*, (const char* path, char* resolved), (path, resolved), Path(path))                          \
    X(readlink, ssize_t, (const char* path, char* buf, size_t n), (path, buf, n), Path(path))                     \
    X(mkdir, int, (const char* path, mode_t mode), (path, mode), Path(path))                                      \
    X(rmdir, int, (const char* path), (path), Path(path))                                                         \
    X(unlink, int, (const char* path), (path), Path(path))                                                        \
    X(chmod, int, (const char* path, mode_t mode), (path, mode), Path(path))                                      \
    X(rename, int, (const char* from, const char* to), (from, to), Path(to))                                      \
    X(renameat2, int, (int fromDir, const char* from, int toDir, const char* to, unsigned flags),                 \
      (fromDir, from, toDir, to, flags), Path(to))                                                                \
    X(mkostemp, int, (char* pattern, int flags), (pattern, flags), Path(pattern))                                 \
    X(linkat, int, (int fromDir, const char* from, int toDir, const char* to, int flags),                         \
      (fromDir, from, toDir, to, flags), Path(to))                                                                \
    X(ftruncate, int, (int fd, off_t size), (fd, size), Fd(fd))                                                   \
    X(fallocate, int, (int fd, int mode, off_t at, off_t size), (fd, mode, at, size), Fd(fd))                     \
    X(opendir, DIR*, (const char* path), (path), Path(path))                                                      \
    X(fdopendir, DIR*, (int fd), (fd), Fd(fd))                                                                    \
    X(openat, int, (int dir, const char* path, int flags, mode_t mode), (dir, path, flags, mode),                 \
      At(dir, path, flags))                                                                                       \
    X(fstatat, int, (int dir, const char* path, struct stat* st, int at), (dir, path, st, at), At(dir, path))     \
    X(unlinkat, int, (int dir, const char* path, int flags), (dir, path, flags), At(dir, path))                   \
    X(pipe2, int, (int fds[2], int flags), (fds, flags), Nothing())                                               \
    X(posix_spawn, int,                                                                                           \
      (pid_t * pid, const char* path, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attrs,  \
       char* const argv[], char* const envp[]),                                                                   \
      (pid, path, actions, attrs, argv, envp), Path(path))                                                        \
    X(kill, int, (pid_t pid, int sig), (pid, sig), Nothing())                                                     \
    X(waitpid, pid_t, (pid_t pid, int* status, int options), (pid, status, options), Nothing())                   \
    X(waitid, int, (idtype_t type, id_t id, siginfo_t * info, int options), (type, id, info, options), Nothing()) \
    X(socket, int, (int domain, int type, int protocol), (domain, type, protocol), Nothing())                     \
    X(connect, int, (int fd, const struct sockaddr* addr, socklen_t len), (fd, addr, len), Nothing())             \
    X(send, ssize_t, (int fd, const void* buf, size_t n, int flags), (fd, buf, n, flags), Nothing())              \
    X(recv, ssize_t, (int fd, void* buf, size_t n, int flags), (fd, buf, n, flags), Nothing())                    \
    X(posix_openpt, int, (int flags), (flags), Nothing())                                                         \
    X(grantpt, int, (int fd), (fd), Nothing())                                                                    \
    X(unlockpt, int, (int fd), (fd), Nothing())                                                                   \
    X(setenv, int, (const char* name, const char* value, int overwrite), (name, value, overwrite), Path(name))    \
    X(unsetenv, int, (const char* name), (name), Path(name))

// One entry per call, named as the call.
enum class Call {
#define VOSTRANE_SYSCALL_ENUM(name, result, params, args, subject) name,
    VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_ENUM)
#undef VOSTRANE_SYSCALL_ENUM
        Count
};

struct Table {
#define VOSTRANE_SYSCALL_MEMBER(name, result, params, args, subject) result(*name) params;
    VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_MEMBER)
#undef VOSTRANE_SYSCALL_MEMBER
};

// The calls the layer makes; the real ones unless a test has set a fault.
extern Table table;
// The real calls, for putting an entry back.
extern const Table real;

#define VOSTRANE_SYSCALL_FORWARD(name, result, params, args, subject) \
    inline result name params { return table.name args; }
VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_FORWARD)
#undef VOSTRANE_SYSCALL_FORWARD

// open without O_CREAT takes no mode.
inline int open(const char* path, int flags) { return table.open(path, flags, 0); }

}   // namespace Sys
