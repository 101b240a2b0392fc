#include "platform/vcl/Menus.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/QtBridge.h"

#include <set>

namespace {
// The items whose shortcuts act from every window of the program.
std::set<TMenuItem*>& ApplicationWideItems() {
    static std::set<TMenuItem*> items;
    return items;
}
}   // namespace

bool Platform::IsApplicationShortcut(int keyWithModifiers) {
    for (TMenuItem* m : ApplicationWideItems()) {
        const QKeySequence k = m->Action()->shortcut();
        if (k.count() == 1 && k[0].toCombined() == keyWithModifiers) return true;
    }
    return false;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(new QAction(nullptr)) {
    QObject::connect(action_, &QAction::triggered, [this] {
        // The item's own state decides the tick, not Qt's automatic toggle.
        action_->setChecked(checked_);
        Click();
    });
}

TMenuItem::~TMenuItem() {
    ApplicationWideItems().erase(this);
    if (parent_) {
        auto& v = parent_->items_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    for (TMenuItem* c : items_) c->parent_ = nullptr;
    delete menu_;
    delete action_;
}

void TMenuItem::Sync() {
    QString text = Platform::ToQ(caption_);
    // A caption too wide for its menu shows its beginning and its end.
    if (maxShownWidth_ > 0)
        text = QFontMetrics(QApplication::font("QMenu")).elidedText(text, Qt::ElideMiddle, maxShownWidth_);
    if (!autoHotkeys_) text.replace(QLatin1Char('&'), QLatin1String("&&"));
    action_->setSeparator(caption_ == "-");
    // A separator line shows no text of its own.
    action_->setText(caption_ == "-" ? QString() : text);
    action_->setCheckable(checked_ || radio_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    Sync();
}
void TMenuItem::SetMaxShownWidth(int pixels) {
    maxShownWidth_ = pixels;
    Sync();
}
void TMenuItem::SetAutoHotkeys(bool v) {
    autoHotkeys_ = v;
    Sync();
}

void TMenuItem::SetShortCut(const std::string& keys) {
    shortCut_ = keys;
    action_->setShortcut(QKeySequence(Platform::ToQ(keys)));
}

void TMenuItem::SetChecked(bool v) {
    checked_ = v;
    // A ticked radio item clears the tick of the others of its group.
    if (v && radio_ && parent_) {
        for (TMenuItem* o : parent_->items_)
            if (o != this && o->radio_ && o->group_ == group_ && o->checked_) {
                o->checked_ = false;
                o->Sync();
            }
    }
    Sync();
}

void TMenuItem::SetRadioItem(bool v) {
    radio_ = v;
    Sync();
}
void TMenuItem::SetEnabled(bool v) {
    enabled_ = v;
    Sync();
}
void TMenuItem::SetVisible(bool v) {
    visible_ = v;
    Sync();
}

QMenu* TMenuItem::SubMenu() {
    if (!menu_) {
        menu_ = new QMenu;
        action_->setMenu(menu_);
    }
    return menu_;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::SetApplicationWide() {
    applicationWide_ = true;
    action_->setShortcutContext(Qt::ApplicationShortcut);
    ApplicationWideItems().insert(this);
    for (TMenuItem* c : items_) c->SetApplicationWide();
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_) item->parent_->Remove(item);
    item->parent_ = this;
    // Entries of a menu whose captions are data take that setting over.
    if (!autoHotkeys_) item->SetAutoHotkeys(false);
    if (applicationWide_) item->SetApplicationWide();
    index = std::clamp(index, 0, Count());
    QMenu* m = SubMenu();
    QAction* before = index < Count() ? items_[static_cast<size_t>(index)]->action_ : nullptr;
    m->insertAction(before, item->action_);
    items_.insert(items_.begin() + index, item);
    // Its picture now comes from this menu's image list.
    if (item->imageIndex_ >= 0) item->SetImageIndex(item->imageIndex_);
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    if (menu_) menu_->removeAction(item->action_);
    item->parent_ = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Click() {
    if (!enabled_) return;
    if (OnClick) Platform::Guard([&] { OnClick(this); });
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

void TMenu::SetImages(TImageList* images) {
    images_ = images;
    std::function<void(TMenuItem*)> each = [&](TMenuItem* item) {
        for (int i = 0; i < item->Count(); ++i) {
            item->Items(i)->SetImageIndex(item->Items(i)->ImageIndex());
            each(item->Items(i));
        }
    };
    each(items_);
}

void TMenuItem::SetImageIndex(int i) {
    imageIndex_ = i;
    // The menu's image list is found through the item tree's root, which its menu owns.
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    auto* menu = dynamic_cast<TMenu*>(root->Owner());
    TImageList* images = menu ? menu->Images() : nullptr;
    action_->setIcon(images && images->HasPicture(i) ? images->Picture(i) : QIcon());
}

struct TMainMenu::Bar {
    QPointer<QMenuBar> bar;
};

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner), bar_(new Bar{new QMenuBar}) {}

TMainMenu::~TMainMenu() {
    // The form's window owns the bar once placed; a bar never placed is ours.
    if (bar_->bar && !bar_->bar->parent()) delete bar_->bar.data();
    delete bar_;
}

QMenuBar* TMainMenu::MenuBar() const { return bar_->bar.data(); }

void TMainMenu::Add(TMenuItem* item) {
    item->SetApplicationWide();
    items_->Add(item);
    if (bar_->bar) bar_->bar->addAction(item->Action());
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
    QObject::connect(items_->SubMenu(), &QMenu::aboutToShow, [this] { DoPopup(); });
}

void TPopupMenu::DoPopup() {
    if (OnPopup) Platform::Guard([&] { OnPopup(this); });
}

void TPopupMenu::Popup(int x, int y) { items_->SubMenu()->popup(QPoint(x, y)); }

void Platform::BindContextMenu(QWidget* v, TPopupMenu* const* menu) {
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::disconnect(v, &QWidget::customContextMenuRequested, nullptr, nullptr);
    QObject::connect(v, &QWidget::customContextMenuRequested, [menu, v](const QPoint& at) {
        if (!*menu) return;
        (*menu)->DoPopup();
        const QPoint global = v->mapToGlobal(at);
        (*menu)->Popup(global.x(), global.y());
    });
}
