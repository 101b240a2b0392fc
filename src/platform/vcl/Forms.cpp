#include "platform/vcl/Forms.h"

#include <algorithm>
#include <vector>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QEventLoop>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/win/MessageChannel.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The frame a window manager put around a window (left, right, top, bottom),
// as it announces it on the window (_NET_FRAME_EXTENTS); null when unknown.
QMargins WindowManagerFrame(QWidget* w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !w->windowHandle()) return QMargins();
    xcb_connection_t* c = x11->connection();
    static xcb_atom_t atom = [c] {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(r);
        return a;
    }();
    if (atom == XCB_ATOM_NONE) return QMargins();
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QMargins m;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        m = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
    }
    free(r);
    return m;
}

// The top-level window of a form: an optional menu bar above the client area.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form) : form_(form) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Hints show over a window that is not the active one too, as the
        // side window beside the main bar mostly is.
        setAttribute(Qt::WA_AlwaysShowToolTips, true);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        client_ = new QWidget(this);
        layout_->addWidget(client_, 1);
        // Mouse moves over the form reach its OnMouseMove.
        setMouseTracking(true);
        client_->setMouseTracking(true);
    }
    QWidget* Client() const { return client_; }
    void SetMenuBar(QMenuBar* bar) { layout_->setMenuBar(bar); }
    TForm* form_;

    // The window's outer rectangle, frame included, as the form's SetBounds
    // gives it. Until the window manager has framed the window the frame is
    // not known: the frame of windows framed before stands in for it, and the
    // rectangle is set again once the window's own frame is known.
    void PlaceFrame(QRect outer) {
        pending_ = outer;
        SetPending(true);
        ApplyConstraints();
        resize(std::max(1, outer.width() - extra_.width()), std::max(1, outer.height() - extra_.height()));
        move(outer.topLeft());
        FollowPendingFrame();
    }
    // Size limits of the outer rectangle (0 = none).
    void SetOuterLimits(int minW, int minH, int maxW, int maxH) {
        minW_ = minW, minH_ = minH, maxW_ = maxW, maxH_ = maxH;
        ApplyConstraints();
    }
    QSize FrameExtra() const { return extra_; }
    // A size given for the window's inside (the client area with its menu
    // bar): it is kept when the frame turns out other than assumed, where an
    // outer size would give the inside what the frame leaves. 0 = not given.
    void WantInner(int w, int h) {
        if (w > 0) innerW_ = w;
        if (h > 0) innerH_ = h;
    }
    void ForgetInner() { innerW_ = innerH_ = 0; }
    // Fixes the inside at the size given for it (else at its size now),
    // unless it is fixed already.
    void FixGivenInner() {
        if (fixedInner_.isValid()) return;
        FixInner(QSize(innerW_ > 0 ? innerW_ : width(), innerH_ > 0 ? innerH_ : height()));
    }
    // Fixes the window's inside (client area and menu bar) at this size,
    // whatever frame the window manager puts around it.
    void FixInner(QSize inner) {
        fixedInner_ = inner;
        innerW_ = inner.width();
        innerH_ = inner.height();
        ApplyConstraints();
    }
    // Reads the frame's margins until the window manager has settled them
    // (the same reading twice in a row), then sets the kept rectangle again.
    void FollowPendingFrame() {
        if (!isVisible() || !windowHandle()) return;
        // The offscreen platform has no window manager: its frames are make-believe.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            setProperty("placing", false);
            return;
        }
        if (!watch_) {
            watch_ = new QTimer(this);
            watch_->setInterval(40);
            QObject::connect(watch_, &QTimer::timeout, this, [this] { ReadFrame(); });
        }
        following_.start();
        lastMargins_ = QMargins(-1, -1, -1, -1);
        watch_->start();
    }
    void ReadFrame() {
        // A window manager on a busy machine may take seconds to frame a
        // window: the watch ends by the clock, not by a count of ticks that
        // a late timer stretches or shortens.
        if (following_.hasExpired(kFrameFollowMs) || !isVisible()) {
            watch_->stop();
            setProperty("placing", false);   // given up: the window stays where it is
            return;
        }
        const QMargins m = WindowManagerFrame(this);
        auto sane = [](int v) { return v >= 0 && v <= 100; };
        const bool ok = !m.isNull() && sane(m.left()) && sane(m.top()) && sane(m.right()) && sane(m.bottom());
        const bool settled = ok && m == lastMargins_;
        lastMargins_ = m;
        if (!settled) return;
        watch_->stop();
        const QSize extra(m.left() + m.right(), m.top() + m.bottom());
        if (!framed_) {
            framed_ = true;
            KnownFrameExtra() = extra;
        }
        if (extra != extra_) {
            extra_ = extra;
            ApplyConstraints();
        }
        if (!hasPending_) return;
        SetPending(false);
        const QSize want(innerW_ > 0 ? innerW_ : std::max(1, pending_.width() - extra_.width()),
                         innerH_ > 0 ? innerH_ : std::max(1, pending_.height() - extra_.height()));
        if (size() != want) resize(want);
        // Placed by the client area's corner, which the frame's margins give.
        const QPoint client = pending_.topLeft() + QPoint(m.left(), m.top());
        if (geometry().topLeft() != client) setGeometry(QRect(client, size()));
    }

