// What a script editor's view reports of changes to its text: typed keys and
// the layer's own edits reach OnChange once each before they return, other
// changes by the next turn of the event loop. The engine's reports of each
// insertion and deletion, which the editor's accessibility support turns into
// a count of the characters from the top, never come: an accessibility
// client is told of each change, the caret and the selection by the layer,
// in characters, and OnChange still comes once per change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <vector>

#include "platform/editor/DCMemo.h"
#include "platform/editor/EditorAccessible.h"
#include "support/Fixture.h"

namespace {

using Sci = QsciScintillaBase;

class EditReportsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        memo = new TDCMemo(nullptr);
        source = memo->MemoSource();
        memo->OnChange = [this](TObject*) { ++changes; };
        QObject::connect(memo->View(), &QsciScintilla::linesChanged, [this] { ++lineChanges; });
        memo->View()->resize(600, 400);
        memo->View()->show();
        // The engine's reports of insertions and deletions: each one is also
        // handed to the accessibility support, which counts characters for it.
        QObject::connect(memo->View(), &QsciScintillaBase::SCN_MODIFIED,
                         [this](int, int type, const char*, int, int, int, int, int, int, int) {
                             if (type & Sci::SC_MOD_INSERTTEXT) reports.push_back('+');
                             if (type & Sci::SC_MOD_DELETETEXT) reports.push_back('-');
                         });
    }
    void TearDown() override {
        QAccessible::setActive(false);
        delete memo;
        vt::AppTest::TearDown();
    }
    void Key(Qt::Key key, char ch = 0) {
        if (ch) QTest::keyClick(memo->View(), ch);
        else QTest::keyClick(memo->View(), key);
    }
    // The text with LF line ends.
    std::string Text() const {
        std::string t = source->Text();
        std::erase(t, '\r');
        return t;
    }
    TDCMemo* memo = nullptr;
    TMemoSource* source = nullptr;
    int changes = 0;
    int lineChanges = 0;
    std::string reports;
};

TEST_F(EditReportsTest, EachChangeIsReportedOnceBeforeTheCallReturns) {
    source->SetText("ab\ncd\n");
    EXPECT_EQ(changes, 0);   // putting a text in is no edit
    lineChanges = 0;
    memo->SetCaret(0, 1);

    struct Step {
        const char* Name;
        std::function<void()> Do;
        const char* Text;
        int Lines;   // linesChanged so far
    };
    const Step steps[] = {
        {"typed character", [&] { Key(Qt::Key_X, 'x'); }, "axb\ncd\n", 0},
        {"Return", [&] { Key(Qt::Key_Return); }, "ax\nb\ncd\n", 1},
        {"Backspace joins the lines", [&] { Key(Qt::Key_Backspace); }, "axb\ncd\n", 2},
        {"the layer's insertion", [&] { memo->InsertText("yz"); }, "axyzb\ncd\n", 2},
        {"undo", [&] { source->Undo(); }, "axb\ncd\n", 2},
        {"a line replaced", [&] { source->SetLines(1, "ef"); }, "axb\nef\n", 2},
    };
    int expected = 0;
    for (const Step& s : steps) {
        s.Do();
        ++expected;
        EXPECT_EQ(Text(), s.Text) << s.Name;
        EXPECT_EQ(changes, expected) << s.Name;
        EXPECT_EQ(lineChanges, s.Lines) << s.Name;
    }

    // A change made on the engine past the layer is reported by the next
    // turn of the event loop, once.
    memo->View()->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "q\n");
    QApplication::processEvents();
    EXPECT_EQ(changes, expected + 1);
    EXPECT_EQ(lineChanges, 3);
    QApplication::processEvents();
    EXPECT_EQ(changes, expected + 1);
}

