// The main bar's command table and command states.
#include <gtest/gtest.h>

#include <map>

#include <QAction>
#include <QMenu>

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/ScriptSession.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace {

class MainBarTest : public vt::AppTest {
protected:
    // Looks the name up among MF_Start's components and casts it to a menu item, so a component of
    // another type counts as absent. On failure it records a nonfatal gtest failure and returns
    // nullptr, so a caller that dereferences the result must check it first, as the ASSERT_NE and
    // ASSERT_TRUE checks below do.
    TMenuItem* Item(const std::string& name) {
        auto* m = dynamic_cast<TMenuItem*>(MF_Start->FindComponent(name));
        if (!m) ADD_FAILURE() << "no menu item " << name;
        return m;
    }
    // Same lookup as Item, but for tool buttons. It returns nullptr after a nonfatal failure when
    // the name is not a TToolButton.
    TToolButton* Button(const std::string& name) {
        auto* b = dynamic_cast<TToolButton*>(MF_Start->FindComponent(name));
        if (!b) ADD_FAILURE() << "no tool button " << name;
        return b;
    }
    // The enabled state of each named item or button, as "name=1 name=0 ...".
    std::string States(const std::vector<std::string>& names) {
        // Each entry is written as "name=0 " or "name=1 " with a trailing space, the same layout
        // AllOn builds. The two strings then compare equal only when every state matches, and a
        // failure prints the whole list at once.
        std::string r;
        for (const auto& n : names) {
            TComponent* c = MF_Start->FindComponent(n);
            bool on = false;
            // A menu item is tried first, then a tool button; anything else records a failure and
            // is reported as "=0", so the comparison fails as well.
            if (auto* m = dynamic_cast<TMenuItem*>(c)) on = m->Enabled();
            else if (auto* b = dynamic_cast<TToolButton*>(c)) on = b->Enabled();
            else ADD_FAILURE() << "no component " << n;
            r += n + (on ? "=1 " : "=0 ");
        }
        return r;
    }
    // Builds the expected string for States with every name at one state. For example,
    // AllOn({"Save1", "SaveAll1"}, false) gives "Save1=0 SaveAll1=0 ".
    std::string AllOn(const std::vector<std::string>& names, bool on) {
        std::string r;
        for (const auto& n : names) r += n + (on ? "=1 " : "=0 ");
        return r;
    }
};

// What "Close" disables once no script window is left, items with their buttons.
const std::vector<std::string> kFileAndRun = {
    "Save1",       "SaveAll1",     "SaveAs1",      "CloseAll1",    "Export1",      "HTMLDocument1", "RichTextFormat1",
    "Print1",      "RunContinue1", "SyntaxCheck1", "Run2",         "StepInto1",    "StepOver1",     "StopReset1",
    "ToolButton2", "ToolButton3",  "ToolButton17", "ToolButton18", "ToolButton19", "ToolButton20",  "ToolButton21"};
// Commands that follow the selection: UpdateSelectionCommands and a slot with no selection switch
// this whole list together, menu items and tool buttons alike.
const std::vector<std::string> kSelectionItems = {
    "Cut1",         "Copy1",       "ColumnSelect1", "BlockOutdent1", "BlockIndent1", "ToggleComment1", "ChanjeCase1",
    "UpperCase1",   "LowerCase1",  "InvertCase1",   "Url1",          "Encode1",      "Decode1",        "CodeLibrary1",
    "TextHTMLCGI1", "ToolButton8", "ToolButton9",   "ToolButton12",  "ToolButton13", "ToolButton14"};
// Commands switched on together by EnableSearchCommands and off by the last close. The Perl and
// SSI items are included, not only the Search menu.
const std::vector<std::string> kSearchItems = {
    "Find2", "Replace2", "GotoLine1", "N28",        "N29",      "PodViewer1",    "NextBracket1", "PreviousBracket1",
    "SSI1",  "Exec1",    "Cmd1",      "Datelocal1", "Dategmt1", "LastModified1", "FileSize1",    "IncludeFile1"};
// Window-list commands, which DisableWindowCommands turns off when the last script window closes.
const std::vector<std::string> kWindowItems = {"WindowsScript1", "Cascade1", "MinimizeAll1", "RestoreAll1",
                                               "OpenScript1"};
// Commands that stay enabled after the last script window closes, checked at the end of the close
// test.
const std::vector<std::string> kAlwaysOn = {"New1",
                                            "Open1",
                                            "Exit1",
                                            "SavingFormat1",
                                            "N16",
                                            "DirectoryWindow1",
                                            "Options1",
                                            "StartMySQLServer1",
                                            "Environmentvariables1",
                                            "SetExecutionDirectory2",
                                            "HelpTopics1",
                                            "About1",
                                            "ToolButton1",
                                            "ToolButton16"};

// Checks the whole menu tree right after start: parent, position, caption, shortcut, enabled state
// and visibility of each item, then that no menu holds items the table leaves out.
TEST_F(MainBarTest, CommandTableAtStart) {
    StartApp();
    // An empty parent means a top-level menu under MainMenu1's root item.
    struct Row {
        const char* parent;
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
    };
    // Every menu in its order, then each item in its menu's order.
    const Row rows[] = {
        {"", "File1", "&File", "", true},
        {"", "Edit1", "&Edit", "", true},
        {"", "Search1", "&Search", "", true},
        {"", "View1", "&View", "", true},
        {"", "Run1", "&Run", "", true},
        {"", "Database1", "&Database", "", true},
        {"", "Perl1", "&Perl", "", true},
        {"", "Help1", "&Help", "", true},
        {"File1", "New1", "New", "Ctrl+N", true},
        {"File1", "N2", "-", "", true},
        {"File1", "Open1", "Open...", "Ctrl+O", true},
        {"File1", "ReOpen1", "Reopen", "", false},
        {"File1", "N3", "-", "", true},
        {"File1", "Save1", "Save", "Ctrl+S", false},
        {"File1", "SaveAs1", "Save As...", "", false},
        {"File1", "SaveAll1", "Save All", "", false},
        {"File1", "SavingFormat1", "Saving Format", "", true},
        {"File1", "Export1", "Export to", "", false},
        {"File1", "N1", "-", "", true},
        {"File1", "CloseAll1", "Close All", "", false},
        {"File1", "N5", "-", "", true},
        {"File1", "Print1", "Print...", "Ctrl+P", false},
        {"File1", "N6", "-", "", true},
        {"File1", "Exit1", "Exit", "Alt+F4", true},
        {"SavingFormat1", "Windows1", "Windows", "", true},
        {"SavingFormat1", "Unix1", "Unix", "", true},
        {"SavingFormat1", "Mac1", "Mac", "", true},
        {"Export1", "HTMLDocument1", "HTML File...", "", false},
        {"Export1", "RichTextFormat1", "Rich Text Format...", "", false},
        {"Edit1", "Undo1", "Undo", "Ctrl+Z", false},
        {"Edit1", "Redo1", "Redo", "Ctrl+Y", false},
        {"Edit1", "N7", "-", "", true},
        {"Edit1", "Cut1", "Cut", "Ctrl+X", false},
        {"Edit1", "Copy1", "Copy", "Ctrl+C", false},
        {"Edit1", "Paste1", "Paste", "Ctrl+V", false},
        {"Edit1", "N8", "-", "", true},
        {"Edit1", "Select1", "Select", "", false},
        {"Edit1", "N9", "-", "", true},
        {"Edit1", "BlockOutdent1", "Block Outdent", "Ctrl+B", false},
        {"Edit1", "BlockIndent1", "Block Indent", "Ctrl+I", false},
        {"Edit1", "ToggleComment1", "Toggle Comment", "Ctrl+T", false},
        {"Edit1", "N17", "-", "", true},
        {"Edit1", "NextBracket1", "Next Bracket", "Ctrl+E", false},
        {"Edit1", "PreviousBracket1", "Previous Bracket", "Ctrl+U", false},
        {"Edit1", "N10", "-", "", true},
        {"Edit1", "Bookmark1", "Bookmarks", "", false},
        {"Edit1", "ClearAllBookmark1", "Clear all Bookmarks", "", false},
        {"Edit1", "N11", "-", "", true},
        {"Edit1", "ChanjeCase1", "Change Case", "", false},
        {"Edit1", "Url1", "URL", "", false},
        {"Edit1", "N13", "-", "", true},
        {"Edit1", "CodeLibrary1", "Add to Code Library...", "Ctrl+L", false},
        {"Select1", "All1", "All", "Ctrl+A", false},
        {"Select1", "ColumnSelect1", "Column Select", "Alt+C", false},
        {"Bookmark1", "ToggleBookmark1", "Toggle Bookmarks", "", false},
        {"Bookmark1", "GotoBookmark1", "Goto Bookmarks", "", false},
        {"ChanjeCase1", "UpperCase1", "Upper Case", "Ctrl+Alt+U", false},
        {"ChanjeCase1", "LowerCase1", "Lower Case", "Ctrl+Alt+L", false},
        {"ChanjeCase1", "InvertCase1", "Invert Case", "Ctrl+Alt+I", false},
        {"Url1", "Encode1", "Encode", "Ctrl+Alt+E", false},
        {"Url1", "Decode1", "Decode", "Ctrl+Alt+D", false},
        {"Search1", "Find2", "Find...", "Ctrl+F", false},
        {"Search1", "FindNext1", "Find Next", "F3", false},
        {"Search1", "Replace2", "Replace...", "Ctrl+R", false},
        {"Search1", "N15", "-", "", true},
        {"Search1", "GotoLine1", "Go to Line Number...", "Ctrl+G", false},
        {"View1", "N16", "Additional Window", "", true},
        {"View1", "N19", "-", "", true},
        {"View1", "Syntaxhighlighting1", "Syntax highlighting", "", true},
        {"View1", "Linenumber1", "Line numbers", "", true},
        {"View1", "Wordwrap1", "Word wrap", "", true},
        {"View1", "AutoIndent1", "Auto indent", "", true},
        {"View1", "N21", "-", "", true},
        {"View1", "WindowsScript1", "Windows scripts", "", false},
        {"View1", "OpenScript1", "Open scripts", "", false},
        {"View1", "FullScreen1", "Full Screen", "", true},
        {"View1", "N23", "-", "", true},
        {"View1", "Options1", "Properties...", "Ctrl+F11", true},
        {"N16", "DirectoryWindow1", "Directory Window", "", true},
        {"N16", "CodeLibrary2", "Code Library", "", true},
        {"N16", "Project1", "Projects", "", true},
        {"N16", "Help2", "Perlfunc", "", true},
        {"N16", "N18", "Table of characters", "", true},
        {"WindowsScript1", "Cascade1", "Cascade", "", false},
        {"WindowsScript1", "MinimizeAll1", "Minimize All", "", false},
        {"WindowsScript1", "RestoreAll1", "Restore All", "", false},
        {"Run1", "RunContinue1", "Run/Continue", "F9", false},
        {"Run1", "Run2", "Debug...", "F5", false},
        {"Run1", "StepInto1", "Step Into", "F7", false},
        {"Run1", "StepOver1", "Step Over", "F8", false},
        {"Run1", "StopReset1", "Stop", "F4", false},
        {"Run1", "N24", "-", "", true},
        {"Run1", "SyntaxCheck1", "Syntax Check", "F12", false},
        {"Run1", "N14", "-", "", true},
        {"Run1", "ToggleBreakpoint1", "Toggle Breakpoint at Cursor", "F6", false},
        {"Run1", "ClearallBreakpoint1", "Clear all Breakpoints", "", false},
        {"Run1", "N25", "-", "", true},
        {"Run1", "wWarnings1", "-w [Warnings]", "", true},
        {"Database1", "StartMySQLServer1", "Start MySQL Server", "Ctrl+F9", true},
        {"Database1", "StopMySQLServer1", "Stop MySQL Server", "Ctrl+F4", true},
        {"Database1", "N12", "-", "", true},
        {"Database1", "MySQLProperties1", "MySQL Properties...", "", true},
        {"Database1", "N4", "-", "", true},
        {"Database1", "MySQLScript1", "MySQL Script...", "", true},
        {"Database1", "MSAccessScript1", "MS Access Script...", "", true},
        {"Perl1", "N28", "Require Module...", "", false},
        {"Perl1", "N29", "New Procedure...", "", false},
        {"Perl1", "TextHTMLCGI1", "Perl Printer...", "", false},
        {"Perl1", "PodViewer1", "Pod Viewer...", "", false},
        {"Perl1", "N32", "-", "", true},
        {"Perl1", "Environmentvariables1", "Environment Variables...", "", true},
        {"Perl1", "SetExecutionDirectory2", "Set Execution Directory...", "", true},
        {"Perl1", "N33", "-", "", true},
        {"Perl1", "SSI1", "SSI", "", false},
        {"SSI1", "Exec1", "Exec", "", false},
        {"SSI1", "Cmd1", "Cmd", "", false},
        {"SSI1", "Datelocal1", "Date local", "", false},
        {"SSI1", "Dategmt1", "Date gmt", "", false},
        {"SSI1", "LastModified1", "Last Modified", "", false},
        {"SSI1", "FileSize1", "File Size", "", false},
        {"SSI1", "IncludeFile1", "Include File", "", false},
        {"Help1", "HelpTopics1", "Help Topics", "F1", true},
        {"Help1", "KeyboardMap1", "Keyboard Map", "", true},
        {"Help1", "Tips1", "Tips...", "", true},
        {"Help1", "PerlLinks1", "Perl Links", "", true},
        {"Help1", "N39", "-", "", true},
        {"Help1", "PerlDocumentationLocal1", "Perl Documentation (Local)", "Ctrl+F1", true},
        {"Help1", "PerlDocumentationOnline1", "Perl Documentation (Online)", "", true},
        {"Help1", "N40", "-", "", true},
        {"Help1", "Purchase1", "Technical Support", "", true},
        {"Help1", "N41", "-", "", true},
        {"Help1", "About1", "About Vostrane...", "", true},
    };
    // Running position for each parent. operator[] starts an unseen parent at 0, so the first row
    // under a parent must be at index 0, and rows under one parent must follow the menu's order.
    // For example, Save1 is the sixth File1 row, so it is expected at index 5.
    std::map<std::string, int> nextIndex;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TMenuItem* m = Item(r.name);
        ASSERT_NE(m, nullptr);
        // An empty parent string selects the main menu's root, whose children are the eight
        // top-level menus.
        TMenuItem* parent = *r.parent ? Item(r.parent) : MF_Start->MainMenu1->Items();
        EXPECT_EQ(m->Parent(), parent);
        // The post-increment both compares this row's position and advances the count. After the
        // loop each entry holds the number of rows under that parent.
        EXPECT_EQ(parent->IndexOf(m), nextIndex[r.parent]++);
        EXPECT_EQ(m->Caption(), r.caption);
        EXPECT_EQ(m->ShortCut(), r.shortcut);
        EXPECT_EQ(m->Enabled(), r.enabled);
        EXPECT_TRUE(m->Visible());
    }
    // No item of a menu was left out of the table.
    for (const auto& [parent, count] : nextIndex) {
        if (parent == "ToggleBookmark1" || parent == "GotoBookmark1" || parent == "ReOpen1") continue;
        TMenuItem* p = parent.empty() ? MF_Start->MainMenu1->Items() : Item(parent);
        // An extra item in a menu would make Count exceed the number of rows, so this catches
        // additions as well as reordering.
        EXPECT_EQ(p->Count(), count) << parent;
    }
    // The saving format is a radio group with "Windows" ticked on a clean start.
    EXPECT_TRUE(Item("Windows1")->RadioItem());
    // The radio items share a group index; only Unix1's value is checked.
    EXPECT_EQ(Item("Unix1")->GroupIndex(), 5);

    // The bookmark entries: "Bookmark j", Ctrl+Shift+j to toggle and Ctrl+j to go.
    for (int j = 1; j <= 9; ++j) {
        const std::string n = std::to_string(j);
        // Entry names are "Bookmark" + j + "1" for the toggle list and "Bookmark" + j + "2" for
        // the go-to list. For j = 3 these are Bookmark31 at index 2 under ToggleBookmark1 with
        // Ctrl+Shift+3, and Bookmark32 at index 2 under GotoBookmark1 with Ctrl+3.
        TMenuItem* t = Item("Bookmark" + n + "1");
        TMenuItem* g = Item("Bookmark" + n + "2");
        // Both lookups can return nullptr, and the checks below dereference them.
        ASSERT_TRUE(t && g);
        EXPECT_EQ(t->Parent(), Item("ToggleBookmark1"));
        EXPECT_EQ(g->Parent(), Item("GotoBookmark1"));
        EXPECT_EQ(Item("ToggleBookmark1")->IndexOf(t), j - 1);
        EXPECT_EQ(Item("GotoBookmark1")->IndexOf(g), j - 1);
        EXPECT_EQ(t->Caption(), "Bookmark " + n);
        EXPECT_EQ(g->Caption(), "Bookmark " + n);
        EXPECT_EQ(t->ShortCut(), "Ctrl+Shift+" + n);
        EXPECT_EQ(g->ShortCut(), "Ctrl+" + n);
        // All eighteen entries start disabled, and no toggle entry starts ticked.
        EXPECT_FALSE(t->Enabled());
        EXPECT_FALSE(g->Enabled());
        EXPECT_FALSE(t->Checked());
    }
}

