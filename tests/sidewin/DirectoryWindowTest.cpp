// The Directory Window and its folder history against real folders: listing
// order, colours of hidden, special and read-only items, opening files by
// kind, rename, delete, type-ahead and the fifteen remembered folders.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>

#include "../support/Fixture.h"
#include "../support/OrdinaryRights.h"
#include "../support/Screen.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registry.h"
#include "platform/win/ShellFolders.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"

namespace {

class DirectoryWindowTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        boxes.clear();
        dir_ = Root() + "/tree";
        vt::Run("mkdir -p '" + dir_ + "'");
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& i : MF_Sub->ShellItems) out.push_back(i.DisplayName);
        return out;
    }
    // Selects the listed item of that name as a click does.
    void Select(const std::string& name) {
        const auto names = Names();
        const auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        MF_Sub->lstvwVirtualList->SetSelected(static_cast<int>(it - names.begin()));
    }
    // The item renamed in place as a user does it: F2 in the list, the label
    // typed, Enter; then the program's answer to the edited label has run.
    void Rename(const std::string& name, const std::string& typed) {
        Select(name);
        auto* view = static_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        ASSERT_TRUE(MF_Sub->lstvwVirtualList->IsEditing()) << name;
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromStdString(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its label over and closes (one queued call), and
        // the label reaches the program through one more.
        ASSERT_TRUE(vt::WaitUntil([] { return !MF_Sub->lstvwVirtualList->IsEditing(); }));
        QCoreApplication::processEvents();
    }
    TColor ColorOf(const std::string& name) {
        MF_Sub->FillShellItemDetails(0, static_cast<int>(MF_Sub->ShellItems.size()) - 1);
        const auto names = Names();
        TColor c = clWindowText;
        MF_Sub->lstvwVirtualList->OnCustomDrawItem(
            nullptr, static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin()), c);
        return c;
    }
    std::string Stored(int k) {
        TRegistry reg;
        reg.OpenKey(RegistryRoot + "\\Additional\\DirList", false);
        return reg.ReadString("Dir" + std::to_string(k));
    }
    std::vector<std::string> History() {
        std::vector<std::string> out;
        for (int k = 1; k <= 15; ++k)
            if (MF_Sub->HistoryEntry(k)->Visible()) out.push_back(MF_Sub->HistoryEntry(k)->Caption());
        return out;
    }
    std::string dir_;
};

TEST_F(DirectoryWindowTest, StartsAtComputerAndGoesUp) {
    EXPECT_EQ(MF_Sub->FolderPath.substr(0, 2), "::");
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "");
    ASSERT_GE(Names().size(), 2u);
    EXPECT_EQ(Names()[0], "File System");
    EXPECT_EQ(Names()[1], "Home");
    EXPECT_EQ(MF_Sub->lstvwVirtualList->Selected(), 0);
    MF_Sub->ToolButton7Click(nullptr);   // from Computer nothing happens
    EXPECT_EQ(MF_Sub->FolderPath.substr(0, 2), "::");
    // Delete and rename change nothing in the Computer root.
    unsigned short del = VK_DELETE;
    MF_Sub->lstvwVirtualListKeyDown(nullptr, del, 0);
    EXPECT_TRUE(boxes.empty());

    MF_Sub->lstvwVirtualListDblClick(nullptr);   // "File System"
    EXPECT_EQ(MF_Sub->FolderPath, "/");
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "/");
    MF_Sub->BrowseToPath(dir_ + "/");
    EXPECT_EQ(MF_Sub->FolderPath, dir_);
    MF_Sub->ToolButton7Click(nullptr);
    EXPECT_EQ(MF_Sub->FolderPath, Root());
    MF_Sub->BrowseToPath("/");
    MF_Sub->ToolButton7Click(nullptr);
    EXPECT_EQ(MF_Sub->FolderPath.substr(0, 2), "::");

    // "Browse" lists the folder chosen in "Select Directory".
    QueueAnswer("Select Directory", mrOk, dir_);
    MF_Sub->ToolButton4Click(nullptr);
    EXPECT_EQ(boxes.back().kind, "SelectDirectory");
    EXPECT_EQ(boxes.back().caption, "Select Directory");
    EXPECT_EQ(MF_Sub->FolderPath, dir_);
}

