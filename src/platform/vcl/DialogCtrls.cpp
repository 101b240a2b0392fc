/*
 * Implements dialog pieces and control details over Qt: color and font pickers reached through
 * Platform::RunModal with text requests and answers, the resolution of system colors, and parts of
 * labels, combo boxes, list boxes, edits, group boxes and pick buttons. TDCColorEdit and
 * TFontDialog encode their current value as request text, register the picker kinds on first use,
 * and parse the answer text back into their fields. Widget signals are connected with Hooks() as
 * their context, so CutHooks ends them, and each handler they reach runs under Platform::Guard.
 */
#include "platform/vcl/DialogCtrls.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// System colors are resolved to the palette before the conversion.
QColor ToQColor(TColor c) { return Platform::ToQColor(ResolveColor(c)); }

// Packs red into the low byte: red 255, green 128, blue 0 gives 0x0080FF, that is 33023.
TColor FromQColor(const QColor& q) { return q.red() | (q.green() << 8) | (q.blue() << 16); }

// The font the font dialog starts on, for a name, size and style. A family
// that is not installed is shown as the fixed-pitch font that stands in for
// it; the style is chosen by its weight and slant, since the dialog would
// otherwise take the family's first style (often an oblique one), so that a
// user who changes only the size would get italic.
QFont FontDialogStart(const QString& name, int size, bool bold, bool italic) {
    QFont probe(name);
    probe.setPointSize(size);
    // An exact installed family is kept; otherwise Qt's match for the probe font is used.
    QString family = QFontDatabase::families().contains(name) ? name : QFontInfo(probe).family();
    if (!QFontDatabase::isFixedPitch(family))
        family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    QFont start(family);
    start.setPointSize(size);
    start.setBold(bold);
    start.setItalic(italic);
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont f = QFontDatabase::font(family, style, size);
        // The first style whose weight and slant match is taken; if none matches, no style name is
        // set and only the bold and italic flags apply.
        if ((f.weight() >= QFont::DemiBold) == bold && (f.style() != QFont::StyleNormal) == italic) {
            start.setStyleName(style);
            break;
        }
    }
    return start;
}

void RegisterDialogs() {
    // A static flag, so every Execute may call this and the kinds are registered once per process.
    static bool done = false;
    if (done) return;
    done = true;
    Platform::RegisterModalKind("ColorDialog", [](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        // The request text holds the color as a decimal number, and empty text means 0.
        const TColor start = static_cast<TColor>(std::stol(req.text.empty() ? "0" : req.text));
        const QColor c = QColorDialog::getColor(ToQColor(start), nullptr, Platform::ToQ(req.caption));
        // An invalid color from the dialog means it was cancelled.
        a.result = c.isValid() ? mrOk : mrCancel;
        if (c.isValid()) a.text = std::to_string(FromQColor(c));
        return a;
    });
    Platform::RegisterModalKind("FontDialog", [](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        // "name|size|style", the style holding "B" and "I" as they apply.
        const size_t bar = req.text.find('|');
        // For "Courier|12|BI" the bars are at 7 and 10, giving name "Courier", size 12 and style
        // "BI"; "Courier" alone gives size 10 and no style, and a size that does not parse becomes
        // 1.
        const size_t bar2 = bar == std::string::npos ? bar : req.text.find('|', bar + 1);
        const QString name = Platform::ToQ(req.text.substr(0, bar));
        const int size = bar == std::string::npos ? 10 : std::max(1, std::atoi(req.text.c_str() + bar + 1));
        const std::string style = bar2 == std::string::npos ? "" : req.text.substr(bar2 + 1);
        const QFont start =
            FontDialogStart(name, size, style.find('B') != std::string::npos, style.find('I') != std::string::npos);
        bool ok = false;
        // Fixed-pitch, scalable fonts only.
        const QFont f = QFontDialog::getFont(&ok, start, nullptr, Platform::ToQ(req.caption),
                                             QFontDialog::MonospacedFonts | QFontDialog::ScalableFonts);
        a.result = ok ? mrOk : mrCancel;
        if (ok) {
            // The stand-in kept: the font keeps the name it was asked by.
            const QString family = f.family() == start.family() ? name : f.family();
            a.text = Platform::FromQ(family) + "|" + std::to_string(f.pointSize()) + "|" + (f.bold() ? "B" : "") +
                     (f.italic() ? "I" : "");
        }
        return a;
    });
}

}   // namespace

