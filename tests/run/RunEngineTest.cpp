// Scripts run with the real perl from a script window, as a user runs them:
// Run/Continue, Syntax Check and Stop on the current window, the read-back of
// Timer2 into the panes, the request a script receives, and the failures.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "run/ReadBack.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "run/OutputPane.h"
#include "shell/MF_Start.h"
#include "support/LoopTurns.h"
#include "support/Fixture.h"

namespace {

class RunEngineTest : public vt::PerlAppTest {
protected:
    // Opens a window with the script (its first line never runs) and makes it current.
    int Open(const std::string& caption, const std::string& body) {
        EXPECT_TRUE(NewScriptWindow(caption, "#!/usr/bin/perl\n" + body));
        return CurrentSlot();
    }
    TMF_CodSlot* Window(int k) { return ScriptWindow(k); }

    // Waits for the slot's process to end (a safety limit only, never a
    // measure), then lets the poll run its closing pass.
    void Finish(int k) {
        ASSERT_TRUE(WaitForScriptEnd(k)) << "the script did not end";
        MF_Start->Timer2Timer(nullptr);
    }
    // Polls until the output pane shows the text (the script keeps running).
    bool WaitForOutput(int k, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            MF_Start->Timer2Timer(nullptr);
            if (Window(k)->SynEdit4->Text().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Output(int k) { return Window(k)->SynEdit4->Text(); }
    // The local file the window's browser pane shows (or is about to).
    static std::string ShownPage(TMF_CodSlot* W) {
        const std::string url = W->CppWebBrowser2->LocationURL();
        if (url.rfind("file://", 0) != 0) return url;
        std::string path;
        for (size_t i = 7; i < url.size(); ++i) {
            if (url[i] == '%' && i + 2 < url.size()) {
                path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += url[i];
            }
        }
        return path;
    }
    std::string ErrorRow(int k, int r) { return Window(k)->StringGrid1->Cells(0, r); }
};

TEST_F(RunEngineTest, RunShowsOutputAndReadableErrorsAndReturnsToIdle) {
    const int k = Open("hello.pl",
                       "print \"one\\n\";\n"
                       "print STDERR \"a\\tb\\n\";\n"
                       "warn \"careful\";\n"
                       "print \"two\\n\";\n");
    ASSERT_EQ(k, 0);
    MF_Start->ToolButton17Click(nullptr);
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(RunSlot(k).RunState, rsRunning);
    EXPECT_TRUE(Window(k)->SynEdit4->ReadOnly());
    EXPECT_EQ(Window(k)->PageControl1->ActivePageIndex(), 2);
    EXPECT_TRUE(MF_Start->Timer2->Enabled());

    Finish(k);
    // The temporary copy (in place before perl ran it): the script's "#!"
    // line (perl reads its switches there), the redirect line, a line
    // directive that numbers the next line 2, then the editor's lines 2 to n,
    // in Linux line ends.
    const std::string copy = vt::ReadFile(Scratch() + "temp1.cgi");
    EXPECT_EQ(copy.find('\r'), std::string::npos);
    EXPECT_EQ(copy.substr(0, copy.find("\nprint ") + 1),
              "#!/usr/bin/perl\nBEGIN { open(STDERR, '>" + Scratch() + "Err10.txt');  open(STDOUT, '>" + Scratch() +
                  "Out10.txt'); select(STDOUT); $| = 1; } "
                  "END { package DB; local ($@, $!); my $e = 0; if (eval { require IO::Handle; 1 }) { "
                  "for my $h (*STDOUT, *STDERR) { next unless defined fileno($h); "
                  "$e = 1 if !defined(IO::Handle::flush($h)) || IO::Handle::error($h); } } "
                  "if ($e && open(my $f, '>', '" +
                  Scratch() + "Fail10.txt')) { close $f; } } \n#line 2\n");
    EXPECT_NE(copy.find("\nprint \"one\\n\";\nprint STDERR"), std::string::npos);

    EXPECT_EQ(Output(k), "one\ntwo\n");
    EXPECT_EQ(ErrorRow(k, 0), "a    b");
    // perl names the copy; the window shows its caption in its place.
    EXPECT_EQ(ErrorRow(k, 1), "careful at hello.pl line 4.");
    EXPECT_EQ(ErrorRow(k, 2), "");
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
    EXPECT_FALSE(Window(k)->SynEdit4->ReadOnly());
    EXPECT_FALSE(Window(k)->BitBtn1->Enabled());
    EXPECT_TRUE(ErrorCodes().empty());
}

// What a run writes is shown as its characters, read as a browser reads it:
// in the charset its page declares (its header's, else its meta's; ISO-8859-1
// as windows-1252, ISO-8859-15 as itself), else in the script's encoding;
// Std. Error the same. The pane's text is the bytes the script wrote, and
// saving the output writes them (in lines).
TEST_F(RunEngineTest, OutputIsShownInTheEncodingOfTheScriptOrOfItsHeader) {
    struct Case {
        const char* name;
        std::string body;   // after the "#!" line; raw bytes E9 make a windows-1252 script
        std::string out;   // the bytes written
        std::string shownOut, shownErr;   // what the pane and the first error row show (UTF-8)
    };
    const Case cases[] = {
        {"windows-1252 script",
         "# caf\xe9\nprint \"Gr\xf6\xdf"
         "e\\n\"; print STDERR \"\xe9t\xe9\\n\";\n",
         "Gr\xf6\xdf"
         "e\n",
         "Gr\xc3\xb6\xc3\x9f"
         "e\n",
         "\xc3\xa9t\xc3\xa9"},
        {"ISO-8859-1 header",
         "print \"Content-Type: text/html; charset=ISO-8859-1\\n\\n\\xe4\\n\"; print STDERR \"\\xfc\\n\";\n",
         "Content-Type: text/html; charset=ISO-8859-1\n\n\xe4\n",
         "Content-Type: text/html; charset=ISO-8859-1\n\n\xc3\xa4\n", "\xc3\xbc"},
        {"windows-1252 header, quoted",
         "print \"Content-type: text/plain; charset=\\\"Windows-1252\\\"\\r\\n\\r\\n\\x80\\n\";\n",
         "Content-type: text/plain; charset=\"Windows-1252\"\r\n\r\n\x80\n",
         "Content-type: text/plain; charset=\"Windows-1252\"\r\n\r\n\xe2\x82\xac\n", ""},
        {"UTF-8 header in a windows-1252 script",
         "# caf\xe9\nprint \"Content-Type: text/html; charset=utf-8\\n\\n\\xc3\\xa4\\n\";\n",
         "Content-Type: text/html; charset=utf-8\n\n\xc3\xa4\n", "Content-Type: text/html; charset=utf-8\n\n\xc3\xa4\n",
         ""},
        {"UTF-8 script", "print \"\\xc3\\xa4\\n\"; print STDERR \"\\xc3\\xbc\\n\";\n", "\xc3\xa4\n", "\xc3\xa4\n",
         "\xc3\xbc"},
        {"ISO-8859-15 header: its A4 is the euro sign",
         "print \"Content-Type: text/html; charset=ISO-8859-15\\n\\n\\xa4\\n\"; print STDERR \"\\xa4\\n\";\n",
         "Content-Type: text/html; charset=ISO-8859-15\n\n\xa4\n",
         "Content-Type: text/html; charset=ISO-8859-15\n\n\xe2\x82\xac\n", "\xe2\x82\xac"},
        {"no charset in the header, the page's meta",
         "print \"Content-Type: text/html\\n\\n<meta charset=iso8859-15>\\xa4\\n\";\n",
         "Content-Type: text/html\n\n<meta charset=iso8859-15>\xa4\n",
         "Content-Type: text/html\n\n<meta charset=iso8859-15>\xe2\x82\xac\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("enc.pl", c.body);
        TMF_CodSlot* W = Window(k);
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        EXPECT_EQ(vt::ReadFile(Scratch() + "Out1" + std::to_string(k) + ".txt"), c.out);
        EXPECT_EQ(static_cast<QsciScintilla*>(W->SynEdit4->Handle())->text().toStdString(), c.shownOut);
        EXPECT_EQ(Output(k), c.out);
        EXPECT_EQ(ErrorRow(k, 0), c.shownErr);
        // A file of its own for each case (Save As asks before replacing one).
        const std::string saved = Root() + "/saved" + std::to_string(&c - cases) + ".txt";
        QueueAnswer("Save As", mrOk, saved);
        OutputPanePart(W)->ToolButton32Click(nullptr);
        TStringList lines;
        lines.SetText(c.out);
        EXPECT_EQ(vt::ReadFile(saved), lines.Text());
        W->Close();
        Pump();
    }
}

// Output that cannot be written (the disk is full) is said in the window's
// error list; a run whose output was written, or that closed its own
// output, says nothing of the kind.
TEST_F(RunEngineTest, OutputThatCouldNotBeWrittenIsSaidInTheWindow) {
    const std::string scratch = Scratch();
    struct Case {
        const char* what;
        const char* body;
        bool small;   // the scratch folder on a file system of 64 KB
        bool said;
    };
    const Case cases[] = {
        {"a disk that fills up", "print 'x' x 1000 for 1 .. 500;\nprint \"end\\n\";\n", true, true},
        {"output written whole", "print \"fine\\n\";\n", false, false},
        {"the script closed its own output", "print \"bye\\n\"; close STDOUT; close STDERR;\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.small && mount("tmpfs", scratch.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            std::printf("skipped: a small file system cannot be mounted here (needs root): %s\n", std::strerror(errno));
            continue;
        }
        const int k = Open("full.pl", c.body);
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        std::vector<std::string> rows;
        for (int r = 0; r < 50 && !ErrorRow(k, r).empty(); ++r) rows.push_back(ErrorRow(k, r));
        if (c.small) umount2(scratch.c_str(), MNT_DETACH);
        const std::vector<std::string> said = {"The output of this run could not be written in full."};
        EXPECT_EQ(rows, c.said ? said : std::vector<std::string>{});
        EXPECT_EQ(RunSlot(k).RunState, rsIdle);
        Window(k)->ScriptModified = false;
        Window(k)->Close();
        Pump();
    }
}

// What a script prints and warns while perl shuts down (after its END
// blocks: a global object's DESTROY, a die inside it, which perl reports
// "(in cleanup)") reaches the panes as it reaches the terminal when the
// script runs alone; buffered output is not lost either. A full disk is
// still said (above).
TEST_F(RunEngineTest, WhatAScriptPrintsWhilePerlShutsDownReachesThePanes) {
    const std::string body =
        "use warnings;\n"
        "package Global; sub new { bless {}, shift }\n"
        "sub DESTROY { print \"destroyed\\n\"; print STDERR \"to stderr in DESTROY\\n\";\n"
        "  warn \"warned in DESTROY\\n\"; die \"died in DESTROY\\n\" }\n"
        "package main; our $global = Global->new;\n"
        "$| = 0; print \"buffered \"; print \"main\\n\";\n"
        "END { print \"in END\\n\"; warn \"warned in END\\n\" }\n";
    // perl on the script alone, its output and errors in files.
    const std::string alone = Root() + "/alone.pl";
    vt::WriteFile(alone, "#!/usr/bin/perl\n" + body);
    ASSERT_EQ(vt::Run("cd '" + Root() + "' && /usr/bin/perl alone.pl > alone.out 2> alone.err"), 0);
    const std::string out = vt::ReadFile(Root() + "/alone.out"), err = vt::ReadFile(Root() + "/alone.err");
    ASSERT_NE(out.find("destroyed"), std::string::npos) << out;
    ASSERT_NE(err.find("(in cleanup) died in DESTROY"), std::string::npos) << err;

    const int k = Open("shutdown.pl", body);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), out);
    // The grid shows each error line with its tab as four blanks.
    std::string rows;
    for (int r = 0; r < 50 && !ErrorRow(k, r).empty(); ++r) rows += ErrorRow(k, r) + "\n";
    std::string expected = err;
    for (size_t t; (t = expected.find('\t')) != std::string::npos;) expected.replace(t, 1, "    ");
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_TRUE(ErrorCodes().empty());

    // The next run of the window shows its own output alone.
    Window(k)->MemoSource1->SetText("#!/usr/bin/perl\nprint \"again\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "again\n");
    EXPECT_EQ(ErrorRow(k, 0), "");
}

TEST_F(RunEngineTest, DataLinesCarryNoCarriageReturn) {
    // The window holds CR LF lines, as a file saved on Windows does.
    const int k =
        Open("data.pl", "print map { length($_) . (/\\r/ ? 'cr' : '') . ' ' } <DATA>;\r\n__DATA__\r\nab\r\nc\r\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "3 2 ");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RunEngineTest, AClosedWindowsRunNeverReachesTheNextWindowInItsSlot) {
    const int k = Open("old.pl", "print \"from the closed window\\n\";\nprint STDERR \"old error\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    // The run ends before the poll has read its end; then its window closes.
    for (int i = 0; i < 3000 && ProcessExitCode(k) == STILL_ACTIVE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(ProcessExitCode(k), STILL_ACTIVE);
    Window(k)->Close();
    Pump();
    ASSERT_FALSE(ScriptSlots[k].InUse);
    const int again = Open("new.pl", "print 1;\n");
    ASSERT_EQ(again, k);
    MF_Start->Timer2Timer(nullptr);
    MF_Start->Timer2Timer(nullptr);
    EXPECT_EQ(Output(k).find("closed window"), std::string::npos) << Output(k);
    EXPECT_EQ(ErrorRow(k, 0), "");
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(Window(k)->SynEdit4->ReadOnly());
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RunEngineTest, ScriptReceivesTheRequestAsAWebServerPassesIt) {
    struct Case {
        const char* name;
        bool post;
        std::string query;
        std::string expected;
    };
    const std::string big(200 * 1024 + 17, 'x');
    const Case cases[] = {
        {"get", false, "  a=1&b=2 \n", "GET|a=1&b=2||/Out10.txt|0"},
        {"empty post", true, "", "POST||0|/Out10.txt|0"},
        // More than a pipe takes before its reader runs: it arrives whole.
        {"big post", true, big, "POST||" + std::to_string(big.size()) + "|/Out10.txt|" + std::to_string(big.size())},
    };
    const int k = Open("env.pl",
                       "binmode STDIN; my $body = do { local $/; <STDIN> }; $body = '' unless defined $body;\n"
                       "print join('|', $ENV{REQUEST_METHOD}, $ENV{QUERY_STRING}, $ENV{CONTENT_LENGTH},\n"
                       "  $ENV{SCRIPT_NAME}, length($body)), \"\\n\";\n"
                       "print(($body eq ('x' x length($body))) ? \"same\\n\" : \"differs\\n\");\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CgiPart(Window(k))->ToolButton14->SetDown(c.post);
        Window(k)->MemoEx1->SetText(c.query);
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        EXPECT_EQ(Output(k), c.expected + "\nsame\n");
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RunEngineTest, ScriptReadingItsInputToTheEndFinishes) {
    const int k = Open("cat.pl", "my @lines = <STDIN>;\nprint 'lines: ', scalar(@lines), \"\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "lines: 0\n");
}

TEST_F(RunEngineTest, InputFilesAreArgumentsAndTheExecutionFolderIsTheWorkingFolder) {
    const std::string folder = Root() + "/in put's \"dir\"\\/";
    std::filesystem::create_directories(folder);
    vt::WriteFile(folder + "a b.txt", "first\n");
    vt::WriteFile(folder + "c.txt", "second\n");
    MF_Start->ExecutionFolder = Root();
    const int k = Open("args.pl", "use Cwd; print getcwd(), \"\\n\"; print while <>;\n");
    TStringGrid* grid = Window(k)->StringGrid3;
    grid->SetRowCount(3);
    grid->SetCells(0, 1, " 1"), grid->SetCells(1, 1, "a b.txt"), grid->SetCells(2, 1, folder);
    grid->SetCells(0, 2, " 2"), grid->SetCells(1, 2, "c.txt"), grid->SetCells(2, 2, folder);
    Window(k)->ToolButton5->SetDown(true);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), Root() + "\nfirst\nsecond\n");
}

TEST_F(RunEngineTest, ScratchFolderWithQuotesBlanksAndBackslashesStaysAPath) {
    // The folder name is written into Perl code and a command line: it must
    // stay a name, whatever it holds.
    const std::string odd = Root() + "/o'dd \\ f\"older'); print STDOUT 'injected'; #/";
    ASSERT_TRUE(std::filesystem::create_directories(odd));
    ScratchFolder = odd;
    const int k = Open("odd.pl", "print \"fine\\n\";\nwarn \"w\";\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "fine\n");
    EXPECT_EQ(ErrorRow(k, 0), "w at odd.pl line 3.");
    EXPECT_EQ(vt::ReadFile(odd + "Out10.txt"), "fine\n");
}

TEST_F(RunEngineTest, StopEndsAnEndlessLoop) {
    const int k = Open("loop.pl", "$| = 1; print \"started\\n\"; 1 while 1;\n");
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForOutput(k, "started"));
    MF_Start->Timer1Timer(nullptr);
    EXPECT_TRUE(MF_Start->ToolButton21->Enabled());
    EXPECT_TRUE(MF_Start->StopReset1->Enabled());

    const pid_t pid = static_cast<pid_t>(RunSlot(k).ProcessInfo.dwProcessId);
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_NE(ProcessExitCode(k), STILL_ACTIVE);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
    EXPECT_FALSE(Window(k)->SynEdit4->ReadOnly());
    // "Stop" stays offered until the run's processes are gone (moments);
    // once it is greyed, the script is gone.
    EXPECT_TRUE(vt::WaitUntil([&] {
        Pump(10);
        MF_Start->Timer1Timer(nullptr);
        return !MF_Start->ToolButton21->Enabled();
    }));
    EXPECT_EQ(vt::ReadFile("/proc/" + std::to_string(pid) + "/stat"), "");
    // Stop again: the process has ended, nothing happens.
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RunEngineTest, RunContinueWhileRunningStartsAfreshAndCloseEndsTheProcess) {
    const int k = Open("loop.pl", "$| = 1; print \"started\\n\"; 1 while 1;\n");
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForOutput(k, "started"));
    const HANDLE first = RunSlot(k).ProcessInfo.hProcess;
    Platform::ResetSleptMilliseconds();   // ending the running script waits no fixed time
    MF_Start->ToolButton17Click(nullptr);
    EXPECT_NE(RunSlot(k).ProcessInfo.hProcess, first);
    EXPECT_EQ(ProcessExitCode(k), STILL_ACTIVE);
    EXPECT_EQ(RunSlot(k).RunState, rsRunning);
    Window(k)->Close();
    Pump();
    EXPECT_FALSE(ScriptSlots[k].InUse);
    EXPECT_NE(ProcessExitCode(k), STILL_ACTIVE);
    MF_Start->Timer2Timer(nullptr);   // the closed window is not touched
    EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(Platform::SleptMilliseconds(), 0u);
}

TEST_F(RunEngineTest, SyntaxErrorLineJumpsToTheScriptLine) {
    const int k = Open("broken.pl", "my $a = 1;\nmy $b = ;\nprint $a;\n");
    MF_Start->SyntaxCheck1Click(nullptr);
    Finish(k);
    TMF_CodSlot* W = Window(k);
    ASSERT_NE(ErrorRow(k, 0).find("broken.pl line 3, near"), std::string::npos) << ErrorRow(k, 0);
    W->StringGrid1->SetRow(0);
    OutputPanePart(W)->StringGrid1DblClick(W->StringGrid1);
    EXPECT_EQ(W->PageControl1->ActivePageIndex(), 1);
    EXPECT_EQ(W->DCMemo1->CaretLine(), 2);
    EXPECT_EQ(W->DCMemo1->HighlightedLine(), 2);

    // After an edit the error lines may name other lines: no jump.
    W->PageControl1->SetActivePageIndex(2);
    W->DCMemo1->SetCaret(0, 0);
    W->DCMemo1->InsertText("\n");
    OutputPanePart(W)->StringGrid1DblClick(W->StringGrid1);
    EXPECT_EQ(W->PageControl1->ActivePageIndex(), 2);
}

TEST_F(RunEngineTest, ErrorLineJumpFindsTheNumberOnlyWhereItIsComplete) {
    struct Case {
        const char* line;
        int caretLine;   // -1: no jump
    };
    const Case cases[] = {
        {"x at jump.pl line 4, near \"y\"", 3},
        {"x at jump.pl line 4.", 3},
        {"x at jump.pl line 4", -1},   // nothing after the digits
        {"x at jump.pl line 0.", -1},
        {"x at jump.pl line 99999999999.", -1},   // does not convert
        {"x at jump.pl line a4.", -1},
        {"x at /other/temp1.cgi line 2, at jump.pl line 4.", 1},   // the copy's marker first
        {"jump.pl line 3. and jump.pl line 4.", 2},   // the first mention decides
        {"no marker here", -1},
    };
    const int k = Open("jump.pl", "1;\n2;\n3;\n4;\n5;\n");
    TMF_CodSlot* W = Window(k);
    ScriptSlots[k].EditedSinceRun = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        W->PageControl1->SetActivePageIndex(2);
        W->DCMemo1->SetCaret(5, 0);
        W->StringGrid1->SetCells(0, 0, c.line);
        W->StringGrid1->SetRow(0);
        OutputPanePart(W)->StringGrid1DblClick(W->StringGrid1);
        if (c.caretLine < 0) {
            EXPECT_EQ(W->PageControl1->ActivePageIndex(), 2);
            EXPECT_EQ(W->DCMemo1->CaretLine(), 5);
        } else {
            EXPECT_EQ(W->PageControl1->ActivePageIndex(), 1);
            EXPECT_EQ(W->DCMemo1->CaretLine(), c.caretLine);
        }
    }
}

TEST_F(RunEngineTest, TenWindowsRunAtOnce) {
    for (int i = 0; i < 10; ++i)
        Open("w" + std::to_string(i) + ".pl",
             "select(undef, undef, undef, 0.3);\nprint \"window " + std::to_string(i) + "\\n\";\n");
    for (int k = 0; k < 10; ++k) {
        SetCurrentWindow(k);
        ASSERT_EQ(CurrentSlot(), k);
        MF_Start->ToolButton17Click(nullptr);
    }
    int running = 0;
    for (int k = 0; k < 10; ++k) running += RunSlot(k).RunState == rsRunning;
    EXPECT_EQ(running, 10);
    for (int k = 0; k < 10; ++k) Finish(k);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(Output(k), "window " + std::to_string(k) + "\n");
        EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    }
    EXPECT_TRUE(vt::ReadFile(Scratch() + "temp10.cgi").find("Out19.txt") != std::string::npos);
    EXPECT_TRUE(ErrorCodes().empty());
}

// A script printing far more than one step of the read-back: its whole
// output reaches the pane byte for byte (LF and CR LF ends, characters of two
// to four bytes) in steps queued behind the events, and the end of the run is
// read as soon as perl ends, with no tick of Timer2. Above the colouring
// limit the pane is plain text; the next run, with a short output, colours
// the same pane again.
TEST_F(RunEngineTest, LargeOutputArrivesWholeAndTheEndIsReadAtOnce) {
    const int k =
        Open("big.pl",
             "for my $i (0 .. 99999) {\n"
             "  print \"line $i caf\\xc3\\xa9 \\xe2\\x82\\xac \\xf0\\x9f\\x98\\x80\", $i % 3 ? \"\\n\" : \"\\r\\n\";\n"
             "}\n");
    std::string expected;
    for (int i = 0; i < 100000; ++i)
        expected +=
            "line " + std::to_string(i) + " caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" + (i % 3 ? "\n" : "\r\n");
    ASSERT_GT(expected.size(), 2 * kOutputSlice);
    ASSERT_LT(static_cast<long>(expected.size()), kOutputPaneTail);

    MF_Start->ToolButton17Click(nullptr);
    MF_Start->Timer2->SetEnabled(false);   // only the end of perl starts the reading
    for (int i = 0; i < 3000 && RunSlot(k).RunState != rsIdle; ++i) Pump(10);
    ASSERT_EQ(RunSlot(k).RunState, rsIdle) << "the end of the run was not read";
    TSynEdit* pane = Window(k)->SynEdit4;
    EXPECT_EQ(Output(k), expected);
    EXPECT_EQ(pane->CaretLine(), pane->LineCount() - 1);
    EXPECT_FALSE(pane->ReadOnly());
    EXPECT_FALSE(pane->Colouring());

    Window(k)->MemoSource1->SetText("#!/usr/bin/perl\nprint \"<b>short</b>\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "<b>short</b>\n");
    EXPECT_TRUE(pane->Colouring());
    EXPECT_TRUE(ErrorCodes().empty());
}

// Running again once a run with a long output has ended: nothing holds the
// window for a fixed time, the pane starts again from one blank, and the new
// run's output replaces the old.
TEST_F(RunEngineTest, RunningAgainAfterALongOutputPausesNothing) {
    const int k = Open("again.pl",
                       "my $line = ('x' x 79) . \"\\n\";\n"
                       "print $line x 20000; print STDERR $line x 100;\n");
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    for (int i = 0; i < 3000 && RunSlot(k).RunState != rsIdle; ++i) Pump(10);   // the output arrives in steps
    ASSERT_EQ(Output(k).size(), 80u * 20000);

    Platform::ResetSleptMilliseconds();
    Window(k)->MemoSource1->SetText("#!/usr/bin/perl\nprint \"second\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    EXPECT_EQ(Platform::SleptMilliseconds(), 0u);
    EXPECT_EQ(Output(k), " ");
    Finish(k);
    EXPECT_EQ(Output(k), "second\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(RunEngineTest, MissingPerlGivesTheStartErrorAndNothingElseBreaks) {
    const int k = Open("p.pl", "print \"ok\\n\";\n");
    MF_Start->PerlExe = Root() + "/no/such/perl";
    MF_Start->ToolButton17Click(nullptr);
    // The keeper is in place: the box says nothing of it.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"\r\n   Error: 1095     "});
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
    MF_Start->SyntaxCheck1Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1095, 1304}));
    MF_Start->Timer1Timer(nullptr);
    MF_Start->Timer2Timer(nullptr);
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_EQ(ErrorCodes().size(), 2u);

    MF_Start->PerlExe = "/usr/bin/perl";
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "ok\n");
}

// Every run starts through the keeper program beside the executable. When it
// is missing or may not be run, the error box of each start names it and
// says what to do; once it is back, the next run goes. The program's folder
// is made again elsewhere (this test program linked there, everything else
// beside it but the keeper), and this test runs again from there.
// Each way the keeper beside the program can fail a start: missing, not
// executable, there but not a program the system can run, a program that
// ends without starting the run, and one that never answers (a wrong program
// in its place). Each start's box names it and says what to do; the windows
// go on answering while a start waits for it, and nothing it started is left.
TEST_F(RunEngineTest, AMissingOrUnusableKeeperIsNamedWithWhatToDo) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* content;   // the file in the keeper's place; null: none
        bool executable;
        const char* reason;   // after "No run can start: the program's helper PATH "
        const char* cure;
    };
    const std::string install = "Install the program again (its build puts vostrane-keeper beside the program).";
    const Case cases[] = {
        {"missing", nullptr, false, "is missing.", nullptr},
        {"not executable", "", false, "may not be run.",
         "Make it executable (chmod +x), or install the program again."},
        {"cannot be run",
         "\x7f"
         "ELF not a program\n",
         true, "cannot be run (Exec format error).", nullptr},
        {"ends without a word", "#!/bin/sh\nexit 3\n", true, "ended without starting the run (exit code 3).", nullptr},
        {"never answers", "#!/bin/sh\necho $$ >> \"$VT_KEEPER_PIDS\"\nexec sleep 300\n", true,
         "did not answer within 5 seconds.", nullptr},
    };
    const char* role = std::getenv("VT_KEEPER_CASE");
    if (!role) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        ASSERT_GT(n, 0);
        const fs::path self(std::string(buf, static_cast<size_t>(n)));
        const fs::path keeper = fs::path(vt::BinDir()) / "vostrane-keeper";
        ASSERT_TRUE(fs::exists(keeper));
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const fs::path bin = fs::path(Root()) / std::to_string(++round) / "bin";
            fs::create_directories(bin);
            for (const fs::directory_entry& e : fs::directory_iterator(vt::BinDir())) {
                const fs::path name = e.path().filename();
                if (name == "vostrane-keeper") continue;
                if (name == self.filename()) {
                    std::error_code linked;
                    fs::create_hard_link(self, bin / name, linked);
                    if (linked) fs::copy_file(self, bin / name);
                } else {
                    fs::create_symlink(e.path(), bin / name);
                }
            }
            if (c.content) {
                if (std::string(c.name) == "not executable") fs::copy_file(keeper, bin / "vostrane-keeper");
                else vt::WriteFile((bin / "vostrane-keeper").string(), c.content);
                fs::permissions(bin / "vostrane-keeper",
                                c.executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
            }
            const std::string log = Root() + "/inner.log";
            const int rc = vt::Run(
                "VT_KEEPER_CASE='" + std::string(c.name) + "' VT_KEEPER_SOURCE='" + keeper.string() +
                "' VT_KEEPER_PIDS='" + Root() + "/fake-keepers' '" + (bin / self.filename()).string() +
                "' --gtest_filter=RunEngineTest.AMissingOrUnusableKeeperIsNamedWithWhatToDo > '" + log + "' 2>&1");
            const std::string said = vt::ReadFile(log);
            EXPECT_EQ(rc, 0) << said;
            EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
        }
        return;
    }

    // Here the keeper beside this program is the case's.
    const Case* c = nullptr;
    for (const Case& each : cases)
        if (std::string(role) == each.name) c = &each;
    ASSERT_NE(c, nullptr);
    const std::string keeper = vt::BinDir() + "/vostrane-keeper";
    const int k = Open("p.pl", "print \"ok\\n\";\n");
    // A timer of the program notes each turn of the event loop.
    using Clock = vt::LoopTurns::Clock;
    vt::LoopTurns loop;
    const auto began = Clock::now();
    MF_Start->ToolButton17Click(nullptr);   // Run
    MF_Start->SyntaxCheck1Click(nullptr);
    MF_Start->ToolButton18Click(nullptr);   // Debug
    const auto ended = Clock::now();
    loop.Stop();
    EXPECT_EQ(ErrorCodes().size(), 3u);
    const std::string reason = "No run can start: the program's helper " + keeper + " " + c->reason + "\r\n" +
                               (c->cure ? std::string(c->cure) : install);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "\r\n   Error: 1095     \r\n\r\n   " + reason);
    EXPECT_EQ(texts[1], "\r\n   Error: 1304     \r\n\r\n   " + reason);
    EXPECT_NE(texts[2].find(reason), std::string::npos) << texts[2];
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
    if (std::string(role) == "never answers") {
        // The windows answered while the starts waited: after the first
        // second of each wait the loop turned throughout (each start alone
        // took five seconds).
        EXPECT_LT(loop.LongestGap(began, ended), std::chrono::milliseconds(2500))
            << "the event loop stood still while a start waited";
        // Each wrong keeper was ended with what it started.
        const std::string pids = vt::ReadFile(std::getenv("VT_KEEPER_PIDS"));
        EXPECT_FALSE(pids.empty());
        for (size_t at = 0; at < pids.size();) {
            size_t used = 0;
            const pid_t pid = static_cast<pid_t>(std::stol(pids.substr(at), &used));
            at += used + 1;
            EXPECT_TRUE(vt::WaitUntil([&] { return kill(pid, 0) != 0; })) << "left: " << pid;
        }
    }

    // The user does what the box says; the next run goes.
    if (!c->content || c->executable) {
        std::filesystem::remove(keeper);
        std::filesystem::copy_file(std::getenv("VT_KEEPER_SOURCE"), keeper);
    } else {
        std::filesystem::permissions(keeper, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    }
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(Output(k), "ok\n");
    EXPECT_EQ(ErrorCodes().size(), 3u);
}

