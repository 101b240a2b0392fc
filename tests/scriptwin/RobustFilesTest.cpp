// Saving and opening scripts through the windows when the file system fights
// back: a full disk keeps the old file and the window's text and state, and
// FIFOs, devices and huge files are refused without blocking.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/Commands.h"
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
        QueueAnswer("Open", mrOk, path);
        MF_Start->Open1->Click();
    }
    // Lets events run until `done` holds (a safety limit of 60 s, never a
    // measure); whether it came to hold.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) Pump(20);
        return done();
    }
    // Lets events run until the copies and large scripts asked for are shown.
    bool PumpUntilLoaded() {
        return PumpUntil([] { return PendingLoads.empty(); });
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
    FinishScriptSaves();   // the write behind the window reported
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
    // FIFOs and devices: the message of a file that cannot be opened, at once,
    // The reason says what stands there.
    for (const auto& [path, reason] : {std::pair{fifo, std::string("It is a FIFO (named pipe)")},
                                       std::pair{std::string("/dev/zero"), std::string("It is a device")}}) {
        boxes.clear();
        OpenAsUser(path);
        ASSERT_EQ(BoxTexts().size(), 1u) << path;
        EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + path + ".\r\n" + reason + ", not a regular file.");
    }
    // A file too large to edit: refused with the reason, no window left.
    boxes.clear();
    OpenAsUser(big);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("larger than 256 MB"), std::string::npos) << BoxTexts()[0];
    Pump();
    EXPECT_EQ(OpenCount(), 0);
}

// A script the system fails to open or read (a call of the platform layer
// fails through its table), small or large enough to be read away from the
// windows: the reason is shown, no window is left behind, the lists and the
// recent files stay as they were, and the file opens once the system reads it
// again; its window then closes as any other, with no code of a window the
// lists never held.
TEST_F(RobustFilesTest, AScriptTheSystemCannotReadLeavesNoWindow) {
    std::string largeText;
    for (int i = 0; largeText.size() < (13u << 20); ++i) largeText += "print " + std::to_string(i) + ";\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        Sys::Call call;
        int error;
    };
    const Case cases[] = {
        {"cannot be opened", "print 1;\r\n", Sys::Call::open, EACCES},
        {"cannot be read", "print 2;\r\n", Sys::Call::read, EIO},
        {"a large one cannot be read", largeText, Sys::Call::read, EIO},
    };
    const std::string other = Root() + "/other.pl";
    vt::WriteFile(other, "1;\n");
    OpenAsUser(other);
    ASSERT_EQ(OpenCount(), 1);
    const auto visible = [](const auto& items) {
        int n = 0;
        for (TMenuItem* item : items) n += item->Visible();
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Root() + "/unread" + std::to_string(&c - cases) + ".pl";
        vt::WriteFile(path, c.bytes);
        const std::string recent = MF_Start->ReOpenItems[0]->Caption();
        boxes.clear();
        Sys::Fail(c.call, {.error = c.error, .subject = ExtractFileName(path)});
        OpenAsUser(path);
        ASSERT_TRUE(PumpUntilLoaded());
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(boxes.back().kind, "MessageDlg");
        EXPECT_EQ(boxes.back().type, mtError);
        EXPECT_NE(BoxTexts()[0].find(path), std::string::npos) << BoxTexts()[0];
        EXPECT_NE(BoxTexts()[0].find(std::strerror(c.error)), std::string::npos) << BoxTexts()[0];
        Pump();
        EXPECT_EQ(OpenCount(), 1);
        EXPECT_EQ(visible(MF_Start->RunListItems), 1);
        EXPECT_EQ(visible(MF_Start->OpenScriptItems), 1);
        EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), other);
        EXPECT_EQ(MF_Start->ReOpenItems[0]->Caption(), recent);
        EXPECT_EQ(vt::ReadFile(path), c.bytes);

        boxes.clear();
        OpenAsUser(path);
        ASSERT_TRUE(PumpUntilLoaded());
        ASSERT_EQ(OpenCount(), 2);
        const int k = CurrentSlot();
        EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), path);
        EXPECT_EQ(ScriptWindow(k)->MemoSource1->Text(), c.bytes);
        ScriptWindow(k)->Close();
        Pump();
        EXPECT_EQ(OpenCount(), 1);
        EXPECT_TRUE(BoxTexts().empty());
    }
}

