// Internal to the editor layer: calls into the editor engine. Every call is
// followed by the announcement of the text changes it made (EditReports.h),
// so that OnChange comes before the call returns.
#pragma once

#include <cstdint>

#include <Qsci/qsciscintilla.h>

#include "platform/editor/EditReports.h"

namespace EngineCalls {
using Sci = QsciScintillaBase;

// Calls after which the engine's text may stand elsewhere: its buffer made
// anew (room asked for, the text set or emptied, another document taken).
// The insertions and deletions the engine makes wait in the views' reports
// before each change (EditReports.h).
constexpr bool MayMoveText(unsigned msg) {
    return msg == Sci::SCI_ALLOCATE || msg == Sci::SCI_SETTEXT || msg == Sci::SCI_CLEARALL ||
           msg == Sci::SCI_SETDOCPOINTER;
}

// Every call of the layer that may move the engine's text goes through here:
// it first waits until no copy made behind reads that text in place
// (EditReports::AwaitCopies). No change is announced here.
inline long Send(const QsciScintilla* e, unsigned msg, unsigned long w = 0, long l = 0) {
    if (MayMoveText(msg)) EditReports::AwaitCopies(e->SendScintilla(Sci::SCI_GETDOCPOINTER));
    return e->SendScintilla(msg, w, l);
}
inline long SendPtr(const QsciScintilla* e, unsigned msg, unsigned long w, const char* p) {
    if (MayMoveText(msg)) EditReports::AwaitCopies(e->SendScintilla(Sci::SCI_GETDOCPOINTER));
    return e->SendScintilla(msg, static_cast<uintptr_t>(w), p);
}

inline long S(const QsciScintilla* e, unsigned msg, unsigned long w = 0, long l = 0) {
    const long r = Send(e, msg, w, l);
    EditReports::FlushPending();
    return r;
}
inline long SP(const QsciScintilla* e, unsigned msg, unsigned long w, const char* p) {
    const long r = SendPtr(e, msg, w, p);
    EditReports::FlushPending();
    return r;
}
}   // namespace EngineCalls