TColor ResolveColor(TColor c) {
    // A value whose top byte is 0x80 names a palette entry by its low byte; any other value is an
    // RGB color with its top byte cleared, for example 0x8000000F resolves to the palette's button
    // color.
    if ((static_cast<std::uint32_t>(c) & 0xFF000000u) != 0x80000000u) return c & 0x00FFFFFF;
    const QPalette pal = QApplication::palette();
    QColor q;
    switch (c & 0xFF) {
        case 5:
            q = pal.color(QPalette::Base);
            break;   // clWindow
        case 8:
            q = pal.color(QPalette::Text);
            break;   // clWindowText
        case 13:
            q = pal.color(QPalette::Highlight);
            break;   // clHighlight
        case 14:
            q = pal.color(QPalette::HighlightedText);
            break;   // clHighlightText
        case 15:
            q = pal.color(QPalette::Button);
            break;   // clBtnFace
        case 18:
            q = pal.color(QPalette::ButtonText);
            break;   // clBtnText
        default:
            // Any index not listed gives the window color.
            q = pal.color(QPalette::Window);
            break;
    }
    return FromQColor(q);
}

// ---- TLabel: font name and style ----

std::string TLabel::FontName() const { return Platform::FromQ(Handle()->font().family()); }

void TLabel::SetFontName(const std::string& name) {
    // Only the family changes; size and style are kept.
    QFont f = Handle()->font();
    f.setFamily(Platform::ToQ(name));
    Handle()->setFont(f);
}

bool TLabel::FontBold() const { return Handle()->font().bold(); }
bool TLabel::FontItalic() const { return Handle()->font().italic(); }

void TLabel::SetFontStyle(bool bold, bool italic, bool underline) {
    QFont f = Handle()->font();
    f.setBold(bold);
    f.setItalic(italic);
    Handle()->setFont(f);
    // Underline goes through SetFontUnderline, after bold and italic are set.
    SetFontUnderline(underline);
}

// ---- TComboBox: drop-down lists ----

void TComboBox::SetDropDownList(bool v) {
    auto* c = static_cast<QComboBox*>(Handle());
    // A drop-down list is a non-editable combo box; the user's choice of an entry then runs
    // OnChange.
    c->setEditable(!v);
    if (v) {
        QObject::connect(c, &QComboBox::activated, Hooks(), [this] {
            if (OnChange) Platform::Guard([&] { OnChange(this); });
        });
    }
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Handle())->currentIndex(); }

void TComboBox::SetItemIndex(int i) {
    auto* c = static_cast<QComboBox*>(Handle());
    // An index out of range clears the selection.
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
}

void TComboBox::SetItem(int i, const std::string& text) {
    static_cast<QComboBox*>(Handle())->setItemText(i, Platform::ToQ(text));
}

void TComboBox::DeleteItem(int i) { static_cast<QComboBox*>(Handle())->removeItem(i); }

// A programmatic choice that also runs OnChange, as a user's choice does.
void TComboBox::Choose(int i) {
    SetItemIndex(i);
    if (OnChange) Platform::Guard([&] { OnChange(this); });
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) { Handle()->setMouseTracking(true); }

void TGroupBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QGroupBox*>(Handle())->setTitle(Platform::ToQ(caption));
}

// ---- TListBox ----

