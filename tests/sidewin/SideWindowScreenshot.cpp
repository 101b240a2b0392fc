// A user's round of the side window, with a picture at each step: a snippet
// pasted into a script, a selection added to the library, "sprintf" looked up
// and a link followed back and forth, a character inserted from the table.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" sidewin_screenshot
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "shell/SlotState.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace {

class SideWindowScreenshot : public vt::AppTest {};

TEST_F(SideWindowScreenshot, SnippetLibraryPerlfuncAndCharacters) {
    const char* dir = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    MF_Start->Timer3->SetEnabled(false);
    Pump(300);
    const std::string out(dir);
    auto grab = [&](const std::string& name) {
        Pump(300);
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        QPixmap p = screen->grabWindow(0, 0, 0, 1280, 620);
        ASSERT_TRUE(p.save(QString::fromStdString(out + "/vostrane-sidewin-" + name + ".png")));
    };

    MF_Start->New1Click(nullptr);
    int k = -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (WindowListPosition[i] == 1) k = i;
    ASSERT_GE(k, 0);
    TMF_CodSlot* w = ScriptWindow(k);
    w->MemoSource1->SetText("#!/usr/bin/perl\nmy $text = '  padded  ';\n");
    w->DCMemo1->SetCaret(2, 0);

    // A snippet from the Code Library at the caret.
    MF_Start->CodeLibrary2->Click();
    TTreeView* t = MF_Sub->TreeView1;
    int text = -1, trim = -1;
    for (int i = 0; i < t->Count(); ++i) {
        if (t->Text(i) == "Text") text = i;
        if (t->Text(i) == "Trim") trim = i;
    }
    ASSERT_GE(trim, 0);
    t->SetExpanded(text, true);
    t->Select(trim);
    EXPECT_EQ(t->ImageIndex(text), 1);   // an open folder's picture
    MF_Sub->ToolButton17->Click();
    EXPECT_NE(w->MemoSource1->RawText().find("s/^\\s+|\\s+$//g"), std::string::npos);
    grab("1-snippet-pasted");

    // The script's second line becomes a snippet of its own.
    w->DCMemo1->SetSelection(1, 0, 1, 24);
    QueueAnswer([&](const Platform::ModalRequest& req) {
        auto* d = dynamic_cast<TMF_AddCodeLibrary*>(req.form);
        EXPECT_NE(d, nullptr);
        if (d) {
            d->Show();
            d->Edit1->SetText("Padded text");
            grab("2-add-dialog");
            d->Button1->Click();
        }
        return Platform::ModalAnswer{mrCancel, ""};
    });
    MF_Start->CodeLibrary1->Click();
    bool added = false;
    for (int i = 0; i < t->Count(); ++i) added = added || t->Text(i) == "Padded text";
    EXPECT_TRUE(added);

    // "sprintf" in Perlfunc, then a link to printf and back.
    MF_Start->Help2->Click();
    MF_Sub->Edit2->SetText("sprintf");
    MF_Sub->ToolButton32->Click();
    auto waitFor = [&](const std::string& page) {
        for (int i = 0; i < 100 && MF_Sub->CppWebBrowser1->LocationURL().find(page) == std::string::npos; ++i) Pump(30);
        return MF_Sub->CppWebBrowser1->LocationURL().find(page) != std::string::npos;
    };
    EXPECT_TRUE(waitFor("/sprintf.htm"));
    grab("3-perlfunc-sprintf");
    MF_Sub->ListBox1->SetItemIndex(static_cast<int>(
        std::find(PerlfuncNames().begin(), PerlfuncNames().end(), "printf") - PerlfuncNames().begin()));
    MF_Sub->ListBox1DblClick(nullptr);
    EXPECT_TRUE(waitFor("/printf.htm"));
    for (int i = 0; i < 50 && !MF_Sub->ToolButton29->Enabled(); ++i) Pump(30);
    EXPECT_TRUE(MF_Sub->ToolButton29->Enabled());
    MF_Sub->ToolButton29->Click();
    EXPECT_TRUE(waitFor("/sprintf.htm"));
    for (int i = 0; i < 50 && !MF_Sub->ToolButton30->Enabled(); ++i) Pump(30);
    EXPECT_TRUE(MF_Sub->ToolButton30->Enabled());
    grab("4-perlfunc-back");

    // A character from the table at the caret.
    MF_Start->N18->Click();
    w->DCMemo1->SetCaret(0, 0);
    MF_Sub->StringGrid2->SetRow(169 - 32);   // the copyright sign
    MF_Sub->ToolButton34->Click();
    EXPECT_EQ(w->MemoSource1->Lines(0), "\xC2\xA9#!/usr/bin/perl");
    grab("5-character-inserted");
}

}  // namespace
