// How the interface feels while a script streams output into its window: the
// whole program runs (main bar, a script window shown, Run/Continue with the
// real perl, Timer2 ticking once a second), and a probe timer firing every
// 5 ms measures how late the event loop serves it. Two scripts:
//   - "full speed": prints 50 MB as fast as it can, then ends;
//   - "steady": prints 4 MB a second for a few seconds, then ends.
// Each script writes the time of its end (after its last output) into its
// error file; the program's reading of that end is the moment the slot has
// returned to idle with all output in the pane.
//
// A third part runs the 50 MB script twice in one window and compares how long
// each click of Run/Continue holds the window.
//
// Figures, each printed with its bound and the ratio figure / bound:
//   longest stall  the largest lateness of the probe while the script runs and
//                  its output is read (bound 100 ms);
//   end to pane    from the script's end to the output read completely into
//                  the pane and the slot idle again (bound 500 ms).
//
//   scripts/bench                      (builds with -DVOSTRANE_BENCH=ON, runs all)
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_stream_output [--runs N] [--seconds S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "BenchProgram.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

namespace {

using bench::ExeDir;
using bench::PrivateFolders;
constexpr double kStallBoundMs = 100;
constexpr double kEndBoundMs = 500;

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one run measured.
struct Result {
    double stallMs = 0;   // the probe's largest lateness
    double endMs = -1;   // script end to all output in the pane (-1: not seen)
    bool complete = false;
    double paneMB = 0;
};

// Runs the script in a new window, from the click of Run/Continue until the
// slot is idle again (or a minute has passed).
Result RunScript(const std::string& caption, const std::string& body) {
    Result r;
    if (!NewScriptWindow(caption, "#!/usr/bin/perl\n" + body)) return r;
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    W->SetBounds(W->Left(), W->Top(), 900, 700);
    QApplication::processEvents();
    MF_Start->ToolButton17Click(nullptr);
    // The pane is shown (the run turns the window to its Std. Output page), so
    // that every step of the output is painted as a user sees it.
    if (!static_cast<QWidget*>(W->SynEdit4->Handle())->isVisible())
        std::fprintf(stderr, "warning: the output pane is not shown\n");

    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double seenEnd = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        r.stallMs = std::max(r.stallMs, (now - last) / 1e6 - probe.interval());
        last = now;
        if (!RunSlot(k).OutputCaptureActive && RunSlot(k).RunState == rsIdle) {
            seenEnd = NowSeconds();
            loop.quit();
        } else if (clock.elapsed() > 60000) {
            loop.quit();
        }
    });
    last = clock.nsecsElapsed();
    probe.start();
    loop.exec();
    probe.stop();

    // The script's end, as it wrote it last.
    const std::string err = ReadFile(ErrorFilePath(k));
    const size_t at = err.rfind("END ");
    if (seenEnd > 0 && at != std::string::npos) r.endMs = (seenEnd - std::atof(err.c_str() + at + 4)) * 1000;
    // Everything arrived: the pane ends as the file does.
    const std::string file = ReadFile(OutputFilePath(k));
    const std::string pane = W->SynEdit4->Text();
    const size_t tail = std::min<size_t>({file.size(), pane.size(), 4096});
    r.complete = tail > 0 && pane.compare(pane.size() - tail, tail, file, file.size() - tail, tail) == 0;
    r.paneMB = static_cast<double>(pane.size()) / (1 << 20);
    W->Close();
    QApplication::processEvents();
    return r;
}

// 80-byte lines of HTML, as a CGI script prints them.
const char* kLines =
    "use Time::HiRes qw(time sleep);\n"
    "my $line = '<tr><td>row of the output of a long running CGI script</td><td>42</td></tr>';\n"
    "$line .= ' ' x (79 - length $line);\n"
    "my $block = \"$line\\n\" x 820;\n";

std::string FullSpeedScript(int megabytes) {
    return std::string(kLines) + "for (1 .. " + std::to_string(megabytes * 16) +
           ") { print $block; }\n"
           "printf STDERR \"END %.6f\\n\", time;\n";
}

// The same lines as warnings on standard error, with a line of output.
std::string WarningsScript(int megabytes) {
    return std::string(kLines) + "print \"Content-Type: text/plain\\n\\nwarned\\n\";\n" + "for (1 .. " +
           std::to_string(megabytes * 16) +
           ") { print STDERR $block; }\n"
           "printf STDERR \"END %.6f\\n\", time;\n";
}

