// The Find dialog (which also holds the search state shared by Find, Find
// Next and Replace), the Replace dialog and the Go to Line dialog.
#pragma once

#include <string>

#include "edit/PodViewer.h"
#include "edit/SearchHistory.h"
#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TMF_Search : public TForm {
public:
    explicit TMF_Search(TComponent* owner);

    TLabel* Label1;
    TComboBox* ComboBox1;   // "Text to find:", history F1..F30
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;   // Options, Scope, Direction, Origin
    TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    TRadioButton *RadioButton7, *RadioButton8;   // "Global", "Selected text"
    TRadioButton *RadioButton1, *RadioButton2;   // "Forward", "Backward"
    TRadioButton *RadioButton3, *RadioButton4;   // "From cursor", "Entire scope"
    TButton *Button1, *Button2, *Button3;   // OK, Cancel, Help

    // The search state shared by Find, Find Next and Replace.
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegularExpressions = false;
    bool AllOpenScripts = false;
    bool Forward = true;
    bool GlobalScope = true;
    bool GlobalScopeShown = true;
    bool FromCursor = true;
    std::string FindText;
    std::string LastFindText;
    bool AllOpenScriptsEnabled = true;
    // Where a search over all open scripts stands (10: no slot).
    int StartSlot = 10;
    int SearchSlot = 10;
    bool Wrapped = false;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void CheckBox4Click(TObject* Sender);

private:
    TSearchHistory history_{'F', 30};
};

class TMF_Replace : public TForm {
public:
    explicit TMF_Replace(TComponent* owner);

    TLabel *Label1, *Label2;
    TComboBox *ComboBox1, *ComboBox2;   // "Text to find:" (T1..T30), "Replace with:" (R1..R30)
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
    TRadioButton *RadioButton1, *RadioButton2;   // "Global", "Selected text"
    TRadioButton *RadioButton3, *RadioButton4;   // "Forward", "Backward"
    TRadioButton *RadioButton5, *RadioButton6;   // "From cursor", "Entire scope"
    TButton *Button1, *Button2, *Button3, *Button4;   // OK, Replace All, Cancel, Help

    std::string LastReplaceText;
    bool PromptOnReplace = true;
    std::string ReplaceText;
    bool ReplaceAll = false;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void CheckBox5Click(TObject* Sender);

private:
    void Accept(bool all);
    TSearchHistory findHistory_{'T', 30}, replaceHistory_{'R', 30};
};

// Made for one Go to Line and freed when it closes.
class TMF_GotoLineNumber : public TForm {
public:
    explicit TMF_GotoLineNumber(TComponent* owner);

    TGroupBox* GroupBox1;
    TLabel* Label1;
    TComboBox* ComboBox1;   // history G1..G10
    TButton *Button1, *Button2;

    std::string LineText;
    int LineCount = 0;
    bool Accepted = false;

    void FormShow(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

private:
    TSearchHistory history_{'G', 10};
};

extern TMF_Search* MF_Search;
extern TMF_Replace* MF_Replace;
extern TMF_GotoLineNumber* MF_GotoLineNumber;
// Set while the Go to Line dialog is being closed by a valid OK.
extern bool GotoLineClosedByOk;
