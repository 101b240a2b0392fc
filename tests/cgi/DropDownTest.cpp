// The drop-down choice-list editor against the real store: the working copy,
// OK and Cancel, adding, renaming and deleting lists and menus with the
// renumbering of their names, the name test, the enabling rules, the grid and
// the column editor with its line counter.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include "cgi/MF_DropDownM.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

const std::string kRoot = "\\SOFTWARE\\vostrane";

// IsRefusedName is given the new name, the names already there and the index of an entry to leave
// out of the repeat check. The rows below check each rule on its own: blanks are trimmed from the
// new name only, comparison ignores letter case, a backslash or a blank-only name is refused, and
// anything else is kept byte for byte.
TEST(DropDownNameTest, RefusedNames) {
    const std::vector<std::string> others = {"Colours", " Sizes", "Fruit"};
    struct Case {
        const char* what;
        std::string name;
        // The index in `others` of the entry being renamed, so it does not count as a repeat of
        // itself; -1 when a name is added.
        int skip;
        bool refused;
    };
    const Case cases[] = {
        {"new", "Shapes", -1, false},
        {"kept untrimmed", "  Shapes ", -1, false},
        {"empty", "", -1, true},
        {"blanks only", "   ", -1, true},
        {"a tab only", "\t", -1, true},
        {"backslash", "a\\b", -1, true},
        {"a repeat", "Colours", -1, true},
        {"a repeat once trimmed", " Colours ", -1, true},
        // Only the new name is trimmed: " Sizes" is another text than "Sizes".
        {"beside a blank-prefixed name", "Sizes", -1, false},
        // Store keys ignore letter case: these would share a key.
        {"the same key in other letters", "colours", -1, true},
        {"the same untrimmed key in other letters", " SIZES", -1, true},
        {"renaming skips its own entry", "Colours", 0, false},
        {"renaming to its own name in other letters", "COLOURS", 0, false},
        {"renaming onto another", "Fruit", 0, true},
        // Names are data, never paths: these are accepted and kept as typed.
        {"dots", "..", -1, false},
        {"slashes", "/etc/passwd", -1, false},
        {"a NUL byte", std::string("a\0b", 3), -1, false},
    };
    // The case's `what` goes into the failure text, so a failing row is named rather than found by
    // its position.
    for (const Case& c : cases) EXPECT_EQ(TMF_DropDownM::IsRefusedName(c.name, others, c.skip), c.refused) << c.what;
}

