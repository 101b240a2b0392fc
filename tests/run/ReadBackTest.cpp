// The read-back pieces on their own: following a growing file, the caret rule
// of the output pane, the error lines, the output page rule, and the output
// pane commands (Save, Save As, the pop-up menus, the grid's width).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Clipbrd.h"
#include "run/DebugConsole.h"
#include "mainbar/FileFollower.h"
#include "run/ProcessTable.h"
#include "run/ReadBack.h"
#include "scriptwin/MF_Cod.h"
#include "run/OutputPane.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

// Appends as a script's output grows: the bytes before stay where they are.
void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class ReadBackTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        ASSERT_TRUE(NewScriptWindow("out.pl", "#!/usr/bin/perl\n"));
        W = ScriptWindow(0);
        file = Root() + "/grow.txt";
    }
    TMF_CodSlot* W = nullptr;
    std::string file;
};

TEST_F(ReadBackTest, FollowerReadsOnlyWhatWasAppendedAndNoticesARewrite) {
    TFileFollower f;
    vt::WriteFile(file, " \r\n");
    auto c = f.Read(file);
    EXPECT_TRUE(c.Replace);
    EXPECT_EQ(c.Text, " \r\n");
    // The writer truncates and writes more than there was: read whole again.
    vt::WriteFile(file, "abcdef\n");
    c = f.Read(file);
    EXPECT_TRUE(c.Replace);
    EXPECT_EQ(c.Text, "abcdef\n");
    Append(file, "ghi");
    c = f.Read(file);
    EXPECT_FALSE(c.Replace);
    EXPECT_EQ(c.Text, "ghi");
    c = f.Read(file);
    EXPECT_FALSE(c.Replace);
    EXPECT_EQ(c.Text, "");
    // Rewritten to the same length with other bytes near the end read.
    vt::WriteFile(file, "abcdef\nxyz");
    c = f.Read(file);
    EXPECT_TRUE(c.Replace);
    EXPECT_EQ(c.Text, "abcdef\nxyz");
    // Shorter: read whole.
    vt::WriteFile(file, "a");
    c = f.Read(file);
    EXPECT_TRUE(c.Replace);
    EXPECT_EQ(c.Text, "a");
    std::filesystem::remove(file);
    EXPECT_THROW(f.Read(file), EFOpenError);
}

