// Keys as the user presses them on a real desktop (xdotool under openbox):
// the "Script" page of a script window, shown again, takes the keys at once;
// every shortcut a menu of the program shows acts where that menu belongs,
// also while the menu is closed; and at the other windows of the program the
// main bar's keys and menus agree: a key acts exactly while its item shows
// enabled. The tables of keys are read from the program's own menus at run
// time. Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

#include "edit/Commands.h"
#include "platform/editor/DCMemo.h"
#include "platform/editor/SynEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Shell.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"
#include "support/ScriptWindows.h"

namespace fs = std::filesystem;

namespace {

// A shortcut as the menu shows it ("Ctrl+Shift+1", "Alt+O", "Ctrl+Del", "F9")
// in xdotool's names ("ctrl+shift+1", "alt+o", "ctrl+Delete", "F9").
std::string XdoKeys(const std::string& shortcut) {
    std::string out, part;
    auto flush = [&](bool last) {
        std::string k = part;
        if (!last) {
            for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (k == "Del") {
            k = "Delete";
        } else if (k.size() == 1) {
            k[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(k[0])));
        }
        out += (out.empty() ? "" : "+") + k;
        part.clear();
    };
    for (char c : shortcut) {
        if (c == '+' && !part.empty()) flush(false);
        else part += c;
    }
    flush(true);
    return out;
}

// Every item under `item` (at any depth) that shows a shortcut.
void ItemsWithKeys(TMenuItem* item, std::vector<TMenuItem*>& out) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (!c->ShortCut().empty()) out.push_back(c);
        ItemsWithKeys(c, out);
    }
}

// The control of the form whose context menu is `menu` (nullptr: none).
TWinControl* ControlOfMenu(TForm* form, TPopupMenu* menu) {
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        if (auto* m = dynamic_cast<TDCMemo*>(c); m && m->PopupMenu() == menu) return m;
        if (auto* s = dynamic_cast<TSynEdit*>(c); s && s->PopupMenu() == menu) return s;
        if (auto* s = dynamic_cast<TMemoEx*>(c); s && s->PopupMenu() == menu) return s;
    }
    return nullptr;
}

// The item's command runs: its OnClick is watched, the command itself still
// runs. The watch ends with the object.
class ClickWatch {
public:
    void Watch(TMenuItem* item) {
        if (kept_.count(item)) return;
        kept_[item] = item->OnClick;
        item->OnClick = [this, item, run = item->OnClick](TObject* s) {
            ran_.insert(item);
            if (run) run(s);
        };
    }
    bool Ran(TMenuItem* item) const { return ran_.count(item) > 0; }
    void Forget() { ran_.clear(); }
    ~ClickWatch() {
        for (auto& [item, click] : kept_) item->OnClick = click;
    }

private:
    std::map<TMenuItem*, TNotifyEvent> kept_;
    std::set<TMenuItem*> ran_;
};

class ShortcutsScreenshot : public vt::ScreenAppTest {
protected:
    void SetUp() override {
        vt::ScreenAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MF_Start->PerlExe = "/usr/bin/perl";
    }
    void TearDown() override {
        Platform::SetShellOpenHook({});
        Platform::CloseHelpWindow();
        vt::AppTest::TearDown();
    }

    // The user clicks an empty place of the main bar's tool bar.
    static void ClickMainBar() {
        QWidget* bar = MF_Start->ToolBar1->Handle();
        ASSERT_TRUE(vt::WaitUntil([bar] { return vt::Settled(bar->window()); }));
        const QPoint at(bar->width() - 12, bar->height() / 2);
        vt::ClickAt(bar, at);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    }

