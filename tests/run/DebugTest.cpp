// The debugger as a user drives it from the main bar and the input line, with
// the real perl and its perl5db: steps checked against perl's own trace,
// breakpoints, a module in a second file, a POST body, two windows at once,
// Stop, the end of the program; and the pure rules of the pager and typing.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/win/FileWatch.h"
#include "platform/win/Windows.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "run/InputLine.h"
#include "shell/MF_Start.h"
#include "mainbar/SettingsStore.h"
#include "support/Fixture.h"

namespace {

// ---- rules without a process ------------------------------------------------------------

TEST(DebugPagerRules, AnswerOfTheLastCommand) {
    const std::string own = kOwnCommandMark;
    struct Case {
        const char* name;
        std::string file, answer;
    };
    const Case cases[] = {
        {"reset file only", " \r\n", " \r\n"},
        {"first answer", " \r\nmain::(/s/temp1.cgi:7):\t$x = 1;\n  DB<2> ",
         "main::(/s/temp1.cgi:7):\t$x = 1;\n  DB<2> "},
        {"third answer",
         " \r\nmain::(/s/temp1.cgi:7):\ta\n  DB<2> main::(/s/temp1.cgi:8):\tb\n  DB<3> X(/s/temp1.cgi:9):\tc\n  DB<4> ",
         "X(/s/temp1.cgi:9):\tc\n  DB<4> "},
        {"still running", " \r\nmain::(/s/temp1.cgi:7):\ta\n  DB<2> partial out", "partial out"},
        {"empty answer", " \r\nm(/s/temp1.cgi:7):\ta\n  DB<2>   DB<3> ", "  DB<3> "},
        {"nested prompt", " \r\nm(/s/temp1.cgi:7):\ta\n  DB<<2>> m(/s/temp1.cgi:8):\tb\n  DB<<3>> ",
         "m(/s/temp1.cgi:8):\tb\n  DB<<3>> "},
        // The program's own commands (breakpoints given, the wait loop) answer nothing the pane shows.
        {"own command after an answer", " \r\nA\n  DB<2> " + own + "  DB<3> ", "A\n  DB<2> "},
        {"own command's warning", " \r\nA\n  DB<2> " + own + "Line 9 not breakable.\n  DB<3> ", "A\n  DB<2> "},
        {"the wait loop running", " \r\nA\n  DB<2>   cont:   cont: " + own, "A\n  DB<2> "},
        {"the wait loop before its mark", " \r\nA\n  DB<2>   cont:   cont: ", "A\n  DB<2> "},
        {"the wait loop ended", " \r\nA\n  DB<2>   cont:   cont: " + own + "  DB<3> ", "A\n  DB<2> "},
        {"an answer after own commands", " \r\nA\n  DB<2> " + own + "  DB<3> " + own + "  DB<4> B\n  DB<5> ",
         "B\n  DB<5> "},
        {"a user's command running after an own one", " \r\nA\n  DB<2> " + own + "  DB<3> out", "out"},
        {"a user's continued command", " \r\nA\n  DB<2>   cont: 3\n  DB<3> ", "  cont: 3\n  DB<3> "},
        {"own commands alone", " \r\n" + own + "  DB<2> ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PagerAnswer(c.file), c.answer) << c.name;
}

TEST(DebugPagerRules, PositionOfTheSlotsCopy) {
    struct Case {
        const char* name;
        int slot;
        std::string pane;
        bool found;
        int line;
    };
    const Case cases[] = {
        {"plain", 0, "main::(/s/temp1.cgi:12):\tx;\n  DB<2> ", true, 12},
        {"long path, source on the next line", 0, "main::(/very/long/temp1.cgi:12):\n\tx;\n  DB<2> ", true, 12},
        {"slot 9 is temp10", 9, "main::(/s/temp10.cgi:3):\tx;", true, 3},
        {"slot 0 does not take temp10", 0, "main::(/s/temp10.cgi:3):\tx;", false, 0},
        {"digits to the end", 0, "/s/temp1.cgi:12", true, 0},
        {"reset line", 0, " ", false, 0},
        {"empty pane", 0, "", false, 0},
        {"another file", 0, "Mod::f(/s/Mod.pm:4):\tx;\n  DB<3> ", false, 0},
        {"value before the position", 0, "0  3\nmain::(/s/temp1.cgi:9):\tx;\n  DB<5> ", true, 9},
        {"too many digits", 0, "main::(/s/temp1.cgi:99999999999):", true, 0},
    };
    for (const Case& c : cases) {
        bool found = true;
        EXPECT_EQ(DebuggerPosition(c.pane, c.slot, found), c.line) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(DebugConsoleRules, LiteralsOptionsAndTheWaitLoop) {
    EXPECT_EQ(PerlStringLiteral("/opt/vostrane/dbvostrane.dat"), "'/opt/vostrane/dbvostrane.dat'");
    // Every other byte is escaped: nothing ends the literal, interpolates or ends a typed line.
    EXPECT_EQ(PerlStringLiteral("/a'b/$x\r\n@y\\"), "\"/a\\x{27}b/\\x{24}x\\x{0d}\\x{0a}\\x{40}y\\x{5c}\"");
    EXPECT_EQ(PagerOption("/s/", 3), "pager=>>/s/Pag13.txt ornaments=0 ReadLine=0");
    EXPECT_EQ(PagerOption("/home/a b/", 0), "pager=\">>/home/a b/Pag10.txt\" ornaments=0 ReadLine=0");
    EXPECT_EQ(PagerOption("/x\"y\\/", 0), "pager=\">>/x\\\"y\\\\/Pag10.txt\" ornaments=0 ReadLine=0");

    const std::string loop = WaitLoopText("/p", 3);
    EXPECT_EQ(
        loop,
        "\\\r\n"
        "print {$DB::OUT} \"\\x{01}vostrane-own-command\\x{01}\"; open M_VOSTRANE_18, '/p/dbvostrane.dat' or die;\\\r\n"
        "while (1) {\\\r\n"
        "seek(M_VOSTRANE_18, 3, 0);\\\r\n"
        "read(M_VOSTRANE_18, $m_vostrane_buf, 1);\\\r\n"
        "(unpack('A1', $m_vostrane_buf)) ? last : select(undef, undef, undef, 0.05);\\\r\n"
        "}\\\r\n"
        "close M_VOSTRANE_18;\r\n");
}

// ---- the debugger through the application -----------------------------------------------

struct Position {
    std::string file;
    int line = 0;
    bool operator==(const Position& o) const { return file == o.file && line == o.line; }
};
std::ostream& operator<<(std::ostream& os, const Position& p) { return os << p.file << ":" << p.line; }

class DebugTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        MF_Start->DebuggerKind = "0";
    }
    void TearDown() override {
        for (int k = 0; k < kSlotCount; ++k)
            if (ProcessExitCode(k) == STILL_ACTIVE) TerminateProcess(RunSlot(k).ProcessInfo.hProcess, 0);
        vt::AppTest::TearDown();
    }

    int Open(const std::string& caption, const std::string& body) {
        EXPECT_TRUE(NewScriptWindow(caption, "#!/usr/bin/perl\n" + body));
        return CurrentSlot();
    }
    TMF_CodSlot* Window(int k) { return ScriptWindow(k); }
    std::string Pager(int k) { return vt::ReadFile(PagerFilePath(k)); }

    // Lets the poll run until the slot's pager file holds the prompt that
    // follows the answer of its n-th command (perl5db counts its prompts
    // from 1 at its first stop), then loads the pane once more.
    bool WaitForAnswer(int k, int n) {
        const std::string prompt = "DB<" + std::to_string(n + 1) + "> ";
        for (int i = 0; i < 3000; ++i) {
            MF_Start->Timer2Timer(nullptr);
            if (Pager(k).find(prompt) != std::string::npos) {
                MF_Start->Timer2Timer(nullptr);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool WaitForEnd(int k) {
        const bool ended = WaitForScriptEnd(k);
        MF_Start->Timer2Timer(nullptr);
        return ended;
    }
    // Stop (F4), then window k closed without saving, as a session ends.
    void StopAndClose(int k) {
        MF_Start->ToolButton21Click(nullptr);
        ASSERT_TRUE(WaitForEnd(k));
        Window(k)->ScriptModified = false;
        Window(k)->Close();
        Pump();
    }
    // The positions named in the pager pane (the last command's answer).
    static std::vector<Position> PanePositions(const std::string& pane) {
        static const std::regex position(R"(\((.+?):(\d+)\):)");
        std::vector<Position> r;
        for (std::sregex_iterator it(pane.begin(), pane.end(), position), end; it != end; ++it)
            r.push_back({(*it)[1], std::stoi((*it)[2])});
        return r;
    }

    // What perl's own debugger answers to the same commands, typed into it
    // through a terminal of its own: the position of every answer ("END"
    // when an answer names none). The copy of slot 0 is debugged as perl -d
    // runs it by hand, with the plain line reader and no pager; `switches`
    // (one argument) go before the file.
    std::vector<Position> PerlAnswers(const std::string& copy, const std::string& steps,
                                      const std::string& switches = "-d") {
        std::vector<std::string> commands;
        for (char c : steps) commands.push_back(std::string(1, c));
        return PerlAnswersTo(copy, commands, switches);
    }
    // The same for whole command lines ("b 7", "c").
    std::vector<Position> PerlAnswersTo(const std::string& copy, const std::vector<std::string>& commands,
                                        const std::string& switches = "-d") {
        const std::string driver = Root() + "/pty-driver.pl";
        const std::string list = Root() + "/commands.txt";
        const std::string out = Root() + "/answers.txt";
        std::string lines;
        for (const std::string& c : commands) lines += c + "\n";
        vt::WriteFile(list, lines);
        vt::WriteFile(driver, R"PERL(
use strict;
use warnings;
use IO::Pty;
my ($copy, $list, $out, $switches) = @ARGV;
my $pty = IO::Pty->new;
defined(my $pid = fork) or die "fork: $!";
if (!$pid) {
    $pty->make_slave_controlling_terminal;
    my $tty = $pty->slave;
    close $pty;
    open STDIN, '<', '/dev/null';
    open STDOUT, '>', '/dev/null';
    open STDERR, '>', '/dev/null';
    $ENV{PERLDB_OPTS} = 'ReadLine=0 ornaments=0';
    exec $^X, $switches, $copy or exit 127;
}
# The slave stays open here too: a master whose slave nobody holds reads EIO.
# Reads until the debugger's next prompt; gives what came before it.
sub answer {
    my $text = '';
    while ($text !~ /DB<+\d+>+ \z/) {
        my $rin = '';
        vec($rin, fileno($pty), 1) = 1;
        select(my $r = $rin, undef, undef, 20) or die "no prompt after: $text";
        sysread($pty, my $buf, 65536) or die "debugger gone after: $text";
        $text .= $buf;
    }
    return $text;
}
answer();
open my $in, '<', $list or die;
chomp(my @commands = <$in>);
open my $fh, '>', $out or die;
for my $c (@commands) {
    syswrite($pty, "$c\n");
    my $text = answer();
    my @at = $text =~ /\((.+?):(\d+)\):/g;
    print $fh @at ? "$at[-2]\t$at[-1]\n" : "END\t0\n";
}
close $fh;
syswrite($pty, "q\n");
waitpid($pid, 0);
)PERL");
        const std::string command = "cd '" + Root() + "' && /usr/bin/perl '" + driver + "' '" + copy + "' '" + list +
                                    "' '" + out + "' '" + switches + "' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(vt::Run(command), 0);
        std::vector<Position> r;
        const std::string text = vt::ReadFile(out);
        static const std::regex row(R"(([^\t\n]+)\t(\d+)\n)");
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
            r.push_back({(*it)[1], std::stoi((*it)[2])});
        return r;
    }

    // The end of a session driven through the window: perl -d on slot k's
    // copy is given the commands a user types for the same session ("@"
    // stands for the copy's path), and the positions of those that answer
    // with one ("n", "s", "r", "." and "c" in its forms) must be the ones
    // the window showed, the last the program's end. Then Stop, and the
    // window closes.
    void ExpectPerlShowsTheSame(int k, const std::vector<std::string>& perl, const std::vector<Position>& shown) {
        std::vector<std::string> commands;
        for (std::string command : perl) {
            if (const size_t at = command.find('@'); at != std::string::npos) command.replace(at, 1, TempCopyPath(k));
            commands.push_back(command);
        }
        const std::vector<Position> answers = PerlAnswersTo(TempCopyPath(k), commands);
        ASSERT_EQ(answers.size(), commands.size());
        std::vector<Position> expected;
        for (size_t i = 0; i < commands.size(); ++i)
            if (commands[i] == "n" || commands[i] == "s" || commands[i] == "r" || commands[i] == "." ||
                commands[i][0] == 'c')
                expected.push_back(answers[i]);
        EXPECT_EQ(shown, expected);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.back().file, "END") << "the session ends the program";
        EXPECT_TRUE(ErrorCodes().empty());
        StopAndClose(k);
    }

    // Steps slot 0 ('s' Step Into, 'n' Step Over) and checks that every
    // answer names the statement perl's own debugger names for the same
    // command, and that the editor marks it when it is a line of the script.
    void StepLikePerl(const std::string& steps) {
        const int k = 0;
        ASSERT_EQ(CurrentSlot(), k);
        std::vector<Position> expected;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == 's') MF_Start->ToolButton19Click(nullptr);
            else MF_Start->ToolButton20Click(nullptr);
            ASSERT_TRUE(WaitForAnswer(k, static_cast<int>(i) + 1)) << "step " << i << "\n" << Pager(k);
            if (i == 0) {
                // The copy is in place once perl has answered.
                ASSERT_TRUE(ErrorCodes().empty());
                expected = PerlAnswers(TempCopyPath(k), steps);
                ASSERT_EQ(expected.size(), steps.size());
            }
            ASSERT_NE(expected[i].file, "END") << "the sequence runs past the program";
            const std::vector<Position> shown = PanePositions(Window(k)->SynEdit1->Text());
            ASSERT_EQ(shown.size(), 1u) << "step " << i << ": " << Window(k)->SynEdit1->Text();
            ASSERT_EQ(shown[0], expected[i]) << "step " << i;
            if (expected[i].file == TempCopyPath(k)) {
                EXPECT_EQ(RunSlot(k).DebugLine, expected[i].line) << "step " << i;
                EXPECT_EQ(Window(k)->DCMemo1->CaretLine(), expected[i].line - 1) << "step " << i;
                EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), expected[i].line - 1) << "step " << i;
            }
        }
    }

    // Whether slot k's debugger process has the file open.
    static bool HoldsFile(int k, const std::string& path) {
        const std::string fds = "/proc/" + std::to_string(RunSlot(k).ProcessInfo.dwProcessId) + "/fd";
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
            std::error_code link;
            if (std::filesystem::read_symlink(fd.path(), link) == path) return true;
        }
        return false;
    }
    // Waits for a condition (a safety limit only, never a measure).
    bool WaitUntil(const std::function<bool()>& done) { return vt::WaitUntil(done); }

