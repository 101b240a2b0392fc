// The receiving end of a second start's hand-over: one character per message,
// the path opened on the last one.
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"

void TMF_Start::ReceiveHandOverChar(TMessage& message) {
    if (WindowsVersion == wvWinNT351 || WindowsVersion == wvWinNT4 || WindowsVersion == wvWin95) return;
    const char ch = static_cast<char>(message.WParam & 0xFF);
    HandOverBuffer += ch;
    if (message.LParam == 1) return;

    // The path is taken out of the buffer before anything is opened: characters
    // of a further hand-over that arrive while a box of this one is open start
    // a new path instead of joining this one.
    std::string path;
    path.swap(HandOverBuffer);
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