// A read of the followed file that fails in the system (its open, its size,
// the sample that notices a rewrite, the new bytes) throws, and the follower
// is as it was: the next read gives what was appended since the last good
// one, nothing twice and nothing lost. The pager's answer stays untouched.
TEST_F(ReadBackTest, AFailedReadLeavesTheFollowersAsTheyWere) {
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;
        bool openError;   // EFOpenError, else EReadError
    };
    const Case cases[] = {
        {"open", Sys::Call::open, {.error = EMFILE, .subject = "grow.txt"}, true},
        {"its kind", Sys::Call::fstat, {.error = EIO, .subject = "grow.txt"}, true},
        {"its size", Sys::Call::fstat, {.error = EIO, .subject = "grow.txt", .after = 1}, false},
        {"the first bytes compared", Sys::Call::pread, {.error = EIO, .subject = "grow.txt"}, false},
        {"the new bytes", Sys::Call::pread, {.error = EIO, .subject = "grow.txt", .after = 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(file, " \r\nmain::(a:1):\n  DB<1> ");
        TFileFollower f;
        TPagerFollower pager;
        std::string answer;
        ASSERT_EQ(f.Read(file).Text, " \r\nmain::(a:1):\n  DB<1> ");
        ASSERT_TRUE(pager.Read(file, answer));
        Append(file, "main::(a:2):\n  DB<2> ");

        // Which error a read ended with.
        auto thrown = [](const std::function<void()>& read) -> std::string {
            try {
                read();
            } catch (const EFOpenError&) {
                return "open";
            } catch (const EReadError&) {
                return "read";
            }
            return "none";
        };
        const std::string expected = c.openError ? "open" : "read";
        Sys::Fail(c.call, c.fault);
        EXPECT_EQ(thrown([&] { f.Read(file); }), expected);
        Sys::Fail(c.call, c.fault);   // counted afresh for the pager
        std::string untouched = "x";
        EXPECT_EQ(thrown([&] { pager.Read(file, untouched); }), expected);
        EXPECT_EQ(untouched, "x");
        Sys::ResetFaults();

        const TFileFollower::Chunk chunk = f.Read(file);
        EXPECT_FALSE(chunk.Replace);
        EXPECT_EQ(chunk.Text, "main::(a:2):\n  DB<2> ");
        ASSERT_TRUE(pager.Read(file, answer));
        EXPECT_EQ(answer, "main::(a:2):\n  DB<2> ");
    }
}

TEST_F(ReadBackTest, PagerFollowerGivesTheLastAnswerAsTheWholeFileDoes) {
    // A session as perl5db appends it: the blank start, step answers, a
    // nested prompt, a long answer, an answer without text, the end.
    std::string big;
    for (int i = 0; i < 300; ++i) big += "  '" + std::to_string(i) + "' => 'value DB<1> inside',\n";
    const std::string session = std::string(" \r\n") + "main::(/s/temp1.cgi:2):\t$x = 1;\n  DB<1> " +
                                "main::(/s/temp1.cgi:3):\t$y = f($x);\n  DB<2> " + "0  HASH(0x55d0)\n" + big +
                                "  DB<3> " + "main::f(/s/temp1.cgi:7):\treturn 1;\n  DB<<4>> " + "  DB<<5>> " +
                                "Debugged program terminated.  Use q to quit or R to restart,\n  DB<6> ";
    // The expected answer is PagerAnswer's of the whole file so far. By its
    // rule it looks back no further than the last prompt but one, so it is
    // given the file from there on: the check stays linear in the session's
    // length (the whole file after each appended byte would be quadratic).
    // Where the prompts lie is found once in the whole session; a part of it
    // holds those that end inside the part.
    std::vector<std::pair<size_t, size_t>> prompts;   // start, end
    static const std::regex prompt(R"(DB<+\d+>+ )");
    for (std::sregex_iterator it(session.begin(), session.end(), prompt), end; it != end; ++it)
        prompts.emplace_back(static_cast<size_t>(it->position()), static_cast<size_t>(it->position() + it->length()));
    ASSERT_GT(prompts.size(), 300u);
    for (size_t step : {1u, 2u, 3u, 7u, 64u, 1000u}) {
        SCOPED_TRACE(step);
        vt::WriteFile(file, "");
        TPagerFollower pager;
        std::string answer;
        size_t complete = 0;   // the prompts that end inside the file so far
        for (size_t at = 0; at < session.size(); at += step) {
            Append(file, session.substr(at, step));
            const size_t length = std::min(session.size(), at + step);
            while (complete < prompts.size() && prompts[complete].second <= length) ++complete;
            const size_t from = complete >= 2 ? prompts[complete - 2].first : 0;
            ASSERT_TRUE(pager.Read(file, answer)) << at;
            ASSERT_EQ(answer, PagerAnswer(session.substr(from, length - from))) << at;
            // The end of the program is known once its words are whole in the file.
            ASSERT_EQ(pager.ProgramEnded(),
                      session.substr(0, length).find("Debugged program terminated.") != std::string::npos)
                << at;
            // Nothing new: nothing to do, the answer stands.
            std::string untouched = "x";
            EXPECT_FALSE(pager.Read(file, untouched));
            EXPECT_EQ(untouched, "x");
        }
        // The next debugger start resets the file to its blank line.
        vt::WriteFile(file, " \r\n");
        ASSERT_TRUE(pager.Read(file, answer));
        EXPECT_EQ(answer, PagerAnswer(" \r\n"));
        EXPECT_FALSE(pager.ProgramEnded());
        Append(file, "main::(/s/temp1.cgi:2):\t$x = 1;\n  DB<1> ");
        ASSERT_TRUE(pager.Read(file, answer));
        EXPECT_EQ(answer, "main::(/s/temp1.cgi:2):\t$x = 1;\n  DB<1> ");
    }
}

// With the program's own commands among the user's (breakpoints given, a
// debugger parked and given the console back), the follower gives what
// PagerAnswer gives of the whole file at every length, however the bytes
// arrive.
TEST_F(ReadBackTest, PagerFollowerPassesOverTheProgramsOwnCommands) {
    const std::string own = kOwnCommandMark;
    const std::string session = std::string(" \r\n") + "main::(/s/temp1.cgi:2):\t$x = 1;\n  DB<2> " + own + "  DB<3> " +
                                "main::(/s/temp1.cgi:9):\t$y = 2;\n  DB<4> " + "  cont:   cont:   cont: " + own +
                                "  DB<5> " + own + "Line 4 not breakable.\n  DB<6> " +
                                "Debugged program terminated.\n  DB<7> ";
    for (size_t step : {1u, 2u, 5u, 64u}) {
        SCOPED_TRACE(step);
        vt::WriteFile(file, "");
        TPagerFollower pager;
        std::string answer;
        for (size_t at = 0; at < session.size(); at += step) {
            Append(file, session.substr(at, step));
            ASSERT_TRUE(pager.Read(file, answer)) << at;
            ASSERT_EQ(answer, PagerAnswer(session.substr(0, std::min(session.size(), at + step)))) << at;
            ASSERT_EQ(answer.find(own), std::string::npos) << at;
            ASSERT_EQ(answer.find("cont:"), std::string::npos) << at;
        }
        EXPECT_EQ(answer, "Debugged program terminated.\n  DB<7> ");
    }
}

// The debugger's first position, asked for with "|.", has no prompt after it
// in the file: once it is whole, the answers after it stand alone.
TEST_F(ReadBackTest, PagerFollowerEndsAnAnswerWithoutPromptWhenToldSo) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;   // appended one by one after the first position
        std::string answer;
    };
    const std::string step = "main::(/s/temp1.cgi:3):\t$y = 2;\n  DB<3> ";
    const Case cases[] = {
        {"a step", {step}, step},
        {"a step, its prompt written apart", {"main::(/s/temp1.cgi:3):\t$y = 2;\n", "  DB<3> "}, step},
        {"an answer without prompt", {"1\n"}, "1\n"},
        {"two steps",
         {step, "main::(/s/temp1.cgi:4):\t$z = 3;\n  DB<4> "},
         "main::(/s/temp1.cgi:4):\t$z = 3;\n  DB<4> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(file, " \r\nmain::(/s/temp1.cgi:2):\t$x = 1;\n");
        TPagerFollower pager;
        std::string answer;
        ASSERT_TRUE(pager.Read(file, answer));
        EXPECT_EQ(answer, " \r\nmain::(/s/temp1.cgi:2):\t$x = 1;\n");
        pager.EndAnswer();
        for (const std::string& w : c.writes) {
            Append(file, w);
            ASSERT_TRUE(pager.Read(file, answer));
        }
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(ReadBackTest, LineFollowerContinuesOpenLinesAndSplitLineEnds) {
    TFileFollower f;
    TLineFollower lf;
    TStringList lines;
    vt::WriteFile(file, "one\r");
    lf.Apply(f.Read(file), lines);
    Append(file, "\ntw");
    lf.Apply(f.Read(file), lines);
    Append(file, "o\nthree");
    lf.Apply(f.Read(file), lines);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"one", "two", "three"}));
    TStringList whole;
    whole.SetText(vt::ReadFile(file));
    EXPECT_EQ(lines.Lines(), whole.Lines());
}

