// The program on a desktop as a first user meets it: windows placed by their
// frames under a window manager, keys and clicks from the user (xdotool) in a
// script window, marked lines' colours, the editor's own menu, the tool bar's
// pictures. Runs through scripts/xvfb-test (label "screenshot").
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class DesktopScreenshot : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (vt::ShotDir().empty()) GTEST_SKIP() << "runs through scripts/xvfb-test";
    }
    void Start() {
        StartApp();
        MF_Start->Timer3->SetEnabled(false);
        MF_Start->PerlExe = "/usr/bin/perl";
        vt::WaitUntil([] { return MF_Start->Handle()->isActiveWindow(); }, 2000);
        Pump(300);
    }
    TMF_CodSlot* NewWindow(const std::string& text) {
        EXPECT_TRUE(MF_Start->NewScriptWindow("t.pl", text));
        TMF_CodSlot* w = ScriptWindow(MF_Start->CurrentSlot());
        vt::WaitUntil([w] { return w->Handle()->isActiveWindow(); }, 2000);
        Pump(200);
        return w;
    }
};

TEST_F(DesktopScreenshot, WindowsPlacedByTheirFrames) {
    Start();
    TMF_CodSlot* w = NewWindow("print 1;\n");
    const QImage shot = vt::Shoot("desktop-1-placed");
    const QRect bar = vt::FrameOf(MF_Start->Handle()), side = vt::FrameOf(MF_Sub->Handle()),
                script = vt::FrameOf(w->Handle());
    std::printf("bar %d,%d %dx%d side %d,%d %dx%d script %d,%d %dx%d\n", bar.x(), bar.y(), bar.width(), bar.height(),
                side.x(), side.y(), side.width(), side.height(), script.x(), script.y(), script.width(), script.height());
    EXPECT_GE(bar.top(), 0);
    EXPECT_GT(side.top(), bar.bottom());
    EXPECT_GT(script.top(), bar.bottom());
}

}  // namespace
