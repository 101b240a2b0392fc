// The drop-down choice-list editor: showing builds the working copy
// "\DDMenuTemp" from "\DDMenu"; every list and menu operation lands in the
// working copy at once; OK puts the working copy in the place of "\DDMenu"
// and stores the current list and menu; Cancel leaves the stored lists alone.
//
// Divisions: helpers; TMF_KeysValues; the editor's form and rules; show and
// OK; lists; menus; the grid and its column editor.
#include "cgi/MF_DropDownM.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "mainbar/SettingsStore.h"

namespace {

// Root of the stored lists; OK swaps the working copy into this place.
const std::string kStored = "\\DDMenu";
// Working copy: the only tree the list and menu handlers change while the dialog is open.
const std::string kWork = "\\DDMenuTemp";
// Highest number the numbered readers try, and the most lists, or menus per list, that Add
// accepts.
constexpr int kMaxEntries = 100;
// Data rows of the grid; row 0 is the header, so the grid has kRows + 1 rows.
constexpr int kRows = 100;

// Error dialog with a single Yes button; used for both refused input and store failures.
void MessageBox(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0); }

std::string Num(int n) { return IntToStr(n); }

// Copies a box's entries in display order, so index i here matches ItemIndex i for the name test's
// skip.
std::vector<std::string> Items(const TComboBox* box) {
    std::vector<std::string> r;
    for (int i = 0; i < box->ItemCount(); ++i) r.push_back(box->Items(i));
    return r;
}

}   // namespace

// Tries prefix1 up to prefix100 and stops at the first value that is empty once trimmed, even if
// later numbers exist. Kept names are not trimmed. Example: Name1 "A", Name2 "  ", Name3 "C" gives
// {"A"}.
std::vector<std::string> ReadNumberedNames(TSettingsStore& store, const std::string& prefix) {
    std::vector<std::string> names;
    for (int n = 1; n <= kMaxEntries; ++n) {
        std::string v = store.Read(prefix + Num(n));
        if (Trim(v).empty()) break;
        names.push_back(v);
    }
    return names;
}

// ============================================================================
// TMF_KeysValues: one column of a menu as lines, with a line counter.
// ============================================================================

