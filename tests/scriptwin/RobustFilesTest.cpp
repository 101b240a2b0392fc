// Saving and opening scripts through the windows when the file system fights
// back: a full disk keeps the old file and the window's text and state, and
// FIFOs, devices and huge files are refused without blocking.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class RobustFilesTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
    }
    void TearDown() override {
        if (!mnt_.empty()) umount2(mnt_.c_str(), MNT_DETACH);
        vt::AppTest::TearDown();
    }
    int OpenCount() const {
        int n = 0;
        for (const TScriptSlot& s : ScriptSlots) n += s.InUse;
        return n;
    }
    // File > Open with the path chosen in the dialog, as a user opens it.
    void OpenAsUser(const std::string& path) {
        QueueAnswer(mrOk, path);
        MF_Start->Open1->Click();
    }
    std::string mnt_;
};

TEST_F(RobustFilesTest, AFullDiskKeepsTheOldFileTheTextAndTheModifiedState) {
    const std::string dir = Root() + "/small";
    ForceDirectories(dir);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root): " << std::strerror(errno);
    mnt_ = dir;
    const std::string path = dir + "/full.pl";
    vt::WriteFile(path, "print \"old\";\n");
    OpenScriptFile(2, path);
    ASSERT_EQ(OpenCount(), 1);
    TMF_CodSlot* w = ScriptWindow(0);
    const std::string big(200 * 1024, 'x');
    w->DCMemo1->SetCaret(1, 0);
    w->DCMemo1->InsertText(big);
    const std::string text = w->MemoSource1->Text();
    boxes.clear();
    MF_Start->Save1->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_NE(boxes[0].text.find("No space left on device"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(vt::ReadFile(path), "print \"old\";\n");
    EXPECT_TRUE(w->ScriptModified);
    EXPECT_EQ(w->MemoSource1->Text(), text);
    EXPECT_EQ(w->Caption(), "full.pl");
    // Nothing half-written is left beside it.
    EXPECT_EQ(vt::Run("test $(ls -A '" + dir + "' | wc -l) -eq 1"), 0);
}

TEST_F(RobustFilesTest, OnlyRegularFilesOfASensibleSizeOpen) {
    const std::string fifo = Root() + "/pipe.pl", big = Root() + "/huge.pl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(vt::Run("truncate -s 300M '" + big + "'"), 0);   // sparse
    // FIFOs and devices: the message of a file that cannot be opened, at once.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        boxes.clear();
        OpenAsUser(path);
        ASSERT_EQ(BoxTexts().size(), 1u) << path;
        EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + path + ".");
    }
    // A file too large to edit: refused with the reason, no window left.
    boxes.clear();
    OpenAsUser(big);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("larger than 256 MB"), std::string::npos) << BoxTexts()[0];
    Pump();
    EXPECT_EQ(OpenCount(), 0);
}

// A script with a line longer than the editor lays out at once is not opened
// as it is: the user is told and may open a copy with the long lines cut.
TEST_F(RobustFilesTest, AScriptWithALineTooLongForTheEditorIsOfferedAsACutCopy) {
    auto withoutLineEnds = [](std::string t) {
        std::string r;
        for (char c : t)
            if (c != '\r' && c != '\n') r += c;
        return r;
    };
    struct Case {
        const char* what;
        std::string text;
        bool offered;
    };
    const std::string e = "\xC3\xA9";   // a character of two bytes
    std::string accented;
    for (int i = 0; i < 300000; ++i) accented += e;
    const Case cases[] = {
        {"a long string", "my $s = '" + std::string(1 << 20, 'a') + "';\nprint length $s;\n", true},
        {"a data line of two-byte characters", "print '" + accented + "';\n", true},
        {"a line at the limit", "#" + std::string(256 * 1024 - 1, 'x') + "\nprint 1;\n", false},
        {"many lines ending in CR", std::string(20000, 'y') + std::string(200, '\r'), false},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            if (!c.offered && yes) continue;
            SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
            const std::string path = Root() + "/long" + std::to_string(++round) + ".pl";
            vt::WriteFile(path, c.text);
            boxes.clear();
            QueueAnswer(mrOk, path);   // File > Open, then the answer to the offer
            if (c.offered) QueueAnswer(yes ? mrYes : mrNo);
            MF_Start->Open1->Click();
            Pump();
            if (!c.offered) {
                EXPECT_TRUE(BoxTexts().empty());
                ASSERT_EQ(OpenCount(), 1);
                EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), path);
            } else {
                ASSERT_EQ(BoxTexts().size(), 1u);
                EXPECT_EQ(BoxTexts()[0].rfind("Line 1 of " + path + " is ", 0), 0u) << BoxTexts()[0];
                EXPECT_NE(BoxTexts()[0].find("the editor cannot show it without holding the window."), std::string::npos);
                for (const auto& b : boxes) {
                    if (b.text != BoxTexts()[0]) continue;
                    EXPECT_EQ(b.type, mtWarning);
                }
                if (!yes) {
                    EXPECT_EQ(OpenCount(), 0);
                } else {
                    // A new window with the whole text in lines the editor shows at once.
                    ASSERT_EQ(OpenCount(), 1);
                    const int k = CurrentSlot();
                    const std::string copy = ScriptWindow(k)->MemoSource1->Text();
                    EXPECT_EQ(withoutLineEnds(copy), withoutLineEnds(c.text));
                    EXPECT_EQ(MF_Start->RunListItems[0]->Caption().rfind("Untitled", 0), 0u);
                    size_t start = 0;
                    for (size_t nl; (nl = copy.find('\n', start)) != std::string::npos; start = nl + 1) {
                        std::string line = copy.substr(start, nl - start);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        EXPECT_LE(line.size(), 4097u);
                        // No character is cut in two.
                        if (!line.empty()) {
                            EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80);
                        }
                        if (HasFailure()) break;
                    }
                }
            }
            EXPECT_EQ(vt::ReadFile(path), c.text) << "the file itself is not changed";
            for (int k = 0; k < kSlotCount; ++k) {
                if (!ScriptSlots[k].InUse) continue;
                ScriptWindow(k)->ScriptModified = false;   // the copy is not to be saved
                ScriptWindow(k)->Close();
            }
            Pump();
            boxes.clear();
        }
    }
}

}  // namespace
