// The "Input files" list of a script window with real files and a real perl:
// what a run receives as arguments (blanks and quotes in names), the duplicate
// question, the length limit, removing rows, and the file pane's Save; then
// files handed over by the side window in each open mode.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include <filesystem>

#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "support/Fixture.h"

namespace fs = std::filesystem;

namespace {

class InputFilesTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        dir = Root() + "/in files";
        fs::create_directories(dir);
    }
    int Open(const std::string& body) {
        EXPECT_TRUE(NewScriptWindow("args.pl", "#!/usr/bin/perl\n" + body));
        return CurrentSlot();
    }
    // "Add input file" with the file chosen in its dialog, and the answer to
    // a question that follows (0: none expected).
    void Add(TMF_Cod* w, const std::string& path, int answer = 0) {
        QueueAnswer("Open", mrOk, path);
        if (answer) QueueAnswer("The file is under No. 1.", answer);
        CgiPart(w)->ToolButton34Click(CgiPart(w)->ToolButton34);
    }
    std::string LastBox() {
        const auto texts = BoxTexts();
        return texts.empty() ? std::string("(no box)") : texts.back();
    }
    std::string Row(TMF_Cod* w, int r) {
        return w->StringGrid3->Cells(0, r) + "|" + w->StringGrid3->Cells(1, r) + "|" + w->StringGrid3->Cells(2, r);
    }
    std::string Run(int k) { return RunScript(k); }
    std::string dir;
};

TEST_F(InputFilesTest, ListedFilesReachTheScriptAsArgumentsInOrder) {
    const int k = Open(
        "print join('|', @ARGV), \"\\n\"; print \"Q=$ENV{QUERY_STRING}\\n\";\n"
        "for (@ARGV) { open(my $f, '<', $_) or die \"$_: $!\"; print <$f>; }\n");
    TMF_CodSlot* w = ScriptWindow(k);
    const std::string a = dir + "/a \"quoted\" name.txt", b = dir + "/it's b\\.txt";
    vt::WriteFile(a, "first\n");
    vt::WriteFile(b, "second\n");
    w->ToolButton5->SetDown(true);
    CgiPart(w)->ToolButton5Click(w->ToolButton5);
    EXPECT_TRUE(w->ToolBar7->Visible());
    EXPECT_FALSE(CgiPart(w)->ToolButton47->Enabled());

    Add(w, a);
    EXPECT_EQ(Row(w, 1), " 1|a \"quoted\" name.txt|" + dir + "/");
    Add(w, dir + "/missing.txt");   // not added, silently
    Add(w, b);
    EXPECT_EQ(w->StringGrid3->RowCount(), 3);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(CgiPart(w)->ToolButton47->Enabled());
    EXPECT_TRUE(CgiPart(w)->ToolButton6->Enabled());
    EXPECT_EQ(Run(k), a + "|" + b + "\nQ=\nfirst\nsecond\n");

    // The same file again: asked, No keeps the list, Yes adds a second row.
    Add(w, a, mrNo);
    EXPECT_EQ(LastBox(), "The file is under No. 1. To add?");
    EXPECT_EQ(w->StringGrid3->RowCount(), 3);
    Add(w, a, mrYes);
    EXPECT_EQ(Row(w, 3), " 3|a \"quoted\" name.txt|" + dir + "/");

    // Removing row 2 of 3 moves row 3 up and renumbers it.
    w->StringGrid3->SetRow(2);
    CgiPart(w)->ToolButton47Click(CgiPart(w)->ToolButton47);
    EXPECT_EQ(w->StringGrid3->RowCount(), 3);
    EXPECT_EQ(Row(w, 2), " 2|a \"quoted\" name.txt|" + dir + "/");

    // The heading row clicked: no file is selected, and none is removed.
    auto* table = static_cast<QAbstractItemView*>(w->StringGrid3->Handle());
    const auto click = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
    };
    click(0);
    ASSERT_EQ(w->StringGrid3->Row(), 0);
    CgiPart(w)->ToolButton47Click(CgiPart(w)->ToolButton47);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1285});
    EXPECT_EQ(w->StringGrid3->RowCount(), 3);
    EXPECT_EQ(Row(w, 1), " 1|a \"quoted\" name.txt|" + dir + "/");
    EXPECT_EQ(Row(w, 2), " 2|a \"quoted\" name.txt|" + dir + "/");
    EXPECT_TRUE(CgiPart(w)->ToolButton47->Enabled());

    click(2);
    ASSERT_EQ(w->StringGrid3->Row(), 2);
    // The click selects the whole row.
    EXPECT_TRUE(table->selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(table->selectionModel()->isSelected(table->model()->index(2, 2)));
    CgiPart(w)->ToolButton47Click(CgiPart(w)->ToolButton47);
    CgiPart(w)->ToolButton47Click(CgiPart(w)->ToolButton47);
    EXPECT_EQ(Row(w, 1), "||");
    EXPECT_FALSE(CgiPart(w)->ToolButton47->Enabled());
    CgiPart(w)->ToolButton47Click(CgiPart(w)->ToolButton47);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1285, 1284}));

    // An empty list: the run takes the window's query again.
    w->MemoEx1->SetText("from=editor");
    EXPECT_EQ(Run(k), "\nQ=from=editor\n");
}

