// Whole-file reads and writes: a write replaces the file only once the new
// bytes are on the disk (a full disk or a killed program leaves the old file),
// and only regular files of a sensible size are read, without ever blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/SyscallFaults.h"
#include "platform/core/WholeFiles.h"
#include "platform/vcl/System.h"
#include "support/OrdinaryRights.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Names in a folder other than the given ones (left-over temporary files).
std::vector<std::string> Others(const std::string& dir, const std::vector<std::string>& known) {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (std::find(known.begin(), known.end(), n) == known.end()) r.push_back(n);
    }
    return r;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vostrane-safefile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (mounted_) umount2(mnt_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string dir_, mnt_;
    bool mounted_ = false;
};

TEST_F(SafeFileTest, AWriteReplacesTheFileWholeAndKeepsItsModeAndLinks) {
    const std::string target = dir_ + "/a.pl", link = dir_ + "/link.pl";
    Write(target, "old\n");
    chmod(target.c_str(), 0640);
    SaveFileBytes(target, "new\r\n");
    EXPECT_EQ(Read(target), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Saving through a link changes the linked file and keeps the link.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    SaveFileBytes(link, "via link\n");
    EXPECT_EQ(Read(target), "via link\n");
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link whose file is not there yet: the save makes the file it names
    // (a relative link, an absolute one, a chain of two) and the links stay.
    ASSERT_EQ(symlink("n1.pl", (dir_ + "/d1.pl").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/n2.pl").c_str(), (dir_ + "/d2.pl").c_str()), 0);
    ASSERT_EQ(symlink("n3.pl", (dir_ + "/d3b.pl").c_str()), 0);
    ASSERT_EQ(symlink("d3b.pl", (dir_ + "/d3.pl").c_str()), 0);
    const std::pair<const char*, const char*> saves[] = {{"d1.pl", "n1.pl"}, {"d2.pl", "n2.pl"}, {"d3.pl", "n3.pl"}};
    for (const auto& [link, made] : saves) {
        SaveFileBytes(dir_ + "/" + link, std::string("through ") + link);
        EXPECT_EQ(Read(dir_ + "/" + made), std::string("through ") + link) << link;
        ASSERT_EQ(lstat((dir_ + "/" + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    for (const char* name : {"d1.pl", "d2.pl", "d3.pl", "d3b.pl", "n1.pl", "n2.pl", "n3.pl"})
        unlink((dir_ + "/" + name).c_str());

    // A new file gets the usual mode; no temporary file stays behind.
    const mode_t old = umask(022);
    SaveFileBytes(dir_ + "/b.pl", "");
    umask(old);
    ASSERT_EQ(stat((dir_ + "/b.pl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(Others(dir_, {"a.pl", "link.pl", "b.pl"}).empty());
}

TEST_F(SafeFileTest, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    try {
        SaveFileBytes(dir_ + "/missing/x.pl", "text");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    // What the user may not write, the superuser included.
    struct Case {
        const char* what;
        mode_t folderMode, fileMode;
    };
    const Case cases[] = {{"a read-only file", 0755, 0444}, {"a read-only file in a read-only folder", 0555, 0444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir_ + "/" + c.what, target = folder + "/x.pl";
        fs::create_directory(folder);
        Write(target, "old");
        chmod(target.c_str(), c.fileMode);
        chmod(folder.c_str(), c.folderMode);
        try {
            vt::OrdinaryRights ordinary;
            SaveFileBytes(target, "new");
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
        EXPECT_EQ(Read(target), "old");
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        EXPECT_TRUE(Others(folder, {"x.pl"}).empty());
        chmod(folder.c_str(), 0755);
    }
}

// A file the user may write in a folder that takes no new file of theirs (a
// read-only folder; a sticky folder holding another user's file; another
// user's file, which a new file would take from its owner) is written in
// place: the same file, its owner and mode kept, nothing left over. The new
// text is safe elsewhere first: when the write in place fails half-way, the
// message names the copy that holds it, in the user's data folder when the
// file's own folder takes no copy.
TEST_F(SafeFileTest, AFileItsFolderTakesNoNewFileIsWrittenInPlace) {
    constexpr uid_t kOther = 65534;
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string data = dir_ + "/data";
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    struct Case {
        const char* what;
        mode_t folderMode, fileMode;
        bool asOther;   // saved by a forked child as another, ordinary user
    };
    const Case cases[] = {
        {"a read-only folder", 0555, 0640, false},
        {"a sticky folder, another user's file", 01777, 0666, true},
        {"an open folder, another user's file", 0777, 0666, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asOther && getuid() != 0) continue;   // only the superuser can act as another user
        const std::string folder = dir_ + "/f", target = folder + "/x.pl";
        fs::create_directory(folder);
        Write(target, "the old text, longer than the new one\n");
        ASSERT_EQ(chmod(target.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        struct stat before, after;
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        if (c.asOther) {
            const pid_t pid = fork();
            if (pid == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(kOther) != 0 || setuid(kOther) != 0) _exit(90);
                try {
                    SaveFileBytes(target, "new\n");
                } catch (const Exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    _exit(1);
                }
                _exit(0);
            }
            int status = -1;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            vt::OrdinaryRights ordinary;
            SaveFileBytes(target, "new\n");
        }
        EXPECT_EQ(Read(target), "new\n");
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(Others(folder, {"x.pl"}), std::vector<std::string>{});
        chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
    }
    EXPECT_EQ(Others(data + "/vostrane", {"TEMP"}), std::vector<std::string>{});

    // The write in place fails half-way: the copy in the data folder keeps the text.
    const std::string folder = dir_ + "/ro", target = folder + "/y.pl";
    fs::create_directory(folder);
    Write(target, "old\n");
    chmod(folder.c_str(), 0555);
    std::string message;
    {
        vt::OrdinaryRights ordinary;
        Sys::Fail(Sys::Call::ftruncate, {.error = EIO});
        try {
            SaveFileBytes(target, "new\n");
        } catch (const Exception& e) {
            message = e.what();
        }
        Sys::ResetFaults();
    }
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(Others(folder, {"y.pl"}), std::vector<std::string>{});
    const std::vector<std::string> kept = Others(data + "/vostrane", {"TEMP"});
    ASSERT_EQ(kept.size(), 1u) << message;
    EXPECT_NE(message.find(data + "/vostrane/" + kept[0]), std::string::npos) << message;
    EXPECT_EQ(Read(data + "/vostrane/" + kept[0]), "new\n");
}

// The process's file mask is read, never set: a save of a new file gives it
// the mask's rights, and a file another thread makes meanwhile (a run's
// start, say) gets its own from the same mask, never a passing 077.
TEST_F(SafeFileTest, TheFileMaskIsReadWithoutChangingIt) {
    const mode_t old = umask(027);
    EXPECT_EQ(Platform::FileCreationMask(), 027u);
    std::atomic<bool> saving{true};
    std::atomic<int> wrongModes{0};
    std::thread other([&] {
        const std::string made = dir_ + "/other";
        while (saving) {
            const int fd = open(made.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            struct stat st;
            if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0640) ++wrongModes;
            if (fd >= 0) close(fd);
            unlink(made.c_str());
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string path = dir_ + "/new" + std::to_string(i) + ".pl";
        SaveFileBytes(path, "x");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << i;
    }
    saving = false;
    other.join();
    umask(old);
    EXPECT_EQ(wrongModes, 0);
}

TEST_F(SafeFileTest, AFullDiskLeavesTheOldBytes) {
    mnt_ = dir_ + "/small";
    fs::create_directory(mnt_);
    if (mount("tmpfs", mnt_.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root): " << std::strerror(errno);
    mounted_ = true;
    const std::string target = mnt_ + "/script.pl";
    Write(target, "print \"old\";\n");
    try {
        SaveFileBytes(target, std::string(256 * 1024, 'x'));
        FAIL() << "the write did not fail";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos);
    }
    EXPECT_EQ(Read(target), "print \"old\";\n");
    EXPECT_TRUE(Others(mnt_, {"script.pl"}).empty());
}

// The write of a killed save: the one into the file whose path (as
// /proc/self/fd shows it) holds this text writes half its bytes, tells the
// test through the pipe and waits there to be killed.
const char* g_stopIn = nullptr;
int g_tellFd = -1;

ssize_t StoppingWrite(int fd, const void* buf, size_t n) {
    char link[512] = {};
    const ssize_t got = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (got <= 0 || !std::strstr(link, g_stopIn)) return Sys::real.write(fd, buf, n);
    if (Sys::real.write(fd, buf, n / 2) != static_cast<ssize_t>(n / 2) || write(g_tellFd, "w", 1) != 1) _exit(3);
    for (;;) pause();
}

// A save killed in the middle of its write, wherever the write was: the
// file keeps its old bytes and nothing is left beside it, as long as the
// file system has unnamed files (else the named file it wrote stays until
// the next save into the folder). A file with a second name killed while it
// is written in place keeps the new text in its safety copy, which the next
// save leaves alone.
TEST_F(SafeFileTest, AProgramKilledDuringALargeSaveLeavesTheOldFileAndNothingElse) {
    enum Left { Nothing, ItsNamedFile, ItsCopy };
    struct Case {
        const char* what;
        bool linked;
        bool unnamedFiles;
        const char* stopIn;   // the write stopped: into the file whose path holds this
        Left left;
    };
    const Case cases[] = {
        {"a plain file", false, true, " (deleted)", Nothing},
        {"a plain file, no unnamed files", false, false, ".vostrane-save-", ItsNamedFile},
        {"a second name, while the copy is written", true, true, " (deleted)", Nothing},
        {"a second name, no unnamed files, while the copy is written", true, false, ".vostrane-save-", ItsNamedFile},
        {"a second name, while the file is written", true, true, "/big.pl", ItsCopy},
    };
    const std::string target = dir_ + "/big.pl", second = dir_ + "/second.pl";
    const std::string bytes(32u << 20, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(target, "old bytes\n");
        if (c.linked) {
            ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
        }
        const std::vector<std::string> names =
            c.linked ? std::vector<std::string>{"big.pl", "second.pl"} : std::vector<std::string>{"big.pl"};
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(told[0]);
            g_tellFd = told[1];
            g_stopIn = c.stopIn;
            if (!c.unnamedFiles) Sys::Fail(Sys::Call::open, {.error = EOPNOTSUPP, .flags = O_TMPFILE});
            Sys::table.write = &StoppingWrite;
            SaveFileBytes(target, bytes);
            _exit(0);
        }
        close(told[1]);
        struct pollfd fd = {told[0], POLLIN, 0};
        const bool writing = poll(&fd, 1, 120000) == 1 && (fd.revents & POLLIN);
        close(told[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(writing) << "the save never reached its write";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended before it was killed";

        const std::vector<std::string> left = Others(dir_, names);
        if (c.left == ItsCopy) {
            // The file half-written, every name of it; the whole new text in the copy.
            EXPECT_EQ(Read(target).substr(0, 4), "nnnn");
            EXPECT_EQ(Read(second), Read(target));
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].rfind(".big.pl.vostrane-save-" + std::to_string(pid) + "-copy-", 0), 0u) << left[0];
            EXPECT_TRUE(Read(dir_ + "/" + left[0]) == bytes);
        } else {
            for (const std::string& n : names) EXPECT_EQ(Read(dir_ + "/" + n), "old bytes\n") << n;
            if (c.left == Nothing) {
                EXPECT_EQ(left, std::vector<std::string>{});
            } else {
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].rfind(".big.pl.vostrane-save-" + std::to_string(pid) + "-", 0), 0u) << left[0];
                EXPECT_EQ(fs::file_size(dir_ + "/" + left[0]), bytes.size() / 2);   // the bytes written before the kill
            }
        }

        // The next save into the folder removes a killed save's named file,
        // and nothing that merely looks like it: a safety copy, another
        // program's file, one of a process still running, a folder of that name.
        std::vector<std::string> kept = {".big.pl.abc123", ".big.pl.vostrane-save-1-abcdef",
                                         ".x.vostrane-save-" + std::to_string(pid) + "-dir", "other.pl"};
        kept.insert(kept.end(), names.begin(), names.end());
        if (c.left == ItsCopy) kept.push_back(left[0]);
        Write(dir_ + "/.big.pl.abc123", "another program's");
        Write(dir_ + "/.big.pl.vostrane-save-1-abcdef", "a copy still running");
        fs::create_directory(dir_ + "/" + kept[2]);
        SaveFileBytes(dir_ + "/other.pl", "x");
        EXPECT_EQ(Others(dir_, kept), std::vector<std::string>{});
        for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir_ + "/" + n)) << n;
        for (const std::string& n : kept) fs::remove(dir_ + "/" + n);
    }
}

// A file with several names (hard links) keeps them: every name reads the new
// text, the inode, mode and owner stay, also when the system has no unnamed
// files or cannot name one; a plain file is replaced whole by a new inode
// either way. Nothing of ours stays in the folder.
TEST_F(SafeFileTest, ASaveKeepsHardLinksModeAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        bool linked;
        std::vector<std::pair<Sys::Call, Sys::Fault>> faults;
    };
    const Case cases[] = {
        {"a plain file", false, {}},
        {"a plain file, no unnamed files",
         false,
         {{Sys::Call::open, {.error = EOPNOTSUPP, .flags = O_TMPFILE, .times = 1}}}},
        {"a plain file, no way to name one", false, {{Sys::Call::linkat, {.error = ENOENT}}}},
        {"a file with a second name", true, {}},
        {"a second name, no room promised", true, {{Sys::Call::fallocate, {.error = EOPNOTSUPP}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir_ + "/a.pl", second = dir_ + "/b.pl";
        Write(target, "the old text, longer than the new one\n");
        chmod(target.c_str(), 0751);
        if (c.linked) {
            ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
        }
        struct stat before, after;
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        for (const auto& [call, fault] : c.faults) Sys::Fail(call, fault);
        SaveFileBytes(target, "new\n");
        Sys::ResetFaults();
        EXPECT_EQ(Read(target), "new\n");
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0751u);
        EXPECT_EQ(after.st_ino == before.st_ino, c.linked);
        if (c.linked) {
            EXPECT_EQ(Read(second), "new\n");
            EXPECT_EQ(after.st_nlink, 2u);
        }
        EXPECT_EQ(Others(dir_, {"a.pl", "b.pl"}), std::vector<std::string>{});
        unlink(target.c_str());
        unlink(second.c_str());
    }
}

// A linked file that cannot take the new text (the disk refuses the room):
// the file and its other name keep the old text, and nothing is left over.
// A failure in the middle of the write in place keeps the new text in a copy
// the message names.
TEST_F(SafeFileTest, ALinkedFileThatCannotBeWrittenKeepsItsTextOrACopy) {
    const std::string target = dir_ + "/a.pl", second = dir_ + "/b.pl";
    Write(target, "old\n");
    ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
    Sys::Fail(Sys::Call::fallocate, {.error = ENOSPC, .subject = "/a.pl"});
    EXPECT_THROW(SaveFileBytes(target, "new\n"), Exception);
    Sys::ResetFaults();
    EXPECT_EQ(Read(target), "old\n");
    EXPECT_EQ(Read(second), "old\n");
    EXPECT_EQ(Others(dir_, {"a.pl", "b.pl"}), std::vector<std::string>{});

    Sys::Fail(Sys::Call::ftruncate, {.error = EIO});
    std::string message;
    try {
        SaveFileBytes(target, "new\n");
    } catch (const Exception& e) {
        message = e.what();
    }
    Sys::ResetFaults();
    const std::vector<std::string> left = Others(dir_, {"a.pl", "b.pl"});
    ASSERT_EQ(left.size(), 1u) << message;
    EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
    EXPECT_NE(message.find(dir_ + "/" + left[0]), std::string::npos) << message;
    EXPECT_EQ(Read(dir_ + "/" + left[0]), "new\n");
}

TEST_F(SafeFileTest, OnlyRegularFilesOfASensibleSizeAreRead) {
    const std::string fifo = dir_ + "/fifo.pl", big = dir_ + "/big.pl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Write(big, "");
    fs::resize_file(big, kMaxLoadFileSize + 1);   // sparse: no disk used
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {fifo, "not a regular file"},   // would block until a writer came
        {"/dev/zero", "not a regular file"},   // would never end
        {dir_, "not a regular file"},
        {big, "larger than 256 MB"},
        {dir_ + "/missing.pl", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsRegularFile(c.path), c.path == big);
        try {
            LoadFileBytes(c.path);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A file followed while another process writes it: the same refusals, of any size.
        if (c.path == big) continue;
        try {
            TFileReader reader(c.path);
            ADD_FAILURE() << "opened to follow";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    Write(dir_ + "/ok.pl", std::string("a\0b\r\n", 5));
    EXPECT_EQ(LoadFileBytes(dir_ + "/ok.pl"), std::string("a\0b\r\n", 5));
}

// A small file that other processes keep open and read (the debuggers' gate)
// is written in place: a reader that opened it before sees the new bytes,
// what else it holds stays, a write at an offset makes no missing file, and
// a FIFO is refused at once instead of waiting for a reader.
TEST_F(SafeFileTest, InPlaceWritesReachReadersThatHoldTheFileAndRefuseFifos) {
    const std::string gate = dir_ + "/gate", fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Write(gate, "old and longer");
    const int reader = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto held = [&] {
        char buf[64];
        const ssize_t n = ::pread(reader, buf, sizeof buf, 0);
        return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    };
    ASSERT_TRUE(RewriteFileInPlace(gate, "1111"));
    EXPECT_EQ(held(), "1111");
    ASSERT_TRUE(WriteFileBytesAt(gate, 2, "0"));
    EXPECT_EQ(held(), "1101");
    ASSERT_TRUE(WriteFileBytesAt(gate, 0, "0"));
    EXPECT_EQ(held(), "0101");
    EXPECT_EQ(Read(gate), "0101");
    ::close(reader);

    ASSERT_TRUE(RewriteFileInPlace(dir_ + "/made", "11"));
    EXPECT_EQ(Read(dir_ + "/made"), "11");
    EXPECT_FALSE(WriteFileBytesAt(dir_ + "/missing", 0, "1"));
    EXPECT_FALSE(fs::exists(dir_ + "/missing"));
    EXPECT_FALSE(WriteFileBytesAt(fifo, 0, "1"));
    EXPECT_FALSE(RewriteFileInPlace(fifo, "1"));
}

// How long a file's lines are, as the script windows judge whether the editor
// can show it: line ends of every kind (a CR LF split between two reads
// included), the longest line, and the window of lines holding the most.
TEST_F(SafeFileTest, TheLinesOfAFileAreMeasuredAcrossEveryKindOfLineEnd) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t window;
        TLineMeasure want;   // longest line and length, densest first, last and bytes
    };
    const std::size_t mb = 1 << 20;
    const std::vector<Case> cases = {
        {"empty", "", 3, {0, 0, 0, 0, 0}},
        {"no final line end", "ab\ncdef", 3, {2, 4, 1, 2, 6}},
        {"CR LF is one line end", "abc\r\n\r\nabcd\r\n", 3, {3, 4, 1, 3, 7}},
        {"CR alone ends a line", "a\rbb\r\rccc", 2, {4, 3, 1, 2, 3}},
        {"LF CR is two line ends", "aa\n\rbbbb", 1, {3, 4, 3, 3, 4}},
        {"the densest window slides", "x\nyyyy\nzzz\n\n\nqqqqqqqq\n", 2, {6, 8, 5, 6, 8}},
        // The first read ends between the CR and the LF of a line end.
        {"CR LF across two reads", std::string(mb - 1, 'a') + "\r\n" + "bb\n", 2, {1, mb - 1, 1, 2, mb + 1}},
        {"a line longer than a read", std::string(3 * mb + 5, 'c'), 1, {1, 3 * mb + 5, 1, 1, 3 * mb + 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(dir_ + "/m.pl", c.text);
        TLineMeasure fromFile;
        ASSERT_TRUE(MeasureLinesOfFile(dir_ + "/m.pl", c.window, fromFile));
        // The text in memory, read once, is measured the same way.
        for (const TLineMeasure& m : {fromFile, MeasureLines(c.text, c.window)}) {
            EXPECT_EQ(m.LongestLine, c.want.LongestLine);
            EXPECT_EQ(m.LongestLength, c.want.LongestLength);
            EXPECT_EQ(m.DensestFirst, c.want.DensestFirst);
            EXPECT_EQ(m.DensestLast, c.want.DensestLast);
            EXPECT_EQ(m.DensestBytes, c.want.DensestBytes);
        }
    }
    TLineMeasure m;
    EXPECT_FALSE(MeasureLinesOfFile(dir_ + "/missing.pl", 3, m));
    EXPECT_FALSE(MeasureLinesOfFile("/dev/zero", 3, m));
}

// The longest line, counted as the editor counts lines: LF, CR LF and a lone
// CR each end one line.
TEST_F(SafeFileTest, TheLongestLineIsCountedAsTheEditorCountsLines) {
    struct Case {
        std::string text;
        std::size_t line, length;
    };
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"\n\n", 0, 0},
        {"abc", 1, 3},
        {"a\nbbb\ncc\n", 2, 3},
        {"a\r\nbbbb\r\ncc", 2, 4},   // CR LF ends one line
        {"aa\rbbb\rc", 2, 3},   // so does a lone CR
        {"a\r\r\nbb\n\rccc", 5, 3},   // empty lines between count
        {"xx\nyy\nz", 1, 2},   // the first of equal length
        {std::string(5, '\0') + "\nab", 1, 5},
        {"a\n" + std::string(300000, 'q'), 2, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const TLineMeasure m = MeasureLines(c.text, 1);
        EXPECT_EQ(m.LongestLine, c.line);
        EXPECT_EQ(m.LongestLength, c.length);
    }
}

// File calls the system refuses (a call fails through the system-call table):
// a rename on a file system without the no-replace rename still never
// replaces a file and says why it failed; a sandbox that refuses the
// effective-rights question gets the plain one; a file whose lines cannot be
// read is not measured.
TEST_F(SafeFileTest, RefusedCallsGiveTheFallbackOrAFailure) {
    Write(dir_ + "/from", "from");
    Write(dir_ + "/there", "there");
    struct RenameCase {
        const char* name;
        std::vector<std::pair<Sys::Call, Sys::Fault>> faults;
        std::string to;
        bool renamed;
        std::string reason;   // RenameFileError() when it failed
    };
    const RenameCase renames[] = {
        {"no no-replace rename, a free name", {{Sys::Call::renameat2, {.error = EINVAL}}}, "free", true, ""},
        {"no no-replace rename, a taken name",
         {{Sys::Call::renameat2, {.error = ENOSYS}}},
         "there",
         false,
         std::strerror(EEXIST)},
        {"the plain rename fails too",
         {{Sys::Call::renameat2, {.error = EINVAL}}, {Sys::Call::rename, {.error = EIO}}},
         "free2",
         false,
         std::strerror(EIO)},
    };
    for (const RenameCase& c : renames) {
        SCOPED_TRACE(c.name);
        for (const auto& [call, fault] : c.faults) Sys::Fail(call, fault);
        const bool renamed = RenameFile(dir_ + "/from", dir_ + "/" + c.to);
        for (const auto& [call, fault] : c.faults) EXPECT_EQ(Sys::Failures(call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(renamed, c.renamed);
        EXPECT_EQ(Read(dir_ + "/there"), "there");
        if (renamed) {
            EXPECT_EQ(Read(dir_ + "/" + c.to), "from");
            ASSERT_TRUE(RenameFile(dir_ + "/" + c.to, dir_ + "/from"));
        } else {
            EXPECT_EQ(RenameFileError(), c.reason);
            EXPECT_EQ(Read(dir_ + "/from"), "from");
            if (c.to != "there") {
                EXPECT_FALSE(fs::exists(dir_ + "/" + c.to));
            }
        }
    }

    struct AccessCase {
        const char* name;
        int error;
        bool writable;
    };
    for (const AccessCase& c : {AccessCase{"a sandbox refuses the question", EPERM, true},
                                AccessCase{"no such call", ENOSYS, true}, AccessCase{"no right", EACCES, false}}) {
        SCOPED_TRACE(c.name);
        Sys::Fail(Sys::Call::faccessat, {.error = c.error, .subject = "/from"});
        EXPECT_EQ(FileIsWritable(dir_ + "/from"), c.writable);
        EXPECT_EQ(Sys::Failures(Sys::Call::faccessat), 1);
        Sys::ResetFaults();
    }

    for (Sys::Call call : {Sys::Call::open, Sys::Call::fstat, Sys::Call::read}) {
        SCOPED_TRACE(static_cast<int>(call));
        TLineMeasure m;
        Sys::Fail(call, {.error = EIO, .subject = "/from"});
        EXPECT_FALSE(MeasureLinesOfFile(dir_ + "/from", 3, m));
        EXPECT_EQ(Sys::Failures(call), 1);
        Sys::ResetFaults();
        EXPECT_TRUE(MeasureLinesOfFile(dir_ + "/from", 3, m));
        EXPECT_EQ(m.LongestLength, 4u);
    }
}

}   // namespace
