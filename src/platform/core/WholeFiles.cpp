#include "platform/core/WholeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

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

namespace {

// The errors of an O_TMPFILE open where the file system (or the kernel) has
// no unnamed files.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file open at fd a name by the pattern, its "XXXXXX" made
// unique; 0 or the errno of the failure.
int NameUnnamedFile(int fd, const std::string& pattern, std::string& name) {
    static std::atomic<unsigned> count{0};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long v = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 20) ^ (count++ * 2654435761ull);
        name = pattern;
        for (std::size_t i = name.size() - 6; i < name.size(); ++i, v /= 62) name[i] = kDigits[v % 62];
        if (Sys::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Puts the bytes in the new file open at fd: 0 or the errno of the failure.
int FillNewFile(int fd, std::string_view bytes, bool durable, const std::function<void(int)>& prepare) {
    if (prepare) prepare(fd);
    if (const int error = WriteAll(fd, bytes)) return error;
    if (durable && Sys::fsync(fd) != 0) return errno;
    return 0;
}

}   // namespace

FileFailure WriteNewFile(const std::string& folder, const std::string& pattern, std::string_view bytes, bool durable,
                         const std::function<void(int fd)>& prepare, std::string& name) {
    name.clear();
    int fd = Sys::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && !NoUnnamedFiles(errno)) return {errno, FileStep::Create};
    if (fd >= 0) {
        if (const int error = FillNewFile(fd, bytes, durable, prepare)) {
            Sys::close(fd);
            return {error, FileStep::Write};
        }
        if (NameUnnamedFile(fd, pattern, name) == 0) {
            // A failing close may mean the bytes never reached the file.
            if (Sys::close(fd) == 0) return {};
            const int error = errno;
            Sys::unlink(name.c_str());
            name.clear();
            return {error, FileStep::Write};
        }
        // No way to name it: the bytes go to a named file instead.
        name.clear();
        Sys::close(fd);
    }
    std::string named = pattern;
    fd = Sys::mkostemp(named.data(), O_CLOEXEC);
    if (fd < 0) return {errno, FileStep::Create};
    int error = FillNewFile(fd, bytes, durable, prepare);
    if (Sys::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        Sys::unlink(named.c_str());
        return {error, FileStep::Write};
    }
    name = named;
    return {};
}

unsigned FileCreationMask() {
    // Read past the table of calls a test makes fail: the mask is no step of
    // any file's work.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 077;
    char buf[8192];
    std::size_t have = 0;
    while (have < sizeof buf - 1) {
        const ssize_t n = ::read(fd, buf + have, sizeof buf - 1 - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buf[have] = '\0';
    const char* at = std::strstr(buf, "\nUmask:");
    if (!at) return 077;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(at + 7, &end, 8);
    return end == at + 7 ? 077 : static_cast<unsigned>(mask & 0777);
}

FileFailure WriteWholeFileAtomic(const std::string& path, const std::string& bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // The new file gets the rights a plain create would give it.
    const mode_t mask = FileCreationMask();
    std::string temp;
    const FileFailure made = WriteNewFile(
        folder.empty() ? "/" : folder, path + ".new~XXXXXX", bytes, true,
        [mask](int fd) { Sys::fchmod(fd, 0666 & ~mask); }, temp);
    if (made.error != 0) return made;
    if (Sys::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        Sys::unlink(temp.c_str());
        return {error, FileStep::Replace};
    }
    return {};
}

}   // namespace Platform
