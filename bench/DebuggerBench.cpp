// The debugger as a user waits for it, beside perl's own debugger driven
// through a terminal on the same script. The whole program runs (main bar, a
// script window shown, the real perl -d); each command is the handler of its
// key (F8 Step Over, F4 Stop), and a probe timer (1 ms) sees when the window
// shows the answer. Figures, medians over the runs (and the largest):
//   hold          how long the key holds the window: from the key until the
//                 event loop serves the next event;
//   key to mark   from the key until the window shows the answer (pager
//                 pane loaded, the new line marked in the same pass);
//   answer to mark from perl's answer (the last write into the pager file)
//                 until the mark (bound 100 ms);
// and for the peer, perl -d in a terminal of its own:
//   start         from the start of perl -d to the answer of its first "n";
//   step          from a typed "n" to the next prompt;
//   stop          from the kill to the process reaped.
// Then the same window again with the program loaded as a user's often is
// (the browser engine started, a 10 MB script open in another window):
//   loaded start  how long F8 with nothing running holds the window;
//   loaded run    how long F9 (a plain run) holds the window.
// Starting a child is most of both; it must not grow with the program's size.
// Then with the 10 MB script itself as the current window:
//   large run, large step, large debug
//                 how long F9, F8 and F5 hold the window (the copy of the
//                 script perl runs is written while the window goes on);
//   copy on the window's thread
//                 the peer: the copy built line by line, joined and written
//                 on the window's thread, as the start did before.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_debugger [--runs N] [--steps S]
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
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

#include "BenchProgram.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/Startup.h"
#include "platform/win/StartGate.h"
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
    std::vector<double> startHold, startToMark, stepHold, stepToMark, answerToMark, stopHold;
    std::vector<double> peerStart, peerStep, peerStop;
    std::vector<double> loadedStartHold, loadedRunHold;
    std::vector<double> largeRunHold, largeStepHold, largeDebugHold, largeCopyPeer;
};

// Runs the event loop until the condition holds (or 30 s pass); the time it
// first held, from the probe's 1 ms checks.
double WaitFor(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    return Now();
}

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
    // F8 with nothing running: the debugger starts and takes its first step.
    double t0 = Now();
    f.startHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
    double marked = WaitFor([k] { return Shows(k, 1); });
    f.startToMark.push_back(marked - t0);
    for (int i = 0; i < steps; ++i) {
        t0 = Now();
        f.stepHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
        marked = WaitFor([k, i] { return Shows(k, i + 2); });
        f.stepToMark.push_back(marked - t0);
        f.answerToMark.push_back(marked - PagerWrittenAt(k));
    }
    f.stopHold.push_back(Hold([] { MF_Start->ToolButton21Click(nullptr); }));
    WaitFor([k] { return ProcessExitCode(k) != STILL_ACTIVE; });
}

// With the program loaded: F8 with nothing running (then Stop), and F9 (a
// plain run, until it has ended); how long each key holds the window.
void RunLoaded(int k, Figures& f) {
    f.loadedStartHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
    WaitFor([k] { return Shows(k, 1); });
    MF_Start->ToolButton21Click(nullptr);
    WaitFor([k] { return ProcessExitCode(k) != STILL_ACTIVE && RunSlot(k).RunState == rsIdle; });
    f.loadedRunHold.push_back(Hold([] { MF_Start->ToolButton17Click(nullptr); }));
    WaitFor([k] { return ProcessExitCode(k) != STILL_ACTIVE && RunSlot(k).RunState == rsIdle; });
}

// With the 10 MB script as the current window: F9 (until the run has
// ended), F8 (until its answer shows) and F5 (until perl runs), each start
// then stopped; how long each key holds the window.
void RunLarge(int k, Figures& f) {
    auto idle = [k] { return ProcessExitCode(k) != STILL_ACTIVE && RunSlot(k).RunState == rsIdle; };
    f.largeRunHold.push_back(Hold([] { MF_Start->ToolButton17Click(nullptr); }));
    WaitFor(idle);
    f.largeStepHold.push_back(Hold([] { MF_Start->ToolButton20Click(nullptr); }));
    WaitFor([k] { return Shows(k, 1); });
    MF_Start->ToolButton21Click(nullptr);
    WaitFor(idle);
    f.largeDebugHold.push_back(Hold([] { MF_Start->ToolButton18Click(nullptr); }));
    Platform::FinishWritesBehind();
    MF_Start->ToolButton21Click(nullptr);
    WaitFor(idle);
    // The peer: the copy made and written as the start made it before.
    f.largeCopyPeer.push_back(Hold([k] {
        TMemoSource* source = ScriptWindow(k)->MemoSource1;
        TStringList lines;
        lines.SetLineBreak("\n");
        lines.Add(RedirectLine(k, false));
        for (int i = 1; i < source->LineCount(); ++i) lines.Add(source->Lines(i));
        lines.SaveToScratchFile(ScratchFolder + "peer-copy.cgi");
    }));
}