TEST_F(ReadBackTest, OutputPaneShowsTheWholeFileAndTheCaretFollowsTheEnd) {
    TSynEdit* pane = W->SynEdit4;
    TFileFollower f;
    pane->SetText("");
    vt::WriteFile(file, "1\n2\n3\n");
    LoadOutputPane(pane, f, file);
    EXPECT_EQ(pane->Text(), "1\n2\n3\n");
    EXPECT_EQ(pane->CaretLine(), 2);   // an empty pane's caret goes to the last line
    Append(file, "4\n5\n");
    LoadOutputPane(pane, f, file);
    EXPECT_EQ(pane->CaretLine(), 4);   // it stood on the last line: it follows
    pane->SetCaretLine(1);   // the reader moves up
    Append(file, "6\n");
    LoadOutputPane(pane, f, file);
    EXPECT_EQ(pane->CaretLine(), 1);
    EXPECT_EQ(pane->Text(), "1\n2\n3\n4\n5\n6\n");
    // A rewritten file replaces the text; the caret keeps its line while it exists.
    vt::WriteFile(file, "a\nb\nc\n");
    LoadOutputPane(pane, f, file);
    EXPECT_EQ(pane->Text(), "a\nb\nc\n");
    EXPECT_EQ(pane->CaretLine(), 1);
}

