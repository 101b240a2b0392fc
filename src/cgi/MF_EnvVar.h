// The dialog of the nine user environment variables (TMF_EnvVar) and the rule
// a variable's name must meet. The pairs themselves live in the main bar's
// working copy (EnvVarNames, EnvVarValues) and in the store's "\Perl\EnvVar".
#pragma once

#include <array>
#include <string>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

// The defaults of the nine pairs: the names, and the values "Default" puts
// into the dialog (an empty text where the store keeps "-").
extern const std::array<const char*, 9> EnvVarDefaultNames;
extern const std::array<const char*, 9> EnvVarDefaultValues;

class TMF_EnvVar : public TForm {
public:
    explicit TMF_EnvVar(TComponent* owner);

    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2;   // "Variable Name", "Variable Value"
    TLabel* Label3;   // why a name is refused (empty while all are valid)
    // Edit1 to Edit9: the names; Edit10 to Edit18: the values of the same rows.
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
    TEdit *Edit10, *Edit11, *Edit12, *Edit13, *Edit14, *Edit15, *Edit16, *Edit17, *Edit18;
    TCheckBox* CheckBox1;   // "Default"
    TButton *Button1, *Button2;   // "OK", "Cancel"
    // The fields by row: NameEdits[r] and ValueEdits[r], r = 0 to 8.
    std::array<TEdit*, 9> NameEdits{}, ValueEdits{};

    // The check of the whole dialog from the point of view of row r (0 to 8);
    // a change of the name field Edit1 to Edit9 runs it for its row.
    void CheckNamesFromRow(int r);
    void FormShow(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // Names no pair may take: the standing and per-run CGI variables, the
    // system's own, and every name that changes how perl, its debugger, the
    // dynamic loader or a shell started by a script runs (compared exactly).
    static bool IsReservedName(const std::string& name);
    // A trimmed name that may be set: only "A" to "Z" and "_", not reserved.
    // The empty name is valid (it marks an empty pair).
    static bool IsValidName(const std::string& trimmedName);
    // The rule a trimmed name breaks, in words; empty for a valid name.
    static std::string NameProblem(const std::string& trimmedName);
    // Why a script could not be started with the variable NAME=VALUE, in
    // words naming the variable (for a value longer than a child's
    // environment takes, its length and the limit); empty when it can.
    static std::string PairProblem(const std::string& name, const std::string& value);
    bool HasDuplicateNames() const;

private:
    void SetValueLocked(int r, bool locked);
    // The first name a row breaks its rule with, in Label3; whether there is one.
    bool ShowNameProblem(const std::array<std::string, 9>& names);
    // The first value too long for a script, in Label3, with "OK" disabled.
    void ShowValueProblem(const std::array<std::string, 9>& names);
};
