/*
 * Keeps the main bar the shell hands over, and builds and shows the numbered error box.
 */
#include "mainbar/MainBar.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/System.h"

TMainBar* MainBar = nullptr;

TMainBar::~TMainBar() = default;

void SetMainBar(TMainBar* bar) { MainBar = bar; }

std::string NumberedErrorText(int code, const std::string& reason) {
    std::string text = "\r\n   Error: " + IntToStr(code) + "     ";
    // An empty reason adds nothing; otherwise the reason follows the number after a blank line,
    // indented.
    if (!reason.empty()) text += "\r\n\r\n   " + reason;
    return text;
}

void ShowNumberedError(int code, const std::string& reason) {
    MessageDlg(NumberedErrorText(code, reason), mtError, TMsgDlgButtons() << mbYes, 0);
}
