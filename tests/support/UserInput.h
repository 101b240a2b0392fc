// Clicks as a user gives them: at a control's place on the screen, reaching
// only what a user could reach there. A click on a control that is hidden,
// greyed or covered at that point fails the test and clicks nothing, where an
// event sent straight to the widget (or a call of its Click) would still run
// its handler.
#pragma once

#include <string>

#include <Qt>
#include <QPoint>

class QWidget;
class TControl;

namespace vt {

// Why a user could not click this point of the widget: "" when a click there
// reaches it, else what stops it (hidden, greyed, outside it, or the widget
// lying over it there).
std::string WhyNotClickable(QWidget* w, QPoint at);
// A click of a mouse button at a point of the widget. Headless (offscreen) the
// window is asked to be active as a window manager asks for a clicked window, and the
// press and release go to the window, which hands them to the widget under
// the point as it hands a user's; on a display (xcb) the pointer moves there
// and clicks (xdotool), and the click is waited for. Whether the click was
// given; a refused one fails the test.
bool UserClick(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton);
// A click in the middle of a control.
bool UserClick(TControl* control);

}   // namespace vt
