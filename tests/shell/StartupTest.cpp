// Start-up and exit of the main bar: the settings and their defaults, the
// scratch folder, the file types, the single instance and the hand-over.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/core/SyscallFaults.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Process.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "run/RunSlots.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"
#include "support/Fixture.h"
#include "support/OrdinaryRights.h"

namespace {

// The value scripts get for one of the user's variables ("<unset>" when none).
std::string UserVariable(const std::string& name) {
    for (const auto& [n, v] : RequestState.UserEnvironment)
        if (n == name) return v;
    return "<unset>";
}

std::string Stored(const std::string& key, const std::string& name, HKEY root = HKEY_CURRENT_USER) {
    TRegistry r;
    r.SetRootKey(root);
    const std::string path = root == HKEY_CURRENT_USER ? RegistryRoot + key : key;
    if (!r.KeyExists(path) || !r.OpenKey(path, false)) return "<no key>";
    if (!r.ValueExists(name)) return "<no value>";
    return r.ReadString(name);
}

void Store(const std::string& key, const std::string& name, const std::string& value) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(RegistryRoot + key, true));
    r.WriteString(name, value);
}

// The five editor numbers of the working copy and the debugger interval.
void ExpectNumbers(const std::vector<int>& expected) {
    const std::vector<int> got = {MF_Start->BlockIndent,    MF_Start->TabStop,    MF_Start->GutterWidth,
                                  MF_Start->MarginPosition, MF_Start->LeftIndent, MF_Start->DebuggerInterval};
    EXPECT_EQ(got, expected);
}

class StartupTest : public vt::AppTest {};

struct Default {
    const char* key;
    const char* name;
    const char* value;
};

TEST_F(StartupTest, FirstStartWritesEveryDefault) {
    const unsigned long writes = Platform::RegistryWriteCount();
    StartApp();
    EXPECT_TRUE(ErrorCodes().empty());
    // Each store's file is written once, with every default in it: each
    // write waits for the disk.
    int files = 0;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT})
        files += FileExists(Platform::RegistryFilePath(root)) ? 1 : 0;
    EXPECT_GE(files, 1);
    EXPECT_EQ(Platform::RegistryWriteCount() - writes, static_cast<unsigned long>(files));
    EXPECT_EQ(Stored("\\File\\ReOpen", "File15"), "-");
    EXPECT_EQ(Stored("\\Additional\\DirList", "Dir15"), "-");
    const Default defaults[] = {
        {"\\File\\Format", "Out", "U"},
        {"\\View\\Screen", "Full", "f"},
        {"\\View\\Perl", "Exe", "/usr/bin/perl"},
        {"\\View\\Perl", "New", "#!/usr/bin/perl\r\n\r\n\r\n"},
        {"\\View\\Perl", "Debugger", "0"},
        {"\\View\\Perl", "OS", "0"},
        {"\\View\\Perl", "DInt", "8"},
        {"\\View\\Editor", "Ed1", "2"},
        {"\\View\\Editor", "Ed2", "8"},
        {"\\View\\Editor", "Ed3", "32"},
        {"\\View\\Editor", "Ed4", "80"},
        {"\\View\\Editor", "Ed5", "4"},
        {"\\View\\Editor", "Op1", "t"},
        {"\\View\\Editor", "Op2", "f"},
        {"\\View\\Editor", "Op3", "t"},
        {"\\View\\Editor", "Op4", "t"},
        {"\\View\\Editor", "Op5", "t"},
        {"\\View\\Editor", "Op6", "t"},
        {"\\View\\Editor", "Op7", "t"},
        {"\\View\\Editor", "Op8", "f"},
        {"\\View\\Editor", "Op9", "t"},
        {"\\View\\Editor", "Op10", "f"},
        {"\\View\\Editor", "Op11", "f"},
        {"\\View\\Editor", "Op12", "f"},
        {"\\View\\Editor", "Op13", "f"},
        {"\\View\\Editor", "Op14", "t"},
        {"\\View\\Editor", "Op15", "t"},
        {"\\View\\Editor", "Op16", "f"},
        {"\\View\\Editor", "Op17", "f"},
        {"\\View\\Editor", "Op18", "f"},
        {"\\View\\Font", "Font", "Courier New"},
        {"\\View\\Font", "Size", "10"},
        {"\\View\\Dir", "Set", "-"},
        {"\\Run", "Warn", "t"},
        {"\\Tips", "DTip", "f"},
        {"\\Perl\\EnvVar", "Opt1K", "REMOTE_ADDR"},
        {"\\Perl\\EnvVar", "Opt1V", "127.0.0.1"},
        {"\\Perl\\EnvVar", "Opt3K", "HTTP_COOKIE"},
        {"\\Perl\\EnvVar", "Opt3V", "-"},
        {"\\Perl\\EnvVar", "Opt6V", "Mozilla/4.0"},
        {"\\Perl\\EnvVar", "Opt9K", "SERVER_PORT"},
        {"\\Perl\\EnvVar", "Opt9V", "80"},
        {"\\Start", "Path", ""},   // compared below
    };
    for (const auto& d : defaults) {
        if (std::string(d.name) == "Path") continue;
        EXPECT_EQ(Stored(d.key, d.name), d.value) << d.key << " " << d.name;
    }
    EXPECT_EQ(Stored("\\Start", "Path"), ProgramDir());
    // The database commands run the user's private server.
    const std::string server = Root() + "/.local/share/vostrane/mysql";
    EXPECT_EQ(Stored("\\Database", "Start"),
              "/usr/sbin/mariadbd --no-defaults --datadir=" + server + "/data --socket=" + server +
                  "/mysqld.sock --tmpdir=" + server + "/tmp --skip-networking --pid-file=" + server +
                  "/mysqld.pid --log-error=" + server + "/mysqld.err" + (getuid() == 0 ? " --user=root" : ""));
    // The account is named by the user database, whatever $USER holds.
    EXPECT_EQ(Stored("\\Database", "Stop"), "/usr/bin/mariadb-admin --no-defaults --socket=" + server +
                                                "/mysqld.sock --user=" + getpwuid(geteuid())->pw_name + " shutdown");
    EXPECT_NE(Stored("\\DDMenu", "x"), "<no key>");
    EXPECT_NE(Stored("\\DDMenuTemp", "x"), "<no key>");

    // The working copy and the ticks.
    EXPECT_EQ(MF_Start->ExecutionFolder, "");   // "-" only in the store
    EXPECT_EQ(MF_Start->PerlExe, "/usr/bin/perl");
    EXPECT_EQ(MF_Start->DebuggerInterval, 8);
    EXPECT_EQ(MF_Start->TabStop, 8);
    EXPECT_TRUE(MF_Start->Unix1->Checked());
    EXPECT_FALSE(MF_Start->Windows1->Checked());
    EXPECT_TRUE(MF_Start->Linenumber1->Checked());
    EXPECT_FALSE(MF_Start->Wordwrap1->Checked());
    EXPECT_TRUE(MF_Start->wWarnings1->Checked());
    EXPECT_FALSE(MF_Start->FullScreen1->Checked());

    // The standing and user CGI variables reach the environment; "-" ones do not.
    EXPECT_EQ(GetEnvironmentVariableA("SERVER_SOFTWARE"), "Vostrane/1.6");
    EXPECT_EQ(GetEnvironmentVariableA("GATEWAY_INTERFACE"), "CGI/Emulation");
    EXPECT_EQ(GetEnvironmentVariableA("DOCUMENT_ROOT"), Scratch());
    // The user's variables are given to the scripts, not set in the program.
    EXPECT_EQ(UserVariable("REMOTE_ADDR"), "127.0.0.1");
    EXPECT_EQ(GetEnvironmentVariableA("REMOTE_ADDR"), "");

    // The scratch folder is private; the user's folders stand in the data folder.
    struct stat st;
    ASSERT_EQ(stat(Scratch().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* d : {"/Scripts", "/Projects", "/Input"}) {
        EXPECT_TRUE(DirectoryExists(Root() + "/.local/share/vostrane" + d)) << d;
        EXPECT_FALSE(DirectoryExists(ProgramDir() + d)) << d;
    }
}