    // Puts the caret on an editor line (1-based) and toggles its breakpoint.
    void ToggleAt(int k, int line) {
        Window(k)->PageControl1->SetActivePageIndex(1);
        Window(k)->DCMemo1->SetCaret(line - 1, 0);
        MF_Start->ToolButton22Click(nullptr);
    }
    // Window k's script editor, the window in front and the editor focused
    // (nullptr when the window does not come to the front).
    QWidget* FocusedEditor(int k) {
        Window(k)->PageControl1->SetActivePageIndex(1);
        QWidget* view = Window(k)->DCMemo1->Handle();
        view->window()->show();
        view->window()->activateWindow();
        if (!vt::WaitUntil([view] { return view->window()->isActiveWindow(); })) return nullptr;
        view->setFocus();
        return view;
    }
    // Presses a key in the script editor of window k, as a user does with
    // the window in front and the editor focused.
    void Press(int k, Qt::Key key) {
        QWidget* view = FocusedEditor(k);
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, key);
    }
    // Lets events run (no tick of the poll is called) until slot k's pager
    // pane shows the answer that ends with the prompt of its n-th command.
    bool WaitForPaneAnswer(int k, int n) {
        const std::string prompt = "DB<" + std::to_string(n + 1) + "> ";
        return vt::WaitUntil([&] { return Window(k)->SynEdit1->Text().find(prompt) != std::string::npos; });
    }
    // Clicks the gutter beside an editor line (1-based) of window k.
    void ClickGutter(int k, int line) {
        using Sci = QsciScintillaBase;
        Window(k)->PageControl1->SetActivePageIndex(1);
        QsciScintilla* e = Window(k)->DCMemo1->View();
        e->window()->show();
        ASSERT_TRUE(vt::WaitUntil([e] { return e->viewport()->isVisible() && e->viewport()->height() > 0; }));
        const long numbers = e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL);
        const long gutter = e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1UL);
        ASSERT_GT(gutter, 0);
        const long pos = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
        const long y = e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos);
        const long h = e->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1));
        QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(int(numbers + gutter / 2), int(y + h / 2)));
    }
    // Waits until slot k's pager pane shows a new whole answer that names a
    // position or the program's end (the breakpoint commands typed before a
    // continue answer too, with neither), and gives the position it names
    // last ("END" when none). firstPosition: the answer "Debug" asks for,
    // the position line with no prompt after it.
    Position NextAnswer(int k, const std::string& before, bool firstPosition = false) {
        static const std::regex prompt(R"(DB<+\d+>+ $)");
        std::string pane;
        const bool shown = vt::WaitUntil([&] {
            pane = Window(k)->SynEdit1->Text();
            if (pane == before) return false;
            const bool named =
                !PanePositions(pane).empty() || pane.find("Debugged program terminated.") != std::string::npos;
            if (firstPosition) return named && !pane.empty() && pane.back() == '\n';
            return named && std::regex_search(pane, prompt);
        });
        EXPECT_TRUE(shown) << "pane:\n" << pane << "\npager file:\n" << Pager(k);
        const std::vector<Position> at = PanePositions(pane);
        EXPECT_LE(at.size(), 1u) << "more than one answer in the pane:\n" << pane;
        return at.empty() ? Position{"END", 0} : at.back();
    }
    // Whether the process has ended (gone, or a zombie not yet reaped).
    static bool Gone(DWORD pid) {
        const std::string stat = vt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
    }
    // Types text at the caret of window k's script editor as a user does
    // (a line end is the Enter key), the window in front and the editor
    // focused.
    void TypeIntoScript(int k, const std::string& text) {
        QWidget* view = FocusedEditor(k);
        ASSERT_NE(view, nullptr);
        for (char c : text) {
            if (c == '\n') QTest::keyClick(view, Qt::Key_Return);
            else QTest::keyClicks(view, QString(QChar(c)));
        }
    }
    // Puts the caret on an editor line (1-based) and presses F6.
    void F6At(int k, int line) {
        Window(k)->DCMemo1->SetCaret(line - 1, 0);
        Press(k, Qt::Key_F6);
    }
    // The texts slot k's pager pane showed while events ran until `done`
    // held: each distinct text once, in order.
    std::vector<std::string> PaneTextsUntil(int k, const std::function<bool()>& done) {
        std::vector<std::string> seen{Window(k)->SynEdit1->Text()};
        const bool held = vt::WaitUntil([&] {
            const std::string now = Window(k)->SynEdit1->Text();
            if (now != seen.back()) seen.push_back(now);
            return done();
        });
        EXPECT_TRUE(held) << "pane:\n" << seen.back() << "\npager file:\n" << Pager(k);
        return seen;
    }
    // Types a line into the window's input line with the keys, as a user
    // does, and presses the Enter key.
    void TypeIntoInputLine(int k, const std::string& text) {
        Window(k)->PageControl1->SetActivePageIndex(2);
        auto* combo = static_cast<QComboBox*>(Window(k)->ComboBox1->Handle());
        combo->clearEditText();
        QTest::keyClicks(combo, QString::fromStdString(text));
        ASSERT_EQ(Window(k)->ComboBox1->Text(), text);
        QTest::keyClick(combo, Qt::Key_Return);
    }
    // Waits until slot k's pager pane shows the answer, ending in the next
    // prompt, of a command that names no position.
    void WaitForPrompt(int k, const std::string& before) {
        static const std::regex prompt(R"(DB<+\d+>+ $)");
        std::string pane;
        EXPECT_TRUE(vt::WaitUntil([&] {
            pane = Window(k)->SynEdit1->Text();
            return pane != before && std::regex_search(pane, prompt);
        })) << "pane:\n"
            << pane << "\npager file:\n"
            << Pager(k);
    }
    // The marked lines of window k (1-based).
    std::vector<int> Marks(int k) {
        std::vector<int> r;
        for (int line : Window(k)->MemoSource1->LinesWithFlag(0)) r.push_back(line + 1);
        return r;
    }
    // Types a line into the window's input line and presses "Enter".
    void Enter(int k, const std::string& text) {
        Window(k)->ComboBox1->SetText(text);
        InputLinePart(Window(k))->BitBtn1Click(nullptr);
    }
};

TEST_F(DebugTest, StepsIntoASubInASecondFileAndOverOthersAsPerlReportsThem) {
    const std::string module = Root() + "/Mod.pm";
    vt::WriteFile(module,
                  "package Mod;\n"
                  "sub twice {\n"
                  "  my $v = shift;\n"
                  "  return 2 * $v;\n"
                  "}\n"
                  "1;\n");
    const int k = Open("steps.pl", "require '" + module +
                                       "';\n"
                                       "sub local_add {\n"
                                       "  my ($p, $q) = @_;\n"
                                       "  my $s = $p + $q;\n"
                                       "  return $s;\n"
                                       "}\n"
                                       "my $x = local_add(1, 2);\n"
                                       "my $y = Mod::twice($x);\n"
                                       "my $e = eval \"my \\$t = 5;\\n\\$t * 2\";\n"
                                       "my @o = sort { $b <=> $a } (3, 1, 2);\n"
                                       "my $z = local_add($y, $x);\n"
                                       "print \"$z $e @o\\n\";\n"
                                       "$x++;\n");
    ASSERT_EQ(k, 0);
    // Into the require, over a local sub, into the module's sub and out, into
    // the string eval, through the sort comparator, over the rest.
    StepLikePerl("ssnssssssssnnn");
    EXPECT_EQ(RunSlot(k).RunState, rsDebugging);
    EXPECT_TRUE(RunSlot(k).ConsoleOwner);
    EXPECT_EQ(Window(k)->CheckBox1->Caption(), "  Debugger: |");
    EXPECT_TRUE(Window(k)->BitBtn1->Enabled());
    EXPECT_EQ(Window(k)->PageControl4->ActivePageIndex(), 1);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, TwoHundredStepsEachShowOnlyTheLastAnswer) {
    const int k = Open("loop.pl",
                       "my $t = 0;\n"
                       "for my $i (1 .. 500) {\n"
                       "  $t += $i;\n"
                       "}\n"
                       "print \"$t\\n\";\n");
    ASSERT_EQ(k, 0);
    StepLikePerl(std::string(200, 'n'));
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, BreakpointsBeforeAndDuringARunThenProgramEndAndQuit) {
    const int k = Open("bp.pl",
                       "my @seen;\n"
                       "for my $i (1 .. 3) {\n"
                       "  push @seen, $i;\n"
                       "}\n"
                       "my $n = @seen;\n"
                       "print \"n=$n\\n\";\n"
                       "$n++;\n");
    ToggleAt(k, 7);   // "print"
    ToggleAt(k, 1);   // the first line never takes a mark
    EXPECT_EQ(Window(k)->MemoSource1->LineFlags(6) & 1u, 1u);
    EXPECT_EQ(Window(k)->MemoSource1->LineStyle(6), 13);
    EXPECT_EQ(Window(k)->MemoSource1->LineFlags(0) & 1u, 0u);
    EXPECT_TRUE(MF_Start->ClearallBreakpoint1->Enabled());

    MF_Start->ToolButton17Click(nullptr);   // the breakpoint start: "b 7", then "|c"
    ASSERT_TRUE(ErrorCodes().empty());
    ASSERT_TRUE(WaitForAnswer(k, 2)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 7);
    EXPECT_EQ(Window(k)->DCMemo1->CaretLine(), 6);
    EXPECT_EQ(RunSlot(k).RunState, rsDebugging);

    // During the run: a breakpoint typed in the input line, then continue.
    EXPECT_EQ(Window(k)->CheckBox1->Caption(), "  Debugger: |");
    Enter(k, "b 8");
    ASSERT_TRUE(WaitForAnswer(k, 3)) << Pager(k);
    EXPECT_EQ(Window(k)->MemoSource1->LineFlags(7) & 1u, 1u);   // the window shows it
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 4)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 8);
    EXPECT_NE(vt::ReadFile(OutputFilePath(k)).find("n=3"), std::string::npos);

    // The end of the program: perl5db says so and waits; "q" ends it.
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 5)) << Pager(k);
    EXPECT_NE(Window(k)->SynEdit1->Text().find("Debugged program terminated."), std::string::npos);
    Enter(k, "q");
    EXPECT_EQ(Window(k)->ComboBox1->Text(), "");
    ASSERT_TRUE(WaitForEnd(k));
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).ConsoleOwner);
    // The last answer names no line of the copy, so the final follow stops
    // before its reset: the line stays until the next start or a Stop.
    EXPECT_EQ(RunSlot(k).DebugLine, 8);
    EXPECT_FALSE(Window(k)->BitBtn1->Enabled());
    EXPECT_TRUE(ErrorCodes().empty());

    // Toggling again removes the mark (the one typed as "b 8" stays);
    // clearing leaves no mark at all.
    ToggleAt(k, 7);
    EXPECT_EQ(Window(k)->MemoSource1->LineStyle(6), 0);
    EXPECT_EQ(Marks(k), std::vector<int>{8});
    EXPECT_TRUE(MF_Start->ClearallBreakpoint1->Enabled());
    ToggleAt(k, 3);
    ToggleAt(k, 5);
    MF_Start->ClearallBreakpoint1Click(nullptr);
    EXPECT_FALSE(Window(k)->MemoSource1->AnyLineFlag(0));
    EXPECT_EQ(Window(k)->MemoSource1->LineStyle(2), 0);
    EXPECT_FALSE(MF_Start->ClearallBreakpoint1->Enabled());
}

