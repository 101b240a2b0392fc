// The Search menu driven as a user drives it: the Find and Replace dialogs
// and their shared options, Find Next through the open windows in slot order,
// Replace and Replace All across windows, the histories in the settings, Go to
// Line with its checks, and the error codes without a current window.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "edit/SearchForms.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"

namespace {

class SearchCommandsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        ASSERT_NE(MF_Search, nullptr);
    }

    // Opens windows in exactly the given slots with the given texts.
    void OpenSlots(const std::map<int, std::string>& texts) {
        const int top = texts.rbegin()->first;
        for (int k = 0; k <= top; ++k) {
            const auto it = texts.find(k);
            ASSERT_TRUE(NewScriptWindow("script" + std::to_string(k), it == texts.end() ? "" : it->second));
        }
        for (int k = 0; k <= top; ++k)
            if (!texts.count(k)) ScriptWindow(k)->Close();
        Pump();
    }
    static void MakeCurrent(int k) { FocusScriptAtPosition(ScriptSlots[k].WindowListPosition); }
    static TMF_CodSlot* W(int k) { return ScriptWindow(k); }
    static std::string Text(int k) { return W(k)->MemoSource1->Text(); }

    // Answers the next modal form as the Find dialog: shows it, lets the test
    // look and set, then presses OK (or Cancel).
    void DriveFind(std::function<void(TMF_Search*)> use, bool ok = true) {
        QueueAnswer("Find Text", [use, ok](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_Search*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (!d) return a;
            d->Show();
            use(d);
            (ok ? d->Button1 : d->Button2)->Click();
            d->Hide();
            a.result = d->ModalResult();
            return a;
        });
    }
    // The Find dialog with a text; "All open scripts" ticked as a user does.
    void Find(const std::string& text, bool allOpen = false, std::function<void(TMF_Search*)> more = {}) {
        DriveFind([=](TMF_Search* d) {
            d->ComboBox1->SetText(text);
            if (allOpen) Tick(d->CheckBox4);
            if (more) more(d);
        });
        MF_Start->Find2Click(nullptr);
    }
    // Answers the next modal form as the Replace dialog; button 1 OK, 2 Replace All, 3 Cancel.
    void DriveReplace(std::function<void(TMF_Replace*)> use, int button) {
        QueueAnswer("Replace Text", [use, button](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_Replace*>(req.form);
            EXPECT_NE(d, nullptr) << req.caption;
            if (!d) return a;
            d->Show();
            use(d);
            (button == 1 ? d->Button1 : button == 2 ? d->Button2 : d->Button3)->Click();
            d->Hide();
            a.result = d->ModalResult();
            return a;
        });
    }
    // The Replace dialog confirmed with button 1 or 2; then the prompts get these answers.
    void Replace(const std::string& find, const std::string& with, int button, bool allOpen, bool prompt,
                 const std::vector<std::pair<std::string, int>>& answers = {}) {
        DriveReplace(
            [=](TMF_Replace* d) {
                d->ComboBox1->SetText(find);
                d->ComboBox2->SetText(with);
                if (allOpen) Tick(d->CheckBox5);
                if (d->CheckBox4->Checked() != prompt) Tick(d->CheckBox4);
            },
            button);
        for (const auto& [box, a] : answers) QueueAnswer(box, a);
        MF_Start->Replace2Click(nullptr);
    }
    static void Tick(TCheckBox* box) {
        box->SetChecked(!box->Checked());
        box->Click();
    }
    int NotFoundBoxes() const {
        return static_cast<int>(
            BoxTexts().CountIf([](const std::string& t) { return t.rfind("Search string '", 0) == 0; }));
    }
    static std::string Stored(const std::string& name) {
        TRegistry r;
        r.SetRootKey(HKEY_CURRENT_USER);
        if (!r.OpenKey(RegistryRoot + "\\Search", false) || !r.ValueExists(name)) return "<none>";
        return r.ReadString(name);
    }
    static void Store(const std::string& name, const std::string& value) {
        TRegistry r;
        r.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(RegistryRoot + "\\Search", true));
        r.WriteString(name, value);
    }
};

