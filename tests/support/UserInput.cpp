#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/vcl/Controls.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace vt {

namespace {
std::string Describe(QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " " + w->objectName().toStdString();
    return s;
}

bool OnDisplay() { return QGuiApplication::platformName() == "xcb"; }

// Counts the mouse button releases the application receives from the display.
class ReleaseCounter : public QObject {
public:
    int releases = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && o->isWidgetType()) ++releases;
        return false;
    }
};
}   // namespace

namespace {
// What the display shows at that point of the widget, when not the widget.
std::string WhyNotOnScreen(QWidget* w, QPoint at) {
    QWidget* shown = QApplication::widgetAt(w->mapToGlobal(at));
    if (shown == w || (shown && w->isAncestorOf(shown))) return "";
    return (shown ? Describe(shown) : std::string("no window of the program")) + " lies over " + Describe(w) +
           " on the screen";
}
}   // namespace

std::string WhyNotClickable(QWidget* w, QPoint at) {
    if (!w) return "there is no control";
    if (!w->isVisible()) return Describe(w) + " is hidden";
    if (!w->isEnabled()) return Describe(w) + " is greyed";
    if (!w->rect().contains(at)) return "the point lies outside " + Describe(w);
    QWidget* top = w->window();
    const QPoint inTop = w->mapTo(top, at);
    QWidget* hit = top->childAt(inTop);
    if (!hit) hit = top;
    if (hit != w && !w->isAncestorOf(hit)) return Describe(hit) + " lies over " + Describe(w) + " there";
    if (OnDisplay()) return WhyNotOnScreen(w, at);
    return "";
}

bool UserClick(QWidget* w, QPoint at, Qt::MouseButton button) {
    // A window just shown reaches the screen (mapped, framed and placed by
    // the window manager, moved to its place by the form) some time later,
    // later still on a loaded machine.
    if (OnDisplay() && w && w->isVisible() && w->isEnabled())
        WaitUntil([&] { return Settled(w->window()) && WhyNotOnScreen(w, at).empty(); });
    const std::string why = WhyNotClickable(w, at);
    if (!why.empty()) {
        ADD_FAILURE() << "a user could not click there: " << why;
        return false;
    }
    if (OnDisplay()) {
        ReleaseCounter counter;
        qApp->installEventFilter(&counter);
        ClickAt(w, at, button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1);
        const bool came = WaitUntil([&] { return counter.releases > 0; });
        qApp->removeEventFilter(&counter);
        if (!came) ADD_FAILURE() << "the click at " << Describe(w) << " never reached the program";
        return came;
    }
    QWidget* top = w->window();
    // Asked for as a window manager asks when a window is clicked; what the
    // program does on that (another window may take the activation back) is
    // its own, and the click goes on.
    if (!top->isActiveWindow()) {
        top->activateWindow();
        RunPostedEvents();
    }
    QWindow* window = top->windowHandle();
    if (!window) {
        ADD_FAILURE() << Describe(top) << " has no window";
        return false;
    }
    const QPoint inWindow = window->mapFromGlobal(w->mapToGlobal(at));
    QTest::mouseClick(window, button, Qt::NoModifier, inWindow);
    return true;
}

bool UserClick(TControl* control) {
    QWidget* w = control ? control->Handle() : nullptr;
    return UserClick(w, w ? w->rect().center() : QPoint());
}

}   // namespace vt
