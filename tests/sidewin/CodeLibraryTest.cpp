// The Code Library: the walk over real folders, the page's preview, paste and
// copy, and both library dialogs against the disk.
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>

#include "../support/Fixture.h"
#include "../support/OrdinaryRights.h"
#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/CodeLibraryWalk.h"
#include "sidewin/MF_Sub.h"

namespace {

class CodeLibraryTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        boxes.clear();
        lib_ = CodeLibraryRoot();
    }
    // Makes the user's library hold exactly these files and folders.
    void Library(const std::vector<std::pair<std::string, std::string>>& files) {
        vt::Run("rm -rf '" + lib_ + "' && mkdir -p '" + lib_ + "'");
        for (const auto& [path, text] : files) {
            if (path.back() == '/') vt::Run("mkdir -p '" + lib_ + "/" + path + "'");
            else vt::WriteFile(lib_ + "/" + path, text);
        }
        MF_Sub->RefreshCodeLibrary();
    }
    // The tree as "name" lines, children indented.
    std::string Tree(TTreeView* t) {
        std::string out;
        for (int i = 0; i < t->Count(); ++i) {
            int depth = 0;
            for (int p = t->Parent(i); p >= 0; p = t->Parent(p)) ++depth;
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + t->Text(i) + "\n";
        }
        return out;
    }
    int Node(TTreeView* t, const std::string& text) {
        for (int i = 0; i < t->Count(); ++i)
            if (t->Text(i) == text) return i;
        ADD_FAILURE() << "no node " << text;
        return -1;
    }
    int OpenWindow() {
        MF_Start->New1Click(nullptr);
        for (int k = 0; k < kSlotCount; ++k)
            if (ScriptSlots[k].WindowListPosition == 1) return k;
        return -1;
    }
    // Answers the modal form with this caption with a function working on it.
    template <class Dialog>
    void Drive(const std::string& caption, std::function<void(Dialog*)> use) {
        QueueAnswer(caption, [use](const Platform::ModalRequest& req) {
            auto* d = dynamic_cast<Dialog*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (d) {
                d->Show();
                use(d);
            }
            Platform::ModalAnswer a;
            a.result = mrCancel;
            return a;
        });
    }
    std::string lib_;
};

TEST_F(CodeLibraryTest, TheUsersLibraryStartsAsACopyOfTheShippedOne) {
    EXPECT_EQ(lib_, GetWindowsDirectoryA() + "/Code Library");
    EXPECT_TRUE(FileExists(lib_ + "/CGI/CGI header.txt"));
    EXPECT_NE(Tree(MF_Sub->TreeView1).find("CGI header"), std::string::npos);
}

TEST_F(CodeLibraryTest, WalkListsPlainFoldersAndTxtFilesOnly) {
    Library({{"Perl/", ""},
             {"Perl/loop.each.txt", "x"},
             {".hidden/", ""},
             {".hidden/h.txt", "h"},
             {"A.TXT", "a"},
             {"b.Txt", "b"},
             {"c.txt.bak", "c"},
             {"notes.md", "n"}});
    // A link to a folder (here back to the library itself) is not walked.
    ASSERT_EQ(symlink(lib_.c_str(), (lib_ + "/loop").c_str()), 0);
    MF_Sub->RefreshCodeLibrary();
    std::string tree = Tree(MF_Sub->TreeView1);
    for (const char* line : {"Perl\n", "  loop\n", "A\n", "b\n"}) EXPECT_NE(tree.find(line), std::string::npos) << tree;
    for (const char* name : {"hidden", "h\n", "c.txt", "notes", "loop\n  "})
        EXPECT_EQ(tree.find(name), std::string::npos) << tree;
    EXPECT_EQ(MF_Sub->TreeView1->Count(), 4);
    EXPECT_EQ(MF_Sub->LibraryPaths.size(), 4u);
    EXPECT_EQ(GetCurrentDir(), Root());   // the walk never changes the current folder
}

