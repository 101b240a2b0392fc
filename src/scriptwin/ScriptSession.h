// What the script windows keep for one session of the main bar: the number of
// the last "Untitled" window, the answer of "Close All" and the bar's file
// dialogs. The shell starts it when it creates its bar (StartScriptSession).
#pragma once

#include "platform/vcl/FileDialogs.h"

struct TScriptSession {
    // Raised with each "Untitled" window, also when the window is refused.
    int UntitledCounter = 0;
    // Cleared by a window that stays open while "Close All" or the exit
    // closes the windows (its changes not saved, the Save cancelled).
    bool CloseAllAllowed = true;
    // The file dialogs of the bar (scriptwin/FileCommands.cpp), owned by the
    // bar: "Open...", "Save As...", and the HTML and RTF exports.
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr, *SaveDialog2 = nullptr, *SaveDialog3 = nullptr;
};

extern TScriptSession ScriptSession;
// A new bar's session: the counter and "Close All" back to their start, and
// the bar's file dialogs made with the bar as their owner.
void StartScriptSession(TComponent* bar);
