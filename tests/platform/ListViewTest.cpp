// The owner-data list view through real Qt events: it asks its owner for what
// it draws (announcing the range first), hands keys, typed letters and the
// confirmed in-place edit to the owner, and keeps no text of its own.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/vcl/ListView.h"
#include "support/Fixture.h"

namespace {

class ListViewTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        list = new TListView(nullptr);
        list->OnData = [this](TObject*, int i, std::string& caption, int& image) {
            asked.push_back(i);
            caption = names[static_cast<size_t>(i)];
            image = 0;
        };
        list->OnDataHint = [this](TObject*, int a, int b) { hints.emplace_back(a, b); };
        list->OnDataFind = [this](TObject*, const std::string& text, int start, bool wrap, int& index) {
            for (int n = 0; n < static_cast<int>(names.size()); ++n) {
                const int i = (start + n) % static_cast<int>(names.size());
                if (!wrap && i < start) break;
                if (names[static_cast<size_t>(i)].rfind(text, 0) == 0) {
                    index = i;
                    return;
                }
            }
        };
        list->SetItemsCount(static_cast<int>(names.size()));
        view()->resize(200, 300);
        view()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete list;
        vt::AppTest::TearDown();
    }
    QAbstractItemView* view() { return static_cast<QAbstractItemView*>(list->Handle()); }
    TListView* list = nullptr;
    std::vector<std::string> names{"apple", "banana", "blueberry", "cherry"};
    std::vector<int> asked;
    std::vector<std::pair<int, int>> hints;
};

TEST_F(ListViewTest, DrawingAsksTheOwnerAfterAnnouncingTheRange) {
    asked.clear();
    hints.clear();
    view()->viewport()->repaint();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), std::make_pair(0, 3));
    EXPECT_NE(std::find(asked.begin(), asked.end(), 3), asked.end());
    EXPECT_EQ(view()->model()->data(view()->model()->index(2, 0)).toString(), "blueberry");
}

TEST_F(ListViewTest, KeysTypedLettersAndRename) {
    std::vector<unsigned short> keys;
    list->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState shift) {
        if (key >= 0x10 && key <= 0x12) return;   // Shift, Ctrl, Alt pressed alone
        keys.push_back(key);
        if (key == VK_DELETE && shift == ssShift) key = 0;
    };
    list->SetSelected(0);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_B);
    EXPECT_EQ(list->Selected(), 1);
    QTest::keyClick(view(), Qt::Key_L);   // "bl": the longer text finds the next match
    EXPECT_EQ(list->Selected(), 2);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClick(view(), Qt::Key_Z);   // no match: the selection stays
    EXPECT_EQ(list->Selected(), 2);
    ASSERT_GE(keys.size(), 1u);
    EXPECT_EQ(keys[0], VK_DELETE);

    // F2 begins the rename; Enter hands the typed label to the owner, and the
    // view goes on drawing the owner's text.
    std::string edited;
    int editedItem = -1;
    list->OnEdited = [&](TObject*, int item, std::string& s) {
        editedItem = item;
        edited = s;
    };
    QTest::keyClick(view(), Qt::Key_F2);
    auto* editor = view()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(list->IsEditing());
    editor->setText(QString::fromUtf8("b\xC3\xA4r.pl"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits after the key, and the owner hears of it after that.
    EXPECT_TRUE(vt::WaitUntil([&] { return !list->IsEditing() && editedItem >= 0; }));
    EXPECT_EQ(editedItem, 2);
    EXPECT_EQ(edited, "b\xC3\xA4r.pl");
    EXPECT_EQ(view()->model()->data(view()->model()->index(2, 0)).toString(), "blueberry");

    // An owner that refuses leaves the label alone.
    list->OnEditing = [](TObject*, int, bool& allow) { allow = false; };
    list->EditSelected();
    EXPECT_FALSE(list->IsEditing());
}

// Each key reaches the owner as the code of the key that types it: a
// printable character never arrives as the code of another key (Qt's code of
// "." is the Delete key's, of "(" the Down arrow's, of "{" F12's).
TEST_F(ListViewTest, EachKeyReachesTheOwnerAsItsOwnCode) {
    std::vector<unsigned short> keys;
    list->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
        if (key < 0x10 || key > 0x12) keys.push_back(key);   // not Shift, Ctrl, Alt pressed alone
    };
    view()->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        unsigned short code;
    };
    const Case cases[] = {
        {Qt::Key_Period, Qt::NoModifier, 0xBE},         {Qt::Key_Period, Qt::KeypadModifier, 0x6E},
        {Qt::Key_Delete, Qt::NoModifier, VK_DELETE},    {Qt::Key_Delete, Qt::KeypadModifier, VK_DELETE},
        {Qt::Key_Delete, Qt::ShiftModifier, VK_DELETE}, {Qt::Key_ParenLeft, Qt::ShiftModifier, '9'},
        {Qt::Key_Ampersand, Qt::ShiftModifier, '7'},    {Qt::Key_Percent, Qt::ShiftModifier, '5'},
        {Qt::Key_Apostrophe, Qt::NoModifier, 0xDE},     {Qt::Key_BraceLeft, Qt::ShiftModifier, 0xDB},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier, 0xC0},  {Qt::Key_Minus, Qt::NoModifier, 0xBD},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},      {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},          {Qt::Key_S, Qt::NoModifier, 'S'},
        {Qt::Key_Space, Qt::NoModifier, 0x20},          {Qt::Key_Return, Qt::NoModifier, VK_RETURN},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN}, {Qt::Key_Backspace, Qt::NoModifier, VK_BACK},
        {Qt::Key_F5, Qt::ShiftModifier, 0x74},          {Qt::Key_Down, Qt::NoModifier, 0x28},
        {Qt::Key_Eacute, Qt::NoModifier, 0xE7},
    };
    for (const Case& c : cases) {
        keys.clear();
        QTest::keyClick(view(), c.key, c.mods);
        ASSERT_EQ(keys.size(), 1u) << std::hex << c.key;
        EXPECT_EQ(keys[0], c.code) << std::hex << "Qt key 0x" << c.key << " modifiers 0x" << c.mods.toInt();
    }

    // No character typed on the main keys arrives as a key that types none.
    const std::vector<unsigned short> commands{VK_BACK, 0x09, VK_RETURN, 0x1B, 0x21,      0x22, 0x23, 0x24, 0x25, 0x26,
                                               0x27,    0x28, 0x2C,      0x2D, VK_DELETE, 0x2F, 0x5B, 0x5C, 0x5D};
    for (char ch = '!'; ch <= '~'; ++ch) {
        keys.clear();
        QTest::keyClicks(view(), QString(QLatin1Char(ch)));
        ASSERT_EQ(keys.size(), 1u) << ch;
        EXPECT_EQ(std::find(commands.begin(), commands.end(), keys[0]), commands.end())
            << "\"" << ch << "\" arrived as 0x" << std::hex << keys[0];
        EXPECT_FALSE(keys[0] >= 0x70 && keys[0] <= 0x87) << "\"" << ch << "\" arrived as a function key";
    }
}

}   // namespace
