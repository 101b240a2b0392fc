// The questions that keep a file from being lost, met as a user meets them on
// a real display with a window manager: every box is the real one, answered
// with a click at its button, every file dialog the real one, answered with
// clicks and typed names; the bytes on the disk are compared afterwards.
// - A file another program changed is overwritten only when the user says so,
//   also when the save comes from closing the window (Alt+F4), from File >
//   Exit, or from "Open in the current window..." (its text's pop-up menu).
// - The output pane's Save As and Save ask before they replace a file (the
//   script's own, say).
// - An open dialog hands back one file: its list selects one at a time, and
//   several names typed in quotes are refused.
// Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "cgi/CgiWindowPart.h"
#include "cgi/QueryFile.h"
#include "mainbar/SlotState.h"
#include "platform/vcl/Forms.h"
#include "run/OutputPane.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

const std::string kChangedText =
    "\r\nwas changed on the disk since this window read or last saved it.\r\n\r\n"
    "Overwrite it with the text of this window?\r\n"
    "No keeps the file as it is on the disk; the window stays unsaved.";

// The buttons of a file dialog's button box with this role.
QAbstractButton* DialogButton(QFileDialog* d, QDialogButtonBox::ButtonRole role) {
    auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
    if (!box) return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role) return b;
    return nullptr;
}

class FileQuestionsScreenshot : public vt::ScreenAppTest {
protected:
    void SetUp() override {
        vt::ScreenAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MF_Start->Unix1->Click();
        driver_ = std::make_shared<QTimer>();
        driver_->setInterval(50);
        QObject::connect(driver_.get(), &QTimer::timeout, [this] { Drive(); });
        driver_->start();
        ownBoxes_ = std::make_shared<QTimer>();
        ownBoxes_->setInterval(50);
        QObject::connect(ownBoxes_.get(), &QTimer::timeout, [this] { DriveDialogsOwnBoxes(); });
        ownBoxes_->start();
    }
    void TearDown() override {
        if (driver_) driver_->stop();
        if (ownBoxes_) ownBoxes_->stop();
        // A test that stopped half-way leaves no question for the end to ask
        // in a real box nobody answers.
        if (MF_Start && !Application->Terminated())
            for (int k = 0; k < kSlotCount; ++k)
                if (ScriptSlots[k].InUse && ScriptWindow(k)) ScriptWindow(k)->ScriptModified = false;
        vt::AppTest::TearDown();
    }

    // The next modal request is the real box that `box` names (a part of its
    // text); once it is up and at rest the button of that text ("&Yes",
    // "&No", "OK") is clicked.
    void ClickInNextBox(const std::string& box, const QString& button) {
        QueueAnswer(box, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        steps_.push_back({button, nullptr});
    }
    // The next modal request is the real file dialog that `dialog` names
    // ("Open", "Save As"); once it is up and at rest `answer` acts in it (it
    // clicks and types, as a user does).
    void ActInNextDialog(const std::string& dialog, std::function<void(QFileDialog*)> answer) {
        QueueAnswer(dialog, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        steps_.push_back({QString(), std::move(answer)});
    }
    // Every queued box and dialog has been answered and none is up.
    bool AllAnswered() const { return steps_.empty() && !busy_ && !QApplication::activeModalWidget(); }

    // The file opened with File > Open, its window in front with the
    // keyboard in its text, and a line typed at its top with real keys.
    TMF_CodSlot* OpenAndType(const std::string& path, const std::string& line) {
        OpenScriptFile(2, path);
        if (CurrentSlot() == kNoSlot) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        if (!vt::WaitUntil([w] { return vt::Settled(w->Handle()->window()); })) return nullptr;
        QWidget* viewport = w->DCMemo1->View()->viewport();
        vt::ClickAt(viewport, QPoint(viewport->width() / 2, viewport->height() - 10));
        if (!vt::WaitUntil([w] { return w->DCMemo1->View()->hasFocus() && w->Handle()->isActiveWindow(); }))
            return nullptr;
        vt::Keys("ctrl+Home");
        vt::Xdo("type --delay 30 '" + line + "'");
        vt::Keys("Return");
        if (!vt::WaitUntil([w, line] { return w->ScriptModified && w->MemoSource1->Lines(0) == line; })) return nullptr;
        return w;
    }

private:
    struct Step {
        QString button;
        std::function<void(QFileDialog*)> dialog;
    };
    // A box a file dialog shows over itself, while the answer acting in the
    // dialog waits for it (from a timer of its own: a timer is not run again
    // inside its own call): its text kept, its one button clicked.
    void DriveDialogsOwnBoxes() {
        auto* own = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!own || !own->isVisible() || !vt::Settled(own) || !qobject_cast<QFileDialog*>(own->parentWidget()) ||
            own->buttons().size() != 1 || own->property("vostrane-answered").toBool())
            return;
        own->setProperty("vostrane-answered", true);
        dialogBoxes_.push_back(own->text().toStdString());
        vt::Shoot("questions-open-several-refused");
        QAbstractButton* ok = own->buttons().first();
        vt::ClickAt(ok, ok->rect().center());
    }
    void Drive() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isActiveWindow() || !vt::Settled(modal)) return;
        if (steps_.empty() || busy_) return;
        Step& step = steps_.front();
        busy_ = true;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !step.dialog) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == step.button) {
                    const QString name = step.button;
                    steps_.pop_front();
                    vt::Shoot("questions-box-" + QString(name).remove('&').toStdString());
                    vt::ClickAt(b, b->rect().center());
                    break;
                }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && step.dialog) {
            const auto act = step.dialog;
            steps_.pop_front();
            act(dialog);
        }
        busy_ = false;
    }
    std::deque<Step> steps_;
    bool busy_ = false;

