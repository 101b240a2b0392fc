// The query editor of a script window, driven as a user drives it: rows typed
// into the grid, the row commands, the hand-edited query text and its files,
// query files with every failure, and the request a real perl script gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "cgi/QueryFile.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "edit/EditorMenuPart.h"
#include "run/InputLine.h"
#include "run/OutputPane.h"
#include "run/RunSlots.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "mainbar/SlotState.h"
#include "support/Fixture.h"

namespace fs = std::filesystem;

namespace {

class QueryEditorTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(NewScriptWindow("q.cgi", "#!/usr/bin/perl\nprint \"x\";\n"));
        k = CurrentSlot();
        W = ScriptWindow(k);
        dir = Root() + "/files";
        fs::create_directories(dir);
    }

    // Types a cell as the cell editor does, keystroke by keystroke.
    void Type(int col, int row, const std::string& text) {
        W->MLStringGrid1->SetRow(row);
        W->MLStringGrid1->SetCol(col);
        std::string typed;
        for (char c : text) W->MLStringGrid1->EditCell(col, row, typed += c);
    }
    void Select(int row) { W->MLStringGrid1->SetRow(row); }
    std::string Cell(int col, int row) { return W->MLStringGrid1->Cells(col, row); }
    std::string Pane() { return W->MemoEx1->Text(); }
    void Component(TMenuItem* item, int row) {
        Select(row);
        item->Click();
    }
    size_t BoxCount(const std::string& kind) {
        return boxes.CountIf([&](const auto& b) { return b.kind == kind; });
    }

    int k = 0;
    TMF_CodSlot* W = nullptr;
    std::string dir;
};

// ---- the grid and the query string ----

// A box a test expects (named by its caption or a part of its text) and its answer.
struct Answered {
    const char* box;
    int result;
    std::string text;
};

TEST_F(QueryEditorTest, NewWindowStartsWithNumberedEmptyRowsInQueryEditorMode) {
    EXPECT_EQ(W->MLStringGrid1->ColCount(), 5);
    EXPECT_EQ(W->MLStringGrid1->RowCount(), 101);
    EXPECT_EQ(Cell(1, 0), " Component");
    EXPECT_EQ(Cell(4, 0), " Comment");
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(0, 100), "100");
    EXPECT_TRUE(W->ToolButton2->Down());
    EXPECT_TRUE(W->ToolBar4->Visible());
    EXPECT_FALSE(CgiPart(W)->ToolButton14->Down());
    EXPECT_FALSE(CgiPart(W)->ToolButton20->Enabled());
    EXPECT_TRUE(W->MemoEx1->ReadOnly());
    EXPECT_EQ(W->MemoEx1->Color(), clBtnFace);
    EXPECT_EQ(W->MLStringGrid1->RowHeights(50), 15);
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_EQ(Pane(), "");

    // "Interactive I/O" shows the notice and no tool bar, and lets the input line take input.
    W->PageControl1->SetActivePage(W->TabSheet1);
    W->ToolButton3->Click();
    EXPECT_TRUE(W->ToolButton3->Down());
    EXPECT_FALSE(W->ToolButton2->Down());
    EXPECT_EQ(W->PageControl2->ActivePageIndex(), 1);
    EXPECT_FALSE(W->ToolBar4->Visible());
    W->ToolButton2->Click();
    EXPECT_EQ(W->PageControl2->ActivePageIndex(), 0);
    EXPECT_TRUE(W->ToolBar4->Visible());
    EXPECT_TRUE(ErrorCodes().empty());
}

// Each window holds its own parts, bound to itself: a command of one window's
// query editor leaves another's rows alone, and a window opened later in a
// freed slot starts with empty rows and no query file of its own.
TEST_F(QueryEditorTest, EachWindowHoldsItsOwnPartsAndALaterWindowInTheSlotStartsFresh) {
    TCgiWindowPart* mine = CgiPart(W);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->W, W);
    ASSERT_TRUE(NewScriptWindow("r.cgi", "print 1;\n"));
    const int other = CurrentSlot();
    ASSERT_NE(other, k);
    TMF_CodSlot* V = ScriptWindow(other);
    for (TMF_CodSlot* w : {W, V}) {
        EXPECT_EQ(OutputPanePart(w)->W, w);
        EXPECT_EQ(InputLinePart(w)->W, w);
        EXPECT_EQ(EditorMenuPart(w)->W, w);
    }
    EXPECT_NE(CgiPart(V), mine);

    Type(2, 1, "name");
    CgiPart(W)->QueryFile = dir + "/kept.qry";
    V->MLStringGrid1->EditCell(2, 1, "other");
    CgiPart(V)->QueryModified = false;   // "New" then asks nothing
    CgiPart(V)->ToolButton7->Click();   // "New" of the other window
    EXPECT_EQ(V->MLStringGrid1->Cells(2, 1), "");
    EXPECT_EQ(Cell(2, 1), "name");
    EXPECT_EQ(CgiPart(W)->QueryFile, dir + "/kept.qry");
    EXPECT_TRUE(CgiPart(W)->QueryModified);

    W->Close();
    ASSERT_TRUE(vt::WaitUntil([&] { return !ScriptSlots[k].InUse; }));
    ASSERT_TRUE(NewScriptWindow("s.cgi", "print 2;\n"));
    ASSERT_EQ(CurrentSlot(), k);
    TMF_CodSlot* later = ScriptWindow(k);
    ASSERT_NE(CgiPart(later), nullptr);
    EXPECT_EQ(CgiPart(later)->W, later);
    EXPECT_EQ(later->MLStringGrid1->Cells(2, 1), "");
    EXPECT_EQ(CgiPart(later)->QueryFile, "");
    EXPECT_FALSE(CgiPart(later)->QueryModified);
}

TEST_F(QueryEditorTest, TypingRowsRebuildsTheStringAtEveryKeystroke) {
    Type(2, 1, "name");
    EXPECT_EQ(Cell(1, 1), "");   // a key alone makes no control
    EXPECT_EQ(Pane(), "");
    Type(3, 1, "A");
    EXPECT_EQ(Cell(1, 1), "One-Line Text Box");
    EXPECT_EQ(Pane(), "name=A");
    Type(3, 1, "Ann Lee");
    EXPECT_EQ(Pane(), "name=Ann+Lee");
    EXPECT_TRUE(CgiPart(W)->QueryModified);

    // The kind column cannot be chosen, the others can.
    bool can = true;
    W->MLStringGrid1->OnSelectCell(W->MLStringGrid1, 1, 2, can);
    EXPECT_FALSE(can);
    can = true;
    W->MLStringGrid1->OnSelectCell(W->MLStringGrid1, 3, 2, can);
    EXPECT_TRUE(can);

    // Enter in a Comment cell, and in the Value of a scrolling row, makes the row tall.
    struct {
        int col;
        const char* kind;
        int height;
    } enters[] = {{4, "", 60}, {3, "", 15}, {3, "Scrolling Text Box", 60}, {2, "Scrolling Text Box", 15}};
    int row = 10;
    for (const auto& e : enters) {
        W->MLStringGrid1->SetCells(1, row, e.kind);
        W->MLStringGrid1->SetRow(row);
        W->MLStringGrid1->SetCol(e.col);
        unsigned short key = 13;
        W->MLStringGrid1->OnKeyDown(W->MLStringGrid1, key, 0);
        EXPECT_EQ(W->MLStringGrid1->RowHeights(row), e.height) << "column " << e.col << " " << e.kind;
        ++row;
    }
}

