// The Projects page against real project files: the bytes of the file after
// each operation, loading odd files, the add questions and the last project
// kept across a restart.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include "../support/Fixture.h"
#include "../support/Screen.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"

namespace {

std::string Record(const std::string& path) {
    std::string r(1025, '\0');
    r.replace(0, path.size(), path);
    return r;
}

std::string Records(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& p : paths) out += Record(p);
    return out;
}

class ProjectsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        boxes.clear();
        dir_ = Root() + "/work/";
        vt::Run("mkdir -p '" + dir_ + "'");
    }
    std::string Script(const std::string& name) {
        vt::WriteFile(dir_ + name, "print 1;\n");
        return dir_ + name;
    }
    // "New project" answered with a name.
    void NewProject(const std::string& name) {
        QueueAnswer("Save As", mrOk, name);
        MF_Sub->ToolButton10Click(nullptr);
    }
    void Add(const std::string& path) {
        QueueAnswer("Open", mrOk, path);
        MF_Sub->ToolButton15Click(nullptr);
    }
    // The grid's rows as the paths they stand for.
    std::vector<std::string> GridPaths() {
        std::vector<std::string> out;
        TStringGrid* g = MF_Sub->StringGrid1;
        for (int r = 1; r < g->RowCount(); ++r)
            if (!g->Cells(0, r).empty()) out.push_back(g->Cells(2, r) + g->Cells(1, r));
        return out;
    }
    std::string dir_;
};

TEST_F(ProjectsTest, FileBytesAfterEachOperation) {
    const std::string a = Script("a.pl"), b = Script("b.cgi"), c = Script("c.pm"), d = Script("d.pl");
    NewProject(dir_ + "demo");
    const std::string prj = dir_ + "demo.ppr";
    ASSERT_EQ(MF_Sub->ProjectFile, prj);
    EXPECT_EQ(vt::ReadFile(prj), "");
    EXPECT_EQ(MF_Sub->StringGrid1->Hint(), "Project: demo");

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    TStringGrid* g = MF_Sub->StringGrid1;
    const Step steps[] = {
        {"add a", [&] { Add(a); }, {a}},
        {"add b", [&] { Add(b); }, {a, b}},
        {"add c", [&] { Add(c); }, {a, b, c}},
        {"add d", [&] { Add(d); }, {a, b, c, d}},
        {"drag 4 to 1", [&] { g->MoveRow(4, 1); }, {d, a, b, c}},
        {"drag 1 to 4", [&] { g->MoveRow(1, 4); }, {a, b, c, d}},
        {"drag 2 to 3", [&] { g->MoveRow(2, 3); }, {a, c, b, d}},
        {"remove 2", [&] { MF_Sub->RemoveProjectEntry(2); }, {a, b, d}},
        {"remove 3", [&] { MF_Sub->RemoveProjectEntry(3); }, {a, b}},
        {"remove 1", [&] { MF_Sub->RemoveProjectEntry(1); }, {b}},
        {"remove only", [&] { MF_Sub->RemoveProjectEntry(1); }, {}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(vt::ReadFile(prj), Records(s.expected)) << s.what;
        EXPECT_EQ(GridPaths(), s.expected) << s.what;
        for (size_t r = 1; r <= s.expected.size(); ++r) EXPECT_EQ(g->Cells(0, static_cast<int>(r)), " " + IntToStr(r));
        EXPECT_EQ(MF_Sub->ToolButton16->Enabled(), !s.expected.empty()) << s.what;
        // Nothing but the project and the scripts stays in the folder.
        EXPECT_EQ(vt::Run("test $(ls -A '" + dir_ + "' | wc -l) -eq 5"), 0) << s.what;
    }
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(g->RowCount(), 2);
}

TEST_F(ProjectsTest, LoadingOddFiles) {
    const std::string a = dir_ + "x/a.pl", b = "/b.cgi";
    std::string noZero(1025, 'z');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"tail after two records", Records({a, b}) + std::string(100, 'q'), {a, b}},
        {"bytes after the zero", Record(a).replace(a.size() + 1, 5, "junk!"), {a}},
        {"no zero byte", noZero, {std::string(1024, 'z')}},
    };
    for (const Case& c : cases) {
        vt::WriteFile(dir_ + "p.ppr", c.bytes);
        MF_Sub->LoadProject(dir_ + "p.ppr");
        EXPECT_EQ(GridPaths(), c.rows) << c.what;
        EXPECT_EQ(MF_Sub->ToolButton15->Enabled(), true) << c.what;
        EXPECT_EQ(MF_Sub->ToolButton16->Enabled(), !c.rows.empty()) << c.what;
        EXPECT_EQ(MF_Sub->ToolButton40->Enabled(), !c.rows.empty()) << c.what;
        EXPECT_EQ(MF_Sub->StringGrid1->Cells(0, 1), c.rows.empty() ? "" : " 1") << c.what;
    }
    // A read-only project loads.
    vt::WriteFile(dir_ + "ro.ppr", Record(a));
    chmod((dir_ + "ro.ppr").c_str(), 0444);
    MF_Sub->LoadProject(dir_ + "ro.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "ro.ppr");
    EXPECT_EQ(GridPaths(), std::vector<std::string>{a});
    // A missing file keeps the open project; one that cannot be read closes it.
    MF_Sub->LoadProject(dir_ + "gone.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "ro.ppr");
    // A FIFO is no project: refused with the reason.
    ASSERT_EQ(mkfifo((dir_ + "pipe.ppr").c_str(), 0600), 0);
    MF_Sub->LoadProject(dir_ + "pipe.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, "");
    EXPECT_EQ(BoxTexts().back(),
              "Cannot open project\r\n" + dir_ + "pipe.ppr\r\nIt is a FIFO (named pipe), not a regular file.");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1257}));
}

