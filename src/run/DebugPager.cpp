// What the debugger wrote into a slot's pager file: the answer of its last
// command for the pager pane, and the current line it names, which is marked
// in the script editor.
#include <regex>

#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "run/ReadBack.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "run/RunSlots.h"

std::string PagerAnswer(const std::string& pagerText) {
    static const std::regex prompt(R"(DB<+\d+>+ )");
    const std::string mark = kOwnCommandMark;
    std::string shown;
    bool haveShown = false, anyPrompt = false;
    size_t from = pagerText.rfind(" \r\n", 0) == 0 ? 3 : 0;
    for (std::sregex_iterator it(pagerText.begin(), pagerText.end(), prompt), end; it != end; ++it) {
        const size_t start = static_cast<size_t>(it->position()), stop = start + static_cast<size_t>(it->length());
        if (pagerText.substr(from, start - from).find(mark) == std::string::npos) {
            shown = pagerText.substr(from, stop - from);
            haveShown = true;
        }
        from = stop;
        anyPrompt = true;
    }
    const std::string running = pagerText.substr(anyPrompt ? from : 0);
    const bool ownRunning = running.find(mark) != std::string::npos;
    if (!anyPrompt && !ownRunning) return pagerText;
    if (!ownRunning && !NothingShownYet(running)) return running;
    return haveShown ? shown : std::string();
}

int DebuggerPosition(const std::string& paneText, int slot, bool& found, bool* named) {
    found = false;
    if (named) *named = false;
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < paneText.size()) {
        size_t eol = paneText.find('\n', pos);
        std::string line = paneText.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (eol == std::string::npos) break;
        pos = eol + 1;
    }
    if (lines.empty()) return 0;

    // The answer of a step names its position as "(PATH:LINE):"; other text
    // (a return value, a warning) may come before it.
    static const std::regex position(R"(\(.+:\d+\):)");
    const std::string* chosen = &lines.front();
    for (const std::string& line : lines)
        if (std::regex_search(line, position)) chosen = &line;
    if (named) *named = chosen != &lines.front() || std::regex_search(lines.front(), position);

    const std::string name = "temp" + std::to_string(slot + 1) + ".cgi:";
    const size_t at = chosen->find(name);
    if (at == std::string::npos) return 0;
    found = true;
    const std::string rest = chosen->substr(at + name.size());
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // Digits that run to the end of the line are no position; nor are too many.
    if (digits == 0 || digits == rest.size() || digits > 9) return 0;
    return std::stoi(rest.substr(0, digits));
}

void FollowDebuggerLine(int k, bool final) {
    if (!ScriptSlots[k].InUse) return;
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W) return;
    bool found = false, named = false;
    const std::string pane = W->SynEdit1->Text();
    const int n = DebuggerPosition(pane, k, found, &named);
    if (RunSlot(k).FirstPositionPending && pane.find("DB<") != std::string::npos) {
        // Later answers came with it, each ending in its prompt.
        RunSlot(k).FirstPositionPending = false;
    }
    // Where the debugger stands: a breakpoint typed for a line number alone
    // is one of the copy's only while it stands there.
    if (named) {
        RunSlot(k).StandsInCopy = found;
        if (found && n != 0) RunSlot(k).CopyPosition = n;
    }
    if (!found) return;
    if (RunSlot(k).FirstPositionPending && pane.back() == '\n') {
        // The debugger's first position, asked for by "Debug", is whole.
        RunSlot(k).ReadBack.Pager.EndAnswer();
        RunSlot(k).FirstPositionPending = false;
    }
    if (n != 0 && n != RunSlot(k).DebugLine && !RunSlot(k).EditedSinceDebugStart && n <= W->MemoSource1->LineCount()) {
        W->DCMemo1->SetCaret(n - 1, 0);
        W->DCMemo1->ScrollToCaret();
        W->DCMemo1->HighlightLine(n - 1, 9);
        RunSlot(k).DebugLine = n;
    }
    if (final) {
        RunSlot(k).DebugLine = 0;
        RunSlot(k).EditedSinceDebugStart = false;
    }
}

bool DebuggedProgramEnded(int k) {
    TMF_CodSlot* W = ScriptWindow(k);
    if (!W || RunSlot(k).RunState != rsDebugging) return false;
    try {
        // What the debugger wrote since the last pass is read first.
        if (LoadPagerPane(W->SynEdit1, RunSlot(k).ReadBack.Pager, PagerFilePath(k), RunSlot(k).PagerNote,
                          W->SynEdit4->Charset()))
            FollowDebuggerLine(k, false);
    } catch (const std::exception&) {
        // The poll reports an unreadable pager file; what was read counts.
    }
    return RunSlot(k).ReadBack.Pager.ProgramEnded();
}
