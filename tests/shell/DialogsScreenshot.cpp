// Every dialog of the program on a real display with a window manager: each
// control lies inside the window's client area as the window manager framed
// it, no control overlaps another on any page, no control cuts its own
// caption, every window carries the
// program's icon and is a dialog to the window manager, and Escape and Enter
// answer as the dialog's buttons would.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRect>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/About.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "mainbar/MainBar.h"
#include "mainbar/SlotState.h"
#include "shell/Tips.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/EveryDialog.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

// Whether the X window carries an icon (_NET_WM_ICON) for the window manager.
bool HasIcon(QWidget* w) {
    const std::string out = vt::ShotDir() + "/xprop.txt";
    vt::Run("xprop -id " + std::to_string(w->winId()) + " _NET_WM_ICON > '" + out + "' 2>/dev/null");
    return vt::ReadFile(out).find("_NET_WM_ICON(CARDINAL) =") != std::string::npos;
}

// The value of an X property of the window, as xprop shows it.
std::string XProperty(QWidget* w, const std::string& name) {
    const std::string out = vt::ShotDir() + "/xprop.txt";
    vt::Run("xprop -id " + std::to_string(w->winId()) + " " + name + " > '" + out + "' 2>/dev/null");
    return vt::ReadFile(out);
}

// The minimize and maximize buttons the window asks the window manager to
// draw on its frame (the decorations of its Motif hints: all of them when it
// gives none), as "minimize maximize", "minimize", "maximize" or "".
std::string MinimizeMaximizeDecorations(QWidget* w) {
    const std::string hints = XProperty(w, "_MOTIF_WM_HINTS");
    const size_t eq = hints.find('=');
    unsigned flags = 0, functions = 0, decorations = 0;
    if (eq == std::string::npos ||
        std::sscanf(hints.c_str() + eq + 1, " %x, %x, %x", &flags, &functions, &decorations) != 3 || !(flags & 2) ||
        (decorations & 1))
        return "minimize maximize";
    std::string out = decorations & 0x20 ? "minimize" : "";
    if (decorations & 0x40) out += out.empty() ? "maximize" : " maximize";
    return out;
}

using vt::DialogCase;

// Every caption of the window that its control cuts: a label narrower or
// lower than the text it has to show, a check box or radio button narrower
// than its box and text or lower than its text, a button narrower than its
// text. Controls on every page count,
// shown or not; each finding names the control, its text and both widths.
std::vector<std::string> CutCaptions(QWidget* window) {
    std::vector<std::string> cut;
    auto report = [&](QWidget* w, const QString& text, QSize need) {
        if (need.width() <= w->width() && need.height() <= w->height()) return;
        cut.push_back(w->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
                      std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
                      std::to_string(w->width()) + "x" + std::to_string(w->height()));
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isHidden()) continue;   // hidden on purpose (not a page in the background)
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
            if (l->wordWrap()) report(l, l->text(), QSize(0, l->heightForWidth(l->width())));
            else report(l, l->text(), l->sizeHint());
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            if (!b->text().isEmpty()) report(b, b->text(), QSize(b->sizeHint().width(), b->fontMetrics().height()));
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (b->text().isEmpty()) continue;
            QString text = b->text();
            text.remove('&');
            report(b, b->text(), QSize(b->fontMetrics().horizontalAdvance(text), b->fontMetrics().height()));
        }
    }
    return cut;
}

// The centre of a tree node's row, in the tree's viewport.
QPoint NodeCentre(TTreeView* tree, const std::string& text) {
    auto* t = static_cast<QTreeWidget*>(tree->Handle());
    const auto items = t->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    if (items.isEmpty()) return QPoint(-1, -1);
    t->scrollToItem(items.front());
    return t->visualItemRect(items.front()).center();
}

class DialogsScreenshot : public vt::AppTest {};

