/*
 * Three text controls are built here on Qt widgets: a Scintilla output pane, a plain-text memo and
 * a grid whose current cell carries an always-open multi-line editor. The Scintilla pane always
 * holds UTF-8. Its public text is kept in the chosen charset or encoding, so every read passes
 * through FromShown and every write through ToShown. Its textChanged signal re-checks the
 * colouring limit before OnChange runs, and AppendText and ReplaceHead emit that signal themselves
 * because they silence the engine's own notifications. The grid's delegate, event filter and
 * persistent editor send each keystroke to the grid at once, and the grid reopens the editor
 * whenever the current cell or its text changes.
 */
#include "platform/editor/SynEdit.h"
#include <algorithm>
#include <functional>

#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTableView>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/EditReports.h"
#include "platform/editor/LongLines.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "text/Charsets.h"
#include "text/TextEncoding.h"

namespace {
using Sci = QsciScintillaBase;
// Builds a fixed-pitch font; a size of zero or less falls back to 10 points, so PaneFont("Courier
// New", 0) gives a 10-point font.
QFont PaneFont(const std::string& name, int size) {
    QFont f(Platform::ToQ(name));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSize(size > 0 ? size : 10);
    return f;
}
}   // namespace

// The lexer is made on first use by ApplyHighlighter, owned here and reused afterwards; font is
// the pane's current font, which is put on the lexer while colouring and on the view otherwise.
struct TSynEdit::Impl {
    QsciLexerHTML* lexer = nullptr;
    QFont font = PaneFont("Courier New", 10);
};

