#include "platform/vcl/Menus.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/QtBridge.h"

#include <memory>
#include <set>

namespace {
// The items whose shortcuts act from every window of the program.
std::set<TMenuItem*>& ApplicationWideItems() {
    static std::set<TMenuItem*> items;
    return items;
}
}   // namespace

namespace {
// The key of the shortcut being looked up: the window system asks the
// control with the keyboard first (ShortcutOverride), then the shortcut's
// action gets the shortcut event. An item whose shortcut does not apply
// there hands that key on to the control.
class ShortcutKeys : public QObject {
public:
    static ShortcutKeys& Instance() {
        static ShortcutKeys* keys = [] {
            auto* k = new ShortcutKeys;
            if (qApp) qApp->installEventFilter(k);
            return k;
        }();
        return *keys;
    }
    // The key goes to the control with the keyboard as a key press.
    void PassOn() {
        if (!last_) return;
        QWidget* to = QApplication::focusWidget();
        if (!to) return;
        QKeyEvent press(QEvent::KeyPress, last_->key(), last_->modifiers(), last_->nativeScanCode(),
                        last_->nativeVirtualKey(), last_->nativeModifiers(), last_->text(), last_->isAutoRepeat(),
                        static_cast<quint16>(last_->count()));
        last_.reset();
        // A key press sent by the program is first offered as a shortcut
        // again: while it passes on, the control takes it.
        passing_ = true;
        QCoreApplication::sendEvent(to, &press);
        passing_ = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::ShortcutOverride) {
            if (passing_) {
                ev->accept();
                return true;
            }
            auto* k = static_cast<QKeyEvent*>(ev);
            last_ = std::make_unique<QKeyEvent>(QEvent::KeyPress, k->key(), k->modifiers(), k->nativeScanCode(),
                                                k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                k->isAutoRepeat(), static_cast<quint16>(k->count()));
        }
        return false;
    }

private:
    std::unique_ptr<QKeyEvent> last_;
    bool passing_ = false;
};

// Stops an item's shortcut where it does not apply.
class ShortcutGate : public QObject {
public:
    ShortcutGate(std::function<bool()> applies, QObject* action) : QObject(action), applies_(std::move(applies)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::Shortcut || applies_()) return false;
        ShortcutKeys::Instance().PassOn();
        return true;
    }

private:
    std::function<bool()> applies_;
};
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

void TMenuItem::SetShortCutWhen(std::function<bool()> applies) {
    shortCutWhen_ = applies;
    ShortcutKeys::Instance();
    // The action takes its shortcut events through the gate (a later gate
    // replaces the earlier one).
    for (QObject* c : action_->children())
        if (auto* g = dynamic_cast<ShortcutGate*>(c)) delete g;
    if (applies) action_->installEventFilter(new ShortcutGate(applies, action_));
    for (TMenuItem* c : items_) c->SetShortCutWhen(applies);
}

void TMenuItem::SetCommandScope(TCommandScope scope) {
    commandScope_ = scope;
    for (TMenuItem* c : items_) c->SetCommandScope(scope);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_) item->parent_->Remove(item);
    item->parent_ = this;
    if (shortCutWhen_) item->SetShortCutWhen(shortCutWhen_);
    if (commandScope_) item->SetCommandScope(commandScope_);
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
    if (!enabled_ || !OnClick) return;
    const auto command = [this] { Platform::Guard([&] { OnClick(this); }); };
    if (commandScope_) Platform::Guard([&] { commandScope_(command); });
    else command();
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
