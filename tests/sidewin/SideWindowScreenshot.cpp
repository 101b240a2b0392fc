// A user's round of the side window, with a picture at each step: a snippet
// pasted into a script, a selection added to the library, "sprintf" looked up
// and a link followed back and forth, a character inserted from the table.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" sidewin_screenshot
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>
#include <QToolTip>
#include <QTest>

#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Pages.h"
#include "support/Screen.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"

namespace {

class SideWindowScreenshot : public vt::AppTest {
protected:
    // The top of the screen, where the main bar, the side window and the
    // first script window stand, once pending drawing is done.
    void Grab(const std::string& name) { vt::Shoot(name, QRect(0, 0, 1280, 620)); }
};

TEST_F(SideWindowScreenshot, SnippetLibraryPerlfuncAndCharacters) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Start->Handle()->window()); }));
    auto grab = [&](const std::string& name) { Grab("vostrane-sidewin-" + name); };

    MF_Start->New1Click(nullptr);
    int k = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (ScriptSlots[i].WindowListPosition == 1) k = i;
    ASSERT_GE(k, 0);
    TMF_CodSlot* w = ScriptWindow(k);
    w->MemoSource1->SetText("#!/usr/bin/perl\nmy $text = '  padded  ';\n");
    w->DCMemo1->SetCaret(2, 0);

    // A snippet from the Code Library at the caret.
    MF_Start->CodeLibrary2->Click();
    TTreeView* t = MF_Sub->TreeView1;
    int text = -1, trim = -1;
    for (int i = 0; i < t->Count(); ++i) {
        if (t->Text(i) == "Text") text = i;
        if (t->Text(i) == "Trim") trim = i;
    }
    ASSERT_GE(trim, 0);
    t->SetExpanded(text, true);
    t->Select(trim);
    EXPECT_EQ(t->ImageIndex(text), 1);   // an open folder's picture
    MF_Sub->ToolButton17->Click();
    EXPECT_NE(w->MemoSource1->RawText().find("s/^\\s+|\\s+$//g"), std::string::npos);
    grab("1-snippet-pasted");

    // The script's second line becomes a snippet of its own.
    w->DCMemo1->SetSelection(1, 0, 1, 24);
    QueueAnswer("Add to Code Library", [&](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_AddCodeLibrary*>(req.form);
        EXPECT_NE(d, nullptr);
        if (d) {
            d->Show();
            d->Edit1->SetText("Padded text");
            grab("2-add-dialog");
            d->Button1->Click();
        }
        Platform::ModalAnswer a;
        a.result = mrCancel;
        return a;
    });
    MF_Start->CodeLibrary1->Click();
    bool added = false;
    for (int i = 0; i < t->Count(); ++i) added = added || t->Text(i) == "Padded text";
    EXPECT_TRUE(added);

    // "sprintf" in Perlfunc, then a link to printf and back.
    MF_Start->Help2->Click();
    MF_Sub->Edit2->SetText("sprintf");
    MF_Sub->ToolButton32->Click();
    auto waitUntil = [&](const std::function<bool()>& done) { return vt::WaitUntil(done); };
    // The page itself, completely loaded: a link followed while the page
    // before is still loading replaces it in the history.
    auto waitFor = [&](const std::string& page) {
        return vt::WaitForPage(qobject_cast<QWebEngineView*>(MF_Sub->CppWebBrowser1->View()), page);
    };
    EXPECT_TRUE(waitFor("/sprintf.htm"));
    grab("3-perlfunc-sprintf");
    MF_Sub->ListBox1->SetItemIndex(static_cast<int>(
        std::find(PerlfuncNames().begin(), PerlfuncNames().end(), "printf") - PerlfuncNames().begin()));
    MF_Sub->ListBox1DblClick(nullptr);
    EXPECT_TRUE(waitFor("/printf.htm"));
    EXPECT_TRUE(waitUntil([&] { return MF_Sub->ToolButton29->Enabled(); }));
    MF_Sub->ToolButton29->Click();
    EXPECT_TRUE(waitFor("/sprintf.htm"));
    EXPECT_TRUE(waitUntil([&] { return MF_Sub->ToolButton30->Enabled(); }));
    grab("4-perlfunc-back");

    // A character from the table at the caret.
    MF_Start->N18->Click();
    w->DCMemo1->SetCaret(0, 0);
    MF_Sub->StringGrid2->SetRow(169 - 32);   // the copyright sign
    MF_Sub->ToolButton34->Click();
    EXPECT_EQ(w->MemoSource1->Lines(0), "\xC2\xA9#!/usr/bin/perl");
    grab("5-character-inserted");
    // The program's end asks whether to save the changed script: not saved.
    QueueAnswer("Save changes to Untitled1?", mrNo);
}