// Each test starts the program, so the store and the main form exist before any dialog is driven.
class DropDownTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        // The editor is opened from the main form, so a test cannot go on without it.
        ASSERT_NE(MF_Start, nullptr);
    }

    // Opens the editor; `use` works on it after its show, then OK or Cancel
    // is pressed. Answers the dialog's modal result.
    int Drive(std::function<void(TMF_DropDownM*)> use, bool ok = true) {
        // It stays -1 when the queued answer never runs, or when the form is not the drop-down
        // editor and the answer returns early.
        int result = -1;
        // The answer must be queued before the editor is shown. It captures `result` and `use` by
        // reference, so it has to run before Drive returns.
        QueueAnswer("Edit Drop-Down Menu", [&](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_DropDownM*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (!d) return a;
            d->Show();
            use(d);
            if (ok) d->Button7->Click();
            else d->Button8->Click();
            // The form's own modal result is read after the button click. It is handed back to the
            // modal framework and to the caller alike.
            result = a.result = d->ModalResult();
            return a;
        });
        ShowDropDownMenuEditor();
        return result;
    }

    // The next input box is answered with this name (after a check of its caption).
    void Name(const std::string& caption, const std::string& name, const std::string& preset = "") {
        // The checks also catch a wrong box: `preset` is the text the box offers. Edit boxes offer
        // the current name, so "Edit List" on L1 expects "L1".
        QueueAnswer(caption, [=](const Platform::ModalRequest& req) {
            EXPECT_EQ(req.kind, "InputBox");
            EXPECT_EQ(req.caption, caption);
            EXPECT_EQ(req.prompt, "Name:");
            EXPECT_EQ(req.text, preset);
            Platform::ModalAnswer a;
            a.result = mrOk;
            a.text = name;
            return a;
        });
    }

    static void Seed(const std::string& key, const std::map<std::string, std::string>& values) {
        TRegistry r;
        // With true, OpenKey creates the key when it is missing. Each value is written as a
        // string.
        ASSERT_TRUE(r.OpenKey(kRoot + key, true));
        for (const auto& [n, v] : values) r.WriteString(n, v);
    }
    // A value of a key below the root; "<no key>" when the key is missing,
    // "<none>" when the value is.
    static std::string Stored(const std::string& key, const std::string& name) {
        TRegistry r;
        // With false, OpenKey does not create the key, so looking at a missing key leaves the
        // store unchanged.
        if (!r.OpenKey(kRoot + key, false)) return "<no key>";
        if (!r.ValueExists(name)) return "<none>";
        return r.ReadString(name);
    }
    static bool KeyExists(const std::string& key) { return TRegistry().KeyExists(kRoot + key); }
    // Seeds three lists of the working store, L1 to L3, each with one menu M
    // holding one choice.
    static void SeedThreeLists() {
        // Each list's menu M holds the choice "c" plus the list's name. The first grid cell
        // therefore shows which list's menu is on screen.
        Seed("\\DDMenu", {{"Name1", "L1"}, {"Name2", "L2"}, {"Name3", "L3"}});
        for (const char* l : {"L1", "L2", "L3"}) {
            Seed(std::string("\\DDMenu\\") + l, {{"Name1", "M"}});
            Seed(std::string("\\DDMenu\\") + l + "\\M",
                 {{"Choice1", std::string("c") + l}, {"Value1", "v"}, {"ms", "f"}});
        }
    }
    static std::vector<std::string> Entries(TComboBox* b) {
        std::vector<std::string> r;
        for (int i = 0; i < b->ItemCount(); ++i) r.push_back(b->Items(i));
        return r;
    }
    // "no list" disables Buttons 2 to 4, and any other rule enables them. Only "full" enables
    // Buttons 5, 6, 9 and 10 and the check box. For example, "list without menus" gives list true
    // and full false. Button1 is expected to be enabled under every rule.
    static void ExpectRule(TMF_DropDownM* d, const char* rule) {
        const std::string r = rule;
        const bool list = r != "no list", full = r == "full";
        EXPECT_TRUE(d->Button1->Enabled()) << rule;
        for (TControl* c : {static_cast<TControl*>(d->Button2), static_cast<TControl*>(d->Button3),
                            static_cast<TControl*>(d->Button4)})
            EXPECT_EQ(c->Enabled(), list) << rule << " " << c->Name();
        for (TControl* c : {static_cast<TControl*>(d->Button5), static_cast<TControl*>(d->Button6),
                            static_cast<TControl*>(d->Button9), static_cast<TControl*>(d->Button10),
                            static_cast<TControl*>(d->CheckBox1)})
            EXPECT_EQ(c->Enabled(), full) << rule << " " << c->Name();
    }
};

