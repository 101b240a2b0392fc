// What the user does next: after a command given at the main bar (from its
// menus with the mouse, or its keys while the bar is the active window) the
// keys typed next land in the current script, also when the command showed a
// box that the user answered on the screen; every item of the menus that
// opens a window gives the keyboard back to the script however the window
// is closed; the Find and Replace boxes open with their text selected, so
// that the text typed replaces it; and the keys of the Edit menu pressed at
// another control act there or not at all, never on the script out of
// sight. Real boxes, real keys and clicks (xdotool) on a desktop with a
// window manager. Runs through scripts/xvfb-test (label "screenshot"); each
// case is a test of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "edit/SearchForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Shell.h"
#include "mainbar/SlotState.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/EveryDialog.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace fs = std::filesystem;

namespace {

// Sees every event of the program before its receiver does (and leaves it to
// the receiver).
class InputFilter : public QObject {
public:
    explicit InputFilter(std::function<void(QObject*, QEvent*)> see) : see_(std::move(see)) {}
    bool eventFilter(QObject* target, QEvent* e) override {
        see_(target, e);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> see_;
};

// What the user does in one box: keys as xdotool names them, or "type:TEXT"
// for text typed into the box's field ("@out/" in it names the test's output
// folder).
using BoxKeys = std::vector<std::string>;

// A box the command shows, named as the box is (its caption, or a part of
// its text), and the keys that answer it.
struct Box {
    std::string name;
    BoxKeys keys;
};

void Press(const BoxKeys& keys, const std::string& out) {
    for (std::string k : keys) {
        if (k.rfind("type:", 0) != 0) {
            vt::Keys(k);
            continue;
        }
        k = k.substr(5);
        if (const size_t at = k.find("@out/"); at != std::string::npos) k.replace(at, 5, out);
        vt::Xdo("type --delay 20 '" + k + "'");
    }
}

// The user clicks an empty place of the main bar's tool bar: the bar is the
// active window.
void ClickMainBar() {
    QWidget* bar = MF_Start->ToolBar1->Handle();
    ASSERT_TRUE(vt::WaitUntil([bar] { return vt::Settled(bar->window()); }));
    const QPoint at(bar->width() - 12, bar->height() / 2);
    ASSERT_EQ(QApplication::widgetAt(bar->mapToGlobal(at)), bar) << "no empty place on the tool bar";
    vt::ClickAt(bar, at);
    ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
}

// Each item of the path clicked in its menu, which is open (a submenu opens
// under its item).
void ClickThrough(QMenu* menu, const std::vector<TMenuItem*>& path, size_t from) {
    for (size_t i = from; i < path.size(); ++i) {
        ASSERT_TRUE(vt::WaitUntil([&] { return menu && menu->isVisible(); }))
            << path[i - 1]->Caption() << " did not open";
        QAction* a = path[i]->Action();
        ASSERT_TRUE(a->isEnabled()) << path[i]->Caption() << " is disabled";
        vt::ClickAt(menu, menu->actionGeometry(a).center());
        menu = a->menu();
    }
}

// The menu opened with a click on the main bar's menu bar, then each item of
// the path clicked.
void ClickMenu(const std::vector<TMenuItem*>& path) {
    QMenuBar* bar = MF_Start->MenuBarHandle();
    ASSERT_TRUE(bar);
    QAction* top = path.front()->Action();
    vt::ClickAt(bar, bar->actionGeometry(top).center());
    ClickThrough(top->menu(), path, 1);
}

class KeyboardBackScreenshot : public vt::ScreenAppTest {
protected:
    void SetUp() override {
        vt::ScreenAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directory(Root() + "/out");
    }