    // The script window's "Script" page shown by a click on its tab, then its
    // editor clicked where the caret stands.
    static void ClickIntoEditor(TMF_CodSlot* w) {
        if (w->PageControl1->ActivePageIndex() != 1) {
            vt::ClickTab(w->PageControl1, 1);
            ASSERT_TRUE(vt::WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 1; }));
        }
        QWidget* view = static_cast<QAbstractScrollArea*>(w->DCMemo1->Handle())->viewport();
        ASSERT_TRUE(vt::WaitUntil([&] { return view->isVisible(); }));
        vt::FocusEditor(w);
        ASSERT_TRUE(vt::WaitUntil([&] { return w->DCMemo1->Focused() && CurrentSlot() == w->Slot; }));
    }

    // The script as every case starts it: its text, bookmarks 1 to 9 set, the first word of its second line selected (the caret off the
    // first line, where no breakpoint goes), text on the clipboard; the main
    // bar's states as the editor leaves them.
    static void Prepare(TMF_CodSlot* w, const std::string& text) {
        ClickMainBar();
        w->MemoSource1->SetText(text);
        for (int n = 1; n <= 9; ++n) w->MemoSource1->SetBookmark(n, n % 3);
        w->DCMemo1->SetCaret(0, 0);
        QApplication::clipboard()->setText("clip");
        ClickIntoEditor(w);
        w->DCMemo1->SetSelection(1, 0, 1, 2);
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Cut1->Enabled() && MF_Start->Paste1->Enabled(); }));
    }

    using Group = std::function<bool(const std::string& menu, TMenuItem* item)>;
    void EveryShortcutActs(const Group& group, const std::vector<std::string>& greyedHere);
    // The keys and menus at one place: 0 the Directory Window, 1 the help
    // window, 2 the pager pane of the script's window.
    void KeysAndMenusAgreeAt(size_t place);

    // Closes every script window but w (their texts unsaved).
    static void CloseAllBut(TMF_CodSlot* w) {
        for (int k = 0; k < kSlotCount; ++k) {
            if (k == w->Slot || !ScriptSlots[k].InUse) continue;
            ScriptWindow(k)->ScriptModified = false;
            ScriptWindow(k)->Close();
        }
        ASSERT_TRUE(vt::WaitUntil([&] {
            for (int k = 0; k < kSlotCount; ++k)
                if (k != w->Slot && ScriptSlots[k].InUse) return false;
            return true;
        }));
    }
};

const std::string kText = "my %h = (a => 1);\nif (1) {\n    print \"x\";\n}\n";

// After F9 or F12 the window shows Std. Output; however the "Script" page
// comes back, the keys typed next (a movement key, letters, Ctrl+G) act in
// its editor.
TEST_F(ShortcutsScreenshot, TheScriptPageShownAgainHasTheKeys) {
    TMF_CodSlot* w = OpenWithKeyboard("print 1;\n");
    struct Case {
        const char* name;
        std::string text;
        const char* key;   // turns the window to its Std. Output page
        std::function<void()> back;   // shows the Script page again
    };
    auto clickScriptTab = [w] { vt::ClickTab(w->PageControl1, 1); };
    const Case cases[] = {
        {"F9, then the Script tab clicked", "print 1;\nprint 2;\n", "F9", clickScriptTab},
        {"F12, then the Script tab clicked", "print 1;\nprint 2;\n", "F12", clickScriptTab},
        {"F12, then Ctrl+Shift+Tab in the output pane", "print 1;\nprint 2;\n", "F12",
         [w] {
             QWidget* pane = static_cast<QAbstractScrollArea*>(w->SynEdit4->Handle())->viewport();
             ASSERT_TRUE(vt::WaitUntil([&] { return pane->isVisible(); }));
             vt::ClickAt(pane, QPoint(20, 10));
             ASSERT_TRUE(vt::WaitUntil([&] { return w->SynEdit4->Focused(); }));
             vt::Keys("ctrl+shift+Tab");
         }},
        {"F12, then the error's line double-clicked in Std. Error", "print 1;\nprint 2 +;\n", "F12",
         [w] {
             w->PageControl4->SetActivePageIndex(0);
             auto* grid = static_cast<QAbstractItemView*>(w->StringGrid1->Handle());
             ASSERT_TRUE(vt::WaitUntil([&] {
                 return grid->isVisible() && w->StringGrid1->Cells(0, 0).find("line 2") != std::string::npos;
             })) << w->StringGrid1->Cells(0, 0);
             const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(0, 0)).center());
             vt::Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
             vt::Xdo("click --repeat 2 --delay 60 1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickIntoEditor(w);
        w->MemoSource1->SetText(c.text);
        w->DCMemo1->SetCaret(0, 0);
        vt::Keys(c.key);
        ASSERT_TRUE(vt::WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 2; }));
        ASSERT_TRUE(WaitForScriptEnd(w->Slot));
        c.back();
        ASSERT_TRUE(vt::WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 1; }));
        vt::Keys("ctrl+End");
        vt::Xdo("type --delay 20 'MM'");
        EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->RawText() == c.text + "MM"; }))
            << w->MemoSource1->RawText();
        const size_t before = boxes.size();
        vt::Keys("ctrl+g");
        EXPECT_TRUE(vt::WaitUntil([&] {
            for (size_t i = before; i < boxes.Unmarked().size(); ++i)
                if (boxes.Unmarked()[i].caption == "Go to Line Number") return true;
            return false;
        })) << "Ctrl+G did not reach the script";
        for (size_t i = before; i < boxes.size(); ++i) EXPECT_FALSE(boxes[i].caption.empty());
    }
    EXPECT_TRUE(ErrorCodes().empty());
    w->ScriptModified = false;
}

