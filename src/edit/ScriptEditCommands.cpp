// The script editor's context menu: its items forward to the main bar's
// commands, which act on the current window, except "Delete", which works on
// this window's own editor. Opening the menu copies the main bar's states.
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

void TMF_Cod::BindEditorMenu() {
    PopupMenu3->OnPopup = [this](TObject* s) { PopupMenu3Popup(s); };
    Cut3->OnClick = [this](TObject* s) { Cut3Click(s); };
    Copy4->OnClick = [this](TObject* s) { Copy4Click(s); };
    Paste3->OnClick = [this](TObject* s) { Paste3Click(s); };
    Delete3->OnClick = [this](TObject* s) { Delete3Click(s); };
    ColumnSelect1->OnClick = [this](TObject* s) { ColumnSelect1Click(s); };
    SelectAll4->OnClick = [this](TObject* s) { SelectAll4Click(s); };
    ToggleComment1->OnClick = [this](TObject* s) { ToggleComment1Click(s); };
    NextBracket1->OnClick = [this](TObject* s) { NextBracket1Click(s); };
    PreviousBracket1->OnClick = [this](TObject* s) { PreviousBracket1Click(s); };
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->OnClick = [this, j](TObject*) { ToggleBookmark(j + 1); };
        GotoBookmarkItems[j]->OnClick = [this, j](TObject*) { GotoBookmark(j + 1); };
    }
}

void TMF_Cod::PopupMenu3Popup(TObject*) {
    if (!MF_Start) return;
    Cut3->SetEnabled(MF_Start->Cut1->Enabled());
    Copy4->SetEnabled(MF_Start->Copy1->Enabled());
    Paste3->SetEnabled(MF_Start->Paste1->Enabled());
    Delete3->SetEnabled(DCMemo1->HasSelection());
    ColumnSelect1->SetEnabled(MF_Start->ColumnSelect1->Enabled());
    SelectAll4->SetEnabled(MF_Start->All1->Enabled());
    ToggleComment1->SetEnabled(MF_Start->ToggleComment1->Enabled());
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->SetChecked(MF_Start->ToggleBookmarkItems[j]->Checked());
        GotoBookmarkItems[j]->SetEnabled(MF_Start->GotoBookmarkItems[j]->Enabled());
    }
}

// The commands of the main bar's tool buttons act whatever the button's
// state; the command's own test decides.
void TMF_Cod::Cut3Click(TObject*) { if (MF_Start) MF_Start->CutSelection(); }
void TMF_Cod::Copy4Click(TObject*) { if (MF_Start) MF_Start->CopySelection(); }
void TMF_Cod::Paste3Click(TObject*) { if (MF_Start) MF_Start->PasteClipboard(); }
void TMF_Cod::ToggleComment1Click(TObject*) { if (MF_Start) MF_Start->ToggleCommentSelection(); }

// The commands of the main bar's menu items act only while the item is enabled.
void TMF_Cod::ColumnSelect1Click(TObject*) {
    if (MF_Start && MF_Start->ColumnSelect1->Enabled()) MF_Start->SelectColumns();
}
void TMF_Cod::SelectAll4Click(TObject*) {
    if (MF_Start && MF_Start->All1->Enabled()) MF_Start->SelectAllText();
}
void TMF_Cod::NextBracket1Click(TObject*) {
    if (MF_Start && MF_Start->NextBracket1->Enabled()) MF_Start->MatchNextBracket();
}
void TMF_Cod::PreviousBracket1Click(TObject*) {
    if (MF_Start && MF_Start->PreviousBracket1->Enabled()) MF_Start->MatchPreviousBracket();
}
void TMF_Cod::ToggleBookmark(int k) {
    if (MF_Start && k >= 1 && k <= 9 && MF_Start->ToggleBookmarkItems[k - 1]->Enabled()) MF_Start->ToggleBookmark(k);
}
void TMF_Cod::GotoBookmark(int k) {
    if (MF_Start && k >= 1 && k <= 9 && MF_Start->GotoBookmarkItems[k - 1]->Enabled()) MF_Start->GotoBookmark(k);
}

void TMF_Cod::Delete3Click(TObject*) {
    if (DCMemo1->HasSelection()) DCMemo1->DeleteSelection();
}
