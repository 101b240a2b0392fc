// What the script windows keep for one session of the main bar: the number of
// the last "Untitled" window, the answer of "Close All", the Run list and the
// bar's file dialogs. The shell starts it when it creates its bar
// (StartScriptSession).
#pragma once

#include <array>
#include <string>

#include "platform/vcl/FileDialogs.h"
#include "mainbar/SlotState.h"

// One position of the Run list (the main bar's Run drop-down list).
struct TRunListEntry {
    std::string Path;   // the script's file, or the "Untitled" name of a window without one
    bool Shown = false;   // a window holds the position (a hidden position keeps its last path)
};

struct TScriptSession {
    // Raised with each "Untitled" window, also when the window is refused.
    int UntitledCounter = 0;
    // Cleared by a window that stays open while "Close All" or the exit
    // closes the windows (its changes not saved, the Save cancelled).
    bool CloseAllAllowed = true;
    // The Run list by position: entry p - 1 is position p (1 to 10); position
    // 1 is the current window. The bar's Run drop-down entries show it
    // (SetRunListEntry).
    std::array<TRunListEntry, kSlotCount> RunList;
    // The file dialogs of the bar (scriptwin/FileCommands.cpp), owned by the
    // bar: "Open...", "Save As...", and the HTML and RTF exports.
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr, *SaveDialog2 = nullptr, *SaveDialog3 = nullptr;
};

extern TScriptSession ScriptSession;
// A new bar's session: the counter and "Close All" back to their start, and
// the bar's file dialogs made with the bar as their owner.
void StartScriptSession(TComponent* bar);
// Sets position p (1 to 10) of the Run list; the bar's entry at that position
// shows the path as its caption and is visible when the position is shown.
void SetRunListEntry(int position, const TRunListEntry& entry);