// Every item that shows a shortcut, in every menu of the program (the main
// bar's menus, each form's pop-up menus), with its key pressed where its menu
// belongs: the main bar for its menus, the control a pop-up menu belongs to
// for that menu. The item's command runs exactly when the item is enabled as
// its menu shows it then; the script is prepared so that nearly all are.
// The boxes the commands show get the fixture's answers (a dialog cancelled).
// The items are taken in groups, one test each (`group` says whether an item
// of a top-level or pop-up menu belongs to this one); `greyedHere` names the
// items of the group expected greyed.
void ShortcutsScreenshot::EveryShortcutActs(const Group& group, const std::vector<std::string>& greyedHere) {
    const std::string dir = Root() + "/scripts";
    fs::create_directories(dir);
    TMF_CodSlot* w = OpenWithKeyboard(kText);
    MF_Start->MySqlStartCommand = "/bin/true";
    MF_Start->MySqlStopCommand = "/bin/true";
    // The local Perl documentation is a page that is there (a missing one is said in a box).
    vt::WriteFile(dir + "/perl.html", "<html><body>perl</body></html>");
    MF_Start->PerlDocFile = dir + "/perl.html";
    std::vector<std::string> opened;
    Platform::SetShellOpenHook([&](const std::string&, const std::string& file) { opened.push_back(file); });

    struct Entry {
        TMenuItem* item;
        std::string where;
        TWinControl* control;   // the control a pop-up menu belongs to; nullptr: the main bar
        TPopupMenu* menu;   // the pop-up menu, or nullptr
    };
    std::vector<Entry> entries;
    {
        std::vector<TMenuItem*> items;
        TMenuItem* bar = MF_Start->MainMenu1->Items();
        for (int m = 0; m < bar->Count(); ++m) {
            std::vector<TMenuItem*> items;
            ItemsWithKeys(bar->Items(m), items);
            for (TMenuItem* i : items)
                if (group(bar->Items(m)->Name(), i)) entries.push_back({i, "the main bar", nullptr, nullptr});
        }
    }
    for (TForm* form : std::vector<TForm*>{MF_Start, MF_Sub, w}) {
        for (int c = 0; c < form->ComponentCount(); ++c) {
            auto* menu = dynamic_cast<TPopupMenu*>(form->Components(c));
            if (!menu) continue;
            std::vector<TMenuItem*> items, here;
            ItemsWithKeys(menu->Items(), items);
            for (TMenuItem* i : items)
                if (group(menu->Name(), i)) here.push_back(i);
            if (here.empty()) continue;
            TWinControl* control = ControlOfMenu(form, menu);
            ASSERT_NE(control, nullptr) << menu->Name() << " of " << form->Name() << " belongs to no control";
            for (TMenuItem* i : here) entries.push_back({i, menu->Name() + " at " + control->Name(), control, menu});
        }
    }
    ASSERT_FALSE(entries.empty());
    // Exit last: it closes the main bar when it goes wrong.
    std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return e.item != MF_Start->Exit1; });

    // A real edit, undone at once: the script is modified (no command here
    // saves it).
    vt::Xdo("type x");
    vt::Keys("BackSpace");
    ASSERT_TRUE(vt::WaitUntil([&] { return w->ScriptModified && w->MemoSource1->RawText() == kText; }));
    ClickWatch watch;
    for (const Entry& e : entries) watch.Watch(e.item);
    std::vector<std::string> greyed;
    for (const Entry& e : entries) {
        const std::string name =
            e.item->Name() + " \"" + e.item->Caption() + "\" (" + e.item->ShortCut() + ") at " + e.where;
        SCOPED_TRACE(name);
        Prepare(w, kText);
        if (e.control != w->DCMemo1 && e.control) FAIL() << "no way to give the keyboard to " << e.where;
        if (!e.control) ClickMainBar();
        // The item as its menu would show it now.
        bool enabled = e.item->Action()->isEnabled();
        if (e.menu) {
            e.menu->DoPopup();
            enabled = e.item->Enabled();
        }
        if (!enabled) {
            greyed.push_back(e.item->Name());
            continue;
        }
        const size_t boxesBefore = boxes.size();
        const bool exit = e.item == MF_Start->Exit1;
        // Exit asks about the modified script first: Cancel keeps the program.
        if (exit) {
            w->ScriptModified = true;
            QueueAnswer("Save changes to t.pl?", mrCancel);
        }
        watch.Forget();
        vt::Keys(XdoKeys(e.item->ShortCut()));
        if (exit) {
            // The window manager takes Alt+F4 itself and closes the main bar,
            // which runs the same exit.
            EXPECT_TRUE(vt::WaitUntil(
                [&] { return boxes.size() > boxesBefore && boxes.Unmarked().back().text == "Save changes to t.pl?"; }));
            ASSERT_TRUE(MF_Start->Showing());
        } else {
            EXPECT_TRUE(vt::WaitUntil([&] { return watch.Ran(e.item); })) << "the key did nothing";
        }
        // Every box it showed says something (they are looked at).
        for (size_t i = boxesBefore; i < boxes.size(); ++i) EXPECT_FALSE(boxes[i].kind.empty());
        CloseAllBut(w);
        Platform::CloseHelpWindow();
    }
    // Only the items whose command has nothing to act on are greyed: Find
    // Next before a search, Stop with nothing running.
    EXPECT_EQ(greyed, greyedHere);
    auto has = [&](TMenuItem* item) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.item == item; });
    };
    EXPECT_EQ(opened.size(), has(MF_Start->PerlDocumentationLocal1) ? 1u : 0u);   // Ctrl+F1
    if (has(w->Delete3)) {
        // The key of a greyed pop-up item does nothing: Ctrl+Del ("Delete") with
        // nothing selected; the letters typed after it show it was taken.
        Prepare(w, kText);
        w->DCMemo1->SetCaret(0, 0);
        w->PopupMenu3->DoPopup();
        ASSERT_FALSE(w->Delete3->Enabled());
        vt::Keys("ctrl+Delete");
        vt::Xdo("type --delay 20 'MM'");
        EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->RawText() == "MM" + kText; }))
            << w->MemoSource1->RawText();
    }
    for (int code : ErrorCodes()) ADD_FAILURE() << "error box " << code;
    WaitForScriptEnd(w->Slot);
    w->ScriptModified = false;
}

