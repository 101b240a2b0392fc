// The main bar's command states driven by real script windows: typing,
// selecting, the clipboard, bookmarks, saving, focus and the debugger choice.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/vcl/Clipbrd.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/ScriptWindows.h"

namespace {

class CommandStateEventsTest : public vt::AppTest {
protected:
    TMF_CodSlot* NewWindow() { return vt::NewScriptWindow(); }
    void Focus(TMF_CodSlot* w) { vt::FocusEditor(w); }
    void Leave(TMF_CodSlot* w) { w->DCMemo1Exit(w->DCMemo1); }
    // Real key presses into the editor widget.
    void Type(TMF_CodSlot* w, const std::string& text) {
        w->DCMemo1->SetCaret(1, 0);
        // Key events are delivered at once; no event loop runs here, so the
        // headless platform's own activation changes cannot interleave.
        QTest::keyClicks(w->DCMemo1->Handle(), QString::fromStdString(text));
    }
};

TEST_F(CommandStateEventsTest, TypingEnablesUndoAndSaveAndSavingTurnsThemOff) {
    StartApp();
    TMF_CodSlot* a = NewWindow();
    TMF_CodSlot* b = NewWindow();
    ASSERT_TRUE(a && b);
    Focus(a);
    Type(a, "print 1;");
    EXPECT_TRUE(MF_Start->Undo1->Enabled());
    EXPECT_TRUE(MF_Start->Save1->Enabled());
    Focus(b);
    Type(b, "print 2;");
    EXPECT_TRUE(a->ScriptModified);
    EXPECT_TRUE(b->ScriptModified);

    // Saving one of two modified scripts: Save off, Save All stays on.
    QueueAnswer("Save As", [&](const Platform::ModalRequest&) {
        return Platform::ModalAnswer{mrOk, Root() + "/b.pl", {}};
    });
    MF_Start->Save1Click(nullptr);
    EXPECT_FALSE(b->ScriptModified);
    EXPECT_FALSE(MF_Start->Save1->Enabled());
    EXPECT_TRUE(MF_Start->SaveAll1->Enabled());
    // Saving the other turns Save All off.
    Focus(a);
    QueueAnswer("Save As", [&](const Platform::ModalRequest&) {
        return Platform::ModalAnswer{mrOk, Root() + "/a.pl", {}};
    });
    MF_Start->Save1Click(nullptr);
    EXPECT_FALSE(a->ScriptModified);
    EXPECT_FALSE(MF_Start->SaveAll1->Enabled());
    // Undo follows the buffer: undoing everything turns it off.
    while (a->MemoSource1->CanUndo()) a->MemoSource1->Undo();
    MF_Start->UpdateUndoCommands(a->Slot);
    EXPECT_FALSE(MF_Start->Undo1->Enabled());
    EXPECT_TRUE(MF_Start->Redo1->Enabled());
}

TEST_F(CommandStateEventsTest, SelectionAndClipboard) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    Focus(w);
    Type(w, "my $x = 1;");
    Clipboard()->SetAsText("pasted");
    w->DCMemo1->ClearSelection();
    w->DCMemo1SelectionChange(w->DCMemo1);
    EXPECT_TRUE(MF_Start->Paste1->Enabled());
    EXPECT_FALSE(MF_Start->Cut1->Enabled());
    EXPECT_FALSE(MF_Start->Copy1->Enabled());
    EXPECT_FALSE(MF_Start->TextHTMLCGI1->Enabled());

    w->DCMemo1->SetSelection(1, 0, 1, 5);
    w->DCMemo1SelectionChange(w->DCMemo1);
    EXPECT_TRUE(MF_Start->Cut1->Enabled());
    EXPECT_TRUE(MF_Start->Copy1->Enabled());
    EXPECT_TRUE(MF_Start->UpperCase1->Enabled());

    Clipboard()->Clear();
    w->DCMemo1SelectionChange(w->DCMemo1);
    EXPECT_FALSE(MF_Start->Paste1->Enabled());

    // Leaving the editor turns the text commands off.
    Leave(w);
    EXPECT_FALSE(MF_Start->Cut1->Enabled());
    EXPECT_FALSE(MF_Start->Undo1->Enabled());
}