// Each bar starts its own session: what the script windows, the request
// emulation and the tools kept for the bar before it is gone, and the bar's
// file dialogs are its own. Two bars, one after the other, in one process.
TEST_F(StartupTest, EachBarStartsItsSessionAfresh) {
    for (int bar = 1; bar <= 2; ++bar) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        StartApp();
        EXPECT_FALSE(RequestState.RequestPlaced);
        EXPECT_EQ(UserVariable("LEFT_OVER"), "<unset>");
        EXPECT_EQ(UserVariable("REMOTE_ADDR"), "127.0.0.1");
        EXPECT_FALSE(ToolLaunches.MySqlStarted || ToolLaunches.MySqlStopLaunched || ToolLaunches.PodViewerLaunched);
        for (TOpenDialog* d : {static_cast<TOpenDialog*>(ScriptSession.SaveDialog1),
                               static_cast<TOpenDialog*>(ScriptSession.SaveDialog2),
                               static_cast<TOpenDialog*>(ScriptSession.SaveDialog3), ScriptSession.OpenDialog1}) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Owner(), MF_Start) << d->Name();
        }
        // The numbering of new windows starts again with each bar.
        MF_Start->New1Click(nullptr);
        MF_Start->New1Click(nullptr);
        ASSERT_NE(CurrentSlot(), kNoSlot);
        EXPECT_EQ(ScriptWindow(CurrentSlot())->Caption(), "Untitled2");
        MF_Start->MySQLScript1Click(nullptr);
        ASSERT_NE(CurrentSlot(), kNoSlot);
        EXPECT_EQ(ScriptWindow(CurrentSlot())->Caption(), "MySQL Script1");

        // What this bar leaves behind: a placed request, a variable of the
        // user's, the tools' entries marked as used.
        ASSERT_TRUE(SetRequestEnvironment(true, "a=1", "Out10.txt", 0));
        ASSERT_TRUE(SetUserVariable("LEFT_OVER", "1"));
        ToolLaunches = {true, true, true};
        StopApp();
    }
}