// After "q" perl shuts down the debugged script: what it prints and warns
// then (a global object's DESTROY) reaches the panes, as it reaches the
// terminal from the script alone.
TEST_F(DebugTest, WhatTheScriptPrintsWhilePerlShutsDownAfterQuitReachesThePanes) {
    const std::string body =
        "use warnings;\n"
        "package Global; sub new { bless {}, shift }\n"
        "sub DESTROY { print \"destroyed\\n\"; warn \"warned in DESTROY\\n\"; die \"died in DESTROY\\n\" }\n"
        "package main; our $global = Global->new;\n"
        "print \"main\\n\";\n";
    vt::WriteFile(Root() + "/alone.pl", "#!/usr/bin/perl\n" + body);
    ASSERT_EQ(vt::Run("cd '" + Root() + "' && /usr/bin/perl alone.pl > alone.out 2> alone.err"), 0);
    const std::string out = vt::ReadFile(Root() + "/alone.out"), err = vt::ReadFile(Root() + "/alone.err");
    ASSERT_EQ(out, "main\ndestroyed\n");

    const int k = Open("shutdown.pl", body);
    ToggleAt(k, 6);   // "print"
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 2)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 6);
    MF_Start->ToolButton17Click(nullptr);   // on to the end
    ASSERT_TRUE(WaitForAnswer(k, 3)) << Pager(k);
    EXPECT_NE(Window(k)->SynEdit1->Text().find("Debugged program terminated."), std::string::npos);
    Enter(k, "q");
    ASSERT_TRUE(WaitForEnd(k));
    EXPECT_EQ(Window(k)->SynEdit4->Text(), out);
    // perl5db shows a warning with its calls on its own terminal, which here
    // is the pager file (the die says nothing under perl5db, also on the
    // script alone); standard error gets nothing of them.
    ASSERT_NE(err.find("warned in DESTROY"), std::string::npos) << err;
    EXPECT_NE(Pager(k).find("DB<4> warned in DESTROY\n at " + TempCopyPath(k) + " line 4.\n"), std::string::npos)
        << Pager(k);
    EXPECT_EQ(Window(k)->StringGrid1->Cells(0, 0), "");
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, PostBodyComesFromThePipeWhileCommandsComeFromTheTerminal) {
    const int k = Open("post.pl",
                       "my $len = $ENV{CONTENT_LENGTH};\n"
                       "read(STDIN, my $body, $len);\n"
                       "print \"method=$ENV{REQUEST_METHOD} body=$body\\n\";\n");
    CgiPart(Window(k))->ToolButton14->SetDown(true);
    Window(k)->MemoEx1->SetText("name=Ann&city=Oslo");
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 1)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 3);
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 2)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 4);
    Enter(k, "p $body");
    ASSERT_TRUE(WaitForAnswer(k, 3)) << Pager(k);
    EXPECT_NE(Window(k)->SynEdit1->Text().find("name=Ann&city=Oslo"), std::string::npos);
    MF_Start->ToolButton17Click(nullptr);   // continue to the end
    ASSERT_TRUE(WaitForAnswer(k, 4)) << Pager(k);
    EXPECT_EQ(vt::ReadFile(OutputFilePath(k)), "method=POST body=name=Ann&city=Oslo\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, TwoWindowsShareTheConsoleThroughTheGateFile) {
    const std::string body = "my $a = 1;\nmy $b = 2;\nmy $c = 3;\nmy $d = 4;\nmy $e = 5;\n";
    Platform::ResetSleptMilliseconds();   // parking and taking the console back wait no fixed time
    const int a = Open("a.pl", body);
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(a, 1)) << Pager(a);
    EXPECT_EQ(RunSlot(a).DebugLine, 3);
    const int b = Open("b.pl", body);
    ASSERT_EQ(b, 1);
    MF_Start->ToolButton20Click(nullptr);   // parks a, starts b
    EXPECT_FALSE(RunSlot(a).ConsoleOwner);
    EXPECT_TRUE(RunSlot(b).ConsoleOwner);
    EXPECT_EQ(vt::ReadFile(ScratchFolder + "dbvostrane.dat"), "0111111111");
    // a's debugger runs the typed wait loop: it holds the gate file open and
    // gives no prompt while its byte is "0".
    const std::string gate = ScratchFolder + "dbvostrane.dat";
    EXPECT_TRUE(WaitUntil([&] { return HoldsFile(a, gate); })) << Pager(a);
    ASSERT_TRUE(WaitForAnswer(b, 1)) << Pager(b);
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(b, 2)) << Pager(b);
    EXPECT_EQ(RunSlot(b).DebugLine, 4);
    EXPECT_TRUE(HoldsFile(a, gate));
    EXPECT_EQ(Pager(a).find("DB<3>"), std::string::npos) << Pager(a);
    const std::string pagerA = Pager(a);

    // Back to a: b is parked, a released; each debugger answers only its own commands.
    FocusScriptAtPosition(2);
    SetCurrentWindow(a);
    ASSERT_EQ(CurrentSlot(), a);
    MF_Start->ToolButton20Click(nullptr);
    EXPECT_TRUE(RunSlot(a).ConsoleOwner);
    EXPECT_FALSE(RunSlot(b).ConsoleOwner);
    EXPECT_EQ(vt::ReadFile(ScratchFolder + "dbvostrane.dat"), "1011111111");
    ASSERT_TRUE(WaitForAnswer(a, 3)) << Pager(a);   // the wait loop counted as a's second command
    EXPECT_FALSE(HoldsFile(a, gate));   // it left the loop and closed the file
    EXPECT_TRUE(WaitUntil([&] { return HoldsFile(b, gate); })) << Pager(b);
    EXPECT_EQ(PanePositions(Window(a)->SynEdit1->Text()).at(0).line, 4);
    EXPECT_EQ(RunSlot(a).DebugLine, 4);
    EXPECT_NE(Pager(a), pagerA);
    EXPECT_EQ(Pager(b).find("DB<4>"), std::string::npos) << Pager(b);
    EXPECT_EQ(RunSlot(b).DebugLine, 4);

    // And b again: it leaves its loop and steps on from where it stood.
    SetCurrentWindow(b);
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(b, 4)) << Pager(b);
    EXPECT_EQ(RunSlot(b).DebugLine, 5);
    EXPECT_EQ(Platform::SleptMilliseconds(), 0u);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, StopWhileTheDebuggerWaits) {
    const int k = Open("stop.pl", "my $a = 1;\nmy $b = 2;\n");
    MF_Start->ToolButton18Click(nullptr);   // Debug: nothing typed
    EXPECT_EQ(RunSlot(k).RunState, rsDebugging);
    EXPECT_TRUE(RunSlot(k).ConsoleOwner);
    EXPECT_EQ(Window(k)->CheckBox1->Caption(), "  Debugger: |");
    MF_Start->ToolButton18Click(nullptr);   // a running debugger: nothing happens
    EXPECT_TRUE(ErrorCodes().empty());
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_FALSE(RunSlot(k).ConsoleOwner);
    ASSERT_TRUE(WaitForEnd(k));
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DebugTest, CommandsWithoutWindowOrPerlOrGateFileShowTheirCodes) {
    MF_Start->ToolButton18Click(nullptr);
    MF_Start->ToolButton19Click(nullptr);
    MF_Start->ToolButton20Click(nullptr);
    MF_Start->ToolButton22Click(nullptr);
    MF_Start->ClearallBreakpoint1Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1107, 1114, 1127, 1136, 1183}));
    boxes.clear();

    // Two statements: after the first step the program still runs.
    const int k = Open("x.pl", "my $a = 1;\nmy $c = 2;\n");
    MF_Start->PerlExe = Root() + "/no-perl";
    MF_Start->ToolButton18Click(nullptr);
    MF_Start->ToolButton19Click(nullptr);
    MF_Start->ToolButton20Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1112, 1120, 1133}));
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    boxes.clear();

    // Without the gate file: parking reports 1292, taking the console 1012.
    MF_Start->PerlExe = "/usr/bin/perl";
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(k, 1));
    std::remove((ScratchFolder + "dbvostrane.dat").c_str());
    const int j = Open("y.pl", "my $b = 1;\n");
    MF_Start->ToolButton20Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1292}));
    EXPECT_FALSE(RunSlot(k).ConsoleOwner);
    SetCurrentWindow(k);
    MF_Start->ToolButton20Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1292, 1292, 1012, 1129}));
    EXPECT_FALSE(RunSlot(k).ConsoleOwner);
    EXPECT_FALSE(RunSlot(j).ConsoleOwner);
}

// One system call of the platform layer fails (through its table of calls)
// when a debugger is to start: each command shows its own code, starts
// nothing, and the same window's debugger then starts as before. A script
// that could not be ended when its window closed still runs in the slot
// when a new window opens there: a debugger command on the new window says
// so and starts nothing, and Stop ends that script.
TEST_F(DebugTest, SystemFailuresAtTheStartShowEachCommandsCode) {
    const std::string hold = Root() + "/hold";
    enum Before {
        Idle,
        Holding,   // a plain run of the window is still going
        LeftRunning,   // that run's window closed while it could not be ended; a new window took the slot
    };
    struct Case {
        const char* name;
        Before before;
        Sys::Call call;
        Sys::Fault fault;
        void (TMF_Start::*command)(TObject*);
        int code;
        bool breakpoint = false;   // the window has one: Run/Continue starts the debugger
    };
    const Case cases[] = {
        {"Debug: no pipe", Idle, Sys::Call::pipe2, {.error = EMFILE, .times = 1}, &TMF_Start::ToolButton18Click, 1111},
        {"Step Into: no pipe",
         Idle,
         Sys::Call::pipe2,
         {.error = EMFILE, .times = 1},
         &TMF_Start::ToolButton19Click,
         1119},
        {"Step Over: no pipe",
         Idle,
         Sys::Call::pipe2,
         {.error = EMFILE, .times = 1},
         &TMF_Start::ToolButton20Click,
         1132},
        {"Debug: the run cannot be ended",
         Holding,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton18Click,
         1108},
        {"Step Into: the run cannot be ended",
         Holding,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton19Click,
         1115},
        {"Step Over: the run cannot be ended",
         Holding,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton20Click,
         1128},
        {"Run/Continue at breakpoints: no pipe",
         Idle,
         Sys::Call::pipe2,
         {.error = EMFILE, .times = 1},
         &TMF_Start::ToolButton17Click,
         1098,
         true},
        {"Run/Continue at breakpoints: no process",
         Idle,
         Sys::Call::posix_spawn,
         {.error = EAGAIN, .times = 1},
         &TMF_Start::ToolButton17Click,
         1099,
         true},
        {"Debug: a script left running in the slot",
         LeftRunning,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton18Click,
         1109},
        {"Step Into: a script left running in the slot",
         LeftRunning,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton19Click,
         1117},
        {"Step Over: a script left running in the slot",
         LeftRunning,
         Sys::Call::kill,
         {.error = EPERM},
         &TMF_Start::ToolButton20Click,
         1130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(hold, "");
        if (c.before == Idle) std::remove(hold.c_str());
        const std::string script = "sleep 60 if -e '" + hold + "';\nmy $a = 1;\n";
        const int k = Open("fail.pl", script);
        if (c.before != Idle) MF_Start->ToolButton17Click(nullptr);
        if (c.breakpoint) ToggleAt(k, 3);
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        std::vector<int> codes = {c.code};
        if (c.before == LeftRunning) {
            const pid_t left = static_cast<pid_t>(RunSlot(k).ProcessInfo.dwProcessId);
            Window(k)->ScriptModified = false;
            Window(k)->Close();
            Pump();
            ASSERT_EQ(Open("new.pl", script), k);
            ASSERT_EQ(::kill(left, 0), 0) << "the script was ended";
            codes.insert(codes.begin(), 1216 + k);
        }
        (MF_Start->*c.command)(nullptr);
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), codes);
        EXPECT_NE(RunSlot(k).RunState, rsDebugging);
        EXPECT_FALSE(RunSlot(k).ConsoleOwner);

        std::remove(hold.c_str());
        MF_Start->ToolButton21Click(nullptr);   // a plain run still going ends now
        ASSERT_TRUE(WaitForEnd(k));
        MF_Start->ToolButton20Click(nullptr);   // Step Over starts the debugger and steps
        EXPECT_EQ(RunSlot(k).RunState, rsDebugging);
        // The mark's "b" command is the debugger's first, the step its second.
        EXPECT_TRUE(WaitForAnswer(k, c.breakpoint ? 2 : 1));
        MF_Start->ToolButton21Click(nullptr);
        ASSERT_TRUE(WaitForEnd(k));
        EXPECT_EQ(ErrorCodes(), codes);
        // The cases together would need more windows than there are slots.
        Window(k)->ScriptModified = false;
        Window(k)->Close();
        Pump();
    }
}

