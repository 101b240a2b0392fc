// The script windows driven as a user drives them: the slot table and its
// lists, the file commands with their boxes and error codes, closing with
// the save question, and the hand-over of a second start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace {

// A save writes behind the window: FinishScriptSaves after one waits until
// it is written and reported, as a second save and the exit do.
class ScriptWindowTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        ASSERT_NE(MF_Start, nullptr);
    }
    std::string Path(const std::string& name) const { return Root() + "/" + name; }
    std::string Script(const std::string& name, const std::string& bytes = "#!/usr/bin/perl\nprint 1;\n") {
        vt::WriteFile(Path(name), bytes);
        return Path(name);
    }
    int OpenCount() const {
        int n = 0;
        for (const TScriptSlot& s : ScriptSlots) n += s.InUse;
        return n;
    }
    std::string RunItem(int position) const {
        TMenuItem* m = MF_Start->RunListItems[position - 1];
        return m->Visible() ? m->Caption() : std::string("<hidden>");
    }
    std::vector<std::string> OpenScripts() const {
        std::vector<std::string> r;
        for (TMenuItem* m : MF_Start->OpenScriptItems)
            if (m->Visible()) r.push_back(m->Caption());
        return r;
    }
    // Types into the editor of a slot as a user does.
    void Type(int slot, const std::string& text) {
        TMF_CodSlot* w = ScriptWindow(slot);
        w->DCMemo1->SetCaret(1, 0);
        w->DCMemo1->InsertText(text);
    }
    // Answers the save dialog with this title with a path and a filter entry;
    // a fault names the test's line.
    void QueueSave(const std::string& path, int filterIndex, const std::string& dialog = "Save As",
                   std::source_location where = std::source_location::current()) {
        QueueAnswer(
            dialog,
            [path, filterIndex](const Platform::ModalRequest&) {
                Platform::ModalAnswer a;
                a.result = mrOk;
                a.text = path;
                a.filterIndex = filterIndex;
                return a;
            },
            where);
    }
    std::string Setting(const std::string& key, const std::string& name) {
        TSettingsStore store;
        store.OpenKey(key);
        return store.Read(name);
    }
    void SetSetting(const std::string& key, const std::string& name, const std::string& value) {
        TSettingsStore store;
        store.OpenKey(key);
        store.Write(name, value);
    }
};

TEST_F(ScriptWindowTest, TenSlotsTheEleventhIsRefusedAndItsNumberSkipped) {
    for (int i = 0; i < 10; ++i) MF_Start->New1Click(nullptr);
    EXPECT_EQ(OpenCount(), 10);
    boxes.clear();
    MF_Start->New1Click(nullptr);
    EXPECT_EQ(OpenCount(), 10);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "At present you can work\r\nwith 10 scripts only.");
    EXPECT_EQ(boxes[0].type, mtInformation);
    EXPECT_TRUE(boxes[0].buttons == TMsgDlgButtons() << mbYes);
    // Opening a file is refused the same way.
    OpenScriptFile(2, Script("a.pl"));
    EXPECT_EQ(BoxTexts().back(), "At present you can work\r\nwith 10 scripts only.");

    ScriptWindow(3)->Close();
    Pump();
    EXPECT_FALSE(ScriptSlots[3].InUse);
    MF_Start->New1Click(nullptr);   // the lowest free slot, and number 12
    EXPECT_TRUE(ScriptSlots[3].InUse);
    EXPECT_EQ(ScriptWindow(3)->Caption(), "Untitled12");
    EXPECT_EQ(RunItem(1), "Untitled12");
    EXPECT_EQ(ScriptWindow(3)->MemoSource1->Lines(0), "#!/usr/bin/perl");
}

