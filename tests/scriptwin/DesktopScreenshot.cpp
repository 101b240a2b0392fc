// The program on a desktop as a first user meets it: windows placed by their
// frames under a window manager, keys and clicks from the user (xdotool) in a
// script window, marked lines' colours, the editor's own menu, the tool bar's
// pictures. Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>
#include <Qsci/qsciscintilla.h>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "run/OutputPane.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

using Sci = QsciScintillaBase;

QsciScintilla* Editor(TMF_CodSlot* w) { return w->DCMemo1->View(); }

// The middle of line (from 0) in the editor's viewport, at x.
QPoint LinePoint(TMF_CodSlot* w, int line, int x) {
    QsciScintilla* e = Editor(w);
    const long pos = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long y = e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos);
    const long h = e->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
    return QPoint(x, static_cast<int>(y + h / 2));
}

// The screen rectangle of a line's text area (right of the margins).
QRect LineRect(TMF_CodSlot* w, int line) {
    QsciScintilla* e = Editor(w);
    long margins = 0;
    for (unsigned long m = 0; m < 5; ++m) margins += e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, m);
    const QPoint mid = LinePoint(w, line, static_cast<int>(margins) + 4);
    const long h = e->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
    const QPoint g = e->viewport()->mapToGlobal(QPoint(mid.x(), mid.y() - static_cast<int>(h / 2) + 1));
    return QRect(g, QSize(300, static_cast<int>(h) - 2));
}

std::string WinId(QWidget* w) { return std::to_string(w->window()->winId()); }

class DesktopScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
    }
    void Start(bool tips = false) {
        keepStartupTips = tips;
        StartApp();
        MF_Start->PerlExe = "/usr/bin/perl";
        EXPECT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); })) << "the bar is not active";
        // The bar's frame is as high as the bar's own rule says, on the screen.
        // (Framed first: until the window manager names its frame, the frame
        // read is the window's own rectangle.)
        EXPECT_TRUE(vt::WaitUntil([] {
            const QRect f = vt::FrameOf(MF_Start->Handle());
            return vt::Settled(MF_Start->Handle()) && f.topLeft() == QPoint(4, 4) && f.height() == MF_Start->BarHeight;
        })) << "the bar is not framed and at rest";
        const QRect bar = vt::FrameOf(MF_Start->Handle());
        EXPECT_EQ(bar.height(), MF_Start->BarHeight);
        EXPECT_EQ(bar.topLeft(), QPoint(4, 4));
    }
    TMF_CodSlot* NewWindow(const std::string& text) {
        EXPECT_TRUE(NewScriptWindow("t.pl", text));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        EXPECT_TRUE(vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }));
        // Placed and at rest before the test clicks at points of it.
        EXPECT_TRUE(vt::WaitUntil([w] { return vt::Settled(w->Handle()->window()); }));
        return w;
    }
    static int OpenWindows() {
        int n = 0;
        for (int k = 0; k < kSlotCount; ++k) n += ScriptSlots[k].InUse ? 1 : 0;
        return n;
    }
};

TEST_F(DesktopScreenshot, WindowsArePlacedByTheirFrames) {
    Start();
    TMF_CodSlot* w = NewWindow("print 1;\n");
    vt::Shoot("desktop-placed");
    const QRect bar = vt::FrameOf(MF_Start->Handle()), side = vt::FrameOf(MF_Sub->Handle()),
                script = vt::FrameOf(w->Handle());
    // The frames hold the title bars: the bar's is on the screen, the others below the bar.
    EXPECT_GT(bar.height(), MF_Start->Handle()->height());
    EXPECT_EQ(bar.topLeft(), QPoint(4, 4));
    EXPECT_EQ(bar.height(), MF_Start->Height());
    EXPECT_GT(side.top(), bar.bottom());
    EXPECT_GT(script.top(), bar.bottom());
    EXPECT_EQ(script.left(), 211 + 21 * (CurrentSlot() % 5));
    // The side window's pages are switched by its buttons alone.
    for (QTabBar* tabs : MF_Sub->Handle()->findChildren<QTabBar*>()) EXPECT_FALSE(tabs->isVisible());
}