// The gate file cannot be written when a parked debugger is to be given the
// console (the write of its byte fails in the system, after the console's
// owner was parked): the command shows 1012 and its own code, both debuggers
// stay alive and parked, and the same command then gives the console back.
TEST_F(DebugTest, AGateFileThatCannotBeWrittenShowsEachCommandsCodeAndTheNextTryWorks) {
    const std::string body = "my $a = 1;\nmy $b = 2;\nmy $c = 3;\nmy $d = 4;\nmy $e = 5;\nmy $f = 6;\n";
    const int a = Open("a.pl", body);
    MF_Start->ToolButton20Click(nullptr);
    ASSERT_TRUE(WaitForAnswer(a, 1)) << Pager(a);
    const int b = Open("b.pl", body);
    ASSERT_EQ(b, 1);
    ASSERT_EQ(a, 0);
    const std::string gate = ScratchFolder + "dbvostrane.dat";
    // The last prompt number in a slot's pager file.
    auto lastPrompt = [&](int k) {
        static const std::regex prompt(R"(DB<(\d+)> )");
        const std::string text = Pager(k);
        int n = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), prompt), end; it != end; ++it)
            n = std::max(n, std::stoi((*it)[1]));
        return n;
    };
    // A parked debugger given the console answers twice: its wait loop ends
    // with a prompt, and so does the command typed after it.
    auto takeBack = [&](int k, const std::function<void()>& command) {
        const int before = lastPrompt(k);
        command();
        return WaitForAnswer(k, before + 1);
    };
    ASSERT_TRUE(takeBack(b, [] { MF_Start->ToolButton20Click(nullptr); }));   // b starts, a is parked
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;   // its subject is the gate file; the parking write before it succeeds
        std::function<void()> command;   // on window a
        int code;
    };
    const Case cases[] = {
        {"Step Into",
         Sys::Call::pwrite,
         {.error = EIO, .after = 1},
         [] { MF_Start->ToolButton19Click(nullptr); },
         1116},
        {"Step Over",
         Sys::Call::open,
         {.error = EACCES, .after = 1},
         [] { MF_Start->ToolButton20Click(nullptr); },
         1129},
        {"a debugger command from the input line",
         Sys::Call::pwrite,
         {.error = ENOSPC, .after = 1},
         [&] { Enter(a, "p 7*6"); },
         1010},
        // Last: it lets a's script run to its end.
        {"Run/Continue",
         Sys::Call::open,
         {.error = EMFILE, .after = 1},
         [] { MF_Start->ToolButton17Click(nullptr); },
         1093},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunSlot(b).ConsoleOwner);
        SetCurrentWindow(a);
        ASSERT_EQ(CurrentSlot(), a);
        ASSERT_EQ(Window(a)->CheckBox1->Caption(), "  Debugger: |");
        boxes.clear();
        Sys::Fault fault = c.fault;
        fault.subject = "dbvostrane.dat";
        Sys::Fail(c.call, fault);
        c.command();
        EXPECT_EQ(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{1012, c.code}));
        // Nobody holds the console; both debuggers wait in their loops.
        EXPECT_FALSE(RunSlot(a).ConsoleOwner);
        EXPECT_FALSE(RunSlot(b).ConsoleOwner);
        EXPECT_EQ(vt::ReadFile(gate), "0011111111");
        EXPECT_EQ(RunSlot(a).RunState, rsDebugging);
        EXPECT_EQ(RunSlot(b).RunState, rsDebugging);
        EXPECT_EQ(ProcessExitCode(a), STILL_ACTIVE);
        EXPECT_EQ(ProcessExitCode(b), STILL_ACTIVE);

        // The same again: a has the console and answers.
        EXPECT_TRUE(takeBack(a, c.command)) << Pager(a);
        EXPECT_TRUE(RunSlot(a).ConsoleOwner);
        EXPECT_EQ(vt::ReadFile(gate), "1011111111");
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{1012, c.code}));
        // And b takes it back for the next case.
        SetCurrentWindow(b);
        ASSERT_TRUE(takeBack(b, [] { MF_Start->ToolButton20Click(nullptr); })) << Pager(b);
    }
    EXPECT_NE(Pager(a).find("42"), std::string::npos) << "the command from the input line was answered";
    EXPECT_NE(Pager(a).find("Debugged program terminated"), std::string::npos) << Pager(a);
}

// The debugger's pager file cannot be read while it runs or when it has
// ended: the window shows the code of that place, the pager file keeps the
// session, the slot is left as the poll leaves it after that failure, and
// the window's debugger then starts and answers as before.
TEST_F(DebugTest, APagerFileThatCannotBeReadIsReportedAndTheNextDebugWorks) {
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;   // its subject is the slot's pager file
        bool quit;   // the user ends the debugger, else a tick while it runs
        int code;
    };
    const Case cases[] = {
        {"a tick while the debugger waits", Sys::Call::pread, {.error = EIO}, false, 1102},
        {"the debugger quits", Sys::Call::open, {.error = EMFILE}, true, 1105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("pager.pl", "my $a = 1;\nmy $b = 2;\n");
        MF_Start->ToolButton20Click(nullptr);
        ASSERT_TRUE(WaitForAnswer(k, 1)) << Pager(k);
        const std::string session = Pager(k);
        // Passes run only where the case says: no tick, and no pass of the
        // pager file's watch (a write or the file's close by an ending perl
        // would read the file while the process is still there).
        MF_Start->Timer2->SetEnabled(false);
        Platform::StopWatchingFile(RunSlot(k).ReadBack.PagerWatch);
        RunSlot(k).ReadBack.PagerWatch = 0;
        ASSERT_TRUE(vt::WaitUntil([&] { return !RunSlot(k).ReadBack.PagerPassQueued; }));
        boxes.clear();
        Sys::Fault fault = c.fault;
        fault.subject = ExtractFileName(PagerFilePath(k));
        Sys::Fail(c.call, fault);
        if (c.quit) {
            Enter(k, "q");
            ASSERT_TRUE(WaitForScriptEnd(k));   // the end's own poll makes the closing pass
        } else {
            MF_Start->Timer2Timer(nullptr);
        }
        EXPECT_TRUE(vt::WaitUntil([&] { return !ErrorCodes().empty(); }));
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(Pager(k).rfind(session, 0), 0u) << "the session stays in its file";
        EXPECT_FALSE(RunSlot(k).OutputCaptureActive);
        if (c.quit) {
            EXPECT_EQ(RunSlot(k).RunState, rsIdle);
            EXPECT_FALSE(RunSlot(k).ConsoleOwner);
        } else {
            // The slot is no longer polled; the debugger still waits, and Stop ends it.
            EXPECT_EQ(RunSlot(k).RunState, rsDebugging);
            EXPECT_EQ(ProcessExitCode(k), STILL_ACTIVE);
            MF_Start->ToolButton21Click(nullptr);
            ASSERT_TRUE(WaitForEnd(k));
        }
        MF_Start->ToolButton20Click(nullptr);
        EXPECT_TRUE(WaitForAnswer(k, 1)) << Pager(k);
        EXPECT_EQ(PanePositions(Window(k)->SynEdit1->Text()).at(0).line, 3);
        MF_Start->ToolButton21Click(nullptr);
        ASSERT_TRUE(WaitForEnd(k));
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
    }
}

// With the debugger that needs every other run ended ("ActiveState PD"),
// Debug cannot end another window's script (the system refuses the kill):
// 1293 says so, that script goes on running, and Stop ends it later.
TEST_F(DebugTest, AnotherWindowsScriptThatCannotBeEndedForTheDebuggerIsReported) {
    const std::string hold = Root() + "/hold";
    vt::WriteFile(hold, "");
    const int j = Open("other.pl", "sleep 60 if -e '" + hold + "';\nprint \"ok\\n\";\n");
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_EQ(ProcessExitCode(j), STILL_ACTIVE);
    const int k = Open("debugged.pl", "my $a = 1;\n");
    MF_Start->DebuggerKind = "1";
    boxes.clear();
    // The kill that ends a script's run fails (the one that reaches its
    // keeper, below which everything of the run stands).
    Sys::Fail(Sys::Call::kill, {.error = EPERM, .times = 1});
    MF_Start->ToolButton18Click(nullptr);
    EXPECT_EQ(Sys::Failures(Sys::Call::kill), 1);
    Sys::ResetFaults();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1293});
    EXPECT_EQ(ProcessExitCode(j), STILL_ACTIVE);
    EXPECT_EQ(RunSlot(j).RunState, rsRunning);
    MF_Start->DebuggerKind = "0";
    if (ProcessExitCode(k) == STILL_ACTIVE) MF_Start->ToolButton21Click(nullptr);
    ASSERT_TRUE(WaitForEnd(k));

    SetCurrentWindow(j);
    std::remove(hold.c_str());
    MF_Start->ToolButton21Click(nullptr);
    EXPECT_EQ(RunSlot(j).RunState, rsIdle);
    ASSERT_TRUE(WaitForEnd(j));
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(WaitForEnd(j));
    EXPECT_EQ(Window(j)->SynEdit4->Text(), "ok\n");
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1293});
}

TEST_F(DebugTest, InputLineModesHistoryAndErrors) {
    const int k = Open("io.pl", "my $line = <STDIN>;\nchomp $line;\nprint \"got [$line]\";\n");
    TMF_CodSlot* W = Window(k);
    // The first window writes the history's defaults.
    ASSERT_EQ(W->ComboBox1->ItemCount(), 1);
    EXPECT_EQ(W->ComboBox1->Items(0), "h h");
    TSettingsStore store;
    ASSERT_TRUE(store.OpenKey("\\Output"));
    EXPECT_EQ(store.Read("O1"), "h h");
    EXPECT_EQ(store.Read("O50"), "-");
    store.CloseKey();

    // Nothing runs: "Enter" reports 1008 (box ticked) or 1009, stores and clears as the mode says.
    Enter(k, "x");
    Enter(k, "y");
    Enter(k, "x");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1008, 1008, 1008}));
    EXPECT_EQ(W->ComboBox1->Text(), "");
    ASSERT_EQ(W->ComboBox1->ItemCount(), 3);
    EXPECT_EQ(W->ComboBox1->Items(0), "x");
    EXPECT_EQ(W->ComboBox1->Items(1), "y");
    EXPECT_EQ(W->ComboBox1->Items(2), "h h");
    ASSERT_TRUE(store.OpenKey("\\Output"));
    EXPECT_EQ(store.Read("O1"), "x");
    EXPECT_EQ(store.Read("O2"), "y");
    EXPECT_EQ(store.Read("O3"), "-");
    EXPECT_EQ(store.Read("O4"), "h h");
    store.CloseKey();
    boxes.clear();

    // The box unticked: debugger captions; a backslash collects the line.
    W->CheckBox1->SetChecked(false);
    InputLinePart(W)->CheckBox1Click(nullptr);
    EXPECT_EQ(W->CheckBox1->Caption(), "  Debugger: |");
    W->ComboBox1->SetText("print 1 + \\");
    EXPECT_EQ(W->CheckBox1->Caption(), "  Debugger: +");
    InputLinePart(W)->BitBtn1Click(nullptr);
    EXPECT_TRUE(RunSlot(k).DebugCommandPending);
    EXPECT_EQ(RunSlot(k).DebugCommandText, "print 1 + \\\r\n");
    EXPECT_EQ(W->ComboBox1->Text(), "");
    EXPECT_EQ(W->CheckBox1->Caption(), "  Debugger: |");
    Enter(k, " R ");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1009}));
    EXPECT_FALSE(RunSlot(k).DebugCommandPending);
    EXPECT_EQ(W->ComboBox1->Text(), " R ");   // only the exact "q" and "R" are cleared
    // The Enter key does nothing while "Enter" is disabled.
    EXPECT_FALSE(W->BitBtn1->Enabled());
    W->ComboBox1->KeyDown(13);
    EXPECT_EQ(ErrorCodes().size(), 1u);

    // Interactive I/O while the script runs: the line reaches its standard input.
    W->CheckBox1->SetChecked(true);
    InputLinePart(W)->CheckBox1Click(nullptr);
    W->ToolButton3->SetDown(true);
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_TRUE(W->BitBtn1->Enabled());
    W->ComboBox1->SetText("hello");
    W->ComboBox1->KeyDown(13);
    ASSERT_TRUE(WaitForEnd(k));
    // chomp leaves exactly what was typed.
    EXPECT_EQ(vt::ReadFile(OutputFilePath(k)), "got [hello]");
    EXPECT_EQ(ErrorCodes().size(), 1u);
}

