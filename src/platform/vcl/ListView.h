// The list view in owner-data mode: the control keeps only the number of
// items and asks its owner for each item's caption, picture and colour while
// it draws them, announcing the range it is about to draw first. One column,
// single selection, in-place rename of a label and type-ahead, all answered
// by the owner's events.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

// Virtual key codes the list view's key event carries.
enum : unsigned short { VK_BACK = 0x08, VK_RETURN = 0x0D, VK_DELETE = 0x2E, VK_F2 = 0x71 };

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    int ItemsCount() const { return count_; }
    void SetItemsCount(int n);
    // The selected item's index, -1 for none.
    int Selected() const;
    // Selects the item, gives it the focus state and scrolls it into full view.
    void SetSelected(int index);
    // Suspends and resumes drawing; the view is drawn once after EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // Draws every item again, asking the owner anew.
    void Invalidate();
    // Begins renaming the selected item's label in place (as F2 does).
    void EditSelected();
    bool IsEditing() const;
    // Runs the type-ahead search as typed letters do: the owner's OnDataFind
    // from the item after the selected one, wrapping; selects what it finds.
    void TypeAhead(const std::string& text);
    // Presses a key in the view as a user does (OnKeyDown, then the view).
    void KeyDown(unsigned short key, TShiftState shift = TShiftState());

    // The item's caption and picture index (in the system image list).
    std::function<void(TObject*, int Item, std::string& Caption, int& ImageIndex)> OnData;
    // The range of items about to be drawn.
    std::function<void(TObject*, int StartIndex, int EndIndex)> OnDataHint;
    // Type-ahead: the first item at or after StartIndex (then from the top
    // when Wrap) whose caption begins with FindString; Index stays -1 when none.
    std::function<void(TObject*, const std::string& FindString, int StartIndex, bool Wrap, int& Index)> OnDataFind;
    // The text colour of an item; left unchanged for the view's own colour.
    std::function<void(TObject*, int Item, TColor& FontColor)> OnCustomDrawItem;
    TNotifyEvent OnDblClick;
    // A key pressed in the view; setting Key to 0 keeps it from the view.
    std::function<void(TObject*, unsigned short& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(TObject*, int Item, bool& AllowEdit)> OnEditing;
    // The part of the label that the in-place editor selects as it opens, as
    // its first Length bytes (set to the whole label before the call).
    std::function<void(TObject*, int Item, const std::string& Label, size_t& Length)> OnEditSelection;
    // The label as the user typed it, after an in-place edit was confirmed.
    std::function<void(TObject*, int Item, std::string& S)> OnEdited;

private:
    class Model;
    class View;
    Model* model_;
    int count_ = 0;
    int updates_ = 0;
};
