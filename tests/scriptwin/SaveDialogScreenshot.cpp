// The save dialogs of the script windows and of the output pane on a real
// display, answered as a user answers them: the type chosen with a click in
// the dialog's own type box, the name typed into its name field, its "Save"
// button clicked. What lands on disk follows the chosen type, and the dialog
// opens again on the type chosen last.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractScrollArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "run/OutputPane.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"
#include "mainbar/SlotState.h"
#include "support/ScriptWindows.h"

namespace fs = std::filesystem;

namespace {

// What the user did in one dialog, and what the dialog showed when it opened.
struct DialogVisit {
    int type = -1;   // the entry of the type box to click (0-based; -1: the type shown stays)
    std::string name;   // typed into the name field
    bool cancel = false;   // the dialog answered with its "Cancel" button instead
    // Seen when the dialog opened.
    bool seen = false;
    QString title, shownType, folder;
    QStringList types;
};

// The file dialog on the screen once it is framed and at rest.
QFileDialog* ShownDialog() {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isActiveWindow() && vt::Settled(d) ? d : nullptr;
}

// Picks the type and types the name in the dialog on the screen, then clicks "Save".
void AnswerOnScreen(QFileDialog* d, DialogVisit& visit) {
    auto* typeBox = d->findChild<QComboBox*>("fileTypeCombo");
    auto* nameEdit = d->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(typeBox && nameEdit && buttons);
    visit.seen = true;
    visit.title = d->windowTitle();
    visit.shownType = typeBox->currentText();
    visit.folder = d->directory().absolutePath();
    for (int i = 0; i < typeBox->count(); ++i) visit.types << typeBox->itemText(i);
    vt::Shoot("save-dialog-open");
    if (visit.cancel) {
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::RejectRole) vt::ClickAt(b, b->rect().center());
        return;
    }

    // The type: the box opened with a click, the entry clicked in its list.
    if (visit.type >= 0) {
        vt::ClickAt(typeBox, typeBox->rect().center());
        QAbstractItemView* list = typeBox->view();
        ASSERT_TRUE(vt::WaitUntil([&] { return list->isVisible(); })) << "the type list did not open";
        const QRect entry = list->visualRect(list->model()->index(visit.type, 0));
        vt::ClickAt(list->viewport(), entry.center());
        ASSERT_TRUE(vt::WaitUntil([&] { return !list->isVisible() && typeBox->currentIndex() == visit.type; }))
            << "the type was not chosen";
    }

    // The name, typed into the name field.
    vt::ClickAt(nameEdit, nameEdit->rect().center());
    vt::Keys("ctrl+a BackSpace");
    vt::Xdo("type --delay 20 '" + visit.name + "'");
    ASSERT_TRUE(vt::WaitUntil([&] { return nameEdit->text().toStdString() == visit.name; }))
        << nameEdit->text().toStdString();
    vt::Shoot("save-dialog-answered");

    QPushButton* save = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) save = qobject_cast<QPushButton*>(b);
    ASSERT_TRUE(save);
    vt::ClickAt(save, save->rect().center());
}

class SaveDialogScreenshot : public vt::ScreenAppTest {
protected:
    void SetUp() override {
        vt::ScreenAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directory(Root() + "/out");
    }

    // Runs the command; its file dialog, which `dialog` names (its title, or
    // "Save As" and "Open" for one without a title of its own), is the real
    // one, answered on the screen as `visit` says (the other boxes are
    // answered by the fixture).
    void WithDialog(const std::string& dialog, DialogVisit& visit, const std::function<void()>& command) {
        QueueAnswer(dialog, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        // The driver looks for the dialog from inside the dialog's own loop.
        auto driver = std::make_shared<QTimer>();
        driver->setInterval(50);
        QObject::connect(driver.get(), &QTimer::timeout, [driver, &visit] {
            QFileDialog* d = ShownDialog();
            if (!d) return;
            driver->stop();
            AnswerOnScreen(d, visit);
        });
        driver->start();
        command();
        // The command's click or key may reach the program a little later.
        EXPECT_TRUE(vt::WaitUntil([&] { return visit.seen && !QApplication::activeModalWidget(); }))
            << "no save dialog came up";
        driver->stop();
    }

    // The files of the output folder.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Root() + "/out")) names.insert(e.path().filename().string());
        return names;
    }

    // A new window (Ctrl+N) with a line typed into it, in front.
    TMF_CodSlot* ChangedNewWindow(const std::string& line) {
        MF_Start->BringToFront();
        if (!vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); })) return nullptr;
        const int before = CurrentSlot();
        vt::Keys("ctrl+n");
        if (!vt::WaitUntil([&] { return CurrentSlot() != kNoSlot && CurrentSlot() != before; })) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        if (!vt::WaitUntil([&] { return QApplication::focusWidget() == static_cast<QWidget*>(w->DCMemo1->View()); }))
            return nullptr;
        vt::Xdo("type --delay 20 '" + line + "'");
        if (!vt::WaitUntil([&] { return w->MemoSource1->Text().find(line) != std::string::npos; })) return nullptr;
        return w;
    }
};

