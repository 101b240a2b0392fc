// A window closed while the user drags selected text in one of its text
// panes (the script editor, an output pane): the drag runs an event loop of its
// own inside the control's mouse handler, and the close arrives there, as the
// window manager's Alt+F4 does. The control must outlive its handler: the
// drag ends, the handler returns, and only then does the window go. Real
// mouse events on a real X display (scripts/xvfb-test), where a drag is the
// toolkit's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/DCMemo.h"
#include "platform/vcl/Forms.h"
#include "platform/editor/SynEdit.h"
#include "support/Fixture.h"

namespace {

class DragCloseTest : public vt::AppTest {};

// Events are handled until the condition holds or five seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(DragCloseTest, AWindowClosedDuringADragGoesOnlyAfterTheDrag) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "a drag of the toolkit's own needs an X display (scripts/xvfb-test)";
    struct Case {
        const char* what;
        // Makes the text pane in the shown form, holding "my $selected = 1;".
        std::function<QsciScintilla*(TForm*)> make;
    };
    const Case cases[] = {
        {"the script editor",
         [](TForm* form) -> QsciScintilla* {
             auto* memo = new TDCMemo(form);
             memo->SetParent(form);
             memo->SetAlign(alClient);
             memo->MemoSource()->SetText("my $selected = 1;\nprint $selected;\n");
             form->Show();
             return memo->View();
         }},
        {"an output pane",
         [](TForm* form) -> QsciScintilla* {
             auto* pane = new TSynEdit(form);
             pane->SetParent(form);
             pane->SetAlign(alClient);
             pane->SetText("my $selected = 1;\n");
             form->Show();
             return static_cast<QsciScintilla*>(pane->Handle());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* form = new TForm(nullptr);
        form->SetBounds(100, 100, 500, 300);
        form->DoCreate();   // as the application makes a form
        form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };   // as a script window
        QsciScintilla* view = c.make(form);
        // "my $selected" selected; the pointer pressed on its fifth character.
        view->setSelection(0, 0, 0, 12);
        const auto sci = [view](unsigned msg, long arg) {
            return static_cast<int>(view->SendScintilla(msg, 0UL, arg));
        };
        const QPoint at(
            sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 4),
            sci(QsciScintillaBase::SCI_POINTYFROMPOSITION, 4) + sci(QsciScintillaBase::SCI_TEXTHEIGHT, 0) / 2);
        QWidget* target = view->viewport();
        QPointer<QWidget> window = form->Handle()->window();
        QPointer<QWidget> control = target;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();

        // Once the drag has begun (its object stands under the control), the
        // window is closed as the window manager asks; should the drag go on,
        // it is called off after what the close left queued.
        bool dragged = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!window || window->findChildren<QDrag*>().isEmpty()) return;
            during.stop();
            dragged = true;
            window->close();
            QTimer::singleShot(0, [] { QDrag::cancel(); });
        });
        during.start(10);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        // The move starts the drag; it returns when the drag has ended.
        QTest::mouseMove(target, at + QPoint(60, 40));
        const bool aliveAfterHandler = !control.isNull();
        during.stop();
        ASSERT_TRUE(dragged) << "no drag began";
        EXPECT_TRUE(aliveAfterHandler) << "the control went while its drag ran";
        if (control) QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 40));
        EXPECT_TRUE(WaitFor([&] { return window.isNull(); })) << "the window did not go after the drag";
        // The program goes on: another window takes clicks.
        auto* next = new TForm(nullptr);
        next->SetBounds(100, 100, 200, 100);
        next->DoCreate();
        next->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(next->Handle()->window()));
        QTest::mouseClick(next->Handle(), Qt::LeftButton);
        delete next;
    }
}

}   // namespace