TEST_F(ProjectsTest, AddQuestionsLimitsAndFailures) {
    const std::string a = Script("a.pl");
    Add(a);   // no project open
    NewProject(dir_ + "p.PPR");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "p.PPR");
    Add(dir_ + "missing.pl");
    Add(a);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1268, 1267}));
    boxes.clear();
    QueueAnswer("Open", mrOk, a);
    QueueAnswer("The file is under No. 1.", mrNo);
    MF_Sub->ToolButton15Click(nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The file is under No. 1. To add?");
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), Record(a));
    QueueAnswer("Open", mrOk, a);
    QueueAnswer("The file is under No. 1.", mrYes);
    MF_Sub->ToolButton15Click(nullptr);
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), Records({a, a}));

    // The limit counts bytes of the whole path: 1024 are accepted, 1025 refused.
    std::string deep = dir_;
    while (deep.size() < 1024 - 250) deep += std::string(200, 'd') + "/";
    vt::Run("mkdir -p '" + deep + "'");
    const std::string at1024 = deep + std::string(1024 - deep.size(), 'f');
    const std::string at1025 = deep + std::string(1025 - deep.size(), 'g');
    vt::WriteFile(at1024, "1;\n");
    vt::WriteFile(at1025, "1;\n");
    boxes.clear();
    Add(at1025);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Length should be no more than 1024 symbols.");
    Add(at1024);
    const std::string bytes = vt::ReadFile(MF_Sub->ProjectFile);
    ASSERT_EQ(bytes.size(), 3 * 1025u);
    EXPECT_EQ(bytes.substr(2050, 1024), at1024);
    EXPECT_EQ(bytes[3074], '\0');

    // A failed write (the new file cannot take the old one's place) leaves
    // file and grid as they were.
    Sys::Fail(Sys::Call::rename, {.error = ENOSPC, .subject = ExtractFileName(MF_Sub->ProjectFile), .times = 1});
    boxes.clear();
    QueueAnswer("Open", mrOk, a);
    QueueAnswer("The file is under No. 1.", mrYes);
    MF_Sub->ToolButton15Click(nullptr);
    EXPECT_EQ(BoxTexts()[0], "The file is under No. 1. To add?");
    EXPECT_EQ(Sys::Failures(Sys::Call::rename), 1);
    Sys::ResetFaults();
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), bytes);
    EXPECT_EQ(GridPaths().size(), 3u);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1266});
}

TEST_F(ProjectsTest, NewProjectNamesAndExistingFiles) {
    NewProject(dir_ + "test");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "test.ppr");
    EXPECT_EQ(boxes[0].initialDir, Root() + "/.local/share/vostrane/Projects");
    NewProject(dir_ + "a.ppr.old");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "a.ppr.old");
    vt::WriteFile(dir_ + "keep.ppr", Record("/x.pl"));
    NewProject(dir_ + "keep.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "a.ppr.old");
    EXPECT_EQ(vt::ReadFile(dir_ + "keep.ppr"), Record("/x.pl"));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1264});
}

