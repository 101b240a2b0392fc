#include "sidewin/MF_Sub.h"

#include <cstdio>

#include "platform/vcl/Builders.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Startup.h"
#include "platform/win/ShellFolders.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"

TMF_Sub* MF_Sub = nullptr;

namespace {
TTabSheet* Sheet(TMF_Sub* f, TPageControl* pc, const char* name, const char* caption) {
    auto* t = new TTabSheet(f);
    t->SetName(name);
    t->SetCaption(caption);
    t->SetPageControl(pc);
    t->SetTabVisible(false);   // the page buttons switch the pages
    return t;
}

// The page buttons, in their order on the bar, with their page indexes and pictures.
struct PageButton {
    int page;
    const char* name;
    const char* caption;
    const char* picture;
};
constexpr PageButton kPages[] = {{0, "ToolButton1", "Directory Window", "folder"},
                                 {2, "ToolButton3", "Code Library", "accessories-text-editor"},
                                 {1, "ToolButton2", "Projects", "document-properties"},
                                 {4, "ToolButton5", "Perlfunc", "help-browser"},
                                 {5, "ToolButton6", "Table of characters", "accessories-character-map"}};
}   // namespace

TMF_Sub::TMF_Sub(TComponent* owner) : TForm(owner) {
    SetName("MF_Sub");
    SetCaption("Directory Window");
    SetBounds(4, 83, 198, 478);
    SetFormStyle(fsNormal);
    SetConstraints(185, 320, 0, 0);
    SetBorderIcons(false, false, false);   // a title bar without buttons
    BuildFrame();

    BuildDirectoryPage();
    BuildProjectsPage();
    BuildCodeLibraryPage();
    BuildPerlfuncPage();
    BuildCharacterPage();

    // Visible in its form: the application shows it right after creating it.
    SetVisible(true);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnCanResize = [this](TObject* s, int& w, int& h, bool& r) { FormCanResize(s, w, h, r); };
}

void TMF_Sub::BuildFrame() {
    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetHeight(29);
    auto pageButton = [this](const PageButton& p) {
        TToolButton* b = NewToolButton(this, ToolBar1, p.name, p.caption, p.picture, tbsCheck);
        b->SetGrouped(true);
        StatusOver(b, p.caption);
        return b;
    };
    ToolButton1 = pageButton(kPages[0]);
    ToolButton3 = pageButton(kPages[1]);
    ToolButton2 = pageButton(kPages[2]);
    ToolButton5 = pageButton(kPages[3]);
    ToolButton6 = pageButton(kPages[4]);
    auto* divider = new TToolButton(this);
    divider->SetParent(ToolBar1);
    divider->SetStyle(tbsDivider);
    ToolButton1->OnClick = [this](TObject* s) { ToolButton1Click(s); };
    ToolButton2->OnClick = [this](TObject* s) { ToolButton2Click(s); };
    ToolButton3->OnClick = [this](TObject* s) { ToolButton3Click(s); };
    ToolButton5->OnClick = [this](TObject* s) { ToolButton5Click(s); };
    ToolButton6->OnClick = [this](TObject* s) { ToolButton6Click(s); };
    StatusOver(ToolBar1, "");

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetParent(this);
    StatusBar1->SetAlign(alBottom);
    StatusBar1->SetHeight(21);
    StatusBar1->SetMouseTracking(true);
    StatusBar1->OnMouseMove = [this](TObject* s, int x, int y) { StatusBar1MouseMove(s, x, y); };

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetAlign(alClient);
    TabSheet1 = Sheet(this, PageControl1, "TabSheet1", "Directory Window");
    TabSheet2 = Sheet(this, PageControl1, "TabSheet2", "Projects");
    TabSheet3 = Sheet(this, PageControl1, "TabSheet3", "Code Library");
    TabSheet4 = Sheet(this, PageControl1, "TabSheet4", "");
    TabSheet5 = Sheet(this, PageControl1, "TabSheet5", "Perlfunc");
    TabSheet6 = Sheet(this, PageControl1, "TabSheet6", "Table of characters");
    // In the form the Code Library page is the active one; the show handler
    // puts the Directory Window in front before the user sees the window.
    ToolButton3->SetDown(true);
    PageControl1->SetActivePageIndex(2);
}

