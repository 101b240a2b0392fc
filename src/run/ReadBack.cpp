// The poll of Timer2: once a second the files of every running slot are read
// into its window's panes; the end of a run is read once more, makes the
// output page in "Multiple Steps" mode and returns the slot to idle. Output
// beyond one step of the pane follows in steps queued behind the events that
// wait, and the end of a slot's process starts its poll at once. A pass
// shows no box: the errors it finds are collected and shown after it.
#include "run/ReadBack.h"

#include "platform/win/FileWatch.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"

namespace {

// The slot's window while the slot is open; null after it was closed.
TMF_CodSlot* OpenWindow(int k) { return ScriptSlots[k].InUse ? ScriptWindow(k) : nullptr; }

// The error load: every line of the file into the slot's ErrorLines, the
// first 50 of them readable in the grid, which returns to its first row.
void LoadErrorGrid(int k, TMF_Cod* W) {
    TStringList* lines = ScriptSlots[k].ErrorLines.get();
    if (!lines) return;   // start-up stopped before the lists were made
    const TFileFollower::Chunk chunk = ScriptSlots[k].ReadBack.Errors.Read(ErrorFilePath(k), kOutputPaneTail);
    ScriptSlots[k].ReadBack.ErrorLineFollower.Apply(chunk, *lines);
    // A bounded tail of the error lines is kept, as of the output.
    auto& all = lines->Lines();
    if (all.size() > kMaxErrorLines) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kMaxErrorLines));
    const std::string tempPath = TempCopyPath(k);
    const std::string caption = W->Caption();
    for (int r = 0; r < 50; ++r)
        W->StringGrid1->SetCells(0, r,
                                 r < lines->Count() ? RewriteErrorLine(lines->Strings(r), caption, tempPath) : "");
    W->StringGrid1->SetTopRow(0);
}

// The pager load of slot k's window.
bool LoadPagerPane(int k, TMF_Cod* W) {
    return LoadPagerPane(W->SynEdit1, ScriptSlots[k].ReadBack.Pager, PagerFilePath(k));
}

}   // namespace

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

std::uint64_t OutputSliceFor(const TSynEdit* pane) { return pane->Colouring() ? kColouredOutputSlice : kOutputSlice; }

void ResetReadBack(int k) {
    ScriptSlots[k].ReadBack.Pager.Reset();
    ScriptSlots[k].ReadBack.Output.Reset();
    ScriptSlots[k].ReadBack.Errors.Reset();
    ScriptSlots[k].ReadBack.ErrorLineFollower = TLineFollower();
    ScriptSlots[k].ReadBack.DrainTo = 0;
}

std::string OutputTailNote(const std::string& path) {
    return "[This pane shows the last part of the output; the whole output is in " + path + "]\n";
}

bool LoadOutputPane(TSynEdit* pane, TFileFollower& follower, const std::string& path, std::uint64_t sliceBytes) {
    const int c = pane->CaretLine() + 1;
    const int oldCount = pane->LineCount();
    // At most the pane's tail is read, and of it at most one slice.
    const TFileFollower::Chunk chunk = follower.Read(path, kOutputPaneTail, sliceBytes);
    std::string_view text = chunk.Text;
    pane->BeginUpdate();
    try {
        if (chunk.Skipped) {
            // What the pane holds is not followed by these bytes: it makes
            // way for the note, and the text starts at the next whole line.
            const size_t nl = text.find('\n');
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            pane->ReplaceHead(pane->TextLength(), OutputTailNote(path));
            pane->AppendText(text);
        } else if (chunk.Replace) {
            pane->SetText(std::string(text));
        } else {
            pane->AppendText(text);
        }
        // The pane keeps a bounded tail; the whole output stays in the file.
        const long length = pane->TextLength();
        if (length > kOutputPaneTail + kOutputPaneTail / 4)
            pane->ReplaceHead(length - kOutputPaneTail, OutputTailNote(path));
        const int newCount = pane->LineCount();
        if ((newCount != oldCount && c == oldCount) || (oldCount == 0 && newCount > 0))
            pane->SetCaretLine(newCount - 1);
        else if (newCount >= c) pane->SetCaretLine(c - 1);
    } catch (...) {
        pane->EndUpdate();
        throw;
    }
    pane->EndUpdate();
    return chunk.Waiting > 0;
}

