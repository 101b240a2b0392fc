// A UTF-8 script that begins with the UTF-8 byte order mark keeps the mark
// before its text, as UTF-16 and UTF-32 scripts keep theirs: it is no
// character of line 1. Whatever enters at the start of line 1 (keys typed,
// a paste, Block Indent) goes after it; Save writes it once, at the start,
// and perl checks and runs the saved file and the program's own copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QTest>

#include "platform/vcl/Clipbrd.h"
#include "run/ProcessTable.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// perl run on a file, its standard output and error together, and its status.
std::string Perl(const std::string& args, int* status = nullptr) {
    std::string out;
    FILE* p = popen(("/usr/bin/perl " + args + " 2>&1").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

class ByteOrderMarkTest : public vt::PerlAppTest {
protected:
    // The script editor of window w, in front and focused, as a user has it
    // before typing.
    QWidget* Editor(TMF_CodSlot* w) {
        w->PageControl1->SetActivePageIndex(1);
        QWidget* view = w->DCMemo1->Handle();
        view->window()->show();
        view->window()->activateWindow();
        view->setFocus();
        EXPECT_TRUE(vt::WaitUntil([view] { return view->window()->isActiveWindow() && view->hasFocus(); }));
        return view;
    }
};

TEST_F(ByteOrderMarkTest, TheMarkStaysBeforeWhateverEntersAtTheStartOfLineOne) {
    const std::string text = "print \"caf\xC3\xA9\\n\";\n";
    const struct {
        const char* how;
        std::function<void(QWidget*)> act;
        std::string saved;   // the file after Save, without its mark
    } cases[] = {
        {"keys typed at the start",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClicks(view, "$| = 1; ");
         },
         "$| = 1; " + text},
        {"Home on line 1, then a line typed",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_End);
             QTest::keyClick(view, Qt::Key_Home);
             QTest::keyClicks(view, "use strict;");
             QTest::keyClick(view, Qt::Key_Return);
         },
         "use strict;\n" + text},
        {"a paste at the start",
         [](QWidget* view) {
             Clipboard()->SetAsText("# \xE2\x98\xBA\n");
             QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
             // Paste takes its key once the clipboard's text has reached the main bar's states.
             ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->Paste1->Enabled(); }));
             QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
         },
         "# \xE2\x98\xBA\n" + text},
        {"Block Indent over line 1",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
             // The item takes its key once the selection has reached the
             // main bar's states (the engine reports it when it next updates).
             ASSERT_TRUE(vt::WaitUntil([] { return MF_Start->BlockIndent1->Enabled(); }));
             QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier);
         },
         "  " + text},
        // Backspace at the start of line 1 has nothing before it to take.
        {"Backspace at the start",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClick(view, Qt::Key_Backspace);
             QTest::keyClicks(view, "#");
         },
         "#" + text},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string path = Root() + "/mark" + std::to_string(n++) + ".pl";
        vt::WriteFile(path, kMark + text);
        OpenScriptFile(2, path);
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->StatusBar1->PanelText(2), " UTF-8 with BOM");
        // Line 1 begins with its first letter.
        EXPECT_EQ(w->MemoSource1->Lines(0), "print \"caf\xC3\xA9\\n\";");
        c.act(Editor(w));
        ASSERT_TRUE(vt::WaitUntil([&] { return w->MemoSource1->RawText() == c.saved; })) << w->MemoSource1->RawText();
        QTest::keyClick(w->DCMemo1->Handle(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == kMark + c.saved; })) << vt::ReadFile(path);
        EXPECT_FALSE(w->ScriptModified);
        // perl takes the mark at the start of the file.
        int status = -1;
        EXPECT_EQ(Perl("-c '" + path + "'", &status), path + " syntax OK\n");
        EXPECT_EQ(status, 0);
        // Taken back, the script is saved as it was read.
        QWidget* view = Editor(w);
        for (int i = 0; i < 200 && w->MemoSource1->CanUndo(); ++i)
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->MemoSource1->RawText(), text);
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::ReadFile(path) == kMark + text; })) << vt::ReadFile(path);
        MF_Start->CloseAll1Click(nullptr);
        Pump();
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// The program's run gets the mark first, once, before the lines it puts in
// front of the script: perl runs the copy and prints the script's bytes.
TEST_F(ByteOrderMarkTest, TheRunsCopyBeginsWithTheMarkAndPerlRunsIt) {
    const std::string path = Root() + "/run.pl";
    vt::WriteFile(path, kMark + "#!/usr/bin/perl -l\nprint \"caf\xC3\xA9\";\n");
    OpenScriptFile(2, path);
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot);
    EXPECT_EQ(RunScript(k), "caf\xC3\xA9\n");
    const std::string copy = vt::ReadFile(TempCopyPath(k));
    EXPECT_EQ(copy.substr(0, kMark.size() + 15), kMark + "#!/usr/bin/perl");
    EXPECT_EQ(copy.find(kMark, 1), std::string::npos);
    EXPECT_TRUE(ScriptWindow(k)->StringGrid1->Cells(0, 0).empty()) << ScriptWindow(k)->StringGrid1->Cells(0, 0);
}

}   // namespace
