// Helpers for tests that drive real script windows, through clicks at the
// controls' places on the screen (support/UserInput.h): a greyed, hidden or
// covered control refuses them as it refuses a user.
#pragma once

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QTabBar>
#include <QTest>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/UserInput.h"

namespace vt {

// A click in the middle of a button.
inline bool ClickButton(TControl* button) { return UserClick(button); }

// "New" as the user clicks it on the main bar; the new window (the current
// one), or nullptr.
inline TMF_CodSlot* NewScriptWindow() {
    if (!ClickButton(MF_Start->ToolButton1)) return nullptr;
    for (int k = kSlotCount - 1; k >= 0; --k)
        if (ScriptSlots[k].InUse && ScriptSlots[k].WindowListPosition == 1) return ScriptWindow(k);
    return nullptr;
}

// The editor of window w gets the focus through a click into it where its
// caret stands (in its middle when the caret is out of sight), so that the
// click leaves the caret where it was.
inline bool FocusEditor(TMF_CodSlot* w) {
    auto* editor = qobject_cast<QsciScintilla*>(w->DCMemo1->Handle());
    if (!editor) {
        ADD_FAILURE() << "the script editor is no editor widget";
        return false;
    }
    QWidget* view = editor->viewport();
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    QPoint at(static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0ul, pos)),
              static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0ul, pos)) +
                  static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0ul)) / 2);
    if (!view->rect().contains(at)) at = view->rect().center();
    return UserClick(view, at);
}

// A click on a tab of a page control, at its place.
inline void ClickTab(TPageControl* pages, int index) {
    auto* bar = pages->Handle()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    UserClick(bar, bar->tabRect(index).center());
}

}   // namespace vt
