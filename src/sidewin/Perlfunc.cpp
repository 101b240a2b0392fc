// The "Perlfunc" page: the help page of one of Perl's built-in functions,
// found by name in a fixed list (searched by prefix as the user types) and
// shown from the program folder's perlfunc pages in the page's browser.
#include <algorithm>

#include "sidewin/MF_Sub.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"

namespace {
// The function names in list order: the list box gets its rows from this vector in the same order,
// so row i is kNames[i]. Edit2Change and ShowPerlfuncPage both search this vector directly instead
// of the list box.
const std::vector<std::string> kNames = {
    "-X",
    "abs",
    "accept",
    "alarm",
    "atan2",
    "bind",
    "binmode",
    "bless",
    "caller",
    "chdir",
    "chmod",
    "chomp",
    "chop",
    "chown",
    "chr",
    "chroot",
    "close",
    "closedir",
    "connect",
    "continue",
    "cos",
    "crypt",
    "dbmclose",
    "dbmopen",
    "defined",
    "delete",
    "die",
    "do",
    "dump",
    "each",
    "endgrent",
    "endhostent",
    "endnetent",
    "endprotoent",
    "endpwent",
    "endservent",
    "eof",
    "eval",
    "exec",
    "exists",
    "exit",
    "exp",
    "fcntl",
    "fileno",
    "flock",
    "fork",
    "format",
    "formline",
    "getc",
    "getgrent",
    "getgrgid",
    "getgrnam",
    "gethostbyaddr",
    "gethostbyname",
    "gethostent",
    "getlogin",
    "getnetbyaddr",
    "getnetbyname",
    "getnetent",
    "getpeername",
    "getpgrp",
    "getppid",
    "getpriority",
    "getprotobyname",
    "getprotobynumber",
    "getprotoent",
    "getpwent",
    "getpwnam",
    "getpwuid",
    "getservbyname",
    "getservbyport",
    "getservent",
    "getsockname",
    "getsockopt",
    "glob",
    "gmtime",
    "goto",
    "grep",
    "hex",
    "import",
    "index",
    "int",
    "ioctl",
    "join",
    "keys",
    "kill",
    "last",
    "lc",
    "lcfirst",
    "length",
    "link",
    "listen",
    "local",
    "localtime",
    "lock",
    "log",
    "lstat",
    "m//",
    "map",
    "mkdir",
    "msgctl",
    "msgget",
    "msgrcv",
    "msgsnd",
    "my",
    "next",
    "no",
    "oct",
    "open",
    "opendir",
    "ord",
    "our",
    "pack",
    "package",
    "pipe",
    "pop",
    "pos",
    "print",
    "printf",
    "prototype",
    "push",
    "q//",
    "qq//",
    "qr//",
    "quotemeta",
    "qw//",
    "qx//",
    "rand",
    "read",
    "readdir",
    "readline",
    "readlink",
    "readpipe",
    "recv",
    "redo",
    "ref",
    "rename",
    "require",
    "reset",
    "return",
    "reverse",
    "rewinddir",
    "rindex",
    "rmdir",
    "s///",
    "scalar",
    "seek",
    "seekdir",
    "select",
    "semctl",
    "semget",
    "semop",
    "send",
    "setgrent",
    "sethostent",
    "setnetent",
    "setpgrp",
    "setpriority",
    "setprotoent",
    "setpwent",
    "setservent",
    "setsockopt",
    "shift",
    "shmctl",
    "shmget",
    "shmread",
    "shmwrite",
    "shutdown",
    "sin",
    "sleep",
    "socket",
    "socketpair",
    "sort",
    "splice",
    "split",
    "sprintf",
    "sqrt",
    "srand",
    "stat",
    "study",
    "sub",
    "substr",
    "symlink",
    "syscall",
    "sysopen",
    "sysread",
    "sysseek",
    "system",
    "syswrite",
    "tell",
    "telldir",
    "tie",
    "tied",
    "time",
    "times",
    "tr///",
    "truncate",
    "uc",
    "ucfirst",
    "umask",
    "undef",
    "unlink",
    "unpack",
    "unshift",
    "untie",
    "use",
    "utime",
    "values",
    "vec",
    "wait",
    "waitpid",
    "wantarray",
    "warn",
    "write",
    "y///",
};

// Names whose page carries another name; every other name is its own page.
constexpr struct {
    // The name as it appears in kNames.
    const char* name;
    // The file stem of the page that documents it, without folder or ".htm".
    const char* page;
} kAliases[] = {
    {"-X", "X"},
    {"m//", "m"},
    {"q//", "q"},
    {"qq//", "qq"},
    {"qr//", "qr"},
    {"qw//", "qw"},
    {"qx//", "qx"},
    {"s///", "s"},
    {"tr///", "tr"},
    {"y///", "y"},
    {"shmread", "shmwrite"},
    {"getgrnam", "getpwnam"},
    {"gethostbyname", "getpwnam"},
    {"getnetbyname", "getpwnam"},
    {"getprotobyname", "getpwnam"},
    {"getpwuid", "getpwnam"},
    {"getgrgid", "getpwnam"},
    {"getservbyname", "getpwnam"},
    {"gethostbyaddr", "getpwnam"},
    {"getnetbyaddr", "getpwnam"},
    {"getprotobynumber", "getpwnam"},
    {"getservbyport", "getpwnam"},
    {"getpwent", "getpwnam"},
    {"getgrent", "getpwnam"},
    {"gethostent", "getpwnam"},
    {"getnetent", "getpwnam"},
    {"getprotoent", "getpwnam"},
    {"getservent", "getpwnam"},
    {"setpwent", "getpwnam"},
    {"setgrent", "getpwnam"},
    {"sethostent", "getpwnam"},
    {"setnetent", "getpwnam"},
    {"setprotoent", "getpwnam"},
    {"setservent", "getpwnam"},
    {"endpwent", "getpwnam"},
    {"endgrent", "getpwnam"},
    {"endhostent", "getpwnam"},
    {"endnetent", "getpwnam"},
    {"endprotoent", "getpwnam"},
    {"endservent", "getpwnam"},
};
}   // namespace

