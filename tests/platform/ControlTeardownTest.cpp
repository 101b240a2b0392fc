// Controls taken down while their widgets still report what happens to them,
// as closing a window does: a form with the multi-line grid (a cell's editor
// open and holding the keyboard, rows movable by their fixed cells), a string
// grid edited in place with its title row and number column kept in place, the
// text panes, a page control with pages, a splitter and the small controls.
// The layer's sources of these controls are compiled into this test once more
// with the undefined-behaviour checks (tests/platform/checked), which end the
// test at the first event filter or connection that reaches a control of which
// a part has already gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "platform/editor/SynEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/Fixture.h"

namespace {

class ControlTeardownTest : public vt::AppTest {};

struct Window {
    TForm* form = nullptr;
    TMLStringGrid* lines = nullptr;
    TStringGrid* grid = nullptr;
};

// A shown form with one of each control whose widgets the layer watches.
Window MakeWindow() {
    Window w;
    w.form = new TForm(nullptr);
    w.form->SetBounds(50, 50, 640, 480);
    auto* pages = new TPageControl(w.form);
    pages->SetParent(w.form);
    pages->SetAlign(alClient);
    auto* first = new TTabSheet(w.form);
    first->SetPageControl(pages);
    auto* second = new TTabSheet(w.form);
    second->SetPageControl(pages);

    w.lines = new TMLStringGrid(w.form);
    w.lines->SetParent(first);
    w.lines->SetColCount(5);
    w.lines->SetRowCount(101);
    w.lines->SetAlign(alTop);
    w.lines->SetHeight(200);
    w.lines->SetEditing(true);
    w.lines->SetRowMoving(true);
    w.lines->OnSetEditText = [](TObject*, int, int, const std::string&) {};
    w.lines->OnKeyDown = [](TObject*, unsigned short&, unsigned) {};
    auto* splitter = new TSplitter(w.form);
    splitter->SetParent(first);
    splitter->SetAlign(alTop);
    splitter->SetHeight(3);
    auto* pane = new TSynEdit(w.form);
    pane->SetParent(first);
    pane->SetAlign(alClient);
    pane->SetText("output\n");
    pane->OnChange = [](TObject*) {};

    w.grid = new TStringGrid(w.form);
    w.grid->SetParent(second);
    w.grid->SetAlign(alTop);
    w.grid->SetColCount(3);
    w.grid->SetRowCount(20);
    w.grid->SetFixedInPlace();
    w.grid->SetRowMoving(true);
    w.grid->SetEditing(true);
    w.grid->OnSelectCell = [](TObject*, int, int, bool&) {};
    auto* memo = new TMemoEx(w.form);
    memo->SetParent(second);
    memo->SetAlign(alClient);
    memo->OnChange = [](TObject*) {};
    auto* edit = new TEdit(w.form);
    edit->SetParent(second);
    edit->OnChange = [](TObject*) {};
    auto* combo = new TComboBox(w.form);
    combo->SetParent(second);
    combo->OnChange = [](TObject*) {};
    pages->OnChange = [](TObject*) {};

    w.form->Show();
    QApplication::processEvents();
    return w;
}

// The keyboard in the open editor of row 1's second cell, the pointer over the grid.
void TypeIntoCell(Window& w) {
    w.lines->SelectCell(2, 1);
    w.form->Handle()->activateWindow();
    auto* view = static_cast<QTableView*>(w.lines->Handle());
    QWidget* editor = view->indexWidget(view->currentIndex());
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, "ab");
    EXPECT_EQ(w.lines->Cells(2, 1), "ab");
    QCursor::setPos(view->viewport()->mapToGlobal(view->viewport()->rect().center()));
    QApplication::processEvents();
}

TEST_F(ControlTeardownTest, NoEventOfAWidgetBeingTakenDownReachesItsControl) {
    struct Case {
        const char* name;
        std::function<void(Window&)> takeDown;
    };
    const std::vector<Case> cases = {
        {"the form closed with its controls", [](Window& w) { delete w.form; }},
        {"the grid with an open cell editor alone, then the form",
         [](Window& w) {
             delete w.lines;
             delete w.form;
         }},
        {"the grid edited in place alone, then the form",
         [](Window& w) {
             delete w.grid;
             delete w.form;
         }},
        {"the form hidden first, then closed",
         [](Window& w) {
             w.form->Hide();
             delete w.form;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w = MakeWindow();
        TypeIntoCell(w);
        c.takeDown(w);
        QApplication::processEvents();
    }
}

}   // namespace
