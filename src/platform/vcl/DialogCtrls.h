// Controls of the settings dialogs: group boxes, list boxes, the file-name box
// with its open dialog, the colour box, and the font dialog. The colour and
// font dialogs go through the modal entry point (kinds "ColorDialog" and
// "FontDialog"), so tests answer them like any other box.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

// A framed group of controls with a caption.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    void SetCaption(const std::string& caption) override;
};

// A list of texts, one of which may be selected; a user's choice runs OnClick.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    int ItemCount() const;
    std::string Items(int i) const;
    void AddItem(const std::string& text);
    void ClearItems();
    // -1 when nothing is selected.
    int ItemIndex() const;
    void SetItemIndex(int i);
    // Selects item i as a user's click does, then runs OnClick.
    void Choose(int i);
    // The first item in view; scrolling it there leaves the selection alone.
    int TopIndex() const;
    void SetTopIndex(int i);
    // A double click on an item (after the click it makes).
    TNotifyEvent OnDblClick;

private:
    int topIndex_ = 0;
};

// A text box holding a file name, with a button that picks the file through
// an open dialog (filter as the open dialog takes it).
class TDCFileNameEdit : public TEdit {
public:
    explicit TDCFileNameEdit(TComponent* owner);
    std::string Filter() const { return filter_; }
    void SetFilter(const std::string& f) { filter_ = f; }
    // Runs the open dialog; a confirmed choice becomes the text.
    bool Execute();

private:
    std::string filter_;
};

// A colour box: shows a colour and lets the user choose another. Any change of
// the colour (chosen or set) runs OnChange.
class TDCColorEdit : public TWinControl {
public:
    explicit TDCColorEdit(TComponent* owner);
    TColor SelectedColor() const { return color_; }
    void SetSelectedColor(TColor c);
    // Runs the colour dialog ("ColorDialog"; the answer's text is the chosen
    // colour as a decimal number, 0x00BBGGRR); true when a colour was chosen.
    bool Execute();
    TNotifyEvent OnChange;

private:
    void Paint();
    TColor color_ = 0;
};

// The font dialog. Request text: "NAME|SIZE"; answer text: "NAME|SIZE|STYLE",
// STYLE holding "B" for bold and "I" for italic.
class TFontDialog : public TComponent {
public:
    explicit TFontDialog(TComponent* owner) : TComponent(owner) {}
    std::string FontName() const { return name_; }
    void SetFontName(const std::string& n) { name_ = n; }
    int FontSize() const { return size_; }
    void SetFontSize(int s) { size_ = s; }
    bool FontBold() const { return bold_; }
    bool FontItalic() const { return italic_; }
    void SetFontStyle(bool bold, bool italic) {
        bold_ = bold;
        italic_ = italic;
    }
    // Sizes offered (the chosen size is kept within them).
    int MinFontSize() const { return minSize_; }
    int MaxFontSize() const { return maxSize_; }
    void SetSizeRange(int lo, int hi) {
        minSize_ = lo;
        maxSize_ = hi;
    }
    bool Execute();

private:
    std::string name_ = "Courier New";
    int size_ = 10, minSize_ = 8, maxSize_ = 24;
    bool bold_ = false, italic_ = false;
};

// Resolves a class-library colour to plain red, green, blue (system colours
// take the toolkit's palette: clWindow the window background and so on).
TColor ResolveColor(TColor c);
