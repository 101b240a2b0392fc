// Waiting for a page in a browser pane as the page itself sees it. The view's
// load signals are no guide when a load starts while another is still under
// way: the engine may report the first one's end with the new address, or
// report no end for the second at all. So these ask the document.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <string>

#include "support/Fixture.h"

namespace vt {

// Runs JavaScript in the view's page and returns its result as text; "" when
// the page gave no answer within `ms` (it was replaced meanwhile).
inline std::string PageText(QWebEngineView* view, const std::string& code, int ms = 15000) {
    // Shared with the callback, which may still come after this returns.
    struct Answer {
        bool done = false;
        std::string text;
    };
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(QString::fromStdString(code), [answer](const QVariant& v) {
        answer->done = true;
        answer->text = v.toString().toStdString();
    });
    QElapsedTimer t;
    t.start();
    while (!answer->done && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return answer->done ? answer->text : std::string();
}

// Waits until the page shown has an address containing `part` and has
// completely loaded; whether it did within the hang limit. The page shown
// before must not match `part`: a document on its way out would count.
inline bool WaitForPage(QWebEngineView* view, const std::string& part) {
    const std::string probe = "document.readyState + ' ' + location.href";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kHangLimitMs) {
        const std::string state = PageText(view, probe, 1000);
        if (state.rfind("complete ", 0) == 0 && state.find(part, 9) != std::string::npos) return true;
        PumpEvents(50);
    }
    return false;
}

}   // namespace vt