// An item of the "Toggle Bookmarks" or of the "Goto Bookmarks" submenu.
bool Toggles(TMenuItem* item) { return item->Parent() && item->Parent()->Caption() == "Toggle Bookmarks"; }
bool Gotos(TMenuItem* item) { return item->Parent() && item->Parent()->Caption() == "Goto Bookmarks"; }
bool Bookmark(TMenuItem* item) { return Toggles(item) || Gotos(item); }
bool PopUp(const std::string& menu) { return menu.rfind("PopupMenu", 0) == 0; }

// Each group is small enough to be done in a few minutes on a busy machine.
TEST_F(ShortcutsScreenshot, EveryShortcutOfTheFileAndSearchMenusActs) {
    EveryShortcutActs([](const std::string& m, TMenuItem*) { return m == "File1" || m == "Search1"; }, {"FindNext1"});
}
TEST_F(ShortcutsScreenshot, EveryShortcutOfTheViewDatabasePerlAndHelpMenusActs) {
    EveryShortcutActs([](const std::string& m,
                         TMenuItem*) { return m == "View1" || m == "Database1" || m == "Perl1" || m == "Help1"; },
                      {});
}
// The text is set afresh before each key: nothing to undo or redo.
TEST_F(ShortcutsScreenshot, EveryUndoClipboardAndSelectShortcutOfTheEditMenuActs) {
    EveryShortcutActs(
        [](const std::string& m, TMenuItem* i) {
            const std::set<std::string> names{"Undo1", "Redo1", "Cut1", "Copy1", "Paste1", "All1", "ColumnSelect1"};
            return m == "Edit1" && names.count(i->Name());
        },
        {"Undo1", "Redo1"});
}
TEST_F(ShortcutsScreenshot, EveryOtherShortcutOfTheEditMenuActs) {
    EveryShortcutActs(
        [](const std::string& m, TMenuItem* i) {
            const std::set<std::string> names{"Undo1", "Redo1", "Cut1", "Copy1", "Paste1", "All1", "ColumnSelect1"};
            return m == "Edit1" && !names.count(i->Name()) && !Bookmark(i);
        },
        {});
}
TEST_F(ShortcutsScreenshot, EveryToggleBookmarkShortcutOfTheEditMenuActs) {
    EveryShortcutActs([](const std::string& m, TMenuItem* i) { return m == "Edit1" && Toggles(i); }, {});
}
TEST_F(ShortcutsScreenshot, EveryGotoBookmarkShortcutOfTheEditMenuActs) {
    EveryShortcutActs([](const std::string& m, TMenuItem* i) { return m == "Edit1" && Gotos(i); }, {});
}
TEST_F(ShortcutsScreenshot, EveryShortcutOfTheRunMenuActs) {
    EveryShortcutActs([](const std::string& m, TMenuItem*) { return m == "Run1"; }, {});
}
// Every pop-up menu of the program's forms (the main bar's, the side
// window's, a script window's), each at the control it belongs to.
TEST_F(ShortcutsScreenshot, EveryShortcutOfAPopUpMenuActsAtItsControl) {
    EveryShortcutActs([](const std::string& m, TMenuItem* i) { return PopUp(m) && !Bookmark(i); }, {});
}
TEST_F(ShortcutsScreenshot, EveryToggleBookmarkShortcutOfAPopUpMenuActsAtItsControl) {
    EveryShortcutActs([](const std::string& m, TMenuItem* i) { return PopUp(m) && Toggles(i); }, {});
}
TEST_F(ShortcutsScreenshot, EveryGotoBookmarkShortcutOfAPopUpMenuActsAtItsControl) {
    EveryShortcutActs([](const std::string& m, TMenuItem* i) { return PopUp(m) && Gotos(i); }, {});
}

