#include "support/Screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace vt {

namespace {
void Events(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

// The whole screen, or the area of it when one is given.
QImage GrabScreen(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        ADD_FAILURE() << "no screen to take a picture of";
        return {};
    }
    const QPixmap p =
        area.isEmpty() ? screen->grabWindow(0) : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return p.toImage();
}

void Save(const QImage& image, const std::string& name) {
    if (ShotDir().empty()) return;
    const std::string file = ShotDir() + "/" + name + ".png";
    if (!image.save(QString::fromStdString(file))) ADD_FAILURE() << "the picture " << file << " was not saved";
}
}   // namespace

std::string ShotDir() {
    const char* d = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    return d ? d : "";
}

QImage Shoot(const std::string& name, const QRect& area) {
    // The window manager has done what it was asked (a window raised), and
    // what is due to be drawn then is drawn and has reached the display.
    DisplayCaughtUp();
    WindowManagerCaughtUp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    DisplayCaughtUp();
    const QImage image = GrabScreen(area);
    Save(image, name);
    return image;
}

QImage ShootWindow(QWidget* w, const std::string& name) {
    // The window draws itself into the picture: its layout is what counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    const QImage image = w->window()->grab().toImage();
    Save(image, name);
    return image;
}

QImage ShootWhen(const std::string& name, const std::function<bool(const QImage&)>& shows) {
    QImage image;
    WaitUntil([&] {
        image = GrabScreen(QRect());
        return shows(image);
    });
    Save(image, name);
    return image;
}

namespace {
// The X tools wait for the display (xdotool's --sync waits until the pointer
// is where it was sent, which a point off the screen never is): with a
// deadline, a display gone wrong fails the test instead of hanging it.
int RunXTool(const std::string& command) {
    return Run("timeout -k 5 " + std::to_string(kHangLimitMs / 1000) + " " + command);
}
}   // namespace

namespace {
// Whether the input sent so far has reached the program: a marker message
// sent to a window of the program from a connection of its own, after the
// input. The display hands a client its events in the order it handled
// them, so once the marker is in, so is all input sent before it (xdotool
// has returned: the display has handled its input). Waiting for the marker
// is a condition, where a fixed pause would be too long on a quiet machine
// and too short on a busy one.
class InputMarker : public QAbstractNativeEventFilter {
public:
    InputMarker() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        atom_ = Atom("VOSTRANE_TEST_INPUT_MARK");
        requestFrame_ = Atom("_NET_REQUEST_FRAME_EXTENTS");
        frame_ = Atom("_NET_FRAME_EXTENTS");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        wmAnswers_ = WindowManagerAnswers();
        // A window of its own, never shown; the toolkit may take it at its
        // end with the rest of the program's windows.
        target_ = new QWidget;
        target_->setAttribute(Qt::WA_DontShowOnScreen);
        window_ = static_cast<xcb_window_t>(target_->winId());
        qApp->installNativeEventFilter(this);
        usable_ = atom_ != XCB_ATOM_NONE && window_ != 0;
    }
    ~InputMarker() override {
        qApp->removeNativeEventFilter(this);
        xcb_disconnect(connection_);
    }
    bool Usable() const { return usable_; }
    // Sends a marker and runs the program's events until it has come in.
    bool Wait() {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window_;
        e.type = atom_;
        e.data.data32[0] = ++sent_;
        // No event mask: the message goes to the client that made the window.
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(connection_);
        const bool in = WaitUntil([this] { return received_ >= sent_; });
        // What the input set going (the toolkit's own queued events) runs too.
        QApplication::processEvents();
        return in;
    }
    // Asks the window manager for the frame of the marker's window, which
    // it answers by setting a property of that window, and runs the
    // program's events until the answer has come in: the window manager has
    // then handled what it was asked before (a window raised, activated) and
    // the program has the events that came of it. False without a window
    // manager that answers such a question.
    bool WaitForWindowManager() {
        if (!wmAnswers_) return false;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window_;
        e.type = requestFrame_;
        ++framesAsked_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(connection_);
        const bool in = WaitUntil([this] { return framesSet_ >= framesAsked_; });
        QApplication::processEvents();
        return in;
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == window_ && p->atom == frame_) ++framesSet_;
            return false;
        }
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type != atom_ || m->window != window_) return false;
        received_ = std::max(received_, m->data.data32[0]);
        return true;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }
    // Whether a window manager runs that names the frame question among
    // what it supports.
    bool WindowManagerAnswers() {
        const xcb_atom_t supported = Atom("_NET_SUPPORTED");
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
        bool found = false;
        if (r && r->format == 32) {
            const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) found = found || list[i] == requestFrame_;
        }
        std::free(r);
        return found;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t atom_ = XCB_ATOM_NONE, requestFrame_ = XCB_ATOM_NONE, frame_ = XCB_ATOM_NONE;
    xcb_window_t root_ = 0;
    bool wmAnswers_ = false;
    uint32_t framesAsked_ = 0, framesSet_ = 0;
    xcb_window_t window_ = 0;
    QPointer<QWidget> target_;
    uint32_t sent_ = 0, received_ = 0;
    bool usable_ = false;
};