TEST_F(DropDownTest, FirstUseShowsNothingAndTheGridRefusesEveryCell) {
    // Removing the stored lists makes this a first use.
    TRegistry().DeleteKey(kRoot + "\\DDMenu");
    // The counter is reset so that the check after OK counts only waits made by this show and OK.
    Platform::ResetSleptMilliseconds();
    const int result = Drive([](TMF_DropDownM* d) {
        EXPECT_EQ(d->Caption(), "Edit Drop-Down Menu");
        EXPECT_EQ(d->StringGrid1->Cells(0, 0), " Choice");
        EXPECT_EQ(d->StringGrid1->Cells(1, 0), " Value");
        EXPECT_EQ(d->ComboBox1->ItemCount(), 0);
        EXPECT_EQ(d->ComboBox2->ItemCount(), 0);
        ExpectRule(d, "no list");
        EXPECT_TRUE(d->Button7->Enabled());
        EXPECT_TRUE(d->Button8->Enabled());
        // With no list and no menu, no grid cell can be chosen.
        EXPECT_FALSE(d->StringGrid1->SelectCell(0, 1));
        EXPECT_FALSE(d->StringGrid1->SelectCell(1, 3));
        EXPECT_EQ(d->CurrentListName, "");
        EXPECT_EQ(d->CurrentMenuName, "");
    });
    EXPECT_EQ(result, mrOk);
    // The store's changes are whole when made: neither the show nor OK waits.
    EXPECT_EQ(Platform::SleptMilliseconds(), 0u);
    // OK writes the list key even when there are no lists, just without any Name values.
    EXPECT_TRUE(KeyExists("\\DDMenu"));
    EXPECT_EQ(Stored("\\DDMenu", "Name1"), "<none>");
    EXPECT_EQ(Stored("\\Input", "CurrList"), "");
    EXPECT_EQ(Stored("\\Input", "CurrMenu"), "");
}

TEST_F(DropDownTest, ListsMenusChoicesAndValuesReachTheStoreAtOk) {
    Drive([&](TMF_DropDownM* d) {
        Name("Add List", "Colours");
        d->Button1->Click();
        EXPECT_EQ(Entries(d->ComboBox2), std::vector<std::string>{"Colours"});
        ExpectRule(d, "list without menus");
        EXPECT_FALSE(d->StringGrid1->SelectCell(0, 1));   // no menu yet
        Name("Add Drop-Down Menu", "Basic");
        d->Button4->Click();
        ExpectRule(d, "full");
        EXPECT_EQ(d->CurrentListName, "Colours");
        EXPECT_EQ(d->CurrentMenuName, "Basic");
        // The working copy holds the names at once, the stored lists not yet.
        EXPECT_EQ(Stored("\\DDMenuTemp", "Name1"), "Colours");
        EXPECT_EQ(Stored("\\DDMenuTemp\\Colours", "Name1"), "Basic");
        EXPECT_EQ(Stored("\\DDMenu", "Name1"), "<none>");

        d->StringGrid1->SetCells(0, 1, "red");
        d->StringGrid1->SetCells(1, 1, "#f00");
        d->StringGrid1->SetCells(0, 2, " blue ");
        // Selecting any cell gives a choice without a value its caption.
        EXPECT_TRUE(d->StringGrid1->SelectCell(1, 5));
        EXPECT_EQ(d->StringGrid1->Cells(1, 1), "#f00");
        // The caption is copied as it stands, blanks included.
        EXPECT_EQ(d->StringGrid1->Cells(1, 2), " blue ");
        d->CheckBox1->SetChecked(true);

        // A second menu: the first is saved into the working copy.
        Name("Add Drop-Down Menu", "More");
        d->Button4->Click();
        // A new menu starts with an empty grid and the check box cleared.
        EXPECT_EQ(d->StringGrid1->Cells(0, 1), "");
        EXPECT_FALSE(d->CheckBox1->Checked());
        EXPECT_EQ(Stored("\\DDMenuTemp\\Colours\\Basic", "Choice2"), " blue ");
        // Typed and confirmed at once by OK: stored with an empty value.
        d->StringGrid1->SetCells(0, 1, "green");
    });
    EXPECT_EQ(Stored("\\DDMenu", "Name1"), "Colours");
    EXPECT_EQ(Stored("\\DDMenu\\Colours", "Name1"), "Basic");
    EXPECT_EQ(Stored("\\DDMenu\\Colours", "Name2"), "More");
    const std::map<std::string, std::string> basic = {{"Choice1", "red"},   {"Value1", "#f00"}, {"Choice2", " blue "},
                                                      {"Value2", " blue "}, {"ms", "t"},        {"Choice3", "<none>"}};
    for (const auto& [n, v] : basic) EXPECT_EQ(Stored("\\DDMenu\\Colours\\Basic", n), v) << n;
    EXPECT_EQ(Stored("\\DDMenu\\Colours\\More", "Choice1"), "green");
    EXPECT_EQ(Stored("\\DDMenu\\Colours\\More", "Value1"), "");
    EXPECT_EQ(Stored("\\DDMenu\\Colours\\More", "ms"), "f");
    // The current menu is the one last shown when OK was pressed.
    EXPECT_EQ(Stored("\\Input", "CurrList"), "Colours");
    EXPECT_EQ(Stored("\\Input", "CurrMenu"), "More");

    // Shown again: the current list and menu, and the other menu on choosing it.
    Drive(
        [&](TMF_DropDownM* d) {
            // ComboBox2 holds the lists and ComboBox1 holds the menus of the chosen list.
            EXPECT_EQ(d->ComboBox2->ItemIndex(), 0);
            EXPECT_EQ(Entries(d->ComboBox1), (std::vector<std::string>{"Basic", "More"}));
            EXPECT_EQ(d->ComboBox1->ItemIndex(), 1);
            EXPECT_EQ(d->StringGrid1->Cells(0, 1), "green");
            // Choosing Basic reloads the grid and the check box from the working copy.
            d->ComboBox1->Choose(0);
            EXPECT_EQ(d->StringGrid1->Cells(0, 2), " blue ");
            EXPECT_TRUE(d->CheckBox1->Checked());
            EXPECT_EQ(d->CurrentMenuName, "Basic");
        },
        false);
}

