// File watches through the toolkit's file-system watcher (inotify on Linux):
// one watcher per watch, made and ended on the user-interface thread.
#include "platform/win/FileWatch.h"

#include <map>
#include <memory>

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>

#include "platform/vcl/QtBridge.h"

namespace {

struct FileWatch {
    QPointer<QFileSystemWatcher> watcher;
    std::function<void()> onWrite;
};

// User-interface thread only.
std::map<int, std::shared_ptr<FileWatch>>& Watches() {
    static auto* watches = new std::map<int, std::shared_ptr<FileWatch>>;
    return *watches;
}
int g_lastWatch = 0;

}   // namespace

int Platform::WatchFileWrites(const std::string& path, std::function<void()> onWrite) {
    if (!onWrite || !QCoreApplication::instance()) return 0;
    auto* watcher = new QFileSystemWatcher(QCoreApplication::instance());
    if (!watcher->addPath(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())))) {
        delete watcher;
        return 0;
    }
    const int id = ++g_lastWatch;
    auto watch = std::make_shared<FileWatch>(FileWatch{watcher, std::move(onWrite)});
    Watches()[id] = watch;
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, [id](const QString&) {
        auto it = Watches().find(id);
        if (it == Watches().end()) return;
        // Kept alive through the call, which may end this very watch.
        const std::shared_ptr<FileWatch> held = it->second;
        // The file is gone or replaced: the toolkit has dropped it, and the
        // watch ends after this last call.
        if (held->watcher && held->watcher->files().isEmpty()) StopWatchingFile(id);
        Platform::Guard(held->onWrite);
    });
    return id;
}

void Platform::StopWatchingFile(int watch) {
    auto it = Watches().find(watch);
    if (it == Watches().end()) return;
    // Later: this may run inside the watcher's own signal.
    if (it->second->watcher) it->second->watcher->deleteLater();
    Watches().erase(it);
}
