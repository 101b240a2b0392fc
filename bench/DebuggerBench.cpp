// The debugger as a user waits for it, beside perl's own debugger driven
// through a terminal on the same script. The whole program runs (main bar, a
// script window shown, the real perl -d); each command is the handler of its
// key (F8 Step Over, F9 Run/Continue, F6 Toggle Breakpoint, F4 Stop), and a
// probe timer (1 ms) sees when the window shows the answer. Under an X
// server (bench/debugger-desktop) the probe startup_probe, a process of its
// own, asks the script window again and again whether it answers
// (_NET_WM_PING, which the toolkit answers from the program's event loop):
// the longest wait for an answer from just before the key until after the
// answer is how long the window held, as a user sees it. Figures, medians
// over the runs (and the largest):
//   hold (ping)   the longest wait for a ping's answer from the key on until
//                 the answer is shown (needs an X server);
//   key holds     how long the key's handler holds the window: from the key
//                 until the event loop serves the next event;
//   key to mark   from the key until the window shows the answer (pager
//                 pane loaded, the new line marked in the same pass);
//   answer to mark from perl's answer (the last write into the pager file)
//                 until the mark (bound 100 ms);
//   hold (loop)   the longest gap of the program's own event loop from the
//                 key until the answer is shown: a probe timer fires every
//                 millisecond, and the key's handler runs from the loop as a
//                 key press runs it (measured offscreen too);
// and for the peer, perl -d in a terminal of its own:
//   start         from the start of perl -d to the answer of its first "n";
//   step          from a typed "n" to the next prompt;
//   continue      from a typed "b LINE" and "c" to the prompt at LINE;
//   stop          from the kill to the process reaped.
// First a short loop of statements; then, with the browser engine started,
// a 10 MB and a 50 MB script, each debugged in its own window: F8 starts the
// debugger and takes the first step, three more F8, F6 marks a line near the
// end and F9 runs to it, F4 stops; then F9 runs the script plainly (a key
// typed into the script at once, `key typed after`: how long it waits) and
// F12 checks its syntax. None of these may hold the window longer for the large
// script than for a small one: perl loads the script while the window goes on.
//
//   bench/debugger-desktop [BUILD_DIR] [--runs N] [--steps S] [--big-runs B] [--sizes 10,50] [--varied]  (with pings)
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_debugger [--runs N] [--steps S] [--big-runs B] [--sizes 10,50] [--varied]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEngineView>

#include "BenchProgram.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

namespace {

using bench::ExeDir;
using bench::PrivateFolders;
constexpr double kAnswerBoundMs = 100;

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A loop of short statements: every "n" stops on the next line.
const char* kBody =
    "my $t = 0;\n"
    "for my $i (1 .. 1000) {\n"
    "  $t += $i;\n"
    "  $t -= 1;\n"
    "}\n"
    "print \"$t\\n\";\n";

struct Figures {
    std::vector<double> startHold, startPing, startGap, startToMark, stepHold, stepPing, stepGap, stepToMark,
        answerToMark, stopHold, stopPing, stopGap;
    std::vector<double> peerStart, peerStep, peerStop;
};

// A large script in its own window.
struct BigFigures {
    std::vector<double> startPing, startGap, startToMark, stepPing, stepGap, stepToMark, continuePing, continueGap,
        continueToMark, typedPing, typedGap, stopPing, stopGap, runPing, runGap, runTyped, checkPing, checkGap;
    std::vector<double> peerStart, peerStep, peerContinue;
};

double WaitFor(const std::function<bool()>& done);

// The bench starts its helpers by posix_spawn, as the program starts its
// own: a fork of the bench (engines, windows and the scripts' text) would
// leave every page of it write-protected until its next write, and the
// moments measured after it would pay a fault for each page they touch.
struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&Actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&Actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t Actions;
};
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, SpawnActions& actions, short flags,
            const std::vector<std::string>& extraEnvironment) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_addclosefrom_np(&actions.Actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions.Actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(error));
        return -1;
    }
    return pid;
}