TEST_F(DialogsScreenshot, EveryControlLiesInsideTheClientArea) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window

    for (const DialogCase& c : vt::EveryDialog()) {
        SCOPED_TRACE(c.caption);
        TForm* form = c.make();
        ASSERT_NE(form, nullptr);
        form->DoCreate();   // as the command's modal showing does
        form->Show();
        QWidget* window = form->Handle()->window();
        const vt::ClientAreaReport report = vt::CheckClientArea(form);
        ASSERT_TRUE(report.settled) << "the window was never framed: Qt " << window->mapToGlobal(QPoint(0, 0)).x()
                                    << "," << window->mapToGlobal(QPoint(0, 0)).y() << " " << window->width() << "x"
                                    << window->height() << ", X " << vt::XWindowGeometry(window).x() << ","
                                    << vt::XWindowGeometry(window).y() << " " << vt::XWindowGeometry(window).width()
                                    << "x" << vt::XWindowGeometry(window).height() << ", frame "
                                    << vt::FrameOf(window).x() << "," << vt::FrameOf(window).y() << " "
                                    << vt::FrameOf(window).width() << "x" << vt::FrameOf(window).height();

        EXPECT_EQ(report.outside, std::vector<std::string>{});
        EXPECT_GT(report.checked, 0);
        EXPECT_EQ(vt::Overlaps(form), std::vector<std::string>{});
        // No control cuts its own caption.
        EXPECT_EQ(CutCaptions(window), std::vector<std::string>{});
        // The window carries an icon for the window manager to show.
        EXPECT_TRUE(HasIcon(window));
        // A dialog to the window manager, which offers no minimize or maximize.
        EXPECT_NE(XProperty(window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
        EXPECT_EQ(MinimizeMaximizeDecorations(window), "");
        // Its size is fixed: the window manager offers no maximize.
        const std::string actions = XProperty(window, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
        form->BringToFront();   // in the picture over the script window opened last
        vt::WaitUntil([&] { return window->isActiveWindow(); });
        vt::Shoot(std::string("dialog-") + c.caption);
        form->Hide();
    }
}

// Escape and Enter pressed in each dialog shown modally, as its command shows
// it: Escape answers as the dialog's Cancel or Close button does (a dialog
// with one button only: as its title-bar close button), Enter in a one-line
// field as the dialog's confirming button does (in a dialog whose buttons act
// on the field beside them: as that button), Enter in a multi-line field
// starts a new line.
TEST_F(DialogsScreenshot, EscapeAndEnterAnswerAsTheButtonsWould) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window
    struct KeyCase {
        const char* caption;
        const char* typed;   // typed into the focused control first
        const char* key;
        int result;   // the modal result the key gives (mrNone: the dialog stays open)
        const char* made = "";   // what the key made in the code library (a file or folder)
        const char* into = "";   // the control clicked before typing ("": the one focused on showing)
    };
    const KeyCase cases[] = {
        {"MySQL Properties", "", "Escape", mrCancel},
        {"MySQL Properties", "", "Return", mrOk},
        {"ODBC MS Access", "", "Escape", mrCancel},
        {"ODBC MS Access", "", "Return", mrOk},
        {"Require Module", "", "Escape", mrCancel},
        {"Require Module", "CGI", "Return", mrOk},
        {"New Procedure", "", "Escape", mrCancel},
        {"New Procedure", "parse", "Return", mrOk},
        {"Perl Printer", "", "Escape", mrCancel},
        {"Perl Printer", "", "Return", mrOk},
        {"Find Text", "", "Escape", mrCancel},
        {"Find Text", "print", "Return", mrOk},
        {"Replace Text", "", "Escape", mrCancel},
        {"Replace Text", "print", "Return", mrOk},
        {"Go to Line Number", "", "Escape", mrCancel},
        {"Go to Line Number", "1", "Return", mrOk},
        {"Properties", "", "Escape", mrCancel},
        {"Properties", "", "Return", mrOk},
        {"Add Code Template", "", "Escape", mrCancel},
        {"Add Code Template", "tpl", "Return", mrOk},
        {"Environment Variables", "", "Escape", mrCancel},
        {"Environment Variables", "X", "Return", mrOk},
        {"Edit Drop-Down Menu", "", "Escape", mrCancel},
        {"Edit Drop-Down Menu", "", "Return", mrOk},
        {"Edit Choices", "", "Escape", mrCancel},
        {"Edit Choices", "a", "Return", mrNone},   // a new line in its list of lines
        {"Tip", "", "Escape", mrCancel},
        // "OK" closes the box without a result of its own; Escape closes it
        // as its title-bar close button does.
        {"About Vostrane", "", "Return", mrCancel},
        {"About Vostrane", "", "Escape", mrCancel},
        {"Add to Code Library", "", "Escape", mrCancel},   // its "Exit" closes with Cancel
        {"Add to Code Library", "Snip", "Return", mrNone, "Snip.txt"},   // "Add", and the dialog stays
        {"Edit Code Library", "Parts", "Return", mrNone, "Parts", "Edit1"},   // "New Folder" beside the name field
    };
    const std::vector<DialogCase> dialogs = vt::EveryDialog();
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(std::string(k.caption) + ", " + k.key);
        const auto made = std::find_if(dialogs.begin(), dialogs.end(),
                                       [&](const DialogCase& d) { return std::string(d.caption) == k.caption; });
        ASSERT_NE(made, dialogs.end());
        TForm* form = made->make();
        form->DoCreate();
        bool answered = false;
        int result = -1;
        QueueAnswer(k.caption, [&](const Platform::ModalRequest& req) {
            EXPECT_EQ(req.form, form);
            form->Show();
            QWidget* window = form->Handle()->window();
            EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }));
            form->BringToFront();
            EXPECT_TRUE(vt::WaitUntil([&] { return window->isActiveWindow(); }));
            if (*k.into) {
                auto* field = dynamic_cast<TControl*>(form->FindComponent(k.into));
                EXPECT_NE(field, nullptr) << k.into;
                if (field) vt::ClickAt(field->Handle(), field->Handle()->rect().center());
            }
            if (*k.typed) vt::Xdo(std::string("type --delay 20 '") + k.typed + "'");
            vt::Keys(k.key);
            if (*k.made) {
                EXPECT_TRUE(vt::WaitUntil(
                    [&] {
                        const std::string path = CodeLibraryRoot() + "/" + k.made;
                        return FileExists(path) || DirectoryExists(path);
                    },
                    5000))
                    << k.made << " was not made";
                EXPECT_TRUE(window->isVisible());
            } else if (k.result == mrNone) {
                vt::Keys("shift");   // a key more: the first has surely been handled
                EXPECT_TRUE(window->isVisible());
            } else {
                EXPECT_TRUE(vt::WaitUntil([&] { return form->ModalResult() != mrNone; }));
            }
            result = form->ModalResult();
            answered = true;
            return Platform::ModalAnswer{};
        });
        form->ShowModal();
        EXPECT_TRUE(answered);
        EXPECT_EQ(result, k.result);
        // The dialog goes as after its modal showing (one that frees itself is
        // already on its way).
        if (form->Visible()) form->Hide();
        EXPECT_TRUE(vt::RunPostedEvents());
    }
}