TEST_F(DebugTest, InteractiveIOAfterTheInputClosedSaysSo) {
    const int k = Open("late.pl", "sleep 30;\n");
    TMF_CodSlot* W = Window(k);
    // Started with "Query editor" down: the script's input is closed at once.
    MF_Start->ToolButton17Click(nullptr);
    ASSERT_EQ(RunSlot(k).RunState, rsRunning);
    ASSERT_TRUE(boxes.empty());
    W->ToolButton3->SetDown(true);
    W->CheckBox1->SetChecked(true);
    InputLinePart(W)->CheckBox1Click(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("input was closed"), std::string::npos);
    // A line entered all the same is not dropped silently.
    W->ComboBox1->SetText("lost?");
    InputLinePart(W)->BitBtn1Click(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    EXPECT_TRUE(ErrorCodes().empty());
    MF_Start->ToolButton21Click(nullptr);
}

TEST_F(DebugTest, DebuggerChoiceOneNeedsItsFilesBesideThePerl) {
    const std::string folder = Root() + "/perlbin";
    vt::Run("mkdir -p '" + folder + "'");
    // A stand-in for that perl which leaves the environment it was started with.
    const std::string seen = Root() + "/environment.txt";
    vt::WriteFile(folder + "/perl", "#!/bin/sh\nenv > '" + seen + "'\n");
    ASSERT_EQ(vt::Run("chmod +x '" + folder + "/perl'"), 0);
    const int k = Open("x.pl", "my $a = 1;\n");
    // The PERL5DB that "Debug" gives the debugger now ("-" for none).
    auto debuggerFinds = [&]() -> std::string {
        std::remove(seen.c_str());
        MF_Start->ToolButton18Click(nullptr);
        EXPECT_TRUE(WaitForEnd(k));
        const std::string environment = "\n" + vt::ReadFile(seen);
        const size_t at = environment.find("\nPERL5DB=");
        if (at == std::string::npos) return "-";
        const size_t from = at + 9;
        return environment.substr(from, environment.find('\n', from) - from);
    };
    QueueAnswer("The debugger", mrCancel);
    // Without the files: the bare name, and the user is told.
    MF_Start->DebuggerKind = "1";
    MF_Start->PerlExe = folder + "/perl";
    ApplyDebuggerChoice();
    EXPECT_EQ(debuggerFinds(), "BEGIN { require 'perlDB.pl' }");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("perlDB.pl"), std::string::npos);
    // With them: the file beside that perl.
    vt::WriteFile(folder + "/PerlDB.pl", "1;\n");
    vt::WriteFile(folder + "/perlDB.pl", "1;\n");
    ApplyDebuggerChoice();
    EXPECT_EQ(debuggerFinds(), "BEGIN { require '" + folder + "/perlDB.pl' }");
    EXPECT_EQ(BoxTexts().size(), 1u);
    // "2" then "0": "0" keeps what "2" set.
    MF_Start->DebuggerKind = "2";
    ApplyDebuggerChoice();
    MF_Start->DebuggerKind = "0";
    ApplyDebuggerChoice();
    EXPECT_EQ(debuggerFinds(), "BEGIN { require 'perl5db.pl' }");
    // None of it is in the program's own environment, which every run inherits.
    EXPECT_EQ(GetEnvironmentVariableA("PERL5DB"), "");
    EXPECT_EQ(GetEnvironmentVariableA("PERLDB_OPTS"), "");
    EXPECT_TRUE(ErrorCodes().empty());
}

// Step Into (F7) from the start of a script to its end: every stop is the one
// perl's own debugger makes on the script file alone, driven through a
// terminal, and the step after the last statement (through the script's own
// END block) ends the program as there: no stop in the lines the run adds.
TEST_F(DebugTest, StepIntoToTheEndStopsWherePerlsDebuggerStopsOnTheScriptAlone) {
    const std::string script = Root() + "/ending.pl";
    const std::string text =
        "#!/usr/bin/perl\n"
        "sub twice {\n"
        "  my $v = shift;\n"
        "  return 2 * $v;\n"
        "}\n"
        "END { my $bye = 1;\n"
        "  $bye++; }\n"
        "my $x = twice(3);\n"
        "print \"x=$x\\n\";\n";
    vt::WriteFile(script, text);
    std::vector<Position> expected = PerlAnswers(script, std::string(12, 's'));
    const auto end = std::find_if(expected.begin(), expected.end(), [](const Position& p) { return p.file == "END"; });
    ASSERT_NE(end, expected.end()) << "perl -d did not reach the end in 12 steps";
    expected.erase(end + 1, expected.end());
    // A position in a block names the block's code ref before the file:
    // "main::END(0x55d1...)(FILE:6):"; the file alone is compared.
    auto fileOnly = [](std::vector<Position>& positions) {
        for (Position& p : positions)
            if (const size_t at = p.file.rfind(")("); at != std::string::npos) p.file.erase(0, at + 2);
    };
    fileOnly(expected);
    for (Position& p : expected)
        if (p.file == script) p.file = TempCopyPath(0);

    const int k = Open("ending.pl", text.substr(text.find('\n') + 1));
    ASSERT_EQ(k, 0);
    std::vector<Position> shown;
    for (int i = 0; i < 12 && (shown.empty() || shown.back().file != "END"); ++i) {
        Press(k, Qt::Key_F7);
        ASSERT_TRUE(WaitForPaneAnswer(k, i + 1)) << "step " << i << "\n" << Pager(k);
        const std::string pane = Window(k)->SynEdit1->Text();
        const std::vector<Position> at = PanePositions(pane);
        shown.push_back(at.empty() ? Position{"END", 0} : at.back());
        if (at.empty()) EXPECT_NE(pane.find("Debugged program terminated."), std::string::npos) << pane;
        else EXPECT_EQ(RunSlot(k).DebugLine, at.back().line) << "step " << i;
    }
    fileOnly(shown);
    EXPECT_EQ(shown, expected);
    // The last line marked is the script's, never the run's first line.
    EXPECT_GT(RunSlot(k).DebugLine, 1);
    EXPECT_EQ(vt::ReadFile(OutputFilePath(k)), "x=6\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

// The debugger on a script whose "#!" line asks for taint mode and warnings,
// and on one without a "#!" line (its first line runs): every Step Over (F8)
// stops where perl's own debugger stops on the script file alone, started as
// the system starts it by that line, and marks that line of the editor.
TEST_F(DebugTest, StepsStopWherePerlsDebuggerStopsOnTheScriptAloneWithOrWithoutAHashBangLine) {
    struct Case {
        const char* name;
        std::string text, switches;
        std::string output;   // what the script printed by the last step
    } cases[] = {
        {"taint and warnings", "#!/usr/bin/perl -wT\nmy $t = ${^TAINT};\nmy $w = $^W;\nprint \"$t$w\\n\";\n$t++;\n",
         "-d -wT", "11\n"},
        {"no #! line", "print \"first\\n\";\nmy $a = 1;\nmy $b = 2;\n$a++;\n", "-d", "first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = Root() + "/alone.pl";
        vt::WriteFile(script, c.text);
        std::vector<Position> expected = PerlAnswers(script, "nnn", c.switches);
        ASSERT_EQ(expected.size(), 3u);
        for (Position& p : expected)
            if (p.file == script) p.file = TempCopyPath(0);
        ASSERT_TRUE(NewScriptWindow("alone.pl", c.text));
        const int k = CurrentSlot();
        ASSERT_EQ(k, 0);
        for (int i = 0; i < 3; ++i) {
            Press(k, Qt::Key_F8);
            ASSERT_TRUE(WaitForPaneAnswer(k, i + 1)) << "step " << i << "\n" << Pager(k);
            const std::vector<Position> at = PanePositions(Window(k)->SynEdit1->Text());
            ASSERT_FALSE(at.empty()) << Window(k)->SynEdit1->Text();
            EXPECT_EQ(at.back(), expected[static_cast<size_t>(i)]) << "step " << i;
            EXPECT_TRUE(vt::WaitUntil([&] { return RunSlot(k).DebugLine == expected[static_cast<size_t>(i)].line; }));
        }
        EXPECT_EQ(vt::ReadFile(OutputFilePath(k)), c.output);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));   // the half-second timer
        Press(k, Qt::Key_F4);
        ASSERT_TRUE(WaitForEnd(k));
        // The script is as it was opened: it closes without a question.
        Window(k)->Close();
        Pump();
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// The debugger's variables (its pager option, and PERL5DB of the debugger
// chosen in Properties) reach the debugger alone: a plain run of another
// window started while it waits finds neither, nor does the program itself.
TEST_F(DebugTest, TheDebuggersVariablesReachTheDebuggerAlone) {
    MF_Start->DebuggerKind = "2";   // "perl5db.pl", as the Properties dialog leaves it
    ApplyDebuggerChoice();
    const int a = Open("a.pl", "my $a = 1;\nmy $b = 2;\n");
    Press(a, Qt::Key_F8);
    ASSERT_TRUE(WaitForPaneAnswer(a, 1)) << Pager(a);
    const std::string environ =
        vt::ReadFile("/proc/" + std::to_string(RunSlot(a).ProcessInfo.dwProcessId) + "/environ");
    EXPECT_NE(environ.find(std::string("PERLDB_OPTS=") + PagerOption(ScratchFolder, a) + '\0'), std::string::npos);
    EXPECT_NE(environ.find(std::string("PERL5DB=BEGIN { require 'perl5db.pl' }") + '\0'), std::string::npos);

    const int b = Open("b.pl",
                       "for my $n (qw(PERLDB_OPTS PERL5DB)) {\n"
                       "  print \"$n=\", (exists $ENV{$n} ? \"[$ENV{$n}]\" : '-'), \"\\n\";\n"
                       "}\n");
    ASSERT_NE(b, a);
    Press(b, Qt::Key_F9);
    ASSERT_TRUE(WaitForEnd(b));
    EXPECT_EQ(vt::ReadFile(OutputFilePath(b)), "PERLDB_OPTS=-\nPERL5DB=-\n");
    EXPECT_EQ(GetEnvironmentVariableA("PERLDB_OPTS"), "");
    EXPECT_EQ(GetEnvironmentVariableA("PERL5DB"), "");
    EXPECT_EQ(ProcessExitCode(a), STILL_ACTIVE);
    EXPECT_TRUE(ErrorCodes().empty());
}

// Starting, stepping, continuing to a breakpoint and stopping wait no fixed
// time on the window's thread, and each answer reaches the window (pager
// pane, marked line) from the event loop as perl writes it: the one-second
// tick of the poll is off throughout.
TEST_F(DebugTest, AnswersReachTheWindowAsPerlWritesThemAndNothingSleeps) {
    const int k = Open("quick.pl", "my $a = 1;\nmy $b = 2;\nmy $c = 3;\nmy $d = 4;\nprint \"$d\\n\";\n");
    Platform::ResetSleptMilliseconds();
    struct Step {
        const char* name;
        Qt::Key key;
        int line;   // the line marked once perl has answered
    };
    const Step steps[] = {
        {"F8 starts the debugger and steps over", Qt::Key_F8, 3},
        {"F8 steps over", Qt::Key_F8, 4},
        {"F7 steps into", Qt::Key_F7, 5},
    };
    int command = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Press(k, s.key);
        MF_Start->Timer2->SetEnabled(false);
        ASSERT_TRUE(WaitForPaneAnswer(k, ++command)) << Pager(k);
        EXPECT_TRUE(vt::WaitUntil([&] { return RunSlot(k).DebugLine == s.line; })) << Pager(k);
        EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), s.line - 1);
    }
    // Stop, a breakpoint on line 6 (F6), then F9: the debugger starts anew,
    // is given the breakpoint and runs to it.
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));   // the half-second timer
    Press(k, Qt::Key_F4);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    Window(k)->DCMemo1->SetCaret(5, 0);
    Press(k, Qt::Key_F6);
    ASSERT_EQ(Window(k)->MemoSource1->LineFlags(5) & 1u, 1u);
    Press(k, Qt::Key_F9);
    MF_Start->Timer2->SetEnabled(false);
    EXPECT_TRUE(vt::WaitUntil([&] { return RunSlot(k).DebugLine == 6; })) << Pager(k);
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));
    Press(k, Qt::Key_F4);
    EXPECT_EQ(RunSlot(k).RunState, rsIdle);
    EXPECT_EQ(Platform::SleptMilliseconds(), 0u);
    EXPECT_TRUE(ErrorCodes().empty());
}

// An edit of the script while its debugger runs leaves the editor's lines
// out of step with the running copy: the steps after it mark no line (the
// caret stays where the user typed) until the debugger starts again.
TEST_F(DebugTest, AnEditDuringADebuggerRunStopsTheLineMarkingUntilTheNextStart) {
    const int k = Open("edit.pl", "my $a = 1;\nmy $b = 2;\nmy $c = 3;\nmy $d = 4;\nprint \"$d\\n\";\n");
    Press(k, Qt::Key_F8);
    ASSERT_TRUE(WaitForAnswer(k, 1)) << Pager(k);
    ASSERT_EQ(RunSlot(k).DebugLine, 3);
    ASSERT_EQ(Window(k)->DCMemo1->CaretLine(), 2);
    Press(k, Qt::Key_Space);   // a blank typed before "my $b"
    ASSERT_TRUE(Window(k)->ScriptModified);
    for (int command = 2; command <= 3; ++command) {
        Press(k, Qt::Key_F8);
        ASSERT_TRUE(WaitForAnswer(k, command)) << Pager(k);
        EXPECT_EQ(PanePositions(Window(k)->SynEdit1->Text()).at(0).line, command + 2);   // perl went on
        EXPECT_EQ(RunSlot(k).DebugLine, 3);
        EXPECT_EQ(Window(k)->DCMemo1->CaretLine(), 2);
    }
    // Stop, then a fresh start: its steps are marked again.
    MF_Start->ToolButton21Click(nullptr);
    ASSERT_TRUE(WaitForEnd(k));
    Press(k, Qt::Key_F8);
    ASSERT_TRUE(WaitForAnswer(k, 1)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 3);
    Press(k, Qt::Key_F8);
    ASSERT_TRUE(WaitForAnswer(k, 2)) << Pager(k);
    EXPECT_EQ(RunSlot(k).DebugLine, 4);
    EXPECT_EQ(Window(k)->DCMemo1->CaretLine(), 3);
    EXPECT_TRUE(ErrorCodes().empty());
}

