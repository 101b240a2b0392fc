// The database tools: the private server's commands and first start, Start
// and Stop in the process table's entries psMySqlStart and psMySqlStop, the
// "MySQL Properties" dialog and the two sample scripts.
#include "edit/DatabaseTools.h"

#include "edit/ToolParts.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "edit/Commands.h"
#include "mainbar/SettingsStore.h"

// ============================================================================
// The private server
// ============================================================================

std::string PrivateMySqlFolder() { return GetWindowsDirectoryA() + "/mysql"; }
std::string PrivateMySqlDataFolder() { return PrivateMySqlFolder() + "/data"; }
std::string PrivateMySqlSocket() { return PrivateMySqlFolder() + "/mysqld.sock"; }

namespace {
std::string DataFolderArgument() { return CommandLineArgument("--datadir=" + PrivateMySqlDataFolder()); }
std::string SocketArgument() { return CommandLineArgument("--socket=" + PrivateMySqlSocket()); }
// The server's temporary tables go to a folder of its own: in the shared /tmp
// another server starting at the same moment removes them as its own
// leftovers, and a first start fails.
std::string PrivateMySqlTempFolder() { return PrivateMySqlFolder() + "/tmp"; }
std::string TempFolderArgument() { return CommandLineArgument("--tmpdir=" + PrivateMySqlTempFolder()); }
}   // namespace

std::string DefaultMySqlStartCommand() {
    const std::string f = PrivateMySqlFolder();
    return "/usr/sbin/mariadbd --no-defaults " + DataFolderArgument() + " " + SocketArgument() + " " +
           TempFolderArgument() + " --skip-networking " + CommandLineArgument("--pid-file=" + PrivateMySqlPidFile()) +
           " " + CommandLineArgument("--log-error=" + PrivateMySqlErrorLog()) +
           (RunningAsSuperUser() ? " --user=root" : "");
}

std::string DefaultMySqlStopCommand() {
    // The account is named: the client would otherwise guess it from the
    // login, which may differ from the user the program runs as.
    return "/usr/bin/mariadb-admin --no-defaults " + SocketArgument() + " " +
           CommandLineArgument("--user=" + GetUserNameA()) + " shutdown";
}

std::string PrivateMySqlPidFile() { return PrivateMySqlFolder() + "/mysqld.pid"; }
std::string PrivateMySqlErrorLog() { return PrivateMySqlFolder() + "/mysqld.err"; }