TToolBar* TMF_Sub::AddPageBar(TTabSheet* sheet, const char* name, std::initializer_list<BarButton> buttons) {
    auto* bar = new TToolBar(this);
    bar->SetName(name);
    bar->SetParent(sheet);
    bar->SetAlign(alTop);
    StatusOver(bar, "");
    for (const BarButton& b : buttons) {
        TToolButton* button = NewToolButton(this, bar, b.Name, b.Hint, b.Picture, tbsButton);
        StatusOver(button, b.Status);
        *b.Button = button;
    }
    return bar;
}

void TMF_Sub::StatusOver(TControl* control, const std::string& text) {
    control->SetMouseTracking(true);
    control->OnMouseMove = [this, text](TObject*, int, int) { StatusBar1->SetSimpleText(text); };
}

TToolButton* TMF_Sub::PageToolButton(TToolBar* bar, const char* name, const char* hint, const char* picture,
                                     TToolButtonStyle style) {
    TToolButton* b = NewToolButton(this, bar, name, hint, picture, style);
    StatusOver(b, hint);
    return b;
}

void TMF_Sub::StatusBar1MouseMove(TObject*, int, int) {
    // A Directory Window path too long for the bar can be read in full in
    // the bar's tooltip; anything else clears the text.
    if (ToolButton1->Down() && FolderPath.rfind("::", 0) != 0) {
        StatusBar1->SetSimpleText(FolderPath);
        StatusBar1->SetHint(FolderPath);
        StatusBar1->SetShowHint(true);
        return;
    }
    StatusBar1->SetSimpleText("");
    StatusBar1->SetHint("");
    StatusBar1->SetShowHint(false);
}

void TMF_Sub::FormCreate(TObject*) {
    LibraryNodeCount = 0;
    PerlfuncListClick = false;
    LibraryPaths.clear();
    SnippetLines.clear();
    ReloadCodeLibrary();

    StringGrid1->SetCells(0, 0, "");
    StringGrid1->SetCells(1, 0, " File");
    StringGrid1->SetCells(2, 0, " Path");

    std::string last;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(RegistryRoot + "\\Additional\\Project", true)) {
            last = reg.ReadString("LastVostranePRJ");
            if (last.empty()) reg.WriteString("LastVostranePRJ", "-");
            reg.CloseKey();
        }
        if (reg.OpenKey(RegistryRoot + "\\Additional\\DirList", true)) {
            LoadFolderHistory(reg);
            reg.CloseKey();
        }
    } catch (const std::exception&) {
        // The store's failures at start-up are not reported; start-up goes on.
    }
    ProjectFile.clear();
    if (!last.empty() && last != "-" && FileExists(last)) {
        // The last project is read once the start-up is over and the windows
        // are on their way to the display: a long one would otherwise hold
        // the start-up. A project opened meanwhile (the command line's) is
        // left as it is.
        ProjectFile = last;
        Application->QueueCallWhenIdle([this, last] {
            if (MF_Sub == this && ProjectFile == last) LoadProject(last);
        });
    }

    ComboBox2->SetItemIndex(0);
    FillCharacterTable();

    // The Directory Window starts at the Computer root.
    FolderIdList.clear();
    ReleaseShellItems();
    BrowseToItemIdList(Platform::kComputerFolder);
}

void TMF_Sub::FormCanResize(TObject*, int& NewWidth, int&, bool&) {
    // The Projects grid's " Path" column fills what the first two leave.
    FillPathColumn();
    ComboBox2->SetWidth(NewWidth - 20);
    Edit2->SetWidth(NewWidth - 20);
    ToolBar1->SetWidth(NewWidth - 8);
}

