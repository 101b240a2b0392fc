// Small builders of the controls every window makes in numbers: a tool button
// at the end of a tool bar, and an item at the end of a menu.
#pragma once

#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"

// A tool button whose caption and hint (shown as a tip) are `hint`, with the
// picture named by the desktop's icon theme (see TToolButton::SetPicture).
inline TToolButton* NewToolButton(TComponent* owner, TToolBar* bar, const char* name, const char* hint,
                                  const char* picture, TToolButtonStyle style = tbsButton) {
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    b->SetStyle(style);
    b->SetCaption(hint);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->SetPicture(picture);
    return b;
}

// An item added at the end of parent's items ("-" is a separator), with its shortcut if one is given.
inline TMenuItem* NewMenuItem(TComponent* owner, TMenuItem* parent, const std::string& name, const std::string& caption,
                              const char* shortcut = nullptr) {
    auto* m = new TMenuItem(owner);
    m->SetName(name);
    m->SetCaption(caption);
    if (shortcut) m->SetShortCut(shortcut);
    parent->Add(m);
    return m;
}
