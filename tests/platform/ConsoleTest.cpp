// The hidden console: ten screen buffers as pseudo-terminals, the real Perl
// debugger driven through them by typed key events, its answers read from
// its pager file.
#include <regex>

#include "ChildFixture.h"

namespace {

class ConsoleTest : public vt::ChildTest {
protected:
    // The console as the program makes it at start-up: ten buffers, slot 0 first.
    void MakeConsole() {
        ASSERT_TRUE(AllocConsole());
        consoleAllocated = true;
        for (int k = 0; k < 10; ++k) {
            buffers[k] =
                CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
            ASSERT_NE(buffers[k], INVALID_HANDLE_VALUE);
            handles.push_back(buffers[k]);
        }
    }

    // Types the text one key-down record per character, as the debugger
    // bridge does.
    static void Type(const std::string& text) {
        for (char c : text) {
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = true;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.uChar.AsciiChar = c;
            DWORD written = 0;
            ASSERT_TRUE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &r, 1, &written));
            ASSERT_EQ(written, 1u);
        }
    }

    // Starts perl -d on the script in slot k's buffer, its answers appended
    // to the pager file, its standard input the given pipe end.
    PROCESS_INFORMATION StartDebugger(int k, const std::string& script, const std::string& pager,
                                      HANDLE stdinRead = nullptr) {
        EXPECT_TRUE(SetEnvironmentVariableA("PERLDB_OPTS", "pager=>>" + pager + " ornaments=0 ReadLine=0"));
        EXPECT_TRUE(SetConsoleActiveScreenBuffer(buffers[k]));
        return StartPerl(" -d " + script, stdinRead);
    }

    // The line of the last position the debugger reported into the pager file.
    static int LastPosition(const std::string& pager) {
        static const std::regex position(R"(\((.+):(\d+)\):)");
        std::string text = vt::ReadFile(pager);
        int line = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), position), end; it != end; ++it)
            line = std::stoi((*it)[2]);
        return line;
    }

    bool PagerHas(const std::string& pager, const std::string& text) {
        return WaitFor([&] { return vt::ReadFile(pager).find(text) != std::string::npos; });
    }

    HANDLE buffers[10] = {};
};

TEST_F(ConsoleTest, ConsoleCallsNeedTheConsole) {
    char title[1024];
    EXPECT_EQ(GetConsoleTitleA(title, sizeof title), 0u);
    EXPECT_EQ(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr),
              INVALID_HANDLE_VALUE);
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = true;
    DWORD written = 0;
    EXPECT_FALSE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &r, 1, &written));

    MakeConsole();
    EXPECT_FALSE(AllocConsole());
    // A new console carries a title, which the start-up reads, changes and puts back.
    DWORD n = GetConsoleTitleA(title, sizeof title);
    ASSERT_GT(n, 0u);
    std::string original(title, n);
    ASSERT_TRUE(SetConsoleTitleA("vostrane.server.123"));
    ASSERT_EQ(GetConsoleTitleA(title, sizeof title), 19u);
    EXPECT_STREQ(title, "vostrane.server.123");
    ASSERT_TRUE(SetConsoleTitleA(original));
    // A short buffer gets a cut, terminated title and the full length.
    char small[5];
    EXPECT_EQ(GetConsoleTitleA(small, sizeof small), n);
    EXPECT_EQ(std::string(small), original.substr(0, 4));

    // Typing with no active buffer goes nowhere and is not refused.
    EXPECT_TRUE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &r, 1, &written));
    EXPECT_TRUE(SetConsoleActiveScreenBuffer(buffers[9]));
    EXPECT_FALSE(SetConsoleActiveScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE)));

    // Released: the buffers close, the console calls fail again.
    for (HANDLE b : buffers) EXPECT_TRUE(CloseHandle(b));
    handles.clear();
    EXPECT_FALSE(SetConsoleActiveScreenBuffer(buffers[0]));
    EXPECT_TRUE(FreeConsole());
    consoleAllocated = false;
    EXPECT_EQ(GetConsoleTitleA(title, sizeof title), 0u);
    EXPECT_FALSE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &r, 1, &written));
}

