// The Perl code generators of the "&Perl" menu: Require Module, New Procedure
// and Perl Printer. The texts they generate are built by the plain functions
// below; the dialogs ask for their input; the commands (RequireModule,
// NewProcedure and PerlPrinter, edit/CodeGenerators.cpp) put the text into
// the current script.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TDCMemo;

// ---- generated texts ----
// "require '" + X + "';" for the file name as typed (trimmed; with removePath
// only the text after its last "/"; the disk is never asked).
std::string RequireLine(const std::string& fileName, bool removePath);
// A procedure name that Perl accepts: a letter or "_", then letters, digits and "_".
bool IsPerlIdentifier(const std::string& name);
// The skeleton's lines: "sub NAME {", the "my(...) = @_;" line when any
// argument line is not blank, an empty line, "}" and an empty line.
std::vector<std::string> ProcedureLines(const std::string& name, const std::vector<std::string>& argumentLines);

enum TPrintQuoteStyle { pqSingle = 0, pqDouble = 1, pqHereDoc = 2, pqQuotedHereDoc = 3 };
// The print statements that print the lines; lines of the result are
// separated by CR LF and the last has no line end.
std::string MakePrintStatements(const std::vector<std::string>& lines, TPrintQuoteStyle style, const std::string& label,
                                bool multipleLines, bool escapeSequences, bool escapeArrays, bool escapeScalars);

// ---- insertion into a script's lines ----
// A caret over a text buffer's lines that may stand beyond the end of its
// line, as the editor's caret of these commands does.
struct TLineCaret {
    TDCMemo* memo;
    int line = 0, column = 0;
    // The text from the caret on becomes a new line below; the caret stays.
    void Split();
    // Inserts one line of text at the caret (a shorter line is first filled
    // with blanks up to it); the caret ends after the text. Empty text: nothing.
    void Insert(const std::string& text);
    int LineLength() const;
};
// Require Module's insertion: near the top of the script (atStart) or above
// the caret's line. Returns the caret's place after it.
TLineCaret InsertRequireLine(TDCMemo* memo, int caretLine, int caretColumn, const std::string& line, bool atStart);
// New Procedure's insertion at the caret's column.
TLineCaret InsertProcedure(TDCMemo* memo, int caretLine, int caretColumn, const std::vector<std::string>& lines);

// ---- dialogs ----
class TMF_Req_mod : public TForm {
public:
    explicit TMF_Req_mod(TComponent* owner);
    TLabel* Label1;
    TDCFileNameEdit* DCFileNameEdit1;
    TCheckBox* CheckBox1;   // "Remove path"
    TCheckBox* CheckBox2;   // "Start of code" / "Cursor position"
    TButton* Button1;   // OK
    TButton* Button2;   // Cancel
    void DCFileNameEdit1Change(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
};

class TMF_New_subrout : public TForm {
public:
    explicit TMF_New_subrout(TComponent* owner);
    TLabel *Label1, *Label2;
    TEdit* Edit1;
    TMemo* Memo1;
    TButton* Button1;
    TButton* Button2;
    void Edit1Change(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
};

class TMF_print : public TForm {
public:
    explicit TMF_print(TComponent* owner);
    TLabel *Label1, *Label2;
    TComboBox* ComboBox1;
    TEdit* Edit1;
    TCheckBox* CheckBox1;   // "$scalar"
    TCheckBox* CheckBox2;   // "@array"
    TCheckBox* CheckBox3;   // "Escape sequences"
    TCheckBox* CheckBox4;   // "Multiple lines"
    TButton* Button1;
    TButton* Button2;
    void ComboBox1Change(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void CheckBox3Click(TObject* Sender);
    // Ticks or unticks a box and lets its caption follow, as a click does.
    void SetBox(TCheckBox* box, bool ticked, bool enabled);
    // The caption of an escape box: "\" before its name while it is ticked.
    void ShowBoxCaption(TCheckBox* box);
    void FormClose(TObject* Sender, TCloseAction& Action);
};
