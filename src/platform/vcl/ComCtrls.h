// Tool bars, tool buttons, page controls with their tab pages, status bars.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

class TImageList;
class TPopupMenu;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* owner);
    int ButtonCount() const;
    // The width its buttons take (text buttons are wider than icon buttons).
    int ContentWidth() const;
    // The pictures its buttons show by their image indexes.
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    // Every click of one of its buttons runs inside `scope`, and so does
    // every entry chosen from a button's drop-down list.
    void SetCommandScope(TCommandScope scope);
    const TCommandScope& CommandScope() const { return commandScope_; }

private:
    TImageList* images_ = nullptr;
    TCommandScope commandScope_;
};

class TToolButton : public TControl {
public:
    explicit TToolButton(TComponent* owner);
    void SetParent(TWinControl* parent) override;
    void SetCaption(const std::string& caption) override;
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle s);
    // Grouped check buttons: pressing one raises the others of its run.
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool g) { grouped_ = g; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    bool Down() const { return down_; }
    void SetDown(bool d);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int i);
    // The picture by names of the desktop's icon theme, separated by blanks
    // (the first one the theme has is shown), and for a button whose picture
    // shows its state a second one for the down state. The tool bar's image
    // list comes first when it has a picture at the button's image index; a
    // button with neither shows its caption.
    void SetPicture(const std::string& names, const std::string& downNames = "");
    TPopupMenu* DropdownMenu() const { return dropdown_; }
    void SetDropdownMenu(TPopupMenu* m);
    // The right-click menu.
    TPopupMenu* PopupMenu() const { return popup_; }
    void SetPopupMenu(TPopupMenu* m);
    // A click: a check button changes its down state first, then OnClick runs
    // (whatever the enabled state, as a forwarded click does).
    void Click() override;
    // Layer-internal: shows the tool bar's picture at the image index, else the named one.
    void ShowPicture();

private:
    TToolButtonStyle style_ = tbsButton;
    bool grouped_ = false, allowAllUp_ = false, down_ = false;
    bool listPicture_ = false;   // showing a picture of the tool bar's image list
    int imageIndex_ = -1;
    std::string picture_, downPicture_;
    TPopupMenu* dropdown_ = nullptr;
    TPopupMenu* popup_ = nullptr;
};

class TTabSheet;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    QWidget* ClientHandle() const override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i);
    TNotifyEvent OnChange;
    // Layer-internal.
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdatePage(TTabSheet* page);

private:
    std::vector<TTabSheet*> pages_;
    bool settingPage_ = false;
    bool reshaping_ = false;   // pages taken in or out: no page is shown by that
};

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    void SetPageControl(TPageControl* pc);
    TPageControl* PageControl() const { return pageControl_; }
    void SetCaption(const std::string& caption) override;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool v);
    // The page has come to the front of its page control, by the user (a tab
    // clicked, a key) or by the program.
    TNotifyEvent OnShow;

private:
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* owner);
    void SetPanelCount(int n);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    std::string PanelText(int i) const { return panels_.at(static_cast<size_t>(i)); }
    void SetPanelText(int i, const std::string& text);
    std::string SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& t);

private:
    void Sync();
    std::vector<std::string> panels_;
    std::string simpleText_;
};
