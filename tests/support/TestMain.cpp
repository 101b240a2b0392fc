// The main of every test program that needs the toolkit: headless, with the
// browser engine's sandbox off when running as root.
#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/vcl/Startup.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    ::testing::InitGoogleTest(&argc, argv);
    Platform::StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