// Marks set before a start by F8, F7 or F5 and marks set and cleared while
// the debugger waits (the Toggle Breakpoint key F6 or a click in the gutter)
// hold when F9 continues: the window stops where perl's own debugger stops,
// driven through a terminal with the same breakpoint commands, also when the
// debugger stands in a module as the marks change.
TEST_F(DebugTest, MarksSetBeforeAStartOrWhileWaitingHoldWhenTheScriptContinues) {
    const std::string module = Root() + "/Mod.pm";
    vt::WriteFile(module, "package Mod;\nsub twice {\n  my $v = shift;\n  return 2 * $v;\n}\n1;\n");
    const std::string loop =
        "my $t = 0;\n"
        "for my $i (1 .. 3) {\n"
        "  $t += $i;\n"
        "}\n"
        "my $u = $t * 2;\n"
        "print \"$u\\n\";\n"
        "$u++;\n";
    const std::string calls = "require '" + module +
                              "';\n"
                              "my $x = Mod::twice(2);\n"
                              "my $y = $x + 1;\n"
                              "print \"$y\\n\";\n"
                              "$y++;\n";
    enum How { Key, F6, Gutter };
    struct Act {
        How how;
        int value;   // the key, or the editor line to toggle
    };
    struct Case {
        const char* name;
        std::string body;
        std::vector<Act> acts;
        // What a user types into perl -d for the same session ("@" stands
        // for the copy's path); "n", "s", "c" and "." answer with the
        // positions the window must show, one per key.
        std::vector<std::string> perl;
    };
    const Case cases[] = {
        {"marked before F8, one cleared and one set by F6 and the gutter while waiting",
         loop,
         {{F6, 4},
          {Key, Qt::Key_F8},
          {Key, Qt::Key_F9},
          {Key, Qt::Key_F9},
          {Gutter, 4},
          {F6, 7},
          {Key, Qt::Key_F9},
          {Key, Qt::Key_F9}},
         {"b @:4", "n", "c", "c", "f @", "B 4", "b 7", "c", "c"}},
        {"two marked before F7, one cleared while waiting",
         loop,
         {{F6, 6}, {Gutter, 4}, {Key, Qt::Key_F7}, {Key, Qt::Key_F9}, {F6, 4}, {Key, Qt::Key_F9}, {Key, Qt::Key_F9}},
         {"b @:4", "b @:6", "s", "c", "f @", "B 4", "c", "c"}},
        {"marked before F5, changed while the debugger stands in a module",
         calls,
         {{F6, 4},
          {Key, Qt::Key_F5},
          {Key, Qt::Key_F8},
          {Key, Qt::Key_F7},
          {F6, 4},
          {Gutter, 5},
          {Key, Qt::Key_F9},
          {Key, Qt::Key_F9}},
         {"b @:4", ".", "n", "s", "f @", "B 4", "b 5", "c", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("marks.pl", c.body);
        ASSERT_EQ(k, 0);
        std::vector<Position> shown;
        std::vector<int> marked;   // the line marked after each answer in the copy
        bool started = false;
        for (const Act& a : c.acts) {
            if (a.how == F6) {
                Window(k)->DCMemo1->SetCaret(a.value - 1, 0);
                Press(k, Qt::Key_F6);
                continue;
            }
            if (a.how == Gutter) {
                ClickGutter(k, a.value);
                continue;
            }
            const std::string before = started ? Window(k)->SynEdit1->Text() : std::string();
            const bool first = !started && a.value == Qt::Key_F5;
            Press(k, static_cast<Qt::Key>(a.value));
            started = true;
            shown.push_back(NextAnswer(k, before, first));
            if (shown.back().file == TempCopyPath(k)) {
                EXPECT_EQ(RunSlot(k).DebugLine, shown.back().line);
                EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), shown.back().line - 1);
            }
        }
        // perl -d with the same commands on the same copy.
        ExpectPerlShowsTheSame(k, c.perl, shown);
    }
}

// Once perl has said "Debugged program terminated." its debugger only waits
// for "q": F9, F7, F8 and F5 then start the script afresh, as with nothing
// running, and the finished debugger ends.
TEST_F(DebugTest, AfterTheProgramHasEndedEachKeyStartsTheScriptAfresh) {
    struct Case {
        const char* name;
        Qt::Key key;
        int mark;   // a line marked before the key (0: none)
        int line;   // the line marked once perl has answered (0: a plain run)
    };
    const Case cases[] = {
        {"F9: a plain run", Qt::Key_F9, 0, 0},        {"F9 with a mark: to the mark", Qt::Key_F9, 4, 4},
        {"F7: the first step", Qt::Key_F7, 0, 3},     {"F8: the first step", Qt::Key_F8, 0, 3},
        {"F5: the first position", Qt::Key_F5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("again.pl", "my $t = 0;\nfor my $i (1 .. 3) {\n  $t += $i;\n}\nprint \"t=$t\\n\";\n");
        Press(k, Qt::Key_F8);
        ASSERT_EQ(NextAnswer(k, "").line, 3);
        Press(k, Qt::Key_F9);
        ASSERT_EQ(NextAnswer(k, Window(k)->SynEdit1->Text()).file, "END");
        ASSERT_NE(Window(k)->SynEdit1->Text().find("Debugged program terminated."), std::string::npos);
        ASSERT_EQ(vt::ReadFile(OutputFilePath(k)), "t=6\n");
        const DWORD finished = RunSlot(k).ProcessInfo.dwProcessId;
        if (c.mark) {
            Window(k)->DCMemo1->SetCaret(c.mark - 1, 0);
            Press(k, Qt::Key_F6);
        }
        const std::string old = Window(k)->SynEdit1->Text();
        Press(k, c.key);
        EXPECT_EQ(RunSlot(k).RunState, c.line == 0 ? rsRunning : rsDebugging);
        EXPECT_TRUE(vt::WaitUntil([&] { return Gone(finished); })) << "the finished debugger still runs";
        EXPECT_NE(RunSlot(k).ProcessInfo.dwProcessId, finished);
        if (c.line == 0) {
            ASSERT_TRUE(WaitForEnd(k));
            EXPECT_EQ(Window(k)->SynEdit4->Text(), "t=6\n");
        } else {
            const Position at = NextAnswer(k, old, c.key == Qt::Key_F5);
            EXPECT_EQ(at, (Position{TempCopyPath(k), c.line}));
            EXPECT_EQ(RunSlot(k).DebugLine, c.line);
            EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), c.line - 1);
            // The output files were started afresh.
            EXPECT_EQ(vt::ReadFile(OutputFilePath(k)).find("t=6"), std::string::npos);
            MF_Start->ToolButton21Click(nullptr);
            ASSERT_TRUE(WaitForEnd(k));
        }
        EXPECT_TRUE(ErrorCodes().empty());
        Window(k)->ScriptModified = false;
        Window(k)->Close();
        Pump();
    }
}

// "Debug" (F5) shows the position where perl's debugger stops first, as
// perl -d shows it, and marks that line; the next step's answer then stands
// alone in the pane.
TEST_F(DebugTest, DebugShowsTheFirstPositionAndMarksItsLine) {
    const int k = Open("first.pl", "\n# a comment\nmy $a = 1;\nmy $b = 2;\n");
    Press(k, Qt::Key_F5);
    const Position first = NextAnswer(k, "", true);
    const std::vector<Position> perl = PerlAnswersTo(TempCopyPath(k), {".", "n"});
    ASSERT_EQ(perl.size(), 2u);
    EXPECT_EQ(first, perl[0]);
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(RunSlot(k).DebugLine, 4);
    EXPECT_EQ(Window(k)->DCMemo1->CaretLine(), 3);
    EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), 3);
    Press(k, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(k, Window(k)->SynEdit1->Text()), perl[1]);
    EXPECT_EQ(RunSlot(k).DebugLine, 5);
    EXPECT_TRUE(ErrorCodes().empty());
}

// Edits while the debugger waits move the marked lines away from the lines
// of the copy perl runs: a mark is given at the line perl knows for it, a
// mark taken away no longer stops, and a mark on a line new since the start
// is said not to be in the debugger, under the mark and atop the pager pane.
// Each F9 stops where perl -d stops with the same breakpoints; the next
// start gives every mark.
TEST_F(DebugTest, MarksSetAndClearedAfterAnEditAreGivenAtThePerlsLinesOrSaidToBeNew) {
    const int k = Open("edits.pl",
                       "my $t = 0;\n"   // 2
                       "for my $i (1 .. 3) {\n"   // 3
                       "  $t += $i;\n"   // 4 marked, then cleared
                       "}\n"   // 5
                       "my $u = $t * 2;\n"   // 6 marked after the edit
                       "print \"$u\\n\";\n"   // 7 marked
                       "$u++;\n"   // 8
                       "print \"end\\n\";\n");   // 9
    ASSERT_EQ(k, 0);
    F6At(k, 4);
    F6At(k, 7);
    Press(k, Qt::Key_F8);
    const Position first = NextAnswer(k, "");
    EXPECT_EQ(first.line, 3);
    TMemoSource* source = Window(k)->MemoSource1;

    // Two lines typed above the loop: the copy's lines 3 to 9 are now the
    // editor's 5 to 11.
    Window(k)->DCMemo1->SetCaret(2, 0);
    TypeIntoScript(k, "my $x = 1;\nmy $y = 2;\n");
    ASSERT_EQ(source->Lines(2), "my $x = 1;");
    ASSERT_EQ(source->Lines(5), "  $t += $i;");
    F6At(k, 6);   // the mark of the copy's line 4 goes
    F6At(k, 8);   // a mark on the copy's line 6
    F6At(k, 4);   // a mark on a new line
    EXPECT_EQ(source->LinesWithFlag(0), (std::vector<int>{3, 7, 8}));
    const std::string noted = source->LineNote(3);
    EXPECT_NE(noted.find("new since the debugger started"), std::string::npos) << noted;
    EXPECT_TRUE(source->LinesWithNote() == std::vector<int>{3});

    // The pane says which mark perl does not have, above its answer, from
    // the key on.
    const std::string note =
        "[The debugger does not have the breakpoint on line 4: this line is new since the debugger started. It "
        "holds from the next start.]\n";
    std::vector<Position> shown;
    for (int i = 0; i < 3; ++i) {
        const std::string pane = Window(k)->SynEdit1->Text();
        const std::string before = pane.rfind(note, 0) == 0 ? pane : note + pane;
        Press(k, Qt::Key_F9);
        shown.push_back(NextAnswer(k, before));
        const std::string now = Window(k)->SynEdit1->Text();
        EXPECT_EQ(now.rfind(note, 0), 0u) << now;
        EXPECT_EQ(now.find("Already in"), std::string::npos) << now;
        EXPECT_EQ(source->LinesWithNote(), std::vector<int>{3});
    }
    // perl -d with the same breakpoints, set and cleared at the same points.
    const std::string copy = TempCopyPath(k);
    const std::vector<Position> perl =
        PerlAnswersTo(copy, {"b " + copy + ":4", "b " + copy + ":7", "n", "f " + copy, "B 4", "b 6", "c", "c", "c"});
    ASSERT_EQ(perl.size(), 9u);
    EXPECT_EQ(first, perl[2]);
    EXPECT_EQ(shown, (std::vector<Position>{perl[6], perl[7], perl[8]}));
    EXPECT_EQ(shown[0], (Position{copy, 6}));
    EXPECT_EQ(shown[1], (Position{copy, 7}));
    EXPECT_EQ(shown[2].file, "END");
    EXPECT_NE(Window(k)->SynEdit1->Text().find("Debugged program terminated."), std::string::npos);

    // The next start runs the script as it stands: every mark is given, the
    // new line's too, and nothing is noted any more.
    const std::string before = Window(k)->SynEdit1->Text();
    Press(k, Qt::Key_F9);
    EXPECT_EQ(NextAnswer(k, before), (Position{copy, 4}));
    EXPECT_EQ(RunSlot(k).DebugLine, 4);
    EXPECT_TRUE(source->LinesWithNote().empty());
    EXPECT_EQ(Window(k)->SynEdit1->Text().find("[The debugger"), std::string::npos);
    EXPECT_EQ(vt::ReadFile(copy).find("my $y = 2;"), vt::ReadFile(copy).find("my $x = 1;") + 11);
    EXPECT_TRUE(ErrorCodes().empty());
}

