// The Help window on a real display (Xvfb with openbox), used as a person
// uses it: F1 on the main bar opens Help Topics, a click on a topic of the
// contents shows that topic, a click on a link inside it shows the next page,
// and Alt+Left and Alt+Right go back and forward again.
#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/win/Shell.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class HelpScreenshot : public vt::AppTest {
protected:
    // The help window once it is shown and framed by the window manager.
    QTextBrowser* HelpWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible() && vt::Settled(b)) return b;
        return nullptr;
    }
    // The file name of the page the window shows ("run.html"), without a place in it.
    static std::string Shown(QTextBrowser* b) {
        return b->source().adjusted(QUrl::RemoveFragment).fileName().toStdString();
    }
    // A click on the middle of the link to `href` as the window shows it,
    // scrolled into view first as a reader would scroll.
    static bool ClickLink(QTextBrowser* b, const QString& href) {
        for (QTextBlock block = b->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid() || f.charFormat().anchorHref() != href) continue;
                QTextCursor c(b->document());
                c.setPosition(f.position() + f.length() / 2);
                b->setTextCursor(c);
                b->ensureCursorVisible();
                vt::ClickAt(b->viewport(), b->cursorRect(c).center());
                return true;
            }
        return false;
    }
};

TEST_F(HelpScreenshot, F1OpensTheTopicsAndTheirLinksLeadOnAndBack) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    QWidget* bar = MF_Start->Handle()->window();
    ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(bar); }));
    vt::Xdo("windowactivate --sync " + std::to_string(bar->winId()));
    ASSERT_TRUE(vt::WaitUntil([&] { return bar->isActiveWindow(); }));

    vt::Keys("F1");
    QTextBrowser* help = nullptr;
    ASSERT_TRUE(vt::WaitUntil([&] { return (help = HelpWindow()) != nullptr; }));
    EXPECT_EQ(Shown(help), "index.html");
    EXPECT_EQ(help->windowTitle().toStdString(), "Vostrane Help");
    vt::Shoot("help-contents");

    // A topic of the contents, clicked.
    ASSERT_TRUE(ClickLink(help, "run.html"));
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "run.html"; }));
    EXPECT_TRUE(help->toPlainText().startsWith("Running a script"));
    vt::Shoot("help-running-a-script");

    // The next step: a link inside it to another topic.
    ASSERT_TRUE(ClickLink(help, "debug.html"));
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "debug.html"; }));
    EXPECT_TRUE(help->toPlainText().contains("Toggle Breakpoint at Cursor"));

    // Back to the topic, back to the contents, and forward again, by keys.
    vt::Keys("alt+Left");
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "run.html"; }));
    vt::Keys("alt+Left");
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "index.html"; }));
    vt::Keys("alt+Right");
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "run.html"; }));

    // A place inside a page: the link to the debugger's commands shows their heading.
    ASSERT_TRUE(ClickLink(help, "debug.html#commands"));
    ASSERT_TRUE(vt::WaitUntil([&] { return Shown(help) == "debug.html" && help->source().fragment() == "commands"; }));
    const QTextCursor heading = help->document()->find("Debugger commands", 0, QTextDocument::FindCaseSensitively);
    ASSERT_FALSE(heading.isNull());
    ASSERT_TRUE(vt::WaitUntil([&] { return help->viewport()->rect().contains(help->cursorRect(heading).center()); }));
    vt::Shoot("help-debugger-commands");
}

}   // namespace
