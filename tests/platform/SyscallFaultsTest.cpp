// The tests' switch over the layer's system calls: which calls fail, with
// which errno, and that a reset gives the real calls back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/core/SyscallFaults.h"

namespace {

class SyscallFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vostrane-syscalls-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        Sys::ResetFaults();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Opens (creating) a file of the test's folder through the table; the
    // descriptor or -1 with errno.
    int Open(const std::string& name) {
        return Sys::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    }
    std::string dir_;
};

TEST_F(SyscallFaultsTest, PathPatternCallsToLetThroughAndTimes) {
    struct Case {
        const char* name;
        Sys::Fault fault;
        const char* opens[5];
        const char* outcome;   // per open: '+' it succeeded, 'x' it failed with the fault's errno
    };
    const Case cases[] = {
        {"every call", {.error = EACCES}, {"a", "b", "c", "d", "e"}, "xxxxx"},
        // The subjects hold a '_', which the folder's path never does.
        {"only matching paths", {.error = EROFS, .subject = "_keep"}, {"a", "_keep1", "b", "_keep2", "c"}, "+x+x+"},
        {"after two matching calls",
         {.error = ENOSPC, .subject = "_k", .after = 2},
         {"_k1", "a", "_k2", "_k3", "_k4"},
         "+++xx"},
        {"once", {.error = EMFILE, .times = 1}, {"a", "b", "c", "d", "e"}, "x++++"},
        {"twice after one", {.error = EIO, .after = 1, .times = 2}, {"a", "b", "c", "d", "e"}, "+xx++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sys::Fail(Sys::Call::open, c.fault);
        int failed = 0;
        for (int i = 0; i < 5; ++i) {
            errno = 0;
            const int fd = Open(c.opens[i]);
            if (c.outcome[i] == '+') {
                EXPECT_GE(fd, 0) << c.opens[i];
            } else {
                EXPECT_EQ(fd, -1) << c.opens[i];
                EXPECT_EQ(errno, c.fault.error) << c.opens[i];
                ++failed;
            }
            if (fd >= 0) ::close(fd);
        }
        EXPECT_EQ(Sys::Failures(Sys::Call::open), failed);
        Sys::ResetFaults();
        const int fd = Open("after-reset");
        EXPECT_GE(fd, 0);
        ::close(fd);
    }
}

TEST_F(SyscallFaultsTest, ADescriptorIsMatchedByItsFileAndOtherEntriesStayReal) {
    const int file = Open("target.txt");
    ASSERT_GE(file, 0);
    int pipe[2];
    ASSERT_EQ(Sys::pipe2(pipe, O_CLOEXEC), 0);
    Sys::Fail(Sys::Call::write, {.error = ENOSPC, .subject = "target.txt"});
    EXPECT_EQ(Sys::write(pipe[1], "x", 1), 1);   // a pipe is no match
    errno = 0;
    EXPECT_EQ(Sys::write(file, "x", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(Sys::Failures(Sys::Call::write), 1);
    char byte = 0;
    EXPECT_EQ(Sys::read(pipe[0], &byte, 1), 1);   // read is not touched
    EXPECT_EQ(byte, 'x');
    Sys::ResetFaults();
    EXPECT_EQ(Sys::write(file, "y", 1), 1);
    for (int fd : {file, pipe[0], pipe[1]}) Sys::close(fd);
}

// An open can be matched by its flags, and a file without a name by its
// folder: a save's new file, made unnamed (O_TMPFILE) in the folder, fails
// where a plain open of the folder or of a named file there does not.
TEST_F(SyscallFaultsTest, AnOpenIsMatchedByItsFlagsAndAnUnnamedFileByItsFolder) {
    Sys::Fail(Sys::Call::open, {.error = EDQUOT, .subject = dir_, .flags = O_TMPFILE});
    const int folder = Sys::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(folder, 0);   // O_DIRECTORY is a part of O_TMPFILE, not all of it
    const int named = Open("named.txt");
    EXPECT_GE(named, 0);
    errno = 0;
    EXPECT_EQ(Sys::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600), -1);
    EXPECT_EQ(errno, EDQUOT);
    EXPECT_EQ(Sys::Failures(Sys::Call::open), 1);
    Sys::ResetFaults();

    const int unnamed = Sys::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(unnamed, 0);
    // Matched however the folder is written.
    Sys::Fail(Sys::Call::write, {.error = ENOSPC, .subject = Sys::UnnamedIn(dir_ + "/./")});
    EXPECT_EQ(Sys::write(named, "x", 1), 1);
    EXPECT_EQ(Sys::write(unnamed, "x", 1), -1);
    EXPECT_EQ(Sys::Failures(Sys::Call::write), 1);
    for (int fd : {folder, named, unnamed}) ::close(fd);
}

}   // namespace
