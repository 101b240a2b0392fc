// The side window's frame, the Perlfunc page and the Table of characters,
// driven through their controls as a user drives them.
#include <algorithm>

#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

#include "../support/Fixture.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"

namespace {

class SideWindowTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        boxes.clear();
    }
    int OpenWindow() {
        MF_Start->New1Click(nullptr);
        for (int k = 0; k < kSlotCount; ++k)
            if (ScriptSlots[k].WindowListPosition == 1) return k;
        ADD_FAILURE() << "no window opened";
        return -1;
    }
    std::string ScriptText(int k) { return ScriptWindow(k)->MemoSource1->RawText(); }
};

TEST_F(SideWindowTest, PageButtonsAndViewItemsSelectTheirPages) {
    // After start-up the Directory Window is in front, whatever the form said.
    EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(MF_Sub->Caption(), "Directory Window");
    struct Case {
        TMenuItem* item;
        TToolButton* button;
        int page;
        const char* caption;
    };
    const Case cases[] = {
        {MF_Start->CodeLibrary2, MF_Sub->ToolButton3, 2, "Code Library"},
        {MF_Start->Project1, MF_Sub->ToolButton2, 1, "Projects"},
        {MF_Start->Help2, MF_Sub->ToolButton5, 4, "Perlfunc"},
        {MF_Start->N18, MF_Sub->ToolButton6, 5, "Table of characters"},
        {MF_Start->DirectoryWindow1, MF_Sub->ToolButton1, 0, "Directory Window"},
    };
    for (const Case& c : cases) {
        c.item->Click();
        EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), c.page) << c.caption;
        EXPECT_EQ(MF_Sub->Caption(), c.caption);
        for (TToolButton* b :
             {MF_Sub->ToolButton1, MF_Sub->ToolButton2, MF_Sub->ToolButton3, MF_Sub->ToolButton5, MF_Sub->ToolButton6})
            EXPECT_EQ(b->Down(), b == c.button) << c.caption << " " << b->Name();
    }
    // A closed side window comes back with the page asked for.
    MF_Sub->Hide();
    MF_Start->Help2->Click();
    EXPECT_TRUE(MF_Sub->Visible());
    EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 4);
}

TEST_F(SideWindowTest, FirstStartStoresAnEmptyLastProjectAndLoadsNone) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(RegistryRoot + "\\Additional\\Project", false));
    EXPECT_EQ(reg.ReadString("LastVostranePRJ"), "-");
    EXPECT_EQ(MF_Sub->ProjectFile, "");
    EXPECT_EQ(MF_Sub->StringGrid1->Cells(1, 0), " File");
    EXPECT_EQ(MF_Sub->StringGrid1->Cells(2, 0), " Path");
}

TEST_F(SideWindowTest, StatusTextFollowsTheMouse) {
    MF_Sub->ToolButton35->OnMouseMove(MF_Sub->ToolButton35, 1, 1);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "Copy character to the clipboard");
    MF_Sub->ToolButton20->OnMouseMove(MF_Sub->ToolButton20, 1, 1);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "Edit Code Library...");
    MF_Sub->TreeView1->OnMouseMove(MF_Sub->TreeView1, 1, 1);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "");
}