// A script of 4 MB with 1,000,000 occurrences, the real dialogs: the text
// typed into "Replace Text", "Replace All" clicked where it is drawn, the
// first prompt answered Yes and the second All with their keys; the rest is
// replaced while the progress box lets events through, and one undo step
// brings the script back. The real dialogs run nested event loops, which
// end at once in a test process where an earlier test has closed the
// program: this test stands first (ctest runs each test in a process of its own).
TEST_F(SearchCommandsTest, AllAtThePromptReplacesEveryOccurrenceOfALargeScript) {
    std::string text;
    const std::string line = "push @l, $v,$v,$v,$v,$v,$v,$v,$v,$v,$v;\n";
    for (int i = 0; i < 100000; ++i) text += line;
    ASSERT_EQ(text.size(), 4000000u);
    OpenSlots({{0, text}});
    MakeCurrent(0);
    W(0)->DCMemo1->SetCaret(0, 0);
    Platform::SetProgressDelay(0);
    struct Restore {
        ~Restore() { Platform::SetProgressDelay(400); }
    } restore;
    Platform::SetModalResponder(nullptr);
    bool typed = false, sawProgress = false;
    std::vector<std::string> prompts;
    QPointer<QMessageBox> answered;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) return;
        if (qobject_cast<QProgressDialog*>(top)) sawProgress = true;
        if (top == MF_Replace->Handle() && !typed) {
            typed = true;
            MF_Replace->ComboBox1->SetFocus();
            QTest::keyClicks(MF_Replace->ComboBox1->Handle(), "$v");
            MF_Replace->ComboBox2->SetFocus();
            QTest::keyClicks(MF_Replace->ComboBox2->Handle(), "$sum");
            EXPECT_TRUE(MF_Replace->CheckBox4->Checked());   // "Prompt on replace"
            QWidget* all = MF_Replace->Button2->Handle();
            QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
        } else if (auto* box = qobject_cast<QMessageBox*>(top); box && box != answered) {
            // The underlined letter of a button answers the box.
            answered = box;
            prompts.push_back(box->text().toStdString());
            QTest::keyClick(box, prompts.size() == 1 ? Qt::Key_Y : Qt::Key_A);
        }
    });
    user.start(10);
    MF_Start->Replace2Click(nullptr);
    user.stop();
    EXPECT_TRUE(typed);
    EXPECT_EQ(prompts,
              (std::vector<std::string>{"Replace this occurence of '$v'?", "Replace this occurence of '$v'?"}));
    EXPECT_TRUE(sawProgress);
    const std::string after = W(0)->MemoSource1->RawText();
    EXPECT_EQ(after.find("$v"), std::string::npos);
    EXPECT_EQ(after.size(), text.size() + 2 * 1000000);
    EXPECT_EQ(after.substr(0, 50), "push @l, $sum,$sum,$sum,$sum,$sum,$sum,$sum,$sum,$");
    W(0)->MemoSource1->Undo();
    EXPECT_EQ(W(0)->MemoSource1->RawText(), text);
    EXPECT_FALSE(W(0)->MemoSource1->CanUndo());
    // At the end the changed script closes unsaved.
    Platform::SetModalResponder([](const Platform::ModalRequest&) {
        Platform::ModalAnswer a;
        a.result = mrNo;
        return a;
    });
}

TEST_F(SearchCommandsTest, EveryCommandNeedsACurrentWindow) {
    MF_Start->Find2Click(nullptr);
    MF_Start->FindNext1Click(nullptr);
    MF_Start->Replace2Click(nullptr);
    MF_Start->GotoLine1Click(nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1057, 1058, 1079, 1080}));
    for (const auto& b : boxes) EXPECT_NE(b.kind, "Form");
}