// Output without end: a tick reads at most the pane's tail, the pane holds a
// bounded tail under a note naming the file, and the file keeps everything.
TEST_F(ReadBackTest, RunawayOutputKeepsABoundedTailUnderANote) {
    TSynEdit* pane = W->SynEdit4;
    TFileFollower f;
    pane->SetText("");
    auto lines = [](int from, int to) {
        std::string r;
        for (int i = from; i < to; ++i) r += "line " + std::to_string(i) + " of a script printing without end\n";
        return r;
    };
    const long limit = kOutputPaneTail + kOutputPaneTail / 4 + static_cast<long>(OutputTailNote(file).size());
    // Far more than a tick takes at once: only the last part is read.
    vt::WriteFile(file, lines(0, 300000));   // about 13 MB
    LoadOutputPane(pane, f, file);
    std::string text = pane->Text();
    EXPECT_LE(static_cast<long>(text.size()), limit);
    EXPECT_EQ(text.rfind(OutputTailNote(file), 0), 0u);
    const std::string lastRead = lines(299999, 300000);
    EXPECT_EQ(text.substr(text.size() - lastRead.size()), lastRead);
    EXPECT_EQ(text.find("line 0 "), std::string::npos);
    // Each line after the note is whole.
    EXPECT_EQ(text.compare(OutputTailNote(file).size(), 5, "line "), 0);
    EXPECT_EQ(pane->CaretLine(), pane->LineCount() - 1);
    // Appends in small steps: the pane grows to its bound, then keeps its tail.
    for (int step = 0; step < 40; ++step) {
        Append(file, lines(300000 + step * 1000, 301000 + step * 1000));
        LoadOutputPane(pane, f, file);
        ASSERT_LE(pane->TextLength(), limit) << step;
    }
    text = pane->Text();
    EXPECT_EQ(text.rfind(OutputTailNote(file), 0), 0u);
    const std::string last = lines(339999, 340000);
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_EQ(f.Offset(), vt::ReadFile(file).size());
}

// Text that puts every kind of boundary under a slice edge somewhere: LF and
// CR LF line ends, a line longer than a slice, and characters of two, three
// and four bytes; each line numbered, so that a lost or doubled piece shows.
std::string MixedLines(int from, int to) {
    std::string r;
    for (int i = from; i < to; ++i) {
        r += "line " + std::to_string(i) + " caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80";
        if (i % 5 == 0) r += std::string(150, 'x');
        r += i % 3 == 0 ? "\r\n" : "\n";
    }
    return r;
}

TEST_F(ReadBackTest, SlicesOfTheFileEndAtLinesOrCharactersAndMissNothing) {
    const std::string text = MixedLines(0, 400);
    for (std::uint64_t slice : {5, 7, 64, 1000}) {
        SCOPED_TRACE(slice);
        vt::WriteFile(file, "");
        TFileFollower f;
        TLineFollower lf;
        TStringList lines;
        std::string got;
        // The writer appends in pieces of its own size; the reader reads
        // what is there, one slice at a time.
        for (size_t at = 0; at < text.size(); at += 777) {
            Append(file, text.substr(at, 777));
            for (;;) {
                const TFileFollower::Chunk c = f.Read(file, UINT64_MAX, slice);
                ASSERT_LE(c.Text.size(), slice);
                got += c.Text;
                lf.Apply(c, lines);
                if (c.Waiting == 0) break;
                // Cut short: after a line end, or else before a character
                // the limit would split (never between CR and LF).
                ASSERT_FALSE(c.Text.empty());
                const auto last = static_cast<unsigned char>(c.Text.back());
                if (c.Text.find('\n') == std::string_view::npos) {
                    const std::string next = text.substr(got.size(), 1);   // the file is a start of the text
                    EXPECT_NE(static_cast<unsigned char>(next[0]) & 0xC0, 0x80u) << "a character was split";
                    EXPECT_NE(last, '\r');
                } else {
                    EXPECT_EQ(last, '\n');
                }
            }
        }
        EXPECT_EQ(got, text);
        TStringList whole;
        whole.SetText(text);
        EXPECT_EQ(lines.Lines(), whole.Lines());
    }
}