    // Runs `give`, the user's way of giving a command; each box it shows is
    // the real one, answered on the screen with the keys of `answers` (one
    // entry per box, in order, each for the box it names). When `late` names
    // a window, the desktop activates it once the last box has gone, as a
    // window manager that falls back to a window of its own choice after the
    // program has given the keyboard away. Returns once the last box has
    // closed and the command is done.
    void WithBoxes(const std::vector<Box>& answers, const std::function<void()>& give, QWidget* late = nullptr) {
        for (const Box& b : answers)
            QueueAnswer(b.name, [](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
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
        const std::string out = Root() + "/out/";
        QObject::connect(timer.get(), &QTimer::timeout, [driver, answers, lateWindow, out] {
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
            Press(answers[driver->next++].keys, out);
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

    // Every box and dialog from now on is the real one, on the screen.
    void AnswerOnScreen() {
        AnswerFromNowOn([](const Platform::ModalRequest& req) { return Platform::ShowRealModal(req); });
    }

    static std::string ActiveWindowTitle() {
        QWidget* a = QApplication::activeWindow();
        return a ? a->windowTitle().toStdString() : "(none)";
    }
};

// A case's name as a test's name: its letters and digits.
std::string TestName(const std::string& name) {
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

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

const std::string kBracketMessage =
    "Cannot find the closed brace '}' the current position\r\nof the cursor must be set before the opening brace '{'.";

// A command given at the main bar, which the user has clicked, and the boxes
// it shows, answered on the screen.
struct BoxCase {
    const char* name;
    int line, column;   // the caret before the command
    std::function<void()> give;
    std::vector<Box> boxes;   // each box, and the keys that answer it
    std::function<bool(const std::string&)> landed;
    std::vector<std::string> texts;   // the message boxes the command shows
    std::string written;   // a file the command writes in the output folder ("" for none)
    std::string findText;   // the text searched for afterwards ("" for no search)
    std::function<QWidget*()> late = [] { return nullptr; };   // activated by the desktop after the box
};

const BoxCase kBoxCases[] = {
    {"Go to Line from the Search menu",
     2,
     3,
     [] {
         ClickMenu({MF_Start->Search1, MF_Start->GotoLine1});
     },
     {{"Go to Line Number", {"type:1", "Return"}}},
     AtLineStart(0)},
    {"Go to Line by its key at the main bar",
     0,
     0,
     [] { vt::Keys("ctrl+g"); },
     {{"Go to Line Number", {"type:4", "Return"}}},
     AtLineStart(3)},
    // The window manager activates the main bar, or the side window, once
    // the program has given the keyboard to the script.
    {"Go to Line from the Search menu, the main bar activated late",
     2,
     3,
     [] {
         ClickMenu({MF_Start->Search1, MF_Start->GotoLine1});
     },
     {{"Go to Line Number", {"type:2", "Return"}}},
     AtLineStart(1),
     {},
     "",
     "",
     [] { return MF_Start->Handle(); }},
    {"Save As cancelled, the side window activated late",
     3,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
     },
     {{"Save As", {"Escape"}}},
     AtLineStart(3),
     {},
     "",
     "",
     [] { return MF_Sub->Handle(); }},
    // The text found last stands selected: the word typed replaces it.
    {"Find from the Search menu",
     0,
     0,
     [] {
         ClickMenu({MF_Start->Search1, MF_Start->Find2});
     },
     {{"Find Text", {"type:three", "Return"}}},
     Beside("three"),
     {},
     "",
     "three"},
    {"Find by its key at the main bar",
     0,
     0,
     [] { vt::Keys("ctrl+f"); },
     {{"Find Text", {"type:four", "Return"}}},
     Beside("four"),
     {},
     "",
     "four"},
    {"Find of a text not in the script, its message closed",
     1,
     0,
     [] { vt::Keys("ctrl+f"); },
     {{"Find Text", {"type:nowhere", "Return"}}, {"Search string 'nowhere' not found", {"Return"}}},
     AtLineStart(1),
     {"Search string 'nowhere' not found"},
     "",
     "nowhere"},
    {"Replace from the Search menu, the occurrence confirmed",
     0,
     0,
     [] {
         ClickMenu({MF_Start->Search1, MF_Start->Replace2});
     },
     {{"Replace Text", {"type:three", "Tab", "type:THREE", "Return"}},
      {"Replace this occurence of 'three'?", {"Return"}}},
     [](const std::string& t) { return Holds("THREE")(t) && Holds("MM")(t); },
     {"Replace this occurence of 'three'?"},
     "",
     "three"},
    {"Next Bracket off a brace, its message closed",
     0,
     1,
     [] {
         ClickMenu({MF_Start->Edit1, MF_Start->NextBracket1});
     },
     {{kBracketMessage, {"Return"}}},
     Holds("oMMne"),
     {kBracketMessage}},
    {"Next Bracket by its key at the main bar, its message closed",
     2,
     0,
     [] { vt::Keys("ctrl+e"); },
     {{kBracketMessage, {"Return"}}},
     AtLineStart(2),
     {kBracketMessage}},
    {"Save As, the name confirmed",
     3,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
     },
     {{"Save As", {"type:@out/saved", "Return"}}},
     AtLineStart(3),
     {},
     "saved.cgi"},
    {"Save As cancelled",
     1,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->SaveAs1});
     },
     {{"Save As", {"Escape"}}},
     AtLineStart(1)},
    {"Export to HTML, the name confirmed",
     2,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->Export1, MF_Start->HTMLDocument1});
     },
     {{"Save As", {"type:@out/page", "Return"}}},
     AtLineStart(2),
     {},
     "page.html"},
    {"Export to RTF cancelled",
     1,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->Export1, MF_Start->RichTextFormat1});
     },
     {{"Save As", {"Escape"}}},
     AtLineStart(1)},
    {"Print cancelled",
     3,
     0,
     [] {
         ClickMenu({MF_Start->File1, MF_Start->Print1});
     },
     {{"Print", {"Escape"}}},
     AtLineStart(3)},
    {"Print by its key at the main bar, cancelled",
     0,
     0,
     [] { vt::Keys("ctrl+p"); },
     {{"Print", {"Escape"}}},
     AtLineStart(0)},
};

