#include "sidewin/SideInsert.h"

#include "scriptwin/MF_Cod.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "mainbar/SlotState.h"

int CurrentScriptSlot() {
    for (int k = 0; k < 10; ++k)
        if (ScriptSlots[k].WindowListPosition == 1) return k;
    return -1;
}

void InsertIntoScript(int slot, const std::string& text) {
    RestoreScriptWindow(slot);
    TMF_CodSlot* w = ScriptWindow(slot);
    if (!w || w->PageControl1->ActivePageIndex() != 1) return;
    TDCMemo* memo = w->DCMemo1;
    memo->SetCaret(memo->CaretLine(), memo->CaretColumn());   // insert at the caret, not over a selection
    memo->InsertText(text);
    FocusScriptEditor(slot);
}

void InsertLinesIntoScript(int slot, const std::vector<std::string>& lines) {
    // Each line goes in with its line break, the last one too: what stood at
    // the caret begins the line after the inserted ones.
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    InsertIntoScript(slot, text);
}