TEST_F(ReadBackTest, OutputPaneInSlicesShowsEveryByteOnce) {
    TSynEdit* pane = W->SynEdit4;
    const std::string text = MixedLines(0, 3000);
    for (std::uint64_t slice : {std::uint64_t{7}, std::uint64_t{4096}, kColouredOutputSlice}) {
        SCOPED_TRACE(slice);
        pane->SetText("");
        vt::WriteFile(file, "");
        TFileFollower f;
        for (size_t at = 0; at < text.size(); at += 50000) {
            Append(file, text.substr(at, 50000));
            while (LoadOutputPane(pane, f, file, slice)) {}
        }
        EXPECT_EQ(pane->Text(), text);
        EXPECT_EQ(pane->CaretLine(), pane->LineCount() - 1);
    }
}

// Across the tail: a skip to the file's last part starts at a whole line
// under the note, and later slices and trims keep an exact suffix of the
// file (nothing lost, nothing twice, the old text gone).
TEST_F(ReadBackTest, SlicesAcrossTheTailKeepAnExactSuffixOfTheFile) {
    TSynEdit* pane = W->SynEdit4;
    TFileFollower f;
    pane->SetText(" ");
    const std::string note = OutputTailNote(file);
    auto checkSuffix = [&] {
        const std::string shown = pane->Text();
        ASSERT_EQ(shown.rfind(note, 0), 0u);
        const std::string rest = shown.substr(note.size());
        const std::string whole = vt::ReadFile(file);
        ASSERT_LE(rest.size(), whole.size());
        EXPECT_EQ(whole.compare(whole.size() - rest.size(), rest.size(), rest), 0);
        EXPECT_EQ(whole[whole.size() - rest.size() - 1], '\n') << "the shown text starts inside a line";
        EXPECT_LE(static_cast<long>(rest.size()), kOutputPaneTail + kOutputPaneTail / 4);
    };
    int next = 0;
    auto more = [&](int lines) {
        Append(file, MixedLines(next, next + lines));
        next += lines;
    };
    vt::WriteFile(file, "");
    more(100000);   // about 6.5 MB at once: more than the tail
    while (LoadOutputPane(pane, f, file, kOutputSlice)) {}
    checkSuffix();
    EXPECT_EQ(pane->Text().find("line 0 "), std::string::npos);
    // Growing in steps: appended, then trimmed at the head.
    for (int step = 0; step < 12; ++step) {
        more(2500);
        while (LoadOutputPane(pane, f, file, kOutputSlice)) {}
        checkSuffix();
    }
    // Another burst larger than the tail while the pane is full.
    more(100000);
    while (LoadOutputPane(pane, f, file, kOutputSlice)) {}
    checkSuffix();
    EXPECT_EQ(f.Offset(), vt::ReadFile(file).size());
    EXPECT_EQ(pane->CaretLine(), pane->LineCount() - 1);
}

TEST_F(ReadBackTest, ErrorLinesAreRewrittenReadably) {
    const std::string temp = "/s/TEMP/VOSTRANE/temp1.cgi";
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"a\tb\tc", "a    b    c"},
        {"x at /s/TEMP/VOSTRANE/temp1.cgi line 5.", "x at hello.pl line 5."},
        {"/s/TEMP/VOSTRANE/temp1.cgi:\t/s/TEMP/VOSTRANE/temp1.cgi", "hello.pl:    hello.pl"},
        {"x at /s/TEMP//VOSTRANE/temp1.cgi line 5.", "x at /s/TEMP//VOSTRANE/temp1.cgi line 5."},
    };
    for (const Case& c : cases) EXPECT_EQ(RewriteErrorLine(c.line, "hello.pl", temp), c.expected);
}

TEST_F(ReadBackTest, OutputPageLosesAHeaderBlockOrElseTheFirstContentTypeLineAmongTheFirstSix) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> page;
    };
    const Case cases[] = {
        // A well-formed header block goes whole, with the empty line that ends it.
        {{"Content-Type: text/html", "", "<p>"}, {"<p>"}},
        {{"Status: 200", "Content-type: text/html", "Content-type: x", ""}, {}},
        {{"content-type: text/html", ""}, {}},
        {{"Set-Cookie: a=b", "Content-Type: text/html", "\r", "<p>", "", "x: y"}, {"<p>", "", "x: y"}},
        // Otherwise only the first Content-type line among the first six.
        {{"<p>", "Content-type: text/html", "", "y"}, {"<p>", "", "y"}},
        {{"Content-type: text/html", "no empty line"}, {"no empty line"}},
        {{"1", "2", "3", "4", "5", "6", "Content-type: text/html"},
         {"1", "2", "3", "4", "5", "6", "Content-type: text/html"}},
        {{" Content-type: text/html"}, {" Content-type: text/html"}},
    };
    const std::string path = Root() + "/page.htm";
    for (const Case& c : cases) {
        TStringList lines;
        for (const auto& l : c.lines) lines.Add(l);
        WriteOutputPage(W, lines, path);
        TStringList page;
        page.SetText(vt::ReadFile(path));
        EXPECT_EQ(page.Lines(), c.page);
    }
}