TEST_F(ScriptWindowTest, PositionsGapsAndTheSuccessorRule) {
    for (int i = 0; i < 8; ++i) MF_Start->New1Click(nullptr);
    // Keep slots 0, 2, 5 and 7 open.
    for (int k : {1, 3, 4, 6}) ScriptWindow(k)->Close();
    Pump();
    // Slot 0 current at position 1; slots 2, 5, 7 at positions 4, 2, 3.
    for (TScriptSlot& s : ScriptSlots) s.WindowListPosition = 0;
    for (int p = 1; p <= kSlotCount; ++p) SetRunListEntry(p, {ScriptSession.RunList[p - 1].Path, false});
    const std::pair<int, int> place[] = {{0, 1}, {5, 2}, {7, 3}, {2, 4}};
    for (auto [slot, pos] : place) {
        ScriptSlots[slot].WindowListPosition = pos;
        SetRunListEntry(pos, {ScriptWindow(slot)->Caption(), true});
    }
    ScriptWindow(0)->Close();
    Pump();
    EXPECT_EQ(ScriptSlots[2].WindowListPosition, 1);   // the lowest slot number, not position 2
    EXPECT_EQ(RunItem(1), "Untitled3");
    EXPECT_EQ(RunItem(4), "<hidden>");
    EXPECT_EQ(ScriptSlots[5].WindowListPosition, 2);
    EXPECT_EQ(ScriptSlots[7].WindowListPosition, 3);
    // A new window goes to slot 0, enters the gap at position 4 and, current, swaps with position 1.
    MF_Start->New1Click(nullptr);
    EXPECT_EQ(ScriptSlots[0].WindowListPosition, 1);
    EXPECT_EQ(ScriptSlots[2].WindowListPosition, 4);
    EXPECT_EQ(RunItem(4), "Untitled3");
    // Activating the window at position 3 swaps positions 1 and 3 only.
    const std::string at2 = RunItem(2);
    ActivateScriptAtPosition(3);
    EXPECT_EQ(ScriptSlots[7].WindowListPosition, 1);
    EXPECT_EQ(RunItem(1), "Untitled8");
    EXPECT_EQ(RunItem(2), at2);
    EXPECT_EQ(RunItem(3), "Untitled9");
    // An "Open scripts" item activates its window by its text.
    for (TMenuItem* m : MF_Start->OpenScriptItems)
        if (m->Visible() && m->Caption() == "Untitled6") m->Click();
    EXPECT_EQ(ScriptSlots[5].WindowListPosition, 1);
    ActivateScriptByPath("nothing");
    ActivateScriptAtPosition(9);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1015, 1016}));
}

TEST_F(ScriptWindowTest, OpeningAPathTwiceFocusesItsWindowAndCaseMatters) {
    const std::string a = Script("a.pl"), b = Script("b.pl");
    OpenScriptFile(2, a);
    OpenScriptFile(2, b);
    EXPECT_EQ(ScriptWindow(0)->Caption(), "a.pl");
    EXPECT_EQ(RunItem(1), b);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File1"), b);
    OpenScriptFile(2, a);
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_EQ(RunItem(1), a);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File1"), b);   // the recent list is not touched
    // The same file under another spelling opens a second window.
    const std::string upper = Path("A.pl");
    symlink(a.c_str(), upper.c_str());
    OpenScriptFile(2, upper);
    EXPECT_EQ(OpenCount(), 3);
    EXPECT_EQ(OpenScripts().size(), 3u);
}

// The Run list's entries show, position by position, the script each window
// holds, through opening, a new window, Save As, activation and closing the
// current window; a path found in the list is the one the entry shows.
TEST_F(ScriptWindowTest, TheRunListEntriesFollowEachWindowsPlaceAndPath) {
    const std::string a = Script("a.pl"), b = Script("b.pl"), c = Path("c.pl");
    auto items = [this] {
        std::vector<std::string> r;
        for (int p = 1; p <= 4; ++p) r.push_back(RunItem(p));
        return r;
    };
    const std::string hidden = "<hidden>";
    OpenScriptFile(2, a);
    EXPECT_EQ(items(), (std::vector<std::string>{a, hidden, hidden, hidden}));
    OpenScriptFile(2, b);
    EXPECT_EQ(items(), (std::vector<std::string>{b, a, hidden, hidden}));
    MF_Start->New1Click(nullptr);
    const std::string untitled = RunItem(1);
    EXPECT_EQ(untitled.rfind("Untitled", 0), 0u) << untitled;
    EXPECT_EQ(items(), (std::vector<std::string>{untitled, a, b, hidden}));
    // Save As with the dialog's answer given by the test (the dialog itself,
    // typed into and clicked, is in SaveDialogScreenshot).
    QueueSave(c, 5);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(items(), (std::vector<std::string>{c, a, b, hidden}));
    // The new name is found: opening it again focuses its window.
    OpenScriptFile(2, c);
    EXPECT_EQ(OpenCount(), 3);
    ActivateScriptAtPosition(3);
    EXPECT_EQ(items(), (std::vector<std::string>{b, a, c, hidden}));
    // The current window closes: the open slot with the lowest number moves up.
    ScriptWindow(1)->Close();
    EXPECT_EQ(items(), (std::vector<std::string>{a, hidden, c, hidden}));
    EXPECT_EQ(ScriptSlots[0].WindowListPosition, 1);
    // Whichever window the close activates, each entry still shows its window's file.
    Pump();
    EXPECT_EQ(RunItem(ScriptSlots[0].WindowListPosition), a);
    EXPECT_EQ(RunItem(ScriptSlots[2].WindowListPosition), c);
    EXPECT_EQ(OpenScripts(), (std::vector<std::string>{a, c}));
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(ScriptWindowTest, RecentFilesNewestFirstAndMissingEntriesLeave) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 16; ++i) paths.push_back(Script("s" + IntToStr(i) + ".pl"));
    for (const std::string& p : paths) {
        OpenScriptFile(2, p);
        ScriptWindow(0)->Close();
        Pump();
    }
    // Sixteen distinct files: the first fell off.
    EXPECT_EQ(Setting("\\File\\ReOpen", "File1"), paths[15]);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File15"), paths[1]);
    EXPECT_EQ(MF_Start->ReOpenItems[0]->Caption(), paths[15]);
    EXPECT_TRUE(MF_Start->ReOpen1->Enabled());
    // Reopening entry 7 moves it to the top; 1 to 6 move down one place.
    MF_Start->ReOpenItems[6]->Click();
    EXPECT_EQ(Setting("\\File\\ReOpen", "File1"), paths[9]);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File2"), paths[15]);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File7"), paths[10]);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File8"), paths[8]);
    ScriptWindow(0)->Close();
    Pump();
    // A deleted file: the message, and the entry leaves the list.
    unlink(paths[15].c_str());
    boxes.clear();
    MF_Start->ReOpenItems[1]->Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Cannot open file\r\n" + paths[15] + "."}));
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File2"), paths[14]);
    EXPECT_EQ(Setting("\\File\\ReOpen", "File15"), "-");
    EXPECT_FALSE(MF_Start->ReOpenItems[14]->Visible());
    EXPECT_EQ(OpenCount(), 0);
}

