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
#include "shell/MF_Start.h"
#include "shell/SlotState.h"

namespace {

// The editor of the current window after the frame's first steps, or nullptr
// when no window is current (the error box with `code` was shown then).
TDCMemo* CurrentEditor(TMF_Start* bar, int code, int& slot) {
    slot = bar->CurrentSlot();
    TMF_CodSlot* w = CurrentScript(bar, code);
    return w ? w->DCMemo1 : nullptr;
}

// A command's own failure told in words, in the look of the numbered error box.
void ShowCommandMessage(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0); }

}  // namespace

void TMF_Start::BindEditCommands() {
    ToolButton6->OnClick = [this](TObject* s) { ToolButton6Click(s); };
    ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };
    ToolButton8->OnClick = [this](TObject* s) { ToolButton8Click(s); };
    ToolButton9->OnClick = [this](TObject* s) { ToolButton9Click(s); };
    ToolButton10->OnClick = [this](TObject* s) { ToolButton10Click(s); };
    ToolButton12->OnClick = [this](TObject* s) { ToolButton12Click(s); };
    ToolButton13->OnClick = [this](TObject* s) { ToolButton13Click(s); };
    ToolButton14->OnClick = [this](TObject* s) { ToolButton14Click(s); };
    Undo1->OnClick = [this](TObject* s) { Undo1Click(s); };
    Redo1->OnClick = [this](TObject* s) { Redo1Click(s); };
    Cut1->OnClick = [this](TObject* s) { Cut1Click(s); };
    Copy1->OnClick = [this](TObject* s) { Copy1Click(s); };
    Paste1->OnClick = [this](TObject* s) { Paste1Click(s); };
    BlockOutdent1->OnClick = [this](TObject* s) { BlockOutdent1Click(s); };
    BlockIndent1->OnClick = [this](TObject* s) { BlockIndent1Click(s); };
    ToggleComment1->OnClick = [this](TObject* s) { ToggleComment1Click(s); };
    All1->OnClick = [this](TObject* s) { All1Click(s); };
    ColumnSelect1->OnClick = [this](TObject* s) { ColumnSelect1Click(s); };
    UpperCase1->OnClick = [this](TObject* s) { UpperCase1Click(s); };
    LowerCase1->OnClick = [this](TObject* s) { LowerCase1Click(s); };
    InvertCase1->OnClick = [this](TObject* s) { InvertCase1Click(s); };
    Encode1->OnClick = [this](TObject* s) { Encode1Click(s); };
    Decode1->OnClick = [this](TObject* s) { Decode1Click(s); };
    NextBracket1->OnClick = [this](TObject* s) { NextBracket1Click(s); };
    PreviousBracket1->OnClick = [this](TObject* s) { PreviousBracket1Click(s); };
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->OnClick = [this, j](TObject*) { ToggleBookmark(j + 1); };
        GotoBookmarkItems[j]->OnClick = [this, j](TObject*) { GotoBookmark(j + 1); };
    }
    ClearAllBookmark1->OnClick = [this](TObject* s) { ClearAllBookmark1Click(s); };
    Exec1->OnClick = [this](TObject* s) { Exec1Click(s); };
    Cmd1->OnClick = [this](TObject* s) { Cmd1Click(s); };
    Datelocal1->OnClick = [this](TObject* s) { Datelocal1Click(s); };
    Dategmt1->OnClick = [this](TObject* s) { Dategmt1Click(s); };
    LastModified1->OnClick = [this](TObject* s) { LastModified1Click(s); };
    FileSize1->OnClick = [this](TObject* s) { FileSize1Click(s); };
    IncludeFile1->OnClick = [this](TObject* s) { IncludeFile1Click(s); };
}

// ---- undo, redo and the clipboard ----

namespace {
// The frame of a command: the current window, the editor's test, the work
// when it passes, then the refresh of the main bar whether or not it passed.
void RunCommand(TMF_Start* bar, int code, bool (*test)(TDCMemo*), void (*work)(TDCMemo*),
                void (TMF_Start::*then)(int)) {
    int k;
    TDCMemo* m = CurrentEditor(bar, code, k);
    if (!m) return;
    if (test(m)) work(m);
    (bar->*then)(k);
}
bool Selected(TDCMemo* m) { return m->HasSelection(); }
}  // namespace