// A reference to the namespace-level vector, so it stays valid as long as the program runs.
const std::vector<std::string>& PerlfuncNames() { return kNames; }

// A linear scan where the first alias entry that matches wins. For example, "getpwuid" gives
// "getpwnam", "tr///" gives "tr", and "print" is not in the table, so it comes back unchanged.
std::string PerlfuncPageName(const std::string& name) {
    for (const auto& a : kAliases)
        if (name == a.name) return a.page;
    return name;
}

// Builds the page from top to bottom: the tool bar, the search field panel, the list panel, a
// splitter, and then the browser panel, which fills what is left. The top-aligned controls are
// created in that order, so they stack in that order.
void TMF_Sub::BuildPerlfuncPage() {
    ToolBar4 = AddPageBar(TabSheet5, "ToolBar4",
                          {{&ToolButton29, "ToolButton29", "Go back", "Go back", "go-previous"},
                           {&ToolButton30, "ToolButton30", "Go forward", "Go forward", "go-next"},
                           {&ToolButton32, "ToolButton32", "Display", "Display", "system-search"}});
    ToolBar4->SetHeight(28);
    // Back and forward start disabled. Only CppWebBrowser1CommandStateChange enables them, when
    // the browser reports that it has history in that direction.
    ToolButton29->SetEnabled(false);
    ToolButton30->SetEnabled(false);
    ToolButton29->OnClick = [this](TObject* s) { ToolButton29Click(s); };
    ToolButton30->OnClick = [this](TObject* s) { ToolButton30Click(s); };
    ToolButton32->OnClick = [this](TObject* s) { ToolButton32Click(s); };

    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetParent(TabSheet5);
    Panel2->SetAlign(alTop);
    Panel2->SetHeight(23);
    Edit2 = new TEdit(this);
    Edit2->SetName("Edit2");
    Edit2->SetParent(Panel2);
    Edit2->SetBounds(2, 1, 178, 21);
    Edit2->SetFontBold(true);
    Edit2->SetFontColor(clPurple);
    // OnChange also fires when the text is set by code, which is why TakeListedName raises
    // PerlfuncListClick around its SetText.
    Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
    Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };

    Panel4 = new TPanel(this);
    Panel4->SetName("Panel4");
    Panel4->SetParent(TabSheet5);
    Panel4->SetAlign(alTop);
    Panel4->SetHeight(70);
    ListBox1 = new TListBox(this);
    ListBox1->SetName("ListBox1");
    ListBox1->SetParent(Panel4);
    ListBox1->SetAlign(alClient);
    // The rows are filled in kNames order, which keeps list row indexes equal to kNames indexes
    // for SetTopIndex and ItemIndex.
    for (const std::string& n : kNames) ListBox1->AddItem(n);
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };
    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    Splitter1->SetParent(TabSheet5);
    Splitter1->SetAlign(alTop);
    Splitter1->SetHeight(3);
    Splitter1->SetMinSize(48);

    Panel3 = new TPanel(this);
    Panel3->SetName("Panel3");
    Panel3->SetParent(TabSheet5);
    Panel3->SetAlign(alClient);
    CppWebBrowser1 = new TCppWebBrowser(this);
    CppWebBrowser1->SetName("CppWebBrowser1");
    CppWebBrowser1->SetParent(Panel3);
    CppWebBrowser1->SetAlign(alClient);
    CppWebBrowser1->OnCommandStateChange = [this](TObject* s, int c, bool e) {
        CppWebBrowser1CommandStateChange(s, c, e);
    };

    // Each panel gets an empty status text, so the status bar is cleared while the mouse is over
    // the search field, the list or the browser.
    for (TControl* c : std::initializer_list<TControl*>{Panel2, Panel3, Panel4}) StatusOver(c, "");
}