TEST_F(DirectoryWindowTest, StatusTextsShowTheListedFolder) {
    auto over = [](TControl* c) { c->OnMouseMove(c, 1, 1); };
    over(MF_Sub->lstvwVirtualList);   // Computer: no path
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "");
    over(MF_Sub->StatusBar1);
    EXPECT_FALSE(MF_Sub->StatusBar1->ShowHint());
    MF_Sub->BrowseToPath(dir_);
    over(MF_Sub->ToolButton7);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "Up one level");
    over(MF_Sub->ToolBar6);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), dir_);
    over(MF_Sub->StatusBar1);
    EXPECT_EQ(MF_Sub->StatusBar1->Hint(), dir_);
    EXPECT_TRUE(MF_Sub->StatusBar1->ShowHint());
    // On another page the bar shows no folder.
    MF_Start->Project1->Click();
    over(MF_Sub->StatusBar1);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "");
    EXPECT_FALSE(MF_Sub->StatusBar1->ShowHint());
    over(MF_Sub->ToolButton40);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "Open as script");
    MF_Sub->Openasqueryfile1Click(nullptr);
    over(MF_Sub->ToolButton40);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), "Open as query file");
}

TEST_F(DirectoryWindowTest, OrderAndColours) {
    for (const char* d : {"b10", "B2", "a", ".cfg"}) vt::Run("mkdir '" + dir_ + "/" + d + "'");
    for (const char* f : {"file10.pl", "file9.pl", "File1.txt", ".hidden", "ro.pl"}) vt::WriteFile(dir_ + "/" + f, "");
    chmod((dir_ + "/ro.pl").c_str(), 0444);
    ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir_ + "/.fifo").c_str(), 0600), 0);
    // A read-only file is one this user may not write, the superuser too.
    vt::OrdinaryRights ordinary;
    MF_Sub->BrowseToPath(dir_);
    EXPECT_EQ(Names(), (std::vector<std::string>{".cfg", "a", "B2", "b10", ".fifo", ".hidden", "File1.txt", "file9.pl",
                                                 "file10.pl", "pipe", "ro.pl"}));
    EXPECT_EQ(MF_Sub->lstvwVirtualList->Selected(), 0);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), dir_);
    struct Case {
        const char* name;
        TColor color;
    };
    const Case cases[] = {
        {"a", clWindowText}, {".cfg", clGrayText},       {".hidden", clGrayText}, {"pipe", clNavy},
        {".fifo", clNavy},   {"file9.pl", clWindowText}, {"ro.pl", clGreen},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorOf(c.name), c.color) << c.name;
    // Details are filled once, for the range the view announces.
    EXPECT_FALSE(MF_Sub->ShellItems[0].DetailsPending);
}