void TMF_Start::UndoEdit() {
    RunCommand(this, 1123, [](TDCMemo* m) { return m->MemoSource()->CanUndo(); },
               [](TDCMemo* m) { m->MemoSource()->Undo(); }, &TMF_Start::UpdateUndoCommands);
}
void TMF_Start::RedoEdit() {
    RunCommand(this, 1124, [](TDCMemo* m) { return m->MemoSource()->CanRedo(); },
               [](TDCMemo* m) { m->MemoSource()->Redo(); }, &TMF_Start::UpdateUndoCommands);
}
void TMF_Start::CutSelection() {
    RunCommand(this, 1152, Selected, [](TDCMemo* m) { m->CutToClipboard(); }, &TMF_Start::UpdateClipboardCommands);
}
void TMF_Start::CopySelection() {
    RunCommand(this, 1153, Selected, [](TDCMemo* m) { m->CopyToClipboard(); }, &TMF_Start::UpdateClipboardCommands);
}
void TMF_Start::PasteClipboard() {
    RunCommand(this, 1154, [](TDCMemo* m) { return m->CanPaste(); }, [](TDCMemo* m) { m->PasteFromClipboard(); },
               &TMF_Start::UpdateClipboardCommands);
}

// The tool buttons and the Edit menu's items run the same commands; each
// command makes its own test, whatever the button's or item's state.
void TMF_Start::ToolButton6Click(TObject*) { UndoEdit(); }
void TMF_Start::ToolButton4Click(TObject*) { RedoEdit(); }
void TMF_Start::ToolButton8Click(TObject*) { CutSelection(); }
void TMF_Start::ToolButton9Click(TObject*) { CopySelection(); }
void TMF_Start::ToolButton10Click(TObject*) { PasteClipboard(); }
void TMF_Start::ToolButton12Click(TObject*) { OutdentBlock(); }
void TMF_Start::ToolButton13Click(TObject*) { IndentBlock(); }
void TMF_Start::ToolButton14Click(TObject*) { ToggleCommentSelection(); }
void TMF_Start::Undo1Click(TObject*) { UndoEdit(); }
void TMF_Start::Redo1Click(TObject*) { RedoEdit(); }
void TMF_Start::BlockOutdent1Click(TObject*) { OutdentBlock(); }
void TMF_Start::BlockIndent1Click(TObject*) { IndentBlock(); }
void TMF_Start::Cut1Click(TObject*) { CutSelection(); }
void TMF_Start::Copy1Click(TObject*) { CopySelection(); }
void TMF_Start::Paste1Click(TObject*) { PasteClipboard(); }
void TMF_Start::ToggleComment1Click(TObject*) { ToggleCommentSelection(); }

// ---- selection, block and case commands ----

void TMF_Start::All1Click(TObject*) { SelectAllText(); }

void TMF_Start::SelectAllText() {
    int k;
    if (TDCMemo* m = CurrentEditor(this, 1049, k)) m->SelectAll();
}

namespace {
// A command whose test is "has selection" and which refreshes nothing after.
void OnSelection(TMF_Start* bar, int code, void (TDCMemo::*operation)()) {
    int k;
    TDCMemo* m = CurrentEditor(bar, code, k);
    if (m && m->HasSelection()) (m->*operation)();
}
}  // namespace

void TMF_Start::SelectColumns() { OnSelection(this, 1050, &TDCMemo::ToColumnSelection); }
void TMF_Start::ColumnSelect1Click(TObject*) { SelectColumns(); }
void TMF_Start::OutdentBlock() { OnSelection(this, 1155, &TDCMemo::UnindentBlock); }
void TMF_Start::IndentBlock() { OnSelection(this, 1156, &TDCMemo::IndentBlock); }
void TMF_Start::UpperCase1Click(TObject*) { OnSelection(this, 1051, &TDCMemo::UpperCaseSelection); }
void TMF_Start::LowerCase1Click(TObject*) { OnSelection(this, 1052, &TDCMemo::LowerCaseSelection); }
void TMF_Start::InvertCase1Click(TObject*) { OnSelection(this, 1053, &TDCMemo::InvertCaseSelection); }

// ---- Toggle Comment, URL Encode and Decode: the selection rewritten as lines ----

std::string TMF_Start::ToggleCommentLines(const TStringList& lines) {
    std::string result;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines.Strings(i);
        result += !line.empty() && line[0] == '#' ? line.substr(1) : "#" + line;
        if (i + 1 < lines.Count()) result += "\r\n";
    }
    return result;
}

std::string TMF_Start::ConvertUrlLines(bool encode, const TStringList& lines) {
    std::string joined;
    for (int i = 0; i < lines.Count(); ++i) joined += (i ? "\r\n" : "") + lines.Strings(i);
    NMURL1->SetInputString(joined);
    return encode ? NMURL1->Encode() : NMURL1->Decode();
}