private:
    // While a rectangle waits for the window's frame, the window is still
    // being placed ("placing", which tests read to know it at rest).
    void SetPending(bool pending) {
        hasPending_ = pending;
        setProperty("placing", pending);
    }
    static QSize& KnownFrameExtra() {
        static QSize extra(0, 0);
        return extra;
    }
    void ApplyConstraints() {
        setProperty("frameExtra", extra_);
        if (fixedInner_.isValid()) {
            setFixedSize(fixedInner_);
            return;
        }
        auto inner = [](int outer, int extra) { return outer ? std::max(1, outer - extra) : 0; };
        setMinimumSize(inner(minW_, extra_.width()), inner(minH_, extra_.height()));
        setMaximumSize(maxW_ ? inner(maxW_, extra_.width()) : QWIDGETSIZE_MAX,
                       maxH_ ? inner(maxH_, extra_.height()) : QWIDGETSIZE_MAX);
    }

public:
protected:
    bool event(QEvent* ev) override {
        const bool r = QWidget::event(ev);
        if (hasPending_ && ev->type() == QEvent::Show) FollowPendingFrame();
        return r;
    }
    void keyPressEvent(QKeyEvent* ev) override {
        if (form_ && ev->key() == Qt::Key_Escape && ev->modifiers() == Qt::NoModifier && form_->HandleEscape()) {
            ev->accept();
            return;
        }
        if (form_ && ev->key() == Qt::Key_F1 && ev->modifiers() == Qt::NoModifier && Application) {
            // A dialog without a topic of its own shows the nearest one: that
            // of the dialog beneath it, else the contents. (Another window
            // leaves F1 to the main menu's "Help Topics".)
            const std::string context = form_->NearestHelpContext();
            if (!context.empty() || form_->ShowingModally()) {
                Application->HelpJump(context);
                ev->accept();
                return;
            }
        }
        const bool enter = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
        if (form_ && enter && (ev->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && form_->HandleEnter()) {
            ev->accept();
            return;
        }
        QWidget::keyPressEvent(ev);
    }
    void closeEvent(QCloseEvent* ev) override {
        if (form_ && !form_->HandleCloseRequest()) ev->ignore();
        else ev->accept();
    }
    // Only showing and hiding by the program count: the window system's own
    // (restoring or minimizing the window) leaves the form visible, as it is.
    void showEvent(QShowEvent* ev) override {
        if (form_ && !ev->spontaneous()) form_->HandleShowEvent();
    }
    void hideEvent(QHideEvent* ev) override {
        if (form_ && !ev->spontaneous()) form_->HandleHideEvent();
    }
    void changeEvent(QEvent* ev) override {
        if (ev->type() == QEvent::ActivationChange && form_) form_->HandleActivation(isActiveWindow());
        QWidget::changeEvent(ev);
    }

private:
    QVBoxLayout* layout_;
    QWidget* client_;
    QRect pending_;
    bool hasPending_ = false, framed_ = false;
    QTimer* watch_ = nullptr;
    QElapsedTimer following_;
    // How long the frame is followed after a placement or a show.
    static constexpr qint64 kFrameFollowMs = 15000;
    QMargins lastMargins_;
    QSize extra_ = KnownFrameExtra();
    int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
    QSize fixedInner_;
    int innerW_ = 0, innerH_ = 0;
};

// Receives window messages from other instances for one form. Each connection
// has its own decoder, dropped with the connection. One connection at a time
// sends messages (a second start sends its whole path over one): the others
// wait until it has closed, so their messages never interleave; a sender that
// goes quiet for long is dropped, and the form learns when a sender has gone.
class MessageServer : public QObject {
public:
    MessageServer(TForm* form, const std::string& className) : form_(form) {
        const std::string channel = Platform::MessageChannelPath(className);
        if (channel.empty()) return;   // no private runtime folder: no channel
        QString path = Platform::ToQ(channel);
        QLocalServer::removeServer(path);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(path)) return;
        Platform::RestrictToOwner(channel);
        QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_.nextPendingConnection()) {
                // Bounded: Qt reads no further ahead than this.
                s->setReadBufferSize(64 * 1024);
                const quint64 id = nextId_++;
                connections_[id].socket = s;
                QObject::connect(s, &QLocalSocket::readyRead, this, [this, id] { Pull(id); });
                QObject::connect(s, &QLocalSocket::disconnected, this, [this, id] { Closed(id); });
                Pull(id);
            }
        });
        idle_.setInterval(1000);
        QObject::connect(&idle_, &QTimer::timeout, this, [this] { CheckIdle(); });
        idle_.start();
    }
    ~MessageServer() override {
        for (auto& [id, c] : connections_)
            if (c.socket) QObject::disconnect(c.socket, nullptr, this, nullptr);
        server_.close();
    }