// The view is the script editor's (EditReports.h): while no accessibility
// client listens, neither a change nor a caret move costs a count of the
// characters from the top of the text, which in a long output would make
// every repaint slower as the output grows.
TSynEdit::TSynEdit(TComponent* owner) : TWinControl(owner, new TEditorView), impl_(new Impl) {
    auto* v = static_cast<QsciScintilla*>(Handle());
    // The buffer is UTF-8 whatever the charset; texts in other encodings are converted by ToShown
    // before they reach it.
    v->SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    // Margin 1 is given no width, so it takes no room beside the text.
    v->setMarginWidth(1, 0);
    v->setFont(impl_->font);
    // The signal fires for typed edits and for the emits of AppendText and ReplaceHead, so the
    // colouring limit is checked before OnChange sees the change.
    QObject::connect(v, &QsciScintilla::textChanged, Hooks(), [this] {
        FollowColourLimit();
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
}

TSynEdit::~TSynEdit() {
    // Hooks are cut first so the textChanged handler cannot reach a half-destroyed object, and the
    // lexer is taken off the view before it is deleted.
    CutHooks();
    if (auto* v = static_cast<QsciScintilla*>(Handle())) v->setLexer(nullptr);
    delete impl_->lexer;
    delete impl_;
}

// Reads the view's UTF-8 buffer in place through the character pointer, length bytes, then
// converts it back to the pane's charset or encoding; a null pointer gives an empty string.
std::string TSynEdit::Text() const {
    auto* v = static_cast<QsciScintilla*>(Handle());
    const long len = v->SendScintilla(Sci::SCI_GETLENGTH);
    const char* p = static_cast<const char*>(v->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    if (!p) return std::string();
    return FromShown(std::string_view(p, static_cast<size_t>(len)));
}

// A named charset is tried first. If it fails to decode, the Windows-1252 test follows, but
// SetCharset has left encoding_ as UTF-8, so the bytes then pass through unchanged.
std::string TSynEdit::ToShown(std::string_view bytes) const {
    if (!charset_.empty()) {
        std::string utf8;
        if (Charsets::Decode(bytes, charset_, utf8)) return utf8;
    }
    if (encoding_ == teWindows1252) return TextEncoding::Windows1252ToUtf8(bytes);
    return std::string(bytes);
}

// Converts shown UTF-8 back to the pane's charset or encoding, the inverse of ToShown.
std::string TSynEdit::FromShown(std::string_view utf8) const {
    std::string out;
    if (!charset_.empty()) {
        // What the charset lacks (a character typed in) stays as its UTF-8 bytes.
        while (!utf8.empty()) {
            std::string held;
            // EncodeHeld returns how many input bytes it converted. For "aé" in a charset without
            // é it yields "a" and 1; the 2-byte é is then copied as UTF-8, and the loop continues.
            const size_t at = Charsets::EncodeHeld(utf8, charset_, held);
            out += held;
            utf8.remove_prefix(at);
            if (utf8.empty()) break;
            char32_t cp;
            // At least one byte is consumed each round, so the loop ends even if Decode reports
            // zero.
            const size_t n = std::max<size_t>(1, TextEncoding::Decode(utf8, 0, cp));
            out.append(utf8.substr(0, n));
            utf8.remove_prefix(n);
        }
        return out;
    }
    if (encoding_ != teWindows1252) return std::string(utf8);
    TextEncoding::Utf8ToWindows1252(utf8, out, nullptr, true);
    return out;
}

// Returns the first bytes of the view's UTF-8 buffer, clamped to its length, with no charset
// conversion, unlike Text.
std::string TSynEdit::Head(long bytes) const {
    auto* v = static_cast<QsciScintilla*>(Handle());
    const long n = std::clamp(bytes, 0L, v->SendScintilla(Sci::SCI_GETLENGTH));
    const char* p = reinterpret_cast<const char*>(v->SendScintilla(Sci::SCI_GETRANGEPOINTER, 0UL, n));
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

void TSynEdit::SetEncoding(TTextEncoding encoding) {
    // Any value but Windows-1252 is taken as UTF-8; an unchanged encoding returns early only when
    // no charset is set, since clearing a charset is itself a change.
    if (encoding != teWindows1252) encoding = teUtf8;
    if (encoding == encoding_ && charset_.empty()) return;
    // The text must be read before encoding_ changes, because FromShown depends on it. Writing it
    // back under the new setting keeps the bytes and changes only how they are shown, and the
    // caret returns to its line.
    const std::string bytes = Text();
    const int line = CaretLine();
    encoding_ = encoding;
    charset_.clear();
    SetText(bytes);
    SetCaretLine(line);
}

void TSynEdit::SetCharset(std::string_view label) {
    // Windows-1252, empty names, UTF-8, both UTF-16 labels and names Charsets cannot convert all
    // go through SetEncoding; any other charset uses the same read-switch-rewrite order as
    // SetEncoding.
    const std::string name = Charsets::Canonical(label);
    if (name == Charsets::kWindows1252) return SetEncoding(teWindows1252);
    if (name.empty() || name == Charsets::kUtf8 || name == Charsets::kUtf16LE || name == Charsets::kUtf16BE ||
        !Charsets::Convertible(name))
        return SetEncoding(teUtf8);
    if (name == charset_) return;
    const std::string bytes = Text();
    const int line = CaretLine();
    encoding_ = teUtf8;
    charset_ = name;
    SetText(bytes);
    SetCaretLine(line);
}

std::string TSynEdit::Charset() const {
    // With no charset set, the name follows encoding_: Windows-1252 or UTF-8.
    if (!charset_.empty()) return charset_;
    return std::string(encoding_ == teWindows1252 ? Charsets::kWindows1252 : Charsets::kUtf8);
}

void TSynEdit::SetText(const std::string& given) {
    const bool convert = encoding_ == teWindows1252 || !charset_.empty();
    const std::string converted = convert ? ToShown(given) : std::string();
    const std::string& text = convert ? converted : given;
    auto* v = static_cast<QsciScintilla*>(Handle());
    const bool ro = readOnly_;
    // Scintilla refuses edits on a read-only document, so the flag is lifted for the replacement
    // and restored from readOnly_ afterwards.
    v->SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    // A replaced text is no step to undo: the old one (megabytes of output)
    // is not copied into the undo list only to be dropped.
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    v->SendScintilla(Sci::SCI_CLEARALL);
    v->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    // The undo list is emptied, so Undo cannot step back across the replacement.
    v->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    v->SendScintilla(Sci::SCI_SETREADONLY, static_cast<unsigned long>(ro));
    // Any pending edit reports are flushed, so the replacement is announced before the call
    // returns.
    EditReports::FlushPending();
}

void TSynEdit::SetReadOnly(bool v) {
    // readOnly_ is the state that SetText, AppendText and ReplaceHead restore after they lift
    // read-only on the view.
    readOnly_ = v;
    static_cast<QsciScintilla*>(Handle())->setReadOnly(v);
}

void TSynEdit::SetHighlighter(TSynHTMLSyn* h) {
    highlighter_ = h;
    ApplyHighlighter();
}

void TSynEdit::ApplyHighlighter() {
    auto* v = static_cast<QsciScintilla*>(Handle());
    // Colouring needs a highlighter that is set and enabled and a text no longer than kColourLimit
    // bytes of the UTF-8 buffer.
    colouring_ = highlighter_ && highlighter_->Enabled() && TextLength() <= kColourLimit;
    if (colouring_) {
        if (!impl_->lexer) impl_->lexer = new QsciLexerHTML;
        // While a lexer is attached, its styles decide the font, so the pane font goes to the
        // lexer; without one it goes to the view.
        impl_->lexer->setFont(impl_->font);
        v->setLexer(impl_->lexer);
    } else {
        v->setLexer(nullptr);
        v->setFont(impl_->font);
    }
}

void TSynEdit::FollowColourLimit() {
    // Switching off always follows a text that grows past the limit. Switching back on is skipped
    // while trimming_ is set, so a long output cut below the limit by ReplaceHead stays
    // uncoloured, while a text that shrinks any other way regains colouring.
    if (!highlighter_ || !highlighter_->Enabled()) return;
    const bool within = TextLength() <= kColourLimit;
    if (colouring_ != within && (colouring_ || !trimming_)) ApplyHighlighter();
}

void TSynEdit::SetFont(const std::string& name, int size) {
    // ApplyHighlighter puts the new font on the lexer or on the view, whichever is in use.
    impl_->font = PaneFont(name, size);
    ApplyHighlighter();
}

// ---- output panes ----------------------------------------------------------------

namespace {
QsciScintilla* View(const TSynEdit* e) { return static_cast<QsciScintilla*>(e->Handle()); }
}   // namespace

// A final line break starts no counted line: for "a\nb\n" Scintilla reports 3 lines, the last byte
// is '\n', and 2 is returned. An empty text gives 0.
int TSynEdit::LineCount() const {
    QsciScintilla* v = View(this);
    const long len = v->SendScintilla(Sci::SCI_GETLENGTH);
    if (len == 0) return 0;
    const int lines = static_cast<int>(v->SendScintilla(Sci::SCI_GETLINECOUNT));
    const int last = static_cast<int>(v->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(len - 1)));
    return (last == '\n' || last == '\r') ? lines - 1 : lines;
}

// Zero-based line of the caret.
int TSynEdit::CaretLine() const {
    QsciScintilla* v = View(this);
    const long pos = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    return static_cast<int>(v->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}

void TSynEdit::SetCaretLine(int line) {
    QsciScintilla* v = View(this);
    // The caret keeps its column: FINDCOLUMN gives the position at that column on the target line,
    // or the line's end when the line is shorter.
    const long pos = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long column = v->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
    const long target = v->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    v->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(target));
}

void TSynEdit::AppendText(std::string_view given) {
    // An empty append returns before anything happens, so no change is announced.
    if (given.empty()) return;
    const bool convert = encoding_ == teWindows1252 || !charset_.empty();
    const std::string converted = convert ? ToShown(given) : std::string();
    const std::string_view text = convert ? std::string_view(converted) : given;
    QsciScintilla* v = View(this);
    v->SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    // Like a replaced text, appended text is no step to undo.
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    // The engine's change notification costs time in proportion to the whole
    // text (the toolkit's accessibility update), which would make following a
    // long output slower at every append: it is held back, and the change is
    // announced once afterwards.
    const long mask = v->SendScintilla(Sci::SCI_GETMODEVENTMASK);
    // With the mask cleared, the engine sends no modification notices during the append; the old
    // mask is restored right after.
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    v->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    v->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    v->SendScintilla(Sci::SCI_SETREADONLY, static_cast<unsigned long>(readOnly_));
    // Emitted by hand so FollowColourLimit and OnChange still run once per append.
    emit v->textChanged();
}

// Length in bytes of the UTF-8 buffer, which is what kColourLimit is measured against.
long TSynEdit::TextLength() const { return View(this)->SendScintilla(Sci::SCI_GETLENGTH); }

void TSynEdit::ReplaceHead(long bytes, const std::string& note) {
    QsciScintilla* v = View(this);
    const long len = v->SendScintilla(Sci::SCI_GETLENGTH);
    bytes = std::clamp(bytes, 0L, len);
    const long line = v->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytes));
    long end = v->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    // When there is no next line, the cut runs to the end of the text.
    if (end < 0 || end < bytes) end = len;
    if (bytes > 0 && v->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) == bytes)
        end = bytes;
    v->SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    const long mask = v->SendScintilla(Sci::SCI_GETMODEVENTMASK);
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    v->SendScintilla(Sci::SCI_DELETERANGE, 0UL, end);
    v->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, note.c_str());
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    v->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    v->SendScintilla(Sci::SCI_SETREADONLY, static_cast<unsigned long>(readOnly_));
    // trimming_ is set only while the signal runs, so FollowColourLimit leaves colouring off for a
    // trimmed text.
    trimming_ = true;
    emit v->textChanged();
    trimming_ = false;
}

