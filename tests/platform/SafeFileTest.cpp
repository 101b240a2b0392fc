// Whole-file reads and writes: a write replaces the file only once the new
// bytes are on the disk (a full disk or a killed program leaves the old file),
// and only regular files of a sensible size are read, without ever blocking.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/vcl/System.h"
#include "support/OrdinaryRights.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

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
    const Case cases[] = {{"a read-only folder", 0555, 0644}, {"a read-only file", 0755, 0444}};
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

TEST_F(SafeFileTest, AProgramKilledDuringALargeSaveLeavesTheOldFileAndTheNextSaveClearsItsTemporaryFile) {
    const std::string target = dir_ + "/big.pl";
    Write(target, "old bytes\n");
    pid_t pid = fork();
    if (pid == 0) {
        SaveFileBytes(target, std::string(512u << 20, 'n'));
        _exit(0);
    }
    // Killed once the new bytes are on their way.
    // (The limit only catches a save that never starts: a loaded machine
    // takes seconds to fill the 512 MB in memory first.)
    bool writing = false;
    for (int i = 0; i < 15000 && !writing; ++i) {
        for (const std::string& n : Others(dir_, {"big.pl"}))
            if (fs::file_size(dir_ + "/" + n) > (1u << 20)) writing = true;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the save never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    EXPECT_EQ(Read(target), "old bytes\n");

    // Its hidden temporary file is left; the next save into the folder
    // removes it, and nothing that merely looks like it: another program's
    // file, one of a process still running, a folder of that name.
    const std::vector<std::string> left = Others(dir_, {"big.pl"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".big.pl.vostrane-save-" + std::to_string(pid) + "-", 0), 0u) << left[0];
    const std::vector<std::string> kept = {
        "big.pl", ".big.pl.abc123", ".big.pl.vostrane-save-1-abcdef", ".x.vostrane-save-" + std::to_string(pid) + "-dir",
        "other.pl"};
    Write(dir_ + "/.big.pl.abc123", "another program's");
    Write(dir_ + "/.big.pl.vostrane-save-1-abcdef", "a copy still running");
    fs::create_directory(dir_ + "/" + kept[3]);
    SaveFileBytes(dir_ + "/other.pl", "x");
    EXPECT_EQ(Others(dir_, kept), std::vector<std::string>{});
    for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir_ + "/" + n)) << n;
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
        {fifo, "not a regular file"},            // would block until a writer came
        {"/dev/zero", "not a regular file"},     // would never end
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
    }
    Write(dir_ + "/ok.pl", std::string("a\0b\r\n", 5));
    EXPECT_EQ(LoadFileBytes(dir_ + "/ok.pl"), std::string("a\0b\r\n", 5));
}

}  // namespace