// A user browses to a folder, opens a script from it with a double click,
// makes a project of three scripts, drags the last one to the top, and finds
// the project again after a restart.
TEST_F(SideWindowScreenshot, DirectoryWindowAndProjects) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    const std::string scripts = Root() + "/scripts";
    vt::Run("mkdir -p '" + scripts + "/lib'");
    for (const char* f : {"alpha.pl", "beta.cgi", "gamma.pm", "notes.txt", ".hidden"})
        vt::WriteFile(scripts + "/" + f, "#!/usr/bin/perl\nprint \"" + std::string(f) + "\\n\";\n");
    StartApp();
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Start->Handle()->window()); }));
    auto grab = [&](const std::string& name) { Grab("vostrane-dirwin-" + name); };
    grab("1-computer");

    QueueAnswer("Select Directory", mrOk, scripts);
    MF_Sub->ToolButton4->Click();   // "Browse": "Select Directory"
    ASSERT_EQ(MF_Sub->FolderPath, scripts);
    grab("2-folder");

    // A real double click on "alpha.pl".
    auto* list = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
    int alpha = -1;
    for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
        if (MF_Sub->ShellItems[i].DisplayName == "alpha.pl") alpha = static_cast<int>(i);
    ASSERT_GE(alpha, 0);
    const QPoint at = list->visualRect(list->model()->index(alpha, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(vt::WaitUntil([&] { return MF_Start->RunListItems[0]->Caption() == scripts + "/alpha.pl"; }))
        << MF_Start->RunListItems[0]->Caption();
    grab("3-script-opened");

    // "notes.txt" renamed in place: F2, a new name, Enter.
    int notes = -1;
    for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
        if (MF_Sub->ShellItems[i].DisplayName == "notes.txt") notes = static_cast<int>(i);
    MF_Sub->lstvwVirtualList->SetSelected(notes);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("readme.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(scripts + "/readme.txt"); }));
    EXPECT_EQ(MF_Sub->ShellItems.back().DisplayName, "readme.txt");

    // A new project with three scripts.
    MF_Start->Project1->Click();
    QueueAnswer("Save As", mrOk, Root() + "/.local/share/vostrane/Projects/demo");
    MF_Sub->ToolButton10->Click();
    ASSERT_EQ(MF_Sub->ProjectFile, Root() + "/.local/share/vostrane/Projects/demo.ppr");
    for (const char* f : {"alpha.pl", "beta.cgi", "gamma.pm"}) {
        QueueAnswer("Open", mrOk, scripts + "/" + f);
        MF_Sub->ToolButton15->Click();
    }
    ASSERT_EQ(MF_Sub->StringGrid1->RowCount(), 4);
    grab("4-project");

    // Row 3 dragged by its number (drawn as the row's header) to the top.
    auto* grid = static_cast<QTableView*>(MF_Sub->StringGrid1->Handle());
    QWidget* numbers = grid->verticalHeader()->viewport();
    auto numberAt = [&](int row) {
        return QPoint(numbers->width() / 2, grid->verticalHeader()->sectionViewportPosition(row) +
                                                grid->verticalHeader()->sectionSize(row) / 2);
    };
    QTest::mousePress(numbers, Qt::LeftButton, {}, numberAt(3));
    QTest::mouseMove(numbers, numberAt(1));
    QTest::mouseRelease(numbers, Qt::LeftButton, {}, numberAt(1));
    EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->StringGrid1->Cells(1, 1) == "gamma.pm"; }));
    EXPECT_EQ(MF_Sub->StringGrid1->Cells(0, 3), " 3");
    const std::string bytes = vt::ReadFile(MF_Sub->ProjectFile);
    ASSERT_EQ(bytes.size(), 3 * 1025u);
    EXPECT_EQ(bytes.substr(0, bytes.find('\0')), scripts + "/gamma.pm");
    grab("5-dragged-to-top");

    StopApp();
    StartApp();
    MF_Start->Project1->Click();
    EXPECT_EQ(MF_Sub->ProjectFile, Root() + "/.local/share/vostrane/Projects/demo.ppr");
    // The last project's rows come once the start-up is over.
    EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->StringGrid1->Cells(1, 1) == "gamma.pm"; }));
    EXPECT_EQ(MF_Sub->StringGrid1->Cells(1, 3), "beta.cgi");
    grab("6-after-restart");
}

// At the side window's default width every page's tool bar shows each of
// its buttons whole: no picture squeezed (the Directory Window's "Browse",
// with its drop-down arrow, is the widest), none cut off at the bar's end.
TEST_F(SideWindowScreenshot, PageBarsShowEveryButtonWhole) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    ASSERT_EQ(MF_Sub->Width(), 198);

    const struct {
        TToolButton* page;
        TToolBar* bar;
    } pages[] = {{MF_Sub->ToolButton1, MF_Sub->ToolBar6},
                 {MF_Sub->ToolButton3, MF_Sub->ToolBar3},
                 {MF_Sub->ToolButton2, MF_Sub->ToolBar2},
                 {MF_Sub->ToolButton5, MF_Sub->ToolBar4},
                 {MF_Sub->ToolButton6, MF_Sub->ToolBar5}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page->Hint());
        vt::ClickAt(p.page->Handle(), p.page->Handle()->rect().center());
        ASSERT_TRUE(vt::WaitUntil([&] { return p.page->Down() && p.bar->Handle()->isVisible(); }));
        vt::Shoot("side-window-bar-" + p.page->Hint());
        for (TToolBar* bar : {MF_Sub->ToolBar1, p.bar}) {
            QWidget* b = bar->Handle();
            const QRect inside = b->rect();
            for (int i = 0; i < bar->ControlCount(); ++i) {
                auto* button = dynamic_cast<TToolButton*>(bar->Controls(i));
                if (!button || button->Style() == tbsSeparator || button->Style() == tbsDivider) continue;
                QWidget* w = button->Handle();
                const QRect r(w->mapTo(b, QPoint(0, 0)), w->size());
                EXPECT_GE(w->width(), w->sizeHint().width())
                    << button->Name() << " squeezed: " << w->width() << " of " << w->sizeHint().width() << " pixels";
                EXPECT_TRUE(inside.contains(r)) << button->Name() << " beyond the bar's end";
            }
        }
    }
}

