// Helpers of the screenshot tests, which run on a real display with a window
// manager (scripts/xvfb-test; ctest runs tests added with SCREENSHOT there).
// Pictures go to VOSTRANE_SCREENSHOT_DIR; clicks and keys go through xdotool
// as a user's would, to whichever window is under the pointer or has the focus.
//
// Pictures are read through QScreen. For a picture taken from outside, do not
// use `xwd -root`: it reads the windows of each colormap from the lowest one,
// and Qt gives a program's windows a colormap of their own, so a box lying
// wholly over another window of the program comes out black. Start Xvfb with
// `-fbdir DIR` and convert DIR/Xvfb_screen0 with xwdtopnm instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "support/Fixture.h"

class TMF_CodSlot;

class QAbstractButton;
class QWidget;
class TForm;
class TMenuItem;

namespace vt {

// The folder for pictures ("" when not run by scripts/xvfb-test).
std::string ShotDir();
// A picture of the whole screen (or of this area of it) once pending drawing
// is done, saved as NAME.png in ShotDir(); a picture that cannot be taken or
// saved fails the test.
QImage Shoot(const std::string& name, const QRect& area = QRect());
// A picture of a widget's window as the program draws it (without the window
// manager's frame), saved as Shoot saves it.
QImage ShootWindow(QWidget* w, const std::string& name);
// A picture of the whole screen once it shows what `shows` looks for (windows
// are painted some time after they change, later on a loaded machine), or
// the last one taken when the hang limit passes; saved as Shoot saves it.
QImage ShootWhen(const std::string& name, const std::function<bool(const QImage&)>& shows);
// Runs xdotool with these arguments once the program's requests have
// reached the display, and returns its exit status once the input it sent
// has reached the program.
int Xdo(const std::string& args);
// The program's requests have reached the display, and what the display
// sent before (input, a new keyboard map, a window manager's answer) has
// reached the program.
void DisplayCaughtUp();
// The window manager has handled what the program asked of it so far (a
// window raised or activated), and the program has what came of it; at once
// without a window manager.
void WindowManagerCaughtUp();
// The visible, enabled button of the window whose caption, without its
// "&", is `text`; null when there is none.
QAbstractButton* ButtonOf(QWidget* window, const QString& text);
// A click of a mouse button (1 left, 3 right) at a point of a widget.
void ClickAt(QWidget* w, QPoint at, int button = 1);
// A drag with the left button from the middle of a widget by `dy` pixels
// down (up when negative), in steps as a hand moves.
void DragBy(QWidget* w, int dy);
// Keys as xdotool names them ("F9", "ctrl+n"), to the window with the focus.
void Keys(const std::string& keys);
// The window's frame on the screen (title bar included) as the window manager placed it.
QRect FrameOf(QWidget* w);
// The place and size of a window's inside as the X server has it.
QRect XWindowGeometry(QWidget* w);
// Framed by the window manager and at rest: the form has moved the window to
// its place once the frame was known, and the X server has the window where
// and as large as Qt shows it (so that points of its widgets map to the screen).
bool Settled(QWidget* window);
// The form's window framed by the window manager and at rest, then what lies
// outside its client area: the client area itself when the window's inside
// cuts it, and each control a user sees (at every depth of ownership) that
// sticks out of it, named with its place and size. `checked` counts the
// controls looked at.
struct ClientAreaReport {
    bool settled = false;
    int checked = 0;
    std::vector<std::string> outside;
};
ClientAreaReport CheckClientArea(TForm* form);
// Every two controls of the form a user sees that overlap, on each page of
// each page control (every page shown in turn, the first one again at the
// end): a label by the text it draws, a check box or radio button by its box
// and caption, any other control by its place; a control and one inside it
// do not count. Each finding names the page, both controls and where they
// meet.
std::vector<std::string> Overlaps(TForm* form);
// A test of the program on the display: skipped unless run by
// scripts/xvfb-test; the main loop has run once (real boxes and dialogs need
// it), then the program is started and its main bar is the active window. A
// fixture that goes on in its own SetUp returns first when this one skipped
// or failed.
class ScreenAppTest : public AppTest {
protected:
    void SetUp() override;
    // A new script window (named `name`) holding the text, framed and
    // active, its editor with the keyboard.
    TMF_CodSlot* OpenWithKeyboard(const std::string& text, const std::string& name = "t.pl");
};
// The window's "Std. Output" page shown by a click on its tab, and a click
// into its pane, which then has the keyboard.
void ClickIntoOutputPane(TMF_CodSlot* w);
// The File menu opened with a click on the main bar, and one of its items clicked.
void ClickFileMenuItem(TMenuItem* item);
// How many pixels of the image inside the rectangle have about this colour.
int CountColour(const QImage& image, const QRect& area, QColor colour, int tolerance = 24);

}   // namespace vt