std::string SteadyScript(int mbPerSecond, int seconds) {
    return std::string(kLines) + "my $rate = " + std::to_string(mbPerSecond) + " * 1024 * 1024; my $total = $rate * " +
           std::to_string(seconds) +
           ";\n"
           "my ($t0, $sent) = (time, 0);\n"
           "while ($sent < $total) {\n"
           "  print substr($block, 0, 40960); $sent += 40960;\n"
           "  my $wait = $t0 + $sent / $rate - time; sleep($wait) if $wait > 0;\n"
           "}\n"
           "printf STDERR \"END %.6f\\n\", time;\n";
}

// Run/Continue twice in one window: first with an empty pane, then again
// with the pane full of the first run's output and its 50 MB output file.
// Each figure is how long the click holds the window: from the click until
// the event loop serves the next event (the handler's own work and whatever
// it left for right after).
struct Rerun {
    double firstMs = 0, againMs = 0;
};

double ClickRunAndWait(int k) {
    QElapsedTimer clock;
    clock.start();
    MF_Start->ToolButton17Click(nullptr);
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    while (!served) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    QElapsedTimer wait;
    wait.start();
    while ((RunSlot(k).OutputCaptureActive || RunSlot(k).RunState != rsIdle) && wait.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return ms;
}

Rerun RunTwice(const std::string& body) {
    Rerun r;
    if (!NewScriptWindow("again.pl", "#!/usr/bin/perl\n" + body)) return r;
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    W->SetBounds(W->Left(), W->Top(), 900, 700);
    QApplication::processEvents();
    r.firstMs = ClickRunAndWait(k);
    r.againMs = ClickRunAndWait(k);
    W->Close();
    QApplication::processEvents();
    return r;
}

void ReportRerun(const std::vector<Rerun>& runs) {
    std::vector<double> first, again;
    for (const Rerun& r : runs) {
        first.push_back(r.firstMs);
        again.push_back(r.againMs);
    }
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    const double f = first[first.size() / 2], a = again[again.size() / 2];
    std::printf("%-22s first run %6.1f ms, run again %6.1f ms  (medians of %zu; ratio again / first %.2f)\n",
                "F9 holds the window", f, a, runs.size(), f > 0 ? a / f : 0.0);
}

void Report(const char* name, const std::vector<Result>& runs) {
    double stall = 0, end = 0;
    bool complete = true, seen = true;
    for (const Result& r : runs) {
        stall = std::max(stall, r.stallMs);
        end = std::max(end, r.endMs);
        complete = complete && r.complete;
        seen = seen && r.endMs >= 0;
    }
    std::printf("%-22s longest stall %7.1f ms  (bound %3.0f ms, ratio %.2f)\n", name, stall, kStallBoundMs,
                stall / kStallBoundMs);
    if (seen)
        std::printf("%-22s end to pane   %7.1f ms  (bound %3.0f ms, ratio %.2f)\n", name, end, kEndBoundMs,
                    end / kEndBoundMs);
    else std::printf("%-22s end to pane   not seen within a minute\n", name);
    std::printf("%-22s runs %zu, pane %.1f MB, output %s\n", name, runs.size(), runs.empty() ? 0 : runs.back().paneMB,
                complete ? "complete" : "INCOMPLETE");
}

}   // namespace

int main(int argc, char** argv) {
    int runs = 3, seconds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    PrivateFolders folders;
    // Boxes are answered at once (the tip of the day among them); an error
    // box would mean the read-back failed, and is reported.
    int boxes = 0;
    bench::StartProgram(argv, &boxes);
    MF_Start->PerlExe = "/usr/bin/perl";

    std::vector<Result> full, steady;
    for (int i = 0; i < runs; ++i) full.push_back(RunScript("fullspeed.pl", FullSpeedScript(50)));
    steady.push_back(RunScript("steady.pl", SteadyScript(4, seconds)));
    std::vector<Result> warnings;
    for (int i = 0; i < runs; ++i) warnings.push_back(RunScript("warnings.pl", WarningsScript(50)));
    std::vector<Rerun> reruns;
    for (int i = 0; i < runs; ++i) reruns.push_back(RunTwice(FullSpeedScript(50)));

    std::printf("Script output streamed into a shown window (real perl, Timer2 at 1 s, probe every 5 ms)\n");
    Report("50 MB at full speed", full);
    Report("4 MB/s steady", steady);
    Report("50 MB of warnings", warnings);
    ReportRerun(reruns);
    if (boxes) std::printf("%d message boxes were shown (see above)\n", boxes);

    bench::EndProgram();
    return 0;
}