TEST_F(DropDownTest, CancelLeavesTheStoredListsAlone) {
    SeedThreeLists();
    // The stored current list is L2, so the editor opens on it. Deleting a list selects the one
    // before it, so the second click removes L1.
    Seed("\\Input", {{"CurrList", "L2"}, {"CurrMenu", "M"}});
    const int result = Drive(
        [&](TMF_DropDownM* d) {
            d->Button3->Click();   // deletes L2, without asking
            d->Button3->Click();   // and L1
            Name("Add List", "New");
            d->Button1->Click();
        },
        false);
    // Cancel leaves all three stored names and their menus as seeded.
    EXPECT_EQ(result, mrCancel);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Stored("\\DDMenu", "Name" + std::to_string(n)), "L" + std::to_string(n));
    EXPECT_EQ(Stored("\\DDMenu\\L2\\M", "Choice1"), "cL2");
    EXPECT_EQ(Stored("\\Input", "CurrList"), "L2");
    // The next show sees them all again.
    Drive(
        [&](TMF_DropDownM* d) {
            EXPECT_EQ(Entries(d->ComboBox2), (std::vector<std::string>{"L1", "L2", "L3"}));
            EXPECT_EQ(d->ComboBox2->ItemIndex(), 1);
        },
        false);
}

TEST_F(DropDownTest, DeletingAListRenumbersTheNamesAndSelectsTheOneBefore) {
    struct Case {
        int deleted;   // 0-based
        std::vector<std::string> names;
        int selected;
    };
    // Each row gives the deleted index, the names left and the index selected after the delete.
    // Deleting index 0 keeps index 0 because there is none before it. Deleting index 2 selects
    // index 1, which is L2.
    const Case cases[] = {
        {0, {"L2", "L3"}, 0},
        {1, {"L1", "L3"}, 0},
        {2, {"L1", "L2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        // The store is cleared on each round because the previous round's OK rewrote it.
        TRegistry().DeleteKey(kRoot + "\\DDMenu");
        SeedThreeLists();
        Drive([&](TMF_DropDownM* d) {
            d->ComboBox2->Choose(c.deleted);
            d->Button3->Click();
            EXPECT_EQ(Entries(d->ComboBox2), c.names);
            EXPECT_EQ(d->ComboBox2->ItemIndex(), c.selected);
            EXPECT_EQ(d->CurrentListName, c.names[static_cast<size_t>(c.selected)]);
            // The menus of the newly selected list, its first menu shown.
            EXPECT_EQ(d->CurrentMenuName, "M");
            EXPECT_EQ(d->StringGrid1->Cells(0, 1), "c" + c.names[static_cast<size_t>(c.selected)]);
            ExpectRule(d, "full");
        });
        EXPECT_EQ(Stored("\\DDMenu", "Name1"), c.names[0]);
        EXPECT_EQ(Stored("\\DDMenu", "Name2"), c.names[1]);
        // Two lists are left, renumbered as Name1 and Name2, so Name3 is gone.
        EXPECT_EQ(Stored("\\DDMenu", "Name3"), "<none>");
        // The deleted list's own key is removed at OK.
        EXPECT_FALSE(KeyExists("\\DDMenu\\L" + std::to_string(c.deleted + 1)));
    }
}

TEST_F(DropDownTest, DeletingMenusRenumbersThemAndTheLastLeavesTheListWithoutMenus) {
    Seed("\\DDMenu", {{"Name1", "L"}});
    Seed("\\DDMenu\\L", {{"Name1", "A"}, {"Name2", "B"}, {"Name3", "C"}});
    for (const char* m : {"A", "B", "C"}) Seed(std::string("\\DDMenu\\L\\") + m, {{"Choice1", m}});
    Drive([&](TMF_DropDownM* d) {
        // After B is deleted, A at index 0 is shown and C moves up to Name2 in the working copy at
        // once.
        d->ComboBox1->Choose(1);
        d->Button6->Click();
        EXPECT_EQ(Entries(d->ComboBox1), (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(d->ComboBox1->ItemIndex(), 0);
        EXPECT_EQ(d->StringGrid1->Cells(0, 1), "A");
        EXPECT_EQ(Stored("\\DDMenuTemp\\L", "Name2"), "C");
        EXPECT_EQ(Stored("\\DDMenuTemp\\L", "Name3"), "<none>");
        // These two clicks remove A and then C.
        d->Button6->Click();
        d->Button6->Click();
        EXPECT_EQ(d->ComboBox1->ItemCount(), 0);
        ExpectRule(d, "list without menus");
        EXPECT_EQ(d->CurrentMenuName, "");
        EXPECT_EQ(d->CurrentListName, "L");
    });
    // After OK the list remains with no menu names, and B's key is removed from the store.
    EXPECT_EQ(Stored("\\DDMenu\\L", "Name1"), "<none>");
    EXPECT_FALSE(KeyExists("\\DDMenu\\L\\B"));
    EXPECT_EQ(Stored("\\Input", "CurrMenu"), "");
}

TEST_F(DropDownTest, RenamingKeepsMenusAndChoicesAndTheNameTestSpeaks) {
    SeedThreeLists();
    Drive([&](TMF_DropDownM* d) {
        // A list and a menu renamed: their contents move along.
        Name("Edit List", "First", "L1");
        d->Button2->Click();
        EXPECT_EQ(d->ComboBox2->Items(0), "First");
        EXPECT_EQ(d->CurrentListName, "First");
        Name("Edit Drop-Down Menu", "Main", "M");
        d->Button5->Click();
        EXPECT_EQ(d->CurrentMenuName, "Main");

        // Refused names leave everything as it was, with one message each.
        const size_t before = boxes.size();
        // The six rows are: empty, blanks only, a backslash, a repeat, a repeat with blanks, and a
        // repeat in other letters. Renaming onto L3 below makes seven refusals.
        for (const char* bad : {"", "  ", "a\\b", "L2", " L2 ", "l2"}) {
            Name("Add List", bad);
            d->Button1->Click();
        }
        Name("Edit List", "L3", "First");
        d->Button2->Click();
        std::vector<std::string> messages;
        for (size_t i = before; i < boxes.size(); ++i)
            if (boxes[i].kind == "MessageDlg") messages.push_back(boxes[i].text);
        EXPECT_EQ(messages, std::vector<std::string>(7, "Invalid Name."));
        EXPECT_EQ(boxes.back().type, mtError);
        EXPECT_EQ(boxes.back().buttons, TMsgDlgButtons({mbYes}));
        EXPECT_EQ(Entries(d->ComboBox2), (std::vector<std::string>{"First", "L2", "L3"}));
        // Cancel in the input box changes nothing either.
        QueueAnswer("Edit List", mrCancel);
        d->Button2->Click();
        EXPECT_EQ(d->ComboBox2->Items(0), "First");
    });
    EXPECT_EQ(Stored("\\DDMenu", "Name1"), "First");
    EXPECT_FALSE(KeyExists("\\DDMenu\\L1"));
    EXPECT_EQ(Stored("\\DDMenu\\First", "Name1"), "Main");
    // The choice moved with both renames, to First and then Main.
    EXPECT_EQ(Stored("\\DDMenu\\First\\Main", "Choice1"), "cL1");
    EXPECT_EQ(Stored("\\Input", "CurrList"), "First");
    EXPECT_EQ(Stored("\\Input", "CurrMenu"), "Main");
}

TEST_F(DropDownTest, AHundredListsOrMenusAreTheLimit) {
    std::map<std::string, std::string> names;
    // The same hundred names N1 to N100 serve both as the lists and as the menus of list N1.
    for (int n = 1; n <= 100; ++n) names["Name" + std::to_string(n)] = "N" + std::to_string(n);
    Seed("\\DDMenu", names);
    Seed("\\DDMenu\\N1", names);
    Drive(
        [&](TMF_DropDownM* d) {
            EXPECT_EQ(d->ComboBox2->ItemCount(), 100);
            EXPECT_EQ(d->ComboBox1->ItemCount(), 100);
            const size_t before = boxes.size();
            d->Button1->Click();
            d->Button4->Click();
            // At the limit of 100, each add button shows only its message, so exactly two boxes
            // appear.
            ASSERT_EQ(boxes.size(), before + 2);   // no input box
            EXPECT_EQ(boxes[before].text, "Maximum quantity of the lists - 100.");
            EXPECT_EQ(boxes[before + 1].text, "Maximum quantity of the Drop-Down Menus - 100.");
        },
        false);
}

TEST_F(DropDownTest, UnreadEntriesStayAndUnknownCurrentNamesFallBackToTheFirst) {
    // Name2 is blank and Name3 names a list whose key holds only a menu key.
    Seed("\\DDMenu", {{"Name1", "A"}, {"Name2", " "}, {"Name3", "C"}});
    Seed("\\DDMenu\\A", {{"Name1", "X"}, {"Name2", "Y"}});
    Seed("\\DDMenu\\C\\Z", {{"Choice1", "z"}});
    // CurrList names no list, so the first list, A, is shown. CurrMenu " Y " matches Y once
    // trimmed.
    Seed("\\Input", {{"CurrList", "Nothing"}, {"CurrMenu", " Y "}});
    Drive([&](TMF_DropDownM* d) {
        // Only A is listed: neither the blank Name2 nor C after it. Still, OK leaves Name3 and C's
        // menu in the store.
        EXPECT_EQ(Entries(d->ComboBox2), std::vector<std::string>{"A"});
        EXPECT_EQ(d->ComboBox2->ItemIndex(), 0);
        // The stored current menu is compared trimmed.
        EXPECT_EQ(d->ComboBox1->ItemIndex(), 1);
    });
    EXPECT_EQ(Stored("\\DDMenu", "Name3"), "C");
    EXPECT_EQ(Stored("\\DDMenu\\C\\Z", "Choice1"), "z");
    // OK writes back the names that were actually shown, not the ones seeded.
    EXPECT_EQ(Stored("\\Input", "CurrList"), "A");
    EXPECT_EQ(Stored("\\Input", "CurrMenu"), "Y");
}

TEST_F(DropDownTest, ChoicesAndValuesAsLines) {
    Seed("\\DDMenu", {{"Name1", "L"}});
    Seed("\\DDMenu\\L", {{"Name1", "M"}});
    Seed("\\DDMenu\\L\\M",
         {{"Choice1", "a"}, {"Value1", "1"}, {"Choice2", "b"}, {"Value2", "2"}, {"Choice3", "c"}, {"Value3", "3"}});
    // Answers the column editor: checks what it shows, types the text, presses OK or Cancel.
    auto editor = [&](const std::string& caption, const std::string& shown, const std::string& typed, bool ok) {
        // The editor is matched by its caption; the same form serves both the choices and the
        // values.
        QueueAnswer(caption, [=](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* e = dynamic_cast<TMF_KeysValues*>(req.form);
            EXPECT_NE(e, nullptr);
            if (!e) return a;
            e->Show();
            EXPECT_EQ(e->Caption(), caption);
            EXPECT_EQ(e->Memo1->Text(), shown);
            e->Memo1->SetText(typed);
            (ok ? e->Button1 : e->Button2)->Click();
            a.result = e->ModalResult();
            return a;
        });
    };
    Drive([&](TMF_DropDownM* d) {
        auto column = [&](int c) {
            std::vector<std::string> r;
            // This reads rows 1 to 5; row 0 holds the headings.
            for (int row = 1; row <= 5; ++row) r.push_back(d->StringGrid1->Cells(c, row));
            return r;
        };
        // Cancel: nothing changes.
        editor("Edit Choices", "a\r\nb\r\nc", "x", false);
        d->Button9->Click();
        EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "c", "", ""}));
        // An empty line ends the copy; the rows below keep their cells.
        editor("Edit Choices", "a\r\nb\r\nc", "x\r\n\r\ny", true);
        d->Button9->Click();
        EXPECT_EQ(column(0), (std::vector<std::string>{"x", "b", "c", "", ""}));
        // More lines than rows: the new rows get the line as their value too.
        editor("Edit Choices", "x\r\nb\r\nc", "x\r\nb\r\nc\r\n d ", true);
        d->Button9->Click();
        EXPECT_EQ(column(0), (std::vector<std::string>{"x", "b", "c", " d ", ""}));
        // The new row's value is the line as typed, blanks kept.
        EXPECT_EQ(column(1), (std::vector<std::string>{"1", "2", "3", " d ", ""}));
        editor("Edit Values", "1\r\n2\r\n3\r\n d ", "one\r\ntwo", true);
        d->Button10->Click();
        EXPECT_EQ(column(1), (std::vector<std::string>{"one", "two", "3", " d ", ""}));
        // Only the first hundred of more lines reach the grid.
        std::string many;
        // This builds 101 lines, c1 to c101, joined by CR LF.
        for (int n = 1; n <= 101; ++n) many += (n > 1 ? "\r\n" : "") + std::string("c") + std::to_string(n);
        editor("Edit Choices", "x\r\nb\r\nc\r\n d ", many, true);
        d->Button9->Click();
        EXPECT_EQ(d->StringGrid1->Cells(0, 100), "c100");
        // 101 rows: one heading row and a hundred choice rows.
        EXPECT_EQ(d->StringGrid1->RowCount(), 101);
    });
    // Only the hundred grid rows reach the store, so Choice101 never appears.
    EXPECT_EQ(Stored("\\DDMenu\\L\\M", "Choice100"), "c100");
    EXPECT_EQ(Stored("\\DDMenu\\L\\M", "Value1"), "one");
    EXPECT_EQ(Stored("\\DDMenu\\L\\M", "Choice101"), "<none>");
}

TEST_F(DropDownTest, TheLineCounter) {
    struct Case {
        std::string text;
        const char* caption;
        bool red;
    };
    std::string hundred, hundredOne;
    for (int n = 1; n <= 101; ++n) {
        // Both texts end with a line end, which adds no line. They count 100 and 101 lines.
        if (n <= 100) hundred += "x\r\n";
        hundredOne += "x\r\n";
    }
    const Case cases[] = {
        {"", "0 lines", false},           {"a", "1 line", false},
        {"a\r\n", "1 line", false},   // a final line end adds no line
        {"a\r\n\r\nb", "3 lines", false}, {hundred, "100 lines", false},
        {hundredOne, "101 lines", true},
    };
    // The column editor is made directly rather than shown modally. Each SetText is read from
    // Label1 at once, and Close followed by Pump lets it finish closing.
    auto* e = new TMF_KeysValues(Application);
    e->DoCreate();
    e->Show();
    for (const Case& c : cases) {
        e->Memo1->SetText(c.text);
        EXPECT_EQ(e->Label1->Caption(), c.caption);
        EXPECT_EQ(e->Label1->FontColor(), c.red ? clRed : clWindowText) << c.caption;
    }
    e->Close();
    Pump(0);
}

TEST_F(DropDownTest, AFailingOkKeepsTheStoredListsAndSaysWhy) {
    SeedThreeLists();
    // This is the temporary file the store writes before replacing its file. Making a directory at
    // that path makes every write fail.
    const std::string tmp = Platform::SaveTempPath(Platform::RegistryFilePath(HKEY_CURRENT_USER));
    int result = Drive(
        [&](TMF_DropDownM* d) {
            d->Button3->Click();   // L1 goes from the working copy
            // Every further write of the store fails: its temporary file cannot be made.
            ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
            const size_t before = boxes.size();
            d->Button7->Click();
            // A failed OK shows one message and nothing more.
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().text.rfind("The drop-down lists could not be stored: ", 0), 0u) << boxes.back().text;
            EXPECT_NE(boxes.back().text.find("The lists stored before are kept."), std::string::npos);
            // A modal result of 0 means the dialog stays open. Drive then presses Cancel, hence
            // mrCancel below.
            EXPECT_EQ(d->ModalResult(), 0);   // still open
            // The directory is removed so that later writes can succeed.
            rmdir(tmp.c_str());
        },
        false);
    EXPECT_EQ(result, mrCancel);
    // On disk, as a new start reads it.
    Platform::ResetRegistryCache();
    EXPECT_EQ(Stored("\\DDMenu", "Name1"), "L1");
    EXPECT_EQ(Stored("\\DDMenu\\L1\\M", "Choice1"), "cL1");
}