TEST_F(ProjectsTest, FailedReorderAndRemoveKeepTheFile) {
    const std::string a = Script("a.pl"), b = Script("b.pl"), c = Script("c.pl");
    NewProject(dir_ + "p");
    for (const auto& s : {a, b, c}) Add(s);
    const std::string prj = MF_Sub->ProjectFile, before = vt::ReadFile(prj);
    // The changed file cannot take the old one's place.
    const Sys::Fault replaceFails = {.error = EIO, .subject = ".ppr", .times = 1};
    Sys::Fail(Sys::Call::rename, replaceFails);
    MF_Sub->StringGrid1->MoveRow(3, 1);
    EXPECT_EQ(Sys::Failures(Sys::Call::rename), 1);
    EXPECT_EQ(vt::ReadFile(prj), before);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b, c}));   // the grid shows the file again
    Sys::Fail(Sys::Call::rename, replaceFails);
    MF_Sub->RemoveProjectEntry(2);
    EXPECT_EQ(Sys::Failures(Sys::Call::rename), 1);
    EXPECT_EQ(vt::ReadFile(prj), before);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b, c}));
    Sys::Fail(Sys::Call::rename, replaceFails);
    MF_Sub->StringGrid1->MoveRow(1, 3);   // down
    EXPECT_EQ(Sys::Failures(Sys::Call::rename), 1);
    Sys::ResetFaults();
    EXPECT_EQ(vt::ReadFile(prj), before);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b, c}));
    MF_Sub->RemoveProjectEntry(0);
    // The project file is gone: a row dragged down or up says so, the rows
    // are numbered in their new order, and no file is made.
    vt::Run("rm '" + prj + "'");
    MF_Sub->StringGrid1->MoveRow(1, 2);
    MF_Sub->StringGrid1->MoveRow(3, 1);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{c, b, a}));
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(MF_Sub->StringGrid1->Cells(0, r), " " + IntToStr(r));
    EXPECT_FALSE(PathEntryExists(prj));
    MF_Sub->RemoveProjectEntry(1);
    EXPECT_FALSE(MF_Sub->ToolButton15->Enabled());
    EXPECT_EQ(MF_Sub->ProjectFile, prj);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1259, 1252, 1261, 1254, 1262, 1260, 1255}));
}

// The project file cannot be read or replaced when an entry is removed (a
// system call of the platform layer fails through its table): the code says
// which, with one entry shown or several, and the file stays as it was.
TEST_F(ProjectsTest, RemovingWhenTheSystemFailsKeepsTheFile) {
    struct Case {
        const char* name;
        int entries;
        Sys::Call call;
        Sys::Fault fault;
        int code;
    };
    const Case cases[] = {
        {"read fails, several entries", 2, Sys::Call::read, {.error = EIO, .subject = ".ppr"}, 1251},
        {"read fails, one entry", 1, Sys::Call::read, {.error = EIO, .subject = ".ppr"}, 1250},
        {"the new file cannot take the old one's place, one entry",
         1,
         Sys::Call::rename,
         {.error = EIO, .subject = ".ppr"},
         1249},
    };
    const std::string a = Script("a.pl"), b = Script("b.pl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject(dir_ + "p" + std::to_string(&c - cases));
        Add(a);
        if (c.entries == 2) Add(b);
        const std::string prj = MF_Sub->ProjectFile, before = vt::ReadFile(prj);
        const std::vector<std::string> shown = GridPaths();
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        MF_Sub->RemoveProjectEntry(1);
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(vt::ReadFile(prj), before);
        EXPECT_EQ(GridPaths(), shown);
    }
}