TEST_F(DesktopScreenshot, MainBarShortcutsActFromEveryPaneOfAScriptWindow) {
    Start();
    TMF_CodSlot* w = NewWindow("#!/usr/bin/perl\nprint \"hello\\n\";\nprint \"bye\\n\";\n");
    struct Case {
        const char* name;
        std::function<QWidget*()> pane;
        const char* keys;
        std::function<bool()> acted;
    };
    const int k = CurrentSlot();
    const Case cases[] = {
        {"F6 toggles the breakpoint from the editor",
         [&] {
             w->DCMemo1->SetCaret(2, 0);
             return Editor(w);
         },
         "F6", [&] { return w->MemoSource1->LineFlags(2) & 1u; }},
        {"F9 runs from the output pane (to the breakpoint)",
         [&] {
             w->PageControl1->SetActivePageIndex(2);
             return static_cast<QWidget*>(w->SynEdit4->Handle());
         },
         "F9", [&] { return RunSlot(k).RunState != rsIdle; }},
        {"F4 stops from the input line",
         [&] {
             EXPECT_TRUE(vt::WaitUntil([] { return MF_Start->StopReset1->Enabled(); }));   // the half-second timer
             w->PageControl1->SetActivePageIndex(2);
             return static_cast<QWidget*>(w->ComboBox1->Handle());
         },
         "F4", [&] { return RunSlot(k).RunState == rsIdle; }},
        {"Ctrl+O asks for a file from the input line", [&] { return static_cast<QWidget*>(w->ComboBox1->Handle()); },
         "ctrl+o", [&] { return !boxes.empty() && boxes.back().kind != "MessageDlg"; }},
        {"Ctrl+N opens a new window from the editor",
         [&] {
             w->PageControl1->SetActivePageIndex(1);
             return Editor(w);
         },
         "ctrl+n", [&] { return OpenWindows() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* pane = c.pane();
        w->BringToFront();
        pane->setFocus();
        ASSERT_TRUE(vt::WaitUntil(
            [&] { return QApplication::focusWidget() == pane || pane->isAncestorOf(QApplication::focusWidget()); }));
        boxes.clear();
        vt::Keys(c.keys);
        EXPECT_TRUE(vt::WaitUntil(c.acted));
        // The only box a shortcut brings is Open's dialog (Ctrl+O).
        for (const auto& b : boxes) EXPECT_EQ(b.kind, "OpenDialog") << b.caption << " " << b.text;
    }
    vt::Shoot("desktop-shortcuts");
}

TEST_F(DesktopScreenshot, GutterAndLineNumberClicksToggleTheClickedLine) {
    Start();
    TMF_CodSlot* w = NewWindow("#!/usr/bin/perl\nmy $a = 1;\nmy $b = 2;\nmy $c = 3;\nprint $a;\n");
    QsciScintilla* e = Editor(w);
    const int numbers = static_cast<int>(e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL));
    const int gutter = static_cast<int>(e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1UL));
    ASSERT_GT(gutter, 0);
    w->DCMemo1->SetCaret(0, 0);
    vt::ClickAt(e->viewport(), LinePoint(w, 2, numbers + gutter / 2));   // the gutter beside line 3
    EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->LineFlags(2) & 1u; }));
    EXPECT_EQ(w->DCMemo1->CaretLine(), 2);
    if (numbers > 0) {
        vt::ClickAt(e->viewport(), LinePoint(w, 3, numbers / 2));   // the line number of line 4
        EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->LineFlags(3) & 1u; }));
    }
    vt::Shoot("desktop-gutter-breakpoints");
    vt::ClickAt(e->viewport(), LinePoint(w, 2, numbers + gutter / 2));   // again: off
    EXPECT_TRUE(vt::WaitUntil([&] { return !(w->MemoSource1->LineFlags(2) & 1u); }));
    EXPECT_EQ(w->MemoSource1->LineFlags(1), 0u);   // nothing beside the clicked lines
}

