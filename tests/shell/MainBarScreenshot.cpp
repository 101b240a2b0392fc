// The main bar on a real display (Xvfb): each of its menus open, with the
// items a user reads in it, and the Help window opened from the keyboard.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1600x600x24" shell_mainbar_screenshot
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTextBrowser>

#include "platform/vcl/Menus.h"
#include "platform/win/Shell.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class MainBarScreenshot : public vt::AppTest {};

// The text of a menu entry as the menu draws it: the caption without its
// hot-key marks ("&&" is a drawn "&"); a separator is "-".
std::string Shown(const QAction* a) {
    if (a->isSeparator()) return "-";
    QString t = a->text();
    t.replace(QLatin1String("&&"), QString(QChar(1)));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(1), QLatin1Char('&'));
    return t.toStdString();
}

// Items each menu shows, in this order (other items may stand between them),
// with the shortcut shown beside them ("" where it is not checked).
using Expected = std::vector<std::pair<std::string, std::string>>;
const std::vector<std::pair<std::string, Expected>>& Menus() {
    static const std::vector<std::pair<std::string, Expected>> menus = {
        {"File", {{"New", "Ctrl+N"}, {"Open...", "Ctrl+O"}, {"Saving Format", ""}, {"Exit", "Alt+F4"}}},
        {"Edit",
         {{"Undo", ""},
          {"Redo", ""},
          {"-", ""},
          {"Cut", ""},
          {"Copy", ""},
          {"Paste", ""},
          {"-", ""},
          {"Select", ""},
          {"-", ""},
          {"Block Outdent", ""},
          {"Block Indent", ""},
          {"Toggle Comment", ""},
          {"-", ""},
          {"Next Bracket", ""},
          {"Previous Bracket", ""},
          {"-", ""},
          {"Bookmarks", ""},
          {"Clear all Bookmarks", ""},
          {"-", ""},
          {"Change Case", ""},
          {"URL", ""},
          {"-", ""},
          {"Add to Code Library...", "Ctrl+L"}}},
        {"Search",
         {{"Find...", "Ctrl+F"}, {"Find Next", "F3"}, {"Replace...", "Ctrl+R"}, {"Go to Line Number...", "Ctrl+G"}}},
        {"View", {{"Additional Window", ""}, {"Full Screen", ""}, {"Properties...", "Ctrl+F11"}}},
        {"Run", {{"-w [Warnings]", ""}}},
        {"Database",
         {{"Start MySQL Server", "Ctrl+F9"},
          {"Stop MySQL Server", "Ctrl+F4"},
          {"-", ""},
          {"MySQL Properties...", ""},
          {"-", ""},
          {"MySQL Script...", ""},
          {"MS Access Script...", ""}}},
        {"Perl", {{"Environment Variables...", ""}, {"Set Execution Directory...", ""}}},
        {"Help",
         {{"Help Topics", "F1"},
          {"Keyboard Map", ""},
          {"Tips...", ""},
          {"Perl Documentation (Local)", "Ctrl+F1"},
          {"About Vostrane...", ""}}},
    };
    return menus;
}

TEST_F(MainBarScreenshot, EachMenuOpenOnce) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(vt::WaitUntil([] { return vt::Settled(MF_Start->Handle()->window()); }));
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
    std::vector<std::string> titles;
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* menu = root->Items(i);
        const QRect g = bar->actionGeometry(menu->Action());
        QMenu* m = menu->SubMenu();
        m->popup(bar->mapToGlobal(g.bottomLeft()));
        EXPECT_TRUE(vt::WaitUntil([&] { return m->isVisible(); })) << menu->Name();
        std::string name = menu->Name();
        grab("vostrane-menu-" + name.substr(0, name.size() - 1), 560);

        // What the open menu shows: every entry drawn inside it, the menu whole
        // on the screen, no entry over another.
        const std::string title = Shown(menu->Action());
        titles.push_back(title);
        SCOPED_TRACE(title);
        EXPECT_TRUE(screen->geometry().contains(m->geometry()));
        std::vector<const QAction*> shown;
        QRect previous;
        for (const QAction* a : m->actions()) {
            if (!a->isVisible()) continue;
            const QRect r = m->actionGeometry(const_cast<QAction*>(a));
            EXPECT_FALSE(r.isEmpty()) << Shown(a);
            EXPECT_TRUE(m->rect().contains(r)) << Shown(a);
            EXPECT_FALSE(r.intersects(previous)) << Shown(a);
            previous = r;
            shown.push_back(a);
        }
        // The items the menu must show, in order, with their shortcuts.
        const auto expected =
            std::find_if(Menus().begin(), Menus().end(), [&](const auto& e) { return e.first == title; });
        ASSERT_NE(expected, Menus().end()) << "a menu nobody expected";
        size_t at = 0;
        for (const auto& [caption, keys] : expected->second) {
            while (at < shown.size() && Shown(shown[at]) != caption) ++at;
            ASSERT_LT(at, shown.size()) << "\"" << caption << "\" is not shown (in this order)";
            if (!keys.empty()) {
                EXPECT_EQ(shown[at]->shortcut().toString().toStdString(),
                          QKeySequence(QString::fromStdString(keys)).toString().toStdString())
                    << caption;
            }
            ++at;
        }
        // The Edit and Database menus hold exactly the items of the table.
        if (title == "Edit" || title == "Database") {
            EXPECT_EQ(shown.size(), expected->second.size());
        }
        m->hide();
        EXPECT_TRUE(vt::WaitUntil([&] { return !m->isVisible(); }));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Search", "View", "Run", "Database", "Perl", "Help"}));
}

// F1 on the main bar opens the Help window whole on the screen, even with the
// pointer at the screen's foot (where a window manager that places windows
// near the pointer would put it half below the edge).
TEST_F(MainBarScreenshot, HelpWindowOpensWholeOnTheScreen) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* bar = MF_Start->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(bar); }));
    vt::Xdo("windowactivate --sync " + std::to_string(bar->winId()));   // the bar has the focus
    ASSERT_TRUE(vt::WaitUntil([&] { return bar->isActiveWindow(); }));
    vt::Xdo("mousemove --sync 3 " + std::to_string(screen->geometry().height() - 3));
    vt::Keys("F1");
    QWidget* help = nullptr;
    ASSERT_TRUE(vt::WaitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QTextBrowser*>(w) && w->isVisible()) help = w;
            return help && vt::FrameOf(help) != help->geometry();
        },
        15000));
    EXPECT_NE(Platform::HelpWindowPage(), "");
    const QRect frame = vt::FrameOf(help);
    EXPECT_TRUE(screen->geometry().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    vt::Shoot("vostrane-help-window");
}

}   // namespace
