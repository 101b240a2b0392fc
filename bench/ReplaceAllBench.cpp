// Replace All in a shown script editor coloured by the built-in Perl scheme,
// with a change handler as the script window has, timed from the call the
// "Replace All" button makes to the repainted editor (the recolouring of
// what shows included), against perl's own s///g over the same file (perl
// -pi, the peer, started in the same run: its start, read and write count).
// Two scripts: 10 MB of 200,000 lines with 30,000 occurrences of a common
// word, and 4 MB of 100,000 lines with 1,000,000 occurrences of "$v"; each
// forward from the top and backward from the end, as plain text and as a
// regular expression. Each replace is checked: every occurrence replaced,
// one change report, one undo step bringing the text back.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_replace_all
//   QT_QPA_PLATFORM=offscreen build/bin/bench_replace_all
#include <cstdlib>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <Qsci/qsciscintilla.h>
#include "BenchSupport.h"
#include "platform/editor/DCMemo.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

struct Corpus {
    const char* file;
    std::string find, findRe, with;   // plain, as a regular expression, the replacement
    long hits;
    long growth;   // bytes each replacement adds
};

const Corpus kCorpora[] = {
    {"vostrane-bench-replace.pl", "total", "\\btotal\\b", "sum", 30000, -2},
    {"vostrane-bench-replace-many.pl", "$v", "\\$v\\b", "$sum", 1000000, 2},
};

const std::string& Path(int corpus) {
    static std::string paths[2];
    std::string& path = paths[corpus];
    if (!path.empty()) return path;
    path = bench::ScratchPath(kCorpora[corpus].file);
    std::string text;
    if (corpus == 0) {
        for (int i = 0; i < 200000; ++i) {
            // Three lines of every twenty hold the word, as a variable name.
            std::string line = i % 20 < 3 ? "my $total = $count + 1;   # kept for the report"
                                          : "print \"line of a large perl script\\n\";  # ";
            line.resize(49, ' ');
            text += line + "\n";
        }
    } else {
        for (int i = 0; i < 100000; ++i) text += "push @l, $v,$v,$v,$v,$v,$v,$v,$v,$v,$v;\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Counts the editor's paints.
struct PaintCounter : QObject {
    long paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Script {
    TSyntaxParser Parser;
    TDCMemo Memo{nullptr};
    PaintCounter Painted;
    long Changes = 0;
    Script() {
        LoadBuiltInPerlScheme(Parser);
        Memo.SetSyntaxParser(&Parser);
        Memo.OnChange = [this](TObject*) { ++Changes; };
        Memo.View()->resize(900, 700);
        Memo.View()->show();
        Memo.View()->viewport()->installEventFilter(&Painted);
    }
    // Lets the events run until the editor has painted after `before` paints.
    void Repainted(long before) {
        for (int i = 0; i < 100000 && Painted.paints == before; ++i) QCoreApplication::processEvents();
    }
};

// state.range(0): the corpus; range(1): 1 backward; range(2): 1 a regular expression.
void ReplaceAll_Editor(benchmark::State& state) {
    const int corpus = static_cast<int>(state.range(0));
    const bool backward = state.range(1) != 0, regex = state.range(2) != 0;
    const Corpus& c = kCorpora[corpus];
    Script s;
    TMemoSource* src = s.Memo.MemoSource();
    long wrong = 0;
    for (auto _ : state) {
        state.PauseTiming();
        src->LoadFromFile(Path(corpus));
        if (backward) s.Memo.SetCaret(src->LineCount(), 0);
        else s.Memo.SetCaret(0, 0);
        s.Repainted(s.Painted.paints);
        const std::string before = src->RawText();
        TSearchOptions& o = SearchOptions();
        o = TSearchOptions();
        o.TextToFind = regex ? c.findRe : c.find;
        o.RegularExpr = regex;
        o.CaseSensitive = true;
        o.Direction = backward ? sdBackward : sdForward;
        o.ReplaceWith = regex ? (c.with[0] == '$' ? "\\" + c.with : c.with) : c.with;
        o.ReplaceAll = true;
        o.PromptOnReplace = false;
        s.Changes = 0;
        const long paints = s.Painted.paints;
        state.ResumeTiming();
        src->Replace();
        s.Repainted(paints);
        state.PauseTiming();
        const std::string after = src->RawText();
        wrong += static_cast<long>(after.size()) != static_cast<long>(before.size()) + c.growth * c.hits ||
                 after.find(c.find) != std::string::npos || s.Changes != 1 || s.Painted.paints == paints;
        src->Undo();
        wrong += src->RawText() != before;
        state.ResumeTiming();
    }
    if (wrong)
        state.SkipWithError("the replace was not whole, not reported once, not painted or not undone in one step");
}

void ReplaceAll_PerlPi(benchmark::State& state) {
    const int corpus = static_cast<int>(state.range(0));
    const std::string copy = Path(corpus) + ".perl";
    const std::string bytes = bench::WholeFile(Path(corpus));
    const std::string code = corpus == 0 ? "s/total/sum/g" : "s/\\$v/\\$sum/g";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(copy, std::ios::binary) << bytes;
        state.ResumeTiming();
        if (std::system(("/usr/bin/perl -pi -e '" + code + "' '" + copy + "'").c_str()) != 0)
            state.SkipWithError("perl failed");
    }
    std::remove(copy.c_str());
}

BENCHMARK(ReplaceAll_Editor)
    ->ArgNames({"corpus", "backward", "regex"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(ReplaceAll_PerlPi)
    ->ArgName("corpus")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}   // namespace

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {Path(0), Path(1)}); }
