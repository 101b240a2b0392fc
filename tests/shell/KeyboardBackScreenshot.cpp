// What the user does next: after a command given at the main bar (from its
// menus with the mouse, or its keys while the bar is the active window) the
// keys typed next land in the current script, also when the command showed a
// box that the user answered on the screen; the Find and Replace boxes open
// with their text selected, so that the text typed replaces it; and the keys
// of the Edit menu pressed at another control act there or not at all, never
// on the script out of sight. Real boxes, real keys and clicks (xdotool) on a
// desktop with a window manager. Runs through scripts/xvfb-test (label
// "screenshot").
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "edit/SearchForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace fs = std::filesystem;

namespace {

// What the user does in one box: keys as xdotool names them, or "type:TEXT"
// for text typed into the box's field.
using BoxKeys = std::vector<std::string>;

void Press(const BoxKeys& keys) {
    for (const std::string& k : keys) {
        if (k.rfind("type:", 0) == 0) vt::Xdo("type --delay 20 '" + k.substr(5) + "'");
        else vt::Keys(k);
    }
}

class KeyboardBackScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
        fs::create_directory(Root() + "/out");
        RunMainLoopOnce();
        StartApp();
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    }

    // A new window holding the text, its editor with the keyboard.
    TMF_CodSlot* Open(const std::string& text) {
        EXPECT_TRUE(NewScriptWindow("t.pl", text));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        EXPECT_TRUE(vt::WaitUntil([w] {
            return w->Handle()->isActiveWindow() && vt::Settled(w->Handle()->window()) && w->DCMemo1->Focused();
        }));
        return w;
    }

    // The user clicks an empty place of the main bar's tool bar: the bar is
    // the active window.
    static void ClickMainBar() {
        QWidget* bar = MF_Start->ToolBar1->Handle();
        ASSERT_TRUE(vt::WaitUntil([bar] { return vt::Settled(bar->window()); }));
        const QPoint at(bar->width() - 12, bar->height() / 2);
        ASSERT_EQ(QApplication::widgetAt(bar->mapToGlobal(at)), bar) << "no empty place on the tool bar";
        vt::ClickAt(bar, at);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    }

    // The menu opened with a click on the main bar's menu bar, then each
    // item of the path clicked (a submenu opens under its item).
    static void ClickMenu(const std::vector<TMenuItem*>& path) {
        QMenuBar* bar = MF_Start->MenuBarHandle();
        ASSERT_TRUE(bar);
        QAction* top = path.front()->Action();
        vt::ClickAt(bar, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        for (size_t i = 1; i < path.size(); ++i) {
            ASSERT_TRUE(vt::WaitUntil([&] { return menu && menu->isVisible(); }, 10000))
                << path[i - 1]->Caption() << " did not open";
            QAction* a = path[i]->Action();
            ASSERT_TRUE(a->isEnabled()) << path[i]->Caption() << " is disabled";
            vt::ClickAt(menu, menu->actionGeometry(a).center());
            menu = a->menu();
        }
    }

    // Runs `give`, the user's way of giving a command; each box it shows is
    // the real one, answered on the screen with the keys of `answers` (one
    // entry per box, in order). When `late` names a window, the desktop
    // activates it once the last box has gone, as a window manager that
    // falls back to a window of its own choice after the program has given
    // the keyboard away. Returns once the last box has closed and the
    // command is done.
    void WithBoxes(const std::vector<BoxKeys>& answers, const std::function<void()>& give, QWidget* late = nullptr) {
        for (size_t i = 0; i < answers.size(); ++i)
            QueueAnswer([](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
        struct Driver {
            size_t next = 0;
            QPointer<QWidget> open;   // the box being answered
            bool lateDone = false;
        };
        auto driver = std::make_shared<Driver>();
        // The driver answers each box from inside the box's own loop, once it
        // is framed, at rest and has the keyboard.
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(50);
        QPointer<QWidget> lateWindow = late;
        QObject::connect(timer.get(), &QTimer::timeout, [driver, answers, lateWindow] {
            if (driver->open && driver->open->isVisible()) return;
            driver->open = nullptr;
            if (driver->next >= answers.size()) {
                if (lateWindow && !driver->lateDone) {
                    driver->lateDone = true;
                    vt::Xdo("windowactivate " + std::to_string(lateWindow->window()->winId()));
                }
                return;
            }
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isActiveWindow() || !vt::Settled(box) || !QApplication::focusWidget()) return;
            driver->open = box;
            Press(answers[driver->next++]);
        });
        timer->start();
        give();
        EXPECT_TRUE(vt::WaitUntil([&] {
            return driver->next == answers.size() && !(driver->open && driver->open->isVisible()) &&
                   !QApplication::activeModalWidget() && (!late || driver->lateDone);
        })) << driver->next
            << " of " << answers.size() << " boxes answered";
        timer->stop();
    }

    // The user types "MM" once a window of the program has the keyboard
    // again; true when it lands in the script as `landed` says.
    static bool TypedInto(TMF_CodSlot* w, const std::function<bool(const std::string&)>& landed) {
        vt::WaitUntil([] { return QApplication::activeWindow() != nullptr; });
        vt::Xdo("type --delay 20 'MM'");
        return vt::WaitUntil([&] { return landed(w->MemoSource1->Text()); });
    }

    static std::string ActiveWindowTitle() {
        QWidget* a = QApplication::activeWindow();
        return a ? a->windowTitle().toStdString() : "(none)";
    }
};

// "MM" at the start of line `line` (0-based) of the text.
std::function<bool(const std::string&)> AtLineStart(int line) {
    return [line](const std::string& text) {
        size_t at = 0;
        for (int i = 0; i < line && at != std::string::npos; ++i) {
            at = text.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        return at != std::string::npos && text.compare(at, 2, "MM") == 0;
    };
}

std::function<bool(const std::string&)> Holds(const std::string& part) {
    return [part](const std::string& text) { return text.find(part) != std::string::npos; };
}

// "MM" right before or right after the word (where a search leaves the caret).
std::function<bool(const std::string&)> Beside(const std::string& word) {
    return [word](const std::string& text) {
        return text.find("MM" + word) != std::string::npos || text.find(word + "MM") != std::string::npos;
    };
}

TEST_F(KeyboardBackScreenshot, KeysTypedAfterAMainBarCommandAndItsBoxLandInTheScript) {
    const std::string text = "one\ntwo {\nthree\nfour\n";
    TMF_CodSlot* w = Open(text);
    const std::string out = Root() + "/out/";
    struct Case {
        const char* name;
        int line, column;   // the caret before the command
        std::function<void()> give;   // at the main bar, which the user has clicked
        std::vector<BoxKeys> boxes;   // the keys that answer each box
        std::function<bool(const std::string&)> landed;
        std::string written;   // a file the command writes ("" for none)
        std::function<QWidget*()> late = [] { return nullptr; };   // activated by the desktop after the box
    };
    const Case cases[] = {
        {"Go to Line from the Search menu",
         2,
         3,
         [] {
             ClickMenu({MF_Start->Search1, MF_Start->GotoLine1});
         },
         {{"type:1", "Return"}},
         AtLineStart(0)},
        {"Go to Line by its key at the main bar",
         0,
         0,
         [] { vt::Keys("ctrl+g"); },
         {{"type:4", "Return"}},
         AtLineStart(3)},
        // The window manager activates the main bar, or the side window, once
        // the program has given the keyboard to the script.
        {"Go to Line from the Search menu, the main bar activated late",
         2,
         3,
         [] {
             ClickMenu({MF_Start->Search1, MF_Start->GotoLine1});
         },
         {{"type:2", "Return"}},
         AtLineStart(1),
         "",
         [] { return MF_Start->Handle(); }},
        {"Save As cancelled, the side window activated late",
         3,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
         },
         {{"Escape"}},
         AtLineStart(3),
         "",
         [] { return MF_Sub->Handle(); }},
        // The text found last stands selected: the word typed replaces it.
        {"Find from the Search menu",
         0,
         0,
         [] {
             ClickMenu({MF_Start->Search1, MF_Start->Find2});
         },
         {{"type:three", "Return"}},
         Beside("three")},
        {"Find by its key at the main bar",
         0,
         0,
         [] { vt::Keys("ctrl+f"); },
         {{"type:four", "Return"}},
         Beside("four")},
        {"Find of a text not in the script, its message closed",
         1,
         0,
         [] { vt::Keys("ctrl+f"); },
         {{"type:nowhere", "Return"}, {"Return"}},
         AtLineStart(1)},
        {"Replace from the Search menu, the occurrence confirmed",
         0,
         0,
         [] {
             ClickMenu({MF_Start->Search1, MF_Start->Replace2});
         },
         {{"type:three", "Tab", "type:THREE", "Return"}, {"Return"}},
         [](const std::string& t) { return Holds("THREE")(t) && Holds("MM")(t); }},
        {"Next Bracket off a brace, its message closed",
         0,
         1,
         [] {
             ClickMenu({MF_Start->Edit1, MF_Start->NextBracket1});
         },
         {{"Return"}},
         Holds("oMMne")},
        {"Next Bracket by its key at the main bar, its message closed",
         2,
         0,
         [] { vt::Keys("ctrl+e"); },
         {{"Return"}},
         AtLineStart(2)},
        {"Save As, the name confirmed",
         3,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
         },
         {{"type:" + out + "saved", "Return"}},
         AtLineStart(3),
         "saved.cgi"},
        {"Save As cancelled",
         1,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
         },
         {{"Escape"}},
         AtLineStart(1)},
        {"Export to HTML, the name confirmed",
         2,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->Export1, MF_Start->HTMLDocument1});
         },
         {{"type:" + out + "page", "Return"}},
         AtLineStart(2),
         "page.html"},
        {"Export to RTF cancelled",
         1,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->Export1, MF_Start->RichTextFormat1});
         },
         {{"Escape"}},
         AtLineStart(1)},
        {"Print cancelled",
         3,
         0,
         [] {
             ClickMenu({MF_Start->File1, MF_Start->Print1});
         },
         {{"Escape"}},
         AtLineStart(3)},
        {"Print by its key at the main bar, cancelled", 0, 0, [] { vt::Keys("ctrl+p"); }, {{"Escape"}}, AtLineStart(0)},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->MemoSource1->SetText(text);
        w->DCMemo1->SetCaret(c.line, c.column);
        ClickMainBar();
        WithBoxes(c.boxes, c.give, c.late());
        const bool typed = TypedInto(w, c.landed);
        EXPECT_TRUE(typed) << "active: " << ActiveWindowTitle() << "\n" << w->MemoSource1->Text();
        if (!typed) vt::Shoot("keyboard-back-lost-" + std::to_string(++shot));
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(out + c.written)) << c.written;
        }
    }
    // Each box the commands showed, and nothing else.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Search string 'nowhere' not found", "Replace this occurence of 'three'?",
                                        "Cannot find the closed brace '}' the current position\r\nof "
                                        "the cursor must be set before the opening brace '{'.",
                                        "Cannot find the closed brace '}' the current position\r\nof "
                                        "the cursor must be set before the opening brace '{'."}));
    EXPECT_EQ(MF_Search->FindText, "three");
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

