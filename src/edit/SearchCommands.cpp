// The "Search" menu of the main bar: Find, Find Next, Replace and Go to Line on
// the current script, and the search over all open scripts in slot order.
//
// Every editor searches with the one options object of the editor layer
// (SearchOptions()); the state of a search lives in MF_Search and is written
// into that object immediately before each find or replace, window by window.
#include <string>
#include <vector>

#include "edit/SearchForms.h"
#include "platform/editor/DCMemo.h"
#include "platform/vcl/Dialogs.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"

namespace {

int OpenSlotCount() {
    int n = 0;
    for (const TScriptSlot& s : ScriptSlots) n += s.InUse;
    return n;
}

bool IsOpen(int k) { return k >= 0 && k < kSlotCount && ScriptSlots[k].InUse && ScriptWindow(k); }

// The lowest open slot in from..to, or none when there is none.
int LowestOpen(int from, int to, int none) {
    for (int k = std::max(from, 0); k <= to && k < kSlotCount; ++k)
        if (IsOpen(k)) return k;
    return none;
}

// The selected text split at its line ends, as a list of lines reads it back
// (a final line end adds no line).
std::vector<std::string> SelectedLines(TMF_CodSlot* w) {
    const std::string text = w->DCMemo1->SelText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Gives window k the focus (which makes it the current window), restores it
// and shows its "Script" page.
void BringToSearch(int k) {
    TMF_CodSlot* w = ScriptWindow(k);
    if (!w->Active() || CurrentSlot() != k) FocusScriptAtPosition(ScriptSlots[k].WindowListPosition);
    RestoreScriptWindow(k);
    if (w->PageControl1->ActivePageIndex() != 1) w->PageControl1->SetActivePageIndex(1);
}

// The options of Find and Find Next on slot k: with "All open scripts" every
// window is searched forward over its whole text.
void ApplyFindOptions(int k) {
    const TMF_Search& s = *MF_Search;
    ApplySearchOptions(k, s.FindText, s.FromCursor, s.AllOpenScripts || s.GlobalScope, s.AllOpenScripts || s.Forward,
                       s.RegularExpressions, s.WholeWords, s.CaseSensitive);
}

// Sets the text and scope the next dialog opens with, from the selection of window c.
void PrepareDialog(int c) {
    TMF_Search& s = *MF_Search;
    s.AllOpenScriptsEnabled = OpenSlotCount() >= 2;
    TMF_CodSlot* w = ScriptWindow(c);
    if (w && w->DCMemo1->HasSelection()) s.LastFindText = SearchTextFromSelection(SelectedLines(w));
    else s.GlobalScopeShown = true;
}

}   // namespace

void ResetFindNext() {
    if (MF_Search) {
        MF_Search->StartSlot = kNoSlot;
        MF_Search->SearchSlot = kNoSlot;
        MF_Search->Wrapped = false;
    }
    MainBar->FindNext1->SetEnabled(false);
}

std::string SearchTextFromSelection(const std::vector<std::string>& lines) {
    if (lines.size() >= 2) {
        MF_Search->GlobalScopeShown = false;
        return MF_Search->LastFindText;
    }
    MF_Search->GlobalScopeShown = true;
    return lines.empty() ? std::string() : lines.front();
}

void ApplySearchOptions(int slot, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                        bool RegularExpressions, bool WholeWords, bool CaseSensitive) {
    if (slot < 0 || slot >= kSlotCount) return;
    TSearchOptions& o = SearchOptions();
    o.TextToFind = text;
    o.CaseSensitive = CaseSensitive;
    o.WholeWordsOnly = WholeWords;
    o.RegularExpr = RegularExpressions;
    o.Direction = Forward ? sdForward : sdBackward;
    o.Scope = GlobalScope ? ssGlobal : ssSelectedText;
    o.Origin = FromCursor ? soFromCursor : soEntireScope;
}

void ApplyReplaceOptions(int slot, const std::string& replaceText, bool ReplaceAll, bool PromptOnReplace) {
    if (slot < 0 || slot >= kSlotCount) return;
    TSearchOptions& o = SearchOptions();
    o.ReplaceWith = replaceText;
    o.ReplaceAll = ReplaceAll;
    o.PromptOnReplace = PromptOnReplace;
}

bool CaretToTextStart(int slot) {
    if (!IsOpen(slot)) return false;
    ScriptWindow(slot)->DCMemo1->SetCaret(0, 0);
    return true;
}

// ---- Find and Find Next -------------------------------------------------------------

void FindInCurrentScript() {
    const int c = CurrentSlotOrError(1057);
    if (c == kNoSlot) return;
    TMF_Search& s = *MF_Search;
    PrepareDialog(c);
    if (MF_Search->ShowModal() != mrOk) return;
    if (s.FindText.empty()) {
        ResetFindNext();
        return;
    }
    ApplyFindOptions(c);
    RestoreScriptWindow(c);
    if (ScriptWindow(c)->MemoSource1->FindFirst()) {
        s.Wrapped = false;
        s.SearchSlot = s.StartSlot = c;
        MainBar->FindNext1->SetEnabled(true);
    } else if (s.AllOpenScripts) {
        FindInOtherWindows(c, s.FindText, false, true, true, s.RegularExpressions, s.WholeWords, s.CaseSensitive);
    } else {
        ResetFindNext();
    }
}

void FindInOtherWindows(int start, const std::string& text, bool FromCursor, bool GlobalScope, bool Forward,
                        bool RegularExpressions, bool WholeWords, bool CaseSensitive) {
    TMF_Search& s = *MF_Search;
    auto tryWindow = [&](int i) {
        if (!IsOpen(i)) return false;
        BringToSearch(i);
        ApplySearchOptions(i, text, FromCursor, GlobalScope, Forward, RegularExpressions, WholeWords, CaseSensitive);
        if (!ScriptWindow(i)->MemoSource1->FindFirst()) return false;
        s.StartSlot = start;
        s.SearchSlot = i;
        MainBar->FindNext1->SetEnabled(true);
        return true;
    };
    s.Wrapped = false;
    for (int i = start + 1; i < kSlotCount; ++i)
        if (tryWindow(i)) return;
    s.Wrapped = true;
    for (int i = 0; i < start; ++i)
        if (tryWindow(i)) return;
    s.StartSlot = s.SearchSlot = kNoSlot;
    MainBar->FindNext1->SetEnabled(false);
}

void FindNextInScripts() {
    if (CurrentSlot() == kNoSlot) {
        MainBar->ShowErrorBox(1058);
        return;
    }
    TMF_Search& s = *MF_Search;
    int switches = 0;
    for (;;) {
        if (s.SearchSlot == kNoSlot || s.StartSlot == kNoSlot) {
            ResetFindNext();
            return;
        }
        const int k = s.SearchSlot;
        if (!IsOpen(k)) {   // the window of the last hit was closed
            ResetFindNext();
            return;
        }
        BringToSearch(k);
        ApplyFindOptions(k);
        if (ScriptWindow(k)->MemoSource1->FindNext()) return;
        if (!s.AllOpenScripts) {
            ResetFindNext();
            return;
        }
        int n = s.Wrapped ? k : LowestOpen(k + 1, kSlotCount - 1, k);
        if (n == k) {
            s.Wrapped = true;
            n = k < s.StartSlot ? LowestOpen(k + 1, s.StartSlot - 1, k) : LowestOpen(0, s.StartSlot - 1, k);
        }
        if (n == k) {   // every window has been searched
            ResetFindNext();
            return;
        }
        s.SearchSlot = n;
        if (switches == 13) {
            ResetFindNext();
            MainBar->ShowErrorBox(1059 + 2 * k);
            return;
        }
        ++switches;
        if (!CaretToTextStart(n)) {
            ResetFindNext();
            MainBar->ShowErrorBox(1060 + 2 * k);
            return;
        }
    }
}

// ---- Replace ------------------------------------------------------------------------

bool ReplaceInWindow(int slot) {
    if (!IsOpen(slot)) return false;
    const TMF_Search& s = *MF_Search;
    ApplySearchOptions(slot, s.FindText, false, true, true, s.RegularExpressions, s.WholeWords, s.CaseSensitive);
    ApplyReplaceOptions(slot, MF_Replace->ReplaceText, MF_Replace->ReplaceAll, MF_Replace->PromptOnReplace);
    BringToSearch(slot);
    return ScriptWindow(slot)->MemoSource1->Replace();
}

void ReplaceInCurrentScript() {
    const int c = CurrentSlotOrError(1079);
    if (c == kNoSlot) return;
    TMF_Search& s = *MF_Search;
    PrepareDialog(c);
    const int result = MF_Replace->ShowModal();
    if (result != mrOk && result != 10) return;
    ResetFindNext();
    if (s.FindText.empty()) return;
    // A read-only window would take no replacement while the others did: refuse
    // the whole command before anything changes, and say which window it is.
    std::string readOnly;
    for (int k = 0; k < kSlotCount; ++k)
        if (IsOpen(k) && (k == c || s.AllOpenScripts) && ScriptWindow(k)->MemoSource1->ReadOnly())
            readOnly += (readOnly.empty() ? "" : ", ") + ScriptWindow(k)->Caption();
    if (!readOnly.empty()) {
        MessageDlg("Nothing was replaced: " + readOnly + " cannot be changed.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    ApplyFindOptions(c);
    ApplyReplaceOptions(c, MF_Replace->ReplaceText, MF_Replace->ReplaceAll, MF_Replace->PromptOnReplace);
    RestoreScriptWindow(c);
    const bool handled = ScriptWindow(c)->MemoSource1->Replace();
    if (!s.AllOpenScripts || handled) return;
    for (int step = 1; step < kSlotCount; ++step) {
        const int k = (c + step) % kSlotCount;
        if (ReplaceInWindow(k) && result == mrOk) return;
    }
}

// ---- Go to Line ---------------------------------------------------------------------

void GotoLineInCurrentScript() {
    const int c = CurrentSlotOrError(1080);
    if (c == kNoSlot) return;
    Application->CreateForm(MF_GotoLineNumber);
    TMF_GotoLineNumber* d = MF_GotoLineNumber;
    RestoreScriptWindow(c);
    TMF_CodSlot* w = ScriptWindow(c);
    d->LineText = IntToStr(w->DCMemo1->CaretLine() + 1);
    // Every line the gutter numbers can be gone to: the empty one after a
    // final line end too, and the one line of an empty text.
    d->LineCount = std::max(1, w->DCMemo1->ShownLineCount());
    d->ShowModal();
    const bool accepted = d->Accepted;
    const std::string lineText = d->LineText;
    MF_GotoLineNumber = nullptr;   // the dialog frees itself
    if (!accepted) return;
    int n = 0;
    try {
        n = StrToInt(lineText);
    } catch (const std::exception&) {
        return;
    }
    if (n >= 1) w->DCMemo1->SetCaret(n - 1, 0);
}
