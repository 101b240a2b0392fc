// Opening and saving a large script (10 MB, 200,000 lines) in the script
// editor, against the editor engine's own load and read-back of the same
// bytes (QsciScintilla::setText / text()).
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_editor_files
//   QT_QPA_PLATFORM=offscreen build/bin/bench_editor_files
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include "platform/editor/DCMemo.h"

namespace {

const std::string& Path() {
    static const std::string p = [] {
        std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string path = dir + "/vostrane-bench-large.pl";
        // 200,000 lines of 49 bytes and a line end: 10,000,000 bytes.
        std::string line = "print \"line of a large perl script, xx\\n\";  #  ";
        line.resize(49, ' ');
        std::string text;
        text.reserve(200000 * 50);
        for (int i = 0; i < 200000; ++i) text += line + "\n";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    return p;
}

std::string Bytes() {
    std::ifstream in(Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Open_DCMemo(benchmark::State& state) {
    TDCMemo memo(nullptr);
    for (auto _ : state) memo.MemoSource()->LoadFromFile(Path());
    state.SetBytesProcessed(state.iterations() * 10000000LL);
}

void Open_QsciSetText(benchmark::State& state) {
    QsciScintilla engine;
    for (auto _ : state) {
        const std::string bytes = Bytes();
        engine.setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * 10000000LL);
}

void Save_DCMemo(benchmark::State& state) {
    TDCMemo memo(nullptr);
    memo.MemoSource()->LoadFromFile(Path());
    memo.MemoSource()->SetOutFormat(ofUnix);
    const std::string out = Path() + ".out";
    for (auto _ : state) memo.MemoSource()->SaveToFile(out);
    state.SetBytesProcessed(state.iterations() * 10000000LL);
}

void Save_QsciText(benchmark::State& state) {
    QsciScintilla engine;
    const std::string bytes = Bytes();
    engine.setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const std::string out = Path() + ".out";
    for (auto _ : state) {
        const QByteArray b = engine.text().toUtf8();
        std::ofstream(out, std::ios::binary).write(b.constData(), b.size());
    }
    state.SetBytesProcessed(state.iterations() * 10000000LL);
}

BENCHMARK(Open_DCMemo)->Unit(benchmark::kMillisecond);
BENCHMARK(Open_QsciSetText)->Unit(benchmark::kMillisecond);
BENCHMARK(Save_DCMemo)->Unit(benchmark::kMillisecond);
BENCHMARK(Save_QsciText)->Unit(benchmark::kMillisecond);

// A 50 MB script on one line (a minified or generated file): the time the
// interface is held while it opens, and then while the view is drawn.
const std::string& SingleLinePath() {
    static const std::string p = [] {
        std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string path = dir + "/vostrane-bench-oneline.pl";
        std::string text;
        text.reserve(50u << 20);
        while (text.size() < (50u << 20)) text += "my $x = \"a long generated line\"; ";
        text += "\n";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    return p;
}

void Open_DCMemo_SingleLine50MB(benchmark::State& state) {
    TDCMemo memo(nullptr);
    memo.Show();
    for (auto _ : state) {
        memo.MemoSource()->LoadFromFile(SingleLinePath());
        QApplication::processEvents();   // the first paint of the view
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(50u << 20));
}

}  // namespace

BENCHMARK(Open_DCMemo_SingleLine50MB)->Unit(benchmark::kMillisecond)->Iterations(3);


int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove((std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vostrane-bench-oneline.pl").c_str());
    return 0;
}
