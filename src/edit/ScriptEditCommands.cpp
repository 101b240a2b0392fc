// The script editor's context menu: its items forward to the main bar's
// commands, which act on the current window, except "Delete", which works on
// this window's own editor. Opening the menu copies the main bar's states.
#include "edit/EditorMenuPart.h"

#include "mainbar/MainBar.h"
#include "edit/Commands.h"

TEditorMenuPart::TEditorMenuPart(TMF_Cod* w) : W(w) {
    W->PopupMenu3->OnPopup = [this](TObject* s) { PopupMenu3Popup(s); };
    W->Cut3->OnClick = [this](TObject* s) { Cut3Click(s); };
    W->Copy4->OnClick = [this](TObject* s) { Copy4Click(s); };
    W->Paste3->OnClick = [this](TObject* s) { Paste3Click(s); };
    W->Delete3->OnClick = [this](TObject* s) { Delete3Click(s); };
    W->ColumnSelect1->OnClick = [this](TObject* s) { ColumnSelect1Click(s); };
    W->SelectAll4->OnClick = [this](TObject* s) { SelectAll4Click(s); };
    W->ToggleComment1->OnClick = [this](TObject* s) { ToggleComment1Click(s); };
    W->NextBracket1->OnClick = [this](TObject* s) { NextBracket1Click(s); };
    W->PreviousBracket1->OnClick = [this](TObject* s) { PreviousBracket1Click(s); };
    for (int j = 0; j < 9; ++j) {
        W->ToggleBookmarkItems[j]->OnClick = [this, j](TObject*) { ToggleBookmark(j + 1); };
        W->GotoBookmarkItems[j]->OnClick = [this, j](TObject*) { GotoBookmark(j + 1); };
    }
}

void TEditorMenuPart::PopupMenu3Popup(TObject*) {
    if (!MainBar) return;
    W->Cut3->SetEnabled(MainBar->Cut1->Enabled());
    W->Copy4->SetEnabled(MainBar->Copy1->Enabled());
    W->Paste3->SetEnabled(MainBar->Paste1->Enabled());
    W->Delete3->SetEnabled(W->DCMemo1->HasSelection() && !W->MemoSource1->ReadOnly());
    W->ColumnSelect1->SetEnabled(MainBar->ColumnSelect1->Enabled());
    W->SelectAll4->SetEnabled(MainBar->All1->Enabled());
    W->ToggleComment1->SetEnabled(MainBar->ToggleComment1->Enabled());
    for (int j = 0; j < 9; ++j) {
        W->ToggleBookmarkItems[j]->SetChecked(MainBar->ToggleBookmarkItems[j]->Checked());
        W->GotoBookmarkItems[j]->SetEnabled(MainBar->GotoBookmarkItems[j]->Enabled());
    }
}

// The commands of the main bar's tool buttons act whatever the button's
// state; the command's own test decides.
void TEditorMenuPart::Cut3Click(TObject*) {
    if (MainBar) CutSelection();
}
void TEditorMenuPart::Copy4Click(TObject*) {
    if (MainBar) CopySelection();
}
void TEditorMenuPart::Paste3Click(TObject*) {
    if (MainBar) PasteClipboard();
}
void TEditorMenuPart::ToggleComment1Click(TObject*) {
    if (MainBar) ToggleCommentSelection();
}

// The commands of the main bar's menu items act only while the item is enabled.
void TEditorMenuPart::ColumnSelect1Click(TObject*) {
    if (MainBar && MainBar->ColumnSelect1->Enabled()) SelectColumns();
}
void TEditorMenuPart::SelectAll4Click(TObject*) {
    if (MainBar && MainBar->All1->Enabled()) SelectAllText();
}
void TEditorMenuPart::NextBracket1Click(TObject*) {
    if (MainBar && MainBar->NextBracket1->Enabled()) MatchNextBracket();
}
void TEditorMenuPart::PreviousBracket1Click(TObject*) {
    if (MainBar && MainBar->PreviousBracket1->Enabled()) MatchPreviousBracket();
}
void TEditorMenuPart::ToggleBookmark(int k) {
    if (MainBar && k >= 1 && k <= 9 && MainBar->ToggleBookmarkItems[k - 1]->Enabled()) ::ToggleBookmark(k);
}
void TEditorMenuPart::GotoBookmark(int k) {
    if (MainBar && k >= 1 && k <= 9 && MainBar->GotoBookmarkItems[k - 1]->Enabled()) ::GotoBookmark(k);
}

void TEditorMenuPart::Delete3Click(TObject*) {
    if (W->DCMemo1->HasSelection()) W->DCMemo1->DeleteSelection();
}

// ---- the edit commands' part of every script window ------------------------------------

TScriptWindowPart EditWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod* w) { return std::make_unique<TEditorMenuPart>(w); };
    return part;
}