TEST_F(SideWindowTest, PerlfuncAliasesAndListSearch) {
    const std::pair<const char*, const char*> aliases[] = {{"-X", "X"},
                                                           {"m//", "m"},
                                                           {"tr///", "tr"},
                                                           {"getgrnam", "getpwnam"},
                                                           {"endservent", "getpwnam"},
                                                           {"getpwnam", "getpwnam"},
                                                           {"shmread", "shmwrite"},
                                                           {"shmwrite", "shmwrite"},
                                                           {"sprintf", "sprintf"}};
    for (const auto& a : aliases) EXPECT_EQ(PerlfuncPageName(a.first), a.second) << a.first;
    ASSERT_EQ(PerlfuncNames().size(), 215u);

    const auto index = [](const char* n) {
        const auto& v = PerlfuncNames();
        return static_cast<int>(std::find(v.begin(), v.end(), n) - v.begin());
    };
    struct Typed {
        const char* text;
        const char* top;
        TColor colour;
    };
    const Typed typed[] = {{"g", "getc", clPurple}, {"get", "getc", clPurple}, {"getpw", "getpwent", clPurple},
                           {"zz", "-X", clPurple},  {"abs", "abs", clNavy},    {"ab", "abs", clPurple},
                           {"ABS", "-X", clPurple}};
    MF_Start->Help2->Click();
    for (const Typed& t : typed) {
        MF_Sub->Edit2->SetText(t.text);
        EXPECT_EQ(MF_Sub->ListBox1->TopIndex(), index(t.top)) << t.text;
        EXPECT_EQ(MF_Sub->Edit2->FontColor(), t.colour) << t.text;
    }
    // A click copies the item without moving the list.
    MF_Sub->ListBox1->SetTopIndex(0);
    MF_Sub->ListBox1->SetItemIndex(index("sprintf"));
    const int top = MF_Sub->ListBox1->TopIndex();
    ASSERT_NE(top, index("sprintf"));
    MF_Sub->ListBox1->Click();
    EXPECT_EQ(MF_Sub->Edit2->Text(), "sprintf");
    EXPECT_EQ(MF_Sub->ListBox1->TopIndex(), top);
}

TEST_F(SideWindowTest, CharacterLabelsShowWhole) {
    MF_Start->N18->Click();
    TStringGrid* g = MF_Sub->StringGrid2;
    auto* table = static_cast<QTableView*>(g->Handle());
    auto fits = [&](int row) {
        const QString label = table->model()->index(row, 0).data().toString();
        return table->fontMetrics().horizontalAdvance(label) + 6 <= g->ColWidth(0);
    };
    for (int code : {32, 99, 100, 199, 255}) EXPECT_TRUE(fits(code - 32)) << g->Cells(0, code - 32);
    MF_Sub->ComboBox2->Choose(1);
    for (int row = 0; row < 8; ++row) EXPECT_TRUE(fits(row)) << g->Cells(0, row);
}

// Whether the browser engine's library is mapped into this process.
bool BrowserEngineMapped() { return vt::ReadFile("/proc/self/maps").find("libQt6WebEngineCore") != std::string::npos; }

