#include "platform/browser/CppWebBrowser.h"

#include <QEvent>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/browser/BrowserEngine.h"
#include "platform/vcl/QtBridge.h"

namespace {
// Makes the engine's view when the control is first shown on the screen.
class ShowWatcher : public QObject {
public:
    ShowWatcher(TCppWebBrowser* b, QObject* parent) : QObject(parent), browser_(b) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && !browser_->EngineCreated()) browser_->MakeViewSoon();
        return false;
    }
private:
    TCppWebBrowser* browser_;
};
}  // namespace

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TWinControl(owner, new QWidget) {
    // The engine's view is made when the control first shows or loads a
    // page: the browser engine (its libraries, processes and graphics
    // context) costs start-up time and memory that a window without a page
    // never needs.
    auto* layout = new QVBoxLayout(Handle());
    layout->setContentsMargins(0, 0, 0, 0);
    Handle()->installEventFilter(new ShowWatcher(this, Handle()));
}

TCppWebBrowser::~TCppWebBrowser() {
    alive_.reset();
    // The view's widget is a child of the control's and goes with it.
    delete engine_;
}

static QUrl PageUrl(const std::string& target) {
    if (!target.empty() && target[0] == '/') return QUrl::fromLocalFile(QFile::decodeName(target.c_str()));
    return QUrl(Platform::ToQ(target));
}

void TCppWebBrowser::MakeViewSoon() {
    if (engine_ || triedEngine_ || starting_) return;
    // The engine's first start holds the windows for a while (its libraries,
    // its context, its helper processes): it is started in steps, with the
    // windows answering between them, and the click or key that asked for
    // the page is over and painted before.
    starting_ = true;
    std::weak_ptr<bool> alive = alive_;
    Platform::StartBrowserEngine([this, alive] {
        if (alive.expired()) return;
        starting_ = false;
        View();
    });
}

QWidget* TCppWebBrowser::View() const {
    if (engine_) return engine_->Widget();
    if (triedEngine_) return nullptr;
    auto* self = const_cast<TCppWebBrowser*>(this);
    self->triedEngine_ = true;
    // Without its engine the control stays an empty pane.
    Platform::MakeBrowserView make = Platform::BrowserEngine();
    if (!make) {
        self->hasPending_ = false;
        self->pending_.clear();
        return nullptr;
    }
    Platform::BrowserEvents events;
    events.watchesNavigation = [self] { return static_cast<bool>(self->OnBeforeNavigate2); };
    events.beforeNavigate = [self](const Platform::BrowserRequest& r) {
        TBrowserNavigation n;
        n.URL = Platform::FromQ(r.url.toString(QUrl::FullyEncoded));
        n.FormSubmission = r.formSubmission;
        n.LinkClick = r.linkClick;
        n.HasPostData = r.hasPostData;
        n.PostData.assign(r.postData.constData(), static_cast<size_t>(r.postData.size()));
        n.ContentType.assign(r.contentType.constData(), static_cast<size_t>(r.contentType.size()));
        n.UserAction = r.userAction;
        bool cancel = false;
        if (self->OnBeforeNavigate2) Platform::Guard([&] { self->OnBeforeNavigate2(self, n, cancel); });
        return cancel;
    };
    // The history's states are reported when they change, as the control's
    // command-state event does.
    events.historyChanged = [self](bool back, bool forward) {
        if (!self->OnCommandStateChange) return;
        if (back != self->canBack_) {
            self->canBack_ = back;
            Platform::Guard([&] { self->OnCommandStateChange(self, CSC_NAVIGATEBACK, back); });
        }
        if (forward != self->canForward_) {
            self->canForward_ = forward;
            Platform::Guard([&] { self->OnCommandStateChange(self, CSC_NAVIGATEFORWARD, forward); });
        }
    };
    self->engine_ = make(Handle(), events);
    Handle()->layout()->addWidget(engine_->Widget());
    if (hasPending_) {
        self->hasPending_ = false;
        engine_->Load(PageUrl(pending_));
        self->pending_.clear();
    }
    return engine_->Widget();
}

bool TCppWebBrowser::EngineCreated() const { return engine_ != nullptr; }

void TCppWebBrowser::GoBack() { if (engine_) engine_->Back(); }
void TCppWebBrowser::GoForward() { if (engine_) engine_->Forward(); }

void TCppWebBrowser::Navigate(const std::string& target) {
    if (engine_) {
        engine_->Load(PageUrl(target));
        return;
    }
    if (triedEngine_) return;   // no engine: the pane stays empty
    pending_ = target;
    hasPending_ = true;
    MakeViewSoon();
}

std::string TCppWebBrowser::LocationURL() const {
    if (engine_) return Platform::FromQ(engine_->Url().toString(QUrl::FullyEncoded));
    // The page asked for while the engine starts.
    return hasPending_ ? Platform::FromQ(PageUrl(pending_).toString(QUrl::FullyEncoded)) : std::string();
}

void TCppWebBrowser::Refresh() { if (engine_) engine_->Reload(); }
