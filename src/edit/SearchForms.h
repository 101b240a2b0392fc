// The Find and Replace dialogs: forms alive for the whole run.
#pragma once

#include "edit/PodViewer.h"
#include "platform/vcl/Forms.h"

class TMF_Search : public TForm {
public:
    explicit TMF_Search(TComponent* owner);
    // Where a search over all open scripts stands (10: no slot).
    int StartSlot = 10;
    int SearchSlot = 10;
    bool Wrapped = false;
};

class TMF_Replace : public TForm {
public:
    explicit TMF_Replace(TComponent* owner);
};

extern TMF_Search* MF_Search;
extern TMF_Replace* MF_Replace;