void TSynEdit::BeginUpdate() {
    // Calls nest: only the outermost pair turns repainting off and on, and an unmatched EndUpdate
    // is ignored.
    if (updateDepth_++ == 0) View(this)->setUpdatesEnabled(false);
}

void TSynEdit::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) View(this)->setUpdatesEnabled(true);
}

bool TSynEdit::CanUndo() const { return View(this)->isUndoAvailable(); }
// The commands that change the text announce it before they return.
void TSynEdit::Undo() {
    View(this)->undo();
    EditReports::FlushPending();
}
bool TSynEdit::SelAvail() const { return View(this)->hasSelectedText(); }
// A read-only pane never offers paste, whatever the clipboard holds.
bool TSynEdit::CanPaste() const { return !readOnly_ && View(this)->SendScintilla(Sci::SCI_CANPASTE) != 0; }
void TSynEdit::CutToClipboard() {
    View(this)->cut();
    EditReports::FlushPending();
}
// Copying changes no text, so nothing is flushed.
void TSynEdit::CopyToClipboard() { View(this)->copy(); }
void TSynEdit::PasteFromClipboard() {
    View(this)->paste();
    EditReports::FlushPending();
}
void TSynEdit::ClearSelection() {
    View(this)->removeSelectedText();
    EditReports::FlushPending();
}
void TSynEdit::SelectAll() { View(this)->selectAll(true); }