TEST_F(QueryEditorTest, DraggedRowMovesItsDataAndTheNumbersStay) {
    Type(2, 1, "a"), Type(3, 1, "1");
    Type(2, 2, "b"), Type(3, 2, "2");
    Type(2, 3, "c"), Type(3, 3, "3");
    W->MLStringGrid1->SetRowHeights(1, 60);
    CgiPart(W)->QueryModified = false;
    W->MLStringGrid1->MoveRow(1, 3);
    EXPECT_EQ(Cell(2, 1), "b");
    EXPECT_EQ(Cell(2, 3), "a");
    EXPECT_EQ(W->MLStringGrid1->RowHeights(3), 60);
    for (int r = 1; r <= 100; ++r) ASSERT_EQ(Cell(0, r), std::to_string(r));
    EXPECT_EQ(Pane(), "b=2&c=3&a=1");
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    // The request is what the data says, not only what the view shows.
    EXPECT_EQ(CgiPart(W)->GetCgiRequest().Data, "b=2&c=3&a=1");
}

TEST_F(QueryEditorTest, DeleteLineAsksForANumber) {
    for (int r = 1; r <= 3; ++r) Type(2, r, "k" + std::to_string(r)), Type(3, r, "v");
    Type(2, 100, "last");
    W->MLStringGrid1->SetRowHeights(2, 60);
    struct {
        int answer;
        const char* text;
        const char* message;   // "" when no message
        const char* row1;
    } cases[] = {
        {mrCancel, "", "", "k1"},
        {mrOk, "x", "Number: \"x\" is not a valid integer value.", "k1"},
        // Only decimal numbers: these would name row 10 in another notation.
        {mrOk, "$A", "Number: \"$A\" is not a valid integer value.", "k1"},
        {mrOk, "0x0A", "Number: \"0x0A\" is not a valid integer value.", "k1"},
        {mrOk, "1e1", "Number: \"1e1\" is not a valid integer value.", "k1"},
        {mrOk, "0", "Number must be between 1 and 100.", "k1"},
        {mrOk, "101", "Number must be between 1 and 100.", "k1"},
        {mrOk, "1", "", "k2"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        QueueAnswer("Delete line", c.answer, c.text);
        CgiPart(W)->ToolButton11->Click();
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, "InputBox");
        EXPECT_EQ(boxes[0].caption, "Delete line");
        EXPECT_EQ(boxes[0].prompt, "Number:");
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 2u) << c.text;
            EXPECT_EQ(boxes[1].text, c.message);
            EXPECT_EQ(boxes[1].type, mtError);
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
        EXPECT_EQ(Cell(2, 1), c.row1) << c.text;
    }
    EXPECT_EQ(Cell(2, 2), "k3");
    EXPECT_EQ(W->MLStringGrid1->RowHeights(2), 60);   // heights stay with their places
    EXPECT_EQ(Cell(2, 99), "last");
    EXPECT_EQ(Cell(2, 100), "");
    EXPECT_EQ(Pane(), "k2=v&k3=v");
    Type(2, 100, "again");
    QueueAnswer("Delete line", mrOk, "100");
    CgiPart(W)->ToolButton11->Click();
    EXPECT_EQ(Cell(2, 100), "");
    EXPECT_EQ(Cell(2, 99), "last");
}

// ---- hand-edit mode and the query text ----

TEST_F(QueryEditorTest, HandEditFreezesTheRowsAndReleasingRegenerates) {
    Type(2, 1, "a"), Type(3, 1, "1");
    CgiPart(W)->ToolButton27->Click();
    EXPECT_FALSE(W->MemoEx1->ReadOnly());
    EXPECT_EQ(W->MemoEx1->Color(), clWindow);
    EXPECT_EQ(W->MemoEx1->CaretPosition(), 0);
    EXPECT_TRUE(CgiPart(W)->ToolButton20->Enabled());
    for (TToolButton* b :
         {CgiPart(W)->ToolButton7, CgiPart(W)->ToolButton8, CgiPart(W)->ToolButton52, CgiPart(W)->ToolButton45,
          CgiPart(W)->ToolButton13, CgiPart(W)->ToolButton54, CgiPart(W)->ToolButton11, CgiPart(W)->ToolButton59})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_TRUE(CgiPart(W)->ToolButton9->Enabled());
    EXPECT_TRUE(CgiPart(W)->ToolButton26->Enabled());
    EXPECT_FALSE(W->MLStringGrid1->Editing());
    EXPECT_FALSE(W->MLStringGrid1->RowMoving());

    // The pane's pop-up menu follows its state: writable now, nothing selected.
    W->PopupMenu1->DoPopup();
    EXPECT_FALSE(CgiPart(W)->Cut1->Enabled());
    EXPECT_FALSE(CgiPart(W)->Copy1->Enabled());
    EXPECT_TRUE(CgiPart(W)->SelectAll1->Enabled());
    CgiPart(W)->SelectAll1->Click();
    W->PopupMenu1->DoPopup();
    EXPECT_TRUE(CgiPart(W)->Cut1->Enabled());
    EXPECT_TRUE(CgiPart(W)->Delete1->Enabled());
    CgiPart(W)->Delete1->Click();
    EXPECT_EQ(Pane(), "");
    W->PopupMenu1->DoPopup();
    EXPECT_FALSE(CgiPart(W)->SelectAll1->Enabled());
    W->MemoEx1->SetText("  typed=by+hand \n");
    Component(CgiPart(W)->CheckBox2, 1);   // the row commands do not act now
    EXPECT_EQ(Cell(1, 1), "One-Line Text Box");
    EXPECT_EQ(CgiPart(W)->GetCgiRequest().Data, "typed=by+hand");
    CgiPart(W)->QueryTextFile = "/somewhere.txt";
    CgiPart(W)->ToolButton27->Click();
    EXPECT_EQ(Pane(), "a=1");
    EXPECT_TRUE(W->MemoEx1->ReadOnly());
    W->MemoEx1->SelectAll();
    W->PopupMenu1->DoPopup();   // read-only: copying only
    EXPECT_TRUE(CgiPart(W)->Copy1->Enabled());
    EXPECT_FALSE(CgiPart(W)->Cut1->Enabled());
    EXPECT_FALSE(CgiPart(W)->Delete1->Enabled());
    EXPECT_FALSE(CgiPart(W)->Paste1->Enabled());
    EXPECT_FALSE(CgiPart(W)->Undo1->Enabled());
    EXPECT_EQ(CgiPart(W)->QueryTextFile, "");
    EXPECT_FALSE(CgiPart(W)->ToolButton20->Enabled());
    EXPECT_TRUE(W->MLStringGrid1->Editing());
}

