#include "platform/vcl/ComCtrls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QIcon>
#include <QToolButton>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"

namespace {
constexpr int kSeparatorWidth = 8;

QHBoxLayout* RowLayout(QWidget* w) {
    auto* l = qobject_cast<QHBoxLayout*>(w->layout());
    if (!l) {
        l = new QHBoxLayout(w);
        l->setContentsMargins(2, 1, 2, 1);
        l->setSpacing(0);   // the buttons stand side by side, as on every tool bar
        l->addStretch(1);
    }
    return l;
}
}   // namespace

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, nullptr) {
    RowLayout(Handle());
    SetHeight(29);
}

int TToolBar::ContentWidth() const {
    QWidget* w = Handle();
    return w && w->layout() ? w->layout()->sizeHint().width() : Width();
}

void TToolBar::SetImages(TImageList* images) {
    images_ = images;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) b->ShowPicture();
}

void TToolBar::SetCommandScope(TCommandScope scope) {
    commandScope_ = std::move(scope);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && b->DropdownMenu())
            b->DropdownMenu()->Items()->SetCommandScope(commandScope_);
}

int TToolBar::ButtonCount() const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
    return n;
}

namespace {
// The first of the blank-separated icon names that the desktop's theme has
// (a null icon when it has none).
QIcon ThemeIcon(const std::string& names) {
    for (const QString& name : Platform::ToQ(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) return icon;
    }
    return QIcon();
}

void ShowNamedPicture(QToolButton* b, const std::string& names, const std::string& downNames,
                      const std::string& caption) {
    if (names.empty()) return;
    QIcon icon = ThemeIcon(names);
    if (icon.isNull()) return;
    if (!downNames.empty()) {
        // Each state its own picture: the button's picture is its state.
        const QIcon down = ThemeIcon(downNames);
        QIcon both;
        for (QSize size : {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)}) {
            both.addPixmap(icon.pixmap(size), QIcon::Normal, QIcon::Off);
            both.addPixmap(down.pixmap(size), QIcon::Normal, QIcon::On);
            both.addPixmap(icon.pixmap(size, QIcon::Disabled), QIcon::Disabled, QIcon::Off);
            both.addPixmap(down.pixmap(size, QIcon::Disabled), QIcon::Disabled, QIcon::On);
        }
        icon = both;
    }
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (b->toolTip().isEmpty()) b->setToolTip(Platform::ToQ(caption));
}
}   // namespace

TToolButton::TToolButton(TComponent* owner) : TControl(owner, new QToolButton) {
    auto* b = static_cast<QToolButton*>(Handle());
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QObject::connect(b, &QToolButton::clicked, Hooks(), [this] {
        static_cast<QToolButton*>(Handle())->setChecked(down_);
        Click();
    });
}

void TToolButton::SetParent(TWinControl* parent) {
    TControl::SetParent(parent);
    if (parent && dynamic_cast<TToolBar*>(parent)) {
        QHBoxLayout* l = RowLayout(parent->ClientHandle());
        l->insertWidget(l->count() - 1, Handle());
    }
    ShowPicture();
}

void TToolButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QToolButton*>(Handle())->setText(Platform::ToQ(caption));
    ShowPicture();
}

void TToolButton::SetPicture(const std::string& names, const std::string& downNames) {
    picture_ = names;
    downPicture_ = downNames;
    ShowPicture();
}

void TToolButton::SetImageIndex(int i) {
    imageIndex_ = i;
    ShowPicture();
}

