// The Help menu, the help pages, the Tip window and the About box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Shell.h"
#include "cgi/MF_EnvVar.h"
#include "edit/DatabaseTools.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/About.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "mainbar/WebAddresses.h"
#include "support/Fixture.h"

namespace {

// Tests, through the app fixture, the Help menu commands, the help pages in the program's help
// folder, the Tip window and the About box. The help pages are read as plain files with small
// string helpers and checked against the menus, tool buttons, controls and shortcuts of the
// running program. A modal form is handled by an answer queued with QueueAnswer before the command
// that opens it is clicked, so the answer runs while that click is still in progress. Shell opens
// are recorded in `opened` through a hook set in SetUp and removed in TearDown, and the tip state
// is read and written in the registry under RegistryRoot\Tips. Every text the Tip window shows
// starts with kTipHead.
const std::string kTipHead = "\r\n\r\nDid you know...\r\n\r\n";

// ---- the help pages as files: their links, places and the names they use ----

// A page's text with its entities read (&gt; is ">").
std::string Decoded(std::string s) {
    // "&amp;" comes last so a text is decoded once only: "&amp;gt;" holds no "&gt;" when that
    // entity is handled, and it becomes "&gt;", not ">".
    const std::pair<const char*, const char*> entities[] = {
        {"&gt;", ">"}, {"&lt;", "<"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, strlen(from), to);
    return s;
}

// Every value of the attribute in the page (href="x" gives x).
std::vector<std::string> AttributeValues(const std::string& page, const std::string& attribute) {
    std::vector<std::string> values;
    // The leading blank keeps "data-href=" from matching "href=", and only double-quoted values
    // are found.
    const std::string head = " " + attribute + "=\"";
    for (size_t at = page.find(head); at != std::string::npos; at = page.find(head, at + 1)) {
        const size_t from = at + head.size(), to = page.find('"', from);
        // A value whose closing quote is missing ends the scan; values before it are still
        // returned.
        if (to == std::string::npos) break;
        values.push_back(page.substr(from, to - from));
    }
    return values;
}

// The texts between each opening and closing tag ("<code>", "</code>") in the
// part of the page from `from` to `to`, entities read.
std::vector<std::string> Enclosed(const std::string& page, const std::string& open, const std::string& close,
                                  size_t from = 0, size_t to = std::string::npos) {
    std::vector<std::string> found;
    // Only opening tags that start before `to` count, but the closing tag may lie past `to`.
    for (size_t at = page.find(open, from); at != std::string::npos && at < to; at = page.find(open, at + 1)) {
        // The text runs to the first closing tag after the opening tag.
        const size_t end = page.find(close, at + open.size());
        if (end == std::string::npos) break;
        found.push_back(Decoded(page.substr(at + open.size(), end - at - open.size())));
    }
    return found;
}

// The help folder's pages by file name.
std::map<std::string, std::string> HelpPages(const std::string& folder) {
    std::map<std::string, std::string> pages;
    // A folder that cannot be opened gives an empty map, which the callers' assertions then
    // report.
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test keeps a file named only ".html" out. The map orders pages by name,
            // whatever order readdir returns them in.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                pages[name] = vt::ReadFile(folder + name);
        }
        closedir(d);
    }
    return pages;
}

// The topics on the program's own work; each stands in the contents and in the index.
const char* const kWorkTopics[] = {"run.html",      "output.html",         "debug.html",      "cgi.html",
                                   "browser.html",  "inputfiles.html",     "queryfiles.html", "envvars.html",
                                   "database.html", "301.html#replacement"};