TEST_F(RunEngineTest, CommandsWithoutAWindowShowTheirErrors) {
    MF_Start->ToolButton17Click(nullptr);
    MF_Start->SyntaxCheck1Click(nullptr);
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1091, 1300, 1125}));
}

TEST_F(RunEngineTest, TheOutputPageLeavesOutAWellFormedHeaderBlockAsABrowserDoes) {
    struct Case {
        const char* what;
        const char* output;   // as the script prints it
        const char* page;   // the page made of it
    } cases[] = {
        {"every header line",
         "Status: 302 Found\r\nSet-Cookie: a=b; path=/\r\nDate: today\r\nContent-Type: text/html\r\n\r\n<p>x</p>\n",
         "<p>x</p>\r\n"},
        {"lower-case name, LF only", "content-type: text/html\n\n<p>y</p>\n", "<p>y</p>\r\n"},
        // Not a header block: only a Content-type line among the first six goes.
        {"text before the header", "<b>\nContent-Type: text/html\n\nz\n", "<b>\r\n\r\nz\r\n"},
        {"no empty line", "Content-type: text/html\n<p>w</p>\n", "<p>w</p>\r\n"},
        {"no header at all", "<p>v</p>\n", "<p>v</p>\r\n"},
        // The character set the header names is declared where a browser
        // looks first: at the start, after a DOCTYPE.
        {"charset after a doctype", "Content-Type: text/html; charset=utf-8\r\n\r\n<!DOCTYPE html>\n<p>u</p>\n",
         "<!DOCTYPE html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n<p>u</p>\r\n"},
        {"quoted charset, blank lines first", "Content-type: text/html; Charset=\"ISO-8859-1\"\n\n\n  <p>i</p>\n",
         "\r\n  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"><p>i</p>\r\n"},
        {"charset on a lone Content-Type line", "Content-Type: text/html; charset=windows-1252\n<p>w</p>\n",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>w</p>\r\n"},
        {"a charset that is no name", "Content-Type: text/html; charset=\"><script>\n\n<p>s</p>\n", "<p>s</p>\r\n"},
        // Without a charset, UTF-8 bytes are read as a browser reads them from
        // a server (where the engine never guesses UTF-8): in windows-1252.
        {"no charset, UTF-8 bytes", "Content-Type: text/html\n\n<p>\xC3\xA9</p>\n",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>\xC3\xA9</p>\r\n"},
        {"no charset, the page's own meta", "Content-Type: text/html\n\n<META Charset=utf-8><p>\xC3\xA9</p>\n",
         "<META Charset=utf-8><p>\xC3\xA9</p>\r\n"},
        {"no charset, other bytes", "Content-Type: text/html\n\n<p>\xE9</p>\n", "<p>\xE9</p>\r\n"},
        {"a byte order mark decides", "Content-Type: text/html; charset=iso-8859-1\n\n\xEF\xBB\xBF<p>b</p>\n",
         "\xEF\xBB\xBF<p>b</p>\r\n"},
    };
    const int k = Open("page.pl", "");
    TMF_CodSlot* W = Window(k);
    W->ToolButton1->SetDown(true);
    W->ToolButton18->SetDown(true);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string literal;
        for (const char* p = c.output; *p; ++p) {
            if (*p == '\r') literal += "\\r";
            else if (*p == '\n') literal += "\\n";
            else if (*p == '"') literal += "\\\"";
            else literal += *p;
        }
        W->MemoSource1->SetText("#!/usr/bin/perl\nbinmode STDOUT; print \"" + literal + "\";\n");
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        // Each run's page has a name of its own; the engine reports it as its
        // address once it has taken the page in, which a busy machine delays.
        const std::string page = Scratch() + "Out1" + std::to_string(k) + "-" + std::to_string(++run) + ".htm";
        EXPECT_TRUE(vt::WaitUntil([&] { return ShownPage(W) == page; })) << ShownPage(W);
        EXPECT_EQ(vt::ReadFile(page), c.page);
        // The text pane still shows every byte.
        EXPECT_NE(W->SynEdit4->Text().find(std::string(c.output).substr(0, 8)), std::string::npos);
    }
}

TEST_F(RunEngineTest, MultipleStepsShowsTheOutputPageWithoutItsHeader) {
    const int k = Open("page.pl", "print \"Content-Type: text/html\\n\\n<html><body><p>Hi</p></body></html>\\n\";\n");
    TMF_CodSlot* W = Window(k);
    W->ToolButton1->SetDown(true);
    W->ToolButton18->SetDown(true);
    MF_Start->ToolButton17Click(nullptr);
    EXPECT_EQ(W->PageControl1->ActivePageIndex(), 0);
    Finish(k);
    // Each step's page is a file of its own in the scratch folder.
    const std::string first = ShownPage(W);
    EXPECT_EQ(first, Scratch() + "Out10-1.htm");
    EXPECT_EQ(vt::ReadFile(first), "<html><body><p>Hi</p></body></html>\r\n");
    EXPECT_EQ(W->PageControl1->ActivePageIndex(), 0);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(ShownPage(W), Scratch() + "Out10-2.htm");
    EXPECT_TRUE(FileExists(first)) << "the first step's page is kept for going back";

    // With "Edit" down no page is made.
    W->ToolButton46->SetDown(true);
    W->PageControl1->SetActivePageIndex(1);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_FALSE(FileExists(Scratch() + "Out10-3.htm"));
    EXPECT_EQ(W->PageControl1->ActivePageIndex(), 2);
    // The window's step pages go with it.
    // The script is as it was opened: the window closes without a question.
    W->Close();
    Pump();
    EXPECT_FALSE(ScriptSlots[k].InUse);
    EXPECT_FALSE(FileExists(first));
}

TEST_F(RunEngineTest, WarningsSwitchReachesTheCommandLine) {
    const int k = Open("w.pl", "my @a = (1); my $x = @a[0];\n");
    MF_Start->WarningsOn = false;
    MF_Start->wWarnings1->SetChecked(false);
    MF_Start->wWarnings1Click(nullptr);
    EXPECT_TRUE(MF_Start->WarningsOn);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_NE(ErrorRow(k, 0).find("Scalar value @a[0] better written as $a[0] at w.pl line 2."), std::string::npos)
        << ErrorRow(k, 0);
    MF_Start->wWarnings1Click(nullptr);
    MF_Start->ToolButton17Click(nullptr);
    Finish(k);
    EXPECT_EQ(ErrorRow(k, 0), "");
}

// ---- failures of the system ------------------------------------------------------------

// One system call of the platform layer fails (through its table of calls) at
// the step a user takes; the window shows the code of that place, and the
// same window then runs its script as before: nothing was left half done.
TEST_F(RunEngineTest, SystemFailuresShowTheirCodesAndTheWindowRunsAgain) {
    const std::string hold = Root() + "/hold";
    const std::string saved = Root() + "/saved.txt";
    enum Before { Idle, Holding, Ended };
    struct Case {
        const char* name;
        Before before;   // idle, a script held running, or a run that has ended
        Sys::Call call;
        Sys::Fault fault;
        std::function<void(int)> step;
        std::vector<int> codes;
    };
    auto run = [](int) { MF_Start->ToolButton17Click(nullptr); };
    auto check = [](int) { MF_Start->SyntaxCheck1Click(nullptr); };
    auto saveOutput = [&](int k) {
        OutputPanePart(Window(k))->OutputFile = saved;
        OutputPanePart(Window(k))->ToolButton31Click(nullptr);
    };
    const Case cases[] = {
        {"Run: no pipe for the script's input", Idle, Sys::Call::pipe2, {.error = EMFILE, .times = 1}, run, {1096}},
        {"Syntax Check: no pipe", Idle, Sys::Call::pipe2, {.error = ENFILE, .times = 1}, check, {1305}},
        {"Run again: the running script cannot be ended", Holding, Sys::Call::kill, {.error = EPERM}, run, {1092}},
        {"Syntax Check: the running script cannot be ended", Holding, Sys::Call::kill, {.error = EPERM}, check, {1301}},
        {"Stop: the script cannot be ended",
         Holding,
         Sys::Call::kill,
         {.error = EPERM},
         [](int) { MF_Start->ToolButton21Click(nullptr); },
         {1126}},
        {"Save output: the disk is full",
         Ended,
         Sys::Call::write,
         {.error = ENOSPC, .subject = Sys::UnnamedIn(Root())},
         saveOutput,
         {1223}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(saved, "old output\n");
        vt::WriteFile(hold, "");
        if (c.before != Holding) std::remove(hold.c_str());
        const int k = Open("fail.pl", "sleep 60 if -e '" + hold + "';\nprint \"ok\\n\";\n");
        if (c.before != Idle) MF_Start->ToolButton17Click(nullptr);
        if (c.before == Ended) {
            // The closing pass waits for the step: the poll is not left to its timer.
            MF_Start->Timer2->SetEnabled(false);
            ASSERT_TRUE(WaitForScriptEnd(k));
        }
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        c.step(k);
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), c.codes);
        // What stands on the disk was not replaced by a write that failed.
        EXPECT_EQ(vt::ReadFile(saved), "old output\n");

        std::remove(hold.c_str());
        MF_Start->ToolButton21Click(nullptr);   // a run still held ends now
        Finish(k);
        EXPECT_EQ(ErrorCodes(), c.codes);
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        EXPECT_EQ(Output(k), "ok\n");
    }
}

// A read of a run's files fails in the system, while the script runs or when
// it has ended: the window shows the code of that place, the output stays in
// its file, the slot is left as the poll leaves it after that failure, and
// the window's next run reads back as before.
TEST_F(RunEngineTest, ReadBackFailuresShowTheirCodesAndTheNextRunReadsBack) {
    const std::string hold = Root() + "/hold";
    struct Case {
        const char* name;
        bool atTheEnd;   // the closing pass, else a pass while the script runs
        std::function<std::string(int)> file;   // the path of slot k's file whose read fails
        Sys::Call call;
        Sys::Fault fault;   // its subject is that file's name
        int code;
    };
    const Case cases[] = {
        {"the output, while it runs", false, OutputFilePath, Sys::Call::open, {.error = EACCES}, 1100},
        {"the errors, while it runs", false, ErrorFilePath, Sys::Call::pread, {.error = EIO}, 1101},
        {"the output, at its end", true, OutputFilePath, Sys::Call::pread, {.error = EIO}, 1103},
        {"the errors, at its end", true, ErrorFilePath, Sys::Call::open, {.error = EMFILE}, 1104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(hold, "");
        const int k = Open("readback.pl",
                           "print \"ok\\n\";\nprint STDERR \"note\\n\";\nselect(undef, undef, undef, 0.05) while -e '" +
                               hold + "';\n");
        MF_Start->ToolButton17Click(nullptr);
        MF_Start->Timer2->SetEnabled(false);   // passes run only where the case says
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(ErrorFilePath(k)).find("note") != std::string::npos; }));
        boxes.clear();
        Sys::Fault fault = c.fault;
        fault.subject = ExtractFileName(c.file(k));
        Sys::Fail(c.call, fault);
        if (c.atTheEnd) {
            std::remove(hold.c_str());
            ASSERT_TRUE(WaitForScriptEnd(k));   // the end's own poll makes the closing pass
        } else {
            MF_Start->Timer2Timer(nullptr);
        }
        EXPECT_TRUE(vt::WaitUntil([&] { return !ErrorCodes().empty(); }));
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
        EXPECT_EQ(RunSlot(k).RunState, c.atTheEnd ? rsIdle : rsRunning);
        EXPECT_EQ(vt::ReadFile(OutputFilePath(k)), "ok\n");

        std::remove(hold.c_str());
        MF_Start->ToolButton21Click(nullptr);   // a run still going ends now
        ASSERT_TRUE(WaitForScriptEnd(k));
        MF_Start->ToolButton17Click(nullptr);
        Finish(k);
        EXPECT_EQ(Output(k), "ok\n");
        EXPECT_EQ(ErrorRow(k, 0), "note");
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
    }
}