// Checks the three lists of data entries: the Run drop-down, Reopen and Open scripts. Each entry
// starts hidden, and a caption holding '&' is shown literally instead of creating a keyboard
// mnemonic.
TEST_F(MainBarTest, DataListsHiddenAtStartAndNeverMnemonic) {
    StartApp();
    struct List {
        TMenuItem* parent;
        std::vector<std::string> names;
    };
    // Reopen entries are N110 to N124, fifteen names. Open-script entries are "N10" + i + "1" for
    // i from 0 to 9, giving N1001, N1011 up to N1091, ten names.
    std::vector<std::string> reopen, open;
    for (int i = 110; i <= 124; ++i) reopen.push_back("N" + std::to_string(i));
    for (int i = 0; i <= 9; ++i) open.push_back("N10" + std::to_string(i) + "1");
    // The Run drop-down has ten entries: C11, C21, C31 and N42 to N48.
    const List lists[] = {
        {MF_Start->PopupMenu1->Items(), {"C11", "C21", "C31", "N42", "N43", "N44", "N45", "N46", "N47", "N48"}},
        {Item("ReOpen1"), reopen},
        {Item("OpenScript1"), open},
    };
    for (const List& l : lists) {
        // Asserting the count first keeps the index loop below from reading past the list, and
        // shows the list holds nothing else.
        ASSERT_EQ(l.parent->Count(), static_cast<int>(l.names.size()));
        for (size_t i = 0; i < l.names.size(); ++i) {
            SCOPED_TRACE(l.names[i]);
            TMenuItem* m = Item(l.names[i]);
            ASSERT_NE(m, nullptr);
            // The entry must sit at position i of its list, so the name order above is the list
            // order.
            EXPECT_EQ(l.parent->Items(static_cast<int>(i)), m);
            EXPECT_FALSE(m->Visible());
            // A path with "&" is shown as it is: no mnemonic is made of it.
            m->SetCaption("/tmp/R&D/a&b.pl");
            EXPECT_EQ(m->Caption(), "/tmp/R&D/a&b.pl");
            EXPECT_EQ(m->Action()->text().toStdString(), "/tmp/R&&D/a&&b.pl");
        }
    }
    // Every Run entry now carries the 15-character caption set in the loop, so the loop reached
    // all ten.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(MF_Start->PopupMenu1->Items()->Items(i)->Caption().size(), 15u);
    EXPECT_EQ(Item("C11")->Caption(), "/tmp/R&D/a&b.pl");
    // An entry added later to the Run list takes the list's setting over.
    auto* extra = new TMenuItem(MF_Start);
    MF_Start->PopupMenu1->Items()->Add(extra);
    // The caption is set only after Add, so the doubled '&' in "x&&y" shows that the setting
    // reaches items joined to the list after start.
    extra->SetCaption("x&y");
    EXPECT_EQ(extra->Action()->text().toStdString(), "x&&y");
}

