/*
 * Helpers shared by the tool commands: they centre a fixed dialog on the desktop, add its OK and
 * Cancel buttons, find the current script window, and start a hidden child process in a reused
 * entry of the process tables.
 */
#include "edit/ToolParts.h"

#include "platform/vcl/Dialogs.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"

void PlaceDialog(TForm* form, int width, int height) {
    // The size is the client area's; the frame comes around it, and the whole
    // window is centred on the desktop.
    form->SetBorderStyle(bsDialog);
    form->SetFixedClientSize(width, height);
    // The window's size is read after the client size is fixed, so it includes the frame; a
    // 1024-wide desktop and a 300-wide window give a left edge of 362.
    form->SetBounds((Screen->Width() - form->Width()) / 2, (Screen->Height() - form->Height()) / 2, form->Width(),
                    form->Height());
}

void AddOkCancelButtons(TForm* form, TButton*& ok, TButton*& cancel, int top, int formWidth) {
    // The buttons are 75 wide with 18 between them, centred on formWidth: for 300, OK spans
    // 66..141 and Cancel 159..234.
    ok = CreateControl<TButton>(form, form, "Button1", formWidth / 2 - 84, top, 75, 25);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);   // Enter in the dialog confirms it
    cancel = CreateControl<TButton>(form, form, "Button2", formWidth / 2 + 9, top, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
}

TMF_CodSlot* CurrentScript(int code) {
    const int slot = RestoredCurrentSlotOrError(code);
    return slot == kNoSlot ? nullptr : ScriptWindow(slot);
}

bool StartHiddenProcess(int entry, const char* application, const std::string& commandLine, const char* folder,
                        HANDLE output) {
    PROCESS_INFORMATION& info = ChildProcessInfo(entry);
    // Handles left by the entry's earlier child are closed before the structure is cleared, or
    // they would leak.
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    info = PROCESS_INFORMATION{};
    STARTUPINFOA& si = ChildStartupInfo(entry);
    si = STARTUPINFOA{};
    si.cb = 68;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    if (output) {
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = output;
    }
    // Handle inheritance is on so the child can use the output handle.
    return CreateProcessA(application, commandLine, nullptr, nullptr, true,
                          CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr, folder, &si,
                          &info);
}
