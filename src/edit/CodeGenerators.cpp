// The code generators: their texts, their insertion into a script, their
// dialogs and the three commands of the main bar.
#include "edit/CodeGenerators.h"

#include <algorithm>

#include "edit/ToolParts.h"

#include "platform/editor/DCMemo.h"
#include "platform/vcl/Dialogs.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"

// ============================================================================
// Generated texts
// ============================================================================

std::string RequireLine(const std::string& fileName, bool removePath) {
    // The name is trimmed before any path is taken off, so blanks typed around a full path never
    // end up inside the quoted name.
    const std::string name = Trim(fileName);
    // A quote or backslash in a file name stays part of the name: the
    // literal cannot end early and run the rest of the name as code.
    return "require " + PerlSingleQuoted(removePath ? ExtractFileName(name) : name) + ";";
}

namespace {
// Only ASCII letters count, with no locale, so a name holding accented or other non-ASCII bytes
// fails IsPerlIdentifier.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}   // namespace

bool IsPerlIdentifier(const std::string& name) {
    // Empty names and names that open with a digit stop here: "" and "2go" give false, while
    // "_go2" gives true. The loop then checks every character, the first one again.
    if (name.empty() || !(IsLetter(name[0]) || name[0] == '_')) return false;
    for (char c : name)
        if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    return true;
}

// Arguments are trimmed, blank lines are dropped and the rest are joined by ", ". For example, {"
// $a", "", "$b "} gives "my($a, $b) = @_;", and input with no non-blank line gives no my line at
// all.
std::vector<std::string> ProcedureLines(const std::string& name, const std::vector<std::string>& argumentLines) {
    std::string arguments;
    for (const std::string& a : argumentLines) {
        const std::string t = Trim(a);
        if (t.empty()) continue;
        if (!arguments.empty()) arguments += ", ";
        arguments += t;
    }
    std::vector<std::string> lines{"sub " + Trim(name) + " {"};
    if (!arguments.empty()) lines.push_back("my(" + arguments + ") = @_;");
    // The blank line is the body to type into. The last empty line keeps the closing brace off
    // whatever code follows, once InsertProcedure splits after each line.
    lines.insert(lines.end(), {"", "}", ""});
    return lines;
}

namespace {

// A backslash counts as starting an escape sequence only when one of these characters follows it:
// "\n" does, "\d" does not.
bool IsEscapeLetter(char c) {
    for (char e : std::string("abefnrtvluLQUE0xc"))
        if (c == e) return true;
    return false;
}

// One escaping pass: a backslash before every character that `select` picks,
// judged on the text as it stood when the pass began.
template <class Select>
std::string EscapePass(const std::string& s, Select select) {
    std::string r;
    r.reserve(s.size() + 8);
    // select is always asked about the input s and never about r, so the backslashes a pass adds
    // are not themselves picked in the same pass.
    for (size_t i = 0; i < s.size(); ++i) {
        if (select(s, i)) r += '\\';
        r += s[i];
    }
    return r;
}

// Steps 1 to 4 of the double-quoted forms: backslashes that start no escape
// sequence, then "$", "@", and the backslashes of escape sequences.
std::string EscapeInterpolating(std::string s, bool escapeSequences, bool escapeArrays, bool escapeScalars) {
    // Lone backslashes are doubled so that Perl prints them: "C:\dir" becomes "C:\\dir" and "a\n"
    // stays as it is. A backslash at the very end is also doubled, so it cannot escape what the
    // caller appends.
    s = EscapePass(s, [](const std::string& t, size_t i) {
        return t[i] == '\\' && (i + 1 == t.size() || !IsEscapeLetter(t[i + 1]));
    });
    // This must run after the lone-backslash pass. In the other order, the "\$" made here would be
    // read as a lone backslash and doubled to "\\$", which Perl reads as a backslash followed by
    // an interpolated variable.
    if (escapeScalars) s = EscapePass(s, [](const std::string& t, size_t i) { return t[i] == '$'; });
    if (escapeArrays) s = EscapePass(s, [](const std::string& t, size_t i) { return t[i] == '@'; });
    // This runs last for the same reason: "\n" becomes "\\n", which prints a backslash and then
    // "n". Without this flag, "\n" stays and Perl reads it as a line end.
    if (escapeSequences)
        s = EscapePass(s, [](const std::string& t, size_t i) {
            return t[i] == '\\' && i + 1 < t.size() && IsEscapeLetter(t[i + 1]);
        });
    return s;
}

}   // namespace

std::string MakePrintStatements(const std::vector<std::string>& lines, TPrintQuoteStyle style, const std::string& label,
                                bool multipleLines, bool escapeSequences, bool escapeArrays, bool escapeScalars) {
    std::string out;
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        std::string s = lines[i];
        const bool last = i + 1 == n;
        switch (style) {
            case pqSingle:
                // Backslashes are doubled before quotes are escaped, so the backslash put before a
                // quote is not doubled again: "it's C:\" becomes "it\'s C:\\".
                s = EscapePass(s, [](const std::string& t, size_t j) { return t[j] == '\\'; });
                s = EscapePass(s, [](const std::string& t, size_t j) { return t[j] == '\''; });
                // With multipleLines, one literal spans all the lines: {"a", "b"} gives "print
                // 'a", CR LF, "b';". Without it, each line is its own statement: "print 'a';", CR
                // LF, "print 'b';". This style adds no "\n".
                if (i == 0 || !multipleLines) s = "print '" + s;
                if (last) s += "';";
                else s += multipleLines ? "\r\n" : "';\r\n";
                out += s;
                break;
            case pqDouble:
                s = EscapeInterpolating(s, escapeSequences, escapeArrays, escapeScalars);
                // The quote pass comes after EscapeInterpolating, because the lone-backslash pass
                // would double a backslash put before a quote. For example, say "hi" becomes print
                // "say \"hi\"\n";
                s = EscapePass(s, [](const std::string& t, size_t j) { return t[j] == '"'; });
                s = "print \"" + s + "\\n\";";
                if (!last) s += "\r\n";
                out += s;
                break;
            case pqHereDoc:
            case pqQuotedHereDoc:
                // Only the unquoted-label form is escaped; the text of a <<'LABEL' document is
                // left as typed. Neither here-doc form escapes quotes.
                if (style == pqHereDoc) s = EscapeInterpolating(s, escapeSequences, escapeArrays, escapeScalars);
                out += s + "\r\n";
                if (i == 0)
                    out = (style == pqHereDoc ? "print <<" + label + ";\r\n" : "print <<'" + label + "';\r\n") + out;
                if (last) out += label;
                break;
        }
    }
    return out;
}

