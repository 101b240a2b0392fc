/*
 * Builds the Std. Input page's tool buttons and binds a text pane's pop-up menu. The eight menu
 * items are made in caption order, and the six command items are kept. Their enabled state is
 * recomputed from the pane each time the menu opens, and each click handler repeats its own test
 * on the pane before acting.
 */
#include "cgi/PaneMenu.h"

TToolButton* StdInputToolButton(TComponent* owner, TToolBar* bar, const char* name, const char* caption,
                                TToolButtonStyle style) {
    // The caption doubles as the hint, so a "Save" button shows "Save" when hovered.
    return StdInputToolButton(owner, bar, name, caption, caption, style);
}

TToolButton* StdInputToolButton(TComponent* owner, TToolBar* bar, const char* name, const char* caption,
                                const char* hint, TToolButtonStyle style) {
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    b->SetStyle(style);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(true);
    return b;
}

std::array<TMenuItem*, 6> BindTextPaneMenu(TComponent* owner, TSynEdit* pane, TPopupMenu* menu,
                                           const std::array<const char*, 8>& names) {
    static const char* const captions[8] = {"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"};
    std::array<TMenuItem*, 8> all{};
    for (size_t i = 0; i < 8; ++i) {
        all[i] = NewMenuItem(owner, menu->Items(), names[i], captions[i]);
    }
    // Indices 1 and 6 are the separators, so items holds Undo, Cut, Copy, Paste, Delete and Select
    // All in that order.
    const std::array<TMenuItem*, 6> items{all[0], all[2], all[3], all[4], all[5], all[7]};
    pane->SetPopupMenu(menu);
    // items is captured by value, so the handler keeps its pointers after the local array goes out
    // of scope.
    menu->OnPopup = [pane, items](TObject*) {
        const bool writable = !pane->ReadOnly(), selection = pane->SelAvail();
        items[0]->SetEnabled(pane->CanUndo() && writable);
        items[1]->SetEnabled(selection && writable);
        items[2]->SetEnabled(selection);
        items[3]->SetEnabled(pane->CanPaste() && writable);
        items[4]->SetEnabled(selection && writable);
        items[5]->SetEnabled(!pane->Text().empty());
    };
    items[0]->OnClick = [pane](TObject*) {
        pane->Undo();
        // The second step runs only while one remains, so a single undoable change costs one step.
        if (pane->CanUndo()) pane->Undo();
    };
    items[1]->OnClick = [pane](TObject*) {
        // The click repeats the selection test, but not the writable test the pop-up applied.
        if (pane->SelAvail()) pane->CutToClipboard();
    };
    items[2]->OnClick = [pane](TObject*) {
        if (pane->SelAvail()) pane->CopyToClipboard();
    };
    items[3]->OnClick = [pane](TObject*) {
        if (pane->CanPaste()) pane->PasteFromClipboard();
    };
    items[4]->OnClick = [pane](TObject*) {
        if (pane->SelAvail()) pane->ClearSelection();
    };
    items[5]->OnClick = [pane](TObject*) { pane->SelectAll(); };
    return items;
}
