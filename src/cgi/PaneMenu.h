// Small builders shared by the "Std. Input" page's modes: a tool button on a
// bar and the pop-up menu of a text pane (Undo, Cut, Copy, Paste, Delete,
// Select All) with its enabling rules.
#pragma once

#include <array>
#include <string>

#include "platform/editor/SynEdit.h"
#include "platform/vcl/Builders.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"

// The hint is the caption unless one is given.
TToolButton* StdInputToolButton(TComponent* owner, TToolBar* bar, const char* name, const char* caption,
                                TToolButtonStyle style = tbsButton);
TToolButton* StdInputToolButton(TComponent* owner, TToolBar* bar, const char* name, const char* caption,
                                const char* hint, TToolButtonStyle style = tbsButton);

// The items get the names in order (two of them the separators after "Undo"
// and before "Select All"); "Undo" takes two steps per click. Returns the six
// command items: Undo, Cut, Copy, Paste, Delete, Select All.
std::array<TMenuItem*, 6> BindTextPaneMenu(TComponent* owner, TSynEdit* pane, TPopupMenu* menu,
                                           const std::array<const char*, 8>& names);
