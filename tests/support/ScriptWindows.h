// Helpers for tests that drive real script windows.
#pragma once

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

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

// A click on a tab of a page control, at its place.
inline void ClickTab(TPageControl* pages, int index) {
    auto* bar = pages->Handle()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// A click in the middle of a button.
inline void ClickButton(TControl* button) {
    QWidget* w = button->Handle();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}   // namespace vt