TEST_F(ReadBackTest, SixtyErrorLinesFillTheFiftyRowsAndAllStayInTheList) {
    std::string err;
    for (int i = 1; i <= 60; ++i) err += "e" + std::to_string(i) + "\n";
    ResetReadBack(0);
    vt::WriteFile(ErrorFilePath(0), err);
    vt::WriteFile(OutputFilePath(0), "");
    ScriptSlots[0].InUse = true;
    RunSlot(0).RunExitCode = 0;
    RunSlot(0).OutputCaptureActive = true;
    RunSlot(0).OutputPollIdle = true;
    MF_Start->Timer2Timer(nullptr);   // no process: the closing pass
    EXPECT_EQ(W->StringGrid1->Cells(0, 0), "e1");
    EXPECT_EQ(W->StringGrid1->Cells(0, 49), "e50");
    EXPECT_EQ(RunSlot(0).ErrorLines->Count(), 60);
    EXPECT_EQ(RunSlot(0).ErrorLines->Strings(59), "e60");
    EXPECT_FALSE(RunSlot(0).OutputCaptureActive);
    EXPECT_EQ(RunSlot(0).RunState, rsIdle);
}

TEST_F(ReadBackTest, MissingOutputFileDuringARunIsReportedOnceAndPollingStops) {
    // A process that runs, and files that cannot be read.
    ScratchFolder = Root() + "/gone/";
    RunSlot(0).RunState = rsRunning;
    RunSlot(0).RunExitCode = STILL_ACTIVE;
    RunSlot(0).OutputCaptureActive = true;
    RunSlot(0).OutputPollIdle = true;
    RunSlot(0).ProcessInfo = PROCESS_INFORMATION{};
    MF_Start->Timer2Timer(nullptr);
    EXPECT_TRUE(ErrorCodes().empty()) << "the boxes follow the pass";
    Pump();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1100, 1101}));
    EXPECT_FALSE(RunSlot(0).OutputCaptureActive);
    EXPECT_TRUE(RunSlot(0).OutputPollIdle);
    EXPECT_EQ(RunSlot(0).RunState, rsRunning);   // kept until Stop or the next start
    MF_Start->Timer2Timer(nullptr);
    Pump();
    EXPECT_EQ(ErrorCodes().size(), 2u);
}

TEST_F(ReadBackTest, SaveAsChoosesTheExtensionAndSaveReusesThePath) {
    struct Case {
        std::string name;
        int filter;
        std::string saved;
    };
    std::filesystem::create_directories(Root() + "/a.b");
    const Case cases[] = {
        {Root() + "/out1", 2, Root() + "/out1.htm"},
        {Root() + "/out2", 1, Root() + "/out2.txt"},
        {Root() + "/out3", 3, Root() + "/out3.txt"},
        {Root() + "/a.b/out4", 1, Root() + "/a.b/out4"},
    };
    W->SynEdit4->SetText("line 1\nline 2");
    for (const Case& c : cases) {
        QueueAnswer("Save As", [c](const Platform::ModalRequest&) {
            Platform::ModalAnswer a;
            a.result = mrOk;
            a.text = c.name;
            a.filterIndex = c.filter;
            return a;
        });
        OutputPanePart(W)->ToolButton31->SetEnabled(true);
        OutputPanePart(W)->ToolButton32Click(nullptr);
        EXPECT_EQ(vt::ReadFile(c.saved), "line 1\r\nline 2\r\n") << c.saved;
        EXPECT_EQ(OutputPanePart(W)->OutputFile, c.saved);
        EXPECT_FALSE(OutputPanePart(W)->ToolButton31->Enabled());
    }
    // Save writes to the same file without a dialog; a change enables it again.
    const size_t shown = boxes.size();
    W->SynEdit4->SetText("new");
    EXPECT_TRUE(OutputPanePart(W)->ToolButton31->Enabled());
    OutputPanePart(W)->ToolButton31Click(nullptr);
    EXPECT_EQ(boxes.size(), shown);
    EXPECT_EQ(vt::ReadFile(Root() + "/a.b/out4"), "new\r\n");
    // A file that cannot be written: the box, and nothing else changes.
    QueueAnswer("Save As", [this](const Platform::ModalRequest&) {
        Platform::ModalAnswer a;
        a.result = mrOk;
        a.text = Root() + "/no/such/folder/x.txt";
        return a;
    });
    OutputPanePart(W)->ToolButton31->SetEnabled(true);
    OutputPanePart(W)->ToolButton32Click(nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1222});
    EXPECT_EQ(OutputPanePart(W)->OutputFile, Root() + "/a.b/out4");
    EXPECT_TRUE(OutputPanePart(W)->ToolButton31->Enabled());
    // Save when the saved file was deleted: the dialog, with its own code.
    std::filesystem::remove(Root() + "/a.b/out4");
    QueueAnswer("Save As", [this](const Platform::ModalRequest&) {
        Platform::ModalAnswer a;
        a.result = mrOk;
        a.text = Root() + "/no/such/folder/y.txt";
        return a;
    });
    OutputPanePart(W)->ToolButton31Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1222, 1224}));
}

