// A user's session on a real display: start, open three scripts, edit one,
// Save As under a new name, close all with the question, reopen from the
// list. Typing goes to the editor as key events. With VOSTRANE_SCREENSHOT_DIR
// set (run under xvfb-run with QT_QPA_PLATFORM=xcb) each step leaves a
// picture of the whole screen there.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTest>
#include <Qsci/qsciscintilla.h>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class UserSessionTest : public vt::AppTest {
protected:
    // Painted, for the eye: nothing is checked in the picture.
    void Shot(const std::string& name) {
        if (!vt::ShotDir().empty()) vt::Shoot(name);
    }
};

TEST_F(UserSessionTest, OpenEditSaveAsCloseAllReopen) {
    StartApp();
    std::vector<std::string> paths;
    for (const char* n : {"one.pl", "two.cgi", "three.pm"}) {
        paths.push_back(Root() + "/" + n);
        vt::WriteFile(paths.back(), std::string("#!/usr/bin/perl\n# ") + n + "\nprint \"hello\\n\";\n");
    }
    for (const std::string& p : paths) {
        QueueAnswer("Open", mrOk, p);
        MF_Start->Open1->Action()->trigger();
    }
    Shot("1-three-scripts-open");
    // The last one opened is in front once the windows' activations have come.
    ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() == 2; })) << CurrentSlot();

    TMF_CodSlot* w = ScriptWindow(2);
    w->DCMemo1->SetFocus();
    w->DCMemo1->SetCaret(2, 0);
    QTest::keyClicks(w->DCMemo1->View(), "my $x = 1;");
    QTest::keyClick(w->DCMemo1->View(), Qt::Key_Return);
    EXPECT_TRUE(w->ScriptModified);
    EXPECT_TRUE(MF_Start->Save1->Enabled());
    Shot("2-edited");

    const std::string renamed = Root() + "/renamed.pm";
    QueueAnswer("Save As", [&](const Platform::ModalRequest&) {
        Platform::ModalAnswer a;
        a.result = mrOk;
        a.text = renamed;
        a.filterIndex = 5;
        return a;
    });
    MF_Start->SaveAs1->Action()->trigger();
    // The file is written behind the window; the caption changes once it is.
    EXPECT_TRUE(vt::WaitUntil([&] { return w->Caption() == "renamed.pm"; })) << w->Caption();
    EXPECT_EQ(vt::ReadFile(renamed), "#!/usr/bin/perl\n# three.pm\nmy $x = 1;\nprint \"hello\\n\";\n");
    Shot("3-saved-as");

    // Edit another one, then Close All: the question comes for it alone.
    TMF_CodSlot* first = ScriptWindow(0);
    first->DCMemo1->SetCaret(0, 0);
    QTest::keyClicks(first->DCMemo1->View(), "# ");
    boxes.clear();
    QueueAnswer("Save changes to one.pl?", mrNo);
    MF_Start->CloseAll1->Action()->trigger();
    EXPECT_TRUE(vt::WaitUntil([] { return CurrentSlot() == kNoSlot; }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save changes to one.pl?"});
    EXPECT_EQ(CurrentSlot(), kNoSlot);
    Shot("4-all-closed");

    // Reopen the renamed script from the list (newest first).
    ASSERT_EQ(MF_Start->ReOpenItems[0]->Caption(), renamed);
    MF_Start->ReOpenItems[0]->Action()->trigger();
    ASSERT_TRUE(vt::WaitUntil([] { return CurrentSlot() != kNoSlot; }));
    EXPECT_EQ(ScriptWindow(CurrentSlot())->MemoSource1->Lines(2), "my $x = 1;");
    Shot("5-reopened");
}

}   // namespace
