/*
 * Translates toolkit key events into Windows-style shift states and virtual key codes, and wraps
 * toolkit widgets as the layer's combo box, splitter and radio button. TComboBox keeps typed text
 * as typed, reports edits through OnChange and Enter through KeyDown and OnKeyDown. TSplitter
 * shows a SplitterBar whose drags resize the neighbour that Sized finds, bounded by MinSize and
 * MostSize. ParentRealigning later keeps that neighbour near the size the user wanted while the
 * parent lays out its controls again. TRadioButton routes its clicks to TControl::Click.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include "platform/vcl/QtBridge.h"

// Only Shift, Alt and Control become bits; Meta and the keypad flag are dropped, so Shift+Ctrl
// gives ssShift|ssCtrl.
unsigned Platform::ShiftState(Qt::KeyboardModifiers m) {
    TShiftState shift = 0;
    if (m & Qt::ShiftModifier) shift |= ssShift;
    if (m & Qt::AltModifier) shift |= ssAlt;
    if (m & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

// Qt's codes for digits and capital letters equal the virtual key codes, so they pass through
// unchanged. Keypad digits move to 0x60 onwards (keypad 7 gives 0x67), and F1..F24 map to 0x70
// onwards (F5 gives 0x74).
unsigned short Platform::VirtualKey(int qtKey, Qt::KeyboardModifiers m) {
    const bool keypad = (m & Qt::KeypadModifier) != 0;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<unsigned short>(keypad ? 0x60 + (qtKey - Qt::Key_0) : qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<unsigned short>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<unsigned short>(0x70 + (qtKey - Qt::Key_F1));
    // Keypad operators are caught before the main switch, which maps the same Qt keys to the main
    // keyboard's codes; without this check keypad plus would give 0xBB instead of 0x6B.
    if (keypad) {
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return 0x6A;   // VK_MULTIPLY
            case Qt::Key_Plus:
                return 0x6B;   // VK_ADD
            case Qt::Key_Minus:
                return 0x6D;   // VK_SUBTRACT
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return 0x6E;   // VK_DECIMAL
            case Qt::Key_Slash:
                return 0x6F;   // VK_DIVIDE
            default:
                break;   // Enter and the keys of NumLock off are the main keys' own
        }
    }
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Clear:
            return 0x0C;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_CapsLock:
            return 0x14;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Print:
            return 0x2C;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        case Qt::Key_Help:
            return 0x2F;
        // Meta and the left Super key both report as the left system key.
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            return 0x5B;
        case Qt::Key_Super_R:
            return 0x5C;
        case Qt::Key_Menu:
            return 0x5D;
        case Qt::Key_NumLock:
            return 0x90;
        case Qt::Key_ScrollLock:
            return 0x91;
        // The shifted digits type on the digit keys.
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        // Only the main keyboard's asterisk gets here, because the keypad's was caught above.
        case Qt::Key_Asterisk:
            return '8';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        // Punctuation: the OEM keys, each with its shifted character.
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 0xBA;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 0xBC;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 0xBD;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 0xBE;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 0xBF;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 0xC0;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 0xDB;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 0xDC;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 0xDD;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 0xDE;
        default:
            break;
    }
    // Any other character (a letter of another alphabet, a dead key's
    // result) comes as the key that carries a character.
    if (qtKey >= 0x20 && qtKey < 0x01000000) return 0xE7;   // VK_PACKET
    return 0;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox) {
    auto* c = static_cast<QComboBox*>(Handle());
    c->setEditable(true);
    // Enter does not add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: the stock completer would complete it
    // from the list (ignoring case) and, when the field is left or Enter
    // pressed, put a list entry that differs only in case in its place. The
    // list is there to be chosen from.
    c->setCompleter(nullptr);
    // editTextChanged fires for typing, for SetText and for a choice from the list, so OnChange
    // sees all three.
    QObject::connect(c, &QComboBox::editTextChanged, Hooks(), [this] {
        if (OnChange) Platform::Guard([&] { OnChange(this); });
    });
    // Enter in the edit field reaches OnKeyDown; the field keeps the key.
    if (QLineEdit* e = c->lineEdit()) {
        // The key is 13, the Return code, with the modifiers held at that moment.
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

// Zero or a negative count means no limit, passed to the field as 32767. Without an edit field
// only maxLength_ is kept.
void TComboBox::SetMaxLength(int n) {
    maxLength_ = n;
    if (QLineEdit* e = static_cast<QComboBox*>(Handle())->lineEdit()) e->setMaxLength(n > 0 ? n : 32767);
}

int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Handle())->count(); }
std::string TComboBox::Items(int i) const { return Platform::FromQ(static_cast<QComboBox*>(Handle())->itemText(i)); }
void TComboBox::AddItem(const std::string& text) { static_cast<QComboBox*>(Handle())->addItem(Platform::ToQ(text)); }

// clear() also empties the edit text, so the current text is saved and put back; clearing the list
// leaves what was typed.
void TComboBox::ClearItems() {
    auto* c = static_cast<QComboBox*>(Handle());
    const QString keep = c->currentText();
    c->clear();
    c->setEditText(keep);
}

namespace {
// The bar a splitter draws. A drag with the left button gives the control
// beside it (the one aligned to the same side just before it) the size the
// pointer asks for, between the splitter's minimum and what leaves the
// minimum to the rest of the parent; the controls follow the pointer.
class SplitterBar : public QFrame {
public:
    explicit SplitterBar(TSplitter* splitter) : splitter_(splitter) {
        setFrameShape(QFrame::HLine);
        setCursor(Qt::SplitVCursor);
    }

protected:
    // The cursor is picked on each entry because the splitter's alignment can change after
    // construction.
    void enterEvent(QEnterEvent* e) override {
        setCursor(Across() ? Qt::SplitHCursor : Qt::SplitVCursor);
        QFrame::enterEvent(e);
    }
    // Only a left-button press with a neighbour starts a drag. The start uses global coordinates
    // because the bar itself moves as the neighbour grows, so local coordinates would shift under
    // the pointer.
    void mousePressEvent(QMouseEvent* e) override {
        neighbour_ = e->button() == Qt::LeftButton ? Neighbour() : nullptr;
        if (!neighbour_) return QFrame::mousePressEvent(e);
        from_ = e->globalPosition().toPoint();
        startSize_ = Across() ? neighbour_->Width() : neighbour_->Height();
        e->accept();
    }
    // Top and left neighbours grow as the pointer moves down or right; bottom and right ones
    // shrink. For example, alBottom with a start of 200 and the pointer moved up 30 (by.y = -30)
    // gives 230.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!neighbour_ || !(e->buttons() & Qt::LeftButton)) return QFrame::mouseMoveEvent(e);
        const QPoint by = e->globalPosition().toPoint() - from_;
        const TAlign a = splitter_->Align();
        int size = startSize_;
        if (a == alTop) size += by.y();
        else if (a == alBottom) size -= by.y();
        else if (a == alLeft) size += by.x();
        else size -= by.x();
        const int most = MostSize();
        const int least = splitter_->MinSize();
        // Never smaller than the minimum: a neighbour does not snap shut.
        size = std::max(least, std::min(size, most));
        // When the room is below the minimum, the clamp gives the minimum, and this caps it at the
        // start size. With least 30, most 20 and start 25 the size stays 25, so a drag never grows
        // the neighbour.
        if (most < least) size = std::min(startSize_, size);
        // Setting only on change avoids a relayout for moves that leave the size as it is.
        if (Across() ? size != neighbour_->Width() : size != neighbour_->Height()) {
            if (Across()) neighbour_->SetWidth(size);
            else neighbour_->SetHeight(size);
        }
        e->accept();
    }
    // Release ends the drag; later moves without a neighbour go to QFrame.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!neighbour_) return QFrame::mouseReleaseEvent(e);
        neighbour_ = nullptr;
        e->accept();
    }

private:
    // Splitters aligned left or right resize widths; the others resize heights.
    bool Across() const { return splitter_->Align() == alLeft || splitter_->Align() == alRight; }
    TControl* Neighbour() const { return splitter_->Sized(); }
    int MostSize() const { return splitter_->MostSize(); }
    TSplitter* splitter_;
    TControl* neighbour_ = nullptr;
    QPoint from_;
    int startSize_ = 0;
};
}   // namespace

TSplitter::TSplitter(TComponent* owner) : TControl(owner, new SplitterBar(this)) {}

namespace {
bool SplitsAcross(const TSplitter* s) { return s->Align() == alLeft || s->Align() == alRight; }
}   // namespace

// Walks the parent's controls in order and keeps the last visible one with the same alignment seen
// before this splitter. Returns null without a parent, for alNone or alClient, or when nothing
// precedes.
TControl* TSplitter::Sized() const {
    TWinControl* p = Parent();
    if (!p || Align() == alNone || Align() == alClient) return nullptr;
    TControl* before = nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this) return before;
        if (c->Visible() && c->Align() == Align()) before = c;
    }
    return nullptr;
}

// From the parent's content extent, subtracts the minimum and every visible control aligned on the
// same axis, including this splitter and the sized control, then adds back the sized control's own
// size. For example, width 800, minimum 30, controls 200+5+150 give 800-30-355+200 = 615. Gives 0
// without a parent, a neighbour or a client widget.
int TSplitter::MostSize() const {
    TWinControl* p = Parent();
    TControl* sized = Sized();
    if (!p || !sized || !p->ClientHandle()) return 0;
    const bool across = SplitsAcross(this);
    const QRect r = p->ClientHandle()->contentsRect();
    int room = (across ? r.width() : r.height()) - minSize_;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (!c->Visible()) continue;
        if (across && (c->Align() == alLeft || c->Align() == alRight)) room -= c->Width();
        if (!across && (c->Align() == alTop || c->Align() == alBottom)) room -= c->Height();
    }
    return room + (across ? sized->Width() : sized->Height());
}

// given_ holds the size this method set last and wanted_ the size asked for. The target shrinks
// the neighbour when the parent gets smaller and grows it back towards wanted_ when room returns.
// With wanted_ 300 the target is 250 when MostSize is 250, and 300 again when MostSize rises to
// 400.
void TSplitter::ParentRealigning() {
    TControl* sized = Sized();
    if (!sized || !sized->Handle()) return;
    const bool across = SplitsAcross(this);
    const int size = across ? sized->Width() : sized->Height();
    // A size the realigning did not set itself is a new wish.
    if (size != given_) wanted_ = size;
    const int target = std::min(wanted_, std::max(minSize_, MostSize()));
    if (target == size) return;
    given_ = target;
    // Straight on the widget: the parent is placing its controls already.
    QWidget* w = sized->Handle();
    if (across) w->resize(target, w->height());
    else w->resize(w->width(), target);
}

// clicked is emitted for user clicks, not for SetChecked, so changes made from code do not run
// Click.
TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton) {
    QObject::connect(static_cast<QRadioButton*>(Handle()), &QRadioButton::clicked, Hooks(),
                     [this] { TControl::Click(); });
}

// The caption is kept on the control as well as shown on the widget.
void TRadioButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QRadioButton*>(Handle())->setText(Platform::ToQ(caption));
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Handle())->isChecked(); }
void TRadioButton::SetChecked(bool v) { static_cast<QRadioButton*>(Handle())->setChecked(v); }
