// Internal to the platform layer and its tests: the tests' switch over the
// layer's system calls (Syscalls.h). One entry fails with a chosen errno,
// optionally only for a subject (a path, or the file behind a descriptor)
// that contains a pattern, only an open made with some flags, only after some calls have succeeded, and only so
// many times. Linked by tests only. In a child of the process that set a
// fault the switch only reads (SyscallFaults.cpp).
#pragma once

#include <string>

#include "platform/core/Syscalls.h"

namespace Sys {

struct Fault {
    int error = 0;   // the errno the failing call leaves
    std::string subject;   // fail only calls whose subject contains this ("" = every call)
    int flags = 0;   // fail only opens made with all these flags, e.g. O_TMPFILE (0 = any call)
    int after = 0;   // let this many matching calls succeed first
    int times = -1;   // fail this many matching calls, then succeed again (-1 = every one)
};

// The subject of a descriptor of a new file without a name (O_TMPFILE) in
// `folder`: the system shows it as the folder, "/#" and a number.
std::string UnnamedIn(const std::string& folder);

// Makes the entry fail as the fault says, from now on.
void Fail(Call call, const Fault& fault);
// How many calls of the entry have failed through the switch since it was set.
int Failures(Call call);
// Puts every entry back to the real call.
void ResetFaults();

}   // namespace Sys
