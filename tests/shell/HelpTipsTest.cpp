// The Help menu, the help pages, the Tip window and the About box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "platform/vcl/Registry.h"
#include "platform/win/Shell.h"
#include "shell/About.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "mainbar/WebAddresses.h"
#include "support/Fixture.h"

namespace {

const std::string kTipHead = "\r\n\r\nDid you know...\r\n\r\n";

class HelpTipsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        Platform::SetShellOpenHook(
            [this](const std::string& op, const std::string& file) { opened.push_back(op + " " + file); });
    }
    void TearDown() override {
        Platform::SetShellOpenHook(nullptr);
        vt::AppTest::TearDown();
    }

    static std::string Stored(const std::string& name) {
        TRegistry r;
        r.SetRootKey(HKEY_CURRENT_USER);
        if (!r.OpenKey(RegistryRoot + "\\Tips", false) || !r.ValueExists(name)) return "<none>";
        return r.ReadString(name);
    }
    static void Store(const std::string& name, const std::string& value) {
        TRegistry r;
        r.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(RegistryRoot + "\\Tips", true));
        r.WriteString(name, value);
    }

    // Answers the next modal form as the Tip window: shows it, lets the test
    // look and click, then closes it with its "Close" button.
    void DriveTips(std::function<void(TMF_Tips*)> use) {
        QueueAnswer([use](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* tips = dynamic_cast<TMF_Tips*>(req.form);
            EXPECT_NE(tips, nullptr) << req.caption;
            if (tips) {
                tips->Show();
                use(tips);
                tips->Button1->Click();
            }
            a.result = mrCancel;
            return a;
        });
    }
    int TipBoxes() const {
        int n = 0;
        for (const auto& b : boxes) n += b.kind == "Form" && b.caption == "Tip";
        return n;
    }

    std::vector<std::string> opened;
};

TEST_F(HelpTipsTest, TipCycleFromTheStoredIndex) {
    struct Case {
        const char* stored;   // "CTip" before opening
        std::vector<int> shown;   // tips shown: at opening, then after each "Next Tip >"
        const char* storedAfter;   // "CTip" after closing
    };
    // Tip 10 stands for "the last tip", shown for every index outside 0 to 9.
    const Case cases[] = {
        {"9", {9, 10, 0}, "1"}, {"-3", {10, 0}, "1"}, {"57", {10, 0}, "1"}, {"10", {10}, "0"},
        {"x", {0}, "1"},        {"$5", {0}, "1"},     {"", {0, 1, 2}, "3"},
    };
    StartApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CTip ") + c.stored);
        Store("CTip", c.stored);
        std::vector<std::string> texts;
        DriveTips([&](TMF_Tips* tips) {
            texts.push_back(tips->DCMemo1->Text());
            for (size_t i = 1; i < c.shown.size(); ++i) {
                tips->Button2->Click();
                texts.push_back(tips->DCMemo1->Text());
            }
        });
        MF_Start->Tips1->Click();
        ASSERT_EQ(texts.size(), c.shown.size());
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], kTipHead + TMF_Tips::TipText(c.shown[i]));
        EXPECT_EQ(Stored("CTip"), c.storedAfter);
    }
    EXPECT_EQ(TMF_Tips::TipText(0), "To display the code templates press Ctrl+J in the code editor.");
    EXPECT_EQ(TMF_Tips::TipText(-1), TMF_Tips::TipText(10));
    EXPECT_EQ(TMF_Tips::TipText(10),
              "To preview HTML or text output from your script during the debugging process use the cursor or the "
              "standard keyboard navigation keys.");
}

