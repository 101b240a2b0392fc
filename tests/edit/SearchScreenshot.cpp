// Pictures of a search session, for a look by eye: a word found in three open
// scripts and stepped through with Find Next (F3) across the windows, Replace
// All with the prompt, and Go to Line 120 of a long file.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" edit_search_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit/SearchForms.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class SearchScreenshot : public vt::AppTest {
protected:
    void Grab(const std::string& name) { vt::Shoot("vostrane-search-" + name); }
};

TEST_F(SearchScreenshot, FindNextReplaceAllAndGoToLine) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    const std::string scripts[3] = {
        "#!/usr/bin/perl\nmy $total = 0;\n$total += $_ for 1 .. 10;\nprint \"total: $total\\n\";\n",
        "#!/usr/bin/perl\nuse strict;\nsub add { my ($total, $n) = @_; return $total + $n }\n",
        "#!/usr/bin/perl\n# the running total of a shop\nprint \"Grand total\\n\";\n"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(NewScriptWindow("total" + std::to_string(i + 1) + ".pl", scripts[i]));
    std::string longText = "#!/usr/bin/perl\n";
    for (int i = 2; i <= 200; ++i) longText += "print \"line " + std::to_string(i) + "\\n\";\n";
    ASSERT_TRUE(NewScriptWindow("long.pl", longText));
    FocusScriptAtPosition(ScriptSlots[0].WindowListPosition);
    vt::WindowManagerCaughtUp();   // the window raised before the dialogs come

    // Find "total" in all open scripts.
    QueueAnswer("Find Text", [this](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_Search*>(req.form);
        Platform::ModalAnswer a;
        if (!d) return a;
        d->Show();
        d->ComboBox1->SetText("total");
        d->CheckBox4->SetChecked(true);
        d->CheckBox4->Click();
        Grab("1-find-dialog");
        d->Button1->Click();
        d->Hide();
        a.result = mrOk;
        return a;
    });
    MF_Start->Find2Click(nullptr);
    Grab("2-found-in-total1");
    // F3 until the search has passed into the third window.
    int step = 0;
    while (MF_Search->SearchSlot != 2 && step < 12) {
        MF_Start->FindNext1->Click();
        ++step;
    }
    ASSERT_EQ(MF_Search->SearchSlot, 2);
    Grab("3-find-next-reached-total3");

    // Replace All over the open scripts, with the prompt: the first occurrence
    // of each window is shown and answered "All".
    FocusScriptAtPosition(ScriptSlots[0].WindowListPosition);
    ScriptWindow(0)->DCMemo1->SetCaret(0, 0);
    QueueAnswer("Replace Text", [this](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_Replace*>(req.form);
        Platform::ModalAnswer a;
        if (!d) return a;
        d->Show();
        d->ComboBox1->SetText("total");
        d->ComboBox2->SetText("sum");
        d->CheckBox5->SetChecked(true);
        d->CheckBox5->Click();
        Grab("4-replace-dialog");
        d->Button2->Click();
        d->Hide();
        a.result = 10;
        return a;
    });
    for (int w = 0; w < 3; ++w)
        QueueAnswer("Replace this occurence of", [this, w](const Platform::ModalRequest& req) {
            EXPECT_EQ(req.text, "Replace this occurence of 'total'?");
            Grab("5-prompt-in-total" + std::to_string(w + 1));
            Platform::ModalAnswer a;
            a.result = mrAll;
            return a;
        });
    MF_Start->Replace2Click(nullptr);
    Grab("6-replaced");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ScriptWindow(k)->MemoSource1->Text().find("total"), std::string::npos) << k;
    // Besides the prompts, the windows without the text said only that it is not there.
    for (const std::string& t : BoxTexts())
        EXPECT_TRUE(t == "Replace this occurence of 'total'?" || t == "Search string 'total' not found") << t;

    // Go to line 120 of the long file.
    FocusScriptAtPosition(ScriptSlots[3].WindowListPosition);
    QueueAnswer("Go to Line Number", [this](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_GotoLineNumber*>(req.form);
        Platform::ModalAnswer a;
        if (!d) return a;
        d->Show();
        d->ComboBox1->SetText("120");
        Grab("7-goto-dialog");
        d->Button1->Click();
        return a;
    });
    MF_Start->GotoLine1Click(nullptr);
    EXPECT_EQ(ScriptWindow(3)->DCMemo1->CaretLine(), 119);
    Grab("8-at-line-120");
}

}   // namespace
