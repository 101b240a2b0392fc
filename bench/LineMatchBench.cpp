// The line diff that traces a script's lines to the lines its debugger
// loaded, on a 10 MB script of 200,000 lines, after the edits a user makes
// while the debugger waits: none, a line typed, a word replaced in every
// tenth line, in every line, and a replacement with a line end in every
// line; against GNU diff (the peer) on the same two texts, started in the
// same run (its start and reading of the files count).
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_line_match
//   build/bin/bench_line_match
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "run/LineMatch.h"

namespace {

std::string Script() {
    std::string s;
    for (int i = 0; i < 200000; ++i)
        s += "my $value" + std::to_string(i % 997) + " = compute(" + std::to_string(i) + ", 'w');   # step\n";
    return s;
}

std::string Edited(const std::string& was, int kind) {
    std::string now;
    size_t from = 0;
    for (int line = 0; from < was.size(); ++line) {
        const size_t eol = was.find('\n', from);
        std::string l = was.substr(from, eol - from);
        from = eol + 1;
        if (kind == 1 && line == 100000) now += "print \"here\\n\";\n";
        if ((kind == 2 && line % 10 == 0) || kind == 3) l.replace(l.find("compute"), 7, "calc");
        if (kind == 4) l.replace(l.find(" = "), 3, " =\n    ");
        now += l + "\n";
    }
    return now;
}

const char* kNames[] = {"unchanged", "one line typed", "every tenth line replaced", "every line replaced",
                        "every line split"};

void BM_MatchLines(benchmark::State& state) {
    static const std::string was = Script();
    const std::string now = Edited(was, static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(MatchLines(was, now));
}
BENCHMARK(BM_MatchLines)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_GnuDiff(benchmark::State& state) {
    static const std::string was = Script();
    const char* dir = std::getenv("TMPDIR");
    const std::string a = std::string(dir ? dir : "/tmp") + "/vostrane-bench-diff-a.pl";
    const std::string b = std::string(dir ? dir : "/tmp") + "/vostrane-bench-diff-b.pl";
    std::ofstream(a, std::ios::binary) << was;
    std::ofstream(b, std::ios::binary) << Edited(was, static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    const std::string command = "diff '" + a + "' '" + b + "' >/dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    std::remove(a.c_str());
    std::remove(b.c_str());
}
BENCHMARK(BM_GnuDiff)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
