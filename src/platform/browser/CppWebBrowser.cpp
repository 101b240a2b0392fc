#include "platform/browser/CppWebBrowser.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/browser/BrowserEngine.h"
#include "platform/vcl/QtBridge.h"

namespace {
// Makes the engine's view when the control is first shown on the screen.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(TCppWebBrowser* b) : QObject(b->Hooks()), browser_(b) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // With no page asked for yet, nothing waits for the view.
        if (e->type() == QEvent::Show && !browser_->EngineCreated()) browser_->MakeViewSoon(true);
        return false;
    }

private:
    TCppWebBrowser* browser_;
};

// The private page folder as given, and with its links resolved (the form
// the engine's requests are compared in; made when first asked, since the
// folder may be made after it is named).
QString& PrivateFolder() {
    static QString folder;
    return folder;
}

QString CanonicalPrivateFolder() {
    const QString& folder = PrivateFolder();
    if (folder.isEmpty()) return QString();
    const QString real = QFileInfo(folder).canonicalFilePath();
    // A folder that is not there (yet): its name as given still keeps pages
    // out of it.
    const QString path = real.isEmpty() ? QDir::cleanPath(folder) : real;
    return path.endsWith('/') ? path : path + '/';
}
}   // namespace

void TCppWebBrowser::SetPrivatePageFolder(const std::string& folder) {
    PrivateFolder() = QFile::decodeName(folder.c_str());
}

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TWinControl(owner, new QWidget) {
    // The engine's view is made when the control first shows or loads a
    // page: the browser engine (its libraries, processes and graphics
    // context) costs start-up time and memory that a window without a page
    // never needs.
    auto* layout = new QVBoxLayout(Handle());
    layout->setContentsMargins(0, 0, 0, 0);
    Handle()->installEventFilter(new ShowWatcher(this));
}

TCppWebBrowser::~TCppWebBrowser() {
    CutHooks();
    alive_.reset();
    // The view's widget is a child of the control's and goes with it.
    delete engine_;
}

static QUrl PageUrl(const std::string& target) {
    if (!target.empty() && target[0] == '/') return QUrl::fromLocalFile(QFile::decodeName(target.c_str()));
    return QUrl(Platform::ToQ(target));
}

void TCppWebBrowser::MakeViewSoon(bool whenQuiet) {
    if (engine_ || triedEngine_) return;
    if (starting_) {
        // A page asked for while the steps wait for a quiet moment.
        if (!whenQuiet) Platform::StartBrowserEngine([] {});
        return;
    }
    // The engine's first start holds the windows for a while (its libraries,
    // its context, its helper processes): it is started in steps, with the
    // windows answering between them, and the click or key that asked for
    // the page is over and painted before.
    starting_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto made = [this, alive, whenQuiet] {
        if (alive.expired()) return;
        starting_ = false;
        if (engine_ || triedEngine_) return;   // made at once meanwhile
        if (!MakeView()) return;
        // The first page's own start is as long as a step of the engine's:
        // the page's side in the engine (its contents, the view that shows
        // them, its renderer's start), then the page asked for, each in a
        // pass of the event loop of its own.
        NextStep(alive, whenQuiet, [this, alive, whenQuiet] {
            engine_->Prepare();
            NextStep(alive, whenQuiet, [this] { LoadPending(); });
        });
    };
    if (whenQuiet) Platform::StartBrowserEngineWhenQuiet(made);
    else Platform::StartBrowserEngine(made);
}

void TCppWebBrowser::StartEngineWhenQuiet() {
    if (!Platform::BrowserEngineAsked()) Platform::StartBrowserEngineWhenQuiet([] {});
}

bool TCppWebBrowser::EngineStartAsked() { return Platform::BrowserEngineAsked(); }

void TCppWebBrowser::NextStep(const std::weak_ptr<bool>& alive, bool whenQuiet, std::function<void()> step) {
    // A timer, so that the window system's events waiting meanwhile (keys,
    // paints, the window manager's pings) are handled before the step.
    Platform::NextBrowserStep(whenQuiet, [alive, step = std::move(step)] {
        if (!alive.expired()) step();
    });
}

