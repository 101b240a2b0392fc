#include "platform/editor/SynEdit.h"

#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"

namespace {
using Sci = QsciScintillaBase;
QFont PaneFont(const std::string& name, int size) {
    QFont f(Platform::ToQ(name));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSize(size > 0 ? size : 10);
    return f;
}
}  // namespace

struct TSynEdit::Impl {
    QsciLexerHTML* lexer = nullptr;
    QFont font = PaneFont("Courier New", 10);
};

TSynEdit::TSynEdit(TComponent* owner) : TWinControl(owner, new QsciScintilla), impl_(new Impl) {
    auto* v = static_cast<QsciScintilla*>(Handle());
    v->SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    v->setMarginWidth(1, 0);
    v->setFont(impl_->font);
    TMenuItem::ShareKeysWithMenus(v);
    QObject::connect(v, &QsciScintilla::textChanged, [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
}

TSynEdit::~TSynEdit() {
    if (auto* v = static_cast<QsciScintilla*>(Handle())) v->setLexer(nullptr);
    delete impl_->lexer;
    delete impl_;
}

std::string TSynEdit::Text() const {
    auto* v = static_cast<QsciScintilla*>(Handle());
    const long len = v->SendScintilla(Sci::SCI_GETLENGTH);
    const char* p = static_cast<const char*>(v->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return p ? std::string(p, static_cast<size_t>(len)) : std::string();
}

void TSynEdit::SetText(const std::string& text) {
    auto* v = static_cast<QsciScintilla*>(Handle());
    const bool ro = readOnly_;
    v->SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    v->SendScintilla(Sci::SCI_CLEARALL);
    v->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    v->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    v->SendScintilla(Sci::SCI_SETREADONLY, static_cast<unsigned long>(ro));
}

void TSynEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    static_cast<QsciScintilla*>(Handle())->setReadOnly(v);
}

void TSynEdit::SetHighlighter(TSynHTMLSyn* h) {
    highlighter_ = h;
    ApplyHighlighter();
}

void TSynEdit::ApplyHighlighter() {
    auto* v = static_cast<QsciScintilla*>(Handle());
    if (highlighter_ && highlighter_->Enabled()) {
        if (!impl_->lexer) impl_->lexer = new QsciLexerHTML;
        impl_->lexer->setFont(impl_->font);
        v->setLexer(impl_->lexer);
    } else {
        v->setLexer(nullptr);
        v->setFont(impl_->font);
    }
}

void TSynEdit::SetFont(const std::string& name, int size) {
    impl_->font = PaneFont(name, size);
    ApplyHighlighter();
}

// ---- output panes ----------------------------------------------------------------

namespace {
QsciScintilla* View(const TSynEdit* e) { return static_cast<QsciScintilla*>(e->Handle()); }
}

int TSynEdit::LineCount() const {
    QsciScintilla* v = View(this);
    const long len = v->SendScintilla(Sci::SCI_GETLENGTH);
    if (len == 0) return 0;
    const int lines = static_cast<int>(v->SendScintilla(Sci::SCI_GETLINECOUNT));
    const int last = static_cast<int>(v->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(len - 1)));
    return (last == '\n' || last == '\r') ? lines - 1 : lines;
}

int TSynEdit::CaretLine() const {
    QsciScintilla* v = View(this);
    const long pos = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    return static_cast<int>(v->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}

void TSynEdit::SetCaretLine(int line) {
    QsciScintilla* v = View(this);
    const long pos = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long column = v->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
    const long target = v->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    v->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(target));
}

void TSynEdit::AppendText(const std::string& text) {
    if (text.empty()) return;
    QsciScintilla* v = View(this);
    v->SendScintilla(Sci::SCI_SETREADONLY, 0UL);
    // Like a replaced text, appended text is no step to undo.
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    // The engine's change notification costs time in proportion to the whole
    // text (the toolkit's accessibility update), which would make following a
    // long output slower at every append: it is held back, and the change is
    // announced once afterwards.
    const long mask = v->SendScintilla(Sci::SCI_GETMODEVENTMASK);
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    v->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    v->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    v->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    v->SendScintilla(Sci::SCI_SETREADONLY, static_cast<unsigned long>(readOnly_));
    emit v->textChanged();
}

void TSynEdit::BeginUpdate() {
    if (updateDepth_++ == 0) View(this)->setUpdatesEnabled(false);
}

void TSynEdit::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) View(this)->setUpdatesEnabled(true);
}

bool TSynEdit::CanUndo() const { return View(this)->isUndoAvailable(); }
void TSynEdit::Undo() { View(this)->undo(); }
bool TSynEdit::SelAvail() const { return View(this)->hasSelectedText(); }
bool TSynEdit::CanPaste() const { return !readOnly_ && View(this)->SendScintilla(Sci::SCI_CANPASTE) != 0; }
void TSynEdit::CutToClipboard() { View(this)->cut(); }
void TSynEdit::CopyToClipboard() { View(this)->copy(); }
void TSynEdit::PasteFromClipboard() { View(this)->paste(); }
void TSynEdit::ClearSelection() { View(this)->removeSelectedText(); }
void TSynEdit::SelectAll() { View(this)->selectAll(true); }

void TSynEdit::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
    TPopupMenu::AttachTo(View(this), menu);
}

TMemoEx::TMemoEx(TComponent* owner) : TWinControl(owner, new QPlainTextEdit) {
    static_cast<QPlainTextEdit*>(Handle())->setFont(PaneFont("Courier New", 10));
}

std::string TMemoEx::Text() const { return Platform::FromQ(static_cast<QPlainTextEdit*>(Handle())->toPlainText()); }
void TMemoEx::SetText(const std::string& text) {
    static_cast<QPlainTextEdit*>(Handle())->setPlainText(Platform::ToQ(text));
}
void TMemoEx::SetReadOnly(bool v) { static_cast<QPlainTextEdit*>(Handle())->setReadOnly(v); }
void TMemoEx::SetFont(const std::string& name, int size) {
    static_cast<QPlainTextEdit*>(Handle())->setFont(PaneFont(name, size));
}

TMLStringGrid::TMLStringGrid(TComponent* owner) : TStringGrid(owner) {
    if (auto* t = dynamic_cast<QTableWidget*>(Handle())) t->setWordWrap(true);
}