// The execution folder ("\\View\\Dir" "Set") is where File > Open starts
// when it names one; "-" and an empty value name none (an empty one is stored
// as "-" once read) and the dialog starts where it did before.
TEST_F(ScriptWindowTest, FileOpenStartsInTheExecutionFolderUnlessNoneIsSet) {
    const std::string folder = Root() + "/scripts";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string stored;
        std::string startsIn;   // the dialog's start folder
        const char* storedAfter;
    };
    const Case cases[] = {
        {"empty", "", "", "-"},
        {"none", "-", "", "-"},
        {"a folder", folder, folder, folder.c_str()},
        {"none after a folder", "-", folder, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting("\\View\\Dir", "Set", c.stored);
        boxes.clear();
        QueueAnswer("Open", mrCancel);
        MF_Start->Open1->Click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "OpenDialog");
        EXPECT_EQ(boxes[0].initialDir, c.startsIn);
        EXPECT_EQ(Setting("\\View\\Dir", "Set"), c.storedAfter);
    }
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(ScriptWindowTest, ABrokenRecentListNeverStopsOpenOrSave) {
    // A value of another type in the list: every read of it fails.
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(RegistryRoot + "\\File\\ReOpen", true));
        r.WriteInteger("File3", 7);
    }
    const std::string path = Script("kept.pl");
    OpenScriptFile(2, path);
    ASSERT_EQ(OpenCount(), 1);
    EXPECT_EQ(RunItem(1), path);
    QueueSave(Path("copy.pl"), 5);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(RunItem(1), Path("copy.pl"));
    EXPECT_TRUE(FileExists(Path("copy.pl")));
    EXPECT_TRUE(ErrorCodes().empty());
}

struct FormatCase {
    const char* item;
    std::string saved;
};

TEST_F(ScriptWindowTest, SavedAndOpenedAgainIsByteForByteWhatWasSaved) {
    // UTF-8, invalid bytes and a last line without a line end.
    const std::string lines[3] = {"#!/usr/bin/perl", "print \"caf\xc3\xa9 \xff\xfe\x80\";", "# end"};
    const std::string original = lines[0] + "\r\n" + lines[1] + "\r" + lines[2];
    const FormatCase cases[] = {
        {"Windows1", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n"},
        {"Unix1", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n"},
        {"Mac1", lines[0] + "\r" + lines[1] + "\r" + lines[2] + "\r"},
    };
    int n = 0;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.item);
        static_cast<TMenuItem*>(MF_Start->FindComponent(c.item))->Click();
        const std::string in = Script("in" + IntToStr(n) + ".pl", original);
        OpenScriptFile(2, in);
        const std::string out = Path("out" + IntToStr(n) + ".pl");
        QueueSave(out, 5);
        MF_Start->SaveAs1Click(nullptr);
        FinishScriptSaves();
        EXPECT_EQ(vt::ReadFile(out), c.saved);
        EXPECT_EQ(vt::ReadFile(in), original);   // the file it came from is untouched
        ScriptWindow(0)->Close();
        Pump();
        // Opened again and saved again by Save All: the same bytes.
        OpenScriptFile(2, out);
        MF_Start->SaveAll1Click(nullptr);
        FinishScriptSaves();
        EXPECT_EQ(vt::ReadFile(out), c.saved);
        ScriptWindow(0)->Close();
        Pump();
        ++n;
    }
}