TEST_F(InputFilesTest, PathsLongerThan1024CharactersAreRefused) {
    const int k = Open("1;\n");
    TMF_CodSlot* w = ScriptWindow(k);
    // Folders of 200 characters until a file name brings the path to 1024 and 1025 characters.
    std::string folder = dir;
    while (folder.size() + 1 + 200 < 1000) {
        folder += "/" + std::string(200, 'd');
        fs::create_directories(folder);
    }
    const std::string at1024 = folder + "/" + std::string(1024 - folder.size() - 1, 'f');
    const std::string at1025 = folder + "/" + std::string(1025 - folder.size() - 1, 'g');
    ASSERT_EQ(at1024.size(), 1024u);
    vt::WriteFile(at1024, "x");
    vt::WriteFile(at1025, "x");
    Add(w, at1025);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Length should be no more than 1024 symbols."});
    EXPECT_EQ(w->StringGrid3->Cells(0, 1), "");
    Add(w, at1024);
    EXPECT_EQ(w->StringGrid3->Cells(2, 1) + w->StringGrid3->Cells(1, 1), at1024);
}

TEST_F(InputFilesTest, FilePaneEditsAndSavesTheListedFile) {
    const int k = Open("1;\n");
    TMF_CodSlot* w = ScriptWindow(k);
    const std::string path = dir + "/data.txt";
    vt::WriteFile(path, "one\ntwo\n");
    EXPECT_TRUE(w->SynEdit2->ReadOnly());
    Add(w, path);
    CgiPart(w)->StringGrid3DblClick(w->StringGrid3);
    EXPECT_FALSE(w->SynEdit2->ReadOnly());
    EXPECT_EQ(w->SynEdit2->Text(), "one\ntwo\n");
    EXPECT_EQ(CgiPart(w)->InputFileName, path);
    w->SynEdit2->SetText("one\nthree");
    w->SynEdit2->OnChange(w->SynEdit2);
    ASSERT_TRUE(CgiPart(w)->ToolButton12->Enabled());
    CgiPart(w)->ToolButton12Click(CgiPart(w)->ToolButton12);
    EXPECT_EQ(vt::ReadFile(path), "one\r\nthree\r\n");
    EXPECT_FALSE(CgiPart(w)->ToolButton12->Enabled());

    // Deleted outside: "Save" says so and the text stays.
    fs::remove(path);
    CgiPart(w)->ToolButton12Click(CgiPart(w)->ToolButton12);
    EXPECT_EQ(LastBox(), "Cannot save file.");
    EXPECT_EQ(w->SynEdit2->Text(), "one\nthree");
    CgiPart(w)->ToolButton6Click(CgiPart(w)->ToolButton6);
    EXPECT_EQ(LastBox(), "Cannot open file\r\n" + path + ".");
}

// ---- files handed over by the side window ----

