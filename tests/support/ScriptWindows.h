// Helpers for tests that drive real script windows.
#pragma once

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

namespace vt {

// "New" as the user clicks it; the new window (the current one), or nullptr.
inline TMF_CodSlot* NewScriptWindow() {
    MF_Start->New1Click(nullptr);
    for (int k = kSlotCount - 1; k >= 0; --k)
        if (ScriptSlots[k].InUse && ScriptSlots[k].WindowListPosition == 1) return ScriptWindow(k);
    return nullptr;
}

// The editor of window w gets the focus, as a click into it gives.
inline void FocusEditor(TMF_CodSlot* w) {
    w->FormActivate(w);
    w->DCMemo1->SetFocus();
    w->DCMemo1Enter(w->DCMemo1);
}

}   // namespace vt
