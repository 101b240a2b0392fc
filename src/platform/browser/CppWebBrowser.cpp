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
        if (e->type() == QEvent::Show && !browser_->EngineCreated()) browser_->View();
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
    // The view's widget is a child of the control's and goes with it.
    delete engine_;
}

QWidget* TCppWebBrowser::View() const {
    if (engine_) return engine_->Widget();
    if (triedEngine_) return nullptr;
    auto* self = const_cast<TCppWebBrowser*>(this);
    self->triedEngine_ = true;
    // Without its engine the control stays an empty pane.
    Platform::MakeBrowserView make = Platform::BrowserEngine();
    if (!make) return nullptr;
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
    return engine_->Widget();
}

bool TCppWebBrowser::EngineCreated() const { return engine_ != nullptr; }

void TCppWebBrowser::GoBack() { if (engine_) engine_->Back(); }
void TCppWebBrowser::GoForward() { if (engine_) engine_->Forward(); }

void TCppWebBrowser::Navigate(const std::string& target) {
    if (!View()) return;
    QUrl url;
    if (!target.empty() && target[0] == '/') url = QUrl::fromLocalFile(QFile::decodeName(target.c_str()));
    else url = QUrl(Platform::ToQ(target));
    engine_->Load(url);
}

std::string TCppWebBrowser::LocationURL() const {
    return engine_ ? Platform::FromQ(engine_->Url().toString(QUrl::FullyEncoded)) : std::string();
}

void TCppWebBrowser::Refresh() { if (engine_) engine_->Reload(); }
