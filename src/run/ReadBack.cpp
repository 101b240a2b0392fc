// The poll of Timer2: once a second the files of every running slot are read
// into its window's panes; the end of a run is read once more, makes the
// output page in "Multiple Steps" mode and returns the slot to idle.
#include "run/ReadBack.h"

#include <fstream>
#include <iterator>

#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

namespace {

// What was read of each slot's output and error files.
SlotArray<TFileFollower> g_output;
SlotArray<TFileFollower> g_errors;
SlotArray<TLineFollower> g_errorLines;

// The slot's window while the slot is open; null after it was closed.
TMF_CodSlot* OpenWindow(int k) { return ScriptSlotInUse[k] ? ScriptWindow(k) : nullptr; }

// Only a regular file of a sensible size (the output page of a run that
// printed without end is refused, and reported, rather than exhaust memory).
std::string ReadWholeFile(const std::string& path) { return LoadFileBytes(path); }

// The error load: every line of the file into ErrorLines[k], the first 50 of
// them readable in the grid, which returns to its first row.
void LoadErrorGrid(int k, TMF_Cod* W) {
    TStringList* lines = MF_Start->ErrorLines[static_cast<size_t>(k)];
    if (!lines) return;   // start-up stopped before the lists were made
    const TFileFollower::Chunk chunk = g_errors[k].Read(ErrorFilePath(k), kOutputPaneTail);
    g_errorLines[k].Apply(chunk, *lines);
    // A bounded tail of the error lines is kept, as of the output.
    auto& all = lines->Lines();
    if (all.size() > kMaxErrorLines) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kMaxErrorLines));
    const std::string tempPath = TempCopyPath(k);
    const std::string caption = W->Caption();
    for (int r = 0; r < 50; ++r)
        W->StringGrid1->SetCells(0, r, r < lines->Count() ? MF_Start->RewriteErrorLine(lines->Strings(r), caption, tempPath) : "");
    W->StringGrid1->SetTopRow(0);
}

SlotArray<TPagerFollower> g_pager;

// The pager load of slot k's window.
bool LoadPagerPane(int k, TMF_Cod* W) { return LoadPagerPane(W->SynEdit1, g_pager[k], PagerFilePath(k)); }

}  // namespace

bool LoadPagerPane(TSynEdit* pane, TPagerFollower& follower, const std::string& path) {
    std::string text;
    if (!follower.Read(path, text)) return false;
    const int c = pane->CaretLine() + 1;
    pane->BeginUpdate();
    pane->SetText(text);
    if (pane->LineCount() >= c) pane->SetCaretLine(c - 1);
    pane->EndUpdate();
    return true;
}

void ResetReadBack(int k) {
    g_pager[k].Reset();
    g_output[k].Reset();
    g_errors[k].Reset();
    g_errorLines[k] = TLineFollower();
}

std::string OutputTailNote(const std::string& path) {
    return "[This pane shows the last part of the output; the whole output is in " + path + "]\n";
}

void LoadOutputPane(TSynEdit* pane, TFileFollower& follower, const std::string& path) {
    const int c = pane->CaretLine() + 1;
    const int oldCount = pane->LineCount();
    // At most the pane's tail is read in one tick: a script that prints
    // without end costs each tick the same.
    const TFileFollower::Chunk chunk = follower.Read(path, kOutputPaneTail);
    pane->BeginUpdate();
    try {
        if (chunk.Skipped) {
            // The text starts somewhere in a line: from the next whole line on.
            const size_t nl = chunk.Text.find('\n');
            pane->SetText(OutputTailNote(path) + (nl == std::string::npos ? std::string() : chunk.Text.substr(nl + 1)));
        } else if (chunk.Replace) {
            pane->SetText(chunk.Text);
        } else {
            pane->AppendText(chunk.Text);
        }
        // The pane keeps a bounded tail; the whole output stays in the file.
        const long length = pane->TextLength();
        if (length > kOutputPaneTail + kOutputPaneTail / 4) pane->ReplaceHead(length - kOutputPaneTail, OutputTailNote(path));
        const int newCount = pane->LineCount();
        if ((newCount != oldCount && c == oldCount) || (oldCount == 0 && newCount > 0)) pane->SetCaretLine(newCount - 1);
        else if (newCount >= c) pane->SetCaretLine(c - 1);
    } catch (...) {
        pane->EndUpdate();
        throw;
    }
    pane->EndUpdate();
}

void WriteOutputPage(TMF_Cod* window, const TStringList& sourceLines, const std::string& pagePath) {
    TStringList* page = window->OutputHtmlLines;
    page->Assign(sourceLines);
    for (int i = 0; i < page->Count() && i <= 5; ++i) {
        const std::string& line = page->Strings(i);
        if (line.rfind("Content-type:", 0) == 0 || line.rfind("Content-Type:", 0) == 0) {
            page->Delete(i);
            break;
        }
    }
    page->SaveToFile(pagePath);
}

