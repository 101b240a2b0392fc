// The "Table of characters" page: the characters 32 to 255 or Perl's escape
// sequences, copied to the clipboard or inserted at the caret of the current
// script.
#include <cstdio>

#include "text/TextEncoding.h"
#include "platform/vcl/Clipbrd.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"
#include "sidewin/SideInsert.h"

namespace {
const char* const kEscapeLabels[8] = {"7 (07)",  "8 (08)",  "9 (09)",  "10 (0A)",
                                      "11 (0B)", "12 (0C)", "13 (0D)", "27 (1B)"};
const char* const kEscapes[8] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r", "\\e"};
}   // namespace

std::string AnsiCharacter(int code) {
    // A code without a character in the code page offers nothing: its row
    // stays empty, and copying or inserting it puts in no invisible
    // control character.
    if (code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) return std::string();
    return TextEncoding::Windows1252ToUtf8(std::string(1, static_cast<char>(code)));
}

void TMF_Sub::BuildCharacterPage() {
    ToolBar5 = AddPageBar(TabSheet6, "ToolBar5",
                          {{&ToolButton34, "ToolButton34", "Paste at cursor", "Paste at cursor", "edit-paste"},
                           {&ToolButton35, "ToolButton35", "Copy", "Copy character to the clipboard", "edit-copy"}});
    ToolButton34->SetEnabled(false);
    ToolButton34->OnClick = [this](TObject* s) { ToolButton34Click(s); };
    ToolButton35->OnClick = [this](TObject* s) { ToolButton35Click(s); };

    Panel5 = new TPanel(this);
    Panel5->SetName("Panel5");
    Panel5->SetParent(TabSheet6);
    Panel5->SetAlign(alTop);
    Panel5->SetHeight(28);
    ComboBox2 = new TComboBox(this);
    ComboBox2->SetName("ComboBox2");
    ComboBox2->SetParent(Panel5);
    ComboBox2->SetDropDownList(true);
    ComboBox2->AddItem("ANSI characters");
    ComboBox2->AddItem("Escape sequences");
    ComboBox2->SetBounds(4, 2, 178, 22);
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };

    StringGrid2 = new TStringGrid(this);
    StringGrid2->SetName("StringGrid2");
    StringGrid2->SetParent(TabSheet6);
    StringGrid2->SetAlign(alClient);
    StringGrid2->SetFixedRows(0);
    StringGrid2->SetFixedCols(0);
    StringGrid2->SetColCount(2);
    StringGrid2->SetColWidth(0, 56);
    StringGrid2->SetColWidth(1, 34);
    StringGrid2->SetDefaultRowHeight(16);
    StringGrid2->OnDblClick = [this](TObject* s) { StringGrid2DblClick(s); };
    StatusOver(Panel5, "");
    StatusOver(StringGrid2, "");
}

void TMF_Sub::FillCharacterTable() {
    for (int r = 0; r < StringGrid2->RowCount(); ++r) {
        StringGrid2->SetCells(0, r, "");
        StringGrid2->SetCells(1, r, "");
    }
    StringGrid2->SetRowCount(224);
    for (int i = 0; i < 224; ++i) {
        const int c = i + 32;
        char label[16];
        std::snprintf(label, sizeof label, "%d (%02X)", c, c);
        StringGrid2->SetCells(0, i, label);
        StringGrid2->SetCells(1, i, AnsiCharacter(c));
    }
    // The labels show whole in the font the grid has here.
    StringGrid2->FitColWidthToText(0);
    StringGrid2->SetRow(0);
}

void TMF_Sub::ComboBox2Change(TObject*) {
    if (ComboBox2->ItemIndex() == 0) {
        FillCharacterTable();
        return;
    }
    for (int r = 0; r < StringGrid2->RowCount(); ++r) {
        StringGrid2->SetCells(0, r, "");
        StringGrid2->SetCells(1, r, "");
    }
    StringGrid2->SetRowCount(8);
    for (int i = 0; i < 8; ++i) {
        StringGrid2->SetCells(0, i, kEscapeLabels[i]);
        StringGrid2->SetCells(1, i, kEscapes[i]);
    }
    StringGrid2->FitColWidthToText(0);
    StringGrid2->SetRow(0);
}

void TMF_Sub::ToolButton35Click(TObject*) {
    const int row = StringGrid2->Row();
    if (row < 0 || row >= StringGrid2->RowCount()) return;
    // An empty row (a code without a character) copies nothing, as copying
    // an empty selection does: the clipboard keeps what it holds.
    const std::string text = StringGrid2->Cells(1, row);
    if (!text.empty()) Clipboard()->SetAsText(text);
}

void TMF_Sub::ToolButton34Click(TObject*) {
    const int row = StringGrid2->Row();
    if (row < 0 || row >= StringGrid2->RowCount()) {
        MainBar->ShowErrorBox(1209);
        return;
    }
    const int k = CurrentScriptSlot();
    if (k < 0) {
        MainBar->ShowErrorBox(1210);
        return;
    }
    InsertIntoScript(k, StringGrid2->Cells(1, row));
}

void TMF_Sub::StringGrid2DblClick(TObject*) {
    const int row = StringGrid2->Row();
    if (row < 0 || row >= StringGrid2->RowCount()) {
        MainBar->ShowErrorBox(1211);
        return;
    }
    const int k = CurrentScriptSlot();
    if (k < 0) return;
    InsertIntoScript(k, StringGrid2->Cells(1, row));
}
