// Pictures of a CGI script's run for a look by eye: the Std. Output text, and
// in "Multiple Steps" mode the rendered page in the "Query from browser" pane.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1280x800x24" run_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include "scriptwin/MF_Cod.h"
#include "run/RunSlots.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class RunScreenshot : public vt::AppTest {};

TEST_F(RunScreenshot, OutputTextAndRenderedPage) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    ASSERT_TRUE(NewScriptWindow("hello.cgi",
                                "#!/usr/bin/perl\n"
                                "print \"Content-type: text/html\\n\\n\";\n"
                                "print \"<html><body style='font-family:sans-serif'><h1>Hello from Perl</h1>\\n\";\n"
                                "print \"<p>Method: $ENV{REQUEST_METHOD}</p><ul>\\n\";\n"
                                "print \"<li>item $_</li>\\n\" for 1..3;\n"
                                "print \"</ul></body></html>\\n\";\n"));
    const int k = CurrentSlot();
    TMF_CodSlot* W = ScriptWindow(k);
    // Painted, for the eye: nothing is checked in the pictures.
    auto shoot = [&](const std::string& name) { vt::Shoot(name); };
    // The run ends and the window shows its result.
    auto runToEnd = [&](const std::function<bool()>& shown) {
        MF_Start->ToolButton17->Click();   // as the user presses Run/Continue
        ASSERT_TRUE(vt::WaitUntil([&] { return RunSlot(k).RunState == rsIdle && !RunSlot(k).OutputCaptureActive; }));
        EXPECT_TRUE(vt::WaitUntil(shown));
    };
    runToEnd([&] { return W->SynEdit4->Text().find("Hello from Perl") != std::string::npos; });
    shoot("vostrane-run-output");

    W->ToolButton1->SetDown(true);   // "Query from browser"
    W->PageControl2->SetActivePage(W->TabSheet4);
    W->ToolButton18->SetDown(true);   // "Multiple Steps"
    runToEnd([&] { return W->PageControl1->ActivePageIndex() == 0; });
    Pump(1200);   // the page rendered, for the eye
    shoot("vostrane-run-page");
}

}   // namespace
