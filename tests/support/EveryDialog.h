// Every dialog of the program, made as its command makes it: the dialog
// screenshot tests and the idle-CPU bench go through the same list.
#pragma once

#include <functional>
#include <vector>

#include "cgi/MF_DropDownM.h"
#include "cgi/MF_EnvVar.h"
#include "edit/CodeGenerators.h"
#include "edit/DatabaseTools.h"
#include "edit/SearchForms.h"
#include "mainbar/MainBar.h"
#include "platform/vcl/Forms.h"
#include "shell/About.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/MF_Sub.h"

namespace vt {

struct DialogCase {
    const char* caption;   // the dialog's title, as its command shows it
    std::function<TForm*()> make;
};

inline std::vector<DialogCase> EveryDialog() {
    return {
        {"MySQL Properties", [] { return new TMF_MySQLPr(MF_Start); }},
        {"ODBC MS Access", [] { return new TMF_ODBCOpt(MF_Start); }},
        {"Require Module", [] { return new TMF_Req_mod(MF_Start); }},
        {"New Procedure", [] { return new TMF_New_subrout(MF_Start); }},
        {"Perl Printer", [] { return new TMF_print(MF_Start); }},
        {"Find Text", [] { return MF_Search; }},
        {"Replace Text", [] { return MF_Replace; }},
        {"Go to Line Number",
         [] {
             // The line count the command hands over: the new script's one line.
             auto* d = new TMF_GotoLineNumber(MF_Start);
             d->LineCount = 1;
             return d;
         }},
        {"Properties", [] { return new TMF_Options(MF_Start); }},
        {"Add Code Template",
         [] {
             // Titled by the command that shows it: Properties' "Add...".
             auto* d = new TMF_AddEditCT(MF_Start);
             d->DoCreate();
             d->SetCaption("Add Code Template");
             return d;
         }},
        {"Environment Variables", [] { return new TMF_EnvVar(MF_Start); }},
        {"Edit Drop-Down Menu", [] { return new TMF_DropDownM(MF_Start); }},
        {"Edit Choices",
         [] {
             // Titled by the command that shows it: Edit Drop-Down Menu's "Choices...".
             auto* d = new TMF_KeysValues(MF_Start);
             d->DoCreate();
             d->SetCaption("Edit Choices");
             return d;
         }},
        {"Edit Code Library", [] { return new TMF_EditCodeLibrary(MF_Sub); }},
        {"Add to Code Library",
         [] {
             // The program folder the command hands to the dialog.
             auto* d = new TMF_AddCodeLibrary(MF_Sub);
             d->ProgramFolder = MainBar->ProgramFolder;
             return d;
         }},
        {"About Vostrane", [] { return new TMF_About(MF_Start); }},
        {"Tip", [] { return new TMF_Tips(MF_Start); }},
    };
}

}   // namespace vt
