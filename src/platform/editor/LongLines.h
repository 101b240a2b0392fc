// (Internal to the layer.) A plain-text editor that stays quick with very
// long lines: a query string of megabytes, a file's text pasted into a grid
// cell. The toolkit lays a paragraph out in a time that grows with the
// square of its length, and again at every change in it (a wrapped line of
// 200 KB takes seconds, one of 600 KB minutes). Here a line longer than a
// piece is held as paragraphs of one piece each, every one but the first
// marked as the continuation of the line before it: a change lays out one
// piece only. A piece is a whole number of the rows the editor's width holds
// (the font is fixed-pitch), so the pieces show as the wrapped line would.
// What is read back (Plain, a copy, a drag) joins the pieces again; Backspace
// and Delete at a piece's edge take the character beyond it; text typed or
// pasted into a piece is cut into pieces again when the piece grows long.
#pragma once

#include <QPlainTextEdit>
#include <QString>

class LongLineEdit : public QPlainTextEdit {
public:
    explicit LongLineEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    // The text, every line whole ("\n" between lines).
    QString Plain() const;
    // Replaces the text; nothing to undo.
    void SetPlain(const QString& text);
    // Replaces a text that SetPlain or SetPlainTail set and nothing has
    // changed since by one that begins with its first `keep` characters:
    // only the pieces from the one that changes on are made again. Neither
    // text holds a line break. Nothing to undo.
    void SetPlainTail(const QString& text, int keep);
    // Inserts text at the cursor as typing or a paste does, long lines in pieces.
    void InsertText(const QString& text);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int PieceLength() const;
    // Inserts the text at the cursor, every line cut into pieces.
    void InsertPieces(QTextCursor& c, const QString& text);
    // Cuts the cursor's paragraph into pieces when it has grown past two.
    void CutLongPiece(QTextCursor c);
    int piece_ = 0;   // the length the text was last cut at
};
