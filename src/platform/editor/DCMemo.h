// The script editor and its text buffer, over the QScintilla engine.
//
// TMemoSource is the text: lines of bytes, load and save with a chosen line
// end, undo and redo, the modified state, per-line flags shown as gutter
// images, per-line text styles, bookmarks and the exports. TDCMemo is the
// control that shows a TMemoSource: caret, selection and column block, focus,
// overwrite mode (one for all editors), the one-shot line highlight, events and
// printing. Every byte of a loaded file is kept. The engine holds UTF-8: a
// text whose bytes are no UTF-8 is a windows-1252 text (TextEncoding.h), turned
// into UTF-8 as it comes in and back into its own bytes as it is saved or run;
// everything else of this interface speaks UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Controls.h"
#include "text/LineOrigins.h"
#include "platform/editor/MemoOptions.h"
#include "text/TextEncoding.h"

#include <memory>

using TColor = std::int32_t;   // 0x00BBGGRR, as the class library stores colours

// The line end written after every line, the last one included.
enum TOutFormatType { ofWindows = 0, ofMac = 1, ofUnix = 2 };

// One named text style of the editor; addressed by its index in the list.
struct TTextStyle {
    std::string Name;
    TColor Foreground = 0x000000;
    TColor Background = 0xFFFFFF;
    bool Bold = false, Italic = false, Underline = false;
};

// What changed, reported by TDCMemo::OnStateChange (a set of these bits).
enum : unsigned { msCaretPosition = 1, msOverwrite = 2, msModified = 4, msText = 8 };

enum TSelectionType { stNone, stNormal, stColumn };

// The largest editor metrics the engine is given (the Properties dialog's
// ranges; stored settings beyond them are held at these).
constexpr int kMaxBlockIndent = 16, kMaxTabStop = 32, kMaxGutterWidth = 100, kMaxMarginPos = 320, kMaxLeftIndent = 32,
              kMaxFontSize = 400;

class TDCMemo;
class TPreparedText;
class QsciScintilla;
namespace TextSearch {
class Searcher;
}

// ---- find and replace: the one search-options object of the process ----
enum TSearchDirection { sdForward = 0, sdBackward = 1 };
enum TSearchScope { ssGlobal = 0, ssSelectedText = 1 };
enum TSearchOrigin { soFromCursor = 0, soEntireScope = 1 };
// Every editor searches with these; a caller fills them completely right
// before each find or replace. Regular expressions are Perl's (PCRE2), matched
// within a line; a replacement in that mode takes \0..\9, $n or ${n} for
// the groups, \n \t \r for control characters, \\ and \$ for the plain
// characters.
struct TSearchOptions {
    std::string TextToFind;
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    bool RegularExpr = false;
    TSearchDirection Direction = sdForward;
    TSearchScope Scope = ssGlobal;
    TSearchOrigin Origin = soFromCursor;
    std::string ReplaceWith;
    bool PromptOnReplace = true;
    bool ReplaceAll = false;
};
TSearchOptions& SearchOptions();
class TSimpleParser;   // syntax/SyntaxParser.h
class TSyntaxLexer;
class TPopupMenu;

class TMemoSource : public TComponent {
public:
    explicit TMemoSource(TComponent* owner);
    ~TMemoSource() override;