void TSynEdit::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
    // The view is bound to the address of popupMenu_, not to the menu passed in.
    Platform::BindContextMenu(View(this), &popupMenu_);
}

TMemoEx::TMemoEx(TComponent* owner) : TWinControl(owner, new LongLineEdit) {
    auto* v = static_cast<LongLineEdit*>(Handle());
    v->setFont(PaneFont("Courier New", 10));
    // Lines wrap at the widget's width, at word boundaries where possible and anywhere for a word
    // too long for a line.
    v->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QObject::connect(v, &QPlainTextEdit::textChanged, Hooks(), [this] {
        if (setting_) return;   // SetText tells its change once
        // Once the user has edited, Text reads the widget instead of shown_.
        edited_ = true;
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
}

namespace {
LongLineEdit* Pane(const TMemoEx* m) { return static_cast<LongLineEdit*>(m->Handle()); }
}   // namespace

// Until the user edits, the exact string last set is returned, with no conversion from the widget.
std::string TMemoEx::Text() const { return edited_ ? Platform::FromQ(Pane(this)->Plain()) : shown_; }

void TMemoEx::SetText(const std::string& text) {
    // The same text again changes nothing; a text that only grows or changes
    // toward its end (the query string as a row is typed) is changed from
    // there on, so that a long text is not laid out again whole.
    if (!edited_ && text == shown_) return;
    setting_ = true;
    LongLineEdit* v = Pane(this);
    // The tail path is taken only for a text the user has not edited, and only when neither the
    // old nor the new text has a line break.
    if (!edited_ && text.find('\n') == std::string::npos && shown_.find('\n') == std::string::npos) {
        // keep is the length in bytes of the common prefix: for shown "abc" and text "abd",
        // mismatch stops at 2.
        size_t keep =
            std::mismatch(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), shown_.size())),
                          shown_.begin())
                .first -
            text.begin();
        keep = TextEncoding::CharStart(text, keep);
        // The kept prefix is converted to a QString, so its length is counted in UTF-16 units,
        // which is what SetPlainTail takes.
        v->SetPlainTail(Platform::ToQ(text), static_cast<int>(Platform::ToQ(text.substr(0, keep)).size()));
    } else {
        v->SetPlain(Platform::ToQ(text));
    }
    shown_ = text;
    edited_ = false;
    setting_ = false;
    // As a replaced text does, the change is told once.
    if (OnChange) Platform::Guard([&] { OnChange(this); });
}
void TMemoEx::SetReadOnly(bool v) {
    readOnly_ = v;
    Pane(this)->setReadOnly(v);
}
void TMemoEx::SetFont(const std::string& name, int size) { Pane(this)->setFont(PaneFont(name, size)); }