// Save As of a script: each type gives its own name, a name without "." under
// a type of several extensions is refused, and the dialog remembers the type.
TEST_F(SaveDialogScreenshot, SaveAsWritesTheTypeChosenInTheDialog) {
    TMF_CodSlot* w = ChangedNewWindow("print 1;");
    ASSERT_TRUE(w);
    MF_Start->Unix1->Click();
    const std::string out = Root() + "/out/";
    struct Case {
        int type;
        std::string name;
        std::string written;   // "" when nothing may be written
        int error;
    };
    const Case cases[] = {
        {1, out + "plcheck", "plcheck.pl", 0},   // "PL (*.pl)"
        {4, out + "noext", "", 1227},   // "All files (*.*)" with no "."
        {3, out + "both.pl", "both.pl", 0},   // "Perl files": the name as typed
        {2, out + "mod.old.PM", "mod.pm", 0},   // "PM (*.pm)": cut at the first "."
        {0, out + "first", "first.cgi", 0},   // "CGI (*.cgi)"
        {4, out + "any.txt", "any.txt", 0},
    };
    const QStringList types = {"CGI (*.cgi)", "PL (*.pl)", "PM (*.pm)", "Perl files (*.cgi;*.pl;*.pm)",
                               "All files (*.*)"};
    int lastType = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = Files();
        const std::vector<int> codes = ErrorCodes();
        DialogVisit visit{c.type, c.name};
        WithDialog("Save As", visit, [] { MF_Start->SaveAs1->Action()->trigger(); });
        FinishScriptSaves();   // the write behind the window reported
        EXPECT_EQ(visit.types.join(" | ").toStdString(), types.join(" | ").toStdString());
        EXPECT_EQ(visit.shownType.toStdString(), types[lastType].toStdString())
            << "the dialog opened on another type than the one chosen last";
        lastType = c.type;
        std::set<std::string> after = Files();
        if (c.error) {
            std::vector<int> want = codes;
            want.push_back(c.error);
            EXPECT_EQ(ErrorCodes(), want);
            EXPECT_EQ(after, before) << "something was written";
            continue;
        }
        EXPECT_EQ(ErrorCodes(), codes);
        std::set<std::string> added;
        for (const std::string& f : after)
            if (!before.count(f)) added.insert(f);
        EXPECT_EQ(added, std::set<std::string>{c.written});
        EXPECT_EQ(vt::ReadFile(out + c.written).substr(0, 8), "print 1;");
        EXPECT_EQ(w->Caption(), c.written);
        // The window's entry of the Run list names the file written.
        EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), out + c.written);
    }
}

std::string Canonical(const QString& folder) {
    std::error_code ec;
    return fs::weakly_canonical(fs::path(folder.toStdString()), ec).string();
}

// Save As opens in the folder of the script it saves (a script without a
// file: in the folder last used), Open in the folder last used; after Save As
// chosen in the main bar's menu, typing goes on in the script.
TEST_F(SaveDialogScreenshot, SaveAsOpensInTheScriptsFolderAndTypingGoesOnInTheScript) {
    const std::string out = Root() + "/out", other = Root() + "/other";
    fs::create_directory(other);
    TMF_CodSlot* first = ChangedNewWindow("print 1;");
    ASSERT_TRUE(first);
    DialogVisit save{1, out + "/first"};   // "PL (*.pl)"
    WithDialog("Save As", save, [] { vt::ClickFileMenuItem(MF_Start->SaveAs1); });
    FinishScriptSaves();   // the write behind the window reported
    ASSERT_EQ(first->Caption(), "first.pl");
    // The keyboard is in the script again, at its caret.
    ASSERT_TRUE(vt::WaitUntil([&] { return first->Handle()->isActiveWindow(); })) << "the script did not come back";
    vt::Xdo("type --delay 20 'xy'");
    EXPECT_TRUE(vt::WaitUntil([&] { return first->MemoSource1->Text().find("print 1;xy") != std::string::npos; }))
        << first->MemoSource1->Text();

    // A new window without a file: the folder used last.
    TMF_CodSlot* second = ChangedNewWindow("print 2;");
    ASSERT_TRUE(second);
    DialogVisit untitled{1, other + "/second"};
    WithDialog("Save As", untitled, [] { vt::ClickFileMenuItem(MF_Start->SaveAs1); });
    FinishScriptSaves();   // the write behind the window reported
    EXPECT_EQ(Canonical(untitled.folder), Canonical(QString::fromStdString(out)));
    ASSERT_EQ(second->Caption(), "second.pl");

    // The first script again: its own folder, not the one used last.
    first->BringToFront();
    ASSERT_TRUE(vt::WaitUntil([&] { return CurrentSlot() == first->Slot; }));
    DialogVisit own{1, out + "/again"};
    WithDialog("Save As", own, [] { vt::ClickFileMenuItem(MF_Start->SaveAs1); });
    FinishScriptSaves();   // the write behind the window reported
    EXPECT_EQ(Canonical(own.folder), Canonical(QString::fromStdString(out)));

    // Open: the folder used last (that of "again.pl"); the dialog cancelled.
    DialogVisit open;
    open.cancel = true;
    WithDialog("Open", open, [] { vt::ClickFileMenuItem(MF_Start->Open1); });
    EXPECT_EQ(Canonical(open.folder), Canonical(QString::fromStdString(out)));
    EXPECT_TRUE(ErrorCodes().empty());
    first->ScriptModified = false;
}