void TMF_Sub::ShowErrorBox(int code) { ShowNumberedError(code); }

void TMF_Sub::SelectPage(int page) {
    for (const PageButton& p : kPages) {
        if (p.page != page) continue;
        PageControl1->SetActivePageIndex(page);
        SetCaption(p.caption);
    }
    if (TToolButton* b = PageButtonOf(page)) b->SetDown(true);
}

TToolButton* TMF_Sub::PageButtonOf(int page) const {
    switch (page) {
        case 0:
            return ToolButton1;
        case 1:
            return ToolButton2;
        case 2:
            return ToolButton3;
        case 4:
            return ToolButton5;
        case 5:
            return ToolButton6;
        default:
            return nullptr;
    }
}

void ShowSideWindowPage(int page) {
    if (!MF_Sub) return;
    if (!MF_Sub->Visible()) MF_Sub->Show();
    if (MF_Sub->WindowState() == wsMinimized) MF_Sub->SetWindowState(wsNormal);
    MF_Sub->BringToFront();
    MF_Sub->SetFocus();
    // Only a page with a button is shown; its button goes down with it.
    if (MF_Sub->PageButtonOf(page)) MF_Sub->SelectPage(page);
}

void TMF_Sub::ToolButton1Click(TObject*) { SelectPage(0); }
void TMF_Sub::ToolButton2Click(TObject*) { SelectPage(1); }
void TMF_Sub::ToolButton3Click(TObject*) { SelectPage(2); }
void TMF_Sub::ToolButton5Click(TObject*) { SelectPage(4); }
void TMF_Sub::ToolButton6Click(TObject*) { SelectPage(5); }

void TMF_Sub::FormShow(TObject*) {
    // Only the first showing places the window and checks the system.
    if (ShownBefore()) return;
    // 1. Place the window; a low screen shortens it.
    int top = 83, height = 480;
    if (Screen->Height() < top + 517) height = Screen->Height() - top - 37;
    SetBounds(4, top, 198, height);

    // 2. Windows versions this program cannot run on end it at once.
    if (MainBar && (MainBar->WindowsVersion == 1 || MainBar->WindowsVersion == 2 || MainBar->WindowsVersion == 5)) {
        MessageDlg(
            "Vostrane has the following system\r\nrequirements which are not met by\r\nyour system:\r\n\r\n"
            "At least Windows 98 (4.10) or Windows 2000 (5.0).",
            mtError, TMsgDlgButtons() << mbYes, 0);
        MainBar->Close();
    }

    // 3.
    SelectPage(0);

    // 4. The file named on the command line (the first argument only).
    if (ParamCount() >= 1) {
        // By its whole path: the recent files and the last project are
        // found again from any folder.
        const std::string arg = ExpandFileName(ParamStr(1));
        const std::string ext = ExtractFileExt(arg);
        if (!NotRegularFileReason(arg).empty()) {
            // A FIFO, a device or a socket is refused with the reason,
            // whatever its name ends in, as everywhere else.
            MessageDlg(CannotOpenFileText(arg), mtError, TMsgDlgButtons() << mbYes, 0);
        } else if (ext == ".cgi" || ext == ".CGI" || ext == ".pl" || ext == ".PL" || ext == ".pm" || ext == ".PM") {
            if (MainBar) OpenScriptFile(2, arg);
        } else if (ext == ".ppr" || ext == ".PPR") {
            SelectPage(1);
            LoadProjectFile(this, arg, 1271, 1270, [this](int c) { ShowErrorBox(c); });
        }
    }
}

void TMF_Sub::FormDestroy(TObject*) {
    LibraryPaths.clear();
    SnippetLines.clear();
    if (ProjectFile.empty()) return;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    try {
        if (reg.OpenKey(RegistryRoot + "\\Additional\\Project", true)) reg.WriteString("LastVostranePRJ", ProjectFile);
    } catch (const std::exception&) {
        // Nothing to report while the program ends.
    }
}
// ---- View > "Additional Window" ----