// The text a user can type into, of a line field, a memo or an editor pane
// ("" for any other control); `editable` tells whether it takes typing now.
QString TypedText(QWidget* w, bool* editable) {
    *editable = w->isVisible() && w->isEnabled();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        *editable = *editable && !e->isReadOnly();
        return e->text();
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        *editable = *editable && !e->isReadOnly();
        return e->toPlainText();
    }
    if (auto* e = qobject_cast<QTextEdit*>(w)) {
        *editable = *editable && !e->isReadOnly();
        return e->toPlainText();
    }
    if (auto* e = qobject_cast<QsciScintilla*>(w)) {
        *editable = *editable && !e->isReadOnly();
        return e->text();
    }
    *editable = false;
    return QString();
}

// What typing put into a text: the part of `after` that replaced a part of
// `before` (they share all before and after it).
std::pair<QString, QString> Change(const QString& before, const QString& after) {
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {before.mid(head, before.size() - head - tail), after.mid(head, after.size() - head - tail)};
}

// Alt+D and Alt+H pressed in every field of every dialog, on each of its
// pages, then "7q" typed: the field gets the "7q" (or what of it the field
// accepts) and nothing of the Alt keys.
TEST_F(DialogsScreenshot, AltWithALetterTypesNothingIntoAnyField) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window
    for (const DialogCase& c : vt::EveryDialog()) {
        SCOPED_TRACE(c.caption);
        TForm* form = c.make();
        form->DoCreate();
        int fields = 0;
        QueueAnswer(c.caption, [&](const Platform::ModalRequest&) {
            form->Show();
            QWidget* window = form->Handle()->window();
            EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }));
            form->BringToFront();
            EXPECT_TRUE(vt::WaitUntil([&] { return window->isActiveWindow(); }));
            // Each page of each page control, opened with a click on its tab.
            std::vector<std::pair<QTabBar*, int>> pages{{nullptr, 0}};
            for (auto* tabs : window->findChildren<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i) pages.emplace_back(tabs->tabBar(), i);
            std::set<QWidget*> done;
            for (const auto& [bar, index] : pages) {
                if (bar) {
                    if (!bar->isVisible()) continue;
                    vt::ClickAt(bar, bar->tabRect(index).center());
                    EXPECT_TRUE(vt::WaitUntil([&, bar = bar, index = index] { return bar->currentIndex() == index; }));
                }
                for (QWidget* field : window->findChildren<QWidget*>()) {
                    bool editable = false;
                    const QString before = TypedText(field, &editable);
                    if (!editable || done.count(field)) continue;
                    done.insert(field);
                    ++fields;
                    SCOPED_TRACE(field->metaObject()->className() + (" " + field->objectName().toStdString()));
                    QWidget* target = qobject_cast<QAbstractScrollArea*>(field)
                                          ? static_cast<QAbstractScrollArea*>(field)->viewport()
                                          : field;
                    vt::ClickAt(target, target->rect().center());
                    vt::Keys("alt+d alt+h");
                    vt::Xdo("type --delay 20 7q");
                    bool ignored = false;
                    EXPECT_TRUE(vt::WaitUntil([&] { return TypedText(field, &ignored) != before; }))
                        << "the field took no typing";
                    const auto [removed, typed] = Change(before, TypedText(field, &ignored));
                    EXPECT_TRUE(removed.isEmpty()) << removed.toStdString();
                    EXPECT_TRUE(typed == "7q" || typed == "7" || typed == "q") << typed.toStdString();
                }
            }
            vt::Shoot(std::string("alt-keys-") + c.caption);
            return Platform::ModalAnswer{};
        });
        form->ShowModal();
        if (form->Visible()) form->Hide();
        std::printf("%s: %d fields\n", c.caption, fields);
        EXPECT_TRUE(vt::RunPostedEvents());
    }
}

}   // namespace