// Adds to the app fixture the recording of shell opens, registry access to the tip values, and a
// driver for the Tip window.
class HelpTipsTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        Platform::SetShellOpenHook(
            [this](const std::string& op, const std::string& file) { opened.push_back(op + " " + file); });
    }
    void TearDown() override {
        // The hook is removed before the base teardown, so nothing can still write to `opened`
        // while the test object goes away.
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
        // A failed ASSERT here returns only from Store. The test goes on with the failure
        // recorded.
        ASSERT_TRUE(r.OpenKey(RegistryRoot + "\\Tips", true));
        r.WriteString(name, value);
    }

    // Answers the next modal form as the Tip window: shows it, lets the test
    // look and click, then closes it with its "Close" button.
    void DriveTips(std::function<void(TMF_Tips*)> use) {
        // The queued answer always returns mrCancel. The window itself is closed by clicking
        // Button1 ("Close"), so whatever Close stores is done before the command returns.
        QueueAnswer("Tip", [use](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            // A form captioned "Tip" that is not a TMF_Tips fails the check and is left alone.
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
    // Counts the Tip windows recorded in `boxes`. The record is kept across StopApp and StartApp
    // within one test, so counts include windows from an earlier start.
    int TipBoxes() const {
        return static_cast<int>(boxes.CountIf([](const auto& b) { return b.kind == "Form" && b.caption == "Tip"; }));
    }

    std::vector<std::string> opened;
};

TEST_F(HelpTipsTest, TipCycleFromTheStoredIndex) {
    // Each case traces the stored index through opening, "Next Tip >" clicks and closing. "9"
    // shows 9, then 10, then wraps to 0, and closing stores "1", the tip after the last one shown.
    // "-3" and "57" fall on tip 10. "x", "$5" and "" start at 0.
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
        // The index is written before each opening, so every case starts from its own value and
        // not from what the case before it stored.
        Store("CTip", c.stored);
        std::vector<std::string> texts;
        DriveTips([&](TMF_Tips* tips) {
            texts.push_back(tips->DCMemo1->Text());
            for (size_t i = 1; i < c.shown.size(); ++i) {
                tips->Button2->Click();
                texts.push_back(tips->DCMemo1->Text());
            }
        });
        // The click opens the Tip window and runs the queued answer, so `texts` is complete when
        // the click returns.
        MF_Start->Tips1->Click();
        ASSERT_EQ(texts.size(), c.shown.size());
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], kTipHead + TMF_Tips::TipText(c.shown[i]));
        EXPECT_EQ(Stored("CTip"), c.storedAfter);
    }
    EXPECT_EQ(TMF_Tips::TipText(0), "To display the code templates press Ctrl+J in the code editor.");
    // Any index below 0 gives the same text as tip 10.
    EXPECT_EQ(TMF_Tips::TipText(-1), TMF_Tips::TipText(10));
    EXPECT_EQ(TMF_Tips::TipText(10),
              "To preview HTML or text output from your script during the debugging process use the cursor or the "
              "standard keyboard navigation keys.");
}

TEST_F(HelpTipsTest, FirstStartShowsTheTipsOnceAndNotAgain) {
    // Starts true so the check below fails if the answer never ran.
    bool ticked = true;
    std::string text;
    DriveTips([&](TMF_Tips* tips) {
        ticked = tips->CheckBox1->Checked();
        text = tips->DCMemo1->Text();
    });
    // Set before StartApp. The test then expects Timer3 to run and to open the Tip window once on
    // its own.
    keepStartupTips = true;
    StartApp();
    EXPECT_TRUE(MF_Start->Timer3->Enabled());
    // The window opens from the timer after start, so the test waits for it instead of clicking.
    ASSERT_TRUE(vt::WaitUntil([&] { return TipBoxes() > 0; }));
    ASSERT_EQ(TipBoxes(), 1);
    // The timer stops itself once it has shown the window, so the tips do not open a second time.
    EXPECT_FALSE(MF_Start->Timer3->Enabled());
    EXPECT_FALSE(ticked);
    EXPECT_EQ(text, kTipHead + TMF_Tips::TipText(0));
    // A first start shows tip 0 with the box unticked and stores "1" as the next tip, and "t" in
    // DTip and ChBTip.
    EXPECT_EQ(Stored("CTip"), "1");
    EXPECT_EQ(Stored("DTip"), "t");
    EXPECT_EQ(Stored("ChBTip"), "t");
    StopApp();

    StartApp();
    // With "t" stored, the next start leaves Timer3 off and opens no Tip window; the count is
    // still the 1 from the first start.
    EXPECT_FALSE(MF_Start->Timer3->Enabled());
    EXPECT_EQ(TipBoxes(), 1);
}

