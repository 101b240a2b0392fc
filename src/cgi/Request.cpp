// The CGI variables of the emulated server: the standing ones in the
// program's own environment, and the request variables of a run. These are
// kept in the session's request state (cgi/RequestState.h) and given to that
// run's child alone (ScriptEnvironment): a request set in the program's own
// environment would reach every later child, and a long one would make every
// later start fail.
#include "cgi/CgiRequest.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "cgi/RequestState.h"

TRequestState RequestState;

void ResetRequestState() { RequestState = TRequestState{}; }

bool SetStandingVariables(const std::string& documentRoot) {
    RequestState.ServerSoftware = "Vostrane/1.6";
    RequestState.GatewayInterface = "CGI/Emulation";
    RequestState.DocumentRoot = documentRoot;
    return SetEnvironmentVariableA("SERVER_SOFTWARE", RequestState.ServerSoftware) &&
           SetEnvironmentVariableA("GATEWAY_INTERFACE", RequestState.GatewayInterface) &&
           SetEnvironmentVariableA("DOCUMENT_ROOT", RequestState.DocumentRoot);
}

bool SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length,
                           const std::string& bodyType) {
    if (get) {
        RequestState.RequestMethod = "GET";
        RequestState.QueryString = query;
        RequestState.ContentLength.clear();
    } else {
        // A POST sent to an address with a query (a form's action
        // "dialog.cgi?lang=en") carries that query too, as a web server passes it.
        RequestState.RequestMethod = "POST";
        RequestState.QueryString = query;
        RequestState.ContentLength = IntToStr(length);
    }
    RequestState.ScriptName = scriptName;
    // A web server names the body's type with every POST; CGI libraries read
    // a body only when it says "application/x-www-form-urlencoded".
    // A captured form's own type is kept: a multipart body is read with its boundary.
    RequestState.ContentType = get ? "" : bodyType.empty() ? "application/x-www-form-urlencoded" : bodyType;
    RequestState.RequestPlaced = Platform::EnvironmentEntryFits("QUERY_STRING", RequestState.QueryString) &&
                                 Platform::EnvironmentEntryFits("CONTENT_TYPE", RequestState.ContentType);
    return RequestState.RequestPlaced;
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
    for (auto& [n, v] : RequestState.UserEnvironment)
        if (n == name) {
            v = value;
            return true;
        }
    RequestState.UserEnvironment.emplace_back(name, value);
    return true;
}

std::string ScriptEnvironment(int k, const std::vector<Platform::EnvironmentChange>& more) {
    std::vector<Platform::EnvironmentChange> changes;
    for (const auto& [n, v] : RequestState.UserEnvironment) changes.push_back({n, v});
    // With no request (input files), the script finds none: no variable of
    // an earlier run is left over.
    for (const char* name : {"REQUEST_METHOD", "CONTENT_LENGTH", "QUERY_STRING", "SCRIPT_NAME", "CONTENT_TYPE"})
        changes.push_back({name, std::nullopt});
    if (RequestState.RequestPlaced) {
        changes.push_back({"REQUEST_METHOD", RequestState.RequestMethod});
        // A request without a body has no length: a GET carries none (an
        // empty value would make CGI libraries compare "" as a number).
        if (RequestState.RequestMethod != "GET") changes.push_back({"CONTENT_LENGTH", RequestState.ContentLength});
        changes.push_back({"QUERY_STRING", RequestState.QueryString});
        changes.push_back({"SCRIPT_NAME", RequestState.ScriptName});
        // A web server names a body's type; a GET has no body and no type.
        if (!RequestState.ContentType.empty()) changes.push_back({"CONTENT_TYPE", RequestState.ContentType});
    }
    const TMF_Cod* W = ScriptWindow(k);
    for (const auto& [n, v] : W ? W->OwnEnvironment : std::vector<std::pair<std::string, std::string>>{})
        changes.push_back({n, v});
    changes.insert(changes.end(), more.begin(), more.end());
    return Platform::EnvironmentBlock(changes);
}