void TToolButton::ShowPicture() {
    auto* b = static_cast<QToolButton*>(Handle());
    auto* bar = dynamic_cast<TToolBar*>(Parent());
    TImageList* images = bar ? bar->Images() : nullptr;
    if (images && images->HasPicture(imageIndex_)) {
        // The image list's picture: the button's picture follows its index.
        b->setIcon(images->Picture(imageIndex_));
        b->setIconSize(images->PictureSize(imageIndex_));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (b->toolTip().isEmpty()) b->setToolTip(Platform::ToQ(Caption()));
        listPicture_ = true;
        return;
    }
    if (listPicture_) {
        // The list has no picture for the new index: back to the named one.
        listPicture_ = false;
        b->setIcon(QIcon());
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    ShowNamedPicture(b, picture_, downPicture_, Caption());
}

void TToolButton::SetStyle(TToolButtonStyle s) {
    style_ = s;
    auto* b = static_cast<QToolButton*>(Handle());
    b->setCheckable(s == tbsCheck);
    if (s == tbsSeparator || s == tbsDivider) {
        b->setEnabled(false);
        b->setText("|");
        // A separator is a narrow gap, not a button: a full bar keeps its
        // room for the buttons, which a narrow window would squeeze.
        b->setFixedWidth(kSeparatorWidth);
    }
    if (s == tbsDropDown) b->setPopupMode(QToolButton::MenuButtonPopup);
}

void TToolButton::SetDown(bool d) {
    down_ = d;
    if (d && grouped_ && Parent()) {
        // Raise the other grouped buttons of the same run of check buttons.
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* o = dynamic_cast<TToolButton*>(Parent()->Controls(i));
            if (o && o != this && o->grouped_ && o->style_ == tbsCheck && o->down_) {
                o->down_ = false;
                static_cast<QToolButton*>(o->Handle())->setChecked(false);
            }
        }
    }
    static_cast<QToolButton*>(Handle())->setChecked(d);
}

void TToolButton::SetDropdownMenu(TPopupMenu* m) {
    dropdown_ = m;
    // An entry of the list is a command of the bar as the button is.
    if (auto* bar = dynamic_cast<TToolBar*>(Parent()); m && bar && bar->CommandScope())
        m->Items()->SetCommandScope(bar->CommandScope());
    static_cast<QToolButton*>(Handle())->setMenu(m ? m->Menu() : nullptr);
}

void TToolButton::SetPopupMenu(TPopupMenu* m) {
    popup_ = m;
    Platform::BindContextMenu(Handle(), &popup_);
}

void TToolButton::Click() {
    if (style_ == tbsCheck) {
        if (grouped_) {
            if (!down_) SetDown(true);
            else if (allowAllUp_) SetDown(false);
        } else {
            SetDown(!down_);
        }
    }
    if (!OnClick) return;
    const auto command = [this] { Platform::Guard([&] { OnClick(this); }); };
    auto* bar = dynamic_cast<TToolBar*>(Parent());
    if (bar && bar->CommandScope()) Platform::Guard([&] { bar->CommandScope()(command); });
    else command();
}

// ---- pages -------------------------------------------------------------------

namespace {
// A page control that shows no tabs is switched by the program's own buttons
// only: the keys that step through the pages of a tab row (Ctrl+Tab,
// Ctrl+Shift+Tab, Ctrl+PageUp, Ctrl+PageDown) would change the page behind
// those buttons and show pages that are never meant to be seen. The keys go
// on to the page control around it, whose tab row they step through.
class PageKeysWithoutTabs : public QObject {
public:
    explicit PageKeysWithoutTabs(QTabWidget* tw) : QObject(tw), tw_(tw) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress || tw_->tabBar()->isVisibleTo(tw_)) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        if (!(k->modifiers() & Qt::ControlModifier)) return false;
        switch (k->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                ev->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    QTabWidget* tw_;
};
}   // namespace

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QTabWidget) {
    auto* tw = static_cast<QTabWidget*>(Handle());
    tw->installEventFilter(new PageKeysWithoutTabs(tw));
    QObject::connect(tw, &QTabWidget::currentChanged, Hooks(), [this](int) {
        if (!settingPage_ && OnChange) Platform::Guard([&] { OnChange(this); });
        if (reshaping_) return;
        if (TTabSheet* shown = ActivePage(); shown && shown->OnShow) Platform::Guard([&] { shown->OnShow(shown); });
    });
}

