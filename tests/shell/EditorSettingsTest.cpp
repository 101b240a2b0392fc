// Editor settings applied to the script windows, the View toggles, and the
// Properties dialog driven as a user drives it: the real editor engine holds
// the windows, the real store keeps the settings, the "/Syntax" files are a
// private copy of the shipped ones.
#include <fcntl.h>
#include <algorithm>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>

#include "../support/Fixture.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Shell.h"
#include "scriptwin/MF_Cod.h"
#include "shell/EditorSettings.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "mainbar/SettingsStore.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "syntax/StyleFiles.h"

namespace {

using Sci = QsciScintillaBase;

class EditorSettingsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        // A private "/Syntax" folder (the fixture's is the build's own, shared).
        syntax_ = ProgramDir() + "/Syntax/";
        // Where the Properties dialog writes the user's own files.
        user_ = Root() + "/.local/share/vostrane/Syntax/";
        vt::Run("rm -f '" + ProgramDir() + "/Syntax' && mkdir '" + ProgramDir() + "/Syntax' && cp '" + vt::BinDir() +
                "/Syntax/'* '" + syntax_ + "'");
        StartApp();
        boxes.clear();
    }

    // Opens a new window and applies the settings as opening a window does.
    int OpenWindow() {
        MF_Start->New1Click(nullptr);
        int k = -1;
        for (int i = 0; i < kSlotCount; ++i)
            if (ScriptSlots[i].InUse && ScriptWindow(i)) k = i;
        EXPECT_GE(k, 0);   // opening applied the editor settings
        return k;
    }
    void ApplyAll(int k) { ApplyEditorSettings(k); }
    QsciScintilla* View(int k) { return ScriptWindow(k)->DCMemo1->View(); }
    long Sci(int k, unsigned msg, unsigned long w = 0) { return View(k)->SendScintilla(msg, w, 0L); }

    // Answers the next modal form as the Properties dialog: shows it, lets the
    // test work on it, then presses OK (or Cancel).
    void DriveOptions(std::function<void(TMF_Options*)> use, bool ok = true) {
        QueueAnswer("Properties", [use, ok](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_Options*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (d) {
                d->Show();
                use(d);
                if (ok && !d->Accepted) d->Button1->Click();
                if (!ok) d->Button2->Click();
            }
            a.result = ok ? mrOk : mrCancel;
            return a;
        });
    }
    // Answers the next modal form as the code template dialog.
    void DriveTemplate(std::function<void(TMF_AddEditCT*)> use) {
        QueueAnswer("Add Code Template", [use](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_AddEditCT*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (d) use(d);
            a.result = d && d->Accepted ? mrOk : mrCancel;
            return a;
        });
    }
    static void Tick(TCheckBox* box) {   // a user's click on a check box
        box->SetChecked(!box->Checked());
        box->Click();
    }
    std::string Stored(const std::string& key, const std::string& name) {
        TSettingsStore store;
        if (!store.OpenKey(key)) return "<no key>";
        std::string v = store.Read(name);
        store.CloseKey();
        return v;
    }
    std::string syntax_;
    std::string user_;
};

