/*
 * Implements component ownership and the control layer over Qt widgets. A component enters its
 * owner's list when it is built and, when it is destroyed, deletes the components it owns, newest
 * first. A control wraps one widget, deletes it with itself, and passes the widget's resize, focus
 * and mouse events to its On… handlers through an event filter, each handler run under
 * Platform::Guard. A TWinControl keeps the child list that SetParent maintains and places the
 * aligned children in Realign, which SetParent, SetBounds, SetVisible, SetAlign and client resizes
 * call. A control's destructor cuts its hooks, then deletes owned components while the widget
 * still exists, then leaves its parent's list.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/QtBridge.h"

// ---- TComponent ----------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    // Only components built with an owner are entered here, and this list is what
    // DestroyComponents walks and FindComponent searches.
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    // Runs after the owned components are gone; an owner that is itself in DestroyComponents
    // ignores this call.
    if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    // While set, Remove does nothing, so only the pop_back below changes the list during the loop.
    destroying_ = true;
    // Owned components go first, the newest first, as the class library does.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // With owner_ cleared, the child's destructor does not call back into Remove on this
        // component.
        c->owner_ = nullptr;
        delete c;
    }
    destroying_ = false;
}

void TComponent::Remove(TComponent* c) {
    if (destroying_) return;
    // Drops every occurrence; a component not in the list leaves it unchanged.
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
}

// Search is in creation order and the first name that SameText matches wins; nullptr when none
// does.
TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (SameText(c->Name(), name)) return c;
    return nullptr;
}

// ---- TControl --------------------------------------------------------------------

namespace {
// Watches a control's widget for the events the class library reports.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(TControl* control) : control_(control) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // Resize, focus and exit events are reported only for windowed controls; mouse events go
        // to any control.
        auto* wc = dynamic_cast<TWinControl*>(control_);
        switch (ev->type()) {
            case QEvent::Resize:
                // Only a resize of the client widget realigns, and Realign runs before OnResize so
                // the handler sees the children already placed.
                if (wc && obj == wc->ClientHandle()) {
                    wc->Realign();
                    if (wc->OnResize) Platform::Guard([&] { wc->OnResize(wc); });
                }
                break;
            case QEvent::FocusIn:
                if (wc && wc->OnEnter) Platform::Guard([&] { wc->OnEnter(wc); });
                break;
            case QEvent::FocusOut: {
                // Exit means the focus went to another control of the form: another
                // window becoming active, or a pop-up menu opening, is no exit.
                const Qt::FocusReason why = static_cast<QFocusEvent*>(ev)->reason();
                if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) break;
                if (wc && wc->OnExit) Platform::Guard([&] { wc->OnExit(wc); });
                break;
            }
            case QEvent::MouseMove:
                if (control_->OnMouseMove) {
                    const QPoint p = static_cast<QMouseEvent*>(ev)->position().toPoint();
                    Platform::Guard([&] { control_->OnMouseMove(control_, p.x(), p.y()); });
                    return true;   // handled here: the parent does not see it
                }
                break;
            // Press and release share this code: the event type picks the handler, and any button
            // other than right or middle counts as left.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(ev);
                const TMouseEvent& handler =
                    ev->type() == QEvent::MouseButtonPress ? control_->OnMouseDown : control_->OnMouseUp;
                if (handler) {
                    const TMouseButton b = me->button() == Qt::RightButton    ? mbRight
                                           : me->button() == Qt::MiddleButton ? mbMiddle
                                                                              : mbLeft;
                    const QPoint p = me->position().toPoint();
                    Platform::Guard([&] { handler(control_, b, p.x(), p.y()); });
                    // The event is consumed only when a handler exists; otherwise Qt processes it
                    // as usual.
                    return true;
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    TControl* control_;
};

// A scrolled control (list, tree, grid, text) gets its mouse moves on its
// viewport, not on itself: they reach OnMouseMove from there, in the
// control's own coordinates, and the view still handles them.
class ViewportMoves : public QObject {
public:
    // Parented to the hooks object, so CutHooks deletes it and thereby removes it from the
    // viewport.
    ViewportMoves(TControl* control, QAbstractScrollArea* area)
        : QObject(control->Hooks()), control_(control), area_(area) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::MouseMove && control_->OnMouseMove) {
            // Converts from viewport to scroll-area coordinates: with the viewport at (1,1) inside
            // the frame, a move at (10,5) is reported as (11,6).
            const QPoint p = area_->viewport()->mapTo(area_, static_cast<QMouseEvent*>(ev)->position().toPoint());
            Platform::Guard([&] { control_->OnMouseMove(control_, p.x(), p.y()); });
        }
        // Always false, so the view still receives every move.
        return false;
    }

private:
    TControl* control_;
    QAbstractScrollArea* area_;
};
}   // namespace

struct TControl::Impl {
    // QPointer turns null if Qt deletes the widget by another route, so Handle and the destructor
    // never reach a deleted widget.
    QPointer<QWidget> widget;
    // Created without a QObject parent, so CutHooks deletes it itself.
    ControlFilter* filter = nullptr;
    ViewportMoves* viewportMoves = nullptr;   // one of the hooks
    QObject* hooks = nullptr;
};

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), impl_(new Impl) { SetHandle(widget); }

TControl::~TControl() {
    // Done first so that events raised while the widget is torn down no longer reach this partly
    // destroyed control.
    CutHooks();
    // The owned components go while this control's widget still stands.
    DestroyComponents();
    // Leaves the parent's list so a later Realign does not use this pointer.
    if (parent_) {
        auto& v = parent_->controls_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    if (impl_->widget) delete impl_->widget.data();
    delete impl_;
}

QObject* TControl::Hooks() {
    // Created on first use and owned by this control alone; it has no QObject parent.
    if (!impl_->hooks) impl_->hooks = new QObject;
    return impl_->hooks;
}

void TControl::CutHooks() {
    delete impl_->hooks;
    impl_->hooks = nullptr;
    impl_->viewportMoves = nullptr;
    // Deleting an event filter object takes it off the widget it watches.
    delete impl_->filter;
    impl_->filter = nullptr;
}

void TControl::SetHandle(QWidget* widget) {
    impl_->widget = widget;
    // The filter is created and installed only once, for the first non-null widget.
    if (widget && !impl_->filter) {
        impl_->filter = new ControlFilter(this);
        widget->installEventFilter(impl_->filter);
    }
}

void TControl::SetMouseTracking(bool on) {
    if (!Handle()) return;
    Handle()->setMouseTracking(on);
    // A scroll area gets its mouse moves on its viewport, so tracking is set there too and the
    // viewport filter is added once.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(Handle())) {
        area->viewport()->setMouseTracking(on);
        if (!impl_->viewportMoves) {
            impl_->viewportMoves = new ViewportMoves(this, area);
            area->viewport()->installEventFilter(impl_->viewportMoves);
        }
    }
}

QWidget* TControl::Handle() const { return impl_->widget.data(); }

// Cursors not listed here map to the arrow.
Qt::CursorShape Platform::CursorShape(TCursor c) {
    switch (c) {
        case crHandPoint:
            return Qt::PointingHandCursor;
        case crHourGlass:
            return Qt::WaitCursor;
        case crAppStart:
            return Qt::BusyCursor;
        default:
            return Qt::ArrowCursor;
    }
}

void TControl::SetCursor(TCursor c) {
    cursor_ = c;
    if (QWidget* w = Handle()) {
        // Unsetting lets the widget take its parent's cursor again.
        if (c == crDefault) w->unsetCursor();
        else w->setCursor(Platform::CursorShape(c));
    }
}

void TControl::SetParent(TWinControl* parent) {
    // Setting the same parent again does nothing, not even a realign.
    if (parent_ == parent) return;
    if (parent_) {
        auto& v = parent_->controls_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = parent;
    QWidget* w = Handle();
    if (parent_) {
        parent_->controls_.push_back(this);
        if (w) {
            // The position and size are saved and put back across the reparenting, and the
            // control's own visible flag is reapplied because Qt hides a widget whose parent
            // changes.
            QRect g = w->geometry();
            w->setParent(parent_->ClientHandle());
            w->setGeometry(g);
            w->setVisible(visible_);
        }
        parent_->Realign();
    } else if (w) {
        // With no parent the widget becomes a top-level window, hidden by the reparenting.
        w->setParent(nullptr);
    }
}

int TControl::Left() const { return Handle() ? Handle()->x() : 0; }
int TControl::Top() const { return Handle() ? Handle()->y() : 0; }
namespace {
// A window's outer size: its own plus the frame its form knows of ("frameExtra").
QSize OuterSize(const QWidget* w) {
    // Only a window adds its frame: a 400x300 window whose frameExtra is 0x20 reports a height of
    // 320.
    if (!w->isWindow()) return w->size();
    return w->size() + w->property("frameExtra").toSize();
}
}   // namespace

int TControl::Width() const { return Handle() ? OuterSize(Handle()).width() : 0; }
int TControl::Height() const { return Handle() ? OuterSize(Handle()).height() : 0; }
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become zero; the parent realigns only an aligned control, which then keeps
    // only its size across the alignment (an alTop control keeps its height and gets the full
    // width).
    if (QWidget* w = Handle()) w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetVisible(bool v) {
    // The flag is stored even without a widget, and Visible() reads the flag, not the widget.
    visible_ = v;
    if (QWidget* w = Handle()) {
        // A control inside a hidden parent keeps its own flag; Qt shows it with the parent.
        if (w->parentWidget()) w->setVisible(v);
    }
    if (parent_ && align_ != alNone) parent_->Realign();
}

// The control's own flag, whatever its parent's state.
bool TControl::Enabled() const { return Handle() ? !Handle()->testAttribute(Qt::WA_ForceDisabled) : true; }
void TControl::SetEnabled(bool v) {
    if (QWidget* w = Handle()) w->setEnabled(v);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    // Hiding hints only clears the tooltip; the stored hint stays, so SetShowHint(true) restores
    // it.
    if (QWidget* w = Handle()) w->setToolTip(showHint_ ? Platform::ToQ(hint) : QString());
}

void TControl::SetShowHint(bool v) {
    showHint_ = v;
    SetHint(hint_);
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    if (parent_) parent_->Realign();
}

void TControl::Click() {
    if (OnClick) Platform::Guard([&] { OnClick(this); });
}

// ---- TWinControl -------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget ? widget : new QWidget) {}

TWinControl::~TWinControl() {
    // Children go with their owner; forget them here so none points back.
    for (TControl* c : controls_) c->parent_ = nullptr;
}

// The control's own widget holds its children unless a subclass overrides this.
QWidget* TWinControl::ClientHandle() const { return Handle(); }

void TWinControl::SetFocus() {
    if (QWidget* w = Handle()) w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return Handle() && Handle()->hasFocus(); }
// isVisible is false as well when any ancestor is hidden.
bool TWinControl::CanFocus() const { return Handle() && Handle()->isEnabled() && Handle()->isVisible(); }

void TWinControl::Realign() {
    QWidget* client = ClientHandle();
    if (!client) return;
    for (TControl* c : controls_)
        if (c->Visible()) c->ParentRealigning();
    QRect r = client->contentsRect();
    // QRect's right() and bottom() are one less than left+width and top+height, so one is added to
    // get exclusive edges.
    int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    auto place = [](TControl* c, int x, int y, int w, int h) {
        if (QWidget* cw = c->Handle()) cw->setGeometry(x, y, std::max(0, w), std::max(0, h));
    };
    // Each pass shrinks the free rectangle: in a 200x100 client, alTop height 20, alBottom height
    // 10 and alLeft width 50 leave (50,20,150,70) for alClient; within a pass, children go in list
    // order.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            if (c->Align() != pass || !c->Visible()) continue;
            switch (pass) {
                case alTop:
                    place(c, left, top, right - left, c->Height());
                    top += c->Height();
                    break;
                case alBottom:
                    place(c, left, bottom - c->Height(), right - left, c->Height());
                    bottom -= c->Height();
                    break;
                case alLeft:
                    place(c, left, top, c->Width(), bottom - top);
                    left += c->Width();
                    break;
                case alRight:
                    place(c, right - c->Width(), top, c->Width(), bottom - top);
                    right -= c->Width();
                    break;
                case alClient:
                    // Every alClient child gets the same remaining rectangle.
                    place(c, left, top, right - left, bottom - top);
                    break;
                default:
                    break;
            }
        }
    }
}

// A null widget makes TWinControl create a plain QWidget.
TCustomPanel::TCustomPanel(TComponent* owner) : TWinControl(owner, nullptr) {}