namespace {

// The Edit Code Library dialog as a user opens it from the side window and
// looks at snippets: each snippet chosen with a click in the tree (its folder
// opened from the keyboard) is shown, short or long, with the editor focused
// and at its end. (What the dialog costs while nothing happens is measured by
// bench_idle_cpu.)
TEST_F(DialogsScreenshot, EditCodeLibraryShowsEachSnippetChosenInTheTree) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    std::string listing;
    for (int i = 1; i <= 3000; ++i) listing += "print \"row " + std::to_string(i) + " of a long snippet\\n\";\r\n";
    vt::WriteFile(CodeLibraryRoot() + "/Text/Long listing.txt", listing);
    QWidget* side = MF_Sub->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }));
    vt::ClickAt(MF_Sub->ToolButton3->Handle(), MF_Sub->ToolButton3->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->ToolButton3->Down(); }));

    int shown = 0;
    QueueAnswer("Edit Code Library", [&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer answer;
        answer.result = mrCancel;
        auto* d = dynamic_cast<TMF_EditCodeLibrary*>(req.form);
        EXPECT_NE(d, nullptr) << req.caption;
        if (!d) return answer;
        d->Show();
        QWidget* window = d->Handle()->window();
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }));
        QWidget* tree = static_cast<QAbstractScrollArea*>(d->TreeView1->Handle())->viewport();
        // Each snippet chosen with a click in the tree, its folder opened
        // from the keyboard.
        for (const auto& [folder, snippet] : {std::pair<std::string, std::string>{"Text", "Long listing"},
                                              std::pair<std::string, std::string>{"Files", "Read file"}}) {
            vt::ClickAt(tree, NodeCentre(d->TreeView1, folder));
            vt::Keys("Right");
            const QPoint at = NodeCentre(d->TreeView1, snippet);
            EXPECT_GE(at.y(), 0) << snippet;
            vt::ClickAt(tree, at);
            EXPECT_TRUE(vt::WaitUntil([&] { return ExtractFileName(d->SnippetFile) == snippet + ".txt"; })) << snippet;
            vt::Shoot("edit-code-library-" + snippet);
            // Into the editor, then to the snippet's end.
            QWidget* editor = static_cast<QAbstractScrollArea*>(d->DCMemo1->Handle())->viewport();
            vt::ClickAt(editor, editor->rect().center());
            vt::Keys("ctrl+End");
            EXPECT_TRUE(vt::WaitUntil([&] { return d->DCMemo1->Focused(); })) << snippet;
        }
        ++shown;
        d->Hide();
        return answer;
    });
    vt::ClickAt(MF_Sub->ToolButton20->Handle(), MF_Sub->ToolButton20->Handle()->rect().center());
    EXPECT_TRUE(vt::WaitUntil([&] { return shown == 1; }, 60000));
}

