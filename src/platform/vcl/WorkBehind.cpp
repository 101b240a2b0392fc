/*
 * Runs a job on a detached thread, then posts the call it returns (or a rethrow of its exception)
 * to the application object's event loop, where Platform::Guard runs it.
 */
#include "platform/vcl/WorkBehind.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/vcl/QtBridge.h"

void Platform::WorkBehind(std::function<std::function<void()>()> work) {
    auto run = [work = std::move(work)] {
        std::function<void()> done;
        try {
            done = work();
        } catch (...) {
            // Thrown again where the application shows it.
            done = [error = std::current_exception()] { std::rethrow_exception(error); };
        }
        // Nothing is posted for an empty result, or when there is no application object.
        if (!done) return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [done = std::move(done)] { Platform::Guard(done); }, Qt::QueuedConnection);
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        // When no thread can be started, the job runs here, before WorkBehind returns.
        run();
    }
}