TEST_F(EditorSettingsTest, MetricsAndOptionsTakeEffectInTheEditor) {
    const int k = OpenWindow();
    auto& op = MF_Start->EditorOptions;
    MF_Start->BlockIndent = 3;
    MF_Start->TabStop = 4;
    MF_Start->GutterWidth = 50;
    MF_Start->MarginPosition = 100;
    MF_Start->LeftIndent = 6;
    op[3] = true;
    op[5] = true;
    op[7] = true;
    op[17] = true;
    op[18] = true;
    op[10] = false;
    op[4] = true;
    MF_Start->ApplyEditorMetrics(k);
    MF_Start->ApplyEditorOptions(k);
    EXPECT_EQ(Sci(k, Sci::SCI_GETINDENT), 3);
    EXPECT_EQ(Sci(k, Sci::SCI_GETTABWIDTH), 4);
    EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINWIDTHN, 1), 50);
    EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINLEFT), 6);
    EXPECT_EQ(Sci(k, Sci::SCI_GETEDGECOLUMN), 100);
    EXPECT_EQ(Sci(k, Sci::SCI_GETEDGEMODE), Sci::EDGE_LINE);
    EXPECT_EQ(Sci(k, Sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(Sci(k, Sci::SCI_GETBACKSPACEUNINDENTS), 1);
    EXPECT_GT(Sci(k, Sci::SCI_GETMARGINWIDTHN, 0), 0);   // line numbers
    EXPECT_NE(Sci(k, Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE);
    EXPECT_NE(Sci(k, Sci::SCI_GETVIEWWS), Sci::SCWS_INVISIBLE);
    EXPECT_TRUE(Sci(k, Sci::SCI_GETVIRTUALSPACEOPTIONS) & Sci::SCVS_USERACCESSIBLE);   // "Cursor beyond EOL"

    // Clearing flags takes their options away again: the reset comes first.
    op[3] = false;
    op[5] = false;
    op[7] = false;
    op[17] = false;
    op[18] = false;
    op[10] = true;
    MF_Start->ApplyEditorOptions(k);
    EXPECT_EQ(Sci(k, Sci::SCI_GETUSETABS), 0);
    EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINWIDTHN, 0), 0);
    EXPECT_EQ(Sci(k, Sci::SCI_GETEDGEMODE), Sci::EDGE_NONE);
    EXPECT_EQ(Sci(k, Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE);
    EXPECT_EQ(Sci(k, Sci::SCI_GETVIEWWS), Sci::SCWS_INVISIBLE);
    EXPECT_FALSE(Sci(k, Sci::SCI_GETVIRTUALSPACEOPTIONS) & Sci::SCVS_USERACCESSIBLE);
    EXPECT_TRUE(ScriptWindow(k)->DCMemo1->StringsOptions().Contains(soLimitEOL));
    EXPECT_FALSE(ScriptWindow(k)->DCMemo1->Options().Contains(moLineNumbers));
    EXPECT_TRUE(ScriptWindow(k)->DCMemo1->Options().Contains(moDrawGutter));
    // Applying to a slot outside 0 to 9 does nothing.
    MF_Start->ApplyEditorOptions(10);
    MF_Start->ApplyEditorFont(-1);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(EditorSettingsTest, FontSizeFallsBackToTen) {
    const int k = OpenWindow();
    struct Case {
        std::string size;
        int expected;
    };
    for (const Case& c : {Case{"14", 14}, Case{"abc", 10}, Case{"", 10}}) {
        MF_Start->EditorFontSize = c.size;
        MF_Start->ApplyEditorFont(k);
        EXPECT_EQ(ScriptWindow(k)->DCMemo1->FontSize(), c.expected) << c.size;
        for (int i = 13; i <= 16; ++i)
            EXPECT_EQ((*ScriptTextStyles(k))[i].Font.Size(), c.expected) << c.size << " style " << i;
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(EditorSettingsTest, StyleFileGivesTheWindowItsStylesAndColours) {
    TTextStyles styles;
    MakeDefaultTextStyles(styles);
    styles[13].Color = clBlue;   // "BreakPoint"
    styles[16].Color = clYellow;   // "Search Match", mcSearchMatch
    styles[16].Font.Color = clPurple;
    styles[2].Font.Name = "Another";   // every style takes the editor's font anyway
    SaveTextStylesToFile(syntax_ + "perl.rgb", styles);
    const int k = OpenWindow();
    TMF_CodSlot* w = ScriptWindow(k);
    ASSERT_EQ(w->MemoSource1->TextStyles().size(), 25u);
    EXPECT_EQ(w->MemoSource1->TextStyles()[13].Background, clBlue);
    EXPECT_EQ(w->MemoSource1->FindTextStyle("BreakPoint"), 13);
    EXPECT_EQ(w->DCMemo1->SearchMatchBack(), clYellow);
    EXPECT_EQ(w->DCMemo1->SearchMatchFore(), clPurple);
    EXPECT_EQ((*ScriptTextStyles(k))[2].Font.Name, w->DCMemo1->FontName());
    EXPECT_TRUE(ErrorCodes().empty());
}

// Broken "/Syntax" files: the window reports its own code and keeps working styles.
TEST_F(EditorSettingsTest, BrokenSyntaxFilesAreReportedAndChangeNothing) {
    const std::string rgb = vt::ReadFile(syntax_ + "perl.rgb");
    const std::string ctm = vt::ReadFile(syntax_ + "perl.ctm");
    const std::string sch = vt::ReadFile(syntax_ + "perl.sch");
    ASSERT_FALSE(rgb.empty());
    ASSERT_FALSE(sch.empty());
    struct Case {
        std::string file, bytes;
        int code;
    };
    const Case cases[] = {
        {"perl.rgb", rgb.substr(0, rgb.size() / 2), 1027},   // truncated in the middle of a style
        {"perl.rgb",
         "TPF0" + std::string(1, '\x0b') + "TPersHolder" + std::string(1, '\0') +
             "\x01P\x0e\x01\x04Name\x0c\xff\xff\xff\x7f",
         1027},
        {"perl.rgb", "", 1027},
        {"perl.rgb", "-", 1027},
        {"perl.ctm", ctm.substr(0, ctm.size() - 2), 1037},
        {"perl.ctm", "garbage", 1037},
        {"perl.sch", sch.substr(0, sch.size() / 3), 1017},
        {"perl.sch", "object X: TPersHolder\r\n  P = {\r\n", 1017},
    };
    const int k = OpenWindow();
    ASSERT_TRUE(ErrorCodes().empty());
    TMF_CodSlot* w = ScriptWindow(k);
    for (const Case& c : cases) {
        vt::WriteFile(syntax_ + c.file, c.bytes);
        boxes.clear();
        ApplyAll(k);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code + k}) << c.file << " " << c.bytes.size();
        EXPECT_EQ(ScriptTextStyles(k)->Count(), 25) << c.file;
        EXPECT_EQ(w->MemoSource1->FindTextStyle("BreakPoint"), 13) << c.file;
        EXPECT_EQ(ScriptCodeTemplates(k)->Count(), 10) << c.file;
        EXPECT_EQ(w->DCMemo1->CodeTemplates().size(), 10u) << c.file;
        if (c.file == "perl.sch") {
            // The scheme reader names the file first.
            ASSERT_GE(BoxTexts().size(), 2u);
            EXPECT_NE(BoxTexts()[0].find("Can't read syntax scheme from file"), std::string::npos);
        }
        vt::WriteFile(syntax_ + "perl.rgb", rgb);
        vt::WriteFile(syntax_ + "perl.ctm", ctm);
        vt::WriteFile(syntax_ + "perl.sch", sch);
    }
    // A missing file: the window keeps its form's styles and reports its code.
    std::remove((syntax_ + "perl.rgb").c_str());
    boxes.clear();
    const int k2 = OpenWindow();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1027 + k2});
    EXPECT_EQ(ScriptWindow(k2)->MemoSource1->TextStyles().size(), 25u);
}