// Save of a window without a file and Save All ask through the same dialog.
TEST_F(SaveDialogScreenshot, SaveAndSaveAllOfAnUntitledWindowWriteTheChosenType) {
    const std::string out = Root() + "/out/";
    TMF_CodSlot* w = ChangedNewWindow("my $a;");
    ASSERT_TRUE(w);
    DialogVisit save{2, out + "saved"};   // "PM (*.pm)"
    WithDialog("Save As", save, [] { vt::Keys("ctrl+s"); });
    FinishScriptSaves();   // the write behind the window reported
    EXPECT_EQ(Files(), std::set<std::string>{"saved.pm"});
    EXPECT_EQ(w->Caption(), "saved.pm");
    EXPECT_EQ(vt::ReadFile(out + "saved.pm").substr(0, 6), "my $a;");

    // Save All: the window without a file asks; the saved one is written again.
    TMF_CodSlot* u = ChangedNewWindow("my $b;");
    ASSERT_TRUE(u);
    const std::string caption = u->Caption();
    QWidget* saveAll = MF_Start->ToolButton3->Handle();
    DialogVisit all{1, out + "all"};   // "PL (*.pl)"
    WithDialog("Save: " + caption, all, [&] { vt::ClickAt(saveAll, saveAll->rect().center()); });
    FinishScriptSaves();   // the write behind the window reported
    EXPECT_EQ(all.title.toStdString(), "Save: " + caption);
    EXPECT_EQ(all.shownType.toStdString(), "PM (*.pm)");
    EXPECT_EQ(Files(), (std::set<std::string>{"saved.pm", "all.pl"}));
    EXPECT_EQ(vt::ReadFile(out + "all.pl").substr(0, 6), "my $b;");

    // "All files (*.*)" and no "." in the name: Save All stops with its code.
    TMF_CodSlot* v = ChangedNewWindow("my $c;");
    ASSERT_TRUE(v);
    DialogVisit refused{4, out + "bare"};
    WithDialog("Save: " + v->Caption(), refused, [&] { vt::ClickAt(saveAll, saveAll->rect().center()); });
    FinishScriptSaves();   // the write behind the window reported
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1150});
    EXPECT_EQ(Files(), (std::set<std::string>{"saved.pm", "all.pl"}));
}

// The output pane's Save As: "HTML files" gives a name without "." the
// extension ".htm", the other types ".txt". The text is typed into the pane
// on its "Std. Output" page, with Alt+D and Alt+H among the keys: they type
// nothing.
TEST_F(SaveDialogScreenshot, OutputSaveAsWritesTheChosenType) {
    TMF_CodSlot* w = vt::NewScriptWindow();
    ASSERT_TRUE(w);
    w->BringToFront();
    ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow() && vt::Settled(w->Handle()->window()); }));
    vt::ClickIntoOutputPane(w);
    if (HasFatalFailure()) return;
    vt::Xdo("type --delay 20 '<p>'");
    vt::Keys("alt+d alt+h");
    vt::Xdo("type --delay 20 'out</p>'");
    ASSERT_TRUE(vt::WaitUntil([&] { return w->SynEdit4->Text().find("</p>") != std::string::npos; }))
        << w->SynEdit4->Text();
    EXPECT_EQ(w->SynEdit4->Text().substr(0, 10), "<p>out</p>");
    const std::string out = Root() + "/out/";
    struct Case {
        int type;
        std::string name, written;
        const char* shown;   // the type the dialog opens on
    };
    const Case cases[] = {
        {1, "page", "page.htm", "Text files (*.txt)"},
        {2, "plain", "plain.txt", "HTML files (*.htm;*.html;*.shtml)"},
        {1, "kept.html", "kept.html", "All files (*.*)"},
    };
    std::set<std::string> want;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogVisit visit{c.type, out + c.name};
        WithDialog("Save As", visit, [&] { OutputPanePart(w)->ToolButton32->Click(); });
        EXPECT_EQ(visit.shownType.toStdString(), c.shown);
        want.insert(c.written);
        EXPECT_EQ(Files(), want);
        EXPECT_EQ(vt::ReadFile(out + c.written).substr(0, 10), "<p>out</p>");
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