TEST_F(DirectoryWindowTest, AFolderThatCannotBeListedKeepsTheListing) {
    vt::WriteFile(dir_ + "/kept.pl", "");
    MF_Sub->BrowseToPath(dir_);
    const auto before = Names();
    // The failure reaches the application, which shows its message.
    auto failure = [&](const std::string& path) {
        try {
            MF_Sub->BrowseToPath(path);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(failure(dir_ + "/missing"), "Cannot open folder \"" + dir_ + "/missing\". No such file or directory");
    vt::Run("mkdir '" + dir_ + "/locked' && chmod 0 '" + dir_ + "/locked'");
    {
        vt::OrdinaryRights ordinary;
        EXPECT_EQ(failure(dir_ + "/locked"), "Cannot open folder \"" + dir_ + "/locked\". Permission denied");
    }
    vt::Run("chmod 700 '" + dir_ + "/locked'");
    EXPECT_EQ(MF_Sub->FolderPath, dir_);
    EXPECT_EQ(Names(), before);
}

TEST_F(DirectoryWindowTest, ListingShowsTheBusyCursorAndGivesTheOldOneBack) {
    vt::Run("mkdir -p '" + dir_ + "/sub' '" + dir_ + "/gone'");
    MF_Sub->BrowseToPath(dir_);
    // What the program shows over its windows: the screen's cursor and the
    // shape the windows really get.
    auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? static_cast<int>(c->shape()) : -1;
    };
    std::vector<std::pair<TCursor, int>> during;
    Platform::SetShellEnumHook([&](const std::string&) { during.push_back({Screen->Cursor(), shape()}); });
    auto* view = qobject_cast<QAbstractItemView*>(MF_Sub->lstvwVirtualList->Handle());
    if (!view) view = MF_Sub->lstvwVirtualList->Handle()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    auto doubleClick = [&](const std::string& name) {
        Select(name);
        const QRect r = view->visualRect(view->currentIndex());
        // The first click of the pair, then the second, which the view reads as a double click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(vt::RunPostedEvents());
    };
    struct Case {
        const char* item;
        TCursor before;
        bool fails;
    } cases[] = {{"sub", crDefault, false}, {"..", crHandPoint, false}, {"gone", crHandPoint, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (std::string(c.item) == "..") {
            // Up one level, from the tool button.
            during.clear();
            Screen->SetCursor(c.before);
            MF_Sub->ToolButton7->Click();
        } else {
            if (c.fails) vt::Run("rmdir '" + dir_ + "/gone'");
            during.clear();
            Screen->SetCursor(c.before);
            boxes.clear();
            doubleClick(c.item);
        }
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(during[0].first, crHourGlass);
        EXPECT_EQ(during[0].second, static_cast<int>(Qt::WaitCursor));
        EXPECT_EQ(Screen->Cursor(), c.before);
        EXPECT_EQ(shape(), c.before == crDefault ? -1 : static_cast<int>(Qt::PointingHandCursor));
        EXPECT_EQ(BoxTexts(), c.fails ? std::vector<std::string>{"Cannot open folder \"" + dir_ +
                                                                 "/gone\". No such file or directory."}
                                      : std::vector<std::string>());
        EXPECT_EQ(MF_Sub->FolderPath, c.fails || std::string(c.item) == ".." ? dir_ : dir_ + "/sub");
    }
    Platform::SetShellEnumHook(nullptr);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(shape(), -1);
}

TEST_F(DirectoryWindowTest, DoubleClickOpensByKindAndRemembersTheFolder) {
    vt::Run("mkdir '" + dir_ + "/sub'");
    vt::WriteFile(dir_ + "/sub/run.pl", "print 2;\n");
    vt::WriteFile(dir_ + "/sub/form.Htm", "<p>mixed case</p>");
    vt::WriteFile(dir_ + "/sub/gone.pl", "");
    vt::WriteFile(dir_ + "/sub/p.PPR", "");
    ASSERT_EQ(mkfifo((dir_ + "/sub/fifo.pl").c_str(), 0600), 0);
    MF_Sub->BrowseToPath(dir_);
    Select("sub");
    MF_Sub->lstvwVirtualListDblClick(nullptr);
    ASSERT_EQ(MF_Sub->FolderPath, dir_ + "/sub");
    EXPECT_TRUE(History().empty());

    Select("run.pl");
    MF_Sub->lstvwVirtualListDblClick(nullptr);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "/sub/run.pl");
    EXPECT_EQ(History(), std::vector<std::string>{dir_ + "/sub"});
    EXPECT_EQ(Stored(1), dir_ + "/sub");
    EXPECT_EQ(Stored(2), "-");

    // Mixed-case HTML extension: a script, here into the current window.
    MF_Sub->ToolButton26->SetDown(true);
    Select("form.Htm");
    MF_Sub->lstvwVirtualListDblClick(nullptr);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "/sub/form.Htm");
    EXPECT_EQ(ScriptWindow(CurrentSlot())->MemoSource1->RawText(), "<p>mixed case</p>");

    Select("p.PPR");
    MF_Sub->lstvwVirtualListDblClick(nullptr);
    EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 1);
    EXPECT_EQ(MF_Sub->Caption(), "Projects");
    EXPECT_TRUE(MF_Sub->ToolButton2->Down());
    EXPECT_EQ(MF_Sub->ProjectFile, dir_ + "/sub/p.PPR");

    boxes.clear();
    Select("gone.pl");
    vt::Run("rm '" + dir_ + "/sub/gone.pl'");
    MF_Sub->lstvwVirtualListDblClick(nullptr);
    Select("fifo.pl");
    MF_Sub->ToolButton13Click(nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Cannot open file\r\n" + dir_ + "/sub/gone.pl.",
                                                    "Cannot open file\r\n" + dir_ +
                                                        "/sub/fifo.pl.\r\n"
                                                        "It is a FIFO (named pipe), not a regular file."}));
    EXPECT_EQ(boxes[0].buttons, TMsgDlgButtons() << mbOK);
}

