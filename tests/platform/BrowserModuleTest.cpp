// The browser engine's module, missing or broken: the user is told once why
// pages cannot be shown, the browser panes stay empty and everything else
// goes on working.
#include <optional>

#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/Forms.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace {

class BrowserModuleTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        // ctest runs every test in a process of its own; a whole run of this
        // program may have loaded the engine in an earlier test.
        if (Platform::BrowserEngineLoaded())
            GTEST_SKIP() << "an earlier test of this process loaded the browser engine";
        StartApp();
        boxes.clear();
    }
    void TearDown() override {
        Platform::SetBrowserModulePath(QString());
        vt::AppTest::TearDown();
    }
    void UseModule(const std::string& path) { Platform::SetBrowserModulePath(QString::fromStdString(path)); }
};

TEST_F(BrowserModuleTest, AMissingOrBrokenModuleIsReportedOnceAndThePaneStaysEmpty) {
    const std::string page = Root() + "/page.html";
    vt::WriteFile(page, "<html><body>a page</body></html>");
    const std::string garbage = Root() + "/libvostrane_browser.so";
    vt::WriteFile(garbage, std::string(4096, 'x'));
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", Root() + "/nowhere/libvostrane_browser.so", "/nowhere/libvostrane_browser.so is missing."},
        {"not a library", garbage, "libvostrane_browser.so"},
        {"another library", "/lib/x86_64-linux-gnu/libm.so.6", "is not the program's browser module."},
        {"another build", STALE_BROWSER_MODULE, "belongs to another build of the program."},
        // The engine would end the process; the real module is not loaded.
        {"the superuser with the sandbox on", "", "QTWEBENGINE_DISABLE_SANDBOX=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool superUser = c.path.empty();
        if (superUser && geteuid() != 0) continue;
        std::optional<std::string> sandbox;
        if (superUser) {
            if (const char* v = getenv("QTWEBENGINE_DISABLE_SANDBOX")) sandbox = v;
            unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        }
        UseModule(c.path);
        boxes.clear();
        TForm form(nullptr);
        auto* first = new TCppWebBrowser(&form);
        first->SetParent(&form);
        auto* second = new TCppWebBrowser(&form);
        second->SetParent(&form);
        first->Navigate(page);
        second->Navigate(page);
        first->Refresh();
        first->GoBack();
        // The message comes once the current event is over, and no other after it.
        ASSERT_TRUE(vt::WaitUntil([&] { return !boxes.empty(); }));
        ASSERT_TRUE(vt::RunPostedEvents());
        ASSERT_EQ(boxes.size(), 1u) << "one message for the whole process";
        EXPECT_EQ(boxes[0].type, mtError);
        EXPECT_EQ(boxes[0].text.rfind("The web browser could not be started: pages cannot be shown.", 0), 0u)
            << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        for (TCppWebBrowser* b : {first, second}) {
            EXPECT_FALSE(b->EngineCreated());
            EXPECT_EQ(b->View(), nullptr);
            EXPECT_EQ(b->LocationURL(), "");
        }
        if (sandbox) setenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox->c_str(), 1);
    }
    EXPECT_FALSE(Platform::BrowserEngineLoaded());
}

TEST_F(BrowserModuleTest, WithoutTheEngineThePerlfuncPageStillWorks) {
    UseModule(Root() + "/nowhere/libvostrane_browser.so");
    MF_Start->Help2->Click();
    MF_Sub->Edit2->SetText("sprintf");
    char enter = 13;
    MF_Sub->Edit2KeyPress(MF_Sub->Edit2, enter);
    ASSERT_TRUE(vt::WaitUntil([&] { return !BoxTexts().empty(); }));
    ASSERT_TRUE(vt::RunPostedEvents());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The web browser could not be started: pages cannot be shown.\n\n" +
                                                   Root() + "/nowhere/libvostrane_browser.so is missing."});
    EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 4);
    EXPECT_EQ(MF_Sub->CppWebBrowser1->LocationURL(), "");
    // The rest of the program goes on: a new script window opens.
    ASSERT_EQ(CurrentSlot(), kNoSlot);
    MF_Start->New1Click(nullptr);
    EXPECT_EQ(BoxTexts().size(), 1u);
    const int k = CurrentSlot();
    ASSERT_NE(k, kNoSlot) << "no script window opened";
    EXPECT_TRUE(ScriptSlots[k].InUse);
    ASSERT_NE(ScriptWindow(k), nullptr);
    EXPECT_TRUE(ScriptWindow(k)->Showing());
}

TEST_F(BrowserModuleTest, ThePageAskedForLastWhileTheEngineStartsIsShownAndAControlGoneMeanwhileIsLeftAlone) {
    const std::string first = Root() + "/first.html", second = Root() + "/second.html";
    vt::WriteFile(first, "<html><head><title>first</title></head><body>first</body></html>");
    vt::WriteFile(second, "<html><head><title>second</title></head><body>second</body></html>");
    MF_Start->Timer3->SetEnabled(false);   // no tip of the day among the boxes
    TForm form(nullptr);
    auto* browser = new TCppWebBrowser(&form);
    browser->SetParent(&form);
    auto* gone = new TForm(nullptr);
    auto* other = new TCppWebBrowser(gone);
    other->SetParent(gone);
    // The engine starts in steps once these calls are over; meanwhile the
    // control tells the page asked for last.
    browser->Navigate(first);
    browser->Navigate(second);
    other->Navigate(first);
    EXPECT_FALSE(browser->EngineCreated());
    EXPECT_EQ(browser->LocationURL(), "file://" + second);
    delete gone;
    for (int i = 0; i < 3000 && !browser->EngineCreated(); ++i) Pump(10);
    ASSERT_TRUE(browser->EngineCreated());
    EXPECT_TRUE(Platform::BrowserEngineLoaded());
    EXPECT_EQ(browser->LocationURL(), "file://" + second);
    // Later pages load at once, also while the view's first steps (the
    // page's start, then the page asked for during the engine's start) are
    // still to come: the page asked for last is the one shown.
    browser->Navigate(first);
    EXPECT_EQ(browser->LocationURL(), "file://" + first);
    QWidget* view = browser->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(vt::WaitUntil([&] { return view->property("title").toString() == "first"; }))
        << view->property("title").toString().toStdString();
    EXPECT_EQ(browser->LocationURL(), "file://" + first);
    EXPECT_TRUE(boxes.empty());
}

}   // namespace
