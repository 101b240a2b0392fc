#include "platform/browser/CppWebBrowser.h"

#include <QFile>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "platform/vcl/QtBridge.h"

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TWinControl(owner, new QWebEngineView) {
    auto* v = static_cast<QWebEngineView*>(Handle());
    // The history's states are reported when they change, as the control's
    // command-state event does.
    auto check = [this, v] {
        const bool back = v->history()->canGoBack(), forward = v->history()->canGoForward();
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
    // The history is up to date only when the page has loaded; the address
    // changes earlier.
    QObject::connect(v, &QWebEngineView::urlChanged, v, check);
    QObject::connect(v, &QWebEngineView::loadFinished, v, check);
}

void TCppWebBrowser::GoBack() { static_cast<QWebEngineView*>(Handle())->back(); }
void TCppWebBrowser::GoForward() { static_cast<QWebEngineView*>(Handle())->forward(); }

void TCppWebBrowser::Navigate(const std::string& target) {
    auto* v = static_cast<QWebEngineView*>(Handle());
    QUrl url;
    if (!target.empty() && target[0] == '/') url = QUrl::fromLocalFile(QFile::decodeName(target.c_str()));
    else url = QUrl(Platform::ToQ(target));
    v->setUrl(url);
}

std::string TCppWebBrowser::LocationURL() const {
    return Platform::FromQ(static_cast<QWebEngineView*>(Handle())->url().toString(QUrl::FullyEncoded));
}

void TCppWebBrowser::Refresh() { static_cast<QWebEngineView*>(Handle())->reload(); }