TListBox::TListBox(TComponent* owner) : TWinControl(owner, new QListWidget) {
    auto* l = static_cast<QListWidget*>(Handle());
    // A click on an item runs OnClick, guarded by TControl::Click.
    QObject::connect(l, &QListWidget::itemClicked, Hooks(), [this] { TControl::Click(); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, Hooks(), [this] {
        if (OnDblClick) Platform::Guard([&] { OnDblClick(this); });
    });
}

int TListBox::TopIndex() const {
    auto* l = static_cast<QListWidget*>(Handle());
    // The row under viewport point (2,2) is taken; when no item is there the last index set by
    // SetTopIndex is returned, or -1 for an empty list.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : (l->count() > 0 ? topIndex_ : -1);
}

void TListBox::SetTopIndex(int i) {
    auto* l = static_cast<QListWidget*>(Handle());
    // An index out of range is ignored and the stored top index stays as it was.
    if (i < 0 || i >= l->count()) return;
    topIndex_ = i;
    l->scrollToItem(l->item(i), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemCount() const { return static_cast<QListWidget*>(Handle())->count(); }

std::string TListBox::Items(int i) const {
    QListWidgetItem* it = static_cast<QListWidget*>(Handle())->item(i);
    // A row with no item gives an empty string.
    return it ? Platform::FromQ(it->text()) : std::string();
}

void TListBox::AddItem(const std::string& text) { static_cast<QListWidget*>(Handle())->addItem(Platform::ToQ(text)); }
void TListBox::ClearItems() { static_cast<QListWidget*>(Handle())->clear(); }
int TListBox::ItemIndex() const { return static_cast<QListWidget*>(Handle())->currentRow(); }

void TListBox::SetItemIndex(int i) {
    auto* l = static_cast<QListWidget*>(Handle());
    l->setCurrentRow(i >= 0 && i < l->count() ? i : -1);
}

void TListBox::Choose(int i) {
    SetItemIndex(i);
    // Select the row, then click as the user would.
    Click();
}

// ---- TDCFileNameEdit ----

TDCFileNameEdit::TDCFileNameEdit(TComponent* owner) : TEdit(owner) {
    auto* e = static_cast<QLineEdit*>(Handle());
    // A trailing folder icon in the edit opens the file picker.
    QAction* browse = e->addAction(e->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    QObject::connect(browse, &QAction::triggered, Hooks(), [this] { Platform::Guard([&] { Execute(); }); });
}

bool TDCFileNameEdit::Execute() {
    // The picker starts on the filter and the current text; on cancel the text is left unchanged
    // and false is returned.
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(filter_);
    dialog.SetFileName(Text());
    if (!dialog.Execute()) return false;
    SetText(dialog.FileName());
    return true;
}

// ---- TDCColorEdit ----

TDCColorEdit::TDCColorEdit(TComponent* owner) : TWinControl(owner, new QPushButton) {
    auto* b = static_cast<QPushButton*>(Handle());
    QObject::connect(b, &QPushButton::clicked, Hooks(), [this] { Platform::Guard([&] { Execute(); }); });
    Paint();
}

void TDCColorEdit::SetSelectedColor(TColor c) {
    // An equal color returns early: no repaint and no OnChange.
    if (c == color_) return;
    color_ = c;
    Paint();
    if (OnChange) Platform::Guard([&] { OnChange(this); });
}

bool TDCColorEdit::Execute() {
    RegisterDialogs();
    Platform::ModalRequest req;
    req.kind = "ColorDialog";
    req.caption = "Color";
    req.text = std::to_string(color_);
    const Platform::ModalAnswer a = Platform::RunModal(req);
    // A cancel or an empty answer gives false and leaves the color unchanged.
    if (a.result != mrOk || a.text.empty()) return false;
    // Answer text that is not a number leaves the color unchanged and gives false.
    try {
        SetSelectedColor(static_cast<TColor>(std::stol(a.text)));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TDCColorEdit::Paint() {
    auto* b = static_cast<QPushButton*>(Handle());
    const QColor q = ToQColor(color_);
    // The button's background shows the resolved color by its #rrggbb name.
    b->setStyleSheet(QString("background-color: %1;").arg(q.name()));
}

// ---- TFontDialog ----

bool TFontDialog::Execute() {
    RegisterDialogs();
    Platform::ModalRequest req;
    req.kind = "FontDialog";
    req.caption = "Font";
    // For Courier 12 bold the request is "Courier|12|B".
    req.text = name_ + "|" + std::to_string(size_) + "|" + (bold_ ? "B" : "") + (italic_ ? "I" : "");
    const Platform::ModalAnswer a = Platform::RunModal(req);
    if (a.result != mrOk || a.text.empty()) return false;
    const size_t p1 = a.text.find('|');
    // The name is the text up to the first bar, or all of it when there is no bar; size and style
    // are read only if a bar is present.
    name_ = a.text.substr(0, p1);
    if (p1 != std::string::npos) {
        const size_t p2 = a.text.find('|', p1 + 1);
        const int size =
            std::atoi(a.text.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1).c_str());
        // A size that is zero or does not parse keeps the previous size, and the result is
        // clamped: 72 with a maximum of 48 becomes 48.
        size_ = std::clamp(size > 0 ? size : size_, minSize_, maxSize_);
        const std::string style = p2 == std::string::npos ? "" : a.text.substr(p2 + 1);
        bold_ = style.find('B') != std::string::npos;
        italic_ = style.find('I') != std::string::npos;
    }
    return true;
}

// ---- TEdit: length limit and read-only state ----

void TEdit::SetMaxLength(int n) { static_cast<QLineEdit*>(Handle())->setMaxLength(n > 0 ? n : 32767); }
bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Handle())->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { static_cast<QLineEdit*>(Handle())->setReadOnly(v); }
// Password mode masks the typed characters; turning it off shows the text as typed.
void TEdit::SetPasswordMode(bool v) {
    static_cast<QLineEdit*>(Handle())->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
}
