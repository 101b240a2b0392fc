// The edit commands of the main bar on the current script: undo and redo, the
// clipboard, select all and column select, block indent and outdent, the case
// changes, Toggle Comment, URL encoding and decoding, bookmarks, bracket
// matching and the SSI directives.
//
// Every command takes the current window (the first slot at place 1 of the Run
// list); with none it shows its own error code and stops. It restores a
// minimized window, makes its test on the editor, does its work and then, for
// some, refreshes the main bar's states. Each command is a named operation that
// its tool button, its menu item and the script editor's context menu call.
#include "edit/ToolParts.h"

#include "platform/vcl/Dialogs.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"
#include "mainbar/SlotState.h"

namespace {

// The editor of the current window after the frame's first steps, or nullptr
// when no window is current (the error box with `code` was shown then).
TDCMemo* CurrentEditor(int code, int& slot) {
    slot = RestoredCurrentSlotOrError(code);
    return slot == kNoSlot ? nullptr : ScriptWindow(slot)->DCMemo1;
}

// A command's own failure told in words, in the look of the numbered error box.
void ShowCommandMessage(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0); }

}   // namespace

// ---- undo, redo and the clipboard ----

namespace {
// The frame of a command: the current window, the editor's test, the work
// when it passes, then the refresh of the main bar whether or not it passed.
void RunCommand(TMainBar* bar, int code, bool (*test)(TDCMemo*), void (*work)(TDCMemo*), void (TMainBar::*then)(int)) {
    int k;
    TDCMemo* m = CurrentEditor(code, k);
    if (!m) return;
    if (test(m)) work(m);
    (bar->*then)(k);
}
bool Selected(TDCMemo* m) { return m->HasSelection(); }
}   // namespace

void UndoEdit() {
    RunCommand(
        MainBar, 1123, [](TDCMemo* m) { return m->MemoSource()->CanUndo(); },
        [](TDCMemo* m) { m->MemoSource()->Undo(); }, &TMainBar::UpdateUndoCommands);
}
void RedoEdit() {
    RunCommand(
        MainBar, 1124, [](TDCMemo* m) { return m->MemoSource()->CanRedo(); },
        [](TDCMemo* m) { m->MemoSource()->Redo(); }, &TMainBar::UpdateUndoCommands);
}
void CutSelection() {
    RunCommand(
        MainBar, 1152, Selected, [](TDCMemo* m) { m->CutToClipboard(); }, &TMainBar::UpdateClipboardCommands);
}
void CopySelection() {
    RunCommand(
        MainBar, 1153, Selected, [](TDCMemo* m) { m->CopyToClipboard(); }, &TMainBar::UpdateClipboardCommands);
}
void PasteClipboard() {
    RunCommand(
        MainBar, 1154, [](TDCMemo* m) { return m->CanPaste(); }, [](TDCMemo* m) { m->PasteFromClipboard(); },
        &TMainBar::UpdateClipboardCommands);
}

// The tool buttons and the Edit menu's items run the same commands; each
// command makes its own test, whatever the button's or item's state.

// ---- selection, block and case commands ----

void SelectAllText() {
    int k;
    if (TDCMemo* m = CurrentEditor(1049, k)) m->SelectAll();
}

namespace {
// A command whose test is "has selection" and which refreshes nothing after.
void OnSelection(int code, void (TDCMemo::*operation)()) {
    int k;
    TDCMemo* m = CurrentEditor(code, k);
    if (m && m->HasSelection()) (m->*operation)();
}
}   // namespace

void SelectColumns() { OnSelection(1050, &TDCMemo::ToColumnSelection); }
void OutdentBlock() { OnSelection(1155, &TDCMemo::UnindentBlock); }
void IndentBlock() { OnSelection(1156, &TDCMemo::IndentBlock); }
void UpperCaseSelection() { OnSelection(1051, &TDCMemo::UpperCaseSelection); }
void LowerCaseSelection() { OnSelection(1052, &TDCMemo::LowerCaseSelection); }
void InvertCaseSelection() { OnSelection(1053, &TDCMemo::InvertCaseSelection); }

// ---- Toggle Comment, URL Encode and Decode: the selection rewritten as lines ----

std::string ToggleCommentLines(const TStringList& lines) {
    std::string result;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines.Strings(i);
        result += !line.empty() && line[0] == '#' ? line.substr(1) : "#" + line;
        if (i + 1 < lines.Count()) result += "\r\n";
    }
    return result;
}

std::string ConvertUrlLines(bool encode, const TStringList& lines) {
    std::string joined;
    for (int i = 0; i < lines.Count(); ++i) joined += (i ? "\r\n" : "") + lines.Strings(i);
    ToolState.NMURL1->SetInputString(joined);
    return encode ? ToolState.NMURL1->Encode() : ToolState.NMURL1->Decode();
}