private:
    struct Connection {
        QPointer<QLocalSocket> socket;
        Platform::ChannelDecoder decoder;
        int quietSeconds = 0;
        bool closed = false;
    };

    void Pull(quint64 id) {
        auto it = connections_.find(id);
        if (it == connections_.end() || !it->second.socket) return;
        QByteArray bytes = it->second.socket->readAll();
        it->second.decoder.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        it->second.quietSeconds = 0;
        Process();
    }

    void Closed(quint64 id) {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        // What the peer wrote before it closed is still taken.
        if (QLocalSocket* s = it->second.socket) {
            QByteArray bytes = s->readAll();
            it->second.decoder.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            QObject::disconnect(s, nullptr, this, nullptr);
            s->deleteLater();
        }
        it->second.socket = nullptr;
        it->second.closed = true;
        Process();
    }

    // Handles every frame that may be handled now: the sender's first, then
    // the finds of the others, and the next sender once the last has gone.
    void Process() {
        if (busy_) {
            // A message is being handled (its handler may run a modal loop):
            // the rest waits until it has returned.
            deferred_ = true;
            return;
        }
        busy_ = true;
        bool progress = true;
        while (progress) {
            progress = false;
            std::vector<quint64> order;
            if (sender_) order.push_back(sender_);
            for (auto& [id, c] : connections_)
                if (id != sender_) order.push_back(id);
            for (quint64 id : order) progress = Step(id) || progress;
            if (deferred_) {
                deferred_ = false;
                progress = true;
            }
        }
        busy_ = false;
    }

    bool Step(quint64 id) {
        bool changed = false;
        Platform::ChannelFrame f;
        std::string title;
        while (true) {
            auto it = connections_.find(id);
            if (it == connections_.end()) return true;
            Connection& c = it->second;
            if (!c.decoder.HasFrame()) {
                if (!c.closed) return changed;
                const bool wasSender = sender_ == id;
                connections_.erase(it);
                if (wasSender) {
                    sender_ = 0;
                    // What a sender left unfinished is forgotten before the next one.
                    if (form_) Platform::Guard([&] { form_->MessageSenderGone(); });
                }
                return true;
            }
            if (sender_ && sender_ != id && NextIsSend(c.decoder)) return changed;
            changed = true;
            switch (c.decoder.Next(f, title)) {
                case Platform::ChannelDecoder::Event::Find: {
                    char answer = (form_ && form_->Caption() == title) ? 1 : 0;
                    Answer(id, &answer, 1);
                    break;
                }
                case Platform::ChannelDecoder::Event::Send: {
                    sender_ = id;
                    TMessage m;
                    m.Msg = f.message;
                    m.WParam = static_cast<WPARAM>(f.wParam);
                    m.LParam = static_cast<LPARAM>(f.lParam);
                    if (form_) Platform::Guard([&] { form_->Dispatch(m); });
                    std::int64_t result = m.Result;
                    Answer(id, reinterpret_cast<const char*>(&result), sizeof result);
                    break;
                }
                case Platform::ChannelDecoder::Event::Broken:
                case Platform::ChannelDecoder::Event::NeedMore:
                    // Not a frame: the connection is dropped, and nothing it sent
                    // stays.
                    if (QLocalSocket* s = c.socket) {
                        QObject::disconnect(s, nullptr, this, nullptr);
                        s->abort();
                        s->deleteLater();
                    }
                    c.socket = nullptr;
                    c.closed = true;
                    break;
            }
        }
    }

    void Answer(quint64 id, const char* data, qint64 size) {
        auto it = connections_.find(id);
        if (it == connections_.end() || !it->second.socket) return;
        it->second.socket->write(data, size);
        it->second.socket->flush();
    }

    static bool NextIsSend(const Platform::ChannelDecoder& decoder) {
        Platform::ChannelDecoder copy = decoder;
        Platform::ChannelFrame f;
        std::string t;
        return copy.Next(f, t) == Platform::ChannelDecoder::Event::Send;
    }

    void CheckIdle() {
        auto it = connections_.find(sender_);
        if (it == connections_.end() || !it->second.socket) return;
        if (it->second.socket->bytesAvailable() > 0 || it->second.decoder.HasFrame()) return;
        if (++it->second.quietSeconds >= kQuietLimit) Closed(sender_);
    }

    static constexpr int kQuietLimit = 5;
    TForm* form_;
    QLocalServer server_;
    QTimer idle_;
    std::map<quint64, Connection> connections_;
    quint64 nextId_ = 1;
    quint64 sender_ = 0;
    bool busy_ = false, deferred_ = false;
};

}   // namespace