TEST_F(CommandStateEventsTest, PasteFollowsTheClipboardOnlyWhileTheEditorHasTheFocus) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    Focus(w);
    // New contents are announced: "Paste" follows with no caret move.
    Clipboard()->SetAsText("pasted");
    EXPECT_TRUE(MF_Start->Paste1->Enabled());
    EXPECT_TRUE(MF_Start->ToolButton10->Enabled());
    Clipboard()->Clear();
    EXPECT_FALSE(MF_Start->Paste1->Enabled());
    EXPECT_FALSE(MF_Start->ToolButton10->Enabled());
    // Once the editor has lost the focus, new text leaves "Paste" off.
    Leave(w);
    Clipboard()->SetAsText("later");
    EXPECT_FALSE(MF_Start->Paste1->Enabled());
    EXPECT_FALSE(MF_Start->ToolButton10->Enabled());
    // Back in the editor, "Paste" is on at once.
    Focus(w);
    EXPECT_TRUE(MF_Start->Paste1->Enabled());
}

TEST_F(CommandStateEventsTest, BookmarksFollowTheFocusedWindow) {
    StartApp();
    TMF_CodSlot* a = NewWindow();
    TMF_CodSlot* b = NewWindow();
    ASSERT_TRUE(a && b);
    a->MemoSource1->SetText("1\n2\n3\n4\n");
    a->MemoSource1->SetBookmark(3, 2);
    Focus(a);
    EXPECT_TRUE(MF_Start->ToggleBookmarkItems[2]->Checked());
    EXPECT_TRUE(MF_Start->GotoBookmarkItems[2]->Enabled());
    EXPECT_FALSE(MF_Start->GotoBookmarkItems[0]->Enabled());
    EXPECT_TRUE(MF_Start->ClearAllBookmark1->Enabled());
    Leave(a);
    Focus(b);
    for (int j = 0; j < 9; ++j) {
        EXPECT_FALSE(MF_Start->ToggleBookmarkItems[j]->Checked()) << j;
        EXPECT_FALSE(MF_Start->GotoBookmarkItems[j]->Enabled()) << j;
    }
    EXPECT_FALSE(MF_Start->ClearAllBookmark1->Enabled());
    EXPECT_TRUE(MF_Sub->ToolButton34->Enabled());
}

TEST_F(CommandStateEventsTest, DebuggerChoiceOneLeavesTheStepCommandsOff) {
    TSettingsStore store;
    store.OpenKey("\\View\\Perl");
    store.Write("Debugger", "1");
    store.CloseKey();
    StartApp();
    ASSERT_TRUE(NewWindow());
    EXPECT_TRUE(MF_Start->RunContinue1->Enabled());
    EXPECT_TRUE(MF_Start->Run2->Enabled());
    EXPECT_FALSE(MF_Start->StepInto1->Enabled());
    EXPECT_FALSE(MF_Start->StepOver1->Enabled());
    StopApp();

    store.OpenKey("\\View\\Perl");
    store.Write("Debugger", "2");
    store.CloseKey();
    StartApp();
    ASSERT_TRUE(NewWindow());
    EXPECT_TRUE(MF_Start->StepInto1->Enabled());
    EXPECT_TRUE(MF_Start->StepOver1->Enabled());
}

TEST_F(CommandStateEventsTest, ClosingTheLastWindowTurnsTheScriptCommandsOff) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    Focus(w);
    EXPECT_TRUE(MF_Start->SaveAs1->Enabled());
    EXPECT_TRUE(MF_Start->Cascade1->Enabled());
    w->Close();
    Pump();
    for (TMenuItem* m : {MF_Start->SaveAs1, MF_Start->Save1, MF_Start->SaveAll1, MF_Start->CloseAll1, MF_Start->Print1,
                         MF_Start->RunContinue1, MF_Start->Cascade1, MF_Start->Find2, MF_Start->Undo1, MF_Start->Cut1})
        EXPECT_FALSE(m->Enabled()) << m->Name();
    EXPECT_FALSE(MF_Sub->ToolButton17->Enabled());
    EXPECT_FALSE(MF_Sub->ToolButton34->Enabled());
    for (TMenuItem* m : {MF_Start->New1, MF_Start->Open1, MF_Start->Exit1}) EXPECT_TRUE(m->Enabled()) << m->Name();
}

