#include "platform/core/WholeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/Syscalls.h"

namespace Platform {

FileFailure ReadWholeFile(const std::string& path, std::string& bytes) {
    const int fd = Sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {errno, FileStep::Open};
    // The descriptor is closed on every path; the first failure is the answer.
    const auto closeWith = [fd](int error) {
        Sys::close(fd);
        return FileFailure{error, FileStep::Read};
    };
    struct stat st;
    if (Sys::fstat(fd, &st) != 0) return closeWith(errno);
    if (S_ISDIR(st.st_mode)) return closeWith(EISDIR);
    std::string read;
    if (S_ISREG(st.st_mode) && st.st_size > 0) read.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = Sys::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return closeWith(errno);
        if (n == 0) break;
        read.append(buf, static_cast<std::size_t>(n));
    }
    Sys::close(fd);
    bytes = std::move(read);
    return {};
}

int WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = Sys::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

FileFailure WriteWholeFileAtomic(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".new~XXXXXX";
    const int fd = Sys::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {errno, FileStep::Create};
    const auto discard = [&temp](int error, FileStep step) {
        Sys::unlink(temp.c_str());
        return FileFailure{error, step};
    };
    // mkostemp makes the file for its owner alone; it gets the rights a plain
    // create would give it.
    const mode_t mask = umask(077);
    umask(mask);
    Sys::fchmod(fd, 0666 & ~mask);
    if (const int error = WriteAll(fd, bytes)) {
        Sys::close(fd);
        return discard(error, FileStep::Write);
    }
    if (Sys::fsync(fd) != 0) {
        const int error = errno;
        Sys::close(fd);
        return discard(error, FileStep::Write);
    }
    // A failing close may mean the bytes never reached the file.
    if (Sys::close(fd) != 0) return discard(errno, FileStep::Write);
    if (Sys::rename(temp.c_str(), path.c_str()) != 0) return discard(errno, FileStep::Replace);
    return {};
}

}   // namespace Platform
