// An editor view as an accessibility client sees it (EditorAccessible.h).
//
// Divisions: offsets and positions; the interface (text, caret, selection,
// editing).
#include "platform/editor/EditorAccessible.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QRect>
#include <QWidget>

#include <Qsci/qsciscintillabase.h>

#include "platform/editor/EditReports.h"

namespace EditorAccess {

namespace {

using Sci = QsciScintillaBase;

long S(const QsciScintillaBase* v, unsigned msg, unsigned long w = 0, long l = 0) {
    return v->SendScintilla(msg, w, l);
}

bool Utf8(const QsciScintillaBase* v) { return S(v, Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8; }

bool Indexed(const QsciScintillaBase* v) {
    return (S(v, Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16) != 0;
}

// The index is made the first time a conversion needs it (once per
// document: a view can be given another one), and kept up by the engine at
// every change from then on.
void EnsureIndexed(const QsciScintillaBase* v) {
    if (!Indexed(v)) S(v, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

QString AsText(const QsciScintillaBase* v, const char* bytes, long length) {
    return Utf8(v) ? QString::fromUtf8(bytes, length) : QString::fromLatin1(bytes, length);
}

QByteArray AsBytes(const QsciScintillaBase* v, const QString& text) {
    return Utf8(v) ? text.toUtf8() : text.toLatin1();
}

QString Range(QsciScintillaBase* v, long a, long b) {
    if (b <= a) return QString();
    QByteArray bytes(static_cast<qsizetype>(b - a + 1), '\0');
    v->SendScintilla(Sci::SCI_GETTEXTRANGE, a, b, bytes.data());
    return AsText(v, bytes.constData(), b - a);
}

}   // namespace

// ---- Offsets and positions ----

int OffsetOf(QsciScintillaBase* v, long position) {
    // Positions outside the text are first moved to its nearest end, so a stale or overlong
    // position still gives a valid offset.
    position = std::clamp(position, 0L, S(v, Sci::SCI_GETLENGTH));
    if (!Utf8(v)) return static_cast<int>(position);   // one byte, one character
    // The offset is the line start's UTF-16 index plus the code units counted within the line, so
    // only one line is counted, never the text above it. For example, a line whose start has index
    // 40, with the position 6 bytes into it past one two-byte "é", gives 40 + 5 = 45.
    const long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long within = S(v, Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), position);
    EnsureIndexed(v);
    return static_cast<int>(
        S(v, Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF16) +
        within);
}

// This is the inverse of OffsetOf. Offsets of zero or less give 0, and without UTF-8 the offset is
// the position, capped at the length.
long PositionOf(QsciScintillaBase* v, int offset) {
    const long length = S(v, Sci::SCI_GETLENGTH);
    if (offset <= 0) return 0;
    if (!Utf8(v)) return std::min<long>(offset, length);
    EnsureIndexed(v);
    // The line holding the offset is found through the index. The position is then reached by
    // stepping the remaining UTF-16 units from that line's start, for example offset 45 on a line
    // indexed at 40 steps 5 units.
    const long line =
        S(v, Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), Sci::SC_LINECHARACTERINDEX_UTF16);
    const long start = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineOffset =
        S(v, Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), Sci::SC_LINECHARACTERINDEX_UTF16);
    // Past the end of the text the engine answers 0: the end it is.
    const long p = S(v, Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), offset - lineOffset);
    return p <= 0 && offset - lineOffset > 0 ? length : std::clamp(p, 0L, length);
}

// The index is released only when present, so a second call does nothing. EditReports calls this
// for every view when the last client goes.
void ReleaseCharacterIndex(QsciScintillaBase* v) {
    if (Indexed(v)) S(v, Sci::SCI_RELEASELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

// Gives the text between two byte positions. EditReports uses it to capture what an insertion put
// in or a deletion will take out.
QString TextOf(QsciScintillaBase* v, long a, long b) { return Range(v, a, b); }

// ---- The interface ----

namespace {

// The accessibility interface a client sees for a view. It keeps no state of its own: every answer
// is read from the engine at the moment it is asked, with client offsets in UTF-16 units converted
// through OffsetOf and PositionOf.
class EditorInterface : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit EditorInterface(QsciScintillaBase* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // Hands out this object as its text and editable-text interfaces, and anything else as the
    // widget's default.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text is always reported as selectable and multi-line, and it is either read-only or
    // editable according to the engine's read-only flag.
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.selectableText = true;
        st.multiLine = true;
        if (S(View(), Sci::SCI_GETREADONLY)) st.readOnly = true;
        else st.editable = true;
        return st;
    }

    // Declared here beside the text(int, int) overload so both names resolve in this class. It
    // answers as the widget does.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    // -- text --
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // Only one selection exists (index 0), and only while it is non-empty. Otherwise both
        // offsets stay 0.
        if (index != 0 || !Selected()) return;
        *startOffset = OffsetOf(View(), S(View(), Sci::SCI_GETSELECTIONSTART));
        *endOffset = OffsetOf(View(), S(View(), Sci::SCI_GETSELECTIONEND));
    }
    int selectionCount() const override { return Selected() ? 1 : 0; }
    // With a single selection allowed, adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Removing the selection collapses it to the caret, which stays where it was.
    void removeSelection(int index) override {
        if (index == 0)
            Change([&] {
                S(View(), Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(S(View(), Sci::SCI_GETCURRENTPOS)));
            });
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        if (index != 0) return;
        const long a = PositionOf(View(), startOffset), b = PositionOf(View(), endOffset);
        Change([&] { S(View(), Sci::SCI_SETSEL, static_cast<unsigned long>(a), b); });
    }
    int cursorPosition() const override { return OffsetOf(View(), S(View(), Sci::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int offset) override {
        const long p = PositionOf(View(), offset);
        Change([&] { S(View(), Sci::SCI_GOTOPOS, static_cast<unsigned long>(p)); });
    }
    // Reversed offsets give an empty string, because Range refuses b <= a.
    QString text(int startOffset, int endOffset) const override {
        return Range(View(), PositionOf(View(), startOffset), PositionOf(View(), endOffset));
    }
    // The offset of the end of the text is its total count of UTF-16 units.
    int characterCount() const override { return OffsetOf(View(), S(View(), Sci::SCI_GETLENGTH)); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return Around(offset, type, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return Around(offset, type, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return Around(offset, type, 1, startOffset, endOffset);
    }

    // The box runs from the character's point to the next character's point. When that width is
    // zero or the next position lies on another line (the last character of a line, or the end of
    // the text), the font's average character width stands in. Coordinates come back relative to
    // the viewport and are mapped to the screen.
    QRect characterRect(int offset) const override {
        QsciScintillaBase* v = View();
        const long p = PositionOf(v, offset);
        const long x = S(v, Sci::SCI_POINTXFROMPOSITION, 0, p), y = S(v, Sci::SCI_POINTYFROMPOSITION, 0, p);
        const long line = S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(p));
        const long next = S(v, Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
        long width = S(v, Sci::SCI_POINTXFROMPOSITION, 0, next) - x;
        if (width <= 0 || S(v, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)) != line)
            width = QFontMetrics(v->font()).averageCharWidth();
        QRect r(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                static_cast<int>(S(v, Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line))));
        r.moveTo(v->viewport()->mapToGlobal(r.topLeft()));
        return r;
    }
    // A point the engine finds not close to any character gives -1.
    int offsetAtPoint(const QPoint& point) const override {
        QsciScintillaBase* v = View();
        const QPoint p = v->viewport()->mapFromGlobal(point);
        const long pos = S(v, Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), p.y());
        return pos < 0 ? -1 : OffsetOf(v, pos);
    }
    // The engine is given the end as the secondary position and the start as the primary one, so
    // the start is the part brought into view first.
    void scrollToSubstring(int startIndex, int endIndex) override {
        const long a = PositionOf(View(), startIndex), b = PositionOf(View(), endIndex);
        S(View(), Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(b), a);
    }
    // The single run reaches at least to the asked offset, even past the end of the text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // No attributes of their own: the whole text is one run.
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return QString();
    }

    // -- editing --
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    // The position is fixed before the text is admitted, and a refused text inserts nothing. The
    // engine reads the bytes up to their terminating NUL.
    void insertText(int offset, const QString& text) override {
        const long p = PositionOf(View(), offset);
        QByteArray bytes = AsBytes(View(), text);
        if (!Admitted(bytes)) return;
        Change([&] { View()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<uintptr_t>(p), bytes.constData()); });
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        const long a = PositionOf(View(), startOffset), b = PositionOf(View(), endOffset);
        // A refused text leaves the range as it was: nothing is removed.
        QByteArray bytes = AsBytes(View(), text);
        // An empty text is a deletion and is not sent for admission, so deleteText always goes
        // through.
        if (!text.isEmpty() && !Admitted(bytes)) return;
        Change([&] {
            S(View(), Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(a), b);
            View()->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
        });
    }

private:
    QsciScintillaBase* View() const { return static_cast<QsciScintillaBase*>(widget()); }

    // A client's text passes the view's check as typed text does (every view
    // with this interface is a TEditorView).
    bool Admitted(QByteArray& bytes) const {
        auto* view = static_cast<TEditorView*>(View());
        if (!view->AdmitText || bytes.isEmpty()) return true;
        std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (!view->AdmitText(text)) return false;
        bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        return true;
    }
    bool Selected() const { return S(View(), Sci::SCI_GETSELECTIONSTART) != S(View(), Sci::SCI_GETSELECTIONEND); }

    // A change asked for by the client is announced as the view's own are.
    template <class F>
    void Change(F f) const {
        f();
        EditReports::FlushPending();
    }

    // The piece of text of the boundary type at (where 0), before (-1) or
    // after (1) the offset; -1 as offset is the end of the text.
    QString Around(int offset, QAccessible::TextBoundaryType type, int where, int* startOffset, int* endOffset) const {
        QsciScintillaBase* v = View();
        *startOffset = *endOffset = -1;
        const long length = S(v, Sci::SCI_GETLENGTH);
        // With an empty text or an offset below -1, the answer is an empty string and both offsets
        // stay -1.
        if (length == 0 || offset < -1) return QString();
        const long p = offset == -1 ? length : PositionOf(v, offset);
        if (offset > 0 && p == 0) return QString();
        long a = 0, b = 0;
        if (!Piece(p, type, &a, &b)) return QString();
        // Before means the piece ending at the current piece's start, and after means the piece
        // starting at its end. A neighbour is asked only if one can exist, not at position 0 or at
        // the end of the text.
        if (where < 0) {
            if (a == 0 || !Piece(a - 1, type, &a, &b)) return QString();
        } else if (where > 0) {
            if (b >= length || !Piece(b, type, &a, &b)) return QString();
        }
        *startOffset = OffsetOf(v, a);
        *endOffset = OffsetOf(v, b);
        return Range(v, a, b);
    }

    // Sets [a, b) to the piece containing p and returns false when there is none.
    bool Piece(long p, QAccessible::TextBoundaryType type, long* a, long* b) const {
        QsciScintillaBase* v = View();
        const auto at = static_cast<unsigned long>(p);
        switch (type) {
            case QAccessible::CharBoundary:
                *a = p;
                *b = S(v, Sci::SCI_POSITIONAFTER, at);
                // At the end of the text the position after p is p itself, so there is no
                // character to give.
                return *b > *a;
            case QAccessible::WordBoundary:
                *a = S(v, Sci::SCI_WORDSTARTPOSITION, at, 1);
                *b = S(v, Sci::SCI_WORDENDPOSITION, at, 1);
                if (*a == *b) {
                    // Between words: the word before.
                    *b = S(v, Sci::SCI_WORDSTARTPOSITION, at, 0);
                    if (*b == 0) return false;
                    *a = S(v, Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*b), 1);
                }
                return true;
            case QAccessible::LineBoundary: {
                // A line runs to the next line's start, so its line end is included. Past the last
                // line the engine gives -1, and the end of the text is taken instead. An empty
                // last line then has no piece.
                const long line = S(v, Sci::SCI_LINEFROMPOSITION, at);
                *a = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
                *b = S(v, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
                if (*b < 0) *b = S(v, Sci::SCI_GETLENGTH);
                return *a != *b;
            }
            case QAccessible::NoBoundary:
                *a = 0;
                *b = S(v, Sci::SCI_GETLENGTH);
                return true;
            default:
                return false;   // sentences and paragraphs mean nothing in a script
        }
    }
};

}   // namespace

// A new interface is made on every call. EditReports' factory calls this for each view it watches.
QAccessibleInterface* NewInterface(QsciScintillaBase* view) { return new EditorInterface(view); }

namespace {
// When set, accessibility events go to this function instead of the toolkit.
void (*g_bridge)(QAccessibleEvent*) = nullptr;
}

void Tell(QAccessibleEvent* event) {
    if (g_bridge) g_bridge(event);
    else QAccessible::updateAccessibility(event);
}

// Passing null sends events back to the toolkit's own updateAccessibility.
void SetBridge(void (*bridge)(QAccessibleEvent*)) { g_bridge = bridge; }

}   // namespace EditorAccess