QWidget* TCppWebBrowser::View() const {
    if (engine_) return engine_->Widget();
    if (triedEngine_) return nullptr;
    auto* self = const_cast<TCppWebBrowser*>(this);
    if (!self->MakeView()) return nullptr;
    self->LoadPending();
    return engine_->Widget();
}

bool TCppWebBrowser::MakeView() {
    triedEngine_ = true;
    // Without its engine the control stays an empty pane.
    Platform::MakeBrowserView make = Platform::BrowserEngine();
    if (!make) {
        hasPending_ = false;
        pending_.clear();
        return false;
    }
    Platform::BrowserEvents events;
    events.watchesNavigation = [this] { return static_cast<bool>(OnBeforeNavigate2); };
    events.privateFolder = [] { return CanonicalPrivateFolder(); };
    events.beforeNavigate = [this](const Platform::BrowserRequest& r) {
        TBrowserNavigation n;
        n.URL = r.exactUrl.isEmpty() ? Platform::FromQ(r.url.toString(QUrl::FullyEncoded))
                                     : std::string(r.exactUrl.constData(), static_cast<size_t>(r.exactUrl.size()));
        n.FormSubmission = r.formSubmission;
        n.LinkClick = r.linkClick;
        n.HasPostData = r.hasPostData;
        n.PostData.assign(r.postData.constData(), static_cast<size_t>(r.postData.size()));
        n.ContentType.assign(r.contentType.constData(), static_cast<size_t>(r.contentType.size()));
        n.Charset.assign(r.charset.constData(), static_cast<size_t>(r.charset.size()));
        n.UserAction = r.userAction;
        bool cancel = false;
        if (OnBeforeNavigate2) Platform::Guard([&] { OnBeforeNavigate2(this, n, cancel); });
        return cancel;
    };
    // The history's states are reported when they change, as the control's
    // command-state event does.
    events.historyChanged = [this](bool back, bool forward) {
        if (!OnCommandStateChange) return;
        if (back != canBack_) {
            canBack_ = back;
            Platform::Guard([&] { OnCommandStateChange(this, CSC_NAVIGATEBACK, back); });
        }
        if (forward != canForward_) {
            canForward_ = forward;
            Platform::Guard([&] { OnCommandStateChange(this, CSC_NAVIGATEFORWARD, forward); });
        }
    };
    engine_ = make(Handle(), events);
    Handle()->layout()->addWidget(engine_->Widget());
    return true;
}

void TCppWebBrowser::LoadPending() {
    if (!engine_ || !hasPending_) return;
    hasPending_ = false;
    const std::string target = std::move(pending_);
    pending_.clear();
    engine_->Load(PageUrl(target));
}

bool TCppWebBrowser::EngineCreated() const { return engine_ != nullptr; }

void TCppWebBrowser::GoBack() {
    if (engine_) engine_->Back();
}
void TCppWebBrowser::GoForward() {
    if (engine_) engine_->Forward();
}

void TCppWebBrowser::Navigate(const std::string& target) {
    if (engine_) {
        // A page still waiting for the view's first steps is replaced.
        hasPending_ = false;
        pending_.clear();
        engine_->Load(PageUrl(target));
        return;
    }
    if (triedEngine_) return;   // no engine: the pane stays empty
    pending_ = target;
    hasPending_ = true;
    // An empty page needs no engine yet.
    MakeViewSoon(target == "about:blank");
}

std::string TCppWebBrowser::LocationURL() const {
    // The page asked for while the engine and the view start.
    if (hasPending_) return Platform::FromQ(PageUrl(pending_).toString(QUrl::FullyEncoded));
    return engine_ ? Platform::FromQ(engine_->Url().toString(QUrl::FullyEncoded)) : std::string();
}

void TCppWebBrowser::Refresh() {
    if (engine_) engine_->Reload();
}