struct TForm::Impl {
    FormWindow* window = nullptr;
    MessageServer* server = nullptr;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
};

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWindow(this)), impl_(new Impl) {
    impl_->window = static_cast<FormWindow*>(Handle());
    // Forms start hidden; a form made visible before its creation is shown by the application.
    TControl::SetVisible(false);
    // Re-place aligned children when the client area changes size.
    struct ResizeWatch : QObject {
        TForm* f;
        explicit ResizeWatch(TForm* form) : QObject(form->Hooks()), f(form) {}
        bool eventFilter(QObject*, QEvent* ev) override {
            if (ev->type() == QEvent::Resize) {
                f->Realign();
                if (f->OnResize) Platform::Guard([&] { f->OnResize(f); });
            }
            return false;
        }
    };
    impl_->window->Client()->installEventFilter(new ResizeWatch(this));
}

TForm::~TForm() {
    CutHooks();
    delete impl_->server;
    if (impl_->window) impl_->window->form_ = nullptr;
    if (Application) Application->FormDestroyed(this);
    delete impl_;
}

QWidget* TForm::ClientHandle() const { return impl_->window ? impl_->window->Client() : nullptr; }

std::string TForm::Caption() const { return caption_; }

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    impl_->window->setWindowTitle(Platform::ToQ(caption));
}

void TForm::SetVisible(bool v) {
    TControl::SetVisible(v);
    if (!created_) return;   // shown by the application after OnCreate
    if (v) {
        if (position_ == poScreenCenter && !impl_->window->isVisible()) {
            // Centred on the desktop each time the form opens.
            const QRect screen =
                QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
            // The frame is centred, as the window manager shows it.
            if (screen.isValid())
                SetBounds(screen.center().x() - Width() / 2, screen.center().y() - Height() / 2, Width(), Height());
        }
        impl_->window->show();
        if (formStyle_ == fsStayOnTop) impl_->window->raise();
    } else {
        impl_->window->hide();
    }
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // Outer size without window-manager decorations (which are not ours to know).
    if (impl_->minW && width < impl_->minW) width = impl_->minW;
    if (impl_->minH && height < impl_->minH) height = impl_->minH;
    if (impl_->maxW && width > impl_->maxW) width = impl_->maxW;
    if (impl_->maxH && height > impl_->maxH) height = impl_->maxH;
    // The rectangle is the frame's, title bar and borders included (as
    // Left(), Top(), Width() and Height() read it back). A new outer size
    // replaces a size given for the inside; a move keeps it.
    if (width != Width() || height != Height()) impl_->window->ForgetInner();
    impl_->window->PlaceFrame(QRect(left, top, std::max(1, width), std::max(1, height)));
}

void TForm::SetClientWidth(int w) {
    SetBounds(Left(), Top(), w + impl_->window->FrameExtra().width(), Height());
    impl_->window->WantInner(w, 0);
}
void TForm::SetClientHeight(int h) {
    // The client area fills the window below the menu bar. Before the first
    // show the layout has not run, so the bar's own height is taken, not the
    // difference of the two widgets' heights. The frame stands outside too.
    QWidget* bar = impl_->window->layout() ? impl_->window->layout()->menuBar() : nullptr;
    int extra = !bar                         ? 0
                : impl_->window->isVisible() ? impl_->window->height() - impl_->window->Client()->height()
                                             : bar->sizeHint().height();
    SetBounds(Left(), Top(), Width(), h + std::max(0, extra) + impl_->window->FrameExtra().height());
    impl_->window->WantInner(0, h + std::max(0, extra));
}

void TForm::SetFixedClientSize(int w, int h) {
    SetClientWidth(w);
    SetClientHeight(h);
    QWidget* bar = impl_->window->layout() ? impl_->window->layout()->menuBar() : nullptr;
    impl_->window->FixInner(QSize(w, h + (bar ? bar->sizeHint().height() : 0)));
}

TWindowState TForm::WindowState() const {
    auto s = impl_->window->windowState();
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    Qt::WindowStates st = impl_->window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (s == wsMinimized) st |= Qt::WindowMinimized;
    if (s == wsMaximized) st |= Qt::WindowMaximized;
    impl_->window->setWindowState(st);
}

void TForm::SetFormStyle(TFormStyle s) {
    formStyle_ = s;
    impl_->window->setWindowFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
}

void TForm::SetBorderIcons(bool systemMenu, bool minimize, bool maximize) {
    QWidget* w = impl_->window;
    w->setWindowFlag(Qt::CustomizeWindowHint, true);
    w->setWindowFlag(Qt::WindowTitleHint, true);
    w->setWindowFlag(Qt::WindowSystemMenuHint, systemMenu);
    w->setWindowFlag(Qt::WindowCloseButtonHint, systemMenu);
    w->setWindowFlag(Qt::WindowMinimizeButtonHint, minimize);
    w->setWindowFlag(Qt::WindowMaximizeButtonHint, maximize);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    QWidget* w = impl_->window;
    const Qt::WindowFlags hints = w->windowFlags() & ~Qt::WindowType_Mask;
    w->setWindowFlags(hints | (style == bsDialog ? Qt::Dialog : Qt::Window));
    if (style == bsDialog) SetBorderIcons(true, false, false);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    impl_->window->SetMenuBar(menu ? menu->MenuBar() : nullptr);
}

