// The Find and Replace dialogs and the Pod Viewer: forms alive for the whole run.
#pragma once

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

class TMF_POD : public TForm {
public:
    explicit TMF_POD(TComponent* owner);
};

extern TMF_Search* MF_Search;
extern TMF_Replace* MF_Replace;
extern TMF_POD* MF_POD;