TEST_F(ScriptWindowTest, SaveAsExtensionRule) {
    MF_Start->New1Click(nullptr);
    mkdir(Path("my.dir").c_str(), 0700);
    struct Case {
        std::string chosen;
        int filter;
        std::string written;   // empty: error 1227 and nothing written
    } cases[] = {
        {Path("test.old.PL"), 2, Path("test.pl")},
        {Path("test"), 1, Path("test.cgi")},
        {Path("test.old"), 5, Path("test.old")},
        {Path("t3"), 3, Path("t3.pm")},
        {Path("test"), 5, ""},
        {Path("my.dir/test"), 1, Path("my.dir/test.cgi")},
        {Path("my.dir/test"), 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen + " " + IntToStr(c.filter));
        boxes.clear();
        QueueSave(c.chosen, c.filter);
        MF_Start->SaveAs1Click(nullptr);
        FinishScriptSaves();
        if (c.written.empty()) {
            EXPECT_EQ(ErrorCodes(), std::vector<int>{1227});
            EXPECT_FALSE(FileExists(c.chosen));
        } else {
            EXPECT_TRUE(ErrorCodes().empty());
            EXPECT_EQ(vt::ReadFile(c.written), "#!/usr/bin/perl\n\n\n");
            EXPECT_EQ(RunItem(1), c.written);
            EXPECT_EQ(ScriptWindow(0)->Caption(), FileNameOfPath(c.written));
        }
    }
    EXPECT_EQ(boxes[0].kind, "SaveDialog");
}

TEST_F(ScriptWindowTest, SaveOnlyWhenChangedAndSaveAllDialogs) {
    MF_Start->New1Click(nullptr);
    MF_Start->Save1Click(nullptr);   // untitled, unchanged: nothing at all
    FinishScriptSaves();
    EXPECT_TRUE(boxes.empty());
    Type(0, "print 2;");
    EXPECT_TRUE(ScriptWindow(0)->ScriptModified);
    QueueAnswer("Save As", mrCancel);
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "SaveDialog");
    EXPECT_EQ(boxes[0].caption, "");

    // Save All: an untitled window gets a titled dialog; cancelling one still offers the next.
    MF_Start->New1Click(nullptr);
    boxes.clear();
    QueueAnswer("Save: Untitled2", mrCancel);
    QueueSave(Path("second.pl"), 2, "Save: Untitled1");
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Save: Untitled2");
    EXPECT_EQ(boxes[1].caption, "Save: Untitled1");
    EXPECT_EQ(ScriptSession.SaveDialog1->Title(), "");
    EXPECT_TRUE(FileExists(Path("Untitled1.pl")) || FileExists(Path("second.pl")));
    EXPECT_EQ(vt::ReadFile(Path("second.pl")), "#!/usr/bin/perl\nprint 2;\n\n");

    // A file that exists and is unchanged: Save does nothing, Save All rewrites
    // it (asking first, as another program wrote the file meanwhile).
    vt::WriteFile(Path("second.pl"), "x\r\ny");
    OpenScriptFile(2, Path("second.pl"));   // focuses the open window
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(vt::ReadFile(Path("second.pl")), "x\r\ny");
    boxes.clear();
    QueueAnswer("The file", mrYes);
    QueueAnswer("Save: Untitled2", mrCancel);
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find("\r\nwas")), "The file\r\n" + Path("second.pl"));
    EXPECT_EQ(vt::ReadFile(Path("second.pl")), "#!/usr/bin/perl\nprint 2;\n\n");
}