TEST_F(CodeLibraryTest, NameRuleAndHint) {
    struct Name {
        const char* text;
        bool valid;
        const char* name;
    };
    const Name names[] = {{"my loop", true, "my loop"},
                          {"  a-b_9 \t", true, "a-b_9"},
                          {"", false, ""},
                          {"   ", false, ""},
                          {"a.b", false, ""},
                          {"a/b", false, ""},
                          {"x!", false, ""},
                          {"..", false, ""},
                          {"caf\xC3\xA9", false, ""}};
    for (const Name& n : names) {
        std::string t;
        EXPECT_EQ(LibraryName(n.text, t), n.valid) << n.text;
        if (n.valid) {
            EXPECT_EQ(t, n.name);
        }
    }
    using L = std::vector<std::string>;
    EXPECT_EQ(SnippetHint(L{"a", "b", "c"}), "a\r\nb\r\nc");
    EXPECT_EQ(SnippetHint(L{"1", "2", "3", "4", "5", "6", "7", "8"}), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8...");
    EXPECT_EQ(SnippetHint(L{"1", "2", "3", "4", "5", "6", "7", "8", "9"}), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8...");
}

// A snippet chosen with a click in the tree and "Paste at cursor" clicked
// goes in as whole lines: the text that stood at the caret starts the line
// after the snippet's last one (a snippet file without a final line break
// gets one, as every inserted line has).
TEST_F(CodeLibraryTest, PasteAtCursorInsertsWholeLines) {
    struct Case {
        const char* snippet;
        const char* script;
        int line, column;
        const char* result;
    };
    const Case cases[] = {
        {"print \"Content-type: text/html\\n\\n\";\n", "#!/usr/bin/perl\nprint 1;\n", 0, 0,
         "print \"Content-type: text/html\\n\\n\";\n#!/usr/bin/perl\nprint 1;\n"},
        {"a\nb", "x\ny\n", 1, 0, "x\na\nb\ny\n"},
        {"a\n\n", "x\ny\n", 1, 0, "x\na\n\ny\n"},
        {"a\r\nb\r\n", "x\n", 1, 0, "x\na\nb\n"},
        {"z\n", "abc\n", 0, 1, "az\nbc\n"},
    };
    const int k = OpenWindow();
    ASSERT_GE(k, 0);
    TMF_CodSlot* w = ScriptWindow(k);
    TTreeView* t = MF_Sub->TreeView1;
    auto* tree = static_cast<QTreeWidget*>(t->Handle());
    QWidget* paste = MF_Sub->ToolButton17->Handle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snippet);
        Library({{"snippet.txt", c.snippet}});
        MF_Start->CodeLibrary2->Click();   // the Code Library page shown
        ASSERT_TRUE(vt::WaitUntil([&] { return tree->isVisible(); }));
        w->MemoSource1->SetText(c.script);
        w->DCMemo1->SetCaret(c.line, c.column);
        w->DCMemo1->Handle()->setFocus();
        const QRect item = tree->visualItemRect(tree->topLevelItem(0));
        ASSERT_TRUE(item.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_TRUE(vt::WaitUntil([&] { return paste->isEnabled() && paste->isVisible(); }));
        QTest::mouseClick(paste, Qt::LeftButton, {}, paste->rect().center());
        EXPECT_EQ(w->MemoSource1->RawText(), c.result);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CodeLibraryTest, SelectPastePreviewAndCopy) {
    Library({{"Perl/", ""}, {"Perl/loop.txt", "for my $i (1..3) {\n    print $i;\n}\n"}, {"empty.txt", ""}});
    TTreeView* t = MF_Sub->TreeView1;
    t->Select(Node(t, "loop"));
    EXPECT_EQ(t->Hint(), "for my $i (1..3) {\r\n    print $i;\r\n}");
    EXPECT_TRUE(MF_Sub->ToolButton18->Enabled());

    // No window: 1208.
    MF_Sub->ToolButton17->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1208});

    const int k = OpenWindow();
    ASSERT_GE(k, 0);
    TMemoSource* script = ScriptWindow(k)->MemoSource1;
    script->SetText("#!/usr/bin/perl\n");
    ScriptWindow(k)->DCMemo1->SetCaret(1, 0);
    MF_Sub->ToolButton17->Click();
    EXPECT_EQ(script->RawText(), "#!/usr/bin/perl\nfor my $i (1..3) {\n    print $i;\n}\n");

    // A folder disables both buttons; an empty snippet after a full one keeps Copy.
    t->Select(Node(t, "Perl"));
    EXPECT_FALSE(MF_Sub->ToolButton17->Enabled());
    EXPECT_FALSE(MF_Sub->ToolButton18->Enabled());
    t->Select(Node(t, "loop"));
    t->Select(Node(t, "empty"));
    EXPECT_TRUE(MF_Sub->ToolButton18->Enabled());
    MF_Sub->ToolButton18->Click();
    EXPECT_EQ(Clipboard()->AsText(), "*");

    // An unreadable snippet reports 1258 when selected.
    chmod((lib_ + "/Perl/loop.txt").c_str(), 0);
    t->Select(Node(t, "Perl"));
    {
        vt::OrdinaryRights ordinary;
        t->Select(Node(t, "loop"));
    }
    EXPECT_EQ(ErrorCodes().back(), 1258);
}

