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

}   // namespace
