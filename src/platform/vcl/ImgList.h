// Image lists: the pictures of a form by index. A tool bar given an image list
// shows on each of its buttons the picture at the button's image index, so a
// button whose index changes changes its picture; a button whose index has no
// picture in the list shows its named picture (TToolButton::SetPicture), or its text.
#pragma once

#include <map>
#include <string>

#include "platform/vcl/Controls.h"

class QIcon;
class QSize;

// Pictures of the controls of a web form, drawn by the layer.
enum TControlPicture { cpOneLineTextBox, cpScrollingTextBox, cpCheckBox, cpRadioButton, cpDropDownMenu };

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    // A drawn picture of a form control.
    void SetControlPicture(int index, TControlPicture kind);
    // A drawn label: a short text (a few letters) on a rounded plate of this colour.
    void SetTextPicture(int index, const std::string& text, TColor plate);
    bool HasPicture(int index) const { return pictures_.count(index) != 0; }
    int Count() const { return static_cast<int>(pictures_.size()); }

    // Layer-internal: the picture at an index (null when there is none).
    QIcon Picture(int index) const;
    // Its size at one pixel per unit: control pictures are square, labels as wide as their text.
    QSize PictureSize(int index) const;

private:
    struct Entry {
        bool control = false;
        TControlPicture kind = cpOneLineTextBox;
        std::string text;
        TColor plate = 0;
    };
    std::map<int, Entry> pictures_;
};