// The Projects page as a user meets it with a long project open and the
// main bar in front: the project's name where the pointer rests on the grid,
// every row number whole, a path its column cuts off shown whole where the
// pointer rests on it, and the " Path" column following the window's width.
TEST_F(SideWindowScreenshot, ProjectsPageShowsTheProjectWhole) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    const std::string deep = Root() + "/work/a/folder/far/down/below/the/home/of/the/user/where/scripts/live/";
    std::string records;
    for (int k = 1; k <= 120; ++k) {
        std::string record = (k == 4 ? deep : Root() + "/work/") + "script" + std::to_string(k) + ".pl";
        record.resize(1025, '\0');
        records += record;
    }
    vt::Run("mkdir -p '" + Root() + "/work'");
    const std::string project = Root() + "/work/Site tools.ppr";
    vt::WriteFile(project, records);
    StartApp({project});
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    ASSERT_EQ(MF_Sub->ProjectFile, project);
    MF_Start->BringToFront();
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));

    TStringGrid* g = MF_Sub->StringGrid1;
    auto* table = static_cast<QTableView*>(g->Handle());
    // The tooltip where the pointer comes to rest over a cell.
    auto tipOver = [&](int row, int col) {
        // The grid keeps its columns where they are when it shows a row: the
        // user scrolls sideways to the column.
        table->scrollTo(table->model()->index(row, col));
        QScrollBar* across = table->horizontalScrollBar();
        const QModelIndex cell = table->model()->index(row, col);
        for (int v = across->minimum(); v <= across->maximum(); ++v) {
            across->setValue(v);
            if (table->viewport()->rect().contains(table->visualRect(cell).center())) break;
        }
        const QPoint at = table->viewport()->mapToGlobal(table->visualRect(table->model()->index(row, col)).center());
        // The tip of the cell before goes first: the one shown next is this cell's.
        QToolTip::hideText();
        EXPECT_TRUE(vt::WaitUntil([] { return !QToolTip::isVisible(); }));
        vt::Xdo("mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y() - 3));
        vt::Xdo("mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()));
        vt::WaitUntil([] { return QToolTip::isVisible(); });
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(no tooltip)");
    };
    EXPECT_EQ(tipOver(1, 1), "Project: Site tools");
    vt::Shoot("projects-1-name");
    EXPECT_EQ(tipOver(4, 2), deep);
    vt::Shoot("projects-2-long-path");
    for (int row : {9, 10, 99, 100, 120}) {
        const QString label = table->model()->index(row, 0).data().toString();
        EXPECT_EQ(label.toStdString(), " " + std::to_string(row));
        EXPECT_LE(table->fontMetrics().horizontalAdvance(label) + 6, g->ColWidth(0)) << label.toStdString();
    }
    vt::Shoot("projects-3-numbers");

    // The window made wider by the window manager: the path column takes
    // what the other two leave of the grid.
    const int before = g->ColWidth(2);
    vt::Xdo("windowsize --sync " + std::to_string(side->winId()) + " 520 " + std::to_string(side->height()));
    ASSERT_TRUE(vt::WaitUntil([&] { return g->Width() > 400; }));
    EXPECT_TRUE(vt::WaitUntil([&] { return g->ColWidth(0) + g->ColWidth(1) + g->ColWidth(2) == g->Width() - 12; }))
        << g->ColWidth(0) << " + " << g->ColWidth(1) << " + " << g->ColWidth(2) << " in " << g->Width();
    EXPECT_GT(g->ColWidth(2), before);
    EXPECT_EQ(tipOver(1, 1), "Project: Site tools");
    vt::Shoot("projects-4-wider");
}

// A user clicks a file in the Directory Window and types file names (with
// ".", also from the keypad with NumLock on) and Enter on the real keyboard:
// each name finds its file and Enter opens it; nothing is deleted and no
// "Delete file" box comes up. The Delete key still asks.
TEST_F(SideWindowScreenshot, TypingFileNamesInTheDirectoryWindowDeletesNothing) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    const std::string dir = Root() + "/scripts";
    vt::Run("mkdir -p '" + dir + "'");
    const std::vector<std::string> files{"alpha.pl", "s3.pl", "s3.txt", "t(1).cgi"};
    for (const std::string& f : files) vt::WriteFile(dir + "/" + f, "print 1;\n");
    ASSERT_EQ(vt::Run("ln -s '" + dir + "/nowhere' '" + dir + "/s4.pl'"), 0);
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    QueueAnswer("Select Directory", mrOk, dir);
    MF_Sub->ToolButton4->Click();   // "Browse": "Select Directory"
    ASSERT_EQ(MF_Sub->FolderPath, dir);
    // NumLock on (a new X server starts with it off), so that the keypad's
    // "." types a "."; the list counts the keypad's "." it receives.
    vt::Keys("Num_Lock");
    struct KeypadDots : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                auto* k = static_cast<QKeyEvent*>(e);
                if (k->key() == Qt::Key_Period && (k->modifiers() & Qt::KeypadModifier) && k->text() == ".") ++seen;
            }
            return false;
        }
    } keypadDots;

    auto* list = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
    list->installEventFilter(&keypadDots);
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& i : MF_Sub->ShellItems) out.push_back(i.DisplayName);
        return out;
    };
    auto clickOn = [&](const std::string& name) {
        const auto all = names();
        const int row = static_cast<int>(std::find(all.begin(), all.end(), name) - all.begin());
        ASSERT_LT(row, static_cast<int>(all.size())) << name;
        // The pointer first leaves the place (a move to where it already is
        // never ends for xdotool's --sync).
        vt::Xdo("mousemove 0 0");
        vt::ClickAt(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_TRUE(vt::WaitUntil([&] { return list->hasFocus() && MF_Sub->lstvwVirtualList->Selected() == row; }));
        // The type-ahead starts a new search text after a pause.
        vt::WaitUntil([] { return false; }, QApplication::keyboardInputInterval() + 50);
    };
    struct Case {
        const char* keys;   // xdotool key names
        const char* opened;   // the file Enter opens
    };
    const Case cases[] = {
        {"s 3 period p l Return", "s3.pl"},
        {"s 3 KP_Decimal t x t Return", "s3.txt"},
        {"t parenleft 1 parenright period c g i KP_Enter", "t(1).cgi"},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        boxes.clear();
        clickOn("alpha.pl");
        vt::Xdo(std::string("key --delay 40 ") + c.keys);
        EXPECT_TRUE(vt::WaitUntil([&] { return MF_Start->RunListItems[0]->Caption() == dir + "/" + c.opened; }))
            << MF_Start->RunListItems[0]->Caption();
        vt::Shoot("dirwin-typed-" + std::to_string(++shot), QRect(0, 0, 1280, 620));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
        for (const std::string& f : files) EXPECT_TRUE(FileExists(dir + "/" + f)) << f;
        EXPECT_EQ(vt::Run("test -L '" + dir + "/s4.pl'"), 0);
    }

    EXPECT_EQ(keypadDots.seen, 1);
    list->removeEventFilter(&keypadDots);

    // A broken link typed and Enter: it cannot be opened, and it stays.
    boxes.clear();
    clickOn("alpha.pl");
    vt::Xdo("key --delay 40 s 4 period p l Return");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open file\r\n" + dir + "/s4.pl."});
    EXPECT_EQ(vt::Run("test -L '" + dir + "/s4.pl'"), 0);

    // The Delete key asks before anything goes; "No" keeps the file.
    boxes.clear();
    clickOn("s3.pl");
    QueueAnswer("Delete file", mrNo);
    vt::Keys("Delete");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Delete file\r\n" + dir + "/s3.pl?"});
    EXPECT_TRUE(FileExists(dir + "/s3.pl"));
}