    // ---- lines (bytes, without their line ends) ----
    int LineCount() const;
    std::string Lines(int line) const;
    void SetLines(int line, const std::string& text);
    void AddLine(const std::string& text);
    void InsertLine(int line, const std::string& text);
    void DeleteLine(int line);
    // The lines, each followed by CR LF (the class library's Text).
    std::string Text() const;
    // Replaces the text; CR LF, LF and CR all end a line, a final line end adds
    // no empty line. Clears undo and the modified state. The bytes' encoding
    // is recognized as TextEncoding.h tells (Encoding()).
    void SetText(const std::string& text);
    // The engine's own bytes: the lines joined by LF, no final line end (UTF-8).
    std::string RawText() const;
    // The same text in the script's own encoding (UTF-16 and UTF-32 with their
    // byte order mark first; a text kept as its bytes, those bytes). A
    // character the encoding lacks (none can be put in) would stay as its
    // UTF-8 bytes.
    std::string EncodedText() const;
    // The same copy, made on a thread of its own: the call returns at once
    // whatever the text's size, and the copy holds the text as it stands at
    // the call. The copy reads the engine's text in place, so a change of the
    // text (typing, an edit of the program, a new text, the end of this
    // source) made before the copy is done waits for it.
    std::shared_future<std::string> EncodedTextBehind() const;
    // The engine's own bytes (RawText) copied in the same way.
    std::shared_future<std::string> RawTextBehind() const;
    // The engine's bytes as they stand, read in place: valid until the next
    // change of the text.
    std::string_view RawTextInPlace() const;

    // ---- encoding ----
    // The encoding the text was read in and is saved in; set by SetText,
    // LoadFromFile and TakePreparedText.
    TTextEncoding Encoding() const { return encoding_; }
    std::string EncodingName() const { return TextEncoding::Name(encoding_); }
    // The one check of every text put into this one: in a text of an encoding
    // other than UTF-8, a text whose bytes are no UTF-8 is taken as
    // windows-1252 bytes (and turned into UTF-8 here); a text holding a
    // character the encoding lacks is refused (false, `unheld` names the
    // character); into a text kept as its bytes (teBytes, read-only) nothing
    // goes (false, `unheld` empty). Every way of putting text in asks it
    // first: the view's own (keys, input methods, paste, drop, an
    // accessibility client, TEditorView::AdmitText) and every insert and
    // replace operation of this interface.
    bool Admit(std::string& text, std::string& unheld) const;
    // Admit, and a refused character said at once, with "Nothing was inserted.".
    bool AcceptInsert(std::string& text) const;
    // A text of the editor (UTF-8) as the bytes the script's forms and
    // addresses carry (TextEncoding::FormEncoding), and back: for tools that
    // work on those bytes (URL encoding). A character the encoding lacks
    // stays as its UTF-8 bytes.
    std::string ToOwnBytes(const std::string& text) const;
    std::string FromOwnBytes(const std::string& bytes) const;
    // Whether the encoding holds every character of the text; no message.
    bool Holds(const std::string& text) const { return TextEncoding::FirstUnheld(text, encoding_).empty(); }
    // Replaces the text, as SetText does, with a text prepared away from the
    // interface's thread (PreparedText.h), at once whatever its size. False,
    // and nothing changed, when it holds no text (not ready, failed, taken).
    bool TakePreparedText(TPreparedText& prepared);

    // ---- files ----
    TOutFormatType OutFormat() const { return outFormat_; }
    void SetOutFormat(TOutFormatType f) { outFormat_ = f; }
    // Reads every byte of the file (throws EFOpenError / EReadError); its
    // encoding is recognized as TextEncoding.h tells.
    void LoadFromFile(const std::string& path);
    // Writes every line followed by the line end of OutFormat, in the text's
    // encoding (throws EFCreateError / EWriteError; a character the encoding
    // lacks throws EWriteError naming it, and nothing is written). A text
    // kept as its bytes is written as those bytes.
    void SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes (throws EWriteError as it does).
    std::string SavedBytes() const;
    // What a save made behind the window writes: the text as it stands at the
    // call (copied behind, as RawTextBehind) with the line-end format and the
    // encoding of that moment. Bytes() gives what SavedBytes gave then, and
    // throws as it does; it may be called on any thread.
    struct TSaveCopy {
        std::shared_future<std::string> Text;
        TOutFormatType Format = ofUnix;
        TTextEncoding Encoding = teUtf8;
        std::string Bytes() const;
    };
    TSaveCopy SaveCopyBehind() const;
    // An HTML document and a Rich Text Format document carrying the text.
    void ExportToHtml(const std::string& path, const std::string& title) const;
    void ExportToRtf(const std::string& path) const;