// The program's requests (a window raised, the focus given) reach the
// display before the input that follows them.
void FlushRequests() {
    QApplication::processEvents();
    if (auto* x = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

InputMarker* Marker() {
    static InputMarker* marker = QGuiApplication::platformName() == "xcb" ? new InputMarker : nullptr;
    return marker && marker->Usable() ? marker : nullptr;
}

void InputReached() {
    if (InputMarker* marker = Marker()) {
        EXPECT_TRUE(marker->Wait()) << "what the display sent never reached the program";
    } else {
        Events(200);
    }
}
}   // namespace

void DisplayCaughtUp() {
    FlushRequests();
    InputReached();
}

void WindowManagerCaughtUp() {
    FlushRequests();
    if (InputMarker* marker = Marker()) marker->WaitForWindowManager();
}

int Xdo(const std::string& args) {
    FlushRequests();
    const int rc = RunXTool("xdotool " + args + " >/dev/null 2>&1");
    InputReached();
    return rc;
}

namespace {
// Moves the pointer to `g` and waits until it is there. xdotool's --sync
// waits for the pointer to move: with the pointer at `g` already it waits
// some 15 seconds for a move that never comes, so no move is asked then.
void MoveTo(QPoint g) {
    if (QCursor::pos() == g) return;
    Xdo("mousemove --sync " + std::to_string(g.x()) + " " + std::to_string(g.y()));
}
}   // namespace

QAbstractButton* ButtonOf(QWidget* window, const QString& text) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        QString t = b->text();
        t.remove('&');
        if (t == text && b->isVisibleTo(window) && b->isEnabled()) return b;
    }
    return nullptr;
}

void ClickAt(QWidget* w, QPoint at, int button) {
    const QPoint g = w->mapToGlobal(at);
    MoveTo(g);
    Xdo("click " + std::to_string(button));
}

void DragBy(QWidget* w, int dy) {
    const QPoint from = w->mapToGlobal(w->rect().center());
    MoveTo(from);
    Xdo("mousedown 1");
    for (int step = 1; step <= 4; ++step)
        Xdo("mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y() + dy * step / 4));
    Xdo("mouseup 1");
}

void Keys(const std::string& keys) { Xdo("key --clearmodifiers " + keys); }

QRect FrameOf(QWidget* w) {
    // The window manager's own word on its frame, around the window's area.
    QWidget* win = w->window();
    const std::string out = "/tmp/vostrane-frame-" + std::to_string(getpid());
    RunXTool("xprop -id " + std::to_string(win->winId()) + " _NET_FRAME_EXTENTS > " + out + " 2>/dev/null");
    const std::string text = ReadFile(out);
    std::remove(out.c_str());
    int l = 0, r = 0, t = 0, b = 0;
    const size_t eq = text.find('=');
    if (eq != std::string::npos) std::sscanf(text.c_str() + eq + 1, " %d, %d, %d, %d", &l, &r, &t, &b);
    return win->geometry().adjusted(-l, -t, r, b);
}

// The place and size of an X window's inside as the X server has it.
QRect XWindowGeometry(QWidget* w) {
    const std::string out = "/tmp/vostrane-xwininfo-" + std::to_string(getpid());
    RunXTool("xwininfo -id " + std::to_string(w->winId()) + " > '" + out + "' 2>/dev/null");
    const std::string text = ReadFile(out);
    std::remove(out.c_str());
    auto field = [&](const std::string& name) {
        const size_t at = text.find(name);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
}

// Framed by the window manager and at rest: the form has moved the window to
// its place (no placing waits for the frame any more: once the frame is
// known it sets the window's place again), and the X server has the window
// where and as large as Qt shows it.
bool Settled(QWidget* window) {
    return window->isVisible() && !window->property("placing").toBool() && FrameOf(window) != window->geometry() &&
           XWindowGeometry(window) == QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

namespace {
void OwnedControls(TComponent* c, std::vector<TControl*>& out) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(c->Components(i))) out.push_back(control);
        OwnedControls(c->Components(i), out);
    }
}
std::string Where(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}
}   // namespace

