// The hand-over channel as another process meets it: real second starts, and
// raw connections that stop half-way, send garbage, send too much or send at
// the same time; the private runtime folder that carries the channel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/win/MessageChannel.h"
#include "platform/win/Windows.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// One connection to the running bar's channel, written as a second start
// writes it (one frame per character), or with any bytes at all.
class RawSender {
public:
    RawSender() {
        const std::string path = Platform::MessageChannelPath("TMF_Start");
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawSender() { Close(); }
    bool Connected() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // The path's characters; the last one ends it unless `finish` is false.
    void Path(const std::string& path, bool finish = true) {
        for (size_t i = 0; i < path.size(); ++i) {
            Platform::ChannelFrame f{};
            f.kind = Platform::ChannelFrame::kSend;
            f.message = WM_USER;
            f.wParam = static_cast<signed char>(path[i]);
            f.lParam = (i + 1 < path.size() || !finish) ? 1 : 0;
            Raw(std::string(reinterpret_cast<const char*>(&f), sizeof f));
        }
    }
    // Writes every byte, letting the receiver (this process) read meanwhile.
    void Raw(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            else pump_();
        }
    }
    std::function<void()> pump_;

private:
    int fd_ = -1;
};

class HandOverChannelTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        ASSERT_TRUE(CreateSingleInstanceMutex("MOneOnly"));
        StartApp();
    }
    std::string Script(const std::string& name) {
        vt::WriteFile(Root() + "/" + name, "print 1;\n");
        return Root() + "/" + name;
    }
    std::unique_ptr<RawSender> Sender() {
        auto s = std::make_unique<RawSender>();
        s->pump_ = [this] { Pump(); };
        return s;
    }
    std::vector<std::string> RunItems() const {
        std::vector<std::string> r;
        for (TMenuItem* m : MF_Start->RunListItems)
            if (m->Visible()) r.push_back(m->Caption());
        return r;
    }
    int WaitFor(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) Pump(10);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(HandOverChannelTest, ARelativePathOpensInTheFirstCopyWhichNeverHoldsTheSecondOnABox) {
    ForceDirectories(Root() + "/work");
    const std::string missing = Root() + "/work/gone.pl";
    // While the first copy's box about the missing file is open, the second
    // copy has already ended: it was answered before the box came up.
    pid_t pid = vt::StartProgram({"gone.pl"}, Root() + "/work");
    // The second copy is reaped once, by whichever wait sees its end first:
    // it may well end before the box comes up.
    bool secondEnded = false, secondEndedBeforeTheBoxClosed = false;
    auto reaped = [&] {
        int status = 0;
        if (!secondEnded && waitpid(pid, &status, WNOHANG) == pid) secondEnded = true;
        return secondEnded;
    };
    QueueAnswer("Cannot open file", [&](const Platform::ModalRequest&) {
        // A safety limit for a loaded machine, never a measure.
        for (int i = 0; i < 3000 && !reaped(); ++i) usleep(10000);
        secondEndedBeforeTheBoxClosed = secondEnded;
        return Platform::ModalAnswer{mrYes, {}, {}};
    });
    ASSERT_TRUE(vt::WaitUntil([&] {
        reaped();
        return !BoxTexts().empty();
    }));
    EXPECT_TRUE(secondEndedBeforeTheBoxClosed);
    if (!secondEnded) WaitFor(pid);

    // "cd work; vostrane ../x.pl" opens the file under its absolute name.
    const std::string x = Script("x.pl");
    EXPECT_EQ(WaitFor(vt::StartProgram({"../x.pl"}, Root() + "/work")), 1);
    EXPECT_TRUE(vt::WaitUntil([&] { return !RunItems().empty(); }));
    EXPECT_EQ(RunItems(), std::vector<std::string>{x});
    // The channel takes its messages in order: once the later path is open,
    // anything the first hand-over could still have shown would be here.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + missing + ".");
}