// ============================================================================
// Insertion into a script's lines
// ============================================================================

int TLineCaret::LineLength() const {
    TMemoSource* source = memo->MemoSource();
    // A line past the buffer's last line counts as empty, so Split and Insert can be given a caret
    // below the text.
    return line < source->LineCount() ? TDCMemo::CharacterCount(source->Lines(line)) : 0;
}

void TLineCaret::Split() {
    // The column is clamped because the caret may stand past the line's end. The caret's fields
    // are not changed, so after a split the caret still names the upper line.
    memo->SetCaret(line, std::min(column, LineLength()));
    memo->InsertText("\n");
}

void TLineCaret::Insert(const std::string& text) {
    if (text.empty()) return;
    const int length = LineLength();
    // Example: on a line of 3 characters with column 6, three blanks are added first, and then the
    // text goes in at column 6.
    if (length < column) {
        memo->SetCaret(line, length);
        memo->InsertText(std::string(static_cast<size_t>(column - length), ' '));
    }
    memo->SetCaret(line, column);
    memo->InsertText(text);
    // The column advances by the same count that LineLength uses, so a following Split or Insert
    // lands just after the text.
    column += TDCMemo::CharacterCount(text);
}

TLineCaret InsertRequireLine(TDCMemo* memo, int caretLine, int caretColumn, const std::string& line, bool atStart) {
    TMemoSource* source = memo->MemoSource();
    TLineCaret caret{memo, caretLine, caretColumn};
    auto moveTo = [&caret](int l, int c) {
        caret.line = l;
        caret.column = c;
    };
    if (atStart) {
        const bool longScript = source->LineCount() >= 3;
        if (longScript) {
            if (!Trim(source->Lines(1)).empty()) {
                moveTo(1, 0);
                caret.Split();
            }
        } else {
            for (int j = 0; j <= 3; ++j) {
                moveTo(j, 0);
                caret.Split();
            }
        }
        moveTo(2, 0);
        if (longScript) caret.Split();
        caret.Insert(line);
        return caret;
    }
    // Away from the start, the caret's column is ignored. A line holding text is pushed down so
    // the require line goes above it, while a blank line, or one past the end, takes the text at
    // column 0.
    moveTo(caretLine, 0);
    if (caretLine < source->LineCount() && !Trim(source->Lines(caretLine)).empty()) caret.Split();
    caret.Insert(line);
    return caret;
}

