#include "edit/SearchForms.h"

#include "shell/MF_Start.h"

TMF_Search* MF_Search = nullptr;
TMF_Replace* MF_Replace = nullptr;

TMF_Search::TMF_Search(TComponent* owner) : TForm(owner) {
    SetName("MF_Search");
    SetCaption("Find");
}

TMF_Replace::TMF_Replace(TComponent* owner) : TForm(owner) {
    SetName("MF_Replace");
    SetCaption("Replace");
}

void TMF_Start::ResetFindNext() {
    // Ends a Find Next sequence over the open scripts.
    if (MF_Search) {
        MF_Search->StartSlot = 10;
        MF_Search->SearchSlot = 10;
        MF_Search->Wrapped = false;
    }
    FindNext1->SetEnabled(false);
}
