// The database tools: the private server's commands and first start, Start
// and Stop in the process table's entries psMySqlStart and psMySqlStop, the
// "MySQL Properties" dialog and the two sample scripts.
#include "edit/DatabaseTools.h"

#include "edit/ToolParts.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "shell/SettingsStore.h"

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
}  // namespace

std::string DefaultMySqlStartCommand() {
    const std::string f = PrivateMySqlFolder();
    return "/usr/sbin/mariadbd --no-defaults " + DataFolderArgument() + " " + SocketArgument() + " " + TempFolderArgument() +
           " --skip-networking " + CommandLineArgument("--pid-file=" + f + "/mysqld.pid") + " " +
           CommandLineArgument("--log-error=" + f + "/mysqld.err") +
           (RunningAsSuperUser() ? " --user=root" : "");
}

std::string DefaultMySqlStopCommand() {
    return "/usr/bin/mariadb-admin --no-defaults " + SocketArgument() + " shutdown";
}

namespace {

// A start command of the private server initialises its data folder on the
// first start (about a second); the OS user's own account gets in through the
// socket, no password is ever made. False when that fails.
//
// The folder is made beside the data folder and takes its place only when
// whole: a first start cut short (the time limit, a failure) leaves no
// half-made data folder that every later start would take for a ready one.
bool PreparePrivateServer(const std::string& command) {
    if (command.find(DataFolderArgument()) == std::string::npos) return true;
    if (!CreatePrivateDirectory(PrivateMySqlFolder()) || !CreatePrivateDirectory(PrivateMySqlTempFolder()))
        return false;
    const std::string data = PrivateMySqlDataFolder();
    if (DirectoryExists(data + "/mysql")) return true;
    const std::string fresh = PrivateMySqlFolder() + "/data.new";
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);   // what an earlier cut-short start left
    const std::string init = "/usr/bin/mariadb-install-db --no-defaults " + CommandLineArgument("--datadir=" + fresh) +
                             " " + TempFolderArgument() +
                             " --auth-root-authentication-method=socket" +
                             (RunningAsSuperUser() ? " --user=root" : "");
    // The initialisation runs in the server's own entry, which the server then reuses.
    if (!StartHiddenProcess(psMySqlStart, nullptr, init, nullptr)) return false;
    // The interface goes on answering while the folder is made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    DWORD code = STILL_ACTIVE;
    while ((code = ProcessExitCode(psMySqlStart)) == STILL_ACTIVE && std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (code == STILL_ACTIVE) TerminateProcess(ChildProcessInfo[psMySqlStart].hProcess, 1);
    if (code != 0 || !DirectoryExists(fresh + "/mysql")) {
        std::filesystem::remove_all(fresh, ignored);
        return false;
    }
    // A data folder without the server's own tables is set aside, never deleted.
    if (DirectoryExists(data)) {
        std::string aside;
        int n = 0;
        do aside = data + ".old" + IntToStr(++n);
        while (DirectoryExists(aside) || FileExists(aside));
        if (!RenameFile(data, aside)) return false;
    }
    return RenameFile(fresh, data);
}

}  // namespace

// ============================================================================
// Commands
// ============================================================================

void TMF_Start::StartMySQLServer1Click(TObject*) {
    if (MySqlStarted && ProcessExitCode(psMySqlStart) == STILL_ACTIVE) {
        MessageDlg("Process is active.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    // A click while the first start prepares the server's folder does nothing.
    static bool preparing = false;
    if (preparing) return;
    preparing = true;
    const bool prepared = PreparePrivateServer(MySqlStartCommand);
    preparing = false;
    if (!prepared || !StartHiddenProcess(psMySqlStart, nullptr, MySqlStartCommand, nullptr)) {
        ShowErrorBox(1298);
        return;
    }
    MySqlStarted = true;
    // Scripts run from here reach the private server through its socket
    // (the client library's default when a script names "localhost").
    if (MySqlStartCommand.find(SocketArgument()) != std::string::npos)
        SetEnvironmentVariableA("MYSQL_UNIX_PORT", PrivateMySqlSocket());
}

void TMF_Start::StopMySQLServer1Click(TObject*) {
    if (!StartHiddenProcess(psMySqlStop, nullptr, MySqlStopCommand, nullptr)) {
        ShowErrorBox(1299);
        return;
    }
    MySqlStopLaunched = true;
}

void TMF_Start::MySQLProperties1Click(TObject*) {
    auto* dialog = new TMF_MySQLPr(this);
    dialog->Edit1->SetText(MySqlStartCommand);
    dialog->Edit2->SetText(MySqlStopCommand);
    dialog->Edit1Change(dialog->Edit1);
    if (dialog->ShowModal() != mrOk) return;
    MySqlStartCommand = dialog->Edit1->Text();
    MySqlStopCommand = dialog->Edit2->Text();
    try {
        TSettingsStore store;
        if (store.OpenKey("\\Database")) {
            store.Write("Start", MySqlStartCommand);
            store.Write("Stop", MySqlStopCommand);
            store.CloseKey();
        }
    } catch (const std::exception&) {
        // The commands take effect all the same; nothing is shown.
    }
}

void TMF_Start::MySQLScript1Click(TObject*) {
    ++MySqlScriptCounter;
    NewScriptWindow("MySQL Script" + IntToStr(MySqlScriptCounter), MySqlSampleText());
}

void TMF_Start::MSAccessScript1Click(TObject*) {
    auto* dialog = new TMF_ODBCOpt(this);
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
    ++MsAccessScriptCounter;
    if (!NewScriptWindow("MS Access Script" + IntToStr(MsAccessScriptCounter), MsAccessSampleText(folder, base)))
        return;
    // The sample's runs find the password in their environment; it is never
    // written into the script, nor given to any other window's runs.
    if (!password.empty()) ScriptWindow(CurrentSlot())->OwnEnvironment.emplace_back(kAccessPasswordVariable, password);
}

void TMF_Start::BindCodeToolCommands() {
    N28->OnClick = [this](TObject* s) { N28Click(s); };
    N29->OnClick = [this](TObject* s) { N29Click(s); };
    TextHTMLCGI1->OnClick = [this](TObject* s) { TextHTMLCGI1Click(s); };
    PodViewer1->OnClick = [this](TObject* s) { PodViewer1Click(s); };
    StartMySQLServer1->OnClick = [this](TObject* s) { StartMySQLServer1Click(s); };
    StopMySQLServer1->OnClick = [this](TObject* s) { StopMySQLServer1Click(s); };
    MySQLProperties1->OnClick = [this](TObject* s) { MySQLProperties1Click(s); };
    MySQLScript1->OnClick = [this](TObject* s) { MySQLScript1Click(s); };
    MSAccessScript1->OnClick = [this](TObject* s) { MSAccessScript1Click(s); };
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

void TMF_MySQLPr::Edit1Change(TObject*) {
    Button1->SetEnabled(!Trim(Edit1->Text()).empty() && !Trim(Edit2->Text()).empty());
}
void TMF_MySQLPr::Edit2Change(TObject* Sender) { Edit1Change(Sender); }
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
}  // namespace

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