TEST_F(HelpTipsTest, TickingTheBoxShowsTipsAtTheNextStart) {
    StartApp();
    DriveTips([](TMF_Tips* tips) {
        EXPECT_FALSE(tips->CheckBox1->Checked());
        // Ticking "Show tips at startup" stores "f" in both DTip and ChBTip when the window
        // closes, the opposite of the unticked first start.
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
    // Two windows in all: the one opened from the menu before the restart and the one opened by
    // the timer.
    ASSERT_TRUE(vt::WaitUntil([&] { return TipBoxes() >= 2; }));
    ASSERT_EQ(TipBoxes(), 2);
    EXPECT_TRUE(ticked);
    // The menu showed tip 0 and stored "1", so the start-up window shows tip 1 and stores "2",
    // with the box shown ticked.
    EXPECT_EQ(text, kTipHead + TMF_Tips::TipText(1));
    EXPECT_EQ(Stored("CTip"), "2");
}

TEST_F(HelpTipsTest, TipWindowPlacedBelowTheBar) {
    StartApp();
    // The left edge stays at 211. The top is eight below the bar, but never above 83: bar 77 gives
    // 85, bar 46 gives 83, as bar 75 does.
    const std::pair<int, int> cases[] = {{77, 85}, {76, 84}, {75, 83}, {46, 83}, {120, 128}};
    for (const auto& [bar, top] : cases) {
        SCOPED_TRACE(bar);
        // The bar height is set before each click, so each case opens a new window placed from
        // that height.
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
        // The memo may take the focus at first. The test only waits until the window has moved it
        // elsewhere.
        EXPECT_TRUE(vt::WaitUntil([&] { return !tips->DCMemo1->Focused(); }));
    });
    MF_Start->Tips1->Click();
}

TEST_F(HelpTipsTest, EscapeClosesTheTipWindowAsCloseDoes) {
    StartApp();
    struct Case {
        const char* focused;   // the control that has the keyboard when Escape is pressed
        bool tick;   // "Show tips at startup" ticked first
        // The values expected in DTip and ChBTip after Escape: "f" when the box was ticked, "t"
        // otherwise.
        const char* storedShown;
    } cases[] = {{"Button2", false, "t"}, {"CheckBox1", true, "f"}, {"Button1", false, "t"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        // Tip 4 is shown, so a window closed as Close closes it stores "5". ChBTip "t" makes the
        // box start unticked.
        Store("CTip", "4");
        Store("ChBTip", "t");
        bool closed = false;
        QueueAnswer("Tip", [&](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* tips = dynamic_cast<TMF_Tips*>(req.form);
            EXPECT_NE(tips, nullptr);
            if (!tips) return a;
            tips->Show();
            // A real mouse click on the box goes through the widget's own handling, unlike setting
            // Checked.
            if (c.tick) QTest::mouseClick(tips->CheckBox1->Handle(), Qt::LeftButton, {}, QPoint(6, 8));
            EXPECT_EQ(tips->CheckBox1->Checked(), c.tick);
            // The control is looked up by its component name, so Escape reaches the window from
            // each of the three controls in turn.
            auto* control = dynamic_cast<TControl*>(tips->FindComponent(c.focused));
            EXPECT_NE(control, nullptr);
            if (control) QTest::keyClick(control->Handle(), Qt::Key_Escape);
            closed = !tips->Showing();
            // The answer passes on the modal result the window set for itself on Escape.
            a.result = tips->ModalResult();
            return a;
        });
        MF_Start->Tips1->Click();
        EXPECT_TRUE(closed);
        // What closing stores: the next tip and the start-up choice.
        EXPECT_EQ(Stored("CTip"), "5");
        EXPECT_EQ(Stored("DTip"), c.storedShown);
        EXPECT_EQ(Stored("ChBTip"), c.storedShown);
        EXPECT_TRUE(vt::RunPostedEvents());   // the closed window frees itself
    }
    // Other keys leave the window open.
    bool open = false;
    // Shift+Escape and a plain key sent to Button2 must leave the window showing; Button1 then
    // closes it so the command can return.
    QueueAnswer("Tip", [&](const Platform::ModalRequest& req) {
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
    // For each context string, the page of the same name must have a heading and be linked from
    // index.html, and a help jump must show that page.
    for (const char* context : {"7004", "301", "303", "411", "412", "413", "414", "415", "40001"}) {
        SCOPED_TRACE(context);
        const std::string page = help + context + ".html";
        EXPECT_NE(vt::ReadFile(page).find("<h2>"), std::string::npos);
        EXPECT_NE(index.find(std::string("href=\"") + context + ".html\""), std::string::npos);
        Application->HelpJump(context);
        EXPECT_EQ(Platform::HelpWindowPage(), page);
    }
    // Help Topics shows the contents page. After all the jumps only one help window is visible, so
    // each jump reuses the window.
    MF_Start->HelpTopics1->Click();
    EXPECT_EQ(Platform::HelpWindowPage(), help + "index.html");
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Vostrane Help") ++helpWindows;
    EXPECT_EQ(helpWindows, 1);
    MF_Start->KeyboardMap1->Click();
    // The Keyboard Map command shows page 7004, which must list Ctrl+Shift+1.
    EXPECT_EQ(Platform::HelpWindowPage(), help + "7004.html");
    EXPECT_NE(vt::ReadFile(help + "7004.html").find("Ctrl+Shift+1"), std::string::npos);
    // Exit tells the help window to close.
    StopApp();
    // After StopApp no help page is shown.
    EXPECT_EQ(Platform::HelpWindowPage(), "");
}

// From the contents every page of the help folder is reached; every link
// leads to a page that exists and, with "#", to a place that page has; every
// page has a title and a way back to the contents.
TEST_F(HelpTipsTest, EveryHelpLinkLeadsToAPageAndPlaceThatExist) {
    const std::string folder = ProgramDir() + "/help/";
    const std::map<std::string, std::string> pages = HelpPages(folder);
    ASSERT_TRUE(pages.count("index.html"));
    ASSERT_TRUE(pages.count("keywords.html"));
    std::set<std::string> reached{"index.html"};
    std::vector<std::string> todo{"index.html"};
    int links = 0;
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        const std::string& page = pages.at(name);
        for (const std::string& href : AttributeValues(page, "href")) {
            SCOPED_TRACE(name + " links to " + href);
            // Counts links, not pages: a link found on two pages counts twice.
            ++links;
            // The help stands alone: no page leads out of it.
            ASSERT_EQ(href.find(':'), std::string::npos);
            const size_t hash = href.find('#');
            const std::string file = hash == std::string::npos ? href : href.substr(0, hash);
            // A bare "#place" names the page it stands on: "#top" on cgi.html is looked up in
            // cgi.html itself.
            const std::string target = file.empty() ? name : file;
            ASSERT_TRUE(pages.count(target));
            if (hash != std::string::npos) {
                // The part after '#' must equal some id="..." value on the target page.
                const std::vector<std::string> ids = AttributeValues(pages.at(target), "id");
                EXPECT_NE(std::find(ids.begin(), ids.end(), href.substr(hash + 1)), ids.end());
            }
            if (reached.insert(target).second) todo.push_back(target);
        }
    }
    // A lower bound that fails if the walk found few links, for example when attribute matching
    // stops working.
    EXPECT_GT(links, 100);
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reached.count(name)) << "not reached from the contents";
        const std::vector<std::string> titles = Enclosed(page, "<title>", "</title>");
        // Exactly one <title>, which must not be empty, and one <h2> on every page, the contents
        // included.
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_FALSE(titles[0].empty());
        EXPECT_EQ(Enclosed(page, "<h2>", "</h2>").size(), 1u);
        if (name != "index.html") {
            EXPECT_NE(page.find("href=\"index.html\""), std::string::npos);
        }
    }
    // The topics on running, output, the debugger, CGI requests and the
    // database tools stand in the contents and in the index.
    for (const char* topic : kWorkTopics) {
        SCOPED_TRACE(topic);
        // The file part of a topic: "301.html#replacement" gives "301.html".
        const std::string file = std::string(topic).substr(0, std::string(topic).find('#'));
        EXPECT_NE(pages.at("index.html").find(std::string("href=\"") + topic + "\""), std::string::npos);
        const std::vector<std::string> listed = AttributeValues(pages.at("keywords.html"), "href");
        // The index page may link the topic exactly, any place in its file, or the file alone.
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const std::string& h) {
            return h == topic || h.rfind(file + "#", 0) == 0 || h == file;
        }));
    }
}