std::string TMF_Start::RewriteErrorLine(const std::string& line, const std::string& caption,
                                        const std::string& tempPath) {
    std::string r = line;
    for (size_t at; (at = r.find('\t')) != std::string::npos;) r.replace(at, 1, "    ");
    if (!tempPath.empty() && caption.find(tempPath) == std::string::npos)
        for (size_t at; (at = r.find(tempPath)) != std::string::npos;) r.replace(at, tempPath.size(), caption);
    return r;
}

void TMF_Start::Timer2Timer(TObject*) {
    for (int k = 0; k < kSlotCount; ++k) {
        DWORD code = RunExitCode[k];
        HANDLE process = ChildProcessInfo[static_cast<size_t>(k)].hProcess;
        if (process && GetExitCodeProcess(process, &code)) RunExitCode[k] = code;

        TMF_CodSlot* W = OpenWindow(k);
        if (!W) {
            // The window was closed before the end of its run was read: the
            // slot is no longer polled (its process was ended on closing).
            if (OutputCaptureActive[k] && OutputPollIdle[k]) {
                OutputCaptureActive[k] = false;
                ConsoleOwner[k] = false;
                RunState[k] = rsIdle;
            }
            continue;
        }
        // A box shown below runs a message loop in which a window can close;
        // what follows it touches the window only while it is still open.
        auto stillOpen = [k, W, serial = W->Serial] {
            const TMF_CodSlot* now = OpenWindow(k);
            return now == W && now->Serial == serial;
        };

        if (RunExitCode[k] == STILL_ACTIVE && OutputCaptureActive[k]) {
            if (!OutputPollIdle[k]) continue;
            // The running pass.
            OutputPollIdle[k] = false;
            try {
                LoadOutputPane(W->SynEdit4, g_output[k], OutputFilePath(k));
            } catch (const std::exception&) {
                OutputCaptureActive[k] = false;
                ShowErrorBox(1100);
            }
            if (!stillOpen()) { OutputPollIdle[k] = true; continue; }
            try {
                LoadErrorGrid(k, W);
            } catch (const std::exception&) {
                OutputCaptureActive[k] = false;
                ShowErrorBox(1101);
            }
            if (!stillOpen()) { OutputPollIdle[k] = true; continue; }
            if (RunState[k] == rsDebugging) {
                try {
                    // Nothing new in the pager file: the pane and the marked line stand.
                    if (LoadPagerPane(k, W)) FollowDebuggerLine(k, false);
                } catch (const std::exception&) {
                    OutputCaptureActive[k] = false;
                    OutputPollIdle[k] = true;
                    ShowErrorBox(1102);
                    continue;
                }
            }
            OutputPollIdle[k] = true;
        } else if (OutputCaptureActive[k] && OutputPollIdle[k]) {
            // The closing pass: the end of the run.
            OutputPollIdle[k] = false;
            W->BitBtn1->SetEnabled(false);
            try {
                LoadOutputPane(W->SynEdit4, g_output[k], OutputFilePath(k));
                if (W->ToolButton18->Down() && W->ToolButton1->Down() && !W->ToolButton46->Down()) {
                    W->PageControl1->SetActivePageIndex(0);
                    TStringList lines;
                    lines.SetText(ReadWholeFile(OutputFilePath(k)));
                    const std::string page = OutputPagePath(k);
                    WriteOutputPage(W, lines, page);
                    if (FileExists(page)) {
                        W->CaptureArmed = false;
                        W->CppWebBrowser2->Navigate(page);
                    }
                }
                SetOutputReadOnly(k, false);
                OutputCaptureActive[k] = false;
            } catch (const std::exception&) {
                OutputCaptureActive[k] = false;
                ShowErrorBox(1103);
            }
            if (stillOpen()) {
                try {
                    LoadErrorGrid(k, W);
                } catch (const std::exception&) {
                    OutputCaptureActive[k] = false;
                    ShowErrorBox(1104);
                }
            }
            if (stillOpen() && RunState[k] == rsDebugging) {
                try {
                    LoadPagerPane(k, W);
                    FollowDebuggerLine(k, true);
                } catch (const std::exception&) {
                    ConsoleOwner[k] = false;
                    RunState[k] = rsIdle;
                    OutputPollIdle[k] = true;
                    ShowErrorBox(1105);
                    continue;
                }
            }
            ConsoleOwner[k] = false;
            RunState[k] = rsIdle;
            OutputPollIdle[k] = true;
        }
    }
}