    // ---- undo, modified ----
    bool Modified() const;
    void SetModified(bool m);
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void BeginUndoGroup();
    void EndUndoGroup();

    // ---- gutter images and per-line flags ----
    // Gutter image names in image order: "BreakPoint" (0), "Bookmark0" to
    // "Bookmark9" (1 to 10), "Assembler" (11). Flag bit i of a line shows image i.
    static const std::vector<std::string>& GutterImageNames();
    static int GutterImageIndex(const std::string& name);   // -1 when unknown
    unsigned LineFlags(int line) const;
    void SetLineFlags(int line, unsigned flags);
    bool AnyLineFlag(int bit) const;
    // The lines (0-based, ascending) whose flag bit is set.
    std::vector<int> LinesWithFlag(int bit) const;
    // A line's flags and its line style go with the line through edits: a
    // line deleted whole takes them away (they do not pass to the line that
    // takes its place), two lines joined keep those of both, and the undo of
    // a deletion puts them back on the lines it brings back.

    // ---- notes shown under a line, in the editors, not part of the text ----
    // A note stays with its line as lines are added or removed above it.
    void SetLineNote(int line, const std::string& text);   // an empty text removes it
    std::string LineNote(int line) const;
    std::vector<int> LinesWithNote() const;   // 0-based, ascending
    void ClearLineNotes();

    // ---- where each line came from (LineOrigins.h) ----
    // The text as it stands becomes the earlier text: each line stands for
    // itself. A text put in, loaded or taken in makes every line new.
    void StartLineOrigins();
    // The line (0-based) of the earlier text that a line stands for, -1 for
    // a line new since then; and the line that stands for a line of it, -1
    // when none does. Lines count as the engine's (a final line end starts
    // an empty last line).
    int LineOrigin(int line) const;
    int LineOfOrigin(int origin) const;
    // Whether a change of the text went out of step with the history of
    // undo since the text was put in (its lines taken as new then).
    bool LineOriginsLostStep() const;

    // ---- text styles ----
    const std::vector<TTextStyle>& TextStyles() const { return styles_; }
    void SetTextStyles(const std::vector<TTextStyle>& styles);
    int FindTextStyle(const std::string& name) const;   // -1 when none
    // The style a whole line carries (0, the plain style, when none).
    int LineStyle(int line) const;
    void SetLineStyle(int line, int styleIndex);
    // The engine's style number of a text style index (the engine reserves 32 to 39).
    static int EngineStyle(int styleIndex) { return styleIndex < 32 ? styleIndex : styleIndex + 8; }

    // ---- bookmarks 0 to 9 ----
    bool BookmarkSet(int n) const;
    int BookmarkLine(int n) const;   // -1 when not set
    // The column (in characters) where the bookmark was set; it stays with its line.
    int BookmarkColumn(int n) const { return n >= 0 && n <= 9 ? bookmarkColumn_[static_cast<size_t>(n)] : 0; }
    void SetBookmark(int n, int line, int column = 0);
    void ClearBookmark(int n);

    // ---- find and replace with SearchOptions() (the caret is the first attached editor's) ----
    // A hit puts the caret after the found text (before it when searching
    // backward) and marks the text; a miss shows "Search string '...' not
    // found". FindFirst starts at the origin the options name, FindNext at the
    // caret. Replace handles one occurrence (true), or with ReplaceAll every
    // one (false); the prompt's Cancel and All answer false. All replacements
    // of one call are one undo step. Every match is found in the text as it
    // was before the first replacement, as Perl's s///g finds them. Replace
    // All without the prompt finds every occurrence first: a long search shows
    // its progress, and Cancel there leaves the text unchanged. A pattern that
    // needs too much work on a line stops the search with a message. A
    // read-only text is never searched for replacing: Replace answers false
    // and changes nothing.
    bool FindFirst();
    bool FindNext();
    bool Replace();
    bool ReadOnly() const;
    // Whether the text is a valid pattern of the regular-expression flavour.
    static bool ValidRegularExpression(const std::string& pattern);

