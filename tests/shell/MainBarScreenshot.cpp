// Pictures of the main bar with each of its menus open, for a look by eye.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1600x600x24" shell_mainbar_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "platform/vcl/Menus.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class MainBarScreenshot : public vt::AppTest {};

TEST_F(MainBarScreenshot, EachMenuOpenOnce) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    Pump(300);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The top of the screen, as high as the bar or the open menu needs.
    auto grab = [&](const std::string& name, int height) {
        vt::Shoot(name, QRect(0, 0, screen->geometry().width(), height));
    };
    grab("vostrane-mainbar", 120);
    QMenuBar* bar = MF_Start->MenuBarHandle();
    ASSERT_NE(bar, nullptr);
    TMenuItem* root = MF_Start->MainMenu1->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* menu = root->Items(i);
        const QRect g = bar->actionGeometry(menu->Action());
        QMenu* m = menu->SubMenu();
        m->popup(bar->mapToGlobal(g.bottomLeft()));
        Pump(300);
        std::string name = menu->Name();
        grab("vostrane-menu-" + name.substr(0, name.size() - 1), 560);
        m->hide();
        Pump(100);
    }
}

}   // namespace