// What an accessibility client is told and answered, recorded as the
// desktop's bridge would receive it.
struct Told {
    QAccessible::Event Type;
    int Offset;
    QString Text;
};
std::vector<Told>* g_told = nullptr;
int g_caretTold = -1;   // the caret as last told
void Record(QAccessibleEvent* e) {
    if (!g_told) return;
    switch (e->type()) {
        case QAccessible::TextInserted: {
            auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
            g_told->push_back({e->type(), t->changePosition(), t->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            auto* t = static_cast<QAccessibleTextRemoveEvent*>(e);
            g_told->push_back({e->type(), t->changePosition(), t->textRemoved()});
            break;
        }
        case QAccessible::TextCaretMoved:
            g_caretTold = static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition();
            g_told->push_back({e->type(), g_caretTold, QString()});
            break;
        default:
            break;
    }
}

class ClientTest : public EditReportsTest {
protected:
    void SetUp() override {
        EditReportsTest::SetUp();
        g_told = &told;
        // The headless platform has no desktop bridge: this one records.
        EditorAccess::SetBridge(Record);
    }
    void TearDown() override {
        EditorAccess::SetBridge(nullptr);
        g_told = nullptr;
        EditReportsTest::TearDown();
    }
    QAccessibleTextInterface* Client() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(memo->View());
        return iface ? iface->textInterface() : nullptr;
    }
    // The character offset of a byte position, counted in the toolkit's own text.
    int OffsetOfByte(long pos) const {
        const QByteArray bytes = memo->View()->text().toUtf8();
        return static_cast<int>(QString::fromUtf8(bytes.constData(), static_cast<qsizetype>(pos)).size());
    }
    std::vector<Told> told;
};

TEST_F(ClientTest, ChangesReachTheClientInCharactersAndNeverAsTheEnginesReports) {
    // Two-byte, three-byte and four-byte characters (the last one is two
    // characters of the toolkit's text) on lines before the edits.
    const std::string text = "caf\xc3\xa9 \xe2\x82\xac 1\n\xf0\x9f\x98\x80 smile\nplain line\n";
    source->SetText(text);
    memo->SetCaret(0, 0);
    Key(Qt::Key_X, 'x');   // no client: nothing is told, the engine reports nothing
    Key(Qt::Key_Backspace);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(changes, 2);

    QAccessible::setActive(true);
    ASSERT_NE(Client(), nullptr);
    struct Case {
        const char* Name;
        int Line, Column;   // the caret, in characters of the line
        QAccessible::Event Type;
        int Shift;   // where the change is, from the caret
        std::function<void()> Do;
        QString Text;   // what was inserted or removed
    };
    const QString eol = memo->View()->SendScintilla(Sci::SCI_GETEOLMODE) == Sci::SC_EOL_CRLF ? "\r\n" : "\n";
    const Case cases[] = {
        {"a character after the four-byte one", 1, 1, QAccessible::TextInserted, 0, [&] { Key(Qt::Key_X, 'x'); }, "x"},
        {"Backspace takes it back", 1, 2, QAccessible::TextRemoved, -1, [&] { Key(Qt::Key_Backspace); }, "x"},
        {"a character at the end of the text", 3, 0, QAccessible::TextInserted, 0, [&] { Key(Qt::Key_Y, 'y'); }, "y"},
        {"Delete takes the euro sign", 0, 5, QAccessible::TextRemoved, 0, [&] { Key(Qt::Key_Delete); },
         QString::fromUtf8("\xe2\x82\xac")},
        {"Return after the e acute", 0, 4, QAccessible::TextInserted, 0, [&] { Key(Qt::Key_Return); }, eol},
    };
    for (const Case& c : cases) {
        memo->SetCaret(c.Line, c.Column);
        QApplication::processEvents();
        const long at = memo->View()->SendScintilla(Sci::SCI_GETCURRENTPOS);
        const int expectedOffset = OffsetOfByte(at) + c.Shift;
        told.clear();
        c.Do();
        std::vector<Told> edits;
        for (const Told& t : told)
            if (t.Type != QAccessible::TextCaretMoved) edits.push_back(t);
        ASSERT_EQ(edits.size(), 1u) << c.Name;
        EXPECT_EQ(edits[0].Type, c.Type) << c.Name;
        EXPECT_EQ(edits[0].Offset, expectedOffset) << c.Name;
        EXPECT_EQ(edits[0].Text, c.Text) << c.Name;
        // The caret as the client is told after the repaint, and as it asks.
        memo->View()->viewport()->repaint();
        const long caret = memo->View()->SendScintilla(Sci::SCI_GETCURRENTPOS);
        EXPECT_EQ(Client()->cursorPosition(), OffsetOfByte(caret)) << c.Name;
        EXPECT_EQ(g_caretTold, OffsetOfByte(caret)) << c.Name;
    }
    EXPECT_EQ(reports, "");   // the engine never counted from the top
    EXPECT_EQ(changes, 7);   // OnChange still once per change

    // What the client asks: the length, a range, the line at an offset, a
    // caret put by the client, all in characters.
    const QString whole = memo->View()->text();
    QAccessibleTextInterface* client = Client();
    EXPECT_EQ(client->characterCount(), whole.size());
    EXPECT_EQ(client->text(0, static_cast<int>(whole.size())), whole);
    const int smile = static_cast<int>(whole.indexOf(QStringLiteral("smile")));
    EXPECT_EQ(client->text(smile, smile + 5), QStringLiteral("smile"));
    int start = 0, end = 0;
    EXPECT_EQ(client->textAtOffset(smile, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("\xf0\x9f\x98\x80 smile\n"));
    EXPECT_EQ(start, smile - 3);
    EXPECT_EQ(client->textAtOffset(smile + 2, QAccessible::WordBoundary, &start, &end), QStringLiteral("smile"));
    EXPECT_EQ(start, smile);
    EXPECT_EQ(end, smile + 5);
    client->setCursorPosition(smile);
    EXPECT_EQ(memo->CaretLine(), 2);
    EXPECT_EQ(memo->CaretColumn(), 2);
    EXPECT_EQ(client->cursorPosition(), smile);

    // Without a client nothing is told any more.
    QAccessible::setActive(false);
    told.clear();
    Key(Qt::Key_X, 'x');
    memo->View()->viewport()->repaint();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(reports, "");
}

}   // namespace
