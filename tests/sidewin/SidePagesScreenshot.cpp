// The side window's pages as a user meets them on a real display with a
// window manager: the mouse and the keys through xdotool, what shows on the
// screen read back from the window.
#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QListView>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class SidePagesScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
        StartApp();
        MF_Start->Timer3->SetEnabled(false);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->Handle()->window()->isVisible(); }, 15000));
        dir_ = Root() + "/tree";
        vt::Run("mkdir -p '" + dir_ + "' && touch '" + dir_ + "/a.pl' '" + dir_ + "/b.pl'");
        boxes.clear();
    }
    // The middle of a listed item of the Directory Window, in the view's viewport.
    QPoint ItemCentre(int row) {
        auto* view = static_cast<QListView*>(MF_Sub->lstvwVirtualList->Handle());
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    QWidget* Viewport() { return static_cast<QListView*>(MF_Sub->lstvwVirtualList->Handle())->viewport(); }
    std::string dir_;
};

TEST_F(SidePagesScreenshot, StatusTextFollowsTheMouseOverTheList) {
    MF_Sub->BrowseToPath(dir_);
    QWidget* up = MF_Sub->ToolButton7->Handle();
    vt::Xdo("mousemove --sync " + std::to_string(up->mapToGlobal(up->rect().center()).x()) + " " +
            std::to_string(up->mapToGlobal(up->rect().center()).y()));
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->StatusBar1->SimpleText() == "Up one level"; }, 5000));
    const QPoint over = Viewport()->mapToGlobal(ItemCentre(1) + QPoint(0, 30));
    vt::Xdo("mousemove --sync " + std::to_string(over.x()) + " " + std::to_string(over.y()));
    EXPECT_TRUE(vt::WaitUntil([&] { return MF_Sub->StatusBar1->SimpleText() == dir_; }, 5000))
        << "status text: " << MF_Sub->StatusBar1->SimpleText();
    vt::Shoot("directory-status");
}

TEST_F(SidePagesScreenshot, RenameStartsOnlyByItsGestureAndF2) {
    MF_Sub->BrowseToPath(dir_);
    TListView* list = MF_Sub->lstvwVirtualList;
    ASSERT_EQ(list->Selected(), 0);   // the listing selected the first item
    // The first click lands on the item the listing selected: it is taken
    // as choosing it, not as renaming it.
    vt::ClickAt(Viewport(), ItemCentre(0));
    // Nothing may start: the rename waits out a double click, so give it
    // several times that (the wait ends at once when it does start).
    EXPECT_FALSE(vt::WaitUntil([&] { return list->IsEditing(); }, 4 * QApplication::doubleClickInterval()));
    // A key right after does its own work, not a rename's.
    vt::Keys("Down");
    EXPECT_EQ(list->Selected(), 1);
    EXPECT_FALSE(list->IsEditing());

    // A click on the item that is selected in the focused list renames it.
    vt::ClickAt(Viewport(), ItemCentre(1));
    ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }, 5000));
    vt::Shoot("directory-rename");
    // Emptied and confirmed: the rename is called off and nothing is said.
    vt::Keys("ctrl+a BackSpace Return");
    ASSERT_TRUE(vt::WaitUntil([&] { return !list->IsEditing(); }, 5000));
    EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(dir_ + "/b.pl"); }, 2000));
    EXPECT_TRUE(boxes.empty());

    // F2 renames too.
    vt::Keys("F2");
    ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }, 5000));
    vt::Keys("ctrl+a c period p l Return");
    EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(dir_ + "/c.pl") && !FileExists(dir_ + "/b.pl"); }, 5000));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SidePagesScreenshot, ToolButtonPicturesAreWhole) {
    // At the window's first width every tool button of the pages shows its
    // picture at the bar's icon size (the drop-down buttons beside their arrow).
    for (TToolButton* b : {MF_Sub->ToolButton4, MF_Sub->ToolButton7, MF_Sub->ToolButton13, MF_Sub->ToolButton26}) {
        auto* button = static_cast<QToolButton*>(b->Handle());
        EXPECT_GE(button->width(), button->sizeHint().width()) << b->Name();
        EXPECT_GE(button->height(), button->sizeHint().height()) << b->Name();
    }
    vt::Shoot("directory-toolbar");
}

TEST_F(SidePagesScreenshot, TheOpenProjectsNameAndLongPathsShow) {
    const std::string deep = dir_ + "/a/rather/long/folder/name/that/the/path/column/cannot/show/whole";
    vt::Run("mkdir -p '" + deep + "' && touch '" + deep + "/deep.pl'");
    std::string record(1025, '\0');
    record.replace(0, deep.size() + 8, deep + "/deep.pl");
    vt::WriteFile(dir_ + "/demo.ppr", record);
    vt::ClickAt(MF_Sub->ToolButton2->Handle(), MF_Sub->ToolButton2->Handle()->rect().center());
    MF_Sub->LoadProject(dir_ + "/demo.ppr");
    auto* table = static_cast<QTableWidget*>(MF_Sub->StringGrid1->Handle());
    // Resting on the path shows it whole.
    const QPoint path = table->viewport()->mapToGlobal(table->visualItemRect(table->item(1, 2)).center());
    vt::Xdo("mousemove --sync " + std::to_string(path.x()) + " " + std::to_string(path.y()));
    EXPECT_TRUE(vt::WaitUntil([&] { return QToolTip::isVisible() && QToolTip::text().toStdString() == deep + "/"; }, 8000))
        << QToolTip::text().toStdString();
    vt::Shoot("projects-path-tip");
    // Resting on the grid elsewhere shows the project's name.
    const QPoint below = table->viewport()->mapToGlobal(QPoint(table->viewport()->width() / 2, table->viewport()->height() - 10));
    vt::Xdo("mousemove --sync " + std::to_string(below.x()) + " " + std::to_string(below.y()));
    EXPECT_TRUE(vt::WaitUntil([] { return QToolTip::isVisible() && QToolTip::text() == "Project: demo"; }, 8000))
        << QToolTip::text().toStdString();
    vt::Shoot("projects-name-tip");
}

}  // namespace