// What the pages name as a menu path ("Run > Run/Continue" with its key) and
// as a tool button of the main bar is what the program shows.
TEST_F(HelpTipsTest, MenuPathsAndToolButtonsOfTheHelpAreTheProgramsOwn) {
    StartApp();
    // Drops the mnemonic sign, so "&Run" compares equal to the page's "Run".
    const auto plain = [](std::string caption) {
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        return caption;
    };
    // Captures the hint in quotes after "tool button", checked against the hints of the main
    // form's tool buttons.
    const std::regex button("tool button \"([^\"]+)\"");
    int paths = 0, buttons = 0;
    for (const auto& [name, page] : HelpPages(ProgramDir() + "/help/")) {
        const std::string open = "<span class=\"menu\">";
        for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
            const size_t from = at + open.size(), to = page.find("</span>", from);
            // Entities are decoded, so "&gt;" in the page becomes the ">" that separates the
            // levels.
            const std::string path = Decoded(page.substr(from, to - from));
            SCOPED_TRACE(name + ": " + path);
            ++paths;
            TMenuItem* item = MF_Start->MainMenu1->Items();
            // Splits the path on " > " and descends one menu level per piece. "Run > Run/Continue"
            // finds "Run" on the bar, then "Run/Continue" in its submenu. After the last piece, p
            // passes the end and the loop stops.
            for (size_t p = 0; p <= path.size();) {
                const size_t sep = std::min(path.find(" > ", p), path.size());
                const std::string caption = path.substr(p, sep - p);
                TMenuItem* next = nullptr;
                for (int i = 0; i < item->Count(); ++i)
                    if (plain(item->Items(i)->Caption()) == caption) next = item->Items(i);
                ASSERT_NE(next, nullptr) << "no item \"" << caption << "\"";
                item = next;
                p = sep + 3;
            }
            // A key written after the path is the item's shortcut.
            const std::string after = page.substr(to + 7, 20);
            if (after.rfind(" (", 0) == 0) {
                EXPECT_EQ(after.substr(2, after.find(')') - 2), item->ShortCut());
            }
        }
        const std::string text = Decoded(page);
        // Searches the decoded page, so a hint written with entities still matches.
        for (std::sregex_iterator m(text.begin(), text.end(), button), end; m != end; ++m) {
            SCOPED_TRACE(name + ": " + m->str());
            ++buttons;
            bool found = false;
            for (int i = 0; i < MF_Start->ComponentCount(); ++i)
                if (auto* b = dynamic_cast<TToolButton*>(MF_Start->Components(i)); b && b->Hint() == (*m)[1].str())
                    found = true;
            EXPECT_TRUE(found);
        }
    }
    // Lower bounds that fail if the page markup stops being recognised.
    EXPECT_GE(paths, 30);
    EXPECT_GE(buttons, 4);
}