TLineCaret InsertProcedure(TDCMemo* memo, int caretLine, int caretColumn, const std::vector<std::string>& lines) {
    TMemoSource* source = memo->MemoSource();
    TLineCaret caret{memo, caretLine, caretColumn};
    // A caret line holding text is opened at its start, so that text moves below the procedure.
    // The column is restored so that every procedure line is indented to the caret's column.
    if (caretLine < source->LineCount() && !Trim(source->Lines(caretLine)).empty()) {
        caret.column = 0;
        caret.Split();
        caret.column = caretColumn;
    }
    for (const std::string& l : lines) {
        // Empty lines skip Insert and so get no padding blanks. The Split after each line moves
        // whatever followed the insertion point down a line. The returned caret stands one line
        // past the last inserted line, at the starting column.
        caret.Insert(l);
        caret.Split();
        caret.line += 1;
        caret.column = caretColumn;
    }
    return caret;
}

// ============================================================================
// Dialogs
// ============================================================================

TMF_Req_mod::TMF_Req_mod(TComponent* owner) : TForm(owner) {
    SetName("MF_Req_mod");
    SetCaption("Require Module");
    PlaceDialog(this, 313, 126);
    Label1 = CreateControl<TLabel>(this, this, "Label1", 12, 12, 120, 16);
    Label1->SetCaption("File name:");
    DCFileNameEdit1 = CreateControl<TDCFileNameEdit>(this, this, "DCFileNameEdit1", 12, 30, 289, 24);
    DCFileNameEdit1->SetFilter("Perl files (*.pl;*.pm)|*.PL;*.PM|CGI files (*.cgi)|*.CGI|All files (*.*)|*.*");
    CheckBox1 = CreateControl<TCheckBox>(this, this, "CheckBox1", 12, 60, 140, 20);
    CheckBox1->SetCaption("Remove path");
    CheckBox1->SetChecked(true);
    CheckBox2 = CreateControl<TCheckBox>(this, this, "CheckBox2", 160, 60, 140, 20);
    CheckBox2->SetCaption("Start of code");
    CheckBox2->SetChecked(true);
    AddOkCancelButtons(this, Button1, Button2, 92, 313);
    // OK stays off until DCFileNameEdit1Change sees a non-blank name.
    Button1->SetEnabled(false);
    DCFileNameEdit1->OnChange = [this](TObject* s) { DCFileNameEdit1Change(s); };
    CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TMF_Req_mod::DCFileNameEdit1Change(TObject*) { Button1->SetEnabled(!Trim(DCFileNameEdit1->Text()).empty()); }

void TMF_Req_mod::CheckBox2Click(TObject*) {
    // Ticked, InsertRequireLine puts the line near the top of the script; unticked, it goes above
    // the caret's line.
    CheckBox2->SetCaption(CheckBox2->Checked() ? "Start of code" : "Cursor position");
}

// caFree lets the form free itself once it closes. The commands read its controls straight after
// ShowModal returns and keep no pointer to it afterwards.
void TMF_Req_mod::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

TMF_New_subrout::TMF_New_subrout(TComponent* owner) : TForm(owner) {
    SetName("MF_New_subrout");
    SetCaption("New Procedure");
    PlaceDialog(this, 322, 203);
    Label1 = CreateControl<TLabel>(this, this, "Label1", 12, 12, 140, 16);
    Label1->SetCaption("Procedure name:");
    Edit1 = CreateControl<TEdit>(this, this, "Edit1", 12, 30, 298, 24);
    Label2 = CreateControl<TLabel>(this, this, "Label2", 12, 60, 140, 16);
    Label2->SetCaption("Arguments:");
    Memo1 = CreateControl<TMemo>(this, this, "Memo1", 12, 78, 298, 84);
    Memo1->SetWordWrap(false);
    Memo1->SetText("$arg1\r\n$arg2");
    AddOkCancelButtons(this, Button1, Button2, 170, 322);
    Button1->SetEnabled(false);
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

// The name is checked after trimming, as ProcedureLines also trims it. The argument lines are not
// checked.
void TMF_New_subrout::Edit1Change(TObject*) { Button1->SetEnabled(IsPerlIdentifier(Trim(Edit1->Text()))); }

void TMF_New_subrout::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

TMF_print::TMF_print(TComponent* owner) : TForm(owner) {
    SetName("MF_print");
    SetCaption("Perl Printer");
    PlaceDialog(this, 290, 179);
    Label1 = CreateControl<TLabel>(this, this, "Label1", 12, 14, 60, 16);
    Label1->SetCaption("Quote:");
    ComboBox1 = CreateControl<TComboBox>(this, this, "ComboBox1", 84, 10, 194, 24);
    ComboBox1->SetDropDownList(true);
    // The items stand in the order of TPrintQuoteStyle, since ItemIndex is compared with those
    // values and cast to them.
    for (const char* item : {"' single '", "\" double \"", "<<HERE_DOC", "<<'HERE_DOC'"}) ComboBox1->AddItem(item);
    ComboBox1->SetItemIndex(0);
    Label2 = CreateControl<TLabel>(this, this, "Label2", 12, 44, 70, 16);
    Label2->SetCaption("HERE_DOC:");
    Edit1 = CreateControl<TEdit>(this, this, "Edit1", 84, 40, 194, 24);
    CheckBox1 = CreateControl<TCheckBox>(this, this, "CheckBox1", 12, 74, 130, 20);
    CheckBox2 = CreateControl<TCheckBox>(this, this, "CheckBox2", 148, 74, 130, 20);
    CheckBox3 = CreateControl<TCheckBox>(this, this, "CheckBox3", 12, 100, 130, 20);
    CheckBox4 = CreateControl<TCheckBox>(this, this, "CheckBox4", 148, 100, 130, 20);
    CheckBox4->SetCaption("Multiple lines");
    AddOkCancelButtons(this, Button1, Button2, 142, 290);
    // The opening state is that of the first style.
    SetBox(CheckBox4, true, true);
    SetBox(CheckBox1, false, false);
    SetBox(CheckBox2, false, false);
    SetBox(CheckBox3, false, false);
    Edit1->SetEnabled(false);
    Label2->SetEnabled(false);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
    CheckBox3->OnClick = [this](TObject* s) { CheckBox3Click(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TMF_print::SetBox(TCheckBox* box, bool ticked, bool enabled) {
    box->SetChecked(ticked);
    box->SetEnabled(enabled);
    ShowBoxCaption(box);
}

void TMF_print::ShowBoxCaption(TCheckBox* box) {
    const char* name = box == CheckBox1   ? "$scalar"
                       : box == CheckBox2 ? "@array"
                       : box == CheckBox3 ? "Escape sequences"
                                          : nullptr;
    // CheckBox4 gets nullptr and keeps its caption. A ticked scalar box reads "\$scalar", which is
    // the form the escaped text takes.
    if (name) box->SetCaption(box->Checked() ? std::string("\\") + name : std::string(name));
}

void TMF_print::CheckBox1Click(TObject*) { ShowBoxCaption(CheckBox1); }
void TMF_print::CheckBox2Click(TObject*) { ShowBoxCaption(CheckBox2); }
void TMF_print::CheckBox3Click(TObject*) { ShowBoxCaption(CheckBox3); }

void TMF_print::ComboBox1Change(TObject*) {
    const int style = ComboBox1->ItemIndex();
    const bool hereDoc = style == pqHereDoc || style == pqQuotedHereDoc;
    const bool interpolating = style == pqDouble || style == pqHereDoc;
    // Multiple lines is always ticked but can only be changed in the single-quote style, which is
    // the only style MakePrintStatements reads it for.
    SetBox(CheckBox4, true, style == pqSingle);
    SetBox(CheckBox1, false, interpolating);
    // The @array box starts ticked in the two interpolating styles. In the other styles, all three
    // escape boxes are unticked and disabled, so PerlPrinter passes false for them.
    SetBox(CheckBox2, interpolating, interpolating);
    SetBox(CheckBox3, false, interpolating);
    if (!hereDoc) Edit1->SetText("");
    Edit1->SetEnabled(hereDoc);
    Label2->SetEnabled(hereDoc);
    // Entering a here-doc style turns OK off until Edit1Change accepts a label.
    Button1->SetEnabled(!hereDoc);
}

void TMF_print::Edit1Change(TObject*) {
    const int style = ComboBox1->ItemIndex();
    // A label only matters in the here-doc styles. There it must pass IsPerlIdentifier after
    // trimming, just as PerlPrinter trims it.
    if (style == pqSingle || style == pqDouble) {
        Button1->SetEnabled(true);
        return;
    }
    Button1->SetEnabled(IsPerlIdentifier(Trim(Edit1->Text())));
}

void TMF_print::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// ============================================================================
// The commands
// ============================================================================

namespace {

// Text is split on LF, and one CR before each LF is dropped. The result always has at least one
// element: "a\r\nb\n" gives {"a", "b", ""}, and "" gives {""}.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}   // namespace

void RequireModule() {
    auto* dialog = new TMF_Req_mod(MainBar);
    dialog->DCFileNameEdit1->SetText("");
    dialog->Button1->SetEnabled(false);
    // Every value is read straight after ShowModal returns, before the result is checked.
    const int result = dialog->ShowModal();
    const std::string line = RequireLine(dialog->DCFileNameEdit1->Text(), dialog->CheckBox1->Checked());
    const bool atStart = dialog->CheckBox2->Checked();
    if (result != mrOk) return;
    TMF_CodSlot* w = CurrentScript(1087);
    if (!w) return;
    TDCMemo* memo = w->DCMemo1;
    // The undo group makes all the splits, padding and insertion a single undo step.
    w->MemoSource1->BeginUndoGroup();
    TLineCaret caret = InsertRequireLine(memo, memo->CaretLine(), memo->CaretColumn(), line, atStart);
    w->MemoSource1->EndUndoGroup();
    // The editor's caret moves to where the returned TLineCaret stands, just after the require
    // line.
    memo->SetCaret(caret.line, caret.column);
    FocusScriptEditor(w->SlotNumber);
}

void NewProcedure() {
    auto* dialog = new TMF_New_subrout(MainBar);
    dialog->Edit1->SetText("");
    dialog->Memo1->SetText("$arg1\r\n$arg2");
    dialog->Button1->SetEnabled(false);
    const int result = dialog->ShowModal();
    // The lines are built before the result is known; a cancel discards them.
    const std::vector<std::string> lines = ProcedureLines(dialog->Edit1->Text(), SplitLines(dialog->Memo1->Text()));
    if (result != mrOk) return;
    TMF_CodSlot* w = CurrentScript(1088);
    if (!w) return;
    TDCMemo* memo = w->DCMemo1;
    w->MemoSource1->BeginUndoGroup();
    TLineCaret caret = InsertProcedure(memo, memo->CaretLine(), memo->CaretColumn(), lines);
    w->MemoSource1->EndUndoGroup();
    memo->SetCaret(caret.line, caret.column);
    FocusScriptEditor(w->SlotNumber);
}

std::string MakePrintStatements(const std::vector<std::string>& lines, int style, const std::string& label,
                                bool MultipleLines, bool EscapeSequences, bool EscapeArrays, bool EscapeScalars) {
    // The cast selects the enum overload by exact match, so this overload does not call itself.
    // ComboBox1's item order keeps the index and the enum in step.
    return ::MakePrintStatements(lines, static_cast<TPrintQuoteStyle>(style), label, MultipleLines, EscapeSequences,
                                 EscapeArrays, EscapeScalars);
}

void PerlPrinter() {
    auto* dialog = new TMF_print(MainBar);
    const int result = dialog->ShowModal();
    const int style = dialog->ComboBox1->ItemIndex();
    const std::string label = Trim(dialog->Edit1->Text());
    const bool multiple = dialog->CheckBox4->Checked(), sequences = dialog->CheckBox3->Checked(),
               arrays = dialog->CheckBox2->Checked(), scalars = dialog->CheckBox1->Checked();
    if (result != mrOk) return;
    TMF_CodSlot* w = CurrentScript(1089);
    if (!w) return;
    TDCMemo* memo = w->DCMemo1;
    // Without a selection, the command does nothing, even though the dialog has been answered.
    if (!memo->HasSelection()) return;
    const std::vector<std::string> lines = SplitLines(memo->SelText());
    if (style == pqHereDoc || style == pqQuotedHereDoc) {
        // A selected line equal to the label would end the here-document early.
        for (const std::string& l : lines) {
            // Only an exact match counts: the selected line is compared untrimmed against the
            // trimmed label.
            if (l != label) continue;
            MessageDlg("The label " + label + " stands alone on a selected line.\r\nChoose another label.", mtError,
                       TMsgDlgButtons() << mbYes, 0);
            return;
        }
    }
    std::string text = MakePrintStatements(lines, style, label, multiple, sequences, arrays, scalars);
    // The editor holds its lines with LF ends.
    std::string raw;
    for (char c : text)
        if (c != '\r') raw += c;
    // The inserted text has no line end after its last statement.
    memo->InsertText(raw);
    FocusScriptEditor(w->SlotNumber);
}