// A "/Syntax" file the system fails to read (a call of the platform layer
// fails through its table of calls): each window shows the code of its own
// slot for that file, without the scheme reader's box (the file was never
// read), keeps its styles and templates, and reads the file once the system
// lets it.
TEST_F(EditorSettingsTest, SyntaxFilesTheSystemCannotReadShowTheSlotsCode) {
    using Apply = void (TMF_Start::*)(int);
    struct Case {
        const char* name;
        Apply apply;
        Sys::Call call;
        Sys::Fault fault;
        int firstCode;   // the code of slot 0
    };
    const Case cases[] = {
        {"the scheme cannot be opened",
         &TMF_Start::ApplySyntaxScheme,
         Sys::Call::open,
         {.error = EACCES, .subject = "perl.sch"},
         1017},
        {"the scheme cannot be read",
         &TMF_Start::ApplySyntaxScheme,
         Sys::Call::read,
         {.error = EIO, .subject = "perl.sch"},
         1017},
        {"the styles cannot be opened",
         &TMF_Start::ApplyTextStyles,
         Sys::Call::open,
         {.error = EMFILE, .subject = "perl.rgb"},
         1027},
        {"the styles cannot be read",
         &TMF_Start::ApplyTextStyles,
         Sys::Call::read,
         {.error = EIO, .subject = "perl.rgb"},
         1027},
        {"the templates cannot be opened",
         &TMF_Start::ApplyCodeTemplates,
         Sys::Call::open,
         {.error = ENOENT, .subject = "perl.ctm"},
         1037},
        {"the templates cannot be looked at",
         &TMF_Start::ApplyCodeTemplates,
         Sys::Call::fstat,
         {.error = EIO, .subject = "perl.ctm"},
         1037},
    };
    // Every slot holds a window, so that each code of the three ranges shows.
    for (int i = 0; i < kSlotCount; ++i) OpenWindow();
    ASSERT_TRUE(ErrorCodes().empty());
    const std::string files =
        vt::ReadFile(syntax_ + "perl.sch") + vt::ReadFile(syntax_ + "perl.rgb") + vt::ReadFile(syntax_ + "perl.ctm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < kSlotCount; ++k) {
            ASSERT_NE(ScriptWindow(k), nullptr) << k;
            TMF_CodSlot* w = ScriptWindow(k);
            boxes.clear();
            Sys::Fail(c.call, c.fault);
            (MF_Start->*c.apply)(k);
            EXPECT_GE(Sys::Failures(c.call), 1) << k;
            Sys::ResetFaults();
            EXPECT_EQ(ErrorCodes(), std::vector<int>{c.firstCode + k});
            EXPECT_EQ(BoxTexts().size(), 1u) << k;
            EXPECT_EQ(ScriptTextStyles(k)->Count(), 25) << k;
            EXPECT_EQ(w->MemoSource1->FindTextStyle("BreakPoint"), 13) << k;
            EXPECT_EQ(ScriptCodeTemplates(k)->Count(), 10) << k;
            EXPECT_EQ(w->DCMemo1->CodeTemplates().size(), 10u) << k;
            // The next try reads the file.
            boxes.clear();
            (MF_Start->*c.apply)(k);
            EXPECT_TRUE(BoxTexts().empty()) << k;
        }
    }
    EXPECT_EQ(
        vt::ReadFile(syntax_ + "perl.sch") + vt::ReadFile(syntax_ + "perl.rgb") + vt::ReadFile(syntax_ + "perl.ctm"),
        files);
}

TEST_F(EditorSettingsTest, CodeTemplateExpandsAtTheCaret) {
    const int k = OpenWindow();
    TMF_CodSlot* w = ScriptWindow(k);
    w->MemoSource1->SetText("  if");
    w->DCMemo1->SetCaret(0, 4);
    ASSERT_TRUE(w->DCMemo1->ExpandCodeTemplate());
    EXPECT_EQ(w->MemoSource1->Lines(0), "  if () {");
    EXPECT_EQ(w->MemoSource1->Lines(2), "  }");
    EXPECT_EQ(w->DCMemo1->CaretColumn(), 6);   // where "|" stood
    w->DCMemo1->SetCaret(1, 0);
    EXPECT_FALSE(w->DCMemo1->ExpandCodeTemplate());
}

TEST_F(EditorSettingsTest, ViewToggleReachesEveryOpenWindowAndLaterOnes) {
    const int a = OpenWindow(), b = OpenWindow(), c = OpenWindow();
    const bool before = MF_Start->Linenumber1->Checked();
    MF_Start->Linenumber1->Click();
    EXPECT_EQ(MF_Start->Linenumber1->Checked(), !before);
    EXPECT_EQ(MF_Start->EditorOptions[5], !before);
    for (int k : {a, b, c}) EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINWIDTHN, 0) > 0, !before) << k;
    const int d = OpenWindow();
    EXPECT_EQ(Sci(d, Sci::SCI_GETMARGINWIDTHN, 0) > 0, !before);
    MF_Start->Wordwrap1->Click();
    for (int k : {a, b, c, d})
        EXPECT_EQ(Sci(k, Sci::SCI_GETWRAPMODE) != Sci::SC_WRAP_NONE, MF_Start->EditorOptions[17]);
    // The toggles write nothing to the store.
    EXPECT_EQ(Stored("\\View\\Editor", "Op5"), before ? "t" : "f");
}