// The names the pages put in quotes (or in bold) for the controls of a script window and
// of the dialogs they describe are the captions, hints, tabs and column titles
// the program shows.
TEST_F(HelpTipsTest, ControlNamesOfTheHelpAreTheWindowsOwn) {
    StartApp();
    ASSERT_TRUE(NewScriptWindow("names.pl", "#!/usr/bin/perl\n"));
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    ASSERT_NE(W, nullptr);
    std::set<std::string> shown;
    // "&File name: " is recorded as "File name". Empty texts are dropped.
    const auto add = [&](std::string t) {
        // As read on the screen: without the mnemonic sign, blanks around and a final ":".
        t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && (t.back() == ' ' || t.back() == ':')) t.pop_back();
        if (!t.empty()) shown.insert(t);
    };
    // Reads only the owner's direct components: each menu caption, each control's caption and
    // hint, and the first row of each string grid, which holds the column titles.
    const auto collect = [&](TComponent* owner) {
        if (auto* form = dynamic_cast<TForm*>(owner)) add(form->Caption());
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            TComponent* c = owner->Components(i);
            if (auto* m = dynamic_cast<TMenuItem*>(c)) add(m->Caption());
            if (auto* control = dynamic_cast<TControl*>(c)) {
                add(control->Caption());
                add(control->Hint());
            }
            if (auto* grid = dynamic_cast<TStringGrid*>(c))
                for (int col = 0; col < grid->ColCount(); ++col) add(grid->Cells(col, 0));
        }
    };
    collect(W);
    // The input line's caption for debugger commands, and for a command continued.
    QTest::mouseClick(W->CheckBox1->Handle(), Qt::LeftButton, {}, QPoint(6, 8));
    add(W->CheckBox1->Caption());
    QTest::keyClicks(W->ComboBox1->Handle(), "p 1 + \\");
    add(W->CheckBox1->Caption());
    // The dialogs are created only to read their controls, owned by MF_Start and deleted right
    // after.
    for (TForm* dialog : std::initializer_list<TForm*>{new TMF_EnvVar(MF_Start), new TMF_MySQLPr(MF_Start),
                                                       new TMF_ODBCOpt(MF_Start)}) {
        collect(dialog);
        delete dialog;
    }
    // The captions the debug page names must exist before the list is checked, otherwise every
    // debug check below would fail for the same reason.
    ASSERT_TRUE(shown.count("Debugger: |"));
    ASSERT_TRUE(shown.count("Debugger: +"));

    const std::map<std::string, std::vector<const char*>> names = {
        {"run.html",
         {"Std. Input", "Script", "Std. Output", "Std. Error", "Interactive I/O", "Interactive I/O:", "Enter"}},
        {"output.html",
         {"Std. Output", "Script", "Std. Error", "pager", "As text", "In browser", "Save", "Save As",
          "Syntax highlight disable", "View in external browser", "Undo", "Cut", "Copy", "Paste", "Delete",
          "Select All", "Clear"}},
        {"debug.html",
         {"Std. Output", "pager", "Debugger: |", "Debugger: +", "Interactive I/O:", "Interactive I/O", "Enter"}},
        {"cgi.html",
         {"Std. Input",
          "Query from browser",
          "Query editor",
          "Interactive I/O",
          "Input files",
          "Component",
          "Key",
          "Value",
          "Comment",
          "One-Line Text Box",
          "Scrolling Text Box",
          "Check Box",
          "Radio Button",
          "Drop-Down Menu",
          "Select/Deselect the Check Box",
          "Select the Radio Button",
          "Edit Drop-Down Menu",
          "Delete line",
          "Word wrap",
          "Toggle request method (GET/POST)",
          "Edit query string",
          "Open Query String",
          "New",
          "Open",
          "Save",
          "Save As"}},
        {"browser.html",
         {"Std. Input", "Query from browser", "Open", "Edit", "Go back", "Go forward", "Multiple Steps", "Autorun",
          "Request method", "Default", "GET", "POST", "Save", "Save As", "Syntax highlight disable"}},
        {"inputfiles.html",
         {"Std. Input", "Input files", "Add input file", "Remove input file", "Edit input file", "Save", "File",
          "Path"}},
        {"queryfiles.html", {"New", "Open", "Save", "Save As", "Edit query string", "Open Query String"}},
        {"envvars.html", {"Environment Variables", "Variable Name", "Variable Value", "Default"}},
        {"database.html",
         {"MySQL Properties", "Command to Start the MySQL daemon server", "Command to Stop the MySQL daemon server",
          "ODBC MS Access", "File name:", "Password:"}},
    };
    for (const auto& [file, list] : names) {
        const std::string page = Decoded(vt::ReadFile(ProgramDir() + "/help/" + file));
        for (const char* name : list) {
            SCOPED_TRACE(file + ": " + name);
            // The page must name the control in double quotes or in bold, after entity decoding.
            EXPECT_TRUE(page.find(std::string("\"") + name + "\"") != std::string::npos ||
                        page.find(std::string("<b>") + name + "</b>") != std::string::npos)
                << "not named on the page";
            std::string seen = name;
            // A trailing ':' is stripped, as `add` strips it: "File name:" must be shown as "File
            // name".
            if (!seen.empty() && seen.back() == ':') seen.pop_back();
            EXPECT_TRUE(shown.count(seen)) << "no control shows it";
        }
    }
}