QMenuBar* TForm::MenuBarHandle() const { return menu_ ? menu_->MenuBar() : nullptr; }

namespace {
// The forms shown modally on the screen, the innermost last.
std::vector<TForm*> g_modalForms;
// The forms whose close is under way: a close asked again meanwhile (the
// user closes the window again while the exit waits for its runs, the loop
// running) is refused rather than run a second time inside the first.
std::vector<const TForm*> g_closing;
}   // namespace

bool TForm::HandleCloseRequest() {
    if (std::find(g_closing.begin(), g_closing.end(), this) != g_closing.end()) return false;
    g_closing.push_back(this);
    struct Closing {
        const TForm* form;
        ~Closing() { std::erase(g_closing, form); }
    } closing{this};
    bool canClose = true;
    if (OnCloseQuery) Platform::Guard([&] { OnCloseQuery(this, canClose); });
    if (!canClose) return false;
    TCloseAction action = (Application && Application->MainForm() == this) ? caFree : caHide;
    if (OnClose) Platform::Guard([&] { OnClose(this, action); });
    if (action == caNone) return false;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return true;
    }
    if (action == caMinimize) {
        SetWindowState(wsMinimized);
        return false;
    }
    if (modalResult_ == 0) modalResult_ = mrCancel;
    // A window of its own (no modal showing) that had the keys gives them to
    // the place the application names once it has gone: the window manager
    // would pick a window of its own choice, one without a field.
    const bool hadKeys = !modalLoop_ && !inModal_ && impl_->window->isActiveWindow();
    TControl::SetVisible(false);
    if (hadKeys) Platform::KeyboardAfterClose(this);
    if (action == caFree) Release();
    return true;
}

bool TForm::HandleEscape() {
    // The button marked as the form's cancel button answers Escape; a dialog
    // without one is cancelled by its button that closes it with mrCancel,
    // else by its "Cancel" or "Close" button, as desktop dialogs are.
    auto usable = [](TButton* b) { return b && b->Handle() && b->Handle()->isVisible() && b->Handle()->isEnabled(); };
    auto closing = [](TButton* b) {
        std::string caption = b->Caption();
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        return caption == "Cancel" || caption == "Close";
    };
    for (const int pass : {0, 1, 2}) {
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* b = dynamic_cast<TButton*>(Components(i));
            if (!usable(b)) continue;
            const bool answers = pass == 0 ? b->Cancel() : pass == 1 ? b->ModalResult() == mrCancel : closing(b);
            if (!answers) continue;
            b->Click();
            return true;
        }
    }
    // A dialog with a single button and nothing to cancel (an About box with
    // its "OK") closes on Escape as its title-bar close button would.
    if (borderStyle_ == bsDialog) {
        int buttons = 0;
        for (int i = 0; i < ComponentCount(); ++i)
            if (usable(dynamic_cast<TButton*>(Components(i)))) ++buttons;
        if (buttons == 1) {
            Close();
            return true;
        }
    }
    return false;
}

bool TForm::HandleEnter() {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* b = dynamic_cast<TButton*>(Components(i));
        if (!b || !b->Default() || !b->Handle() || !b->Handle()->isVisible() || !b->Handle()->isEnabled()) continue;
        b->Click();
        return true;
    }
    return false;
}

void TForm::Close() {
    if (impl_->window->isVisible()) {
        impl_->window->close();
    } else {
        HandleCloseRequest();
    }
}

namespace {
void EndKeyboardHoldUnlessAt(QWidget* window);
void TrackFields();
}   // namespace

void TForm::HandleShowEvent() {
    // A window the program shows takes the keyboard that a command held elsewhere.
    EndKeyboardHoldUnlessAt(impl_->window);
    TrackFields();
    // A dialog frame keeps the size the form gave its client area: the user
    // cannot resize it, nor the window manager maximize it.
    if (borderStyle_ == bsDialog) impl_->window->FixGivenInner();
    TControl::SetVisible(true);
    if (OnShow) Platform::Guard([&] { OnShow(this); });
    shownOnce_ = true;
    if (activeControl_) {
        // The window comes up with its active control ready for the keyboard.
        activeControl_->SetFocus();
        QPointer<FormWindow> w = impl_->window;
        QTimer::singleShot(0, w, [w] {
            if (w && w->isVisible()) w->activateWindow();
        });
    }
}

void TForm::HandleHideEvent() {
    if (OnHide) Platform::Guard([&] { OnHide(this); });
    if (modalLoop_) modalLoop_->quit();   // a hidden form's modal showing ends
}

void TForm::HandleActivation(bool active) {
    if (active && OnActivate) Platform::Guard([&] { OnActivate(this); });
    if (!active && OnDeactivate) Platform::Guard([&] { OnDeactivate(this); });
}