TEST_F(HelpTipsTest, FirstStartShowsTheTipsOnceAndNotAgain) {
    bool ticked = true;
    std::string text;
    DriveTips([&](TMF_Tips* tips) {
        ticked = tips->CheckBox1->Checked();
        text = tips->DCMemo1->Text();
    });
    keepStartupTips = true;
    StartApp();
    EXPECT_TRUE(MF_Start->Timer3->Enabled());
    ASSERT_TRUE(vt::WaitUntil([&] { return TipBoxes() > 0; }));
    ASSERT_EQ(TipBoxes(), 1);
    EXPECT_FALSE(MF_Start->Timer3->Enabled());
    EXPECT_FALSE(ticked);
    EXPECT_EQ(text, kTipHead + TMF_Tips::TipText(0));
    EXPECT_EQ(Stored("CTip"), "1");
    EXPECT_EQ(Stored("DTip"), "t");
    EXPECT_EQ(Stored("ChBTip"), "t");
    StopApp();

    StartApp();
    EXPECT_FALSE(MF_Start->Timer3->Enabled());
    EXPECT_EQ(TipBoxes(), 1);
}

TEST_F(HelpTipsTest, TickingTheBoxShowsTipsAtTheNextStart) {
    StartApp();
    DriveTips([](TMF_Tips* tips) {
        EXPECT_FALSE(tips->CheckBox1->Checked());
        tips->CheckBox1->SetChecked(true);
    });
    MF_Start->Tips1->Click();
    EXPECT_EQ(Stored("DTip"), "f");
    EXPECT_EQ(Stored("ChBTip"), "f");
    StopApp();

    bool ticked = false;
    std::string text;
    DriveTips([&](TMF_Tips* tips) {
        ticked = tips->CheckBox1->Checked();
        text = tips->DCMemo1->Text();
    });
    keepStartupTips = true;
    StartApp();
    EXPECT_TRUE(MF_Start->Timer3->Enabled());
    ASSERT_TRUE(vt::WaitUntil([&] { return TipBoxes() >= 2; }));
    ASSERT_EQ(TipBoxes(), 2);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(text, kTipHead + TMF_Tips::TipText(1));
    EXPECT_EQ(Stored("CTip"), "2");
}

TEST_F(HelpTipsTest, TipWindowPlacedBelowTheBar) {
    StartApp();
    const std::pair<int, int> cases[] = {{77, 85}, {76, 84}, {75, 83}, {46, 83}, {120, 128}};
    for (const auto& [bar, top] : cases) {
        SCOPED_TRACE(bar);
        MF_Start->BarHeight = bar;
        int left = -1, shownTop = -1;
        DriveTips([&](TMF_Tips* tips) {
            left = tips->Left();
            shownTop = tips->Top();
        });
        MF_Start->Tips1->Click();
        EXPECT_EQ(left, 211);
        EXPECT_EQ(shownTop, top);
    }
}

TEST_F(HelpTipsTest, TheTipPaneNeverKeepsTheFocus) {
    StartApp();
    DriveTips([](TMF_Tips* tips) {
        tips->DCMemo1->SetFocus();
        EXPECT_TRUE(vt::WaitUntil([&] { return !tips->DCMemo1->Focused(); }));
    });
    MF_Start->Tips1->Click();
}