class KeysAfterABox : public KeyboardBackScreenshot, public ::testing::WithParamInterface<size_t> {};

TEST_P(KeysAfterABox, LandInTheScript) {
    const BoxCase& c = kBoxCases[GetParam()];
    const std::string text = "one\ntwo {\nthree\nfour\n";
    TMF_CodSlot* w = OpenWithKeyboard(text);
    w->DCMemo1->SetCaret(c.line, c.column);
    ClickMainBar();
    WithBoxes(c.boxes, c.give, c.late());
    const bool typed = TypedInto(w, c.landed);
    EXPECT_TRUE(typed) << "active: " << ActiveWindowTitle() << "\n" << w->MemoSource1->Text();
    if (!typed) vt::Shoot("keyboard-back-lost");
    if (!c.written.empty()) {
        EXPECT_TRUE(fs::exists(Root() + "/out/" + c.written)) << c.written;
    }
    // Each box the command showed, and nothing else.
    EXPECT_EQ(BoxTexts(), c.texts);
    if (!c.findText.empty()) {
        EXPECT_EQ(MF_Search->FindText, c.findText);
    }
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

INSTANTIATE_TEST_SUITE_P(Case, KeysAfterABox, ::testing::Range<size_t>(0, std::size(kBoxCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(kBoxCases[info.param].name);
                         });

// ---- Every item of the menus that opens a window ----

// The menus walked: the main bar's menus by their names, and the script
// editor's pop-up menu. Each is a test of its own.
const std::string kMenus[] = {"File1",     "Edit1", "Search1", "View1",     "Run1",
                              "Database1", "Perl1", "Help1",   "PopupMenu3"};

// The items under `item` that the user can reach (visible and enabled) and
// whose captions end in "...": the menus' mark of a command that asks in a
// window before it acts. Each comes as its path from the top.
void WalkDialogItems(TMenuItem* item, std::vector<TMenuItem*> path, std::vector<std::vector<TMenuItem*>>& out) {
    path.push_back(item);
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (!c->Visible() || !c->Enabled() || c->IsLine()) continue;
        if (c->Count() > 0) {
            WalkDialogItems(c, path, out);
            continue;
        }
        const std::string caption = c->Caption();
        if (caption.size() > 3 && caption.compare(caption.size() - 3, 3, "...") == 0) {
            std::vector<TMenuItem*> p = path;
            p.push_back(c);
            out.push_back(p);
        }
    }
}

// A shortcut as xdotool names its keys ("Ctrl+F11" is "ctrl+F11", "Alt+O" is "alt+o").
std::string XdoKeys(const std::string& shortCut) {
    std::string out, part;
    auto add = [&](std::string k, bool last) {
        if (!last || k.size() == 1)
            for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out += (out.empty() ? "" : "+") + k;
    };
    for (char ch : shortCut) {
        if (ch == '+' && !part.empty()) {
            add(part, false);
            part.clear();
        } else {
            part += ch;
        }
    }
    add(part, true);
    return out;
}

// The close button of the window's title bar, clicked where the window
// manager draws it: the last button at the right end of the title bar.
void ClickCloseButton(QWidget* window) {
    const QRect frame = vt::FrameOf(window);
    const QRect inside = vt::XWindowGeometry(window);
    const int title = inside.top() - frame.top();
    const int x = frame.right() - title / 2 - 1, y = frame.top() + title / 2;
    vt::Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// The ways a window is closed.
enum class Way { Ok, Cancel, Escape, CloseButton };

const char* WayName(Way way) {
    switch (way) {
        case Way::Ok:
            return "its OK button";
        case Way::Cancel:
            return "its Cancel button";
        case Way::Escape:
            return "Escape";
        default:
            return "its close button";
    }
}

class DialogsGiveTheKeyboardBack : public KeyboardBackScreenshot, public ::testing::WithParamInterface<std::string> {
protected:
    // The test's script as it was, the only window, current, the caret on
    // its second line; another window a command made is closed.
    void Reset(TMF_CodSlot* w, const std::string& text) {
        for (int k = 0; k < kSlotCount; ++k) {
            if (k == w->Slot || !ScriptSlots[k].InUse || !ScriptWindow(k)) continue;
            ScriptWindow(k)->ScriptModified = false;
            ScriptWindow(k)->Close();
            ASSERT_TRUE(vt::WaitUntil([k] { return !ScriptSlots[k].InUse; }));
        }
        w->BringToFront();
        ASSERT_TRUE(vt::WaitUntil([w] { return CurrentSlot() == w->Slot; }));
        w->PageControl1->SetActivePageIndex(1);
        w->MemoSource1->SetText(text);
        w->DCMemo1->SetCaret(1, 0);
        w->ScriptModified = false;
    }

    struct Round {
        int windows = 0;   // boxes and dialogs shown
        bool retried = false;   // the first one stayed open after it was closed the round's way
        bool missing = false;   // it has no button for the round's way (closed by Escape)
    };

    // Runs `give`, which gives the command; the first window it shows is
    // closed `way`, any later one by Escape. Returns once the command is done
    // (`done` has become true) and no window is left.
    Round Run(const std::function<void()>& give, Way way, const std::shared_ptr<bool>& done) {
        auto round = std::make_shared<Round>();
        // The window being closed and whether the program has received the
        // closing input yet (the click, the key, the window manager's close):
        // a window still there once it has, and the event loop has turned
        // twice since, did not close. However long the input takes to come
        // on a loaded machine, it is no fault.
        struct Seen {
            QPointer<QWidget> last;
            bool received = false;
            int turnsSince = 0;
        };
        auto seen = std::make_shared<Seen>();
        auto filter = std::make_shared<InputFilter>([seen](QObject* target, QEvent* e) {
            if (!seen->last || seen->received) return;
            const bool escape = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
            const bool closed = e->type() == QEvent::Close && target == seen->last;
            const bool released = e->type() == QEvent::MouseButtonRelease && target->isWidgetType() &&
                                  static_cast<QWidget*>(target)->window() == seen->last;
            if (escape || closed || released) seen->received = true;
        });
        qApp->installEventFilter(filter.get());
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(50);
        QObject::connect(timer.get(), &QTimer::timeout, [round, seen, way] {
            if (seen->received) ++seen->turnsSince;
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isActiveWindow() || !vt::Settled(box) || !QApplication::focusWidget()) return;
            if (box == seen->last && (!seen->received || seen->turnsSince < 2)) return;   // closing
            const bool again = box == seen->last;
            if (again && round->windows == 1) round->retried = true;
            if (!again) ++round->windows;
            seen->last = box;
            seen->received = false;
            seen->turnsSince = 0;
            const Way now = round->windows == 1 && !again ? way : Way::Escape;
            QAbstractButton* button = nullptr;
            if (now == Way::Ok || now == Way::Cancel) {
                button = vt::ButtonOf(box, now == Way::Ok ? "OK" : "Cancel");
                round->missing = !button;
            }
            // From a call of its own: a box the click opens runs its loop
            // there, and this timer goes on firing inside it.
            QTimer::singleShot(0, [now, box = QPointer<QWidget>(box), button = QPointer<QAbstractButton>(button)] {
                if (!box) return;
                if (button) vt::ClickAt(button, button->rect().center());
                else if (now == Way::CloseButton) ClickCloseButton(box);
                else vt::Keys("Escape");
            });
        });
        timer->start();
        give();
        EXPECT_TRUE(vt::WaitUntil([&] { return *done && !QApplication::activeModalWidget(); }))
            << round->windows << " windows shown";
        timer->stop();
        qApp->removeEventFilter(filter.get());
        return *round;
    }
};

TEST_P(DialogsGiveTheKeyboardBack, WhicheverWayTheyClose) {
    // The menus walked are the main bar's menus, all of them.
    std::vector<std::string> menus;
    for (int i = 0; i < MF_Start->MainMenu1->Items()->Count(); ++i)
        menus.push_back(MF_Start->MainMenu1->Items()->Items(i)->Name());
    menus.push_back("PopupMenu3");
    EXPECT_EQ(menus, std::vector<std::string>(std::begin(kMenus), std::end(kMenus)));

    const std::string text = "one\ntwo\nthree\n";
    TMF_CodSlot* w = OpenWithKeyboard(text);
    const bool popup = GetParam() == "PopupMenu3";
    TMenuItem* top = popup ? w->PopupMenu3->Items() : dynamic_cast<TMenuItem*>(MF_Start->FindComponent(GetParam()));
    ASSERT_TRUE(top);
    std::vector<std::vector<TMenuItem*>> items;
    WalkDialogItems(top, {}, items);
    AnswerOnScreen();
    QWidget* editor = static_cast<QAbstractScrollArea*>(w->DCMemo1->Handle())->viewport();

    for (const std::vector<TMenuItem*>& path : items) {
        TMenuItem* item = path.back();
        // The user's ways of giving the command: the menu, the item's keys,
        // the tool button that carries it (its hint is the item's caption).
        struct Giving {
            std::string name;
            std::function<void()> give;
            Way way;
        };
        std::vector<Giving> givings;
        const auto fromMenu = [&, path] {
            if (!popup) {
                ClickMainBar();
                ClickMenu(path);
                return;
            }
            w->BringToFront();
            ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow() && editor->isVisible(); }));
            vt::ClickAt(editor, QPoint(60, 8), 3);
            ClickThrough(w->PopupMenu3->Menu(), path, 1);
        };
        for (Way way : {Way::Cancel, Way::Escape, Way::CloseButton, Way::Ok})
            givings.push_back({std::string("from the menu, closed by ") + WayName(way), fromMenu, way});
        if (!popup && !item->ShortCut().empty()) {
            const std::string keys = XdoKeys(item->ShortCut());
            givings.push_back({"by its keys " + keys,
                               [&, keys] {
                                   if (popup) {
                                       w->BringToFront();
                                       ASSERT_TRUE(vt::WaitUntil([&] { return w->DCMemo1->Focused(); }));
                                   } else {
                                       ClickMainBar();
                                   }
                                   vt::Keys(keys);
                               },
                               Way::Escape});
        }
        const std::string bare = item->Caption().substr(0, item->Caption().size() - 3);
        for (int i = 0; i < MF_Start->ComponentCount() && !popup; ++i) {
            auto* b = dynamic_cast<TToolButton*>(MF_Start->Components(i));
            if (!b || b->Parent() != MF_Start->ToolBar1 || b->Hint() != bare) continue;
            givings.push_back({"by its tool button",
                               [b] {
                                   ClickMainBar();
                                   vt::ClickAt(b->Handle(), b->Handle()->rect().center());
                               },
                               Way::Escape});
        }

        for (const Giving& g : givings) {
            SCOPED_TRACE(item->Caption() + " " + g.name);
            Reset(w, text);
            // The command is done when the action of the item (or of any item
            // with its keys) or the tool button has returned.
            auto done = std::make_shared<bool>(false);
            std::vector<QMetaObject::Connection> links;
            std::vector<TMenuItem*> actions = {item};
            if (!item->ShortCut().empty()) {
                std::function<void(TMenuItem*)> same = [&](TMenuItem* m) {
                    for (int i = 0; i < m->Count(); ++i) {
                        if (m->Items(i)->ShortCut() == item->ShortCut()) actions.push_back(m->Items(i));
                        same(m->Items(i));
                    }
                };
                same(MF_Start->MainMenu1->Items());
                same(w->PopupMenu3->Items());
            }
            for (TMenuItem* m : actions)
                links.push_back(QObject::connect(m->Action(), &QAction::triggered, [done] { *done = true; }));
            for (int i = 0; i < MF_Start->ComponentCount(); ++i)
                if (auto* b = dynamic_cast<TToolButton*>(MF_Start->Components(i)))
                    if (auto* q = qobject_cast<QAbstractButton*>(b->Handle()))
                        links.push_back(QObject::connect(q, &QAbstractButton::clicked, [done] { *done = true; }));
            const Round r = Run(g.give, g.way, done);
            for (const auto& l : links) QObject::disconnect(l);
            for (const std::string& t : BoxTexts()) std::cout << "  box: " << t << "\n";
            if (r.windows == 0) {
                std::cout << item->Caption() << " opens no modal window\n";
                break;
            }
            if (g.way != Way::Ok) {
                EXPECT_FALSE(r.retried) << "it did not close";
            }
            if (r.missing) std::cout << item->Caption() << " has no button for " << WayName(g.way) << "\n";
            TMF_CodSlot* current = CurrentSlot() == kNoSlot ? nullptr : ScriptWindow(CurrentSlot());
            ASSERT_TRUE(current);
            const bool typed = TypedInto(current, Holds("MM"));
            EXPECT_TRUE(typed) << "active: " << ActiveWindowTitle() << "\n" << current->MemoSource1->Text();
            if (!typed) vt::Shoot("dialog-keyboard-lost");
        }
    }
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse && ScriptWindow(k)) ScriptWindow(k)->ScriptModified = false;
}