// The Environment Variables dialog says in words why "OK" is off, whole and
// inside its frame, however long the name typed; the user mends the name,
// and Enter takes the dialog: the variable is set.
TEST_F(DialogsScreenshot, EnvironmentVariablesShowTheirWholeReason) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    bool answered = false;
    QueueAnswer("Environment Variables", [&](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_EnvVar*>(req.form);
        EXPECT_NE(d, nullptr);
        if (!d) return Platform::ModalAnswer{};
        d->Show();
        QWidget* window = d->Handle()->window();
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }));
        d->BringToFront();
        EXPECT_TRUE(vt::WaitUntil([&] { return window->isActiveWindow(); }));
        auto* reason = static_cast<QLabel*>(d->Label3->Handle());
        QWidget* box = d->GroupBox1->Handle();
        // The reason's text lies inside the label, and the label inside the box.
        auto shownWhole = [&]() -> testing::AssertionResult {
            const QRect need = reason->fontMetrics().boundingRect(QRect(0, 0, reason->width(), 1000), Qt::TextWordWrap,
                                                                  reason->text());
            const QRect at(reason->mapTo(box, QPoint(0, 0)), reason->size());
            // Inside the box's frame line.
            const QRect inside = box->rect().adjusted(2, 2, -2, -2);
            if (need.width() <= reason->width() && need.height() <= reason->height() && inside.contains(at))
                return testing::AssertionSuccess();
            return testing::AssertionFailure()
                   << "needs " << need.width() << "x" << need.height() << ", the label " << at.x() << "," << at.y()
                   << " " << at.width() << "x" << at.height() << " in a box " << box->width() << "x" << box->height();
        };
        QWidget* name = d->Edit9->Handle();
        // A click into row 9's name (the pointer leaves first: xdotool waits
        // long for a move to where the pointer already is).
        auto clickName = [&] {
            vt::Xdo("mousemove 0 0");
            vt::ClickAt(name, name->rect().center());
        };
        // Typed key by key, as xdotool names the keys.
        auto typeKeys = [](const std::string& text) {
            std::string keys;
            for (char ch : text) {
                if (ch == '_') keys += " underscore";
                else if (ch >= 'A' && ch <= 'Z') keys += std::string(" shift+") + static_cast<char>(ch - 'A' + 'a');
                else keys += std::string(" ") + ch;
            }
            vt::Xdo("key --delay 10" + keys);
        };
        struct Case {
            const char* what;
            const char* typed;   // typed over row 9's name
            const char* says;
        };
        const Case cases[] = {
            {"small letters", "my_variable", "a name may hold only the capitals A to Z and \"_\"."},
            {"a long name", "MY_VARIABLE_OF_A_VERY_LONG_NAME_INDEED_x", "a name may hold only the capitals A to Z"},
            {"a reserved name", "SERVER_SOFTWARE", "is reserved for the system"},
            {"a name twice", "REMOTE_ADDR_OF_THE_MACHINE_THAT_ASKS", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            clickName();
            vt::Keys("ctrl+a");
            typeKeys(c.typed);
            EXPECT_TRUE(vt::WaitUntil([&] { return d->Edit9->Text() == c.typed; })) << d->Edit9->Text();
            EXPECT_NE(d->Label3->Caption().find(c.says), std::string::npos) << d->Label3->Caption();
            EXPECT_TRUE(shownWhole()) << d->Label3->Caption();
        }
        // Row 8's name taken for row 9 too: named twice, the long name shortened.
        d->Edit8->SetText("REMOTE_ADDR_OF_THE_MACHINE_THAT_ASKS");
        EXPECT_NE(d->Label3->Caption().find("named twice"), std::string::npos) << d->Label3->Caption();
        EXPECT_TRUE(shownWhole()) << d->Label3->Caption();
        EXPECT_TRUE(CutCaptions(window).empty()) << CutCaptions(window)[0];
        vt::Shoot("vostrane-envvar-reason", window->frameGeometry());
        d->Edit8->SetText("SERVER_PROTOCOL");
        // Mended: no reason, "OK" on, Enter takes the dialog.
        clickName();
        vt::Keys("ctrl+a");
        typeKeys("VOSTRANE_MENDED");
        EXPECT_TRUE(vt::WaitUntil([&] { return d->Button1->Enabled(); }));
        EXPECT_EQ(d->Label3->Caption(), "");
        vt::Keys("Return");
        EXPECT_TRUE(vt::WaitUntil([&] { return d->ModalResult() == mrOk; }));
        answered = true;
        Platform::ModalAnswer a;
        a.result = d->ModalResult();
        return a;
    });
    MF_Start->Environmentvariables1->Click();
    EXPECT_TRUE(answered);
    // Taken for the scripts' environment: row 9's name with its value.
    EXPECT_EQ(MF_Start->EnvVarNames[8], "VOSTRANE_MENDED");
    EXPECT_EQ(MF_Start->EnvVarValues[8], "80");
    EXPECT_TRUE(ErrorCodes().empty());
}