// Checks the tool bar's buttons in order, their hints and enabled states, and which entries are
// separators or the divider.
TEST_F(MainBarTest, ToolBarAtStart) {
    StartApp();
    struct Row {
        const char* name;
        const char* hint;   // "" for a separator or the divider
        bool enabled;
    };
    const Row rows[] = {
        {"ToolButton1", "New", true},
        {"ToolButton16", "Open", true},
        {"ToolButton2", "Save", false},
        {"ToolButton3", "Save All", false},
        {"ToolButton5", "", false},
        {"ToolButton6", "Undo", false},
        {"ToolButton4", "Redo", false},
        {"ToolButton7", "", false},
        {"ToolButton8", "Cut", false},
        {"ToolButton9", "Copy", false},
        {"ToolButton10", "Paste", false},
        {"ToolButton11", "", false},
        {"ToolButton12", "Block Outdent", false},
        {"ToolButton13", "Block Indent", false},
        {"ToolButton14", "Toggle Comment", false},
        {"ToolButton15", "", false},
        {"ToolButton17", "Run/Continue", false},
        {"ToolButton18", "Debug", false},
        {"ToolButton19", "Step Into", false},
        {"ToolButton20", "Step Over", false},
        {"ToolButton21", "Stop", false},
        {"ToolButton22", "Toggle Breakpoint", false},
        {"ToolButton27", "", false},
    };
    // Twenty-three buttons, one per row, so the loop below covers the whole bar.
    ASSERT_EQ(MF_Start->ToolBar1->ButtonCount(), 23);
    for (int i = 0; i < 23; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        TToolButton* b = Button(r.name);
        ASSERT_NE(b, nullptr);
        // Controls(i) gives the button's place on the bar, so the rows must follow bar order.
        EXPECT_EQ(MF_Start->ToolBar1->Controls(i), b);
        EXPECT_EQ(b->Hint(), r.hint);
        // Enabled state is checked only for command buttons; entries with an empty hint must
        // instead be a separator or a divider.
        if (*r.hint) EXPECT_EQ(b->Enabled(), r.enabled);
        else EXPECT_TRUE(b->Style() == tbsSeparator || b->Style() == tbsDivider);
    }
    EXPECT_EQ(Button("ToolButton27")->Style(), tbsDivider);
    // The Run/Continue button opens PopupMenu1, the Run list checked in the previous test.
    EXPECT_EQ(Button("ToolButton17")->Style(), tbsDropDown);
    EXPECT_EQ(Button("ToolButton17")->DropdownMenu(), MF_Start->PopupMenu1);
}