// Installed where the user cannot write (a package's read-only program
// folder): the start writes nothing there and shows no box. A folder of the
// user's that cannot be made still says so with its code.
TEST_F(StartupTest, AReadOnlyProgramFolderStartsWithoutABox) {
    const std::string data = Root() + "/.local/share/vostrane";
    struct Case {
        const char* blocked;   // a file in place of this folder of the data folder
        std::vector<int> codes;
    };
    const Case cases[] = {{"", {}}, {"/Projects", {1275}}, {"/Input", {1276}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("blocked: ") + c.blocked);
        vt::Run("rm -rf '" + data + "'");
        if (*c.blocked) {
            ForceDirectories(data);
            vt::WriteFile(data + c.blocked, "not a folder");
        }
        // What the program folder holds, each entry with its time.
        auto listing = [this] {
            vt::Run("ls -lA --full-time '" + ProgramDir() + "' > '" + Root() + "/listing.txt'");
            return vt::ReadFile(Root() + "/listing.txt");
        };
        const std::string before = listing();
        ASSERT_EQ(chmod(ProgramDir().c_str(), 0555), 0);
        boxes.clear();
        {
            // The superuser too is refused the folder, as every other user is.
            vt::OrdinaryRights ordinary;
            StartApp();
            EXPECT_EQ(ErrorCodes(), c.codes);
            EXPECT_EQ(BoxTexts().size(), c.codes.size());
            StopApp();
        }
        ASSERT_EQ(chmod(ProgramDir().c_str(), 0700), 0);
        for (const char* d : {"/Scripts", "/Projects", "/Input"}) {
            if (std::string(d) != c.blocked) {
                EXPECT_TRUE(DirectoryExists(data + d)) << d;
            }
            EXPECT_FALSE(DirectoryExists(ProgramDir() + d)) << d;
        }
        EXPECT_EQ(listing(), before);
    }
}

// Stored texts and what the working copy makes of them.
TEST_F(StartupTest, StoredValuesBecomeTheWorkingCopy) {
    Store("\\View\\Editor", "Ed3", "abc");   // not a number: all six integers fall back
    Store("\\View\\Editor", "Op5", "T");   // only "t" is true
    Store("\\View\\Perl", "Debugger", "7");   // unknown choice: "0" for the run
    Store("\\File\\Format", "Out", "X");   // unknown format ticks Windows
    Store("\\View\\Dir", "Set", "-");
    Store("\\Perl\\EnvVar", "Opt2V", " - ");   // trimmed "-" is not set
    Store("\\Perl\\EnvVar", "Opt4K", "MY VAR");
    Store("\\Perl\\EnvVar", "Opt4V", " spaced ");
    unsetenv("REMOTE_HOST");
    StartApp();
    ExpectNumbers({2, 8, 32, 80, 4, 5});
    EXPECT_EQ(Stored("\\View\\Editor", "Ed3"), "abc");
    EXPECT_FALSE(MF_Start->EditorOptions[5]);
    EXPECT_FALSE(MF_Start->Linenumber1->Checked());
    EXPECT_EQ(MF_Start->DebuggerKind, "0");
    EXPECT_EQ(Stored("\\View\\Perl", "Debugger"), "0");   // repaired to what the run uses
    EXPECT_TRUE(MF_Start->Windows1->Checked());
    EXPECT_EQ(MF_Start->ExecutionFolder, "-");
    EXPECT_EQ(UserVariable("REMOTE_HOST"), "<unset>");
    EXPECT_EQ(UserVariable("MY VAR"), " spaced ");
    StopApp();
    EXPECT_EQ(Stored("\\File\\Format", "Out"), "W");
}

