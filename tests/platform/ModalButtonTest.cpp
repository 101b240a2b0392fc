// A button that closes its modal form with a result runs its handler first:
// a handler that refuses what was typed (sets the form's result back to
// mrNone, after a box of its own whose loop ran the program's events) keeps
// the form open with its controls as they are; a handler that accepts lets
// the button's result end the modal show.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/Fixture.h"

namespace {

class ModalButtonTest : public vt::AppTest {};

TEST_F(ModalButtonTest, AHandlerThatRefusesKeepsTheFormOpenAndOneThatAcceptsClosesIt) {
    auto* form = new TForm(nullptr);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetBounds(10, 40, 75, 25);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    int clicks = 0, resultSeen = -1;
    ok->OnClick = [&](TObject*) {
        ++clicks;
        resultSeen = form->ModalResult();   // the button's result, while the handler may still refuse it
        // A box the handler shows runs the program's events in its own loop.
        QEventLoop box;
        QTimer::singleShot(20, &box, &QEventLoop::quit);
        box.exec();
        if (edit->Text() == "bad") form->SetModalResult(mrNone);
    };
    bool openAfterRefusal = false;
    std::string textAfterRefusal;
    QTimer::singleShot(0, [&] {
        edit->SetText("bad");
        QTest::mouseClick(ok->Handle(), Qt::LeftButton);
        // Once the events queued by the click have run.
        QTimer::singleShot(100, [&] {
            openAfterRefusal = form->Handle()->isVisible();
            textAfterRefusal = edit->Text();
            edit->SetText("good");
            QTest::mouseClick(ok->Handle(), Qt::LeftButton);
        });
    });
    // A hang would end here rather than never (a limit, not a measure).
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [form] { form->Hide(); });
    limit.start(vt::kHangLimitMs);
    const int result = form->ShowModalOnScreen();
    limit.stop();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(textAfterRefusal, "bad");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(resultSeen, mrOk);
    EXPECT_EQ(result, mrOk);
    delete form;
}

}   // namespace