// Shows that each Run menu item and its tool button run the same command, by comparing the error
// code each one produces when no script window is open.
TEST_F(MainBarTest, RunItemsRunTheirButtonsCommands) {
    StartApp();
    // With no script window each command shows its own error code: the item
    // shows the code its button shows, so it runs the button's command.
    const struct {
        const char *item, *button;
        int code;
    } rows[] = {{"RunContinue1", "ToolButton17", 1091}, {"Run2", "ToolButton18", 1107},
                {"StepInto1", "ToolButton19", 1114},    {"StepOver1", "ToolButton20", 1127},
                {"StopReset1", "ToolButton21", 1125},   {"ToggleBreakpoint1", "ToolButton22", 1136}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item);
        // Each row starts with no recorded boxes, so the codes compared below come only from this
        // row's clicks.
        boxes.clear();
        Item(r.item)->Click();   // disabled at start: nothing happens
        EXPECT_TRUE(ErrorCodes().empty());
        // The button click records the first code. The item is then enabled, since a disabled
        // item's click does nothing, and clicked to record the second. For RunContinue1 and
        // ToolButton17 the expected list is {1091, 1091}.
        Button(r.button)->Click();
        Item(r.item)->SetEnabled(true);
        Item(r.item)->Click();
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{r.code, r.code}));
    }
}