TEST_F(SearchCommandsTest, TheFindDialogOpensFromTheSelectionAndTheLastOptions) {
    OpenSlots({{0, "alpha beta\ngamma beta\n"}});
    // A selection within one line gives the text and Scope "Global"; with one
    // window "All open scripts" is unticked and disabled.
    W(0)->DCMemo1->SetSelection(0, 6, 0, 10);
    DriveFind(
        [](TMF_Search* d) {
            EXPECT_EQ(d->Caption(), "Find Text");
            EXPECT_EQ(d->ComboBox1->Text(), "beta");
            EXPECT_TRUE(d->RadioButton7->Checked());
            EXPECT_FALSE(d->CheckBox4->Enabled());
            EXPECT_FALSE(d->CheckBox4->Checked());
            Tick(d->CheckBox1);
            d->RadioButton2->SetChecked(true);
        },
        false);
    MF_Start->Find2Click(nullptr);
    // Cancel keeps the options; the text from the selection stays for the next opening.
    EXPECT_FALSE(MF_Search->CaseSensitive);
    EXPECT_TRUE(MF_Search->Forward);
    EXPECT_EQ(MF_Search->LastFindText, "beta");

    // A selection over two lines opens with Scope "Selected text" and the last text.
    W(0)->DCMemo1->SetSelection(0, 2, 1, 3);
    NewScriptWindow("second", "x\n");
    MakeCurrent(0);
    W(0)->DCMemo1->SetSelection(0, 2, 1, 8);
    DriveFind([](TMF_Search* d) {
        EXPECT_EQ(d->ComboBox1->Text(), "beta");
        EXPECT_TRUE(d->RadioButton8->Checked());
        // Two windows: "All open scripts" may be ticked, and ties Direction and Scope.
        ASSERT_TRUE(d->CheckBox4->Enabled());
        Tick(d->CheckBox4);
        EXPECT_TRUE(d->RadioButton1->Checked());
        EXPECT_TRUE(d->RadioButton7->Checked());
        EXPECT_FALSE(d->RadioButton2->Enabled());
        EXPECT_FALSE(d->RadioButton8->Enabled());
        Tick(d->CheckBox4);
        EXPECT_TRUE(d->RadioButton2->Enabled());
        EXPECT_TRUE(d->RadioButton8->Enabled());
        d->RadioButton8->SetChecked(true);
        d->ComboBox1->SetText("gamma");
        Tick(d->CheckBox1);
        d->RadioButton4->SetChecked(true);
    });
    MF_Start->Find2Click(nullptr);
    EXPECT_TRUE(MF_Search->CaseSensitive);
    EXPECT_FALSE(MF_Search->GlobalScope);
    EXPECT_FALSE(MF_Search->FromCursor);
    EXPECT_EQ(MF_Search->FindText, "gamma");
    EXPECT_TRUE(MF_Start->FindNext1->Enabled());   // "gamma" lies inside the selected lines

    // The Replace dialog shows the Find's text and options, and Find the Replace's.
    W(0)->DCMemo1->SetCaret(0, 0);
    DriveReplace(
        [](TMF_Replace* d) {
            EXPECT_EQ(d->ComboBox1->Text(), "gamma");
            EXPECT_TRUE(d->CheckBox1->Checked());
            EXPECT_TRUE(d->RadioButton6->Checked());
            EXPECT_TRUE(d->CheckBox4->Checked());
            d->ComboBox1->SetText("alpha");
            Tick(d->CheckBox2);
            Tick(d->CheckBox5);
        },
        3);
    MF_Start->Replace2Click(nullptr);
    EXPECT_TRUE(MF_Start->FindNext1->Enabled());   // Cancel leaves the sequence open
    EXPECT_EQ(MF_Search->LastFindText, "gamma");
}

// Find with "All open scripts", then Find Next (F3) until the sequence ends:
// the slot of each hit, and whether the search had wrapped past slot 9.
struct SequenceCase {
    const char* name;
    std::map<int, int> hits;   // every open slot and its number of hits
    int current;
    std::vector<int> searchSlots;   // SearchSlot after Find and after each F3; 10 ends
    std::vector<bool> wrapped;
    int notFound;   // not-found messages on the way
};

