// The browser engine starts before the first page is asked for, when a page
// is likely to come (a page of a script window that shows one, a run that
// printed a CGI header), and only while the user presses no key; never in a
// session that shows no page. Each test runs in a process of its own (the
// engine starts once per process).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>

#include <string>

#include "cgi/CgiWindowPart.h"
#include "platform/browser/BrowserEngine.h"
#include "run/OutputPane.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/ScriptWindows.h"
#include "support/Pages.h"

namespace {

// Longer than the quiet moment the engine's steps wait for.
constexpr int kTypingGapLimitMs = 300;

class BrowserEarlyStartTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        if (Platform::BrowserEngineAsked())
            GTEST_SKIP() << "an earlier test of this process started the browser engine";
    }
    TMF_CodSlot* Window(const std::string& caption, const std::string& text) {
        if (!NewScriptWindow(caption, text)) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        w->Show();
        return w;
    }
    // Keys typed into the focused control, a key every 50 ms for about a
    // second; false when the engine started while the user typed. A machine
    // too busy to keep the pace proves nothing either way: true then.
    static bool TypeWhileEngineWaits() {
        QElapsedTimer sinceKey;
        sinceKey.start();
        bool paced = true;
        for (int i = 0; i < 20; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus) return true;
            if (sinceKey.elapsed() > kTypingGapLimitMs) paced = false;
            QTest::keyClick(focus, Qt::Key_Right);
            sinceKey.restart();
            vt::PumpEvents(50);
            if (paced && Platform::BrowserEngineStarted()) return false;
        }
        return true;
    }
};

TEST_F(BrowserEarlyStartTest, TheStdOutputPageStartsTheEngineOnceTheUserStopsTypingAndInBrowserShowsThePage) {
    TMF_CodSlot* w = Window("page.pl", "#!/usr/bin/perl\nprint \"<html><body>Hello page</body></html>\\n\";\n");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Platform::BrowserEngineAsked());
    // The user turns to the Std. Output page.
    vt::ClickTab(w->PageControl1, 2);
    ASSERT_EQ(w->PageControl1->ActivePage(), w->TabSheet3);
    EXPECT_TRUE(Platform::BrowserEngineAsked());
    w->SynEdit4->SetFocus();
    EXPECT_TRUE(TypeWhileEngineWaits()) << "the engine started while the user typed";
    ASSERT_TRUE(vt::WaitUntil([] { return Platform::BrowserEngineStarted(); }));
    // No view is made for a pane that is not shown.
    EXPECT_FALSE(w->CppWebBrowser1->EngineCreated());

    // The run's output, then "In browser".
    RunScript(w->Slot);
    vt::ClickButton(OutputPanePart(w)->ToolButton29);
    auto* view = qobject_cast<QWebEngineView*>(w->CppWebBrowser1->View());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vt::WaitForPage(view, "Out1" + std::to_string(w->Slot) + ".htm"));
    EXPECT_EQ(vt::PageText(view, "document.body.innerText"), "Hello page");
}

TEST_F(BrowserEarlyStartTest, OnlyARunThatPrintsACgiHeaderStartsTheEngine) {
    struct Case {
        const char* name;
        const char* output;   // a Perl string
        bool starts;
    } cases[] = {
        {"plain text", "hello\\nworld\\n", false},
        {"a header line without the empty line after it", "Content-Type: text/html\\n<p>x</p>\\n", false},
        {"an error before the header", "", false},
        {"a CGI header", "Status: 200 OK\\nContent-Type: text/html\\n\\n<p>x</p>\\n", true},
    };
    TMF_CodSlot* w = Window("cgi.pl", "print 1;\n");
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->MemoSource1->SetText(std::string("#!/usr/bin/perl\n") +
                                (*c.output ? std::string("print \"") + c.output + "\";\n" : "die \"no page\\n\";\n"));
        RunScript(w->Slot);
        EXPECT_EQ(Platform::BrowserEngineAsked(), c.starts);
    }
    // The script page keeps the focus; the engine starts once nobody types.
    w->DCMemo1->SetFocus();
    EXPECT_TRUE(TypeWhileEngineWaits()) << "the engine started while the user typed";
    EXPECT_TRUE(vt::WaitUntil([] { return Platform::BrowserEngineStarted(); }));
    EXPECT_FALSE(w->CppWebBrowser1->EngineCreated());
    EXPECT_FALSE(w->CppWebBrowser2->EngineCreated());
}

TEST_F(BrowserEarlyStartTest, QueryFromBrowserStartsItsPaneWhenQuietAndAFormPageOpenedMeanwhileShowsAtOnce) {
    TMF_CodSlot* w = Window("form.cgi", "print 1;\n");
    ASSERT_NE(w, nullptr);
    w->DCMemo1->SetFocus();
    // The Std. Input page, then "Query from browser" shows the empty pane:
    // the engine waits for a quiet moment.
    vt::ClickTab(w->PageControl1, 0);
    ASSERT_EQ(w->PageControl1->ActivePage(), w->TabSheet1);
    EXPECT_FALSE(Platform::BrowserEngineAsked());
    vt::ClickButton(w->ToolButton1);
    ASSERT_TRUE(w->ToolButton1->Down());
    EXPECT_TRUE(Platform::BrowserEngineAsked());
    w->DCMemo1->SetFocus();
    EXPECT_TRUE(TypeWhileEngineWaits()) << "the engine started while the user typed";
    // A form page opened while the user is busy does not wait for quiet.
    const std::string page = Root() + "/form.htm";
    vt::WriteFile(page, "<html><body><form action='form.cgi'><input name='a' value='1'></form></body></html>");
    QueueAnswer("Open", mrOk, page);
    CgiPart(w)->ToolButton37Click(w->ToolButton37);
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i) {
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Right);
        vt::PumpEvents(50);
        shown = w->CppWebBrowser2->EngineCreated() &&
                vt::PageText(qobject_cast<QWebEngineView*>(w->CppWebBrowser2->View()), "location.href", 200)
                        .find("form.htm") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the page waited for the user to stop typing";
}

}   // namespace