TEST_F(DesktopScreenshot, MarkedLinesShowTheirStylesColours) {
    Start();
    TMF_CodSlot* w = NewWindow("#!/usr/bin/perl\nprint \"hello world\"; # said\nmy $x = 42;\nsub f { return 1; }\n");
    const auto& styles = w->MemoSource1->TextStyles();
    ASSERT_GT(styles.size(), 14u);
    auto colour = [](TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    struct Case {
        const char* name;
        int line, style;
        std::function<void()> mark;
    };
    const Case cases[] = {
        {"breakpoint", 1, 13,
         [&] {
             w->DCMemo1->SetCaret(1, 0);
             MF_Start->ToolButton22->Click();
             w->DCMemo1->SetCaret(0, 0);   // the caret is drawn in the text's colour
         }},
        {"debugger's current line", 2, 9, [&] { w->DCMemo1->HighlightLine(2, 9); }},
        {"error line", 3, 14, [&] { w->DCMemo1->HighlightLine(3, 14); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mark();
        const QRect r = LineRect(w, c.line);
        const QColor fore = colour(styles[static_cast<size_t>(c.style)].Foreground);
        const QColor back = colour(styles[static_cast<size_t>(c.style)].Background);
        // The line is the style's background with its text in the style's
        // foreground: no pixel far from both (as a syntax colour would be).
        auto marked = [&](const QImage& shot) {
            return vt::CountColour(shot, r, back) > r.width() * r.height() / 2 &&
                   vt::CountColour(shot, r, fore, 40) > 20;
        };
        const QImage shot = vt::ShootWhen(std::string("desktop-marked-") + std::to_string(c.style), marked);
        EXPECT_GT(vt::CountColour(shot, r, back), r.width() * r.height() / 2);
        EXPECT_GT(vt::CountColour(shot, r, fore, 40), 20);
        int foreign = 0;
        const float f[3] = {fore.redF(), fore.greenF(), fore.blueF()},
                    b[3] = {back.redF(), back.greenF(), back.blueF()};
        int ch = 0;   // the channel in which fore and back differ most
        for (int i = 1; i < 3; ++i)
            if (std::abs(f[i] - b[i]) > std::abs(f[ch] - b[ch])) ch = i;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor q = shot.pixelColor(x, y);
                const float p[3] = {q.redF(), q.greenF(), q.blueF()};
                // A blend of fore and back (antialiased text) lies between them.
                const float t = std::clamp((p[ch] - b[ch]) / (f[ch] - b[ch]), 0.0f, 1.0f);
                for (int i = 0; i < 3; ++i)
                    if (std::abs(p[i] - (b[i] + (f[i] - b[i]) * t)) > 0.2f) {
                        ++foreign;
                        break;
                    }
            }
        EXPECT_LT(foreign, 10);
    }
}

TEST_F(DesktopScreenshot, RightClickInTheEditorOpensTheScriptWindowsMenu) {
    Start();
    TMF_CodSlot* w = NewWindow("print 1;\n");
    vt::ClickAt(Editor(w)->viewport(), QPoint(200, 60), 3);
    ASSERT_TRUE(vt::WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    vt::Shoot("desktop-editor-menu");
    EXPECT_EQ(QApplication::activePopupWidget(), w->PopupMenu3->Menu());
    EXPECT_EQ(w->PopupMenu3->Items()->Items(0)->Caption(), "Open in the current window...");
    // The menu takes the main bar's states: nothing is selected, so no Delete.
    EXPECT_FALSE(w->Delete3->Enabled());
    vt::Keys("Escape");
    EXPECT_TRUE(vt::WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
}

TEST_F(DesktopScreenshot, NewOpenAndReopenLeaveTheEditorReadyForTyping) {
    Start();
    const std::string path = Root() + "/typed.pl";
    vt::WriteFile(path, "print 2;\n");
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"New from the keyboard", [] { vt::Keys("ctrl+n"); }},
        {"Open",
         [&] {
             QueueAnswer("Open", mrOk, path);
             MF_Start->Open1->Click();
         }},
        {"Reopen",
         [&] {
             MF_Start->CloseAll1->Click();
             ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() == kNoSlot; }));
             MF_Start->ReOpenItems[0]->Click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MF_Start->BringToFront();
        ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }));
        c.open();
        ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() != kNoSlot; }));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        EXPECT_TRUE(vt::WaitUntil([&] { return QApplication::focusWidget() == Editor(w); }));
        vt::Xdo("type --delay 20 typed");
        EXPECT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->Text().find("typed") != std::string::npos; }));
        w->ScriptModified = false;
    }
    vt::Shoot("desktop-typed");
}

