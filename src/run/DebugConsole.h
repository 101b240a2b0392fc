// The one hidden console of all debugger runs (run/DebugConsole.cpp): the
// console input every typed key goes to (each slot's screen buffer is in its
// record, mainbar/SlotState.h), and the helpers that write Perl string literals
// and the debugger's options safely.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Console.h"
#include "mainbar/SlotState.h"

struct TDebugConsole {
    // Every typed key event is written here; null when there is no console.
    HANDLE ConsoleInput = nullptr;
    // Length 12, no descriptor, inheritable: the attributes of the ten buffers.
    SECURITY_ATTRIBUTES ConsoleSecurity{12, nullptr, true};
    // PERL5DB as the debugger choice last set it; none while no choice has
    // set it (the debugger then finds what the program inherited).
    std::optional<std::string> Perl5Db;
};

// Kept beside the main bar for the whole run. Slot k's ConsoleScreenBuffer and
// ConsoleOwner flag (mainbar/SlotState.h) are in its record: the buffer is made
// active whenever slot k's debugger starts, is parked or is given the console.
extern TDebugConsole DebugConsole;

// The gate file of the parked debuggers: "dbvostrane.dat" in the scratch
// folder (the program folder may be read-only), one byte per slot.
std::string GateFilePath(const std::string& folder);
// Writes the gate file afresh in `folder` with no debugger held (a "1" for
// every slot); false when it cannot be written.
bool ResetGateFile(const std::string& folder);

// A Perl string literal whose value is exactly the given bytes. Text of
// printable ASCII without a quote or backslash keeps the plain form 'text';
// anything else is written as a double-quoted string whose other bytes are
// \x{..} escapes, so no byte of a folder name (a quote, a "$", a line end)
// can end the literal, interpolate or split a typed debugger command.
std::string PerlStringLiteral(const std::string& bytes);

// The variables of a debugger started in slot k: PERLDB_OPTS with the slot's
// pager option, and PERL5DB when the debugger choice set it. They go into
// that child's environment alone, never into the program's own, so that no
// other run (a plain run of another window) finds them.
std::vector<Platform::EnvironmentChange> DebuggerVariables(int slot);

// The pager option of slot k for PERLDB_OPTS: the debugger appends the answer
// of every "|" command to the slot's pager file ScratchFolder + "Pag1" + k +
// ".txt" (append mode: perl5db keeps writing through stale offsets after a
// command, which corrupts a file it truncates). A path with a blank, quote
// or backslash is given as a quoted option value, which the option parser
// reads whole. Terminal ornaments are switched off so no escape sequence
// lands in the file, and perl's plain line reader is asked for, so that an
// installed readline library never takes the prompts out of the file.
std::string PagerOption(const std::string& scratchFolder, int slot);

// The eight typed lines (each ending in CR LF, all but the last after a
// backslash) that park the debugger of slot i in a loop on its gate byte,
// which it reads twenty times a second. The loop first writes the mark of
// the program's own commands (kOwnCommandMark), so that the pager pane
// shows nothing of it.
std::string WaitLoopText(const std::string& gateFolder, int slot);

// The typed command lines (each ending in CR LF) that set the breakpoints
// on the lines `set` of the copy and delete those on the lines `cleared`
// (1-based): Perl code of the debugger's own breakpoint calls, which says
// nothing (a line that takes no breakpoint is passed over, as the debugger
// passes over it when it runs) and writes the mark of the program's own
// commands first. Long lists take several lines, each short enough for the
// terminal's line.
std::string BreakpointCommand(const std::string& copyPath, const std::vector<int>& set,
                              const std::vector<int>& cleared);

// The answer of the user's last debugger command in the text of a pager
// file that the debugger appends to: every answer ends with the debugger's
// next prompt ("  DB<n> "), so the answer is what follows a prompt up to and
// with the next one; of these the last that does not hold kOwnCommandMark
// (mainbar/FileFollower.h), the mark the program's own commands write first,
// is taken. While a command still runs (no prompt after its output yet) it
// is what follows the last prompt, unless that holds the mark or nothing but
// the prompts of continued lines. Without any prompt the text is taken whole;
// the blank line the file is started with does not begin the first answer.
std::string PagerAnswer(const std::string& pagerText);

// The editor line (1-based) that a pager pane's text names as slot k's
// current position, 0 when none: the position line is the last line that
// carries a position "(PATH:LINE):" (the first line when none does); in it the
// digits right after "temp" + (k + 1) + ".cgi:" give the line when a
// character that is not a digit follows them. found is false when that line
// does not name the slot's copy (an empty pane, another file). named, when
// given, tells whether some line carries a position at all.
int DebuggerPosition(const std::string& paneText, int slot, bool& found, bool* named = nullptr);

class TMF_CodSlot;
// Unticks the window's input-line box; when it was ticked, the input line
// follows the new mode, as it does whenever the box changes its state.
void UntickInputLine(TMF_CodSlot* window);
// The rule for enabling the window's "Enter" button.
bool CanSendInputLine(TMF_CodSlot* window, int slot);