TEST_F(QueryEditorTest, QueryTextFilesSaveOpenAndFail) {
    CgiPart(W)->ToolButton27->Click();
    W->MemoEx1->SetText("a=1\nb=2");
    // "Save" without a file: the dialog, ".txt" added, CR LF lines.
    QueueAnswer("Save As", mrOk, dir + "/query");
    CgiPart(W)->ToolButton21->Click();
    EXPECT_EQ(boxes.back().kind, "SaveDialog");
    EXPECT_EQ(boxes.back().filter, "STDIN (*.txt)|*.TXT|All files (*.*)|*.*");
    EXPECT_EQ(vt::ReadFile(dir + "/query.txt"), "a=1\r\nb=2\r\n");
    EXPECT_EQ(CgiPart(W)->QueryTextFile, dir + "/query.txt");
    // Then "Save" writes without asking.
    W->MemoEx1->SetText("c=3");
    const size_t before = boxes.size();
    CgiPart(W)->ToolButton21->Click();
    EXPECT_EQ(boxes.size(), before);
    EXPECT_EQ(vt::ReadFile(dir + "/query.txt"), "c=3\r\n");
    // "Save As" over an existing file asks first; No keeps the file.
    QueueAnswer("Save As", mrOk, dir + "/query.txt");
    QueueAnswer("already exists", mrNo);
    W->MemoEx1->SetText("d=4");
    CgiPart(W)->ToolButton22->Click();
    EXPECT_NE(boxes.back().text.find("already exists"), std::string::npos);
    EXPECT_EQ(vt::ReadFile(dir + "/query.txt"), "c=3\r\n");
    // "Open Query String" reads it back.
    QueueAnswer("Open", mrOk, dir + "/query.txt");
    CgiPart(W)->ToolButton20->Click();
    EXPECT_EQ(Pane(), "c=3");
    EXPECT_TRUE(ErrorCodes().empty());

    // Failures: an unreadable file, and folders that do not exist.
    struct {
        int code;
        std::string file;   // QueryTextFile before the command
        std::string chosen;   // the dialog's answer
        TToolButton* button;
    } failures[] = {
        {1218, dir + "/query.txt", dir + "/missing.txt", CgiPart(W)->ToolButton20},
        {1221, dir + "/query.txt", dir + "/none/q.txt", CgiPart(W)->ToolButton22},
        {1220, dir + "/gone/q.txt", "", CgiPart(W)->ToolButton21},
        {1219, "", dir + "/none/q", CgiPart(W)->ToolButton21},
    };
    for (const auto& f : failures) {
        boxes.clear();
        CgiPart(W)->QueryTextFile = f.file;
        if (!f.chosen.empty()) QueueAnswer(f.button == CgiPart(W)->ToolButton20 ? "Open" : "Save As", mrOk, f.chosen);
        const std::string kept = CgiPart(W)->QueryTextFile;
        f.button->Click();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{f.code});
        EXPECT_NE(boxes.back().text.find("No such file or directory"), std::string::npos) << f.code;
        EXPECT_EQ(CgiPart(W)->QueryTextFile, kept) << f.code;
    }

    // The same commands when the system fails a read or a write (a call of the
    // platform layer fails through its table of calls): the code with the
    // system's reason, the pane and the file as they were, no new file.
    const std::string query = dir + "/query.txt", other = dir + "/other.txt";
    struct {
        int code;
        std::string file, chosen;
        TToolButton* button;
        Sys::Call call;
        Sys::Fault fault;
    } refused[] = {
        {1218, query, query, CgiPart(W)->ToolButton20, Sys::Call::read, {.error = EIO, .subject = "query.txt"}},
        {1221,
         query,
         other,
         CgiPart(W)->ToolButton22,
         Sys::Call::write,
         {.error = ENOSPC, .subject = Sys::UnnamedIn(dir)}},
        {1220, query, "", CgiPart(W)->ToolButton21, Sys::Call::rename, {.error = EIO, .subject = "query.txt"}},
        {1219,
         "",
         other,
         CgiPart(W)->ToolButton21,
         Sys::Call::open,
         {.error = EDQUOT, .subject = dir, .flags = O_TMPFILE}},
    };
    for (const auto& f : refused) {
        boxes.clear();
        CgiPart(W)->QueryTextFile = f.file;
        if (!f.chosen.empty()) QueueAnswer(f.button == CgiPart(W)->ToolButton20 ? "Open" : "Save As", mrOk, f.chosen);
        Sys::Fail(f.call, f.fault);
        f.button->Click();
        EXPECT_EQ(Sys::Failures(f.call), 1) << f.code;
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{f.code});
        EXPECT_NE(boxes.back().text.find(std::strerror(f.fault.error)), std::string::npos) << f.code;
        EXPECT_EQ(CgiPart(W)->QueryTextFile, f.file) << f.code;
        EXPECT_EQ(vt::ReadFile(query), "c=3\r\n") << f.code;
        EXPECT_FALSE(fs::exists(other)) << f.code;
    }
    EXPECT_EQ(Pane(), "c=3");
}

// ---- the request a run takes ----

TEST_F(QueryEditorTest, RunReceivesTheRowsAsGetOrPost) {
    ASSERT_TRUE(NewScriptWindow(
        "env.cgi",
        "#!/usr/bin/perl\n"
        "my $body = '';\n"
        "read(STDIN, $body, $ENV{CONTENT_LENGTH}) if $ENV{CONTENT_LENGTH};\n"
        "print join('|', $ENV{REQUEST_METHOD}, $ENV{QUERY_STRING}, $ENV{CONTENT_LENGTH}, $ENV{CONTENT_TYPE},\n"
        "           $ENV{SCRIPT_NAME}, $body), \"\\n\";\n"));
    k = CurrentSlot();
    W = ScriptWindow(k);
    Type(2, 1, "name"), Type(3, 1, "Ann & Bo");
    Component(CgiPart(W)->CheckBox2, 2);
    CgiPart(W)->ToolButton13->Click();
    ASSERT_EQ(Pane(), "name=Ann+%26+Bo&C1=ON");
    auto run = [&] { return RunScript(k); };
    const std::string script = "/Out1" + std::to_string(k) + ".txt";
    EXPECT_EQ(run(), "GET|name=Ann+%26+Bo&C1=ON|||" + script + "|\n");
    CgiPart(W)->ToolButton14->Click();
    EXPECT_EQ(CgiPart(W)->ToolButton14->Caption(), "POST");
    EXPECT_EQ(run(), "POST||21|application/x-www-form-urlencoded|" + script + "|name=Ann+%26+Bo&C1=ON\n");
    EXPECT_TRUE(ErrorCodes().empty());
}

