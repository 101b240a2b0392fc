// The cost of one read-back tick of the Std. Output pane against the size of
// the output already shown: the tick reads only what the script appended
// since the last tick (4 KiB here) and appends it to the pane. The peer in the
// same run reads the whole file and replaces the pane's text, as a read-back
// that reloads everything at every tick would.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_readback
//   QT_QPA_PLATFORM=offscreen build/bin/bench_readback
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/editor/SynEdit.h"
#include "run/FileFollower.h"
#include "run/ReadBack.h"

namespace {

std::string OutputPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/vostrane-bench-out.txt";
}

// A script's output of `bytes` bytes: HTML-ish lines of 80 bytes.
void WriteOutput(const std::string& path, long long bytes) {
    std::string line = "<tr><td>row of the output of a long running CGI script</td><td>42</td></tr>";
    line.resize(79, ' ');
    line += '\n';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long long n = 0; n < bytes; n += static_cast<long long>(line.size())) out << line;
}

const std::string& Chunk() {
    static const std::string chunk = [] {
        std::string c;
        while (c.size() < 4096) c += "<p>more output of the script, appended between two ticks</p>\n";
        return c;
    }();
    return chunk;
}

void Append(const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << Chunk(); }

void Tick_AppendedOnly(benchmark::State& state) {
    const std::string path = OutputPath();
    WriteOutput(path, state.range(0) << 20);
    TSynEdit pane(nullptr);
    TSynHTMLSyn html(nullptr);
    pane.SetHighlighter(&html);
    TFileFollower follower;
    LoadOutputPane(&pane, follower, path);
    for (auto _ : state) {
        state.PauseTiming();
        Append(path);
        state.ResumeTiming();
        LoadOutputPane(&pane, follower, path);
    }
    state.counters["pane_MB"] = static_cast<double>(pane.Text().size()) / (1 << 20);
}

void Tick_WholeFile(benchmark::State& state) {
    const std::string path = OutputPath();
    WriteOutput(path, state.range(0) << 20);
    TSynEdit pane(nullptr);
    TSynHTMLSyn html(nullptr);
    pane.SetHighlighter(&html);
    for (auto _ : state) {
        state.PauseTiming();
        Append(path);
        state.ResumeTiming();
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pane.BeginUpdate();
        pane.SetText(text);
        pane.EndUpdate();
    }
    state.counters["pane_MB"] = static_cast<double>(pane.Text().size()) / (1 << 20);
}

}  // namespace

// Output already shown: 1, 10 and 100 MiB.
BENCHMARK(Tick_AppendedOnly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Tick_WholeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(OutputPath().c_str());
    return 0;
}