    // Layer-internal: the engine that holds the document.
    QsciScintilla* Engine() const { return engine_; }
    void Attach(TDCMemo* memo);
    void Detach(TDCMemo* memo);
    void ApplyStylesTo(QsciScintilla* view) const;
    // Draws every styled line's text in its style's foreground again.
    void RefreshLineFore();

private:
    friend class TDCMemo;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    // `wasBytes`: the text replaced was one kept as its bytes, whose
    // read-only state goes with it.
    void ReplaceRaw(const std::string& raw, bool wasBytes = false);
    void Notify();   // text changed programmatically: attached views refresh
    // The message of a text refused for a character the encoding lacks.
    void SayUnheld(const std::string& unheld, const std::string& outcome) const;
    // The copy made behind of EncodedTextBehind and RawTextBehind, in the encoding given.
    std::shared_future<std::string> TextBehind(TTextEncoding encoding) const;
    QsciScintilla* engine_;
    std::vector<TDCMemo*> views_;
    // The engine's first document once TakePreparedText replaced it: held,
    // emptied, for the toolkit's records that still name it; released with
    // the engine.
    void* firstDocument_ = nullptr;
    TOutFormatType outFormat_ = ofUnix;
    TTextEncoding encoding_ = teUtf8;
    std::string ownBytes_;   // the file's bytes of a text kept as its bytes (teBytes)
    std::vector<TTextStyle> styles_;
    std::vector<int> styleMarker_;   // per style index: engine marker, -1 none yet
    int bookmarkColumn_[10] = {};
    // Marks (flags, line styles) go with their lines: a line deleted
    // whole takes its marks away rather than leaving them to the line that
    // takes its place, and the undo of that deletion puts them back on it.
    // Per deletion that took marks, its first line and the marks of its lines
    // (the undo step holds the record's number, 1-based).
    struct TakenMarks {
        long Line = 0;
        std::vector<unsigned> Masks;
    };
    std::vector<TakenMarks> takenMarks_;
    bool marksStepOpen_ = false;
    void MarksChanged(int type, long position, long length, int token);
    void MarksBeforeDelete(int type, long position, long length);
    void MarksUndone(long record);
    // Each line's origin, told of every change: before it, the change is
    // noted (OriginsBefore); the lines it put in or took out are counted
    // once it is made, at the next change or when an origin is asked for.
    mutable TLineOrigins origins_;
    struct OriginChange {
        bool Open = false;
        long Line = 0, LinesBefore = 0;
        bool AtStart = false, Recorded = false;
        TLineOrigins::Made Made = TLineOrigins::Made::Done;
    };
    mutable OriginChange originChange_;
    // The text as it stood when the origins were started, taken behind, and
    // its line starts once a split line asks for them: of a line split in
    // two, the piece more like the line's own text keeps its origin.
    std::shared_future<std::string> originText_;
    mutable std::vector<size_t> originStarts_;
    bool KeepsLast(long line, int origin) const;
    void OriginsBefore(int type, long position);
    void CompleteOriginChange() const;
    void ResetLineOrigins();

public:
    // Makes `change`, a replacement of the text from a place on line `l0`
    // (at its start: `atStart`) to one on line `l1`, after which line l0 + i
    // of the text before it stands at line after[i] (its start kept; the
    // lines of line ends put in between are new), each line keeping its
    // origin. For the layer's replacements of many lines at once.
    void ReplaceKeepingOrigins(long l0, long l1, bool atStart, const std::vector<long>& after,
                               const std::function<void()>& change);

private:
    // Find and replace: the editor whose caret counts, the range of a
    // "Selected text" search (kept while the hits move the caret), the search.
    QsciScintilla* CaretEditor() const;
    long scopeStart_ = -1, scopeEnd_ = -1;
    bool Search(bool first, bool replacing);
    bool ReplaceMatches(TextSearch::Searcher& searcher, const TSearchOptions& o, long from, long lo, long hi);
};