void TMemoEx::SetColor(TColor c) {
    // clBtnFace and clWindow are taken from the application palette's Button and Base roles, so
    // they follow the current theme; any other colour is converted directly. Only the Base role,
    // the text area's background, is changed.
    color_ = c;
    QPlainTextEdit* v = Pane(this);
    QPalette p = v->palette();
    const QPalette app = QApplication::palette();
    QColor colour;
    if (c == clBtnFace) colour = app.color(QPalette::Button);
    else if (c == clWindow) colour = app.color(QPalette::Base);
    else colour = Platform::ToQColor(c);
    p.setColor(QPalette::Base, colour);
    v->setPalette(p);
}

void TMemoEx::BeginUpdate() {
    // Nested like TSynEdit's: only the outermost pair switches repainting.
    if (updateDepth_++ == 0) Pane(this)->setUpdatesEnabled(false);
}
void TMemoEx::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) Pane(this)->setUpdatesEnabled(true);
}

void TMemoEx::CaretToStart() {
    QPlainTextEdit* v = Pane(this);
    QTextCursor c = v->textCursor();
    c.movePosition(QTextCursor::Start);
    v->setTextCursor(c);
}

void TMemoEx::CaretToLastLine() {
    QPlainTextEdit* v = Pane(this);
    QTextCursor c = v->textCursor();
    c.movePosition(QTextCursor::End);
    // The start of the line as laid out, when the layout is known.
    c.movePosition(QTextCursor::StartOfLine);
    v->setTextCursor(c);
    // Scrolls so the moved caret is in view.
    v->ensureCursorVisible();
}

int TMemoEx::CaretPosition() const { return Pane(this)->textCursor().position(); }
bool TMemoEx::CanUndo() const { return Pane(this)->document()->isUndoAvailable(); }
void TMemoEx::Undo() { Pane(this)->undo(); }
int TMemoEx::SelLength() const {
    const QTextCursor c = Pane(this)->textCursor();
    // Counted in document positions; selectionEnd is never before selectionStart, so the result is
    // never negative, whichever way the selection was made.
    return c.selectionEnd() - c.selectionStart();
}
bool TMemoEx::CanPaste() const {
    const QClipboard* clip = QGuiApplication::clipboard();
    // Looks only at the clipboard's text; the memo's read-only state is not consulted.
    return clip && !clip->text().isEmpty();
}
void TMemoEx::CutToClipboard() { Pane(this)->cut(); }
void TMemoEx::CopyToClipboard() { Pane(this)->copy(); }
void TMemoEx::PasteFromClipboard() { Pane(this)->paste(); }
void TMemoEx::ClearSelection() { Pane(this)->textCursor().removeSelectedText(); }
void TMemoEx::SelectAll() { Pane(this)->selectAll(); }

void TMemoEx::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
    Platform::BindContextMenu(Pane(this), &popupMenu_);
}

// ---- the multi-line grid -----------------------------------------------------------

