// The edit commands' part of a script window: the handlers of the editor's
// context menu (PopupMenu3, whose items the window itself creates).
#pragma once

#include "scriptwin/MF_Cod.h"

class TEditorMenuPart : public TScriptWindowPartState {
public:
    // Binds PopupMenu3's items and its OnPopup on window w.
    explicit TEditorMenuPart(TMF_Cod* w);
    TMF_Cod* const W;

    // Copies the main bar's states for the current window into the menu.
    void PopupMenu3Popup(TObject* Sender);
    void Cut3Click(TObject* Sender);
    void Copy4Click(TObject* Sender);
    void Paste3Click(TObject* Sender);
    void Delete3Click(TObject* Sender);
    void ColumnSelect1Click(TObject* Sender);
    void SelectAll4Click(TObject* Sender);
    void ToggleComment1Click(TObject* Sender);
    void NextBracket1Click(TObject* Sender);
    void PreviousBracket1Click(TObject* Sender);
    // Bookmark k (1 to 9) of the menu's Bookmark11 .. Bookmark91 and Bookmark12 ..
    // Bookmark92: the main bar's bookmark k, while its item there is enabled.
    void ToggleBookmark(int k);
    void GotoBookmark(int k);
};

// The editor menu part of window w (nullptr when the window was built without it).
inline TEditorMenuPart* EditorMenuPart(const TMF_Cod* w) { return TScriptWindowPartState::Of<TEditorMenuPart>(w); }
