// What the edit commands and the code tools keep for one session of the main
// bar: the numbers of the last new MySQL and MS Access scripts and the URL
// encoder of Edit > URL. The shell starts it afresh when it creates its bar
// (ResetToolState).
#pragma once

#include <memory>

#include "platform/vcl/NMURL.h"

struct TToolState {
    // Raised with each new "MySQL Script" / "MS Access Script" window
    // (edit/DatabaseTools.cpp), also when the window is refused.
    int MySqlScriptCounter = 0;
    int MsAccessScriptCounter = 0;
    // The URL encoder of Edit > URL (edit/EditCommands.cpp).
    std::unique_ptr<TNMURL> NMURL1 = std::make_unique<TNMURL>();
};

extern TToolState ToolState;
void ResetToolState();