INSTANTIATE_TEST_SUITE_P(Menu, DialogsGiveTheKeyboardBack, ::testing::ValuesIn(std::begin(kMenus), std::end(kMenus)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- A field's wrong value, and help, while a dialog is open ----

// One step of the user in a dialog and the boxes over it: once the step's
// window is the active one (a message box, or the dialog itself), its keys.
struct Step {
    bool box;   // a message box over the dialog
    BoxKeys keys;
    std::function<void()> before = [] {};   // what the user does first (a click)
};

class InADialog : public KeyboardBackScreenshot {
protected:
    // Runs `give`, which opens the dialog; every box and dialog is the real
    // one on the screen, and the steps are taken in order, each once its
    // window has the keyboard. Returns once no window is left open.
    void Steps(const std::vector<Step>& steps, const std::function<void()>& give) {
        auto next = std::make_shared<size_t>(0);
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(50);
        const std::string out = Root() + "/out/";
        auto extra = std::make_shared<int>(0);
        QObject::connect(timer.get(), &QTimer::timeout, [next, steps, out, extra] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow() || !vt::Settled(modal) || !QApplication::focusWidget()) return;
            if (*next >= steps.size()) {
                // A box after the last step: closed and counted, and then
                // the dialog under it.
                const bool box = qobject_cast<QMessageBox*>(modal) != nullptr;
                if (!box && *extra == 0) return;
                if (box) ++*extra;
                QTimer::singleShot(0, [] { vt::Keys("Escape"); });
                return;
            }
            if ((qobject_cast<QMessageBox*>(modal) != nullptr) != steps[*next].box) return;
            // A box the last step closed still has its loop on the call stack
            // while that step's keys wait for the display: the program goes on
            // from the box (its handler after it) only once they return, as it
            // would have before a user's next key.
            if (!steps[*next].box)
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(t) && !t->isVisible()) return;
            // From a call of its own: a box the keys open runs its loop
            // there, and this timer goes on firing inside it.
            QTimer::singleShot(0, [step = steps[(*next)++], out] {
                step.before();
                Press(step.keys, out);
            });
        });
        timer->start();
        give();
        const bool taken = vt::WaitUntil([&] { return *next == steps.size() && !QApplication::activeModalWidget(); });
        EXPECT_TRUE(taken) << *next << " of " << steps.size() << " steps taken; active: " << ActiveWindowTitle();
        if (!taken) vt::Shoot("steps-not-taken");
        EXPECT_EQ(*extra, 0) << "boxes after the last step";
        timer->stop();
    }
};

