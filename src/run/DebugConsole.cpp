// The debug console bridge: the hidden console and its ten screen buffers,
// the typing of debugger commands as key events, the gate file that holds
// every debugger but the console's owner in a small Perl wait loop, and the
// two environment variables that choose the debugger and its pager file.
#include "run/DebugConsole.h"

#include <cstdio>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/System.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "run/RunSlots.h"

TDebugConsole DebugConsole;

std::string GateFilePath(const std::string& folder) { return folder + "/dbvostrane.dat"; }

bool ResetGateFile(const std::string& folder) {
    // In place: a debugger left parked by an earlier session that ended
    // without stopping it reads its byte from this very file, and is let go.
    return RewriteFileInPlace(GateFilePath(folder), std::string(kSlotCount, '1'));
}

std::string PerlStringLiteral(const std::string& bytes) {
    bool plain = true;
    for (unsigned char c : bytes)
        if (c < 0x20 || c > 0x7E || c == '\'' || c == '\\') plain = false;
    if (plain) return "'" + bytes + "'";
    std::string r = "\"";
    for (unsigned char c : bytes) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' ||
                          c == '.' || c == '_' || c == '-' || c == ' ' || c == ':' || c == '+' || c == ',';
        if (keep) {
            r += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x{%02x}", c);
            r += hex;
        }
    }
    return r + "\"";
}

std::string PagerOption(const std::string& scratchFolder, int slot) {
    const std::string path = scratchFolder + "Pag1" + IntToStr(slot) + ".txt";
    bool plain = true;
    for (unsigned char c : path)
        if (c <= 0x20 || c == '"' || c == '\'' || c == '\\') plain = false;
    // ReadLine=0: perl's plain line reader. An installed Term::ReadLine::Gnu
    // would write the prompts to the terminal itself, out of the pager file.
    if (plain) return "pager=>>" + path + " ornaments=0 ReadLine=0";
    std::string quoted;
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    // A quoted option must come first: an unquoted one before it upsets the parser.
    return "pager=\">>" + quoted + "\" ornaments=0 ReadLine=0";
}

namespace {

// Writes one character into byte `slot` of the gate file, which must exist
// already; false when it cannot be opened or written.
bool WriteGateByte(const std::string& gateFolder, int slot, char value) {
    // In place: the parked debuggers hold the file open and read their bytes.
    return WriteFileBytesAt(GateFilePath(gateFolder), static_cast<std::uint64_t>(slot), std::string_view(&value, 1));
}

}   // namespace

// ---- A. The console at start-up ----------------------------------------------------------

void CreateDebugConsole() {
    AllocConsole();
    char title[1025] = {};
    if (GetConsoleTitleA(title, 1024) == 0) {
        MainBar->ShowErrorBox(1004);
        return;
    }
    // The console has no window of its own here: there is none to find by a
    // unique title and hide, so no pause waits for one to appear.
    for (int k = 0; k < kSlotCount; ++k) {
        HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, &DebugConsole.ConsoleSecurity,
                                                  CONSOLE_TEXTMODE_BUFFER, nullptr);
        // Each buffer is a terminal of its own, which the system may refuse.
        // Without all ten there is no console: a slot without its buffer
        // would leave the active one to the slot before, and the commands
        // typed for its debugger would reach that slot's.
        if (buffer == INVALID_HANDLE_VALUE) {
            ReleaseDebugConsole();
            MainBar->ShowErrorBox(1004);
            return;
        }
        RunSlot(k).ConsoleScreenBuffer = buffer;
    }
    DebugConsole.ConsoleInput = GetStdHandle(STD_INPUT_HANDLE);
}

// ---- G. Release at exit --------------------------------------------------------------------

void ReleaseDebugConsole() {
    for (int k = 0; k < kSlotCount; ++k) {
        HANDLE& buffer = RunSlot(k).ConsoleScreenBuffer;
        if (buffer && buffer != INVALID_HANDLE_VALUE) CloseHandle(buffer);
        buffer = nullptr;
    }
    FreeConsole();
    // The input handle is not closed; without a console it takes nothing.
}

