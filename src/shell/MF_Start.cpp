#include "shell/MF_Start.h"

#include "cgi/MF_EnvVar.h"
#include "edit/DatabaseTools.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "run/RunSlots.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "shell/MF_Options.h"
#include "platform/win/Windows.h"
#include "sidewin/MF_Sub.h"

#include <cctype>
#include <cstdlib>

TMF_Start* MF_Start = nullptr;

namespace {

// The nine user CGI variables and their defaults.
const char* const kEnvNameDefaults[9] = {"REMOTE_ADDR",  "REMOTE_HOST",     "HTTP_COOKIE",
                                         "SERVER_NAME",  "SERVER_ADMIN",    "HTTP_USER_AGENT",
                                         "HTTP_REFERER", "SERVER_PROTOCOL", "SERVER_PORT"};
const char* const kEnvValueDefaults[9] = {"127.0.0.1",   "localhost",         "-",        "localhost", "-",
                                          "Mozilla/4.0", "http://localhost/", "HTTP/1.1", "80"};
const char* const kEditorIntDefaults[6] = {"", "2", "8", "32", "80", "4"};
const char* const kOptionDefaults[19] = {"",  "t", "f", "t", "t", "t", "t", "t", "f", "t",
                                         "f", "f", "f", "f", "t", "t", "f", "f", "f"};

int VersionCode(const OSVERSIONINFOA& v) {
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (v.dwMajorVersion == 3 && v.dwMinorVersion == 51) return wvWinNT351;
        if (v.dwMajorVersion == 4 && v.dwMinorVersion == 0) return wvWinNT4;
        if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) return wvWin2000;
        if (v.dwMajorVersion == 5 && v.dwMinorVersion == 1) return wvWinXP;
    } else if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion == 4) {
        if (v.dwMinorVersion == 0) return wvWin95;
        if (v.dwMinorVersion == 10) return wvWin98;
        if (v.dwMinorVersion == 90) return wvWinMe;
    }
    return wvUnknown;
}

std::string ExecutableFolder() { return ExcludeTrailingPathDelimiter(ExtractFilePath(GetModuleFileNameA())); }

}   // namespace