namespace {

// ---- the private server's start, watched from the event loop ----
// The first start sets up the data folder (a second or more) in the server's
// own entry; the click that began it has returned long before it ends, and
// the server is started when it has ended well. Exit and Stop cancel it.
bool g_settingUp = false;
// A server of the private data folder that an earlier session left running
// and this session uses as its own; 0 when none.
unsigned long g_adoptedServer = 0;
// The size of the server's error log when the server was started: what
// follows is this start's.
std::uintmax_t g_logStart = 0;

bool IsPrivateStart(const std::string& command) { return command.find(DataFolderArgument()) != std::string::npos; }
bool IsPrivateStop(const std::string& command) { return command.find(SocketArgument()) != std::string::npos; }

// Whether the process with this id is a server of the private data folder.
bool IsPrivateServer(unsigned long pid) {
    if (pid == 0) return false;
    const std::string data = "--datadir=" + PrivateMySqlDataFolder();
    for (const std::string& a : Platform::ProcessArguments(pid))
        if (a == data) return true;
    return false;
}

bool OwnServerRuns() { return ToolLaunches.MySqlStarted && ProcessExitCode(psMySqlStart) == STILL_ACTIVE; }

bool AdoptedServerRuns() {
    if (g_adoptedServer && !IsPrivateServer(g_adoptedServer)) g_adoptedServer = 0;
    return g_adoptedServer != 0;
}

// A server of the private data folder that runs outside this session: its
// pid file names a live process started with that folder. 0 when none.
unsigned long LeftOverServer() {
    std::string text;
    try {
        text = LoadFileBytes(PrivateMySqlPidFile(), 4096);
    } catch (const std::exception&) {
        return 0;   // no pid file (no server), or one that cannot be read
    }
    // The process id, after blanks.
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    unsigned long pid = 0;
    if (std::from_chars(text.data() + at, text.data() + text.size(), pid).ec != std::errc() || pid == 0) return 0;
    if (OwnServerRuns() && ChildProcessInfo(psMySqlStart).dwProcessId == pid) return 0;
    return IsPrivateServer(pid) ? pid : 0;
}

std::string FreshDataFolder() { return PrivateMySqlFolder() + "/data.new"; }
std::string SetUpLog() { return PrivateMySqlFolder() + "/setup.log"; }

// Whether a shell script takes the path as one word: no blank, quote, "$",
// backslash or other sign a shell reads.
bool PlainPath(const std::string& path) {
    for (const unsigned char c : path)
        if (!std::isalnum(c) && std::string("/._+,:@%=-").find(static_cast<char>(c)) == std::string::npos) return false;
    return !path.empty();
}

// The private folder as the set-up tool is given it. The tool is a shell
// script that splits a path holding blanks, quotes or "$": such a folder is
// reached through a link in the runtime folder, whose path holds none.
std::string SetUpFolder() {
    const std::string folder = PrivateMySqlFolder();
    if (PlainPath(folder)) return folder;
    const std::string link = RuntimeDirectory() + "/vostrane-mysql";
    if (PlainPath(link) && Platform::PlaceLink(link, folder)) return link;
    return folder;
}

// The first lines of what the set-up tool wrote (where it says why it
// failed), at most eight that are not empty.
std::string SetUpReason() {
    std::string text;
    try {
        text = LoadFileBytes(SetUpLog(), 1 << 20);
    } catch (const std::exception&) {
        return std::string();
    }
    std::string r;
    int lines = 0;
    for (size_t from = 0; from < text.size() && lines < 8;) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(from, end - from));
        from = end + 1;
        if (line.empty()) continue;
        r += (r.empty() ? "" : "\r\n") + line;
        ++lines;
    }
    return r;
}

// Ends a first start's set-up at once and forgets its entry; the half-made
// folder goes once nothing of the set-up is left to write into it. Its
// keeper ends the set-up's processes at once and says so when they are
// gone, within moments; the limit is only for a keeper that cannot be
// heard, long enough that a busy machine's slowness does not pass for that
// (a folder removed while the set-up still writes would be left half-made;
// a later start would remove it all the same).
void CancelSetUp() {
    if (!g_settingUp) return;
    g_settingUp = false;
    PROCESS_INFORMATION& info = ChildProcessInfo(psMySqlStart);
    if (info.hProcess) {
        TerminateProcess(info.hProcess, 1);
        Platform::WaitForRunEnd(info.hProcess, 30000);
        CloseHandle(info.hProcess);
    }
    if (info.hThread) CloseHandle(info.hThread);
    info = PROCESS_INFORMATION{};
    RemoveTree(FreshDataFolder());
}

// The [ERROR] lines the server wrote since it was started (its last lines
// when there are none), at most ten.
std::string ServerLogReason() {
    std::string text;
    try {
        const TFileReader log(PrivateMySqlErrorLog());
        const std::uint64_t size = log.Size();
        if (size > g_logStart) {
            text.resize(static_cast<size_t>(size - g_logStart));
            text.resize(static_cast<size_t>(log.ReadAt(g_logStart, text.size(), text.data())));
        }
    } catch (const std::exception&) {
        return std::string();   // no log to read: the exit code alone is shown
    }
    std::vector<std::string> all, errors;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        all.push_back(line);
        if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
    }
    const std::vector<std::string>& chosen = errors.empty() ? all : errors;
    std::string r;
    const size_t from = chosen.size() > 10 ? chosen.size() - 10 : 0;
    for (size_t i = from; i < chosen.size(); ++i) r += (r.empty() ? "" : "\r\n") + chosen[i];
    return r;
}