// The Projects grid scrolled from the keyboard: its header row and its number
// column stay in place, the corner is never selected, and a click selects the
// whole row.
TEST_F(SideWindowScreenshot, ProjectsGridKeepsItsHeaderAndNumbersInPlace) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    // A project of 60 scripts (records of 1025 bytes, each a path padded with zeros).
    constexpr int kEntries = 60;
    const std::string project = Root() + "/many.ppr";
    std::string records;
    for (int i = 1; i <= kEntries; ++i) {
        std::string path = Root() + "/scripts/script" + std::to_string(i) + ".pl";
        path.resize(1025, '\0');
        records += path;
    }
    vt::WriteFile(project, records);
    StartApp();
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Start->Handle()->window()); }));
    MF_Start->Project1->Click();
    QueueAnswer("Open", mrOk, project);
    vt::ClickAt(MF_Sub->ToolButton11->Handle(), MF_Sub->ToolButton11->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->StringGrid1->RowCount() == kEntries + 1; }));
    auto* grid = static_cast<QTableView*>(MF_Sub->StringGrid1->Handle());
    QHeaderView* header = grid->horizontalHeader();
    QHeaderView* numbers = grid->verticalHeader();
    ASSERT_TRUE(vt::WaitUntil([&] { return grid->isVisible() && grid->viewport()->height() > 50; }));
    const QPoint headerAt = header->mapTo(grid, QPoint(0, 0));
    // The columns are wider than the page: the path column runs out of view.
    ASSERT_GT(grid->columnViewportPosition(2) + grid->columnWidth(2), grid->viewport()->width());

    // A click on the second row's file name selects that whole row.
    vt::ClickAt(grid->viewport(), grid->visualRect(grid->model()->index(2, 1)).center());
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->StringGrid1->Row() == 2; }));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(2, 2)));

    // What the header row and the number column show, where they are drawn.
    auto headerText = [&](int col) {
        return grid->model()
            ->headerData(header->logicalIndexAt(header->sectionViewportPosition(col) + 2), Qt::Horizontal)
            .toString()
            .toStdString();
    };
    auto numberOfCurrentRow = [&] {
        const int y = grid->visualRect(grid->currentIndex()).center().y();
        return grid->model()->headerData(numbers->logicalIndexAt(y), Qt::Vertical).toString().toStdString();
    };
    struct Step {
        const char* keys;
        int row, col;   // the current cell after the keys (row -1: further down, 0: the same row)
    };
    for (const Step& s : {Step{"Next", -1, 1}, Step{"ctrl+End", kEntries, 2}, Step{"ctrl+Home", 1, 1},
                          Step{"Next Next", -1, 1}, Step{"End", 0, 2}, Step{"Home", 0, 1}}) {
        SCOPED_TRACE(s.keys);
        const int before = MF_Sub->StringGrid1->Row();
        vt::Keys(s.keys);
        const int row = s.row > 0 ? s.row : s.row == 0 ? before : -1;
        EXPECT_TRUE(vt::WaitUntil([&] {
            return (row > 0 ? MF_Sub->StringGrid1->Row() == row : MF_Sub->StringGrid1->Row() > before) &&
                   MF_Sub->StringGrid1->Col() == s.col;
        })) << MF_Sub->StringGrid1->Row()
            << "," << MF_Sub->StringGrid1->Col();
        // Never a fixed cell: the blank corner or a header.
        EXPECT_GE(grid->currentIndex().row(), 1);
        EXPECT_GE(grid->currentIndex().column(), 1);
        // The file column and the header stay where they were, never
        // scrolled sideways to the path column.
        EXPECT_EQ(grid->columnViewportPosition(1), 0);
        EXPECT_EQ(header->sectionViewportPosition(1), 0);
        // The header row in its place, with its titles.
        EXPECT_TRUE(header->isVisible());
        EXPECT_EQ(header->mapTo(grid, QPoint(0, 0)), headerAt);
        EXPECT_EQ(headerText(1), " File");
        EXPECT_EQ(headerText(2), " Path");
        // The current row's number beside it, and the row selected whole.
        EXPECT_TRUE(numbers->isVisible());
        EXPECT_GT(numbers->width(), 0);
        EXPECT_EQ(numberOfCurrentRow(), " " + std::to_string(MF_Sub->StringGrid1->Row()));
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(MF_Sub->StringGrid1->Row(), {}));
    }
    Grab("vostrane-projects-scrolled");
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageUp and Ctrl+PageDown typed on each page
// of the side window, in a control of that page: the page, the caption and
// the page button down stay as the button chose them (the pages change only
// through their buttons, and the empty page never shows).
TEST_F(SideWindowScreenshot, PageKeysLeaveThePageToItsButtons) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    struct Page {
        TToolButton* button;
        int index;
        const char* caption;
        TWinControl* control;   // clicked into before the keys
    };
    const Page pages[] = {
        {MF_Sub->ToolButton1, 0, "Directory Window", MF_Sub->lstvwVirtualList},
        {MF_Sub->ToolButton3, 2, "Code Library", MF_Sub->TreeView1},
        {MF_Sub->ToolButton2, 1, "Projects", MF_Sub->StringGrid1},
        {MF_Sub->ToolButton5, 4, "Perlfunc", MF_Sub->Edit2},
        {MF_Sub->ToolButton6, 5, "Table of characters", MF_Sub->StringGrid2},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.caption);
        vt::ClickAt(p.button->Handle(), p.button->Handle()->rect().center());
        ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->PageControl1->ActivePageIndex() == p.index; }));
        QWidget* target = p.control->Handle();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
        ASSERT_TRUE(vt::WaitUntil([&] { return target->isVisible(); }));
        vt::ClickAt(target, QPoint(target->width() / 2, std::min(8, target->height() / 2)));
        ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->Handle()->isActiveWindow(); }));
        for (const char* keys : {"ctrl+Tab", "ctrl+shift+Tab", "ctrl+Prior", "ctrl+Next", "ctrl+Next ctrl+Next"}) {
            SCOPED_TRACE(keys);
            vt::Keys(keys);
            vt::Keys("shift");   // a key more: those before have surely been handled
            EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), p.index);
            EXPECT_EQ(MF_Sub->Caption(), p.caption);
            EXPECT_TRUE(p.button->Down());
        }
    }
    Grab("vostrane-sidewin-page-keys");
}

