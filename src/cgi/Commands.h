// The operations of the CGI request emulation: the request's environment, the
// query files and the files the side window opens in a script window.
// The main bar's handlers (shell/) call them; each reaches the main bar through
// MainBar (mainbar/MainBar.h).
#pragma once

#include <string>
#include <vector>

#include "platform/win/Process.h"
#include "mainbar/MainBar.h"
#include "cgi/QueryRows.h"
#include "cgi/RequestState.h"
#include "scriptwin/MF_Cod.h"
#include "scriptwin/Commands.h"

struct TCgiRequest;
class TMF_Cod;
class TStringList;

// False when the variable cannot be given to a child (too long).
bool SetUserVariable(const std::string& name, const std::string& value);
// The environment block slot k's script starts with: the program's own,
// the user's variables, the placed request and the window's own variables,
// then `more` (the variables of that one start, such as a debugger's).
std::string ScriptEnvironment(int k, const std::vector<Platform::EnvironmentChange>& more = {});
void EditEnvironmentVariables();   // cgi/MF_EnvVar.cpp
// Puts a file chosen in the side window into the current or a new script
// window (cgi/SideWindowFiles.cpp).
void OpenSideWindowFile(TOpenMode mode, const std::string& path);
// ---- services of the CGI request emulation (cgi/) ----
// The standing variables of the emulated server, with the document root, set
// in the program's own environment at start-up; false when one cannot be set.
bool SetStandingVariables(const std::string& documentRoot);
bool SetRequestEnvironment(bool get, const std::string& query, const std::string& scriptName, int length,
                           const std::string& bodyType = "");
// Query files of a slot's window (cgi/QueryFiles.cpp): writing keeps the
// window's QueryFile and QueryModified; loading sets both.
bool SaveQueryFile(int slot, const std::string& path);   // false when nothing was written
void LoadQueryFile(int slot, const std::string& path);
// Whether the request can be handed to a script at all; when it cannot (a
// GET query longer than an environment variable can hold), says so and
// suggests POST.
bool RequestFits(const TCgiRequest& request);
// The CGI part of every script window: the query editor, the form capture
// and the input files of its "Std. Input" page.
TScriptWindowPart CgiWindowPart();