// The page a script answered with decides the charset the rows are sent in;
// once another file's script takes the window, in whatever way, that page
// belongs to no script of the window: the rows go in the new script file's
// encoding (UTF-8 here) until its own page comes, and the shown string is
// built again at once, unless the user writes it by hand.
TEST_F(QueryEditorTest, AnotherScriptInTheWindowSendsTheRowsInItsOwnEncoding) {
    const std::string euroLatin9 = "e=%A4", euroUtf8 = "e=%E2%82%AC";
    auto NameOf = [](const std::string& path) { return fs::path(path).filename().string(); };
    // The window's current script, its rows typed again when it is a new window.
    auto rowsOfCurrent = [&](bool type) {
        k = CurrentSlot();
        W = ScriptWindow(k);
        if (type) Type(2, 1, "e"), Type(3, 1, "€");
    };
    auto closeCurrent = [&] {
        const int slot = CurrentSlot();
        ScriptWindow(slot)->Close();
        ASSERT_TRUE(vt::WaitUntil([&] { return !ScriptSlots[slot].InUse; }));
    };
    struct Way {
        const char* name;
        std::function<void(const std::string& path)> replace;
        bool newWindow;   // the script comes in a new window (in the slot the old one left)
        bool handEdited = false;   // the user writes the query string by hand meanwhile
        bool pageAfter = false;   // the old script's run answers only after the replacement
        bool untitled = false;   // the new script is a new text, with no file
    };
    const std::vector<Way> ways = {
        {"Open in the current window...",
         [&](const std::string& path) {
             QueueAnswer("Open", mrOk, path);
             W->Open1->Click();
         },
         false},
        {"a script chosen in the Directory Window, into the current window",
         [&](const std::string& path) {
             MF_Sub->BrowseToPath(dir);
             const std::string name = NameOf(path);
             int at = -1;
             for (size_t i = 0; i < MF_Sub->ShellItems.size(); ++i)
                 if (MF_Sub->ShellItems[i].DisplayName == name) at = static_cast<int>(i);
             ASSERT_GE(at, 0) << name;
             MF_Sub->lstvwVirtualList->SetSelected(at);
             MF_Sub->ToolButton26->SetDown(true);
             MF_Sub->lstvwVirtualListDblClick(nullptr);
             MF_Sub->ToolButton26->SetDown(false);
         },
         false},
        {"the window closed, then File > Open in its slot",
         [&](const std::string& path) {
             closeCurrent();
             QueueAnswer("Open", mrOk, path);
             MF_Start->Open1->Click();
         },
         true},
        {"the window closed, then File > New in its slot",
         [&](const std::string&) {
             closeCurrent();
             MF_Start->New1->Click();
         },
         true, false, false, true},
        {"Open in the current window... while the string is written by hand",
         [&](const std::string& path) {
             CgiPart(W)->ToolButton27->Click();   // "Edit query string"
             QueueAnswer("Open", mrOk, path);
             W->Open1->Click();
         },
         false, true},
        {"the old script's page comes after Open in the current window...",
         [&](const std::string& path) {
             QueueAnswer("Open", mrOk, path);
             W->Open1->Click();
         },
         false, false, true},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ++n;
        // A script file in UTF-8 whose page declares ISO-8859-15; the one that
        // answers late waits, on its second run, until it is told to go on.
        const std::string go = dir + "/go" + std::to_string(n), ran = dir + "/ran" + std::to_string(n);
        const std::string latin9 = dir + "/latin9-" + std::to_string(n) + ".cgi",
                          utf8 = dir + "/utf8-" + std::to_string(n) + ".cgi";
        vt::WriteFile(latin9, "#!/usr/bin/perl\n# Grüße\nmy ($ran, $go) = ('" + ran + "', '" + go + "');\n" +
                                  R"(if (-e $ran) { select(undef, undef, undef, 0.05) until -e $go; }
open(my $f, '>', $ran); close $f;
print "Content-Type: text/html; charset=ISO-8859-15\n\n<form><input name=e></form>\n";
)");
        vt::WriteFile(utf8, "#!/usr/bin/perl\n# Grüße €\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n");
        QueueAnswer("Open", mrOk, latin9);
        MF_Start->Open1->Click();
        rowsOfCurrent(true);
        ASSERT_EQ(W->Caption(), NameOf(latin9));
        ASSERT_EQ(Pane(), euroUtf8);   // no page yet: the file's encoding
        RunScript(k);
        ASSERT_EQ(Pane(), euroLatin9);   // its page's charset

        std::uint32_t before = 0;
        if (way.pageAfter) {
            before = RunSlot(k).ProcessInfo.dwProcessId;
            ClickRun();
            ASSERT_TRUE(vt::WaitUntil([&] { return RunSlot(k).ProcessInfo.dwProcessId != before; }));
        }
        way.replace(utf8);
        rowsOfCurrent(way.newWindow);
        if (!way.newWindow) {
            EXPECT_EQ(CurrentSlot(), k);
        }
        if (way.pageAfter) {
            vt::WriteFile(go, "");
            EXPECT_TRUE(WaitForRunRead(k, before));
            EXPECT_EQ(W->SynEdit4->Text().rfind("Content-Type: text/html; charset=ISO-8859-15", 0), 0u);
        }
        // A new script has no file: its text is UTF-8.
        if (way.untitled) EXPECT_EQ(W->Caption().rfind("Untitled", 0), 0u) << W->Caption();
        else EXPECT_EQ(W->Caption(), NameOf(utf8));
        if (way.handEdited) {
            // The hand-written string stays as it is, and goes as it is.
            EXPECT_EQ(Pane(), euroLatin9);
            EXPECT_EQ(CgiPart(W)->GetCgiRequest().Data, euroLatin9);
            CgiPart(W)->ToolButton27->Click();   // released: built again from the rows
        }
        EXPECT_EQ(Pane(), euroUtf8);
        EXPECT_EQ(CgiPart(W)->GetCgiRequest().Data, euroUtf8);
        closeCurrent();
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

// ---- row commands ----

// What a tool button shows, and the window's picture at an index, as images.
QImage Shown(TToolButton* b) {
    auto* q = static_cast<QToolButton*>(b->Handle());
    return q->icon().pixmap(q->iconSize()).toImage();
}
QImage Picture(TMF_CodSlot* w, int index) {
    return w->ImageList1->Picture(index).pixmap(w->ImageList1->PictureSize(index)).toImage();
}

TEST_F(QueryEditorTest, ComponentButtonShowsTheLastChosenComponent) {
    W->PageControl1->SetActivePage(W->TabSheet1);
    W->Show();
    W->SetBounds(W->Left(), W->Top(), 900, 500);   // room for the whole tool bar
    ASSERT_TRUE(vt::RunPostedEvents());
    auto* button = static_cast<QToolButton*>(CgiPart(W)->ToolButton52->Handle());
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->toolTip(), "Component");
    EXPECT_EQ(Shown(CgiPart(W)->ToolButton52), Picture(W, 36));
    struct Case {
        TMenuItem* item;
        int picture;
        const char* kind;
    } cases[] = {{CgiPart(W)->ScrollingTextBox1, 37, "Scrolling Text Box"},
                 {CgiPart(W)->CheckBox2, 38, "Check Box"},
                 {CgiPart(W)->RadioButton1, 39, "Radio Button"},
                 {CgiPart(W)->DropDownMenu1, 40, "Drop-Down Menu"},
                 {CgiPart(W)->OneLineTextBox1, 36, "One-Line Text Box"}};
    std::vector<QImage> seen;
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Chosen from the button's menu, then the button itself clicked on the next row.
        Select(row++);
        c.item->Action()->trigger();
        EXPECT_EQ(CgiPart(W)->ToolButton52->ImageIndex(), c.picture);
        const QImage shown = Shown(CgiPart(W)->ToolButton52);
        EXPECT_EQ(shown, Picture(W, c.picture));
        // The menu shows the same picture beside the component's name.
        EXPECT_EQ(c.item->Action()->icon().pixmap(16, 16).toImage(), shown);
        for (const QImage& other : seen) EXPECT_NE(shown, other);
        seen.push_back(shown);
        Select(row);
        // On the picture, left of the button's arrow (the arrow opens the menu).
        ASSERT_GT(button->width(), 20);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        EXPECT_EQ(Cell(1, row++), c.kind);
        EXPECT_EQ(Shown(CgiPart(W)->ToolButton52), shown);
    }
}

TEST_F(QueryEditorTest, MethodButtonShowsGetUpAndPostDown) {
    W->PageControl1->SetActivePage(W->TabSheet1);
    W->Show();
    auto* button = static_cast<QToolButton*>(CgiPart(W)->ToolButton14->Handle());
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->toolTip(), "Toggle request method (GET/POST)");
    EXPECT_EQ(Shown(CgiPart(W)->ToolButton14), Picture(W, 29));
    EXPECT_NE(Picture(W, 29), Picture(W, 30));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(CgiPart(W)->ToolButton14->Down());
    EXPECT_EQ(Shown(CgiPart(W)->ToolButton14), Picture(W, 30));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(CgiPart(W)->ToolButton14->Down());
    EXPECT_EQ(Shown(CgiPart(W)->ToolButton14), Picture(W, 29));
}