// The Code Library page lists each folder's entries in name order, folders
// and snippets together and letter case aside, whatever order the file system
// gives them in: the user walks the tree with the arrow keys.
TEST_F(SideWindowScreenshot, CodeLibraryListsItsEntriesInNameOrder) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    // The user's library, made in an order that is not the names' (neither
    // forwards nor backwards).
    const std::string root = GetWindowsDirectoryA() + "/Code Library";
    for (const char* folder : {"", "/Alpha", "/Gamma"}) ForceDirectories(root + folder);
    for (const char* snippet :
         {"/beta.txt", "/zeta.txt", "/Alpha/B1.txt", "/_under.txt", "/Alpha/a.txt", "/Alpha/b2.txt"})
        vt::WriteFile(root + snippet, "print 1;\r\n");
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    vt::ClickAt(MF_Sub->ToolButton3->Handle(), MF_Sub->ToolButton3->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->PageControl1->ActivePageIndex() == 2; }));
    auto* tree = static_cast<QTreeWidget*>(MF_Sub->TreeView1->Handle());
    ASSERT_TRUE(vt::WaitUntil([&] { return tree->topLevelItemCount() > 0 && tree->viewport()->isVisible(); }));
    vt::ClickAt(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center());
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->TreeView1->Selected() >= 0; }));
    vt::Keys("Right");   // the first folder opened
    std::vector<std::string> walked{MF_Sub->TreeView1->Text(MF_Sub->TreeView1->Selected())};
    for (int i = 0; i < 7; ++i) {
        const int before = MF_Sub->TreeView1->Selected();
        vt::Keys("Down");
        ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->TreeView1->Selected() != before; })) << i;
        walked.push_back(MF_Sub->TreeView1->Text(MF_Sub->TreeView1->Selected()));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"Alpha", "a", "B1", "b2", "beta", "Gamma", "zeta", "_under"}));
    Grab("vostrane-sidewin-library-order");
}