// View > "Syntax highlighting" off and on again: the text keeps the
// editor's fixed-pitch font (a line of "i" as wide as one of "W") and the
// right margin line stays drawn at its column.
TEST_F(EditorSettingsTest, SyntaxHighlightingToggleKeepsTheFontAndTheMarginLine) {
    const int k = OpenWindow();
    MF_Start->MarginPosition = 30;
    MF_Start->EditorOptions[7] = true;   // the right margin line shown
    MF_Start->ApplyEditorMetrics(k);
    MF_Start->ApplyEditorOptions(k);
    TMF_CodSlot* w = ScriptWindow(k);
    w->MemoSource1->SetText(std::string(30, 'i') + "\n" + std::string(30, 'W') + "\n# done\n");
    QsciScintilla* v = View(k);
    v->resize(700, 300);
    v->show();
    // Where column 30 lies on the first two lines, and where the margin line is drawn.
    auto columnX = [&](int line) {
        const long pos = v->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(line), 30L);
        return v->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos);
    };
    auto lineX = [&]() {
        const QImage img = v->viewport()->grab().toImage();
        const QColor edge = QColor(static_cast<QRgb>(Sci(k, Sci::SCI_GETEDGECOLOUR)) & 0xFFFFFF);
        const QColor wanted(edge.blue(), edge.green(), edge.red());   // the engine's colours are BGR
        const int y = img.height() - 20;   // below the text
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == wanted) return static_cast<long>(x);
        return -1L;
    };
    struct Look {
        QString family;
        long iX, wX, edgeX;
    };
    auto look = [&]() {
        char name[256] = {};
        v->SendScintilla(Sci::SCI_STYLEGETFONT, 0UL, name);
        return Look{QString::fromLatin1(name), columnX(0), columnX(1), lineX()};
    };
    const Look on = look();
    ASSERT_EQ(on.iX, on.wX) << "the editor's font is not fixed-pitch";
    ASSERT_GE(on.edgeX, 0) << "no margin line drawn";
    EXPECT_NEAR(on.edgeX, on.iX, 2);
    for (bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "on again" : "off");
        MF_Start->Syntaxhighlighting1->Click();
        ASSERT_EQ(MF_Start->EditorOptions[14], coloured);
        const Look now = look();
        EXPECT_EQ(now.family.toStdString(), on.family.toStdString());
        EXPECT_EQ(now.iX, now.wX);
        EXPECT_EQ(now.iX, on.iX);
        EXPECT_EQ(now.edgeX, on.edgeX);
    }
}

TEST_F(EditorSettingsTest, OkStoresAndReachesEveryOpenWindow) {
    const int a = OpenWindow(), b = OpenWindow();
    DriveOptions([&](TMF_Options* d) {
        EXPECT_EQ(d->Caption(), "Properties");
        d->Edit2->SetText(" 4 ");   // Tab stop, blanks around
        Tick(d->CheckBox6);   // "Show line numbers"
        d->ListBox1->Choose(12);   // "BreakPoint"
        EXPECT_TRUE(d->DCColorEdit2->Enabled());
        d->DCColorEdit2->SetSelectedColor(clBlue);
        DriveTemplate([](TMF_AddEditCT* t) {
            EXPECT_EQ(t->Caption(), "Add Code Template");
            t->Edit1->SetText(" sub ");
            t->Edit2->SetText("subroutine");
            t->Memo1->SetText("sub | {\r\n}");
            t->Button1->Click();
        });
        d->Button4->Click();
        EXPECT_TRUE(d->StylesModified);
        EXPECT_TRUE(d->TemplatesModified);
        EXPECT_TRUE(d->EditorOptionsModified);
        EXPECT_FALSE(d->SchemeModified);
        EXPECT_FALSE(d->FontModified);
    });
    const bool lineNumbers = MF_Start->EditorOptions[5];
    const std::string defaults = vt::ReadFile(syntax_ + "perl.rgb") + vt::ReadFile(syntax_ + "perl.ctm");
    MF_Start->Options1->Click();
    EXPECT_TRUE(ErrorCodes().empty());
    // The changes are the user's own: the program folder keeps its defaults,
    // and the open windows read the user's files.
    EXPECT_EQ(vt::ReadFile(syntax_ + "perl.rgb") + vt::ReadFile(syntax_ + "perl.ctm"), defaults);
    // The working copy and the store.
    EXPECT_EQ(MF_Start->TabStop, 4);
    EXPECT_EQ(Stored("\\View\\Editor", "Ed2"), "4");
    EXPECT_EQ(MF_Start->EditorOptions[5], !lineNumbers);
    EXPECT_EQ(Stored("\\View\\Editor", "Op5"), lineNumbers ? "f" : "t");
    EXPECT_EQ(MF_Start->Linenumber1->Checked(), !lineNumbers);
    // The files.
    TTextStyles styles;
    LoadTextStylesFromFile(user_ + "perl.rgb", styles);
    EXPECT_EQ(styles[13].Color, clBlue);
    TMemoCodeTemplates templates;
    LoadCodeTemplatesFromFile(user_ + "perl.ctm", templates);
    ASSERT_EQ(templates.Count(), 11);
    EXPECT_EQ(templates[10].Name, " sub ");   // as typed
    EXPECT_EQ(templates[10].Code, (std::vector<std::string>{"sub | {", "}"}));
    // Every open window.
    for (int k : {a, b}) {
        EXPECT_EQ(Sci(k, Sci::SCI_GETTABWIDTH), 4) << k;
        EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINWIDTHN, 0) > 0, !lineNumbers) << k;
        EXPECT_EQ(ScriptWindow(k)->MemoSource1->TextStyles()[13].Background, clBlue) << k;
        EXPECT_EQ(ScriptWindow(k)->DCMemo1->CodeTemplates().size(), 11u) << k;
    }
}