TEST_F(SearchCommandsTest, FindNextGoesThroughTheOpenWindowsInSlotOrder) {
    const SequenceCase cases[] = {
        {"later windows, then the ones before the start",
         {{0, 1}, {1, 0}, {2, 1}, {3, 1}},
         2,
         {2, 3, 0, 10},
         {false, false, true, false},
         4},
        {"from slot 9 on to slot 0", {{0, 1}, {4, 1}, {9, 1}}, 9, {9, 0, 4, 10}, {false, true, true, false}, 3},
        {"a miss in the current window goes on at once", {{1, 1}, {3, 0}, {5, 0}}, 3, {1, 10}, {true, false}, 3},
        {"two hits in one window before the next", {{0, 1}, {1, 2}}, 1, {1, 1, 0, 10}, {false, false, true, false}, 2},
        {"nothing anywhere", {{0, 0}, {1, 0}}, 0, {10}, {true}, 2},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> texts;
        for (const auto& [k, n] : c.hits) {
            std::string t = "start\n";
            for (int i = 0; i < n; ++i) t += "a hit here\n";
            texts[k] = t + "end\n";
        }
        OpenSlots(texts);
        MakeCurrent(c.current);
        ASSERT_EQ(CurrentSlot(), c.current);
        boxes.clear();
        std::vector<int> searchSlots;
        std::vector<bool> wrapped;
        Find("hit", true);
        for (int step = 0; step < 12; ++step) {
            searchSlots.push_back(MF_Search->SearchSlot);
            wrapped.push_back(MF_Search->Wrapped);
            EXPECT_EQ(MF_Start->FindNext1->Enabled(), MF_Search->SearchSlot != 10);
            if (MF_Search->SearchSlot == 10) break;
            EXPECT_EQ(CurrentSlot(), MF_Search->SearchSlot);   // the hit's window has the focus
            EXPECT_EQ(MF_Search->StartSlot, c.current);
            MF_Start->FindNext1->Click();
        }
        EXPECT_EQ(searchSlots, c.searchSlots);
        EXPECT_EQ(wrapped, c.wrapped);
        EXPECT_EQ(NotFoundBoxes(), c.notFound);
        EXPECT_TRUE(ErrorCodes().empty());
        MF_Start->CloseAll1Click(nullptr);
        Pump();
    }
}

TEST_F(SearchCommandsTest, F3PressedInAScriptWindowRunsFindNext) {
    // The main bar's shortcuts act from the script windows too.
    OpenSlots({{0, "a x a\n"}});
    Find("a");
    ASSERT_EQ(W(0)->DCMemo1->CaretColumn(), 1);
    QWidget* editor = W(0)->DCMemo1->View();
    editor->window()->activateWindow();
    editor->setFocus();
    ASSERT_TRUE(vt::WaitUntil([&] { return editor->window()->isActiveWindow() && editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 5);
}

TEST_F(SearchCommandsTest, FindNextStaysInItsWindowAndEndsWhenThatWindowCloses) {
    OpenSlots({{0, "one two\ntwo\n"}, {1, "two\n"}});
    MakeCurrent(0);
    W(0)->DCMemo1->SetCaret(1, 3);
    // Without "All open scripts", backward, the window of the hit only.
    Find("two", false, [](TMF_Search* d) { d->RadioButton2->SetChecked(true); });
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 1);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 0);
    MF_Start->FindNext1->Click();
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 0);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 4);
    MF_Start->FindNext1->Click();
    // No hit before the first: said, and the sequence ends.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_NE(BoxTexts().back().find("Search string 'two' not found"), std::string::npos) << BoxTexts().back();
    EXPECT_FALSE(MF_Start->FindNext1->Enabled());
    EXPECT_EQ(MF_Search->SearchSlot, 10);
    EXPECT_EQ(CurrentSlot(), 0);

    // The hit's window closed while another stays open: Find Next ends the sequence.
    MakeCurrent(1);
    W(1)->DCMemo1->SetCaret(0, 0);
    Find("two", true);
    ASSERT_EQ(MF_Search->SearchSlot, 1);
    W(1)->Close();
    Pump();
    boxes.clear();
    MF_Start->FindNext1Click(nullptr);
    EXPECT_FALSE(MF_Start->FindNext1->Enabled());
    EXPECT_TRUE(boxes.empty());

    // An empty text searches nothing and ends the sequence.
    W(0)->DCMemo1->SetCaret(0, 0);
    Find("one");
    ASSERT_TRUE(MF_Start->FindNext1->Enabled());
    Find("");
    EXPECT_FALSE(MF_Start->FindNext1->Enabled());
}

