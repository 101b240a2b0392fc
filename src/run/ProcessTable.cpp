// The process table, the slot files and the generated pieces of a start.
#include "run/ProcessTable.h"

#include <tuple>
#include <utility>

#include "platform/core/LargeMemory.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/win/StartGate.h"
#include "scriptwin/MF_Cod.h"
#include "scriptwin/ScriptSession.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"

std::array<TToolProcess, kProcessSlotCount - kSlotCount> ToolProcesses{};
SECURITY_ATTRIBUTES PipeSecurity{12, nullptr, true};
TToolLaunches ToolLaunches;

void ResetToolLaunches() { ToolLaunches = TToolLaunches{}; }

STARTUPINFOA& ChildStartupInfo(int entry) {
    if (entry < kSlotCount) return RunSlot(entry).StartupInfo;
    return ToolProcesses[static_cast<size_t>(entry - kSlotCount)].StartupInfo;
}

PROCESS_INFORMATION& ChildProcessInfo(int entry) {
    if (entry < kSlotCount) return RunSlot(entry).ProcessInfo;
    return ToolProcesses[static_cast<size_t>(entry - kSlotCount)].ProcessInfo;
}

DWORD ProcessExitCode(int entry) {
    DWORD code = 0;
    if (entry < 0 || entry >= kProcessSlotCount) return code;
    HANDLE process = ChildProcessInfo(entry).hProcess;
    if (process && !GetExitCodeProcess(process, &code)) code = 0;
    return code;
}

std::string TempCopyPath(int k) { return ScratchFolder + "temp" + IntToStr(k + 1) + ".cgi"; }
std::string OutputFileName(int k) { return "Out1" + IntToStr(k) + ".txt"; }
std::string OutputFilePath(int k) { return ScratchFolder + OutputFileName(k); }
std::string ErrorFilePath(int k) { return ScratchFolder + "Err1" + IntToStr(k) + ".txt"; }
std::string PagerFilePath(int k) { return ScratchFolder + "Pag1" + IntToStr(k) + ".txt"; }
std::string OutputPagePath(int k) { return ScratchFolder + "Out1" + IntToStr(k) + ".htm"; }
std::string WriteFailurePath(int k) { return ScratchFolder + "Fail1" + IntToStr(k) + ".txt"; }

std::string PerlSingleQuoted(const std::string& text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') r += '\\';
        r += c;
    }
    return r + "'";
}

std::string RedirectLine(int k, bool forDebugger) {
    // The mode '>' stands inside the literal before an absolute path, so the
    // path can never be read as another mode, a pipe or a duplicated handle.
    const std::string err = PerlSingleQuoted(">" + ErrorFilePath(k));
    const std::string out = PerlSingleQuoted(">" + OutputFilePath(k));
    // At the end, output that could not be written (a full disk) leaves a
    // mark in the slot's failure file. The handles stay open: what the
    // script prints while perl shuts down (a global object's DESTROY, the
    // "(in cleanup)" warnings) still reaches its file. So each handle is
    // flushed and asked for its error flag, which every failed write since
    // its opening leaves set; a handle the script closed itself is not
    // asked. The block runs after every END block of the script and its
    // modules (it is compiled first). It is compiled in the debugger's own
    // package, so perl -d never stops in it: a step past the script's last
    // statement ends the program as it does on the script alone.
    const std::string end =
        "END { package DB; local ($@, $!); my $e = 0; if (eval { require IO::Handle; 1 }) { "
        "for my $h (*STDOUT, *STDERR) { next unless defined fileno($h); "
        "$e = 1 if !defined(IO::Handle::flush($h)) || IO::Handle::error($h); } } "
        "if ($e && open(my $f, '>', " +
        PerlSingleQuoted(WriteFailurePath(k)) + ")) { close $f; } } ";
    if (forDebugger)
        return "BEGIN { open(STDERR, " + err + "); open(STDOUT, " + out + "); select(STDOUT); $| = 1;  } " + end;
    return "BEGIN { open(STDERR, " + err + ");  open(STDOUT, " + out + "); select(STDOUT); $| = 1; } " + end;
}

std::string CommandLineArgument(const std::string& arg, bool always) {
    const bool needs = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
    if (!needs && !always) return arg;
    // Backslashes are literal except before a quotation mark: double those,
    // and those before the closing mark, and escape every mark.
    std::string r = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            r.append(slashes * 2 + 1, '\\');
        } else {
            r.append(slashes, '\\');
        }
        slashes = 0;
        r += c;
    }
    r.append(slashes * 2, '\\');
    return r + "\"";
}

std::string ScriptFolderOnInc(int k) {
    if (k < 0 || k >= kSlotCount || !MainBar) return std::string();
    const int position = ScriptSlots[k].WindowListPosition;
    if (position < 1 || position > kSlotCount) return std::string();
    const std::string path = ScriptSession.RunList[static_cast<size_t>(position - 1)].Path;
    if (path.empty() || path[0] != '/' || !FileExists(path)) return std::string();
    const std::string folder = ExtractFileDir(path);
    // A line break inside the literal would move every later line of the copy.
    if (folder.find_first_of("\r\n") != std::string::npos) return std::string();
    return "BEGIN { push(@INC, " + PerlSingleQuoted(folder) + "); } ";
}

