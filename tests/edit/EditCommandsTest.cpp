// The edit commands of the main bar and the script editor's context menu,
// driven through real script windows and the real editor engine: each command
// as (text, selection) -> (text, caret, selection), one undo step each, the
// codes shown without a window, bookmarks, brackets and the SSI directives.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/vcl/Clipbrd.h"
#include "edit/EditorMenuPart.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/ScriptWindows.h"

namespace {

using Handler = void (TMF_Start::*)(TObject*);

struct Sel {
    int l1, c1, l2, c2;
    bool column = false;
};

class EditCommandsTest : public vt::AppTest {
protected:
    TMF_CodSlot* NewWindow() { return vt::NewScriptWindow(); }
    void Focus(TMF_CodSlot* w) { vt::FocusEditor(w); }
    // A new script window shown and active with its editor focused, as a user
    // has it before typing; null when no window could be made.
    TMF_CodSlot* ShownWindowWithFocus() {
        TMF_CodSlot* w = NewWindow();
        if (!w) return nullptr;
        QWidget* view = w->DCMemo1->Handle();
        view->window()->show();
        view->window()->activateWindow();
        if (!vt::WaitUntil([view] { return view->window()->isActiveWindow(); })) return nullptr;
        Focus(w);
        return w;
    }
    // A key pressed in the editor, after the states the engine reports when it repaints.
    static void PressIn(TMF_CodSlot* w, Qt::Key key, Qt::KeyboardModifiers mods) {
        w->DCMemo1SelectionChange(w->DCMemo1);
        QTest::keyClick(w->DCMemo1->Handle(), key, mods);
    }
    static void Select(TDCMemo* m, const Sel& s) {
        if (s.column) m->SetColumnBlock(s.l1, s.c1, s.l2, s.c2);
        else m->SetSelection(s.l1, s.c1, s.l2, s.c2);
    }
    // The engine's text as lines joined by LF (no final line end).
    static std::string TextOf(TMF_CodSlot* w) { return w->MemoSource1->RawText(); }
};

// ---- the rewriting commands as a table ----

struct RewriteCase {
    const char* name;
    Handler command;
    std::string text;
    Sel sel;
    std::string want;   // the engine's text afterwards
    int caretLine, caretCol;
    std::string selText;   // what stays selected ("" for nothing)
};

TEST_F(EditCommandsTest, EachCommandRewritesTheSelectionAndUndoesInOneStep) {
    const RewriteCase cases[] = {
        // Toggle Comment: each line on its own.
        {"comment three lines",
         &TMF_Start::ToolButton14Click,
         "my $a;\n#print $a;\n\nx",
         {0, 0, 2, 0},
         "#my $a;\nprint $a;\n#\nx",
         2,
         1,
         "#my $a;\nprint $a;\n#"},
        {"comment double hash and indented hash",
         &TMF_Start::ToolButton14Click,
         "##x\n  # x",
         {0, 0, 1, 5},
         "#x\n#  # x",
         1,
         6,
         "#x\n#  # x"},
        {"comment ending at a line start marks that line",
         &TMF_Start::ToolButton14Click,
         "a\nb\nc",
         {0, 0, 2, 0},
         "#a\n#b\n#c",
         2,
         1,
         "#a\n#b\n#"},
        {"comment inside one line", &TMF_Start::ToolButton14Click, "foo bar", {0, 4, 0, 7}, "foo #bar", 0, 8, "#bar"},
        {"comment multi-byte and tab",
         &TMF_Start::ToolButton14Click,
         "\xc3\xa9t\xc3\xa9\n\tprint;",
         {0, 0, 1, 7},
         "#\xc3\xa9t\xc3\xa9\n#\tprint;",
         1,
         8,
         "#\xc3\xa9t\xc3\xa9\n#\tprint;"},
        {"comment a column block row by row",
         &TMF_Start::ToolButton14Click,
         "ab cd\nab #d\nab cd",
         {0, 3, 2, 5, true},
         "ab #cd\nab d\nab #cd",
         2,
         6,
         "#cd\nd\n#cd"},
        // URL Encode and Decode through the main bar's URL component.
        {"encode", &TMF_Start::Encode1Click, "x = a b&c;", {0, 4, 0, 9}, "x = a+b%26c;", 0, 11, "a+b%26c"},
        {"encode two lines into one", &TMF_Start::Encode1Click, "x\ny", {0, 0, 1, 1}, "x%0D%0Ay", 0, 8, "x%0D%0Ay"},
        {"encode the UTF-8 bytes",
         &TMF_Start::Encode1Click,
         "caf\xc3\xa9!",
         {0, 0, 0, 5},
         "caf%C3%A9%21",
         0,
         12,
         "caf%C3%A9%21"},
        {"decode", &TMF_Start::Decode1Click, "a+b%26c", {0, 0, 0, 7}, "a b&c", 0, 5, "a b&c"},
        {"decode a line break", &TMF_Start::Decode1Click, "x%0D%0Ay", {0, 0, 0, 8}, "x\ny", 1, 1, "x\ny"},
        {"decode a broken text leaves it", &TMF_Start::Decode1Click, "100%", {0, 0, 0, 4}, "100%", 0, 4, "100%"},
        // Block indent by the editor's width (3 here); blank lines stay blank.
        {"indent",
         &TMF_Start::ToolButton13Click,
         "a\n\n\xc3\xa9"
         "b\nc",
         {0, 0, 2, 1},
         "   a\n\n   \xc3\xa9"
         "b\nc",
         2,
         4,
         "   a\n\n   \xc3\xa9"},
        {"indent leaves a last line selected at its start",
         &TMF_Start::ToolButton13Click,
         "a\nb",
         {0, 0, 1, 0},
         "   a\nb",
         1,
         0,
         "   a\n"},
        // Blanks in front of a tab would vanish in it: they go after the leading tabs and blanks.
        {"indent tab-indented lines visibly",
         &TMF_Start::ToolButton13Click,
         "\tx\n  \ty\n    z",
         {0, 0, 2, 5},
         "\t   x\n  \t   y\n       z",
         2,
         8,
         "\t   x\n  \t   y\n       z"},
        {"outdent blanks and tabs",
         &TMF_Start::ToolButton12Click,
         "     x\n\ty\n z\nw",
         {0, 0, 3, 1},
         "  x\n     y\nz\nw",
         3,
         1,
         "  x\n     y\nz\nw"},
        // The indent narrows by the width from its end: the tabs that fit stay tabs.
        {"outdent two tabs by three columns",
         &TMF_Start::ToolButton12Click,
         "\t\ty\n\t\t   z",
         {0, 0, 1, 6},
         "\t     y\n\t\tz",
         1,
         3,
         "\t     y\n\t\tz"},
        // Case changes keep the selection; one character stays one character.
        {"upper case",
         &TMF_Start::UpperCase1Click,
         "stra\xc3\x9f"
         "e \xc3\xa4rger",
         {0, 0, 0, 12},
         "STRA\xc3\x9f"
         "E \xc3\x84RGER",
         0,
         12,
         "STRA\xc3\x9f"
         "E \xc3\x84RGER"},
        {"lower case",
         &TMF_Start::LowerCase1Click,
         "\xc3\x89T\xc3\x89 Ok",
         {0, 1, 0, 6},
         "\xc3\x89t\xc3\xa9 ok",
         0,
         6,
         "t\xc3\xa9 ok"},
        {"invert case in a windows-1252 script (shown as UTF-8)",
         &TMF_Start::InvertCase1Click,
         "aBc \xc9\xff",
         {0, 0, 0, 6},
         "AbC \xc3\xa9\xc5\xb8",
         0,
         6,
         "AbC \xc3\xa9\xc5\xb8"},
        {"upper case of a column block",
         &TMF_Start::UpperCase1Click,
         "abcd\nefgh",
         {0, 1, 1, 3, true},
         "aBCd\neFGh",
         1,
         3,
         "BC\nFG"},
    };
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    MF_Start->BlockIndent = 3;
    MF_Start->TabStop = 8;
    MF_Start->ApplyEditorMetrics(w->Slot);
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->MemoSource1->SetText(c.text);
        Select(w->DCMemo1, c.sel);
        (MF_Start->*c.command)(nullptr);
        EXPECT_EQ(TextOf(w), c.want);
        EXPECT_EQ(w->DCMemo1->CaretLine(), c.caretLine);
        EXPECT_EQ(w->DCMemo1->CaretColumn(), c.caretCol);
        EXPECT_EQ(w->DCMemo1->SelText(), c.selText);
        // One undo step brings the text back (as the editor shows it).
        MF_Start->ToolButton6Click(nullptr);
        EXPECT_EQ(TextOf(w), w->MemoSource1->FromOwnBytes(c.text));
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// Decoding into bytes that are no UTF-8 would put unreadable signs into the
// script: the selection stays and the user is told. A script already in
// another character set decodes as before.
TEST_F(EditCommandsTest, UrlDecodeRefusesBytesThatAreNoUtf8) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        std::string text, want;
        bool refused;
    };
    const Case cases[] = {
        {"Latin-1 e acute", "caf%E9", "caf%E9", true},
        {"a lone continuation byte", "x%80y", "x%80y", true},
        {"an overlong slash", "%C0%AF", "%C0%AF", true},
        {"UTF-8 e acute", "caf%C3%A9", "caf\xc3\xa9", false},
        // A windows-1252 script decodes its own bytes (shown as UTF-8).
        {"a windows-1252 script", "\xe9t\xe9 %E9", "\xc3\xa9t\xc3\xa9 \xc3\xa9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        w->MemoSource1->SetText(c.text);
        w->DCMemo1->SelectAll();
        MF_Start->Decode1Click(nullptr);
        EXPECT_EQ(TextOf(w), c.want);
        if (c.refused) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The decoded text is not UTF-8 (its bytes are in another "
                                                           "character set); the selection was left as it is."});
            EXPECT_FALSE(w->MemoSource1->CanUndo());
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// URL encoding takes a script's own bytes: "é" is "%E9" in a windows-1252
// script and "%C3%A9" in a UTF-8 one; the script keeps its encoding.
TEST_F(EditCommandsTest, UrlEncodeTakesTheScriptsOwnBytes) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    for (const auto& [text, want] :
         {std::pair<std::string, std::string>{"caf\xe9 \x80", "caf%E9+%80"}, {"caf\xc3\xa9", "caf%C3%A9"}}) {
        SCOPED_TRACE(want);
        w->MemoSource1->SetText(text);
        const TTextEncoding encoding = w->MemoSource1->Encoding();
        w->DCMemo1->SelectAll();
        MF_Start->Encode1Click(nullptr);
        EXPECT_EQ(TextOf(w), want);
        w->DCMemo1->SelectAll();
        MF_Start->Decode1Click(nullptr);
        EXPECT_EQ(w->MemoSource1->Encoding(), encoding);
        EXPECT_EQ(w->MemoSource1->SavedBytes(), text + "\n");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommandsTest, WithoutASelectionTheRewritingCommandsChangeNothing) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    const Handler commands[] = {
        &TMF_Start::ToolButton14Click, &TMF_Start::Encode1Click,      &TMF_Start::Decode1Click,
        &TMF_Start::ToolButton12Click, &TMF_Start::ToolButton13Click, &TMF_Start::UpperCase1Click,
        &TMF_Start::LowerCase1Click,   &TMF_Start::InvertCase1Click,  &TMF_Start::ColumnSelect1Click,
        &TMF_Start::ToolButton8Click,  &TMF_Start::ToolButton9Click};
    w->MemoSource1->SetText("  a b\n");
    w->DCMemo1->SetCaret(0, 3);
    Clipboard()->SetAsText("kept");
    for (Handler h : commands) (MF_Start->*h)(nullptr);
    EXPECT_EQ(TextOf(w), "  a b\n");
    EXPECT_FALSE(w->MemoSource1->CanUndo());
    EXPECT_EQ(Clipboard()->AsText(), "kept");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommandsTest, WithoutAWindowEachCommandShowsItsOwnCode) {
    StartApp();
    const std::pair<Handler, int> table[] = {
        {&TMF_Start::ToolButton6Click, 1123},
        {&TMF_Start::ToolButton4Click, 1124},
        {&TMF_Start::ToolButton8Click, 1152},
        {&TMF_Start::ToolButton9Click, 1153},
        {&TMF_Start::ToolButton10Click, 1154},
        {&TMF_Start::All1Click, 1049},
        {&TMF_Start::ColumnSelect1Click, 1050},
        {&TMF_Start::ToolButton12Click, 1155},
        {&TMF_Start::ToolButton13Click, 1156},
        {&TMF_Start::UpperCase1Click, 1051},
        {&TMF_Start::LowerCase1Click, 1052},
        {&TMF_Start::InvertCase1Click, 1053},
        {&TMF_Start::ToolButton14Click, 1157},
        {&TMF_Start::Encode1Click, 1054},
        {&TMF_Start::Decode1Click, 1055},
        {&TMF_Start::NextBracket1Click, 1310},
        {&TMF_Start::PreviousBracket1Click, 1311},
        {&TMF_Start::ClearAllBookmark1Click, 1176},
        {&TMF_Start::Exec1Click, 1184},
        {&TMF_Start::Cmd1Click, 1185},
        {&TMF_Start::Datelocal1Click, 1186},
        {&TMF_Start::Dategmt1Click, 1187},
        {&TMF_Start::LastModified1Click, 1188},
        {&TMF_Start::FileSize1Click, 1189},
        {&TMF_Start::IncludeFile1Click, 1190},
    };
    // The bookmark items' operations: toggle bookmark 1 and 9, go to bookmark 1 and 9.
    const std::tuple<void (*)(int), int, int> bookmarks[] = {
        {&ToggleBookmark, 1, 1158},
        {&ToggleBookmark, 9, 1166},
        {&GotoBookmark, 1, 1167},
        {&GotoBookmark, 9, 1175},
    };
    std::vector<int> want;
    for (const auto& [h, code] : table) {
        (MF_Start->*h)(nullptr);
        want.push_back(code);
    }
    for (const auto& [op, k, code] : bookmarks) {
        op(k);
        want.push_back(code);
    }
    EXPECT_EQ(ErrorCodes(), want);
    // The menu items forward to the same handlers; a tool button acts even while disabled.
    ASSERT_FALSE(MF_Start->ToolButton14->Enabled());
    MF_Start->ToolButton14->Click();
    MF_Start->Undo1Click(nullptr);
    EXPECT_EQ(ErrorCodes().back(), 1123);
    EXPECT_EQ(ErrorCodes()[ErrorCodes().size() - 2], 1157);
    // A disabled menu item does nothing.
    const size_t shown = boxes.size();
    MF_Start->All1->Click();
    MF_Start->Bookmark31->Click();
    EXPECT_EQ(boxes.size(), shown);
}

TEST_F(EditCommandsTest, ClipboardUndoAndRedoRefreshTheirStates) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    Focus(w);
    w->MemoSource1->SetText("foo bar\n");
    w->DCMemo1->SetSelection(0, 4, 0, 7);
    MF_Start->Cut1->Click();
    EXPECT_EQ(TextOf(w), "foo \n");
    EXPECT_EQ(Clipboard()->AsText(), "bar");
    EXPECT_FALSE(MF_Start->Cut1->Enabled());   // nothing selected any more
    EXPECT_TRUE(MF_Start->Paste1->Enabled());
    w->DCMemo1->SetCaret(0, 0);
    MF_Start->Paste1Click(nullptr);
    EXPECT_EQ(TextOf(w), "barfoo \n");
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 3);
    w->DCMemo1->SetSelection(0, 0, 0, 3);
    MF_Start->Copy1Click(nullptr);
    MF_Start->ToolButton6Click(nullptr);   // undoes the paste
    EXPECT_EQ(TextOf(w), "foo \n");
    EXPECT_TRUE(MF_Start->Redo1->Enabled());
    MF_Start->Redo1Click(nullptr);
    EXPECT_EQ(TextOf(w), "barfoo \n");
    EXPECT_FALSE(MF_Start->Redo1->Enabled());
    // Undo with nothing left still refreshes the states.
    while (w->MemoSource1->CanUndo()) w->MemoSource1->Undo();
    MF_Start->Undo1->SetEnabled(true);
    MF_Start->ToolButton6Click(nullptr);
    EXPECT_FALSE(MF_Start->Undo1->Enabled());
    EXPECT_FALSE(MF_Start->ToolButton6->Enabled());
}

