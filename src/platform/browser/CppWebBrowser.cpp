#include "platform/browser/CppWebBrowser.h"

#include <QEvent>
#include <QFile>
#include <QVBoxLayout>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "platform/vcl/QtBridge.h"

namespace {
// Makes the engine's view when the control is first shown on the screen.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(TCppWebBrowser* b) : browser_(b) {}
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
    // page: the browser engine (its processes and graphics context) costs
    // start-up time and memory that a window without a page never needs.
    auto* layout = new QVBoxLayout(Handle());
    layout->setContentsMargins(0, 0, 0, 0);
    Handle()->installEventFilter(new ShowWatcher(this));
}

QWebEngineView* TCppWebBrowser::View() const {
    if (view_) return view_;
    auto* self = const_cast<TCppWebBrowser*>(this);
    auto* v = new QWebEngineView(Handle());
    self->view_ = v;
    Handle()->layout()->addWidget(v);
    // The history's states are reported when they change, as the control's
    // command-state event does.
    auto check = [self, v] {
        const bool back = v->history()->canGoBack(), forward = v->history()->canGoForward();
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
    // The history is up to date only when the page has loaded; the address
    // changes earlier.
    QObject::connect(v, &QWebEngineView::urlChanged, v, check);
    QObject::connect(v, &QWebEngineView::loadFinished, v, check);
    return v;
}

bool TCppWebBrowser::EngineCreated() const { return view_ != nullptr; }

void TCppWebBrowser::GoBack() { if (view_) view_->back(); }
void TCppWebBrowser::GoForward() { if (view_) view_->forward(); }

void TCppWebBrowser::Navigate(const std::string& target) {
    QUrl url;
    if (!target.empty() && target[0] == '/') url = QUrl::fromLocalFile(QFile::decodeName(target.c_str()));
    else url = QUrl(Platform::ToQ(target));
    View()->setUrl(url);
}

std::string TCppWebBrowser::LocationURL() const {
    return view_ ? Platform::FromQ(view_->url().toString(QUrl::FullyEncoded)) : std::string();
}

void TCppWebBrowser::Refresh() { if (view_) view_->reload(); }
