// The dialog of the nine user environment variables: the name rule, the
// check of every row, "Default", and "Environment Variables..." of the main
// bar, which fills the dialog and applies and stores its result.
#include "cgi/MF_EnvVar.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "platform/win/Windows.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "mainbar/SettingsStore.h"
#include "mainbar/WebAddresses.h"
#include "text/TextEncoding.h"

const std::array<const char*, 9> EnvVarDefaultNames = {"REMOTE_ADDR",  "REMOTE_HOST",     "HTTP_COOKIE",
                                                       "SERVER_NAME",  "SERVER_ADMIN",    "HTTP_USER_AGENT",
                                                       "HTTP_REFERER", "SERVER_PROTOCOL", "SERVER_PORT"};
const std::array<const char*, 9> EnvVarDefaultValues = {"127.0.0.1",   "localhost",   "",         "localhost", "",
                                                        "Mozilla/4.0", Web::HomePage, "HTTP/1.1", "80"};

namespace {

// The standing CGI variables set at start, the per-run ones, the names the
// system keeps for itself, and those that change how perl, the debugger or
// any child runs.
const char* const kReservedNames[] = {"SERVER_SOFTWARE",
                                      "GATEWAY_INTERFACE",
                                      "DOCUMENT_ROOT",
                                      "REQUEST_METHOD",
                                      "CONTENT_LENGTH",
                                      "QUERY_STRING",
                                      "SCRIPT_NAME",
                                      "CONTENT_TYPE",
                                      "BLASTER",
                                      "CMDLINE",
                                      "COMSPEC",
                                      "PATH",
                                      "PROMPT",
                                      "TEMP",
                                      "TMP",
                                      "WINBOOTDIR",
                                      "WINDIR",
                                      "HOME",
                                      "SHELL",
                                      "IFS",
                                      "TMPDIR",
                                      "ENV",
                                      "BASH_ENV"};
// Every name that begins with one of these: the dynamic loader's (LD_PRELOAD,
// LD_LIBRARY_PATH ...) and perl's (PERL5OPT, PERL5DB, PERLDB_OPTS,
// PERL_UNICODE ...), on which the program's runs and its debugger depend.
const char* const kReservedPrefixes[] = {"LD_", "PERL"};
// A field's length limit that no typed or stored text reaches.
constexpr int kNoLimit = 1 << 28;

// perl's module search path, which a web server sets for its CGI scripts too
// and which changes nothing the program relies on.
const char* const kAllowedPerlNames[] = {"PERL5LIB", "PERLLIB"};

}   // namespace