// Stored user variables that no script can be given are not kept; the
// others are, and the start says in words which and why, once: the next
// start with the same pairs says nothing.
TEST_F(StartupTest, StoredUserVariablesThatCannotBeSetAreSaidOnce) {
    struct Case {
        const char* what;
        const char* key;   // its number's "OptnK"
        std::string name, value;
    };
    const Case cases[] = {
        // A script would read the variable "A", holding "B=c".
        {"a name holding \"=\"", "Opt2", "A=B", "c"},
        {"longer than an environment entry", "Opt4", "LONG_ONE", std::string(Platform::MaxEnvironmentEntry(), 'v')},
    };
    for (const Case& c : cases) {
        Store("\\Perl\\EnvVar", c.key + std::string("K"), c.name);
        Store("\\Perl\\EnvVar", c.key + std::string("V"), c.value);
    }
    StartApp();
    const std::string limit = std::to_string(Platform::MaxEnvironmentEntry() - std::string("LONG_ONE=").size());
    const std::string said =
        "These stored environment variables are not given to scripts:\r\n"
        "The name \"A=B\" holds \"=\": a script would read another variable.\r\n"
        "LONG_ONE is " +
        std::to_string(Platform::MaxEnvironmentEntry()) + " bytes long; at most " + limit +
        " fit.\r\n"
        "Change them in Perl > Environment Variables.";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{said});
    EXPECT_TRUE(ErrorCodes().empty());
    for (const Case& c : cases) EXPECT_EQ(UserVariable(c.name), "<unset>") << c.what;
    EXPECT_EQ(UserVariable("REMOTE_ADDR"), "127.0.0.1");
    EXPECT_EQ(UserVariable("SERVER_PORT"), "80");
    // The stored pairs stay as they were: the user mends them in the dialog.
    for (const Case& c : cases) EXPECT_EQ(Stored("\\Perl\\EnvVar", c.key + std::string("K")), c.name) << c.what;

    // The next start with the same pairs says nothing; a pair changed since is said again.
    StopApp();
    boxes.clear();
    StartApp();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(UserVariable("LONG_ONE"), "<unset>");
    StopApp();
    Store("\\Perl\\EnvVar", "Opt2K", "B_OK");
    StartApp();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].find("A=B"), std::string::npos);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(StartupTest, StoredNumbersAreHeldToTheRangesOfTheProperties) {
    struct Case {
        const char* key;
        const char* name;
        const char* stored;
        const char* repaired;
    };
    const Case cases[] = {
        {"\\View\\Editor", "Ed1", "99", "16"}, {"\\View\\Editor", "Ed2", "0", "1"},
        {"\\View\\Editor", "Ed3", "5", "32"},  {"\\View\\Editor", "Ed4", "100000", "320"},
        {"\\View\\Editor", "Ed5", "-3", "0"},  {"\\View\\Perl", "DInt", "40", "15"},
        {"\\View\\Font", "Size", "500", "24"},
    };
    Store("\\View\\Perl", "OS", "0");   // this system as last time: "DInt" is kept as stored
    for (const Case& c : cases) Store(c.key, c.name, c.stored);
    StartApp();
    for (const Case& c : cases) EXPECT_EQ(Stored(c.key, c.name), c.repaired) << c.name;
    ExpectNumbers({16, 1, 32, 320, 0, 15});
    EXPECT_EQ(MF_Start->EditorFontSize, "24");
    StopApp();

    // Values inside the ranges stay as they are; a size that is no number
    // becomes the default size, in the store too.
    Platform::ResetRegistryCache();
    vt::Run("rm -rf '" + Root() + "/.config/vostrane'");
    Store("\\View\\Editor", "Ed1", "16");
    Store("\\View\\Editor", "Ed5", "0");
    Store("\\View\\Font", "Size", "big");
    StartApp();
    EXPECT_EQ(Stored("\\View\\Editor", "Ed1"), "16");
    EXPECT_EQ(Stored("\\View\\Editor", "Ed5"), "0");
    EXPECT_EQ(Stored("\\View\\Font", "Size"), "10");
    EXPECT_EQ(MF_Start->EditorFontSize, "10");
    EXPECT_TRUE(ErrorCodes().empty());
}