// The private server ended by itself with a failure (it could not start:
// its socket in use, its folder not writable ...): the user reads why, once
// the watch's call has returned (no box runs inside it).
void ReportServerEnd() {
    const DWORD code = ProcessExitCode(psMySqlStart);
    if (code == 0 || code == STILL_ACTIVE || !Application) return;
    const std::string reason = ServerLogReason();
    const std::string text = "The MySQL server stopped (exit code " + IntToStr(code) + ")." +
                             (reason.empty() ? std::string() : "\r\n\r\n" + reason);
    Application->QueueCall([text] { MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0); });
}

// Starts the server by the start command in entry psMySqlStart; false when
// it could not be started (the caller shows error 1298).
bool LaunchServer(TMainBar* bar) {
    const long long size = FileSizeOf(PrivateMySqlErrorLog());
    g_logStart = size < 0 ? 0 : static_cast<std::uintmax_t>(size);
    if (!StartHiddenProcess(psMySqlStart, nullptr, bar->MySqlStartCommand, nullptr)) return false;
    ToolLaunches.MySqlStarted = true;
    // Scripts run from here reach the private server through its socket
    // (the client library's default when a script names "localhost").
    if (bar->MySqlStartCommand.find(SocketArgument()) != std::string::npos)
        SetEnvironmentVariableA("MYSQL_UNIX_PORT", PrivateMySqlSocket());
    if (IsPrivateStart(bar->MySqlStartCommand))
        Platform::WatchProcessEnd(ChildProcessInfo(psMySqlStart).hProcess, [] { ReportServerEnd(); });
    return true;
}

// The set-up has ended: its folder takes the data folder's place when whole,
// and the server starts. It runs from the watch of the set-up's end: a
// failure is shown after it has returned.
void FinishSetUp(TMainBar* bar) {
    if (!g_settingUp) return;   // cancelled meanwhile
    g_settingUp = false;
    const DWORD code = ProcessExitCode(psMySqlStart);
    const std::string data = PrivateMySqlDataFolder(), fresh = FreshDataFolder();
    bool placed = code == 0 && DirectoryExists(fresh + "/mysql");
    // A data folder without the server's own tables is set aside, never deleted.
    if (placed && DirectoryExists(data)) {
        std::string aside;
        int n = 0;
        do aside = data + ".old" + IntToStr(++n);
        while (DirectoryExists(aside) || FileExists(aside));
        placed = RenameFile(data, aside);
    }
    if (placed) placed = RenameFile(fresh, data);
    if (!placed) {
        RemoveTree(fresh);
        if (code != 0 && Application) {
            // What the tool said, once the watch's call has returned.
            const std::string reason = SetUpReason();
            const std::string text = "The MySQL server's data folder could not be set up (exit code " + IntToStr(code) +
                                     ")." + (reason.empty() ? std::string() : "\r\n\r\n" + reason);
            Application->QueueCall([text] { MessageDlg(text, mtError, TMsgDlgButtons() << mbYes, 0); });
        } else {
            bar->ShowErrorBoxLater(1298);
        }
        return;
    }
    if (!LaunchServer(bar)) bar->ShowErrorBoxLater(1298);
}

// The first start of the private server: its data folder is made beside the
// data folder and takes its place only when whole, so a set-up cut short
// leaves nothing that a later start would take for a ready folder. The OS
// user's own account gets in through the socket; no password is ever made.
bool BeginSetUp(TMainBar* bar) {
    const std::string fresh = FreshDataFolder();
    RemoveTree(fresh);   // what an earlier cut-short start left
    const std::string folder = SetUpFolder();
    const std::string init =
        "/usr/bin/mariadb-install-db --no-defaults " + CommandLineArgument("--datadir=" + folder + "/data.new") + " " +
        CommandLineArgument("--tmpdir=" + folder + "/tmp") + " --auth-root-authentication-method=socket " +
        CommandLineArgument("--auth-root-socket-user=" + GetUserNameA()) + (RunningAsSuperUser() ? " --user=root" : "");
    // What the tool says goes into a file of the private folder, read when it fails.
    HANDLE output = Platform::CreateOutputFile(SetUpLog());
    // The set-up runs in the server's own entry, which the server then reuses.
    const bool started = StartHiddenProcess(psMySqlStart, nullptr, init, nullptr, output);
    if (output) CloseHandle(output);
    if (!started) return false;
    g_settingUp = true;
    Platform::WatchProcessEnd(ChildProcessInfo(psMySqlStart).hProcess, [bar] { FinishSetUp(bar); });
    return true;
}