TMF_Start::TMF_Start(TComponent* owner) : TMainBar(owner) {
    // The subsystems reach the bar through MainBar from here on.
    SetMainBar(this);
    // The parts of every script window that the subsystems above it own.
    SetScriptWindowParts({RunWindowPart(), InputLineWindowPart(), CgiWindowPart(), EditWindowPart()});
    SetName("MF_Start");
    SetCaption("Vostrane");
    SetBounds(4, 4, 808, 27 + 46);
    CreateMenus();

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(500);
    Timer2 = new TTimer(this);
    Timer2->SetName("Timer2");
    Timer2->SetEnabled(false);
    Timer2->SetInterval(1000);
    Timer3 = new TTimer(this);
    Timer3->SetName("Timer3");
    Timer3->SetEnabled(false);
    Timer3->SetInterval(500);
    Timer3->OnTimer = [this](TObject* s) { Timer3Timer(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnConstrainedResize = [this](TObject* s, int& a, int& b, int& c, int& d) { FormConstrainedResize(s, a, b, c, d); };

    // A second start finds the running bar by this class name and its caption.
    SetWindowClassName("TMF_Start");
    // The subsystems' state of this bar's session starts afresh; the script
    // windows' file dialogs are made with the bar as their owner.
    StartScriptSession(this);
    ResetRequestState();
    ResetToolLaunches();
    ResetToolState();
    BindScriptWindowCommands();
    BindRunCommands();   // Run/Continue, Syntax Check, Stop, the Run list, -w, Timer1, Timer2 (run/RunEngine.cpp)
    BindDebuggerCommands();   // the debugger's buttons and items (run/DebugCommands.cpp)
    BindSideWindowCommands();   // View > "Additional Window" (sidewin/MF_Sub.cpp)
    Clipboard()->OnChange = [this] { ClipboardChanged(); };
}

TMF_Start::~TMF_Start() {
    Clipboard()->OnChange = nullptr;
    for (int k = 0; k < kSlotCount; ++k) RunSlot(k).ErrorLines.reset();
    if (MF_Start == this) MF_Start = nullptr;
    if (MainBar == this) SetMainBar(nullptr);
}

void TMF_Start::ShowErrorBox(int code) { ShowNumberedError(code); }

void TMF_Start::ShowErrorBoxLater(int code) {
    if (!Application) {
        ShowErrorBox(code);
        return;
    }
    Application->QueueCall([code] {
        if (MF_Start) MF_Start->ShowErrorBox(code);
    });
}

void TMF_Start::FormCreate(TObject*) {
    // 1. The version code, fixed for the run.
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;
    GetVersionExA(&info);
    WindowsVersion = VersionCode(info);

    // 3. The scratch folder in the per-user data folder.
    const std::string windowsFolder = GetWindowsDirectoryA();
    ScratchFolder = windowsFolder + "/TEMP/VOSTRANE/";
    ScratchFolderNoBackslash = windowsFolder + "/TEMP/VOSTRANE";
    // The pages the program shows are written there, beside the runs'
    // output: each is shown alone, and no other page reads from there.
    TCppWebBrowser::SetPrivatePageFolder(ScratchFolder);

    // 4. One level only: a missing TEMP is not created. A folder that another
    //    user owns is refused, so nobody else can plant files a run will use.
    if (!CreatePrivateDirectory(ScratchFolderNoBackslash)) {
        StartupIncomplete = true;
        ShowErrorBox(1001);
        return;
    }

    // Saves cut short by an earlier session left their temporary files.
    Platform::RemoveStaleSaveFiles(ScratchFolderNoBackslash);
    // The debuggers' gate file: no debugger is held at start. (A failure
    // shows when a debugger is first parked: error 1292.)
    ResetGateFile(ScratchFolderNoBackslash);

    // 5. The user's data folders. They go beside the scratch folder, in the
    //    user's own data folder where projects and query files are kept: the
    //    program folder is read-only when the program is installed.
    if (!DirectoryExists(windowsFolder + "/Scripts")) CreateDir(windowsFolder + "/Scripts");
    if (!DirectoryExists(windowsFolder + "/Projects") && !CreateDir(windowsFolder + "/Projects")) ShowErrorBox(1275);
    if (!DirectoryExists(windowsFolder + "/Input") && !CreateDir(windowsFolder + "/Input")) ShowErrorBox(1276);

    // 6, 7. Per-slot state and the error-line lists.
    ClearSlotState();
    ClearRunSlots();
    for (int k = 0; k < kSlotCount; ++k) RunSlot(k).ErrorLines = std::make_unique<TStringList>();

    // 8. The standing CGI variables.
    if (!SetStandingVariables(ScratchFolder)) ShowErrorBox(1002);

    // Settings that cannot be saved are said once, here; the run goes on
    // with them in memory instead of failing at each value.
    std::string unsaved;
    if (!Platform::SettingsCanBeSaved(unsaved))
        MessageDlg("The settings cannot be saved: " + unsaved +
                       ".\r\nVostrane runs with them, but changes to them are lost when it ends.",
                   mtWarning, TMsgDlgButtons() << mbOK, 0);

    // 9. The recent-files menu.
    LoadRecentFiles();

    // 10. File types, then the settings, in one guarded block. A first start
    // writes every default back: one burst, not one file write per value.
    {
        Platform::RegistryBurst burst;
        TSettingsStore store;
        try {
            WriteFileTypes(store);
            ReadSettings(store);
        } catch (const std::exception&) {
            EditorFontName = "Courier New";
            EditorFontSize = "10";
        }
        store.CloseKey();
    }

    // 11. The working copy.
    ApplySettingsToWorkingCopy();

    // 12. The nine user CGI variables.
    std::string refusedVariables;
    SetUserVariables(refusedVariables);

    // 13. The debugger variables.
    SetStartupDebuggerVariables();

    // 14.
    ReportRefusedUserVariables(refusedVariables);

    // 15, 16.
    TopOffset = 0;
    CreateDebugConsole();
}

void TMF_Start::WriteFileTypes(TSettingsStore& store) {
    const std::string exe = GetModuleFileNameA();
    const std::string exeFolder = ExecutableFolder();
    store.SetRoot(HKEY_CLASSES_ROOT);
    if (DirectoryExists(exeFolder + "/Icons")) {
        const std::string open = "\"" + exe + "\" \"%1\"";
        auto icon = [&](const char* name) { return "\"" + exeFolder + "/Icons/" + name + "\""; };
        const std::pair<std::string, std::string> types[22] = {
            {"\\VostranePL", "Perl file"},
            {"\\VostranePM", "Perl module"},
            {"\\VostraneCGI", "Perl script"},
            {"\\VostraneMRB", "Query file"},
            {"\\VostranePPR", "Vostrane project"},
            {"\\.pl", "VostranePL"},
            {"\\.pm", "VostranePM"},
            {"\\.cgi", "VostraneCGI"},
            {"\\.mrb", "VostraneMRB"},
            {"\\.ppr", "VostranePPR"},
            {"\\VostranePL\\shell\\open\\command", open},
            {"\\VostranePL\\shell\\Edit\\command", open},
            {"\\VostranePM\\shell\\open\\command", open},
            {"\\VostranePM\\shell\\Edit\\command", open},
            {"\\VostraneCGI\\shell\\open\\command", open},
            {"\\VostraneCGI\\shell\\Edit\\command", open},
            {"\\VostranePPR\\shell\\open\\command", open},
            {"\\VostranePL\\DefaultIcon", icon("PL.ico")},
            {"\\VostranePM\\DefaultIcon", icon("PM.ico")},
            {"\\VostraneCGI\\DefaultIcon", icon("CGI.ico")},
            {"\\VostraneMRB\\DefaultIcon", icon("MRB.ico")},
            {"\\VostranePPR\\DefaultIcon", icon("PPR.ico")},
        };
        for (const auto& [key, value] : types) {
            if (!store.OpenKey(key)) continue;
            if (store.Read("") != value) store.Write("", value);
            store.CloseKey();
        }
    }
    store.SetRoot(HKEY_CURRENT_USER);
}

void TMF_Start::ReadSettings(TSettingsStore& store) {
    const std::string exeFolder = ExecutableFolder();

    // Keys that belong to the query editor's choice lists: only created.
    store.OpenKey("\\DDMenuTemp");
    store.CloseKey();
    store.OpenKey("\\DDMenu");
    store.CloseKey();

    // The program folder.
    if (store.OpenKey("\\Start")) {
        ProgramFolder = store.Read("Path");
        if (ProgramFolder.empty()) {
            ProgramFolder = exeFolder;
            if (DirectoryExists(exeFolder + "/Syntax")) store.Write("Path", ProgramFolder);
            else ShowErrorBox(1269);
        } else if (ProgramFolder != exeFolder) {
            if (DirectoryExists(exeFolder + "/Syntax")) {
                store.Write("Path", exeFolder);
                ProgramFolder = exeFolder;
            } else {
                ShowErrorBox(1274);
            }
        }
        store.CloseKey();
        Application->SetHelpFile(ProgramFolder + "/help/");
    }

    if (store.OpenKey("\\File\\Format")) {
        // Unix line ends by default: a script saved with CR LF does not start from its "#!" line here.
        texts_.out = store.ReadDefault("Out", "U");
        texts_.outRead = true;
        store.CloseKey();
    }
    if (store.OpenKey("\\View\\Screen")) {
        texts_.full = store.ReadDefault("Full", "f");
        texts_.fullRead = true;
        store.CloseKey();
    }
    if (store.OpenKey("\\View\\Perl")) {
        PerlExe = store.ReadDefault("Exe", "/usr/bin/perl");
        PerlDocFile = store.ReadDefault("Doc", "/usr/share/doc/perl/html/index.html");
        NewFileTemplate = store.ReadDefault("New", "#!/usr/bin/perl\r\n\r\n\r\n");
        texts_.debugger = store.ReadDefault("Debugger", "0");
        // An unknown choice counts as "0" for the run (below), and the store
        // is repaired to what the run uses.
        if (texts_.debugger != "0" && texts_.debugger != "1" && texts_.debugger != "2") {
            texts_.debugger = "0";
            store.Write("Debugger", texts_.debugger);
        }
        DebuggerKind = texts_.debugger;

        const std::string version = IntToStr(WindowsVersion);
        StoredWindowsVersion = store.Read("OS");
        if (StoredWindowsVersion.empty() || StoredWindowsVersion != version) store.Write("OS", version);
        const std::string intervalDefault = (WindowsVersion == wvWin98 || WindowsVersion == wvWinMe) ? "1" : "8";
        DebuggerIntervalText = store.Read("DInt");
        if (StoredWindowsVersion == version) {
            if (DebuggerIntervalText.empty()) {
                DebuggerIntervalText = intervalDefault;
                store.Write("DInt", DebuggerIntervalText);
            }
        } else {
            DebuggerIntervalText = intervalDefault;
            store.Write("DInt", DebuggerIntervalText);
        }
        HoldToRange(store, "DInt", DebuggerIntervalText, kIntervalRange);
        texts_.dint = DebuggerIntervalText;
        store.CloseKey();
    }
    if (store.OpenKey("\\View\\Editor")) {
        for (int k = 1; k <= 5; ++k) {
            texts_.ed[k] = store.ReadDefault("Ed" + IntToStr(k), kEditorIntDefaults[k]);
            HoldToRange(store, "Ed" + IntToStr(k), texts_.ed[k], kEditorNumberRanges[k - 1]);
        }
        for (int k = 1; k <= 18; ++k) texts_.op[k] = store.ReadDefault("Op" + IntToStr(k), kOptionDefaults[k]);
        store.CloseKey();
    }
    if (store.OpenKey("\\View\\Font")) {
        EditorFontName = store.ReadDefault("Font", "Courier New");
        EditorFontSize = store.ReadDefault("Size", "10");
        // The font dialog offers 8 to 24; a size that is no number at all
        // would reach every window as 0.
        HoldToRange(store, "Size", EditorFontSize, kFontSizeRange);
        int size = 0;
        if (!TryStrToInt(EditorFontSize, size)) {
            EditorFontSize = "10";
            store.Write("Size", EditorFontSize);
        }
        store.CloseKey();
    }
    if (store.OpenKey("\\View\\Dir")) {
        // An empty value is marked "-" in the store, but the working copy keeps
        // the empty text; both mean no execution folder.
        ExecutionFolder = store.Read("Set");
        if (ExecutionFolder.empty()) store.Write("Set", "-");
        store.CloseKey();
    }
    if (store.OpenKey("\\Run")) {
        texts_.warn = store.ReadDefault("Warn", "t");
        store.CloseKey();
    }
    if (store.OpenKey("\\Database")) {
        // The user's private server (edit/DatabaseTools.h): the same on every system.
        MySqlStartCommand = store.ReadDefault("Start", DefaultMySqlStartCommand());
        MySqlStopCommand = store.ReadDefault("Stop", DefaultMySqlStopCommand());
        store.CloseKey();
    }
    if (store.OpenKey("\\Tips")) {
        texts_.dtip = store.ReadDefault("DTip", "f");
        // The index of the next tip is read when the Tip window opens; one
        // outside the tips is repaired here, whether the window opens or not.
        std::string tip = store.Read("CTip");
        if (!tip.empty()) HoldToRange(store, "CTip", tip, kTipIndexRange);
        store.CloseKey();
    }
    if (store.OpenKey("\\Perl\\EnvVar")) {
        for (int k = 1; k <= 9; ++k) {
            EnvVarNames[k - 1] = store.ReadDefault("Opt" + IntToStr(k) + "K", kEnvNameDefaults[k - 1]);
            EnvVarValues[k - 1] = store.ReadDefault("Opt" + IntToStr(k) + "V", kEnvValueDefaults[k - 1]);
        }
        store.CloseKey();
    }
}

namespace {
// The value of a text that writes a number in a usual way: decimal digits of
// any length, "$" or "0x" hexadecimal, a fraction or an exponent ("1e309");
// false for anything else ("abc", "inf").
bool NumberValue(const std::string& text, long double& value) {
    std::string t = Trim(text);
    const auto digits = [&](size_t& i, bool hex) {
        const size_t from = i;
        while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) ||
                                (hex && std::isxdigit(static_cast<unsigned char>(t[i])))))
            ++i;
        return i > from;
    };
    size_t i = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
    if (i < t.size() && t[i] == '$') t.replace(i, 1, "0x");
    if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0) {
        i += 2;
        if (!digits(i, true) || i != t.size()) return false;
    } else {
        const bool whole = digits(i, false);
        bool fraction = false;
        if (i < t.size() && t[i] == '.') fraction = digits(++i, false);
        if (!whole && !fraction) return false;
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            if (!digits(i, false)) return false;
        }
        if (i != t.size()) return false;
    }
    // Beyond what a long double holds, strtold gives the largest value of its sign.
    value = std::strtold(t.c_str(), nullptr);
    return true;
}
}   // namespace

