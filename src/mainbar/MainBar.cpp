#include "mainbar/MainBar.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/System.h"

TMainBar* MainBar = nullptr;

TMainBar::~TMainBar() = default;

void SetMainBar(TMainBar* bar) { MainBar = bar; }

void ShowNumberedError(int code, const std::string& reason) {
    std::string text = "\r\n   Error: " + IntToStr(code) + "     ";
    if (!reason.empty()) text += "\r\n\r\n   " + reason;
    MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0);
}