namespace {

// The grid's handle is the table view.
QTableView* GridView(const TMLStringGrid* g) { return static_cast<QTableView*>(g->Handle()); }

// The editor of one cell. Text pasted or dropped into a cell that takes no
// line breaks becomes one line, as a browser's one-line text box takes it:
// line breaks at its end go, every other one becomes a blank.
class CellEditor : public LongLineEdit {
public:
    // The predicate is asked at each paste, so the grid's rule for the cell applies at the moment
    // of pasting.
    CellEditor(QWidget* parent, std::function<bool()> takesLineBreaks)
        : LongLineEdit(parent), takesLineBreaks_(std::move(takesLineBreaks)) {}

protected:
    void insertFromMimeData(const QMimeData* source) override {
        // Non-text sources and cells that take line breaks use the ordinary insertion.
        if (!source || !source->hasText() || takesLineBreaks_()) {
            LongLineEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        while (!text.isEmpty() && (text.back() == QLatin1Char('\n') || text.back() == QLatin1Char('\r'))) text.chop(1);
        // "\r\n" is replaced before lone '\r' and '\n', so one break becomes one blank, not two.
        // "a\r\nb\n\n" loses its trailing breaks and becomes "a b".
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        InsertText(text);
    }

private:
    // Says whether this editor's cell keeps line breaks.
    std::function<bool()> takesLineBreaks_;
};

// The cell editor: a plain multi-line editor whose every change goes to the
// grid at once; Enter starts a new line inside the cell, Tab leaves it.
class CellDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the table, so it is deleted with the view, not with the grid.
    CellDelegate(TMLStringGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    // The grid is going: no editor is made any more, and none reports to it.
    void Forget() { grid_ = nullptr; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // No editor is made while editing is off, the grid is gone, or the cell is in a fixed row
        // or column.
        if (!grid_ || !grid_->Editing() || index.row() < grid_->FixedRows() || index.column() < grid_->FixedCols())
            return nullptr;
        const int col = index.column(), row = index.row();
        auto* e = new CellEditor(parent, [grid = grid_, col, row] {
            // With no CellTakesLineBreaks handler set, every cell takes line breaks.
            return !grid->CellTakesLineBreaks || grid->CellTakesLineBreaks(col, row);
        });
        // Tab moves focus instead of inserting a tab. With no frame and no scroll bars, and a
        // 1-pixel margin, the editor fills its cell.
        e->setTabChangesFocus(true);
        e->setFrameStyle(QFrame::NoFrame);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->document()->setDocumentMargin(1);
        e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The delegate filters the editor's keys itself; see eventFilter.
        e->installEventFilter(const_cast<CellDelegate*>(this));
        // The cell's column and row are stored on the editor so that eventFilter can tell which
        // cell an Enter belongs to.
        e->setProperty("vostraneCell", QPoint(col, row));
        QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, e, col, row] {
            // loading_ keeps the text set by setEditorData from being sent back to the grid as an
            // edit.
            if (loading_ || !grid_) return;
            QString t = e->Plain();
            // The grid holds CRLF line breaks: "a\nb" is stored as "a\r\nb".
            t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            grid_->EditCell(col, row, Platform::FromQ(t));
        });
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (!grid_) return;
        auto* e = static_cast<CellEditor*>(editor);
        QString t = Platform::ToQ(grid_->Cells(index.column(), index.row()));
        // The reverse of the editor's conversion: CRLF becomes '\n' for display.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // An unchanged text is not set again, so the caret and the editor's undo steps stay as
        // they are.
        if (e->Plain() == t) return;
        loading_ = true;
        e->SetPlain(t);
        e->moveCursor(QTextCursor::End);
        loading_ = false;
    }
    // Every keystroke has already reached the grid.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    // OnKeyDown sees every key press in a cell first. When key is zero after the handler has run,
    // the press is swallowed.
    bool eventFilter(QObject* o, QEvent* ev) override {
        if (!grid_) return false;
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            if (unsigned short key = Platform::VirtualKey(k->key(), k->modifiers()); key != 0 && grid_->OnKeyDown) {
                Platform::Guard([&] { grid_->OnKeyDown(grid_, key, Platform::ShiftState(k->modifiers())); });
                if (key == 0) return true;
            }
            // Enter stays inside the cell as a line break, unless the cell
            // holds one line only: there it ends the edit, as in a text box.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                const QPoint cell = o->property("vostraneCell").toPoint();
                // Returning false lets the editor insert the line break.
                if (!grid_->CellTakesLineBreaks || grid_->CellTakesLineBreaks(cell.x(), cell.y())) return false;
                // The cell's text is the grid's already; the keyboard goes
                // back to the grid (the cell's editor stays shown, as always).
                GridView(grid_)->setFocus();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, ev);
    }

private:
    TMLStringGrid* grid_;
    mutable bool loading_ = false;
};

