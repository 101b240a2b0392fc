// The script editor's context menu: its items forward to the main bar's
// commands, which act on the current window, except "Delete", which works on
// this window's own editor. Opening the menu copies the main bar's states.
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"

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
    if (!MainBar) return;
    Cut3->SetEnabled(MainBar->Cut1->Enabled());
    Copy4->SetEnabled(MainBar->Copy1->Enabled());
    Paste3->SetEnabled(MainBar->Paste1->Enabled());
    Delete3->SetEnabled(DCMemo1->HasSelection());
    ColumnSelect1->SetEnabled(MainBar->ColumnSelect1->Enabled());
    SelectAll4->SetEnabled(MainBar->All1->Enabled());
    ToggleComment1->SetEnabled(MainBar->ToggleComment1->Enabled());
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->SetChecked(MainBar->ToggleBookmarkItems[j]->Checked());
        GotoBookmarkItems[j]->SetEnabled(MainBar->GotoBookmarkItems[j]->Enabled());
    }
}

// The commands of the main bar's tool buttons act whatever the button's
// state; the command's own test decides.
void TMF_Cod::Cut3Click(TObject*) {
    if (MainBar) CutSelection();
}
void TMF_Cod::Copy4Click(TObject*) {
    if (MainBar) CopySelection();
}
void TMF_Cod::Paste3Click(TObject*) {
    if (MainBar) PasteClipboard();
}
void TMF_Cod::ToggleComment1Click(TObject*) {
    if (MainBar) ToggleCommentSelection();
}

// The commands of the main bar's menu items act only while the item is enabled.
void TMF_Cod::ColumnSelect1Click(TObject*) {
    if (MainBar && MainBar->ColumnSelect1->Enabled()) SelectColumns();
}
void TMF_Cod::SelectAll4Click(TObject*) {
    if (MainBar && MainBar->All1->Enabled()) SelectAllText();
}
void TMF_Cod::NextBracket1Click(TObject*) {
    if (MainBar && MainBar->NextBracket1->Enabled()) MatchNextBracket();
}
void TMF_Cod::PreviousBracket1Click(TObject*) {
    if (MainBar && MainBar->PreviousBracket1->Enabled()) MatchPreviousBracket();
}
void TMF_Cod::ToggleBookmark(int k) {
    if (MainBar && k >= 1 && k <= 9 && MainBar->ToggleBookmarkItems[k - 1]->Enabled()) ::ToggleBookmark(k);
}
void TMF_Cod::GotoBookmark(int k) {
    if (MainBar && k >= 1 && k <= 9 && MainBar->GotoBookmarkItems[k - 1]->Enabled()) ::GotoBookmark(k);
}

void TMF_Cod::Delete3Click(TObject*) {
    if (DCMemo1->HasSelection()) DCMemo1->DeleteSelection();
}

// ---- the edit commands' part of every script window ------------------------------------

TScriptWindowPart EditWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod* w) { w->BindEditorMenu(); };
    return part;
}
