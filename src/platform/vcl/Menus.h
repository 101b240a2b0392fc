// Menus: the main menu of a form, pop-up menus and their items.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QAction;
class QMenu;
class QMenuBar;

// What runs around every command a user gives through a menu or a tool bar:
// it is handed the command and runs it once, doing its own work before and
// after (the program gives the keyboard back once a command's boxes have
// closed).
using TCommandScope = std::function<void(const std::function<void()>& command)>;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // Off for items whose captions are data (file paths): "&" stays a plain character.
    bool AutoHotkeys() const { return autoHotkeys_; }
    void SetAutoHotkeys(bool v);
    // A caption wider than this many pixels (0: no limit) is shown shortened
    // in the middle; Caption() keeps the whole text.
    void SetMaxShownWidth(int pixels);
    std::string ShortCut() const { return shortCut_; }
    void SetShortCut(const std::string& keys);   // "Ctrl+N", "F3", "Alt+F4"
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool RadioItem() const { return radio_; }
    void SetRadioItem(bool v);
    int GroupIndex() const { return group_; }
    void SetGroupIndex(int g) { group_ = g; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    std::string Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }
    int ImageIndex() const { return imageIndex_; }
    // Shows the menu's picture at that index beside the caption (see TMenu::SetImages).
    void SetImageIndex(int i);

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    TMenuItem* Parent() const { return parent_; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    bool IsLine() const { return caption_ == "-"; }

    // Runs OnClick as a click of the user does; only an enabled item acts.
    void Click();
    TNotifyEvent OnClick;

    QAction* Action() const { return action_; }
    QMenu* SubMenu();   // created when the item gets children
    // The shortcuts of a main menu's items act from every window of the
    // program; an item under it and every item added later take this over.
    void SetApplicationWide();
    // The item's shortcut acts only while `applies` answers true (and always
    // without it); otherwise the key goes on to the control that has the
    // keyboard, as if the item had no shortcut. Items added under it later
    // take it over.
    // An item with such a condition shows disabled while its shortcut does
    // not act (its Enabled() stays what the program set).
    void SetShortCutWhen(std::function<bool()> applies);
    // Layer-internal: shows the item enabled or not as the condition now says.
    void ShowShortCutCondition();
    // Every click of the item, by the user or by its shortcut, runs inside
    // `scope`; items added under it later take it over.
    void SetCommandScope(TCommandScope scope);

private:
    void Sync();
    bool conditionShown_ = true;   // the condition held when last looked at
    std::function<bool()> shortCutWhen_;
    TCommandScope commandScope_;
    bool applicationWide_ = false;
    QAction* action_;
    QMenu* menu_ = nullptr;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    std::string caption_, shortCut_, hint_;
    bool autoHotkeys_ = true, checked_ = false, radio_ = false, enabled_ = true, visible_ = true;
    int group_ = 0, imageIndex_ = -1, maxShownWidth_ = 0;
};

class TImageList;

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    TMenuItem* Items() const { return items_; }
    // The pictures its items show by their image indexes.
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);

protected:
    TMenuItem* items_;

private:
    TImageList* images_ = nullptr;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;
    QMenuBar* MenuBar() const;
    // Adds a top-level menu.
    void Add(TMenuItem* item);

private:
    struct Bar;
    Bar* bar_;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    bool AutoHotkeys() const { return autoHotkeys_; }
    // Off: the captions of its entries are data, "&" stays a plain character.
    void SetAutoHotkeys(bool v) {
        autoHotkeys_ = v;
        items_->SetAutoHotkeys(v);
        for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->SetAutoHotkeys(v);
    }
    // Opens the menu at a screen position (OnPopup runs first).
    void Popup(int x, int y);
    // Runs OnPopup as opening the menu does.
    void DoPopup();
    TNotifyEvent OnPopup;
    QMenu* Menu() { return items_->SubMenu(); }

private:
    bool autoHotkeys_ = true;
};

namespace Platform {
// Layer-internal: the widget's context menu is *menu (read when it opens);
// the menu's OnPopup runs, then it opens where the user clicked. Its items'
// shortcuts act while the keyboard is in the widget (or a widget inside it),
// each as its item stands once OnPopup has run: a disabled item's key does
// nothing there. A key the main menu also holds is the context menu's
// item's there while that item is enabled.
void BindContextMenu(QWidget* widget, TPopupMenu* const* menu);
}   // namespace Platform
