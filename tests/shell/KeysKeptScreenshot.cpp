// Where the user's keys go when a command does not go as typed: a dialog that
// refuses what was typed (too long, not a number, out of range, a name left
// empty or taken) stays open once its box is answered, with the field
// selected, and the keys typed next replace the field's text; help read from
// a dialog (its "Help" button or F1) and closed gives the keys back to the
// dialog's field; a box shown by a run started from the Run drop-down list,
// and the Pod Viewer closed, give them back to the script. Real dialogs and
// boxes, real keys and clicks (xdotool) on a desktop with a window manager;
// runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include "edit/PodViewer.h"
#include "edit/SearchForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Shell.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace fs = std::filesystem;

namespace {

// The user's steps, each taken once the screen shows what it waits for. A
// timer takes them, so that they go on inside the loop of a dialog or box
// that a step opened.
struct Step {
    std::string what;   // what the step waits for, named when it never comes
    std::function<bool()> ready;
    std::function<void()> act;
};

class Steps {
public:
    explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(50);
        since_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // A step that never comes would leave the test inside a modal
            // loop: past the hang limit, each one left open is closed.
            if (!Done() && since_.elapsed() > vt::kHangLimitMs) {
                stuck_ = true;
                if (QWidget* open = QApplication::activeModalWidget()) open->hide();
                return;
            }
            if (next_ >= steps_.size() || !steps_[next_].ready()) return;
            // From a call of its own: a dialog or box it opens runs its loop
            // there (the keys it sends are handled while it waits for them),
            // and this timer takes the next steps inside that loop.
            ++pending_;
            QTimer::singleShot(0, [this, act = steps_[next_++].act] {
                if (act) act();
                --pending_;
            });
        });
        timer_.start();
    }
    bool Done() const { return next_ == steps_.size() && pending_ == 0; }
    bool Stuck() const { return stuck_; }
    std::string Waiting() const { return next_ < steps_.size() ? steps_[next_].what : "nothing"; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    int pending_ = 0;   // steps whose act has not returned yet
    bool stuck_ = false;
    QTimer timer_;
    QElapsedTimer since_;
};