protected:
    // The texts of the boxes the file dialogs showed over themselves.
    std::vector<std::string> dialogBoxes_;

private:
    std::shared_ptr<QTimer> driver_, ownBoxes_;
};

// "Open in the current window..." chosen in the pop-up menu of the current
// script's text (a right click into it).
void OpenInTheCurrentWindowFromTheTextsMenu() {
    ASSERT_NE(CurrentSlot(), kNoSlot);
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    QWidget* text = w->DCMemo1->View()->viewport();
    vt::ClickAt(text, QPoint(text->width() / 2, text->height() / 2), 3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(vt::WaitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    })) << "the text's menu did not open";
    QAction* open = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove('&') == "Open in the current window...") open = a;
    ASSERT_TRUE(open);
    vt::ClickAt(menu, menu->actionGeometry(open).center());
}

// The "Cancel" button of a file dialog clicked.
void CancelDialog(QFileDialog* d) {
    QAbstractButton* cancel = DialogButton(d, QDialogButtonBox::RejectRole);
    ASSERT_TRUE(cancel);
    vt::ClickAt(cancel, cancel->rect().center());
}

// The output pane's Save As, and its Save before the output has a file, with
// the name of the script itself: the real box asks before the script is
// replaced; No keeps the script's bytes (and the output unsaved), Yes writes
// the output there.
TEST_F(FileQuestionsScreenshot, SavingTheOutputAsksBeforeReplacingAFile) {
    const std::string script = Root() + "/s.pl";
    vt::WriteFile(script, "print 1;\n");
    OpenScriptFile(2, script);
    ASSERT_NE(CurrentSlot(), kNoSlot);
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow() && vt::Settled(w->Handle()->window()); }));
    vt::ClickIntoOutputPane(w);
    if (HasFatalFailure()) return;
    vt::Xdo("type --delay 20 'output'");
    ASSERT_TRUE(vt::WaitUntil([&] { return w->SynEdit4->Text().find("output") != std::string::npos; }));

    // The script's name typed into the dialog's name field, "Save" clicked.
    auto typeScriptName = [&](QFileDialog* d) {
        auto* nameEdit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(nameEdit);
        vt::ClickAt(nameEdit, nameEdit->rect().center());
        vt::Keys("ctrl+a BackSpace");
        vt::Xdo("type --delay 20 '" + script + "'");
        ASSERT_TRUE(vt::WaitUntil([&] { return nameEdit->text().toStdString() == script; }));
        QAbstractButton* save = DialogButton(d, QDialogButtonBox::AcceptRole);
        ASSERT_TRUE(save);
        vt::ClickAt(save, save->rect().center());
    };
    struct Case {
        const char* how;
        TToolButton* button;
        const char* answer;
        bool replaced;
    };
    const Case cases[] = {
        {"Save As, No", OutputPanePart(w)->ToolButton32, "&No", false},
        {"Save without a file yet, No", OutputPanePart(w)->ToolButton31, "&No", false},
        {"Save As, Yes", OutputPanePart(w)->ToolButton32, "&Yes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boxes.clear();
        ActInNextDialog("Save As", typeScriptName);
        ClickInNextBox(script + " already exists.", c.answer);
        QWidget* button = c.button->Handle();
        vt::ClickAt(button, button->rect().center());
        ASSERT_TRUE(vt::WaitUntil([&] { return AllAnswered(); })) << "a box or dialog did not come";
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], script + " already exists.\r\nDo you want to replace it?");
        if (c.replaced) {
            EXPECT_EQ(vt::ReadFile(script).substr(0, 6), "output");
            EXPECT_FALSE(OutputPanePart(w)->ToolButton31->Enabled());
        } else {
            EXPECT_EQ(vt::ReadFile(script), "print 1;\n");
            EXPECT_TRUE(OutputPanePart(w)->ToolButton31->Enabled());
        }
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// The open dialogs hand back one file, as their commands open one: in the
// dialogs of File > Open, the query editor's Open and "Open in the current
// window..." (one dialog code for all the program's file dialogs), a click and two
// Ctrl+clicks in the list leave one file selected; two names typed in quotes
// and Return bring the box "Choose one file." over the dialog (answered with a
// click at its button), and the dialog stays with nothing opened; one name
// typed then opens that file.
TEST_F(FileQuestionsScreenshot, AnOpenDialogOffersOneFile) {
    const std::string dir = Root() + "/many";
    vt::Run("mkdir -p '" + dir + "'");
    for (const char* f : {"a.pl", "b.pl", "c.pl"}) vt::WriteFile(dir + "/" + f, "print 1;\n");
    TQueryRows rows(QueryRowCount);
    rows[0].Key = "picked";
    for (const char* f : {"q.mrb", "a.mrb", "b.mrb"}) vt::WriteFile(dir + "/" + f, EncodeQueryFile(rows));
    ASSERT_TRUE(NewScriptWindow("t.pl", "print 0;\n"));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(w->Handle()->window()); }));
    const int before = CurrentSlot();

    struct Case {
        const char* how;
        std::function<void()> act;
        const char* two;   // two names, in quotes
        const char* one;   // the one that opens
        std::function<bool()> opened;   // the file of `one` is open
    };
    // The window a command acts in: the current one, in front.
    auto current = [] { return ScriptWindow(CurrentSlot()); };
    const Case cases[] = {
        {"File > Open", [] { vt::ClickFileMenuItem(MF_Start->Open1); }, "\"a.pl\" \"b.pl\"", "a.pl",
         [&] { return CurrentSlot() != before && current()->Caption() == "a.pl"; }},
        {"the query editor's Open",
         [&] {
             TMF_CodSlot* a = current();
             ASSERT_TRUE(
                 vt::WaitUntil([&] { return a->Handle()->isActiveWindow() && vt::Settled(a->Handle()->window()); }));
             QTabBar* pages = static_cast<QTabWidget*>(a->PageControl1->Handle())->tabBar();
             vt::ClickAt(pages, pages->tabRect(0).center());
             ASSERT_TRUE(vt::WaitUntil([&] { return a->PageControl1->ActivePageIndex() == 0; }));
             QWidget* open = CgiPart(a)->ToolButton8->Handle();
             vt::ClickAt(open, open->rect().center());
         },
         "\"a.mrb\" \"b.mrb\"", "q.mrb",
         [&] {
             return CgiPart(current())->QueryFile == dir + "/q.mrb" &&
                    CgiPart(current())->QueryRows()[0].Key == "picked";
         }},
        {"Open in the current window",
         [&] {
             // Back to the script's page, where its text is.
             QTabBar* pages = static_cast<QTabWidget*>(current()->PageControl1->Handle())->tabBar();
             vt::ClickAt(pages, pages->tabRect(1).center());
             ASSERT_TRUE(vt::WaitUntil([&] { return current()->PageControl1->ActivePageIndex() == 1; }));
             OpenInTheCurrentWindowFromTheTextsMenu();
         },
         "\"b.pl\" \"c.pl\"", "c.pl", [&] { return CurrentSlot() != before && current()->Caption() == "c.pl"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boxes.clear();
        dialogBoxes_.clear();
        int selectedAtMost = 0;
        bool refusedAndStayed = false;
        ActInNextDialog("Open", [&](QFileDialog* d) {
            auto* nameEdit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(nameEdit);
            auto typeName = [&](const std::string& text) {
                vt::ClickAt(nameEdit, nameEdit->rect().center());
                vt::Keys("ctrl+a BackSpace");
                vt::Xdo("type --delay 20 '" + text + "'");
                ASSERT_TRUE(vt::WaitUntil([&] { return nameEdit->text().toStdString() == text; }));
                vt::Keys("Return");
            };
            // Into the folder: its path typed, Enter.
            typeName(dir + "/");
            auto* list = d->findChild<QAbstractItemView*>("listView");
            ASSERT_TRUE(list);
            ASSERT_TRUE(vt::WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
            const QModelIndex root = list->rootIndex();
            vt::ClickAt(list->viewport(), list->visualRect(list->model()->index(0, 0, root)).center());
            for (int row : {1, 2})
                if (row < list->model()->rowCount(root)) {
                    vt::Xdo("keydown ctrl");
                    vt::ClickAt(list->viewport(), list->visualRect(list->model()->index(row, 0, root)).center());
                    vt::Xdo("keyup ctrl");
                }
            ASSERT_TRUE(vt::WaitUntil([&] { return list->selectionModel()->selectedRows().size() >= 1; }));
            selectedAtMost = static_cast<int>(list->selectionModel()->selectedRows().size());
            vt::Shoot("questions-open-one-selected");
            // Two names: the box comes over the dialog, its button is
            // clicked, and the dialog is the modal window again.
            typeName(c.two);
            ASSERT_TRUE(vt::WaitUntil([&] {
                return !dialogBoxes_.empty() && QApplication::activeModalWidget() == d && d->isActiveWindow();
            })) << "no box over the dialog, or the dialog went";
            refusedAndStayed = d->isVisible() && !c.opened();
            typeName(c.one);
        });
        c.act();
        ASSERT_TRUE(vt::WaitUntil([&] { return AllAnswered(); }));
        EXPECT_EQ(selectedAtMost, 1);
        EXPECT_EQ(dialogBoxes_, std::vector<std::string>{"Choose one file."});
        EXPECT_TRUE(refusedAndStayed);
        EXPECT_TRUE(vt::WaitUntil(c.opened)) << "the one file did not open";
        EXPECT_TRUE(BoxTexts().empty());
    }
    EXPECT_EQ(w->MemoSource1->Text(), "print 0;\r\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

// A script changed in its window while another program wrote its file, then
// saved by the way its window ends or gives way: closing the window (Alt+F4,
// as the window manager closes it), "Open in the current window..." (its text's pop-up menu)
// and File > Exit (the last test here: the program ends). "Save changes?" is answered Yes; the question about the
// outside change asks; No keeps the other program's bytes and the window
// with its text (nothing closes, nothing opens, the program goes on); asked
// again, Yes writes the window's text.
TEST_F(FileQuestionsScreenshot, AnOutsideChangeIsOverwrittenOnlyWhenTheUserSaysSoHoweverTheSaveComes) {
    struct Case {
        const char* how;
        std::function<void()> act;
        bool opensDialog;   // the command goes on to a file dialog once the text is saved
    };
    const Case cases[] = {
        {"closing the window", [] { vt::Keys("alt+F4"); }, false},
        {"Open in the current window", OpenInTheCurrentWindowFromTheTextsMenu, true},
        {"File > Exit", [] { vt::ClickFileMenuItem(MF_Start->Exit1); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string name = "changed" + std::to_string(++n) + ".pl", path = Root() + "/" + name;
        vt::WriteFile(path, "print 1;\n");
        TMF_CodSlot* w = OpenAndType(path, "# mine");
        ASSERT_TRUE(w);
        const int slot = w->Slot;
        ASSERT_EQ(vt::Run("printf 'print 2;\\n' > '" + path + "'"), 0);

        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(overwrite ? "Yes" : "No");
            // The keyboard in the script's text, with a click into it.
            QWidget* text = w->DCMemo1->View()->viewport();
            vt::ClickAt(text, QPoint(text->width() / 2, text->height() - 10));
            ASSERT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow() && w->DCMemo1->View()->hasFocus(); }));
            boxes.clear();
            ClickInNextBox("Save changes to " + name + "?", "&Yes");
            ClickInNextBox("was changed on the disk", overwrite ? "&Yes" : "&No");
            if (overwrite && c.opensDialog) ActInNextDialog("Open", CancelDialog);
            c.act();
            ASSERT_TRUE(vt::WaitUntil([&] { return AllAnswered(); })) << "a box or dialog did not come";
            const std::vector<std::string> texts = BoxTexts();
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[0], "Save changes to " + name + "?");
            EXPECT_EQ(texts[1], "The file\r\n" + path + kChangedText);
            if (!overwrite) {
                EXPECT_EQ(vt::ReadFile(path), "print 2;\n");
                ASSERT_TRUE(ScriptSlots[slot].InUse);
                EXPECT_TRUE(w->ScriptModified);
                EXPECT_EQ(w->MemoSource1->Lines(0), "# mine");
                EXPECT_FALSE(Application->Terminated());
                continue;
            }
            EXPECT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == "# mine\nprint 1;\n"; }))
                << vt::ReadFile(path);
            if (c.opensDialog) {
                ASSERT_TRUE(ScriptSlots[slot].InUse);
                EXPECT_FALSE(w->ScriptModified);
                EXPECT_EQ(boxes.size(), 3u);   // the open dialog, cancelled
            } else if (std::string(c.how) == "File > Exit") {
                EXPECT_TRUE(vt::WaitUntil([] { return Application->Terminated(); }));
            } else {
                EXPECT_TRUE(vt::WaitUntil([&] { return !ScriptSlots[slot].InUse; }));
            }
        }
    }
}

}   // namespace