ClientAreaReport CheckClientArea(TForm* form) {
    ClientAreaReport report;
    QWidget* window = form->Handle()->window();
    // Framed and at rest: the window manager's frame is known and the X
    // server has the window at the size Qt shows it.
    report.settled = WaitUntil([&] { return Settled(window); });
    const QRect inside(QPoint(0, 0), XWindowGeometry(window).size());
    const QRect client(form->ClientHandle()->mapTo(window, QPoint(0, 0)), form->ClientHandle()->size());
    if (!inside.contains(client)) report.outside.push_back("the client area " + Where(client));
    std::vector<TControl*> controls;
    OwnedControls(form, controls);
    for (TControl* control : controls) {
        QWidget* w = control->Handle();
        if (!w || !w->isVisibleTo(window) || w->window() != window) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!client.contains(r))
            report.outside.push_back(control->Name() + " at " + Where(r) + " outside the client area " + Where(client));
        ++report.checked;
    }
    return report;
}

namespace {
// Where a control draws on its window: a label its text, a check box or radio
// button its box and caption, any other control its whole place.
QRect DrawnRect(QWidget* w, QWidget* window) {
    QRect r(QPoint(0, 0), w->size());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) return QRect();
        int flags = static_cast<int>(label->alignment()) | Qt::TextShowMnemonic;
        if (label->wordWrap()) flags |= Qt::TextWordWrap;
        r = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text()).intersected(r);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The box and the caption's line, centred in the button's place.
        const int h = std::min(r.height(), std::max(w->fontMetrics().height(), 13));
        r = QRect(0, (r.height() - h) / 2, std::min(r.width(), w->sizeHint().width()), h);
    }
    return r.isEmpty() ? QRect() : r.translated(w->mapTo(window, QPoint(0, 0)));
}

void OverlapsOnPage(TForm* form, const std::string& page, std::vector<std::string>& out) {
    QWidget* window = form->Handle()->window();
    std::vector<TControl*> controls;
    OwnedControls(form, controls);
    std::vector<std::pair<TControl*, QRect>> drawn;
    for (TControl* control : controls) {
        QWidget* w = control->Handle();
        if (!w || !w->isVisible() || w->window() != window) continue;
        const QRect r = DrawnRect(w, window);
        if (!r.isEmpty()) drawn.emplace_back(control, r);
    }
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            QWidget* a = drawn[i].first->Handle();
            QWidget* b = drawn[j].first->Handle();
            if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect both = drawn[i].second.intersected(drawn[j].second);
            if (both.isEmpty()) continue;
            out.push_back((page.empty() ? "" : "page \"" + page + "\": ") + drawn[i].first->Name() + " at " +
                          Where(drawn[i].second) + " and " + drawn[j].first->Name() + " at " + Where(drawn[j].second) +
                          " meet at " + Where(both));
        }
}
}   // namespace

std::vector<std::string> Overlaps(TForm* form) {
    std::vector<std::string> out;
    std::vector<TControl*> controls;
    OwnedControls(form, controls);
    std::vector<TPageControl*> pageControls;
    for (TControl* c : controls)
        if (auto* p = dynamic_cast<TPageControl*>(c)) pageControls.push_back(p);
    OverlapsOnPage(form, "", out);
    for (TPageControl* pages : pageControls) {
        const int first = pages->ActivePageIndex();
        for (int i = 0; i < pages->PageCount(); ++i) {
            if (i == first) continue;
            pages->SetActivePageIndex(i);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            OverlapsOnPage(form, pages->Pages(i)->Caption(), out);
        }
        pages->SetActivePageIndex(first);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int CountColour(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

void ScreenAppTest::SetUp() {
    AppTest::SetUp();
    if (ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
    RunMainLoopOnce();
    StartApp();
    ASSERT_TRUE(WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
}

TMF_CodSlot* ScreenAppTest::OpenWithKeyboard(const std::string& text, const std::string& name) {
    EXPECT_TRUE(NewScriptWindow(name, text));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    EXPECT_TRUE(WaitUntil(
        [w] { return w->Handle()->isActiveWindow() && Settled(w->Handle()->window()) && w->DCMemo1->Focused(); }));
    return w;
}

void ClickIntoOutputPane(TMF_CodSlot* w) {
    QTabBar* pages = static_cast<QTabWidget*>(w->PageControl1->Handle())->tabBar();
    ClickAt(pages, pages->tabRect(2).center());
    ASSERT_TRUE(WaitUntil([&] { return w->PageControl1->ActivePageIndex() == 2; }));
    QWidget* pane = static_cast<QAbstractScrollArea*>(w->SynEdit4->Handle())->viewport();
    ASSERT_TRUE(WaitUntil([&] { return pane->isVisible(); }));
    ClickAt(pane, QPoint(20, 10));
}

void ClickFileMenuItem(TMenuItem* item) {
    MF_Start->BringToFront();
    ASSERT_TRUE(WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
    auto* bar = MF_Start->Handle()->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QAction* file = MF_Start->File1->Action();
    ClickAt(bar, bar->actionGeometry(file).center());
    QMenu* menu = file->menu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); })) << "the File menu did not open";
    ClickAt(menu, menu->actionGeometry(item->Action()).center());
}

}   // namespace vt
