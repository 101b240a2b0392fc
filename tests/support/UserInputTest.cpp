// The clicks of the tests' helpers reach only what a user's click reaches: a
// greyed, hidden or covered button refuses them (and its handler does not
// run), where an event sent straight to the widget or a call of Click would
// still run it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/Fixture.h"
#include "support/UserInput.h"

namespace {

class UserInputTest : public vt::AppTest {};

TEST_F(UserInputTest, AClickReachesOnlyAButtonAUserCouldClick) {
    struct Case {
        const char* name;
        std::function<void(TButton* button, TPanel* cover)> prepare;
        const char* refusal;   // "" when the click goes through
    };
    const Case cases[] = {
        {"shown and enabled", [](TButton*, TPanel*) {}, ""},
        {"greyed", [](TButton* b, TPanel*) { b->SetEnabled(false); }, "is greyed"},
        {"in a greyed panel", [](TButton* b, TPanel*) { b->Parent()->SetEnabled(false); }, "is greyed"},
        {"hidden", [](TButton* b, TPanel*) { b->Hide(); }, "is hidden"},
        {"covered", [](TButton*, TPanel* c) { c->Show(); }, "lies over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetBounds(10, 10, 300, 200);
        auto* holder = new TPanel(&form);
        holder->SetParent(&form);
        holder->SetBounds(0, 0, 300, 200);
        auto* button = new TButton(holder);
        button->SetParent(holder);
        button->SetBounds(20, 20, 100, 30);
        // A panel over the button, made after it (so in front of it), shown by one case.
        auto* cover = new TPanel(holder);
        cover->SetParent(holder);
        cover->SetBounds(0, 0, 200, 100);
        cover->Hide();
        int clicks = 0;
        button->OnClick = [&clicks](TObject*) { ++clicks; };
        form.DoCreate();
        form.Show();
        c.prepare(button, cover);
        if (*c.refusal) {
            EXPECT_NONFATAL_FAILURE(vt::UserClick(button), c.refusal);
            EXPECT_EQ(clicks, 0);
        } else {
            EXPECT_TRUE(vt::UserClick(button));
            EXPECT_EQ(clicks, 1);
        }
    }
}

}   // namespace