TEST_F(DirectoryWindowTest, RenameNeverReplaces) {
    vt::WriteFile(dir_ + "/a.pl", "A");
    vt::WriteFile(dir_ + "/b.pl", "B");
    vt::Run("mkdir '" + dir_ + "/d' '" + dir_ + "/e'");
    MF_Sub->BrowseToPath(dir_);
    struct Case {
        const char* item;
        std::string typed;
        std::string message;
    };
    const Case cases[] = {
        // A refused rename says why.
        {"a.pl", "b.pl", "Cannot rename file\r\n" + dir_ + "/a.pl.\r\nA file or folder of that name exists."},
        {"a.pl", "d/a.pl", "Cannot rename file\r\n" + dir_ + "/a.pl.\r\nA name cannot hold \"/\"."},
        {"a.pl", "..", "Cannot rename file\r\n" + dir_ + "/a.pl.\r\n\"..\" is not allowed as a name."},
        {"d", "e", "Cannot rename folder\r\n" + dir_ + "/d.\r\nA file or folder of that name exists."},
        // An emptied label calls the rename off, as one left unchanged does.
        {"a.pl", "", ""},
        {"a.pl", "a.pl", ""},
        {"a.pl", "c.pl", ""},
        {"d", "f", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        Rename(c.item, c.typed);
        EXPECT_EQ(BoxTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.typed;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"e", "f", "b.pl", "c.pl"}));
    EXPECT_EQ(vt::ReadFile(dir_ + "/b.pl"), "B");
    EXPECT_EQ(vt::ReadFile(dir_ + "/c.pl"), "A");
}

TEST_F(DirectoryWindowTest, RenameRefusedByTheSystemSaysWhy) {
    vt::WriteFile(dir_ + "/a.pl", "A");
    MF_Sub->BrowseToPath(dir_);
    Rename("a.pl", std::string(300, 'n'));   // longer than a file name may be
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot rename file\r\n" + dir_ + "/a.pl.\r\nFile name too long."});
    EXPECT_EQ(vt::ReadFile(dir_ + "/a.pl"), "A");
}

