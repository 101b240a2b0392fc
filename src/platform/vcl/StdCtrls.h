// Combo boxes, bitmap buttons and splitters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

// The keyboard's shift keys held with a key (a set of ssShift, ssAlt, ssCtrl bits).
enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    // Selects the whole text of the edit field (typing then replaces it).
    void SelectAll();
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    int ItemCount() const;
    std::string Items(int i) const;
    void AddItem(const std::string& text);
    void ClearItems();
    TNotifyEvent OnChange;
    // ---- drop-down lists (DialogCtrls.cpp) ----
    // A list that offers a choice only, without editable text; a user's choice runs OnChange.
    void SetDropDownList(bool v);
    int ItemIndex() const;   // -1 when nothing is chosen
    void SetItemIndex(int i);
    void SetItem(int i, const std::string& text);
    void DeleteItem(int i);
    // Chooses item i as a user does, then runs OnChange.
    void Choose(int i);
    // ---- key events of the edit field (StdCtrls.cpp) ----
    // The Enter key (virtual key code 13) pressed in the field, with the shift
    // state; the field still gets the key afterwards.
    std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)> OnKeyDown;
    // Presses a key in the field as a user does (runs OnKeyDown).
    void KeyDown(unsigned short key, TShiftState shift = TShiftState());

private:
    int maxLength_ = 0;
};

// A push button with a picture beside its caption.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};

// A bar between two aligned controls that the user drags to share the space:
// the drag sizes the control aligned to the same side just before it.
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);
    // Pixels that the sized control, and what fills the rest of the parent,
    // keep at least while the bar is dragged (neither snaps shut).
    int MinSize() const { return minSize_; }
    void SetMinSize(int n) { minSize_ = n; }
    // The control the bar sizes: the visible one aligned to the same side
    // that comes just before it among the parent's controls; null when none.
    TControl* Sized() const;
    // The largest size of that control that leaves the minimum to what
    // fills the rest of the parent.
    int MostSize() const;

protected:
    // When the parent gets too small for all its aligned controls, the sized
    // control gives back what it took by a drag (down to the minimum), so
    // that the rest of the parent keeps its minimum and the bar stays in view;
    // when the parent grows again, it takes back up to the size it was given.
    void ParentRealigning() override;

private:
    int minSize_ = 30;
    int wanted_ = -1;   // the size the form, the program or a drag gave the sized control
    int given_ = -1;   // the size the realigning last gave it
};

// A radio button: the buttons with the same parent exclude each other.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    void SetChecked(bool v);
};