TEST_F(QueryEditorTest, ComponentCommandsGiveKindsKeysAndValues) {
    Type(2, 1, "T1");
    W->MLStringGrid1->SetCells(1, 1, "Check Box");   // a check box's "T1" is no text box name
    Component(CgiPart(W)->OneLineTextBox1, 3);
    EXPECT_EQ(Cell(1, 3), "One-Line Text Box");
    EXPECT_EQ(Cell(2, 3), "T1");
    Component(CgiPart(W)->OneLineTextBox1, 4);
    EXPECT_EQ(Cell(2, 4), "T2");

    Type(2, 5, "keep"), Type(3, 5, "yes");
    Component(CgiPart(W)->CheckBox2, 5);
    EXPECT_EQ(Cell(1, 5), "Check Box");
    EXPECT_EQ(Cell(2, 5), "keep");
    EXPECT_EQ(Cell(3, 5), "ON");

    Type(2, 6, "s");
    Component(CgiPart(W)->ScrollingTextBox1, 6);
    EXPECT_EQ(W->MLStringGrid1->RowHeights(6), 60);
    EXPECT_EQ(Cell(2, 6), "s");

    // Radio rows one under another form one group with numbered values.
    Component(CgiPart(W)->RadioButton1, 7);
    Component(CgiPart(W)->RadioButton1, 8);
    EXPECT_EQ(Cell(2, 7), "R1");
    EXPECT_EQ(Cell(2, 8), "R1");
    EXPECT_EQ(Cell(3, 7), "V1");
    EXPECT_EQ(Cell(3, 8), "V2");
    Select(7);
    CgiPart(W)->ToolButton54->Click();
    Select(8);
    CgiPart(W)->ToolButton54->Click();
    EXPECT_EQ(Cell(1, 7), "Radio Button");
    EXPECT_EQ(Cell(1, 8), "Radio Button [checked]");

    // The button repeats the last chosen component.
    EXPECT_EQ(CgiPart(W)->ToolButton52->ImageIndex(), 39);
    Component(CgiPart(W)->DropDownMenu1, 9);
    EXPECT_EQ(Cell(2, 9), "D1");
    Select(10);
    CgiPart(W)->ToolButton52->Click();
    EXPECT_EQ(Cell(1, 10), "Drop-Down Menu");
    EXPECT_EQ(Cell(2, 10), "D2");

    // The check toggle works both ways and only on check boxes.
    Select(5);
    CgiPart(W)->ToolButton13->Click();
    EXPECT_EQ(Cell(1, 5), "Check Box [checked]");
    CgiPart(W)->ToolButton13->Click();
    EXPECT_EQ(Cell(1, 5), "Check Box");
    Select(6);
    CgiPart(W)->ToolButton13->Click();
    EXPECT_EQ(Cell(1, 6), "Scrolling Text Box");

    CgiPart(W)->QueryModified = false;
    Component(CgiPart(W)->CheckBox2, 5);   // unchanged text still marks the rows modified
    EXPECT_TRUE(CgiPart(W)->QueryModified);
}

TEST_F(QueryEditorTest, DropDownChoicesComeFromTheStoredCurrentMenu) {
    // Nothing stored: an empty pop-up.
    W->PopupMenu8->DoPopup();
    for (TMenuItem* m : CgiPart(W)->ChoiceItems) ASSERT_FALSE(m->Visible());

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\Input", true));
    reg.WriteString("CurrList", "Shop");
    reg.WriteString("CurrMenu", "Colour & size");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\DDMenu\\Shop\\Colour & size", true));
    reg.WriteString("Choice1", "Red & co");
    reg.WriteString("Value1", "red");
    reg.WriteString("Choice2", "Blue");
    reg.WriteString("Value2", "blue");
    reg.WriteString("Choice3", " ");
    reg.WriteString("Choice4", "Never shown");
    reg.WriteString("ms", "f");
    reg.CloseKey();

    Component(CgiPart(W)->DropDownMenu1, 1);
    W->PopupMenu8->DoPopup();
    EXPECT_TRUE(CgiPart(W)->ChoiceItems[0]->Visible());
    EXPECT_EQ(CgiPart(W)->ChoiceItems[0]->Caption(), "Red & co");
    EXPECT_TRUE(CgiPart(W)->ChoiceItems[1]->Visible());
    EXPECT_FALSE(CgiPart(W)->ChoiceItems[2]->Visible());
    EXPECT_FALSE(CgiPart(W)->ChoiceItems[3]->Visible());
    EXPECT_FALSE(CgiPart(W)->MultiSelect);
    CgiPart(W)->ChoiceItems[1]->Click();
    EXPECT_EQ(Cell(3, 1), "blue");
    CgiPart(W)->ChoiceItems[0]->Click();
    EXPECT_EQ(Cell(3, 1), "red");

    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\DDMenu\\Shop\\Colour & size", true));
    reg.WriteString("ms", "t");
    reg.CloseKey();
    W->PopupMenu8->DoPopup();
    EXPECT_TRUE(CgiPart(W)->MultiSelect);
    CgiPart(W)->ChoiceItems[1]->Click();
    EXPECT_EQ(Cell(3, 1), "red;blue");
    EXPECT_EQ(Pane(), "D1=red&D1=blue");
    CgiPart(W)->ChoiceItems[0]->Click();
    EXPECT_EQ(Cell(3, 1), "blue");

    // A pick on a row of another kind changes nothing.
    Type(2, 2, "t"), Type(3, 2, "x");
    Select(2);
    CgiPart(W)->ChoiceItems[0]->Click();
    EXPECT_EQ(Cell(3, 2), "x");
}

// ---- query files ----