// A stored number outside the range the Properties dialog accepts (written
// by hand, or by an older version), or one the class library cannot read as
// an integer (too many digits, "0x" hexadecimal, an exponent), is taken as
// the nearest integer inside the range, and the store is repaired. Text that
// is no number is left to the rules of the working copy.
void TMF_Start::HoldToRange(TSettingsStore& store, const std::string& name, std::string& text, SettingRange range) {
    int value = 0;
    if (TryStrToInt(text, value) && value >= range.low && value <= range.high) return;
    long double number = 0;
    if (!NumberValue(text, number)) return;
    value = number < range.low ? range.low : number > range.high ? range.high : static_cast<int>(number);
    text = IntToStr(value);
    store.Write(name, text);
}

void TMF_Start::ApplySettingsToWorkingCopy() {
    // 1. The five editor integers and the debugger interval: all or none.
    int values[6];
    bool ok = true;
    for (int k = 1; k <= 5 && ok; ++k) ok = TryStrToInt(texts_.ed[k], values[k - 1]);
    if (ok) ok = TryStrToInt(texts_.dint, values[5]);
    if (ok) {
        BlockIndent = values[0];
        TabStop = values[1];
        GutterWidth = values[2];
        MarginPosition = values[3];
        LeftIndent = values[4];
        DebuggerInterval = values[5];
    } else {
        SetFallbackEditorMetrics();
        DebuggerInterval = 5;
    }
    // 2, 3. Flags.
    HideTipsAtStartup = texts_.dtip == "t";
    for (int k = 1; k <= 18; ++k) EditorOptions[k] = texts_.op[k] == "t";
    AutoIndent1->SetChecked(EditorOptions[1]);
    Linenumber1->SetChecked(EditorOptions[5]);
    Syntaxhighlighting1->SetChecked(EditorOptions[14]);
    Wordwrap1->SetChecked(EditorOptions[17]);
    // 4.
    WarningsOn = texts_.warn == "t";
    wWarnings1->SetChecked(WarningsOn);
    // 5. The saving format.
    if (texts_.out == "U") Unix1->SetChecked(true);
    else if (texts_.out == "M") Mac1->SetChecked(true);
    else Windows1->SetChecked(true);
    // 6.
    if (texts_.full == "t") FullScreen1->SetChecked(true);
    // A debugger choice other than "0", "1" and "2" counts as "0" for this run.
    if (DebuggerKind != "0" && DebuggerKind != "1" && DebuggerKind != "2") DebuggerKind = "0";
}

