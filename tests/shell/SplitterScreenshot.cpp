// Every splitter of the program's windows, as a user meets it: the bar is
// dragged with the mouse as far as it goes (the pane it sizes made large),
// then the window is made as small as it may be. Each pane keeps its
// minimum, every control beside them stays whole inside the page, and the
// bar stays where the pointer can take it again; a drag back still works.
// The splitters are found in the program's open forms, not listed here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/Screen.h"
#include "support/UserInput.h"

namespace {

class SplitterScreenshot : public vt::AppTest {};

// Every splitter owned by a form, at any depth.
void CollectSplitters(TComponent* c, std::vector<TSplitter*>& found) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
        if (auto* s = dynamic_cast<TSplitter*>(c->Components(i))) found.push_back(s);
        CollectSplitters(c->Components(i), found);
    }
}

// Brings every page that holds the control to the front.
void ShowPagesOf(TControl* c) {
    for (TWinControl* p = c->Parent(); p;) {
        auto* page = dynamic_cast<TTabSheet*>(p);
        if (page && page->PageControl()) {
            page->PageControl()->SetActivePage(page);
            p = page->PageControl();
        } else {
            p = p->Parent();
        }
    }
}

// The control filling the rest of the splitter's parent.
TControl* Rest(TSplitter* s) {
    TWinControl* p = s->Parent();
    for (int i = 0; i < p->ControlCount(); ++i)
        if (p->Controls(i)->Visible() && p->Controls(i)->Align() == alClient) return p->Controls(i);
    return nullptr;
}

// What is wrong with the splitter's page now: a pane below its minimum, a
// control cut off by the page's edge, or a bar out of reach ("" when none).
std::string Fault(TSplitter* s) {
    TWinControl* parent = s->Parent();
    const QRect page = parent->ClientHandle()->rect();
    const int least = s->MinSize();
    TControl* sized = s->Sized();
    TControl* rest = Rest(s);
    if (!sized) return "no pane beside the bar";
    if (sized->Height() < least) return sized->Name() + " is " + std::to_string(sized->Height()) + " high";
    if (rest && rest->Height() < least) return rest->Name() + " is " + std::to_string(rest->Height()) + " high";
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible() || c->Align() == alNone) continue;
        const QRect at(c->Left(), c->Top(), c->Width(), c->Height());
        if (at.isEmpty() || !page.contains(at))
            return c->Name() + " at " + std::to_string(at.y()) + "+" + std::to_string(at.height()) +
                   " outside a page " + std::to_string(page.height()) + " high";
    }
    QWidget* bar = s->Handle();
    if (!bar->isVisible() || !vt::WhyNotClickable(bar, bar->rect().center()).empty())
        return "the bar cannot be reached: " + vt::WhyNotClickable(bar, bar->rect().center());
    return "";
}

TEST_F(SplitterScreenshot, PanesKeepTheirMinimumWhenTheWindowShrinksAfterADrag) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    ASSERT_TRUE(NewScriptWindow("split.pl", "#!/usr/bin/perl\nprint \"hello\\n\";\n"));
    std::vector<TSplitter*> splitters;
    for (TForm* f : Application->Forms()) CollectSplitters(f, splitters);
    ASSERT_GE(splitters.size(), 2u);   // the script window's and the side window's at least
    for (TSplitter* s : splitters) {
        TForm* form = nullptr;
        for (TComponent* o = s->Owner(); o && !form; o = o->Owner()) form = dynamic_cast<TForm*>(o);
        ASSERT_NE(form, nullptr);
        const std::string name = form->Name() + "." + s->Name();
        SCOPED_TRACE(name);
        QWidget* window = form->Handle()->window();
        ASSERT_TRUE(vt::WaitUntil([&] { return vt::Settled(window); }));
        ShowPagesOf(s);
        QWidget* bar = s->Handle();
        ASSERT_TRUE(vt::WaitUntil([&] { return bar->isVisible(); }));
        const QSize before = window->size();
        // The pane the bar sizes made as large as it goes.
        const bool down = s->Align() == alTop;
        vt::DragBy(bar, down ? 2000 : -2000);
        ASSERT_TRUE(vt::WaitUntil([&] { return Rest(s) && Rest(s)->Height() == s->MinSize(); })) << Rest(s)->Height();
        // The window as small as it may be.
        vt::Xdo("windowsize --sync " + std::to_string(window->winId()) + " 100 100");
        EXPECT_TRUE(vt::WaitUntil([&] {
            return window->height() < before.height() && window->height() <= 400 && Fault(s).empty();
        })) << Fault(s)
            << " (window " << window->width() << "x" << window->height() << ")";
        vt::Shoot("vostrane-splitter-small-" + name);
        // Back to its size, the pane takes back the size it was dragged to,
        // and the bar still moves the panes.
        vt::Xdo("windowsize --sync " + std::to_string(window->winId()) + " " + std::to_string(before.width()) + " " +
                std::to_string(before.height()));
        EXPECT_TRUE(vt::WaitUntil([&] { return window->height() >= before.height() - 2; }));
        EXPECT_TRUE(vt::WaitUntil([&] { return Rest(s)->Height() == s->MinSize(); })) << Rest(s)->Height();
        const int sizedBefore = s->Sized()->Height();
        vt::DragBy(bar, down ? -40 : 40);
        EXPECT_TRUE(vt::WaitUntil([&] { return s->Sized()->Height() == sizedBefore - 40; }))
            << sizedBefore << " -> " << s->Sized()->Height();
        EXPECT_EQ(Fault(s), "");
    }
}

}   // namespace