TEST_F(ScriptWindowTest, SaveAsNeverReplacesAFileUnasked) {
    const std::string held = Script("held.pl", "held\n");
    const std::string other = Script("other.pl", "other\n");
    OpenScriptFile(2, held);
    MF_Start->New1Click(nullptr);   // the current window, untitled
    const int k = CurrentSlot();
    const std::string untitled = RunItem(1);
    struct Case {
        std::string chosen;
        int filter;
        int answer;   // the answer to the replace question; mrNone: no question but a refusal
        std::string writtenTo;   // empty: nothing written, the window keeps its name
    } cases[] = {
        // The extension rule turns the chosen name into an existing file.
        {Path("other.old.txt"), 2, mrNo, ""},
        {Path("other.pl"), 5, mrNo, ""},
        // Another window holds the path: refused whatever the name was.
        {Path("held.pl"), 5, mrNone, ""},
        {Path("held"), 2, mrNone, ""},
        {Path("other"), 2, mrYes, Path("other.pl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen + " " + IntToStr(c.filter));
        boxes.clear();
        QueueSave(c.chosen, c.filter);
        if (c.answer != mrNone) QueueAnswer("already exists", c.answer);
        MF_Start->SaveAs1Click(nullptr);
        FinishScriptSaves();
        ASSERT_EQ(boxes.size(), 2u);
        if (c.answer != mrNone) {
            EXPECT_EQ(boxes[1].type, mtConfirmation);
            EXPECT_EQ(boxes[1].text, other + " already exists.\r\nDo you want to replace it?");
        } else {
            EXPECT_EQ(boxes[1].type, mtWarning);
            EXPECT_NE(boxes[1].text.find(held), std::string::npos);
        }
        EXPECT_EQ(vt::ReadFile(held), "held\n");
        EXPECT_EQ(RunItem(1), c.writtenTo.empty() ? untitled : c.writtenTo);
        EXPECT_EQ(vt::ReadFile(other) == "other\n", c.writtenTo.empty());
    }
    // Its own file again: written without a question.
    boxes.clear();
    Type(k, "# more\n");
    QueueSave(Path("other.pl"), 5);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(vt::ReadFile(other).find("# more\n"), std::string::npos);
}

TEST_F(ScriptWindowTest, SaveAndSaveAllAskBeforeReplacingAFile) {
    const std::string taken = Script("taken.pl", "taken\n");
    MF_Start->New1Click(nullptr);
    Type(CurrentSlot(), "print 1;");
    QueueSave(Path("taken.cgi"), 2);   // becomes taken.pl
    QueueAnswer("already exists", mrNo);
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].type, mtConfirmation);
    EXPECT_EQ(vt::ReadFile(taken), "taken\n");
    EXPECT_TRUE(ScriptWindow(CurrentSlot())->ScriptModified);

    // Save All: the refused window is skipped like a cancelled one, the next is still offered.
    MF_Start->New1Click(nullptr);
    boxes.clear();
    QueueSave(taken, 5, "Save: Untitled2");
    QueueAnswer("already exists", mrNo);
    QueueSave(Path("fresh.pl"), 5, "Save: Untitled1");
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].kind, "SaveDialog");
    EXPECT_EQ(vt::ReadFile(taken), "taken\n");
    EXPECT_TRUE(FileExists(Path("fresh.pl")));

    // An export whose name, with its extension added, names an existing file.
    vt::WriteFile(Path("page.html"), "mine");
    vt::WriteFile(Path("doc.rtf"), "mine");
    boxes.clear();
    QueueAnswer("Save As", mrOk, Path("page"));
    QueueAnswer("already exists", mrNo);
    MF_Start->HTMLDocument1Click(nullptr);
    QueueAnswer("Save As", mrOk, Path("doc.rtf"));
    QueueAnswer("already exists", mrNo);
    MF_Start->RichTextFormat1Click(nullptr);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[1].text, Path("page.html") + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(boxes[3].type, mtConfirmation);
    EXPECT_EQ(vt::ReadFile(Path("page.html")), "mine");
    EXPECT_EQ(vt::ReadFile(Path("doc.rtf")), "mine");
}

// A file another program changed since its window read or last saved it is
// written over only when the user says so: by Save All (asked window by
// window, whether changed in the window or not) and by Save As onto the
// window's own file. "No" keeps the file on the disk and the window unsaved.
TEST_F(ScriptWindowTest, SaveAllAndSaveAsAskBeforeWritingOverAnOutsideChange) {
    OpenScriptFile(2, Script("a.pl", "a\n"));
    OpenScriptFile(2, Script("b.pl", "b\n"));   // position 1
    TMF_CodSlot* a = ScriptWindow(0);
    TMF_CodSlot* b = ScriptWindow(1);
    Type(1, "mine;");
    vt::WriteFile(Path("a.pl"), "theirs a\n");
    vt::WriteFile(Path("b.pl"), "theirs b\n");
    boxes.clear();
    QueueAnswer("The file", mrNo);   // b: kept
    QueueAnswer("The file", mrYes);   // a: overwritten
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The file\r\n" + Path("b.pl") +
                                 "\r\nwas changed on the disk since this window read or last saved it.\r\n\r\n"
                                 "Overwrite it with the text of this window?\r\n"
                                 "No keeps the file as it is on the disk; the window stays unsaved.");
    EXPECT_EQ(boxes[1].text.substr(0, boxes[1].text.find("\r\nwas")), "The file\r\n" + Path("a.pl"));
    EXPECT_EQ(vt::ReadFile(Path("b.pl")), "theirs b\n");
    EXPECT_TRUE(b->ScriptModified);
    EXPECT_EQ(vt::ReadFile(Path("a.pl")), "a\n");
    EXPECT_FALSE(a->ScriptModified);

    // Save As onto its own file asks too; then, once written, nothing is asked.
    boxes.clear();
    QueueSave(Path("b.pl"), 5);
    QueueAnswer("The file", mrNo);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(vt::ReadFile(Path("b.pl")), "theirs b\n");
    QueueSave(Path("b.pl"), 5);
    QueueAnswer("The file", mrYes);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(vt::ReadFile(Path("b.pl")), "b\nmine;\n");
    boxes.clear();
    Type(1, "more;");
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vt::ReadFile(Path("b.pl")), "b\nmore;mine;\n");
}