// A project file the user may not write (read-only; for the superuser, who
// writes any file, the system's answer to the access question is made a
// refusal through the layer's table): removing, dragging and adding say so in
// words, the file stays as it was and the grid shows what it holds.
TEST_F(ProjectsTest, AProjectTheUserMayNotWriteIsRefusedInWords) {
    const std::string a = Script("a.pl"), b = Script("b.pl"), c = Script("c.pl");
    NewProject(dir_ + "locked");
    Add(a);
    Add(b);
    const std::string prj = MF_Sub->ProjectFile, before = vt::ReadFile(prj);
    ASSERT_EQ(before, Records({a, b}));
    ASSERT_EQ(chmod(prj.c_str(), 0444), 0);
    if (geteuid() == 0) Sys::Fail(Sys::Call::faccessat, {.error = EACCES, .subject = ".ppr"});
    const std::string words = "Cannot change project\r\n" + prj + "\r\nYou may not write to this file.";
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"remove", [&] { MF_Sub->ToolButton16Click(nullptr); }},
        {"drag down", [&] { MF_Sub->StringGrid1->MoveRow(1, 2); }},
        {"drag up", [&] { MF_Sub->StringGrid1->MoveRow(2, 1); }},
        {"add", [&] { Add(c); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        boxes.clear();
        MF_Sub->StringGrid1->SetRow(1);
        step.act();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{words});
        EXPECT_TRUE(ErrorCodes().empty());
        EXPECT_EQ(vt::ReadFile(prj), before);
        EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b}));
    }
    Sys::ResetFaults();
    chmod(prj.c_str(), 0644);
}

// A project file that cannot be read (a system call of the platform layer
// fails through its table) by each way a project is opened: each shows its own
// code, no project stays open, the file is as it was and opens once the
// system reads it again.
TEST_F(ProjectsTest, AProjectThatCannotBeReadShowsTheCodeOfHowItWasOpened) {
    // A second start hands the path over one character a message.
    const auto handOver = [this](const std::string& path) { HandOver(path); };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> open;
        int code;
    };
    const Case cases[] = {
        {"Open project",
         [this](const std::string& path) {
             QueueAnswer("Open", mrOk, path);
             MF_Sub->ToolButton11Click(nullptr);
         },
         1256},
        {"handed over by a second start", handOver, 1272},
        {"named on the command line",
         [this](const std::string& path) {
             StopApp();
             StartApp({path});
         },
         1270},
    };
    const std::string a = Script("a.pl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prj = dir_ + "read" + std::to_string(&c - cases) + ".ppr";
        vt::WriteFile(prj, Record(a));
        boxes.clear();
        Sys::Fail(Sys::Call::read, {.error = EIO, .subject = ExtractFileName(prj)});
        c.open(prj);
        EXPECT_GE(Sys::Failures(Sys::Call::read), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(MF_Sub->ProjectFile, "");
        EXPECT_EQ(vt::ReadFile(prj), Record(a));
        MF_Sub->LoadProject(prj);
        EXPECT_EQ(GridPaths(), std::vector<std::string>{a});
    }
}

// "New project" where the system refuses to make the file: 1265, the open
// project stays open and nothing is left at the name.
TEST_F(ProjectsTest, ANewProjectThatCannotBeMadeKeepsTheOpenOne) {
    const std::string a = Script("a.pl");
    NewProject(dir_ + "open");
    Add(a);
    boxes.clear();
    Sys::Fail(Sys::Call::open, {.error = EDQUOT, .subject = "fresh.ppr"});
    NewProject(dir_ + "fresh");
    EXPECT_EQ(Sys::Failures(Sys::Call::open), 1);
    Sys::ResetFaults();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1265});
    EXPECT_FALSE(PathEntryExists(dir_ + "fresh.ppr"));
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "open.ppr");
    EXPECT_EQ(GridPaths(), std::vector<std::string>{a});
    EXPECT_EQ(vt::ReadFile(dir_ + "open.ppr"), Record(a));
    // The same name is made once the system allows it.
    NewProject(dir_ + "fresh");
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "fresh.ppr");
    EXPECT_EQ(vt::ReadFile(dir_ + "fresh.ppr"), "");
}

