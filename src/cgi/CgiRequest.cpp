/*
 * Builds a run's request from the window: the captured submission's method and query while "Query
 * from browser" is down, else the method toggle and trimmed editor text.
 */
#include "cgi/CgiRequest.h"

#include "scriptwin/MF_Cod.h"

TCgiRequest TakeCgiRequest(const TMF_Cod* W) {
    TCgiRequest r;
    if (W->ToolButton1->Down()) {
        r.Post = W->CapturedPost;
        r.Data = W->CapturedQuery;
    } else {
        r.Post = W->ToolButton14->Down();
        r.Data = Trim(W->MemoEx1->Text());
    }
    return r;
}