namespace {

// "Name: value" with a name of the characters HTTP allows in a header name.
bool IsHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!(std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c))) return false;
    }
    return true;
}

bool IsEmptyLine(const std::string& line) { return line.empty() || line == "\r"; }

// The number of lines of a CGI header block at the start of the output (the
// header lines and the empty line that ends them); 0 when the output does not
// begin with a well-formed block.
int HeaderBlockLines(const TStringList& lines) {
    int i = 0;
    while (i < lines.Count() && IsHeaderLine(lines.Strings(i))) ++i;
    if (i == 0 || i >= lines.Count() || !IsEmptyLine(lines.Strings(i))) return 0;
    return i + 1;
}

// Whether the text begins with a CGI header block (only its head is looked at).
bool BeginsWithCgiHeader(const std::string& text) {
    TStringList lines;
    lines.SetText(text.substr(0, 4096));
    return HeaderBlockLines(lines) > 0;
}

}   // namespace

void WriteOutputPage(TMF_Cod* window, const TStringList& sourceLines, const std::string& pagePath) {
    TStringList* page = window->OutputHtmlLines;
    page->Assign(sourceLines);
    // A browser shows none of the header block a script sends before its page
    // (Content-Type, Set-Cookie, Status ...).
    if (const int header = HeaderBlockLines(*page); header > 0) {
        for (int i = 0; i < header; ++i) page->Delete(0);
        page->SaveToFile(pagePath);
        return;
    }
    for (int i = 0; i < page->Count() && i <= 5; ++i) {
        const std::string& line = page->Strings(i);
        if (line.rfind("Content-type:", 0) == 0 || line.rfind("Content-Type:", 0) == 0) {
            page->Delete(i);
            break;
        }
    }
    page->SaveToFile(pagePath);
}

std::string RewriteErrorLine(const std::string& line, const std::string& caption, const std::string& tempPath) {
    std::string r = line;
    for (size_t at; (at = r.find('\t')) != std::string::npos;) r.replace(at, 1, "    ");
    if (!tempPath.empty() && caption.find(tempPath) == std::string::npos)
        for (size_t at; (at = r.find(tempPath)) != std::string::npos;) r.replace(at, tempPath.size(), caption);
    return r;
}