// The edits a line diff of two texts cannot follow, made while the debugger
// waits: a sub cut and pasted below the main code, two lines swapped by cut
// and paste, one of several equal lines deleted above a mark, a marked line
// copied and pasted in front of itself. Each mark stays on the line the edit
// left it on and is given at that line's line of the copy, which the test
// knows from the edit it made; F9 stops where perl -d stops given those
// breakpoints.
TEST_F(DebugTest, MarksOnMovedAndRepeatedLinesReachPerlAtTheLinesTheyWere) {
    const std::string counting =
        "my $x = 0;\n"   // 2
        "$x++;\n"   // 3
        "$x++;\n"   // 4
        "$x++;\n"   // 5
        "print \"$x\\n\";\n"   // 6
        "$x++;\n"   // 7
        "$x++;\n"   // 8
        "print \"end $x\\n\";\n";   // 9
    struct Case {
        const char* name;
        std::string body;   // from line 2
        std::vector<int> marks;   // editor lines (1-based) before the edit
        std::function<void(TDCMemo*)> edit;
        std::vector<int> marksAfter;   // where the marks stand after it
        std::vector<int> inCopy;   // their lines in the copy
    };
    const Case cases[] = {
        {"a sub of six lines cut and pasted below the main code",
         "sub show {\n"   // 2
         "  my ($n) = @_;\n"   // 3
         "  my $s = $n * 2;\n"   // 4
         "  print \"$s\\n\";\n"   // 5
         "  return $s;\n"   // 6
         "}\n"   // 7
         "my $a = 1;\n"   // 8
         "$a++;\n"   // 9
         "show($a);\n"   // 10
         "$a += 2;\n"   // 11 marked
         "print \"$a\\n\";\n",   // 12 marked
         {11, 12},
         [](TDCMemo* m) {
             m->SetSelection(1, 0, 7, 0);
             m->CutToClipboard();
             m->SetCaret(m->MemoSource()->LineCount(), 0);
             m->PasteFromClipboard();
         },
         {5, 6},
         {11, 12}},
        {"two lines swapped by cut and paste",
         "my $x = 1;\n"   // 2
         "my $y = 2;\n"   // 3
         "$x++;\n"   // 4
         "$y++;\n"   // 5 marked, cut and pasted in front of 4
         "print \"$x\\n\";\n"   // 6 marked
         "print \"$y\\n\";\n",   // 7 marked
         {5, 6, 7},
         [](TDCMemo* m) {
             m->SetSelection(4, 0, 5, 0);
             m->CutToClipboard();
             m->SetCaret(3, 0);
             m->PasteFromClipboard();
         },
         {6, 7},
         {6, 7}},
        {"one of several equal lines deleted above a mark",
         counting,
         {7},
         [](TDCMemo* m) {
             m->SetSelection(3, 0, 4, 0);
             m->DeleteSelection();
         },
         {6},
         {7}},
        {"a marked line copied and pasted in front of itself",
         counting,
         {7},
         [](TDCMemo* m) {
             m->SetSelection(6, 0, 7, 0);
             m->CopyToClipboard();
             m->SetCaret(6, 0);
             m->PasteFromClipboard();
         },
         {8},
         {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("moved.pl", c.body);
        for (int line : c.marks) F6At(k, line);
        Press(k, Qt::Key_F8);
        std::vector<Position> shown{NextAnswer(k, "")};
        c.edit(Window(k)->DCMemo1);
        EXPECT_EQ(Marks(k), c.marksAfter);
        Pump();
        EXPECT_TRUE(Window(k)->MemoSource1->LinesWithNote().empty());
        while (shown.size() < 8 && shown.back().file != "END") {
            const std::string before = Window(k)->SynEdit1->Text();
            Press(k, Qt::Key_F9);
            shown.push_back(NextAnswer(k, before));
        }
        EXPECT_EQ(Window(k)->SynEdit1->Text().find("[The debugger"), std::string::npos);
        const std::string copy = TempCopyPath(k);
        std::vector<std::string> perl;
        for (int line : c.inCopy) perl.push_back("b " + copy + ":" + std::to_string(line));
        perl.push_back("n");
        for (size_t i = 1; i < shown.size(); ++i) perl.push_back("c");
        std::vector<Position> answers = PerlAnswersTo(copy, perl);
        answers.erase(answers.begin(), answers.begin() + static_cast<long>(c.inCopy.size()));
        EXPECT_EQ(shown, answers);
        EXPECT_EQ(shown.back().file, "END");
        EXPECT_TRUE(ErrorCodes().empty());
        StopAndClose(k);
        if (HasFatalFailure()) return;
    }
}

// "Open in the current window..." while the debugger waits: the window's
// lines are all new (none is traced to the script the debugger runs), a mark
// on them is said to be new and is not given, and the debugger's line is not
// shown on the new text.
TEST_F(DebugTest, AScriptOpenedInTheWindowWhileDebuggingHasNoLineOfTheDebuggersScript) {
    const int k = Open("first.pl",
                       "my $a = 1;\n"   // 2
                       "$a++;\n"   // 3
                       "$a++;\n"   // 4
                       "print \"$a\\n\";\n");   // 5
    Press(k, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(k, "").line, 3);
    ASSERT_EQ(Window(k)->DCMemo1->HighlightedLine(), 2);
    const std::string second = Root() + "/second.pl";
    vt::WriteFile(second, "#!/usr/bin/perl\nmy $a = 1;\n$a++;\n$a++;\nprint \"$a\\n\";\n");
    QueueAnswer("Open", mrOk, second);
    Window(k)->Open1Click(nullptr);
    TMemoSource* source = Window(k)->MemoSource1;
    ASSERT_TRUE(WaitUntil([&] { return Window(k)->Caption() == "second.pl"; }));
    for (int line = 0; line < source->LineCount(); ++line) EXPECT_EQ(source->LineOrigin(line), -1) << line;
    EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), -1);
    F6At(k, 4);
    Pump();
    EXPECT_EQ(source->LinesWithNote(), std::vector<int>{3});
    // F9: the pane says at once which mark perl does not have, above the
    // answer it had; then perl's answer, the program's end.
    const std::string note =
        "[The debugger does not have the breakpoint on line 4: this line is new since the debugger started. It "
        "holds from the next start.]\n";
    const std::string before = note + Window(k)->SynEdit1->Text();
    Press(k, Qt::Key_F9);
    const Position at = NextAnswer(k, before);
    EXPECT_EQ(at.file, "END") << at.line << "\n" << Window(k)->SynEdit1->Text();
    EXPECT_EQ(Window(k)->DCMemo1->HighlightedLine(), -1);
    EXPECT_EQ(Window(k)->SynEdit1->Text().rfind(note, 0), 0u) << Window(k)->SynEdit1->Text();
    EXPECT_TRUE(ErrorCodes().empty());
    Window(k)->ScriptModified = false;
}

// The note under a mark follows the keys typed into the script while the
// debugger waits, once they are in: a marked blank line typed into becomes
// a line the debugger does not have, and Ctrl+Z, which makes it blank
// again, takes the note away; marks on lines only moved by the keys (a
// line typed above them) keep no note, and F9 stops at them.
TEST_F(DebugTest, TheNoteUnderAMarkFollowsTheKeysTypedWhileTheDebuggerWaits) {
    const int k = Open("keys.pl",
                       "my $t = 0;\n"   // 2
                       "my $u = 1;\n"   // 3
                       "\n"   // 4 marked, typed into
                       "my $w = 3;\n"   // 5 marked, moved down
                       "print \"$t $u $w\\n\";\n");   // 6
    ASSERT_EQ(k, 0);
    F6At(k, 4);
    F6At(k, 5);
    Press(k, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(k, "").line, 3);
    TMemoSource* source = Window(k)->MemoSource1;
    QWidget* view = FocusedEditor(k);
    ASSERT_NE(view, nullptr);
    auto notedLines = [&] {
        Pump();
        return source->LinesWithNote();
    };

    // A statement typed into the blank line, key by key.
    Window(k)->DCMemo1->SetCaret(3, 0);
    QTest::keyClicks(view, "$u++;");
    ASSERT_EQ(source->Lines(3), "$u++;");
    EXPECT_TRUE(WaitUntil([&] { return notedLines() == std::vector<int>{3}; })) << notedLines().size();
    EXPECT_NE(source->LineNote(3).find("new since the debugger started"), std::string::npos) << source->LineNote(3);

    // Ctrl+Z until the line is blank again: no note is left.
    for (int i = 0; i < 20 && !source->Lines(3).empty(); ++i) {
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Pump();
    }
    ASSERT_EQ(source->Lines(3), "");
    EXPECT_TRUE(WaitUntil([&] { return notedLines().empty(); }));

    // A line typed above the marks (Enter at the end of line 3, then the
    // statement) moves them to lines 5 and 6; they keep their place in the
    // debugger's copy (lines 4 and 5), and F9 stops at 5 (perl has no
    // breakpoint on a blank line).
    Window(k)->DCMemo1->SetCaret(2, 10);
    TypeIntoScript(k, "\nmy $y = 8;");
    ASSERT_EQ(source->Lines(5), "my $w = 3;");
    EXPECT_EQ(Marks(k), (std::vector<int>{5, 6}));
    EXPECT_TRUE(WaitUntil([&] { return !RunSlot(k).MarkNotesPending; }));
    EXPECT_TRUE(notedLines().empty());
    const std::string before = Window(k)->SynEdit1->Text();
    Press(k, Qt::Key_F9);
    EXPECT_EQ(NextAnswer(k, before), (Position{TempCopyPath(k), 5}));
    EXPECT_TRUE(ErrorCodes().empty());
    Window(k)->ScriptModified = false;
}

// While the debugger waits, the script is edited in the ways that used to
// lose the lines perl knows: a Replace All whose matches are close together,
// a line typed in front of a line (Home, text, Enter) and a marked line
// deleted and brought back by Ctrl+Z. Each mark is still given at its line
// of the copy, the mark comes back with its line, the new line's mark is
// said to be new, and F9 stops where perl -d stops with the same breakpoints.
TEST_F(DebugTest, MarksHoldTheirPerlLinesThroughReplaceAllATypedLineAndAnUndoneDeletion) {
    const int k = Open("hold.pl",
                       "my $t = 0;\n"   // 2
                       "for my $i (1 .. 3) {\n"   // 3
                       "  $t += $i;\n"   // 4
                       "}\n"   // 5
                       "my $u = $t * 2;\n"   // 6 marked
                       "print \"$u\\n\";\n"   // 7
                       "$u++;\n"   // 8 marked, deleted and brought back
                       "print \"end $u\\n\";\n"   // 9
                       "$u--;\n");   // 10 marked after the edits
    ASSERT_EQ(k, 0);
    F6At(k, 6);
    F6At(k, 8);
    Press(k, Qt::Key_F8);
    const Position first = NextAnswer(k, "");
    TMemoSource* source = Window(k)->MemoSource1;

    // Replace All "$u" by "$uu" (lines 6 to 10, the handler of the Replace dialog's "Replace All").
    TSearchOptions& o = SearchOptions();
    o = TSearchOptions();
    o.TextToFind = "$u";
    o.ReplaceWith = "$uu";
    o.CaseSensitive = true;
    o.Origin = soEntireScope;
    o.PromptOnReplace = false;
    o.ReplaceAll = true;
    source->Replace();
    ASSERT_EQ(source->Lines(7), "$uu++;");
    // Home, a statement, Enter in front of line 7.
    Window(k)->DCMemo1->SetCaret(6, 3);
    Press(k, Qt::Key_Home);
    TypeIntoScript(k, "my $z = 1;\n");
    ASSERT_EQ(source->Lines(6), "my $z = 1;");
    ASSERT_EQ(source->Lines(8), "$uu++;");
    // The marked line (now 9) deleted with the Delete key and brought back by Ctrl+Z.
    QWidget* view = FocusedEditor(k);
    ASSERT_NE(view, nullptr);
    Window(k)->DCMemo1->SetSelection(8, 0, 9, 0);
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(source->Lines(8), "print \"end $uu\\n\";");
    EXPECT_EQ(Marks(k), (std::vector<int>{6}));
    // The menus learn of the change once the toolkit has run its queue, as
    // between a user's two keys.
    Pump();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(source->Lines(8), "$uu++;");
    EXPECT_EQ(Marks(k), (std::vector<int>{6, 9}));
    // Marks on the new line and on the copy's line 10 (now 11).
    F6At(k, 7);
    F6At(k, 11);
    EXPECT_EQ(Marks(k), (std::vector<int>{6, 7, 9, 11}));
    EXPECT_EQ(source->LinesWithNote(), std::vector<int>{6});
    EXPECT_NE(source->LineNote(6).find("new since the debugger started"), std::string::npos);

    std::vector<Position> shown;
    for (int i = 0; i < 4; ++i) {
        Press(k, Qt::Key_F9);
        shown.push_back(NextAnswer(k, Window(k)->SynEdit1->Text()));
        EXPECT_EQ(Window(k)->SynEdit1->Text().rfind("[The debugger does not have the breakpoint on line 7:", 0), 0u)
            << Window(k)->SynEdit1->Text();
        if (shown.back().file == "END") break;
    }
    const std::string copy = TempCopyPath(k);
    const std::vector<Position> perl =
        PerlAnswersTo(copy, {"b " + copy + ":6", "b " + copy + ":8", "n", "b " + copy + ":10", "c", "c", "c", "c"});
    ASSERT_EQ(perl.size(), 8u);
    EXPECT_EQ(first, perl[2]);
    EXPECT_EQ(shown, (std::vector<Position>{perl[4], perl[5], perl[6], perl[7]}));
    EXPECT_EQ(shown, (std::vector<Position>{{copy, 6}, {copy, 8}, {copy, 10}, {"END", 0}}));

    // The next start runs the script as it stands: every mark is given, the
    // new line's too, and nothing is noted any more.
    const std::string before = Window(k)->SynEdit1->Text();
    Press(k, Qt::Key_F9);
    EXPECT_EQ(NextAnswer(k, before), (Position{copy, 6}));
    Press(k, Qt::Key_F9);
    EXPECT_EQ(NextAnswer(k, Window(k)->SynEdit1->Text()), (Position{copy, 7}));
    EXPECT_EQ(RunSlot(k).DebugLine, 7);
    EXPECT_TRUE(source->LinesWithNote().empty());
    EXPECT_EQ(Window(k)->SynEdit1->Text().find("[The debugger"), std::string::npos);
    EXPECT_NE(vt::ReadFile(copy).find("my $uu = $t * 2;\nmy $z = 1;\nprint \"$uu\\n\";\n$uu++;\n"), std::string::npos);
    EXPECT_TRUE(ErrorCodes().empty());
    Window(k)->ScriptModified = false;
}

