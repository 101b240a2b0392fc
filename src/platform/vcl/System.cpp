#include "platform/vcl/System.h"
#include "platform/vcl/FileStamp.h"
#include "platform/core/Syscalls.h"
#include "platform/core/WholeFiles.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include "text/TextEncoding.h"

std::string IntToStr(long long value) { return std::to_string(value); }

namespace {

// Surrounding blanks, a sign and decimal digits (or, with hex, "$" and
// hexadecimal digits); anything else is not a number.
bool ParseInt(const std::string& text, int& value, bool hex) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') {
        neg = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (hex && i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = static_cast<int>(v);
    return true;
}

}   // namespace

// As the class library reads an integer.
bool TryStrToInt(const std::string& text, int& value) { return ParseInt(text, value, true); }

bool TryDecimalToInt(const std::string& text, int& value) { return ParseInt(text, value, false); }

int StrToInt(const std::string& text) {
    int v;
    if (!TryStrToInt(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const std::string& text, int def) {
    int v;
    return TryStrToInt(text, v) ? v : def;
}

std::string TrimLeft(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    return text.substr(i);
}

std::string TrimRight(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    return text.substr(0, n);
}

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

const char* HtmlEntity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return nullptr;
    }
}

std::string HtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (const char* entity = HtmlEntity(c)) out += entity;
        else out += c;
    }
    return out;
}

bool IsUtf8(const std::string& bytes) { return TextEncoding::IsUtf8Text(bytes); }

bool CharsetToUtf8(const std::string& bytes, const std::string& charset, std::string& utf8) {
    QStringDecoder decode(charset.c_str());
    if (!decode.isValid()) return false;
    const QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray out = text.toUtf8();
    utf8.assign(out.constData(), static_cast<size_t>(out.size()));
    return true;
}

std::string UpperCase(const std::string& text) {
    std::string r = text;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

std::string LowerCase(const std::string& text) {
    std::string r = text;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

std::string ExtractFileName(const std::string& path) {
    size_t p = path.find_last_of(PathDelim);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFilePath(const std::string& path) {
    size_t p = path.find_last_of(PathDelim);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    size_t p = path.find_last_of(PathDelim);
    if (p == std::string::npos) return std::string();
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    size_t p = name.find_last_of('.');
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == PathDelim) return path;
    return path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    if (path.size() > 1 && path.back() == PathDelim) return path.substr(0, path.size() - 1);
    return path;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && Sys::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && Sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) { return !path.empty() && Sys::mkdir(path.c_str(), 0777) == 0; }

bool ForceDirectories(const std::string& path) {
    std::string p = ExcludeTrailingPathDelimiter(path);
    if (p.empty()) return false;
    if (DirectoryExists(p)) return true;
    std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent)) return false;
    return CreateDir(p) || DirectoryExists(p);
}

bool DeleteFile(const std::string& path) { return Sys::unlink(path.c_str()) == 0; }

bool RemoveDir(const std::string& path) { return !path.empty() && Sys::rmdir(path.c_str()) == 0; }

namespace {

// Removes the entry `name` of the folder open at `parent` (or of the working
// folder): a folder after all it holds, anything else itself. Every step is
// taken relative to a descriptor of the folder it acts in and looks at an
// entry without following it, so a link, or a folder turned into a link
// meanwhile, is never entered. One descriptor is open per level of depth.
int RemoveEntryAt(int parent, const char* name) {
    struct stat st;
    if (Sys::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return Sys::unlinkat(parent, name, 0) == 0 || errno == ENOENT ? 0 : errno;
    const int fd = Sys::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    DIR* d = Sys::fdopendir(fd);
    if (!d) {
        const int e = errno;
        Sys::close(fd);
        return e;
    }
    // The names are read first and removed after: a folder's listing is not
    // sure to give every name while names are taken out of it.
    std::vector<std::string> names;
    int first = 0;
    errno = 0;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        errno = 0;
    }
    if (errno != 0) first = errno;
    for (const std::string& n : names) {
        const int e = RemoveEntryAt(dirfd(d), n.c_str());
        if (first == 0) first = e;
    }
    closedir(d);
    if (Sys::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0) first = errno;
    return first;
}

}   // namespace

int RemoveTree(const std::string& path) {
    // A final "/" would make the last step follow a link.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) return ENOENT;
    if (p == "/") return EBUSY;   // never the whole file system
    return RemoveEntryAt(AT_FDCWD, p.c_str());
}