// Asks a window of the program from outside whether it answers: the probe
// (startup_probe --attach, beside this bench) pings the window with the
// title from a process of its own, one ping at a time (_NET_WM_PING, which
// the toolkit answers from the program's event loop), and once it has its
// first answer touches a file and goes on for a span; its hold_ms is the
// longest wait for an answer in that span.
class Pinger {
public:
    // False without an X server or the probe.
    bool Start(const std::string& folder) {
        probe_ = ExeDir() + "/startup_probe";
        out_ = folder + "/ping.out";
        ready_ = folder + "/ping.ready";
        return QGuiApplication::platformName() == "xcb" && ::access(probe_.c_str(), X_OK) == 0;
    }
    void Title(const std::string& title) { title_ = title; }
    // Pings for `ms` from the first answer on; returns once they are answered.
    void Begin(int ms) {
        std::remove(ready_.c_str());
        std::remove(out_.c_str());
        const std::string span = std::to_string(ms);
        SpawnActions actions;
        posix_spawn_file_actions_addopen(&actions.Actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_ = Spawn(probe_,
                     {"startup_probe", "--attach", "--title", title_, "--ping", span, "--timeout", "60000", "--",
                      "touch", ready_},
                     actions, 0, {});
        if (pid_ <= 0) return;
        WaitFor([this] { return ::access(ready_.c_str(), F_OK) == 0; });
    }
    // The longest wait for an answer, once the probe has ended (-1: none).
    double End() {
        if (pid_ <= 0) return -1;
        int status = 0;
        WaitFor([this, &status] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        pid_ = 0;
        std::ifstream in(out_);
        std::string word;
        while (in >> word)
            if (word.rfind("hold_ms=", 0) == 0) return std::atof(word.c_str() + 8);
        return -1;
    }

private:
    std::string probe_, out_, ready_, title_;
    pid_t pid_ = 0;
};

Pinger* ping = nullptr;   // the script window's, when there is an X server

void BeginPing(int ms) {
    if (ping) ping->Begin(ms);
}
void EndPing(std::vector<double>& into) {
    if (ping) into.push_back(ping->End());
}

// Runs the event loop until the condition holds (or two minutes pass); the
// time it first held, from the probe's 1 ms checks.
double WaitFor(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    return Now();
}

// The longest gap of the program's event loop while a command runs: a timer
// fires every millisecond; the key's handler runs from the loop (as a key
// press runs it), so that its own time counts as a gap too.
class LoopGap {
public:
    LoopGap() {
        probe_.setTimerType(Qt::PreciseTimer);
        probe_.setInterval(1);
        QObject::connect(&probe_, &QTimer::timeout, [this] {
            const double now = Now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    // The key's handler from the loop; the loop runs until `done` holds. The
    // time `done` first held.
    double Key(const std::function<void()>& handler, const std::function<bool()>& done) {
        longest_ = 0;
        last_ = Now();
        probe_.start();
        bool ran = false;
        QTimer::singleShot(0, [&ran, &handler] {
            handler();
            ran = true;
        });
        const double at = WaitFor([&ran, &done] { return ran && done(); });
        longest_ = std::max(longest_, at - last_);   // the gap the answer came in
        probe_.stop();
        return at;
    }
    double Longest() const { return longest_; }

private:
    QTimer probe_;
    double last_ = 0, longest_ = 0;
};

// Calls the handler as the key does; how long until the loop serves the
// next event.
double Hold(const std::function<void()>& handler) {
    const double t0 = Now();
    handler();
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    while (!served) QApplication::processEvents(QEventLoop::AllEvents, 1);
    return Now() - t0;
}

double PagerWrittenAt(int k) {
    struct stat st {};
    if (::stat(PagerFilePath(k).c_str(), &st) != 0) return 0;
    return st.st_mtim.tv_sec * 1000.0 + st.st_mtim.tv_nsec / 1e6;
}

// Whether the window shows the answer of the n-th command: the pager pane
// ends with the prompt that follows it (the line is marked in the same pass).
bool Shows(int k, int n) {
    return ScriptWindow(k)->SynEdit1->Text().find("DB<" + std::to_string(n + 1) + "> ") != std::string::npos;
}

void RunProgram(int k, int steps, Figures& f) {
    LoopGap gap;
    double t0 = 0;
    // F8 with nothing running: the debugger starts and takes its first step.
    BeginPing(1500);
    double marked = gap.Key(
        [&] {
            t0 = Now();
            f.startHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
        },
        [k] { return Shows(k, 1); });
    f.startToMark.push_back(marked - t0);
    f.startGap.push_back(gap.Longest());
    EndPing(f.startPing);
    // The steps: the longest hold of any of them, from outside.
    BeginPing(3000);
    double longest = 0;
    for (int i = 0; i < steps; ++i) {
        marked = gap.Key(
            [&] {
                t0 = Now();
                f.stepHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
            },
            [k, i] { return Shows(k, i + 2); });
        f.stepToMark.push_back(marked - t0);
        f.answerToMark.push_back(marked - PagerWrittenAt(k));
        longest = std::max(longest, gap.Longest());
    }
    f.stepGap.push_back(longest);
    EndPing(f.stepPing);
    BeginPing(1000);
    gap.Key([&] { f.stopHold.push_back(Hold([] { MF_Start->ToolButton21Click(nullptr); })); },
            [k] { return ProcessExitCode(k) != STILL_ACTIVE; });
    f.stopGap.push_back(gap.Longest());
    EndPing(f.stopPing);
}

// Lines of the large script: one statement each, so that every "n" stops on
// the next line and "c" runs the lines without a stop. With `varied` the
// lines are five statement kinds in turn (a hash, an array that grows,
// split, join, a branch), on which perl -d's own "c" costs far more than on
// one kind.
constexpr int kBigSteps = 3;
constexpr int kTypedKeys = 12;
std::string BigScript(size_t megabytes, int& lastStatement, bool varied = false) {
    std::string big = "#!/usr/bin/perl\nmy $v = 0;\n";
    if (varied) big += "my (%h, @a, @w, $s, $t);\n";
    const std::string line = "$v = $v + 1;   # a line of the large script, which the debugger steps through\n";
    big.reserve((megabytes << 20) + line.size() * 2);
    int lines = varied ? 3 : 2;
    while (big.size() < megabytes << 20) {
        const std::string i = std::to_string(lines);
        // The first lines, which the steps go through, are of the plain
        // kind: a step over a branch's line stops in its block on that line.
        switch (varied && lines > kBigSteps + 4 ? lines % 5 : -1) {
            case 0:
                big += "$h{k" + i + "} = " + i + "; $s += $h{k" + i + "};\n";
                break;
            case 1:
                big += "push @a, " + i + " if @a < 1000; $s += scalar(@a);\n";
                break;
            case 2:
                big += "@w = split /,/, 'a,b,c," + i + "'; $s += @w;\n";
                break;
            case 3:
                big += "$t = join '-', 'x', " + i + ", $s; $s -= length $t;\n";
                break;
            case 4:
                big += "if ($s > " + i + ") { $s -= 1 } else { $s += 2 }\n";
                break;
            default:
                big += line;
        }
        ++lines;
    }
    big += "print \"$v\\n\";\n";
    lastStatement = lines;
    return big;
}

bool Ended(int k) { return ProcessExitCode(k) != STILL_ACTIVE && RunSlot(k).RunState == rsIdle; }

// The large script debugged in its window k: F8 (start and first step),
// further F8, F6 on line `breakLine` and F9 to it, F4; then F9, a plain run,
// and F12, a syntax check.
void RunBig(int k, int breakLine, BigFigures& f) {
    TMF_CodSlot* W = ScriptWindow(k);
    LoopGap gap;
    double t0 = 0;
    auto key = [&t0](void (TMF_Start::*handler)(TObject*)) {
        return [&t0, handler] {
            t0 = Now();
            (MF_Start->*handler)(nullptr);
        };
    };
    BeginPing(8000);
    f.startToMark.push_back(gap.Key(key(&TMF_Start::ToolButton20Click), [k] { return RunSlot(k).DebugLine == 3; }) -
                            t0);
    f.startGap.push_back(gap.Longest());
    EndPing(f.startPing);
    BeginPing(3000);
    double longest = 0;
    for (int i = 0; i < kBigSteps; ++i) {
        f.stepToMark.push_back(
            gap.Key(key(&TMF_Start::ToolButton20Click), [k, i] { return RunSlot(k).DebugLine == 4 + i; }) - t0);
        longest = std::max(longest, gap.Longest());
    }
    f.stepGap.push_back(longest);
    EndPing(f.stepPing);
    // A mark set while the debugger waits holds when F9 continues (the
    // start showed the "Std. Output" page: the user turns to the script).
    W->PageControl1->SetActivePageIndex(1);
    W->DCMemo1->SetCaret(breakLine - 1, 0);
    MF_Start->ToolButton22Click(nullptr);
    BeginPing(8000);
    f.continueToMark.push_back(
        gap.Key(key(&TMF_Start::ToolButton17Click), [k, breakLine] { return RunSlot(k).DebugLine == breakLine; }) - t0);
    f.continueGap.push_back(gap.Longest());
    EndPing(f.continuePing);
    if (RunSlot(k).DebugLine != breakLine)
        std::fprintf(stderr, "F9 did not stop at line %d (marked: %d); the pager pane shows:\n%s\n", breakLine,
                     W->MemoSource1->LineFlags(breakLine - 1) & 1u, W->SynEdit1->Text().c_str());
    // Keys typed into the middle of the script while the debugger waits, each
    // one until the marks' notes are placed again;
    // the first keys after the script was read in, and taken back after.
    W->PageControl1->SetActivePageIndex(1);
    const std::string typedLine = W->MemoSource1->Lines(breakLine / 2);
    BeginPing(3000);
    double longestKey = 0;
    for (int i = 0; i < kTypedKeys; ++i) {
        gap.Key(
            [&] {
                W->DCMemo1->SetCaret(breakLine / 2, 3 + i);
                W->DCMemo1->InsertText("x");
            },
            [k] { return !RunSlot(k).MarkNotesPending; });
        longestKey = std::max(longestKey, gap.Longest());
    }
    f.typedGap.push_back(longestKey);
    EndPing(f.typedPing);
    while (W->MemoSource1->Lines(breakLine / 2) != typedLine && W->MemoSource1->CanUndo()) W->MemoSource1->Undo();
    W->ScriptModified = false;
    W->PageControl1->SetActivePageIndex(1);
    W->DCMemo1->SetCaret(breakLine - 1, 0);
    MF_Start->ToolButton22Click(nullptr);   // the mark goes again
    BeginPing(2000);
    gap.Key(key(&TMF_Start::ToolButton21Click), [k] { return Ended(k); });
    f.stopGap.push_back(gap.Longest());
    EndPing(f.stopPing);
    BeginPing(4000);
    // A key typed into the script right after F9 (and taken back): it waits
    // while the run's copy reads the text in place.
    gap.Key(
        [&] {
            MF_Start->ToolButton17Click(nullptr);
            const double e0 = Now();
            W->DCMemo1->SetCaret(breakLine - 1, 0);   // the line on the screen
            W->DCMemo1->InsertText("#");
            f.runTyped.push_back(Now() - e0);
            W->MemoSource1->Undo();
            W->ScriptModified = false;
        },
        [k] { return Ended(k); });
    f.runGap.push_back(gap.Longest());
    EndPing(f.runPing);
    BeginPing(4000);
    gap.Key(key(&TMF_Start::SyntaxCheck1Click), [k] { return Ended(k); });
    f.checkGap.push_back(gap.Longest());
    EndPing(f.checkPing);
}

// The browser engine started, as a user's often is (a page shown in the
// window's browser pane).
bool StartBrowser(TMF_CodSlot* W, const std::string& root) {
    const std::string page = root + "/page.html";
    {
        std::ofstream out(page);
        out << "<html><body><h1>Loaded</h1><p>The browser engine runs.</p></body></html>\n";
    }
    auto* view = qobject_cast<QWebEngineView*>(W->CppWebBrowser2->View());
    if (!view) {
        std::fprintf(stderr, "no browser engine\n");
        return false;
    }
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
    W->CppWebBrowser2->Navigate(page);
    WaitFor([&loaded] { return loaded; });
    if (!loaded) std::fprintf(stderr, "warning: the page did not load\n");
    return true;
}

// Reads the terminal until the debugger has shown its n-th prompt (a
// one-letter command such as "n" does not count up the prompt's number).
bool ReadPrompt(int master, int n, std::string& seen) {
    auto prompts = [&seen] {
        int count = 0;
        for (size_t at = seen.find("DB<"); at != std::string::npos; at = seen.find("DB<", at + 1)) ++count;
        return count;
    };
    char buf[4096];
    while (prompts() < n) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 120000) <= 0) return false;
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got <= 0) return false;
        seen.append(buf, static_cast<size_t>(got));
    }
    return true;
}

// perl -d in a terminal of its own on the script: the first "n" typed at once
// (as the program types its step), `steps` more; with breakLine, "b LINE"
// and "c" typed together; then the kill. The times go to the vectors given.
struct PeerTimes {
    std::vector<double>*start, *step, *cont, *stop;
};
void RunPeer(const std::string& script, int steps, int breakLine, const PeerTimes& into) {
    const double t0 = Now();
    // perl -d in a session of its own whose terminal is the pty's, echo off.
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(slave, &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(slave, TCSANOW, &t);
    char terminal[256] = {};
    const bool named = ::ttyname_r(slave, terminal, sizeof terminal) == 0;
    pid_t pid = -1;
    if (named) {
        SpawnActions actions;
        posix_spawn_file_actions_addopen(&actions.Actions, 0, terminal, O_RDWR, 0);
        posix_spawn_file_actions_addopen(&actions.Actions, 1, "/dev/null", O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions.Actions, 0, 2);
        pid = Spawn("/usr/bin/perl", {"perl", "-d", script}, actions, POSIX_SPAWN_SETSID,
                    {"PERLDB_OPTS=ReadLine=0 ornaments=0"});
    }
    ::close(slave);
    if (pid < 0) {
        ::close(master);
        return;
    }
    std::string seen;
    auto end = [&] {
        const double k0 = Now();
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        if (into.stop) into.stop->push_back(Now() - k0);
        ::close(master);
    };
    if (::write(master, "n\n", 2) != 2 || !ReadPrompt(master, 2, seen)) {
        std::fprintf(stderr, "perl -d gave no second prompt:\n%s\n", seen.c_str());
        return end();
    }
    into.start->push_back(Now() - t0);
    int prompts = 2;
    for (int i = 0; i < steps; ++i) {
        const double s0 = Now();
        if (::write(master, "n\n", 2) != 2 || !ReadPrompt(master, ++prompts, seen)) return end();
        into.step->push_back(Now() - s0);
    }
    if (breakLine > 0) {
        const std::string commands = "b " + std::to_string(breakLine) + "\nc\n";
        const double c0 = Now();
        if (::write(master, commands.data(), commands.size()) != static_cast<ssize_t>(commands.size()) ||
            !ReadPrompt(master, prompts + 2, seen))
            return end();
        into.cont->push_back(Now() - c0);
        if (seen.find(":" + std::to_string(breakLine) + "):") == std::string::npos)
            std::fprintf(stderr, "perl -d did not stop at line %d\n", breakLine);
    }
    end();
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

void Row(const char* what, const std::vector<double>& ours, const std::vector<double>& peer) {
    std::printf("%-24s %8.1f ms (max %8.1f)", what, Median(ours), Max(ours));
    if (!peer.empty())
        std::printf("   perl -d %7.1f ms (max %7.1f)   ratio %.2f", Median(peer), Max(peer),
                    Median(peer) > 0 ? Median(ours) / Median(peer) : 0.0);
    std::printf("\n");
}

}   // namespace

int main(int argc, char** argv) {
    int runs = 5, steps = 20, bigRuns = 3;
    std::vector<size_t> sizes{10, 50};
    bool varied = false;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--varied")) varied = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--steps")) steps = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--big-runs")) bigRuns = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--sizes")) {
            sizes.clear();
            std::stringstream list(argv[i + 1]);
            std::string mb;
            while (std::getline(list, mb, ','))
                if (std::atoi(mb.c_str()) > 0) sizes.push_back(static_cast<size_t>(std::atoi(mb.c_str())));
        }
    }
    PrivateFolders folders;
    int boxes = 0;
    bench::StartProgram(argv, &boxes);
    MF_Start->PerlExe = "/usr/bin/perl";

    const std::string script = folders.root + "/loop.pl";
    {
        std::ofstream out(script);
        out << "#!/usr/bin/perl\n" << kBody;
    }
    Figures f;
    if (!NewScriptWindow("loop.pl", std::string("#!/usr/bin/perl\n") + kBody)) return 1;
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    W->SetBounds(W->Left(), W->Top(), 900, 700);
    QApplication::processEvents();
    Pinger pinger;
    if (pinger.Start(folders.root)) ping = &pinger;
    else
        std::fprintf(stderr,
                     "no X server or probe: the holds are not measured by pings (see bench/debugger-desktop)\n");
    pinger.Title("loop.pl");
    for (int i = 0; i < runs; ++i) {
        RunProgram(k, steps, f);
        RunPeer(script, steps, 0, {&f.peerStart, &f.peerStep, nullptr, &f.peerStop});
    }

    std::printf("The debugger, %d runs of a start, %d steps (Step Over) and Stop, beside perl -d in a terminal\n", runs,
                steps);
    Row("start: hold (ping)", f.startPing, {});
    Row("start: hold (loop)", f.startGap, {});
    Row("start: key holds", f.startHold, {});
    Row("start: key to mark", f.startToMark, f.peerStart);
    Row("step: hold (ping)", f.stepPing, {});
    Row("step: hold (loop)", f.stepGap, {});
    Row("step: key holds", f.stepHold, {});
    Row("step: key to mark", f.stepToMark, f.peerStep);
    Row("step: answer to mark", f.answerToMark, {});
    std::printf("%-24s bound %.0f ms, ratio %.2f\n", "", kAnswerBoundMs, Max(f.answerToMark) / kAnswerBoundMs);
    Row("stop: hold (ping)", f.stopPing, {});
    Row("stop: hold (loop)", f.stopGap, {});
    Row("stop: key holds", f.stopHold, f.peerStop);
    std::fflush(stdout);

    if (!StartBrowser(W, folders.root)) return 1;
    for (const size_t mb : sizes) {
        int lastStatement = 0;
        const std::string big = BigScript(mb, lastStatement, varied);
        const std::string name = "big" + std::to_string(mb) + ".pl";
        const std::string bigPath = folders.root + "/" + name;
        {
            std::ofstream out(bigPath);
            out << big;
        }
        if (!NewScriptWindow(name, big)) return 1;
        QApplication::processEvents();
        const int b = CurrentSlot();
        TMF_CodSlot* B = ScriptWindow(b);
        B->SetBounds(B->Left(), B->Top(), 900, 700);
        QApplication::processEvents();
        pinger.Title(name);   // the pings ask the large script's window
        const int breakLine = lastStatement - 1;
        BigFigures g;
        for (int i = 0; i < bigRuns; ++i) {
            RunBig(b, breakLine, g);
            RunPeer(bigPath, kBigSteps, breakLine, {&g.peerStart, &g.peerStep, &g.peerContinue, nullptr});
        }
        std::printf("A %.1f MB script of %d lines in its own window, the browser engine started, %d runs:\n",
                    static_cast<double>(big.size()) / (1 << 20), lastStatement + 1, bigRuns);
        Row("big start: hold (ping)", g.startPing, {});
        Row("big start: hold (loop)", g.startGap, {});
        Row("big start: key to mark", g.startToMark, g.peerStart);
        Row("big step: hold (ping)", g.stepPing, {});
        Row("big step: hold (loop)", g.stepGap, {});
        Row("big step: key to mark", g.stepToMark, g.peerStep);
        Row("big F9: hold (ping)", g.continuePing, {});
        Row("big F9: hold (loop)", g.continueGap, {});
        Row("big F9: key to mark", g.continueToMark, g.peerContinue);
        Row("big keys: hold (ping)", g.typedPing, {});
        Row("big keys: hold (loop)", g.typedGap, {});
        Row("big stop: hold (ping)", g.stopPing, {});
        Row("big stop: hold (loop)", g.stopGap, {});
        Row("big run: hold (ping)", g.runPing, {});
        Row("big run: hold (loop)", g.runGap, {});
        Row("big run: key typed after", g.runTyped, {});
        Row("big check: hold (ping)", g.checkPing, {});
        Row("big check: hold (loop)", g.checkGap, {});
        std::fflush(stdout);
        B->Close();
        QApplication::processEvents();
    }
    if (boxes) std::printf("%d message boxes were shown (see above)\n", boxes);
    ping = nullptr;

    W->Close();
    bench::EndProgram();
    return 0;
}