TEST_F(DesktopScreenshot, RestoringWindowsRepeatsNoStartUpWork) {
    // The Tip window opens modally from the bar's timer; the checks run while it is open.
    bool checked = false;
    QueueAnswer("Tip", [&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        a.result = mrCancel;
        auto* tips = dynamic_cast<TMF_Tips*>(req.form);
        if (!tips) return a;
        tips->Show();
        EXPECT_TRUE(vt::WaitUntil([&] { return tips->Handle()->isActiveWindow(); }));
        const int tip = tips->TipIndex;
        // The window's inside holds its buttons whole, whatever frame the window manager puts around it.
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(tips->Handle()->window()); }));
        for (TControl* c : std::initializer_list<TControl*>{tips->Button1, tips->Button2, tips->CheckBox1})
            EXPECT_TRUE(tips->Handle()->rect().contains(
                c->Handle()->geometry().translated(c->Handle()->parentWidget()->mapTo(tips->Handle(), QPoint(0, 0)))))
                << c->Name();
        const QRect bar = vt::FrameOf(MF_Start->Handle()), tipFrame = vt::FrameOf(tips->Handle());
        for (QWidget* win : {MF_Start->Handle(), tips->Handle()}) {
            // Each change is waited for here, with the program's events
            // running (xdotool's own --sync would hold them meanwhile).
            vt::Xdo("windowminimize " + WinId(win));
            EXPECT_TRUE(vt::WaitUntil([&] { return win->isMinimized(); }));
            vt::Xdo("windowactivate " + WinId(win));
            EXPECT_TRUE(vt::WaitUntil([&] { return !win->isMinimized() && vt::Settled(win->window()); }));
        }
        vt::Shoot("desktop-restored");
        int tipWindows = 0;
        for (QWidget* t : QApplication::topLevelWidgets()) tipWindows += t->isVisible() && t->windowTitle() == "Tip";
        EXPECT_EQ(tipWindows, 1);
        EXPECT_EQ(tips->TipIndex, tip);   // no tip skipped
        EXPECT_FALSE(MF_Start->Timer3->Enabled());
        EXPECT_EQ(vt::FrameOf(MF_Start->Handle()), bar);
        EXPECT_EQ(vt::FrameOf(tips->Handle()).topLeft(), tipFrame.topLeft());
        checked = true;
        tips->Close();
        return a;
    });
    Start(true);
    EXPECT_TRUE(vt::WaitUntil([&] { return checked; }));
}

TEST_F(DesktopScreenshot, AdditionalWindowItemsShowTheSideWindowAgain) {
    Start();
    struct Case {
        TMenuItem* item;
        int page;   // -1: a page this side window does not hold
    };
    const Case cases[] = {{MF_Start->Project1, 1},
                          {MF_Start->DirectoryWindow1, 0},
                          {MF_Start->CodeLibrary2, -1},
                          {MF_Start->Help2, -1},
                          {MF_Start->N18, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->Caption());
        MF_Sub->Close();
        ASSERT_TRUE(vt::WaitUntil([] { return !MF_Sub->Showing(); }));
        c.item->Click();
        EXPECT_TRUE(vt::WaitUntil([] { return MF_Sub->Showing(); }));
        if (c.page < 0) continue;
        EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), c.page);
        EXPECT_EQ(MF_Sub->Caption(), c.item->Caption());
        EXPECT_TRUE((c.page == 0 ? MF_Sub->ToolButton1 : MF_Sub->ToolButton2)->Down());
    }
    vt::Shoot("desktop-side-window-again");
}

TEST_F(DesktopScreenshot, ToolButtonsShowPictures) {
    Start();
    TMF_CodSlot* w = NewWindow("print 1;\n");
    int buttons = 0;
    for (QToolButton* b : MF_Start->Handle()->findChildren<QToolButton*>()) {
        if (b->text().isEmpty() || b->text() == "|" || !b->isVisible()) continue;
        SCOPED_TRACE(b->text().toStdString());
        ++buttons;
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(b->toolTip(), b->text());
    }
    EXPECT_GE(buttons, 16);
    // The request method's picture is its state: GET up, POST down.
    auto* method = static_cast<QToolButton*>(CgiPart(w)->ToolButton14->Handle());
    auto picture = [&] {
        return method->icon().pixmap(16, QIcon::Normal, method->isChecked() ? QIcon::On : QIcon::Off).toImage();
    };
    const QImage up = picture();
    CgiPart(w)->ToolButton14->Click();
    ASSERT_TRUE(CgiPart(w)->ToolButton14->Down());
    const QImage down = picture();
    EXPECT_FALSE(up.isNull());
    EXPECT_FALSE(down.isNull());
    EXPECT_NE(up, down);
    EXPECT_EQ(method->toolTip().toStdString(), CgiPart(w)->ToolButton14->Hint());
    w->PageControl1->SetActivePageIndex(0);
    vt::Shoot("desktop-tool-buttons");
}

