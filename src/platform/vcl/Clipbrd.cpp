#include "platform/vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/vcl/QtBridge.h"

namespace {
QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }
}  // namespace

bool TClipboard::HasFormat(unsigned format) const {
    QClipboard* b = Board();
    if (!b || format != CF_TEXT) return false;
    const QMimeData* data = b->mimeData();
    return data && data->hasText();
}

std::string TClipboard::AsText() const {
    QClipboard* b = Board();
    return b ? Platform::FromQ(b->text()) : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    if (QClipboard* b = Board()) b->setText(Platform::ToQ(text));
}

void TClipboard::Clear() {
    if (QClipboard* b = Board()) b->clear();
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
