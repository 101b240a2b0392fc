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

#include <map>
#include <memory>
#include <set>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {
// The items whose shortcuts act from every window of the program.
std::set<TMenuItem*>& ApplicationWideItems() {
    static std::set<TMenuItem*> items;
    return items;
}
// The items whose shortcuts act only where a condition holds.
std::set<TMenuItem*>& ConditionalItems() {
    static std::set<TMenuItem*> items;
    return items;
}
// Every item, by its action.
std::map<const QAction*, TMenuItem*>& ItemsByAction() {
    static std::map<const QAction*, TMenuItem*> items;
    return items;
}
// The controls' context menus, by the widget they belong to.
std::map<const QWidget*, TPopupMenu* const*>& ContextMenus() {
    static std::map<const QWidget*, TPopupMenu* const*> menus;
    return menus;
}

// The context menu of the control with the keyboard: that of the focus
// widget or of the nearest of its parents in its window that has one.
TPopupMenu* ContextMenuAtKeyboard() {
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        auto it = ContextMenus().find(w);
        if (it != ContextMenus().end() && *it->second) return *it->second;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The visible item at any depth under `item` whose shortcut is `keys`.
TMenuItem* ItemWithKeys(TMenuItem* item, const QKeySequence& keys) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (!c->Visible()) continue;
        if (!c->ShortCut().empty() && c->Action()->shortcut() == keys) return c;
        if (TMenuItem* below = ItemWithKeys(c, keys)) return below;
    }
    return nullptr;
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
            if (qApp) {
                qApp->installEventFilter(k);
                // Where the keyboard is decides whether a conditional item's
                // key acts, and so whether the item shows enabled.
                QObject::connect(qApp, &QApplication::focusChanged, k, [k] { k->ShowConditions(); });
                QObject::connect(qApp, &QGuiApplication::focusWindowChanged, k, [k] { k->ShowConditions(); });
            }
            return k;
        }();
        return *keys;
    }
    // Each conditional item shows enabled only while its key acts, as
    // decided once the change of focus is done (the active window is set
    // after the focus window is reported, and a focus change can come from a
    // window being destroyed, whose controls the condition must not read).
    void ShowConditions() {
        if (showQueued_) return;
        showQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            showQueued_ = false;
            for (TMenuItem* m : ConditionalItems()) m->ShowShortCutCondition();
        });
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
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Shortcut) return HandOverToContextMenu(obj);
        if (ev->type() == QEvent::KeyPress && contextKey_) {
            // The key of an item of the context menu, taken from the control
            // when it was offered as a shortcut: the item acts, unless it is
            // disabled (then the key does nothing, as the item shows).
            const int key = contextKey_;
            contextKey_ = 0;
            if (KeyOf(static_cast<QKeyEvent*>(ev)) != key) return false;
            if (contextItem_) contextMenuItem_->Click();
            return true;
        }
        if (ev->type() == QEvent::ShortcutOverride) {
            if (passing_) {
                ev->accept();
                return true;
            }
            auto* k = static_cast<QKeyEvent*>(ev);
            if (TMenuItem* m = ContextMenuItemFor(k)) {
                const bool acts = m->Enabled() && m->Visible();
                contextMenuItem_ = m;
                contextItem_ = acts ? m->Action() : nullptr;
                contextKey_ = KeyOf(k);
                ev->accept();
                return true;
            }
            last_ = std::make_unique<QKeyEvent>(QEvent::KeyPress, k->key(), k->modifiers(), k->nativeScanCode(),
                                                k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                k->isAutoRepeat(), static_cast<quint16>(k->count()));
        }
        return false;
    }

private:
    // A key of the control's context menu that no item of a main menu holds
    // (those reach the main menu's item first, see HandOverToContextMenu):
    // the menu's item, its states as the menu would show them now.
    static int KeyOf(const QKeyEvent* k) { return k->keyCombination().toCombined() & ~Qt::KeypadModifier; }
    static TMenuItem* ContextMenuItemFor(const QKeyEvent* k) {
        TPopupMenu* menu = ContextMenuAtKeyboard();
        if (!menu) return nullptr;
        const int key = KeyOf(k);
        TMenuItem* item = ItemWithKeys(menu->Items(), QKeySequence(key));
        if (!item || Platform::IsApplicationShortcut(key)) return nullptr;
        menu->DoPopup();
        return item;
    }
    // A key of a main menu's item pressed at a control whose context menu
    // holds an item with the same key: the context menu's item acts, as the
    // control's own menu comes before the window's; while that item is
    // disabled the main menu's item acts.
    static bool HandOverToContextMenu(QObject* obj) {
        auto* action = qobject_cast<QAction*>(obj);
        auto found = action ? ItemsByAction().find(action) : ItemsByAction().end();
        if (found == ItemsByAction().end() || !ApplicationWideItems().count(found->second)) return false;
        TPopupMenu* menu = ContextMenuAtKeyboard();
        TMenuItem* own = menu ? ItemWithKeys(menu->Items(), action->shortcut()) : nullptr;
        if (!own || own == found->second) return false;
        menu->DoPopup();
        if (!own->Enabled()) return false;
        own->Click();
        return true;
    }

    std::unique_ptr<QKeyEvent> last_;
    bool passing_ = false;
    bool showQueued_ = false;
    QPointer<QAction> contextItem_;   // the item whose key press comes next
    TMenuItem* contextMenuItem_ = nullptr;
    int contextKey_ = 0;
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
    ItemsByAction()[action_] = this;
    QObject::connect(action_, &QAction::triggered, [this] {
        // The item's own state decides the tick, not Qt's automatic toggle.
        action_->setChecked(checked_);
        Click();
    });
}

TMenuItem::~TMenuItem() {
    ApplicationWideItems().erase(this);
    ConditionalItems().erase(this);
    ItemsByAction().erase(action_);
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
    action_->setEnabled(enabled_ && (!shortCutWhen_ || shortCut_.empty() || conditionShown_));
    action_->setVisible(visible_);
}

void TMenuItem::ShowShortCutCondition() {
    conditionShown_ = !shortCutWhen_ || shortCutWhen_();
    const bool shown = enabled_ && (shortCut_.empty() || conditionShown_);
    if (action_->isEnabled() != shown) action_->setEnabled(shown);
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
    Sync();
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
    if (applies) ConditionalItems().insert(this);
    else ConditionalItems().erase(this);
    conditionShown_ = true;
    ShortcutKeys::Instance().ShowConditions();
    Sync();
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
    // The menu's shortcuts act while the keyboard is in the widget.
    ShortcutKeys::Instance();
    ContextMenus()[v] = menu;
    QObject::connect(v, &QObject::destroyed, [v] { ContextMenus().erase(v); });
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::disconnect(v, &QWidget::customContextMenuRequested, nullptr, nullptr);
    QObject::connect(v, &QWidget::customContextMenuRequested, [menu, v](const QPoint& at) {
        if (!*menu) return;
        (*menu)->DoPopup();
        const QPoint global = v->mapToGlobal(at);
        (*menu)->Popup(global.x(), global.y());
    });
}