// ---- B.1 The debugger variables at start-up -------------------------------------------------

void SetStartupDebuggerVariables() {
    // "0" leaves the inherited variables alone; "2" asks perl for its own
    // debugger. "1" sets nothing here: a debugger started before the
    // Properties dialog is next accepted runs with the inherited PERL5DB.
    // (PERLDB_OPTS, which "2" empties, is set afresh at every debugger start.)
    DebugConsole.Perl5Db.reset();
    if (MainBar->DebuggerKind == "2") DebugConsole.Perl5Db = "BEGIN { require 'perl5db.pl' }";
}

std::vector<Platform::EnvironmentChange> DebuggerVariables(int slot) {
    std::vector<Platform::EnvironmentChange> variables{{"PERLDB_OPTS", PagerOption(ScratchFolder, slot)}};
    if (DebugConsole.Perl5Db) variables.push_back({"PERL5DB", *DebugConsole.Perl5Db});
    return variables;
}

// ---- B.2 The debugger choice after the Properties dialog ----------------------------------

void ApplyDebuggerChoice() {
    if (MainBar->DebuggerKind == "0") return;
    if (MainBar->DebuggerKind == "2") {
        DebugConsole.Perl5Db = "BEGIN { require 'perl5db.pl' }";
        return;
    }
    if (MainBar->DebuggerKind != "1") {
        MainBar->DebuggerKind = "0";
        return;
    }
    // "1": the debugger "perlDB.pl" beside the perl named in the dialog. This
    // debugger is made for another system; it works here only when its files
    // stand beside that perl, and the user is told when they do not.
    const std::string perl = MainBar->PerlForDebuggerChoice();
    const std::string folder = ExtractFileDir(perl);
    if (FileExists(perl) && FileExists(folder + "/PerlDB.pl"))
        DebugConsole.Perl5Db = "BEGIN { require " + PerlStringLiteral(folder + "/perlDB.pl") + " }";
    else DebugConsole.Perl5Db = "BEGIN { require 'perlDB.pl' }";
    if (!FileExists(folder + "/perlDB.pl")) {
        MessageDlg("The debugger \"ActiveState PD\" needs the file \"perlDB.pl\" beside " + perl +
                       ",\r\nbut it is not there. Debug... cannot start this debugger until the file is there\r\n"
                       "or another debugger is chosen in Properties.",
                   mtWarning, TMsgDlgButtons() << mbOK, 0);
    }
}

// ---- C. Typing -----------------------------------------------------------------------------

bool TypeIntoConsole(const std::string& text) {
    // The whole text at once: a terminal keeps what is typed until the
    // debugger reads its next line, so no character waits for the one
    // before it, and the window never waits for the typing.
    // One key event per character, all written in one call.
    std::vector<INPUT_RECORD> records(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        INPUT_RECORD& record = records[i];
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = true;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.uChar.AsciiChar = text[i];
    }
    DWORD written = 0;
    if (!records.empty())
        WriteConsoleInputA(DebugConsole.ConsoleInput, records.data(), static_cast<DWORD>(records.size()), &written);
    return true;
}

// ---- D. Holding one debugger ---------------------------------------------------------------

bool HoldDebugger(int slot) {
    // The byte is in the file once the write returns: the loop typed next
    // reads it when it first looks.
    return WriteGateByte(ScratchFolderNoBackslash, slot, '0');
}

namespace {

// Perl code that writes the mark of the program's own commands where the
// debugger writes its answers.
std::string WriteOwnMark() { return "print {$DB::OUT} " + PerlStringLiteral(kOwnCommandMark) + ";"; }

}   // namespace

