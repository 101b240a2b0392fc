// A two-step CGI dialogue run without a web server, with a picture at each
// step: a form page opened in "Query from browser", filled and submitted
// (POST), the script's answer page with a second form, submitted again (GET),
// and the script's last page showing the second submission's values. Multiple
// Steps and Autorun carry the dialogue; the program's own timers run it.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" cgi_form_capture_screenshot
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "support/Fixture.h"
#include "support/Pages.h"
#include "support/Screen.h"

namespace {

// Step 1 posts "name"; the answer asks for a colour (GET, the name kept in a
// hidden field); step 2 answers with both.
const char kDialogueScript[] =
    "#!/usr/bin/perl\n"
    "my $in = $ENV{REQUEST_METHOD} eq 'POST' ? do { local $/; <STDIN> } : $ENV{QUERY_STRING};\n"
    "my %f = map { my ($k, $v) = split /=/, $_, 2; $v =~ tr/+/ /; $v =~ s/%(..)/chr hex $1/ge; ($k, $v) } split /&/, "
    "$in;\n"
    "print \"Content-Type: text/html\\n\\n<html><body style='font:16px sans-serif'>\\n\";\n"
    "if (defined $f{colour}) {\n"
    "  print \"<h2>Step 2 of 2</h2><p id='done'>$f{name} likes $f{colour}.</p>\\n\";\n"
    "} else {\n"
    "  print \"<h2>Step 1 of 2: hello, $f{name}</h2><form action='dialogue.cgi'>\";\n"
    "  print \"<input type=hidden name=name value='$f{name}'>Colour: <input id=c name=colour> \";\n"
    "  print \"<input id=go type=submit value='Next'></form>\\n\";\n"
    "}\n"
    "print \"</body></html>\\n\";\n";

class FormCaptureScreenshot : public vt::AppTest {};

TEST_F(FormCaptureScreenshot, TwoStepDialogueWithMultipleStepsAndAutorun) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->PerlExe = "/usr/bin/perl";
    auto grab = [&](const std::string& name) {
        Pump(200);   // the page painted, for the eye
        vt::Shoot("vostrane-formcap-" + name, QRect(0, 0, 1280, 720));
    };
    auto waitUntil = [&](const std::function<bool()>& done) { return vt::WaitUntil(done); };

    ASSERT_TRUE(NewScriptWindow("dialogue.cgi", kDialogueScript));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    auto* view = qobject_cast<QWebEngineView*>(w->CppWebBrowser2->View());
    ASSERT_NE(view, nullptr);
    auto jsText = [&](const std::string& code) { return vt::PageText(view, code); };
    // Types into a field and clicks a button with the mouse, as a user does.
    auto typeAndClick = [&](const std::string& field, const std::string& text, const std::string& button) {
        jsText("document.getElementById('" + field + "').focus(); 1");
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::keyClicks(target, QString::fromStdString(text));
        const std::string at =
            jsText("var r = document.getElementById('" + button +
                   "').getBoundingClientRect(); Math.round(r.left + 5) + ',' + Math.round(r.top + 5)");
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(std::stoi(at), std::stoi(at.substr(at.find(',') + 1))));
    };

    // The "Std. Input" page, its mode, Multiple Steps and Autorun, and the form page.
    w->PageControl1->SetActivePageIndex(0);
    w->ToolButton1->SetDown(true);
    w->ToolButton1->Click();
    w->ToolButton18->SetDown(true);
    w->ToolButton19->SetDown(true);
    const std::string page = Root() + "/form.htm";
    vt::WriteFile(page,
                  "<html><body style='font:16px sans-serif'><h2>Who are you?</h2>"
                  "<form action='dialogue.cgi' method='post'>Name: <input id=n name=name> "
                  "<input id=send type=submit value='Send'></form></body></html>");
    QueueAnswer("Open", mrOk, page);
    w->ToolButton37->Click();
    ASSERT_TRUE(vt::WaitForPage(view, "form.htm"));
    w->BringToFront();
    grab("1-form-page");

    // Step 1: the POST is captured, the script runs, its answer page shows.
    typeAndClick("n", "Ann Lee", "send");
    ASSERT_TRUE(waitUntil([&] { return w->CppWebBrowser2->LocationURL().find("Out10-") != std::string::npos; }))
        << w->SynEdit4->Text();
    ASSERT_TRUE(waitUntil([&] { return jsText("document.getElementById('c') ? 'y' : 'n'") == "y"; }));
    EXPECT_TRUE(CgiPart(w)->CapturedPost);
    EXPECT_EQ(CgiPart(w)->CapturedQuery, "name=Ann+Lee");
    grab("2-answer-with-second-form");

    // Step 2: the answer page's own form is submitted (GET) and runs again.
    typeAndClick("c", "sea green", "go");
    ASSERT_TRUE(waitUntil([&] { return jsText("document.getElementById('done') ? 'y' : 'n'") == "y"; }))
        << w->SynEdit4->Text();
    EXPECT_FALSE(CgiPart(w)->CapturedPost);
    EXPECT_EQ(CgiPart(w)->CapturedQuery, "name=Ann+Lee&colour=sea+green");
    EXPECT_NE(w->SynEdit4->Text().find("Ann Lee likes sea green."), std::string::npos) << w->SynEdit4->Text();
    grab("3-second-submission-answered");
    std::filesystem::remove(page);

    // The "Input files" mode: a listed file opened in the pane below the list.
    const std::string input = Root() + "/my data.txt";
    vt::WriteFile(input, "first line\nsecond line\n");
    w->ToolButton5->Click();
    QueueAnswer("Open", mrOk, input);
    CgiPart(w)->ToolButton34->Click();
    CgiPart(w)->ToolButton6->Click();
    EXPECT_EQ(CgiPart(w)->InputFileName, input);
    grab("4-input-files");
}

}   // namespace