TEST_F(MainBarTest, OpeningAScriptFollowsTheDebuggerChoice) {
    // debugger is the value written to the registry before start, reason is passed to
    // EnableFileCommands, and the two flags are the expected states of the file group and the step
    // group.
    struct Case {
        const char* debugger;
        const char* reason;
        bool fileCommands, steps;
    };
    // "New" and "Open" turn the file commands on, while "Close" and "" leave them off. The step
    // commands come on only for "New" or "Open" with a Debugger value other than "1", as the "0"
    // and "2" cases show.
    const Case cases[] = {
        {"0", "New", true, true},  {"2", "Open", true, true},    {"1", "Open", true, false},
        {"1", "New", true, false}, {"0", "Close", false, false}, {"0", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.debugger) + " " + c.reason);
        // Each case needs its own start, because the Debugger value is written before StartApp and
        // read by the app while it starts.
        vt::AppTest::TearDown();
        vt::AppTest::SetUp();
        {
            // The registry object lives only in this block, so it is gone before StartApp runs.
            TRegistry r;
            r.SetRootKey(HKEY_CURRENT_USER);
            // The true argument lets OpenKey create the key when it does not exist yet.
            ASSERT_TRUE(r.OpenKey(RegistryRoot + "\\View\\Perl", true));
            r.WriteString("Debugger", c.debugger);
        }
        StartApp();
        MF_Start->EnableFileCommands(c.reason);
        // For the case Debugger "1" with reason "Open", this group is expected to be all "=1"
        // while the step group below is all "=0".
        EXPECT_EQ(States({"SaveAs1", "CloseAll1", "Print1", "Export1", "HTMLDocument1", "RichTextFormat1",
                          "RunContinue1", "ToolButton17", "SyntaxCheck1", "Run2", "ToolButton18"}),
                  AllOn({"SaveAs1", "CloseAll1", "Print1", "Export1", "HTMLDocument1", "RichTextFormat1",
                         "RunContinue1", "ToolButton17", "SyntaxCheck1", "Run2", "ToolButton18"},
                        c.fileCommands));
        EXPECT_EQ(States({"StepInto1", "StepOver1", "ToolButton19", "ToolButton20"}),
                  AllOn({"StepInto1", "StepOver1", "ToolButton19", "ToolButton20"}, c.steps));
        // Neither Save nor the window commands move with the reason.
        EXPECT_EQ(States({"Save1", "SaveAll1", "WindowsScript1"}),
                  AllOn({"Save1", "SaveAll1", "WindowsScript1"}, false));
    }
}