TEST_F(EditCommandsTest, SelectAllAndColumnSelect) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    w->MemoSource1->SetText(
        "a\xc3\xa9"
        "cd\nefgh\nijkl");
    MF_Start->All1Click(nullptr);
    EXPECT_EQ(w->DCMemo1->SelText(),
              "a\xc3\xa9"
              "cd\nefgh\nijkl");
    w->DCMemo1->SetSelection(0, 1, 2, 3);
    MF_Start->ColumnSelect1Click(nullptr);
    EXPECT_EQ(w->DCMemo1->SelectionType(), stColumn);
    EXPECT_EQ(w->DCMemo1->SelText(),
              "\xc3\xa9"
              "c\nfg\njk");   // columns are characters
    MF_Start->ColumnSelect1Click(nullptr);   // a column block stays as it is
    EXPECT_EQ(w->DCMemo1->SelText(),
              "\xc3\xa9"
              "c\nfg\njk");
}

// ---- the window a command acts on ----

TEST_F(EditCommandsTest, CommandsActOnTheCurrentWindowWhereverTheFocusIs) {
    StartApp();
    TMF_CodSlot* a = NewWindow();
    TMF_CodSlot* b = NewWindow();
    ASSERT_TRUE(a && b);
    a->MemoSource1->SetText("a1\n");
    b->MemoSource1->SetText("b1\n");
    a->DCMemo1->SetSelection(0, 0, 0, 2);
    b->DCMemo1->SetSelection(0, 0, 0, 2);
    // b was opened last; its focus is in the input line of its output page.
    b->ComboBox1->SetFocus();
    MF_Start->ToolButton14Click(nullptr);
    EXPECT_EQ(TextOf(b), "#b1\n");
    EXPECT_EQ(TextOf(a), "a1\n");
    // Working in a makes it current; a minimized current window is restored.
    // (The click into a's editor ends the selection there: selected again.)
    Focus(a);
    a->DCMemo1->SetSelection(0, 0, 0, 2);
    a->SetWindowState(wsMinimized);
    MF_Start->ToolButton14Click(nullptr);
    EXPECT_EQ(TextOf(a), "#a1\n");
    EXPECT_NE(a->WindowState(), wsMinimized);
    // "Delete" of a context menu works on that menu's own window.
    b->DCMemo1->SetSelection(0, 0, 0, 1);
    b->PopupMenu3->DoPopup();
    EXPECT_TRUE(b->Delete3->Enabled());
    b->Delete3->Click();
    EXPECT_EQ(TextOf(b), "b1\n");
    EXPECT_EQ(TextOf(a), "#a1\n");
}

