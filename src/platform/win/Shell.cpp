#include "platform/win/Shell.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTextBrowser>
#include <QUrl>

#include "platform/vcl/QtBridge.h"

namespace {

Platform::ShellOpenHook& Hook() {
    static Platform::ShellOpenHook hook;
    return hook;
}

bool IsWebAddress(const std::string& s) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (s.rfind(scheme, 0) == 0) return true;
    return false;
}

// The help window: one text browser, reused for every page.
QPointer<QTextBrowser>& HelpBrowser() {
    static QPointer<QTextBrowser> browser;
    return browser;
}

// Where the keys go once the help window is closed.
QPointer<QWidget>& HelpKeysBack() {
    static QPointer<QWidget> back;
    return back;
}

// Gives the keyboard back when the help window the user has read closes.
class KeysBackOnClose : public QObject {
public:
    explicit KeysBackOnClose(QWidget* help) : QObject(help) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::Close || !obj->isWidgetType()) return false;
        auto* help = static_cast<QWidget*>(obj);
        if (!help->isActiveWindow()) return false;   // closed from elsewhere: the keys are there
        QPointer<QWidget> back = HelpKeysBack();
        // Once the window has gone, so that its activation does not follow.
        QTimer::singleShot(0, qApp, [back] { Platform::GiveKeyboardBack(back.data()); });
        return false;
    }
};

}   // namespace

bool ShellExecuteA(const std::string& operation, const std::string& file) {
    if (Hook()) {
        Hook()(operation, file);
        return true;
    }
    if (operation != "open" || file.empty()) return false;
    const QUrl url = IsWebAddress(file) ? QUrl(Platform::ToQ(file)) : QUrl::fromLocalFile(Platform::ToQ(file));
    return QDesktopServices::openUrl(url);
}

void Platform::SetShellOpenHook(ShellOpenHook hook) { Hook() = std::move(hook); }

bool Platform::IsProgramFile(const std::string& path) {
    if (path.empty() || IsWebAddress(path)) return false;
    const QString p = ToQ(path);
    // A bare name is what a shell would look up and start.
    if (!p.contains('/')) return !QStandardPaths::findExecutable(p).isEmpty();
    const QFileInfo info(p);
    if (!info.exists() || info.isDir()) return false;
    if (info.isExecutable()) return true;
    if (info.suffix().compare("desktop", Qt::CaseInsensitive) == 0) return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* kind :
         {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
          "application/x-desktop", "application/x-shellscript", "application/x-perl", "text/x-python", "text/x-python3",
          "application/x-ms-dos-executable", "application/vnd.microsoft.portable-executable",
          "application/x-msdownload", "application/x-java-archive", "application/x-executable-script"})
        if (type.inherits(QString::fromLatin1(kind))) return true;
    return false;
}

void Platform::ShowHelpPage(const std::string& file, const std::string& caption) {
    QPointer<QTextBrowser>& b = HelpBrowser();
    // Help asked for from a modal dialog is read while the dialog is open: the
    // window belongs to the dialog, so that it stands in front of it and takes
    // the keyboard and the mouse (the dialog blocks every other window); it
    // goes with the dialog. Asked for elsewhere it is a window of its own.
    QWidget* modal = QApplication::activeModalWidget();
    if (b && b->parentWidget() != modal) {
        delete b.data();
        b = nullptr;
    }
    if (!b) {
        b = new QTextBrowser(modal);
        b->installEventFilter(new KeysBackOnClose(b));
        if (modal) b->setWindowFlag(Qt::Window);
        b->setAttribute(Qt::WA_DeleteOnClose, true);
        b->setOpenExternalLinks(true);
        // Whole on the screen the program is on: at most 560 x 460 with room
        // for the window manager's frame, centred in the screen's free area
        // (left to itself, the window manager may put it under the pointer,
        // half below the screen's edge).
        QScreen* screen =
            QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
        constexpr int kFrame = 40;   // room for a title bar and borders
        if (screen) {
            const QRect free = screen->availableGeometry();
            const QSize size(std::min(560, free.width() - kFrame), std::min(460, free.height() - kFrame));
            b->resize(size.expandedTo(QSize(200, 150)));
            b->move(free.x() + std::max(0, (free.width() - b->width() - kFrame) / 2),
                    free.y() + std::max(0, (free.height() - b->height() - kFrame) / 2));
        } else {
            b->resize(560, 460);
        }
    }
    // Once read and closed, the help window gives the keys back where they
    // were: to the dialog's field (also after a click on its "Help" button),
    // or to the field of the window the help was asked for at.
    if (QApplication::activeWindow() != b) HelpKeysBack() = LastField(modal ? modal : QApplication::activeWindow());
    const QFileInfo info(ToQ(file));
    if (info.isFile()) {
        b->setSearchPaths({info.absolutePath()});
        b->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    } else {
        b->setPlainText(QStringLiteral("The help page %1 is missing.").arg(ToQ(file)));
    }
    b->setWindowTitle(ToQ(caption));
    b->setProperty("vostranePage", ToQ(file));
    b->show();
    b->raise();
    b->activateWindow();
}

void Platform::CloseHelpWindow() {
    if (QPointer<QTextBrowser>& b = HelpBrowser()) {
        b->close();
        b = nullptr;
    }
}

std::string Platform::HelpWindowPage() {
    QPointer<QTextBrowser>& b = HelpBrowser();
    if (!b || !b->isVisible()) return std::string();
    return FromQ(b->property("vostranePage").toString());
}