TEST_F(DirectoryWindowTest, EnterOpensAndBackspaceGoesUpAsInEveryFileList) {
    vt::Run("mkdir -p '" + dir_ + "/sub' && printf 'print 1;\\n' > '" + dir_ + "/sub/s.pl'");
    MF_Sub->BrowseToPath(dir_);
    auto* view = MF_Sub->lstvwVirtualList->Handle();
    view->setFocus();
    Select("sub");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(MF_Sub->FolderPath, dir_ + "/sub");
    Select("s.pl");
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_NE(CurrentSlot(), kNoSlot);
    EXPECT_EQ(MF_Start->RunListItems[0]->Caption(), dir_ + "/sub/s.pl");
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(MF_Sub->FolderPath, dir_);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(DirectoryWindowTest, StatusTextFollowsTheMouseOverTheListItself) {
    MF_Sub->BrowseToPath(dir_);
    MF_Sub->StatusBar1->SetSimpleText("Up one level");
    auto* view = static_cast<QListView*>(MF_Sub->lstvwVirtualList->Handle());
    // The pointer moves over the list's items, which lie on its viewport.
    QMouseEvent move(QEvent::MouseMove, QPointF(22, 32), view->viewport()->mapToGlobal(QPointF(22, 32)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(MF_Sub->StatusBar1->SimpleText(), dir_);
}

TEST_F(DirectoryWindowTest, RenameStartsOnlyByItsGestureOrF2) {
    vt::WriteFile(dir_ + "/a.pl", "A");
    vt::WriteFile(dir_ + "/b.pl", "B");
    MF_Sub->BrowseToPath(dir_);
    TListView* list = MF_Sub->lstvwVirtualList;
    auto* view = static_cast<QListView*>(list->Handle());
    auto centre = [&](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };
    ASSERT_EQ(list->Selected(), 0);   // the listing selected the first item
    QWidget* side = MF_Sub->Handle()->window();
    side->activateWindow();
    ASSERT_TRUE(vt::WaitUntil([&] { return side->isActiveWindow(); }));
    view->setFocus();
    ASSERT_TRUE(vt::WaitUntil([&] { return view->hasFocus(); }));
    // A click on the item the listing selected chooses it; it does not
    // rename it (the rename would wait out a double click: give it time).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(0));
    EXPECT_FALSE(vt::WaitUntil([&] { return list->IsEditing(); }, 3 * QApplication::doubleClickInterval()));
    // A click on an item the user chose renames it, unless a key comes first.
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(list->Selected(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_FALSE(vt::WaitUntil([&] { return list->IsEditing(); }, 3 * QApplication::doubleClickInterval()));
    EXPECT_EQ(list->Selected(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(0));
    ASSERT_TRUE(vt::WaitUntil([&] { return list->IsEditing(); }));
    // Emptied and confirmed, the rename is called off without a word.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, view);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(vt::WaitUntil([&] { return !list->IsEditing(); }));
    QApplication::processEvents();   // the queued report of the edit
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(vt::ReadFile(dir_ + "/a.pl"), "A");
    // F2 renames the selected item, offering its name without the extension.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_TRUE(list->IsEditing());
    editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    EXPECT_EQ(static_cast<QLineEdit*>(editor)->selectedText().toStdString(), "a");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "c.pl");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(vt::WaitUntil([&] { return FileExists(dir_ + "/c.pl") && !FileExists(dir_ + "/a.pl"); }));
    EXPECT_TRUE(BoxTexts().empty());
}

// A file's name typed into the list finds it (type-ahead, as in every file
// list) and Enter opens it: no character of a name, nor the keypad's ".",
// deletes anything or asks to. Only the Delete key asks, the keypad's
// Delete (NumLock off) too.
TEST_F(DirectoryWindowTest, TypingFileNamesDeletesNothing) {
    for (const char* f : {"s3.pl", "t(1).pl", "100%&'!.pl", "{x}~[y]-z.pl"}) vt::WriteFile(dir_ + "/" + f, "1;\n");
    ASSERT_EQ(vt::Run("ln -s '" + dir_ + "/nowhere' '" + dir_ + "/gone.pl'"), 0);
    MF_Sub->BrowseToPath(dir_);
    auto* view = MF_Sub->lstvwVirtualList->Handle();
    QWidget* side = MF_Sub->Handle()->window();
    // The user clicks into the list (a window opened by Enter may take the
    // focus a moment later).
    auto focusList = [&] {
        return vt::WaitUntil([&] {
            if (!side->isActiveWindow()) side->activateWindow();
            view->setFocus();
            return view->hasFocus();
        });
    };
    struct Case {
        const char* name;   // as typed, "|" standing for the keypad's "."
        const char* opened;   // the file Enter opens ("" for none)
        const char* box;   // the message box Enter shows ("" for none)
    };
    const Case cases[] = {
        {"s3.pl", "s3.pl", ""},
        {"s3|pl", "s3.pl", ""},
        {"t(1).pl", "t(1).pl", ""},
        {"100%&'!.pl", "100%&'!.pl", ""},
        {"{x}~[y]-z|pl", "{x}~[y]-z.pl", ""},
        {"gone.pl", "", "Cannot open file\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Select("s3.pl");
        ASSERT_TRUE(focusList());
        // A pause longer than the type-ahead's starts a new search text.
        vt::WaitUntil([] { return false; }, QApplication::keyboardInputInterval() + 50);
        for (const char* p = c.name; *p; ++p) {
            if (*p == '|') QTest::keyClick(view, Qt::Key_Period, Qt::KeypadModifier);
            else QTest::keyClicks(view, QString(QLatin1Char(*p)));
        }
        const std::string shown = *c.opened ? c.opened : "gone.pl";
        ASSERT_EQ(Names()[static_cast<size_t>(MF_Sub->lstvwVirtualList->Selected())], shown);
        QTest::keyClick(view, Qt::Key_Return);
        if (*c.opened) {
            EXPECT_TRUE(vt::WaitUntil([&] { return MF_Start->RunListItems[0]->Caption() == dir_ + "/" + c.opened; }))
                << MF_Start->RunListItems[0]->Caption();
            EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(c.box) + dir_ + "/gone.pl."});
        }
        for (const char* f : {"s3.pl", "t(1).pl", "100%&'!.pl", "{x}~[y]-z.pl"})
            EXPECT_TRUE(FileExists(dir_ + "/" + f)) << f;
        EXPECT_EQ(vt::Run("test -L '" + dir_ + "/gone.pl'"), 0);
        EXPECT_EQ(Names().size(), 5u);
    }

    // The Delete key asks, from the main keys and from the keypad.
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        boxes.clear();
        Select("s3.pl");
        ASSERT_TRUE(focusList());
        QueueAnswer("Delete file\r\n" + dir_ + "/s3.pl?", mrNo);
        QTest::keyClick(view, Qt::Key_Delete, mods);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Delete file\r\n" + dir_ + "/s3.pl?"});
        EXPECT_TRUE(FileExists(dir_ + "/s3.pl"));
    }
}

TEST_F(DirectoryWindowTest, ABrokenLinkCanBeDeleted) {
    ASSERT_EQ(vt::Run("ln -s '" + dir_ + "/nowhere' '" + dir_ + "/broken'"), 0);
    MF_Sub->BrowseToPath(dir_);
    Select("broken");
    QueueAnswer("Delete file\r\n" + dir_ + "/broken?", mrYes);
    unsigned short key = VK_DELETE;
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Delete file\r\n" + dir_ + "/broken?"});
    EXPECT_NE(vt::Run("test -L '" + dir_ + "/broken'"), 0);
    EXPECT_TRUE(Names().empty());
}

TEST_F(DirectoryWindowTest, DeleteAsksAndMovesToTheTrash) {
    vt::WriteFile(dir_ + "/x.pl", "X");
    vt::Run("mkdir -p '" + dir_ + "/empty' '" + dir_ + "/full' && touch '" + dir_ + "/full/f'");
    MF_Sub->BrowseToPath(dir_);
    unsigned short key = VK_DELETE;

    Select("x.pl");
    QueueAnswer("Delete file\r\n" + dir_ + "/x.pl?", mrNo);
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key = VK_DELETE, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Delete file\r\n" + dir_ + "/x.pl?"});
    EXPECT_TRUE(FileExists(dir_ + "/x.pl"));

    QueueAnswer("Delete file\r\n" + dir_ + "/x.pl?", mrYes);
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key = VK_DELETE, 0);
    EXPECT_FALSE(FileExists(dir_ + "/x.pl"));
    EXPECT_EQ(vt::ReadFile(Root() + "/.local/share/Trash/files/x.pl"), "X");

    boxes.clear();
    Select("full");
    QueueAnswer("Delete folder\r\n" + dir_ + "/full", mrYes);
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key = VK_DELETE, 0);
    EXPECT_EQ(BoxTexts().back(), "Cannot delete directory\r\n" + dir_ + "/full.\r\nThe folder should be empty.");
    EXPECT_TRUE(FileExists(dir_ + "/full/f"));

    Select("empty");
    QueueAnswer("Delete folder\r\n" + dir_ + "/empty", mrYes);
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key = VK_DELETE, 0);
    EXPECT_FALSE(DirectoryExists(dir_ + "/empty"));
    EXPECT_EQ(Names(), std::vector<std::string>{"full"});
    EXPECT_EQ(MF_Sub->lstvwVirtualList->Selected(), 0);

    // Shift+F2 lists the folder again; nothing watches it meanwhile.
    vt::WriteFile(dir_ + "/new.pl", "");
    EXPECT_EQ(Names().size(), 1u);
    key = VK_F2;
    MF_Sub->lstvwVirtualListKeyDown(nullptr, key, ssShift);
    EXPECT_EQ(Names(), (std::vector<std::string>{"full", "new.pl"}));
}