// Numbers the class library cannot read as integers (too many digits, "0x"
// hexadecimal, an exponent) are held to the ranges as well, an unknown
// debugger choice and a tip index outside the tips are repaired too; text
// that is no number and numbers inside the ranges stay as stored.
TEST_F(StartupTest, NumbersInAnyNotationAndUnknownChoicesAreRepairedInTheStore) {
    struct Case {
        const char* key;
        const char* name;
        const char* stored;
        const char* after;
    };
    const Case cases[] = {
        {"\\View\\Editor", "Ed1", "$10", "$10"},   // hexadecimal the class library reads: 16
        {"\\View\\Editor", "Ed2", "99999999999999999999", "32"},
        {"\\View\\Editor", "Ed3", "abc", "abc"},
        {"\\View\\Editor", "Ed4", "0x7fffffff", "320"},
        {"\\View\\Editor", "Ed5", "1e309", "32"},
        {"\\View\\Perl", "DInt", "-1E+400", "0"},
        {"\\View\\Perl", "Debugger", "77", "0"},
        {"\\View\\Font", "Size", " 2.5e1 ", "24"},
        {"\\Tips", "CTip", "-99999", "0"},
    };
    Store("\\View\\Perl", "OS", "0");   // this system as last time: "DInt" is kept as stored
    Store("\\Tips", "DTip", "t");   // no Tip window: the index is repaired all the same
    for (const Case& c : cases) Store(c.key, c.name, c.stored);
    StartApp();
    StopApp();
    for (const Case& c : cases) EXPECT_EQ(Stored(c.key, c.name), c.after) << c.name << " " << c.stored;
    // A tip index inside the tips stays; a larger one becomes the last tip.
    for (const auto& [stored, after] : {std::pair{"7", "7"}, std::pair{"123456789012", "10"}}) {
        Platform::ResetRegistryCache();
        Store("\\Tips", "CTip", stored);
        StartApp();
        StopApp();
        EXPECT_EQ(Stored("\\Tips", "CTip"), after);
    }
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(StartupTest, SettingsThatCannotBeSavedAreSaidOnceAndTheProgramWorks) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"a file in place of the folder", [](const std::string& f) { vt::WriteFile(f, "not a folder"); },
         "is not a folder"},
        {"a folder that cannot be written",
         [](const std::string& f) {
             ForceDirectories(f);
             chmod(f.c_str(), 0500);
         },
         "cannot be written (Permission denied)"},
        // An existing folder, open to others, on a read-only file system: it
        // cannot be made private, nor can anything in it be written.
        {"an existing folder on a read-only file system",
         [](const std::string& f) {
             ForceDirectories(f);
             chmod(f.c_str(), 0755);
             Sys::Fail(Sys::Call::chmod, {.error = EROFS, .subject = "/.config/vostrane"});
             Sys::Fail(Sys::Call::open, {.error = EROFS, .subject = "/.config/vostrane/"});
             Sys::Fail(Sys::Call::mkostemp, {.error = EROFS, .subject = "/.config/vostrane/"});
         },
         "cannot be written (Read-only file system)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The superuser too meets the folder's bits, as every other user does.
        vt::OrdinaryRights ordinary;
        Platform::ResetRegistryCache();
        const std::string folder = Root() + "/.config/vostrane";
        vt::Run("chmod -R u+w '" + folder + "' 2>/dev/null; rm -rf '" + folder + "'");
        c.spoil(folder);
        boxes.clear();
        StartApp();
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0].rfind("The settings cannot be saved: " + folder + " " + c.reason, 0), 0u)
            << BoxTexts()[0];
        EXPECT_NE(BoxTexts()[0].find("changes to them are lost when it ends."), std::string::npos);
        // The defaults are in use, and script windows open without a word.
        EXPECT_EQ(MF_Start->PerlExe, "/usr/bin/perl");
        EXPECT_EQ(Stored("\\Start", "Path"), ProgramDir());
        MF_Start->New1Click(nullptr);
        MF_Start->New1Click(nullptr);
        EXPECT_EQ(BoxTexts().size(), 1u);
        EXPECT_TRUE(ErrorCodes().empty());
        StopApp();
        EXPECT_EQ(BoxTexts().size(), 1u);
        Sys::ResetFaults();
        chmod(folder.c_str(), 0700);
    }
}

TEST_F(StartupTest, DebuggerIntervalFollowsTheSystem) {
    struct Case {
        DWORD platform, major, minor;
        const char* storedOs;
        const char* storedDInt;
        const char* os;
        const char* dint;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, nullptr, nullptr, "6", "1"},   // first start on 98
        {VER_PLATFORM_WIN32_NT, 5, 1, "6", "1", "4", "8"},   // moved from 98 to XP
        {VER_PLATFORM_WIN32_NT, 5, 1, "4", "12", "4", "12"},   // XP again: the user's choice stays
        {0, 0, 0, "4", "12", "0", "8"},   // this system after XP
    };
    for (const auto& c : cases) {
        Platform::ResetRegistryCache();
        vt::Run("rm -rf '" + Root() + "/.config/vostrane'");
        if (c.storedOs) Store("\\View\\Perl", "OS", c.storedOs);
        if (c.storedDInt) Store("\\View\\Perl", "DInt", c.storedDInt);
        Platform::SetVersionOverride(c.platform, c.major, c.minor);
        StartApp();
        EXPECT_EQ(Stored("\\View\\Perl", "OS"), c.os) << c.os;
        EXPECT_EQ(Stored("\\View\\Perl", "DInt"), c.dint) << c.os;
        EXPECT_EQ(MF_Start->DebuggerInterval, std::stoi(c.dint));
        StopApp();
    }
}

TEST_F(StartupTest, ProgramFolderFromTheStore) {
    // Another folder stored while the executable's folder has Syntax: replaced.
    Store("\\Start", "Path", "/somewhere/else");
    StartApp();
    EXPECT_EQ(MF_Start->ProgramFolder, ProgramDir());
    EXPECT_EQ(Stored("\\Start", "Path"), ProgramDir());
    EXPECT_TRUE(ErrorCodes().empty());
    StopApp();

    // Without Syntax beside the executable: 1274 and the stored folder is used.
    unlink((ProgramDir() + "/Syntax").c_str());
    Store("\\Start", "Path", "/somewhere/else");
    StartApp();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1274});
    EXPECT_EQ(MF_Start->ProgramFolder, "/somewhere/else");
    StopApp();

    // Nothing stored and no Syntax: 1269, the executable's folder, nothing written.
    boxes.clear();
    Store("\\Start", "Path", "");
    StartApp();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1269});
    EXPECT_EQ(MF_Start->ProgramFolder, ProgramDir());
    EXPECT_EQ(Stored("\\Start", "Path"), "");
}