// Key presses on the grid itself and the drag of a row by its fixed cell.
class GridFilter : public QObject {
public:
    // Parented to the grid's hook object, so the filter's lifetime follows it. It is installed on
    // both the table and its viewport: key presses are acted on only from the table, and mouse
    // presses arrive from the viewport.
    explicit GridFilter(TMLStringGrid* grid) : QObject(grid->Hooks()), grid_(grid) {}
    bool eventFilter(QObject* o, QEvent* ev) override {
        QTableView* t = GridView(grid_);
        switch (ev->type()) {
            case QEvent::KeyPress:
                if (o == t && TypeIntoCellEditor(t, static_cast<QKeyEvent*>(ev))) return true;
                if (o == t && grid_->OnKeyDown) {
                    auto* k = static_cast<QKeyEvent*>(ev);
                    if (unsigned short key = Platform::VirtualKey(k->key(), k->modifiers()); key != 0) {
                        Platform::Guard([&] { grid_->OnKeyDown(grid_, key, Platform::ShiftState(k->modifiers())); });
                        if (key == 0) return true;
                    }
                }
                break;
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(ev);
                const QPoint at = m->position().toPoint();
                const int row = t->rowAt(at.y()), col = t->columnAt(at.x());
                // A drag starts only with the left button in a fixed column on a non-fixed row;
                // any other press clears it to -1.
                dragFrom_ = (grid_->RowMoving() && m->button() == Qt::LeftButton && col >= 0 &&
                             col < grid_->FixedCols() && row >= grid_->FixedRows())
                                ? row
                                : -1;
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(ev);
                const int row = t->rowAt(m->position().toPoint().y());
                // The drag start is cleared on every release, so a release never uses a press from
                // an earlier drag.
                const int from = dragFrom_;
                dragFrom_ = -1;
                // rowAt gives -1 below the last row, which fails the fixed-row test, so such a
                // release moves nothing.
                if (from >= 0 && row >= grid_->FixedRows() && row != from && grid_->RowMoving()) {
                    grid_->MoveRow(from, row);
                    return true;
                }
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(o, ev);
    }

private:
    // A key that types (a character, Backspace, Delete) pressed while the
    // grid holds the keyboard, as after Enter has ended a one-line cell's
    // edit, goes on into the current cell's editor, which stays shown: the
    // view on its own would only hand the editor the focus and drop the key.
    bool TypeIntoCellEditor(QTableView* t, QKeyEvent* k) {
        // Key combinations with Ctrl, Alt or Meta are left to the view and to shortcuts.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = k->text();
        const bool types =
            k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || (!text.isEmpty() && text.at(0).isPrint());
        if (!types || !grid_->Editing()) return false;
        const QModelIndex at = t->currentIndex();
        // Only the grid's own current cell qualifies, and only while its editor is shown.
        if (!at.isValid() || at.row() != grid_->Row() || at.column() != grid_->Col()) return false;
        QWidget* editor = t->indexWidget(at);
        if (!editor || !editor->isVisible()) return false;
        editor->setFocus(Qt::OtherFocusReason);
        // A copy is sent because the original event is consumed here and never reaches the view.
        QKeyEvent again(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                        k->nativeModifiers(), k->text(), k->isAutoRepeat(), k->count());
        QCoreApplication::sendEvent(editor, &again);
        return true;
    }
    TMLStringGrid* grid_;
    int dragFrom_ = -1;
};

}   // namespace

// One editor at most is open; open records it so that ShowCellEditor and the destructor can close
// it.
struct TMLStringGrid::Impl {
    QPersistentModelIndex open;   // the cell whose editor is shown
    QPointer<QStyledItemDelegate> delegate;   // the cell delegate: the view's, and goes with it
};

TMLStringGrid::TMLStringGrid(TComponent* owner) : TStringGrid(owner), impl_(new Impl) {
    QTableView* t = GridView(this);
    // Rows can be dragged down to 1 pixel high, and scrolling goes by pixel so a tall multi-line
    // row can be scrolled through part by part.
    t->setWordWrap(false);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    impl_->delegate = new CellDelegate(this, t);
    t->setItemDelegate(impl_->delegate);
    auto* filter = new GridFilter(this);
    t->installEventFilter(filter);
    t->viewport()->installEventFilter(filter);
    QObject::connect(t->verticalHeader(), &QHeaderView::sectionResized, Hooks(), [this](int row, int, int size) {
        if (row >= 0 && row < RowCount()) {
            // heights_ grows with the default height for rows added since it was last sized,
            // before the resized row is recorded.
            if (heights_.size() < static_cast<size_t>(RowCount()))
                heights_.resize(static_cast<size_t>(RowCount()), defaultRowHeight_);
            heights_[static_cast<size_t>(row)] = size;
        }
    });
    // The editor is always shown on the current cell (a refused cell is not current).
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, Hooks(),
                     [this](const QModelIndex& at, const QModelIndex&) {
                         if (at.row() == Row() && at.column() == Col()) ShowCellEditor();
                     });
    // Gives every existing row the default height and sizes heights_ to match.
    SetDefaultRowHeight(defaultRowHeight_);
}

TMLStringGrid::~TMLStringGrid() {
    // Hooks are cut first, so no signal handler runs on the grid while it is torn down.
    CutHooks();
    // The cell's editor goes while the view is whole, and the delegate,
    // which goes with the view, forgets the grid.
    if (QTableView* t = GridView(this); t && impl_->open.isValid()) t->closePersistentEditor(impl_->open);
    if (impl_->delegate) static_cast<CellDelegate*>(impl_->delegate.data())->Forget();
    delete impl_;
}

void TMLStringGrid::SetEditing(bool v) {
    // Turning editing off closes the open editor, because ShowCellEditor closes before it checks
    // cellEditing_.
    cellEditing_ = v;
    ShowCellEditor();
}