// At another window of the program the keys of the main bar's Edit and
// Search menus act exactly while their items show enabled: Find, Replace
// and Go to Line open their dialogs for the current script, an edit key is
// the control's own and leaves the script alone, its item greyed meanwhile.
void ShortcutsScreenshot::KeysAndMenusAgreeAt(size_t place) {
    const std::string dir = Root() + "/scripts";
    fs::create_directories(dir + "/lib");
    TMF_CodSlot* w = OpenWithKeyboard(kText);
    std::vector<TMenuItem*> items;
    ItemsWithKeys(MF_Start->Edit1, items);
    ItemsWithKeys(MF_Start->Search1, items);
    ClickWatch watch;
    for (TMenuItem* i : items) watch.Watch(i);

    struct Place {
        const char* name;
        std::function<void()> give;   // the user clicks into it
        std::function<bool()> has;   // it has the keyboard
    };
    QueueAnswer("Select Directory", mrOk, dir);
    MF_Sub->ToolButton4->Click();   // "Browse": the folder chosen
    auto* list = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
    const Place places[] = {
        {"a folder in the Directory Window",
         [&] {
             ShowSideWindowPage(0);
             MF_Sub->BringToFront();
             ASSERT_TRUE(vt::WaitUntil(
                 [&] { return vt::Settled(list->window()) && list->model()->rowCount() > 0 && list->isVisible(); }));
             vt::ClickAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
         },
         [&] { return list->hasFocus(); }},
        {"the help window",
         [&] {
             Platform::ShowHelpPage("7004.html", "Keyboard Map");
             QTextBrowser* help = nullptr;
             ASSERT_TRUE(vt::WaitUntil([&] {
                 for (QWidget* t : QApplication::topLevelWidgets()) {
                     if (!t->isVisible()) continue;
                     help = qobject_cast<QTextBrowser*>(t);
                     if (help || (help = t->findChild<QTextBrowser*>())) break;
                 }
                 return help && vt::Settled(help->window());
             }));
             help->window()->raise();
             help->window()->activateWindow();
             vt::ClickAt(help->viewport(), QPoint(20, 20));
         },
         [] {
             QWidget* f = QApplication::focusWidget();
             return f && (qobject_cast<QTextBrowser*>(f) || qobject_cast<QTextBrowser*>(f->parentWidget()));
         }},
        {"the pager pane of the script's own window",
         [&] {
             w->BringToFront();
             ASSERT_TRUE(vt::WaitUntil([&] { return w->Handle()->isActiveWindow(); }));
             vt::ClickTab(w->PageControl1, 2);
             ASSERT_TRUE(vt::WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 2; }));
             QWidget* pane = static_cast<QAbstractScrollArea*>(w->SynEdit1->Handle())->viewport();
             ASSERT_TRUE(vt::WaitUntil([&] { return pane->isVisible(); }));
             vt::ClickAt(pane, QPoint(20, 10));
         },
         [&] { return w->SynEdit1->Focused(); }},
    };
    {
        const Place& p = places[place];
        SCOPED_TRACE(p.name);
        // The items as the menus show them while the keyboard is there.
        Prepare(w, kText);
        p.give();
        ASSERT_TRUE(vt::WaitUntil(p.has));
        std::vector<TMenuItem*> refused, shown;
        for (TMenuItem* item : items) (item->Action()->isEnabled() ? shown : refused).push_back(item);
        for (TMenuItem* item : shown) {
            SCOPED_TRACE(item->Name() + " (" + item->ShortCut() + ")");
            Prepare(w, kText);
            p.give();
            ASSERT_TRUE(vt::WaitUntil(p.has));
            const size_t boxesBefore = boxes.size();
            watch.Forget();
            vt::Keys(XdoKeys(item->ShortCut()));
            EXPECT_TRUE(vt::WaitUntil([&] { return watch.Ran(item); })) << "shown enabled, the key did nothing";
            for (size_t i = boxesBefore; i < boxes.size(); ++i) EXPECT_FALSE(boxes[i].kind.empty());
        }
        // The refused keys pressed there, then Ctrl+N, which acts from
        // everywhere: once its window is there, the keys before it were taken.
        Prepare(w, kText);
        p.give();
        ASSERT_TRUE(vt::WaitUntil(p.has));
        watch.Forget();
        for (TMenuItem* item : refused) {
            EXPECT_FALSE(item->Action()->isEnabled()) << item->Name();
            vt::Keys(XdoKeys(item->ShortCut()));
        }
        const int before = CurrentSlot();
        vt::Keys("ctrl+n");
        ASSERT_TRUE(vt::WaitUntil([&] { return CurrentSlot() != before; })) << "Ctrl+N did nothing";
        for (TMenuItem* item : refused) EXPECT_FALSE(watch.Ran(item)) << item->Name() << " acted while greyed";
        EXPECT_EQ(w->MemoSource1->RawText(), kText);
        for (int n = 1; n <= 9; ++n) EXPECT_EQ(w->MemoSource1->BookmarkLine(n), n % 3) << n;
        CloseAllBut(w);
        // What the issue names: the dialogs' keys act there, the edit keys do not.
        const bool sideOrHelp = std::string(p.name) != "the pager pane of the script's own window";
        for (TMenuItem* item : {MF_Start->Find2, MF_Start->Replace2, MF_Start->GotoLine1})
            EXPECT_EQ(std::find(refused.begin(), refused.end(), item) == refused.end(), sideOrHelp) << item->Name();
        for (TMenuItem* item : {MF_Start->Redo1, MF_Start->NextBracket1, MF_Start->Cut1})
            EXPECT_NE(std::find(refused.begin(), refused.end(), item), refused.end()) << item->Name();
    }
    for (int code : ErrorCodes()) ADD_FAILURE() << "error box " << code;
    w->ScriptModified = false;
}

TEST_F(ShortcutsScreenshot, AtTheDirectoryWindowKeysAndMenusAgree) { KeysAndMenusAgreeAt(0); }
TEST_F(ShortcutsScreenshot, AtTheHelpWindowKeysAndMenusAgree) { KeysAndMenusAgreeAt(1); }
TEST_F(ShortcutsScreenshot, AtTheOutputPaneKeysAndMenusAgree) { KeysAndMenusAgreeAt(2); }

}   // namespace