// Drives the main bar through two open windows and then closes them one at a time, checking which
// commands each close switches off.
TEST_F(MainBarTest, ClosingTheLastWindowDisablesEveryScriptCommand) {
    StartApp();
    // A script window is opened, gets the focus, is modified and has a selection.
    MF_Start->EnableFileCommands("Open");
    MF_Start->EnableWindowCommands();
    // Run-list slots 1 and 2 get the paths of RunList entries 0 and 1 with the flag true, which
    // stands for two open script windows.
    SetRunListEntry(1, {ScriptSession.RunList[0].Path, true});
    SetRunListEntry(2, {ScriptSession.RunList[1].Path, true});
    MF_Start->EnableSaveCommands();
    MF_Start->UpdateSelectionCommands(true);
    MF_Start->EnableSearchCommands();
    // The Code Library's ToolButton18 is turned on so the later check can show the close turning
    // its linked buttons off.
    MF_Sub->ToolButton18->SetEnabled(true);
    MF_Start->UpdateBookmarkCommands(0);
    // The breakpoint and stop commands are enabled by hand, since none of the calls above turns
    // them on.
    Item("ToggleBreakpoint1")->SetEnabled(true);
    Button("ToolButton22")->SetEnabled(true);
    Item("StopReset1")->SetEnabled(true);
    Button("ToolButton21")->SetEnabled(true);
    // All of kFileAndRun must be on before any close, so each later "=0" shows a change made by
    // the close.
    EXPECT_EQ(States(kFileAndRun), AllOn(kFileAndRun, true));

    // One of two windows closes: only the breakpoint command goes.
    SetRunListEntry(2, {ScriptSession.RunList[1].Path, false});
    // With slot 1 still flagged open, DisableFileCommands("Close") turns off only the breakpoint
    // item and button.
    MF_Start->DisableFileCommands("Close");
    EXPECT_EQ(States({"ToggleBreakpoint1", "ToolButton22"}), AllOn({"ToggleBreakpoint1", "ToolButton22"}, false));
    EXPECT_EQ(States(kFileAndRun), AllOn(kFileAndRun, true));

    // The last one closes, in the order the close handling calls.
    SetRunListEntry(1, {ScriptSession.RunList[0].Path, false});
    // These calls run in the order the close handling uses, with ClearallBreakpoint1 turned off by
    // hand between them.
    MF_Start->DisableFileCommands("Close");
    MF_Start->DisableEditorCommands();
    MF_Start->DisableTextCommands();
    Item("ClearallBreakpoint1")->SetEnabled(false);
    MF_Start->DisableWindowCommands();
    EXPECT_EQ(States(kFileAndRun), AllOn(kFileAndRun, false));
    EXPECT_EQ(States(kSelectionItems), AllOn(kSelectionItems, false));
    EXPECT_EQ(States(kSearchItems), AllOn(kSearchItems, false));
    EXPECT_EQ(States(kWindowItems), AllOn(kWindowItems, false));
    EXPECT_EQ(States({"Undo1", "Redo1", "ToolButton6", "ToolButton4", "Paste1", "ToolButton10", "Select1", "All1",
                      "Bookmark1", "ToggleBookmark1", "GotoBookmark1", "ClearAllBookmark1"}),
              AllOn({"Undo1", "Redo1", "ToolButton6", "ToolButton4", "Paste1", "ToolButton10", "Select1", "All1",
                     "Bookmark1", "ToggleBookmark1", "GotoBookmark1", "ClearAllBookmark1"},
                    false));
    // Both Code Library buttons end disabled after the last close.
    EXPECT_FALSE(MF_Sub->ToolButton17->Enabled());
    EXPECT_FALSE(MF_Sub->ToolButton34->Enabled());
    // The always-on commands survive the last close.
    EXPECT_EQ(States(kAlwaysOn), AllOn(kAlwaysOn, true));
}

