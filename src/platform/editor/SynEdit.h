// The other text panes of a script window: TSynEdit (a text view with an
// optional HTML highlighter TSynHTMLSyn), TMemoEx (a plain text pane) and
// TMLStringGrid (a string grid whose cells wrap to several lines).
#pragma once

#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Grids.h"

class TPopupMenu;

class TSynHTMLSyn : public TComponent {
public:
    explicit TSynHTMLSyn(TComponent* owner) : TComponent(owner) {}
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
private:
    bool enabled_ = true;
};

class TSynEdit : public TWinControl {
public:
    explicit TSynEdit(TComponent* owner);
    ~TSynEdit() override;
    // The text as bytes (kept exactly).
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    TSynHTMLSyn* Highlighter() const { return highlighter_; }
    void SetHighlighter(TSynHTMLSyn* h);
    // Switches the highlighter's colouring on or off at once.
    void ApplyHighlighter();
    void SetFont(const std::string& name, int size);
    TNotifyEvent OnChange;

    // ---- output panes: lines, caret, appending, editing commands ----
    // The number of lines as a string list counts them: a final line end adds
    // no empty line, an empty text has none.
    int LineCount() const;
    // The caret's line, counted from 0; setting it keeps the column where the
    // line is long enough.
    int CaretLine() const;
    void SetCaretLine(int line);
    // Appends bytes at the end of the text (also while read-only), leaving the
    // caret where it is; like SetText, it leaves nothing to undo.
    void AppendText(const std::string& text);
    // The text's length in bytes.
    long TextLength() const;
    // Removes the text's first `bytes` bytes and the rest of the line they end
    // in, then puts `note` (a whole line) in their place; nothing to undo.
    void ReplaceHead(long bytes, const std::string& note);
    // No repaint between BeginUpdate and the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool CanUndo() const;
    void Undo();
    bool SelAvail() const;
    bool CanPaste() const;
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();   // removes the selected text
    void SelectAll();
    // The context menu: opening it runs the menu's OnPopup first.
    void SetPopupMenu(TPopupMenu* menu);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
private:
    TPopupMenu* popupMenu_ = nullptr;
    int updateDepth_ = 0;
    struct Impl;
    Impl* impl_;
    bool readOnly_ = false;
    TSynHTMLSyn* highlighter_ = nullptr;
};

class TMemoEx : public TWinControl {
public:
    explicit TMemoEx(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    void SetReadOnly(bool v);
    void SetFont(const std::string& name, int size);
};

class TMLStringGrid : public TStringGrid {
public:
    explicit TMLStringGrid(TComponent* owner);
};