// After the error box about a field's wrong value, the field has the
// keyboard with its text selected: the value typed next replaces the wrong
// one, and the dialog takes it.
TEST_F(InADialog, TheValueTypedAfterAFieldsErrorReplacesTheWrongOne) {
    TMF_CodSlot* w = OpenWithKeyboard("one\ntwo\nthree\nfour\n");
    AnswerOnScreen();
    struct Case {
        const char* name;
        std::function<void()> give;   // opens the dialog, the field to fill with the keyboard
        std::function<void()> reach;   // in the dialog: to the field, its text selected
        std::string wrong, right;
        std::string message;
        std::function<bool()> took;   // the right value reached the program
    };
    const auto properties = [] { vt::Keys("ctrl+F11"); };
    // The Properties dialog's "Editor" page clicked, then the field, its text selected.
    const auto editorField = [](const char* name) {
        return [name] {
            auto* pages = static_cast<QTabWidget*>(MF_Options->PageControl1->Handle());
            vt::ClickAt(pages->tabBar(), pages->tabBar()->tabRect(1).center());
            ASSERT_TRUE(vt::WaitUntil([&] { return pages->currentIndex() == 1; }));
            auto* field = dynamic_cast<TControl*>(MF_Options->FindComponent(name));
            ASSERT_TRUE(field);
            ASSERT_TRUE(vt::WaitUntil([&] { return field->Handle()->isVisible(); }));
            vt::ClickAt(field->Handle(), field->Handle()->rect().center());
            vt::Keys("ctrl+a");
        };
    };
    const Case cases[] = {
        {"Go to Line, a number above the line count", [] { vt::Keys("ctrl+g"); }, [] {}, "99", "2",
         "Line number must be between 1 and 5.", [w] { return w->DCMemo1->CaretLine() == 1; }},
        {"Go to Line, no number", [] { vt::Keys("ctrl+g"); }, [] {}, "3x", "3", "\"3x\" is not a valid integer value.",
         [w] { return w->DCMemo1->CaretLine() == 2; }},
        // The Editor page, its first field (Block indent) and the next one (Tab stop).
        {"Properties, a block indent out of range", properties, editorField("Edit1"), "99", "3",
         "Block indent must be between 1 and 16.", [] { return MF_Start->BlockIndent == 3; }},
        {"Properties, a tab stop that is no number", properties, editorField("Edit2"), "x", "4",
         "Tab stop: \"x\" is not a valid integer value.", [] { return MF_Start->TabStop == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->DCMemo1->SetCaret(0, 0);
        ClickMainBar();
        Steps({{false, {"type:" + c.wrong, "Return"}, c.reach},
               {true, {"Return"}},
               {false, {"type:" + c.right, "Return"}}},
              c.give);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        boxes.clear();
        EXPECT_TRUE(vt::WaitUntil(c.took));
    }
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

// The help window of a dialog, for F1 and for its "Help" button: the page of
// the dialog's topic stands in front of the dialog while it is open and
// takes the keyboard and the mouse; closed, the keyboard is the dialog's
// again. Every dialog of the program with a "Help" button or a topic.
TEST_F(InADialog, HelpStandsInFrontOfTheDialog) {
    OpenWithKeyboard("one\n");
    const auto helpWindow = []() -> QWidget* {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->property("vostranePage").isValid()) return t;
        return nullptr;
    };
    int covered = 0;
    for (const vt::DialogCase& d : vt::EveryDialog()) {
        SCOPED_TRACE(d.caption);
        TForm* form = d.make();
        form->DoCreate();
        QAbstractButton* helpButton = vt::ButtonOf(form->Handle(), "Help");
        const std::string topic = form->HelpContext();
        EXPECT_EQ(helpButton != nullptr, !topic.empty()) << "a Help button without a topic, or a topic without one";
        if (topic.empty()) continue;
        ++covered;
        QueueAnswer(d.caption, [&](const Platform::ModalRequest& req) {
            QTimer::singleShot(0, [&] {
                QWidget* dialog = form->Handle()->window();
                ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(dialog) && dialog->isActiveWindow(); }));
                for (const char* how : {"F1", "its Help button"}) {
                    SCOPED_TRACE(how);
                    if (std::string(how) == "F1") vt::Keys("F1");
                    else vt::ClickAt(helpButton, helpButton->rect().center());
                    QWidget* help = nullptr;
                    EXPECT_TRUE(vt::WaitUntil([&] {
                        help = helpWindow();
                        return help && vt::Settled(help) && help->isActiveWindow();
                    })) << "active: "
                        << ActiveWindowTitle();
                    EXPECT_EQ(fs::path(Platform::HelpWindowPage()).filename().string(), topic + ".html");
                    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
                    if (!help) break;
                    // In front of the dialog, where the user's click reaches it.
                    const QPoint middle = help->rect().center();
                    QWidget* under = QApplication::widgetAt(help->mapToGlobal(middle));
                    EXPECT_TRUE(under && under->window() == help);
                    vt::ClickAt(dialog, QPoint(4, 4));
                    vt::ClickAt(help, middle);
                    EXPECT_TRUE(vt::WaitUntil([&] { return help->isActiveWindow(); }));
                    QPointer<QWidget> gone = help;
                    ClickCloseButton(help);
                    EXPECT_TRUE(vt::WaitUntil([&] { return !gone || !gone->isVisible(); }));
                    EXPECT_TRUE(vt::WaitUntil([&] { return dialog->isActiveWindow(); }));
                }
                vt::Keys("Escape");
            });
            return Platform::ShowRealModal(req);
        });
        form->ShowModal();
    }
    EXPECT_GE(covered, 4);
}

