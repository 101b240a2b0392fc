// The keeper's place is asked of the system only after a start has failed;
// a keeper in place that failed at that start is named with what it did.
#include "platform/win/KeeperCheck.h"

#include <unistd.h>

#include "platform/core/Syscalls.h"
#include "platform/win/HandleTable.h"
#include "platform/win/RunKeeper.h"

std::string Platform::KeeperProblem() {
    const std::string& path = detail::KeeperProgram();
    const std::string cure =
        "Install the program again (its build puts " + std::string(detail::kKeeperName) + " beside the program).";
    struct stat st;
    if (Sys::stat(path.c_str(), &st) != 0)
        return "No run can start: the program's helper " + path + " is missing.\r\n" + cure;
    if (!S_ISREG(st.st_mode)) return "No run can start: the program's helper " + path + " is not a file.\r\n" + cure;
    if (Sys::access(path.c_str(), X_OK) != 0)
        return "No run can start: the program's helper " + path +
               " may not be run.\r\nMake it executable (chmod +x), or install the program again.";
    // In place, but it did not do its part at the last start.
    const std::string failure = detail::LastKeeperFailure();
    if (!failure.empty()) return "No run can start: the program's helper " + path + " " + failure + ".\r\n" + cure;
    return std::string();
}
