#include "platform/browser/BrowserEngine.h"

#include <cstdio>
#include <deque>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/QtBridge.h"

// The toolkit keeps one OpenGL context that every other context shares
// resources with. The browser engine asks for it when it is loaded and when
// it starts (it warns, then crashes on its first page, when there is none),
// though its views draw in software here (see the module) and never use it.
// So it is put in place just before the engine is loaded, and never created
// on the display: no OpenGL driver is loaded for it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

const char kModuleName[] = "libvostrane_browser.so";

QString& ModulePath() {
    static QString path;
    return path;
}

QString& Error() {
    static QString error;
    return error;
}

#if QT_CONFIG(opengl)
QOpenGLContext* shareContext = nullptr;

void DeleteShareContext() {
    if (QOpenGLContext::globalShareContext() == shareContext) qt_gl_set_global_share_context(nullptr);
    delete shareContext;
    shareContext = nullptr;
}
#endif

void MakeShareContext() {
#if QT_CONFIG(opengl)
    if (QOpenGLContext::globalShareContext()) return;
    shareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(shareContext);
    qAddPostRoutine(DeleteShareContext);
#endif
}

Platform::BrowserStartFn startEngine = nullptr;

// The engine ends the whole process (exit(), unsaved scripts lost) when it
// starts for the superuser with its sandbox on; it is not started then. Only
// the user sets the sandbox aside (scripts/run does for the superuser).
bool SandboxRefusesSuperUser() {
    return geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
           !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

Platform::MakeBrowserView Load() {
    if (SandboxRefusesSuperUser()) {
        Error() = QStringLiteral(
            "The browser engine does not start for the superuser with its sandbox on. "
            "Start the program with QTWEBENGINE_DISABLE_SANDBOX=1 (scripts/run does) to use it without one.");
        return nullptr;
    }
    QString path = ModulePath();
    if (path.isEmpty()) path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kModuleName));
    if (!QFileInfo(path).isFile()) {
        Error() = QStringLiteral("%1 is missing.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    MakeShareContext();
    static QLibrary library;   // never unloaded: the engine's threads live until the process ends
    library.setFileName(path);
    if (!library.load()) {
        Error() = library.errorString();
        return nullptr;
    }
    auto revision = reinterpret_cast<Platform::BrowserRevisionFn>(library.resolve(Platform::kBrowserRevisionSymbol));
    if (!revision) {
        Error() = QStringLiteral("%1 is not the program's browser module.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Checked before the other entry points: another revision may name them otherwise.
    if (revision() != Platform::kBrowserInterfaceRevision) {
        Error() = QStringLiteral("%1 belongs to another build of the program.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    auto start = reinterpret_cast<Platform::BrowserStartFn>(library.resolve(Platform::kBrowserStartSymbol));
    auto make = reinterpret_cast<Platform::MakeBrowserView>(library.resolve(Platform::kBrowserMakeViewSymbol));
    if (!start || !make) {
        Error() = QStringLiteral("%1 is not the program's browser module.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    startEngine = start;
    return make;
}

}   // namespace

namespace Platform {

namespace {
bool tried = false;
MakeBrowserView make = nullptr;
bool engineStarted = false;
bool asked = false;
// A page has been asked for: no step waits for a quiet moment any more.
bool hurry = false;

// The next step in a pass of the event loop of its own: a timer, so that the
// window system's events (keys, paints, the window manager's pings) waiting
// meanwhile are handled before it.
void Next(std::function<void()> step) { QTimer::singleShot(1, qApp, std::move(step)); }

// How long the user has pressed no key and no mouse button before a step
// that waits for a quiet moment runs: longer than the pause between two keys
// of someone typing.
constexpr int kQuietMs = 400;

// Steps that wait for a quiet moment, run in order, one per quiet moment.
// While steps wait, every key and mouse button of the application starts
// the wait again.
class QuietSteps : public QObject {
public:
    explicit QuietSteps(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(kQuietMs);
        connect(&timer_, &QTimer::timeout, this, [this] { RunFirst(); });
    }
    void Add(std::function<void()> step) {
        steps_.push_back(std::move(step));
        if (steps_.size() > 1) return;
        qApp->installEventFilter(this);
        timer_.start();
    }
    // The waiting steps, each in a pass of its own, without waiting.
    void RunAllSoon() {
        std::deque<std::function<void()>> steps;
        steps.swap(steps_);
        Stop();
        for (auto& step : steps) Next(std::move(step));
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::InputMethod:
                timer_.start();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void RunFirst() {
        if (steps_.empty()) return;
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        if (steps_.empty()) Stop();
        else timer_.start();
        step();
    }
    void Stop() {
        timer_.stop();
        qApp->removeEventFilter(this);
    }

    QTimer timer_;
    std::deque<std::function<void()>> steps_;
};

QPointer<QuietSteps> quietSteps;

// The module (its libraries and their start-up routines), then the engine:
// each holds the windows for a while of its own.
void StartSteps(bool whenQuiet, std::function<void()> ready) {
    asked = true;
    if (tried && (!make || engineStarted)) {
        NextBrowserStep(whenQuiet, std::move(ready));
        return;
    }
    NextBrowserStep(whenQuiet, [whenQuiet, ready = std::move(ready)]() mutable {
        if (!BrowserEngine() || engineStarted) {
            NextBrowserStep(whenQuiet, std::move(ready));
            return;
        }
        NextBrowserStep(whenQuiet, [whenQuiet, ready = std::move(ready)]() mutable {
            if (!engineStarted) {
                engineStarted = true;
                startEngine();
            }
            NextBrowserStep(whenQuiet, std::move(ready));
        });
    });
}
}   // namespace

void NextBrowserStep(bool whenQuiet, std::function<void()> step) {
    if (!whenQuiet || hurry || !qApp) {
        Next(std::move(step));
        return;
    }
    if (!quietSteps) quietSteps = new QuietSteps(qApp);
    quietSteps->Add(std::move(step));
}

bool BrowserEngineAsked() { return asked; }
bool BrowserEngineStarted() { return engineStarted; }

void SetBrowserModulePath(const QString& path) {
    ModulePath() = path;
    // A module that failed may be tried again from the new place; a loaded
    // engine stays.
    if (!make) tried = false;
}

bool BrowserEngineLoaded() { return make != nullptr; }

void StartBrowserEngine(std::function<void()> ready) {
    hurry = true;
    if (quietSteps) quietSteps->RunAllSoon();
    StartSteps(false, std::move(ready));
}

void StartBrowserEngineWhenQuiet(std::function<void()> ready) { StartSteps(true, std::move(ready)); }

MakeBrowserView BrowserEngine() {
    if (tried) return make;
    tried = true;
    make = Load();
    if (!make) {
        const std::string text = "The web browser could not be started: pages cannot be shown.\n\n" + FromQ(Error());
        fprintf(stderr, "vostrane: %s\n", text.c_str());
        // Told once the current event is over: the first page is asked for
        // while a window is being shown or a page loaded.
        QTimer::singleShot(0, qApp, [text] { MessageDlg(text, mtError, TMsgDlgButtons() << mbOK, 0); });
    }
    return make;
}

}   // namespace Platform