TEST_F(EditCommandsTest, TheContextMenuCopiesAndForwardsTheMainBarCommands) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    Focus(w);
    w->MemoSource1->SetText("x = a b;\n");
    w->DCMemo1->SetSelection(0, 4, 0, 7);
    w->DCMemo1SelectionChange(w->DCMemo1);
    w->PopupMenu3->DoPopup();
    EXPECT_TRUE(w->Cut3->Enabled());
    EXPECT_TRUE(w->ToggleComment1->Enabled());
    EXPECT_TRUE(w->SelectAll4->Enabled());
    w->ToggleComment1->Click();
    EXPECT_EQ(TextOf(w), "x = #a b;\n");

    // With the editor left, the main bar's items are off: the items forwarding
    // to a menu item do nothing, those forwarding to a tool button still act.
    w->DCMemo1Exit(w->DCMemo1);
    w->PopupMenu3->DoPopup();
    EXPECT_FALSE(w->SelectAll4->Enabled());
    EXPECT_TRUE(w->NextBracket1->Enabled());   // left as the form has it
    EditorMenuPart(w)->SelectAll4Click(nullptr);
    EXPECT_EQ(w->DCMemo1->SelText(), "#a b");
    EditorMenuPart(w)->NextBracket1Click(nullptr);
    EXPECT_TRUE(boxes.empty());
    EditorMenuPart(w)->Cut3Click(nullptr);
    EXPECT_EQ(TextOf(w), "x = ;\n");
    EXPECT_EQ(Clipboard()->AsText(), "#a b");
}

