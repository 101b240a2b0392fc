// Pieces shared by the edit and code tools' commands, dialogs and child processes.
#pragma once

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Process.h"

class TMF_CodSlot;
class TMainBar;

// A fixed-size dialog whose client area has the given size, centred on the desktop.
void PlaceDialog(TForm* form, int width, int height);
// "OK" (Button1) and "Cancel" (Button2) side by side, closing with their results.
void AddOkCancelButtons(TForm* form, TButton*& ok, TButton*& cancel, int top, int formWidth);

// The current script window, restored when it was minimized; nullptr when
// no window is current (the error box with `code` was shown then).
TMF_CodSlot* CurrentScript(int code);

// Starts a child hidden in a new session into entry `entry` of the process
// tables, cleared first; the handles of the entry's earlier use are closed
// (the entry is reused). application and folder may be null.
// With `output`, the child's standard output and error go there.
bool StartHiddenProcess(int entry, const char* application, const std::string& commandLine, const char* folder,
                        HANDLE output = nullptr);