void TMF_Start::SetFallbackEditorMetrics() {
    BlockIndent = 2;
    TabStop = 8;
    GutterWidth = 32;
    MarginPosition = 80;
    LeftIndent = 4;
}

void TMF_Start::SetUserVariables(std::string& refused) {
    for (int k = 0; k < 9; ++k) {
        const std::string n = Trim(EnvVarNames[k]), v = Trim(EnvVarValues[k]);
        if (n.empty() || n == "-" || v.empty() || v == "-") continue;
        // A stored reserved name (PATH, PERL5OPT, LD_PRELOAD ...), written by
        // hand or by an older version, is not set: it would change how perl
        // and every child runs.
        if (TMF_EnvVar::IsReservedName(n)) continue;
        if (SetUserVariable(EnvVarNames[k], EnvVarValues[k])) continue;
        const std::string why = TMF_EnvVar::PairProblem(EnvVarNames[k], EnvVarValues[k]);
        refused += (why.empty() ? "The variable " + EnvVarNames[k] + " cannot be set." : why) + "\r\n";
    }
}

void TMF_Start::ReportRefusedUserVariables(const std::string& refused) {
    // The pairs stay stored as they are (the user mends them in the dialog);
    // what was said about them is kept beside them, so that the same pairs
    // are reported at one start, not at every start.
    std::string said;
    TSettingsStore store;
    try {
        if (store.OpenKey("\\Perl\\EnvVar")) {
            said = store.Read("Refused");
            if (said != refused) store.Write("Refused", refused);
        }
    } catch (const std::exception&) {
        said.clear();
    }
    store.CloseKey();
    if (refused.empty() || said == refused) return;
    MessageDlg("These stored environment variables are not given to scripts:\r\n" + refused +
                   "Change them in Perl > Environment Variables.",
               mtWarning, TMsgDlgButtons() << mbOK, 0);
}