QLineEdit* LineOf(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

// The window is the active one, framed and at rest.
bool AtRest(QWidget* w) { return w && w->window()->isActiveWindow() && vt::Settled(w->window()); }

// The dialog is the box in front with the keyboard.
bool DialogInFront(TForm* dialog) {
    QWidget* w = dialog ? dialog->Handle()->window() : nullptr;
    return w && QApplication::activeModalWidget() == w && AtRest(w) && QApplication::focusWidget();
}

// A box other than the dialog is in front with the keyboard.
bool BoxOver(TForm* dialog) {
    QWidget* box = QApplication::activeModalWidget();
    return dialog && box && box != dialog->Handle()->window() && AtRest(box) && QApplication::focusWidget();
}

// The field of the dialog in front has the keyboard, its whole text (if any) selected.
bool FieldSelected(TForm* dialog, QWidget* field) {
    QLineEdit* line = LineOf(field);
    QWidget* focus = QApplication::focusWidget();
    return DialogInFront(dialog) && line && (focus == field || focus == line) &&
           (line->text().isEmpty() || (line->hasSelectedText() && line->selectedText() == line->text()));
}

std::string TextOf(QWidget* field) {
    QLineEdit* line = LineOf(field);
    return line ? line->text().toStdString() : std::string();
}

void ClickButton(TForm* dialog, const char* caption) {
    QAbstractButton* b = vt::ButtonOf(dialog->Handle()->window(), caption);
    ASSERT_NE(b, nullptr) << caption;
    vt::ClickAt(b, b->rect().center());
}

void ClickTab(TPageControl* pages, int index) {
    auto* bar = pages->Handle()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    vt::ClickAt(bar, bar->tabRect(index).center());
}

void Type(const std::string& text) { vt::Xdo("type --delay 20 '" + text + "'"); }

// A text longer than the search boxes take.
const QString kLong(70000, QLatin1Char('a'));

void Paste() {
    QApplication::clipboard()->setText(kLong);
    vt::Keys("ctrl+v");
}

class KeysKeptScreenshot : public vt::ScreenAppTest {
protected:
    // Runs the steps; every dialog and box the command shows is the real one,
    // answered on the screen: those `windows` name (a dialog's caption, a
    // part of a box's text), in this order.
    void RunSteps(const std::vector<std::string>& windows, std::vector<Step> steps,
                  const std::function<void()>& give = nullptr) {
        for (const std::string& name : windows)
            QueueAnswer(name, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        Steps run(std::move(steps));
        if (give) give();
        EXPECT_TRUE(vt::WaitUntil([&] { return (run.Done() || run.Stuck()) && !QApplication::activeModalWidget(); },
                                  2 * vt::kHangLimitMs) &&
                    !run.Stuck())
            << "waiting for " << run.Waiting();
    }
};

// ---- A dialog that refuses what was typed ----

struct RefusalCase;
using Fill = std::vector<Step> (*)(const RefusalCase& c);

struct RefusalCase {
    const char* name;
    const char* keys;   // at the script: opens the dialog, or the Properties dialog for "Add"
    const char* caption;   // the dialog's caption
    TForm* (*dialog)();   // the dialog, once it exists
    QWidget* (*field)();   // the field the refused text is in
    Fill fill;   // puts it there and presses the button
    std::string box;   // the box's text
    bool fromProperties = false;   // the dialog opens from the Properties dialog's "Code Templates" page
};

QWidget* Handle(TWinControl* c) { return c->Handle(); }

// Pasted into the dialog's first field, which has the keyboard as it opens,
// then `press`.
std::vector<Step> PasteThen(const RefusalCase& c, void (*press)(TForm*)) {
    return {
        {"the dialog", [&c] { return DialogInFront(c.dialog()); }, Paste},
        {"the text pasted", [&c] { return TextOf(c.field()).size() == 70000; }, [&c, press] { press(c.dialog()); }},
    };
}

// The "Add to Code Library" dialog while it is shown.
TForm* AddToLibraryDialog() {
    for (int i = 0; MF_Sub && i < MF_Sub->ComponentCount(); ++i)
        if (auto* d = dynamic_cast<TMF_AddCodeLibrary*>(MF_Sub->Components(i))) return d;
    return nullptr;
}

void PressReturn(TForm*) { vt::Keys("Return"); }
void ClickReplaceAll(TForm* d) { ClickButton(d, "Replace All"); }

const RefusalCase kRefusals[] = {
    {"Find, Return", "ctrl+f", "Find Text", [] { return static_cast<TForm*>(MF_Search); },
     [] { return Handle(MF_Search->ComboBox1); }, [](const RefusalCase& c) { return PasteThen(c, PressReturn); },
     "The text to find is longer than 65535 characters (70000); shorten it."},
    {"Replace, Return", "ctrl+r", "Replace Text", [] { return static_cast<TForm*>(MF_Replace); },
     [] { return Handle(MF_Replace->ComboBox1); }, [](const RefusalCase& c) { return PasteThen(c, PressReturn); },
     "The text to find is longer than 65535 characters (70000); shorten it."},
    {"Replace All clicked", "ctrl+r", "Replace Text", [] { return static_cast<TForm*>(MF_Replace); },
     [] { return Handle(MF_Replace->ComboBox1); }, [](const RefusalCase& c) { return PasteThen(c, ClickReplaceAll); },
     "The text to find is longer than 65535 characters (70000); shorten it."},
    {"Replace, the replacement too long", "ctrl+r", "Replace Text", [] { return static_cast<TForm*>(MF_Replace); },
     [] { return Handle(MF_Replace->ComboBox2); },
     [](const RefusalCase& c) {
         return std::vector<Step>{
             {"the dialog", [&c] { return DialogInFront(c.dialog()); }, [] { Type("x"); }},
             {"the text to find typed", [] { return TextOf(Handle(MF_Replace->ComboBox1)) == "x"; },
              [] { vt::Keys("Tab"); }},
             {"the replacement field", [&c] { return QApplication::focusWidget() == c.field(); }, Paste},
             {"the replacement pasted", [&c] { return TextOf(c.field()).size() == 70000; }, [] { vt::Keys("Return"); }},
         };
     },
     "The replacement is longer than 65535 characters (70000); shorten it."},
    {"Go to Line, not a number", "ctrl+g", "Go to Line Number", [] { return static_cast<TForm*>(MF_GotoLineNumber); },
     [] { return Handle(MF_GotoLineNumber->ComboBox1); },
     [](const RefusalCase& c) {
         return std::vector<Step>{
             {"the dialog", [&c] { return DialogInFront(c.dialog()); }, [] { Type("x9"); }},
             {"the number typed", [&c] { return TextOf(c.field()) == "x9"; }, [] { vt::Keys("Return"); }},
         };
     },
     "\"x9\" is not a valid integer value."},
    {"Properties, a number out of range", "ctrl+F11", "Properties", [] { return static_cast<TForm*>(MF_Options); },
     [] { return Handle(MF_Options->Edit1); },
     [](const RefusalCase& c) {
         return std::vector<Step>{
             {"the dialog", [&c] { return DialogInFront(c.dialog()); }, [] { ClickTab(MF_Options->PageControl1, 1); }},
             {"the Editor page", [&c] { return MF_Options->PageControl1->ActivePageIndex() == 1 && AtRest(c.field()); },
              [&c] { vt::ClickAt(c.field(), c.field()->rect().center()); }},
             {"the field clicked", [&c] { return QApplication::focusWidget() == c.field(); },
              [] {
                  vt::Keys("ctrl+a");
                  Type("99");
              }},
             {"the number typed", [&c] { return TextOf(c.field()) == "99"; }, [] { vt::Keys("Return"); }},
         };
     },
     "Block indent must be between 1 and 16."},
    {"Add Code Template, no name", "ctrl+F11", "Add Code Template", [] { return static_cast<TForm*>(MF_AddEditCT); },
     [] { return Handle(MF_AddEditCT->Edit1); },
     [](const RefusalCase&) {
         QWidget* (*description)() = [] { return Handle(MF_AddEditCT->Edit2); };
         return std::vector<Step>{
             {"the Properties dialog", [] { return DialogInFront(MF_Options); },
              [] { ClickTab(MF_Options->PageControl1, 4); }},
             {"the Code Templates page",
              [] { return MF_Options->PageControl1->ActivePageIndex() == 4 && AtRest(Handle(MF_Options->Button4)); },
              [] { ClickButton(MF_Options, "Add..."); }},
             {"the dialog", [] { return MF_AddEditCT && DialogInFront(MF_AddEditCT); },
              [description] { vt::ClickAt(description(), description()->rect().center()); }},
             {"the description clicked", [description] { return QApplication::focusWidget() == description(); },
              [] { Type("a template"); }},
             {"the description typed", [description] { return TextOf(description()) == "a template"; },
              [] { vt::Keys("Return"); }},
         };
     },
     "Error: \"Name\" is empty.", true},
    // A name the library holds already (written by the test before).
    {"Add to Code Library, the name taken", "shift+End ctrl+l", "Add to Code Library",
     [] { return AddToLibraryDialog(); },
     [] { return Handle(static_cast<TMF_AddCodeLibrary*>(AddToLibraryDialog())->Edit1); },
     [](const RefusalCase& c) {
         return std::vector<Step>{
             {"the dialog", [&c] { return DialogInFront(c.dialog()); }, [] { Type("taken"); }},
             {"the name typed", [&c] { return TextOf(c.field()) == "taken"; }, [] { vt::Keys("Return"); }},
         };
     },
     "\r\n   Error: 1231     "},
};

class ADialogThatRefuses : public KeysKeptScreenshot, public ::testing::WithParamInterface<size_t> {};

// The refused text is answered by a box; the dialog stays open with the
// field selected, and the keys typed next go into the field; the script is
// left as it was.
TEST_P(ADialogThatRefuses, StaysOpenWithItsFieldSelected) {
    const RefusalCase& c = kRefusals[GetParam()];
    TMF_CodSlot* w = OpenWithKeyboard("my $one = 1;\nmy $two = 2;\n");
    ASSERT_TRUE(w);
    std::vector<Step> steps = c.fill(c);
    steps.push_back({"the box", [&c] { return BoxOver(c.dialog()); }, [] { vt::Keys("Return"); }});
    steps.push_back({"the dialog again, its field selected", [&c] { return FieldSelected(c.dialog(), c.field()); },
                     [] { Type("17"); }});
    steps.push_back({"the keys in the field", [&c] { return TextOf(c.field()) == "17"; }, [] { vt::Keys("Escape"); }});
    if (c.fromProperties)
        steps.push_back(
            {"the Properties dialog again", [] { return DialogInFront(MF_Options); }, [] { vt::Keys("Escape"); }});
    vt::WriteFile(CodeLibraryRoot() + "/taken.txt", "print 1;\n");
    std::vector<std::string> windows = {c.caption, c.box};
    if (c.fromProperties) windows.insert(windows.begin(), "Properties");
    RunSteps(windows, std::move(steps), [&c] { vt::Keys(c.keys); });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_EQ(w->MemoSource1->Text(), "my $one = 1;\r\nmy $two = 2;\r\n");
}

INSTANTIATE_TEST_SUITE_P(Case, ADialogThatRefuses, ::testing::Range<size_t>(0, std::size(kRefusals)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string out;
                             for (const char* p = kRefusals[info.param].name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) out += *p;
                             return out;
                         });

// ---- Help read from a dialog ----

// Help asked for in a dialog, read and closed (Alt+F4, the window manager's
// close): the keys typed next replace the dialog's field. Find's "Help"
// button shows Find's own page; F1 in Go to Line, which has no page of its
// own, shows the contents.
TEST_F(KeysKeptScreenshot, HelpReadFromADialogGivesTheKeysBackToItsField) {
    struct Case {
        const char* keys;
        const char* caption;   // the dialog's
        TForm* (*dialog)();
        QWidget* (*field)();
        void (*ask)();   // asks for help in the dialog
        std::string page;   // the help page shown
    };
    const Case cases[] = {
        {"ctrl+f", "Find Text", [] { return static_cast<TForm*>(MF_Search); },
         [] { return Handle(MF_Search->ComboBox1); }, [] { ClickButton(MF_Search, "Help"); }, "301.html"},
        {"ctrl+g", "Go to Line Number", [] { return static_cast<TForm*>(MF_GotoLineNumber); },
         [] { return Handle(MF_GotoLineNumber->ComboBox1); }, [] { vt::Keys("F1"); }, "index.html"},
    };
    TMF_CodSlot* w = OpenWithKeyboard("my $one = 1;\nmy $two = 2;\n");
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(vt::WaitUntil([w] { return AtRest(w->Handle()) && w->DCMemo1->Focused(); }));
        std::string shown;
        RunSteps(
            {c.caption},
            {
                {"the dialog", [&] { return DialogInFront(c.dialog()); }, [] { Type("one"); }},
                {"the text typed", [&] { return TextOf(c.field()) == "one"; }, c.ask},
                {"the help window",
                 [&] {
                     shown = Platform::HelpWindowPage();
                     QWidget* a = QApplication::activeWindow();
                     return !shown.empty() && a && a != c.dialog()->Handle()->window() && AtRest(a);
                 },
                 [] { vt::Keys("alt+F4"); }},
                {"the field selected again", [&] { return FieldSelected(c.dialog(), c.field()); }, [] { Type("two"); }},
                {"the keys in the field", [&] { return TextOf(c.field()) == "two"; },
                 [&] { ClickButton(c.dialog(), "Cancel"); }},
            },
            [&c] { vt::Keys(c.keys); });
        EXPECT_EQ(fs::path(shown).filename().string(), c.page);
    }
    EXPECT_EQ(w->MemoSource1->Text(), "my $one = 1;\r\nmy $two = 2;\r\n");
}

// ---- The keys back at the script ----

// A run started from the Run drop-down list whose perl cannot start shows its
// box; answered, the keys typed next land in the script.
TEST_F(KeysKeptScreenshot, ABoxOfARunFromTheRunListGivesTheKeysBackToTheScript) {
    TMF_CodSlot* w = OpenWithKeyboard("print 1;\n");
    ASSERT_TRUE(w);
    MF_Start->PerlExe = Root() + "/no-perl-here";
    w->DCMemo1->SetCaret(0, 0);
    // The drop-down arrow of Run/Continue's button, then the script's entry.
    auto* button = static_cast<QToolButton*>(MF_Start->ToolButton17->Handle());
    QMenu* list = MF_Start->PopupMenu1->Menu();
    QAction* entry = MF_Start->RunListItems[0]->Action();
    RunSteps({"Error: 1095"},
             {
                 {"the main bar", [button] { return button->isVisible() && vt::Settled(button->window()); },
                  [button] { vt::ClickAt(button, QPoint(button->width() - 4, button->height() / 2)); }},
                 {"the Run list", [list] { return list->isVisible(); },
                  [list, entry] { vt::ClickAt(list, list->actionGeometry(entry).center()); }},
                 {"the run's box",
                  [] { return QApplication::activeModalWidget() && AtRest(QApplication::activeModalWidget()); },
                  [] { vt::Keys("Return"); }},
             });
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1095});   // perl cannot be started
    ASSERT_TRUE(vt::WaitUntil([] { return QApplication::activeWindow() != nullptr; }));
    Type("MM");
    EXPECT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->Text() == "MMprint 1;\r\n"; })) << w->MemoSource1->Text();
}