TEST_F(SideWindowTest, TheBrowserEngineIsLoadedOnlyWhenAPageIsShown) {
    // ctest runs every test in a process of its own; a whole run of this
    // program may have loaded the engine in an earlier test.
    if (Platform::BrowserEngineLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the browser engine";
    // The main bar and the side window are up, and a new script window: no
    // browser engine in the process yet (it costs time and memory that a
    // session without pages never needs).
    EXPECT_FALSE(BrowserEngineMapped());
    const int k = OpenWindow();
    EXPECT_FALSE(MF_Sub->CppWebBrowser1->EngineCreated());
    EXPECT_FALSE(ScriptWindow(k)->CppWebBrowser1->EngineCreated());
    EXPECT_FALSE(ScriptWindow(k)->CppWebBrowser2->EngineCreated());
    EXPECT_FALSE(BrowserEngineMapped());
    // The Perlfunc page shows pages: its browser's engine view is made and
    // the engine loaded with it (in steps, once the click is over), and it
    // loads the page.
    MF_Start->Help2->Click();
    for (int i = 0; i < 3000 && !MF_Sub->CppWebBrowser1->EngineCreated(); ++i) Pump(10);
    ASSERT_TRUE(MF_Sub->CppWebBrowser1->EngineCreated());
    EXPECT_TRUE(BrowserEngineMapped());
    QSignalSpy loads(MF_Sub->CppWebBrowser1->View(), SIGNAL(loadFinished(bool)));
    MF_Sub->ShowPerlfuncPage("sprintf");
    ASSERT_TRUE(loads.wait(vt::kHangLimitMs));
    EXPECT_TRUE(loads.at(0).at(0).toBool());
    EXPECT_NE(MF_Sub->CppWebBrowser1->LocationURL().find("sprintf.htm"), std::string::npos);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SideWindowTest, PerlfuncShowsListedPagesOnly) {
    const std::string folder = ProgramDir() + "/perlfunc/";
    ASSERT_TRUE(FileExists(folder + "sprintf.htm")) << "the build writes the Perlfunc pages";
    MF_Start->Help2->Click();
    const auto shown = [&] {
        vt::WaitUntil([] { return MF_Sub->CppWebBrowser1->LocationURL().find(".htm") != std::string::npos; });
        return MF_Sub->CppWebBrowser1->LocationURL();
    };
    MF_Sub->Edit2->SetText("getgrnam");
    char enter = 13;
    MF_Sub->Edit2KeyPress(MF_Sub->Edit2, enter);
    EXPECT_NE(shown().find("/perlfunc/getpwnam.htm"), std::string::npos);

    // A typed path or an unknown name opens nothing: the page stays.
    vt::WriteFile(Root() + "/x.htm", "<p>not a function</p>");
    // A page asked for is the pane's address at once, before it loads: the
    // address right after each name shows whether it asked for one.
    for (const char* bad : {"../../x", "sprintf ", "nosuchfunction"}) {
        MF_Sub->ShowPerlfuncPage(bad);
        EXPECT_NE(MF_Sub->CppWebBrowser1->LocationURL().find("/perlfunc/getpwnam.htm"), std::string::npos) << bad;
    }
    MF_Sub->ShowPerlfuncPage("sprintf");
    EXPECT_NE(MF_Sub->CppWebBrowser1->LocationURL().find("/perlfunc/sprintf.htm"), std::string::npos);
}

TEST_F(SideWindowTest, CharacterTableRowsAndEscapes) {
    TStringGrid* g = MF_Sub->StringGrid2;
    ASSERT_EQ(g->RowCount(), 224);
    EXPECT_EQ(g->Cells(0, 0), "32 (20)");
    EXPECT_EQ(g->Cells(1, 0), " ");
    EXPECT_EQ(g->Cells(0, 95), "127 (7F)");
    EXPECT_EQ(g->Cells(0, 223), "255 (FF)");
    EXPECT_EQ(g->Cells(1, 223), "\xC3\xBF");   // y with diaeresis, as UTF-8
    EXPECT_EQ(g->Cells(1, 128 - 32), "\xE2\x82\xAC");   // the euro sign of the ANSI code page

    MF_Sub->ComboBox2->Choose(1);
    ASSERT_EQ(g->RowCount(), 8);
    EXPECT_EQ(g->Cells(0, 3), "10 (0A)");
    EXPECT_EQ(g->Cells(1, 3), "\\n");
    MF_Sub->ComboBox2->Choose(0);
    EXPECT_EQ(g->RowCount(), 224);
}

TEST_F(SideWindowTest, CharacterTableInsertsAtTheCaretOfTheScriptPage) {
    // No window: the double click does nothing, the button says 1210.
    MF_Sub->StringGrid2->SetRow(33);   // "A"
    MF_Sub->StringGrid2DblClick(nullptr);
    EXPECT_TRUE(boxes.empty());
    MF_Sub->ToolButton34->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1210});

    const int k = OpenWindow();
    ScriptWindow(k)->MemoSource1->SetText("ab");
    ScriptWindow(k)->DCMemo1->SetCaret(0, 1);
    MF_Sub->ComboBox2->Choose(1);
    MF_Sub->StringGrid2->SetRow(3);
    MF_Sub->ToolButton34->Click();
    EXPECT_EQ(ScriptText(k), "a\\nb");   // the two characters, not a line break

    // Another page of the window: nothing is inserted and nothing is said.
    boxes.clear();
    ScriptWindow(k)->PageControl1->SetActivePageIndex(0);
    MF_Sub->StringGrid2DblClick(nullptr);
    EXPECT_EQ(ScriptText(k), "a\\nb");
    EXPECT_TRUE(boxes.empty());

    MF_Sub->ToolButton35->Click();
    EXPECT_EQ(Clipboard()->AsText(), "\\n");
}

}   // namespace