namespace {

// The error codes one pass of the poll found, in the order found.
using PassErrors = std::vector<int>;

// Shows the errors of a pass once it has returned: a box runs a message loop,
// in which a window could close or the poll run again, and the pass holds
// windows and slot state that must not change under it.
void ShowAfterPass(const PassErrors& errors) {
    if (!MainBar) return;
    for (int code : errors) MainBar->ShowErrorBoxLater(code);
}

void PollSlot(TMainBar* bar, int k, PassErrors& errors);

// Reads the exit code of the slot's process into its RunExitCode; a failing
// call leaves it as it was.
void AskExitCode(int k) {
    DWORD code = ScriptSlots[k].RunExitCode;
    HANDLE process = ScriptSlots[k].ProcessInfo.hProcess;
    if (process && GetExitCodeProcess(process, &code)) ScriptSlots[k].RunExitCode = code;
}

// One slice of the slot's output into its pane; true when more waits.
bool OutputSlice(int k, TMF_Cod* W) {
    return LoadOutputPane(W->SynEdit4, ScriptSlots[k].ReadBack.Output, OutputFilePath(k), OutputSliceFor(W->SynEdit4));
}

// The next slice of output that waits, once the events that wait now have
// been handled: a large output reaches the pane in steps that each leave the
// window free to answer.
void QueueSlice(int k) {
    if (ScriptSlots[k].ReadBack.SliceQueued || !Application) return;
    ScriptSlots[k].ReadBack.SliceQueued = true;
    Application->QueueCall([k] {
        ScriptSlots[k].ReadBack.SliceQueued = false;
        TMF_CodSlot* W = OpenWindow(k);
        if (!MainBar || !W || !ScriptSlots[k].OutputCaptureActive || !ScriptSlots[k].OutputPollIdle) return;
        PassErrors errors;
        AskExitCode(k);
        if (ScriptSlots[k].RunExitCode != STILL_ACTIVE) {
            PollSlot(MainBar, k, errors);
        } else {
            try {
                if (OutputSlice(k, W)) QueueSlice(k);
            } catch (const std::exception&) {
                ScriptSlots[k].OutputCaptureActive = false;
                errors.push_back(1100);
            }
        }
        ShowAfterPass(errors);
    });
}

// A run whose output could not be written (its disk full) says so in the
// error list, below the error lines shown.
void ShowWriteFailure(int k, TMF_Cod* W) {
    const std::string path = WriteFailurePath(k);
    if (!FileExists(path)) return;
    std::string reason;
    try {
        reason = LoadFileBytes(path);
    } catch (const std::exception&) {}
    DeleteFile(path);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    int row = 0;
    while (row < 49 && !W->StringGrid1->Cells(0, row).empty()) ++row;
    W->StringGrid1->SetCells(0, row,
                             "The output of this run could not be written in full" +
                                 (reason.empty() ? std::string(".") : ": " + reason + "."));
}

// After the end of the slot's process: true while the output that the file
// held when the end was first seen is not yet read but for one step. The
// closing pass waits for it, so that its final load is one step too.
bool OutputStillToDrain(int k, TMF_Cod* W) {
    const std::uint64_t offset = ScriptSlots[k].ReadBack.Output.Offset();
    const std::uint64_t slice = OutputSliceFor(W->SynEdit4);
    if (ScriptSlots[k].ReadBack.DrainTo == 0) {
        const std::uint64_t waiting = ScriptSlots[k].ReadBack.Output.Waiting(OutputFilePath(k));
        if (waiting <= slice) return false;
        ScriptSlots[k].ReadBack.DrainTo = offset + waiting;
    }
    if (offset + slice >= ScriptSlots[k].ReadBack.DrainTo) {
        ScriptSlots[k].ReadBack.DrainTo = 0;
        return false;
    }
    return true;
}

// The poll of one slot: the running pass, or the closing pass once its
// process has ended. Nothing in it runs a message loop: the window it found
// open stays open until it returns.
void PollSlot(TMainBar* bar, int k, PassErrors& errors) {
    AskExitCode(k);

    TMF_CodSlot* W = OpenWindow(k);
    if (!W) {
        // The window was closed before the end of its run was read: the
        // slot is no longer polled (its process was ended on closing).
        if (ScriptSlots[k].OutputCaptureActive && ScriptSlots[k].OutputPollIdle) {
            ScriptSlots[k].OutputCaptureActive = false;
            ScriptSlots[k].ConsoleOwner = false;
            ScriptSlots[k].RunState = rsIdle;
        }
        return;
    }
    if (ScriptSlots[k].RunExitCode == STILL_ACTIVE && ScriptSlots[k].OutputCaptureActive) {
        if (!ScriptSlots[k].OutputPollIdle) return;
        // The running pass.
        ScriptSlots[k].OutputPollIdle = false;
        try {
            if (OutputSlice(k, W)) QueueSlice(k);
        } catch (const std::exception&) {
            ScriptSlots[k].OutputCaptureActive = false;
            errors.push_back(1100);
        }
        try {
            LoadErrorGrid(k, W);
        } catch (const std::exception&) {
            ScriptSlots[k].OutputCaptureActive = false;
            errors.push_back(1101);
        }
        if (ScriptSlots[k].RunState == rsDebugging) {
            try {
                // Nothing new in the pager file: the pane and the marked line stand.
                if (LoadPagerPane(k, W)) FollowDebuggerLine(k, false);
            } catch (const std::exception&) {
                ScriptSlots[k].OutputCaptureActive = false;
                ScriptSlots[k].OutputPollIdle = true;
                errors.push_back(1102);
                return;
            }
        }
        ScriptSlots[k].OutputPollIdle = true;
    } else if (ScriptSlots[k].OutputCaptureActive && ScriptSlots[k].OutputPollIdle) {
        // Output that waited when the process ended is read first, a slice
        // at a time; the closing pass follows the last slice.
        if (OutputStillToDrain(k, W)) {
            try {
                OutputSlice(k, W);
                QueueSlice(k);
                return;
            } catch (const std::exception&) {
                ScriptSlots[k].ReadBack.DrainTo = 0;   // the closing pass reports it
            }
        }
        // The closing pass: the end of the run.
        ScriptSlots[k].OutputPollIdle = false;
        W->BitBtn1->SetEnabled(false);
        try {
            LoadOutputPane(W->SynEdit4, ScriptSlots[k].ReadBack.Output, OutputFilePath(k));
            if (W->ToolButton18->Down() && W->ToolButton1->Down() && !W->ToolButton46->Down()) {
                W->PageControl1->SetActivePageIndex(0);
                // Only a regular file of a sensible size: the page of a run
                // that printed without end is refused, and reported, rather
                // than exhaust memory.
                TStringList lines;
                lines.SetText(LoadFileBytes(OutputFilePath(k)));
                const std::string page = OutputPagePath(k);
                WriteOutputPage(W, lines, page);
                if (FileExists(page)) {
                    CgiPart(W)->CaptureArmed = false;
                    W->CppWebBrowser2->Navigate(page);
                }
            }
            SetOutputReadOnly(k, false);
            ScriptSlots[k].OutputCaptureActive = false;
            // Output with a CGI header is a page the user is likely to look at:
            // the browser engine starts before it is asked for.
            if (!TCppWebBrowser::EngineStartAsked() && BeginsWithCgiHeader(W->SynEdit4->Text()))
                TCppWebBrowser::StartEngineWhenQuiet();
        } catch (const std::exception&) {
            ScriptSlots[k].OutputCaptureActive = false;
            errors.push_back(1103);
        }
        try {
            LoadErrorGrid(k, W);
        } catch (const std::exception&) {
            ScriptSlots[k].OutputCaptureActive = false;
            errors.push_back(1104);
        }
        ShowWriteFailure(k, W);
        if (ScriptSlots[k].RunState == rsDebugging) {
            try {
                LoadPagerPane(k, W);
                FollowDebuggerLine(k, true);
            } catch (const std::exception&) {
                ScriptSlots[k].ConsoleOwner = false;
                ScriptSlots[k].RunState = rsIdle;
                ScriptSlots[k].OutputPollIdle = true;
                errors.push_back(1105);
                return;
            }
        }
        ScriptSlots[k].ConsoleOwner = false;
        ScriptSlots[k].RunState = rsIdle;
        ScriptSlots[k].OutputPollIdle = true;
    }
}

// A pass of the poll for slot k, once the events that wait now have been
// handled: perl has written into the slot's pager file.
void QueuePagerPass(int k) {
    if (ScriptSlots[k].ReadBack.PagerPassQueued || !Application) return;
    ScriptSlots[k].ReadBack.PagerPassQueued = true;
    Application->QueueCall([k] {
        ScriptSlots[k].ReadBack.PagerPassQueued = false;
        if (!MainBar || ScriptSlots[k].RunState != rsDebugging) return;
        PassErrors errors;
        PollSlot(MainBar, k, errors);
        ShowAfterPass(errors);
    });
}

// The poll of slot k runs as soon as the slot's process ends, not at the
// next tick of Timer2.
void WatchRunEnd(int k) {
    HANDLE process = ScriptSlots[k].ProcessInfo.hProcess;
    // A debugger's step commands poll the process its start already watches.
    if (!process || ScriptSlots[k].ReadBack.WatchedProcess == process) return;
    ScriptSlots[k].ReadBack.WatchedProcess = process;
    Platform::WatchProcessEnd(process, [k, process] {
        // Only while the slot still holds that process (handles are never reused).
        if (!MainBar || ScriptSlots[k].ProcessInfo.hProcess != process) return;
        PassErrors errors;
        PollSlot(MainBar, k, errors);
        ShowAfterPass(errors);
    });
}

}   // namespace

void WatchPagerFile(int k) {
    Platform::StopWatchingFile(ScriptSlots[k].ReadBack.PagerWatch);
    // Without a watch (the system has none left) the tick still reads the file.
    ScriptSlots[k].ReadBack.PagerWatch = Platform::WatchFileWrites(PagerFilePath(k), [k] { QueuePagerPass(k); });
}

void BeginPoll(TMainBar* bar, int k) {
    ScriptSlots[k].RunExitCode = 0;
    ScriptSlots[k].OutputCaptureActive = true;
    ScriptSlots[k].OutputPollIdle = true;
    bar->Timer2->SetEnabled(true);
    WatchRunEnd(k);
}

void PollReadBack() {
    PassErrors errors;
    for (int k = 0; k < kSlotCount; ++k) PollSlot(MainBar, k, errors);
    ShowAfterPass(errors);
}
