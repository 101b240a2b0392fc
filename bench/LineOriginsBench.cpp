// What placing the debugger's breakpoints costs once the script was edited
// while the debugger waits: each line's line of the script as the debugger
// started it is carried through the edits, so a mark's line is read, not
// found again. A script in the editor (TMemoSource) is edited through the
// program's own commands after its origins were started: none, a line typed
// (a line put in in the middle), a word replaced in every tenth line, in every
// line, and a replacement with a line end in every line (Replace All, `/0` to
// `/4`), on 10 MB of 200,000 lines; and a word replaced in every line of a
// 500-line script (`/5`).
//   PlaceMarks: the lines of the debugger's copy of 200 marks spread over the
//               script and the editor line of one line of the copy near its
//               end (what F6, F9, a gutter click and a typed "b" ask);
//   Edit:       the edit itself, with every line's origin carried through it
//               (undone, untimed, after each), against the same edit in a bare
//               engine that carries nothing (`EditEngine`, the peer).
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_line_origins
//   QT_QPA_PLATFORM=offscreen build/bin/bench_line_origins
#include <string>

#include <Qsci/qsciscintilla.h>

#include "BenchSupport.h"
#include "platform/editor/DCMemo.h"

namespace {

std::string Script(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "my $value" + std::to_string(i % 997) + " = compute(" + std::to_string(i) + ", 'w');   # step\n";
    return s;
}

const char* kNames[] = {"unchanged",           "one line typed",   "every tenth line replaced",
                        "every line replaced", "every line split", "every line of 500 replaced"};

int Lines(int kind) { return kind == 5 ? 500 : 200000; }

// The edit of a kind through the program's commands.
void Edit(TMemoSource& source, int kind) {
    if (kind == 0) return;
    if (kind == 1) {
        source.InsertLine(Lines(kind) / 2, "print \"here\\n\";");
        return;
    }
    TSearchOptions& o = SearchOptions();
    o = TSearchOptions();
    o.TextToFind = kind == 2 ? "compute\\(\\d*0," : kind == 4 ? " = " : "compute";
    o.RegularExpr = kind == 2;
    o.ReplaceWith = kind == 2 ? "calc(0," : kind == 4 ? " =\\n    " : "calc";
    if (kind == 4) o.RegularExpr = true;
    o.CaseSensitive = true;
    o.Origin = soEntireScope;
    o.PromptOnReplace = false;
    o.ReplaceAll = true;
    source.Replace();
}

struct Loaded {
    TMemoSource source{nullptr};
    explicit Loaded(int kind) {
        source.SetText(Script(Lines(kind)));
        source.StartLineOrigins();
    }
};

void BM_PlaceMarks(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    Loaded l(kind);
    Edit(l.source, kind);
    state.SetLabel(kNames[kind]);
    const int lines = l.source.LineCount();
    for (auto _ : state) {
        long sum = 0;
        for (int m = 0; m < 200; ++m) sum += l.source.LineOrigin(static_cast<int>(static_cast<long>(m) * lines / 200));
        sum += l.source.LineOfOrigin(Lines(kind) - 10);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlaceMarks)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_Edit(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    Loaded l(kind);
    state.SetLabel(kNames[kind]);
    for (auto _ : state) {
        Edit(l.source, kind);
        state.PauseTiming();
        while (l.source.CanUndo()) l.source.Undo();
        state.ResumeTiming();
    }
    if (l.source.LineOriginsLostStep() || l.source.LineOrigin(Lines(kind) - 1) != Lines(kind) - 1)
        state.SkipWithError("the origins did not come back with the undo");
}
BENCHMARK(BM_Edit)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same replacements made by the bare engine, one target
// replaced per match from the end (no origins, no marks), undone untimed.
void BM_EditEngine(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    QsciScintilla e;
    const std::string text = Script(Lines(kind));
    e.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    e.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, text.size(), text.c_str());
    e.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    state.SetLabel(kNames[kind]);
    const std::string find = kind == 4 ? " = " : "compute(", with = kind == 4 ? " =\n    " : "calc(";
    for (auto _ : state) {
        e.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
        if (kind == 1) {
            const long at =
                e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Lines(kind) / 2));
            e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), "print \"here\\n\";\n");
        }
        for (size_t at = text.rfind(find); kind != 1 && at != std::string::npos;
             at = at == 0 ? std::string::npos : text.rfind(find, at - 1)) {
            if (kind == 2 && text[text.find(',', at) - 1] != '0') continue;
            e.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(at),
                            static_cast<long>(at + find.size()));
            e.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, with.size(), with.c_str());
        }
        e.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
        state.PauseTiming();
        e.SendScintilla(QsciScintillaBase::SCI_UNDO);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditEngine)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

int main(int argc, char** argv) { return bench::RunUnderQt(argc, argv, {}); }