// OK in the Properties dialog when a system call of the platform layer fails
// (through its table of calls) while a "/Syntax" file or the store is written:
// the code of that step shows, the file it wrote stays as it was, the steps
// after it still run, and the working copy takes the dialog's values.
TEST_F(EditorSettingsTest, FailedWritesOnOkShowTheirCodesAndKeepTheFiles) {
    const std::string store = Platform::RegistryFilePath(HKEY_CURRENT_USER);
    const std::string files[] = {"perl.sch", "perl.rgb", "perl.ctm"};
    vt::Run("mkdir -p '" + user_ + "' && cp '" + syntax_ + "'perl.* '" + user_ + "'");
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;
        std::vector<int> codes;
        std::string kept;   // the file that stays as it was
    };
    const Case cases[] = {
        // The three files are written in this order, each to a new file of
        // the folder (unnamed while it is written).
        {"the scheme cannot be written",
         Sys::Call::write,
         {.error = ENOSPC, .subject = Sys::UnnamedIn(user_), .times = 1},
         {1081},
         "perl.sch"},
        {"the styles cannot take the old file's place",
         Sys::Call::rename,
         {.error = EIO, .subject = "perl.rgb"},
         {1082},
         "perl.rgb"},
        {"no new file for the templates",
         Sys::Call::open,
         {.error = EDQUOT, .subject = user_.substr(0, user_.size() - 1), .flags = O_TMPFILE, .after = 2, .times = 1},
         {1083},
         "perl.ctm"},
        {"the store cannot be replaced",
         Sys::Call::rename,
         {.error = EIO, .subject = "HKEY_CURRENT_USER"},
         {1084, 1085, 1086},
         store},
        // The five Perl values are written, then the disk is full.
        {"the store's disk fills after the Perl values",
         Sys::Call::write,
         {.error = ENOSPC, .subject = "HKEY_CURRENT_USER", .after = 5},
         {1085, 1086},
         ""},
    };
    const TColor colours[] = {clBlue, clRed, clTeal, clGreen, clNavy};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t i = static_cast<size_t>(&c - cases);
        const std::string keptPath = c.kept.empty() || c.kept[0] == '/' ? c.kept : user_ + c.kept;
        const std::string before = keptPath.empty() ? "" : vt::ReadFile(keptPath);
        const std::string perl = "/opt/perl" + std::to_string(i) + "/bin/perl";
        const std::string size = std::to_string(11 + i);
        // Every part of the dialog changed: scheme, styles, templates, font, Perl.
        DriveOptions([&](TMF_Options* d) {
            d->ListBox1->Choose(0);
            Tick(d->CheckBox17);
            d->ListBox1->Choose(12);
            d->DCColorEdit2->SetSelectedColor(colours[i]);
            DriveTemplate([&](TMF_AddEditCT* t) {
                t->Edit1->SetText("t" + std::to_string(i));
                t->Edit2->SetText("a template");
                t->Memo1->SetText("x");
                t->Button1->Click();
            });
            d->Button4->Click();
            QueueAnswer("Font", mrOk, "DejaVu Sans Mono|" + size + "|");
            d->Button6->Click();
            d->DCFileNameEdit1->SetText(perl);
            EXPECT_TRUE(d->SchemeModified && d->StylesModified && d->TemplatesModified && d->FontModified);
        });
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        MF_Start->Options1->Click();
        EXPECT_GE(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), c.codes);
        if (!keptPath.empty()) {
            EXPECT_EQ(vt::ReadFile(keptPath), before);
        }
        EXPECT_EQ(MF_Start->PerlExe, perl);
        EXPECT_EQ(MF_Start->EditorFontSize, size);
    }
    // Once the system writes again, OK stores what the dialog holds.
    DriveOptions([](TMF_Options* d) { d->DCFileNameEdit1->SetText("/usr/bin/perl"); });
    boxes.clear();
    MF_Start->Options1->Click();
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(Stored("\\View\\Perl", "Exe"), "/usr/bin/perl");
    // The font size of the last OK whose store write went through (cases 3
    // and 4 failed there): a failed write leaves the stored value as it was.
    EXPECT_EQ(Stored("\\View\\Font", "Size"), "13");
}

TEST_F(EditorSettingsTest, CancelChangesNothing) {
    const int k = OpenWindow();
    MF_Start->EditorOptions[2] = false;   // no "Smart tab": the one rule that acts before OK stays out
    const std::string files[] = {"perl.sch", "perl.rgb", "perl.ctm"};
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = vt::ReadFile(syntax_ + files[i]);
    const auto options = MF_Start->EditorOptions;
    const std::string ed2 = Stored("\\View\\Editor", "Ed2"), exe = Stored("\\View\\Perl", "Exe");
    const int tab = MF_Start->TabStop;
    const std::string perlExe = MF_Start->PerlExe;
    DriveOptions(
        [&](TMF_Options* d) {
            d->Edit2->SetText("3");
            d->DCFileNameEdit1->SetText("/elsewhere/perl");
            Tick(d->CheckBox12);
            d->ListBox1->Choose(0);
            d->DCColorEdit1->SetSelectedColor(clRed);
            Tick(d->CheckBox17);
            Tick(d->CheckBox1);   // "Default"
            d->Button5->Click();   // delete a template
        },
        false);
    MF_Start->Options1->Click();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vt::ReadFile(syntax_ + files[i]), before[i]) << files[i];
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(FileExists(user_ + files[i])) << files[i];
    EXPECT_EQ(MF_Start->EditorOptions, options);
    EXPECT_EQ(MF_Start->TabStop, tab);
    EXPECT_EQ(MF_Start->PerlExe, perlExe);
    EXPECT_EQ(Stored("\\View\\Editor", "Ed2"), ed2);
    EXPECT_EQ(Stored("\\View\\Perl", "Exe"), exe);
    EXPECT_EQ(Sci(k, Sci::SCI_GETTABWIDTH), tab);

    // With "Smart tab" set, opening the dialog clears "Use tab character" in the working copy, even on Cancel.
    MF_Start->EditorOptions[2] = true;
    MF_Start->EditorOptions[3] = true;
    DriveOptions(
        [](TMF_Options* d) {
            EXPECT_TRUE(d->CheckBox3->Checked());
            EXPECT_FALSE(d->CheckBox4->Enabled());
        },
        false);
    MF_Start->Options1->Click();
    EXPECT_FALSE(MF_Start->EditorOptions[3]);
}