bool PerlReadsSwitchesFrom(std::string_view firstLine) {
    return firstLine.substr(0, 2) == "#!" && firstLine.find("perl") != std::string_view::npos;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The first word of the text and what follows it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
    text = Trimmed(text);
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return {text.substr(0, end), text.substr(end)};
}

}   // namespace

std::string HashBangSwitches(std::string_view firstLine) {
    if (!PerlReadsSwitchesFrom(firstLine)) return std::string();
    auto [interpreter, rest] = FirstWord(firstLine.substr(2));
    while (interpreter.find("perl") == std::string_view::npos && !rest.empty())
        std::tie(interpreter, rest) = FirstWord(rest);
    rest = Trimmed(rest);
    if (rest.empty() || rest.front() != '-') return std::string();
    return std::string(rest);
}

std::string HashBangArgument(TMF_Cod* W) {
    TMemoSource* source = W->MemoSource1;
    if (source->LineCount() == 0) return std::string();
    const std::string switches = HashBangSwitches(source->Lines(0));
    return switches.empty() ? std::string() : CommandLineArgument(switches) + " ";
}

std::string TempCopyText(const std::string& head, std::string_view scriptText) {
    // perl reads the copy: Linux line ends, so no line (nor a __DATA__ line)
    // carries a CR.
    std::string lf;
    if (scriptText.find('\r') != std::string_view::npos) {
        lf.reserve(scriptText.size());
        for (size_t i = 0; i < scriptText.size(); ++i) {
            if (scriptText[i] != '\r') lf += scriptText[i];
            else if (i + 1 >= scriptText.size() || scriptText[i + 1] != '\n') lf += '\n';
        }
        scriptText = lf;
    }
    const size_t end = scriptText.find('\n');
    const std::string_view first = scriptText.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : scriptText.substr(end + 1);
    std::string copy;
    Platform::ReserveLarge(copy, head.size() + scriptText.size() + 32);
    if (PerlReadsSwitchesFrom(first)) {
        copy.append(first);
        copy += '\n';
        copy += head;
        copy += "\n#line 2\n";
        copy.append(rest);
    } else if (first.substr(0, 2) == "#!") {
        // The "#!" line of another program is a comment to perl, but perl
        // would hand the script to that program when the line stood first
        // (or numbered 1): it is left out.
        copy += head;
        copy += "\n#line 2\n";
        copy.append(rest);
    } else {
        copy += head;
        copy += "\n#line 1\n";
        copy.append(scriptText);
    }
    // The engine keeps a final line end of the text; a last line without one
    // gets it.
    if (copy.back() != '\n') copy += '\n';
    return copy;
}

std::shared_future<std::string> WriteTempCopy(int k, TMF_Cod* W, const std::string& redirectLine) {
    if (HANDLE old = TakeTempCopyGate(k)) CloseHandle(old);
    // The text as it stands now, copied on a thread of its own (whatever the
    // script's size, the window goes on), and the copy made from it on the
    // writer thread in the script's own encoding (the bytes its file holds;
    // UTF-8, UTF-16 and UTF-32 with their byte order mark first, before the
    // lines put in front of the script, as perl reads the file). A text kept as its bytes is copied as those bytes.
    TMemoSource* source = W->MemoSource1;
    const TTextEncoding encoding = source->Encoding();
    const std::string head = redirectLine + ScriptFolderOnInc(W->Slot);
    std::shared_future<std::string> raw = source->RawTextBehind();
    std::function<std::string()> make;
    if (encoding == teBytes) {
        make = [head, text = source->EncodedTextBehind()] { return TempCopyText(head, text.get()); };
    } else if (TextEncoding::HasMark(encoding)) {
        make = [head, encoding, raw] {
            std::string copy;
            TextEncoding::Encode(TempCopyText(head, raw.get()), encoding, copy, nullptr, true);
            return copy;
        };
    } else {
        make = [head, encoding, raw] {
            if (encoding == teUtf8) return TempCopyText(head, raw.get());
            std::string bytes;
            TextEncoding::Encode(raw.get(), encoding, bytes, nullptr, true);
            return TempCopyText(head, bytes);
        };
    }
    // A failure is the application's to show, as an error of the command.
    RunSlot(k).CopyGate = Platform::WriteFileBehind(
        TempCopyPath(k), make, [](const std::string& reason) { Application->ShowException(Exception(reason)); });
    return raw;
}

HANDLE TakeTempCopyGate(int k) { return std::exchange(RunSlot(k).CopyGate, nullptr); }

std::string InputFileArguments(TMF_Cod* W) {
    if (!W->ToolButton5->Down()) return std::string();
    TStringGrid* grid = W->StringGrid3;
    if (grid->RowCount() == 2 && grid->Cells(0, 1).empty()) return std::string();
    std::string args;
    for (int r = 1; r < grid->RowCount(); ++r)
        args += " " + CommandLineArgument(grid->Cells(2, r) + grid->Cells(1, r), true);
    return args;
}
