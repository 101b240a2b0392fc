// The string grid through its real view: what the view shows and is told of
// the grid's cells, fixed cells, row moves, selection with its refusal, and
// text typed into a cell in place.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBrush>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "platform/vcl/Grids.h"
#include "support/Fixture.h"

namespace {

class StringGridTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        grid = new TStringGrid(nullptr);
        grid->SetColCount(3);
        grid->SetRowCount(4);
        view()->resize(300, 200);
        view()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete grid;
        vt::AppTest::TearDown();
    }
    QAbstractItemView* view() { return static_cast<QAbstractItemView*>(grid->Handle()); }
    QAbstractItemModel* model() { return view()->model(); }
    QString Shown(int col, int row) { return model()->index(row, col).data().toString(); }
    TStringGrid* grid = nullptr;
};

TEST_F(StringGridTest, TheViewShowsTheCellsAndIsToldOfEachChange) {
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    grid->SetCells(1, 2, "one");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model()->index(2, 1));
    EXPECT_EQ(changed[0][1].toModelIndex(), model()->index(2, 1));
    EXPECT_EQ(Shown(1, 2), "one");

    // A long fill: the rows reach the view with their count, their texts in
    // one notice at EndUpdate.
    changed.clear();
    grid->BeginUpdate();
    grid->SetRowCount(20001);
    for (int r = 1; r < 20001; ++r) {
        grid->SetCells(0, r, " " + std::to_string(r));
        grid->SetCells(2, r, "/a/b" + std::to_string(r));
    }
    EXPECT_EQ(changed.count(), 0);
    grid->EndUpdate();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model()->index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model()->index(20000, 2));
    EXPECT_EQ(model()->rowCount(), 20001);
    EXPECT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(Shown(2, 20000), "/a/b20000");
    EXPECT_EQ(Shown(0, 9999), " 9999");

    // Shrinking drops the rows from the view; growing again gives empty rows.
    grid->SetRowCount(3);
    EXPECT_EQ(model()->rowCount(), 3);
    grid->SetRowCount(5);
    EXPECT_EQ(Shown(2, 4), "");
    EXPECT_EQ(grid->Cells(2, 4), "");
    grid->SetColCount(2);
    EXPECT_EQ(model()->columnCount(), 2);
    EXPECT_EQ(grid->Cells(2, 1), "");

    // A line break inside a cell (CR LF) shows as one break; the cell keeps its bytes.
    grid->SetCells(1, 1, "a\r\nb");
    EXPECT_EQ(Shown(1, 1), "a\nb");
    EXPECT_EQ(grid->Cells(1, 1), "a\r\nb");
}

TEST_F(StringGridTest, FixedCellsTakeTheButtonColourAndRowsMoveWithTheirCells) {
    for (int r = 0; r < 4; ++r) grid->SetCells(1, r, "r" + std::to_string(r));
    const QBrush button = view()->palette().button();
    EXPECT_EQ(model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>(), button);
    EXPECT_EQ(model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>(), button);
    EXPECT_FALSE(model()->index(2, 1).data(Qt::BackgroundRole).isValid());
    grid->SetFixedCols(0);
    EXPECT_FALSE(model()->index(2, 0).data(Qt::BackgroundRole).isValid());

    int from = -1, to = -1;
    grid->OnRowMoved = [&](TObject*, int f, int t) {
        from = f;
        to = t;
    };
    grid->MoveRow(3, 1);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 1);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(view()->currentIndex().row(), 1);
    for (auto [row, text] : {std::pair{1, "r3"}, {2, "r1"}, {3, "r2"}}) {
        EXPECT_EQ(grid->Cells(1, row), text);
        EXPECT_EQ(Shown(1, row), text);
    }
}

TEST_F(StringGridTest, ClicksSelectCellsUnlessRefusedAndDoubleClicksReport) {
    grid->SetCells(1, 2, "x");
    std::vector<std::pair<int, int>> asked;
    bool allow = true;
    grid->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
        asked.emplace_back(c, r);
        can = allow;
    };
    int doubles = 0;
    grid->OnDblClick = [&](TObject*) { ++doubles; };
    auto centre = [&](int col, int row) { return view()->visualRect(model()->index(row, col)).center(); };

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centre(1, 2));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(1, 2));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, centre(1, 2));
    EXPECT_EQ(doubles, 1);

    allow = false;
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centre(2, 3));
    EXPECT_EQ(asked.back(), std::make_pair(2, 3));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_FALSE(view()->currentIndex().isValid());

    // Set from the program: no question asked, the view follows.
    allow = true;
    asked.clear();
    grid->SetRow(3);
    grid->SetCol(2);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(view()->currentIndex(), model()->index(3, 2));
}

TEST_F(StringGridTest, TextTypedInPlaceReachesTheCellsButFixedCellsTakeNone) {
    grid->SetCells(1, 1, "old");
    EXPECT_FALSE(model()->flags(model()->index(1, 1)) & Qt::ItemIsEditable);
    grid->SetEditing(true);
    EXPECT_TRUE(model()->flags(model()->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model()->flags(model()->index(1, 0)) & Qt::ItemIsEditable);

    // Entering the cell opens its editor, as a click does.
    ASSERT_TRUE(grid->SelectCell(1, 1));
    auto* editor = view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), "old");   // typing replaces the text
    QTest::keyClicks(editor, "new text");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(vt::WaitUntil([&] { return grid->Cells(1, 1) == "new text"; })) << grid->Cells(1, 1);
    EXPECT_EQ(Shown(1, 1), "new text");
    // The fixed cells refuse text from the view.
    EXPECT_FALSE(model()->setData(model()->index(0, 1), "x", Qt::EditRole));
    EXPECT_EQ(grid->Cells(1, 0), "");
}

}   // namespace