TMF_KeysValues::TMF_KeysValues(TComponent* owner) : TForm(owner) {
    SetName("MF_KeysValues");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetFixedClientSize(380, 255);
    GroupBox1 = CreateControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 364, 208);
    Label1 = CreateControl<TLabel>(this, GroupBox1, "Label1", 12, 16, 200, 16);
    Memo1 = CreateControl<TMemo>(this, GroupBox1, "Memo1", 12, 36, 340, 162);
    Memo1->SetWordWrap(false);   // both scroll bars
    Memo1->OnChange = [this](TObject* s) { Memo1Change(s); };
    Button1 = CreateControl<TButton>(this, this, "Button1", 216, 222, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);   // Enter in the dialog confirms it
    // Closing with this button's modal result makes ShowModal return mrOk, which is how EditColumn
    // tells OK from Cancel.
    Button1->OnClick = [this](TObject*) { Close(); };
    Button2 = CreateControl<TButton>(this, this, "Button2", 297, 222, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->OnClick = [this](TObject*) { Close(); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TMF_KeysValues::FormShow(TObject*) { CountLines(); }

void TMF_KeysValues::Memo1Change(TObject*) { CountLines(); }

void TMF_KeysValues::CountLines() {
    const int n = Memo1->LineCount();
    // Example: 0 gives "0 lines", 1 gives "1 line", 101 gives "101 lines" in red.
    Label1->SetCaption(n == 1 ? std::string("1 line") : Num(n) + " lines");
    // Lines past the hundredth never reach the grid.
    Label1->SetFontColor(n > kRows ? clRed : clWindowText);
}

// caFree: the form frees itself once closed, so no caller deletes it.
void TMF_KeysValues::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// ============================================================================
// The editor's form, the name test and the enabling rules
// ============================================================================

TMF_DropDownM::TMF_DropDownM(TComponent* owner) : TForm(owner) {
    SetName("MF_DropDownM");
    SetCaption("Edit Drop-Down Menu");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetFixedClientSize(409, 272);
    // Helper for one button at the common height of 23; the enabled flag here is the state before
    // FormShow applies the rules.
    auto button = [this](TButton*& b, const std::string& name, const std::string& caption, int left, int top, int width,
                         bool enabled) {
        b = CreateControl<TButton>(this, this, name, left, top, width, 23);
        b->SetCaption(caption);
        b->SetEnabled(enabled);
    };
    Label2 = CreateControl<TLabel>(this, this, "Label2", 8, 12, 40, 16);
    Label2->SetCaption("List:");
    ComboBox2 = CreateControl<TComboBox>(this, this, "ComboBox2", 52, 8, 162, 23);
    ComboBox2->SetDropDownList(true);
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    button(Button1, "Button1", "Add...", 220, 8, 56, true);
    button(Button2, "Button2", "Edit...", 282, 8, 56, false);
    button(Button3, "Button3", "Delete", 344, 8, 57, false);
    Label1 = CreateControl<TLabel>(this, this, "Label1", 8, 42, 40, 16);
    Label1->SetCaption("Name:");
    ComboBox1 = CreateControl<TComboBox>(this, this, "ComboBox1", 52, 38, 162, 23);
    ComboBox1->SetDropDownList(true);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    button(Button4, "Button4", "Add...", 220, 38, 56, true);
    button(Button5, "Button5", "Edit...", 282, 38, 56, false);
    button(Button6, "Button6", "Delete", 344, 38, 57, false);
    StringGrid1 = CreateControl<TStringGrid>(this, this, "StringGrid1", 8, 70, 330, 162);
    StringGrid1->SetColCount(2);
    // Header row plus one row per possible choice, so row r holds choice r.
    StringGrid1->SetRowCount(kRows + 1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetColWidth(0, 118);
    StringGrid1->SetColWidth(1, 194);
    // Tall enough for the toolkit's font; the dialog's grid shows nine rows.
    StringGrid1->SetDefaultRowHeight(18);
    StringGrid1->SetEditing(true);
    StringGrid1->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { StringGrid1SelectCell(s, c, r, can); };
    button(Button9, "Button9", "Choices...", 342, 70, 59, false);
    button(Button10, "Button10", "Values...", 342, 98, 59, false);
    CheckBox1 = CreateControl<TCheckBox>(this, this, "CheckBox1", 8, 242, 140, 17);
    CheckBox1->SetCaption("Multiple Selection");
    CheckBox1->SetEnabled(false);
    // OK gets no modal result here; Button7Click sets mrOk only after the store change succeeds,
    // so a failure keeps the dialog open.
    button(Button7, "Button7", "OK", 244, 240, 75, true);
    Button7->SetDefault(true);   // Enter in the dialog confirms it
    button(Button8, "Button8", "Cancel", 326, 240, 75, true);
    Button8->SetModalResult(mrCancel);

    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    Button5->OnClick = [this](TObject* s) { Button5Click(s); };
    Button6->OnClick = [this](TObject* s) { Button6Click(s); };
    Button9->OnClick = [this](TObject* s) { Button9Click(s); };
    Button10->OnClick = [this](TObject* s) { Button10Click(s); };
    Button7->OnClick = [this](TObject* s) { Button7Click(s); };
    // Cancel only closes: nothing is copied back to "\DDMenu", and the next FormShow discards the
    // working copy left behind.
    Button8->OnClick = [this](TObject*) { Close(); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TMF_DropDownM::FormCreate(TObject*) {
    // Header texts; FormCreate runs once, and ClearGrid never touches row 0.
    StringGrid1->SetCells(0, 0, " Choice");
    StringGrid1->SetCells(1, 0, " Value");
}

void TMF_DropDownM::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// Runs one store step unless an earlier step of the same handler failed. Only std::exception is
// caught; the first failure's text is kept in storeError_. Each handler resets storeFailed_ at its
// start, so a failure never blocks a later click.
template <class F>
void TMF_DropDownM::StoreStep(F step) {
    if (storeFailed_) return;
    try {
        step();
    } catch (const std::exception& e) {
        storeFailed_ = true;
        storeError_ = e.what();
    }
}

bool TMF_DropDownM::IsRefusedName(const std::string& name, const std::vector<std::string>& others, int skip) {
    const std::string trimmed = Trim(name);
    // The backslash test guards the key path: names are joined into keys with "\\", so "a\\b"
    // would address a nested key.
    if (trimmed.empty() || name.find('\\') != std::string::npos) return true;
    // skip leaves out the entry being renamed, so keeping a name or changing only its letter case
    // is accepted.
    for (int i = 0; i < static_cast<int>(others.size()); ++i) {
        if (i == skip) continue;
        const std::string& o = others[static_cast<size_t>(i)];
        // The same text once trimmed, or the same store key (names of keys
        // ignore letter case, so "Colours" and "colours" would share one).
        if (trimmed == o || LowerCase(trimmed) == LowerCase(o) || LowerCase(name) == LowerCase(o)) return true;
    }
    return false;
}

bool TMF_DropDownM::AskName(const std::string& caption, const std::string& preset, TComboBox* box, int skip,
                            std::string& name) {
    // The preset fills the input box, so Edit starts from the current name; Add passes "".
    name = preset;
    // False on Cancel; the caller then changes nothing.
    if (!InputQuery(caption, "Name:", name)) return false;
    // The entered text is tested as typed, and callers add it untrimmed to the box and to the
    // store.
    if (IsRefusedName(name, Items(box), skip)) {
        MessageBox("Invalid Name.");
        return false;
    }
    return true;
}

void TMF_DropDownM::ClearGrid() {
    // Only data rows 1..100 are blanked; callers clear before LoadMenu, since LoadMenu writes rows
    // but never blanks them.
    for (int r = 1; r <= kRows; ++r) {
        StringGrid1->SetCells(0, r, "");
        StringGrid1->SetCells(1, r, "");
    }
    CheckBox1->SetChecked(false);
}

// No list: only adding a list makes sense; every menu and grid control is off.
void TMF_DropDownM::NoListRule() {
    Button1->SetEnabled(true);
    for (TControl* c :
         std::initializer_list<TControl*>{Button2, Button3, Button4, Button5, Button6, Button9, Button10, CheckBox1})
        c->SetEnabled(false);
}

// A list with no menus: list operations and adding a menu, but nothing that needs a menu.
void TMF_DropDownM::ListWithoutMenusRule() {
    for (TControl* c : std::initializer_list<TControl*>{Button1, Button2, Button3, Button4}) c->SetEnabled(true);
    for (TControl* c : std::initializer_list<TControl*>{Button5, Button6, Button9, Button10, CheckBox1})
        c->SetEnabled(false);
}

// A list and a menu are selected: every control is on.
void TMF_DropDownM::FullRule() {
    for (TControl* c : std::initializer_list<TControl*>{Button1, Button2, Button3, Button4, Button5, Button6, Button9,
                                                        Button10, CheckBox1})
        c->SetEnabled(true);
}

std::string TMF_DropDownM::SelectedList() const {
    const int i = ComboBox2->ItemIndex();
    // Empty when nothing is selected, which callers treat as "no list".
    return i < 0 ? std::string() : ComboBox2->Items(i);
}

std::string TMF_DropDownM::SelectedMenu() const {
    const int i = ComboBox1->ItemIndex();
    // Empty when nothing is selected, which callers treat as "no menu".
    return i < 0 ? std::string() : ComboBox1->Items(i);
}

// Closes the gap after deleting index i. Example: four names, i = 1, newCount 3: Name2 is deleted,
// Name3 becomes Name2, Name4 becomes Name3, and any Name4 still there is deleted.
void TMF_DropDownM::RenumberNames(TSettingsStore& store, int i, int newCount) {
    store.DeleteValue("Name" + Num(i + 1));
    for (int k = i + 2; k <= newCount + 1; ++k) store.RenameValue("Name" + Num(k), "Name" + Num(k - 1));
    store.DeleteValue("Name" + Num(newCount + 1));
}

// ============================================================================
// Show and OK
// ============================================================================

void TMF_DropDownM::FormShow(TObject*) {
    // A failure from an earlier handler must not skip this show's steps.
    storeFailed_ = false;
    ComboBox1->ClearItems();
    ComboBox2->ClearItems();
    ClearGrid();
    TSettingsStore store;
    std::vector<std::string> lists, menus;
    std::string currList, currMenu;
    // The working copy is rebuilt from "\DDMenu" after any old one is dropped. If a step throws,
    // the rest of this lambda and every later StoreStep of this show are skipped, so lists and
    // menus stay empty.
    StoreStep([&] {
        store.OpenKey(kStored);
        store.CloseKey();
        store.DeleteKey(kWork);
        store.MoveKey(kStored, kWork, false);
        if (store.OpenKey(kWork)) lists = ReadNumberedNames(store, "Name");
        if (store.OpenKey("\\Input")) currList = Trim(store.Read("CurrList"));
    });
    for (const std::string& l : lists) ComboBox2->AddItem(l);
    // Falls back to the first list when CurrList is empty or not found. Example: lists {A, B, C}
    // and CurrList "B" give index 1.
    int listIndex = 0;
    for (int i = 0; i < static_cast<int>(lists.size()) && !currList.empty(); ++i)
        if (lists[static_cast<size_t>(i)] == currList) {
            listIndex = i;
            break;
        }
    if (!lists.empty()) {
        // Only the menus of the chosen list are read; the other lists' menus are read when the
        // list box changes.
        StoreStep([&] {
            if (store.OpenKey(kWork + "\\" + lists[static_cast<size_t>(listIndex)]))
                menus = ReadNumberedNames(store, "Name");
        });
        for (const std::string& m : menus) ComboBox1->AddItem(m);
    }
    StoreStep([&] {
        if (store.OpenKey("\\Input")) currMenu = Trim(store.Read("CurrMenu"));
    });
    // Falls back to the first menu when CurrMenu is empty or not among this list's menus.
    int menuIndex = 0;
    for (int i = 0; i < static_cast<int>(menus.size()) && !currMenu.empty(); ++i)
        if (menus[static_cast<size_t>(i)] == currMenu) {
            menuIndex = i;
            break;
        }

    if (lists.empty()) {
        NoListRule();
        CurrentListName.clear();
    } else {
        ComboBox2->SetItemIndex(listIndex);
        CurrentListName = lists[static_cast<size_t>(listIndex)];
    }
    if (menus.empty()) {
        // The selected list has no menus: nothing that needs a menu stays enabled.
        for (TControl* c : std::initializer_list<TControl*>{Button5, Button6, Button9, Button10, CheckBox1})
            c->SetEnabled(false);
        CurrentMenuName.clear();
    } else {
        // Enabling comes before loading so the grid and check box are live when filled.
        FullRule();
        ComboBox1->SetItemIndex(menuIndex);
        // The grid shows the working copy's data, just rebuilt from the stored tree, so it matches
        // what OK would keep.
        LoadMenu(CurrentListName, menus[static_cast<size_t>(menuIndex)]);
        CurrentMenuName = menus[static_cast<size_t>(menuIndex)];
    }
}

void TMF_DropDownM::Button7Click(TObject*) {
    storeFailed_ = false;
    // Both stay empty when their boxes are empty, so an empty CurrList or CurrMenu is written.
    const std::string list = ComboBox2->ItemCount() > 0 ? SelectedList() : std::string();
    const std::string menu = ComboBox2->ItemCount() > 0 && ComboBox1->ItemCount() > 0 ? SelectedMenu() : std::string();
    // The grid's unsaved edits go into the working copy first, so the copy that replaces "\DDMenu"
    // holds them.
    if (!list.empty() && !menu.empty()) SaveMenu(list, menu);
    TSettingsStore store;
    // The working copy takes the place of the stored lists in one change of
    // the store, so no failure or crash can leave them half written or gone.
    StoreStep([&] {
        // Throwing hands the store's error text to StoreStep, which records it and stops the
        // remaining writes.
        if (!store.ReplaceKey(kWork, kStored)) throw ERegistryException(store.LastError());
        if (!store.OpenKey("\\Input")) throw ERegistryException(store.LastError());
        store.Write("CurrList", list);
        store.Write("CurrMenu", menu);
    });
    // storeError_ holds the text of the first failing step of this click, including any from
    // SaveMenu above.
    if (storeFailed_) {
        // The stored lists stay as they were; the dialog stays open with the
        // user's work, to try again or cancel.
        MessageBox("The drop-down lists could not be stored: " + storeError_ +
                   ".\r\nThe lists stored before are kept.");
        return;
    }
    // mrOk is set only here, after every step succeeded.
    SetModalResult(mrOk);
    Close();
}

// ============================================================================
// Lists
// ============================================================================

void TMF_DropDownM::Button1Click(TObject*) {
    storeFailed_ = false;
    // Checked before asking, so the input box never opens when the limit is reached.
    if (ComboBox2->ItemCount() >= kMaxEntries) {
        MessageBox("Maximum quantity of the lists - 100.");
        return;
    }
    std::string name;
    if (!AskName("Add List", "", ComboBox2, -1, name)) return;
    // The shown menu is saved before the grid is cleared for the new list, or its edits would be
    // lost.
    if (ComboBox2->ItemIndex() >= 0 && ComboBox1->ItemIndex() >= 0 && !SelectedList().empty() &&
        !CurrentMenuName.empty())
        SaveMenu(SelectedList(), SelectedMenu());
    ClearGrid();
    ComboBox1->ClearItems();
    CurrentMenuName.clear();
    // The new list is appended and selected; it has no menus yet.
    ComboBox2->AddItem(name);
    ComboBox2->SetItemIndex(ComboBox2->ItemCount() - 1);
    ListWithoutMenusRule();
    StoreStep([&] {
        TSettingsStore store;
        // Numbered with the count after adding. Example: three lists, the fourth gets Name4.
        if (store.OpenKey(kWork)) store.Write("Name" + Num(ComboBox2->ItemCount()), name);
        // An empty key for the new list, so reading its menus finds nothing rather than failing to
        // open.
        store.CreateKey(kWork + "\\" + name);
    });
    CurrentListName = name;
}

void TMF_DropDownM::Button2Click(TObject*) {
    storeFailed_ = false;
    const int i = ComboBox2->ItemIndex();
    if (i < 0) return;
    // The old name is kept to move the list's key with all its menus.
    const std::string old = ComboBox2->Items(i);
    std::string name;
    if (!AskName("Edit List", old, ComboBox2, i, name)) return;
    // Only the entry's text changes; the menus box and grid still show the same list.
    ComboBox2->SetItem(i, name);
    ComboBox2->SetItemIndex(i);
    StoreStep([&] {
        TSettingsStore store;
        // Index i is number i + 1: the first entry is Name1.
        if (store.OpenKey(kWork)) store.Write("Name" + Num(i + 1), name);
        store.MoveKey(kWork + "\\" + old, kWork + "\\" + name, true);
    });
    CurrentListName = name;
}

void TMF_DropDownM::Button3Click(TObject*) {
    storeFailed_ = false;
    const int i = ComboBox2->ItemIndex();
    if (i < 0) return;
    const std::string name = ComboBox2->Items(i);
    // Removed from the box before the store, so count is the new number of lists for
    // RenumberNames.
    ComboBox2->DeleteItem(i);
    const int count = ComboBox2->ItemCount();
    StoreStep([&] {
        TSettingsStore store;
        // The list's key goes with all its menus; its grid is not saved, since its data is
        // dropped.
        store.DeleteKey(kWork + "\\" + name);
        if (store.OpenKey(kWork)) RenumberNames(store, i, count);
    });
    // The previous entry is selected, or index 0 when the first was deleted. Example: deleting
    // index 2 of four selects index 1.
    if (count > 0) ComboBox2->SetItemIndex(i == 0 ? 0 : i - 1);
    ComboBox1->ClearItems();
    ClearGrid();
    if (count == 0) {
        NoListRule();
        CurrentListName.clear();
        CurrentMenuName.clear();
        return;
    }
    CurrentListName = SelectedList();
    std::vector<std::string> menus;
    // The newly selected list's menus come from the working copy; its first menu, if any, is
    // shown.
    StoreStep([&] {
        TSettingsStore store;
        if (store.OpenKey(kWork + "\\" + CurrentListName)) menus = ReadNumberedNames(store, "Name");
    });
    for (const std::string& m : menus) ComboBox1->AddItem(m);
    if (menus.empty()) {
        ListWithoutMenusRule();
        CurrentMenuName.clear();
    } else {
        ComboBox1->SetItemIndex(0);
        CurrentMenuName = menus[0];
        FullRule();
        LoadMenu(CurrentListName, CurrentMenuName);
    }
}

void TMF_DropDownM::ComboBox2Change(TObject*) {
    storeFailed_ = false;
    // The menus box still shows the old list's menus, so the grid is saved under CurrentListName,
    // the list being left, before anything is cleared.
    if (ComboBox1->ItemCount() > 0) {
        const std::string menu = SelectedMenu();
        if (!CurrentListName.empty() && !menu.empty()) SaveMenu(CurrentListName, menu);
    }
    ComboBox1->ClearItems();
    ClearGrid();
    // No selection: nothing that needs a list's menus stays enabled.
    if (ComboBox2->ItemIndex() < 0) {
        for (TControl* c : std::initializer_list<TControl*>{Button4, Button5, Button6, Button9, Button10, CheckBox1})
            c->SetEnabled(false);
        CurrentListName.clear();
        CurrentMenuName.clear();
        return;
    }
    const std::string list = SelectedList();
    std::vector<std::string> menus;
    StoreStep([&] {
        TSettingsStore store;
        // A list with no key or no names reads as having no menus.
        if (store.OpenKey(kWork + "\\" + list)) menus = ReadNumberedNames(store, "Name");
    });
    for (const std::string& m : menus) ComboBox1->AddItem(m);
    CurrentListName = list;
    if (menus.empty()) {
        ListWithoutMenusRule();
        CurrentMenuName.clear();
    } else {
        // Enabling comes before loading so the grid and check box are live when filled.
        FullRule();
        ComboBox1->SetItemIndex(0);
        CurrentMenuName = menus[0];
        LoadMenu(list, CurrentMenuName);
    }
}

// ============================================================================
// Menus
// ============================================================================

void TMF_DropDownM::Button4Click(TObject*) {
    storeFailed_ = false;
    if (ComboBox1->ItemCount() >= kMaxEntries) {
        MessageBox("Maximum quantity of the Drop-Down Menus - 100.");
        return;
    }
    const std::string list = SelectedList();
    // Menus live under a list, so without a selected list nothing is added.
    if (list.empty()) return;
    std::string name;
    if (!AskName("Add Drop-Down Menu", "", ComboBox1, -1, name)) return;
    // The shown menu is saved before the grid is cleared for the new menu.
    if (ComboBox1->ItemIndex() >= 0 && !Trim(SelectedMenu()).empty()) SaveMenu(list, SelectedMenu());
    ComboBox1->AddItem(name);
    ComboBox1->SetItemIndex(ComboBox1->ItemCount() - 1);
    StoreStep([&] {
        TSettingsStore store;
        // Numbered with the count after adding, as for lists. Example: two menus, the third gets
        // Name3.
        if (store.OpenKey(kWork + "\\" + list)) store.Write("Name" + Num(ComboBox1->ItemCount()), name);
        // The new menu's key starts empty; choices reach it when the grid is saved under this
        // name.
        store.CreateKey(kWork + "\\" + list + "\\" + name);
    });
    // The new menu starts with an empty grid and an unchecked box.
    ClearGrid();
    CurrentMenuName = name;
    FullRule();
}

void TMF_DropDownM::Button5Click(TObject*) {
    storeFailed_ = false;
    const std::string list = SelectedList();
    const int i = ComboBox1->ItemIndex();
    if (list.empty() || i < 0) return;
    // The old name is kept to move the menu's key with its choices.
    const std::string old = ComboBox1->Items(i);
    std::string name;
    if (!AskName("Edit Drop-Down Menu", old, ComboBox1, i, name)) return;
    ComboBox1->SetItem(i, name);
    ComboBox1->SetItemIndex(i);
    StoreStep([&] {
        TSettingsStore store;
        // Index i is number i + 1 among this list's menu names.
        if (store.OpenKey(kWork + "\\" + list)) store.Write("Name" + Num(i + 1), name);
        store.MoveKey(kWork + "\\" + list + "\\" + old, kWork + "\\" + list + "\\" + name, true);
    });
    CurrentMenuName = name;
}

void TMF_DropDownM::Button6Click(TObject*) {
    storeFailed_ = false;
    const std::string list = SelectedList();
    const int i = ComboBox1->ItemIndex();
    if (list.empty() || i < 0) return;
    const std::string menu = ComboBox1->Items(i);
    // Removed from the box first, so count is the new number of menus for RenumberNames.
    ComboBox1->DeleteItem(i);
    const int count = ComboBox1->ItemCount();
    StoreStep([&] {
        TSettingsStore store;
        // The menu's key goes with its choices; the grid's unsaved edits are dropped.
        store.DeleteKey(kWork + "\\" + list + "\\" + menu);
        if (store.OpenKey(kWork + "\\" + list)) RenumberNames(store, i, count);
    });
    ClearGrid();
    if (count > 0) {
        // The previous menu is selected, or index 0 when the first was deleted, and its data
        // loaded.
        ComboBox1->SetItemIndex(i == 0 ? 0 : i - 1);
        CurrentMenuName = SelectedMenu();
        LoadMenu(list, CurrentMenuName);
    } else {
        for (TControl* c : std::initializer_list<TControl*>{Button5, Button6, Button9, Button10, CheckBox1})
            c->SetEnabled(false);
        CurrentMenuName.clear();
    }
}

void TMF_DropDownM::ComboBox1Change(TObject*) {
    storeFailed_ = false;
    const std::string list = SelectedList();
    // No selection: the grid is cleared without saving, and menu controls are disabled.
    if (ComboBox1->ItemIndex() < 0) {
        ClearGrid();
        for (TControl* c : std::initializer_list<TControl*>{Button5, Button6, Button9, Button10, CheckBox1})
            c->SetEnabled(false);
        CurrentMenuName.clear();
        return;
    }
    const std::string menu = SelectedMenu();
    // CurrentMenuName still names the menu being left while the box already shows the new one, so
    // the grid is saved under the old name before the new menu loads.
    if (!list.empty() && !CurrentMenuName.empty()) SaveMenu(list, CurrentMenuName);
    ClearGrid();
    if (!list.empty() && !menu.empty()) LoadMenu(list, menu);
    CurrentMenuName = menu;
}

// ============================================================================
// The grid: saving, loading, cell selection and the column editor
// ============================================================================

void TMF_DropDownM::SaveMenu(const std::string& list, const std::string& menu) {
    const std::string key = kWork + "\\" + list + "\\" + menu;
    StoreStep([&] {
        TSettingsStore store;
        // Deleting first drops the choices of a longer earlier version.
        store.DeleteKey(key);
        // A key that cannot be opened leaves the working copy without this menu.
        if (!store.OpenKey(key)) return;
        for (int r = 1; r <= kRows; ++r) {
            // Saving stops at the first choice that is empty once trimmed. Example: rows 1, 2 and
            // 4 filled, row 3 empty: only choices 1 and 2 are stored.
            if (Trim(StringGrid1->Cells(0, r)).empty()) break;
            store.Write("Choice" + Num(r), StringGrid1->Cells(0, r));
            // The value is stored as it stands, even when empty.
            store.Write("Value" + Num(r), StringGrid1->Cells(1, r));
        }
        // "t" when several choices may be picked at once, "f" otherwise.
        store.Write("ms", CheckBox1->Checked() ? "t" : "f");
    });
}

void TMF_DropDownM::LoadMenu(const std::string& list, const std::string& menu) {
    StoreStep([&] {
        TSettingsStore store;
        // Without the key the grid stays as the caller cleared it.
        if (!store.OpenKey(kWork + "\\" + list + "\\" + menu)) return;
        for (int n = 1; n <= kRows; ++n) {
            const std::string choice = store.Read("Choice" + Num(n));
            // Loading stops by the same reading rule the saver follows.
            if (Trim(choice).empty()) break;
            StringGrid1->SetCells(0, n, choice);
            StringGrid1->SetCells(1, n, store.Read("Value" + Num(n)));
        }
        // Any stored text other than "t", or none, leaves the box unchecked.
        CheckBox1->SetChecked(store.Read("ms") == "t");
    });
}

void TMF_DropDownM::StringGrid1SelectCell(TObject*, int, int, bool& CanSelect) {
    // Every empty value above the first empty choice takes its choice's text. Example: choice
    // "Red" with no value gets the value "Red".
    for (int r = 1; r <= kRows; ++r) {
        const std::string choice = StringGrid1->Cells(0, r);
        if (Trim(choice).empty()) break;
        if (Trim(StringGrid1->Cells(1, r)).empty()) StringGrid1->SetCells(1, r, choice);
    }
    // Cells can be selected only while a list and a menu exist, so the grid is never edited
    // without a menu to save it under.
    CanSelect = ComboBox2->ItemCount() > 0 && ComboBox1->ItemCount() > 0;
}

void TMF_DropDownM::EditColumn(int col, const std::string& caption) {
    auto* editor = new TMF_KeysValues(Application);
    editor->DoCreate();
    std::string text;
    // The column is joined with "\r\n" up to the first cell empty once trimmed, the same rows
    // SaveMenu would store.
    for (int r = 1; r <= kRows; ++r) {
        const std::string cell = StringGrid1->Cells(col, r);
        if (Trim(cell).empty()) break;
        text += (r > 1 ? "\r\n" : "") + cell;
    }
    editor->Memo1->SetText(text);
    editor->SetCaption(caption);
    // Anything but OK leaves the grid unchanged.
    if (editor->ShowModal() != mrOk) return;
    // Line r - 1 goes to row r, up to row 100 and the first empty line; rows below that keep their
    // old text.
    for (int r = 1; r <= kRows; ++r) {
        const std::string line = editor->Memo1->Lines(r - 1);
        if (line.empty()) break;
        StringGrid1->SetCells(col, r, line);
        // For the choices column, an empty value takes the new choice's text, as
        // StringGrid1SelectCell does.
        if (col == 0 && Trim(StringGrid1->Cells(1, r)).empty()) StringGrid1->SetCells(1, r, line);
    }
}

// Choices are column 0 of the grid.
void TMF_DropDownM::Button9Click(TObject*) { EditColumn(0, "Edit Choices"); }
// Values are column 1 of the grid.
void TMF_DropDownM::Button10Click(TObject*) { EditColumn(1, "Edit Values"); }

// ============================================================================

void ShowDropDownMenuEditor() {
    // The dialog frees itself on close (caFree), so the pointer is not kept.
    auto* dialog = new TMF_DropDownM(Application);
    dialog->DoCreate();
    dialog->ShowModal();
}
