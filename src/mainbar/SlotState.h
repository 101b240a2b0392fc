// State kept per script-window slot, owned by the main bar for the whole run:
// one record per slot holds what the program keeps of that window besides the
// window itself, and the slot table holds the ten records, indexed by slot.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "syntax/StyleFiles.h"

constexpr int kSlotCount = 10;
constexpr int kNoSlot = 10;   // "no slot" in searches over the slots

class TDCMemo;

// The stored form of a window's styles and templates, tied to the editor it
// belongs to: a new window (another editor) starts again from the built-in
// sets. Held in the slot's record below.
struct TEditorModel {
    const TDCMemo* memo = nullptr;
    TTextStyles styles;
    TMemoCodeTemplates templates;
};

enum TWindowsVersion {
    wvUnknown = 0,
    wvWinNT351 = 1,
    wvWinNT4 = 2,
    wvWin2000 = 3,
    wvWinXP = 4,
    wvWin95 = 5,
    wvWin98 = 6,
    wvWinMe = 7
};

// What the program keeps of one script-window slot. The window itself
// (ScriptWindow(k), scriptwin/MF_Cod.h) holds the editor with its bookmarks
// and breakpoint marks, and the request of the query editor; the run engine
// keeps the process, read-back and debugger of the slot in its own record
// (RunSlot(k), run/RunSlots.h); this record holds the rest, from one start of
// the program to its end.
struct TScriptSlot {
    // ---- The window ----
    bool InUse = false;   // a window is open in the slot
    int WindowListPosition = 0;   // its place in the Window list and the Run list (1 to 10); 0: none
    bool EditedSinceRun = false;   // the script was edited since its last start
    // The stored form of the window's text styles and code templates
    // (shell/EditorSettings.cpp); made when first asked for.
    std::unique_ptr<TEditorModel> EditorModel;
};

// The slot table: record k belongs to slot k (0 to 9).
extern std::array<TScriptSlot, kSlotCount> ScriptSlots;

// Process-wide values set up before any form exists.
extern std::string RegistryRoot;   // "\SOFTWARE\vostrane"
extern std::string ScratchFolder;   // ends in "/"; empty until the main bar is created
extern std::string ScratchFolderNoBackslash;
extern std::string HandOverBuffer;

// Resets every record of the slot table to its state before any window.
void ClearSlotState();
