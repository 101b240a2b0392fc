// The command states of the main bar: which items and tool buttons are
// enabled or ticked, recomputed from the script windows and the settings.
// Each operation sets a tool button together with its menu item.
#include <initializer_list>

#include "platform/vcl/Clipbrd.h"
#include "scriptwin/ScriptSession.h"
#include "scriptwin/SlotQueries.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

void SetItems(std::initializer_list<TMenuItem*> items, bool on) {
    for (TMenuItem* m : items) m->SetEnabled(on);
}
void SetButtons(std::initializer_list<TToolButton*> buttons, bool on) {
    for (TToolButton* b : buttons) b->SetEnabled(on);
}

}   // namespace

void TMF_Start::GreyChangingCommands(int slot) {
    // A script shown read-only takes no change: every command that would
    // change its text shows disabled while its editor is the one the states
    // follow (its bytes are kept as they were read).
    if (!SlotReadOnly(slot)) return;
    SetButtons({ToolButton8, ToolButton10, ToolButton12, ToolButton13, ToolButton14}, false);
    SetItems({Cut1,        Paste1, BlockOutdent1, BlockIndent1, ToggleComment1, ChanjeCase1, UpperCase1,  LowerCase1,
              InvertCase1, Url1,   Encode1,       Decode1,      TextHTMLCGI1,   N28,         N29,         SSI1,
              Exec1,       Cmd1,   Datelocal1,    Dategmt1,     LastModified1,  FileSize1,   IncludeFile1},
             false);
    if (MF_Sub) SetButtons({MF_Sub->ToolButton17, MF_Sub->ToolButton34}, false);
}

void TMF_Start::EnableFileCommands(const std::string& reason) {
    if (reason != "New" && reason != "Open") return;
    SetItems({SaveAs1, CloseAll1, Print1, Export1, HTMLDocument1, RichTextFormat1, RunContinue1, SyntaxCheck1, Run2},
             true);
    SetButtons({ToolButton17, ToolButton18}, true);
    // Under debugger choice "1" the step commands keep their state.
    if (DebuggerKind == "0" || DebuggerKind == "2") {
        SetItems({StepInto1, StepOver1}, true);
        SetButtons({ToolButton19, ToolButton20}, true);
    }
}

void TMF_Start::DisableFileCommands(const std::string& reason) {
    if (reason != "Close") return;
    EnableToggleBreakpoint(false);
    // No script window is left when every entry of the Run list is hidden.
    for (const TRunListEntry& entry : ScriptSession.RunList)
        if (entry.Shown) return;
    SetItems({Save1, SaveAll1, SaveAs1, CloseAll1, Export1, HTMLDocument1, RichTextFormat1, Print1, RunContinue1,
              SyntaxCheck1, Run2, StepInto1, StepOver1, StopReset1},
             false);
    SetButtons({ToolButton2, ToolButton3, ToolButton17, ToolButton18, ToolButton19, ToolButton20, ToolButton21}, false);
}

void TMF_Start::EnableSaveCommands() {
    SetItems({Save1, SaveAll1}, true);
    SetButtons({ToolButton2, ToolButton3}, true);
}

void TMF_Start::UpdateSaveCommands(bool modified) {
    if (modified) {
        EnableSaveCommands();
        return;
    }
    Save1->SetEnabled(false);
    ToolButton2->SetEnabled(false);
    bool anyModified = false;
    for (int k = 0; k < kSlotCount && !anyModified; ++k)
        if (ScriptSlots[k].InUse && SlotModified(k)) anyModified = true;
    SaveAll1->SetEnabled(anyModified);
    ToolButton3->SetEnabled(anyModified);
}

void TMF_Start::UpdateUndoCommands(int slot) {
    if (!ValidSlot(slot)) return;
    const bool undo = SlotCanUndo(slot), redo = SlotCanRedo(slot);
    Undo1->SetEnabled(undo);
    ToolButton6->SetEnabled(undo);
    Redo1->SetEnabled(redo);
    ToolButton4->SetEnabled(redo);
}

void TMF_Start::DisableEditorCommands() {
    SetItems({Redo1, Undo1, Select1, All1, Find2, Replace2, GotoLine1}, false);
    SetButtons({ToolButton4, ToolButton6}, false);
    if (MF_Sub) SetButtons({MF_Sub->ToolButton17, MF_Sub->ToolButton34}, false);
}

void TMF_Start::UpdateSelectionCommands(bool hasSelection) {
    SetButtons({ToolButton8, ToolButton9, ToolButton12, ToolButton13, ToolButton14}, hasSelection);
    SetItems({Cut1, Copy1, ColumnSelect1, BlockOutdent1, BlockIndent1, ToggleComment1, ChanjeCase1, UpperCase1,
              LowerCase1, InvertCase1, Url1, Encode1, Decode1, CodeLibrary1, TextHTMLCGI1},
             hasSelection);
}