// Cells longer than a query file holds are never cut silently: every save
// names them and lets the user go back to them (No: nothing is written, the
// rows stay as they are). Saved with Yes, they are cut at the last whole
// character: opened again, every cell is whole UTF-8 and the query string
// has no broken character in it.
TEST_F(QueryEditorTest, LongCellsAreNamedBeforeTheyAreSavedCut) {
    std::string key = std::string(255, 'k') + "\xc3\xa9";   // 257 bytes, 256 fit
    std::string value = "v";
    for (int i = 0; i < 200; ++i) value += "\xe2\x82\xac";   // 201 characters, 601 bytes; 512 fit
    std::string comment = std::string(253, 'c') + "\xf0\x9f\x98\x80";   // 257 bytes, 256 fit
    Type(2, 1, key), Type(3, 1, value), Type(4, 1, comment);
    // Cells that fit to the byte say nothing.
    Type(2, 2, std::string(256, 'a')), Type(3, 2, std::string(512, 'b')), Type(4, 2, std::string(256, 'c'));
    Type(2, 3, "k3"), Type(4, 3, std::string(300, 'x'));
    const std::string said =
        "These cells are longer than a query file holds:\r\n"
        "Row 1: Key, 257 bytes (256 fit)\r\nRow 1: Value, 601 bytes (512 fit)\r\n"
        "Row 1: Comment, 257 bytes (256 fit)\r\nRow 3: Comment, 300 bytes (256 fit)\r\n"
        "\r\nSaved, they are cut to fit. Save them cut?";

    // Every way of saving asks; No goes back to the rows and writes nothing.
    struct Way {
        const char* name;
        std::function<void()> save;
        bool dialog;   // a file is chosen first
        std::string file;
    };
    const std::vector<Way> ways = {
        {"Save As", [&] { CgiPart(W)->ToolButton26->Click(); }, true, dir + "/long.mrb"},
        {"Save of untitled rows", [&] { CgiPart(W)->ToolButton9->Click(); }, true, dir + "/long.mrb"},
        {"New, Yes-save", [&] { CgiPart(W)->ToolButton7->Click(); }, true, dir + "/long.mrb"},
        {"Open, Yes-save", [&] { CgiPart(W)->ToolButton8->Click(); }, true, dir + "/long.mrb"},
        {"side window's save", [&] { SaveQueryFile(k, dir + "/side"); }, false, dir + "/side.mrb"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const bool asksFirst = std::string(way.name).find("Yes-save") != std::string::npos;
        if (asksFirst) QueueAnswer("Save changes?", mrYes);   // "Save changes?"
        if (way.dialog) QueueAnswer("Save As", mrOk, dir + "/long");
        QueueAnswer("These cells are longer than a", mrNo);
        const size_t before = boxes.size();
        way.save();
        ASSERT_GT(boxes.size(), before);
        EXPECT_EQ(boxes.back().text, said);
        EXPECT_EQ(boxes.back().kind, "MessageDlg") << boxes.back().kind;
        EXPECT_FALSE(fs::exists(way.file));
        EXPECT_EQ(Cell(2, 1), key);
        EXPECT_EQ(Cell(3, 1), value);
        EXPECT_TRUE(CgiPart(W)->QueryModified);
        EXPECT_EQ(CgiPart(W)->QueryFile, "");
    }
    EXPECT_TRUE(ErrorCodes().empty());

    // Yes saves them cut; the file keeps its layout.
    QueueAnswer("Save As", mrOk, dir + "/long");
    QueueAnswer("These cells are longer than a", mrYes);
    CgiPart(W)->ToolButton26->Click();
    ASSERT_EQ(fs::file_size(dir + "/long.mrb"), QueryFileSize);
    const std::string bytes = vt::ReadFile(dir + "/long.mrb");
    EXPECT_EQ(bytes.substr(42, 257), std::string(255, 'k') + std::string(2, '\0'));
    EXPECT_EQ(bytes.substr(QueryRecordSize + 42, 257), std::string(256, 'a') + '\0');
    EXPECT_EQ(bytes.substr(QueryRecordSize + 299, 513), std::string(512, 'b') + '\0');
    EXPECT_EQ(CgiPart(W)->QueryFile, dir + "/long.mrb");
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    CgiPart(W)->ToolButton7->Click();   // New: the rows were saved, so no question
    ASSERT_EQ(Cell(2, 1), "");
    QueueAnswer("Open", mrOk, dir + "/long.mrb");
    CgiPart(W)->ToolButton8->Click();   // Open
    EXPECT_EQ(Cell(2, 1), std::string(255, 'k'));
    EXPECT_EQ(Cell(3, 1), value.substr(0, 1 + 3 * 170));
    EXPECT_EQ(Cell(4, 1), std::string(253, 'c'));
    EXPECT_TRUE(IsUtf8(Cell(3, 1)));
    EXPECT_EQ(Cell(4, 3), std::string(256, 'x'));
    EXPECT_EQ(
        Pane().substr(0, 255 + 2 + 170 * 9), std::string(255, 'k') + "=v" + [] {
            std::string q;
            for (int i = 0; i < 170; ++i) q += "%E2%82%AC";
            return q;
        }());
    // Saved again as they now are, nothing is asked.
    Type(3, 4, "more");
    const size_t before = boxes.size();
    CgiPart(W)->ToolButton9->Click();
    EXPECT_EQ(boxes.size(), before);
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(QueryEditorTest, SaveAsOpenAndNewKeepTheRows) {
    Type(2, 1, "name"), Type(3, 1, "Ann");
    Type(4, 1, "two\r\nlines");
    Component(CgiPart(W)->ScrollingTextBox1, 2);
    Type(3, 2, "text");
    QueueAnswer("Save As", mrOk, dir + "/form");
    CgiPart(W)->ToolButton26->Click();
    const std::string file = dir + "/form.mrb";
    EXPECT_EQ(boxes.back().filter, "Input values (*.mrb)|*.MRB");
    ASSERT_EQ(fs::file_size(file), QueryFileSize);
    EXPECT_EQ(CgiPart(W)->QueryFile, file);
    EXPECT_FALSE(CgiPart(W)->QueryModified);

    // Save on unmodified rows does nothing at all.
    const size_t before = boxes.size();
    CgiPart(W)->ToolButton9->Click();
    EXPECT_EQ(boxes.size(), before);

    // New on modified rows: Yes, then a cancelled dialog keeps the rows.
    Type(3, 3, "x"), Type(2, 3, "more");
    QueueAnswer("Save changes?", mrYes);
    CgiPart(W)->ToolButton7->Click();
    EXPECT_EQ(boxes[boxes.size() - 2].text, "Save changes?");
    EXPECT_EQ(boxes.back().kind, "SaveDialog");
    EXPECT_EQ(Cell(2, 1), "name");
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    // No: the rows go.
    QueueAnswer("Save changes?", mrNo);
    CgiPart(W)->ToolButton7->Click();
    EXPECT_EQ(Cell(2, 1), "");
    EXPECT_EQ(W->MLStringGrid1->RowHeights(2), 15);
    EXPECT_EQ(CgiPart(W)->QueryFile, "");
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_EQ(Pane(), "");

    // Open, from a file that may only be read, named without its extension.
    fs::permissions(file, fs::perms::owner_read);
    QueueAnswer("Open", mrOk, dir + "/form");
    CgiPart(W)->ToolButton8->Click();
    EXPECT_EQ(CgiPart(W)->QueryFile, file);
    EXPECT_EQ(Cell(1, 1), "One-Line Text Box");
    EXPECT_EQ(Cell(4, 1), "two\r\nlines");
    EXPECT_EQ(W->MLStringGrid1->RowHeights(1), 60);
    EXPECT_EQ(Cell(1, 2), "Scrolling Text Box");
    EXPECT_EQ(W->MLStringGrid1->RowHeights(2), 60);
    EXPECT_EQ(W->MLStringGrid1->RowHeights(3), 15);
    EXPECT_EQ(Pane(), "name=Ann&S1=text");
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_TRUE(ErrorCodes().empty());
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

    // Save writes the edited rows into the same file; an old layout becomes the current one.
    std::string old(OldQueryFileSize, '\0');
    old.replace(0, 3, "old");
    vt::WriteFile(dir + "/old.mrb", old);
    QueueAnswer("Open", mrOk, dir + "/old.mrb");
    CgiPart(W)->ToolButton8->Click();
    EXPECT_EQ(Pane(), "old=");
    Type(3, 1, "v");
    CgiPart(W)->ToolButton9->Click();
    EXPECT_EQ(fs::file_size(dir + "/old.mrb"), QueryFileSize);
    EXPECT_FALSE(CgiPart(W)->QueryModified);

    // A file of another size is refused with its message; nothing changes.
    vt::WriteFile(dir + "/short.mrb", std::string(QueryFileSize - 1, '\0'));
    Type(3, 1, "w");
    QueueAnswer("Save changes?", mrNo);
    QueueAnswer("Open", mrOk, dir + "/short.mrb");
    CgiPart(W)->ToolButton8->Click();
    EXPECT_EQ(boxes.back().text, "Cannot open query file\r\n" + dir + "/short.mrb.");
    EXPECT_EQ(CgiPart(W)->QueryFile, dir + "/old.mrb");
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    EXPECT_EQ(Cell(3, 1), "w");
}

TEST_F(QueryEditorTest, SaveAsAsksBeforeReplacingAFile) {
    Type(2, 1, "a"), Type(3, 1, "1");
    vt::WriteFile(dir + "/taken.mrb", "precious");
    QueueAnswer("Save As", mrOk, dir + "/taken.MRB.mrb");
    CgiPart(W)->ToolButton26->Click();   // a different name: no question
    EXPECT_EQ(fs::file_size(dir + "/taken.MRB.mrb"), QueryFileSize);
    QueueAnswer("Save As", mrOk, dir + "/taken.mrb");
    QueueAnswer("already exists", mrNo);
    CgiPart(W)->ToolButton26->Click();
    EXPECT_EQ(boxes.back().text, dir + "/taken.mrb already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(vt::ReadFile(dir + "/taken.mrb"), "precious");
    EXPECT_EQ(CgiPart(W)->QueryFile, dir + "/taken.MRB.mrb");
}

// Every failure of the query-file commands shows its own code with the
// system's reason, and leaves the rows, QueryFile and QueryModified alone.
TEST_F(QueryEditorTest, EveryQueryFileFailureShowsItsCode) {
    Type(2, 1, "a"), Type(3, 1, "1");
    const std::string missingFolder = dir + "/none/q";   // cannot be created
    fs::create_directories(dir + "/busy.mrb");   // exists, cannot be written
    const std::string busy = dir + "/busy";
    struct Failure {
        int code;
        std::vector<Answered> answers;   // each box, its answer
        std::function<void()> act;
    };
    std::vector<Failure> failures = {
        {1196, {{"Save As", mrOk, missingFolder}}, [&] { CgiPart(W)->ToolButton26->Click(); }},
        {1197, {{"Save As", mrOk, busy}}, [&] { CgiPart(W)->ToolButton26->Click(); }},
        {1198,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, missingFolder}},
         [&] { CgiPart(W)->ToolButton7->Click(); }},
        {1199, {{"Save changes?", mrYes, ""}, {"Save As", mrOk, busy}}, [&] { CgiPart(W)->ToolButton7->Click(); }},
        {1200,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, missingFolder}},
         [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1201, {{"Save changes?", mrYes, ""}, {"Save As", mrOk, busy}}, [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1202,
         {{"Save changes?", mrNo, ""}, {"Open", mrOk, dir + "/absent"}},
         [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1204, {{"Save As", mrOk, missingFolder}}, [&] { CgiPart(W)->ToolButton9->Click(); }},
        {1205, {{"Save As", mrOk, busy}}, [&] { CgiPart(W)->ToolButton9->Click(); }},
        {1289, {}, [&] { SaveQueryFile(k, missingFolder); }},
        {1290, {}, [&] { SaveQueryFile(k, busy); }},
        {1291, {}, [&] { LoadQueryFile(k, dir + "/absent.mrb"); }},
    };
    for (const auto& f : failures) {
        boxes.clear();
        for (const Answered& a : f.answers) QueueAnswer(a.box, a.result, a.text);
        f.act();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{f.code});
        EXPECT_FALSE(boxes.empty() || boxes.back().text.find("   Error: ") == std::string::npos);
        EXPECT_EQ(Cell(2, 1), "a") << f.code;
        EXPECT_TRUE(CgiPart(W)->QueryModified) << f.code;
        EXPECT_EQ(CgiPart(W)->QueryFile, "") << f.code;
    }
    EXPECT_FALSE(fs::exists(dir + "/none"));

    // The same writes refused by the system (a call of the platform layer
    // fails through its table of calls): a new file that cannot be made shows
    // the create code, a file there that cannot be replaced the open code;
    // the file there keeps its bytes and no new one is left.
    const std::string fresh = dir + "/fresh", there = dir + "/there";
    vt::WriteFile(there + ".mrb", "old");
    // No new file can be made in the folder.
    const Sys::Fault cannotMake = {.error = EDQUOT, .subject = dir, .flags = O_TMPFILE};
    const Sys::Fault cannotReplace = {.error = EIO, .subject = "there.mrb"};
    const std::string unreadable = dir + "/good";   // a whole query file that cannot be read
    ASSERT_TRUE(SaveQueryFile(k, unreadable));
    const Sys::Fault cannotRead = {.error = EIO, .subject = "good.mrb"};
    struct Refused {
        int code;
        Sys::Call call;
        Sys::Fault fault;
        std::vector<Answered> answers;   // each box, its answer
        std::function<void()> act;
    };
    const Refused refused[] = {
        {1196, Sys::Call::open, cannotMake, {{"Save As", mrOk, fresh}}, [&] { CgiPart(W)->ToolButton26->Click(); }},
        {1197,
         Sys::Call::rename,
         cannotReplace,
         {{"Save As", mrOk, there}, {"already exists", mrYes, ""}},
         [&] { CgiPart(W)->ToolButton26->Click(); }},
        {1198,
         Sys::Call::open,
         cannotMake,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, fresh}},
         [&] { CgiPart(W)->ToolButton7->Click(); }},
        {1199,
         Sys::Call::rename,
         cannotReplace,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, there}, {"already exists", mrYes, ""}},
         [&] { CgiPart(W)->ToolButton7->Click(); }},
        {1200,
         Sys::Call::open,
         cannotMake,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, fresh}},
         [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1201,
         Sys::Call::rename,
         cannotReplace,
         {{"Save changes?", mrYes, ""}, {"Save As", mrOk, there}, {"already exists", mrYes, ""}},
         [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1204, Sys::Call::open, cannotMake, {{"Save As", mrOk, fresh}}, [&] { CgiPart(W)->ToolButton9->Click(); }},
        {1205,
         Sys::Call::rename,
         cannotReplace,
         {{"Save As", mrOk, there}, {"already exists", mrYes, ""}},
         [&] { CgiPart(W)->ToolButton9->Click(); }},
        {1289, Sys::Call::open, cannotMake, {}, [&] { SaveQueryFile(k, fresh); }},
        {1290, Sys::Call::rename, cannotReplace, {}, [&] { SaveQueryFile(k, there); }},
        {1202,
         Sys::Call::read,
         cannotRead,
         {{"Save changes?", mrNo, ""}, {"Open", mrOk, unreadable}},
         [&] { CgiPart(W)->ToolButton8->Click(); }},
        {1291, Sys::Call::read, cannotRead, {}, [&] { LoadQueryFile(k, unreadable + ".mrb"); }},
    };
    for (const Refused& f : refused) {
        boxes.clear();
        for (const Answered& a : f.answers) QueueAnswer(a.box, a.result, a.text);
        Sys::Fail(f.call, f.fault);
        f.act();
        EXPECT_EQ(Sys::Failures(f.call), 1) << f.code;
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{f.code});
        EXPECT_EQ(Cell(2, 1), "a") << f.code;
        EXPECT_TRUE(CgiPart(W)->QueryModified) << f.code;
        EXPECT_EQ(CgiPart(W)->QueryFile, "") << f.code;
        EXPECT_EQ(vt::ReadFile(there + ".mrb"), "old") << f.code;
        EXPECT_FALSE(fs::exists(fresh + ".mrb")) << f.code;
    }

    // Open of unmodified rows.
    CgiPart(W)->QueryModified = false;
    boxes.clear();
    QueueAnswer("Open", mrOk, dir + "/absent");
    CgiPart(W)->ToolButton8->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1203});
    EXPECT_NE(boxes.back().text.find("No such file or directory"), std::string::npos);
    boxes.clear();
    QueueAnswer("Open", mrOk, unreadable);
    Sys::Fail(Sys::Call::read, cannotRead);
    CgiPart(W)->ToolButton8->Click();
    EXPECT_EQ(Sys::Failures(Sys::Call::read), 1);
    Sys::ResetFaults();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1203});
    EXPECT_NE(boxes.back().text.find("Input/output error"), std::string::npos);
    EXPECT_EQ(CgiPart(W)->QueryFile, "");

    // Save to a file that went away, and a write that falls short.
    Type(3, 1, "2");
    QueueAnswer("Save As", mrOk, dir + "/kept");
    CgiPart(W)->ToolButton26->Click();
    const std::string kept = dir + "/kept.mrb";
    const std::string good = vt::ReadFile(kept);
    Type(3, 1, "3");
    fs::rename(kept, dir + "/moved.mrb");
    boxes.clear();
    CgiPart(W)->ToolButton9->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1206});
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    fs::rename(dir + "/moved.mrb", kept);

    // The file-size limit lets only part of the record bytes be written.
    struct rlimit was {};
    getrlimit(RLIMIT_FSIZE, &was);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 5000;
    setrlimit(RLIMIT_FSIZE, &small);
    boxes.clear();
    CgiPart(W)->ToolButton9->Click();
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1207});
    EXPECT_NE(boxes.back().text.find("File too large"), std::string::npos);
    EXPECT_EQ(vt::ReadFile(kept), good);   // the old file stays whole
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    for (const auto& e : fs::directory_iterator(dir))   // and no temporary file is left
        EXPECT_EQ(e.path().filename().string().rfind(".kept", 0), std::string::npos);

    // "Save" to the window's file when the system refuses a step (a call of
    // the platform layer fails through its table of calls): the file cannot
    // be opened for writing, or its new bytes cannot be made, written or put
    // in its place. 1207 with the system's reason; the file stays whole.
    const struct {
        Sys::Call call;
        Sys::Fault fault;
    } refusedSave[] = {
        {Sys::Call::open, {.error = EACCES, .subject = "kept.mrb"}},
        {Sys::Call::open, {.error = EDQUOT, .subject = dir, .flags = O_TMPFILE}},
        {Sys::Call::write, {.error = ENOSPC, .subject = Sys::UnnamedIn(dir)}},
        {Sys::Call::rename, {.error = EIO, .subject = "kept.mrb"}},
    };
    for (const auto& f : refusedSave) {
        SCOPED_TRACE(std::strerror(f.fault.error));
        boxes.clear();
        Sys::Fail(f.call, f.fault);
        CgiPart(W)->ToolButton9->Click();
        EXPECT_EQ(Sys::Failures(f.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1207});
        EXPECT_NE(boxes.back().text.find(std::strerror(f.fault.error)), std::string::npos) << boxes.back().text;
        EXPECT_EQ(vt::ReadFile(kept), good);
        EXPECT_TRUE(CgiPart(W)->QueryModified);
        EXPECT_EQ(CgiPart(W)->QueryFile, kept);
    }
    // Once the system allows it, "Save" writes the rows.
    boxes.clear();
    CgiPart(W)->ToolButton9->Click();
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_NE(vt::ReadFile(kept), good);
    EXPECT_EQ(vt::ReadFile(kept).size(), QueryFileSize);
}