// The Pod Viewer opened from the Perl menu and closed (Alt+F4): the keys typed
// next land in the script, not in the main bar the menu was clicked at.
TEST_F(KeysKeptScreenshot, ThePodViewerClosedGivesTheKeysBackToTheScript) {
    TMF_CodSlot* w = OpenWithKeyboard("=head1 NAME\n\nt - a test\n\n=cut\n\nprint 1;\n");
    ASSERT_TRUE(w);
    MF_Start->PerlExe = "/usr/bin/perl";
    w->DCMemo1->SetCaret(6, 0);
    QMenuBar* bar = MF_Start->MenuBarHandle();
    ASSERT_TRUE(bar);
    QAction* perl = MF_Start->Perl1->Action();
    vt::ClickAt(bar, bar->actionGeometry(perl).center());
    ASSERT_TRUE(vt::WaitUntil([perl] { return perl->menu()->isVisible(); }));
    vt::ClickAt(perl->menu(), perl->menu()->actionGeometry(MF_Start->PodViewer1->Action()).center());
    QWidget* pod = MF_POD->Handle();
    if (!vt::WaitUntil([pod] { return pod->isVisible() && vt::Settled(pod); })) FAIL() << "no Pod Viewer";
    if (!pod->isActiveWindow()) vt::ClickAt(pod, QPoint(pod->width() / 2, pod->height() / 2));
    ASSERT_TRUE(vt::WaitUntil([pod] { return AtRest(pod); }));
    vt::Keys("alt+F4");
    ASSERT_TRUE(vt::WaitUntil([pod] { return !pod->isVisible() && QApplication::activeWindow(); }));
    Type("MM");
    EXPECT_TRUE(vt::WaitUntil([w] { return w->MemoSource1->Text().find("MMprint 1;") != std::string::npos; }))
        << w->MemoSource1->Text();
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