TEST_F(StartupTest, TheNumberedErrorBox) {
    StartApp();
    MF_Start->ShowErrorBox(1234);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "\r\n   Error: 1234     ");
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_TRUE(boxes[0].buttons == TMsgDlgButtons() << mbYes);
    EXPECT_EQ(boxes[0].helpCtx, 0);
}

TEST_F(StartupTest, ScratchFolderThatCannotBeMade) {
    // A file where TEMP should be: the scratch folder cannot be created.
    ForceDirectories(Root() + "/.local/share/vostrane");
    vt::WriteFile(Root() + "/.local/share/vostrane/TEMP", "not a folder");
    StartApp();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1001});
    EXPECT_TRUE(MF_Start->StartupIncomplete);
    // Nothing of the rest ran: no settings read, no store written.
    EXPECT_EQ(Stored("\\View\\Perl", "Exe"), "<no key>");
    for (int k = 0; k < kSlotCount; ++k) EXPECT_EQ(RunSlot(k).ErrorLines, nullptr);
    StopApp();   // the exit still runs without harm
}

// A system call of the platform layer fails (through its table of calls) while
// the program starts: the start shows that place's code, goes on where the
// place allows it, and the program then works (a script window opens).
TEST_F(StartupTest, SystemFailuresAtStartShowTheirCodes) {
    const std::string data = Root() + "/.local/share/vostrane";
    struct Case {
        const char* name;
        Sys::Call call;
        Sys::Fault fault;
        int code;
        bool complete;   // the start went on to the end
    };
    const Case cases[] = {
        {"scratch folder", Sys::Call::mkdir, {.error = EACCES, .subject = "/VOSTRANE"}, 1001, false},
        {"projects folder", Sys::Call::mkdir, {.error = ENOSPC, .subject = "/Projects"}, 1275, true},
        {"input folder", Sys::Call::mkdir, {.error = EROFS, .subject = "/Input"}, 1276, true},
        {"standing CGI variables", Sys::Call::setenv, {.error = ENOMEM, .subject = "SERVER_SOFTWARE"}, 1002, true},
        // The fourth of the debugger console's ten terminals.
        {"debugger console", Sys::Call::posix_openpt, {.error = EMFILE, .after = 3, .times = 1}, 1004, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::Run("rm -rf '" + data + "'");
        boxes.clear();
        Sys::Fail(c.call, c.fault);
        StartApp();
        EXPECT_EQ(Sys::Failures(c.call), 1);
        Sys::ResetFaults();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.code});
        EXPECT_EQ(MF_Start->StartupIncomplete, !c.complete);
        if (c.complete) {
            EXPECT_TRUE(NewScriptWindow("a.pl", "print 1;\n"));
            EXPECT_NE(CurrentSlot(), kNoSlot);
        }
        StopApp();
    }
}

TEST_F(StartupTest, ExitAfterError1001LeavesTheStoredSettingsAlone) {
    // Settings of an earlier session; this start never reads them, so its exit
    // must not write its unread defaults over them.
    Store("\\File\\Format", "Out", "U");
    Store("\\View\\Screen", "Full", "t");
    Store("\\View\\Editor", "Op1", "t");
    Store("\\Run", "Warn", "t");
    ForceDirectories(Root() + "/.local/share/vostrane");
    vt::WriteFile(Root() + "/.local/share/vostrane/TEMP", "not a folder");
    StartApp();
    ASSERT_EQ(ErrorCodes(), std::vector<int>{1001});
    const std::string storeFile = Platform::RegistryFilePath(HKEY_CURRENT_USER);
    const std::string before = vt::ReadFile(storeFile);
    ASSERT_FALSE(before.empty());
    StopApp();
    EXPECT_EQ(vt::ReadFile(storeFile), before);
    EXPECT_EQ(Stored("\\File\\Format", "Out"), "U");
    EXPECT_EQ(Stored("\\View\\Screen", "Full"), "t");
}

TEST_F(StartupTest, ScratchFolderOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    ForceDirectories(Scratch());
    ASSERT_EQ(chown(Scratch().c_str(), 12345, 12345), 0);
    StartApp();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1001});
}

TEST_F(StartupTest, FileTypesWrittenOnlyWithIconsAndOnlyWhenDifferent) {
    StartApp();
    const std::string exe = ProgramDir() + "/vostrane";
    EXPECT_EQ(Stored("\\.pl", "", HKEY_CLASSES_ROOT), "VostranePL");
    EXPECT_EQ(Stored("\\VostranePPR", "", HKEY_CLASSES_ROOT), "Vostrane project");
    EXPECT_EQ(Stored("\\VostraneCGI\\shell\\Edit\\command", "", HKEY_CLASSES_ROOT), "\"" + exe + "\" \"%1\"");
    EXPECT_EQ(Stored("\\VostraneMRB\\DefaultIcon", "", HKEY_CLASSES_ROOT), "\"" + ProgramDir() + "/Icons/MRB.ico\"");
    EXPECT_EQ(Stored("\\VostraneMRB\\shell\\open\\command", "", HKEY_CLASSES_ROOT), "<no key>");
    StopApp();

    // Every value already right: the file is not rewritten.
    const std::string file = Platform::RegistryFilePath(HKEY_CLASSES_ROOT);
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    Platform::ResetRegistryCache();
    StartApp();
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);   // each write renames a new file in
    StopApp();

    // Without Icons nothing under the classes root is touched.
    vt::Run("rm -rf '" + Root() + "/.config/vostrane/HKEY_CLASSES_ROOT'");
    unlink((ProgramDir() + "/Icons").c_str());
    Platform::ResetRegistryCache();
    StartApp();
    EXPECT_FALSE(FileExists(file));
}