TEST_F(MainBarTest, PasteFollowsTheClipboard) {
    StartApp();
    // text says whether the clipboard holds text, slot is passed to UpdateClipboardCommands, and
    // paste is the expected state of Paste1 and ToolButton10.
    struct Case {
        bool text;
        int slot;
        bool paste;
    };
    // A slot outside 0 to 9 leaves every state as it was.
    const Case cases[] = {{true, 0, true}, {false, 3, false}, {true, 9, true}, {false, 10, true}, {true, -1, true}};
    // Paste starts enabled, so the out-of-range cases have a known state to keep.
    Item("Paste1")->SetEnabled(true);
    Button("ToolButton10")->SetEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        if (c.text) Clipboard()->SetAsText("print 1;\n");
        else Clipboard()->Clear();
        // The clipboard is checked directly, so a case fails here if the clipboard did not take
        // the text or the clear.
        EXPECT_EQ(Clipboard()->HasFormat(CF_TEXT), c.text);
        // Every selection command is turned on before each case, so the check below shows what
        // UpdateClipboardCommands alone did to them.
        MF_Start->UpdateSelectionCommands(true);
        MF_Start->UpdateClipboardCommands(c.slot);
        EXPECT_EQ(States({"Paste1", "ToolButton10"}), AllOn({"Paste1", "ToolButton10"}, c.paste));
        // Window c.slot has no selection (none is open): the selection commands follow it.
        const bool valid = c.slot >= 0 && c.slot <= 9;
        EXPECT_EQ(States(kSelectionItems), AllOn(kSelectionItems, !valid));
    }
}

// Shows the bookmark and Code Library commands when the focus moves from a window with bookmarks
// to one without.
TEST_F(MainBarTest, FocusInAWindowWithoutBookmarks) {
    StartApp();
    // The last window had bookmark 3 set and its entries on.
    MF_Start->UpdateBookmarkCommands(0);
    // Index 2 is the Bookmark 3 entry.
    MF_Start->ToggleBookmarkItems[2]->SetChecked(true);
    MF_Start->GotoBookmarkItems[2]->SetEnabled(true);
    Item("ClearAllBookmark1")->SetEnabled(true);
    // Its editor loses the focus, a window without bookmarks gets it.
    MF_Start->DisableEditorCommands();
    MF_Start->DisableTextCommands();
    // DisableEditorCommands and DisableTextCommands leave every toggle entry unticked and
    // disabled.
    for (int j = 0; j < 9; ++j) {
        EXPECT_FALSE(MF_Start->ToggleBookmarkItems[j]->Checked());
        EXPECT_FALSE(MF_Start->ToggleBookmarkItems[j]->Enabled());
    }
    MF_Sub->ToolButton18->SetEnabled(false);   // no snippet selected in the Code Library
    // Slot 1 stands for the newly focused window.
    MF_Start->UpdateBookmarkCommands(1);
    MF_Start->EnableSearchCommands();
    EXPECT_EQ(States({"Select1", "All1", "Bookmark1", "ToggleBookmark1", "GotoBookmark1"}),
              AllOn({"Select1", "All1", "Bookmark1", "ToggleBookmark1", "GotoBookmark1"}, true));
    // Each toggle entry becomes enabled but stays unticked, and each go-to entry stays disabled,
    // because this window has no bookmarks.
    for (int j = 0; j < 9; ++j) {
        EXPECT_TRUE(MF_Start->ToggleBookmarkItems[j]->Enabled());
        EXPECT_FALSE(MF_Start->ToggleBookmarkItems[j]->Checked());
        EXPECT_FALSE(MF_Start->GotoBookmarkItems[j]->Enabled());
    }
    EXPECT_FALSE(Item("ClearAllBookmark1")->Enabled());
    // ToolButton17 follows ToolButton18, which was turned off above, while ToolButton34 comes on.
    EXPECT_FALSE(MF_Sub->ToolButton17->Enabled());
    EXPECT_TRUE(MF_Sub->ToolButton34->Enabled());
    EXPECT_EQ(States(kSearchItems), AllOn(kSearchItems, true));
    // A snippet selected: the Code Library's "Paste at cursor" follows its "Copy".
    MF_Sub->ToolButton18->SetEnabled(true);
    // UpdateBookmarkCommands is called again so ToolButton17 is re-evaluated against ToolButton18.
    MF_Start->UpdateBookmarkCommands(1);
    EXPECT_TRUE(MF_Sub->ToolButton17->Enabled());
}

