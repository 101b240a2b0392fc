// Replace All of a common word in a 10 MB script (200,000 lines, 30,000
// occurrences), in a shown script editor coloured by the built-in Perl
// scheme with a change handler as the script window has, against perl's own
// s///g over the same file (perl -pi, the peer, started in the same run).
// Each replace is checked: every occurrence replaced, one change report, one
// undo step bringing the text back.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_replace_all
//   QT_QPA_PLATFORM=offscreen build/bin/bench_replace_all
#include <cstdlib>
#include <fstream>
#include <string>

#include <Qsci/qsciscintilla.h>
#include "BenchSupport.h"
#include "platform/editor/DCMemo.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

constexpr int kLines = 200000, kHits = 30000;

const std::string& Path() {
    static const std::string p = [] {
        std::string path = bench::ScratchPath("vostrane-bench-replace.pl");
        std::string text;
        text.reserve(kLines * 50);
        for (int i = 0; i < kLines; ++i) {
            // Three lines of every twenty hold the word, as a variable name.
            std::string line = i % 20 < 3 ? "my $total = $count + 1;   # kept for the report"
                                          : "print \"line of a large perl script\\n\";  # ";
            line.resize(49, ' ');
            text += line + "\n";
        }
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    return p;
}

struct Script {
    TSyntaxParser Parser;
    TDCMemo Memo{nullptr};
    long Changes = 0;
    Script() {
        LoadBuiltInPerlScheme(Parser);
        Memo.SetSyntaxParser(&Parser);
        Memo.OnChange = [this](TObject*) { ++Changes; };
        Memo.View()->resize(900, 700);
        Memo.View()->show();
    }
};

template <bool Regex>
void ReplaceAll_Editor(benchmark::State& state) {
    Script s;
    TMemoSource* src = s.Memo.MemoSource();
    long wrong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        src->LoadFromFile(Path());
        s.Memo.SetCaret(0, 0);
        const std::string before = src->RawText();
        TSearchOptions& o = SearchOptions();
        o = TSearchOptions();
        o.TextToFind = Regex ? "\\btotal\\b" : "total";
        o.RegularExpr = Regex;
        o.CaseSensitive = true;
        o.ReplaceWith = "sum";
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        s.Changes = 0;
        state.ResumeTiming();
        src->Replace();
        state.PauseTiming();
        const std::string after = src->RawText();
        wrong +=
            after.size() + 2 * kHits != before.size() || after.find("total") != std::string::npos || s.Changes != 1;
        src->Undo();
        wrong += src->RawText() != before;
        state.ResumeTiming();
    }
    if (wrong) state.SkipWithError("the replace was not whole, not reported once or not undone in one step");
}

void ReplaceAll_PerlPi(benchmark::State& state) {
    const std::string copy = Path() + ".perl";
    const std::string bytes = bench::WholeFile(Path());
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(copy, std::ios::binary) << bytes;
        state.ResumeTiming();
        if (std::system(("/usr/bin/perl -pi -e 's/total/sum/g' '" + copy + "'").c_str()) != 0)
            state.SkipWithError("perl failed");
    }
    std::remove(copy.c_str());
}

BENCHMARK_TEMPLATE(ReplaceAll_Editor, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(ReplaceAll_Editor, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReplaceAll_PerlPi)->Unit(benchmark::kMillisecond)->Iterations(5);

}   // namespace

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {Path()}); }
