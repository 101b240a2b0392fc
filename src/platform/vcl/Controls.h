// Components and controls: ownership, names, placement, visibility, enabling,
// hints, alignment inside a parent, and the click event.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/System.h"

class QObject;
class QWidget;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, int X, int Y)>;
class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
    TComponent* FindComponent(const std::string& name) const;
    // Destroys the owned components, the newest first.
    void DestroyComponents();

private:
    void Remove(TComponent* c);
    TComponent* owner_;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
};

class TControl : public TComponent {
public:
    // Takes the widget over: it is deleted with the control.
    TControl(TComponent* owner, QWidget* widget);
    ~TControl() override;

    QWidget* Handle() const;
    // (Layer-internal.) The owner of what lets the control's widgets reach
    // the control: the layer's event filters on them and the context of the
    // connections to their signals. CutHooks deletes it, which removes each
    // filter and ends each connection; the destructor of every class that
    // adds one calls it first, so that nothing a widget does while it is
    // taken down reaches a control of which a part has already gone.
    QObject* Hooks();

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    virtual void SetEnabled(bool v);
    std::string Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    virtual std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption) { caption_ = caption; }

    TNotifyEvent OnClick;
    // Runs OnClick (guarded), as a user's click does.
    virtual void Click();

    // The mouse over the control (positions in the control's own pixels).
    TMouseMoveEvent OnMouseMove;
    // OnMouseMove also while no button is down (the status texts need that).
    void SetMouseTracking(bool on);
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);

protected:
    void SetHandle(QWidget* widget);
    void CutHooks();
    // Runs before the parent places its aligned children: a control that
    // sizes another one may take back size here so that all of them fit.
    virtual void ParentRealigning() {}
    std::string caption_;

private:
    friend class TWinControl;
    struct Impl;
    Impl* impl_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    std::string hint_;
    bool showHint_ = false;
    TAlign align_ = alNone;
    TCursor cursor_ = crDefault;
};

class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, QWidget* widget);
    ~TWinControl() override;

    // The widget that holds the child controls.
    virtual QWidget* ClientHandle() const;
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;
    // Places the aligned children (top, bottom, left, right, then client).
    void Realign();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

// A plain container: the class library's panel, group box and tab page base.
class TCustomPanel : public TWinControl {
public:
    explicit TCustomPanel(TComponent* owner);
};

// Creates a control of kind T, owned by owner and placed in parent with its
// name and bounds, as a form's constructor lays out its components.
template <class T>
T* CreateControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                 int height) {
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}