// ---- bookmarks ----

TEST_F(EditCommandsTest, BookmarksToggleJumpAndClearWithTheirMenuStates) {
    StartApp();
    TMF_CodSlot* w = NewWindow();
    TMF_CodSlot* other = NewWindow();
    ASSERT_TRUE(w && other);
    Focus(w);
    std::string text;
    for (int i = 0; i < 12; ++i) text += "line \xc3\xa9 " + std::to_string(i) + "\n";
    w->MemoSource1->SetText(text);

    w->DCMemo1->SetCaret(9, 7);
    MF_Start->Bookmark21->Click();
    EXPECT_EQ(w->MemoSource1->BookmarkLine(2), 9);
    EXPECT_TRUE(w->MemoSource1->LineFlags(9) & (1u << TMemoSource::GutterImageIndex("Bookmark2")));
    EXPECT_TRUE(MF_Start->Bookmark21->Checked());
    EXPECT_TRUE(MF_Start->Bookmark22->Enabled());
    EXPECT_TRUE(MF_Start->ClearAllBookmark1->Enabled());
    EXPECT_TRUE(MF_Start->BookmarkState);

    // Going away and jumping back lands on the line and the column.
    w->DCMemo1->SetCaret(0, 0);
    MF_Start->Bookmark22->Click();
    EXPECT_EQ(w->DCMemo1->CaretLine(), 9);
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 7);
    // An unset bookmark's goto item is off, so its shortcut does nothing.
    EXPECT_FALSE(MF_Start->Bookmark52->Enabled());
    w->DCMemo1->SetCaret(1, 0);
    MF_Start->Bookmark52->Click();
    EXPECT_EQ(w->DCMemo1->CaretLine(), 1);

    // Toggling on another line moves it; toggling on its line removes it.
    w->DCMemo1->SetCaret(3, 2);
    MF_Start->Bookmark21->Click();
    EXPECT_EQ(w->MemoSource1->BookmarkLine(2), 3);
    MF_Start->Bookmark21->Click();
    EXPECT_FALSE(w->MemoSource1->BookmarkSet(2));
    EXPECT_FALSE(MF_Start->Bookmark21->Checked());
    EXPECT_FALSE(MF_Start->Bookmark22->Enabled());
    EXPECT_FALSE(MF_Start->ClearAllBookmark1->Enabled());

    // The context menu shows the same ticks and goes through the main bar.
    w->DCMemo1->SetCaret(4, 0);
    EditorMenuPart(w)->ToggleBookmark(7);
    w->DCMemo1->SetCaret(6, 0);
    EditorMenuPart(w)->ToggleBookmark(9);
    w->PopupMenu3->DoPopup();
    EXPECT_TRUE(w->ToggleBookmarkItems[6]->Checked());
    EXPECT_TRUE(w->GotoBookmarkItems[8]->Enabled());
    EXPECT_FALSE(w->GotoBookmarkItems[1]->Enabled());
    EditorMenuPart(w)->GotoBookmark(7);
    EXPECT_EQ(w->DCMemo1->CaretLine(), 4);

    // Bookmarks belong to their window.
    Focus(other);
    EXPECT_FALSE(MF_Start->Bookmark71->Checked());
    EXPECT_FALSE(MF_Start->ClearAllBookmark1->Enabled());
    Focus(w);
    EXPECT_TRUE(MF_Start->Bookmark71->Checked());

    // Clear all: every goto item off, every toggle item unticked but still on.
    MF_Start->ClearAllBookmark1->Click();
    for (int k = 1; k <= 9; ++k) EXPECT_FALSE(w->MemoSource1->BookmarkSet(k)) << k;
    for (int j = 0; j < 9; ++j) {
        EXPECT_FALSE(MF_Start->ToggleBookmarkItems[j]->Checked()) << j;
        EXPECT_TRUE(MF_Start->ToggleBookmarkItems[j]->Enabled()) << j;
        EXPECT_FALSE(MF_Start->GotoBookmarkItems[j]->Enabled()) << j;
    }
    EXPECT_FALSE(MF_Start->ClearAllBookmark1->Enabled());
    EXPECT_EQ(w->MemoSource1->LineFlags(4), 0u);
}