TEST_F(QueryEditorTest, SlotSaveAndLoadKeepOrSetTheWindowsFile) {
    Type(2, 1, "k"), Type(3, 1, "v");
    SaveQueryFile(k, dir + "/slot");
    EXPECT_EQ(fs::file_size(dir + "/slot.mrb"), QueryFileSize);
    EXPECT_TRUE(CgiPart(W)->QueryModified);
    EXPECT_EQ(CgiPart(W)->QueryFile, "");
    QueueAnswer("Save changes?", mrNo);
    CgiPart(W)->ToolButton7->Click();
    LoadQueryFile(k, dir + "/slot.mrb");
    EXPECT_EQ(Pane(), "k=v");
    EXPECT_EQ(CgiPart(W)->QueryFile, dir + "/slot.mrb");
    EXPECT_FALSE(CgiPart(W)->QueryModified);
    EXPECT_EQ(TranslateRowKind("Drop-Down Menu", 1), "7");
}

}   // namespace

namespace {

// Enter typed into a cell's editor: a key (a name) and the value of a
// one-line control end the edit there (the key typed next still goes into
// the cell); a comment and a scrolling text box's value take the line break. Text pasted into a key becomes one line, as a
// browser's one-line field takes it. The query string holds the keys whole.
class QueryCellKeysTest : public vt::AppTest {};

TEST_F(QueryCellKeysTest, EnterAndPastedLinesBreakOnlyCommentsAndScrollingValues) {
    StartApp();
    ASSERT_TRUE(NewScriptWindow("keys.cgi", "#!/usr/bin/perl\n"));
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    W->Show();
    W->PageControl1->SetActivePageIndex(0);
    QApplication::setActiveWindow(W->Handle());
    auto* table = qobject_cast<QTableView*>(W->MLStringGrid1->Handle());
    ASSERT_NE(table, nullptr);
    constexpr int kKey = 2, kValue = 3, kComment = 4;
    struct Case {
        int col;   // the cell typed into
        const char* kind;
        bool breaks;
    } cases[] = {
        {kKey, "One-Line Text Box", false},
        {kKey, "Scrolling Text Box", false},
        {kValue, "One-Line Text Box", false},
        {kValue, "Drop-Down Menu", false},
        {kValue, "Scrolling Text Box", true},
        {kComment, "One-Line Text Box", true},
        {kValue, "", false},   // becomes a one-line text box as it is typed
    };
    // The user clicks the cell: its editor, with the keyboard.
    auto open = [&](int col, int row) -> QWidget* {
        const QModelIndex cell = table->model()->index(row, col);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QWidget* editor = nullptr;
        vt::WaitUntil([&] {
            editor = table->indexWidget(cell);
            return editor && editor->hasFocus();
        });
        return editor;
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.kind);
        W->MLStringGrid1->SetCells(1, row, c.kind);
        if (c.col != kKey) W->MLStringGrid1->SetCells(kKey, row, "k" + std::to_string(row));
        if (c.col != kValue) W->MLStringGrid1->SetCells(kValue, row, "v");
        QWidget* editor = open(c.col, row);
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        QTest::keyClicks(editor, "ab");
        QTest::keyClick(editor, Qt::Key_Return);
        vt::PumpEvents(20);
        if (c.breaks) {
            QTest::keyClicks(editor, "c");
            EXPECT_EQ(W->MLStringGrid1->Cells(c.col, row), "ab\r\nc");
            EXPECT_TRUE(editor->hasFocus());
        } else {
            EXPECT_EQ(W->MLStringGrid1->Cells(c.col, row), "ab");
            EXPECT_FALSE(editor->hasFocus()) << "the edit did not end";
            // The key typed next, at the grid, goes on into the cell.
            QTest::keyClicks(table, "c");
            EXPECT_EQ(W->MLStringGrid1->Cells(c.col, row), "abc");
            EXPECT_TRUE(editor->hasFocus());
        }
        ++row;
    }
    // Lines pasted into a key.
    W->MLStringGrid1->SetCells(1, row, "One-Line Text Box");
    W->MLStringGrid1->SetCells(kValue, row, "v");
    QApplication::clipboard()->setText("x\r\ny\nz\r\n");
    QWidget* editor = open(kKey, row);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    vt::PumpEvents(20);
    EXPECT_EQ(W->MLStringGrid1->Cells(kKey, row), "x y z");

    EXPECT_EQ(W->MemoEx1->Text(), "abc=v&abc=v&k3=abc&k4=abc&k5=ab%0D%0Ac&k6=v&k7=abc&x+y+z=v");
}

}   // namespace
