// Each line's origin (its line in the text as it stood when the origins were
// started) carried through the edits of the real editor engine, as a model
// that makes the same edits knows it: lines are told apart by identity, never
// by their text (the script is full of equal lines), a line put in is new, a
// line that stayed keeps its origin wherever it stands, and Undo and Redo
// bring back exactly the origins of the lines they bring back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/editor/DCMemo.h"
#include "support/Fixture.h"

namespace {

using Sci = QsciScintillaBase;

// The lines of an engine's text (LF only; a final line end starts an empty line).
std::vector<std::string> LinesOf(const std::string& t) {
    std::vector<std::string> r;
    size_t from = 0;
    for (size_t eol; (eol = t.find('\n', from)) != std::string::npos; from = eol + 1)
        r.push_back(t.substr(from, eol - from));
    r.push_back(t.substr(from));
    return r;
}

// What the test knows of the lines: each line an identity of its own; the
// origin of an identity in the text as it stood when the origins were
// started; one list of identities per undo step.
struct Model {
    std::vector<long> ids;
    std::map<long, int> origin;
    struct Step {
        std::vector<long> ids;
        std::string text;
    };
    std::vector<Step> steps{{}};
    size_t current = 0;
    long next = 0;

    void Fresh(size_t at, size_t n = 1) {
        for (size_t i = 0; i < n; ++i) ids.insert(ids.begin() + static_cast<long>(at + i), next++);
    }
    void Erase(size_t at, size_t n = 1) {
        ids.erase(ids.begin() + static_cast<long>(at), ids.begin() + static_cast<long>(at + n));
    }
    void NewText(const std::string& text) {
        ids.clear();
        origin.clear();
        Fresh(0, LinesOf(text).size());
        steps = {{ids, text}};
        current = 0;
    }
    void Restart() {
        origin.clear();
        for (size_t i = 0; i < ids.size(); ++i) origin[ids[i]] = static_cast<int>(i);
    }
    int Expected(size_t line) const {
        const auto it = origin.find(ids[line]);
        return it == origin.end() ? -1 : it->second;
    }
};

class LineOriginsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        memo = new TDCMemo(nullptr);
        source = memo->MemoSource();
        // A second editor of the same text: the origins follow the edits of either.
        other = new TDCMemo(nullptr);
        other->SetMemoSource(source);
        for (TDCMemo* m : {memo, other}) {
            m->View()->resize(700, 500);
            m->View()->show();
        }
    }
    void TearDown() override {
        delete other;
        delete memo;
        vt::AppTest::TearDown();
    }
    // Checks every line's origin, and the line of every origin, against the model.
    void ExpectModel(const Model& m) {
        ASSERT_EQ(m.ids.size(), LinesOf(source->RawText()).size());
        EXPECT_FALSE(source->LineOriginsLostStep());
        std::map<int, int> lineOf;
        for (size_t i = 0; i < m.ids.size(); ++i) {
            const int expected = m.Expected(i);
            EXPECT_EQ(source->LineOrigin(static_cast<int>(i)), expected) << "line " << i;
            if (expected >= 0) lineOf[expected] = static_cast<int>(i);
        }
        for (const auto& [id, origin] : m.origin) {
            const auto it = lineOf.find(origin);
            EXPECT_EQ(source->LineOfOrigin(origin), it == lineOf.end() ? -1 : it->second) << "origin " << origin;
        }
    }
    TDCMemo* memo = nullptr;
    TDCMemo* other = nullptr;
    TMemoSource* source = nullptr;
};

// A script whose lines repeat: runs of equal lines, closing braces, blank lines.
std::string Script(std::mt19937& rng, int lines) {
    static const char* shapes[] = {"my $v%d = compute(%d);", "print;", "$x++;", "}", "", "sub f%d {", "  $t += %d;"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, shapes[rng() % 7], i, i);
        text += std::string(line) + "\n";
    }
    return text;
}