// ---- brackets ----

struct BracketCase {
    const char* name;
    bool forward;
    std::string text;
    int line, col;   // the caret before
    int wantLine, wantCol;   // the caret after
    int highlighted;   // the highlighted line, -1 for none
    std::string message;   // the box shown, "" for none
};

TEST_F(EditCommandsTest, BracketMatchingMovesHighlightsOrExplains) {
    const std::string longClosed =
        "Cannot find the closed brace '}' the current position\r\n"
        "of the cursor must be set before the opening brace '{'.";
    const std::string longOpening =
        "Cannot find the opening brace '{' the current position\r\n"
        "of the cursor must be set before the closed brace '}'.";
    const BracketCase cases[] = {
        {"curly brace forward", true, "sub f { return 1; }", 0, 6, 0, 18, 0, ""},
        {"curly brace over lines, multi-byte text", true, "if (1) {\n  print '\xc3\xa9';\n}\n", 0, 7, 2, 0, 2, ""},
        {"never closed", true, "sub f {\n return;\n", 0, 6, 0, 6, -1, "Cannot find the closed brace '}'."},
        {"on a letter", true, "sub f { }", 0, 1, 0, 1, -1, longClosed},
        {"at the end of a line", true, "sub f { }", 0, 9, 0, 9, -1, longClosed},
        {"parenthesis: no highlight, no message", true, "print (1, 2);", 0, 6, 0, 11, -1, ""},
        {"closing parenthesis forward", true, "print (1, 2);", 0, 11, 0, 11, -1, longClosed},
        {"curly brace backward", false, "sub f {\n\treturn [1];\n}\n", 2, 0, 0, 6, 0, ""},
        {"square bracket backward", false, "my @a = [1, [2]];", 0, 14, 0, 12, -1, ""},
        {"no opening brace", false, "1; }", 0, 3, 0, 3, -1, "Cannot find the opening brace '{'."},
        {"backward on a letter", false, "{ x }", 0, 2, 0, 2, -1, longOpening},
        // A bracket in a string pairs only inside that string, never with one in another string.
        {"parenthesis in a string, its partner in the next", true, "print \"(\", $x, \")\";", 0, 7, 0, 7, -1,
         longClosed},
        {"curly brace in a string, its partner in the next", true, "my @p = ('{', 'x', '}');", 0, 10, 0, 10, -1,
         "Cannot find the closed brace '}'."},
        {"backward from a string into another", false, "print '{'; print '}';", 0, 18, 0, 18, -1,
         "Cannot find the opening brace '{'."},
        {"parenthesis within one string", true, "my $s = \"f(x) + 1\";", 0, 10, 0, 12, -1, ""},
        {"code braces pass over braces in strings", true, "if ($a) { print \"}\"; }", 0, 8, 0, 21, 0, ""},
    };
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        w->MemoSource1->SetText(c.text);
        w->DCMemo1->SetCaret(c.line, c.col);
        if (c.forward) MF_Start->NextBracket1Click(nullptr);
        else MF_Start->PreviousBracket1Click(nullptr);
        EXPECT_EQ(w->DCMemo1->CaretLine(), c.wantLine);
        EXPECT_EQ(w->DCMemo1->CaretColumn(), c.wantCol);
        EXPECT_EQ(w->DCMemo1->HighlightedLine(), c.highlighted);
        if (c.highlighted >= 0) {
            EXPECT_EQ(w->DCMemo1->HighlightedStyle(), 15);
        }
        const auto texts = BoxTexts();
        EXPECT_EQ(texts.empty() ? "" : texts.front(), c.message);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes.front().type, mtError);
            EXPECT_EQ(boxes.front().buttons, TMsgDlgButtons() << mbYes);
        }
        EXPECT_EQ(TextOf(w), c.text);
    }
    // The highlight goes with the next caret move, and with a change of selection.
    w->MemoSource1->SetText("sub f { return 1; }\n");
    w->DCMemo1->SetCaret(0, 6);
    MF_Start->NextBracket1Click(nullptr);
    ASSERT_EQ(w->DCMemo1->HighlightedLine(), 0);
    w->DCMemo1->SetCaret(0, 2);
    EXPECT_EQ(w->DCMemo1->HighlightedLine(), -1);
    w->DCMemo1->SetCaret(0, 18);
    MF_Start->PreviousBracket1Click(nullptr);
    ASSERT_EQ(w->DCMemo1->HighlightedLine(), 0);
    w->DCMemo1->SetSelection(0, 6, 0, 8);
    EXPECT_EQ(w->DCMemo1->HighlightedLine(), -1);
}

