// Ending and closing the child processes of the slots, the read-only state of
// the output pane and the shutdown at exit.
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "platform/win/StartGate.h"

bool TerminateScript(int k) {
    if (!TerminateProcess(RunSlot(k).ProcessInfo.hProcess, 0)) return false;
    RunSlot(k).RunState = rsIdle;
    if (ScriptSlots[k].InUse)
        if (TMF_CodSlot* w = ScriptWindow(k)) w->BitBtn1->SetEnabled(false);
    RunSlot(k).ConsoleOwner = false;
    RunSlot(k).OutputCaptureActive = false;
    RunSlot(k).DebugLine = 0;
    RunSlot(k).EditedSinceDebugStart = false;
    StopTracingCopyLines(k);
    return true;
}

void EndClosedWindowsRun(int k) {
    if (!StopIfRunning(k)) MainBar->ShowErrorBox(1216 + k);
    RunSlot(k).OutputCaptureActive = false;
    RunSlot(k).RunState = rsIdle;
    RunSlot(k).ConsoleOwner = false;
}

bool StopIfRunning(int k) {
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
        // No pause: the window's files go with it, and what the ended run
        // left below its keeper ends with the keeper.
        if (!TerminateScript(k)) return false;
    } else {
        EndLeftOverProcesses(k);
    }
    return true;
}

void EndLeftOverProcesses(int k) {
    // Processes the script started and left running when it ended keep its
    // output files open: they end with it.
    if (RunSlot(k).ProcessHandlesOpen && RunSlot(k).ProcessInfo.hProcess)
        Platform::EndProcessGroup(RunSlot(k).ProcessInfo.hProcess);
}

void StopScript(int k) { EndRunningScript(k, 1293); }

void EndRunningScript(int k, int failureCode) {
    RunSlot(k).StopExitCode = ProcessExitCode(k);
    if (RunSlot(k).StopExitCode != STILL_ACTIVE) {
        EndLeftOverProcesses(k);
        return;
    }
    if (TerminateScript(k)) {
        // No pause: the next start in the slot waits only as long as the
        // ended process still holds what it needs (its terminal).
        SetOutputReadOnly(k, false);
    } else {
        MainBar->ShowErrorBox(failureCode);
    }
}

bool CloseProcessHandles(int k) {
    if (!RunSlot(k).ProcessHandlesOpen) return true;
    PROCESS_INFORMATION& entry = RunSlot(k).ProcessInfo;
    // Once its handle is closed nothing could end what the run left running:
    // it ends now, before the slot forgets it (a second run in the window).
    // Nothing waits for it: each run's processes are known as its own, so the
    // next start cannot be taken for one of them.
    if (entry.hProcess) Platform::EndProcessGroup(entry.hProcess);
    for (HANDLE* h : {&RunSlot(k).StdinReadPipe, &RunSlot(k).StdinWritePipe, &entry.hThread, &entry.hProcess}) {
        if (*h) CloseHandle(*h);
        // Forgotten once closed: a start that fails before it has new handles
        // leaves nothing that could be closed twice or asked for an exit code.
        *h = nullptr;
    }
    entry = PROCESS_INFORMATION{};
    // The slot no longer holds a run: "Stop" is greyed there at once.
    UpdateStopCommand();
    // No pause follows: a closed descriptor is gone at once here, and the
    // files the next start replaces are replaced whole (renamed into place),
    // whoever still holds the old ones.
    return true;
}

void SetOutputReadOnly(int k, bool flag) {
    if (k < 0 || k >= kSlotCount || !ScriptSlots[k].InUse) return;
    if (TMF_CodSlot* w = ScriptWindow(k)) w->SynEdit4->SetReadOnly(flag);
}

void StopChildProcesses() {
    auto closeEntry = [](int entry) {
        PROCESS_INFORMATION& info = ChildProcessInfo(entry);
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) CloseHandle(info.hProcess);
        info = PROCESS_INFORMATION{};
    };
    MainBar->EndMySqlServerAtExit();
    if (ToolLaunches.MySqlStarted) {
        closeEntry(psMySqlStart);
    }
    for (int k = 0; k < kSlotCount; ++k) {
        RunSlot(k).StopExitCode = ProcessExitCode(k);
        if (RunSlot(k).StopExitCode == STILL_ACTIVE) {
            // Ended at once with everything below its keeper: the exit does
            // not wait for it.
            if (!TerminateProcess(RunSlot(k).ProcessInfo.hProcess, 0)) MainBar->ShowErrorBox(1048);
        } else {
            EndLeftOverProcesses(k);
        }
        if (RunSlot(k).ProcessHandlesOpen) {
            CloseProcessHandles(k);
            RunSlot(k).ProcessHandlesOpen = false;
        }
    }
    if (ToolLaunches.MySqlStopLaunched) {
        closeEntry(psMySqlStop);
    }
    if (ToolLaunches.PodViewerLaunched) {
        closeEntry(psPodViewer);
    }
    // The runs end within moments; one that stopped or killed its keeper is
    // ended by the program, which waits for that rather than leave it
    // behind: one wait for them all, at most ten seconds, while the windows
    // go on answering.
    Platform::WaitForEndingRuns(10000);
    // A copy still being written is finished: no write is cut short.
    Platform::FinishWritesBehind();
}