// A script that cannot be ended when its window closes or the program exits:
// each place says so with its code (a close, the code of the window's own
// slot: here the first and the last), and the close and the exit still happen.
TEST_F(RunEngineTest, AScriptThatCannotBeEndedIsReportedAtCloseAndAtExit) {
    const int first = Open("a.pl", "sleep 60;\n");
    MF_Start->ToolButton17Click(nullptr);
    for (int i = 1; i < kSlotCount - 1; ++i) Open("idle" + std::to_string(i) + ".pl", "1;\n");
    const int last = Open("z.pl", "sleep 60;\n");
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(last, kSlotCount - 1);
    std::vector<pid_t> pids;
    for (int k : {first, last}) pids.push_back(static_cast<pid_t>(RunSlot(k).ProcessInfo.dwProcessId));
    Sys::Fail(Sys::Call::kill, {.error = EPERM});
    for (int k : {last, first}) {
        Window(k)->Close();
        Pump();
        EXPECT_FALSE(ScriptSlots[k].InUse) << k;
    }
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1225, 1216}));
    StopApp();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1225, 1216, 1048, 1048}));
    Sys::ResetFaults();
    for (pid_t pid : pids) ::kill(-pid, SIGKILL);
}

}   // namespace

namespace {

// A UTF-32 script, which perl cannot read, is not started by Run/Continue
// (F9), Syntax Check (F12) or Step Over (F8), each pressed in the script
// editor: the Std. Error list says why, shown in front, and nothing runs.
TEST_F(RunEngineTest, AUtf32ScriptIsNotStartedAndTheErrorListSaysWhy) {
    const std::string text = "#!/usr/bin/perl\nprint \"caf\xc3\xa9\\n\";\n";
    const struct {
        const char* name;
        bool bigEnd;
    } encodings[] = {{"UTF-32LE", false}, {"UTF-32BE", true}};
    const struct {
        Qt::Key key;
        const char* verb;
    } starts[] = {{Qt::Key_F9, "run"}, {Qt::Key_F12, "checked"}, {Qt::Key_F8, "debugged"}};
    for (const auto& e : encodings) {
        std::string bytes = e.bigEnd ? std::string("\0\0\xfe\xff", 4) : std::string("\xff\xfe\0\0", 4);
        for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
            for (int b = 0; b < 4; ++b) {
                const int shift = 8 * (e.bigEnd ? 3 - b : b);
                bytes += static_cast<char>((c.unicode() >> shift) & 0xFF);
            }
        const std::string caption = std::string("wide-") + e.name + ".pl";
        ASSERT_TRUE(NewScriptWindow(caption, bytes));
        const int k = CurrentSlot();
        ASSERT_EQ(Window(k)->MemoSource1->EncodingName(), e.name);
        for (const auto& s : starts) {
            SCOPED_TRACE(std::string(e.name) + ", " + s.verb);
            Window(k)->StringGrid1->SetCells(0, 0, "");
            Window(k)->PageControl4->SetActivePageIndex(1);
            Window(k)->PageControl1->SetActivePageIndex(1);
            QWidget* view = Window(k)->DCMemo1->Handle();
            view->window()->activateWindow();
            view->setFocus();
            ASSERT_TRUE(vt::WaitUntil([view] { return view->window()->isActiveWindow() && view->hasFocus(); }));
            QTest::keyClick(view, s.key);
            ASSERT_TRUE(vt::WaitUntil([&] { return !ErrorRow(k, 0).empty(); }));
            EXPECT_EQ(ErrorRow(k, 0), std::string("The script cannot be ") + s.verb + ": it is in " + e.name +
                                          ", which perl cannot read (perl reads scripts in UTF-8, UTF-16 or an "
                                          "8-bit code page).");
            EXPECT_EQ(Window(k)->PageControl1->ActivePageIndex(), 2);
            EXPECT_EQ(Window(k)->PageControl4->ActivePageIndex(), 0);
            EXPECT_EQ(RunSlot(k).RunState, rsIdle);
            EXPECT_EQ(RunSlot(k).ProcessInfo.hProcess, nullptr);
            // A later read of the run's files shows the same.
            MF_Start->Timer2Timer(nullptr);
            EXPECT_NE(ErrorRow(k, 0).find("which perl cannot read"), std::string::npos);
            EXPECT_TRUE(ErrorCodes().empty());
        }
        // The script itself is untouched.
        EXPECT_FALSE(Window(k)->ScriptModified);
    }
}

// Start-up stopped at a scratch folder that could not be made: later commands
// report their own errors and nothing reads state that was never set up.
class RunWithoutScratchFolderTest : public vt::AppTest {};

TEST_F(RunWithoutScratchFolderTest, CommandsReportAndNothingBreaks) {
    ForceDirectories(Root() + "/.local/share/vostrane");
    vt::WriteFile(Root() + "/.local/share/vostrane/TEMP", "not a folder");
    StartApp();
    ASSERT_EQ(ErrorCodes(), std::vector<int>{1001});
    ASSERT_TRUE(NewScriptWindow("a.pl", "#!/usr/bin/perl\nprint 1;\n"));
    const int k = CurrentSlot();
    // The start stopped before it read the settings, so the program folder is
    // unknown: the window says that its colours, styles and templates could
    // not be read.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1001, 1017 + k, 1027 + k, 1037 + k}));
    boxes.clear();
    ClickRun();
    MF_Start->SyntaxCheck1->Click();
    for (int i = 0; i < 3; ++i) {
        MF_Start->Timer1->OnTimer(nullptr);
        MF_Start->Timer2Timer(nullptr);
    }
    // Each command said why it could not write its files; nothing ran.
    ASSERT_EQ(BoxTexts().size(), 2u);
    for (const auto& t : BoxTexts()) EXPECT_NE(t.find("Cannot create file"), std::string::npos) << t;
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    StopApp();
}

}   // namespace