TEST_F(ConsoleTest, DebuggerStepsByTypedCommandsWhileStdinStaysThePipe) {
    MakeConsole();
    std::string script = Script("steps.pl",
                                "my $in = <STDIN>;\n"
                                "my $a = 1;\n"
                                "my $b = 2;\n"
                                "my $c = 3;\n"
                                "my $d = 4;\n"
                                "print \"done\\n\";\n");
    std::string pager = Root() + "/Pag13.txt";
    vt::WriteFile(pager, " \r\n");
    HANDLE rd = nullptr, wr = nullptr;
    ASSERT_TRUE(CreatePipe(&rd, &wr, nullptr, 0));
    handles.insert(handles.end(), {rd, wr});
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(wr, "posted body\n", 12, &written, nullptr));
    PROCESS_INFORMATION pi = StartDebugger(3, script, pager, rd);

    // Each command ends in CR LF, as the system types it: one Enter each.
    // Were CR and LF two Enters, the empty line would repeat "n" and the
    // debugger would stand two lines further on after each command.
    Type("|n\r\n");
    ASSERT_TRUE(WaitFor([&] { return LastPosition(pager) == 2; })) << vt::ReadFile(pager);
    Type("|n\r\n");
    ASSERT_TRUE(WaitFor([&] { return LastPosition(pager) == 3; })) << vt::ReadFile(pager);
    Type("|p defined($b) ? 'B-SET' : 'B-UNSET'\r\n");
    ASSERT_TRUE(PagerHas(pager, "B-")) << vt::ReadFile(pager);
    EXPECT_NE(vt::ReadFile(pager).find("B-UNSET"), std::string::npos) << vt::ReadFile(pager);
    EXPECT_EQ(LastPosition(pager), 3);

    // The script's standard input is still the request pipe, not the terminal.
    Type("|p \"IN=$in\"\r\n");
    ASSERT_TRUE(PagerHas(pager, "IN=posted body")) << vt::ReadFile(pager);

    // A CR alone is one Enter too; a command continued with a backslash spans two lines.
    Type("|n\r");
    ASSERT_TRUE(WaitFor([&] { return LastPosition(pager) == 4; })) << vt::ReadFile(pager);
    Type("|p 'JOINED-' .\\\r\n'LINES'\r\n");
    ASSERT_TRUE(PagerHas(pager, "JOINED-LINES")) << vt::ReadFile(pager);

    Type("q\r\n");
    EXPECT_EQ(WaitExit(pi), 0u);
}

TEST_F(ConsoleTest, TypedInputReachesTheActiveBufferOnly) {
    MakeConsole();
    std::string script = Script("one.pl", "my $x = 1;\nmy $y = 2;\n");
    std::string pager1 = Root() + "/Pag11.txt", pager2 = Root() + "/Pag12.txt";
    PROCESS_INFORMATION d1 = StartDebugger(1, script, pager1);
    PROCESS_INFORMATION d2 = StartDebugger(2, script, pager2);

    // Buffer 2 is active: its debugger alone answers.
    Type("|p 'TO-TWO'\r\n");
    ASSERT_TRUE(PagerHas(pager2, "TO-TWO"));
    ASSERT_TRUE(SetConsoleActiveScreenBuffer(buffers[1]));
    Type("|p 'TO-ONE'\r\n");
    ASSERT_TRUE(PagerHas(pager1, "TO-ONE"));
    // Debugger 1 answers in order: what was typed for 2 would stand before this.
    EXPECT_EQ(vt::ReadFile(pager1).find("TO-TWO"), std::string::npos);
    EXPECT_EQ(vt::ReadFile(pager2).find("TO-ONE"), std::string::npos);
    EXPECT_EQ(ExitCode(d1), STILL_ACTIVE);
    EXPECT_EQ(ExitCode(d2), STILL_ACTIVE);

    // A child started after typing, with no buffer chosen for it, has no terminal.
    std::string probe = Script("probe.pl",
                               "open my $f, '>', 'probe.txt';\n"
                               "print $f open(my $t, '<', '/dev/tty') ? 'tty' : 'notty';\n");
    PROCESS_INFORMATION plain = StartPerl(" " + probe);
    EXPECT_EQ(WaitExit(plain), 0u);
    EXPECT_EQ(vt::ReadFile(Root() + "/probe.txt"), "notty");
}