class TDCMemo : public TWinControl {
public:
    explicit TDCMemo(TComponent* owner);
    ~TDCMemo() override;

    TMemoSource* MemoSource() const { return source_; }
    void SetMemoSource(TMemoSource* source);

    // ---- caret and selection (line and column count from 0; a column is one character:
    //      a multi-byte UTF-8 sequence, a tab, or a byte that is no valid sequence) ----
    int CaretLine() const;
    int CaretColumn() const;
    // The lines the editor shows and numbers in its gutter: the empty line
    // after a final line end counts, as it holds the caret there.
    int ShownLineCount() const;
    void SetCaret(int line, int column);
    bool HasSelection() const;
    // The number of columns a text takes: one per UTF-8 character, one per
    // byte that is no valid sequence.
    static int CharacterCount(const std::string& bytes);
    // The character right of the caret (its bytes); empty at the end of a line.
    std::string CharAtCaret() const;
    TSelectionType SelectionType() const;
    std::string SelText() const;
    void SetSelection(int line1, int col1, int line2, int col2);
    // A column block from (line1, col1) to (line2, col2).
    void SetColumnBlock(int line1, int col1, int line2, int col2);
    void SelectAll();
    void ClearSelection();
    // Replaces the selection (or inserts at the caret) with bytes.
    void InsertText(const std::string& text);

    // ---- editing operations (DCMemoEdit.cpp); each change is one step of undo ----
    // The clipboard: cut and copy the selection as text, paste text at the caret.
    bool CanPaste() const;
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // Removes the selected text (every row of a column block).
    void DeleteSelection();
    // The selection as lines, each followed by CR LF: one entry per line from
    // the selection's first line to its last. In a stream selection the first
    // entry runs from the selection start, the last ends at the selection end
    // (empty when it ends at the start of a line); in a column block every
    // entry holds the block's columns of its line.
    std::string SelectionAsLines() const;
    // Replaces the selection by the text (CR LF, LF or CR end a line) and
    // selects what was put in. A column block whose rows match the text's
    // lines in number has each row replaced by its line.
    void ReplaceSelection(const std::string& text);
    // Inserts at the caret (a caret in the blank space past the line's end
    // first gets that space filled with blanks); the caret ends after the text.
    void InsertAtCaret(const std::string& text);
    // A stream selection becomes a column block with the same corners.
    void ToColumnSelection();
    // The lines of the selection move right, or left, by BlockIndent() columns
    // (blank lines are left alone; a tab counts to its tab stop).
    void IndentBlock();
    void UnindentBlock();
    // The selected letters change case (the selection stays as it was).
    void UpperCaseSelection();
    void LowerCaseSelection();
    void InvertCaseSelection();
    // Bookmarks 0 to 9 at the caret: toggling removes a bookmark standing on
    // the caret's line and otherwise sets it at the caret (moving it there).
    void ToggleBookmark(int n);
    // The caret goes to the bookmark's line and column; nothing when unset.
    void GotoBookmark(int n);
    // From the character right of the caret to its partner bracket: forward
    // from "(", "[" or "{", backward from ")", "]" or "}". The caret moves
    // onto the partner; false (caret unchanged) when there is none.
    bool MatchBracketForward();
    bool MatchBracketBackward();

    // ---- look ----
    void SetFont(const std::string& name, int size);
    std::string FontName() const { return fontName_; }
    int FontSize() const { return fontSize_; }
    void SetGutterWidth(int pixels);
    void SetReadOnly(bool v);
    // The menu a right click in the editor opens (the editor has no menu of its own).
    void SetPopupMenu(TPopupMenu* menu);
    TPopupMenu* PopupMenu() const { return popupMenu_; }

    // One mode for all editors: insert or overwrite.
    static bool OverwriteMode();
    static void SetOverwriteMode(bool v);