// Save (Ctrl+S) writes behind the window: the file gets the text as it stood
// at the key, in the script's encoding and the saving format's line ends,
// while what is typed right after goes into the window and leaves it
// unsaved; a second Ctrl+S waits for the first and writes the later text. A
// write that fails is reported when it has failed: the window is unsaved
// again, and closing it right after the key asks to save it.
TEST_F(ScriptWindowTest, SaveWritesBehindTheWindowTheTextOfItsKey) {
    struct Case {
        const char* what;
        std::string line;   // as the file holds it
    };
    const Case cases[] = {{"UTF-8", "print \"caf\xc3\xa9\";"}, {"windows-1252", "print \"caf\xe9\";"}};
    static_cast<TMenuItem*>(MF_Start->FindComponent("Windows1"))->Click();   // written with CR LF
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body;
        while (body.size() < (800u << 10)) body += c.line + "\n";
        const std::string path = Script(std::string("behind-") + c.what + ".pl", body);
        const auto saved = [&](const std::string& typed) {
            std::string out = typed;
            for (const char ch : body) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            return out;
        };
        OpenScriptFile(2, path);
        const int k = CurrentSlot();
        TMF_CodSlot* w = ScriptWindow(k);
        w->PageControl1->SetActivePageIndex(1);
        QWidget* editor = w->DCMemo1->Handle();
        editor->window()->activateWindow();
        ASSERT_TRUE(vt::WaitUntil([editor] { return editor->window()->isActiveWindow(); }));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(editor, "#k");
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(editor, "x");
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == saved("#k"); })) << "not written";
        EXPECT_TRUE(w->ScriptModified);   // "x" came after the key
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(editor, "y");
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == saved("#kxy"); })) << "the second save lost";
        FinishScriptSaves();
        EXPECT_FALSE(w->ScriptModified);
        EXPECT_TRUE(ErrorCodes().empty());

        // The disk fails the write: the error, then the close's question (Cancel keeps the window).
        boxes.clear();
        QTest::keyClicks(editor, "z");
        Sys::Fail(Sys::Call::fsync, {.error = EIO});
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QueueAnswer("Input/output error", mrOk);
        QueueAnswer("Save changes", mrCancel);
        w->Close();
        Sys::ResetFaults();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find("Input/output error"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[1].text, "Save changes to " + w->Caption() + "?");
        EXPECT_TRUE(ScriptSlots[k].InUse);
        EXPECT_TRUE(w->ScriptModified);
        EXPECT_EQ(vt::ReadFile(path), saved("#kxy"));
        // Saved now, it closes without a question.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        w->Close();
        Pump();
        EXPECT_EQ(vt::ReadFile(path), saved("#kxyz"));
        EXPECT_FALSE(ScriptSlots[k].InUse);
    }
}

// The status bar's third panel names the encoding the script is kept in,
// also after another file was opened in the window.
TEST_F(ScriptWindowTest, TheStatusBarNamesTheScriptsEncoding) {
    MF_Start->New1Click(nullptr);
    EXPECT_EQ(ScriptWindow(0)->StatusBar1->PanelText(2), " UTF-8");
    OpenScriptFile(2, Script("latin.pl", "print \"\xe9\";\n"));
    TMF_CodSlot* w = ScriptWindow(1);
    EXPECT_EQ(w->StatusBar1->PanelText(2), " windows-1252");
    QueueAnswer("Open", mrOk, Script("utf.pl", "print \"\xc3\xa9\";\n"));
    w->Open1Click(nullptr);
    EXPECT_EQ(w->Caption(), "utf.pl");
    EXPECT_EQ(w->StatusBar1->PanelText(2), " UTF-8");
}

TEST_F(ScriptWindowTest, EveryErrorCodeOfTheFileCommands) {
    // No current window.
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    MF_Start->Print1Click(nullptr);
    MF_Start->HTMLDocument1Click(nullptr);
    MF_Start->RichTextFormat1Click(nullptr);
    MF_Start->New1Click(nullptr);
    const int k = CurrentSlot();
    TMF_CodSlot* w = ScriptWindow(k);
    for (int s = 0; s < 10; ++s) ScriptSlots[s].WindowListPosition = 0;
    w->Open1Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1137, 1226, 1151, 1294, 1296, 1191}));
    ScriptSlots[k].WindowListPosition = 1;

    // A file name without "." under filters 4 and 5.
    boxes.clear();
    Type(k, "x");
    QueueSave(Path("noext"), 4);
    MF_Start->Save1Click(nullptr);
    FinishScriptSaves();
    QueueSave(Path("noext"), 5);
    MF_Start->SaveAs1Click(nullptr);
    FinishScriptSaves();
    QueueSave(Path("noext"), 5, "Save: Untitled1");
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1139, 1227, 1150}));
    EXPECT_FALSE(FileExists(Path("noext")));

    // A visible Run entry that no open slot holds ends Save All.
    boxes.clear();
    SetRunListEntry(3, {"ghost", true});
    QueueAnswer("Save: Untitled1", mrCancel);
    MF_Start->SaveAll1Click(nullptr);
    FinishScriptSaves();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1142});
    SetRunListEntry(3, {"ghost", false});

    // Open in the current window when the lists lost the window's path.
    boxes.clear();
    const std::string other = Script("other.pl");
    SetRunListEntry(1, {"renamed elsewhere", ScriptSession.RunList[0].Shown});
    QueueAnswer("Save changes to Untitled1?", mrNo);   // the save question
    QueueAnswer("Open", mrOk, other);   // the open dialog
    w->Open1Click(nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1192});
    EXPECT_EQ(w->Caption(), "other.pl");
    SetRunListEntry(1, {ScriptSession.RunList[0].Path, false});
    QueueAnswer("Open", mrOk, Script("third.pl"));
    w->Open1Click(nullptr);
    // The open-scripts entry still carries the first name: 1192 again, then 1193.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1192, 1192, 1193}));
}