namespace {
std::string renameError;
}

bool RenameFile(const std::string& from, const std::string& to) {
    // Fails when the target exists, as the class library's rename does; the
    // kernel checks that in the same step as the rename, so a file that
    // appears meanwhile is never replaced.
    const auto failed = [](int e) {
        renameError = std::strerror(e);
        return false;
    };
    if (Sys::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
    // File systems without the no-replace rename.
    struct stat st;
    if (Sys::lstat(to.c_str(), &st) == 0) return failed(EEXIST);
    if (Sys::rename(from.c_str(), to.c_str()) == 0) return true;
    return failed(errno);
}

std::string RenameFileError() { return renameError; }

bool PathEntryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && Sys::lstat(path.c_str(), &st) == 0;
}

bool TryReplaceFileBytes(const std::string& path, const std::string& bytes) {
    try {
        SaveFileBytes(path, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CreateEmptyFile(const std::string& path) {
    // O_EXCL: the kernel refuses in the same step a name that appeared meanwhile.
    const int fd = Sys::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    return fd >= 0 && Sys::close(fd) == 0;
}

bool EffectiveAccess(const std::string& path, int mode) {
    // The rights an open is made with: the effective user and its rights.
    // (access() asks for the real user's; and for the superuser it answers
    // from rights the process may have set aside.)
    if (Sys::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
    // A system without the call (or a sandbox that refuses it): the plain
    // question, which gives the same answer for a program not run set-user.
    if (errno == ENOSYS || errno == EPERM) return Sys::access(path.c_str(), mode) == 0;
    return false;
}

bool FileIsWritable(const std::string& path) { return EffectiveAccess(path, W_OK); }

std::vector<TDirEntry> ListDirectory(const std::string& path) {
    std::vector<TDirEntry> out;
    DIR* d = Sys::opendir(path.c_str());
    if (!d) return out;
    const std::string base = IncludeTrailingPathDelimiter(path);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TDirEntry entry;
        entry.Name = name;
        struct stat st;
        if (Sys::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            entry.IsPlainDir = name[0] != '.';
        } else if (Sys::stat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            entry.IsFile = true;
        }
        out.push_back(std::move(entry));
    }
    closedir(d);
    return out;
}

std::string GetCurrentDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string ExpandFileName(const std::string& path) {
    if (path.empty()) return path;
    const std::string full = path[0] == '/' ? path : GetCurrentDir() + "/" + path;
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= full.size()) {
        size_t next = full.find('/', pos);
        if (next == std::string::npos) next = full.size();
        std::string part = full.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string r;
    for (const std::string& p : parts) r += "/" + p;
    return r.empty() ? "/" : r;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && Sys::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
std::string KindReason(mode_t mode) {
    if (S_ISREG(mode)) return std::string();
    if (S_ISDIR(mode)) return "It is a folder, not a regular file.";
    if (S_ISFIFO(mode)) return "It is a FIFO (named pipe), not a regular file.";
    if (S_ISSOCK(mode)) return "It is a socket, not a regular file.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file.";
    return "It is not a regular file.";
}
}   // namespace

std::string NotRegularFileReason(const std::string& path) {
    struct stat st;
    if (path.empty() || Sys::stat(path.c_str(), &st) != 0) return std::string();
    return KindReason(st.st_mode);
}

std::string CannotOpenFileText(const std::string& path) {
    const std::string reason = NotRegularFileReason(path);
    return "Cannot open file\r\n" + path + "." + (reason.empty() ? "" : "\r\n" + reason);
}

long long FileSizeOf(const std::string& path) {
    struct stat st;
    return !path.empty() && Sys::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

TFileStamp FileStampOf(const std::string& path) {
    TFileStamp stamp;
    struct stat st;
    if (path.empty() || Sys::stat(path.c_str(), &st) != 0) return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<unsigned long long>(st.st_dev);
    stamp.Inode = static_cast<unsigned long long>(st.st_ino);
    stamp.Size = static_cast<long long>(st.st_size);
    stamp.ModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

namespace {

// Measures the lines of a text handed over in pieces of any size.
class TLineMeasurer {
public:
    explicit TLineMeasurer(std::size_t window) : window_(std::max<std::size_t>(window, 1)), recent_(window_, 0) {}

    void Feed(const char* p, std::size_t n) {
        if (n == 0) return;
        const char* const end = p + n;
        // From one line end to the next: the bytes between are counted at once.
        // Where each kind of line end is next is looked up again only once
        // it is passed, so a text of one kind of line end is read once.
        const auto find = [&](char c, const char* from) {
            return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
        };
        const char* nextLf = find('\n', p);
        const char* nextCr = find('\r', p);
        while (p < end) {
            if (nextLf && nextLf < p) nextLf = find('\n', p);
            if (nextCr && nextCr < p) nextCr = find('\r', p);
            const char* stop = !nextLf ? nextCr : !nextCr ? nextLf : std::min(nextLf, nextCr);
            if (!stop) {
                current_ += static_cast<std::size_t>(end - p);
                afterCr_ = false;
                return;
            }
            // The LF of a CR LF ends no second line.
            const bool secondHalf = *stop == '\n' && afterCr_ && stop == p;
            current_ += static_cast<std::size_t>(stop - p);
            if (!secondHalf) EndLine();
            afterCr_ = *stop == '\r';
            p = stop + 1;
        }
    }

    // The last line, unless the text ends with a line end (or is empty).
    TLineMeasure Finish() {
        if (current_ > 0) EndLine();
        return measure_;
    }

private:
    void EndLine() {
        if (current_ > measure_.LongestLength) {
            measure_.LongestLength = current_;
            measure_.LongestLine = number_;
        }
        // The lengths of the last `window` lines, and their sum.
        std::size_t& slot = recent_[(number_ - 1) % window_];
        sum_ += current_ - slot;
        slot = current_;
        if (sum_ > measure_.DensestBytes) {
            measure_.DensestBytes = sum_;
            measure_.DensestFirst = number_ >= window_ ? number_ - window_ + 1 : 1;
            measure_.DensestLast = number_;
        }
        ++number_;
        current_ = 0;
    }

    std::size_t window_;
    std::vector<std::size_t> recent_;
    std::size_t sum_ = 0, number_ = 1, current_ = 0;
    bool afterCr_ = false;
    TLineMeasure measure_;
};

}   // namespace

TLineMeasure MeasureLines(std::string_view text, std::size_t window) {
    TLineMeasurer measurer(window);
    measurer.Feed(text.data(), text.size());
    return measurer.Finish();
}

bool MeasureLinesOfFile(const std::string& path, std::size_t window, TLineMeasure& measure) {
    measure = TLineMeasure();
    int fd = Sys::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (Sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxLoadFileSize) {
        Sys::close(fd);
        return false;
    }
    TLineMeasurer measurer(window);
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = Sys::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Sys::close(fd);
            return false;
        }
        if (n == 0) break;
        measurer.Feed(buf.data(), static_cast<std::size_t>(n));
    }
    Sys::close(fd);
    measure = measurer.Finish();
    return true;
}

namespace {

EFileTooLarge TooLargeToRead(const std::string& path, unsigned long long maxBytes) {
    return EFileTooLarge(
        "Cannot open file \"" + path + "\". It is larger than " +
        (maxBytes % (1ull << 20) ? std::to_string(maxBytes) + " bytes." : std::to_string(maxBytes >> 20) + " MB."));
}

// A regular file of at most maxBytes opened for reading, with its size.
// Opened without blocking, so that a FIFO or a device is refused instead of
// waiting for a writer that never comes.
// Opens a regular file for reading and gives its status; throws EFOpenError
// with the system's reason, or for anything but a regular file. Opened
// without blocking: a FIFO would wait for a writer that may never come, a
// device may never end.
int OpenRegularFile(const std::string& path, struct stat& st) {
    const int fd = Sys::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    if (Sys::fstat(fd, &st) != 0) {
        const int e = errno;
        Sys::close(fd);
        throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        Sys::close(fd);
        throw EFOpenError("Cannot open file \"" + path + "\". " + KindReason(st.st_mode));
    }
    return fd;
}

struct ReadableFile {
    int fd = -1;
    unsigned long long size = 0;
    ReadableFile(const std::string& path, unsigned long long maxBytes) {
        struct stat st;
        fd = OpenRegularFile(path, st);
        size = static_cast<unsigned long long>(st.st_size);
        if (size > maxBytes) {
            Sys::close(fd);
            throw TooLargeToRead(path, maxBytes);
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    ~ReadableFile() { Sys::close(fd); }
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    // Up to n bytes at p; 0 at the end.
    std::size_t Read(char* p, std::size_t n, const std::string& path) {
        while (true) {
            const ssize_t got = Sys::read(fd, p, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) {
                const int e = errno;
                throw EReadError("Read error on \"" + path + "\". " + std::strerror(e));
            }
        }
    }
};

}   // namespace

std::string LoadFileBytes(const std::string& path, unsigned long long maxBytes) {
    maxBytes = std::min(maxBytes, kMaxLoadFileSize);
    ReadableFile file(path, maxBytes);
    // Read straight into the text at the size the file has; a file that grows
    // meanwhile is read on to its end, within the limit.
    std::string bytes(static_cast<std::size_t>(file.size), '\0');
    std::size_t have = 0;
    while (true) {
        if (have == bytes.size()) {
            if (bytes.size() >= maxBytes) {
                char probe;
                if (file.Read(&probe, 1, path) == 0) break;
                throw TooLargeToRead(path, maxBytes);
            }
            bytes.resize(static_cast<std::size_t>(
                std::min<unsigned long long>(maxBytes, std::max<std::size_t>(bytes.size() * 2, 1 << 16))));
        }
        const std::size_t got = file.Read(&bytes[have], bytes.size() - have, path);
        if (got == 0) break;
        have += got;
    }
    bytes.resize(have);
    return bytes;
}

void ReadFilePieces(const std::string& path, unsigned long long maxBytes, std::size_t piece,
                    const std::function<void(const char*, std::size_t)>& take) {
    maxBytes = std::min(maxBytes, kMaxLoadFileSize);
    piece = std::max<std::size_t>(piece, 1);
    ReadableFile file(path, maxBytes);
    std::vector<char> buf(piece);
    std::size_t filled = 0;
    unsigned long long total = 0;
    while (true) {
        const std::size_t got = file.Read(buf.data() + filled, piece - filled, path);
        total += got;
        if (total > maxBytes) throw TooLargeToRead(path, maxBytes);   // it grew while being read
        filled += got;
        if (got == 0 || filled == piece) {
            if (filled) take(buf.data(), filled);
            if (got == 0) break;
            filled = 0;
        }
    }
}

TFileReader::TFileReader(const std::string& path) : path_(path) {
    struct stat st;
    fd_ = OpenRegularFile(path, st);
}

TFileReader::~TFileReader() { Sys::close(fd_); }

std::uint64_t TFileReader::Size() const {
    struct stat st;
    if (Sys::fstat(fd_, &st) != 0) {
        const int e = errno;
        throw EReadError("Read error on \"" + path_ + "\". " + std::strerror(e));
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t TFileReader::ReadAt(std::uint64_t offset, std::uint64_t count, char* out) const {
    std::uint64_t got = 0;
    while (got < count) {
        const ssize_t n =
            Sys::pread(fd_, out + got, static_cast<std::size_t>(count - got), static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            throw EReadError("Read error on \"" + path_ + "\". " + std::strerror(e));
        }
        if (n == 0) break;   // the end of the file
        got += static_cast<std::uint64_t>(n);
    }
    return got;
}

namespace {

// Writes the bytes at `offset` of an open file and closes it; whether all of
// them were written.
bool WriteAtAndClose(int fd, std::uint64_t offset, std::string_view bytes) {
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = Sys::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // A failing close may mean the bytes never reached the file.
    if (Sys::close(fd) != 0) ok = false;
    return ok;
}

}   // namespace

bool WriteFileBytesAt(const std::string& path, std::uint64_t offset, std::string_view bytes) {
    // Never made here, and opened without blocking: a FIFO without a reader
    // is refused rather than waited on.
    const int fd = Sys::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return fd >= 0 && WriteAtAndClose(fd, offset, bytes);
}

bool RewriteFileInPlace(const std::string& path, std::string_view bytes) {
    const int fd = Sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    return fd >= 0 && WriteAtAndClose(fd, 0, bytes);
}

namespace {

// The file a write lands in: a symbolic link is followed, so that saving
// through a link replaces the linked file and keeps the link.
// The file a save writes: a link's file, so that the link stays. A link to
// a file that is not there (yet) is followed to its end too, when the folder
// of that end exists, so the save makes the file the link names instead of
// putting a file in the link's place.
std::string WriteTarget(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (Sys::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (char* real = Sys::realpath(p.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
        char buf[4096];
        const ssize_t n = Sys::readlink(p.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return path;
        const std::string to(buf, static_cast<size_t>(n));
        const size_t slash = p.rfind('/');
        p = to[0] == '/' || slash == std::string::npos ? to : p.substr(0, slash + 1) + to;
    }
    if (p == path) return path;
    struct stat st;
    const std::string dir = ExtractFileDir(p);
    if (Sys::lstat(p.c_str(), &st) == 0 || Sys::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return path;
    return p;
}

}   // namespace

namespace {
constexpr char kSaveMark[] = ".vostrane-save-";
// What follows the process id in the name of a linked file's safety copy.
constexpr char kCopyMark[] = "-copy-";
}   // namespace

std::string Platform::SaveTempPath(const std::string& target) {
    const std::string dir = ExtractFileDir(target);
    return (dir.empty() ? std::string(".") : dir) + "/." + ExtractFileName(target) + kSaveMark +
           std::to_string(getpid());
}

void Platform::RemoveStaleSaveFiles(const std::string& folder) {
    DIR* d = Sys::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    const std::string mark = kSaveMark;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // ".NAME.vostrane-save-PID", perhaps followed by "-" and an ending.
        if (name.size() < 2 || name[0] != '.') continue;
        const size_t at = name.rfind(mark);
        if (at == std::string::npos || at < 1) continue;
        const std::string rest = name.substr(at + mark.size());
        const size_t dash = rest.find('-');
        const std::string digits = rest.substr(0, dash);
        if (digits.empty()) continue;
        // The safety copy of a linked file that a save left half-written
        // holds the only whole new text: it is the user's to take.
        if (dash != std::string::npos && rest.compare(dash, sizeof kCopyMark - 1, kCopyMark) == 0) continue;
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // A save under way in a running copy (or in this one) is left alone.
        if (pid <= 0 || pid == getpid() || Sys::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        if (Sys::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
        stale.push_back(path);
    }
    closedir(d);
    for (const std::string& path : stale) Sys::unlink(path.c_str());
}

namespace {

// The new file gets the old one's owner and permissions; a new name gets the
// rights a plain create gives. False when the owner could not be kept (the
// old file is another user's, or of a group this user is not in).
bool TakeRights(int fd, bool replacing, const struct stat& old) {
    if (!replacing) {
        Sys::fchmod(fd, 0666 & ~static_cast<mode_t>(Platform::FileCreationMask()));
        return true;
    }
    struct stat now;
    const bool owned = (fchown(fd, old.st_uid, old.st_gid) == 0 ||
                        (Sys::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid));
    Sys::fchmod(fd, old.st_mode & 07777);
    return owned;
}

// Whether a replacement by a new file could keep the old file as it stands
// for others: the folder takes a new file and lets it be renamed over the old
// one, and the old file is this user's own (a new file would be). Where not,
// the file is written in place. The superuser may give a new file any owner.
bool ReplacementKeepsFile(const std::string& dir, const struct stat& old) {
    if (!EffectiveAccess(dir.empty() ? "." : dir, W_OK | X_OK)) return false;
    return old.st_uid == geteuid() || geteuid() == 0;
}

// Errors of a folder that takes no new file, or of a rename it refuses
// (a sticky folder, another user's file).
bool RefusedByFolder(int error) { return error == EACCES || error == EPERM; }

void FlushFolder(const std::string& dir) {
    int dfd = Sys::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        Sys::fsync(dfd);
        Sys::close(dfd);
    }
}

// What a failed new file is said as: the file could not be made, or its bytes
// could not be put in it.
[[noreturn]] void ThrowNewFileFailure(const std::string& path, const Platform::FileFailure& failed) {
    if (failed.step == Platform::FileStep::Create)
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(failed.error));
    throw EWriteError("Cannot write file \"" + path + "\". " + std::strerror(failed.error));
}

// A file that a replacement would not keep is written in place: one with
// more than one name (hard links), so that every name reads the new text (a
// rename would leave the other names the old file); one in a folder that
// takes no new file, or another user's that a new file would take from its
// owner (a sticky folder refuses the rename too). Owner and mode stay. The
// new text is first made safe in a copy on the disk, beside the file or,
// where its folder takes no new file, in the user's data folder, and the
// room it needs is taken before the file is touched, so that a full disk
// leaves the file as it was. The copy has no name while it is written, so a
// save killed then leaves nothing; it is named just before the file is
// changed, and stays only when the file was left half-written (the program
// killed, or a failure the message names it with), which is what it is for:
// the clearing of stale save files keeps it.
void WriteFileInPlace(const std::string& path, const std::string& target, const std::string& bytes) {
    std::string dir = ExtractFileDir(target);
    std::string pattern = Platform::SaveTempPath(target);
    std::string written;
    const auto privateCopy = [](int fd) { Sys::fchmod(fd, 0600); };
    Platform::FileFailure made = Platform::WriteNewFile(dir, pattern + "-XXXXXX", bytes, true, privateCopy, written);
    if (made.error != 0 && made.step == Platform::FileStep::Create && RefusedByFolder(made.error)) {
        dir = GetWindowsDirectoryA();
        pattern = dir + "/." + ExtractFileName(target) + kSaveMark + std::to_string(getpid());
        made = Platform::WriteNewFile(dir, pattern + "-XXXXXX", bytes, true, privateCopy, written);
    }
    if (made.error != 0) ThrowNewFileFailure(path, made);
    // Whole and on the disk: from here on it is the safety copy.
    const std::string copy = pattern + kCopyMark + written.substr(written.size() - 6);
    if (Sys::rename(written.c_str(), copy.c_str()) != 0) {
        const int e = errno;
        Sys::unlink(written.c_str());
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(e));
    }
    FlushFolder(dir);
    int e = 0;
    const int fd = Sys::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        e = errno;
        Sys::unlink(copy.c_str());
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(e));
    }
    // The room for the new text, without changing the file yet; a file
    // system that cannot promise it is written all the same.
    if (!bytes.empty() && Sys::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        e = errno;
        Sys::close(fd);
        Sys::unlink(copy.c_str());
        throw EWriteError("Cannot write file \"" + path + "\". " + std::strerror(e));
    }
    e = Platform::WriteAll(fd, bytes);
    if (e == 0 && Sys::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) e = errno;
    if (e == 0 && Sys::fsync(fd) != 0) e = errno;
    if (Sys::close(fd) != 0 && e == 0) e = errno;
    if (e != 0)
        throw EWriteError("Cannot write file \"" + path + "\". " + std::strerror(e) + ". The new text is kept in \"" +
                          copy + "\".");
    Sys::unlink(copy.c_str());
}

// Written to a new file in the same folder and renamed over the target: a
// failure at any point (no space, the program killed) leaves the old file as
// it was. The new file has no name while it is written (O_TMPFILE), so a save
// killed half-way leaves nothing behind; it is named (ours, beside the
// target) only to be renamed over it. Where the system has no unnamed files,
// a named one is written, and what a killed save left of it goes at the next
// save into the folder. A durable file is flushed to the disk before the
// rename, and the rename after it.
void WriteWholeFile(const std::string& path, const std::string& bytes, bool durable) {
    const std::string target = WriteTarget(path);
    const std::string dir = ExtractFileDir(target);
    // A file this user may not write stays as it is. (The new file is renamed
    // over the old one, which only the folder's rights would guard.)
    struct stat old;
    const bool replacing = Sys::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && !EffectiveAccess(target, W_OK)) {
        const int e = errno;
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(e));
    }
    Platform::RemoveStaleSaveFiles(dir);
    if (replacing && (old.st_nlink > 1 || !ReplacementKeepsFile(dir, old))) {
        WriteFileInPlace(path, target, bytes);
        return;
    }
    std::string tmp;
    bool owned = true;
    const Platform::FileFailure made = Platform::WriteNewFile(
        dir, Platform::SaveTempPath(target) + "-XXXXXX", bytes, durable,
        [&](int fd) { owned = TakeRights(fd, replacing, old); }, tmp);
    if (made.error != 0) {
        // A folder that refuses what its rights promised (an access control
        // list, a security module): the file itself may still take the text.
        if (replacing && made.step == Platform::FileStep::Create && RefusedByFolder(made.error)) {
            WriteFileInPlace(path, target, bytes);
            return;
        }
        ThrowNewFileFailure(path, made);
    }
    if (!owned) {
        Sys::unlink(tmp.c_str());
        WriteFileInPlace(path, target, bytes);
        return;
    }
    if (Sys::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        Sys::unlink(tmp.c_str());
        if (replacing && RefusedByFolder(e)) {
            WriteFileInPlace(path, target, bytes);
            return;
        }
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(e));
    }
    // The rename itself reaches the disk with the folder.
    if (durable) FlushFolder(dir);
}

}   // namespace

void SaveFileBytes(const std::string& path, const std::string& bytes) { WriteWholeFile(path, bytes, true); }

void SaveScratchFileBytes(const std::string& path, const std::string& bytes) { WriteWholeFile(path, bytes, false); }