// A script of any size opens the same way whether a second start hands it
// over or File > Open chooses it: small ones are taken in at once, larger
// ones (from 1 MB) on a thread of their own while the windows answer. Its
// window shows the whole text, is the current window with the typing focus
// in its editor, and the script heads the recent files.
TEST_F(HandOverChannelTest, ScriptsOfEverySizeOpenInTheirWindowWithTheFocusAndTheRecentFiles) {
    const auto text = [](std::size_t size) {
        std::string t;
        for (int i = 0; t.size() < size; ++i) t += "print " + std::to_string(i) + ";\n";
        return t;
    };
    struct Case {
        const char* what;
        std::size_t size;
        bool handedOver;
    };
    const Case cases[] = {
        {"a small script handed over", 100, true}, {"a small script chosen in File > Open", 100, false},
        {"2 MB handed over", 2u << 20, true},      {"2 MB chosen in File > Open", 2u << 20, false},
        {"13 MB handed over", 13u << 20, true},    {"13 MB chosen in File > Open", 13u << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "sized" + std::to_string(&c - cases) + ".pl", path = Root() + "/" + name;
        const std::string bytes = text(c.size);
        vt::WriteFile(path, bytes);
        if (c.handedOver) {
            EXPECT_EQ(WaitFor(vt::StartProgram({path})), 1);
        } else {
            QueueAnswer("Open", mrOk, path);
            MF_Start->Open1->Click();
        }
        // A safety limit for a loaded machine, never a measure.
        ASSERT_TRUE(vt::WaitUntil([&] { return PendingLoads.empty() && RunItems().size() == 1; }, 60000));
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(RunItems(), std::vector<std::string>{path});
        EXPECT_EQ(MF_Start->ReOpenItems[0]->Caption(), path);
        const int k = CurrentSlot();
        ASSERT_NE(k, kNoSlot);
        TMF_CodSlot* w = ScriptWindow(k);
        EXPECT_EQ(w->Caption(), name);
        EXPECT_EQ(w->MemoSource1->RawText(), bytes);
        EXPECT_FALSE(w->ScriptModified);
        EXPECT_TRUE(vt::WaitUntil([&] { return w->DCMemo1->Focused(); }));
        w->Close();
        Pump();
        EXPECT_TRUE(RunItems().empty());
    }
}

// Things that are not regular files are refused with the reason, the same
// way whether a second start hands them over or the first start is given
// them (whatever their name ends in there): a FIFO, a socket, a device.
TEST_F(HandOverChannelTest, WhatIsNoRegularFileIsRefusedWithTheReasonWhereverItComesFrom) {
    const std::string fifo = Root() + "/pipe.pl", socketPath = Root() + "/sock.pl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string notFile = ", not a regular file.";
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case handedOver[] = {
        {fifo, "It is a FIFO (named pipe)" + notFile},
        {socketPath, "It is a socket" + notFile},
    };
    for (const Case& c : handedOver) {
        SCOPED_TRACE("handed over: " + c.path);
        boxes.clear();
        EXPECT_EQ(WaitFor(vt::StartProgram({c.path}, Root())), 1);
        ASSERT_TRUE(vt::WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open file\r\n" + c.path + ".\r\n" + c.reason});
        EXPECT_TRUE(RunItems().empty());
    }
    const Case firstStart[] = {
        {fifo, "It is a FIFO (named pipe)" + notFile},
        {"/dev/zero", "It is a device" + notFile},
        {Root(), "It is a folder" + notFile},
    };
    for (const Case& c : firstStart) {
        SCOPED_TRACE("first start: " + c.path);
        StopApp();
        boxes.clear();
        StartApp({c.path});
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open file\r\n" + c.path + ".\r\n" + c.reason});
        EXPECT_TRUE(RunItems().empty());
    }
    close(listener);
}

TEST_F(HandOverChannelTest, ASecondStartGivesUpOnACopyThatDoesNotAnswer) {
    const std::string x = Script("busy.pl");
    const std::string log = Root() + "/second-start-boxes.txt";
    setenv("VOSTRANE_MODAL_LOG", log.c_str(), 1);
    const pid_t pid = vt::StartProgram({x}, Root());
    unsetenv("VOSTRANE_MODAL_LOG");
    // This copy is busy: it handles no event at all until the second start
    // has ended (the limit only catches a second start that waits for ever).
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
        else usleep(10000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the second start waited for the busy copy";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(vt::ReadFile(log),
              "MessageDlg\tAnother copy of Vostrane is running but not answering.\r\n" + x + " was not opened.\n");
    // Awake again, this copy opens nothing of the abandoned hand-over, and
    // takes the next one.
    const std::string y = Script("awake.pl");
    EXPECT_EQ(WaitFor(vt::StartProgram({y}, Root())), 1);
    EXPECT_TRUE(vt::WaitUntil([&] { return !RunItems().empty(); }));
    EXPECT_EQ(RunItems(), std::vector<std::string>{y});
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(HandOverChannelTest, BrokenSendersLeaveLaterHandOversWorking) {
    Platform::ChannelFrame hugeFind{};
    hugeFind.kind = Platform::ChannelFrame::kFind;
    hugeFind.titleLength = 1u << 30;
    Platform::ChannelFrame send{};
    send.kind = Platform::ChannelFrame::kSend;
    send.message = WM_USER;
    send.wParam = 'x';
    send.lParam = 1;
    const std::string tooLong = Root() + "/" + std::string(Platform::kMaxPathLength, 'n') + ".pl";
    struct Case {
        const char* what;
        std::function<void(RawSender&)> send;
    };
    const std::vector<Case> cases = {
        {"stops half-way", [&](RawSender& s) { s.Path(Root() + "/half", false); }},
        {"unknown frames", [](RawSender& s) { s.Raw(std::string(100, 'c')); }},
        {"a title longer than any",
         [&](RawSender& s) { s.Raw(std::string(reinterpret_cast<const char*>(&hugeFind), sizeof hugeFind)); }},
        {"a frame cut short",
         [&](RawSender& s) { s.Raw(std::string(reinterpret_cast<const char*>(&send), sizeof send - 5)); }},
        {"a path longer than the longest path", [&](RawSender& s) { s.Path(tooLong); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        auto bad = Sender();
        ASSERT_TRUE(bad->Connected());
        cases[i].send(*bad);
        Pump(20);
        bad->Close();
        EXPECT_TRUE(vt::WaitUntil([] { return HandOverBuffer.empty(); }));
        EXPECT_TRUE(BoxTexts().empty());
        // The next second start is received whole.
        const std::string script = Script("after" + std::to_string(i) + ".pl");
        auto good = Sender();
        good->Path(script);
        ASSERT_TRUE(vt::WaitUntil([&] { return !RunItems().empty() && RunItems()[0] == script; }))
            << (RunItems().empty() ? "nothing opened" : RunItems()[0]);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(HandOverChannelTest, TwoSendersAtOnceAreTakenOneAfterTheOther) {
    const std::string first = Script("first.pl"), second = Script("second.pl");
    auto a = Sender(), b = Sender();
    a->Path(first.substr(0, 5), false);
    Pump(20);
    // The second waits until the first sender is done: taken in between, it
    // would open first and stand behind the first's window below.
    b->Path(second);
    a->Path(first.substr(5));
    a->Close();
    EXPECT_TRUE(vt::WaitUntil([&] { return !RunItems().empty(); }));
    b->Close();
    // The second in front once its window's activation has come.
    const std::vector<std::string> both = {second, first};
    EXPECT_TRUE(vt::WaitUntil([&] { return RunItems() == both; }));
    EXPECT_EQ(RunItems(), both);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(HandOverChannelTest, TheLockAndTheChannelAreTheUsersOwn) {
    struct stat st;
    ASSERT_EQ(stat(Platform::MessageChannelPath("TMF_Start").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_EQ(stat((RuntimeDirectory() + "/vostrane-MOneOnly.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- the private runtime folder when XDG_RUNTIME_DIR is unset ----------------------

class RuntimeFolderTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        unsetenv("XDG_RUNTIME_DIR");
        ForceDirectories(Root() + "/tmp");
        setenv("TMPDIR", (Root() + "/tmp").c_str(), 1);
        folder_ = Root() + "/tmp/vostrane-" + std::to_string(getuid());
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        vt::AppTest::TearDown();
    }
    std::string folder_;
};

TEST_F(RuntimeFolderTest, OnlyTheUsersOwnPrivateFolderIsUsed) {
    // Made when missing, private.
    EXPECT_EQ(RuntimeDirectory(), folder_);
    EXPECT_EQ(Platform::RuntimeDirectoryRefusal(), "");
    struct stat st;
    ASSERT_EQ(lstat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(CreateSingleInstanceMutex("Fresh"));
    ASSERT_EQ(stat((folder_ + "/vostrane-Fresh.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    struct Case {
        const char* what;
        std::string prepare;   // shell commands that spoil the folder
        const char* reason;
        bool rootOnly;
    };
    const std::string f = "'" + folder_ + "'";
    const std::vector<Case> cases = {
        {"open to others", "rm -rf " + f + " && mkdir -m 0755 " + f, "Others can enter", false},
        {"a link to a private folder", "rm -rf " + f + " && mkdir -m 0700 " + f + ".real && ln -s " + f + ".real " + f,
         "is not a folder", false},
        {"a file", "rm -rf " + f + " && touch " + f, "is not a folder", false},
        {"another user's", "rm -rf " + f + " && mkdir -m 0700 " + f + " && chown 65534 " + f, "belongs to another user",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && geteuid() != 0) continue;
        ASSERT_EQ(vt::Run(c.prepare), 0);
        EXPECT_EQ(RuntimeDirectory(), "");
        EXPECT_NE(Platform::RuntimeDirectoryRefusal().find(c.reason), std::string::npos)
            << Platform::RuntimeDirectoryRefusal();
        EXPECT_FALSE(CreateSingleInstanceMutex("Other"));
        EXPECT_EQ(Platform::MessageChannelPath("TMF_Start"), "");
        HWND none = FindWindowA("TMF_Start", "Vostrane");
        EXPECT_FALSE(static_cast<bool>(none));
    }
}

}   // namespace