// The user comes back from a script window to the Directory Window with a
// click on the file the list had selected: that click only brings the
// window forward, so the letters typed next and Enter go to the list (which
// opens the file), and no name is changed. A rename the user starts on
// purpose (a second click on the chosen file) offers the name without its
// extension, and typing replaces only that.
TEST_F(SideWindowScreenshot, AClickThatBringsTheDirectoryWindowForwardRenamesNothing) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    const std::string dir = Root() + "/notes";
    vt::Run("mkdir -p '" + dir + "'");
    vt::WriteFile(dir + "/alpha.pl", "print 1;\n");
    vt::WriteFile(dir + "/keep.txt", "kept\n");
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    QueueAnswer("Select Directory", mrOk, dir);
    MF_Sub->ToolButton4->Click();   // "Browse": "Select Directory"
    ASSERT_EQ(MF_Sub->FolderPath, dir);
    TListView* list = MF_Sub->lstvwVirtualList;
    auto* view = static_cast<QAbstractItemView*>(list->Handle());
    int keep = -1;
    for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
        if (MF_Sub->ShellItems[i].DisplayName == "keep.txt") keep = static_cast<int>(i);
    ASSERT_GE(keep, 0);
    const QPoint keepAt = view->visualRect(view->model()->index(keep, 0)).center();
    // A click on keep.txt, and time for a rename it might have begun (it
    // waits out a double click).
    auto clickKeep = [&] {
        vt::Xdo("mousemove 0 0");
        vt::ClickAt(view->viewport(), keepAt);
        EXPECT_TRUE(vt::WaitUntil([&] { return side->isActiveWindow() && list->Selected() == keep; }));
        vt::WaitUntil([&] { return list->IsEditing(); }, 3 * QApplication::doubleClickInterval());
    };

    // keep.txt chosen in the list, then a script window in front.
    clickKeep();
    EXPECT_FALSE(list->IsEditing());
    ASSERT_TRUE(NewScriptWindow("t.pl", "print 2;\n"));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(w->Handle()->window()); }));
    QWidget* editor = w->DCMemo1->Handle();
    vt::ClickAt(editor, editor->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow(); }));

    // Back with a click on the selected keep.txt: no rename begins; the
    // letters look for a name in the list and Enter opens keep.txt.
    clickKeep();
    EXPECT_FALSE(list->IsEditing());
    vt::Xdo("key --delay 40 n o t e s Return");
    EXPECT_TRUE(vt::WaitUntil([&] { return MF_Start->RunListItems[0]->Caption() == dir + "/keep.txt"; }))
        << MF_Start->RunListItems[0]->Caption();
    EXPECT_EQ(vt::ReadFile(dir + "/keep.txt"), "kept\n");
    EXPECT_FALSE(FileExists(dir + "/notes"));
    EXPECT_TRUE(BoxTexts().empty());

    // A rename on purpose: the click that brings the list back chooses
    // keep.txt, a second one renames it with "keep" selected.
    clickKeep();
    EXPECT_FALSE(list->IsEditing());
    clickKeep();
    ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }));
    auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().toStdString(), "keep.txt");
    EXPECT_EQ(name->selectedText().toStdString(), "keep");
    Grab("vostrane-dirwin-rename-on-purpose");
    vt::Xdo("key --delay 40 n o t e s Return");
    EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(dir + "/notes.txt") && !FileExists(dir + "/keep.txt"); }));
    EXPECT_EQ(vt::ReadFile(dir + "/notes.txt"), "kept\n");
    // A folder's rename offers its whole name.
    vt::Run("mkdir '" + dir + "/v1.2'");
    MF_Sub->RefreshListing();
    int folder = -1;
    for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
        if (MF_Sub->ShellItems[i].DisplayName == "v1.2") folder = static_cast<int>(i);
    ASSERT_GE(folder, 0);
    list->SetSelected(folder);
    view->setFocus();
    vt::Keys("F2");
    ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }));
    name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->selectedText().toStdString(), "v1.2");
    vt::Keys("Escape");
    EXPECT_TRUE(vt::WaitUntil([&] { return !list->IsEditing(); }));
    EXPECT_TRUE(BoxTexts().empty());
}