TEST_F(MainBarTest, SlotOutsideTheTableAndTheCommandsNoOperationTouches) {
    StartApp();
    // Bookmarks: the fixed items go on, the entries and "Clear all" stay as they were.
    MF_Start->ToggleBookmarkItems[4]->SetChecked(true);
    MF_Start->GotoBookmarkItems[4]->SetEnabled(true);
    Item("ClearAllBookmark1")->SetEnabled(true);
    // Slot 10 is outside 0 to 9. The fixed items go on, while the entry and "Clear all" keep the
    // states set above.
    MF_Start->UpdateBookmarkCommands(10);
    EXPECT_TRUE(Item("Select1")->Enabled());
    EXPECT_TRUE(MF_Start->ToggleBookmarkItems[4]->Checked());
    EXPECT_TRUE(MF_Start->GotoBookmarkItems[4]->Enabled());
    EXPECT_TRUE(Item("ClearAllBookmark1")->Enabled());
    // Entry indexes run from 0 to 8, so -1 and 9 return false, as does slot -1. The tick on entry
    // 4 survives all three calls.
    for (int index : {-1, 9}) EXPECT_FALSE(MF_Start->UpdateBookmarkItem(index, 0));
    EXPECT_FALSE(MF_Start->UpdateBookmarkItem(4, -1));
    EXPECT_TRUE(MF_Start->ToggleBookmarkItems[4]->Checked());
    // A valid slot whose window has no bookmark 5 unticks and disables it.
    EXPECT_FALSE(MF_Start->UpdateBookmarkItem(4, 2));
    EXPECT_FALSE(MF_Start->ToggleBookmarkItems[4]->Checked());
    EXPECT_FALSE(MF_Start->GotoBookmarkItems[4]->Enabled());

    // Breakpoints: a slot outside the table disables "Clear all Breakpoints".
    Item("ClearallBreakpoint1")->SetEnabled(true);
    // Slot 12 is outside the table; unlike the bookmark case above, this turns the command off
    // instead of leaving it.
    MF_Start->UpdateBreakpointCommands(12);
    EXPECT_FALSE(Item("ClearallBreakpoint1")->Enabled());

    // Undo: a slot outside the table changes nothing.
    Item("Undo1")->SetEnabled(true);
    Button("ToolButton6")->SetEnabled(true);
    // Slot -1 leaves both Undo controls as they were set just above.
    MF_Start->UpdateUndoCommands(-1);
    EXPECT_EQ(States({"Undo1", "ToolButton6"}), AllOn({"Undo1", "ToolButton6"}, true));
    MF_Start->UpdateUndoCommands(0);   // no window in slot 0: nothing to undo
    EXPECT_EQ(States({"Undo1", "ToolButton6"}), AllOn({"Undo1", "ToolButton6"}, false));

    // "Find Next" and "Perl Printer..." move with none of the search operations.
    Item("FindNext1")->SetEnabled(true);
    MF_Start->DisableEditorCommands();
    MF_Start->EnableSearchCommands();
    EXPECT_TRUE(Item("FindNext1")->Enabled());
    // TextHTMLCGI1 is in kSelectionItems, not kSearchItems, so EnableSearchCommands leaves it off.
    EXPECT_FALSE(Item("TextHTMLCGI1")->Enabled());
    MF_Start->DisableTextCommands();
    EXPECT_TRUE(Item("FindNext1")->Enabled());
}

// UpdateSaveCommands takes its flag as the state for Save, Save All and their buttons, while
// EnableSaveCommands turns all four on without a flag.
TEST_F(MainBarTest, SaveCommands) {
    StartApp();
    MF_Start->UpdateSaveCommands(true);
    EXPECT_EQ(States({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}),
              AllOn({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}, true));
    // Saved, and no open window holds a modified script.
    MF_Start->UpdateSaveCommands(false);
    EXPECT_EQ(States({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}),
              AllOn({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}, false));
    // EnableSaveCommands turns all four back on after the false call.
    MF_Start->EnableSaveCommands();
    EXPECT_EQ(States({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}),
              AllOn({"Save1", "ToolButton2", "SaveAll1", "ToolButton3"}, true));
}

}   // namespace