// The Keyboard Map lists the keys of the main bar's menus and of the script
// editor's pop-up menu, no more and no fewer (Ctrl+J, the code editor's own
// key, besides), and says where each acts: the Edit menu's keys in the
// script ("Script"), the other menus' keys everywhere ("Everywhere"), the
// pop-up menu's own keys in the editor ("Editor").
TEST_F(HelpTipsTest, KeyboardMapListsEveryShortcutAndWhereItActs) {
    StartApp();
    ASSERT_TRUE(NewScriptWindow("t.pl", ""));
    TMF_CodSlot* w = ScriptWindow(CurrentSlot());
    const std::string page = vt::ReadFile(ProgramDir() + "/help/7004.html");
    std::map<std::string, std::string> listed;   // key -> where
    // Each table row starting "<tr><td>" gives keys from its first cell and the place from its
    // last cell. A key listed again in a later row takes that row's place.
    for (size_t at = page.find("<tr><td>"); at != std::string::npos; at = page.find("<tr><td>", at + 1)) {
        const size_t from = at + 8, to = page.find("</td>", from);
        std::string keys = page.substr(from, to - from);
        // The last "<td>" before the row's "</tr>" opens the last cell, whatever the number of
        // cells.
        const size_t lastCell = page.rfind("<td>", page.find("</tr>", at)) + 4;
        const std::string where = page.substr(lastCell, page.find("</td>", lastCell) - lastCell);
        // "Ctrl+1 to Ctrl+9": the nine keys.
        const size_t range = keys.find("1 to ");
        if (range != std::string::npos) {
            const std::string prefix = keys.substr(0, range);
            for (char n = '1'; n <= '9'; ++n) listed[prefix + n] = where;
            continue;
        }
        // Splits on ", ": "F9, Ctrl+F2" lists "F9" and "Ctrl+F2".
        for (size_t p = 0; p <= keys.size();) {
            const size_t comma = std::min(keys.find(", ", p), keys.size());
            listed[keys.substr(p, comma - p)] = where;
            p = comma + 2;
        }
    }
    // Ctrl+J belongs to no menu, so it is added by hand as an editor key.
    std::map<std::string, std::string> shortcuts{{"Ctrl+J", "Editor"}};
    std::function<void(TMenuItem*, const std::string&)> walk = [&](TMenuItem* item, const std::string& where) {
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* c = item->Items(i);
            // The first menu with a key keeps it. The bar menus are walked before the pop-up menu,
            // so a pop-up key that is also on a bar menu keeps the bar's place.
            if (!c->ShortCut().empty() && !shortcuts.count(c->ShortCut())) shortcuts[c->ShortCut()] = where;
            walk(c, where);
        }
    };
    TMenuItem* bar = MF_Start->MainMenu1->Items();
    for (int i = 0; i < bar->Count(); ++i)
        walk(bar->Items(i), bar->Items(i) == MF_Start->Edit1 ? "Script" : "Everywhere");
    walk(w->PopupMenu3->Items(), "Editor");
    // The maps must be equal: the same keys with the same places, none missing and none extra.
    EXPECT_EQ(listed, shortcuts);
    // Clears the script window's modified flag before the fixture tears down.
    w->ScriptModified = false;
}