// The bar under the Perlfunc page's list is dragged with the mouse: the list
// grows to where the pointer goes, never below 48 pixels and never so far
// that the page below keeps less than 48; the names it shows then are the
// user's to click.
TEST_F(SideWindowScreenshot, PerlfuncListGrowsAndShrinksWithItsSplitter) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    vt::ClickAt(MF_Sub->ToolButton5->Handle(), MF_Sub->ToolButton5->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Sub->PageControl1->ActivePageIndex() == 4; }));
    QWidget* bar = MF_Sub->Splitter1->Handle();
    ASSERT_TRUE(vt::WaitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(MF_Sub->Panel4->Height(), 70);
    EXPECT_EQ(bar->height(), 3);
    vt::DragBy(bar, 100);
    EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->Panel4->Height() == 170; })) << MF_Sub->Panel4->Height();
    EXPECT_EQ(MF_Sub->Splitter1->Top(), MF_Sub->Panel4->Top() + 170);
    EXPECT_EQ(MF_Sub->Panel3->Top(), MF_Sub->Splitter1->Top() + 3);
    Grab("vostrane-sidewin-perlfunc-list-dragged");
    // A name the short list did not show is clicked and taken.
    auto* names = static_cast<QAbstractItemView*>(MF_Sub->ListBox1->Handle());
    const QModelIndex row = names->model()->index(names->indexAt(QPoint(4, 4)).row() + 8, 0);
    const QRect place = names->visualRect(row);
    ASSERT_TRUE(names->viewport()->rect().contains(place)) << "row 9 is not in sight";
    vt::ClickAt(names->viewport(), place.center());
    EXPECT_TRUE(vt::WaitUntil([&] { return MF_Sub->Edit2->Text() == row.data().toString().toStdString(); }))
        << MF_Sub->Edit2->Text();
    // Far up: the list keeps 48 pixels and does not snap shut.
    vt::DragBy(bar, -400);
    EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->Panel4->Height() == 48; })) << MF_Sub->Panel4->Height();
    // Far down: the page below keeps 48.
    vt::DragBy(bar, 2000);
    EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->Panel3->Height() == 48; })) << MF_Sub->Panel3->Height();
    EXPECT_GT(MF_Sub->Panel4->Height(), 170);
}

}   // namespace

namespace {

// The listed item of that name and where it stands in the list's viewport.
int ItemNamed(const std::string& name) {
    for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
        if (MF_Sub->ShellItems[i].DisplayName == name) return static_cast<int>(i);
    return -1;
}

QPoint ItemPlace(const std::string& name) {
    auto* view = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
    return view->visualRect(view->model()->index(ItemNamed(name), 0)).center();
}

std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}   // namespace

// F2 on keep.txt, "zzz" typed over "keep", and the edit ended in every way a
// user ends it: keep.txt becomes zzz.txt, or nothing is renamed; never the
// item selected when the edit ends (the next file after Down or Tab, the
// folder above after Up, the file or folder clicked), never another one after
// the list was drawn anew.
TEST_F(SideWindowScreenshot, ARenameInPlaceRenamesTheEditedItemHoweverTheEditEnds) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    const std::string dir = Root() + "/ren";
    StartApp();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    ASSERT_TRUE(NewScriptWindow("t.pl", "print 2;\n"));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(w->Handle()->window()); }));
    TListView* list = MF_Sub->lstvwVirtualList;
    auto* view = static_cast<QAbstractItemView*>(list->Handle());
    QWidget* up = MF_Sub->ToolButton7->Handle();

    struct Case {
        const char* how;
        std::function<void()> end;
        bool renamed;
    };
    const Case cases[] = {
        {"Enter", [] { vt::Keys("Return"); }, true},
        {"Escape", [] { vt::Keys("Escape"); }, false},
        {"a click on another file", [&] { vt::ClickAt(view->viewport(), ItemPlace("other.txt")); }, true},
        {"a click on a folder", [&] { vt::ClickAt(view->viewport(), ItemPlace("adir")); }, true},
        {"Down", [] { vt::Keys("Down"); }, true},
        {"Up", [] { vt::Keys("Up"); }, true},
        {"Tab", [] { vt::Keys("Tab"); }, true},
        {"Shift+Tab", [] { vt::Keys("shift+Tab"); }, true},
        {"a click outside the list, into a script",
         [&] {
             QWidget* text = w->DCMemo1->Handle();
             vt::ClickAt(text, text->rect().center());
         },
         true},
        {"the keyboard to another window",
         [] { vt::Xdo("windowactivate " + std::to_string(MF_Start->Handle()->window()->winId())); }, true},
        {"a click on \"Up one level\": the list shows another folder", [&] { vt::ClickAt(up, up->rect().center()); },
         false},
        {"the folder listed anew by the program", [] { MF_Sub->RefreshListing(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        vt::Run("rm -rf '" + dir + "' && mkdir -p '" + dir + "/adir'");
        vt::WriteFile(dir + "/keep.txt", "kept\n");
        vt::WriteFile(dir + "/other.txt", "other\n");
        MF_Sub->BrowseToPath(dir);
        ASSERT_EQ(ItemNamed("keep.txt"), 1);
        // keep.txt chosen with a click (the listing chose the folder), then F2.
        vt::Xdo("mousemove 0 0");
        vt::ClickAt(view->viewport(), ItemPlace("keep.txt"));
        ASSERT_TRUE(vt::WaitUntil([&] { return side->isActiveWindow() && list->Selected() == 1; }));
        vt::Keys("F2");
        ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }));
        vt::Xdo("type --delay 30 zzz");
        ASSERT_TRUE(vt::WaitUntil([&] {
            auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return name && name->text() == "zzz.txt";
        }));
        c.end();
        ASSERT_TRUE(vt::WaitUntil([&] { return !list->IsEditing(); }));
        // The edited label reaches the program through one queued call.
        QCoreApplication::processEvents();
        if (c.renamed) {
            EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(dir + "/zzz.txt"); }));
            EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"adir", "other.txt", "zzz.txt"}));
            EXPECT_EQ(vt::ReadFile(dir + "/zzz.txt"), "kept\n");
        } else {
            EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"adir", "keep.txt", "other.txt"}));
            EXPECT_EQ(vt::ReadFile(dir + "/keep.txt"), "kept\n");
        }
        EXPECT_EQ(vt::ReadFile(dir + "/other.txt"), "other\n");
        EXPECT_TRUE(BoxTexts().empty());
        // Nothing goes on editing another label.
        EXPECT_FALSE(list->IsEditing());
    }
    Grab("vostrane-dirwin-rename-ends");
}

