// The choice-list editor filled by typing into its grid, OK, the program
// started again, and the lists still there: pictures for a look by eye.
// Runs only with VOSTRANE_SCREENSHOT_DIR set, under a real display (Xvfb):
//   VOSTRANE_SCREENSHOT_DIR=/tmp QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" cgi_dropdown_screenshot
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "platform/vcl/Registry.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Screen.h"

namespace {

class DropDownScreenshot : public vt::AppTest {
protected:
    void Grab(TForm* f, const std::string& name) { vt::ShootWindow(f->Handle(), name); }
    void Open(std::function<void(TMF_DropDownM*)> use, bool ok) {
        QueueAnswer("Edit Drop-Down Menu", [this, use, ok](const Platform::ModalRequest& req) {
            Platform::ModalAnswer a;
            auto* d = dynamic_cast<TMF_DropDownM*>(req.form);
            EXPECT_NE(d, nullptr);
            if (!d) return a;
            d->Show();
            EXPECT_TRUE(vt::WaitUntil([d] { return vt::Settled(d->Handle()->window()); }));
            use(d);
            (ok ? d->Button7 : d->Button8)->Click();
            a.result = d->ModalResult();
            return a;
        });
        ShowDropDownMenuEditor();
    }
    void Answer(const std::string& box, const std::string& text) { QueueAnswer(box, mrOk, text); }
};

TEST_F(DropDownScreenshot, FilledByTypingKeptAfterARestart) {
    if (vt::ShotDir().empty()) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    Open(
        [&](TMF_DropDownM* d) {
            Answer("Add List", "Colours");
            d->Button1->Click();
            Answer("Add Drop-Down Menu", "Primary");
            d->Button4->Click();
            auto* table = static_cast<QTableView*>(d->StringGrid1->Handle());
            // Typed as a user types: a click into the first cell, then text and
            // Tab from cell to cell (an entered cell shows its text selected).
            QWidget* window = d->Handle()->window();
            window->activateWindow();
            QApplication::setActiveWindow(window);
            EXPECT_TRUE(vt::WaitUntil([window] { return window->isActiveWindow(); }));
            auto typed = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : table; };
            const QRect cell = table->visualRect(table->model()->index(1, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            Pump(30);
            for (const char* t : {"red", "#ff0000", "green", "#00ff00", "blue"}) {
                QTest::keyClicks(typed(), t);
                QTest::keyClick(typed(), Qt::Key_Tab);
                Pump(30);
            }
            d->CheckBox1->SetChecked(true);
            EXPECT_EQ(d->StringGrid1->Cells(0, 1), "red");
            EXPECT_EQ(d->StringGrid1->Cells(1, 2), "#00ff00");
            EXPECT_EQ(d->StringGrid1->Cells(0, 3), "blue");
            Grab(d, "vostrane-dropdown-filled");
        },
        true);
    StopApp();

    Platform::ResetRegistryCache();
    StartApp();
    Open(
        [&](TMF_DropDownM* d) {
            EXPECT_EQ(d->ComboBox2->Items(0), "Colours");
            EXPECT_EQ(d->ComboBox1->Items(0), "Primary");
            EXPECT_EQ(d->StringGrid1->Cells(0, 1), "red");
            EXPECT_EQ(d->StringGrid1->Cells(1, 1), "#ff0000");
            // Tab into the empty value of "blue" gave it its caption as value.
            EXPECT_EQ(d->StringGrid1->Cells(0, 3), "blue");
            EXPECT_EQ(d->StringGrid1->Cells(1, 3), "blue");
            EXPECT_TRUE(d->CheckBox1->Checked());
            Grab(d, "vostrane-dropdown-after-restart");
        },
        false);
}

TEST_F(DropDownScreenshot, EnvironmentVariablesWithARefusedName) {
    const char* dir = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "VOSTRANE_SCREENSHOT_DIR not set";
    StartApp();
    QueueAnswer("Environment Variables", [this](const Platform::ModalRequest& req) {
        Platform::ModalAnswer a;
        auto* d = dynamic_cast<TMF_EnvVar*>(req.form);
        EXPECT_NE(d, nullptr);
        if (!d) return a;
        d->Show();
        d->Edit3->SetText("PERL5OPT");
        EXPECT_FALSE(d->Button1->Enabled());
        Grab(d, "vostrane-envvar-refused");
        d->Button2->Click();
        a.result = d->ModalResult();
        return a;
    });
    MF_Start->Environmentvariables1->Click();
}

}   // namespace
