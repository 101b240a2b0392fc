#include "sidewin/MF_Sub.h"

#include <cstdio>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Startup.h"
#include "shell/MF_Start.h"

TMF_Sub* MF_Sub = nullptr;

namespace {
constexpr size_t kProjectRecordSize = 1025;

TToolButton* Button(TMF_Sub* f, TToolBar* bar, const char* name, const char* hint, TToolButtonStyle style) {
    auto* b = new TToolButton(f);
    b->SetName(name);
    b->SetParent(bar);
    b->SetCaption(hint);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->SetStyle(style);
    return b;
}
}  // namespace

TMF_Sub::TMF_Sub(TComponent* owner) : TForm(owner) {
    SetName("MF_Sub");
    SetCaption("Directory Window");
    SetBounds(4, 83, 198, 480);
    SetFormStyle(fsNormal);
    SetBorderIcons(false, false, false);   // a title bar without buttons

    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(alTop);
    ToolButton1 = Button(this, ToolBar1, "ToolButton1", "Directory Window", tbsCheck);
    ToolButton2 = Button(this, ToolBar1, "ToolButton2", "Projects", tbsCheck);
    ToolButton1->SetGrouped(true);
    ToolButton2->SetGrouped(true);
    ToolButton1->OnClick = [this](TObject*) { SelectPage(0); };
    ToolButton2->OnClick = [this](TObject*) { SelectPage(1); };

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetAlign(alClient);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetName("TabSheet1");
    TabSheet1->SetCaption("Directory Window");
    TabSheet1->SetPageControl(PageControl1);
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetName("TabSheet2");
    TabSheet2->SetCaption("Projects");
    TabSheet2->SetPageControl(PageControl1);
    // The page buttons switch the pages; the page control's own tabs are never seen.
    for (TTabSheet* t : {TabSheet1, TabSheet2}) t->SetTabVisible(false);

    ToolBar2 = new TToolBar(this);
    ToolBar2->SetName("ToolBar2");
    ToolBar2->SetParent(TabSheet2);
    ToolBar2->SetAlign(alTop);
    ToolButton15 = Button(this, ToolBar2, "ToolButton15", "Add file into project", tbsButton);
    ToolButton16 = Button(this, ToolBar2, "ToolButton16", "Remove file from project", tbsButton);
    ToolButton40 = Button(this, ToolBar2, "ToolButton40", "Open as script", tbsButton);
    ToolButton16->SetEnabled(false);
    ToolButton40->SetEnabled(false);

    StringGrid1 = new TStringGrid(this);
    StringGrid1->SetName("StringGrid1");
    StringGrid1->SetParent(TabSheet2);
    StringGrid1->SetAlign(alClient);
    StringGrid1->SetColCount(3);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetFixedCols(1);

    // Disabled until a script editor has the focus (and, for the Code Library
    // buttons, a snippet is selected).
    ToolButton17 = Button(this, nullptr, "ToolButton17", "Paste at cursor", tbsButton);
    ToolButton18 = Button(this, nullptr, "ToolButton18", "Copy", tbsButton);
    ToolButton34 = Button(this, nullptr, "ToolButton34", "Paste at cursor", tbsButton);
    for (TToolButton* b : {ToolButton17, ToolButton18, ToolButton34}) b->SetEnabled(false);

    // Visible in its form: the application shows it right after creating it.
    SetVisible(true);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { if (!ShownBefore()) FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

void TMF_Sub::FormCreate(TObject*) {}

void TMF_Sub::ShowErrorBox(int code) {
    MessageDlg("\r\n   Error: " + IntToStr(code) + "     ", mtError, TMsgDlgButtons() << mbYes, 0);
}

void TMF_Sub::SelectPage(int page) {
    PageControl1->SetActivePageIndex(page);
    SetCaption(page == 1 ? "Projects" : "Directory Window");
    (page == 1 ? ToolButton2 : ToolButton1)->SetDown(true);
}

void TMF_Sub::FormShow(TObject*) {
    // 1. Place the window; a low screen shortens it.
    int top = 83, height = 480;
    if (Screen->Height() < top + 517) height = Screen->Height() - top - 37;
    SetBounds(4, top, 198, height);

    // 2. Windows versions this program cannot run on end it at once.
    if (MF_Start && (MF_Start->WindowsVersion == 1 || MF_Start->WindowsVersion == 2 || MF_Start->WindowsVersion == 5)) {
        MessageDlg("Vostrane has the following system\r\nrequirements which are not met by\r\nyour system:\r\n\r\n"
                   "At least Windows 98 (4.10) or Windows 2000 (5.0).",
                   mtError, TMsgDlgButtons() << mbYes, 0);
        MF_Start->Close();
    }

    // 3.
    SelectPage(0);

    // 4. The file named on the command line (the first argument only).
    if (ParamCount() >= 1) {
        const std::string arg = ParamStr(1);
        const std::string ext = ExtractFileExt(arg);
        if (ext == ".cgi" || ext == ".CGI" || ext == ".pl" || ext == ".PL" || ext == ".pm" || ext == ".PM") {
            if (MF_Start) MF_Start->OpenScriptFile(2, arg);
        } else if (ext == ".ppr" || ext == ".PPR") {
            SelectPage(1);
            LoadProjectFile(this, arg, 1271, 1270, [this](int c) { ShowErrorBox(c); });
        }
    }
}

void TMF_Sub::FormDestroy(TObject*) {
    if (ProjectFile.empty()) return;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    try {
        if (reg.OpenKey(RegistryRoot + "\\Additional\\Project", true)) reg.WriteString("LastVostranePRJ", ProjectFile);
    } catch (const std::exception&) {
        // Nothing to report while the program ends.
    }
}

void TMF_Sub::LoadProject(const std::string& path) {
    LoadProjectFile(this, path, 1257, 1256, [this](int c) { ShowErrorBox(c); });
}

void LoadProjectFile(TMF_Sub* sub, const std::string& path, int missingCode, int readCode,
                     const std::function<void(int)>& errorBox) {
    if (!FileExists(path)) {
        errorBox(missingCode);
        return;
    }
    TStringGrid* grid = sub->StringGrid1;
    grid->SetRowCount(2);
    for (int c = 0; c < 3; ++c) grid->SetCells(c, 1, "");
    sub->ProjectFile = path;

    std::FILE* f = std::fopen(path.c_str(), "r+b");
    bool failed = f == nullptr;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        const long n = size < 0 ? 0 : size / static_cast<long>(kProjectRecordSize);
        std::string record(kProjectRecordSize, '\0');
        for (long r = 1; r <= n; ++r) {
            if (std::fread(record.data(), 1, kProjectRecordSize, f) != kProjectRecordSize) {
                failed = true;
                break;
            }
            const std::string entry = record.substr(0, record.find('\0'));
            if (r >= 2) grid->SetRowCount(grid->RowCount() + 1);
            grid->SetCells(1, static_cast<int>(r), ExtractFileName(entry));
            grid->SetCells(2, static_cast<int>(r), ExtractFilePath(entry));
        }
        std::fclose(f);
    }
    if (failed) {
        sub->ProjectFile.clear();
        errorBox(readCode);
        return;
    }
    if (grid->Cells(1, 1).empty() && grid->Cells(2, 1).empty() && grid->RowCount() == 2) {
        sub->ToolButton15->SetEnabled(true);
        sub->ToolButton16->SetEnabled(false);
        sub->ToolButton40->SetEnabled(false);
    } else {
        sub->ToolButton15->SetEnabled(true);
        sub->ToolButton16->SetEnabled(true);
        sub->ToolButton40->SetEnabled(true);
        for (int r = 1; r < grid->RowCount(); ++r) grid->SetCells(0, r, " " + IntToStr(r));
    }
    std::string name = ExtractFileName(path);
    grid->SetHint("Project: " + name.substr(0, name.find('.')));
    grid->SetShowHint(true);
}

// ---- View > "Additional Window" ----

namespace {
// Shows the side window again (also after the user closed or minimized it),
// gives it the focus and switches to a page as its page button does.
void ShowSidePage(TToolButton* pageButton) {
    if (!MF_Sub) return;
    if (MF_Sub->WindowState() == wsMinimized) MF_Sub->SetWindowState(wsNormal);
    MF_Sub->Show();
    MF_Sub->BringToFront();
    if (!pageButton) return;   // a page this side window does not hold
    pageButton->Click();
    pageButton->SetDown(true);
}
}  // namespace

void TMF_Start::DirectoryWindow1Click(TObject*) { ShowSidePage(MF_Sub ? MF_Sub->ToolButton1 : nullptr); }
void TMF_Start::Project1Click(TObject*) { ShowSidePage(MF_Sub ? MF_Sub->ToolButton2 : nullptr); }
void TMF_Start::CodeLibrary2Click(TObject*) { ShowSidePage(nullptr); }
void TMF_Start::Help2Click(TObject*) { ShowSidePage(nullptr); }
void TMF_Start::N18Click(TObject*) { ShowSidePage(nullptr); }

void TMF_Start::BindSideWindowCommands() {
    DirectoryWindow1->OnClick = [this](TObject* s) { DirectoryWindow1Click(s); };
    CodeLibrary2->OnClick = [this](TObject* s) { CodeLibrary2Click(s); };
    Project1->OnClick = [this](TObject* s) { Project1Click(s); };
    Help2->OnClick = [this](TObject* s) { Help2Click(s); };
    N18->OnClick = [this](TObject* s) { N18Click(s); };
}