namespace {
enum class Rewrite { Comment, Encode, Decode };

void RewriteSelection(int code, Rewrite how) {
    int k;
    TDCMemo* m = CurrentEditor(code, k);
    if (!m || !m->HasSelection()) return;
    TMemoSource* source = m->MemoSource();
    TStringList lines;
    // URL encoding works on the script's own bytes: "é" in a windows-1252
    // script is "%E9", and "%E9" decodes to its "é".
    lines.SetText(how == Rewrite::Comment ? m->SelectionAsLines() : source->ToOwnBytes(m->SelectionAsLines()));
    std::string text =
        how == Rewrite::Comment ? ToggleCommentLines(lines) : ConvertUrlLines(how == Rewrite::Encode, lines);
    if (how == Rewrite::Decode && source->Encoding() != teUtf8) text = source->FromOwnBytes(text);
    // Decoding that would put bytes into UTF-8 text that are no UTF-8 (a
    // Latin-1 "%E9") would show them as unreadable signs and save them as
    // they are: the selection is left as it is, and the user is told why.
    if (how == Rewrite::Decode && !IsUtf8(text) && IsUtf8(lines.Text())) {
        MessageDlg(
            "The decoded text is not UTF-8 (its bytes are in another character set); the selection was "
            "left as it is.",
            mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    m->ReplaceSelection(text);
}
}   // namespace

void ToggleCommentSelection() { RewriteSelection(1157, Rewrite::Comment); }
void UrlEncodeSelection() { RewriteSelection(1054, Rewrite::Encode); }
void UrlDecodeSelection() { RewriteSelection(1055, Rewrite::Decode); }

// ---- bookmarks ----

void ToggleBookmark(int k) {
    if (k < 1 || k > 9) return;
    int s;
    TDCMemo* m = CurrentEditor(1157 + k, s);
    if (!m) return;
    m->ToggleBookmark(k);
    MainBar->UpdateBookmarkItem(k - 1, s);
    // "Clear all Bookmarks" follows the first set bookmark; the items after it
    // keep the state they had.
    for (int index = 0; index < 9; ++index) {
        if (MainBar->UpdateBookmarkItem(index, s)) {
            MainBar->ClearAllBookmark1->SetEnabled(true);
            return;
        }
    }
    MainBar->ClearAllBookmark1->SetEnabled(false);
}

void GotoBookmark(int k) {
    if (k < 1 || k > 9) return;
    int s;
    if (TDCMemo* m = CurrentEditor(1166 + k, s)) m->GotoBookmark(k);
}

void ClearAllBookmarks() {
    int s;
    TDCMemo* m = CurrentEditor(1176, s);
    if (!m) return;
    for (int k = 1; k <= 9; ++k) m->MemoSource()->ClearBookmark(k);
    MainBar->ClearAllBookmark1->SetEnabled(false);
    for (int j = 0; j < 9; ++j) MainBar->UpdateBookmarkItem(j, s);
}

// ---- bracket matching ----

namespace {
// The line of a caret that lands on its partner after starting on a curly
// brace is shown in "Marked Block"; a caret that did not move is explained.
void MatchBracket(bool forward) {
    int k;
    TDCMemo* m = CurrentEditor(forward ? 1310 : 1311, k);
    if (!m) return;
    const int line = m->CaretLine(), column = m->CaretColumn();
    const bool onBrace = m->CharAtCaret() == (forward ? "{" : "}");
    if (forward) m->MatchBracketForward();
    else m->MatchBracketBackward();
    const bool moved = m->CaretLine() != line || m->CaretColumn() != column;
    if (moved) {
        if (onBrace) m->HighlightLine(m->CaretLine(), 15);
        return;
    }
    if (forward)
        ShowCommandMessage(onBrace ? "Cannot find the closed brace '}'."
                                   : "Cannot find the closed brace '}' the current position\r\n"
                                     "of the cursor must be set before the opening brace '{'.");
    else
        ShowCommandMessage(onBrace ? "Cannot find the opening brace '{'."
                                   : "Cannot find the opening brace '{' the current position\r\n"
                                     "of the cursor must be set before the closed brace '}'.");
}
}   // namespace

void MatchNextBracket() { MatchBracket(true); }
void MatchPreviousBracket() { MatchBracket(false); }

// ---- SSI directives ----

void InsertSnippet(int slot, const std::string& text, int back) {
    TMF_CodSlot* w = slot >= 0 && slot < kSlotCount ? ScriptWindow(slot) : nullptr;
    if (!w) return;
    w->DCMemo1->InsertAtCaret(text);
    w->DCMemo1->SetCaret(w->DCMemo1->CaretLine(), w->DCMemo1->CaretColumn() - back);
}

namespace {
void InsertDirective(int code, const std::string& text, int back) {
    int k;
    if (!CurrentEditor(code, k)) return;
    InsertSnippet(k, text, back);
    FocusScriptEditor(k);
}
}   // namespace

void InsertSsiExecCgi() { InsertDirective(1184, "<!--#exec cgi=\"\"-->", 4); }
void InsertSsiExecCmd() { InsertDirective(1185, "<!--#exec cmd=\"\"-->", 4); }
void InsertSsiDateLocal() { InsertDirective(1186, "<!--#echo var=\"DATE_LOCAL\" -->", 0); }
void InsertSsiDateGmt() { InsertDirective(1187, "<!--#echo var=\"DATE_GMT\" -->", 0); }
void InsertSsiLastModified() { InsertDirective(1188, "<!--#flastmod file=\"\"-->", 4); }
void InsertSsiFileSize() { InsertDirective(1189, "<!--#fsize file=\"\"-->", 4); }
void InsertSsiIncludeFile() { InsertDirective(1190, "<!--#include file=\"\"-->", 4); }