// Ctrl+A and then another key of the Edit menu, pressed while another
// control has the keyboard, leave the script as it is; the keys of the File
// menu still act from there, and the Edit keys act in the script's editor.
TEST_F(KeyboardBackScreenshot, EditKeysAtAnotherControlLeaveTheScriptAlone) {
    const std::string dir = Root() + "/scripts";
    fs::create_directories(dir + "/lib");
    const std::string text = "my $x = 'a b';\nprint $x;\n";
    TMF_CodSlot* w = Open(text);
    QApplication::clipboard()->setText("before");
    struct Case {
        const char* name;
        std::function<void()> focus;   // the user clicks into the control
    };
    const Case cases[] = {
        {"a folder in the Directory Window",
         [&] {
             QueueAnswer(mrOk, dir);
             MF_Sub->ToolButton4->Click();   // "Browse": the folder chosen
             ShowSideWindowPage(0);
             auto* list = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
             ASSERT_TRUE(vt::WaitUntil(
                 [&] { return vt::Settled(list->window()) && list->model()->rowCount() > 0 && list->isVisible(); }));
             vt::Xdo("mousemove 0 0");
             vt::ClickAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
             ASSERT_TRUE(vt::WaitUntil([&] { return list->hasFocus() && MF_Sub->lstvwVirtualList->Selected() == 0; }));
         }},
        {"the pager pane of the script's own window",
         [&] {
             w->BringToFront();
             QTabBar* pages = static_cast<QTabWidget*>(w->PageControl1->Handle())->tabBar();
             ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow(); }));
             vt::ClickAt(pages, pages->tabRect(2).center());
             ASSERT_TRUE(vt::WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 2; }));
             QWidget* pane = static_cast<QAbstractScrollArea*>(w->SynEdit1->Handle())->viewport();
             ASSERT_TRUE(vt::WaitUntil([&] { return pane->isVisible(); }));
             vt::ClickAt(pane, QPoint(20, 10));
             ASSERT_TRUE(vt::WaitUntil([&] { return w->SynEdit1->Focused(); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus();
        vt::Keys("ctrl+a ctrl+x");
        vt::Keys("ctrl+a ctrl+alt+e ctrl+alt+u ctrl+t ctrl+shift+3");
        // The next key the user presses: Ctrl+N of the File menu opens a new window.
        const int before = CurrentSlot();
        vt::Keys("ctrl+n");
        ASSERT_TRUE(vt::WaitUntil([&] { return CurrentSlot() != before; })) << "Ctrl+N did nothing";
        EXPECT_EQ(w->MemoSource1->RawText(), text);
        EXPECT_EQ(w->MemoSource1->BookmarkLine(3), -1);
        EXPECT_NE(QApplication::clipboard()->text().toStdString(), text);
        TMF_CodSlot* added = ScriptWindow(CurrentSlot());
        added->ScriptModified = false;
        added->Close();
        ASSERT_TRUE(vt::WaitUntil([&] { return CurrentSlot() == w->Slot || CurrentSlot() == kNoSlot; }));
    }
    // In the script's editor the same keys act on the script.
    w->BringToFront();
    w->PageControl1->SetActivePageIndex(1);
    QWidget* editor = static_cast<QAbstractScrollArea*>(w->DCMemo1->Handle())->viewport();
    ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow() && editor->isVisible(); }));
    vt::ClickAt(editor, QPoint(40, 5));
    ASSERT_TRUE(vt::WaitUntil([&] { return w->DCMemo1->Focused() && CurrentSlot() == w->Slot; }));
    vt::Keys("ctrl+a ctrl+x");
    EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->RawText().empty(); })) << w->MemoSource1->Text();
    EXPECT_TRUE(vt::WaitUntil([&] { return QApplication::clipboard()->text().toStdString() == text; }));
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

}   // namespace