TEST_F(CodeLibraryTest, AddDialogWritesNewSnippetsAndNeverReplacesOne) {
    Library({{"Perl/", ""}, {"Perl/loop.txt", "old"}, {"Loop.txt", "root"}});
    const int k = OpenWindow();
    ScriptWindow(k)->MemoSource1->SetText("line one\nline two\nline three\n");
    ScriptWindow(k)->DCMemo1->SetSelection(0, 5, 1, 4);
    Drive<TMF_AddCodeLibrary>("Add to Code Library", [&](TMF_AddCodeLibrary* d) {
        EXPECT_EQ(d->TextToAdd, "one\nline\n");
        d->Edit1->SetText(" Loop ");   // exists at the root
        d->Button1->Click();
        d->TreeView1->Select(Node(d->TreeView1, "Perl"));
        d->Edit1->SetText("loop");   // exists in the folder
        d->Button1->Click();
        d->Edit1->SetText("new one");
        d->Button1->Click();
        EXPECT_EQ(d->SelectedNode, -1);   // the tree was rebuilt
        EXPECT_FALSE(d->Button1->Enabled());
    });
    MF_Start->CodeLibrary1->Click();
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1231, 1228}));
    EXPECT_EQ(vt::ReadFile(lib_ + "/Loop.txt"), "root");
    EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/loop.txt"), "old");
    EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/new one.txt"), "one\nline\n");
    // The side window's tree was refreshed with the new snippet.
    EXPECT_NE(Tree(MF_Sub->TreeView1).find("new one"), std::string::npos);
}

TEST_F(CodeLibraryTest, EditDialogFoldersRenameDeleteAndSave) {
    Library({{"Perl/", ""}, {"Perl/FOO.TXT", "foo"}, {"Perl/bar.txt", "bar"}, {"Full/", ""}, {"Full/x.txt", "x"}});
    Drive<TMF_EditCodeLibrary>("Edit Code Library", [&](TMF_EditCodeLibrary* d) {
        TTreeView* t = d->TreeView1;
        // New folder beside a snippet.
        t->Select(Node(t, "FOO"));
        d->Edit1->SetText("Sub");
        d->Button1->Click();
        EXPECT_TRUE(DirectoryExists(lib_ + "/Perl/Sub"));
        EXPECT_EQ(d->SelectedNode, -1);

        // Rename to an existing snippet fails with 1236; a free name gives ".txt".
        t->Select(Node(t, "FOO"));
        EXPECT_EQ(d->MemoSource1->RawText(), "foo");
        d->Edit2->SetText("bar");
        d->Button2->Click();
        EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/FOO.TXT"), "foo");
        d->Edit2->SetText("baz");
        d->Button2->Click();
        EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/baz.txt"), "foo");
        EXPECT_EQ(t->Text(d->SelectedNode), "baz");
        // "Rename" follows the new state: the name is the snippet's now, so
        // pressing it again has nothing to do (it was left enabled and a
        // second press failed with 1236).
        EXPECT_FALSE(d->Button2->Enabled());
        d->Edit2->SetText("baz2");
        EXPECT_TRUE(d->Button2->Enabled());
        d->Edit2->SetText("baz");

        // Editing and saving writes the file; the next selection asks first.
        EXPECT_EQ(d->MemoSource1->RawText(), "foo");
        d->DCMemo1->SetCaret(0, 3);
        d->DCMemo1->InsertText("!");
        EXPECT_TRUE(d->SpeedButton1->Enabled());
        QueueAnswer("Save changes to baz.txt?", mrYes);
        t->Select(Node(t, "bar"));
        EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/baz.txt"), "foo!\n");

        // A folder that still holds a file is kept; an empty one goes (after the question).
        t->Select(Node(t, "Full"));
        QueueAnswer("Delete \"Full\"?", mrYes);
        d->Button3->Click();
        EXPECT_TRUE(FileExists(lib_ + "/Full/x.txt"));
        t->Select(Node(t, "Sub"));
        QueueAnswer("Delete \"Sub\"?", mrNo);
        d->Button3->Click();
        EXPECT_TRUE(DirectoryExists(lib_ + "/Perl/Sub"));
        QueueAnswer("Delete \"Sub\"?", mrYes);
        d->Button3->Click();
        EXPECT_FALSE(DirectoryExists(lib_ + "/Perl/Sub"));
        EXPECT_TRUE(d->LibraryChanged);
    });
    MF_Sub->ToolButton20->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1236});
    const auto texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The folder should be empty."), texts.end());
    EXPECT_NE(Tree(MF_Sub->TreeView1).find("baz"), std::string::npos);
}