// The program as a user's often is: the browser engine started (a page shown
// in the window's browser) and a 10 MB script open in another window.
bool LoadProgram(TMF_CodSlot* W, const std::string& root, int& bigSlot) {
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
    std::string big = "#!/usr/bin/perl\n";
    const std::string line = "my $value = join ',', map { $_ * 2 } grep { $_ % 3 } 1 .. 40;   # a line\n";
    while (big.size() < 10u << 20) big += line;
    const int current = CurrentSlot();
    if (!NewScriptWindow("big.pl", big)) return false;
    bigSlot = CurrentSlot();
    QApplication::processEvents();
    SetCurrentWindow(current);
    QApplication::processEvents();
    return CurrentSlot() == current;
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
        if (::poll(&p, 1, 30000) <= 0) return false;
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got <= 0) return false;
        seen.append(buf, static_cast<size_t>(got));
    }
    return true;
}

void RunPeer(const std::string& script, int steps, Figures& f) {
    const double t0 = Now();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return;
    if (pid == 0) {
        termios t{};
        tcgetattr(0, &t);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(0, TCSANOW, &t);
        setenv("PERLDB_OPTS", "ReadLine=0 ornaments=0", 1);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 1);
        execl("/usr/bin/perl", "perl", "-d", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first command is typed at once, as the program types its step.
    std::string seen;
    if (::write(master, "n\n", 2) != 2 || !ReadPrompt(master, 2, seen)) {
        std::fprintf(stderr, "perl -d gave no second prompt:\n%s\n", seen.c_str());
        return;
    }
    f.peerStart.push_back(Now() - t0);
    for (int i = 0; i < steps; ++i) {
        const double s0 = Now();
        if (::write(master, "n\n", 2) != 2 || !ReadPrompt(master, i + 3, seen)) return;
        f.peerStep.push_back(Now() - s0);
    }
    const double k0 = Now();
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    f.peerStop.push_back(Now() - k0);
    ::close(master);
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
    int runs = 5, steps = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--steps")) steps = std::max(1, std::atoi(argv[i + 1]));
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
    for (int i = 0; i < runs; ++i) {
        RunProgram(k, steps, f);
        RunPeer(script, steps, f);
    }

    int big = -1;
    if (!LoadProgram(W, folders.root, big)) return 1;
    for (int i = 0; i < runs; ++i) RunLoaded(k, f);
    SetCurrentWindow(big);
    QApplication::processEvents();
    for (int i = 0; i < runs; ++i) RunLarge(big, f);

    std::printf("The debugger, %d runs of a start, %d steps (Step Over) and Stop, beside perl -d in a terminal\n", runs,
                steps);
    Row("start: key holds", f.startHold, {});
    Row("start: key to mark", f.startToMark, f.peerStart);
    Row("step: key holds", f.stepHold, {});
    Row("step: key to mark", f.stepToMark, f.peerStep);
    Row("step: answer to mark", f.answerToMark, {});
    std::printf("%-24s bound %.0f ms, ratio %.2f\n", "", kAnswerBoundMs, Max(f.answerToMark) / kAnswerBoundMs);
    Row("stop: key holds", f.stopHold, f.peerStop);
    std::printf("With the browser engine started and a 10 MB script open in another window:\n");
    Row("loaded start: F8 holds", f.loadedStartHold, {});
    Row("loaded run: F9 holds", f.loadedRunHold, {});
    std::printf("With the 10 MB script as the current window:\n");
    Row("large run: F9 holds", f.largeRunHold, {});
    Row("large step: F8 holds", f.largeStepHold, {});
    Row("large debug: F5 holds", f.largeDebugHold, {});
    Row("copy on window's thread", f.largeCopyPeer, {});
    if (boxes) std::printf("%d message boxes were shown (see above)\n", boxes);

    W->Close();
    bench::EndProgram();
    return 0;
}
