// The "&Database" menu: start and stop of a MySQL server by two command lines,
// their dialog, and the two sample scripts. The default commands run a
// private MariaDB server of the user: its own folder under the program's data
// folder (initialised on its first start, while the program goes on), its own
// socket and no network port. With those commands the program also finds a
// server that an earlier session left running, says when Stop finds none, and
// shows the server's own reason when it fails to start.
#pragma once

#include <string>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

// ---- the private server ----
// The server's folder (mode 0700: the socket inside is open to every user)
// and its parts.
std::string PrivateMySqlFolder();
std::string PrivateMySqlDataFolder();
std::string PrivateMySqlSocket();
std::string PrivateMySqlPidFile();
std::string PrivateMySqlErrorLog();
// The default "Start" and "Stop" commands of the "\Database" settings.
std::string DefaultMySqlStartCommand();
std::string DefaultMySqlStopCommand();

// ---- sample scripts (every line ends with CR LF) ----
std::string MySqlSampleText();
// The Access sample for the folder and base name of the chosen file. The
// password never stands in the script: it reads it from the environment
// variable below at run time.
std::string MsAccessSampleText(const std::string& folder, const std::string& baseName);
extern const char* const kAccessPasswordVariable;

class TMF_MySQLPr : public TForm {
public:
    explicit TMF_MySQLPr(TComponent* owner);
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2;
    TEdit *Edit1, *Edit2;
    TButton *Button1, *Button2;
    void Edit1Change(TObject* Sender);
    void Edit2Change(TObject* Sender);
    // "OK" is enabled while both commands hold more than blanks.
    void EnableOk();
    void FormClose(TObject* Sender, TCloseAction& Action);
};

class TMF_ODBCOpt : public TForm {
public:
    explicit TMF_ODBCOpt(TComponent* owner);
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2;
    TDCFileNameEdit* DCFileNameEdit1;
    TEdit* Edit1;   // the password, masked
    TButton *Button1, *Button2;
    void FormClose(TObject* Sender, TCloseAction& Action);
};