bool TForm::Active() const { return impl_->window->isActiveWindow(); }

void TForm::BringToFront() {
    EndKeyboardHoldUnlessAt(impl_->window);
    impl_->window->raise();
    impl_->window->activateWindow();
}

std::string TForm::NearestHelpContext() const {
    std::string context = HelpContext();
    // The dialogs beneath, the nearest first.
    auto it = std::find(g_modalForms.rbegin(), g_modalForms.rend(), this);
    if (it != g_modalForms.rend()) ++it;
    for (; context.empty() && it != g_modalForms.rend(); ++it) context = (*it)->HelpContext();
    return context;
}

void TForm::SetModalResult(int r) {
    modalResult_ = r;
    // A result ends the modal showing once the handler that set it returns;
    // a button's handler may still take it back (RunButtonClick ends it).
    if (r != 0 && buttonHandlersRunning_ == 0) EndModalShowing();
}

void TForm::EndModalShowing() {
    if (!modalLoop_) return;
    modalLoop_->quit();
    // The window goes at once, as a closed dialog does: its loop returns
    // only once every call above it on the stack has (a box's loop, a
    // command that runs the events), and until then the window would stay
    // in front taking keys that no longer reach anything.
    if (impl_->window) impl_->window->hide();
}

void TForm::RunButtonClick(int result, const std::function<void()>& handler) {
    // The form may go while the handler runs (a box it shows runs the events):
    // its hooks object goes with it.
    QPointer<QObject> alive = Hooks();
    modalResult_ = result;
    ++buttonHandlersRunning_;
    struct Running {
        TForm* f;
        QPointer<QObject>& alive;
        ~Running() {
            if (alive) --f->buttonHandlersRunning_;
        }
    } running{this, alive};
    handler();
    if (!alive) return;
    if (buttonHandlersRunning_ != 1) {
        // Another button's handler is still under way: it showed a box, and
        // input came in while its call unwinds (Escape after the box, say).
        // That click is the user's latest word; the outer call ends the
        // showing with its result once the other handler has returned,
        // whatever that handler decided before.
        if (modalResult_ != 0) laterResult_ = modalResult_;
        return;
    }
    if (laterResult_ != 0) modalResult_ = std::exchange(laterResult_, 0);
    if (modalResult_ != 0) EndModalShowing();
}

int TForm::ShowModal() {
    // A form that frees itself on close is freed after ShowModal has returned
    // to its caller, which may still read the form's controls.
    struct ModalScope {
        TForm* f;
        explicit ModalScope(TForm* form) : f(form) { f->inModal_ = true; }
        ~ModalScope() {
            f->inModal_ = false;
            if (f->releaseAfterModal_) {
                f->releaseAfterModal_ = false;
                f->Release();
            }
        }
    } scope(this);
    modalResult_ = 0;
    laterResult_ = 0;
    Platform::ModalRequest req;
    req.kind = "Form";
    req.caption = Caption();
    req.form = this;
    if (Platform::HasModalResponder()) {
        Platform::ModalAnswer a = Platform::RunModal(req);
        if (modalResult_ == 0) modalResult_ = a.result;
        return modalResult_;
    }
    return ShowModalOnScreen();
}

int TForm::ShowModalOnScreen() {
    modalResult_ = 0;
    laterResult_ = 0;
    Platform::CountBoxShownOnScreen();
    QPointer<FormWindow> w = impl_->window;
    w->setWindowModality(Qt::ApplicationModal);
    created_ = true;
    SetVisible(true);
    // The loop ends when a result is set, the window is hidden or it goes;
    // nothing wakes the program while the user does nothing.
    QEventLoop loop;
    if (w) QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    struct LoopScope {
        QEventLoop*& slot;
        QEventLoop* outer;
        LoopScope(QEventLoop*& s, QEventLoop* l) : slot(s), outer(s) { slot = l; }
        ~LoopScope() { slot = outer; }
    } loopScope(modalLoop_, &loop);
    struct StackScope {
        TForm* f;
        explicit StackScope(TForm* form) : f(form) { g_modalForms.push_back(form); }
        ~StackScope() { std::erase(g_modalForms, f); }
    } stackScope(this);
    if (w && modalResult_ == 0 && w->isVisible()) loop.exec();
    if (w) {
        w->hide();
        w->setWindowModality(Qt::NonModal);
    }
    return modalResult_;
}

void TForm::Release() {
    if (inModal_) {
        releaseAfterModal_ = true;
        return;
    }
    // A drag started from one of the form's widgets (selected text dragged
    // in an editor or a field) runs an event loop of its own inside that
    // widget's mouse handler, which goes on with the widget once the drag
    // ends: the form must not go from under it. The drag is called off, and
    // the form goes when the drag's object does, which the toolkit deletes
    // once the handler has returned.
    if (QWidget* w = Handle()) {
        const QList<QDrag*> drags = w->findChildren<QDrag*>();
        if (!drags.isEmpty()) {
            QDrag::cancel();
            QObject::connect(
                drags.first(), &QObject::destroyed, w, [this] { Release(); }, Qt::QueuedConnection);
            return;
        }
    }
    QTimer::singleShot(0, [this] { delete this; });
}

