// The query editor's row commands: the "Component" menu that makes the
// selected row a kind of form control with an automatic key, the check-box
// and radio-button toggles, and the choices of the current drop-down menu,
// read from the stored lists when the button's menu opens.
#include "cgi/MF_DropDownM.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/SettingsStore.h"
#include "mainbar/SlotState.h"

namespace {

int ImageOfKind(const std::string& kind) {
    for (int i = 1; i <= 7; ++i)
        if (QueryKindNames[static_cast<size_t>(i)] == kind) {
            static const int images[8] = {36, 36, 37, 38, 38, 39, 39, 40};
            return images[i];
        }
    return 36;
}

}   // namespace

void TCgiWindowPart::SetRowComponent(const std::string& kind) {
    const int r = W->MLStringGrid1->Row();
    if (HandEditing() || r < 1 || r > QueryRowCount) return;
    W->MLStringGrid1->SetCells(1, r, kind);
    TQueryRows rows = QueryRows();
    const int self = r - 1;
    if (Trim(rows[static_cast<size_t>(self)].Key).empty()) {
        std::string key;
        const bool radio = kind == QueryKind::RadioButton;
        // A radio row under another radio row with a key joins its group.
        if (radio && r > 1) {
            const TQueryRow& above = rows[static_cast<size_t>(self - 1)];
            if ((above.Kind == QueryKind::RadioButton || above.Kind == QueryKind::RadioButtonChecked) &&
                !Trim(above.Key).empty())
                key = above.Key;
        }
        if (key.empty()) key = AutomaticKey(rows, self, kind);
        W->MLStringGrid1->SetCells(2, r, key);
        rows[static_cast<size_t>(self)].Key = key;
    }
    if (kind == QueryKind::ScrollingTextBox && W->MLStringGrid1->RowHeights(r) < 60)
        W->MLStringGrid1->SetRowHeights(r, 60);
    if (kind == QueryKind::CheckBox) W->MLStringGrid1->SetCells(3, r, "ON");
    if (kind == QueryKind::RadioButton && Trim(rows[static_cast<size_t>(self)].Value).empty()) {
        const std::string value = AutomaticRadioValue(rows, self);
        if (!value.empty()) W->MLStringGrid1->SetCells(3, r, value);
    }
    ToolButton52->SetImageIndex(ImageOfKind(kind));
    BuildQueryString(true);
}

void TCgiWindowPart::ToolButton52Click(TObject*) {
    switch (ToolButton52->ImageIndex()) {
        case 37:
            SetRowComponent(QueryKind::ScrollingTextBox);
            break;
        case 38:
            SetRowComponent(QueryKind::CheckBox);
            break;
        case 39:
            SetRowComponent(QueryKind::RadioButton);
            break;
        case 40:
            SetRowComponent(QueryKind::DropDownMenu);
            break;
        default:
            SetRowComponent(QueryKind::OneLineTextBox);
            break;
    }
}

void TCgiWindowPart::ToolButton13Click(TObject*) {
    const int r = W->MLStringGrid1->Row();
    if (HandEditing() || r < 1 || r > QueryRowCount) return;
    const std::string kind = W->MLStringGrid1->Cells(1, r);
    if (kind == QueryKind::CheckBox) W->MLStringGrid1->SetCells(1, r, QueryKind::CheckBoxChecked);
    else if (kind == QueryKind::CheckBoxChecked) W->MLStringGrid1->SetCells(1, r, QueryKind::CheckBox);
    else return;
    BuildQueryString(true);
}

void TCgiWindowPart::ToolButton54Click(TObject*) {
    const int r = W->MLStringGrid1->Row();
    if (HandEditing() || r < 1 || r > QueryRowCount) return;
    const std::string kind = W->MLStringGrid1->Cells(1, r);
    if (kind == QueryKind::RadioButton) {
        // One selected button per group: the group is the rows of the same key.
        const std::string key = W->MLStringGrid1->Cells(2, r);
        W->MLStringGrid1->SetCells(1, r, QueryKind::RadioButtonChecked);
        for (int o = 1; o <= QueryRowCount; ++o)
            if (o != r && W->MLStringGrid1->Cells(2, o) == key &&
                W->MLStringGrid1->Cells(1, o) == QueryKind::RadioButtonChecked)
                W->MLStringGrid1->SetCells(1, o, QueryKind::RadioButton);
    } else if (kind == QueryKind::RadioButtonChecked) {
        W->MLStringGrid1->SetCells(1, r, QueryKind::RadioButton);
    } else {
        return;
    }
    BuildQueryString(true);
}

void TCgiWindowPart::ToolButton45Click(TObject*) {
    // The editor of the stored lists; its result is not needed: the choices
    // below are read from the store each time the menu opens.
    ShowDropDownMenuEditor();
}

void TCgiWindowPart::PopupMenu8Popup(TObject*) {
    for (TMenuItem* m : ChoiceItems) m->SetVisible(false);
    CurrentMenuValues.fill(std::string());
    MultiSelect = false;
    // A store that fails ends the filling quietly; what was filled stays.
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(RegistryRoot + "\\DDMenu", true)) return;
        reg.CloseKey();
        if (!reg.OpenKey(RegistryRoot + "\\Input", true)) return;
        const std::string list = reg.ReadString("CurrList"), menu = reg.ReadString("CurrMenu");
        reg.CloseKey();
        if (Trim(list).empty() || Trim(menu).empty()) return;
        if (!reg.OpenKey(RegistryRoot + "\\DDMenu\\" + list + "\\" + menu, true)) return;
        MultiSelect = reg.ReadString("ms") == "t";
        for (int n = 1; n <= 100; ++n) {
            const std::string choice = reg.ReadString("Choice" + IntToStr(n));
            if (Trim(choice).empty()) break;
            ChoiceItems[static_cast<size_t>(n - 1)]->SetCaption(choice);
            ChoiceItems[static_cast<size_t>(n - 1)]->SetVisible(true);
            CurrentMenuValues[static_cast<size_t>(n - 1)] = reg.ReadString("Value" + IntToStr(n));
        }
        reg.CloseKey();
    } catch (const Exception&) {}
}

void TCgiWindowPart::PickDropDownChoice(int index) {
    const int r = W->MLStringGrid1->Row();
    if (HandEditing() || index < 0 || index > 99 || r < 1 || r > QueryRowCount) return;
    if (W->MLStringGrid1->Cells(1, r) != QueryKind::DropDownMenu) return;
    const std::string& v = CurrentMenuValues[static_cast<size_t>(index)];
    W->MLStringGrid1->SetCells(3, r, MultiSelect ? ToggleChoice(W->MLStringGrid1->Cells(3, r), v) : v);
    BuildQueryString(true);
}