TEST_F(DropDownTest, NamesArePlainDataInTheStore) {
    const std::string nul("a\0b", 3);
    Drive([&](TMF_DropDownM* d) {
        // Each of the three list names gets a menu named ".." whose first choice is "v" plus the
        // list's name.
        for (const std::string& n : {std::string(".."), std::string("/tmp/x"), nul}) {
            Name("Add List", n);
            d->Button1->Click();
            Name("Add Drop-Down Menu", "..");
            d->Button4->Click();
            d->StringGrid1->SetCells(0, 1, "v" + n);
        }
    });
    Platform::ResetRegistryCache();
    EXPECT_EQ(Stored("\\DDMenu", "Name1"), "..");
    EXPECT_EQ(Stored("\\DDMenu", "Name2"), "/tmp/x");
    EXPECT_EQ(Stored("\\DDMenu", "Name3"), nul);
    // "." and "/" are only parts of key names below the root. The NUL name is compared with all
    // three of its bytes.
    EXPECT_EQ(Stored("\\DDMenu\\..\\..", "Choice1"), "v..");
    EXPECT_EQ(Stored("\\DDMenu\\/tmp/x\\..", "Choice1"), "v/tmp/x");
    EXPECT_EQ(Stored("\\DDMenu\\" + nul + "\\..", "Choice1"), "v" + nul);
    // No file is made at the path that a list name spells.
    EXPECT_FALSE(FileExists("/tmp/x"));
    // The store is still one file, beside nothing else.
    EXPECT_EQ(vt::Run("test \"$(ls -A '" + ExtractFileDir(Platform::RegistryFilePath(HKEY_CURRENT_USER)) +
                      "' | grep -v '^HKEY_' | wc -l)\" = 0"),
              0);
}

}   // namespace