    // The one-shot line highlight: the line shows the text style until the
    // next change of text, caret position or any line style.
    void HighlightLine(int line, int styleIndex);
    int HighlightedLine() const { return highlightLine_; }
    int HighlightedStyle() const { return highlightStyle_; }
    void ScrollToCaret();

    // Shows the print dialog (through the modal entry point) and prints when confirmed.
    void Print(const std::string& title);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelectionChange;
    std::function<void(TObject*, unsigned state)> OnStateChange;
    std::function<void(TObject*, int line)> OnClickGutter;

    // Layer-internal.
    QsciScintilla* View() const;
    // A position's column in characters, and the position of (line, column)
    // (a column beyond the line's end gives the end).
    static int ColumnOf(const QsciScintilla* v, long pos);
    static long PosOf(const QsciScintilla* v, int line, int col);
    // Reports a caret or selection change made by a call of ours.
    void NoteCaret();
    void SourceReplaced();
    void ApplyOverwrite();

    // ---- editor settings: options, metrics, colours, code templates (DCMemoSettings.cpp) ----
    TMemoOptions Options() const;
    void SetOptions(const TMemoOptions& options);
    TStringsOptions StringsOptions() const;
    void SetStringsOptions(const TStringsOptions& options);
    void SetLineSeparatorOptions(const TLineSeparatorOptions& options);
    // Word wrap, as set; a text of more than 1 MB is shown unwrapped while it
    // is that long (wrapping lays out every line above the one shown).
    bool WordWrap() const;
    void SetWordWrap(bool v);
    int BlockIndent() const;
    void SetBlockIndent(int columns);
    // Tab stops as the editor pack keeps them: decimal numbers separated by
    // blanks; the first one is the tab width in characters.
    void SetTabStops(const std::string& stops);
    int GutterWidth() const;
    void SetMarginPos(int column);
    int LeftIndent() const;
    void SetLeftIndent(int pixels);
    // The editor's own colours, which text styles marked mcText, mcSelection
    // and mcSearchMatch set.
    void SetTextColors(TColor fore, TColor back);
    void SetSelectionColors(TColor fore, TColor back);
    void SetSearchMatchColors(TColor fore, TColor back);
    TColor TextBackColor() const;
    TColor SearchMatchFore() const;
    TColor SearchMatchBack() const;
    // Code templates: name and text ("|" marks where the caret goes).
    // Ctrl+J inserts the template named by the word left of the caret.
    struct CodeTemplate {
        std::string Name, Description, Code;
    };
    const std::vector<CodeTemplate>& CodeTemplates() const;
    void SetCodeTemplates(const std::vector<CodeTemplate>& templates);
    // Inserts the template named by the word left of the caret; false when none has that name.
    bool ExpandCodeTemplate();
    // Applies every option and metric to the engine again and repaints.
    void Repaint();

    // ---- syntax colouring through a line parser (SyntaxLexer.cpp) ----
    // The text is coloured one line at a time by the parser; nullptr shows it plain.
    void SetSyntaxParser(TSimpleParser* parser);
    TSimpleParser* SyntaxParser() const;
    // URLs in the text are drawn with the scheme's URL attribute (on by default).
    bool UrlHighlighting() const;
    void SetUrlHighlighting(bool on);
    // Layer-internal: the highlighter, and its styles set again after the font.
    TSyntaxLexer* SyntaxLexer() const;
    void ApplySyntaxStyles();

private:
    struct Impl;
    Impl* impl_;
    TMemoSource* source_ = nullptr;
    TMemoSource* ownSource_ = nullptr;
    std::string fontName_ = "Courier New";
    int fontSize_ = 10;
    int highlightLine_ = -1, highlightStyle_ = -1;
    TPopupMenu* popupMenu_ = nullptr;
    friend struct Impl;
    TSyntaxLexer* syntaxLexer_ = nullptr;   // the highlighter (SyntaxLexer.cpp)
    // Options, metrics and templates (DCMemoSettings.cpp).
    std::shared_ptr<struct TDCMemoSettings> settings_;
    TDCMemoSettings& Settings() const;
};
