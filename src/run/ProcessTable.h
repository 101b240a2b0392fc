// The child-process table of the program (the slots' processes and the
// tools' beside them), plus the names of a slot's scratch files and the pieces
// of generated Perl code and command lines that every start of a slot uses
// (plain runs, syntax checks and debugger starts alike).
#pragma once

#include <array>
#include <future>
#include <string>
#include <string_view>

#include "platform/win/Process.h"
#include "mainbar/SlotState.h"
#include "run/RunSlots.h"

class TMF_Cod;
class TStringList;

enum TProcessSlot { psMySqlStart = 10, psMySqlStop = 11, psPodViewer = 12 };
constexpr int kProcessSlotCount = 13;

// A slot's process, pipes and exit codes are in its record (RunSlot(k),
// run/RunSlots.h). The database and Pod tools have a process each, kept
// here: entries psMySqlStart, psMySqlStop and psPodViewer. An entry is zeroed
// and filled again at each start in it.
struct TToolProcess {
    STARTUPINFOA StartupInfo{};
    PROCESS_INFORMATION ProcessInfo{};
};
extern std::array<TToolProcess, kProcessSlotCount - kSlotCount> ToolProcesses;
// Which tools' entries this session of the main bar has used (the database
// tools and the Pod Viewer set them, edit/): at exit only those are closed.
// The shell starts them afresh when it creates its bar (ResetToolLaunches).
struct TToolLaunches {
    bool MySqlStarted = false;   // the server started or taken over by this session
    bool MySqlStopLaunched = false;
    bool PodViewerLaunched = false;
};
extern TToolLaunches ToolLaunches;
void ResetToolLaunches();
// The process table: entries 0 to 9 are the slots' processes, psMySqlStart to
// psPodViewer (10 to 12) the tools'.
STARTUPINFOA& ChildStartupInfo(int entry);
PROCESS_INFORMATION& ChildProcessInfo(int entry);
// The attributes every standard-input pipe of a slot is made with.
extern SECURITY_ATTRIBUTES PipeSecurity;

// The exit code of an entry's process: STILL_ACTIVE while it runs; 0 for an
// entry that holds no process (the code is preset to 0 before it is asked for).
DWORD ProcessExitCode(int entry);

// ---- scratch files of slot k (k 0 to 9) ----
std::string TempCopyPath(int k);   // "temp" + (k + 1) + ".cgi"
std::string OutputFileName(int k);   // "Out1" + k + ".txt", without folder
std::string OutputFilePath(int k);
std::string ErrorFilePath(int k);   // "Err1" + k + ".txt"
std::string PagerFilePath(int k);   // "Pag1" + k + ".txt"
std::string OutputPagePath(int k);   // "Out1" + k + ".htm"
std::string WriteFailurePath(int k);   // "Fail1" + k + ".txt": why the run's output could not be written

// ---- generated code and command lines ----
// Text as a Perl single-quoted string literal: the quotes around it, and a
// backslash before every quote and backslash inside, so that no folder name
// can end the literal or change what the code does.
std::string PerlSingleQuoted(const std::string& text);
// The redirect line of the temporary copy: it sends the script's standard error
// and standard output into the slot's two files and makes standard output
// unbuffered; at the end it leaves the reason of a failed write of either in
// the slot's failure file. The debugger's form differs only in its blanks.
std::string RedirectLine(int k, bool forDebugger);
// One argument of a command line, quoted by the Windows rules when it holds a
// blank, a tab or a quotation mark (or is empty), so that it reaches the child
// as exactly one argument; always quoted when `always` is set.
std::string CommandLineArgument(const std::string& arg, bool always = false);
// Perl code for the end of the copy's redirect line: it appends the folder of
// slot k's script file to @INC, as "." stood there in older perls, where a
// web server runs a script in its own folder; so a module beside the script
// is found by its bare name ("require 'Mine.pm';") although the copy runs
// from the scratch folder. Empty for a window without a file.
std::string ScriptFolderOnInc(int k);
// Whether perl takes switches from this first line of a script: it begins
// with "#!" and names perl. (perl would run the program another "#!" line
// names in its place.)
bool PerlReadsSwitchesFrom(std::string_view firstLine);
// The switches of a script's "#!" line as the system passes them when it runs
// the script by that line (as a web server does): everything after the
// interpreter's path, blanks at both ends removed, as one argument ("-w -T"
// stays one argument, which perl takes apart). After "/usr/bin/env perl" the
// text after the word naming perl. Empty when the line is no such line or
// what follows is no switch.
std::string HashBangSwitches(std::string_view firstLine);
// The command-line argument that carries the switches of the "#!" line of
// window W's script, followed by a blank; empty when there are none. perl
// reads that line again from the copy, where "-T", "-C" and "-M" are refused
// unless the command line carries them too.
std::string HashBangArgument(TMF_Cod* W);
// The text of a temporary copy: `head` (the redirect line with
// ScriptFolderOnInc, one line of code) and the script's text (lines joined
// by LF, as the editor engine holds them; CR LF and CR count as line ends
// too), in Linux line ends. The script's "#!" line that perl reads stays the
// first line, so that perl takes its switches as a web server's start gives
// them; a "#!" line of another program is left out (perl would hand the
// script to that program); any other first line runs as the script's first
// statement. A line directive after `head` gives every line of the script its
// own number in perl's messages and in the debugger.
std::string TempCopyText(const std::string& head, std::string_view scriptText);
// Writes the temporary copy of window W (slot k) with this redirect line
// away from the interface's thread: a copy of many megabytes holds no
// window. The script's text is taken now; the slot's next start of perl
// (StartPerl) is held until the copy is in place. A copy that cannot be
// written is said in a box when that is known, and perl never runs then (the
// start ends as a run that ended by itself). Returns the script's text the
// copy is made from (the editor's lines joined by LF), made behind as well.
std::shared_future<std::string> WriteTempCopy(int k, TMF_Cod* W, const std::string& redirectLine);
// The gate of slot k's copy written last and not yet taken (null when none):
// the start of perl holds its program behind it.
HANDLE TakeTempCopyGate(int k);
// The input-file arguments of window W (a blank and the quoted full path of
// every row of its input-files grid); empty when "Input files" is not down or
// the grid is empty.
std::string InputFileArguments(TMF_Cod* W);
