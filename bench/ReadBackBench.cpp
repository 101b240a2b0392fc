// The cost of one read-back tick of the Std. Output pane against the size of
// the output already shown: the tick reads only what the script appended
// since the last tick (4 KiB here) and appends it to the pane. The peer in the
// same run reads the whole file and replaces the pane's text, as a read-back
// that reloads everything at every tick would.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_readback
//   QT_QPA_PLATFORM=offscreen build/bin/bench_readback
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/editor/SynEdit.h"
#include "mainbar/FileFollower.h"
#include "run/ReadBack.h"

namespace {

std::string OutputPath() { return bench::ScratchPath("vostrane-bench-out.txt"); }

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
        const std::string text = bench::WholeFile(path);
        pane.BeginUpdate();
        pane.SetText(text);
        pane.EndUpdate();
    }
    state.counters["pane_MB"] = static_cast<double>(pane.Text().size()) / (1 << 20);
}

long ResidentMB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return 0;
}

// Ten windows whose scripts print without end: between two ticks each output
// file grows by 8 MiB (only its last part is real lines; the rest is left
// sparse to spare the disk, as the tick never reads it). Reported: a tick's
// cost for the ten panes, and the memory once 1 GiB of output went by.
void Tick_TenRunawayWindows(benchmark::State& state) {
    constexpr int kWindows = 10;
    constexpr long long kGrowth = 8LL << 20, kReal = 5LL << 20;
    std::string block;
    while (static_cast<long long>(block.size()) < kReal) block += Chunk();
    std::vector<std::unique_ptr<TSynEdit>> panes;
    std::vector<TFileFollower> followers(kWindows);
    std::vector<std::string> paths;
    TSynHTMLSyn html(nullptr);
    for (int i = 0; i < kWindows; ++i) {
        paths.push_back(OutputPath() + "." + std::to_string(i));
        std::ofstream(paths.back(), std::ios::binary | std::ios::trunc);
        panes.push_back(std::make_unique<TSynEdit>(nullptr));
        panes.back()->SetHighlighter(&html);
    }
    long long total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& p : paths) {
            std::filesystem::resize_file(p,
                                         std::filesystem::file_size(p) + static_cast<std::uintmax_t>(kGrowth - kReal));
            std::ofstream(p, std::ios::binary | std::ios::app) << block;
            total += kGrowth;
        }
        state.ResumeTiming();
        for (int i = 0; i < kWindows; ++i)
            LoadOutputPane(panes[static_cast<size_t>(i)].get(), followers[static_cast<size_t>(i)],
                           paths[static_cast<size_t>(i)]);
    }
    long long paneBytes = 0;
    for (auto& p : panes) paneBytes += p->TextLength();
    state.counters["output_GB"] = static_cast<double>(total) / (1LL << 30);
    state.counters["panes_MB"] = static_cast<double>(paneBytes) / (1 << 20);
    state.counters["rss_MB"] = static_cast<double>(ResidentMB());
    for (const std::string& p : paths) std::remove(p.c_str());
}

}   // namespace

// Ten windows, 13 ticks: just over 1 GiB of output.
BENCHMARK(Tick_TenRunawayWindows)->Unit(benchmark::kMillisecond)->Iterations(13);

// Output already shown: 1, 10 and 100 MiB.
BENCHMARK(Tick_AppendedOnly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Tick_WholeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {OutputPath()}); }