TEST_F(ProjectsTest, OpeningEntriesByKind) {
    const std::string page = dir_ + "page.HTM", mixed = Script("page.Htm"), gone = Script("gone.pl");
    vt::WriteFile(page, "<form><input name=a></form>");
    NewProject(dir_ + "p");
    for (const auto& s : {page, mixed, gone}) Add(s);
    TStringGrid* g = MF_Sub->StringGrid1;

    g->SetRow(1);
    MF_Sub->StringGrid1DblClick(nullptr);   // a form page in a new window
    int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    EXPECT_EQ(CgiPart(ScriptWindow(k))->FormPageFile, page);
    EXPECT_EQ(ScriptWindow(k)->Caption(), "Untitled1");

    g->SetRow(2);
    MF_Sub->StringGrid1DblClick(nullptr);   // mixed case: a script
    k = CurrentSlot();
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), mixed);

    // "Open in the current window" with the kind chosen on the drop-down button.
    MF_Sub->ToolButton28->SetDown(true);
    MF_Sub->Openasscript1Click(nullptr);
    g->SetRow(1);
    MF_Sub->ToolButton40Click(nullptr);
    EXPECT_EQ(CurrentSlot(), k);
    EXPECT_EQ(ScriptWindow(k)->MemoSource1->RawText(), "<form><input name=a></form>");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), page);

    MF_Sub->OpenasWebform1Click(nullptr);
    EXPECT_EQ(MF_Sub->ToolButton40->Hint(), "Open as HTML form");
    EXPECT_TRUE(MF_Sub->OpenasWebform1->Checked());
    EXPECT_FALSE(MF_Sub->Openasscript1->Checked());

    vt::Run("rm '" + gone + "'");
    boxes.clear();
    g->SetRow(3);
    QueueAnswer("Remove file from project?", mrYes);
    MF_Sub->StringGrid1DblClick(nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + gone + ". Remove file from project?");
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), Records({page, mixed}));
}

TEST_F(ProjectsTest, EveryOperationKeepsWhatAnotherCopyWroteMeanwhile) {
    const std::string a = Script("a.pl"), b = Script("b.pl"), c = Script("c.pl"), d = Script("d.pl");
    const std::string prj = dir_ + "shared.ppr";
    struct Case {
        const char* what;
        std::vector<std::string> shown;   // what the grid was filled from
        std::vector<std::string> onDisk;   // what another copy of the program wrote since
        std::function<void()> act;
        std::vector<std::string> expected;   // the file and the grid afterwards
        std::vector<int> codes;
    };
    TStringGrid* g = MF_Sub->StringGrid1;
    const Case cases[] = {
        {"remove the only entry shown, another copy added one",
         {a},
         {a, b},
         [&] { MF_Sub->RemoveProjectEntry(1); },
         {b},
         {}},
        {"remove the only entry shown, another copy removed it already",
         {a},
         {b},
         [&] { MF_Sub->RemoveProjectEntry(1); },
         {b},
         {}},
        {"remove the first of two, another copy added one",
         {a, b},
         {a, b, c},
         [&] { MF_Sub->RemoveProjectEntry(1); },
         {b, c},
         {}},
        {"remove the second of two, another copy removed the first",
         {a, b},
         {b, c},
         [&] { MF_Sub->RemoveProjectEntry(2); },
         {c},
         {}},
        {"add, another copy added one", {a}, {a, b}, [&] { Add(c); }, {a, b, c}, {}},
        {"drag, another copy added one", {a, b}, {a, b, c}, [&] { g->MoveRow(2, 1); }, {a, b, c}, {1259}},
        {"drag down, another copy reordered", {a, b, c}, {c, a, b}, [&] { g->MoveRow(1, 3); }, {c, a, b}, {1261}},
        {"drag, file as shown", {a, b, c, d}, {a, b, c, d}, [&] { g->MoveRow(4, 2); }, {a, d, b, c}, {}},
    };
    for (const Case& c : cases) {
        boxes.clear();
        vt::WriteFile(prj, Records(c.shown));
        MF_Sub->LoadProject(prj);
        ASSERT_EQ(GridPaths(), c.shown) << c.what;
        vt::WriteFile(prj, Records(c.onDisk));
        c.act();
        EXPECT_EQ(vt::ReadFile(prj), Records(c.expected)) << c.what;
        EXPECT_EQ(GridPaths(), c.expected) << c.what;
        EXPECT_EQ(MF_Sub->ToolButton16->Enabled(), !c.expected.empty()) << c.what;
        EXPECT_EQ(ErrorCodes(), c.codes) << c.what;
    }
}

