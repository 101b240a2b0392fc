#include "platform/vcl/Startup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTextEdit>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/ToolkitCharsets.h"
#include "platform/core/Syscalls.h"

namespace {
// Alt with a letter, digit or sign is a menu key, never typing: a text
// control would take the letter of Alt+H as an "h". Shortcuts and button
// mnemonics have had their turn before the key reaches a control; what is
// left of the key goes nowhere. This holds for every text control of every
// window: line fields, spin boxes, editable lists, memos and editor panes.
class AltLettersTypeNothing : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        if (!(k->modifiers() & Qt::AltModifier) || (k->modifiers() & Qt::ControlModifier)) return false;
        const QString text = k->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        return IsTextControl(static_cast<QWidget*>(obj));
    }

private:
    static bool IsTextControl(QWidget* w) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QTextEdit*>(w) || w->inherits("QsciScintillaBase"))
            return true;
        // An editable list box hands its keys to its field itself.
        if (auto* box = qobject_cast<QComboBox*>(w)) return box->isEditable();
        // The editor panes get their keys on themselves or on their viewport.
        QWidget* parent = w->parentWidget();
        return parent && (qobject_cast<QPlainTextEdit*>(parent) || qobject_cast<QTextEdit*>(parent) ||
                          parent->inherits("QsciScintillaBase"));
    }
};

std::vector<std::string>& Args() {
    static std::vector<std::string> a;
    return a;
}

// ---- the session's end ----
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::function<void()> g_onSessionEnd;
bool g_sessionEnded = false;
pid_t g_programPid = 0;
int g_signalWrite = -1;
// End signals the program has received; counted inside the handler.
std::atomic<int> g_endSignals{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler counts without a lock");

void OnEndSignal(int sig) {
    // A child between its fork and its exec has the handler too: only the
    // program's own signals count.
    if (getpid() != g_programPid || g_signalWrite < 0) return;
    if (g_endSignals.fetch_add(1) > 0) {
        // A second signal ends the process at once, here, whatever its
        // user-interface thread does: ending the run may wait for a server,
        // or that thread may hang, and whoever sends it again will not wait.
        // The default action of the signal itself, so the sender sees why.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(sig, &fallback, nullptr);
        ::raise(sig);   // delivered when this handler returns
        return;
    }
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    ssize_t ignored = Sys::write(g_signalWrite, &byte, 1);
    (void)ignored;
    errno = saved;
}

// The session's end, once: the program's own steps, then the end of the run.
void EndSession() {
    if (g_sessionEnded) return;
    if (Application && Application->Terminated()) return;   // its own exit runs already
    g_sessionEnded = true;
    Platform::SetSessionEnding();
    if (g_onSessionEnd) Platform::Guard(g_onSessionEnd);
}

// The end of the run told by the desktop on the user-interface thread:
// EndSession, then the application ends as after its exit.
void EndRunNow() {
    if (Application && Application->Terminated()) return;   // its own exit runs already
    EndSession();
    if (Application) Application->Terminate();
    else QCoreApplication::exit(0);
}

// The session manager's "die" at the end of a log-out reaches the toolkit's
// application as a Quit event (the program never quits that way itself: it
// ends through its exit). Left to the toolkit, it would close the windows,
// and the close of an unsaved script would ask its question again although
// the log-out has asked it already (or was not allowed to). It ends the run
// as the other ends of the session do.
class DieFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target != qApp || event->type() != QEvent::Quit) return false;
        EndRunNow();
        return true;
    }
};

void EndSessionAtExit() {
    // The toolkit ends the process when its display has gone; a normal end
    // has no application left by now.
    if (Application) EndSession();
}
}   // namespace

void Platform::WatchSessionEnd(std::function<void()> onEnd) {
    g_onSessionEnd = std::move(onEnd);
    if (g_programPid) return;   // watched already
    g_programPid = getpid();
    int fds[2];
    if (Sys::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_signalWrite = fds[1];
        auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [fd = fds[0]] {
            char drained[16];
            while (Sys::read(fd, drained, sizeof drained) > 0) {}
            EndRunNow();
        });
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : kEndSignals) {
            // A signal the program was started to ignore (nohup, a background
            // job) stays ignored.
            struct sigaction before {};
            if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
            ::sigaction(sig, &action, nullptr);
        }
    }
    if (qApp) qApp->installEventFilter(new DieFilter(qApp));
    std::atexit(EndSessionAtExit);
}

void Platform::WatchSessionCommit(std::function<bool()> ask) {
    static std::function<bool()> g_ask;
    const bool first = !g_ask;
    g_ask = std::move(ask);
    if (!first || !qApp) return;
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp,
        [](QSessionManager& manager) {
            if (!g_ask || (Application && Application->Terminated())) return;
            // Waits until the manager lets this program talk to the user.
            if (!manager.allowsInteraction()) return;
            bool go = true;
            Platform::Guard([&] { go = g_ask(); });
            // The answer goes with the end of the talk: cancel first.
            if (!go) manager.cancel();
            manager.release();
        },
        Qt::DirectConnection);
}

void Platform::SetCommandLine(int argc, char** argv) { Args().assign(argv, argv + argc); }

void Platform::StartToolkit(int& argc, char** argv) {
    SetCommandLine(argc, argv);
    UseToolkitCharsets();
    if (qApp) return;
    // No shared OpenGL context is asked for here: the browser engine's is made
    // when the engine is loaded, the first time a page is needed.
    static QApplication* app = new QApplication(argc, argv);
    app->installEventFilter(new AltLettersTypeNothing(app));
    // Pictures come from the desktop's icon theme; without a desktop (or one
    // with the bare default theme) from the free theme the setup installs.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Tango"));
}

int ParamCount() { return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || index >= static_cast<int>(Args().size())) return std::string();
    return Args()[static_cast<size_t>(index)];
}
