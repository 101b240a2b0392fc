// Typing in the query editor while one row holds a large value (a file's
// text pasted into a text box's value): the time from a key pressed in a
// cell's editor until the grid and the query-string pane have taken it and
// painted, against the size of that value. The whole program runs (main
// bar, a script window on its "Std. Input" page); keys go to the open cell
// editor as key events, as the keyboard sends them.
//
//   TypeComment/N   a key in row 2's Comment: the query string stays the same;
//   TypeValue/N     a key in row 2's value (a text box): the string grows at its end;
//   Paste/N         the whole value pasted into row 1's empty value cell;
//   WholeLinePeer/N the peer: a key at the end of the same query string held
//                   as one wrapped line by the toolkit's own editor (as the
//                   pane held it before), at the pane's size;
// with N the value's size in bytes, 0 to 1 MB (the peer to 256 KB: beyond,
// one key takes minutes). The figures to read: the time per key at 1 MB
// against N = 0, and against the peer at the same N.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_query_typing
#include <benchmark/benchmark.h>

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>

#include "BenchProgram.h"
#include "cgi/CgiWindowPart.h"
#include "cgi/QueryRows.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"

namespace {

TMF_CodSlot* Window() {
    static TMF_CodSlot* W = nullptr;
    if (W) return W;
    if (!NewScriptWindow("q.cgi", "#!/usr/bin/perl\nprint 1;\n")) return nullptr;
    W = ScriptWindow(CurrentSlot());
    W->SetBounds(W->Left(), W->Top(), 900, 700);
    W->Show();
    W->PageControl1->SetActivePage(W->TabSheet1);
    QApplication::processEvents();
    return W;
}

// Text as a pasted file holds it: words, blanks and punctuation.
std::string Value(size_t bytes) {
    static const std::string words = "The quick brown fox, jumps over the lazy dog; 42 times. ";
    std::string v;
    v.reserve(bytes);
    while (v.size() < bytes) v += words;
    v.resize(bytes);
    return v;
}

// The shown editor of the current cell, after making (col, row) current.
QPlainTextEdit* OpenCell(TMF_CodSlot* W, int col, int row) {
    W->MLStringGrid1->SelectCell(col, row);
    QApplication::processEvents();
    auto* grid = static_cast<QTableView*>(W->MLStringGrid1->Handle());
    return qobject_cast<QPlainTextEdit*>(grid->indexWidget(grid->currentIndex()));
}

void Key(QWidget* editor, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QApplication::sendEvent(editor, &release);
    // What the key changed is painted before the next one.
    QApplication::processEvents();
}

// Row 1 a text box whose value is N bytes, row 2 a text box "k2"; the cell (col, 2) open.
QPlainTextEdit* Prepare(benchmark::State& state, int col) {
    TMF_CodSlot* W = Window();
    if (!W) {
        state.SkipWithError("no script window");
        return nullptr;
    }
    TQueryRows rows(QueryRowCount);
    rows[0] = {QueryKind::OneLineTextBox, "big", Value(static_cast<size_t>(state.range(0))), ""};
    rows[1] = {QueryKind::OneLineTextBox, "k2", "", ""};
    CgiPart(W)->SetQueryRows(rows);
    CgiPart(W)->BuildQueryString(false);
    QPlainTextEdit* e = OpenCell(W, col, 2);
    if (!e) state.SkipWithError("no cell editor");
    return e;
}

// A letter, then Backspace, in turns: the cell's text stays short.
void TypeIn(benchmark::State& state, int col) {
    QPlainTextEdit* e = Prepare(state, col);
    if (!e) return;
    bool letter = true;
    for (auto _ : state) {
        if (letter) Key(e, Qt::Key_A, "a");
        else Key(e, Qt::Key_Backspace, "\b");
        letter = !letter;
    }
    state.SetLabel(std::to_string(Window()->MemoEx1->Text().size()) + " bytes of query string");
}

void TypeComment(benchmark::State& state) { TypeIn(state, 4); }
void TypeValue(benchmark::State& state) { TypeIn(state, 3); }

void Paste(benchmark::State& state) {
    TMF_CodSlot* W = Window();
    if (!W) return state.SkipWithError("no script window");
    const QString value = QString::fromStdString(Value(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        TQueryRows rows(QueryRowCount);
        rows[0] = {QueryKind::OneLineTextBox, "big", "", ""};
        CgiPart(W)->SetQueryRows(rows);
        CgiPart(W)->BuildQueryString(false);
        QPlainTextEdit* e = OpenCell(W, 3, 1);
        if (!e) return state.SkipWithError("no cell editor");
        QApplication::clipboard()->setText(value);
        state.ResumeTiming();
        e->paste();
        QApplication::processEvents();
        state.PauseTiming();
        if (static_cast<qsizetype>(W->MLStringGrid1->Cells(3, 1).size()) != value.size())
            return state.SkipWithError("the paste did not arrive");
        state.ResumeTiming();
    }
}

// The peer: the toolkit's own editor as the pane was (the query string one
// wrapped line), at the pane's size; a key added at the string's end.
void WholeLinePeer(benchmark::State& state) {
    TMF_CodSlot* W = Window();
    if (!W) return state.SkipWithError("no script window");
    TQueryRows rows(QueryRowCount);
    rows[0] = {QueryKind::OneLineTextBox, "big", Value(static_cast<size_t>(state.range(0))), ""};
    QPlainTextEdit pane;
    pane.setFont(W->MemoEx1->Handle()->font());
    pane.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    pane.resize(W->MemoEx1->Handle()->size());
    pane.show();
    pane.setPlainText(QString::fromStdString(BuildQueryText(rows) + "&k2="));
    QApplication::processEvents();
    bool letter = true;
    for (auto _ : state) {
        QTextCursor c(pane.document());
        c.movePosition(QTextCursor::End);
        if (letter) c.insertText("a");
        else c.deletePreviousChar();
        letter = !letter;
        pane.setTextCursor(c);
        QApplication::processEvents();
    }
}

}   // namespace

BENCHMARK(TypeComment)
    ->Arg(0)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(TypeValue)
    ->Arg(0)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(WholeLinePeer)->Arg(0)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Paste)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    bench::PrivateFolders folders;
    bench::StartProgram(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::EndProgram();
    return 0;
}