// ---- SSI directives ----

TEST_F(EditCommandsTest, SsiDirectivesLeaveTheCaretWhereTheUserTypesNext) {
    struct Case {
        Handler item;
        std::string before;
        int col;
        std::string after;
        int caretCol;
    };
    const Case cases[] = {
        {&TMF_Start::Exec1Click, "", 0, "<!--#exec cgi=\"\"-->", 15},
        {&TMF_Start::Cmd1Click, "x", 1, "x<!--#exec cmd=\"\"-->", 16},
        {&TMF_Start::Datelocal1Click, "", 0, "<!--#echo var=\"DATE_LOCAL\" -->", 30},
        {&TMF_Start::Dategmt1Click, "ab", 1, "a<!--#echo var=\"DATE_GMT\" -->b", 29},
        {&TMF_Start::LastModified1Click, "\xc3\xa9", 1, "\xc3\xa9<!--#flastmod file=\"\"-->", 21},
        {&TMF_Start::FileSize1Click, "\t", 1, "\t<!--#fsize file=\"\"-->", 18},
        {&TMF_Start::IncludeFile1Click, "", 0, "<!--#include file=\"\"-->", 19},
    };
    StartApp();
    TMF_CodSlot* w = NewWindow();
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        w->MemoSource1->SetText(c.before);
        w->DCMemo1->SetCaret(0, c.col);
        (MF_Start->*c.item)(nullptr);
        EXPECT_EQ(TextOf(w), c.after);
        EXPECT_EQ(w->DCMemo1->CaretLine(), 0);
        EXPECT_EQ(w->DCMemo1->CaretColumn(), c.caretCol);
        MF_Start->ToolButton6Click(nullptr);
        EXPECT_EQ(TextOf(w), c.before);
    }
    // A caret in the blank space past the end of a line: blanks fill up to it first.
    MF_Start->EditorOptions[10] = false;
    MF_Start->ApplyEditorOptions(w->Slot);
    w->MemoSource1->SetText("ab");
    w->DCMemo1->SetCaret(0, 2);
    QTest::keyClick(w->DCMemo1->Handle(), Qt::Key_Right);
    QTest::keyClick(w->DCMemo1->Handle(), Qt::Key_Right);
    MF_Start->Exec1Click(nullptr);
    EXPECT_EQ(TextOf(w), "ab  <!--#exec cgi=\"\"-->");
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 19);
}

