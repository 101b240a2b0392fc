// What a script editor's view reports of changes to its text: typed keys and
// the layer's own edits reach OnChange once each before they return, other
// changes by the next turn of the event loop; the engine's reports of each
// insertion and deletion, which the accessibility support turns into a count
// of the characters from the top, and the editor's own accessibility
// interface exist only while a client is active, and then OnChange still
// comes once per change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <vector>

#include "platform/editor/DCMemo.h"
#include "support/Fixture.h"

namespace {

using Sci = QsciScintillaBase;

class EditReportsTest : public vt::AppTest {
protected:
    void SetUp() override
    {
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
                             if (type & Sci::SC_MOD_INSERTTEXT)
                                 reports.push_back('+');
                             if (type & Sci::SC_MOD_DELETETEXT)
                                 reports.push_back('-');
                         });
    }
    void TearDown() override
    {
        QAccessible::setActive(false);
        delete memo;
        vt::AppTest::TearDown();
    }
    void Key(Qt::Key key, char ch = 0)
    {
        if (ch)
            QTest::keyClick(memo->View(), ch);
        else
            QTest::keyClick(memo->View(), key);
    }
    // The text with LF line ends.
    std::string Text() const
    {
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

TEST_F(EditReportsTest, EachChangeIsReportedOnceBeforeTheCallReturns)
{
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

TEST_F(EditReportsTest, AccessibilityIsReportedOnlyWhileAClientIsActive)
{
    source->SetText("ab\n");
    memo->SetCaret(0, 2);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(memo->View());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->textInterface(), nullptr);   // no text offsets counted for nobody
    Key(Qt::Key_X, 'x');
    Key(Qt::Key_Backspace);
    EXPECT_EQ(reports, "");
    EXPECT_EQ(changes, 2);

    QAccessible::setActive(true);
    iface = QAccessible::queryAccessibleInterface(memo->View());
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->textInterface(), nullptr);
    Key(Qt::Key_X, 'x');
    Key(Qt::Key_Backspace);
    EXPECT_EQ(reports, "+-");
    EXPECT_EQ(iface->textInterface()->characterCount(), 3);
    EXPECT_EQ(changes, 4);   // still once per change
    EXPECT_EQ(Text(), "ab\n");

    QAccessible::setActive(false);
    reports.clear();
    Key(Qt::Key_X, 'x');
    EXPECT_EQ(reports, "");
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(memo->View())->textInterface(), nullptr);
}

} // namespace
