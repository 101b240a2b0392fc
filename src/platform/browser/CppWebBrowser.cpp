#include "platform/browser/CppWebBrowser.h"

#include <QFile>
#include <QUrl>
#include <QWebEngineView>

#include "platform/vcl/QtBridge.h"

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TWinControl(owner, new QWebEngineView) {}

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