TEST_F(EditorSettingsTest, OkChecksTheNumbers) {
    struct Case {
        std::vector<std::pair<int, std::string>> texts;
        std::string message;
    };
    // Field positions: 0 Block indent, 1 Tab stop, 2 Gutter width, 3 Margin position, 4 Left indent.
    const Case cases[] = {
        {{{0, "0"}}, "Block indent must be between 1 and 16."},
        {{{0, "17"}}, "Block indent must be between 1 and 16."},
        {{{1, "33"}}, "Tab stop must be between 1 and 32."},
        {{{2, "31"}}, "Gutter width must be between 32 and 100."},
        {{{3, "321"}}, "Margin position must be between 40 and 320."},
        {{{4, "33"}}, "Left indent must be between 0 and 32."},
        {{{4, "-1"}}, "Left indent must be between 0 and 32."},
        {{{1, "x"}, {0, "99"}}, "Tab stop: \"x\" is not a valid integer value."},
        {{{3, " 4a "}}, "Margin position: \"4a\" is not a valid integer value."},
        {{{4, ""}}, "Left indent: \"\" is not a valid integer value."},
        // Accepted: the edges of the ranges.
        {{{0, " 4 "}, {2, "100"}, {3, "320"}, {4, "0"}}, ""},
        {{{0, "16"}, {1, "32"}, {2, "32"}, {3, "40"}, {4, "32"}}, ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        bool accepted = false;
        std::vector<std::string> texts;
        DriveOptions(
            [&](TMF_Options* d) {
                TEdit* edits[] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4, d->Edit6};
                for (const auto& [i, t] : c.texts) edits[i]->SetText(t);
                d->Button1->Click();
                accepted = d->Accepted;
                texts = BoxTexts();
                if (!accepted) d->Button2->Click();   // the dialog stayed open
            },
            false);
        MF_Start->Options1->Click();
        if (c.message.empty()) {
            EXPECT_TRUE(accepted) << c.texts[0].second;
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_FALSE(accepted) << c.message;
            EXPECT_EQ(texts, std::vector<std::string>{c.message});
            for (const auto& box : boxes) {
                if (box.kind != "MessageDlg") continue;
                EXPECT_EQ(box.type, mtError);
                EXPECT_TRUE(box.buttons == TMsgDlgButtons{mbYes});
            }
        }
    }
}

TEST_F(EditorSettingsTest, TemplateDialogRefusesAnEmptyName) {
    DriveOptions([&](TMF_Options* d) {
        DriveTemplate([&](TMF_AddEditCT* t) {
            t->Edit1->SetText("  \t ");
            t->Button1->Click();
            EXPECT_FALSE(t->Accepted);   // stays open
            EXPECT_EQ(BoxTexts().back(), "Error: \"Name\" is empty.");
            t->Button2->Click();
        });
        const int before = d->CodeTemplates.Count();
        d->Button4->Click();
        EXPECT_EQ(d->CodeTemplates.Count(), before);
        EXPECT_FALSE(d->TemplatesModified);
        // Deleting every template empties the list and disables "Delete" and "Edit...".
        while (d->Button5->Enabled()) d->Button5->Click();
        EXPECT_EQ(d->CodeTemplates.Count(), 0);
        EXPECT_FALSE(d->Button7->Enabled());
        EXPECT_EQ(d->ComboBox1->ItemCount(), 0);
    });
    MF_Start->Options1->Click();
    TMemoCodeTemplates templates;
    MakeDefaultCodeTemplates(templates);
    // An empty collection is written; reading it keeps what the reader had.
    LoadCodeTemplatesFromFile(user_ + "perl.ctm", templates);
    EXPECT_EQ(templates.Count(), 10);
    EXPECT_EQ(vt::ReadFile(user_ + "perl.ctm"), WriteCodeTemplatesStream(TMemoCodeTemplates()));
}

TEST_F(EditorSettingsTest, DefaultWithAFactoryFileMissingStillWritesTheTemplates) {
    std::remove((syntax_ + "perld.ctm").c_str());
    DriveOptions([&](TMF_Options* d) {
        Tick(d->CheckBox1);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1182});
        EXPECT_EQ(d->Edit1->Text(), "2");
        EXPECT_EQ(d->Edit4->Text(), "80");
        EXPECT_EQ(d->Label18->Caption(), "Courier New");
        EXPECT_TRUE(d->SchemeModified && d->StylesModified && d->FontModified && d->TemplatesModified);
        EXPECT_FALSE(d->CheckBox3->Enabled());
        EXPECT_TRUE(d->CheckBox10->Checked());   // "Cursor beyond EOL": Op10 clear
        // The dialog keeps the templates it read when it opened; OK writes them anew.
        std::remove((syntax_ + "perl.ctm").c_str());
    });
    MF_Start->Options1->Click();
    TMemoCodeTemplates templates;
    LoadCodeTemplatesFromFile(user_ + "perl.ctm", templates);
    EXPECT_EQ(templates.Count(), 10);
    EXPECT_EQ(MF_Start->EditorFontName, "Courier New");
    EXPECT_EQ(Stored("\\View\\Font", "Size"), "10");
}

