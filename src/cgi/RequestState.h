// What the CGI request emulation keeps for one session of the main bar: the
// standing variables of the emulated server, the request of the run being
// started and the user's variables. The shell starts it afresh when it
// creates its bar (ResetRequestState); the run engine clears RequestPlaced
// before each start.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TRequestState {
    // The standing variables, set in the program's own environment at start-up
    // (SetStandingVariables): every child inherits them.
    std::string ServerSoftware, GatewayInterface, DocumentRoot;
    // The request variables of the run being started (set by
    // SetRequestEnvironment, cleared before each start). They reach that run's
    // child alone: the program's own environment never holds a request.
    std::string RequestMethod, ContentLength, QueryString, ScriptName, ContentType;
    bool RequestPlaced = false;
    // The user's variables set so far in this session, at start and by each
    // OK of "Environment Variables...", in the order first set; a variable
    // renamed in the dialog keeps its last value. Every script run gets them.
    std::vector<std::pair<std::string, std::string>> UserEnvironment;
};

extern TRequestState RequestState;
// A new bar's session: no request placed, no user variable set yet.
void ResetRequestState();