// Marks set or cleared while the debugger waits reach perl before a command
// typed into the input line lets it go on (c, n, s, r, "c N"), and the
// breakpoint commands typed there ("b N", "B N", "B *") change the window's
// marks as they change perl's: at every point the window shows what perl
// has. Each answer names where perl -d stops given the same commands.
TEST_F(DebugTest, MarksAndTypedBreakpointCommandsReachPerlBeforeATypedCommandGoesOn) {
    const std::string loop =
        "my $t = 0;\n"   // 2
        "for my $i (1 .. 3) {\n"   // 3
        "  $t += $i;\n"   // 4
        "}\n"   // 5
        "my $u = $t * 2;\n"   // 6
        "print \"$u\\n\";\n"   // 7
        "$u++;\n";   // 8
    const std::string subs =
        "sub f {\n"   // 2
        "  my $v = shift;\n"   // 3
        "  return $v * 2;\n"   // 4
        "}\n"   // 5
        "my $a = f(1);\n"   // 6
        "my $b = f(2);\n"   // 7
        "my $c = f(3);\n"   // 8
        "print \"$a $b $c\\n\";\n";   // 9
    const std::string twice =
        "TOP: $n++;\n"   // 2
        "goto TOP if $n < 3;\n"   // 3
        "print \"$n\\n\";\n";   // 4
    // Menu: "Clear all Breakpoints"; Held: a line ending in a backslash typed
    // (nothing is sent); Ends: the line that ends a continued breakpoint
    // command typed; DropFirstLine: the editor's first line deleted by keys.
    enum How { Key, F6, Gutter, Menu, Typed, Held, Ends, DropFirstLine };
    struct Act {
        How how;
        int value;   // the key or the editor line
        std::string text;   // typed into the input line
        std::vector<int> marks;   // the window's marks after a typed breakpoint command
    };
    struct Case {
        const char* name;
        std::string body;
        std::vector<Act> acts;
        std::vector<std::string> perl;   // as in MarksSetBeforeAStartOrWhileWaiting...
    };
    const Case cases[] = {
        {"marks set and cleared a moment before c typed",
         loop,
         {{Key, Qt::Key_F8}, {F6, 4}, {Typed, 0, "c"}, {F6, 4}, {Gutter, 7}, {Typed, 0, "c"}, {Typed, 0, "c"}},
         {"n", "b @:4", "c", "f @", "B 4", "b 7", "c", "c"}},
        {"a mark in a sub before n, r, c N and s typed",
         subs,
         {{Key, Qt::Key_F8},
          {F6, 4},
          {Typed, 0, "n"},
          {Typed, 0, "r"},
          {F6, 4},
          {F6, 3},
          {Typed, 0, "c 9"},
          {Typed, 0, "s"},
          {Typed, 0, "c"},
          {Typed, 0, "c"}},
         {"n", "b @:4", "n", "r", "f @", "B 4", "b 3", "c 9", "s", "c", "c"}},
        {"b N, B N and B * typed show in the window's marks",
         loop,
         {{Key, Qt::Key_F8},
          {Typed, 0, "b 6", {6}},
          {F6, 4},
          {Typed, 0, "B 4", {6}},
          {Typed, 0, "c"},
          {Typed, 0, "B *", {}},
          {F6, 7},
          {Typed, 0, "c"},
          {Typed, 0, "c"}},
         {"n", "b 6", "b @:4", "B 4", "c", "B *", "b @:7", "c", "c"}},
        {"marks cleared by the menu before c typed",
         loop,
         {{Key, Qt::Key_F8}, {F6, 4}, {Typed, 0, "n"}, {F6, 7}, {Menu}, {Typed, 0, "c"}},
         {"n", "b @:4", "n", "f @", "B 4", "c"}},
        {"a mark cleared by B N typed and set again holds",
         loop,
         {{Key, Qt::Key_F8},
          {F6, 4},
          {Typed, 0, "B 4", {}},
          {F6, 4},
          {Typed, 0, "c"},
          {Typed, 0, "B 4", {}},
          {Typed, 0, "c"}},
         {"n", "b @:4", "B 4", "b @:4", "c", "B 4", "c"}},
        {"a continued b with its condition shows its mark; B . takes nothing",
         loop,
         {{Key, Qt::Key_F8},
          {Held, 0, "b 4 \\"},
          {Ends, 0, "$i > 1", {4}},
          {Typed, 0, "c"},
          {Typed, 0, "B .", {4}},
          {Typed, 0, "c"},
          {Typed, 0, "c"}},
         {"n", "b 4 $i > 1", "c", "B .", "c", "c"}},
        {"b 2 typed after the first line was deleted is kept",
         twice,
         {{Key, Qt::Key_F8},
          {DropFirstLine},
          {Typed, 0, "b 2", {1}},
          {Typed, 0, "c"},
          {Typed, 0, "c"},
          {Typed, 0, "c"}},
         {"n", "b 2", "c", "c", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = Open("typed.pl", c.body);
        ASSERT_EQ(k, 0);
        std::vector<Position> shown;
        for (const Act& a : c.acts) {
            if (a.how == F6) {
                F6At(k, a.value);
                continue;
            }
            if (a.how == Gutter) {
                Window(k)->DCMemo1->SetCaret(a.value - 1, 0);
                ClickGutter(k, a.value);
                continue;
            }
            if (a.how == Menu) {
                MF_Start->ClearallBreakpoint1->Click();
                EXPECT_TRUE(Marks(k).empty());
                continue;
            }
            if (a.how == DropFirstLine) {
                Window(k)->DCMemo1->SetCaret(0, 0);
                QWidget* view = FocusedEditor(k);
                ASSERT_NE(view, nullptr);
                QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
                QTest::keyClick(view, Qt::Key_Delete);
                ASSERT_EQ(Window(k)->MemoSource1->Lines(0), c.body.substr(0, c.body.find('\n')));
                continue;
            }
            const std::string before = Window(k)->SynEdit1->Text();
            if (a.how == Key) Press(k, static_cast<Qt::Key>(a.value));
            else TypeIntoInputLine(k, a.text);
            if (a.how == Held) {
                EXPECT_EQ(Window(k)->SynEdit1->Text(), before) << "a continued line is held back";
                continue;
            }
            if (a.how == Ends || (a.how == Typed && (a.text[0] == 'b' || a.text[0] == 'B'))) {
                WaitForPrompt(k, before);
                EXPECT_EQ(Marks(k), a.marks) << a.text;
                continue;
            }
            shown.push_back(NextAnswer(k, before));
        }
        ExpectPerlShowsTheSame(k, c.perl, shown);
    }
}

// The pager pane shows the answers to the user's commands alone: nothing of
// the commands the program types itself (the breakpoints it gives, the loop
// that parks a debugger while another window's has the console), also when
// a debugger whose program has ended gives up the console.
TEST_F(DebugTest, ThePagerShowsNothingOfTheProgramsOwnCommands) {
    const std::string body =
        "my $a = 1;\nmy $b = 2;\nmy $c = 3;\nfor my $i (1 .. 2) {\n  $c += $i;\n}\nprint \"$c\\n\";\n$c++;\n$c--;\n";
    // Whether a pane text is one whole answer of a step or a continue, or the
    // program's end, as perl writes it.
    auto isAnswer = [](const std::string& pane) {
        static const std::regex whole(
            R"(^(main::\(\S+:\d+\):(\t|\n\d+:\t)[^\n]*\n|Debugged program terminated\.[\s\S]*)  DB<\d+> $)");
        return std::regex_match(pane, whole);
    };
    const int a = Open("a.pl", body);
    F6At(a, 6);
    F6At(a, 8);
    Press(a, Qt::Key_F9);   // to the first mark
    EXPECT_EQ(NextAnswer(a, "").line, 6);

    // The mark cleared, then F9: the pane goes from one answer to the next.
    F6At(a, 6);
    std::string before = Window(a)->SynEdit1->Text();
    Press(a, Qt::Key_F9);
    std::vector<std::string> seen = PaneTextsUntil(a, [&] {
        const std::string pane = Window(a)->SynEdit1->Text();
        return pane != before && isAnswer(pane);
    });
    for (const std::string& pane : seen) EXPECT_TRUE(isAnswer(pane)) << pane;
    EXPECT_NE(seen.back().find(":8):"), std::string::npos) << seen.back();

    // A second window's debugger takes the console: a's is parked, and its
    // pane keeps its last answer.
    const std::string aLast = Window(a)->SynEdit1->Text();
    const int b = Open("b.pl", body);
    ASSERT_EQ(b, 1);
    Press(b, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(b, "").line, 3);
    EXPECT_TRUE(WaitUntil([&] { return HoldsFile(a, ScratchFolder + "dbvostrane.dat"); })) << Pager(a);
    EXPECT_TRUE(RunSlot(b).ConsoleOwner);
    MF_Start->Timer2Timer(nullptr);   // what a's debugger wrote as it was parked is read
    EXPECT_EQ(Window(a)->SynEdit1->Text(), aLast);

    // Back to a: its step's answer follows its last one, and b's pane keeps
    // its own as b is parked in turn.
    const std::string bLast = Window(b)->SynEdit1->Text();
    SetCurrentWindow(a);
    before = Window(a)->SynEdit1->Text();
    Press(a, Qt::Key_F8);
    seen = PaneTextsUntil(a, [&] {
        const std::string pane = Window(a)->SynEdit1->Text();
        return pane != before && isAnswer(pane);
    });
    for (const std::string& pane : seen) EXPECT_TRUE(isAnswer(pane)) << pane;
    EXPECT_EQ(PanePositions(seen.back()), (std::vector<Position>{{TempCopyPath(a), 9}}));
    EXPECT_TRUE(WaitUntil([&] { return HoldsFile(b, ScratchFolder + "dbvostrane.dat"); })) << Pager(b);
    MF_Start->Timer2Timer(nullptr);
    EXPECT_EQ(Window(b)->SynEdit1->Text(), bLast);

    // a's program ends; b takes the console again: a's pane keeps the end.
    before = Window(a)->SynEdit1->Text();
    Press(a, Qt::Key_F9);
    EXPECT_EQ(NextAnswer(a, before).file, "END");
    const std::string aEnd = Window(a)->SynEdit1->Text();
    const size_t aEndSize = Pager(a).size();
    SetCurrentWindow(b);
    before = Window(b)->SynEdit1->Text();
    Press(b, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(b, before).line, 4);
    // Whatever a's ended debugger was given has had the time of b's step.
    MF_Start->Timer2Timer(nullptr);
    EXPECT_EQ(Window(a)->SynEdit1->Text(), aEnd);
    const std::string afterEnd = Pager(a).substr(aEndSize);
    EXPECT_EQ(afterEnd.find(" line "), std::string::npos) << afterEnd;   // no warning of perl's

    // a's next step starts its script afresh; b goes on where it stood.
    SetCurrentWindow(a);
    Press(a, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(a, aEnd).line, 3);
    SetCurrentWindow(b);
    before = Window(b)->SynEdit1->Text();
    Press(b, Qt::Key_F8);
    EXPECT_EQ(NextAnswer(b, before).line, 5);
    EXPECT_TRUE(isAnswer(Window(b)->SynEdit1->Text())) << Window(b)->SynEdit1->Text();
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