std::string WaitLoopText(const std::string& gateFolder, int slot) {
    // The loop looks at its byte twenty times a second, so a debugger given
    // the console back answers the command typed for it at once.
    const std::string e = "\\\r\n";
    return "\\\r\n" + WriteOwnMark() + " open M_VOSTRANE_18, " + PerlStringLiteral(GateFilePath(gateFolder)) +
           " or die;" + e + "while (1) {" + e + "seek(M_VOSTRANE_18, " + IntToStr(slot) + ", 0);" + e +
           "read(M_VOSTRANE_18, $m_vostrane_buf, 1);" + e +
           "(unpack('A1', $m_vostrane_buf)) ? last : select(undef, undef, undef, 0.05);" + e + "}" + e +
           "close M_VOSTRANE_18;\r\n";
}

std::string BreakpointCommand(const std::string& copyPath, const std::vector<int>& set,
                              const std::vector<int>& cleared) {
    // "b FILE:LINE" says "Line N not breakable." of a comment line, and "B
    // LINE" takes no file: it needs the debugger turned to the copy first
    // ("f FILE"), which says "Already in FILE." or lists lines. The calls
    // behind the two commands say nothing and name the file.
    const std::string file = PerlStringLiteral(copyPath);
    auto list = [](const std::vector<int>& lines, size_t from, size_t to) {
        std::string r;
        for (size_t i = from; i < to; ++i) r += (i > from ? "," : "") + IntToStr(lines[i]);
        return r;
    };
    // At most this many lines in one command: the terminal takes a line of
    // at most 4095 characters.
    constexpr size_t kPerCommand = 300;
    std::string text;
    for (size_t c = 0, s = 0; c < cleared.size() || s < set.size();) {
        std::string line = WriteOwnMark() + " { local $SIG{__WARN__} = sub {};";
        size_t room = kPerCommand;
        if (c < cleared.size()) {
            const size_t to = std::min(cleared.size(), c + room);
            line += " local $DB::filename = " + file + "; local *DB::dbline = $main::{'_<' . " + file +
                    "}; eval { DB::delete_breakpoint($_) } for (" + list(cleared, c, to) + ");";
            room -= to - c;
            c = to;
        }
        if (s < set.size() && room > 0) {
            const size_t to = std::min(set.size(), s + room);
            line += " eval { DB::break_on_filename_line(" + file + ", $_) } for (" + list(set, s, to) + ");";
            s = to;
        }
        text += line + " }\r\n";
    }
    return text;
}

// ---- E. Parking ----------------------------------------------------------------------------

bool ParkDebuggers() {
    try {
        for (int i = 0; i < kSlotCount; ++i) {
            if (!RunSlot(i).ConsoleOwner) continue;
            // A debugger whose program has ended only waits for "q" and
            // reads its own terminal alone: it is not parked. (The loop
            // would run in the debugger's end, where perl's handles are
            // closed, and make perl warn.)
            if (DebuggedProgramEnded(i)) {
                RunSlot(i).ConsoleOwner = false;
                continue;
            }
            if (!HoldDebugger(i)) MainBar->ShowErrorBox(1292);
            SetConsoleActiveScreenBuffer(RunSlot(i).ConsoleScreenBuffer);
            TypeIntoConsole(WaitLoopText(ScratchFolderNoBackslash, i));
            RunSlot(i).ConsoleOwner = false;
        }
    } catch (const std::exception&) {
        MainBar->ShowErrorBox(1011);
        return false;
    }
    return true;
}

// ---- F. Giving the console to slot k -------------------------------------------------------

bool TakeConsole(int slot) {
    if (RunSlot(slot).ConsoleOwner) {
        for (int i = 0; i < kSlotCount; ++i) {
            if (i != slot && RunSlot(i).ConsoleOwner) {
                MainBar->ShowErrorBox(1011);
                return false;
            }
        }
        return true;
    }
    if (!ParkDebuggers()) return false;
    if (!WriteGateByte(ScratchFolderNoBackslash, slot, '1')) {
        MainBar->ShowErrorBox(1012);
        return false;
    }
    SetConsoleActiveScreenBuffer(RunSlot(slot).ConsoleScreenBuffer);
    // No wait for the parked loop to see its byte:
    // what is typed for the slot now stays in its terminal until the
    // debugger is back at its prompt and reads it.
    RunSlot(slot).ConsoleOwner = true;
    return true;
}