void TMF_Start::DisableTextCommands() {
    UpdateSelectionCommands(false);
    PasteSlot = kNoSlot;
    Paste1->SetEnabled(false);
    ToolButton10->SetEnabled(false);
    SetItems({Bookmark1, ToggleBookmark1, GotoBookmark1, ClearAllBookmark1}, false);
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->SetChecked(false);
        ToggleBookmarkItems[j]->SetEnabled(false);
        GotoBookmarkItems[j]->SetEnabled(false);
    }
    SetItems({N28, N29, PodViewer1, NextBracket1, PreviousBracket1, SSI1, Exec1, Cmd1, Datelocal1, Dategmt1,
              LastModified1, FileSize1, IncludeFile1},
             false);
}

void TMF_Start::UpdateClipboardCommands(int slot) {
    if (!ValidSlot(slot)) return;
    UpdateSelectionCommands(SlotHasSelection(slot));
    // As the clipboard last announced: asking its owner here would hold every
    // caret move for as long as that program takes to answer.
    PasteSlot = slot;
    const bool text = Clipboard()->HasFormat(CF_TEXT);
    Paste1->SetEnabled(text);
    ToolButton10->SetEnabled(text);
    GreyChangingCommands(slot);
}

void TMF_Start::ClipboardChanged() {
    if (!ValidSlot(PasteSlot) || !ScriptSlots[PasteSlot].InUse) return;
    const bool text = Clipboard()->HasFormat(CF_TEXT) && !SlotReadOnly(PasteSlot);
    Paste1->SetEnabled(text);
    ToolButton10->SetEnabled(text);
}

void TMF_Start::UpdateBookmarkCommands(int slot) {
    SetItems({Select1, All1}, true);
    if (MF_Sub) {
        // The Code Library's "Paste at cursor" goes with its "Copy": a snippet is selected.
        MF_Sub->ToolButton17->SetEnabled(MF_Sub->ToolButton18->Enabled());
        MF_Sub->ToolButton34->SetEnabled(true);
    }
    SetItems({Bookmark1, ToggleBookmark1, GotoBookmark1}, true);
    for (TMenuItem* m : ToggleBookmarkItems) m->SetEnabled(true);
    bool anySet = false;
    for (int index = 0; index < 9; ++index)
        if (UpdateBookmarkItem(index, slot)) anySet = true;
    if (anySet) ClearAllBookmark1->SetEnabled(true);
    GreyChangingCommands(slot);
}

bool TMF_Start::UpdateBookmarkItem(int index, int slot) {
    if (index < 0 || index > 8 || !ValidSlot(slot)) return BookmarkState = false;
    const bool set = SlotBookmarkSet(slot, index + 1);
    ToggleBookmarkItems[index]->SetChecked(set);
    GotoBookmarkItems[index]->SetEnabled(set);
    return BookmarkState = set;
}

void TMF_Start::EnableSearchCommands() {
    SetItems({Find2, Replace2, GotoLine1, N28, N29, PodViewer1, NextBracket1, PreviousBracket1, SSI1, Exec1, Cmd1,
              Datelocal1, Dategmt1, LastModified1, FileSize1, IncludeFile1},
             true);
    // The states follow the editor of UpdateClipboardCommands's slot, which
    // every caller has just named.
    if (ValidSlot(PasteSlot)) GreyChangingCommands(PasteSlot);
}

void TMF_Start::EnableWindowCommands() {
    SetItems({WindowsScript1, Cascade1, MinimizeAll1, RestoreAll1, OpenScript1}, true);
}

void TMF_Start::DisableWindowCommands() {
    SetItems({WindowsScript1, Cascade1, MinimizeAll1, RestoreAll1, OpenScript1}, false);
}

void TMF_Start::ResetCommandsForReplacedText() {
    ClearallBreakpoint1->SetEnabled(false);
    ClearAllBookmark1->SetEnabled(false);
    for (TMenuItem* m : ToggleBookmarkItems) m->SetChecked(false);
    for (TMenuItem* m : GotoBookmarkItems) m->SetEnabled(false);
    SetButtons({ToolButton4, ToolButton6}, false);
    SetItems({Redo1, Undo1}, false);
}

void TMF_Start::EnableToggleBreakpoint(bool on) {
    ToggleBreakpoint1->SetEnabled(on);
    ToolButton22->SetEnabled(on);
}

void TMF_Start::UpdateBreakpointCommands(int slot) {
    ClearallBreakpoint1->SetEnabled(ValidSlot(slot) && SlotHasBreakpoint(slot));
}