TEST_F(StartupTest, BarAndSideWindowPlacing) {
    struct Case {
        int cymin, cymenu, screenH;
        DWORD platform, major, minor;
        int bar, offset, sideTop, sideHeight;
    };
    const Case cases[] = {
        {29, 19, 600, 0, 0, 0, 74, 0, 83, 480},
        {30, 20, 480, VER_PLATFORM_WIN32_NT, 5, 1, 77, 2, 85, 360},
        {0, 0, 768, 0, 0, 0, 73, 0, 83, 480},   // no metrics: 28 and 19
    };
    for (const auto& c : cases) {
        Platform::SetSystemMetricOverride(SM_CYMIN, c.cymin);
        Platform::SetSystemMetricOverride(SM_CYMENU, c.cymenu);
        Platform::SetSystemMetricOverride(SM_CYSCREEN, c.screenH);
        Platform::SetSystemMetricOverride(SM_CXSCREEN, 1024);
        Platform::SetVersionOverride(c.platform, c.major, c.minor);
        StartApp();
        EXPECT_EQ(MF_Start->BarHeight, c.bar);
        EXPECT_EQ(MF_Start->TopOffset, c.offset);
        EXPECT_EQ(MF_Sub->TopOffset, c.offset);
        EXPECT_EQ(MF_Sub->Top(), c.sideTop);
        EXPECT_EQ(MF_Sub->Height(), c.sideHeight);
        EXPECT_EQ(MF_Start->Width(), 1016);
        StopApp();
    }
    for (int m : {SM_CYMIN, SM_CYMENU, SM_CYSCREEN, SM_CXSCREEN}) Platform::SetSystemMetricOverride(m, -1);
}

TEST_F(StartupTest, RefusedSystemEndsAtOnce) {
    Platform::SetVersionOverride(VER_PLATFORM_WIN32_WINDOWS, 4, 0);   // Windows 95
    StartApp();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0].rfind("Vostrane has the following system\r\nrequirements", 0), 0u);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(MF_Sub->Caption(), "Directory Window");   // the rest of the side window's showing still ran
}

TEST_F(StartupTest, ExitWritesTheTicksAndKeepsScratchFiles) {
    StartApp();
    vt::WriteFile(Scratch() + "Out10.txt", "output");
    MF_Start->FullScreen1->Click();
    MF_Start->Mac1->SetChecked(true);
    MF_Start->EditorOptions[17] = true;
    MF_Start->WarningsOn = false;
    StopApp();
    EXPECT_EQ(Stored("\\View\\Screen", "Full"), "t");
    EXPECT_EQ(Stored("\\File\\Format", "Out"), "M");
    EXPECT_EQ(Stored("\\View\\Editor", "Op17"), "t");
    EXPECT_EQ(Stored("\\Run", "Warn"), "f");
    EXPECT_EQ(vt::ReadFile(Scratch() + "Out10.txt"), "output");
}

// A project file of n records, each path padded with NUL bytes.
std::string Project(const std::vector<std::string>& paths, size_t extra = 0) {
    std::string bytes;
    for (const auto& p : paths) {
        std::string rec = p;
        rec.resize(1025, '\0');
        bytes += rec;
    }
    return bytes + std::string(extra, 'x');
}

TEST_F(StartupTest, ProjectOnTheCommandLine) {
    struct Case {
        std::string bytes;
        int rows;
        bool removeEnabled;
    };
    const Case cases[] = {
        {std::string(1024, 'x'), 2, false},   // no whole record
        {Project({"/s/a.pl", "/s/t/b.cgi"}), 3, true},   // two rows
        {Project({"/s/a.pl"}, 1000), 2, true},   // a remainder is ignored
    };
    for (const auto& c : cases) {
        const std::string path = Root() + "/my.proj.ppr";
        vt::WriteFile(path, c.bytes);
        StartApp({path});
        EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 1);
        EXPECT_EQ(MF_Sub->Caption(), "Projects");
        EXPECT_EQ(MF_Sub->StringGrid1->RowCount(), c.rows);
        EXPECT_EQ(MF_Sub->ToolButton16->Enabled(), c.removeEnabled);
        EXPECT_TRUE(MF_Sub->ToolButton15->Enabled());
        EXPECT_EQ(MF_Sub->StringGrid1->Hint(), "Project: my");
        EXPECT_EQ(MF_Sub->ProjectFile, path);
        if (c.rows == 3) {
            EXPECT_EQ(MF_Sub->StringGrid1->Cells(0, 2), " 2");
            EXPECT_EQ(MF_Sub->StringGrid1->Cells(1, 2), "b.cgi");
            EXPECT_EQ(MF_Sub->StringGrid1->Cells(2, 2), "/s/t/");
        }
        StopApp();
        EXPECT_EQ(Stored("\\Additional\\Project", "LastVostranePRJ"), path);
    }
    StartApp({Root() + "/missing.PPR"});
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1271});
}