TEST_F(DirectoryWindowTest, TypeAhead) {
    for (const char* f : {"alpha.pl", "Beta.pl", "bravo.pl", "charlie.pl"}) vt::WriteFile(dir_ + "/" + f, "");
    MF_Sub->BrowseToPath(dir_);
    struct Case {
        const char* find;
        int start;
        bool wrap;
        int expected;
    };
    const Case cases[] = {
        {"b", 0, false, 1},  {"B", 2, false, 2}, {"BR", 0, false, 2}, {"charlie", 3, false, 3},
        {"a", 1, false, -1}, {"a", 1, true, 0},  {"z", 0, true, -1},  {"b", 3, true, 1},
    };
    for (const Case& c : cases) {
        int index = -1;
        MF_Sub->lstvwVirtualListDataFind(nullptr, c.find, c.start, c.wrap, index);
        EXPECT_EQ(index, c.expected) << c.find << " from " << c.start;
    }
    // Typed letters move the selection; a miss keeps it.
    MF_Sub->lstvwVirtualList->TypeAhead("c");
    EXPECT_EQ(MF_Sub->lstvwVirtualList->Selected(), 3);
    MF_Sub->lstvwVirtualList->TypeAhead("q");
    EXPECT_EQ(MF_Sub->lstvwVirtualList->Selected(), 3);
}