TEST_F(HelpTipsTest, WebCommandsGoToTheOpener) {
    StartApp();
    MF_Start->PerlLinks1->Click();
    MF_Start->PerlDocumentationOnline1->Click();
    MF_Start->Purchase1->Click();
    // Each web command goes to the shell opener as an "open" of its address, in click order, and
    // shows no box.
    EXPECT_EQ(opened, (std::vector<std::string>{std::string("open ") + Web::PerlLinks,
                                                std::string("open ") + Web::PerlDocumentation,
                                                std::string("open ") + Web::HelpDesk}));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(HelpTipsTest, LocalPerlDocumentationIsOpenedOnlyAsADocument) {
    StartApp();
    const std::string dir = Root() + "/docs/";
    // The folder holds one real document and files that must be refused.
    mkdir(dir.c_str(), 0700);
    vt::WriteFile(dir + "perl.html", "<html><body>perl</body></html>");
    vt::WriteFile(dir + "perltoc", "#!/bin/sh\necho run\n");
    // "perltoc" is an executable script with no file extension.
    chmod((dir + "perltoc").c_str(), 0755);
    vt::WriteFile(dir + "perl.sh", "#!/bin/sh\necho run\n");
    vt::WriteFile(dir + "perl.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    // A link named like a page that points to a program.
    EXPECT_EQ(symlink("/bin/sh", (dir + "linked.html").c_str()), 0);
    struct Case {
        std::string path;
        bool opened;
    };
    const Case cases[] = {
        {dir + "perl.html", true},     {dir + "perltoc", false},     {dir + "perl.sh", false},
        {dir + "perl.desktop", false}, {dir + "linked.html", false}, {"sh", false},
        {dir + "missing.html", false},
    };
    // `opened` and `boxes` are cleared for each case so every check sees only that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        opened.clear();
        boxes.clear();
        // Only a regular ".html" document is opened. The executable, the shell script, the desktop
        // entry, the link, the bare "sh" and a missing page each give one box and no open.
        MF_Start->PerlDocFile = c.path;
        MF_Start->PerlDocumentationLocal1->Click();
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{"open " + c.path});
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(BoxTexts().size(), 1u);
            if (c.path == dir + "missing.html") {
                // A page that is not there says where Perl's documentation comes from.
                EXPECT_EQ(BoxTexts()[0], "The local Perl documentation \"" + c.path +
                                             "\" is missing.\r\n"
                                             "Perl's documentation comes with the Debian package perl-doc (\"apt "
                                             "install perl-doc\"; read it with perldoc). To open an HTML page of "
                                             "it here, choose that page under \"Perl Docs:\" on the \"Perl\" "
                                             "page of View > Properties.");
                continue;
            }
            // Every refused path that exists, and "sh", gets the same message naming the path.
            EXPECT_EQ(BoxTexts()[0], "\"" + c.path +
                                         "\" is a program, not a document.\r\n"
                                         "Perl Documentation (Local) opens documents only.");
        }
    }
}

