// Every dialog of the program on a real display with a window manager: each
// control lies inside the window's client area as the window manager framed
// it, no control overlaps another on any page, every window carries the
// program's icon and is a dialog to the window manager, and Escape and Enter
// answer as the dialog's buttons would.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QRect>
#include <QTreeWidget>
#include <QWidget>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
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
        vt::WaitUntil([&] { return window->isActiveWindow(); }, 5000);
        vt::Shoot(std::string("dialog-") + c.caption);
        form->Hide();
    }
}

// Escape and Enter pressed in each dialog shown modally, as its command shows
// it: Escape answers as the dialog's Cancel or Close button does (a dialog
// with one button only: as its title-bar close button), Enter as its default
// button does.
TEST_F(DialogsScreenshot, EscapeAndEnterAnswerAsTheButtonsWould) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set (run under scripts/xvfb-test)";
    StartApp();
    MF_Start->New1Click(nullptr);   // Go to Line works on a script window
    struct KeyCase {
        const char* caption;
        const char* typed;   // typed into the focused control first
        const char* key;
        int result;   // the modal result the key gives (mrNone: the dialog stays open)
    };
    const KeyCase cases[] = {
        {"MySQL Properties", "", "Escape", mrCancel},
        {"ODBC MS Access", "", "Escape", mrCancel},
        {"Require Module", "", "Escape", mrCancel},
        {"New Procedure", "", "Escape", mrCancel},
        {"Perl Printer", "", "Escape", mrCancel},
        {"Find Text", "", "Escape", mrCancel},
        {"Find Text", "print", "Return", mrOk},
        {"Replace Text", "", "Escape", mrCancel},
        {"Go to Line Number", "", "Escape", mrCancel},
        {"Properties", "", "Escape", mrCancel},
        {"code template", "", "Escape", mrCancel},
        {"Environment Variables", "", "Escape", mrCancel},
        {"Edit Drop-Down Menu", "", "Escape", mrCancel},
        {"keys and values", "", "Escape", mrCancel},
        {"Tip", "", "Escape", mrCancel},
        // "OK" closes the box without a result of its own; Escape closes it
        // as its title-bar close button does.
        {"About Vostrane", "", "Return", mrCancel},
        {"About Vostrane", "", "Escape", mrCancel},
        {"Add to Code Library", "", "Escape", mrCancel},   // its "Exit" closes with Cancel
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
        QueueAnswer([&](const Platform::ModalRequest& req) {
            EXPECT_EQ(req.form, form);
            form->Show();
            QWidget* window = form->Handle()->window();
            EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }, 15000));
            form->BringToFront();
            EXPECT_TRUE(vt::WaitUntil([&] { return window->isActiveWindow(); }, 5000));
            if (*k.typed) vt::Xdo(std::string("type --delay 20 '") + k.typed + "'");
            vt::Keys(k.key);
            if (k.result == mrNone) {
                vt::Keys("shift");   // a key more: the first has surely been handled
                EXPECT_TRUE(window->isVisible());
            } else {
                EXPECT_TRUE(vt::WaitUntil([&] { return form->ModalResult() != mrNone; }, 5000));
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
        Pump(50);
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
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(side); }, 15000));
    vt::ClickAt(MF_Sub->ToolButton3->Handle(), MF_Sub->ToolButton3->Handle()->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return MF_Sub->ToolButton3->Down(); }, 5000));

    int shown = 0;
    QueueAnswer([&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer answer;
        answer.result = mrCancel;
        auto* d = dynamic_cast<TMF_EditCodeLibrary*>(req.form);
        EXPECT_NE(d, nullptr) << req.caption;
        if (!d) return answer;
        d->Show();
        QWidget* window = d->Handle()->window();
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }, 15000));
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
            EXPECT_TRUE(vt::WaitUntil([&] { return ExtractFileName(d->SnippetFile) == snippet + ".txt"; }, 5000))
                << snippet;
            vt::Shoot("edit-code-library-" + snippet);
            // Into the editor, then to the snippet's end.
            QWidget* editor = static_cast<QAbstractScrollArea*>(d->DCMemo1->Handle())->viewport();
            vt::ClickAt(editor, editor->rect().center());
            vt::Keys("ctrl+End");
            EXPECT_TRUE(vt::WaitUntil([&] { return d->DCMemo1->Focused(); }, 5000)) << snippet;
        }
        ++shown;
        d->Hide();
        return answer;
    });
    vt::ClickAt(MF_Sub->ToolButton20->Handle(), MF_Sub->ToolButton20->Handle()->rect().center());
    EXPECT_TRUE(vt::WaitUntil([&] { return shown == 1; }, 60000));
}

}   // namespace
