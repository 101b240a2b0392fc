// Internal to the platform layer: what the browser engine's module
// ("libvostrane_browser.so") and the program that loads it (BrowserEngine.h)
// agree on. The module is built below the layer and includes only this.
//
// The interface is plain C++ over Qt types, and the module says which
// revision of it it speaks so that a stale module is refused with a message
// instead of crashing.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

namespace Platform {

// One navigation of a view's main frame, before it starts.
struct BrowserRequest {
    QUrl url;
    // The address exactly as the engine sends it, when the page reported it
    // (a submitted form, a followed link): `url` holds it decoded in part
    // ("%7E" as "~"); empty otherwise.
    QByteArray exactUrl;
    bool formSubmission = false;   // a form of the page was submitted
    bool linkClick = false;   // a link of the page was followed
    bool hasPostData = false;
    QByteArray postData;   // the body the form posts, every byte of it
    QByteArray contentType;   // its type as the form sends it
    QByteArray charset;   // the character set a form sends in, as the engine names it ("UTF-8", "windows-1252")
    bool userAction = false;   // the submission followed a click or key of the user
};

// What a view reports to its control.
struct BrowserEvents {
    // Whether the control wants to see navigations (and submitted forms) at all.
    std::function<bool()> watchesNavigation;
    // Before a navigation of the main frame; true cancels it. A submitted
    // form is reported once its body is known.
    std::function<bool(const BrowserRequest&)> beforeNavigate;
    // The history's states changed (or may have).
    std::function<void(bool canGoBack, bool canGoForward)> historyChanged;
    // The folder of the pages the program writes itself (canonical, ending
    // in "/"), or "": each page there is shown alone, and no page anywhere
    // loads a file from it.
    std::function<QString()> privateFolder;
};

// One engine view, a child widget of the control.
class BrowserView {
public:
    virtual ~BrowserView() = default;
    virtual QWidget* Widget() = 0;
    // Starts the page's side in the engine (its contents, the view that shows
    // them, its renderer) without loading anything; a first Load does it
    // itself when it has not been done.
    virtual void Prepare() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual QUrl Url() const = 0;
    virtual void Reload() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
};

// The module's entry points (C names).
inline constexpr int kBrowserInterfaceRevision = 5;
inline constexpr char kBrowserRevisionSymbol[] = "vostrane_browser_revision";   // int (*)()
inline constexpr char kBrowserStartSymbol[] = "vostrane_browser_start";   // void (*)()
inline constexpr char kBrowserMakeViewSymbol[] = "vostrane_browser_make_view";   // MakeBrowserView
using BrowserRevisionFn = int (*)();
using BrowserStartFn = void (*)();
// Makes a view; starts the engine first when it has not started yet.
using MakeBrowserView = BrowserView* (*)(QWidget* parent, const BrowserEvents& events);

}   // namespace Platform
