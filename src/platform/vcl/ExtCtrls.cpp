#include "platform/vcl/ExtCtrls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] {
        if (OnTimer) Platform::Guard([&] { OnTimer(this); });
    });
    Apply();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetEnabled(bool v) { enabled_ = v; Apply(); }
void TTimer::SetInterval(int ms) { interval_ = ms; Apply(); }

void TTimer::Apply() {
    timer_->stop();
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) {}
void TPanel::SetCaption(const std::string& caption) { TControl::SetCaption(caption); }

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {}
void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QLabel*>(Handle())->setText(Platform::ToQ(caption));
}

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
    QObject::connect(static_cast<QPushButton*>(Handle()), &QPushButton::clicked, [this] { Click(); });
}

void TButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QPushButton*>(Handle())->setText(Platform::ToQ(caption));
}

void TButton::Click() {
    // A button with a modal result closes its modal form with that result.
    if (modalResult_ != 0) {
        for (TComponent* o = Owner(); o; o = o->Owner())
            if (auto* f = dynamic_cast<TForm*>(o)) { f->SetModalResult(modalResult_); break; }
    }
    TControl::Click();
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
    QObject::connect(static_cast<QLineEdit*>(Handle()), &QLineEdit::textChanged, [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
}

std::string TEdit::Text() const { return Platform::FromQ(static_cast<QLineEdit*>(Handle())->text()); }
void TEdit::SetText(const std::string& text) { static_cast<QLineEdit*>(Handle())->setText(Platform::ToQ(text)); }

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox) {
    QObject::connect(static_cast<QCheckBox*>(Handle()), &QCheckBox::clicked, [this] { TControl::Click(); });
}

void TCheckBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QCheckBox*>(Handle())->setText(Platform::ToQ(caption));
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Handle())->isChecked(); }
void TCheckBox::SetChecked(bool v) { static_cast<QCheckBox*>(Handle())->setChecked(v); }
