#include "edit/SearchForms.h"

TMF_Search* MF_Search = nullptr;
TMF_Replace* MF_Replace = nullptr;
TMF_POD* MF_POD = nullptr;

TMF_Search::TMF_Search(TComponent* owner) : TForm(owner) {
    SetName("MF_Search");
    SetCaption("Find");
}

TMF_Replace::TMF_Replace(TComponent* owner) : TForm(owner) {
    SetName("MF_Replace");
    SetCaption("Replace");
}

TMF_POD::TMF_POD(TComponent* owner) : TForm(owner) {
    SetName("MF_POD");
    SetCaption("Pod Viewer");
}
