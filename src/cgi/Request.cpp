// The CGI request variables of a run. They are kept in the main bar's fields
// and given to that run's child alone (ScriptEnvironment): a request set in
// the program's own environment would reach every later child, and a long
// one would make every later start fail.
#include "cgi/CgiRequest.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"

bool SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length,
                           const std::string& bodyType) {
    if (get) {
        MainBar->RequestMethod = "GET";
        MainBar->QueryString = query;
        MainBar->ContentLength.clear();
    } else {
        // A POST sent to an address with a query (a form's action
        // "dialog.cgi?lang=en") carries that query too, as a web server passes it.
        MainBar->RequestMethod = "POST";
        MainBar->QueryString = query;
        MainBar->ContentLength = IntToStr(length);
    }
    MainBar->ScriptName = scriptName;
    // A web server names the body's type with every POST; CGI libraries read
    // a body only when it says "application/x-www-form-urlencoded".
    // A captured form's own type is kept: a multipart body is read with its boundary.
    MainBar->ContentType = get ? "" : bodyType.empty() ? "application/x-www-form-urlencoded" : bodyType;
    MainBar->RequestPlaced = Platform::EnvironmentEntryFits("QUERY_STRING", MainBar->QueryString) &&
                             Platform::EnvironmentEntryFits("CONTENT_TYPE", MainBar->ContentType);
    return MainBar->RequestPlaced;
}

bool RequestFits(const TCgiRequest& request) {
    if (request.Method != rmGet || Platform::EnvironmentEntryFits("QUERY_STRING", request.Data)) return true;
    const std::string limit = IntToStr(static_cast<long long>(Platform::MaxEnvironmentEntry() - 13));
    MessageDlg("The query is too long for a GET request: " + IntToStr(static_cast<long long>(request.Data.size())) +
                   " bytes, where a GET query can hold at most " + limit + ".\r\nSend it as a POST request instead.",
               mtError, TMsgDlgButtons() << mbYes, 0);
    return false;
}

bool SetUserVariable(const std::string& name, const std::string& value) {
    if (!Platform::EnvironmentEntryFits(name, value)) return false;
    for (auto& [n, v] : MainBar->UserEnvironment)
        if (n == name) {
            v = value;
            return true;
        }
    MainBar->UserEnvironment.emplace_back(name, value);
    return true;
}

std::string ScriptEnvironment(int k) {
    std::vector<Platform::EnvironmentChange> changes;
    for (const auto& [n, v] : MainBar->UserEnvironment) changes.push_back({n, v});
    // With no request (input files), the script finds none: no variable of
    // an earlier run is left over.
    for (const char* name : {"REQUEST_METHOD", "CONTENT_LENGTH", "QUERY_STRING", "SCRIPT_NAME", "CONTENT_TYPE"})
        changes.push_back({name, std::nullopt});
    if (MainBar->RequestPlaced) {
        changes.push_back({"REQUEST_METHOD", MainBar->RequestMethod});
        changes.push_back({"CONTENT_LENGTH", MainBar->ContentLength});
        changes.push_back({"QUERY_STRING", MainBar->QueryString});
        changes.push_back({"SCRIPT_NAME", MainBar->ScriptName});
        changes.push_back({"CONTENT_TYPE", MainBar->ContentType});
    }
    const TMF_Cod* W = ScriptWindow(k);
    for (const auto& [n, v] : W ? W->OwnEnvironment : std::vector<std::pair<std::string, std::string>>{})
        changes.push_back({n, v});
    return Platform::EnvironmentBlock(changes);
}
