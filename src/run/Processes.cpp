// Child processes of the slots and the debugger environment.
#include "shell/MF_Start.h"

void TMF_Start::StopChildProcesses() {}

void TMF_Start::SetStartupDebuggerVariables() {
    // "0" leaves the inherited variables alone; "2" asks perl for its own debugger.
    if (DebuggerKind == "2") {
        SetEnvironmentVariableA("PERL5DB", "BEGIN { require 'perl5db.pl' }");
        SetEnvironmentVariableA("PERLDB_OPTS", "");
    }
}

void TMF_Start::CreateDebugConsole() {}

void TMF_Start::ReleaseDebugConsole() {}
