// Layer-internal: what an accessibility client (a screen reader) is told of an
// editor view and what it may ask of it.
//
// The client counts in characters of the toolkit's text (UTF-16 units), the
// engine in bytes. Each conversion takes the line from the engine's index of
// line starts, which it keeps in bytes and, while a client listens, in
// characters too, and counts characters only within that line: never from
// the top of the text, which in a 10 MB script would cost tens of
// milliseconds at every key.
#pragma once

class QAccessibleEvent;
class QAccessibleInterface;
class QString;
class QsciScintillaBase;

namespace EditorAccess {

// The character offset of a byte position, and the byte position of a
// character offset (clamped to the text).
int OffsetOf(QsciScintillaBase* view, long position);
long PositionOf(QsciScintillaBase* view, int offset);

// Lets go of the engine's index of line starts in characters, which the
// conversions above make when they first need it.
void ReleaseCharacterIndex(QsciScintillaBase* view);

// The text between two byte positions.
QString TextOf(QsciScintillaBase* view, long from, long to);

// A new interface for the view: its text, caret and selection in characters.
QAccessibleInterface* NewInterface(QsciScintillaBase* view);

// Hands an event of a view to the accessibility layer. Where no desktop
// bridge listens (the headless platform of tests and benches), a stand-in
// for one may be put here; nullptr puts the toolkit's own back.
void Tell(QAccessibleEvent* event);
void SetBridge(void (*bridge)(QAccessibleEvent*));

}   // namespace EditorAccess