TEST_F(ReadBackTest, PopupMenusShowNothingWhileARunGoesOn) {
    auto visible = [](TPopupMenu* m) {
        int n = 0;
        for (int i = 0; i < m->Items()->Count(); ++i) n += m->Items()->Items(i)->Visible();
        return n;
    };
    W->SynEdit4->SetReadOnly(true);
    W->PopupMenu4->DoPopup();
    W->PopupMenu2->DoPopup();
    EXPECT_EQ(visible(W->PopupMenu4), 0);
    EXPECT_EQ(visible(W->PopupMenu2), 0);
    W->SynEdit4->SetReadOnly(false);
    W->SynEdit4->SetText("abc");
    W->PopupMenu4->DoPopup();
    W->PopupMenu2->DoPopup();
    EXPECT_EQ(visible(W->PopupMenu4), 8);
    EXPECT_EQ(visible(W->PopupMenu2), 5);
    EXPECT_FALSE(OutputPanePart(W)->Cut2->Enabled());
    EXPECT_TRUE(OutputPanePart(W)->SelectAll3->Enabled());
    EXPECT_FALSE(OutputPanePart(W)->Clear1->Enabled());   // the pager pane is empty
    OutputPanePart(W)->SelectAll3Click(nullptr);
    W->PopupMenu4->DoPopup();
    EXPECT_TRUE(OutputPanePart(W)->Cut2->Enabled());
    OutputPanePart(W)->Delete2Click(nullptr);
    EXPECT_EQ(W->SynEdit4->Text(), "");
}

TEST_F(ReadBackTest, UndoTakesTwoStepsPerClick) {
    TSynEdit* pane = W->SynEdit4;
    pane->SetText("abc");
    pane->AppendText("def");   // output read back is no step to undo
    EXPECT_FALSE(pane->CanUndo());
    pane->SelectAll();
    pane->ClearSelection();   // step 1
    Clipboard()->SetAsText("xy");
    pane->PasteFromClipboard();   // step 2
    EXPECT_EQ(pane->Text(), "xy");
    OutputPanePart(W)->Undo2Click(nullptr);
    EXPECT_EQ(pane->Text(), "abcdef");
    EXPECT_FALSE(pane->CanUndo());
    pane->SelectAll();
    pane->ClearSelection();
    OutputPanePart(W)->Undo2Click(nullptr);   // one step available: that one
    EXPECT_EQ(pane->Text(), "abcdef");
}

TEST_F(ReadBackTest, ErrorGridColumnFollowsThePagesWidth) {
    // The window's width decides the page's (it is aligned at the bottom).
    W->PageControl1->SetActivePageIndex(2);
    W->SetBounds(W->Left(), W->Top(), 700, W->Height());
    Pump();
    const int width = W->PageControl4->Width();
    ASSERT_GT(width, 100);
    EXPECT_EQ(W->StringGrid1->DefaultColWidth(), width - 28);
}

}   // namespace
