// The main of every test program that needs the toolkit: headless, with the
// browser engine's sandbox off when running as root.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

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
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    qInstallMessageHandler(QuietMessages);
    // A runtime folder of the program's own when none is set; it goes when
    // the program ends, so no run leaves a folder behind in /tmp.
    static char dir[] = "/tmp/vostrane-test-run-XXXXXX";
    const bool ownRuntime = !getenv("XDG_RUNTIME_DIR") && mkdtemp(dir);
    if (ownRuntime) setenv("XDG_RUNTIME_DIR", dir, 1);
    ::testing::InitGoogleTest(&argc, argv);
    Platform::StartToolkit(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownRuntime) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return result;
}
