/*
 * Holds a text whose long lines are split into paragraphs of one piece each, with every later
 * piece of a line marked by its block state, so the toolkit lays out one piece at a time. SetPlain
 * and SetPlainTail build the pieces and leave no undo steps. InsertPieces and CutLongPiece keep
 * lines in pieces while the user types or pastes. Plain and the copy join the pieces back into
 * lines. piece_ records the length used at the last SetPlain, and SetPlainTail and resizeEvent
 * compare it with the present width to decide whether the old cut still holds.
 */
#include "platform/editor/LongLines.h"

#include <algorithm>
#include <vector>

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// The block state that marks a paragraph as the continuation of the line of
// the paragraph before it.
constexpr int kContinues = 1;
// The least length of a piece, in characters.
constexpr int kLeastPiece = 1024;

// An invalid block counts as not continuing, so callers may pass next() of the last block.
bool Continues(const QTextBlock& b) { return b.isValid() && b.userState() == kContinues; }
}   // namespace

int LongLineEdit::PieceLength() const {
    const int advance = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('x')));
    // The width of the rows with the scroll bar shown, as a long text shows it.
    int room = viewport()->width() - 2 * static_cast<int>(document()->documentMargin());
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !verticalScrollBar()->isVisible())
        room -= verticalScrollBar()->sizeHint().width();
    const int row = std::max(1, room / advance);
    // This is the least multiple of a row not below kLeastPiece, so a piece fills whole rows: 100
    // characters a row gives 100 * 11 = 1100, and a row of 2000 gives 2000.
    return row * ((kLeastPiece + row - 1) / row);
}

QString LongLineEdit::Plain() const {
    QString text;
    text.reserve(document()->characterCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        // A break goes before every paragraph except the first and the continuations, so the
        // pieces join back into their line.
        if (b != document()->begin() && !Continues(b)) text += QLatin1Char('\n');
        text += b.text();
    }
    return text;
}

void LongLineEdit::InsertPieces(QTextCursor& c, const QString& text) {
    const int piece = piece_ > 0 ? piece_ : PieceLength();
    qsizetype start = 0;
    bool firstLine = true;
    // With "<=", a trailing line break yields an empty last line, and an empty text runs once and
    // inserts nothing.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        // The first line goes into the cursor's own paragraph; each later line opens a paragraph
        // marked -1, a line of its own.
        if (!firstLine) {
            c.insertBlock();
            c.block().setUserState(-1);
        }
        firstLine = false;
        // With pieces of 1100, a line of 2500 characters goes in as 1100, 1100 and 300.
        for (qsizetype at = start; at < end; at += piece) {
            if (at > start) {
                c.insertBlock();
                c.block().setUserState(kContinues);
            }
            c.insertText(text.mid(at, std::min<qsizetype>(piece, end - at)));
        }
        start = end + 1;
    }
}

void LongLineEdit::SetPlain(const QString& text) {
    piece_ = PieceLength();
    // One text with a paragraph per piece, then the pieces marked.
    QString pieces;
    std::vector<bool> continues;
    pieces.reserve(text.size() + text.size() / piece_ + 1);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        if (!continues.empty()) pieces += QLatin1Char('\n');
        continues.push_back(false);
        for (qsizetype at = start; at < end; at += piece_) {
            if (at > start) {
                pieces += QLatin1Char('\n');
                continues.push_back(true);
            }
            pieces += QStringView(text).mid(at, std::min<qsizetype>(piece_, end - at));
        }
        start = end + 1;
    }
    // A single setPlainText lays the text out once; the states are then set by paragraph index, in
    // the order of `continues`.
    setPlainText(pieces);
    size_t i = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && i < continues.size(); b = b.next(), ++i)
        b.setUserState(continues[i] ? kContinues : -1);
}

