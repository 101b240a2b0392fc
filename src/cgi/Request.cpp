// The CGI request variables of a run, set in the program's own environment so
// that every child inherits them.
#include "shell/MF_Start.h"

bool TMF_Start::SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length,
                                      const std::string& bodyType) {
    if (get) {
        RequestMethod = "GET";
        QueryString = query;
        ContentLength.clear();
    } else {
        RequestMethod = "POST";
        QueryString.clear();
        ContentLength = IntToStr(length);
    }
    ScriptName = scriptName;
    // A web server names the body's type with every POST; CGI libraries read
    // a body only when it says "application/x-www-form-urlencoded".
    // A captured form's own type is kept: a multipart body is read with its boundary.
    const std::string contentType = get ? "" : bodyType.empty() ? "application/x-www-form-urlencoded" : bodyType;
    // In this order; the first that cannot be set ends the setting.
    return SetEnvironmentVariableA("REQUEST_METHOD", RequestMethod) &&
           SetEnvironmentVariableA("CONTENT_LENGTH", ContentLength) &&
           SetEnvironmentVariableA("QUERY_STRING", QueryString) &&
           SetEnvironmentVariableA("SCRIPT_NAME", ScriptName) &&
           SetEnvironmentVariableA("CONTENT_TYPE", contentType);
}
