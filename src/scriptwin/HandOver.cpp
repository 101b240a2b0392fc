// The receiving end of a second start's hand-over: one character per message,
// the path opened on the last one.
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"

namespace {
// Set when a path grew past the longest path a file system takes: the rest of
// it is dropped and nothing is opened.
bool g_handOverTooLong = false;
}  // namespace

void TMF_Start::ReceiveHandOverChar(TMessage& message) {
    if (WindowsVersion == wvWinNT351 || WindowsVersion == wvWinNT4 || WindowsVersion == wvWin95) return;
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
        if (MF_Start) MF_Start->OpenHandedOverPath(path);
    });
}

void TMF_Start::MessageSenderGone() {
    // A sender that stopped half-way leaves nothing for the next one.
    HandOverBuffer.clear();
    g_handOverTooLong = false;
}

void TMF_Start::OpenHandedOverPath(const std::string& path) {
    const std::string ext = ExtractFileExt(path);
    if (ext == ".cgi" || ext == ".CGI" || ext == ".pl" || ext == ".PL" || ext == ".pm" || ext == ".PM") {
        Application->Restore();
        OpenScriptFile(2, path);
    } else if (ext == ".ppr" || ext == ".PPR") {
        Application->Restore();
        if (MF_Sub) {
            MF_Sub->SetFocus();
            MF_Sub->SelectPage(1);
            LoadProjectFile(MF_Sub, path, 1273, 1272, [this](int c) { ShowErrorBox(c); });
        }
    }
}