TEST_F(ConsoleTest, TerminalOutputIsDrainedSoTheDebuggerNeverStops) {
    MakeConsole();
    std::string script = Script("big.pl", "my $x = 1;\nmy $y = 2;\n");
    std::string pager = Root() + "/Pag10.txt";
    PROCESS_INFORMATION pi = StartDebugger(0, script, pager);
    // An answer without "|" goes to the terminal: far more than a terminal
    // holds. Only when it has been read off can the next answer come.
    Type("x [1 .. 30000]\r\n");
    Type("|p 'AFTER-DUMP'\r\n");
    EXPECT_TRUE(PagerHas(pager, "AFTER-DUMP"));
    EXPECT_EQ(ExitCode(pi), STILL_ACTIVE);
}

TEST_F(ConsoleTest, BufferServesTheNextDebuggerAfterTermination) {
    MakeConsole();
    std::string script = Script("again.pl", "my $x = 1;\nmy $y = 2;\n");
    std::string pager = Root() + "/Pag15.txt";
    PROCESS_INFORMATION first = StartDebugger(5, script, pager);
    Type("|p 'FIRST'\r\n");
    ASSERT_TRUE(PagerHas(pager, "FIRST"));
    // Typed after the debugger has ended: never read.
    ASSERT_TRUE(TerminateProcess(first.hProcess, 0));
    ASSERT_TRUE(WaitFor([&] { return vt::ProcessGone(first.dwProcessId); }));
    Type("|p 'STALE'\r\n");

    PROCESS_INFORMATION second = StartDebugger(5, script, pager);
    Type("|p 'SECOND'\r\n");
    ASSERT_TRUE(PagerHas(pager, "SECOND")) << vt::ReadFile(pager);
    EXPECT_EQ(vt::ReadFile(pager).find("STALE"), std::string::npos) << vt::ReadFile(pager);

    // While that debugger lives, its terminal cannot be given to another:
    // the start fails plainly rather than leave a debugger without a terminal.
    ASSERT_TRUE(SetConsoleActiveScreenBuffer(buffers[5]));
    STARTUPINFOA si{};
    si.cb = 68;
    PROCESS_INFORMATION third{};
    EXPECT_FALSE(CreateProcessA(Perl(), " -d " + script, nullptr, nullptr, true,
                                CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &third));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(third.hProcess, nullptr);

    Type("q\r\n");
    EXPECT_EQ(WaitExit(second), 0u);
}

// Stop, then Debug at once: the ended debugger may still be on its way out
// (a large memory takes the system a while to free) and hold its terminal;
// the next start waits for that instead of failing.
TEST_F(ConsoleTest, ADebuggerEndedJustNowLeavesItsBufferToTheNext) {
    MakeConsole();
    std::string script = Script("big.pl", "my $big = 'x' x 300_000_000;\nmy $y = 2;\n");
    std::string pager = Root() + "/Pag16.txt";
    PROCESS_INFORMATION first = StartDebugger(6, script, pager);
    Type("n\r\n|p 'HELD'\r\n");
    ASSERT_TRUE(PagerHas(pager, "HELD"));
    ASSERT_TRUE(TerminateProcess(first.hProcess, 0));
    PROCESS_INFORMATION second = StartDebugger(6, script, pager);
    ASSERT_NE(second.hProcess, nullptr) << "error " << GetLastError();
    Type("|p 'NEXT'\r\n");
    ASSERT_TRUE(PagerHas(pager, "NEXT")) << vt::ReadFile(pager);
    Type("q\r\n");
    EXPECT_EQ(WaitExit(second), 0u);
}

}   // namespace