// A file open in a script window, renamed in the Directory Window: the window
// takes the new name and its Save writes there, without a dialog; the same for
// a script inside a folder renamed there.
TEST_F(SideWindowScreenshot, AScriptRenamedInTheDirectoryWindowIsSavedUnderItsNewName) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    const std::string dir = Root() + "/moves";
    vt::Run("mkdir -p '" + dir + "/lib'");
    vt::WriteFile(dir + "/keep.pl", "print 1;\n");
    vt::WriteFile(dir + "/lib/mod.pm", "1;\n");
    StartApp();
    MF_Start->Unix1->Click();
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    OpenScriptFile(2, dir + "/lib/mod.pm");
    TMF_CodSlot* mod = ScriptWindow(CurrentSlot());
    OpenScriptFile(2, dir + "/keep.pl");
    TMF_CodSlot* keep = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(mod && keep && mod != keep);
    MF_Sub->BrowseToPath(dir);
    TListView* list = MF_Sub->lstvwVirtualList;
    auto* view = static_cast<QAbstractItemView*>(list->Handle());

    // The item clicked, F2, the new name typed, Enter.
    auto renameInList = [&](const std::string& item, const std::string& typed, const std::string& made) {
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
        vt::Xdo("mousemove 0 0");
        vt::ClickAt(view->viewport(), ItemPlace(item));
        ASSERT_TRUE(vt::WaitUntil([&] { return side->isActiveWindow() && list->Selected() == ItemNamed(item); }));
        vt::Keys("F2");
        ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }));
        vt::Xdo("type --delay 30 '" + typed + "'");
        vt::Keys("Return");
        ASSERT_TRUE(vt::WaitUntil([&] { return FileExists(dir + "/" + made) && !list->IsEditing(); }));
    };
    // The window's text changed with real keys and saved with Ctrl+S.
    auto typeAndSave = [&](TMF_CodSlot* w, const std::string& path, const std::string& want) {
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(w->Handle()->window()); }));
        QWidget* text = qobject_cast<QAbstractScrollArea*>(w->DCMemo1->Handle())->viewport();
        vt::ClickAt(text, QPoint(5, 5));
        ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow() && CurrentSlot() == w->Slot; }));
        vt::Keys("ctrl+Home");
        vt::Xdo("type --delay 30 '# x'");
        vt::Keys("Return ctrl+s");
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == want; })) << vt::ReadFile(path);
        EXPECT_FALSE(w->ScriptModified);
    };

    renameInList("keep.pl", "moved", "moved.pl");
    EXPECT_EQ(keep->Caption(), "moved.pl");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir + "/moved.pl");
    bool listed = false;
    for (TMenuItem* item : MF_Start->OpenScriptItems) listed |= item->Visible() && item->Caption() == dir + "/moved.pl";
    EXPECT_TRUE(listed);
    typeAndSave(keep, dir + "/moved.pl", "# x\nprint 1;\n");
    EXPECT_FALSE(FileExists(dir + "/keep.pl"));

    renameInList("lib", "src", "src/mod.pm");
    EXPECT_EQ(mod->Caption(), "mod.pm");
    typeAndSave(mod, dir + "/src/mod.pm", "# x\n1;\n");
    EXPECT_FALSE(DirectoryExists(dir + "/lib"));
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"moved.pl", "src"}));
    EXPECT_TRUE(BoxTexts().empty());
    Grab("vostrane-dirwin-renamed-script-saved");
}