// ---- keys ----

// Block Indent (Ctrl+I) then Block Outdent (Ctrl+B) on lines selected with
// the keyboard gives the lines back byte for byte, whatever tabs and blanks
// they start with; Outdent alone moves each line left by the width.
TEST_F(EditCommandsTest, BlockIndentThenOutdentFromTheKeyboardGivesTheLinesBack) {
    struct Case {
        int width, tab;
        std::string text;   // three lines, the last one not selected
        std::string outdented;   // after Outdent alone
    };
    const Case cases[] = {
        {2, 8, "\t\ty\n\tx\nend", "\t      y\n      x\nend"}, {4, 8, "  \t  a\n        b\nend", "      a\n    b\nend"},
        {3, 4, "\t\t\tc\n \t d\nend", "\t\t c\n  d\nend"},    {2, 8, "\t \tq\n  \t\n end", "\t      q\n      \n end"},
        {8, 8, "\t\t\ty\n  x\nend", "\t\ty\nx\nend"},
    };
    StartApp();
    TMF_CodSlot* w = ShownWindowWithFocus();
    ASSERT_TRUE(w);
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) { PressIn(w, key, mods); };
    auto selectTwoLines = [&] {
        w->DCMemo1->SetCaret(0, 0);
        press(Qt::Key_Down, Qt::ShiftModifier);
        press(Qt::Key_Down, Qt::ShiftModifier);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MF_Start->BlockIndent = c.width;
        MF_Start->TabStop = c.tab;
        MF_Start->ApplyEditorMetrics(w->Slot);
        w->MemoSource1->SetText(c.text);
        selectTwoLines();
        press(Qt::Key_I, Qt::ControlModifier);
        EXPECT_NE(TextOf(w), c.text);
        press(Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(TextOf(w), c.text);

        selectTwoLines();
        press(Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(TextOf(w), c.outdented);
    }
}

TEST_F(EditCommandsTest, MainBarShortcutsWinOverTheEngineKeysInTheScriptEditor) {
    StartApp();
    TMF_CodSlot* w = ShownWindowWithFocus();
    ASSERT_TRUE(w);
    w->MemoSource1->SetText("a\nb\nsub f { 1 }\n");
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) { PressIn(w, key, mods); };
    // Ctrl+T with a selection toggles the comment (the engine's own Ctrl+T would swap lines).
    w->DCMemo1->SetSelection(0, 0, 0, 1);
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(TextOf(w), "#a\nb\nsub f { 1 }\n");
    // Without a selection the item is off and the key does nothing at all.
    w->DCMemo1->SetCaret(1, 0);
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(TextOf(w), "#a\nb\nsub f { 1 }\n");
    // Ctrl+E and Ctrl+U walk between the braces (not the engine's lower case).
    w->DCMemo1->SetCaret(2, 6);
    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 10);
    EXPECT_EQ(w->DCMemo1->HighlightedLine(), 2);
    press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 6);
    // Ctrl+Shift+3 sets bookmark 3, Ctrl+3 comes back to it; Ctrl+Z undoes through the main bar.
    press(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->MemoSource1->BookmarkLine(3), 2);
    w->DCMemo1->SetCaret(0, 0);
    press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(w->DCMemo1->CaretLine(), 2);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TextOf(w), "a\nb\nsub f { 1 }\n");
    // Plain typing still goes to the editor.
    w->DCMemo1->SetCaret(1, 0);
    QTest::keyClicks(w->DCMemo1->Handle(), "x");
    EXPECT_EQ(w->MemoSource1->Lines(1), "xb");
    // Alt with a letter or a sign is a menu key, not typing.
    for (const char c : {'h', 'x', '7', '.'}) QTest::keyClick(w->DCMemo1->Handle(), c, Qt::AltModifier);
    EXPECT_EQ(w->MemoSource1->Lines(1), "xb");

    // Going over to the main bar, another window, is no exit from the editor:
    // its commands stay on and a click on a tool button acts.
    w->DCMemo1->SetSelection(0, 0, 1, 2);
    w->DCMemo1SelectionChange(w->DCMemo1);
    ASSERT_TRUE(MF_Start->ToolButton14->Enabled());
    QWidget* bar = MF_Start->Handle()->window();
    bar->activateWindow();
    ASSERT_TRUE(vt::WaitUntil([bar] { return bar->isActiveWindow(); }));
    EXPECT_TRUE(MF_Start->ToolButton14->Enabled());
    QTest::mouseClick(MF_Start->ToolButton14->Handle(), Qt::LeftButton);
    EXPECT_EQ(TextOf(w), "#a\n#xb\nsub f { 1 }\n");
}

}   // namespace
