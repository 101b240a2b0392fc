// The receiving end of a second start's hand-over: one character per message,
// the path opened on the last one.
#include "mainbar/MainBar.h"
#include "scriptwin/Commands.h"

namespace {
// Set when a path grew past the longest path a file system takes: the rest of
// it is dropped and nothing is opened.
bool g_handOverTooLong = false;
}   // namespace

void ReceiveHandOverChar(TMessage& message) {
    if (MainBar->WindowsVersion == wvWinNT351 || MainBar->WindowsVersion == wvWinNT4 ||
        MainBar->WindowsVersion == wvWin95)
        return;
    const char ch = static_cast<char>(message.WParam & 0xFF);
    if (!g_handOverTooLong) {
        if (HandOverBuffer.size() >= Platform::kMaxPathLength) {
            HandOverBuffer.clear();
            g_handOverTooLong = true;
        } else {
            HandOverBuffer += ch;
        }
    }
    if (message.LParam == 1) return;

    // The path is taken out of the buffer, and opened only once this message
    // has been answered: the sender never waits on a box of this copy, and
    // characters of a further hand-over that arrive while a box is open start
    // a new path instead of joining this one.
    std::string path;
    path.swap(HandOverBuffer);
    if (g_handOverTooLong) {
        g_handOverTooLong = false;
        return;
    }
    Application->QueueCall([path] {
        if (MainBar) OpenHandedOverPath(path);
    });
}

void HandOverSenderGone() {
    // A sender that stopped half-way leaves nothing for the next one.
    HandOverBuffer.clear();
    g_handOverTooLong = false;
}

void OpenHandedOverPath(const std::string& path) {
    const std::string ext = ExtractFileExt(path);
    if (ext == ".cgi" || ext == ".CGI" || ext == ".pl" || ext == ".PL" || ext == ".pm" || ext == ".PM") {
        Application->Restore();
        OpenScriptFile(2, path);
    } else if (ext == ".ppr" || ext == ".PPR") {
        Application->Restore();
        MainBar->OpenHandedOverProject(path);
    }
}
