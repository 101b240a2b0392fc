// The other text panes of a script window: TSynEdit (a text view with an
// optional HTML highlighter TSynHTMLSyn), TMemoEx (a plain text pane) and
// TMLStringGrid (a string grid whose cells wrap to several lines).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextEncoding.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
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
    // The text as bytes (kept exactly), in the pane's encoding.
    std::string Text() const;
    void SetText(const std::string& text);
    // The encoding of the bytes that go in and come out (SetText, Text,
    // AppendText): UTF-8 (at first), or windows-1252, whose bytes are shown
    // as their characters and come out as the same bytes again (a character
    // typed in that the code page lacks comes out as its UTF-8 bytes).
    // Another encoding reads the pane's bytes again in it. Any other
    // encoding counts as UTF-8.
    TTextEncoding Encoding() const { return encoding_; }
    void SetEncoding(TTextEncoding encoding);
    // The charset a page declares, by any label (Charsets::Canonical): UTF-8
    // and windows-1252 are the encodings above; another charset the program
    // converts ("ISO-8859-15", "KOI8-R") reads the bytes in it
    // (Charsets::Decode, what it leaves undefined as U+FFFD) and gives them
    // back in it (a character typed in that it lacks comes out as its UTF-8
    // bytes), and Encoding() then says UTF-8. A charset the program cannot
    // convert, or one that is no extension of ASCII (UTF-16), counts as UTF-8.
    void SetCharset(std::string_view charset);
    // The name of the charset the pane reads its bytes in ("UTF-8",
    // "windows-1252", "ISO-8859-15" ...).
    std::string Charset() const;
    // The first characters of the text, at most `bytes` bytes of it as the
    // pane holds it (UTF-8).
    std::string Head(long bytes) const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    TSynHTMLSyn* Highlighter() const { return highlighter_; }
    void SetHighlighter(TSynHTMLSyn* h);
    // Switches the highlighter's colouring on or off at once.
    void ApplyHighlighter();
    // The engine colours HTML from the top of the text to what is shown, and
    // an output pane shows its end: above this size the pane shows plain
    // text. It is coloured again once its text is this size or less, unless
    // it got there by losing its head (ReplaceHead: a long output that
    // keeps its tail stays plain).
    static constexpr long kColourLimit = 1L << 20;
    // Whether the text is coloured now (a highlighter is set and enabled,
    // and the text is within the limit).
    bool Colouring() const { return colouring_; }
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
    void AppendText(std::string_view text);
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
    TTextEncoding encoding_ = teUtf8;
    std::string charset_;   // another charset than encoding_'s (SetCharset); empty when none
    // The bytes as the text the engine holds (UTF-8), and back.
    std::string ToShown(std::string_view bytes) const;
    std::string FromShown(std::string_view utf8) const;
    TSynHTMLSyn* highlighter_ = nullptr;
    bool colouring_ = false;
    bool trimming_ = false;   // inside ReplaceHead
    // Attaches or detaches the colouring as the text's size asks.
    void FollowColourLimit();
};

class TMemoEx : public TWinControl {
public:
    explicit TMemoEx(TComponent* owner);
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    void SetFont(const std::string& name, int size);
    // clWindow (white) or clBtnFace (grey); other colours are taken as given.
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // No repaint between BeginUpdate and the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // The caret at the very start, or at the start of the last line as the
    // pane shows it (lines made by wrapping count), which scrolls to the end.
    void CaretToStart();
    void CaretToLastLine();
    int CaretPosition() const;   // in characters from the start
    bool CanUndo() const;
    void Undo();
    int SelLength() const;
    bool CanPaste() const;   // the clipboard holds text
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    void SelectAll();
    // The context menu: opening it runs the menu's OnPopup first.
    void SetPopupMenu(TPopupMenu* menu);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    TNotifyEvent OnChange;

private:
    TPopupMenu* popupMenu_ = nullptr;
    bool readOnly_ = false;
    TColor color_ = clWindow;
    int updateDepth_ = 0;
    std::string shown_;   // the text SetText gave, while edited_ is false
    bool edited_ = false;   // changed since by typing, a paste, an undo
    bool setting_ = false;   // inside SetText
};

// A string grid whose cells show several lines ("\r\n" inside a cell starts a
// new line), with an editor that follows every keystroke, rows of their own
// heights and rows that may be dragged by their fixed cell to another place.
class TMLStringGrid : public TStringGrid {
public:
    explicit TMLStringGrid(TComponent* owner);
    ~TMLStringGrid() override;
    // Cells (not the fixed ones) take typing; the editor opens on the selected cell.
    // (The string grid's own editing in place stays off: this grid has its
    // own multi-line editor.)
    bool Editing() const { return cellEditing_; }
    void SetEditing(bool v);
    // Rows may be dragged by their fixed cell.
    bool RowMoving() const { return rowMoving_; }
    void SetRowMoving(bool v) { rowMoving_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int h);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);
    // Moves row from to position to (both below the fixed rows) with its cells
    // and its height, the rows between shifting by one, as a drag does; then
    // OnRowMoved runs.
    void MoveRow(int from, int to);
    // What the cell editor does on each keystroke: the cell takes the text,
    // then OnSetEditText runs.
    void EditCell(int col, int row, const std::string& text);
    // Key presses in the grid or its cell editor (Enter is 13), before the
    // editor acts on them.
    std::function<void(TObject*, unsigned short& key, unsigned shift)> OnKeyDown;
    std::function<void(TObject*, int col, int row, const std::string& value)> OnSetEditText;
    // Whether Enter starts a new line inside the cell; when it answers false,
    // Enter ends the edit of that cell instead. Unset: every cell takes lines.
    std::function<bool(int col, int row)> CellTakesLineBreaks;
    std::function<void(TObject*, int from, int to)> OnRowMoved;

    // Layer-internal.
    struct Impl;

protected:
    void CellShown(int col, int row) override;

private:
    void ShowCellEditor();
    Impl* impl_;
    bool cellEditing_ = false, rowMoving_ = false, wordWrap_ = false;
    int defaultRowHeight_ = 24;
    std::vector<int> heights_;
};
