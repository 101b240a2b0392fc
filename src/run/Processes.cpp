// Ending and closing the child processes of the slots, the read-only state of
// the output pane and the shutdown at exit.
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

bool TMF_Start::TerminateScript(int k) {
    if (!TerminateProcess(ChildProcessInfo[static_cast<size_t>(k)].hProcess, 0)) return false;
    RunState[k] = rsIdle;
    if (ScriptSlotInUse[k])
        if (TMF_CodSlot* w = ScriptWindow(k)) w->BitBtn1->SetEnabled(false);
    ConsoleOwner[k] = false;
    OutputCaptureActive[k] = false;
    DebugLine[k] = 0;
    EditedSinceDebugStart[k] = false;
    return true;
}

bool TMF_Start::StopIfRunning(int k) {
    StopExitCode[k] = ProcessExitCode(k);
    if (StopExitCode[k] == STILL_ACTIVE) {
        if (!TerminateScript(k)) return false;
        Sleep(1200);
    } else {
        EndLeftOverProcesses(k);
    }
    return true;
}

void TMF_Start::EndLeftOverProcesses(int k) {
    // Processes the script started and left running when it ended keep its
    // output files open: they end with it.
    if (ProcessHandlesOpen[k] && ChildProcessInfo[static_cast<size_t>(k)].hProcess)
        Platform::EndProcessGroup(ChildProcessInfo[static_cast<size_t>(k)].hProcess);
}

void TMF_Start::StopScript(int k) { EndRunningScript(k, 1293); }

void TMF_Start::EndRunningScript(int k, int failureCode) {
    StopExitCode[k] = ProcessExitCode(k);
    if (StopExitCode[k] != STILL_ACTIVE) {
        EndLeftOverProcesses(k);
        return;
    }
    if (TerminateScript(k)) {
        Sleep(1200);
        SetOutputReadOnly(k, false);
    } else {
        ShowErrorBox(failureCode);
    }
}

bool TMF_Start::CloseProcessHandles(int k) {
    if (!ProcessHandlesOpen[k]) return true;
    PROCESS_INFORMATION& entry = ChildProcessInfo[static_cast<size_t>(k)];
    // Once its handle is closed nothing could end what the run left running:
    // it ends now, before the slot forgets it (a second run in the window).
    if (entry.hProcess) Platform::EndProcessGroup(entry.hProcess);
    for (HANDLE* h : {&StdinReadPipe[k], &StdinWritePipe[k], &entry.hThread, &entry.hProcess}) {
        if (*h) CloseHandle(*h);
        // Forgotten once closed: a start that fails before it has new handles
        // leaves nothing that could be closed twice or asked for an exit code.
        *h = nullptr;
    }
    entry = PROCESS_INFORMATION{};
    // No pause follows: a closed descriptor is gone at once here, and the
    // files the next start replaces are replaced whole (renamed into place),
    // whoever still holds the old ones.
    return true;
}

void TMF_Start::SetOutputReadOnly(int k, bool flag) {
    if (k < 0 || k >= kSlotCount || !ScriptSlotInUse[k]) return;
    if (TMF_CodSlot* w = ScriptWindow(k)) w->SynEdit4->SetReadOnly(flag);
}

void TMF_Start::StopChildProcesses() {
    auto closeEntry = [](int entry) {
        PROCESS_INFORMATION& info = ChildProcessInfo[static_cast<size_t>(entry)];
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) CloseHandle(info.hProcess);
        info = PROCESS_INFORMATION{};
    };
    EndMySqlServerAtExit();
    if (MySqlStarted) {
        closeEntry(psMySqlStart);
        Sleep(100);
    }
    for (int k = 0; k < kSlotCount; ++k) {
        StopExitCode[k] = ProcessExitCode(k);
        if (StopExitCode[k] == STILL_ACTIVE) {
            if (!TerminateProcess(ChildProcessInfo[static_cast<size_t>(k)].hProcess, 0)) ShowErrorBox(1048);
            Sleep(1200);
        } else {
            EndLeftOverProcesses(k);
        }
        if (ProcessHandlesOpen[k]) {
            CloseProcessHandles(k);
            ProcessHandlesOpen[k] = false;
        }
    }
    if (MySqlStopLaunched) {
        closeEntry(psMySqlStop);
        Sleep(50);
    }
    if (PodViewerLaunched) {
        closeEntry(psPodViewer);
        Sleep(50);
    }
}
