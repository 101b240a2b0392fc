// Files chosen in the side window put into script windows: a script in place
// of the current window's text, a form page into the "Query from browser"
// pane, and the refusal of query files while there is no reader for them.
#include <algorithm>

#include "../support/Fixture.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"

namespace {

class SideWindowFilesTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        boxes.clear();
        dir_ = Root() + "/";
        vt::WriteFile(dir_ + "one.pl", "print 1;\n");
        vt::WriteFile(dir_ + "two.pl", "print 2;\n");
        vt::WriteFile(dir_ + "form.html", "<form><input name=q></form>");
    }
    TMF_CodSlot* Current() {
        const int k = CurrentSlot();
        return k == kNoSlot ? nullptr : ScriptWindow(k);
    }
    std::string dir_;
};

TEST_F(SideWindowFilesTest, ScriptIntoTheCurrentWindow) {
    // Without a window it is an ordinary open.
    OpenSideWindowFile(omScriptCurrent, dir_ + "one.pl");
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "one.pl");

    MF_Start->New1Click(nullptr);
    TMF_CodSlot* w = Current();
    w->MemoSource1->SetText("changed");
    w->ScriptModified = true;
    const std::string caption = w->Caption();

    // Cancel leaves everything as it was.
    QueueAnswer("Save changes to " + caption + "?", mrCancel);
    OpenSideWindowFile(omScriptCurrent, dir_ + "two.pl");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save changes to " + caption + "?"});
    EXPECT_EQ(w->MemoSource1->RawText(), "changed");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), caption);

    // No: the script replaces the text and the window's entries are renamed.
    QueueAnswer("Save changes to " + caption + "?", mrNo);
    OpenSideWindowFile(omScriptCurrent, dir_ + "two.pl");
    EXPECT_EQ(Current(), w);
    EXPECT_EQ(w->MemoSource1->RawText(), "print 2;\n");
    EXPECT_EQ(w->Caption(), "two.pl");
    EXPECT_FALSE(w->ScriptModified);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "two.pl");
    bool listed = false;
    for (TMenuItem* item : MF_Start->OpenScriptItems) listed |= item->Visible() && item->Caption() == dir_ + "two.pl";
    EXPECT_TRUE(listed);

    // A path another window shows only brings that window forward.
    OpenSideWindowFile(omScriptCurrent, dir_ + "one.pl");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "one.pl");
    EXPECT_EQ(w->MemoSource1->RawText(), "print 2;\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(SideWindowFilesTest, FormPagesAndQueryFiles) {
    // No window yet: one is opened for the page.
    OpenSideWindowFile(omFormPageCurrent, dir_ + "form.html");
    TMF_CodSlot* w = Current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CgiPart(w)->FormPageFile, dir_ + "form.html");
    EXPECT_TRUE(CgiPart(w)->CaptureArmed);
    EXPECT_TRUE(w->ToolButton1->Down());
    EXPECT_EQ(w->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(w->PageControl2->ActivePageIndex(), 2);

    // A new window each time; none when all ten are in use.
    OpenSideWindowFile(omFormPageNew, dir_ + "form.html");
    EXPECT_NE(Current(), w);
    while (std::count_if(ScriptSlots.begin(), ScriptSlots.end(), [](const TScriptSlot& s) { return s.InUse; }) <
           kSlotCount)
        MF_Start->New1Click(nullptr);
    boxes.clear();
    TMF_CodSlot* last = Current();
    OpenSideWindowFile(omFormPageNew, dir_ + "form.html");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"At present you can work\r\nwith 10 scripts only."});
    EXPECT_EQ(CgiPart(last)->FormPageFile, "");

    // A query file in a new window: none when all ten are in use.
    boxes.clear();
    OpenSideWindowFile(omQueryFileNew, dir_ + "q.mrb");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"At present you can work\r\nwith 10 scripts only."});
    EXPECT_EQ(CgiPart(last)->QueryFile, "");
}

}   // namespace
