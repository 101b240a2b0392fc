#include "platform/browser/BrowserEngine.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QTimer>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/QtBridge.h"

// The toolkit keeps one OpenGL context that every other context shares
// resources with; the browser engine draws through it. It is made here, just
// before the engine is loaded, instead of when the application starts (which
// the toolkit does when asked to share contexts before the application
// exists): the engine finds it in place and starts as if it had been linked
// from the beginning. Without it the engine warns and crashes on its first
// page.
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
    // On a display without OpenGL the context stays invalid; the engine then
    // draws in software, as it does with its GPU switched off.
    shareContext = new QOpenGLContext;
    shareContext->create();
    qt_gl_set_global_share_context(shareContext);
    qAddPostRoutine(DeleteShareContext);
#endif
}

Platform::MakeBrowserView Load() {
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
    auto make = reinterpret_cast<Platform::MakeBrowserView>(library.resolve(Platform::kBrowserMakeViewSymbol));
    if (!revision || !make) {
        Error() = QStringLiteral("%1 is not the program's browser module.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    if (revision() != Platform::kBrowserInterfaceRevision) {
        Error() = QStringLiteral("%1 belongs to another build of the program.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    return make;
}

}  // namespace

namespace Platform {

namespace {
bool tried = false;
MakeBrowserView make = nullptr;
}  // namespace

void SetBrowserModulePath(const QString& path) {
    ModulePath() = path;
    // A module that failed may be tried again from the new place; a loaded
    // engine stays.
    if (!make) tried = false;
}

bool BrowserEngineLoaded() { return make != nullptr; }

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

}  // namespace Platform
