// Opening and saving a large script (10 MB, 200,000 lines) in the script
// editor, against the editor engine's own load and read-back of the same
// bytes (QsciScintilla::setText / text()); and what a key costs at the end of
// that script (a character typed and taken back, Ctrl+End from the top), each
// key followed by the repaint it causes, against the engine alone with its own
// Perl lexer.
//
//   cmake -S . -B build -DVOSTRANE_BENCH=ON && cmake --build build --target bench_editor_files
//   QT_QPA_PLATFORM=offscreen build/bin/bench_editor_files
#include <chrono>
#include <fstream>
#include <string>

#include <QAccessible>
#include <QKeyEvent>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qsciscintilla.h>
#include "BenchSupport.h"
#include "platform/editor/DCMemo.h"
#include "platform/editor/EditorAccessible.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

namespace {

const std::string& Path() {
    static const std::string p = [] {
        std::string path = bench::ScratchPath("vostrane-bench-large.pl");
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

std::string Bytes() { return bench::WholeFile(Path()); }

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

using Sci = QsciScintillaBase;

// A key pressed in the view and the repaint it leads to.
void Key(QsciScintilla* view, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(view, &release);
    view->viewport()->repaint();
}

// A script window's editor: the buffer, the view and the built-in Perl scheme.
struct Script {
    TSyntaxParser Parser;
    TDCMemo Memo{nullptr};
    long Changes = 0;
    QsciScintilla* View() { return Memo.View(); }
    Script() {
        LoadBuiltInPerlScheme(Parser);
        Memo.SetSyntaxParser(&Parser);
        Memo.OnChange = [this](TObject*) { ++Changes; };
        View()->resize(900, 700);
        View()->show();
    }
    void Load() { Memo.MemoSource()->LoadFromFile(Path()); }
};

// The engine alone, with its own Perl lexer.
struct Engine {
    QsciScintilla Editor;
    long Changes = 0;
    QsciScintilla* View() { return &Editor; }
    Engine() {
        Editor.setLexer(new QsciLexerPerl(&Editor));
        QObject::connect(&Editor, &QsciScintilla::textChanged, [this] { ++Changes; });
        Editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold", "0");
        Editor.SendScintilla(Sci::SCI_SETIDLESTYLING, static_cast<unsigned long>(Sci::SC_IDLESTYLING_ALL));
        Editor.resize(900, 700);
        Editor.show();
    }
    void Load() {
        const std::string bytes = Bytes();
        Editor.SendScintilla(Sci::SCI_CLEARALL);
        Editor.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
        Editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
};

// The events that follow opening a script, handled until the text is coloured
// to its end (at most two seconds); returns the seconds that took.
double Settle(QsciScintilla* view) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    while (view->SendScintilla(Sci::SCI_GETENDSTYLED) < view->SendScintilla(Sci::SCI_GETLENGTH) &&
           Clock::now() - t0 < std::chrono::seconds(2))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A character typed at the end of the script and taken back with Backspace, in turns.
template <class E>
void TypeKeys(E& e, benchmark::State& state) {
    e.Load();
    Key(e.View(), Qt::Key_End, Qt::ControlModifier);
    Settle(e.View());
    const long length = e.View()->SendScintilla(Sci::SCI_GETLENGTH);
    bool typed = false;
    long wrong = 0;
    e.Changes = 0;
    for (auto _ : state) {
        if (typed) Key(e.View(), Qt::Key_Backspace);
        else Key(e.View(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        typed = !typed;
        wrong += e.View()->SendScintilla(Sci::SCI_GETLENGTH) != length + (typed ? 1 : 0);
    }
    if (wrong || e.Changes != static_cast<long>(state.iterations()))
        state.SkipWithError("the keys did not reach the text, or were not reported once each");
}

template <class E>
void TypeAtEnd(benchmark::State& state) {
    E e;
    TypeKeys(e, state);
}

// Ctrl+End in a script just opened at its top, once the events that follow
// the opening are handled (the time these take is "settle ms").
template <class E>
void CtrlEndAfterOpen(benchmark::State& state) {
    E e;
    double settle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.Load();
        Key(e.View(), Qt::Key_Home, Qt::ControlModifier);
        settle += Settle(e.View());
        state.ResumeTiming();
        Key(e.View(), Qt::Key_End, Qt::ControlModifier);
    }
    state.counters["settle ms"] = benchmark::Counter(settle * 1e3, benchmark::Counter::kAvgIterations);
}

// What the desktop's accessibility bridge asks while a screen reader listens:
// at each change where the caret is, at each caret move the line there.
long g_bridgeEvents = 0;
void ScreenReaderBridge(QAccessibleEvent* e) {
    ++g_bridgeEvents;
    QAccessibleInterface* iface = e->accessibleInterface();
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    if (!text) return;
    int a = 0, b = 0;
    switch (e->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
            text->cursorPosition();
            break;
        case QAccessible::TextCaretMoved:
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &a, &b);
            break;
        default:
            break;
    }
}

// TypeAtEnd while a screen reader listens. The headless platform has no
// bridge: the layer's events go to the stand-in above; the engine's own
// accessibility support still counts its offsets (its events then stop at
// the toolkit, so its figure leaves out what a bridge would ask of it).
template <class E>
void TypeAtEndWithScreenReader(benchmark::State& state) {
    EditorAccess::SetBridge(ScreenReaderBridge);
    QAccessible::setActive(true);
    g_bridgeEvents = 0;
    {
        E e;
        QAccessible::queryAccessibleInterface(e.View());   // as a reader finds the focused editor
        TypeKeys(e, state);
        state.counters["bridge events/key"] =
            benchmark::Counter(static_cast<double>(g_bridgeEvents), benchmark::Counter::kAvgIterations);
    }
    QAccessible::setActive(false);
    EditorAccess::SetBridge(nullptr);
}

BENCHMARK_TEMPLATE(TypeAtEnd, Script)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_TEMPLATE(TypeAtEndWithScreenReader, Script)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_TEMPLATE(TypeAtEndWithScreenReader, Engine)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_TEMPLATE(TypeAtEnd, Engine)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_TEMPLATE(CtrlEndAfterOpen, Script)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(CtrlEndAfterOpen, Engine)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Open_DCMemo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Open_QsciSetText)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Save_DCMemo)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Save_QsciText)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 50 MB script on one line (a minified or generated file): the time the
// interface is held while it opens, and then while the view is drawn.
const std::string& SingleLinePath() {
    static const std::string p = [] {
        std::string path = bench::ScratchPath("vostrane-bench-oneline.pl");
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

}   // namespace

BENCHMARK(Open_DCMemo_SingleLine50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // The scratch scripts go with the run.
    return bench::RunUnderQt(
        argc, argv,
        {bench::ScratchPath("vostrane-bench-oneline.pl"), bench::ScratchPath("vostrane-bench-large.pl"),
         bench::ScratchPath("vostrane-bench-large.pl.out")});
}
