// The Projects page against real project files: the bytes of the file after
// each operation, loading odd files, the add questions and the last project
// kept across a restart.
#include <sys/stat.h>
#include <unistd.h>

#include "../support/Fixture.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "shell/SlotState.h"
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
        QueueAnswer(mrOk, name);
        MF_Sub->ToolButton10Click(nullptr);
    }
    void Add(const std::string& path) {
        QueueAnswer(mrOk, path);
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
    ASSERT_EQ(mkfifo((dir_ + "pipe.ppr").c_str(), 0600), 0);
    MF_Sub->LoadProject(dir_ + "pipe.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, "");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1257, 1256}));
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
    QueueAnswer(mrOk, a);
    QueueAnswer(mrNo);
    MF_Sub->ToolButton15Click(nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The file is under No. 1. To add?");
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), Record(a));
    QueueAnswer(mrOk, a);
    QueueAnswer(mrYes);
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

    // A failed write leaves file and grid as they were.
    Platform::FailNextFileReplace();
    Add(a);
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
    Platform::FailNextFileReplace();
    MF_Sub->StringGrid1->MoveRow(3, 1);
    EXPECT_EQ(vt::ReadFile(prj), before);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b, c}));   // the grid shows the file again
    Platform::FailNextFileReplace();
    MF_Sub->RemoveProjectEntry(2);
    EXPECT_EQ(vt::ReadFile(prj), before);
    EXPECT_EQ(GridPaths(), (std::vector<std::string>{a, b, c}));
    MF_Sub->RemoveProjectEntry(0);
    vt::Run("rm '" + prj + "'");
    MF_Sub->StringGrid1->MoveRow(1, 2);
    MF_Sub->RemoveProjectEntry(1);
    EXPECT_FALSE(MF_Sub->ToolButton15->Enabled());
    EXPECT_EQ(MF_Sub->ProjectFile, prj);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1259, 1252, 1254, 1262, 1255}));
}

TEST_F(ProjectsTest, OpeningEntriesByKind) {
    const std::string page = dir_ + "page.HTM", mixed = Script("page.Htm"), gone = Script("gone.pl");
    vt::WriteFile(page, "<form><input name=a></form>");
    NewProject(dir_ + "p");
    for (const auto& s : {page, mixed, gone}) Add(s);
    TStringGrid* g = MF_Sub->StringGrid1;

    g->SetRow(1);
    MF_Sub->StringGrid1DblClick(nullptr);   // a form page in a new window
    int k = MF_Start->CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    EXPECT_EQ(ScriptWindow(k)->FormPageFile, page);
    EXPECT_EQ(ScriptWindow(k)->Caption(), "Untitled1");

    g->SetRow(2);
    MF_Sub->StringGrid1DblClick(nullptr);   // mixed case: a script
    k = MF_Start->CurrentSlot();
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), mixed);

    // "Open in the current window" with the kind chosen on the drop-down button.
    MF_Sub->ToolButton28->SetDown(true);
    MF_Sub->Openasscript1Click(nullptr);
    g->SetRow(1);
    MF_Sub->ToolButton40Click(nullptr);
    EXPECT_EQ(MF_Start->CurrentSlot(), k);
    EXPECT_EQ(ScriptWindow(k)->MemoSource1->RawText(), "<form><input name=a></form>");
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), page);

    MF_Sub->OpenasWebform1Click(nullptr);
    EXPECT_EQ(MF_Sub->ToolButton40->Hint(), "Open as HTML form");
    EXPECT_TRUE(MF_Sub->OpenasWebform1->Checked());
    EXPECT_FALSE(MF_Sub->Openasscript1->Checked());

    vt::Run("rm '" + gone + "'");
    boxes.clear();
    g->SetRow(3);
    QueueAnswer(mrYes);
    MF_Sub->StringGrid1DblClick(nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Cannot open file\r\n" + gone + ". Remove file from project?");
    EXPECT_EQ(vt::ReadFile(MF_Sub->ProjectFile), Records({page, mixed}));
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

}  // namespace