// A file named on the command line relative to the folder the program starts
// in is kept by its whole path: a later start from another folder still finds
// the last project and the recent script.
TEST_F(StartupTest, FilesOnTheCommandLineAreKeptByTheirWholePath) {
    vt::WriteFile(Root() + "/rel.ppr", "");
    vt::WriteFile(Root() + "/rel.pl", "print 1;\n");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(Root().c_str()), 0);
    StartApp({"rel.ppr"});
    EXPECT_EQ(MF_Sub->ProjectFile, Root() + "/rel.ppr");
    StopApp();
    StartApp({"rel.pl"});
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(Stored("\\Additional\\Project", "LastVostranePRJ"), Root() + "/rel.ppr");
    EXPECT_EQ(Stored("\\File\\ReOpen", "File1"), Root() + "/rel.pl");
}

// ---- single instance and hand-over -------------------------------------------------

class HandOverTest : public StartupTest {
protected:
    // Runs the real program as a second start; pumps this (first) instance's
    // events meanwhile so it receives the messages. Returns the exit code.
    int SecondStart(const std::vector<std::string>& args) {
        // The arguments go over as raw bytes, whatever their encoding.
        setenv("VOSTRANE_MODAL_LOG", (Root() + "/second-start-boxes.txt").c_str(), 1);
        pid_t pid = vt::StartProgram(args);
        unsetenv("VOSTRANE_MODAL_LOG");
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) Pump(10);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string SecondStartBoxes() { return vt::ReadFile(Root() + "/second-start-boxes.txt"); }
};

TEST_F(HandOverTest, APathWithBytesAbove127ArrivesByteForByte) {
    ASSERT_TRUE(CreateSingleInstanceMutex("MOneOnly"));
    StartApp();
    const std::string path = Root() + "/caf\xE9 \xC3\xA9t\xFF.ppr";
    vt::WriteFile(path, Project({"/s/a.pl"}));
    EXPECT_EQ(SecondStart({path}), 1);
    EXPECT_EQ(MF_Sub->ProjectFile, path);
    EXPECT_EQ(MF_Sub->PageControl1->ActivePageIndex(), 1);
    EXPECT_EQ(HandOverBuffer, "");
    EXPECT_EQ(SecondStartBoxes(), "");
}

TEST_F(HandOverTest, OtherSecondStartsOnlySayOneCopy) {
    ASSERT_TRUE(CreateSingleInstanceMutex("MOneOnly"));
    StartApp();
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/a/b.Pl"}, {"/a/b.txt"}}) {
        vt::Run("rm -f '" + Root() + "/second-start-boxes.txt'");
        EXPECT_EQ(SecondStart(args), 1);
        EXPECT_EQ(SecondStartBoxes(), "MessageDlg\tYou can work only with\r\none copy of the program.\n");
    }
    EXPECT_EQ(HandOverBuffer, "");
}

TEST_F(HandOverTest, NoRunningBarMeansNothingSent) {
    ASSERT_TRUE(CreateSingleInstanceMutex("MOneOnly"));   // held, but no window listens
    EXPECT_EQ(SecondStart({"/a/b.pl"}), 1);
    EXPECT_EQ(SecondStartBoxes(), "");
}

TEST_F(HandOverTest, ReceiverRules) {
    StartApp();
    // The path is opened once the last message has been answered.
    auto send = [this](const std::string& path, long last = 0) { HandOver(path, last); };
    send(Root() + "/p.ppr");   // missing project
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1273});
    EXPECT_EQ(HandOverBuffer, "");
    send(Root() + "/x.txt", 2);   // any lParam but 1 ends the path
    EXPECT_EQ(HandOverBuffer, "");
    EXPECT_EQ(ErrorCodes().size(), 1u);

    // A further hand-over arriving while the box of the previous one is open
    // starts a path of its own.
    const std::string second = Root() + "/q.ppr";
    vt::WriteFile(second, Project({"/s/a.pl"}));
    QueueAnswer("Error: 1273", [&](const Platform::ModalRequest&) {   // first.ppr is missing
        send(second);
        return Platform::ModalAnswer{mrYes, {}, {}};
    });
    send(Root() + "/first.ppr");
    EXPECT_EQ(MF_Sub->ProjectFile, second);
    EXPECT_EQ(HandOverBuffer, "");
}

}   // namespace