TEST_F(SearchCommandsTest, ReplaceAllAcrossScriptsWithThePromptIsOneUndoPerScript) {
    const std::string text = "my $foo = foo();\nprint foo;\n";
    OpenSlots({{0, text}, {2, text}, {5, "nothing\n"}, {7, text}});
    MakeCurrent(2);
    W(2)->DCMemo1->SetCaret(0, 0);
    // Each window's first prompt is answered "All"; the window without the text
    // says so. Windows follow the current one in slot order: 2, 5, 7, then 0.
    boxes.clear();
    Replace("foo", "bar", 2, true, true,
            {{"Replace this occurence of 'foo'?", mrAll},
             {"Search string 'foo' not found", mrOk},
             {"Replace this occurence of 'foo'?", mrAll},
             {"Replace this occurence of 'foo'?", mrAll}});
    const std::string replaced = "my $bar = bar();\r\nprint bar;\r\n";
    for (int k : {0, 2, 7}) EXPECT_EQ(Text(k), replaced) << k;
    std::vector<std::string> order;
    for (const auto& b : boxes)
        if (b.kind == "MessageDlg") order.push_back(b.text);
    EXPECT_EQ(order,
              (std::vector<std::string>{"Replace this occurence of 'foo'?", "Search string 'foo' not found",
                                        "Replace this occurence of 'foo'?", "Replace this occurence of 'foo'?"}));
    EXPECT_FALSE(MF_Start->FindNext1->Enabled());
    for (int k : {0, 2, 7}) {
        W(k)->MemoSource1->Undo();
        EXPECT_EQ(Text(k), "my $foo = foo();\r\nprint foo;\r\n") << k;
        EXPECT_FALSE(W(k)->MemoSource1->CanUndo()) << k;
    }
}

TEST_F(SearchCommandsTest, OkAcrossScriptsReplacesOneOccurrenceWhereTheNextOneIs) {
    OpenSlots({{0, "foo\n"}, {3, "foo foo\n"}, {8, "foo\n"}});
    MakeCurrent(3);
    W(3)->DCMemo1->SetCaret(0, 7);   // nothing after the origin here
    Replace("foo", "bar", 1, true, false);
    EXPECT_EQ(Text(3), "foo foo\r\n");
    EXPECT_EQ(Text(8), "bar\r\n");   // the first later window, wrapping past slot 9
    EXPECT_EQ(Text(0), "foo\r\n");
    EXPECT_EQ(CurrentSlot(), 8);
    EXPECT_EQ(NotFoundBoxes(), 1);

    // With the current window in slot 8 and nothing there, slots 0 .. 7 follow.
    Replace("bar", "baz", 1, true, false);
    Replace("foo", "qux", 1, true, false);
    EXPECT_EQ(Text(0), "qux\r\n");
    EXPECT_EQ(Text(3), "foo foo\r\n");
    EXPECT_EQ(CurrentSlot(), 0);
    // The windows passed over said only that the text is not there.
    for (const std::string& t : BoxTexts()) EXPECT_EQ(t.rfind("Search string '", 0), 0u) << t;
}

TEST_F(SearchCommandsTest, AReadOnlyWindowStopsAReplaceAcrossScriptsBeforeAnyChange) {
    OpenSlots({{0, "foo\n"}, {1, "foo\n"}, {2, "foo\n"}});
    W(2)->DCMemo1->SetReadOnly(true);
    MakeCurrent(0);
    Replace("foo", "bar", 2, true, false);
    for (int k : {0, 1, 2}) EXPECT_EQ(Text(k), "foo\r\n") << k;
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Nothing was replaced: script2 cannot be changed.");
    EXPECT_EQ(boxes.back().type, mtError);

    // Without "All open scripts" the other windows do not matter.
    Replace("foo", "bar", 2, false, false);
    EXPECT_EQ(Text(0), "bar\r\n");
    EXPECT_EQ(Text(1), "foo\r\n");
}

TEST_F(SearchCommandsTest, HistoriesKeepTheNewestFirstInTheSettings) {
    for (int n = 1; n <= 5; ++n) Store("F" + std::to_string(n), "old" + std::to_string(n));
    OpenSlots({{0, "old5 x\n"}});
    std::vector<std::string> listed;
    DriveFind([&](TMF_Search* d) {
        for (int i = 0; i < d->ComboBox1->ItemCount(); ++i) listed.push_back(d->ComboBox1->Items(i));
        d->ComboBox1->SetText("old5");
    });
    MF_Start->Find2Click(nullptr);
    EXPECT_EQ(listed, (std::vector<std::string>{"old1", "old2", "old3", "old4", "old5"}));
    const std::vector<std::string> expect = {"old5", "old1", "old2", "old3", "old4", "-", "-"};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(Stored("F" + std::to_string(n)), expect[n - 1]) << n;
    EXPECT_EQ(Stored("F30"), "-");

    // "-" and the empty text are searched for but never recorded.
    Find("-");
    EXPECT_EQ(BoxTexts().back(), "Search string '-' not found");
    EXPECT_EQ(Stored("F1"), "old5");

    // Replace keeps its own two lists; an empty replacement is not recorded.
    Replace("x", "", 1, false, false);
    EXPECT_EQ(Stored("T1"), "x");
    EXPECT_EQ(Stored("R1"), "-");
    EXPECT_EQ(Text(0), "old5 \r\n");
}