void TForm::SetWindowClassName(const std::string& className) {
    className_ = className;
    delete impl_->server;
    impl_->server = new MessageServer(this, className);
}

void TForm::SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    impl_->minW = minWidth;
    impl_->minH = minHeight;
    impl_->maxW = maxWidth;
    impl_->maxH = maxHeight;
    impl_->window->SetOuterLimits(minWidth, minHeight, maxWidth, maxHeight);
}

void TForm::DoCreate() {
    if (created_) return;
    created_ = true;
    if (OnCreate) Platform::Guard([&] { OnCreate(this); });
}

bool TForm::Showing() const { return impl_->window->isVisible(); }

// ---- TApplication --------------------------------------------------------------

namespace {
// The program's icon, drawn at each size a window manager asks for: a white
// "V" on a dark blue rounded square.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x1f, 0x3f, 0x8f));
        g.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QPainterPath v;
        v.moveTo(size * 0.2, size * 0.2);
        v.lineTo(size * 0.5, size * 0.82);
        v.lineTo(size * 0.8, size * 0.2);
        g.setPen(QPen(Qt::white, std::max(2.0, size / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Qt::NoBrush);
        g.drawPath(v);
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}
}   // namespace

TApplication::TApplication() : TComponent(nullptr) {
    if (!qApp) return;
    auto* app = static_cast<QApplication*>(qApp);
    app->setQuitOnLastWindowClosed(false);
    // Every window of the program, dialogs and message boxes included, shows it.
    app->setWindowIcon(ProgramIcon());
}

TApplication::~TApplication() {
    // The forms go first, the newest first; each runs its OnDestroy.
    while (!forms_.empty()) {
        TForm* f = forms_.back();
        forms_.pop_back();
        if (f->OnDestroy) Platform::Guard([&] { f->OnDestroy(f); });
        delete f;
    }
}

void TApplication::RegisterForm(TForm* f) {
    forms_.push_back(f);
    if (!mainForm_) mainForm_ = f;
}

void TApplication::FormDestroyed(TForm* f) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    if (mainForm_ == f) mainForm_ = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (qApp) QApplication::setApplicationDisplayName(QString());
}

void TApplication::Run() {
    if (terminated_) return;
    if (mainForm_) mainForm_->Show();
    if (terminated_) return;
    QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    QTimer::singleShot(0, [] { QApplication::exit(0); });
}

namespace {
constexpr int kIdleCallLimitMs = 200;
}   // namespace

void TApplication::QueueCall(std::function<void()> call) {
    QTimer::singleShot(0, qApp, [call = std::move(call)] { Platform::Guard(call); });
}

void TApplication::QueueCallWhenIdle(std::function<void()> call) {
    // Runs at the first of: the loop about to wait for new events (what was
    // pending is done and the display connection has just been flushed), or
    // a short while, for loops that never wait (events handled by hand).
    struct Pending {
        std::function<void()> call;
        QMetaObject::Connection idle;
    };
    auto pending = std::make_shared<Pending>();
    pending->call = std::move(call);
    const auto fire = [this, pending] {
        if (!pending->call) return;
        QObject::disconnect(pending->idle);
        QueueCall(std::exchange(pending->call, nullptr));
    };
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
        pending->idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, fire);
    QTimer::singleShot(kIdleCallLimitMs, qApp, fire);
}

void TApplication::Restore() {
    for (TForm* f : forms_)
        if (f->WindowState() == wsMinimized) f->SetWindowState(wsNormal);
}

void TApplication::ShowException(const std::exception& e) {
    std::string msg = e.what();
    if (!msg.empty() && msg.back() != '.') msg += '.';
    MessageDlg(msg, mtError, TMsgDlgButtons() << mbOK, 0);
}

void TApplication::HelpJump(const std::string& context) {
    if (OnHelp) OnHelp(context);
}

void TApplication::HelpContents() {
    if (OnHelp) OnHelp(std::string());
}

void TApplication::HelpQuit() {
    if (OnHelpQuit) OnHelpQuit();
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    cursor_ = c;
    if (!qApp) return;
    if (c == crDefault) {
        if (overriding_) QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
    } else if (overriding_) {
        QGuiApplication::changeOverrideCursor(QCursor(Platform::CursorShape(c)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(Platform::CursorShape(c)));
        overriding_ = true;
    }
    // The busy cursor is set before work that holds the event loop: send it to
    // the display now, or it would show only after the work.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (x11->connection()) xcb_flush(x11->connection());
}

// ---- Guard -------------------------------------------------------------------------

void Platform::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    } catch (...) {
        if (Application) Application->ShowException(Exception("Unknown exception"));
    }
}

// ---- the keyboard held at a control after a command ----------------------------