// The name is matched exactly, including letter case, so "Print" shows nothing.
void TMF_Sub::ShowPerlfuncPage(const std::string& name) {
    // Only the list's own names have pages: a typed path never reaches the
    // file system.
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) return;
    // The page name replaces the name here. For example, "s///" leads to the program folder +
    // "/perlfunc/s.htm".
    const std::string file =
        (MainBar ? MainBar->ProgramFolder : std::string()) + "/perlfunc/" + PerlfuncPageName(name) + ".htm";
    // A missing page file is ignored silently: nothing is navigated and nothing is reported.
    if (FileExists(file)) CppWebBrowser1->Navigate(file);
}

void TMF_Sub::ToolButton32Click(TObject*) { ShowPerlfuncPage(Edit2->Text()); }

void TMF_Sub::Edit2KeyPress(TObject*, char& Key) {
    // Key 13 is the carriage return that Enter produces, so Enter acts like the "Display" button.
    if (Key == 13) ShowPerlfuncPage(Edit2->Text());
}

void TMF_Sub::ListBox1DblClick(TObject*) {
    // The name has to be in the field first, because ShowPerlfuncPage reads the field and not the
    // list.
    TakeListedName();
    ShowPerlfuncPage(Edit2->Text());
}

void TMF_Sub::ListBox1Click(TObject*) { TakeListedName(); }

void TMF_Sub::TakeListedName() {
    const int i = ListBox1->ItemIndex();
    // With no row selected (ItemIndex below zero), the field is left as it is.
    if (i < 0) return;
    // The flag tells Edit2Change that this text came from the list, so the list does not scroll
    // away from the row just clicked. The flag is lowered again straight after, so typing scrolls
    // as usual.
    PerlfuncListClick = true;
    Edit2->SetText(ListBox1->Items(i));
    PerlfuncListClick = false;
}

void TMF_Sub::Edit2Change(TObject*) {
    const std::string s = Edit2->Text();
    // The colour update below runs in both cases; only the scrolling depends on the flag.
    if (!PerlfuncListClick) {
        // The item sharing the longest prefix with the text goes to the top;
        // the first of equals wins, and no match at all shows the first item.
        size_t best = 0, bestScore = 0;
        // Each name's score is the length of its common prefix with the text. For "ge", "getc"
        // scores 2 and is found first. The later "getgrent" also scores 2, but it does not beat 2,
        // so "getc" stays the best. Empty or unmatched text leaves best at 0, the first name "-X".
        for (size_t i = 0; i < kNames.size(); ++i) {
            const std::string& item = kNames[i];
            size_t score = 0;
            while (score < item.size() && score < s.size() && item[score] == s[score]) ++score;
            // A strict comparison, so an earlier name keeps a tie.
            if (score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        // This only scrolls the matching name to the top of the list. The selection and ItemIndex
        // do not change, so Enter still displays whatever is typed.
        ListBox1->SetTopIndex(static_cast<int>(best));
    }
    const bool known = std::find(kNames.begin(), kNames.end(), s) != kNames.end();
    // Navy marks text that is exactly one of the names, so it can be displayed. Purple, the colour
    // the field starts with, marks anything else.
    Edit2->SetFontColor(known ? clNavy : clPurple);
}

void TMF_Sub::ToolButton29Click(TObject*) { CppWebBrowser1->GoBack(); }
void TMF_Sub::ToolButton30Click(TObject*) { CppWebBrowser1->GoForward(); }

// The browser reports when going back or forward becomes possible or impossible, and the two
// buttons mirror that. Other commands are ignored.
void TMF_Sub::CppWebBrowser1CommandStateChange(TObject*, int Command, bool Enable) {
    if (Command == TCppWebBrowser::CSC_NAVIGATEBACK) ToolButton29->SetEnabled(Enable);
    else if (Command == TCppWebBrowser::CSC_NAVIGATEFORWARD) ToolButton30->SetEnabled(Enable);
}