TEST_F(HelpTipsTest, AboutBoxAndItsLink) {
    StartApp();
    QueueAnswer("About Vostrane", [this](const Platform::ModalRequest& req) {
        auto* about = dynamic_cast<TMF_About*>(req.form);
        EXPECT_NE(about, nullptr);
        Platform::ModalAnswer a;
        if (!about) return a;
        EXPECT_EQ(req.caption, "About Vostrane");
        // The box shows the version, the home page address as a blue link, and an OK button.
        EXPECT_EQ(about->Label1->Caption(), "Version 1.6");
        EXPECT_EQ(about->Label2->Caption(), Web::HomePage);
        EXPECT_EQ(about->Button1->Caption(), "OK");
        EXPECT_EQ(about->Label2->FontColor(), clBlue);

        auto move = [](TControl* c) {
            QMouseEvent ev(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(c->Handle(), &ev);
        };
        // Hovering the link underlines it and shows the hand cursor. Moving onto Panel1 or the
        // form itself takes both back.
        move(about->Label2);
        EXPECT_TRUE(about->Label2->FontUnderline());
        EXPECT_EQ(about->Label2->Cursor(), crHandPoint);
        move(about->Panel1);
        EXPECT_FALSE(about->Label2->FontUnderline());
        EXPECT_EQ(about->Label2->Cursor(), crArrow);
        move(about->Label2);
        move(about);
        EXPECT_FALSE(about->Label2->FontUnderline());

        // Pressing the link turns it red and opens nothing yet. Only the release opens the home
        // page and turns it blue again.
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
    // Exactly one box, the About form, was shown by the command.
    ASSERT_EQ(boxes.size(), 1u);
    Pump();   // the box frees itself once the command has returned
}

}   // namespace