TEST_F(DirectoryWindowTest, FolderHistoryPushDropAndChoose) {
    auto folder = [&](int i) { return dir_ + "/f" + std::to_string(i); };
    for (int i = 1; i <= 16; ++i) vt::Run("mkdir '" + folder(i) + "'");
    // Pushing: the same folder twice writes nothing; an older one moves to the top.
    MF_Sub->PushFolderHistory(folder(1));
    MF_Sub->PushFolderHistory(folder(2));
    EXPECT_EQ(History(), (std::vector<std::string>{folder(2), folder(1)}));
    MF_Sub->PushFolderHistory(folder(1));
    EXPECT_EQ(History(), (std::vector<std::string>{folder(1), folder(2)}));
    for (int i = 3; i <= 16; ++i) MF_Sub->PushFolderHistory(folder(i));
    // Sixteen folders: the oldest is gone, the most recent is first.
    EXPECT_EQ(History().size(), 15u);
    EXPECT_EQ(History().front(), folder(16));
    EXPECT_EQ(History().back(), folder(1));
    EXPECT_EQ(Stored(15), History().back());
    // The entry from the middle moves to the top; those after it stay.
    const auto before = History();
    MF_Sub->PushFolderHistory(before[4]);
    auto moved = before;
    moved.erase(moved.begin() + 4);
    moved.insert(moved.begin(), before[4]);
    EXPECT_EQ(History(), moved);

    // Choosing an entry whose folder is gone says so and drops it.
    vt::Run("rmdir '" + moved[2] + "'");
    MF_Sub->FolderHistoryClick(3);
    EXPECT_EQ(BoxTexts().back(), "Cannot open folder\r\n" + moved[2]);
    EXPECT_EQ(boxes.back().buttons, TMsgDlgButtons() << mbYes);
    moved.erase(moved.begin() + 2);
    EXPECT_EQ(History(), moved);
    EXPECT_EQ(Stored(15), "-");
    EXPECT_EQ(MF_Sub->HistoryEntry(15)->Caption(), "+");
    // An existing one is listed; the order stays.
    MF_Sub->FolderHistoryClick(2);
    EXPECT_EQ(MF_Sub->FolderPath, moved[1]);
    EXPECT_EQ(History(), moved);

    // The history survives a restart; an empty stored value becomes "-".
    StopApp();
    {
        TRegistry reg;
        reg.OpenKey(RegistryRoot + "\\Additional\\DirList", false);
        reg.WriteString("Dir14", "");
    }
    StartApp();
    EXPECT_EQ(History().front(), moved[0]);
    EXPECT_EQ(Stored(14), "-");
}

}   // namespace