void TMLStringGrid::ShowCellEditor() {
    QTableView* t = GridView(this);
    // The previous editor is always closed first, so at most one persistent editor exists.
    if (impl_->open.isValid()) {
        const QModelIndex was = impl_->open;
        impl_->open = QPersistentModelIndex();
        t->closePersistentEditor(was);
    }
    const int row = Row(), col = Col();
    // No editor opens on a fixed cell or on a current cell outside the grid's rows and columns.
    if (!cellEditing_ || row < FixedRows() || col < FixedCols() || row >= RowCount() || col >= ColCount()) return;
    const QModelIndex cell = t->model()->index(row, col);
    if (!cell.isValid()) return;
    t->openPersistentEditor(cell);
    impl_->open = cell;
    if (QWidget* e = t->indexWidget(impl_->open)) {
        // Focus goes to the editor only when the table has focus or its window is active, so
        // opening an editor does not pull focus from another window.
        if (t->hasFocus() || t->isActiveWindow()) e->setFocus();
    }
}

void TMLStringGrid::SetWordWrap(bool v) {
    wordWrap_ = v;
    GridView(this)->setWordWrap(v);
    // The viewport is repainted so cells not being edited are laid out again with the new
    // wrapping.
    GridView(this)->viewport()->update();
}

void TMLStringGrid::SetDefaultRowHeight(int h) {
    defaultRowHeight_ = h;
    // Every row, including any given its own height, is reset to h.
    heights_.assign(static_cast<size_t>(RowCount()), h);
    QTableView* t = GridView(this);
    t->verticalHeader()->setDefaultSectionSize(h);
    for (int r = 0; r < RowCount(); ++r) t->setRowHeight(r, h);
}

int TMLStringGrid::RowHeights(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    // Rows added since heights_ was last sized report the default height; rows out of range report
    // 0.
    if (static_cast<size_t>(row) >= heights_.size()) return defaultRowHeight_;
    return heights_[static_cast<size_t>(row)];
}

void TMLStringGrid::SetRowHeights(int row, int h) {
    if (row < 0 || row >= RowCount()) return;
    if (heights_.size() < static_cast<size_t>(RowCount()))
        heights_.resize(static_cast<size_t>(RowCount()), defaultRowHeight_);
    heights_[static_cast<size_t>(row)] = h;
    GridView(this)->setRowHeight(row, h);
}

void TMLStringGrid::MoveRow(int from, int to) {
    if (from < FixedRows() || to < FixedRows() || from >= RowCount() || to >= RowCount() || from == to) return;
    // Every cell and row height is copied out, one row is moved in the copies, and the whole grid
    // is written back, so the cost grows with rows times columns.
    std::vector<std::vector<std::string>> rows;
    std::vector<int> heights;
    for (int r = 0; r < RowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < ColCount(); ++c) cells.push_back(Cells(c, r));
        rows.push_back(std::move(cells));
        heights.push_back(RowHeights(r));
    }
    // For rows [H, A, B, C] with from 1 and to 3, erasing A gives [H, B, C], and inserting at 3
    // gives [H, B, C, A]. The same move is applied to the cells and to the heights.
    auto moveOne = [&](auto& v) {
        auto item = std::move(v[static_cast<size_t>(from)]);
        v.erase(v.begin() + from);
        v.insert(v.begin() + to, std::move(item));
    };
    moveOne(rows);
    moveOne(heights);
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < ColCount(); ++c) SetCells(c, r, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        SetRowHeights(r, heights[static_cast<size_t>(r)]);
    }
    ShowCellEditor();   // the editor shows the cell's new text
    // OnRowMoved runs after the grid's cells and row heights have been rewritten.
    if (OnRowMoved) Platform::Guard([&] { OnRowMoved(this, from, to); });
}

void TMLStringGrid::CellShown(int col, int row) {
    // The title row stays in view as the grid scrolls: its texts are the
    // column headers, and the row itself is not shown among the others.
    if (row != 0 || FixedRows() < 1) return;
    QTableView* t = GridView(this);
    t->horizontalHeader()->show();
    ShowTitleRowAsHeader();
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setRowHidden(0, true);
}

void TMLStringGrid::EditCell(int col, int row, const std::string& text) {
    // The cell is stored before OnSetEditText runs, so the handler reads the new text; it gets the
    // same CRLF text.
    SetCells(col, row, text);
    if (OnSetEditText) Platform::Guard([&] { OnSetEditText(this, col, row, text); });
}
