// A folder removed with everything in it: files, folders at any depth and
// links, where a link to something outside the tree is removed itself and
// what it points to stays; and what a call the system refuses leaves (the
// errno of the failed call, the rest removed, nothing outside touched).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/System.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Stands(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class FileTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vostrane-filetree-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        top_ = dir_ + "/top";
        outside_ = dir_ + "/outside";
        fs::create_directories(outside_ + "/sub");
        Write(outside_ + "/kept.txt", "kept");
        Write(outside_ + "/sub/d.txt", "d");
        outsideBefore_ = Entries(outside_);
    }
    void TearDown() override {
        Sys::ResetFaults();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // top/a.txt, top/nested/b.txt, top/nested/deeper/c.txt, and links to a
    // folder outside, to a file outside and to nothing.
    void MakeTree() {
        fs::create_directories(top_ + "/nested/deeper");
        Write(top_ + "/a.txt", "a");
        Write(top_ + "/nested/b.txt", "b");
        Write(top_ + "/nested/deeper/c.txt", "c");
        fs::create_directory_symlink(outside_, top_ + "/to_outside");
        fs::create_symlink(outside_ + "/kept.txt", top_ + "/nested/file_link");
        fs::create_symlink(top_ + "/none", top_ + "/dangling");
    }
    // Every entry under the folder (links not followed), relative to it, sorted.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> r;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            r.push_back(it->path().lexically_relative(folder).string());
        std::sort(r.begin(), r.end());
        return r;
    }
    void ExpectOutsideUntouched() {
        EXPECT_EQ(Entries(outside_), outsideBefore_);
        std::ifstream in(outside_ + "/kept.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
    std::string dir_, top_, outside_;
    std::vector<std::string> outsideBefore_;
};

TEST_F(FileTreeTest, TheTreeGoesAndWhatItsLinksPointToStays) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string path;   // what is removed
    };
    const Case cases[] = {
        {"a tree of files, folders and links", [&] { MakeTree(); }, top_},
        {"the same with a final slash", [&] { MakeTree(); }, top_ + "/"},
        {"a link to a folder outside", [&] { fs::create_directory_symlink(outside_, top_); }, top_},
        // A final "/" would make the link's folder the one removed.
        {"a link to a folder outside, with a final slash", [&] { fs::create_directory_symlink(outside_, top_); },
         top_ + "/"},
        {"a file", [&] { Write(top_, "x"); }, top_},
        {"nothing there", [] {}, top_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_EQ(RemoveTree(c.path), 0);
        EXPECT_FALSE(Stands(top_));
        ExpectOutsideUntouched();
    }
    // The root folder is refused, not emptied.
    EXPECT_EQ(RemoveTree("/"), EBUSY);
    EXPECT_EQ(RemoveTree(""), ENOENT);
}

// One call refused through the system-call table: its errno is the answer,
// the entry it concerned stays (with the folders above it), everything else
// in the tree is gone, and nothing outside is touched. A second removal, with
// the system willing again, takes what was left.
TEST_F(FileTreeTest, ARefusedCallLeavesItsEntryAndSaysWhy) {
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;
        std::vector<std::string> left;   // what stays under top
    };
    const Case cases[] = {
        {"a file cannot be removed",
         Sys::Call::unlinkat,
         {.error = EACCES, .subject = "/nested/b.txt"},
         {"nested", "nested/b.txt"}},
        {"a folder cannot be opened",
         Sys::Call::openat,
         {.error = EMFILE, .subject = "/deeper"},
         {"nested", "nested/deeper", "nested/deeper/c.txt"}},
        {"a folder cannot be listed",
         Sys::Call::fdopendir,
         {.error = ENOMEM, .subject = "/deeper"},
         {"nested", "nested/deeper", "nested/deeper/c.txt"}},
        // Not known to be a link, the entry is neither entered nor removed.
        {"a link cannot be looked at", Sys::Call::fstatat, {.error = EIO, .subject = "/to_outside"}, {"to_outside"}},
        // Its only file goes first, then the emptied folder cannot.
        {"an emptied folder cannot be removed",
         Sys::Call::unlinkat,
         {.error = EBUSY, .subject = "/deeper", .after = 1},
         {"nested", "nested/deeper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTree();
        Sys::Fail(c.call, c.fault);
        EXPECT_EQ(RemoveTree(top_), c.fault.error);
        EXPECT_EQ(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(Entries(top_), c.left);
        ExpectOutsideUntouched();
        EXPECT_EQ(RemoveTree(top_), 0);
        EXPECT_FALSE(Stands(top_));
        ExpectOutsideUntouched();
    }
}

}   // namespace