TEST_F(InputFilesTest, SideWindowScriptReplacesTheCurrentWindowsText) {
    const std::string a = dir + "/a.pl", b = dir + "/b.pl";
    vt::WriteFile(a, "print 'a';\n");
    vt::WriteFile(b, "print 'b';\n");
    // No window: an ordinary open.
    OpenSideWindowFile(omScriptCurrent, a);
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), a);

    // A changed script whose save is cancelled: nothing is replaced.
    ASSERT_TRUE(NewScriptWindow("Untitled9", "changed"));
    const int u = CurrentSlot();
    ScriptWindow(u)->ScriptModified = true;
    QueueAnswer("Save changes to Untitled9?", mrYes);
    QueueAnswer("Save As", mrCancel);
    OpenSideWindowFile(omScriptCurrent, b);
    EXPECT_EQ(ScriptWindow(u)->MemoSource1->RawText(), "changed");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), "Untitled9");

    // No: the script, its captions and the menus take the file.
    QueueAnswer("Save changes to Untitled9?", mrNo);
    OpenSideWindowFile(omScriptCurrent, b);
    EXPECT_EQ(ScriptWindow(u)->MemoSource1->RawText(), "print 'b';\n");
    EXPECT_EQ(ScriptWindow(u)->Caption(), FileNameOfPath(b));
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), b);
    EXPECT_FALSE(ScriptWindow(u)->ScriptModified);

    // A path another window shows only focuses that window.
    OpenSideWindowFile(omScriptCurrent, a);
    EXPECT_EQ(CurrentSlot(), k);
    EXPECT_EQ(ScriptWindow(u)->MemoSource1->RawText(), "print 'b';\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(InputFilesTest, SideWindowFormPagesAndQueryFilesOpenInTheirPanes) {
    const std::string page = dir + "/form.htm", query = dir + "/q.mrb";
    vt::WriteFile(page, "<html><body><form><input name='a'></form></body></html>");
    // Mode 3 without a window opens one first.
    OpenSideWindowFile(omFormPageCurrent, page);
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    TMF_CodSlot* w = ScriptWindow(k);
    EXPECT_TRUE(w->ToolButton1->Down());
    EXPECT_FALSE(w->ToolButton2->Down());
    EXPECT_EQ(w->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(w->PageControl2->ActivePageIndex(), 2);
    EXPECT_TRUE(CgiPart(w)->CaptureArmed);
    EXPECT_EQ(CgiPart(w)->FormPageFile, page);
    EXPECT_TRUE(w->ToolButton46->Enabled());
    EXPECT_TRUE(CgiPart(w)->Default1->Checked());

    // Mode 4 with "Edit" down in the new window shows the source, not the page.
    w->ToolButton46->SetDown(true);
    OpenSideWindowFile(omFormPageCurrent, page);
    EXPECT_EQ(w->PageControl2->ActivePageIndex(), 4);
    EXPECT_EQ(w->SynEdit3->Text(), "<html><body><form><input name='a'></form></body></html>");

    // A query file: rows saved from this window, then loaded into a new one.
    w->MLStringGrid1->SetCells(1, 1, "One-Line Text Box");
    w->MLStringGrid1->SetCells(2, 1, "name");
    w->MLStringGrid1->SetCells(3, 1, "value");
    ASSERT_TRUE(SaveQueryFile(k, query));
    OpenSideWindowFile(omQueryFileNew, query);
    const int n = CurrentSlot();
    ASSERT_NE(n, k);
    TMF_CodSlot* v = ScriptWindow(n);
    EXPECT_TRUE(v->ToolButton2->Down());
    EXPECT_EQ(v->MLStringGrid1->Cells(2, 1), "name");
    EXPECT_EQ(CgiPart(v)->QueryFile, query);

    // Changed rows: Yes with a cancelled save keeps them, No loads the file over them.
    v->MLStringGrid1->SetCells(2, 1, "edited");
    CgiPart(v)->QueryModified = true;
    QueueAnswer("Save changes?", mrYes);
    QueueAnswer("Save As", mrCancel);
    OpenSideWindowFile(omQueryFileCurrent, query);
    EXPECT_EQ(LastBox(), "Save changes?");
    EXPECT_EQ(v->MLStringGrid1->Cells(2, 1), "edited");
    QueueAnswer("Save changes?", mrNo);
    OpenSideWindowFile(omQueryFileCurrent, query);
    EXPECT_EQ(v->MLStringGrid1->Cells(2, 1), "name");
    EXPECT_FALSE(CgiPart(v)->QueryModified);

    // Ten windows in use: modes 4 and 6 change no window.
    while (NewScriptWindow("more", "")) {}
    EXPECT_EQ(LastBox(), "At present you can work\r\nwith 10 scripts only.");
    const size_t before = boxes.size();
    OpenSideWindowFile(omFormPageNew, page);
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(LastBox(), "At present you can work\r\nwith 10 scripts only.");
    EXPECT_TRUE(ErrorCodes().empty());
}

}   // namespace