void TMF_Start::FormShow(TObject*) {
    SetBounds(4, 4, Screen->Width() - 8, Height());
    MinFrameHeight = GetSystemMetrics(SM_CYMIN);
    if (MinFrameHeight < 8) MinFrameHeight = 28;
    MenuBarHeight = GetSystemMetrics(SM_CYMENU);
    if (MenuBarHeight < 8) MenuBarHeight = 19;
    BarHeight = MinFrameHeight + MenuBarHeight + (WindowsVersion == wvWinXP ? 27 : 26);
    SetConstraints(480, BarHeight, 0, BarHeight);
    SetBounds(4, 4, Screen->Width() - 8, BarHeight);
    // The side window stands below the bar; script windows are placed from the offset.
    if (BarHeight + 8 > 83) {
        if (MF_Sub) MF_Sub->SetTop(BarHeight + 8);
        TopOffset = BarHeight - 75;
    } else {
        TopOffset = 0;
    }
    if (MF_Sub) MF_Sub->TopOffset = TopOffset;
    if (!HideTipsAtStartup) Timer3->SetEnabled(true);
}

void TMF_Start::FormConstrainedResize(TObject*, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
    MinWidth = 480;
    MinHeight = MinFrameHeight + MenuBarHeight + (WindowsVersion == wvWinXP ? 27 : 26);
    MaxHeight = MinHeight;
}

