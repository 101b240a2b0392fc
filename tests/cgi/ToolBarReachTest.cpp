// Every tool button a window shows takes a click where it is drawn. The
// buttons are pressed at their place on the window, as a user presses them:
// the click goes to whatever widget lies there, so a button that another
// widget covers fails here even though its handler works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"

namespace {

namespace fs = std::filesystem;

// The centre of a control, in the coordinates of its top-level window.
QPoint CentreInWindow(TControl* c) {
    QWidget* w = c->Handle();
    return w->mapTo(w->window(), w->rect().center());
}

// Whether a click at the control's centre reaches the control itself.
bool ClickReaches(TControl* c) {
    QWidget* w = c->Handle();
    QWidget* hit = w->window()->childAt(CentreInWindow(c));
    return hit && (hit == w || w->isAncestorOf(hit));
}

// A left click at the control's centre, delivered to the widget found there.
void ClickAtPlace(TControl* c) {
    QWidget* top = c->Handle()->window();
    const QPoint at = CentreInWindow(c);
    QWidget* hit = top->childAt(at);
    ASSERT_NE(hit, nullptr) << c->Name();
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(top, at));
}

// The tool buttons of a form that a user sees now.
std::vector<TToolButton*> ShownButtons(TComponent* form) {
    std::vector<TToolButton*> shown;
    std::function<void(TComponent*)> walk = [&](TComponent* owner) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            TComponent* c = owner->Components(i);
            if (auto* b = dynamic_cast<TToolButton*>(c); b && b->Handle() && b->Handle()->isVisible())
                shown.push_back(b);
            walk(c);
        }
    };
    walk(form);
    return shown;
}

class ToolBarReachTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        StartApp();
        ASSERT_NE(MF_Start, nullptr);
        ASSERT_TRUE(NewScriptWindow("reach.cgi", "#!/usr/bin/perl\nprint \"Content-type: text/html\\n\\nx\";\n"));
        W = ScriptWindow(CurrentSlot());
        W->Show();
    }

    // Every button shown in the window reaches its click; returns how many.
    int ExpectAllReachable(TComponent* form, const std::string& where) {
        const std::vector<TToolButton*> shown = ShownButtons(form);
        for (TToolButton* b : shown)
            EXPECT_TRUE(ClickReaches(b)) << where << ": " << b->Name() << " (\"" << b->Caption()
                                         << "\") lies under another widget";
        return static_cast<int>(shown.size());
    }

    TMF_CodSlot* W = nullptr;
};

TEST_F(ToolBarReachTest, EveryShownButtonOfEveryWindowAndModeTakesAClick) {
    // A form page, so that the form-source buttons are enabled too.
    const std::string page = Root() + "/form.html";
    vt::WriteFile(page, "<form action='reach.cgi'><input name='a'></form>");

    struct Step {
        const char* where;
        std::function<void()> show;
        std::function<TComponent*()> form;
    };
    const std::vector<Step> steps = {
        {"main bar", [] {}, [] { return static_cast<TComponent*>(MF_Start); }},
        {"Std. Input, Query editor",
         [&] {
             W->PageControl1->SetActivePageIndex(0);
             ClickAtPlace(W->ToolButton2);
         },
         [&] { return W; }},
        {"Std. Input, Interactive I/O", [&] { ClickAtPlace(W->ToolButton3); }, [&] { return W; }},
        {"Std. Input, Input files", [&] { ClickAtPlace(W->ToolButton5); }, [&] { return W; }},
        {"Std. Input, Query from browser",
         [&] {
             ClickAtPlace(W->ToolButton1);
             QueueAnswer("Open", mrOk, page);
             ClickAtPlace(W->ToolButton37);   // "Open"
             ASSERT_TRUE(vt::WaitUntil([&] { return W->ToolButton46->Enabled(); })) << "the page did not open";
         },
         [&] { return W; }},
        {"Std. Input, form source", [&] { ClickAtPlace(W->ToolButton46); }, [&] { return W; }},
        {"Std. Output", [&] { W->PageControl1->SetActivePageIndex(2); }, [&] { return W; }},
    };
    for (const Step& s : steps) {
        s.show();
        ASSERT_TRUE(vt::RunPostedEvents());
        EXPECT_GT(ExpectAllReachable(s.form(), s.where), 0) << s.where << ": no button shown";
    }
    // The side window, page by page.
    ASSERT_NE(MF_Sub, nullptr);
    for (int p = 0; p < MF_Sub->PageControl1->PageCount(); ++p) {
        if (!MF_Sub->PageControl1->Pages(p)->TabVisible()) continue;
        MF_Sub->PageControl1->SetActivePageIndex(p);
        ASSERT_TRUE(vt::RunPostedEvents());
        ExpectAllReachable(MF_Sub, "side window page " + MF_Sub->PageControl1->Pages(p)->Caption());
    }
}

TEST_F(ToolBarReachTest, TheBrowserModeButtonsAnswerAClickAtTheirPlace) {
    W->PageControl1->SetActivePageIndex(0);
    ClickAtPlace(W->ToolButton1);   // "Query from browser"
    ASSERT_TRUE(vt::RunPostedEvents());
    ASSERT_TRUE(W->ToolButton1->Down());
    ASSERT_TRUE(W->ToolBar6->Visible());
    // Multiple Steps and Autorun are check buttons: each click turns them.
    for (TToolButton* b : {W->ToolButton18, W->ToolButton19}) {
        const bool before = b->Down();
        ClickAtPlace(b);
        EXPECT_NE(b->Down(), before) << b->Caption();
        ClickAtPlace(b);
        EXPECT_EQ(b->Down(), before) << b->Caption();
    }
    // Go back, Go forward and the request method's menu button lie free too.
    for (TToolButton* b : {W->ToolButton56, W->ToolButton57, CgiPart(W)->ToolButton50})
        EXPECT_TRUE(ClickReaches(b)) << b->Caption();
}

}   // namespace