TEST_F(SearchCommandsTest, GoToLineChecksTheNumberAndKeepsAHistory) {
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "line " + std::to_string(i) + "\n";
    OpenSlots({{0, text}});
    W(0)->DCMemo1->SetCaret(9, 3);
    // Each attempt is typed and confirmed with OK; the dialog stays open after a wrong one.
    auto drive = [this](std::vector<std::string> attempts, std::string* shown) {
        QueueAnswer("Go to Line Number", [=](const Platform::ModalRequest& req) {
            auto* d = dynamic_cast<TMF_GotoLineNumber*>(req.form);
            EXPECT_NE(d, nullptr);
            Platform::ModalAnswer a;
            if (!d) return a;
            d->Show();
            if (shown) *shown = d->ComboBox1->Text();
            for (const std::string& t : attempts) {
                d->ComboBox1->SetText(t);
                d->Button1->Click();
                if (GotoLineClosedByOk) break;
            }
            if (!GotoLineClosedByOk) d->Button2->Click();
            return a;
        });
        MF_Start->GotoLine1Click(nullptr);
    };
    // The gutter numbers 121 lines: the empty one after the final line end too.
    std::string shown;
    drive({"0", "-3", "122", "12a", " 120 "}, &shown);
    EXPECT_EQ(shown, "10");   // the caret's line, counted from 1
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Line number must be between 1 and 121.", "Line number must be between 1 and 121.",
                              "Line number must be between 1 and 121.", "\"12a\" is not a valid integer value."}));
    for (const auto& b : boxes)
        if (b.kind == "MessageDlg") {
            EXPECT_EQ(b.buttons, TMsgDlgButtons{mbYes});
        }
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 119);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 0);
    EXPECT_EQ(Stored("G1"), "120");

    drive({"121"}, nullptr);
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 120);

    // Cancel leaves the caret; the list holds the accepted numbers, newest first.
    drive({"7"}, nullptr);
    drive({"9x"}, &shown);
    EXPECT_EQ(BoxTexts().back(), "\"9x\" is not a valid integer value.");
    EXPECT_EQ(shown, "7");
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 6);
    EXPECT_EQ(Stored("G1"), "7");
    EXPECT_EQ(Stored("G2"), "121");
    EXPECT_EQ(Stored("G3"), "120");

    // Escape typed in the number box cancels the dialog as its Cancel button does.
    bool closed = false;
    QueueAnswer("Go to Line Number", [&](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        auto* d = dynamic_cast<TMF_GotoLineNumber*>(req.form);
        EXPECT_NE(d, nullptr);
        if (!d) return a;
        d->Show();
        d->ComboBox1->SetText("3");
        QTest::keyClick(d->ComboBox1->Handle(), Qt::Key_Escape);
        closed = !d->Showing();
        a.result = d->ModalResult();
        if (!closed) d->Button2->Click();
        return a;
    });
    MF_Start->GotoLine1Click(nullptr);
    EXPECT_TRUE(closed);
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 6);
    EXPECT_EQ(Stored("G1"), "7");
    EXPECT_EQ(Stored("G4"), "-");
}