// A "/Syntax" file the system cannot look at (its stat fails through the
// table of calls) counts as missing: opening the Properties dialog, or ticking
// "Default", shows that file's code once and goes on with the rest; OK after
// an opening writes nothing over the user's own file that was not seen, and
// the next opening, with the system answering again, reads every file.
TEST_F(EditorSettingsTest, SyntaxFilesTheSystemCannotSeeShowTheDialogsCodes) {
    struct Case {
        const char* file;
        bool byDefault;   // the file "Default" reads, else the one the opening reads
        int code;
    };
    const Case cases[] = {
        {"perl.sch", false, 1177}, {"perl.rgb", false, 1178}, {"perl.ctm", false, 1179},
        {"perld.sch", true, 1180}, {"perld.rgb", true, 1181}, {"perld.ctm", true, 1182},
    };
    vt::Run("mkdir -p '" + user_ + "' && cp '" + syntax_ + "'perl.* '" + user_ + "'");
    const auto files = [this] {
        std::string all;
        for (const std::string& dir : {syntax_, user_})
            for (const char* name : {"perl.sch", "perl.rgb", "perl.ctm", "perld.sch", "perld.rgb", "perld.ctm"})
                all += vt::ReadFile(dir + name) + '\0';
        return all;
    };
    const std::string before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Sys::Fault unseen = {.error = EACCES, .subject = c.file};
        boxes.clear();
        bool shown = false;
        std::vector<int> codes;
        DriveOptions(
            [&](TMF_Options* d) {
                shown = true;
                if (c.byDefault) {
                    Sys::Fail(Sys::Call::stat, unseen);
                    Tick(d->CheckBox1);
                    // The rest of "Default" ran: the factory numbers and font.
                    EXPECT_EQ(d->Edit1->Text(), "2");
                    EXPECT_EQ(d->Label18->Caption(), "Courier New");
                }
                EXPECT_GE(Sys::Failures(Sys::Call::stat), 1);
                Sys::ResetFaults();
                codes = ErrorCodes();
                // The templates page holds the templates only when their file was read.
                const bool noTemplates = c.code == 1179;
                EXPECT_EQ(d->ComboBox1->ItemCount(), noTemplates ? 0 : 10);
                EXPECT_EQ(d->Button5->Enabled(), !noTemplates);
                EXPECT_EQ(d->Button7->Enabled(), !noTemplates);
                if (!c.byDefault) {
                    EXPECT_FALSE(d->SchemeModified || d->StylesModified || d->TemplatesModified);
                }
            },
            !c.byDefault);
        if (!c.byDefault) Sys::Fail(Sys::Call::stat, unseen);
        MF_Start->Options1->Click();
        Sys::ResetFaults();
        EXPECT_TRUE(shown);
        EXPECT_EQ(codes, std::vector<int>{c.code});
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(files(), before);
    }
    boxes.clear();
    DriveOptions([](TMF_Options* d) { EXPECT_EQ(d->ComboBox1->ItemCount(), 10); }, false);
    MF_Start->Options1->Click();
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(EditorSettingsTest, DownloadLinkOpensItsPageWhenClicked) {
    std::vector<std::string> opened;
    Platform::SetShellOpenHook(
        [&](const std::string& op, const std::string& file) { opened.push_back(op + " " + file); });
    DriveOptions(
        [&](TMF_Options* d) {
            QWidget* label = d->Label6->Handle();
            // Pressed and released elsewhere: no click.
            QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            EXPECT_EQ(d->Label6->FontColor(), clRed);
            QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(-5, 3));
            EXPECT_TRUE(opened.empty());
            // A left click on the label: the page opens once.
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            EXPECT_EQ(d->Label6->FontColor(), clBlue);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].rfind("open http", 0), 0u) << opened[0];
        },
        false);
    MF_Start->Options1->Click();
    Platform::SetShellOpenHook(nullptr);
}

TEST_F(EditorSettingsTest, HelpShowsThePageTopic) {
    std::vector<std::string> topics;
    Application->OnHelp = [&](const std::string& context) { topics.push_back(context); };
    DriveOptions(
        [&](TMF_Options* d) {
            for (int p = 0; p < 5; ++p) {
                d->PageControl1->SetActivePageIndex(p);
                d->Button3->Click();
            }
        },
        false);
    MF_Start->Options1->Click();
    EXPECT_EQ(topics, (std::vector<std::string>{"411", "412", "413", "414", "415"}));
}

