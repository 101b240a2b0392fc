#include "platform/core/Syscalls.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace Sys {

namespace {

// The C library's own functions, each with the table's fixed signature.
#define VOSTRANE_SYSCALL_REAL(name, result, params, args, subject) \
    result Real_##name params { return ::name args; }
VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_REAL)
#undef VOSTRANE_SYSCALL_REAL

}   // namespace

// Both tables are filled at compile time: a call made while other files'
// statics are set up already finds the real calls.
#define VOSTRANE_SYSCALL_ENTRY(name, result, params, args, subject) &Real_##name,
constinit const Table real = {VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_ENTRY)};
constinit Table table = {VOSTRANE_SYSCALLS(VOSTRANE_SYSCALL_ENTRY)};
#undef VOSTRANE_SYSCALL_ENTRY

}   // namespace Sys