void LongLineEdit::SetPlainTail(const QString& text, int keep) {
    // If the width has changed the piece length, the kept pieces would have the wrong length, so
    // everything is cut again.
    if (piece_ <= 0 || piece_ != PieceLength()) {
        SetPlain(text);
        return;
    }
    QTextDocument* doc = document();
    // With no line breaks, paragraph n starts at n * piece_: keep 2500 with pieces of 1100 keeps
    // two paragraphs and inserts the text from 2200 on.
    const int first = std::min(std::max(0, keep) / piece_, doc->blockCount() - 1);
    QTextCursor c(doc);
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    c.beginEditBlock();
    c.setPosition(doc->findBlockByNumber(first).position());
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    InsertPieces(c, text.mid(static_cast<qsizetype>(first) * piece_));
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

void LongLineEdit::InsertText(const QString& text) {
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    InsertPieces(c, text);
    c.endEditBlock();
    // The first inserted line joins the cursor's piece, which may then grow past two pieces.
    CutLongPiece(c);
    setTextCursor(c);
    ensureCursorVisible();
}

void LongLineEdit::CutLongPiece(QTextCursor c) {
    const int piece = piece_ > 0 ? piece_ : PieceLength();
    QTextBlock b = c.block();
    // length() counts the paragraph's separator. A paragraph is cut only past two pieces: with
    // 1100, a paragraph of 2300 becomes 1100 and 1200.
    if (b.length() - 1 <= 2 * piece) return;
    QTextCursor cut(document());
    // Joining the previous edit block makes the cut part of the same undo step as the insertion.
    cut.joinPreviousEditBlock();
    while (b.isValid() && b.length() - 1 > 2 * piece) {
        cut.setPosition(b.position() + piece);
        cut.insertBlock();
        cut.block().setUserState(kContinues);
        b = cut.block();
    }
    cut.endEditBlock();
}

QMimeData* LongLineEdit::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    const int from = c.selectionStart(), to = c.selectionEnd();
    QString text;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const int start = std::max(from, b.position()) - b.position();
        const int end = std::min(to, b.position() + b.length() - 1) - b.position();
        // A break goes only where a new line begins after the selection's start, never between
        // pieces.
        if (b.position() > from && !Continues(b)) text += QLatin1Char('\n');
        if (end > start) text += b.text().mid(start, end - start);
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void LongLineEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || isReadOnly()) return QPlainTextEdit::insertFromMimeData(source);
    InsertText(source->text());
}

void LongLineEdit::keyPressEvent(QKeyEvent* e) {
    QTextCursor c = textCursor();
    if (!isReadOnly() && !c.hasSelection() && e->modifiers() == Qt::NoModifier) {
        // At a piece's edge the character beyond it goes, as in the whole line.
        if (e->key() == Qt::Key_Backspace && c.positionInBlock() == 0 && Continues(c.block()) &&
            c.block().previous().length() > 1) {
            // Stepping back crosses the boundary, so the previous piece loses its last character
            // and the boundary stays. The toolkit would instead merge the paragraphs and remove
            // nothing visible.
            c.movePosition(QTextCursor::PreviousCharacter);
            c.deletePreviousChar();
            setTextCursor(c);
            return;
        }
        if (e->key() == Qt::Key_Delete && c.atBlockEnd() && Continues(c.block().next()) &&
            c.block().next().length() > 1) {
            c.movePosition(QTextCursor::NextCharacter);
            c.deleteChar();
            setTextCursor(c);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
    if (!isReadOnly() && !e->text().isEmpty()) CutLongPiece(textCursor());
}

void LongLineEdit::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    // A new width: the pieces of a text shown read-only are cut again so that
    // they fill whole rows (an editable one keeps its pieces and its undo steps).
    if (!isReadOnly() || piece_ <= 0 || piece_ == PieceLength() || document()->blockCount() < 2) return;
    const bool atEnd = textCursor().block() == document()->lastBlock();
    const int scroll = verticalScrollBar()->value();
    // The joined text is cut again at the new length; afterwards the cursor returns to the end if
    // it was in the last paragraph, otherwise the scroll position is restored.
    SetPlain(Plain());
    if (atEnd) {
        QTextCursor c = textCursor();
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfLine);
        setTextCursor(c);
        ensureCursorVisible();
    } else {
        verticalScrollBar()->setValue(scroll);
    }
}