namespace {
enum class Rewrite { Comment, Encode, Decode };

void RewriteSelection(TMF_Start* bar, int code, Rewrite how) {
    int k;
    TDCMemo* m = CurrentEditor(bar, code, k);
    if (!m || !m->HasSelection()) return;
    TStringList lines;
    lines.SetText(m->SelectionAsLines());
    const std::string text = how == Rewrite::Comment ? bar->ToggleCommentLines(lines)
                                                     : bar->ConvertUrlLines(how == Rewrite::Encode, lines);
    // Decoding that would put bytes into UTF-8 text that are no UTF-8 (a
    // Latin-1 "%E9") would show them as unreadable signs and save them as
    // they are: the selection is left as it is, and the user is told why.
    if (how == Rewrite::Decode && !IsUtf8(text) && IsUtf8(lines.Text())) {
        MessageDlg("The decoded text is not UTF-8 (its bytes are in another character set); the selection was "
                   "left as it is.",
                   mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    m->ReplaceSelection(text);
}
}  // namespace

void TMF_Start::ToggleCommentSelection() { RewriteSelection(this, 1157, Rewrite::Comment); }
void TMF_Start::Encode1Click(TObject*) { RewriteSelection(this, 1054, Rewrite::Encode); }
void TMF_Start::Decode1Click(TObject*) { RewriteSelection(this, 1055, Rewrite::Decode); }

// ---- bookmarks ----

void TMF_Start::ToggleBookmark(int k) {
    if (k < 1 || k > 9) return;
    int s;
    TDCMemo* m = CurrentEditor(this, 1157 + k, s);
    if (!m) return;
    m->ToggleBookmark(k);
    UpdateBookmarkItem(k - 1, s);
    // "Clear all Bookmarks" follows the first set bookmark; the items after it
    // keep the state they had.
    for (int index = 0; index < 9; ++index) {
        if (UpdateBookmarkItem(index, s)) {
            ClearAllBookmark1->SetEnabled(true);
            return;
        }
    }
    ClearAllBookmark1->SetEnabled(false);
}

void TMF_Start::GotoBookmark(int k) {
    if (k < 1 || k > 9) return;
    int s;
    if (TDCMemo* m = CurrentEditor(this, 1166 + k, s)) m->GotoBookmark(k);
}

void TMF_Start::ClearAllBookmark1Click(TObject*) {
    int s;
    TDCMemo* m = CurrentEditor(this, 1176, s);
    if (!m) return;
    for (int k = 1; k <= 9; ++k) m->MemoSource()->ClearBookmark(k);
    ClearAllBookmark1->SetEnabled(false);
    for (int j = 0; j < 9; ++j) {
        ToggleBookmarkItems[j]->SetChecked(false);
        GotoBookmarkItems[j]->SetEnabled(false);
    }
}

// ---- bracket matching ----

namespace {
// The line of a caret that lands on its partner after starting on a curly
// brace is shown in "Marked Block"; a caret that did not move is explained.
void MatchBracket(TMF_Start* bar, bool forward) {
    int k;
    TDCMemo* m = CurrentEditor(bar, forward ? 1310 : 1311, k);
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
}  // namespace

void TMF_Start::MatchNextBracket() { MatchBracket(this, true); }
void TMF_Start::MatchPreviousBracket() { MatchBracket(this, false); }
void TMF_Start::NextBracket1Click(TObject*) { MatchNextBracket(); }
void TMF_Start::PreviousBracket1Click(TObject*) { MatchPreviousBracket(); }

// ---- SSI directives ----

void TMF_Start::InsertSnippet(int slot, const std::string& text, int back) {
    TMF_CodSlot* w = slot >= 0 && slot < kSlotCount ? ScriptWindow(slot) : nullptr;
    if (!w) return;
    w->DCMemo1->InsertAtCaret(text);
    w->DCMemo1->SetCaret(w->DCMemo1->CaretLine(), w->DCMemo1->CaretColumn() - back);
}

namespace {
void InsertDirective(TMF_Start* bar, int code, const std::string& text, int back) {
    int k;
    if (!CurrentEditor(bar, code, k)) return;
    bar->InsertSnippet(k, text, back);
    bar->FocusScriptEditor(k);
}
}  // namespace

void TMF_Start::Exec1Click(TObject*) { InsertDirective(this, 1184, "<!--#exec cgi=\"\"-->", 4); }
void TMF_Start::Cmd1Click(TObject*) { InsertDirective(this, 1185, "<!--#exec cmd=\"\"-->", 4); }
void TMF_Start::Datelocal1Click(TObject*) { InsertDirective(this, 1186, "<!--#echo var=\"DATE_LOCAL\" -->", 0); }
void TMF_Start::Dategmt1Click(TObject*) { InsertDirective(this, 1187, "<!--#echo var=\"DATE_GMT\" -->", 0); }
void TMF_Start::LastModified1Click(TObject*) { InsertDirective(this, 1188, "<!--#flastmod file=\"\"-->", 4); }
void TMF_Start::FileSize1Click(TObject*) { InsertDirective(this, 1189, "<!--#fsize file=\"\"-->", 4); }
void TMF_Start::IncludeFile1Click(TObject*) { InsertDirective(this, 1190, "<!--#include file=\"\"-->", 4); }
