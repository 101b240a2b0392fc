// The cost of one poll tick of the debugger's pager pane after a 7 MB answer
// (a dump of a large structure, say): the tick reads only what the pager file
// gained, and does nothing more when it gained nothing. The peer in the same
// run reads the whole file, finds the last answer in it and replaces the
// pane's text at every tick, as a pager load that rereads everything would.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_pager
//   QT_QPA_PLATFORM=offscreen build/bin/bench_pager
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "platform/editor/SynEdit.h"
#include "run/DebugConsole.h"
#include "mainbar/FileFollower.h"
#include "run/ReadBack.h"

namespace {

std::string PagerPath() { return bench::ScratchPath("vostrane-bench-pager.txt"); }

// A session: the blank start, one step, then an answer of about 7 MB.
void WriteSession(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << " \r\nmain::(/s/temp1.cgi:2):\tmy %h = big();\n  DB<1> ";
    std::string line = "  'key of the hash' => 'a value of the large structure that was dumped',";
    line.resize(79, ' ');
    line += '\n';
    for (long n = 0; n < 7L * 1000 * 1000; n += static_cast<long>(line.size())) out << line;
    out << "  DB<2> ";
}

// One step answer, appended between two ticks.
void AppendStep(const std::string& path, int n) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        << "main::(/s/temp1.cgi:" << n << "):\t$x++;\n  DB<" << n << "> ";
}

void WholeFileTick(TSynEdit& pane, const std::string& path) {
    const std::string text = PagerAnswer(bench::WholeFile(path));
    pane.BeginUpdate();
    pane.SetText(text);
    pane.EndUpdate();
}

// Ticks while the debugger waits: the file does not change.
void Tick_Unchanged(benchmark::State& state) {
    const std::string path = PagerPath();
    WriteSession(path);
    TSynEdit pane(nullptr);
    TPagerFollower pager;
    LoadPagerPane(&pane, pager, path);
    for (auto _ : state) benchmark::DoNotOptimize(LoadPagerPane(&pane, pager, path));
}

void Tick_Unchanged_WholeFile(benchmark::State& state) {
    const std::string path = PagerPath();
    WriteSession(path);
    TSynEdit pane(nullptr);
    for (auto _ : state) WholeFileTick(pane, path);
}

// Ticks after each further step: one short answer appended.
void Tick_NextStep(benchmark::State& state) {
    const std::string path = PagerPath();
    WriteSession(path);
    TSynEdit pane(nullptr);
    TPagerFollower pager;
    LoadPagerPane(&pane, pager, path);
    int n = 3;
    for (auto _ : state) {
        state.PauseTiming();
        AppendStep(path, n++);
        state.ResumeTiming();
        LoadPagerPane(&pane, pager, path);
    }
}

void Tick_NextStep_WholeFile(benchmark::State& state) {
    const std::string path = PagerPath();
    WriteSession(path);
    TSynEdit pane(nullptr);
    int n = 3;
    for (auto _ : state) {
        state.PauseTiming();
        AppendStep(path, n++);
        state.ResumeTiming();
        WholeFileTick(pane, path);
    }
}

}   // namespace

BENCHMARK(Tick_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick_Unchanged_WholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tick_NextStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick_NextStep_WholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {PagerPath()}); }
