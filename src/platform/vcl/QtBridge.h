// Internal to the platform layer: conversion of the system's byte texts to Qt.
#pragma once

#include <string>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QtCore/qnamespace.h>

class QWidget;

#include "platform/vcl/Graphics.h"

namespace Platform {
// Bytes shown as UTF-8; invalid sequences display as replacement characters.
inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQ(const QString& s) {
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
// A colour of the class library (0x00BBGGRR) as Qt's; a system colour is not
// resolved here.
inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Runs an event handler of the system's code: an exception that escapes it is
// shown by the application object, as the class library does.
void Guard(const std::function<void()>& handler);
// True when an item of a main menu has this key (a Qt key combined with its
// modifiers) as its shortcut: such keys belong to the menu in every window.
bool IsApplicationShortcut(int keyWithModifiers);
// The mouse cursor's shape for a cursor of the class library (crDefault: the arrow).
Qt::CursorShape CursorShape(TCursor c);
// The keyboard modifiers as the class library's shift state (ssShift, ssAlt, ssCtrl).
unsigned ShiftState(Qt::KeyboardModifiers m);
// The class library's virtual key code of a key Qt reports (its key and
// modifiers), as a US keyboard gives it; 0 for a key that has none. Qt's
// code of a printable character is that character, and many of those are
// the codes of other keys ("." 0x2E is Delete, "(" 0x28 is Down, "{" 0x7B is
// F12): each printable key gets the code of the key that types it instead
// (letters and digits their own, punctuation the OEM codes, keypad keys the
// keypad codes), and any other text key the code that carries a character.
unsigned short VirtualKey(int qtKey, Qt::KeyboardModifiers m);
// The control of the window that last had the keyboard and is no button (a
// dialog's field, also after a click on one of the dialog's buttons);
// nullptr when there is none.
QWidget* LastField(QWidget* window);
// Once a window shown over it has closed, the keyboard goes back to the
// field: its window in front, the focus in it, its text selected, held there
// while the window manager settles. With no field (or one gone) the
// application's keyboard-after-close place takes it (Forms.h).
void GiveKeyboardBack(QWidget* field);
}   // namespace Platform
