// Opening a project of many entries on the Projects page: the file read, the
// grid filled and numbered, against the same side window opening an empty
// project (what start-up costs without a last project). The time per entry
// must stay flat as the project grows: 20,000 entries open well under a
// second.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_project_load
//   QT_QPA_PLATFORM=offscreen build/bin/bench_project_load
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "sidewin/MF_Sub.h"

namespace {

std::string ProjectPath() { return bench::ScratchPath("vostrane-bench-project.ppr"); }

// A project file of `entries` records of 1025 bytes, each a path and its zero byte.
void WriteProject(const std::string& path, long entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long k = 0; k < entries; ++k) {
        std::string record =
            "/home/user/cgi-bin/project/folder" + std::to_string(k % 97) + "/script" + std::to_string(k) + ".pl";
        record.resize(1025, '\0');
        out << record;
    }
}

void Open(benchmark::State& state, long entries, bool shown) {
    const std::string path = ProjectPath();
    WriteProject(path, entries);
    TMF_Sub side(nullptr);
    if (shown) {
        // "Open project" with the Projects page in front on the screen.
        side.Show();
        side.PageControl1->SetActivePageIndex(1);
        QApplication::processEvents();
    }
    int failures = 0;
    for (auto _ : state) {
        LoadProjectFile(&side, path, 1, 2, [&](int) { ++failures; });
        benchmark::DoNotOptimize(side.StringGrid1->RowCount());
    }
    if (failures || side.StringGrid1->RowCount() != (entries ? entries : 1) + 1)
        state.SkipWithError("the project did not load whole");
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["us_per_entry"] =
        benchmark::Counter(static_cast<double>(entries ? entries : 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// At start-up the last project is loaded before the side window is shown,
// into a grid that has never held it: each load here goes to a new window.
void OpenProjectAtStart(benchmark::State& state) {
    const long entries = state.range(0);
    const std::string path = ProjectPath();
    WriteProject(path, entries);
    int failures = 0, rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<TMF_Sub>(nullptr);
        state.ResumeTiming();
        LoadProjectFile(side.get(), path, 1, 2, [&](int) { ++failures; });
        rows = side->StringGrid1->RowCount();
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    if (failures || rows != (entries ? entries : 1) + 1) state.SkipWithError("the project did not load whole");
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["us_per_entry"] =
        benchmark::Counter(static_cast<double>(entries ? entries : 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void OpenProject(benchmark::State& state) { Open(state, state.range(0), false); }
void OpenProjectShown(benchmark::State& state) { Open(state, state.range(0), true); }
// The peer: the same window opening a project without entries.
void OpenEmptyProject(benchmark::State& state) { Open(state, 0, false); }

BENCHMARK(OpenEmptyProject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenProjectAtStart)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenProject)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenProjectShown)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {ProjectPath()}); }
