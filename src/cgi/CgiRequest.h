// The request a run hands to its script, as a web server would: GET with the
// query in QUERY_STRING, or POST with the body on standard input.
#pragma once

#include <string>

class TMF_Cod;

struct TCgiRequest {
    bool Post = false;   // false: GET
    std::string Data;    // the query text (GET) or the body (POST)
};

// The request of the next run of window W, read when its temporary copy is
// written: the form submission last captured in its "Query from browser" pane
// while that mode is down; otherwise the query-string pane's text, trimmed,
// with the method of "Toggle request method (GET/POST)".
TCgiRequest TakeCgiRequest(const TMF_Cod* W);
