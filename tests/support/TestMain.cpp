// The main of every test program that needs the toolkit: headless, with the
// browser engine's sandbox off when running as root.
#include <filesystem>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include "platform/vcl/Startup.h"

namespace {
// The headless platform warns about window hints it cannot follow; keep the
// test output to what matters.
void QuietMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains("propagateSizeHints")) return;
    if (type == QtFatalMsg) abort();
    fprintf(stderr, "%s\n", qPrintable(msg));
    (void)ctx;
}
}   // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The engine lowers the priority of the page process of a pane that is
    // not shown; the tests load pages into hidden panes and wait for them,
    // and on a busy machine such a process waited for tens of seconds.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-renderer-backgrounding", 0);
    // Qt keeps compiled shaders under the cache folder it found first, which
    // is the first test's private home: written after that test removed it,
    // the cache would leave the folder behind in /tmp.
    setenv("QT_DISABLE_SHADER_DISK_CACHE", "1", 1);
    qInstallMessageHandler(QuietMessages);
    if (!getenv("XDG_RUNTIME_DIR")) {
        static char dir[] = "/tmp/vostrane-test-run-XXXXXX";
        if (mkdtemp(dir)) {
            setenv("XDG_RUNTIME_DIR", dir, 1);
            // Left behind by nobody: one such folder per test process adds up.
            atexit([] { std::filesystem::remove_all(dir); });
        }
    }
    // The toolkit's own settings (the file dialog keeps its last folder and
    // view there) go to a folder of this process: the toolkit finds its user
    // folder once, in the first test's private home, and a later test's
    // dialog would make that folder again after the first test removed it.
    static char qtDir[] = "/tmp/vostrane-test-qt-XXXXXX";
    if (mkdtemp(qtDir)) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtDir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtDir);
        atexit([] { std::filesystem::remove_all(qtDir); });
    }
    ::testing::InitGoogleTest(&argc, argv);
    Platform::StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
