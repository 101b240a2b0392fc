// Internal to the platform layer: the browser engine, kept in a module of its
// own ("libvostrane_browser.so" beside the executable) that is loaded the
// first time a window shows or loads a page. The engine's libraries, its
// graphics context and its start-up routines cost time and memory that a
// session without pages never needs; the program itself does not link them.
//
// The module and the program are built together: the interface below is
// plain C++ over Qt types, and the module says which revision of it it
// speaks so that a stale module is refused with a message instead of
// crashing.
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

// Loads the module once per process (the first call); later calls return
// what the first found. Null when the module is missing or broken: the user
// is told once why, and the controls stay empty panes.
MakeBrowserView BrowserEngine();
// Whether the engine is loaded in this process.
bool BrowserEngineLoaded();
// Loads the module and starts the engine (its context, threads and helper
// processes) in steps, each in a pass of the event loop of its own, so that
// the windows answer between them; then calls `ready` in a pass of its own
// (also when the module cannot be loaded: BrowserEngine() then says null).
// Once the engine runs, `ready` comes in the next pass.
void StartBrowserEngine(std::function<void()> ready);
// The same start, for a page that is likely to come but has not been asked
// for: each step waits for a quiet moment (no key or mouse button pressed
// for a while), so that it does not hold the window while the user types.
// A page asked for meanwhile (StartBrowserEngine) lets the steps left run at
// once.
void StartBrowserEngineWhenQuiet(std::function<void()> ready);
// A step of the engine's or of a view's start, in a pass of the event loop
// of its own; with `whenQuiet`, after a quiet moment as above, unless a page
// has been asked for since.
void NextBrowserStep(bool whenQuiet, std::function<void()> step);
// Whether the engine's start has been asked for (at once or when quiet),
// and whether the engine runs.
bool BrowserEngineAsked();
bool BrowserEngineStarted();
// Tests: the module file to load instead of the one beside the executable
// ("" for that one again). Unless the engine is loaded already, the next
// BrowserEngine() call tries again from there.
void SetBrowserModulePath(const QString& path);

}   // namespace Platform
