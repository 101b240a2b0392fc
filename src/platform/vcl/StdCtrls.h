// Combo boxes, bitmap buttons and splitters.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    int ItemCount() const;
    std::string Items(int i) const;
    void AddItem(const std::string& text);
    void ClearItems();
    TNotifyEvent OnChange;
private:
    int maxLength_ = 0;
};

// A push button with a picture beside its caption.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};

// A bar between two aligned controls that the user drags to share the space.
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);
    int MinSize() const { return minSize_; }
    void SetMinSize(int n) { minSize_ = n; }
private:
    int minSize_ = 30;
};