TEST_F(ScriptWindowTest, WriteFailuresAreShownAndLoseNothing) {
    const std::string ro = Script("ro.pl", "old\n");
    OpenScriptFile(2, ro);
    Type(0, "new ");
    boxes.clear();
    // The disk fails the write (whatever the rights of the thread that
    // writes): the application shows it once it has failed.
    Sys::Fail(Sys::Call::fsync, {.error = EIO});
    MF_Start->Save1->Click();
    FinishScriptSaves();
    Sys::ResetFaults();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_NE(boxes[0].text.find("ro.pl"), std::string::npos);
    EXPECT_EQ(vt::ReadFile(ro), "old\n");
    EXPECT_TRUE(ScriptWindow(0)->ScriptModified);
    // A missing folder: Save As fails the same way; caption and lists stay.
    boxes.clear();
    QueueSave(Path("missing/dir/x.pl"), 5);
    MF_Start->SaveAs1->Click();
    FinishScriptSaves();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].type, mtError);
    EXPECT_EQ(RunItem(1), ro);
    EXPECT_EQ(ScriptWindow(0)->Caption(), "ro.pl");
    // An export into a missing folder, too.
    boxes.clear();
    QueueAnswer("Save As", mrOk, Path("missing/page"));
    MF_Start->HTMLDocument1->Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].type, mtError);
    // Exports append their extension only to a name without ".".
    QueueAnswer("Save As", mrOk, Path("page"));
    MF_Start->HTMLDocument1->Click();
    QueueAnswer("Save As", mrOk, Path("doc.htm"));
    MF_Start->HTMLDocument1->Click();
    QueueAnswer("Save As", mrOk, Path("doc"));
    MF_Start->RichTextFormat1->Click();
    EXPECT_NE(vt::ReadFile(Path("page.html")).find("old\nnew \n"), std::string::npos);
    EXPECT_TRUE(FileExists(Path("doc.htm")));
    EXPECT_EQ(vt::ReadFile(Path("doc.rtf")).rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(ScriptWindow(0)->ScriptModified);   // exports do not save
}