QWidget* TPageControl::ClientHandle() const { return Handle(); }

void TPageControl::AddPage(TTabSheet* page) {
    pages_.push_back(page);
    UpdatePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
    auto* tw = static_cast<QTabWidget*>(Handle());
    int idx = tw ? tw->indexOf(page->Handle()) : -1;
    // Taking a page out (a form being destroyed) is no change by the user:
    // OnChange would run with the form's other controls already gone.
    settingPage_ = reshaping_ = true;
    if (idx >= 0) tw->removeTab(idx);
    settingPage_ = reshaping_ = false;
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
}

void TPageControl::UpdatePage(TTabSheet* page) {
    // Every page stands in the tab widget in page order; a page whose tab is
    // not visible keeps its place (code can still bring it to the front), and
    // a control whose tabs are all hidden shows no tab row at all.
    auto* tw = static_cast<QTabWidget*>(Handle());
    settingPage_ = reshaping_ = true;
    QWidget* current = tw->currentWidget();
    int idx = tw->indexOf(page->Handle());
    if (idx < 0) {
        int pos = 0;
        for (TTabSheet* p : pages_) {
            if (p == page) break;
            if (tw->indexOf(p->Handle()) >= 0) ++pos;
        }
        idx = tw->insertTab(pos, page->Handle(), Platform::ToQ(page->Caption()));
    } else {
        tw->setTabText(idx, Platform::ToQ(page->Caption()));
    }
    tw->setTabVisible(idx, page->TabVisible());
    bool anyTab = false;
    for (TTabSheet* p : pages_) anyTab = anyTab || p->TabVisible();
    tw->tabBar()->setVisible(anyTab);
    if (current && tw->indexOf(current) >= 0) tw->setCurrentWidget(current);
    settingPage_ = reshaping_ = false;
}

TTabSheet* TPageControl::ActivePage() const {
    auto* tw = static_cast<QTabWidget*>(Handle());
    for (TTabSheet* p : pages_)
        if (p->Handle() == tw->currentWidget()) return p;
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    auto* tw = static_cast<QTabWidget*>(Handle());
    if (page && tw->indexOf(page->Handle()) >= 0) {
        settingPage_ = true;
        tw->setCurrentWidget(page->Handle());
        settingPage_ = false;
    }
}

int TPageControl::ActivePageIndex() const {
    TTabSheet* p = ActivePage();
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == p) return static_cast<int>(i);
    return -1;
}

void TPageControl::SetActivePageIndex(int i) {
    if (i >= 0 && i < PageCount()) SetActivePage(pages_[static_cast<size_t>(i)]);
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, nullptr) {}

TTabSheet::~TTabSheet() {
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = pc;
    if (pc) pc->AddPage(this);
}

void TTabSheet::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    if (pageControl_) pageControl_->UpdatePage(this);
}

void TTabSheet::SetTabVisible(bool v) {
    tabVisible_ = v;
    if (pageControl_) pageControl_->UpdatePage(this);
}

// ---- status bar ----------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner, new QLabel) {
    SetHeight(19);
    SetAlign(alBottom);
}

void TStatusBar::SetPanelCount(int n) {
    panels_.resize(static_cast<size_t>(n));
    Sync();
}
void TStatusBar::SetPanelText(int i, const std::string& text) {
    if (i >= 0 && i < PanelCount()) panels_[static_cast<size_t>(i)] = text;
    Sync();
}
void TStatusBar::SetSimpleText(const std::string& t) {
    simpleText_ = t;
    Sync();
}

void TStatusBar::Sync() {
    std::string t;
    if (panels_.empty()) t = simpleText_;
    for (size_t i = 0; i < panels_.size(); ++i) t += (i ? "   |   " : " ") + panels_[i];
    static_cast<QLabel*>(Handle())->setText(Platform::ToQ(t));
}