// "Open scripts" under View: a script with a long path shows in a narrow
// entry, shortened in the middle (its file name whole), and a click on it
// brings that script's window to the front.
TEST_F(DialogsScreenshot, OpenScriptsShowLongPathsShortened) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    std::string deep = Root();
    for (int i = 0; i < 8; ++i) deep += "/a-rather-long-folder-name-" + std::to_string(i);
    vt::Run("mkdir -p '" + deep + "'");
    const std::string path = deep + "/far_away.pl";
    vt::WriteFile(path, "print 1;\n");
    OpenScriptFile(2, path);
    ASSERT_NE(CurrentSlot(), kNoSlot);
    TMF_CodSlot* far = ScriptWindow(CurrentSlot());
    ASSERT_EQ(MF_Start->RunListItems[0]->Caption(), path);
    MF_Start->New1Click(nullptr);   // another window in front
    ASSERT_TRUE(vt::WaitUntil([&] { return CurrentSlot() != far->Slot; }));
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Start->Handle()); }));
    // View, then "Open scripts", with the user's clicks.
    MF_Start->BringToFront();
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    auto* menuBar = MF_Start->Handle()->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    QAction* view = nullptr;
    for (QAction* a : menuBar->actions())
        if (a->text().remove('&') == "View") view = a;
    ASSERT_NE(view, nullptr);
    vt::ClickAt(menuBar, menuBar->actionGeometry(view).center());
    QMenu* viewMenu = view->menu();
    ASSERT_TRUE(vt::WaitUntil([&] { return viewMenu->isVisible(); }));
    QAction* open = MF_Start->OpenScript1->Action();
    vt::ClickAt(viewMenu, viewMenu->actionGeometry(open).center());
    QMenu* scripts = MF_Start->OpenScript1->SubMenu();
    ASSERT_TRUE(vt::WaitUntil([&] { return scripts->isVisible(); }));
    vt::Shoot("vostrane-open-scripts-menu");
    QAction* entry = nullptr;
    for (QAction* a : scripts->actions())
        if (a->isVisible() && a->text().endsWith("far_away.pl")) entry = a;
    ASSERT_NE(entry, nullptr);
    // The beginning and the end of the path, its middle left out.
    const std::string shown = entry->text().toStdString();
    EXPECT_LT(shown.size(), path.size()) << shown;
    EXPECT_EQ(shown.substr(0, 6), path.substr(0, 6)) << shown;
    EXPECT_LE(scripts->width(), 520);
    const QRect screen = QApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(scripts->geometry())) << "the submenu leaves the screen";
    vt::ClickAt(scripts, scripts->actionGeometry(entry).center());
    EXPECT_TRUE(vt::WaitUntil([&] { return CurrentSlot() == far->Slot && far->Handle()->isActiveWindow(); }));
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), path);
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