TEST_F(HelpTipsTest, EscapeClosesTheTipWindowAsCloseDoes) {
    StartApp();
    struct Case {
        const char* focused;   // the control that has the keyboard when Escape is pressed
        bool tick;   // "Show tips at startup" ticked first
        const char* storedShown;
    } cases[] = {{"Button2", false, "t"}, {"CheckBox1", true, "f"}, {"Button1", false, "t"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        Store("CTip", "4");
        Store("ChBTip", "t");
        bool closed = false;
        QueueAnswer([&](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* tips = dynamic_cast<TMF_Tips*>(req.form);
            EXPECT_NE(tips, nullptr);
            if (!tips) return a;
            tips->Show();
            if (c.tick) QTest::mouseClick(tips->CheckBox1->Handle(), Qt::LeftButton, {}, QPoint(6, 8));
            EXPECT_EQ(tips->CheckBox1->Checked(), c.tick);
            auto* control = dynamic_cast<TControl*>(tips->FindComponent(c.focused));
            EXPECT_NE(control, nullptr);
            if (control) QTest::keyClick(control->Handle(), Qt::Key_Escape);
            closed = !tips->Showing();
            a.result = tips->ModalResult();
            return a;
        });
        MF_Start->Tips1->Click();
        EXPECT_TRUE(closed);
        // What closing stores: the next tip and the start-up choice.
        EXPECT_EQ(Stored("CTip"), "5");
        EXPECT_EQ(Stored("DTip"), c.storedShown);
        EXPECT_EQ(Stored("ChBTip"), c.storedShown);
        Pump(50);   // the closed window frees itself
    }
    // Other keys leave the window open.
    bool open = false;
    QueueAnswer([&](const Platform::ModalRequest& req) {
        auto* tips = dynamic_cast<TMF_Tips*>(req.form);
        if (tips) {
            tips->Show();
            QTest::keyClick(tips->Button2->Handle(), Qt::Key_Escape, Qt::ShiftModifier);
            QTest::keyClick(tips->Button2->Handle(), Qt::Key_Q);
            open = tips->Showing();
            tips->Button1->Click();
        }
        return Platform::ModalAnswer();
    });
    MF_Start->Tips1->Click();
    EXPECT_TRUE(open);
}

TEST_F(HelpTipsTest, HelpPagesForEveryContextString) {
    StartApp();
    const std::string help = ProgramDir() + "/help/";
    const std::string index = vt::ReadFile(help + "index.html");
    for (const char* context : {"7004", "301", "303", "411", "412", "413", "414", "415", "40001"}) {
        SCOPED_TRACE(context);
        const std::string page = help + context + ".html";
        EXPECT_NE(vt::ReadFile(page).find("<h2>"), std::string::npos);
        EXPECT_NE(index.find(std::string("href=\"") + context + ".html\""), std::string::npos);
        Application->HelpJump(context);
        EXPECT_EQ(Platform::HelpWindowPage(), page);
    }
    MF_Start->HelpTopics1->Click();
    EXPECT_EQ(Platform::HelpWindowPage(), help + "index.html");
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Vostrane Help") ++helpWindows;
    EXPECT_EQ(helpWindows, 1);
    MF_Start->KeyboardMap1->Click();
    EXPECT_EQ(Platform::HelpWindowPage(), help + "7004.html");
    EXPECT_NE(vt::ReadFile(help + "7004.html").find("Ctrl+Shift+1"), std::string::npos);
    // Exit tells the help window to close.
    StopApp();
    EXPECT_EQ(Platform::HelpWindowPage(), "");
}

// The Keyboard Map lists the keys of the main bar's commands, no more and no
// fewer (Ctrl+J, the code editor's own key, besides).
TEST_F(HelpTipsTest, KeyboardMapListsTheShortcutsOfTheMainBar) {
    StartApp();
    const std::string page = vt::ReadFile(ProgramDir() + "/help/7004.html");
    std::set<std::string> listed;
    for (size_t at = page.find("<tr><td>"); at != std::string::npos; at = page.find("<tr><td>", at + 1)) {
        const size_t from = at + 8, to = page.find("</td>", from);
        std::string keys = page.substr(from, to - from);
        // "Ctrl+1 to Ctrl+9": the nine keys.
        const size_t range = keys.find("1 to ");
        if (range != std::string::npos) {
            const std::string prefix = keys.substr(0, range);
            for (char n = '1'; n <= '9'; ++n) listed.insert(prefix + n);
            continue;
        }
        for (size_t p = 0; p <= keys.size();) {
            const size_t comma = std::min(keys.find(", ", p), keys.size());
            listed.insert(keys.substr(p, comma - p));
            p = comma + 2;
        }
    }
    std::set<std::string> shortcuts{"Ctrl+J"};
    for (int i = 0; i < MF_Start->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(MF_Start->Components(i)); item && !item->ShortCut().empty())
            shortcuts.insert(item->ShortCut());
    EXPECT_EQ(listed, shortcuts);
}

TEST_F(HelpTipsTest, WebCommandsGoToTheOpener) {
    StartApp();
    MF_Start->PerlLinks1->Click();
    MF_Start->PerlDocumentationOnline1->Click();
    MF_Start->Purchase1->Click();
    EXPECT_EQ(opened, (std::vector<std::string>{std::string("open ") + Web::PerlLinks,
                                                std::string("open ") + Web::PerlDocumentation,
                                                std::string("open ") + Web::HelpDesk}));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(HelpTipsTest, LocalPerlDocumentationIsOpenedOnlyAsADocument) {
    StartApp();
    const std::string dir = Root() + "/docs/";
    mkdir(dir.c_str(), 0700);
    vt::WriteFile(dir + "perl.html", "<html><body>perl</body></html>");
    vt::WriteFile(dir + "perltoc", "#!/bin/sh\necho run\n");
    chmod((dir + "perltoc").c_str(), 0755);
    vt::WriteFile(dir + "perl.sh", "#!/bin/sh\necho run\n");
    vt::WriteFile(dir + "perl.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    EXPECT_EQ(symlink("/bin/sh", (dir + "linked.html").c_str()), 0);
    struct Case {
        std::string path;
        bool opened;
    };
    const Case cases[] = {
        {dir + "perl.html", true},     {dir + "perltoc", false},     {dir + "perl.sh", false},
        {dir + "perl.desktop", false}, {dir + "linked.html", false}, {"sh", false},
        {dir + "missing.html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        opened.clear();
        boxes.clear();
        MF_Start->PerlDocFile = c.path;
        MF_Start->PerlDocumentationLocal1->Click();
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{"open " + c.path});
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(BoxTexts().size(), 1u);
            EXPECT_EQ(BoxTexts()[0], "\"" + c.path +
                                         "\" is a program, not a document.\r\n"
                                         "Perl Documentation (Local) opens documents only.");
        }
    }
}

TEST_F(HelpTipsTest, AboutBoxAndItsLink) {
    StartApp();
    QueueAnswer([this](const Platform::ModalRequest& req) {
        auto* about = dynamic_cast<TMF_About*>(req.form);
        EXPECT_NE(about, nullptr);
        Platform::ModalAnswer a;
        if (!about) return a;
        EXPECT_EQ(req.caption, "About Vostrane");
        EXPECT_EQ(about->Label1->Caption(), "Version 1.6");
        EXPECT_EQ(about->Label2->Caption(), Web::HomePage);
        EXPECT_EQ(about->Button1->Caption(), "OK");
        EXPECT_EQ(about->Label2->FontColor(), clBlue);

        auto move = [](TControl* c) {
            QMouseEvent ev(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(c->Handle(), &ev);
        };
        move(about->Label2);
        EXPECT_TRUE(about->Label2->FontUnderline());
        EXPECT_EQ(about->Label2->Cursor(), crHandPoint);
        move(about->Panel1);
        EXPECT_FALSE(about->Label2->FontUnderline());
        EXPECT_EQ(about->Label2->Cursor(), crArrow);
        move(about->Label2);
        move(about);
        EXPECT_FALSE(about->Label2->FontUnderline());

        QTest::mousePress(about->Label2->Handle(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(about->Label2->FontColor(), clRed);
        EXPECT_TRUE(opened.empty());
        QTest::mouseRelease(about->Label2->Handle(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(about->Label2->FontColor(), clBlue);
        EXPECT_EQ(opened, std::vector<std::string>{std::string("open ") + Web::HomePage});
        about->Button1->Click();
        a.result = mrOk;
        return a;
    });
    MF_Start->About1->Click();
    ASSERT_EQ(boxes.size(), 1u);
    Pump();   // the box frees itself once the command has returned
}

}   // namespace