// What the user types into the boxes with the keyboard is what is searched,
// written and gone to, whatever entries of the histories it resembles; Enter
// presses the dialog's confirming button.
TEST_F(SearchCommandsTest, TypedTextIsUsedAsTypedAndEnterConfirms) {
    std::string text = "foo FOO\nuse Exporter;\n";
    for (int i = 3; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
    OpenSlots({{0, text}});
    Store("F1", "foo");
    Store("R1", "Xporter");
    Store("G1", "12");
    // Keys go to the dialog's box as they would from the keyboard; Enter last.
    // The focus leaves the box once on the way, as a Tab to the options would.
    auto typeInto = [](TComboBox* box, const QString& keys) {
        box->SetFocus();
        QTest::keyClicks(box->Handle(), keys);
    };
    auto answerWithEnter = [this](const std::string& dialog, std::function<void(TForm*)> type) {
        QueueAnswer(dialog, [type](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            EXPECT_NE(req.form, nullptr);
            if (!req.form) return a;
            req.form->Show();
            type(req.form);
            a.result = req.form->ModalResult();
            EXPECT_NE(a.result, mrNone) << "Enter did not confirm " << req.caption;
            if (req.form->Showing()) req.form->Hide();
            return a;
        });
    };

    // Find: "FOO" with "Case sensitive" (ticked with the space bar).
    answerWithEnter("Find Text", [&](TForm* f) {
        auto* d = static_cast<TMF_Search*>(f);
        typeInto(d->ComboBox1, "FOO");
        d->CheckBox1->SetFocus();
        QTest::keyClick(d->CheckBox1->Handle(), Qt::Key_Space);
        EXPECT_EQ(d->ComboBox1->Text(), "FOO");
        QTest::keyClick(d->ComboBox1->Handle(), Qt::Key_Return);
    });
    MF_Start->Find2Click(nullptr);
    EXPECT_EQ(MF_Search->FindText, "FOO");
    EXPECT_TRUE(MF_Search->CaseSensitive);
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 0);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 7);
    EXPECT_EQ(Stored("F1"), "FOO");
    EXPECT_EQ(Stored("F2"), "foo");

    // Replace: "xporter" stays small beside the history's "Xporter".
    answerWithEnter("Replace Text", [&](TForm* f) {
        auto* d = static_cast<TMF_Replace*>(f);
        d->ComboBox1->SetText("");
        typeInto(d->ComboBox1, "Exporter");
        typeInto(d->ComboBox2, "xporter");
        d->CheckBox4->SetFocus();
        QTest::keyClick(d->CheckBox4->Handle(), Qt::Key_Space);   // no prompt
        QTest::keyClick(d->ComboBox2->Handle(), Qt::Key_Return);
    });
    MF_Start->Replace2Click(nullptr);
    EXPECT_EQ(Text(0).substr(0, 23), "foo FOO\r\nuse xporter;\r\n");
    EXPECT_EQ(Stored("R1"), "xporter");
    EXPECT_EQ(Stored("R2"), "Xporter");

    // Go to Line opens with the caret's line selected: "1" typed replaces it
    // and stays "1" beside the history's "12".
    W(0)->DCMemo1->SetCaret(5, 2);
    std::string shown;
    answerWithEnter("Go to Line Number", [&](TForm* f) {
        auto* d = static_cast<TMF_GotoLineNumber*>(f);
        shown = d->ComboBox1->Text();
        QTest::keyClicks(d->ComboBox1->Handle(), "1");
        EXPECT_EQ(d->ComboBox1->Text(), "1");
        QTest::keyClick(d->ComboBox1->Handle(), Qt::Key_Return);
    });
    MF_Start->GotoLine1Click(nullptr);
    EXPECT_EQ(shown, "6");
    EXPECT_EQ(W(0)->DCMemo1->CaretLine(), 0);
    EXPECT_EQ(Stored("G1"), "1");
    EXPECT_EQ(Stored("G2"), "12");
}

// A text longer than the boxes take is refused with a message and the
// dialog stays open; nothing is cut short. 40,000 characters are searched.
TEST_F(SearchCommandsTest, ATooLongSearchTextIsRefusedNotCut) {
    const std::string data(40000, 'Q');
    OpenSlots({{0, "my $b64 = '" + data + "';\n"}});
    std::vector<std::string> held;
    std::vector<bool> open;
    DriveFind([&](TMF_Search* d) {
        for (const std::string& t : {std::string(70000, 'Q'), data}) {
            Clipboard()->SetAsText(t);
            d->ComboBox1->SetText("");
            d->ComboBox1->SetFocus();
            QTest::keyClick(d->ComboBox1->Handle(), Qt::Key_V, Qt::ControlModifier);   // pasted
            held.push_back(d->ComboBox1->Text());
            if (t.size() == data.size()) break;   // OK is pressed by DriveFind
            d->Button1->Click();
            open.push_back(d->ModalResult() == 0);
        }
    });
    MF_Start->Find2Click(nullptr);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].size(), 70000u);
    EXPECT_EQ(held[1], data);
    EXPECT_EQ(open, std::vector<bool>{true});
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"The text to find is longer than 65535 characters (70000); shorten it."});
    EXPECT_EQ(MF_Search->FindText, data);
    EXPECT_EQ(W(0)->DCMemo1->CaretColumn(), 11 + 40000);
}

}   // namespace
