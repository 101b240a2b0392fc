// The editor of the stored drop-down choice lists (TMF_DropDownM) and its
// companion that edits one column of a menu as lines (TMF_KeysValues).
//
// Store layout, below RegistryRoot (every value a string):
//   "\DDMenu"                  "Name"n: the list names, in order (n = 1..100)
//   "\DDMenu\" list            "Name"n: the menu names of that list
//   "\DDMenu\" list "\" menu   "Choice"n, "Value"n, "ms" ("t": several choices at once)
//   "\DDMenuTemp"              the same tree: the working copy while the editor is open
//   "\Input"                   "CurrList", "CurrMenu": the current list and menu
// A reader takes number 1, 2 ... up to 100 and stops at the first whose text,
// trimmed, is empty. The editor changes only the working copy until OK.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

class TSettingsStore;

class TMF_KeysValues : public TForm {
public:
    explicit TMF_KeysValues(TComponent* owner);
    TGroupBox* GroupBox1;
    TLabel* Label1;   // the line counter
    TMemo* Memo1;
    TButton *Button1, *Button2;   // "OK", "Cancel"
    void FormShow(TObject* Sender);
    void Memo1Change(TObject* Sender);
    // The counter shows the memo's number of lines, red past the grid's rows.
    void CountLines();
    void FormClose(TObject* Sender, TCloseAction& Action);
};

class TMF_DropDownM : public TForm {
public:
    explicit TMF_DropDownM(TComponent* owner);

    TLabel *Label1, *Label2;   // "Name:", "List:"
    TComboBox *ComboBox1, *ComboBox2;   // the menus of the current list, the lists
    TButton *Button1, *Button2, *Button3;   // lists: "Add...", "Edit...", "Delete"
    TButton *Button4, *Button5, *Button6;   // menus: "Add...", "Edit...", "Delete"
    TButton *Button9, *Button10;   // "Choices...", "Values..."
    TButton *Button7, *Button8;   // "OK", "Cancel"
    TCheckBox* CheckBox1;   // "Multiple Selection"
    TStringGrid* StringGrid1;   // row r: choice r (" Choice", " Value")

    // The list whose menus ComboBox1 shows, and the menu the grid shows.
    std::string CurrentListName;
    std::string CurrentMenuName;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);   // add a list
    void Button2Click(TObject* Sender);   // rename the list
    void Button3Click(TObject* Sender);   // delete the list
    void Button4Click(TObject* Sender);   // add a menu
    void Button5Click(TObject* Sender);   // rename the menu
    void Button6Click(TObject* Sender);   // delete the menu
    void Button9Click(TObject* Sender);   // "Choices..."
    void Button10Click(TObject* Sender);   // "Values..."
    void Button7Click(TObject* Sender);   // OK
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void StringGrid1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);

    // The grid and "Multiple Selection" into the working copy, as that menu of that list.
    void SaveMenu(const std::string& list, const std::string& menu);
    // That menu of that list from the working copy into the grid and "Multiple Selection".
    void LoadMenu(const std::string& list, const std::string& menu);

    // The name test: true when the name is refused. Refused are a trimmed
    // text that is empty, contains "\", or repeats another entry of the same
    // box; and a name that addresses the same store key as another entry
    // (key names ignore letter case). skip: the entry being renamed, or -1.
    static bool IsRefusedName(const std::string& name, const std::vector<std::string>& others, int skip);

private:
    // The store steps of one handler: once one fails, the rest are skipped.
    template <class F>
    void StoreStep(F step);
    bool storeFailed_ = false;
    std::string storeError_;

    void ClearGrid();
    void NoListRule();
    void ListWithoutMenusRule();
    void FullRule();
    std::string SelectedList() const;
    std::string SelectedMenu() const;
    // Asks for a name with the input box and runs the name test.
    bool AskName(const std::string& caption, const std::string& preset, TComboBox* box, int skip, std::string& name);
    // Renumbers "Name"n of the open key after the entry at index i went.
    static void RenumberNames(TSettingsStore& store, int i, int newCount);
    void EditColumn(int col, const std::string& caption);
};

// Opens the editor modally (the query editor's "Edit Drop-Down Menu").
void ShowDropDownMenuEditor();

// The names of a key's numbered values ("Name"n) by the reading rule.
std::vector<std::string> ReadNumberedNames(TSettingsStore& store, const std::string& prefix);
