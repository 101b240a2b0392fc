// Internal to the editor layer: calls into the editor engine. Every call is
// followed by the announcement of the text changes it made (EditReports.h),
// so that OnChange comes before the call returns.
#pragma once

#include <cstdint>

#include <Qsci/qsciscintilla.h>

#include "platform/editor/EditReports.h"

namespace EngineCalls {
using Sci = QsciScintillaBase;

inline long S(const QsciScintilla* e, unsigned msg, unsigned long w = 0, long l = 0) {
    const long r = e->SendScintilla(msg, w, l);
    EditReports::FlushPending();
    return r;
}
inline long SP(const QsciScintilla* e, unsigned msg, unsigned long w, const char* p) {
    const long r = e->SendScintilla(msg, static_cast<uintptr_t>(w), p);
    EditReports::FlushPending();
    return r;
}
}   // namespace EngineCalls