// Waits until the server has ended or the limit (in milliseconds) has
// passed: its run's end, as its keeper tells it, for the server started
// here; the end of the process itself for one an earlier session left
// (real time: the program is closing; its windows go on answering
// meanwhile, the user's input waits). Whether it has ended.
bool WaitForServerEnd(unsigned long pid, HANDLE process, unsigned limit) {
    return process ? Platform::WaitForRunEnd(process, limit) : Platform::WaitForProcessIdEnd(pid, limit);
}

// After the stop command at exit: a server that the command could not reach
// (still starting, or refusing the account) is asked to shut down as at a
// system shutdown, and ended when it does not. Each wait ends as soon as
// what it waits for has happened.
void MakeServerEnd(unsigned long pid, HANDLE process) {
    const HANDLE stop = ToolLaunches.MySqlStopLaunched ? ChildProcessInfo(psMySqlStop).hProcess : nullptr;
    if (stop) Platform::WaitForRunEnd(stop, 30000);
    if (WaitForServerEnd(pid, process, 5000)) return;
    // An earlier session's server is asked only while its id is still the server's.
    if (!process && !IsPrivateServer(pid)) return;
    Platform::AskProcessToEnd(pid);
    if (WaitForServerEnd(pid, process, 30000)) return;
    if (process) TerminateProcess(process, 1);
}

}   // namespace

// ============================================================================
// Commands
// ============================================================================

