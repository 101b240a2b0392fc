#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/vcl/QtBridge.h"

unsigned Platform::ShiftState(Qt::KeyboardModifiers m) {
    TShiftState shift = 0;
    if (m & Qt::ShiftModifier) shift |= ssShift;
    if (m & Qt::AltModifier) shift |= ssAlt;
    if (m & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox) {
    auto* c = static_cast<QComboBox*>(Handle());
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: the stock completer would complete it
    // from the list (ignoring case) and, when the field is left or Enter
    // pressed, put a list entry that differs only in case in its place. The
    // list is there to be chosen from.
    c->setCompleter(nullptr);
    QObject::connect(c, &QComboBox::editTextChanged, [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
    // Enter in the edit field reaches OnKeyDown; the field keeps the key.
    if (QLineEdit* e = c->lineEdit()) {
        QObject::connect(e, &QLineEdit::returnPressed,
                         [this] { KeyDown(13, Platform::ShiftState(QApplication::keyboardModifiers())); });
    }
}

void TComboBox::KeyDown(unsigned short key, TShiftState shift) {
    if (OnKeyDown) Platform::Guard([&] { OnKeyDown(this, key, shift); });
}

std::string TComboBox::Text() const { return Platform::FromQ(static_cast<QComboBox*>(Handle())->currentText()); }
void TComboBox::SetText(const std::string& text) {
    static_cast<QComboBox*>(Handle())->setEditText(Platform::ToQ(text));
}

void TComboBox::SelectAll() {
    if (QLineEdit* e = static_cast<QComboBox*>(Handle())->lineEdit()) e->selectAll();
}

void TComboBox::SetMaxLength(int n) {
    maxLength_ = n;
    if (QLineEdit* e = static_cast<QComboBox*>(Handle())->lineEdit()) e->setMaxLength(n > 0 ? n : 32767);
}

int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Handle())->count(); }
std::string TComboBox::Items(int i) const { return Platform::FromQ(static_cast<QComboBox*>(Handle())->itemText(i)); }
void TComboBox::AddItem(const std::string& text) { static_cast<QComboBox*>(Handle())->addItem(Platform::ToQ(text)); }

void TComboBox::ClearItems() {
    auto* c = static_cast<QComboBox*>(Handle());
    const QString keep = c->currentText();
    c->clear();
    c->setEditText(keep);
}

TSplitter::TSplitter(TComponent* owner) : TControl(owner, new QFrame) {
    auto* f = static_cast<QFrame*>(Handle());
    f->setFrameShape(QFrame::HLine);
    f->setCursor(Qt::SplitVCursor);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton) {
    QObject::connect(static_cast<QRadioButton*>(Handle()), &QRadioButton::clicked, [this] { TControl::Click(); });
}

void TRadioButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QRadioButton*>(Handle())->setText(Platform::ToQ(caption));
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Handle())->isChecked(); }
void TRadioButton::SetChecked(bool v) { static_cast<QRadioButton*>(Handle())->setChecked(v); }