bool TMF_EnvVar::IsReservedName(const std::string& name) {
    for (const char* r : kReservedNames)
        if (name == r) return true;
    for (const char* a : kAllowedPerlNames)
        if (name == a) return false;
    for (const char* p : kReservedPrefixes)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

std::string TMF_EnvVar::NameProblem(const std::string& trimmedName) {
    for (const char* a : kAllowedPerlNames)
        if (trimmedName == a) return "";
    if (IsReservedName(trimmedName)) return trimmedName + " is reserved for the system and the script runs.";
    for (char c : trimmedName)
        if (!((c >= 'A' && c <= 'Z') || c == '_'))
            return "\"" + trimmedName + "\": a name may hold only the capitals A to Z and \"_\".";
    return "";
}

bool TMF_EnvVar::IsValidName(const std::string& trimmedName) { return NameProblem(trimmedName).empty(); }

std::string TMF_EnvVar::PairProblem(const std::string& name, const std::string& value) {
    if (name.empty() || Platform::EnvironmentEntryFits(name, value)) return "";
    if (name.find_first_of(std::string("=\0", 2)) != std::string::npos)
        return "The name \"" + name + "\" holds \"=\": a script would read another variable.";
    if (value.find('\0') != std::string::npos) return "The value of " + name + " holds a zero byte.";
    const size_t entry = Platform::MaxEnvironmentEntry();
    const size_t limit = entry > name.size() + 1 ? entry - name.size() - 1 : 0;
    // Short enough for the dialog's one line.
    return name + " is " + IntToStr(static_cast<long long>(value.size())) + " bytes long; at most " +
           IntToStr(static_cast<long long>(limit)) + " fit.";
}

TMF_EnvVar::TMF_EnvVar(TComponent* owner) : TForm(owner) {
    SetName("MF_EnvVar");
    SetCaption("Environment Variables");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetFixedClientSize(410, 359);
    GroupBox1 = CreateControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 394, 306);
    Label1 = CreateControl<TLabel>(this, GroupBox1, "Label1", 14, 18, 145, 16);
    Label1->SetCaption("Variable Name");
    Label2 = CreateControl<TLabel>(this, GroupBox1, "Label2", 168, 18, 210, 16);
    Label2->SetCaption("Variable Value");
    TEdit** names[9] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    TEdit** values[9] = {&Edit10, &Edit11, &Edit12, &Edit13, &Edit14, &Edit15, &Edit16, &Edit17, &Edit18};
    // Created row by row, name then value: the tab order runs along the rows.
    for (int r = 0; r < 9; ++r) {
        const int top = 38 + r * 27;
        *names[r] = CreateControl<TEdit>(this, GroupBox1, "Edit" + IntToStr(r + 1), 14, top, 145, 21);
        *values[r] = CreateControl<TEdit>(this, GroupBox1, "Edit" + IntToStr(r + 10), 168, top, 210, 21);
        // The fields take any length, as the stored values may have.
        (*names[r])->SetMaxLength(kNoLimit);
        (*values[r])->SetMaxLength(kNoLimit);
        NameEdits[static_cast<size_t>(r)] = *names[r];
        ValueEdits[static_cast<size_t>(r)] = *values[r];
        (*names[r])->OnChange = [this, r](TObject*) { CheckNamesFromRow(r); };
        // A value a script could not be started with is refused as it is typed.
        (*values[r])->OnChange = [this, r](TObject*) { CheckNamesFromRow(r); };
    }
    // Why "OK" is disabled, in words: two lines below the last row, inside
    // the group box (a long name is shown shortened).
    Label3 = CreateControl<TLabel>(this, GroupBox1, "Label3", 14, 276, 364, 28);
    Label3->SetWordWrap(true);
    Label3->SetCaption("");
    Button1 = CreateControl<TButton>(this, this, "Button1", 246, 322, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);   // Enter in the dialog confirms it while "OK" is enabled
    Button1->SetEnabled(false);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = CreateControl<TButton>(this, this, "Button2", 327, 322, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->OnClick = [this](TObject*) { Close(); };
    CheckBox1 = CreateControl<TCheckBox>(this, this, "CheckBox1", 14, 326, 120, 17);
    CheckBox1->SetCaption("Default");
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TMF_EnvVar::SetValueLocked(int r, bool locked) {
    TEdit* e = ValueEdits[static_cast<size_t>(r)];
    e->SetReadOnly(locked);
    e->SetColor(locked ? clBtnFace : clWindow);
}

void TMF_EnvVar::CheckNamesFromRow(int r) {
    std::array<std::string, 9> n;
    for (int k = 0; k < 9; ++k) n[static_cast<size_t>(k)] = Trim(NameEdits[static_cast<size_t>(k)]->Text());
    const std::string& own = n[static_cast<size_t>(r)];
    if (own.empty()) SetValueLocked(r, true);
    if (!IsValidName(own)) {
        Button1->SetEnabled(false);
        SetValueLocked(r, true);
    } else {
        bool otherInvalid = false;
        for (int k = 0; k < 9; ++k)
            if (k != r && !IsValidName(n[static_cast<size_t>(k)])) otherInvalid = true;
        Button1->SetEnabled(!otherInvalid);
        if (!own.empty()) SetValueLocked(r, false);
    }
    if (HasDuplicateNames()) Button1->SetEnabled(false);
    if (!ShowNameProblem(n)) ShowValueProblem(n);
}

namespace {
// The problem's text with the name in it shortened in the middle, so that
// a name of any length leaves the sentence room in the dialog's two lines.
std::string WithNameShortened(std::string problem, const std::string& name) {
    constexpr size_t kMost = 24, kEnd = 10;
    const size_t at = name.size() > kMost ? problem.find(name) : std::string::npos;
    if (at == std::string::npos) return problem;
    // Cut between characters, never inside one's UTF-8 bytes.
    const size_t head = TextEncoding::CharStart(name, kEnd), tail = TextEncoding::CharEnd(name, name.size() - kEnd);
    return problem.replace(at, name.size(), name.substr(0, head) + "..." + name.substr(tail));
}
}   // namespace

bool TMF_EnvVar::ShowNameProblem(const std::array<std::string, 9>& names) {
    std::string problem;
    for (size_t k = 0; k < 9 && problem.empty(); ++k) {
        problem = NameProblem(names[k]);
        for (size_t j = k + 1; j < 9 && problem.empty(); ++j)
            if (!names[k].empty() && names[k] == names[j]) problem = names[k] + " is named twice.";
        if (!problem.empty()) problem = WithNameShortened(problem, names[k]);
    }
    Label3->SetCaption(problem);
    return !problem.empty();
}

void TMF_EnvVar::ShowValueProblem(const std::array<std::string, 9>& names) {
    std::string problem;
    for (size_t k = 0; k < 9 && problem.empty(); ++k) {
        std::string value = Trim(ValueEdits[k]->Text());
        if (value == "-") value.clear();
        problem = PairProblem(names[k], value);
        if (!problem.empty()) problem = WithNameShortened(problem, names[k]);
    }
    if (!problem.empty()) Button1->SetEnabled(false);
    Label3->SetCaption(problem);
}

bool TMF_EnvVar::HasDuplicateNames() const {
    for (int i = 0; i < 9; ++i) {
        const std::string a = Trim(NameEdits[static_cast<size_t>(i)]->Text());
        if (a.empty()) continue;
        for (int j = i + 1; j < 9; ++j)
            if (a == Trim(NameEdits[static_cast<size_t>(j)]->Text())) return true;
    }
    return false;
}

void TMF_EnvVar::FormShow(TObject*) {
    for (int r = 0; r < 9; ++r) CheckNamesFromRow(r);
}

void TMF_EnvVar::CheckBox1Click(TObject*) {
    if (!CheckBox1->Checked()) return;
    for (size_t r = 0; r < 9; ++r) {
        NameEdits[r]->SetText(EnvVarDefaultNames[r]);
        ValueEdits[r]->SetText(EnvVarDefaultValues[r]);
    }
    Button1->SetEnabled(true);
}

void TMF_EnvVar::Button1Click(TObject*) {
    SetModalResult(mrOk);
    Close();
}

void TMF_EnvVar::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void EditEnvironmentVariables() {
    auto* dialog = new TMF_EnvVar(Application);
    dialog->DoCreate();
    for (size_t k = 0; k < 9; ++k) {
        dialog->NameEdits[k]->SetText(MainBar->EnvVarNames[k] == "-" ? std::string() : MainBar->EnvVarNames[k]);
        dialog->ValueEdits[k]->SetText(MainBar->EnvVarValues[k] == "-" ? std::string() : MainBar->EnvVarValues[k]);
    }
    dialog->CheckBox1->SetChecked(false);
    if (dialog->ShowModal() != mrOk) return;

    for (size_t k = 0; k < 9; ++k) {
        MainBar->EnvVarNames[k] = Trim(dialog->NameEdits[k]->Text());
        MainBar->EnvVarValues[k] = Trim(dialog->ValueEdits[k]->Text());
        if (MainBar->EnvVarValues[k] == "-") MainBar->EnvVarValues[k].clear();
    }
    bool failed = false;
    for (size_t k = 0; k < 9; ++k) {
        if (MainBar->EnvVarNames[k].empty()) {
            MainBar->EnvVarValues[k] = "-";
            continue;
        }
        // OK is enabled only for valid names; a name that is not is never set.
        const std::string& name = MainBar->EnvVarNames[k];
        if (!TMF_EnvVar::IsValidName(name) || !SetUserVariable(name, MainBar->EnvVarValues[k])) failed = true;
    }
    if (failed) MainBar->ShowErrorBox(1090);

    try {
        Platform::RegistryBurst burst;   // the eighteen values in one write
        TSettingsStore store;
        if (store.OpenKey("\\Perl\\EnvVar")) {
            for (size_t k = 0; k < 9; ++k) {
                const std::string n = IntToStr(static_cast<long long>(k + 1));
                store.Write("Opt" + n + "K", MainBar->EnvVarNames[k].empty() ? "-" : MainBar->EnvVarNames[k]);
                store.Write("Opt" + n + "V", MainBar->EnvVarValues[k].empty() ? "-" : MainBar->EnvVarValues[k]);
            }
            store.CloseKey();
        }
    } catch (const std::exception&) {
        // A failure of the settings store is not reported.
    }
}