// One system call of the platform layer fails (through its table of calls)
// under a command of a library dialog: the dialog shows that command's code
// and the library on the disk is as it was.
TEST_F(CodeLibraryTest, SystemFailuresInTheDialogsShowTheirCodesAndChangeNothing) {
    struct Case {
        const char* name;
        const char* node;   // the selected node ("" for none)
        Sys::Call call;
        Sys::Fault fault;
        std::function<void(TMF_EditCodeLibrary*)> command;
        int code;
    };
    auto newFolder = [](const char* name) {
        return [name](TMF_EditCodeLibrary* d) {
            d->Edit1->SetText(name);
            d->Button1->Click();
        };
    };
    auto rename = [](TMF_EditCodeLibrary* d) {
        d->Edit2->SetText("Other");
        d->Button2->Click();
    };
    const Case cases[] = {
        {"open a snippet",
         "",
         Sys::Call::read,
         {.error = EIO, .subject = "foo.txt"},
         [this](TMF_EditCodeLibrary* d) { d->TreeView1->Select(Node(d->TreeView1, "foo")); },
         1234},
        {"new folder at the root", "", Sys::Call::mkdir, {.error = EACCES, .subject = "New"}, newFolder("New"), 1244},
        {"new folder beside a snippet",
         "foo",
         Sys::Call::mkdir,
         {.error = ENOSPC, .subject = "New"},
         newFolder("New"),
         1241},
        {"new folder in a folder",
         "Perl",
         Sys::Call::mkdir,
         {.error = EROFS, .subject = "New"},
         newFolder("New"),
         1242},
        {"rename a snippet", "foo", Sys::Call::renameat2, {.error = EROFS, .subject = "Other.txt"}, rename, 1236},
        {"rename a folder", "Perl", Sys::Call::renameat2, {.error = EACCES, .subject = "Other"}, rename, 1237},
        {"delete a snippet",
         "foo",
         Sys::Call::unlink,
         {.error = EROFS, .subject = "foo.txt"},
         [this](TMF_EditCodeLibrary* d) {
             QueueAnswer("Delete \"foo\"?", mrYes);
             d->Button3->Click();
         },
         1245},
        {"save a snippet",
         "foo",
         Sys::Call::write,
         {.error = ENOSPC, .subject = Sys::UnnamedIn(lib_ + "/Perl")},
         [](TMF_EditCodeLibrary* d) {
             d->DCMemo1->SetCaret(0, 3);
             d->DCMemo1->InsertText("!");
             d->SpeedButton1->Click();
         },
         1235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library({{"Perl/", ""}, {"Perl/foo.txt", "foo"}});
        boxes.clear();
        Drive<TMF_EditCodeLibrary>("Edit Code Library", [&](TMF_EditCodeLibrary* d) {
            if (*c.node) d->TreeView1->Select(Node(d->TreeView1, c.node));
            Sys::Fail(c.call, c.fault);
            c.command(d);
            EXPECT_EQ(Sys::Failures(c.call), 1);
            Sys::ResetFaults();
        });
        MF_Sub->ToolButton20->Click();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/foo.txt"), "foo");
        EXPECT_FALSE(PathEntryExists(lib_ + "/New"));
        EXPECT_FALSE(PathEntryExists(lib_ + "/Perl/New"));
        EXPECT_FALSE(PathEntryExists(lib_ + "/Other"));
        EXPECT_FALSE(PathEntryExists(lib_ + "/Perl/Other.txt"));
    }

    // A new snippet that cannot be written is not left behind in part.
    Library({{"Perl/", ""}, {"Perl/foo.txt", "foo"}});
    const int k = OpenWindow();
    ScriptWindow(k)->MemoSource1->SetText("line one\nline two\n");
    ScriptWindow(k)->DCMemo1->SetSelection(0, 0, 1, 4);
    boxes.clear();
    Drive<TMF_AddCodeLibrary>("Add to Code Library", [&](TMF_AddCodeLibrary* d) {
        d->TreeView1->Select(Node(d->TreeView1, "Perl"));
        d->Edit1->SetText("new");
        Sys::Fail(Sys::Call::write, {.error = ENOSPC, .subject = Sys::UnnamedIn(lib_ + "/Perl")});
        d->Button1->Click();
        EXPECT_EQ(Sys::Failures(Sys::Call::write), 1);
        Sys::ResetFaults();
    });
    MF_Start->CodeLibrary1->Click();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1230});
    EXPECT_EQ(ListDirectory(lib_ + "/Perl").size(), 1u);

    // The page's preview of a snippet that cannot be read: 1258, no text of
    // it to paste, and the snippet shows once the system reads it again.
    boxes.clear();
    TTreeView* t = MF_Sub->TreeView1;
    Sys::Fail(Sys::Call::read, {.error = EIO, .subject = "foo.txt"});
    t->Select(Node(t, "foo"));
    EXPECT_GE(Sys::Failures(Sys::Call::read), 1);
    Sys::ResetFaults();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1258});
    EXPECT_EQ(MF_Sub->MemoSource1->RawText(), "");
    t->Select(Node(t, "Perl"));
    t->Select(Node(t, "foo"));
    EXPECT_EQ(MF_Sub->MemoSource1->RawText(), "foo");
    EXPECT_EQ(vt::ReadFile(lib_ + "/Perl/foo.txt"), "foo");
}

}   // namespace