// A script kept as its bytes (a NUL byte in it) is read-only: while its
// editor has the focus, with text selected and text on the clipboard, every
// command that would change it shows greyed (the main bar's items and
// buttons, the side window's "Paste at cursor", the editor's own menu); the
// commands that only read it stay on. An ordinary script focused next has
// them all again, and the read-only one focused again greys them again.
TEST_F(CommandStateEventsTest, AReadOnlyScriptGreysEveryCommandThatWouldChangeIt) {
    StartApp();
    TMF_CodSlot* plain = NewWindow();
    ASSERT_TRUE(plain);
    Focus(plain);
    Type(plain, "print 3;");
    const std::string path = Root() + "/bytes.pl";
    vt::WriteFile(path, std::string("print 1;\0print 2;\n", 18));
    QueueAnswer("Open", mrOk, path);
    QueueAnswer("It is shown read-only", mrOk);
    ASSERT_TRUE(vt::ClickButton(MF_Start->ToolButton16));
    ASSERT_TRUE(vt::WaitUntil([plain] { return CurrentSlot() != kNoSlot && ScriptWindow(CurrentSlot()) != plain; }));
    TMF_CodSlot* bytes = ScriptWindow(CurrentSlot());
    ASSERT_TRUE(bytes->MemoSource1->ReadOnly());
    ASSERT_EQ(BoxTexts().size(), 1u);
    Clipboard()->SetAsText("pasted");
    const std::string before = bytes->MemoSource1->Text();

    TMF_Start* s = MF_Start;
    const std::vector<TMenuItem*> changing = {
        s->Cut1,         s->Paste1,     s->BlockOutdent1, s->BlockIndent1, s->ToggleComment1, s->ChanjeCase1,
        s->UpperCase1,   s->LowerCase1, s->InvertCase1,   s->Url1,         s->Encode1,        s->Decode1,
        s->TextHTMLCGI1, s->N28,        s->N29,           s->SSI1,         s->Exec1,          s->Cmd1,
        s->Datelocal1,   s->Dategmt1,   s->LastModified1, s->FileSize1,    s->IncludeFile1};
    const std::vector<TToolButton*> changingButtons = {s->ToolButton8,  s->ToolButton10, s->ToolButton12,
                                                       s->ToolButton13, s->ToolButton14, MF_Sub->ToolButton34};
    const std::vector<TMenuItem*> reading = {s->Copy1,     s->ColumnSelect1, s->All1,         s->Find2,
                                             s->GotoLine1, s->CodeLibrary1,  s->NextBracket1, s->PodViewer1};
    for (TMF_CodSlot* w : {bytes, plain, bytes}) {
        const bool readOnly = w == bytes;
        SCOPED_TRACE(readOnly ? "read-only" : "ordinary");
        Focus(w);
        w->DCMemo1->SelectAll();
        ASSERT_TRUE(w->DCMemo1->HasSelection());
        w->DCMemo1SelectionChange(w->DCMemo1);
        for (TMenuItem* m : changing) EXPECT_EQ(m->Enabled(), !readOnly) << m->Name();
        for (TToolButton* b : changingButtons) EXPECT_EQ(b->Enabled(), !readOnly) << b->Name();
        for (TMenuItem* m : reading) EXPECT_TRUE(m->Enabled()) << m->Name();
        w->PopupMenu3->DoPopup();
        for (TMenuItem* m : {w->Cut3, w->Paste3, w->Delete3, w->ToggleComment1})
            EXPECT_EQ(m->Enabled(), !readOnly) << m->Name();
        EXPECT_TRUE(w->Copy4->Enabled());
        // The clipboard changing meanwhile leaves Paste greyed at the read-only script.
        Clipboard()->SetAsText("pasted again");
        Pump();
        EXPECT_EQ(s->Paste1->Enabled(), !readOnly);
    }
    EXPECT_EQ(bytes->MemoSource1->Text(), before);
}

}   // namespace