// A script with a line longer than the editor lays out at once, or with a
// screen's worth of lines holding too much text, is not opened as it is: the
// user is told and may open a copy with the long lines cut.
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
        const char* lines = "";   // the offer: "<lines> <path><length>"
        const char* length = "";
    };
    const std::string e = "\xC3\xA9";   // a character of two bytes
    std::string accented;
    for (int i = 0; i < 300000; ++i) accented += e;
    auto lines = [](int n, size_t length, const std::string& end) {
        std::string t;
        for (int i = 0; i < n; ++i) t += "#" + std::string(length - 1, static_cast<char>('a' + i % 26)) + end;
        return t;
    };
    const Case cases[] = {
        {"a long string", "my $s = '" + std::string(1 << 20, 'a') + "';\nprint length $s;\n", true, "Line 1 of",
         " is 1048587 bytes long: the editor cannot show it without holding the window.\r\n"},
        {"a data line of two-byte characters", "print '" + accented + "';\n", true, "Line 1 of",
         " is 600009 bytes long: the editor cannot show it without holding the window.\r\n"},
        {"a line at the limit", "#" + std::string(256 * 1024 - 1, 'x') + "\nprint 1;\n", false},
        {"many lines ending in CR", std::string(20000, 'y') + std::string(200, '\r'), false},
        // Each line shorter than the limit, but a screen of them too much to lay out.
        {"lines of 200 KB", "print 1;\n" + lines(6, 200 * 1024, "\r\n"), true, "Lines 1 to 7 of",
         " hold 1228808 bytes: the editor cannot show them without holding the window.\r\n"},
        {"lines of 200 KB after a hundred short ones", std::string(150, '\n') + lines(6, 200 * 1024, "\n"), true,
         "Lines 57 to 156 of", " hold 1228800 bytes: the editor cannot show them without holding the window.\r\n"},
        {"a hundred lines of 10,000 bytes", lines(100, 10000, "\n") + lines(100, 80, "\n"), false},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            if (!c.offered && yes) continue;
            SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
            const std::string path = Root() + "/long" + std::to_string(++round) + ".pl";
            vt::WriteFile(path, c.text);
            boxes.clear();
            QueueAnswer("Open", mrOk, path);   // File > Open, then the answer to the offer
            if (c.offered) QueueAnswer("Open a copy of the script", yes ? mrYes : mrNo);
            MF_Start->Open1->Click();
            ASSERT_TRUE(PumpUntilLoaded());
            if (!c.offered) {
                EXPECT_TRUE(BoxTexts().empty());
                ASSERT_EQ(OpenCount(), 1);
                EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), path);
            } else {
                ASSERT_EQ(BoxTexts().size(), 1u);
                EXPECT_EQ(BoxTexts()[0], std::string(c.lines) + " " + path + c.length +
                                             "Open a copy of the script with its long lines cut into lines of 4096 "
                                             "bytes? The file itself stays as it is.");
                const auto* warning = boxes.FindIf([&](const auto& b) { return b.text == BoxTexts()[0]; });
                ASSERT_NE(warning, nullptr);
                EXPECT_EQ(warning->type, mtWarning);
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

// A cut copy, and a script of some MB, are read and taken in by the editor
// away from the windows, which answer meanwhile: the window comes when the
// text is ready, under a busy pointer until then. What fails or is given up
// on the way opens no window and loses nothing.
TEST_F(RobustFilesTest, CopiesAndLargeScriptsAreMadeReadyWhileTheWindowsAnswer) {
    const std::string longLine = Root() + "/longline.pl", large = Root() + "/large.pl";
    const std::string first = "my $d = '" + std::string(3 << 20, 'd') + "';";
    const std::string longText = first + "\nprint 1;\n";
    std::string largeText;
    for (int i = 0; largeText.size() < (13u << 20); ++i) largeText += "print " + std::to_string(i) + ";\r\n";
    vt::WriteFile(longLine, longText);
    vt::WriteFile(large, largeText);

    // The copy: nothing yet when the answer's handler returns.
    QueueAnswer("Open", mrOk, longLine);
    QueueAnswer("Open a copy of the script", mrYes);
    MF_Start->Open1->Click();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(Screen->Cursor(), crAppStart);
    ASSERT_TRUE(PumpUntilLoaded());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ASSERT_EQ(OpenCount(), 1);
    TMF_CodSlot* copy = ScriptWindow(CurrentSlot());
    EXPECT_EQ(copy->Caption().rfind("Untitled", 0), 0u);
    TMemoSource* text = copy->MemoSource1;
    EXPECT_EQ(text->LineCount(), static_cast<int>((first.size() + 4095) / 4096) + 1);
    EXPECT_EQ(text->Lines(0), first.substr(0, 4096));
    EXPECT_EQ(text->Lines(text->LineCount() - 1), "print 1;");
    EXPECT_FALSE(copy->ScriptModified);
    EXPECT_FALSE(text->CanUndo());
    // Edited as any text: a key, and its undo.
    copy->DCMemo1->SetCaret(1, 0);
    copy->DCMemo1->InsertText("x");
    EXPECT_EQ(text->Lines(1), "x" + std::string(4096, 'd'));
    ASSERT_TRUE(text->CanUndo());
    text->Undo();
    EXPECT_EQ(text->Lines(1), std::string(4096, 'd'));

    // A large script, asked for twice before it is ready: one window, the file's.
    OpenAsUser(large);
    OpenAsUser(large);
    EXPECT_EQ(OpenCount(), 1);
    ASSERT_TRUE(PumpUntilLoaded());
    ASSERT_EQ(OpenCount(), 2);
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    EXPECT_EQ(w->Caption(), "large.pl");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), large);
    EXPECT_EQ(MF_Start->ReOpenItems[0]->Caption(), large);
    EXPECT_EQ(w->MemoSource1->Text(), largeText);
    EXPECT_FALSE(w->ScriptModified);

    // The file gone by the time it is read: its reason, and no window.
    boxes.clear();
    QueueAnswer("Open", mrOk, longLine);
    QueueAnswer("Open a copy of the script", [&](const Platform::ModalRequest&) {
        std::remove(longLine.c_str());
        Platform::ModalAnswer yes;
        yes.result = mrYes;
        return yes;
    });
    MF_Start->Open1->Click();
    ASSERT_TRUE(PumpUntilLoaded());
    EXPECT_EQ(OpenCount(), 2);
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_NE(BoxTexts()[1].find(longLine), std::string::npos) << BoxTexts()[1];
    EXPECT_NE(BoxTexts()[1].find("No such file or directory"), std::string::npos) << BoxTexts()[1];
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // The program closed while a script is still being read: it ends, and no
    // window comes afterwards.
    ScriptWindow(CurrentSlot())->ScriptModified = false;
    copy->ScriptModified = false;
    vt::WriteFile(Root() + "/large2.pl", largeText);
    OpenAsUser(Root() + "/large2.pl");
    ASSERT_EQ(PendingLoads.size(), 1u);
    StopApp();
    Pump(50);
}

