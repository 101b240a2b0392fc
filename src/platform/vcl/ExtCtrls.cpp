/*
 * Wraps Qt widgets as the program's timer, panel, label, memo, button, edit and check box
 * components. Each constructor creates the widget and connects its Qt signals to the component's
 * events. Every handler runs through Platform::Guard, so an exception is shown to the user instead
 * of escaping into Qt's event loop. Labels and check boxes widen to fit their captions, and the
 * memo converts between CR LF and Qt's LF line ends. A button with a modal result passes its click
 * to the nearest owning form.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

// The QTimer has no Qt parent and is deleted in the destructor. The Apply call at the end starts
// it at once, because the defaults are enabled with a 1000 ms interval.
TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] {
        if (OnTimer) Platform::Guard([&] { OnTimer(this); });
    });
    Apply();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetEnabled(bool v) {
    enabled_ = v;
    Apply();
}
void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Apply();
}

// The timer is stopped before it is restarted, so any change to Enabled or Interval begins the
// countdown again from zero. An interval of 0 or less leaves the timer stopped even while it is
// enabled.
void TTimer::Apply() {
    timer_->stop();
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) { Handle()->setMouseTracking(true); }
void TPanel::SetCaption(const std::string& caption) { TControl::SetCaption(caption); }

namespace {
// A one-line label grows to its text, so that no caption is clipped at the
// desktop's font (its left edge stays where the form put it).
void FitToText(QLabel* l) {
    // A wrapping label keeps its width. Otherwise the label only grows: an 80x15 label with a
    // 120x13 hint becomes 120x15.
    if (l->wordWrap()) return;
    const QSize h = l->sizeHint();
    if (h.width() > l->width() || h.height() > l->height())
        l->resize(std::max(l->width(), h.width()), std::max(l->height(), h.height()));
}

// A label sized after its caption was set (a form giving it the width of a
// column) still shows its whole text: it never gets narrower than the text.
class LabelFitsItsText : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the resize still reach the label. The resize that FitToText makes
    // raises one more Resize event, but the text already fits by then, so it stops there.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Resize) FitToText(static_cast<QLabel*>(obj));
        return false;
    }
};
}   // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
    Handle()->setMouseTracking(true);
    // The filter has the widget as its Qt parent, so it is deleted together with the label.
    Handle()->installEventFilter(new LabelFitsItsText(Handle()));
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QLabel*>(Handle())->setText(Platform::ToQ(caption));
    FitToText(static_cast<QLabel*>(Handle()));
}

void TLabel::SetWordWrap(bool v) {
    auto* l = static_cast<QLabel*>(Handle());
    l->setWordWrap(v);
    if (v) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FitToText(l);
}

void TLabel::SetFontColor(TColor c) {
    fontColor_ = c;
    ApplyFont();
}
void TLabel::SetFontUnderline(bool u) {
    underline_ = u;
    ApplyFont();
}

// A font change alters the size hint, so the label is fitted to its text again.
void TLabel::SetFontSize(int points, bool bold) {
    QFont f = Handle()->font();
    if (points > 0) f.setPointSize(points);
    f.setBold(bold);
    Handle()->setFont(f);
    FitToText(static_cast<QLabel*>(Handle()));
}

// The underline goes on the font and the colour on the WindowText role, the role QLabel draws its
// text with.
void TLabel::ApplyFont() {
    QFont f = Handle()->font();
    f.setUnderline(underline_);
    Handle()->setFont(f);
    QPalette pal = Handle()->palette();
    pal.setColor(QPalette::WindowText, Platform::ToQColor(fontColor_));
    Handle()->setPalette(pal);
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit) {
    QObject::connect(static_cast<QPlainTextEdit*>(Handle()), &QPlainTextEdit::textChanged, Hooks(), [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
}

// Qt returns LF line ends, which are widened here: "a\nb" becomes "a\r\nb".
std::string TMemo::Text() const {
    const std::string t = Platform::FromQ(static_cast<QPlainTextEdit*>(Handle())->toPlainText());
    std::string r;
    for (char c : t) {
        if (c == '\n') r += "\r\n";
        else r += c;
    }
    return r;
}

// A CR LF pair and a lone CR each become one LF: "a\r\nb\rc\n" becomes "a\nb\nc\n".
void TMemo::SetText(const std::string& text) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            t += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            t += text[i];
        }
    }
    static_cast<QPlainTextEdit*>(Handle())->setPlainText(Platform::ToQ(t));
}

bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Handle())->isReadOnly(); }
void TMemo::SetReadOnly(bool v) { static_cast<QPlainTextEdit*>(Handle())->setReadOnly(v); }
void TMemo::SetWordWrap(bool v) {
    static_cast<QPlainTextEdit*>(Handle())->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
    QObject::connect(static_cast<QPushButton*>(Handle()), &QPushButton::clicked, Hooks(), [this] { Click(); });
}

void TButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QPushButton*>(Handle())->setText(Platform::ToQ(caption));
}

void TButton::SetDefault(bool v) {
    default_ = v;
    static_cast<QPushButton*>(Handle())->setDefault(v);   // drawn as the default button
}

void TButton::Click() {
    // A button with a modal result closes its modal form with that result,
    // once its handler has run: the handler may refuse what was typed and
    // keep the form open by setting the form's result back to mrNone.
    TForm* form = nullptr;
    // Owners are searched only when a modal result is set. The first TForm found upward takes the
    // click and the result, and without one the click runs as an ordinary click.
    if (modalResult_ != 0)
        for (TComponent* o = Owner(); o && !form; o = o->Owner()) form = dynamic_cast<TForm*>(o);
    if (!form) {
        TControl::Click();
        return;
    }
    form->RunButtonClick(modalResult_, [this] { TControl::Click(); });
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
    QObject::connect(static_cast<QLineEdit*>(Handle()), &QLineEdit::textChanged, Hooks(), [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
    QObject::connect(static_cast<QLineEdit*>(Handle()), &QLineEdit::returnPressed, Hooks(), [this] {
        // Enter comes from Qt's returnPressed signal and is reported to OnKeyPress as key 13. No
        // other key reaches this event from here.
        char key = 13;
        if (OnKeyPress) Platform::Guard([&] { OnKeyPress(this, key); });
    });
}

void TEdit::SetFontColor(TColor c) {
    fontColor_ = c;
    QPalette pal = Handle()->palette();
    // The resolved colour goes on the Text role, which a line edit draws typed text with.
    // fontColor_ keeps the value as given, so FontColor returns it unchanged.
    pal.setColor(QPalette::Text, Platform::ToQColor(ResolveColor(c)));
    Handle()->setPalette(pal);
}

void TEdit::SetFontBold(bool bold) {
    QFont f = Handle()->font();
    f.setBold(bold);
    Handle()->setFont(f);
}

std::string TEdit::Text() const { return Platform::FromQ(static_cast<QLineEdit*>(Handle())->text()); }
void TEdit::SetText(const std::string& text) { static_cast<QLineEdit*>(Handle())->setText(Platform::ToQ(text)); }

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox) {
    // Qt emits clicked only on user clicks, not on setChecked, so SetChecked does not run OnClick.
    QObject::connect(static_cast<QCheckBox*>(Handle()), &QCheckBox::clicked, Hooks(), [this] { TControl::Click(); });
}

void TCheckBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    auto* box = static_cast<QCheckBox*>(Handle());
    box->setText(Platform::ToQ(caption));
    // The caption is never clipped: the box grows to its text at the
    // desktop's font (it does not shrink for a shorter caption later).
    const int need = box->sizeHint().width();
    if (need > Width()) SetWidth(need);
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Handle())->isChecked(); }
void TCheckBox::SetChecked(bool v) { static_cast<QCheckBox*>(Handle())->setChecked(v); }
