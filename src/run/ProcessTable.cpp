// The process table, the slot files and the generated pieces of a start.
#include "run/ProcessTable.h"

#include "platform/vcl/Classes.h"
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
    // At the end, output that could not be written (a full disk) leaves its
    // reason in the slot's failure file; a handle the script closed itself
    // is not asked. The block is compiled in the debugger's own package, so
    // perl -d never stops in it: a step past the script's last statement
    // ends the program as it does on the script alone.
    const std::string end =
        "END { package DB; my $e = ''; for (*STDOUT, *STDERR) { $e ||= \"$!\" if defined fileno($_) && !close($_); } "
        "if ($e ne '' && open(my $f, '>', " +
        PerlSingleQuoted(WriteFailurePath(k)) + ")) { print $f $e; close $f; } } ";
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

void BuildTempCopy(TMF_Cod* W, const std::string& redirectLine, TStringList& lines) {
    lines.Clear();
    // perl reads the copy here: Linux line ends, so no line (nor a __DATA__
    // line) carries a CR.
    lines.SetLineBreak("\n");
    lines.Add(redirectLine + ScriptFolderOnInc(W->Slot));
    TMemoSource* source = W->MemoSource1;
    const int n = source->LineCount();
    for (int i = 1; i < n; ++i) lines.Add(source->Lines(i));
}

std::string InputFileArguments(TMF_Cod* W) {
    if (!W->ToolButton5->Down()) return std::string();
    TStringGrid* grid = W->StringGrid3;
    if (grid->RowCount() == 2 && grid->Cells(0, 1).empty()) return std::string();
    std::string args;
    for (int r = 1; r < grid->RowCount(); ++r)
        args += " " + CommandLineArgument(grid->Cells(2, r) + grid->Cells(1, r), true);
    return args;
}