void StartMySqlServer() {
    const bool privateServer = IsPrivateStart(MainBar->MySqlStartCommand);
    if ((ToolLaunches.MySqlStarted || g_settingUp) && ProcessExitCode(psMySqlStart) == STILL_ACTIVE) {
        MessageDlg("Process is active.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (privateServer) {
        if (AdoptedServerRuns()) {
            MessageDlg("Process is active.", mtError, TMsgDlgButtons() << mbYes, 0);
            return;
        }
        // A server an earlier session left running serves this one, and is
        // stopped by Stop and at exit as a server started here is.
        if (const unsigned long pid = LeftOverServer()) {
            g_adoptedServer = pid;
            SetEnvironmentVariableA("MYSQL_UNIX_PORT", PrivateMySqlSocket());
            MessageDlg("A MySQL server left running by an earlier session was found (process " + IntToStr(pid) +
                           ").\r\nIt is used as it is, and stopped at exit.",
                       mtInformation, TMsgDlgButtons() << mbYes, 0);
            return;
        }
        if (!CreatePrivateDirectory(PrivateMySqlFolder()) || !CreatePrivateDirectory(PrivateMySqlTempFolder())) {
            MainBar->ShowErrorBox(1298);
            return;
        }
        if (!DirectoryExists(PrivateMySqlDataFolder() + "/mysql")) {
            if (!BeginSetUp(MainBar)) MainBar->ShowErrorBox(1298);
            return;
        }
    }
    if (!LaunchServer(MainBar)) MainBar->ShowErrorBox(1298);
}

void StopMySqlServer() {
    if (IsPrivateStop(MainBar->MySqlStopCommand)) {
        // A first start still setting up is cancelled: no server comes.
        if (g_settingUp) {
            CancelSetUp();
            return;
        }
        if (!OwnServerRuns() && !AdoptedServerRuns() && !LeftOverServer()) {
            MessageDlg("No MySQL server is running.", mtInformation, TMsgDlgButtons() << mbYes, 0);
            return;
        }
    }
    if (!StartHiddenProcess(psMySqlStop, nullptr, MainBar->MySqlStopCommand, nullptr)) {
        MainBar->ShowErrorBox(1299);
        return;
    }
    ToolLaunches.MySqlStopLaunched = true;
}

void EndMySqlServerAtExit() {
    // No fixed pause after the stop command: MakeServerEnd waits for the
    // command and then for the server itself, each with a limit.
    if (g_settingUp) {
        CancelSetUp();
        return;
    }
    if (OwnServerRuns()) {
        if (MainBar->StopMySQLServer1->Enabled()) StopMySqlServer();
        const PROCESS_INFORMATION& info = ChildProcessInfo(psMySqlStart);
        MakeServerEnd(info.dwProcessId, info.hProcess);
    }
    if (AdoptedServerRuns()) {
        if (MainBar->StopMySQLServer1->Enabled()) StopMySqlServer();
        const unsigned long pid = g_adoptedServer;
        MakeServerEnd(pid, nullptr);
    }
}

void EditMySqlProperties() {
    auto* dialog = new TMF_MySQLPr(MainBar);
    dialog->Edit1->SetText(MainBar->MySqlStartCommand);
    dialog->Edit2->SetText(MainBar->MySqlStopCommand);
    dialog->EnableOk();
    if (dialog->ShowModal() != mrOk) return;
    MainBar->MySqlStartCommand = dialog->Edit1->Text();
    MainBar->MySqlStopCommand = dialog->Edit2->Text();
    try {
        TSettingsStore store;
        if (store.OpenKey("\\Database")) {
            store.Write("Start", MainBar->MySqlStartCommand);
            store.Write("Stop", MainBar->MySqlStopCommand);
            store.CloseKey();
        }
    } catch (const std::exception&) {
        // The commands take effect all the same; nothing is shown.
    }
}

void NewMySqlScript() {
    ++ToolState.MySqlScriptCounter;
    NewScriptWindow("MySQL Script" + IntToStr(ToolState.MySqlScriptCounter), MySqlSampleText());
}

void NewMsAccessScript() {
    auto* dialog = new TMF_ODBCOpt(MainBar);
    if (dialog->ShowModal() != mrOk) return;
    const std::string file = dialog->DCFileNameEdit1->Text();
    const std::string password = dialog->Edit1->Text();
    std::string folder, base;
    if (FileExists(file)) {
        folder = ExtractFileDir(file);
        base = ExtractFileName(file);
    } else {
        MessageDlg("Cannot open file\r\n" + file, mtError, TMsgDlgButtons() << mbYes, 0);
    }
    ++ToolState.MsAccessScriptCounter;
    if (!NewScriptWindow("MS Access Script" + IntToStr(ToolState.MsAccessScriptCounter),
                         MsAccessSampleText(folder, base)))
        return;
    // The sample's runs find the password in their environment; it is never
    // written into the script, nor given to any other window's runs.
    if (!password.empty()) ScriptWindow(CurrentSlot())->OwnEnvironment.emplace_back(kAccessPasswordVariable, password);
}

// ============================================================================
// Dialogs
// ============================================================================

TMF_MySQLPr::TMF_MySQLPr(TComponent* owner) : TForm(owner) {
    SetName("MF_MySQLPr");
    SetCaption("MySQL Properties");
    PlaceDialog(this, 322, 181);
    GroupBox1 = CreateControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 306, 136);
    Label1 = CreateControl<TLabel>(this, GroupBox1, "Label1", 10, 18, 286, 16);
    Label1->SetCaption("Command to Start the MySQL daemon server");
    Edit1 = CreateControl<TEdit>(this, GroupBox1, "Edit1", 10, 36, 286, 24);
    Label2 = CreateControl<TLabel>(this, GroupBox1, "Label2", 10, 72, 286, 16);
    Label2->SetCaption("Command to Stop the MySQL daemon server");
    Edit2 = CreateControl<TEdit>(this, GroupBox1, "Edit2", 10, 90, 286, 24);
    AddOkCancelButtons(this, Button1, Button2, 148, 322);
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TMF_MySQLPr::EnableOk() { Button1->SetEnabled(!Trim(Edit1->Text()).empty() && !Trim(Edit2->Text()).empty()); }
void TMF_MySQLPr::Edit1Change(TObject*) { EnableOk(); }
void TMF_MySQLPr::Edit2Change(TObject*) { EnableOk(); }
void TMF_MySQLPr::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

TMF_ODBCOpt::TMF_ODBCOpt(TComponent* owner) : TForm(owner) {
    SetName("MF_ODBCOpt");
    SetCaption("ODBC MS Access");
    PlaceDialog(this, 313, 136);
    GroupBox1 = CreateControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 297, 92);
    Label1 = CreateControl<TLabel>(this, GroupBox1, "Label1", 10, 18, 80, 16);
    Label1->SetCaption("File name:");
    DCFileNameEdit1 = CreateControl<TDCFileNameEdit>(this, GroupBox1, "DCFileNameEdit1", 90, 14, 196, 24);
    DCFileNameEdit1->SetFilter("Microsoft Access Files (*.mdb)|*.MDB");
    Label2 = CreateControl<TLabel>(this, GroupBox1, "Label2", 10, 54, 80, 16);
    Label2->SetCaption("Password:");
    Edit1 = CreateControl<TEdit>(this, GroupBox1, "Edit1", 90, 50, 196, 24);
    Edit1->SetPasswordMode(true);
    AddOkCancelButtons(this, Button1, Button2, 104, 313);
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TMF_ODBCOpt::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// ============================================================================
// Sample scripts
// ============================================================================

const char* const kAccessPasswordVariable = "ODBC_PASSWORD";

namespace {
std::string JoinLines(std::initializer_list<std::string> lines) {
    std::string r;
    for (const std::string& l : lines) r += l + "\r\n";
    return r;
}
}   // namespace

std::string MySqlSampleText() {
    return JoinLines({
        R"~(#!/usr/bin/perl)~",
        "",
        R"~(# After installing MySQL under Windows from https://dev.mysql.com/downloads/,)~",
        R"~(# install DBI and DBD::MySQL Perl modules.)~",
        R"~(#)~",
        R"~(# C:\Perl\bin\ppm.bat (Online))~",
        R"~(# ppm> install DBI)~",
        R"~(# ppm> install DBD-Mysql)~",
        R"~(# ppm> exit)~",
        "",
        R"~(# The simple example prints data from the temporary table)~",
        "",
        R"~(use DBI;)~",
        "",
        R"~($dbdriver  = "mysql";)~",
        R"~($hostname  = "localhost";)~",
        R"~($port      = "3306";)~",
        R"~($username  = "";)~",
        R"~($password  = "";)~",
        R"~($basename  = "test";)~",
        R"~($tablename = "testvostrane";)~",
        "",
        "",
        R"~(print "Content-type: text/html\n\n";)~",
        R"~(print "<html>\n<head>\n<title>Test Perl and MySQL</title>\n</head>\n<body>\n\n";)~",
        R"~(print "<h2>Test MySQL:</h2>\n";)~",
        "",
        "",
        R"~($dbh = DBI->connect("dbi:$dbdriver:$basename:$hostname:$port",)~",
        R"~(                     $username, $password) || die print "Can't connect";)~",
        "",
        "",
        R"~($sqlstatement = "CREATE TABLE $tablename (textfield TEXT NULL)";)~",
        R"~($sth = $dbh->prepare($sqlstatement);)~",
        R"~($sth->execute || die "Can't prepare statement: $DBI::errstr";)~",
        "",
        "",
        R"~(for ($counter = 1; $counter < 11; $counter++) {)~",
        R"~(   $sqlstatement = "INSERT INTO $tablename VALUES ('Line Number $counter')";)~",
        R"~(   $sth = $dbh->prepare($sqlstatement);)~",
        R"~(   $sth->execute || die "Can't prepare statement: $DBI::errstr";)~",
        R"~(   };)~",
        "",
        "",
        R"~($sqlstatement = "SELECT * FROM $tablename";)~",
        R"~($sth = $dbh->prepare($sqlstatement);)~",
        R"~($sth->execute || die "Can't prepare statement: $DBI::errstr";)~",
        "",
        R"~(print "<table cellpadding=3 cellspacing=1>\n<tr valign=top bgcolor=#9c9c63><td><b><font color=#ffffff>Table $tablename:</font></b>&nbsp;&nbsp;&nbsp;</td></tr>";)~",
        R"~(while (@row=$sth->fetchrow_array) { print "<tr valign=top bgcolor=#f5f5ed><td>@row</td></tr>\n"; })~",
        R"~(print "</table></body></html>";)~",
        "",
        "",
        R"~($sqlstatement = "DROP TABLE $tablename";)~",
        R"~($sth = $dbh->prepare($sqlstatement);)~",
        R"~($sth->execute || die "Can't prepare statement: $DBI::errstr";)~",
        "",
        R"~($dbh->disconnect;)~",
    });
}

std::string MsAccessSampleText(const std::string& folder, const std::string& baseName) {
    return JoinLines({
        R"~(#!/usr/bin/perl)~",
        "",
        R"~(# The simple example prints data from the table No. $DBTable)~",
        R"~(# See also Perl + MS Access (Help|Help Topics|Other information))~",
        "",
        R"~(use Win32::ODBC;)~",
        "",
        R"~($DriverType = "Microsoft Access Driver (*.mdb)";)~",
        R"~($DSN = "MS Access Database TMP";)~",
        "$Dir = " + PerlSingleQuoted(folder) + ";",
        "$DBase = " + PerlSingleQuoted(baseName) + ";",
        R"~($uid = "";)~",
        std::string("$password = $ENV{'") + kAccessPasswordVariable + "'};",
        R"~($DBTable = 0;)~",
        "",
        R"~(# Configures temporary DSN)~",
        R"~(Win32::ODBC::ConfigDSN(ODBC_ADD_DSN, $DriverType,)~",
        R"~(                       ("DSN=$DSN",)~",
        R"~(                        "Description=Win32 ODBC Test DSN for Perl",)~",
        R"~(                        "DBQ=$Dir\\$DBase",)~",
        R"~(                        "DEFAULTDIR=$Dir",)~",
        R"~(                        "UID=$uid", "PWD=$password")) or)~",
        R"~(                             die "ConfigDSN(): Could not add temporary DSN".Win32::ODBC::Error();)~",
        "",
        R"~($db = new Win32::ODBC($DSN) or die "Connect to database failed.\nError: ".Win32::ODBC::Error()."\n";)~",
        "",
        R"~(# Prints data from the table No. $DBTable)~",
        R"~(&PrintDatabase($db);)~",
        "",
        R"~(# Remove temporary DSN)~",
        R"~(Win32::ODBC::ConfigDSN(ODBC_REMOVE_DSN, $DriverType, "DSN=$DSN") or)~",
        R"~(die "ConfigDSN(): Could not remove temporary DSN because ".Win32::ODBC::Error();)~",
        "",
        R"~(sub PrintDatabase {)~",
        R"~(my $db = shift(@_);)~",
        R"~(my @table = $db->TableList;)~",
        R"~(my @column;)~",
        R"~(my $column;)~",
        R"~(my $query = "select * from $table[$DBTable]";)~",
        "",
        R"~(!$db->Sql($query) or die "Couldn't do $query because ", $db->Error(), "\n";)~",
        R"~(@column = $db->FieldNames();)~",
        "",
        R"~(for $column (@column) {)~",
        R"~(printf("%15.15s ", $column);)~",
        R"~(  })~",
        R"~(print "\n";)~",
        "",
        R"~(for $column (@column) {)~",
        R"~(printf("%15.15s ", "_" x 15);)~",
        R"~(  })~",
        R"~(print "\n";)~",
        "",
        R"~(while($db->FetchRow()) {)~",
        R"~(my %Data = $db->DataHash();)~",
        R"~(for $column (@column) {)~",
        R"~(defined($Data{$column}) ? printf("%15.15s ", $Data{$column}) : printf("%15.15s ", "");)~",
        R"~(    })~",
        R"~(print "\n";)~",
        R"~(  })~",
        "",
        R"~(print "\n";)~",
        R"~(})~",
        "",
        R"~($db->Close();)~",
    });
}
