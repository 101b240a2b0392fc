// The request a run hands to its script, as a web server would: GET with the
// query in QUERY_STRING, or POST with the body on standard input.
#pragma once

#include <string>

enum TRequestMethod { rmGet, rmPost };

struct TCgiRequest {
    TRequestMethod Method = rmGet;
    std::string Data;   // the query string (GET) or the body (POST)
    // The body's type as a captured form sent it (a multipart body names its
    // boundary here); empty for the urlencoded text of the query editor.
    std::string ContentType;
    // A POST's query in the address it was sent to (a form's action
    // "dialog.cgi?lang=en"), which a web server passes in QUERY_STRING.
    std::string Query;
};