namespace {

class KeyboardHolder : public QObject {
public:
    void Begin(QWidget* target, std::function<void()> give) {
        End();
        if (!qApp || !target) return;
        if (!installed_) {
            installed_ = true;
            qApp->installEventFilter(this);
            QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { Activated(w); });
        }
        target_ = target;
        give_ = std::move(give);
        since_.start();
    }
    void End() {
        target_ = nullptr;
        give_ = nullptr;
    }
    void EndUnlessAt(QWidget* window) {
        if (target_ && target_->window() != window) End();
    }
    bool Held() {
        if (target_ && since_.elapsed() > Platform::kKeyboardHoldMs) End();
        return target_ != nullptr;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        const QEvent::Type t = ev->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
        if (!Held() || !obj->isWidgetType() || !ev->spontaneous()) return false;
        if (t == QEvent::MouseButtonPress) {   // the user acts: wherever it is, it stays there
            End();
            return false;
        }
        QWidget* at = static_cast<QWidget*>(obj)->window();
        if (at == target_->window()) {
            if (t == QEvent::KeyPress) End();   // typed where the keyboard was given
            return false;
        }
        // A key at another window of the program while the window system
        // settles (a box is up: it is the box's) goes on to the control.
        if (QApplication::activeModalWidget()) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        QKeyEvent copy(t, k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(), k->nativeModifiers(),
                       k->text(), k->isAutoRepeat(), static_cast<quint16>(k->count()));
        QCoreApplication::sendEvent(target_, &copy);
        return true;
    }

private:
    void Activated(QWindow* w) {
        if (!w || !Held() || !Application) return;
        if (target_->window()->windowHandle() == w) return;
        // Once the events queued meanwhile (the window system's next
        // activation, a click of the user) have run.
        Application->QueueCallWhenIdle([this] {
            if (!Held() || QApplication::activeModalWidget()) return;
            QWidget* active = QApplication::activeWindow();
            if (active && active == target_->window() && target_->hasFocus()) return;
            if (give_) Platform::Guard([&] { give_(); });
        });
    }

    QPointer<QWidget> target_;
    std::function<void()> give_;
    QElapsedTimer since_;
    bool installed_ = false;
};

KeyboardHolder& Holder() {
    static KeyboardHolder* holder = new KeyboardHolder;
    return *holder;
}

void EndKeyboardHoldUnlessAt(QWidget* window) { Holder().EndUnlessAt(window); }

// The field each window had the keyboard in last (a control that is no button:
// a click on a dialog's button takes the focus from its field).
QHash<QWidget*, QPointer<QWidget>>& LastFields() {
    static QHash<QWidget*, QPointer<QWidget>> fields;
    return fields;
}

void TrackFields() {
    static bool tracking = false;
    if (tracking || !qApp) return;
    tracking = true;
    QObject::connect(static_cast<QApplication*>(qApp), &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (!now || qobject_cast<QAbstractButton*>(now)) return;
        LastFields().insert(now->window(), now);
    });
}

std::function<void(TForm*)>& AfterCloseHook() {
    static std::function<void(TForm*)> hook;
    return hook;
}

}   // namespace

void Platform::HoldKeyboard(TWinControl* control, std::function<void()> give) {
    Holder().Begin(control ? control->Handle() : nullptr, std::move(give));
}

void Platform::SetKeyboardAfterClose(std::function<void(TForm* closed)> give) { AfterCloseHook() = std::move(give); }

void Platform::KeyboardAfterClose(TForm* closed) {
    if (AfterCloseHook()) Platform::Guard([&] { AfterCloseHook()(closed); });
}

QWidget* Platform::LastField(QWidget* window) {
    if (!window) return nullptr;
    QPointer<QWidget> f = LastFields().value(window->window());
    return f && f->window() == window->window() ? f.data() : nullptr;
}

void Platform::GiveKeyboardBack(QWidget* field) {
    if (!field || !field->isVisible()) {
        // Under a modal dialog the keys stay with the dialog.
        if (!QApplication::activeModalWidget()) KeyboardAfterClose(nullptr);
        return;
    }
    // The field's window in front with the focus in the field, its text
    // selected so that what is typed next replaces it.
    QPointer<QWidget> f = field;
    const auto give = [f] {
        if (!f || !f->isVisible()) return;
        f->window()->raise();
        f->window()->activateWindow();
        f->setFocus(Qt::OtherFocusReason);
        auto* line = qobject_cast<QLineEdit*>(f.data());
        if (auto* combo = qobject_cast<QComboBox*>(f.data())) line = combo->lineEdit();
        if (line) line->selectAll();
    };
    give();
    Holder().Begin(field, give);
    // A window manager that activates the window a moment later restores its
    // last focus: the field is given again once that has run.
    if (Application)
        Application->QueueCallWhenIdle([f, give] {
            if (f && f->isVisible() && f->window()->isActiveWindow() && !f->hasFocus()) give();
        });
}

void Platform::EndKeyboardHold() { Holder().End(); }