// Long random sequences of edits of every kind (fixed seeds), each one step
// of undo made through either editor, with Undo and Redo among them.
TEST_F(LineOriginsTest, EveryLineKeepsItsOriginThroughRandomEditsUndoAndRedo) {
    for (const unsigned seed : {20261215u, 7u, 424242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
        source->SetText(Script(rng, 50));
        Model m;
        m.NewText(source->RawText());
        source->StartLineOrigins();
        m.Restart();
        ExpectModel(m);
        int counter = 0;
        std::string done;   // the steps made (shown with a failure)
        for (int step = 0; step < 300 && !HasFailure(); ++step) {
            TDCMemo* ed = rng() % 3 == 0 ? other : memo;
            QsciScintilla* view = ed->View();
            const std::string before = source->RawText();
            const std::vector<std::string> lines = LinesOf(before);
            const int n = static_cast<int>(lines.size());
            const int kind = pick(19);
            const int a = pick(n - 1), b = std::min(n - 1, a + 1 + pick(4));
            auto len = [&](int line) { return static_cast<int>(lines[static_cast<size_t>(line)].size()); };
            done += std::to_string(step) + ": kind " + std::to_string(kind) + " at " + std::to_string(a) + "-" +
                    std::to_string(b) + "\n";
            SCOPED_TRACE("the steps:\n" + done);
            const bool grouped = kind <= 16;
            if (grouped) source->BeginUndoGroup();
            switch (kind) {
                case 0:   // keys typed at the end of a line, Enter among them; Enter at a line's start
                    ed->SetCaret(a, len(a));
                    QTest::keyClicks(view, "ab");
                    QTest::keyClick(view, Qt::Key_Return);
                    m.Fresh(static_cast<size_t>(a + 1));
                    QTest::keyClicks(view, "cd");
                    ed->SetCaret(a, 0);
                    QTest::keyClick(view, Qt::Key_Return);
                    m.Fresh(static_cast<size_t>(a));
                    break;
                case 1:   // Backspace at the start of a line
                    if (a == 0) break;
                    ed->SetCaret(a, 0);
                    QTest::keyClick(view, Qt::Key_Backspace);
                    m.Erase(static_cast<size_t>(len(a - 1) == 0 ? a - 1 : a));
                    break;
                case 2:   // Delete at the end of a line
                    if (a + 1 >= n) break;
                    ed->SetCaret(a, len(a));
                    QTest::keyClick(view, Qt::Key_Delete);
                    m.Erase(static_cast<size_t>(len(a) == 0 ? a : a + 1));
                    break;
                case 3:   // whole lines pasted in front of a line
                    QGuiApplication::clipboard()->setText("# p" + QString::number(++counter) + "\n$x++;\n");
                    ed->SetCaret(a, 0);
                    ed->PasteFromClipboard();
                    m.Fresh(static_cast<size_t>(a), 2);
                    break;
                case 4: {   // text with a line end pasted into a line
                    QGuiApplication::clipboard()->setText("q" + QString::number(++counter) + "\n}");
                    const int column = pick(len(a) + 1);
                    ed->SetCaret(a, column);
                    ed->PasteFromClipboard();
                    m.Fresh(static_cast<size_t>(column == 0 ? a : a + 1));
                    break;
                }
                case 5:   // a block of whole lines cut (pasted by a later step)
                case 6: {   // a block moved: cut and pasted in one step, as a drag and drop moves it
                    if (b >= n - 1) break;
                    ed->SetSelection(a, 0, b, 0);
                    ed->CutToClipboard();
                    m.Erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
                    if (kind == 5) break;
                    const int to = pick(n - 1 - (b - a));
                    ed->SetCaret(to, 0);
                    ed->PasteFromClipboard();
                    m.Fresh(static_cast<size_t>(to), static_cast<size_t>(b - a));
                    break;
                }
                case 7:   // the cut lines pasted in front of a line
                    if (!QGuiApplication::clipboard()->text().endsWith('\n')) break;
                    ed->SetCaret(a, 0);
                    ed->PasteFromClipboard();
                    m.Fresh(static_cast<size_t>(a),
                            static_cast<size_t>(QGuiApplication::clipboard()->text().count('\n')));
                    break;
                case 8:   // two lines swapped: the second cut and pasted in front of the first
                    if (a + 2 >= n) break;
                    ed->SetSelection(a + 1, 0, a + 2, 0);
                    ed->CutToClipboard();
                    ed->SetCaret(a, 0);
                    ed->PasteFromClipboard();
                    m.Erase(static_cast<size_t>(a + 1));
                    m.Fresh(static_cast<size_t>(a));
                    break;
                case 9:   // a line copied and pasted in front of itself
                    if (a + 1 >= n) break;
                    ed->SetSelection(a, 0, a + 1, 0);
                    ed->CopyToClipboard();
                    ed->SetCaret(a, 0);
                    ed->PasteFromClipboard();
                    m.Fresh(static_cast<size_t>(a));
                    break;
                case 10: {   // a selection from within a line to within a later one deleted
                    const int from = pick(len(a) + 1);
                    ed->SetSelection(a, from, b, pick(len(b) + 1));
                    ed->DeleteSelection();
                    m.Erase(static_cast<size_t>(from == 0 ? a : a + 1), static_cast<size_t>(b - a));
                    break;
                }
                case 11: {   // a text dropped at the start of a line
                    ed->SetCaret(a, 0);
                    ed->ScrollToCaret();
                    const long pos = view->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(a));
                    const QPoint at(int(view->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos)) + 1,
                                    int(view->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos)) + 2);
                    QMimeData mime;
                    mime.setText("# dropped " + QString::number(++counter) + "\n");
                    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(view->viewport(), &enter);
                    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(view->viewport(), &move);
                    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(view->viewport(), &dropped);
                    ASSERT_NE(source->RawText(), before) << "the drop put nothing in";
                    m.Fresh(static_cast<size_t>(a));
                    break;
                }
                case 12:   // Replace All within lines
                case 13: {   // Replace All splitting lines: ";" never starts a line here
                    static const std::pair<const char*, const char*> within[] = {
                        {"compute", "calc"}, {"calc", "compute"}, {"$x", "$xx"}, {"print", "say"}};
                    const auto& [find, with] =
                        kind == 13 ? std::pair<const char*, const char*>{";", ";\n# split"} : within[pick(4)];
                    if (before.find(find) == std::string::npos) break;   // "not found"
                    TSearchOptions& o = SearchOptions();
                    o = TSearchOptions();
                    o.TextToFind = find;
                    o.ReplaceWith = with;
                    o.CaseSensitive = true;
                    o.Origin = soEntireScope;
                    o.PromptOnReplace = false;
                    o.ReplaceAll = true;
                    source->Replace();
                    if (kind == 13)
                        for (int line = n - 1; line >= 0; --line) {
                            size_t found = 0;
                            for (size_t at = lines[static_cast<size_t>(line)].find(find); at != std::string::npos;
                                 at = lines[static_cast<size_t>(line)].find(find, at + 1))
                                ++found;
                            m.Fresh(static_cast<size_t>(line + 1), found);
                        }
                    break;
                }
                case 14:   // block indent and outdent
                    ed->SetSelection(a, 0, b, 1);
                    if (step % 2) ed->IndentBlock();
                    else ed->UnindentBlock();
                    break;
                case 15:   // case changed over several lines
                    ed->SetSelection(a, pick(len(a) + 1), b, pick(len(b) + 1));
                    if (step % 3 == 0) ed->UpperCaseSelection();
                    else if (step % 3 == 1) ed->LowerCaseSelection();
                    else ed->InvertCaseSelection();
                    break;
                case 16:   // the lines' origins started again (a debugger started)
                    source->StartLineOrigins();
                    m.Restart();
                    break;
                case 17:
                    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
                    break;
                default:
                    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
                    break;
            }
            const std::string now = source->RawText();
            if (grouped) {
                source->EndUndoGroup();
                // An edit that changed nothing is no step of undo; equal
                // lines swapped change no text, but lines.
                if (now != before || m.ids != m.steps[m.current].ids) {
                    m.steps.resize(m.current + 1);
                    m.steps.push_back({m.ids, now});
                    ++m.current;
                }
            } else {
                if (kind == 17 && m.current > 0) --m.current;
                else if (kind == 18 && m.current + 1 < m.steps.size()) ++m.current;
                m.ids = m.steps[m.current].ids;
                ASSERT_EQ(now, m.steps[m.current].text);
            }
            EXPECT_EQ(source->CanUndo(), m.current > 0);
            EXPECT_EQ(source->CanRedo(), m.current + 1 < m.steps.size());
            ExpectModel(m);
            // Now and then another script is opened in the window: every line is new.
            if (step % 97 == 96) {
                source->SetText(Script(rng, 40));
                m.NewText(source->RawText());
                ExpectModel(m);
            }
        }
    }
}

