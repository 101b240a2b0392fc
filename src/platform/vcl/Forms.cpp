#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/win/MessageChannel.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The top-level window of a form: an optional menu bar above the client area.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form) : form_(form) {
        setAttribute(Qt::WA_DeleteOnClose, false);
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

protected:
    void closeEvent(QCloseEvent* ev) override {
        if (form_ && !form_->HandleCloseRequest()) ev->ignore();
        else ev->accept();
    }
    void showEvent(QShowEvent*) override { if (form_) form_->HandleShowEvent(); }
    void hideEvent(QHideEvent*) override { if (form_) form_->HandleHideEvent(); }
    void changeEvent(QEvent* ev) override {
        if (ev->type() == QEvent::ActivationChange && form_) form_->HandleActivation(isActiveWindow());
        QWidget::changeEvent(ev);
    }

private:
    QVBoxLayout* layout_;
    QWidget* client_;
};

// Receives window messages from other instances for one form.
class MessageServer : public QObject {
public:
    MessageServer(TForm* form, const std::string& className) : form_(form) {
        QString path = Platform::ToQ(Platform::MessageChannelPath(className));
        QLocalServer::removeServer(path);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(path);
        QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] { Read(s); });
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                Read(s);
            }
        });
    }
    ~MessageServer() override { server_.close(); }

private:
    void Read(QLocalSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        while (true) {
            if (buf.size() < static_cast<qsizetype>(sizeof(Platform::ChannelFrame))) return;
            Platform::ChannelFrame f;
            std::memcpy(&f, buf.constData(), sizeof f);
            if (f.kind == Platform::ChannelFrame::kFind) {
                qsizetype need = static_cast<qsizetype>(sizeof f + f.titleLength);
                if (f.titleLength > 65536) { s->abort(); return; }
                if (buf.size() < need) return;
                std::string title(buf.constData() + sizeof f, f.titleLength);
                buf.remove(0, need);
                char answer = (form_ && form_->Caption() == title) ? 1 : 0;
                s->write(&answer, 1);
                s->flush();
            } else if (f.kind == Platform::ChannelFrame::kSend) {
                buf.remove(0, sizeof f);
                TMessage m;
                m.Msg = f.message;
                m.WParam = static_cast<WPARAM>(f.wParam);
                m.LParam = static_cast<LPARAM>(f.lParam);
                QPointer<QLocalSocket> guard(s);
                if (form_) Platform::Guard([&] { form_->Dispatch(m); });
                if (!guard) return;
                std::int64_t result = m.Result;
                s->write(reinterpret_cast<const char*>(&result), sizeof result);
                s->flush();
            } else {
                s->abort();
                return;
            }
        }
    }

    TForm* form_;
    QLocalServer server_;
    std::map<QLocalSocket*, QByteArray> buffers_;
};

}  // namespace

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
        ResizeWatch(TForm* form, QObject* parent) : QObject(parent), f(form) {}
        bool eventFilter(QObject*, QEvent* ev) override {
            if (ev->type() == QEvent::Resize) {
                f->Realign();
                if (f->OnResize) Platform::Guard([&] { f->OnResize(f); });
            }
            return false;
        }
    };
    impl_->window->Client()->installEventFilter(new ResizeWatch(this, impl_->window->Client()));
}

TForm::~TForm() {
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
            const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                 : QRect();
            if (screen.isValid())
                impl_->window->move(screen.center() - QPoint(impl_->window->width() / 2, impl_->window->height() / 2));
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
    // The position is the window's outer corner (as x() and y() read it back).
    impl_->window->move(left, top);
    impl_->window->resize(std::max(1, width), std::max(1, height));
}

void TForm::SetClientWidth(int w) { SetBounds(Left(), Top(), w, Height()); }
void TForm::SetClientHeight(int h) {
    // The client area fills the window below the menu bar. Before the first
    // show the layout has not run, so the bar's own height is taken, not the
    // difference of the two widgets' heights.
    QWidget* bar = impl_->window->layout() ? impl_->window->layout()->menuBar() : nullptr;
    int extra = !bar ? 0 : impl_->window->isVisible() ? impl_->window->height() - impl_->window->Client()->height()
                                                      : bar->sizeHint().height();
    SetBounds(Left(), Top(), Width(), h + std::max(0, extra));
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

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    impl_->window->SetMenuBar(menu ? menu->MenuBar() : nullptr);
}

QMenuBar* TForm::MenuBarHandle() const { return menu_ ? menu_->MenuBar() : nullptr; }

bool TForm::HandleCloseRequest() {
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
    TControl::SetVisible(false);
    if (action == caFree) Release();
    return true;
}

void TForm::Close() {
    if (impl_->window->isVisible()) {
        impl_->window->close();
    } else {
        HandleCloseRequest();
    }
}

void TForm::HandleShowEvent() {
    TControl::SetVisible(true);
    if (OnShow) Platform::Guard([&] { OnShow(this); });
    shownOnce_ = true;
}

void TForm::HandleHideEvent() {
    if (OnHide) Platform::Guard([&] { OnHide(this); });
}

void TForm::HandleActivation(bool active) {
    if (active && OnActivate) Platform::Guard([&] { OnActivate(this); });
    if (!active && OnDeactivate) Platform::Guard([&] { OnDeactivate(this); });
}

bool TForm::Active() const { return impl_->window->isActiveWindow(); }

void TForm::BringToFront() {
    impl_->window->raise();
    impl_->window->activateWindow();
}

void TForm::SetModalResult(int r) { modalResult_ = r; }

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
    Platform::ModalRequest req;
    req.kind = "Form";
    req.caption = Caption();
    req.form = this;
    if (Platform::HasModalResponder()) {
        Platform::ModalAnswer a = Platform::RunModal(req);
        if (modalResult_ == 0) modalResult_ = a.result;
        return modalResult_;
    }
    QPointer<FormWindow> w = impl_->window;
    w->setWindowModality(Qt::ApplicationModal);
    created_ = true;
    SetVisible(true);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!w || modalResult_ != 0 || !w->isVisible()) loop.quit();
    });
    poll.start(20);
    loop.exec();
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
    impl_->window->setMinimumSize(minWidth, minHeight);
    impl_->window->setMaximumSize(maxWidth ? maxWidth : QWIDGETSIZE_MAX, maxHeight ? maxHeight : QWIDGETSIZE_MAX);
}

void TForm::DoCreate() {
    if (created_) return;
    created_ = true;
    if (OnCreate) Platform::Guard([&] { OnCreate(this); });
}

bool TForm::Showing() const { return impl_->window->isVisible(); }

// ---- TApplication --------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
    if (qApp) static_cast<QApplication*>(qApp)->setQuitOnLastWindowClosed(false);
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

void TApplication::ProcessMessages() { QApplication::processEvents(); }

void TApplication::Restore() {
    for (TForm* f : forms_)
        if (f->WindowState() == wsMinimized) f->SetWindowState(wsNormal);
}

void TApplication::BringToFront() {
    if (mainForm_) mainForm_->BringToFront();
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
