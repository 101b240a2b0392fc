// A button that closes its modal form with a result runs its handler first:
// a handler that refuses what was typed (sets the form's result back to
// mrNone, after a box of its own whose loop ran the program's events) keeps
// the form open with its controls as they are; a handler that accepts lets
// the button's result end the modal show. Cancel pressed while a refusing
// handler still unwinds (its box closed, its call not yet returned) is the
// user's last word: the form closes with it. A form whose result is set goes
// from the screen at once, even while a loop nested above its own still runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/Fixture.h"

namespace {

class ModalButtonTest : public vt::AppTest {
protected:
    // A button of the form that closes it with `result`.
    static TButton* AddButton(TForm* form, const char* caption, int left, int result) {
        auto* b = new TButton(form);
        b->SetParent(form);
        b->SetBounds(left, 40, 75, 25);
        b->SetCaption(caption);
        b->SetModalResult(result);
        return b;
    }
    // Shows the form modally; `closedByItself` is false when the hang limit
    // had to hide it (a limit, not a measure).
    static int ShowModal(TForm* form, bool* closedByItself = nullptr) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [form] { form->Hide(); });
        limit.start(vt::kHangLimitMs);
        const int result = form->ShowModalOnScreen();
        if (closedByItself) *closedByItself = limit.isActive();
        return result;
    }
};

TEST_F(ModalButtonTest, AHandlerThatRefusesKeepsTheFormOpenAndOneThatAcceptsClosesIt) {
    auto* form = new TForm(nullptr);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    TButton* ok = AddButton(form, "OK", 10, mrOk);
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
    const int result = ShowModal(form);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(textAfterRefusal, "bad");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(resultSeen, mrOk);
    EXPECT_EQ(result, mrOk);
    delete form;
}

TEST_F(ModalButtonTest, CancelPressedWhileARefusingHandlerUnwindsClosesTheForm) {
    auto* form = new TForm(nullptr);
    TButton* ok = AddButton(form, "OK", 10, mrOk);
    TButton* cancel = AddButton(form, "Cancel", 90, mrCancel);
    ok->OnClick = [&](TObject*) {
        // The box's loop runs the program's events; Cancel is pressed in it.
        QEventLoop box;
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(cancel->Handle(), Qt::LeftButton);
            box.quit();
        });
        box.exec();
        form->SetModalResult(mrNone);   // what was typed is refused
    };
    QTimer::singleShot(0, [&] { QTest::mouseClick(ok->Handle(), Qt::LeftButton); });
    bool closedByItself = false;
    const int result = ShowModal(form, &closedByItself);
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(result, mrCancel);
    delete form;
}

TEST_F(ModalButtonTest, AFormClosedInsideANestedLoopLeavesTheScreenAtOnce) {
    auto* form = new TForm(nullptr);
    TButton* ok = AddButton(form, "OK", 10, mrOk);
    bool goneInsideTheLoop = false, noLongerModal = false;
    QTimer::singleShot(0, [&] {
        // Something that runs the events in a loop of its own (a command, a
        // box) while the form's own loop waits beneath it.
        QEventLoop nested;
        QTimer::singleShot(0, [&] { QTest::mouseClick(ok->Handle(), Qt::LeftButton); });
        QTimer::singleShot(50, [&] {
            goneInsideTheLoop = !form->Handle()->isVisible();
            noLongerModal = QApplication::activeModalWidget() != form->Handle()->window();
            nested.quit();
        });
        nested.exec();
    });
    const int result = ShowModal(form);
    EXPECT_TRUE(goneInsideTheLoop);
    EXPECT_TRUE(noLongerModal);
    EXPECT_EQ(result, mrOk);
    delete form;
}

}   // namespace