TEST_F(EditorSettingsTest, ColorsPageEditsTheSchemeAndTheStyles) {
    DriveOptions([&](TMF_Options* d) {
        // Showing an element never counts as an edit.
        for (int e = 15; e >= 0; --e) d->ListBox1->Choose(e);
        EXPECT_FALSE(d->SchemeModified || d->StylesModified);
        EXPECT_FALSE(d->DCColorEdit2->Enabled());   // "Text" is a scheme element
        // Bold "Text" also makes entry 9 bold; its colour stays with entry 0.
        Tick(d->CheckBox17);
        EXPECT_TRUE(d->SchemeModified);
        EXPECT_TRUE(d->SyntaxScheme.FontTable[9].Font.Style.Contains(fsBold));
        EXPECT_TRUE(d->Label18->FontBold());
        const TColor entry9 = d->SyntaxScheme.FontTable[9].Font.Color;
        d->DCColorEdit1->SetSelectedColor(clTeal);
        EXPECT_EQ(d->SyntaxScheme.FontTable[0].Font.Color, clTeal);
        EXPECT_EQ(d->SyntaxScheme.FontTable[9].Font.Color, entry9);
        EXPECT_EQ(d->Label18->FontColor(), clTeal);
        // The font dialog: the same name and size is no font change.
        QueueAnswer("Font", mrOk, "Courier New|10|");
        d->Button6->Click();
        EXPECT_FALSE(d->FontModified);
        QueueAnswer("Font", mrOk, "DejaVu Sans Mono|12|I");
        d->Button6->Click();
        EXPECT_TRUE(d->FontModified);
        EXPECT_EQ(d->Label19->Caption(), "12");
        EXPECT_TRUE(d->SyntaxScheme.FontTable[0].Font.Style.Contains(fsItalic));
        EXPECT_FALSE(d->SyntaxScheme.FontTable[0].Font.Style.Contains(fsBold));
    });
    MF_Start->Options1->Click();
    EXPECT_EQ(MF_Start->EditorFontName, "DejaVu Sans Mono");
    EXPECT_EQ(MF_Start->EditorFontSize, "12");
    TSyntaxScheme saved;
    saved.LoadFromFile(user_ + "perl.sch");
    EXPECT_EQ(saved.FontTable[0].Font.Color, clTeal);
}

TEST_F(EditorSettingsTest, DebuggerChoiceEffects) {
    OpenWindow();
    // "ActiveState PD" without "PerlDB.exe" beside perl: the warning; No takes the choice back.
    DriveOptions([&](TMF_Options* d) {
        d->DCFileNameEdit1->SetText(Root() + "/missing/perl");
        QueueAnswer("The file", mrNo);
        d->ComboBox3->Choose(1);
        EXPECT_EQ(BoxTexts().back(),
                  "The file 'PerlDB.exe' is not found.\r\nIs ActiveState`s Perl Debugger installed?");
        EXPECT_EQ(d->ComboBox3->ItemIndex(), 0);
        EXPECT_TRUE(d->ComboBox2->Enabled());
        // Yes keeps it and disables the interval.
        QueueAnswer("The file", mrYes);
        d->ComboBox3->Choose(1);
        EXPECT_EQ(d->ComboBox3->ItemIndex(), 1);
        EXPECT_FALSE(d->ComboBox2->Enabled());
    });
    MF_Start->Options1->Click();
    // Applied with a perl that is missing: the debugger's file is missing too, and said so.
    const auto texts = BoxTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("The debugger \"ActiveState PD\" needs the file \"perlDB.pl\"") != std::string::npos;
    }));
    EXPECT_EQ(MF_Start->DebuggerKind, "1");
    EXPECT_EQ(Stored("\\View\\Perl", "Debugger"), "1");
    EXPECT_FALSE(MF_Start->StepInto1->Enabled());
    EXPECT_FALSE(MF_Start->ToolButton20->Enabled());
    EXPECT_FALSE(MF_Start->ToggleBreakpoint1->Enabled());
    EXPECT_FALSE(MF_Start->ClearallBreakpoint1->Enabled());
    DriveOptions([&](TMF_Options* d) { d->ComboBox3->Choose(2); });
    MF_Start->Options1->Click();
    EXPECT_EQ(MF_Start->DebuggerKind, "2");
    EXPECT_TRUE(MF_Start->StepInto1->Enabled());
    EXPECT_TRUE(MF_Start->ToolButton19->Enabled());
}

}   // namespace

namespace {

// Stored settings are outside input: numbers past the dialog's ranges and a
// font name of any length reach the editor bounded.
TEST_F(EditorSettingsTest, StoredValuesBeyondTheDialogsRangesAreBounded) {
    const int k = OpenWindow();
    struct Case {
        int value;
        long indent, tab, gutter, margin, left;
    };
    for (const Case& c : {Case{2147483647, 16, 32, 100, 320, 32}, Case{-2147483647, 0, 8, 100, 0, 0}}) {
        MF_Start->BlockIndent = c.value;
        MF_Start->TabStop = c.value;
        MF_Start->GutterWidth = c.value;
        MF_Start->MarginPosition = c.value;
        MF_Start->LeftIndent = c.value;
        MF_Start->EditorOptions[4] = true;   // left indent shown
        MF_Start->ApplyEditorMetrics(k);
        MF_Start->ApplyEditorOptions(k);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Sci(k, Sci::SCI_GETINDENT), c.indent);
        EXPECT_EQ(Sci(k, Sci::SCI_GETTABWIDTH), c.tab);
        EXPECT_LE(Sci(k, Sci::SCI_GETMARGINWIDTHN, 1), c.gutter);
        EXPECT_EQ(Sci(k, Sci::SCI_GETEDGECOLUMN), c.margin);
        EXPECT_EQ(Sci(k, Sci::SCI_GETMARGINLEFT), c.left);
    }
    MF_Start->EditorFontName = std::string(100000, 'F');
    MF_Start->EditorFontSize = "2147483647";
    MF_Start->ApplyEditorFont(k);
    ApplyEditorSettings(k);
    EXPECT_LE(ScriptWindow(k)->DCMemo1->FontSize(), kMaxFontSize);
    ScriptWindow(k)->DCMemo1->InsertText("print 1;\n");
    EXPECT_EQ(ScriptWindow(k)->MemoSource1->Lines(0), "print 1;");
}

}   // namespace