// Ctrl+A and then another key of the Edit menu, pressed while another
// control has the keyboard, leave the script as it is; the keys of the File
// menu still act from there, and the Edit keys act in the script's editor.
// The controls the user clicks into, one test each.
const char* const kOtherControls[] = {"AFolderInTheDirectoryWindow", "ThePagerPaneOfTheScriptsOwnWindow"};

class EditKeysAtAnotherControl : public KeyboardBackScreenshot, public ::testing::WithParamInterface<size_t> {};

TEST_P(EditKeysAtAnotherControl, LeaveTheScriptAlone) {
    const std::string dir = Root() + "/scripts";
    fs::create_directories(dir + "/lib");
    const std::string text = "my $x = 'a b';\nprint $x;\n";
    TMF_CodSlot* w = OpenWithKeyboard(text);
    QApplication::clipboard()->setText("before");
    struct Case {
        const char* name;
        std::function<void()> focus;   // the user clicks into the control
    };
    const Case cases[] = {
        {"a folder in the Directory Window",
         [&] {
             QueueAnswer("Select Directory", mrOk, dir);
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
    static_assert(std::size(cases) == std::size(kOtherControls));
    {
        const Case& c = cases[GetParam()];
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
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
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

INSTANTIATE_TEST_SUITE_P(Control, EditKeysAtAnotherControl, ::testing::Range<size_t>(0, std::size(kOtherControls)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return kOtherControls[info.param]; });

}   // namespace