TEST_F(ScriptWindowTest, ExitAsksEveryModifiedWindowInSlotOrder) {
    const std::string a = Script("a.pl", "a\n");
    OpenScriptFile(2, a);
    MF_Start->New1Click(nullptr);
    MF_Start->New1Click(nullptr);
    for (int k = 0; k < 3; ++k) Type(k, "typed ");
    boxes.clear();
    QueueAnswer("Save changes to a.pl?", mrYes);   // slot 0: saved to its file, closes
    QueueAnswer("Save changes to Untitled1?", mrCancel);   // slot 1: stays
    QueueAnswer("Save changes to Untitled2?", mrNo);   // slot 2: closes unsaved
    MF_Start->Exit1Click(nullptr);
    Pump();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Save changes to a.pl?", "Save changes to Untitled1?",
                                                    "Save changes to Untitled2?"}));
    EXPECT_TRUE(boxes[0].buttons == TMsgDlgButtons() << mbYes << mbNo << mbCancel);
    EXPECT_EQ(boxes[0].type, mtConfirmation);
    EXPECT_EQ(vt::ReadFile(a), "a\ntyped \n");
    EXPECT_EQ((std::vector<bool>{ScriptSlots[0].InUse, ScriptSlots[1].InUse, ScriptSlots[2].InUse}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(RunItem(1), "Untitled1");

    // Yes with the Save dialog cancelled keeps the window and its text.
    boxes.clear();
    QueueAnswer("Save changes to Untitled1?", mrYes);
    QueueAnswer("Save As", mrCancel);
    MF_Start->Exit1Click(nullptr);
    Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save changes to Untitled1?"});
    EXPECT_TRUE(ScriptSlots[1].InUse);
    EXPECT_EQ(ScriptWindow(1)->MemoSource1->Lines(1), "typed ");
    EXPECT_FALSE(Application->Terminated());

    // Yes with a save: the exit goes through.
    QueueAnswer("Save changes to Untitled1?", mrYes);
    QueueSave(Path("kept.pl"), 2);
    MF_Start->Exit1Click(nullptr);
    Pump();
    EXPECT_EQ(vt::ReadFile(Path("kept.pl")), "#!/usr/bin/perl\ntyped \n\n");
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ScriptWindowTest, ClosingTheLastWindowDisablesItsCommands) {
    MF_Start->New1Click(nullptr);
    EXPECT_TRUE(MF_Start->SaveAs1->Enabled());
    EXPECT_TRUE(MF_Start->Cascade1->Enabled());
    MF_Start->CloseAll1Click(nullptr);
    Pump();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(RunItem(1), "<hidden>");
    EXPECT_FALSE(MF_Start->SaveAs1->Enabled());
    EXPECT_FALSE(MF_Start->Cascade1->Enabled());
    EXPECT_FALSE(MF_Start->FindNext1->Enabled());
    EXPECT_TRUE(MF_Start->New1->Enabled());
}

TEST_F(ScriptWindowTest, PlacementAndCascade) {
    Platform::SetSystemMetricOverride(SM_CXSCREEN, 800);
    Platform::SetSystemMetricOverride(SM_CYSCREEN, 600);
    MF_Sub->TopOffset = 0;
    MF_Start->TopOffset = 0;
    for (int i = 0; i < 8; ++i) MF_Start->New1Click(nullptr);
    TMF_CodSlot* w2 = ScriptWindow(2);
    EXPECT_EQ((std::vector<int>{w2->Left(), w2->Top(), w2->Width(), w2->Height()}),
              (std::vector<int>{253, 127, 543, 436}));
    TMF_CodSlot* w7 = ScriptWindow(7);
    EXPECT_EQ((std::vector<int>{w7->Left(), w7->Top()}), (std::vector<int>{253, 127}));
    for (int k : {0, 1, 2, 4, 5, 6}) ScriptWindow(k)->Close();
    Pump();
    MF_Start->Cascade1Click(nullptr);
    // Slots 3 and 7 take places 0 and 1; the last is current.
    EXPECT_EQ((std::vector<int>{ScriptWindow(3)->Left(), ScriptWindow(3)->Top()}), (std::vector<int>{211, 83}));
    EXPECT_EQ((std::vector<int>{ScriptWindow(7)->Left(), ScriptWindow(7)->Top()}), (std::vector<int>{232, 105}));
    EXPECT_EQ(CurrentSlot(), 7);
    Platform::SetSystemMetricOverride(SM_CXSCREEN, -1);
    Platform::SetSystemMetricOverride(SM_CYSCREEN, -1);
}

TEST_F(ScriptWindowTest, StatusBarFollowsTheCaretOnTheScriptPage) {
    MF_Start->New1Click(nullptr);
    TMF_CodSlot* w = ScriptWindow(0);
    std::string text;
    for (int i = 0; i < 12; ++i) text += "line\n";
    w->MemoSource1->SetText(text);
    w->DCMemo1->SetCaret(9, 2);
    EXPECT_EQ(w->StatusBar1->PanelText(0), "    10: 3");
    EXPECT_EQ(w->StatusBar1->PanelText(1), " Insert");
    w->PageControl1->SetActivePageIndex(2);
    w->PageControl1Change(nullptr);
    EXPECT_EQ(w->StatusBar1->PanelText(0), "");
    w->DCMemo1->SetCaret(0, 0);   // another page in front: panels untouched
    EXPECT_EQ(w->StatusBar1->PanelText(0), "");
    EXPECT_FALSE(MF_Start->ToggleBreakpoint1->Enabled());
    w->PageControl1->SetActivePageIndex(1);
    w->PageControl1Change(nullptr);
    EXPECT_EQ(w->StatusBar1->PanelText(0), "     1: 1");
}

TEST_F(ScriptWindowTest, HandOverOpensScriptsAndNeverJoinsPaths) {
    const std::string a = Script("a.pl"), b = Script("b.cgi");
    // The path is opened once the last message has been answered.
    auto send = [this](const std::string& path) { HandOver(path); };
    // While the box about the first path is open, a second hand-over arrives.
    QueueAnswer("Cannot open file", [&](const Platform::ModalRequest&) {
        send(b);
        Platform::ModalAnswer r;
        r.result = mrYes;
        return r;
    });
    send(Path("missing.pl"));
    EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + Path("missing.pl") + ".");
    EXPECT_EQ(RunItem(1), b);
    EXPECT_TRUE(HandOverBuffer.empty());
    send(a);
    send(a);   // open already: only activated
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_EQ(RunItem(1), a);
    send(Path("notes.txt"));
    EXPECT_EQ(OpenCount(), 2);
    EXPECT_TRUE(HandOverBuffer.empty());
}

}   // namespace