void TMF_Start::FormClose(TObject*, TCloseAction&) { EndRun(); }

void TMF_Start::EndRun() {
    // A script or a copy still being made ready opens no window any more.
    CancelPendingLoads();
    StopChildProcesses();
    ReleaseDebugConsole();
    WriteSettingsAtExit();
    Application->HelpQuit();
}

void TMF_Start::FormDestroy(TObject*) {
    for (int k = 0; k < kSlotCount; ++k) RunSlot(k).ErrorLines.reset();
}

void TMF_Start::WriteSettingsAtExit() {
    // A start that stopped before reading the settings holds defaults, not the
    // user's values: writing them back would replace what the store holds.
    if (StartupIncomplete) return;
    const std::string out = Unix1->Checked() ? "U" : Mac1->Checked() ? "M" : "W";
    const std::string full = FullScreen1->Checked() ? "t" : "f";
    auto flag = [](bool b) { return std::string(b ? "t" : "f"); };
    TSettingsStore store;
    try {
        if (store.OpenKey("\\File\\Format")) store.Write("Out", out);
        if (store.OpenKey("\\View\\Screen")) store.Write("Full", full);
        if (store.OpenKey("\\View\\Editor")) {
            store.Write("Op1", flag(EditorOptions[1]));
            store.Write("Op5", flag(EditorOptions[5]));
            store.Write("Op14", flag(EditorOptions[14]));
            store.Write("Op17", flag(EditorOptions[17]));
        }
        if (store.OpenKey("\\Run")) store.Write("Warn", flag(WarningsOn));
    } catch (const std::exception&) {
        // The first failing write ends the writing, without a message.
    }
    store.CloseKey();
}

void TMF_Start::FullScreen1Click(TObject*) { FullScreen1->SetChecked(!FullScreen1->Checked()); }

void TMF_Start::SetExecutionDirectory2Click(TObject*) {
    std::string folder;
    if (!SelectDirectory("", folder)) return;
    ExecutionFolder = folder;
    SetMainDialogFolder(folder);
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse) SetScriptDialogFolder(k, folder);
    TSettingsStore store;
    try {
        if (store.OpenKey("\\View\\Dir")) store.Write("Set", folder);
    } catch (const std::exception&) {
        // A failure of the store is ignored here.
    }
}

void TMF_Start::Exit1Click(TObject*) { Close(); }

void TMF_Start::Dispatch(TMessage& message) {
    if (message.Msg == WM_USER) ReceiveHandOverChar(message);
}

// Timer3Timer (the Tip window at start-up) is in HelpCommands.cpp.