// Keys typed without a step of their own (the engine groups them as it
// likes): Ctrl+Z back to the start brings back every line's origin, and
// Ctrl+Y to the end every origin the keys left.
TEST_F(LineOriginsTest, TypedKeysUndoneAndRedoneBringBackEveryOrigin) {
    source->SetText("a;\nb;\n\nc;\n}\n}\nd;\n");
    source->StartLineOrigins();
    QsciScintilla* view = memo->View();
    const std::vector<int> start{0, 1, 2, 3, 4, 5, 6, 7};
    memo->SetCaret(4, 1);
    QTest::keyClicks(view, "x;");
    QTest::keyClick(view, Qt::Key_Return);   // line 4 split: "}x;" keeps it, the empty line is new
    QTest::keyClick(view, Qt::Key_Backspace);   // joined again: the line that goes is the new one
    memo->SetCaret(1, 2);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "y;");
    QTest::keyClick(view, Qt::Key_Delete);   // the blank line 2 joined to "y;"
    auto origins = [&] {
        std::vector<int> r;
        for (int i = 0; i < static_cast<int>(LinesOf(source->RawText()).size()); ++i)
            r.push_back(source->LineOrigin(i));
        return r;
    };
    const std::string edited = source->RawText();
    ASSERT_EQ(edited, "a;\nb;\ny;\nc;\n}x;\n}\nd;\n");
    const std::vector<int> after{0, 1, -1, 3, 4, 5, 6, 7};
    EXPECT_EQ(origins(), after);
    for (int i = 0; i < 50 && source->CanUndo(); ++i) QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(source->RawText(), "a;\nb;\n\nc;\n}\n}\nd;\n");
    EXPECT_EQ(origins(), start);
    for (int i = 0; i < 50 && source->CanRedo(); ++i) QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(source->RawText(), edited);
    EXPECT_EQ(origins(), after);
    EXPECT_FALSE(source->LineOriginsLostStep());
}

}   // namespace