TEST_F(DesktopScreenshot, PropertiesDialogIsCentredAndItsLabelsFit) {
    Start();
    bool checked = false;
    QueueAnswer("Properties", [&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        a.result = mrCancel;
        if (!req.form) return a;
        req.form->Show();
        EXPECT_TRUE(vt::WaitUntil([&] { return req.form->Handle()->isActiveWindow(); }));
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::Settled(req.form->Handle()->window()); }));
        vt::Shoot("desktop-properties");
        const QRect frame = vt::FrameOf(req.form->Handle());
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        EXPECT_LE((frame.center() - centre).manhattanLength(), 4);
        for (QLabel* l : req.form->Handle()->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_LE(l->sizeHint().width(), l->width() + 1);   // not clipped at the default font
        }
        checked = true;
        req.form->Close();
        return a;
    });
    MF_Start->Options1->Click();
    EXPECT_TRUE(checked);
}

// The first page of a script window's browser pane, asked for with a click:
// the browser engine is loaded for it, the window keeps its native window (a
// window made anew flickers and holds the interface), and the page shows on
// the screen.
TEST_F(DesktopScreenshot, TheFirstPageKeepsTheWindowsNativeWindowAndShowsOnTheScreen) {
    // ctest runs every test in a process of its own; a whole run of this
    // program may have loaded the engine in an earlier test.
    if (Platform::BrowserEngineLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the browser engine";
    Start();
    TMF_CodSlot* w = NewWindow("#!/usr/bin/perl\n");
    w->SynEdit4->SetText(
        "Content-type: text/html\n\n"
        "<html><body style='margin:0;background:#00c000'><h1>page</h1></body></html>\n");
    QWidget* window = w->Handle();
    const WId id = window->winId();
    const QWindow* handle = window->windowHandle();
    // Std. Output, then "In browser" on its tool bar, clicked where they are.
    auto* pages = static_cast<QTabWidget*>(w->PageControl1->Handle());
    int output = -1;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == "Std. Output") output = i;
    ASSERT_GE(output, 0);
    vt::ClickAt(pages->tabBar(), pages->tabBar()->tabRect(output).center());
    ASSERT_TRUE(vt::WaitUntil([&] { return OutputPanePart(w)->ToolButton29->Handle()->isVisible(); }));
    QWidget* button = OutputPanePart(w)->ToolButton29->Handle();
    vt::ClickAt(button, button->rect().center());
    ASSERT_TRUE(vt::WaitUntil([&] { return w->CppWebBrowser1->EngineCreated(); }, 30000));
    // The page's green fills the pane on the screen.
    QWidget* pane = w->CppWebBrowser1->Handle();
    const QRect area(pane->mapToGlobal(QPoint(0, 60)), QSize(pane->width(), pane->height() - 60));
    auto green = [&](const QImage& shot) {
        return vt::CountColour(shot, area, QColor(0, 0xc0, 0)) > area.width() * area.height() / 2;
    };
    EXPECT_TRUE(green(vt::ShootWhen("desktop-first-page", green))) << "the page is not on the screen";
    EXPECT_EQ(window->winId(), id) << "the window's native window was made anew";
    EXPECT_EQ(window->windowHandle(), handle);
    EXPECT_NE(w->CppWebBrowser1->LocationURL().find(".htm"), std::string::npos) << w->CppWebBrowser1->LocationURL();
    // The engine's start leaves nothing in the environment a script inherits.
    EXPECT_EQ(GetEnvironmentVariableA("QT_XCB_GL_INTEGRATION"), "");
    EXPECT_TRUE(BoxTexts().empty());
}

}   // namespace
