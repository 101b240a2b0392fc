// Failure paths of the file system, made the same for every user the tests
// run as. The superuser passes by the permission bits: it writes a read-only
// file, creates files in a read-only folder, reads a file or lists a folder
// of mode 0. Within an OrdinaryRights scope the calling thread sets those
// rights aside (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH: out of the effective
// set, kept in the permitted one) and meets the bits as the files' owner,
// like any user; the kernel then refuses (EACCES) what it refuses to an
// ordinary user. Only the calling thread and the processes it starts are
// concerned: the program's file work under test runs on that thread. For a
// user without those rights the scope changes nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vt {

class OrdinaryRights {
public:
    OrdinaryRights() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;   // the calling thread
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) lowered[cap / 32].effective &= ~(1u << (cap % 32));
        set_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~OrdinaryRights() {
        if (set_) syscall(SYS_capset, &header_, saved_);
    }
    OrdinaryRights(const OrdinaryRights&) = delete;
    OrdinaryRights& operator=(const OrdinaryRights&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool set_ = false;
};

}   // namespace vt