TEST_F(ProjectsTest, AFileTooLargeForAProjectIsRefusedUnread) {
    const std::string a = Script("a.pl");
    vt::WriteFile(dir_ + "ok.ppr", Record(a));
    MF_Sub->LoadProject(dir_ + "ok.ppr");
    // 100,000 entries are the most a project holds; one byte more than the
    // last whole record of that is refused (a sparse file: nothing to read).
    struct Case {
        const char* what;
        long long size;
        bool loads;
    };
    const Case cases[] = {
        {"100,000 entries and a tail", 100000LL * 1025 + 1024, true},
        {"one byte more", 100000LL * 1025 + 1025, false},
        {"a file of 1 GB", 1LL << 30, false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        const std::string big = dir_ + "big.ppr";
        ASSERT_EQ(vt::Run("rm -f '" + big + "' && truncate -s " + std::to_string(c.size) + " '" + big + "'"), 0);
        MF_Sub->LoadProject(big);
        if (c.loads) {
            EXPECT_EQ(MF_Sub->ProjectFile, big) << c.what;
            EXPECT_EQ(MF_Sub->StringGrid1->RowCount(), 100001) << c.what;
            EXPECT_TRUE(boxes.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(MF_Sub->ProjectFile, "") << c.what;
        ASSERT_EQ(BoxTexts().size(), 1u) << c.what;
        EXPECT_EQ(BoxTexts()[0],
                  "Cannot open project\r\n" + big + "\r\nIt is larger than a project can be (at most 100000 files).")
            << c.what;
        EXPECT_TRUE(ErrorCodes().empty()) << c.what;
    }
}

TEST_F(ProjectsTest, RowNumbersShowWholeAndThePathColumnFillsTheGrid) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 120; ++i)
        paths.push_back(dir_ + "very/long/folder/name/for/the/tooltip/s" + std::to_string(i) + ".pl");
    vt::WriteFile(dir_ + "many.ppr", Records(paths));
    MF_Start->Project1->Click();
    MF_Sub->LoadProject(dir_ + "many.ppr");
    TStringGrid* g = MF_Sub->StringGrid1;
    auto* table = static_cast<QTableView*>(g->Handle());
    for (int row : {9, 10, 99, 100, 120}) {
        const QString label = table->model()->index(row, 0).data().toString();
        EXPECT_LE(table->fontMetrics().horizontalAdvance(label) + 6, g->ColWidth(0)) << label.toStdString();
    }
    // A path its column cuts off shows whole where the pointer rests on it;
    // elsewhere the grid's hint names the project.
    const QRect cell = table->visualRect(table->model()->index(1, 2));
    QHelpEvent onPath(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &onPath);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), ExtractFilePath(paths[0]));
    EXPECT_EQ(g->Hint(), "Project: many");
    // The " Path" column follows the grid as the side window grows and shrinks.
    for (int width : {420, 600, 300}) {
        MF_Sub->SetBounds(MF_Sub->Left(), MF_Sub->Top(), width, MF_Sub->Height());
        ASSERT_TRUE(vt::WaitUntil([&] { return g->Width() > width - 40 && g->Width() < width; })) << width;
        EXPECT_GE(g->ColWidth(0) + g->ColWidth(1) + g->ColWidth(2), g->Width() - 12) << width;
    }
}

TEST_F(ProjectsTest, LastProjectReopensAfterARestart) {
    const std::string a = Script("a.pl");
    NewProject(dir_ + "keep");
    Add(a);
    StopApp();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\Additional\\Project", false));
    EXPECT_EQ(reg.ReadString("LastVostranePRJ"), dir_ + "keep.ppr");
    reg.CloseKey();
    StartApp();
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "keep.ppr");
    // Its rows come once the start-up is over.
    EXPECT_TRUE(vt::WaitUntil([&] { return GridPaths() == std::vector<std::string>{a}; }));
    EXPECT_EQ(GridPaths(), std::vector<std::string>{a});
    // A remembered project that was deleted is not loaded and the value stays.
    StopApp();
    vt::Run("rm '" + dir_ + "keep.ppr'");
    StartApp();
    EXPECT_EQ(MF_Sub->ProjectFile, "");
    StopApp();
    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\Additional\\Project", false));
    EXPECT_EQ(reg.ReadString("LastVostranePRJ"), dir_ + "keep.ppr");
    StartApp();
}

}   // namespace