// However a script comes in (read at once, read on a thread of its own, or a
// cut copy made there), its window and the recent files change the settings
// in one write of the store: each write waits for the disk, and a window
// that came from a thread once waited for eight of them while it was shown.
TEST_F(RobustFilesTest, AScriptOpenedWritesTheSettingsOnceHoweverItIsRead) {
    std::string largeText;
    for (int i = 0; largeText.size() < (13u << 20); ++i) largeText += "print " + std::to_string(i) + ";\n";
    struct Case {
        const char* what;
        std::string text;
        bool cutCopy;
    };
    // The first window of the run writes the defaults of its input line's
    // history too; a cut copy changes no recent file.
    const Case cases[] = {
        {"a large script, the first window", largeText, false},
        {"a small script", "print 1;\n", false},
        {"a cut copy", "my $d = '" + std::string(3 << 20, 'd') + "';\nprint 1;\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Root() + "/once" + std::to_string(&c - cases) + ".pl";
        vt::WriteFile(path, c.text);
        const unsigned long writes = Platform::RegistryWriteCount();
        QueueAnswer("Open", mrOk, path);
        if (c.cutCopy) QueueAnswer("Open a copy of the script", mrYes);
        MF_Start->Open1->Click();
        ASSERT_TRUE(PumpUntilLoaded());
        Pump();
        ASSERT_EQ(OpenCount(), 1);
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        if (!c.cutCopy) {
            EXPECT_EQ(w->MemoSource1->RawText(), c.text);
            EXPECT_EQ(MF_Start->ReOpenItems[0]->Caption(), path);
        }
        if (c.cutCopy) EXPECT_LE(Platform::RegistryWriteCount() - writes, 1u);
        else EXPECT_EQ(Platform::RegistryWriteCount() - writes, 1u);
        w->ScriptModified = false;
        w->Close();
        Pump();
        boxes.clear();
    }
}

// "Open in the current window" with a script of some MB: the window takes it
// once it is ready when it is still as it was; a window typed in meanwhile
// keeps its text, and the script opens in a window of its own.
TEST_F(RobustFilesTest, ALargeScriptOpenedInTheCurrentWindowNeverTakesTheTextTypedMeanwhile) {
    const std::string small = Root() + "/small.pl", large = Root() + "/large.pl";
    vt::WriteFile(small, "print 'small';\n");
    std::string largeText;
    for (int i = 0; largeText.size() < (13u << 20); ++i) largeText += "print " + std::to_string(i) + ";\n";
    vt::WriteFile(large, largeText);
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed in meanwhile" : "left alone");
        OpenScriptFile(2, small);
        ASSERT_EQ(OpenCount(), 1);
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        QueueAnswer("Open", mrOk, large);
        w->Open1Click(nullptr);
        EXPECT_EQ(w->Caption(), "small.pl");
        if (typed) {
            w->DCMemo1->SetCaret(0, 0);
            w->DCMemo1->InsertText("# mine\n");
        }
        ASSERT_TRUE(PumpUntilLoaded());
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
        if (!typed) {
            EXPECT_EQ(OpenCount(), 1);
            EXPECT_EQ(w->Caption(), "large.pl");
            EXPECT_EQ(w->MemoSource1->RawText(), largeText);
            EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), large);
        } else {
            ASSERT_EQ(OpenCount(), 2);
            EXPECT_EQ(w->Caption(), "small.pl");
            EXPECT_EQ(w->MemoSource1->Lines(0), "# mine");
            EXPECT_TRUE(w->ScriptModified);
            TMF_CodSlot* other = ScriptWindow(CurrentSlot());
            EXPECT_EQ(other->Caption(), "large.pl");
            EXPECT_EQ(other->MemoSource1->RawText(), largeText);
        }
        for (int k = 0; k < kSlotCount; ++k) {
            if (!ScriptSlots[k].InUse) continue;
            ScriptWindow(k)->ScriptModified = false;
            ScriptWindow(k)->Close();
        }
        Pump();
        boxes.clear();
    }
}

}   // namespace
