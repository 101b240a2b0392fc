// The Projects page: a project is a named list of files kept in a ".ppr" file
// of 1025-byte records, each holding a full path ended by a zero byte. The
// page creates, opens and lists a project, adds and removes entries, reorders
// them by dragging grid rows and opens an entry in a script window.
//
// Every change of a project file is written as a whole through a temporary
// file and a rename, so the project is never missing or half written. Each
// change reads the file again first and the grid then shows what was
// written: another copy of the program may have changed the file since the
// grid was filled, and its records must survive.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "sidewin/MF_Sub.h"

namespace {
constexpr size_t kRecordSize = 1025;
constexpr size_t kMaxPathBytes = 1024;
// A larger file is not taken for a project (the README names the limit): it
// is refused before any of it is read.
constexpr size_t kMaxProjectEntries = 100000;

// The path of the record at the offset: the bytes before its first zero byte,
// ending at the record's last byte at the latest.
std::string RecordPath(const std::string& bytes, size_t offset) {
    size_t n = 0;
    while (n < kRecordSize - 1 && bytes[offset + n] != '\0') ++n;
    return bytes.substr(offset, n);
}

// Writes the path with its zero byte over the start of a 1025-byte record.
void PutRecordPath(std::string& bytes, size_t offset, const std::string& path) {
    bytes.replace(offset, path.size(), path);
    bytes[offset + path.size()] = '\0';
}

enum class ProjectRead { ok, failed, tooLarge };

// The whole project file, read only.
ProjectRead ReadProject(const std::string& path, std::string& bytes) {
    if (!IsRegularFile(path)) return ProjectRead::failed;   // a FIFO or device would block or never end
    try {
        bytes = LoadFileBytes(path, kMaxProjectEntries * kRecordSize + kRecordSize - 1);
        return ProjectRead::ok;
    } catch (const EFileTooLarge&) {
        return ProjectRead::tooLarge;
    } catch (const std::exception&) {
        return ProjectRead::failed;
    }
}

bool ReadProjectBytes(const std::string& path, std::string& bytes) {
    return ReadProject(path, bytes) == ProjectRead::ok;
}

// The paths of a project file's records, read a few records at a time: a
// long project is shown without holding its whole file (1 KB a record).
ProjectRead ReadProjectPaths(const std::string& path, std::vector<std::string>& paths) {
    if (!IsRegularFile(path)) return ProjectRead::failed;
    try {
        ReadFilePieces(path, kMaxProjectEntries * kRecordSize + kRecordSize - 1, 64 * kRecordSize,
                       [&](const char* p, size_t n) {
                           for (size_t at = 0; at + kRecordSize <= n; at += kRecordSize) {
                               const char* end = static_cast<const char*>(std::memchr(p + at, '\0', kRecordSize - 1));
                               paths.emplace_back(p + at, end ? end : p + at + kRecordSize - 1);
                           }
                       });
        return ProjectRead::ok;
    } catch (const EFileTooLarge&) {
        return ProjectRead::tooLarge;
    } catch (const std::exception&) {
        return ProjectRead::failed;
    }
}

// The paths of a project file's records, in order.
std::vector<std::string> RecordPaths(const std::string& bytes) {
    std::vector<std::string> paths;
    for (size_t k = 0; k < bytes.size() / kRecordSize; ++k) paths.push_back(RecordPath(bytes, k * kRecordSize));
    return paths;
}

// The full paths the grid shows, row 1 on (none when it shows no entries).
std::vector<std::string> GridPaths(TStringGrid* grid) {
    std::vector<std::string> paths;
    if (grid->RowCount() == 2 && grid->Cells(0, 1).empty()) return paths;
    for (int r = 1; r < grid->RowCount(); ++r) paths.push_back(grid->Cells(2, r) + grid->Cells(1, r));
    return paths;
}

// Writes a changed project file in place of the old one; a read-only project
// is refused as the class library's read-write open refuses it.
bool WriteProjectBytes(const std::string& path, const std::string& bytes) {
    return FileIsWritable(path) && TryReplaceFileBytes(path, bytes);
}

// A change of a project file the user may not write is refused in words:
// the numbered codes stand for failures the user can do nothing about.
void SayProjectNotWritable(const std::string& path) {
    MessageDlg("Cannot change project\r\n" + path + "\r\nYou may not write to this file.", mtError,
               TMsgDlgButtons() << mbOK, 0);
}

std::string ProjectHint(const std::string& path) {
    const std::string name = ExtractFileName(path);
    return "Project: " + name.substr(0, name.find('.'));
}

// The folder the project dialogs open in: the user's own projects folder.
std::string ProjectsFolder() {
    const std::string folder = GetWindowsDirectoryA() + "/Projects";
    ForceDirectories(folder);
    return folder;
}

bool HasEntries(TStringGrid* grid) { return !(grid->RowCount() == 2 && grid->Cells(0, 1).empty()); }

// Fills the grid's rows from the paths of a project's records: one row per
// record, at least one row below the header.
void FillRows(TStringGrid* grid, const std::vector<std::string>& paths) {
    const size_t n = paths.size();
    grid->SetRowCount(2);
    for (int c = 0; c < 3; ++c) grid->SetCells(c, 1, "");
    grid->SetRowCount(static_cast<int>(std::max<size_t>(n, 1)) + 1);
    for (size_t k = 1; k <= n; ++k) {
        grid->SetCells(1, static_cast<int>(k), ExtractFileName(paths[k - 1]));
        grid->SetCells(2, static_cast<int>(k), ExtractFilePath(paths[k - 1]));
    }
}
}   // namespace

void TMF_Sub::ShowProjectRows(const std::string& bytes) { ShowProjectRows(RecordPaths(bytes)); }

// Shows the open project's records in the grid, with the button states and
// numbering that go with them; the selected row stays where it was while the
// grid has it. The rows are made in one pass, each cell once, so a long
// project costs one pass.
void TMF_Sub::ShowProjectRows(const std::vector<std::string>& paths) {
    const int row = StringGrid1->Row();
    StringGrid1->BeginUpdate();
    FillRows(StringGrid1, paths);
    const bool empty = paths.empty();
    if (!empty) NumberProjectRows();
    StringGrid1->EndUpdate();
    ToolButton15->SetEnabled(true);
    ToolButton16->SetEnabled(!empty);
    ToolButton40->SetEnabled(!empty);
    StringGrid1->SetRow(std::min(std::max(row, 1), StringGrid1->RowCount() - 1));
}

bool IsFormPageExtension(const std::string& ext) {
    for (const char* e : {".html", ".HTML", ".htm", ".HTM", ".shtml", ".SHTML", ".shtm", ".SHTM", ".sht", ".SHT"})
        if (ext == e) return true;
    return false;
}

// ---- the page's controls ------------------------------------------------------

void TMF_Sub::BuildProjectsPage() {
    auto button = [this](const char* name, const char* hint, const char* picture, TToolButtonStyle style) {
        return PageToolButton(ToolBar2, name, hint, picture, style);
    };
    ToolBar2 = new TToolBar(this);
    ToolBar2->SetName("ToolBar2");
    ToolBar2->SetParent(TabSheet2);
    ToolBar2->SetAlign(alTop);
    ToolButton10 = button("ToolButton10", "New project", "folder-new", tbsButton);
    ToolButton11 = button("ToolButton11", "Open project", "document-open", tbsButton);
    ToolButton15 = button("ToolButton15", "Add file into project", "list-add", tbsButton);
    ToolButton16 = button("ToolButton16", "Remove file from project", "list-remove", tbsButton);
    ToolButton40 = button("ToolButton40", "Open as script", "document-open", tbsDropDown);
    ToolButton28 = button("ToolButton28", "Open in the current window", "window-new", tbsCheck);
    ToolButton15->SetEnabled(false);
    ToolButton16->SetEnabled(false);
    ToolButton40->SetEnabled(false);
    ToolButton40->SetImageIndex(12);

    PopupMenu1 = new TPopupMenu(this);
    auto item = [this](const char* name, const char* caption) {
        auto* m = new TMenuItem(this);
        m->SetName(name);
        m->SetCaption(caption);
        m->SetRadioItem(true);
        PopupMenu1->Items()->Add(m);
        return m;
    };
    Openasscript1 = item("Openasscript1", "Open as script");
    OpenasWebform1 = item("OpenasWebform1", "Open as HTML form");
    Openasqueryfile1 = item("Openasqueryfile1", "Open as query file");
    Openasscript1->SetChecked(true);
    Openasscript1->OnClick = [this](TObject* s) { Openasscript1Click(s); };
    OpenasWebform1->OnClick = [this](TObject* s) { OpenasWebform1Click(s); };
    Openasqueryfile1->OnClick = [this](TObject* s) { Openasqueryfile1Click(s); };
    ToolButton40->SetDropdownMenu(PopupMenu1);
    // The button's status text follows the chosen kind.
    ToolButton40->SetMouseTracking(true);
    ToolButton40->OnMouseMove = [this](TObject*, int, int) { StatusBar1->SetSimpleText(ToolButton40->Hint()); };

    StringGrid1 = new TStringGrid(this);
    StringGrid1->SetName("StringGrid1");
    StringGrid1->SetParent(TabSheet2);
    StringGrid1->SetAlign(alClient);
    StringGrid1->SetColCount(3);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetColWidth(0, 25);
    StringGrid1->SetColWidth(1, 77);
    StringGrid1->SetColWidth(2, 201);
    StringGrid1->SetDefaultRowHeight(16);
    StringGrid1->SetRowMoving(true);
    StringGrid1->SetRowSelect(true);
    StringGrid1->SetFixedInPlace();
    StatusOver(ToolBar2, "");
    StatusOver(StringGrid1, "");

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetFilter("Vostrane project files (*.ppr)|*.PPR");
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetFilter("Vostrane project files (*.ppr)|*.PPR");

    ToolButton10->OnClick = [this](TObject* s) { ToolButton10Click(s); };
    ToolButton11->OnClick = [this](TObject* s) { ToolButton11Click(s); };
    ToolButton15->OnClick = [this](TObject* s) { ToolButton15Click(s); };
    ToolButton16->OnClick = [this](TObject* s) { ToolButton16Click(s); };
    ToolButton40->OnClick = [this](TObject* s) { ToolButton40Click(s); };
    StringGrid1->OnDblClick = [this](TObject* s) { StringGrid1DblClick(s); };
    // The " Path" column follows the grid's width as the window is resized.
    StringGrid1->OnResize = [this](TObject*) { FillPathColumn(); };
    StringGrid1->OnRowMoved = [this](TObject* s, int from, int to) { StringGrid1RowMoved(s, from, to); };
}

// ---- loading ----------------------------------------------------------------------

void TMF_Sub::LoadProject(const std::string& path) {
    LoadProjectFile(this, path, 1257, 1256, [this](int c) { ShowErrorBox(c); });
}

void OpenHandedOverProject(const std::string& path) {
    if (!MF_Sub) return;
    MF_Sub->SetFocus();
    MF_Sub->SelectPage(1);
    LoadProjectFile(MF_Sub, path, 1273, 1272, [](int c) { MainBar->ShowErrorBox(c); });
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

    std::vector<std::string> paths;
    const ProjectRead read = ReadProjectPaths(path, paths);
    if (read != ProjectRead::ok) {
        sub->ProjectFile.clear();
        if (read == ProjectRead::tooLarge)
            MessageDlg("Cannot open project\r\n" + path + "\r\nIt is larger than a project can be (at most " +
                           IntToStr(static_cast<long long>(kMaxProjectEntries)) + " files).",
                       mtError, TMsgDlgButtons() << mbOK, 0);
        // A FIFO, a device or a socket is no project: refused with the
        // reason, as a script is.
        else if (const std::string reason = NotRegularFileReason(path); !reason.empty())
            MessageDlg("Cannot open project\r\n" + path + "\r\n" + reason, mtError, TMsgDlgButtons() << mbOK, 0);
        else errorBox(readCode);
        return;
    }
    sub->ShowProjectRows(paths);
    grid->SetHint(ProjectHint(path));
    grid->SetShowHint(true);
}

void TMF_Sub::NumberProjectRows() {
    const int last = StringGrid1->RowCount() - 1;
    for (int r = 1; r <= last; ++r) StringGrid1->SetCells(0, r, " " + IntToStr(r));
    // The numbers show whole (" 10" and up need more than the first width),
    // and the " Path" column still fills what the others leave. A number is
    // as wide as its digits together, so none is wider than its widest digit
    // repeated as often as the last number has digits: those ten texts are
    // measured instead of every row's number (a long project would otherwise
    // be measured number by number).
    std::vector<std::string> widest;
    const size_t digits = IntToStr(std::max(last, 1)).size();
    for (char d = '0'; d <= '9'; ++d) widest.push_back(" " + std::string(digits, d));
    const int before = StringGrid1->ColWidth(0);
    StringGrid1->FitColWidthToTexts(0, widest);
    if (StringGrid1->ColWidth(0) != before) FillPathColumn();
}

// The " Path" column fills what the first two columns leave of the grid's
// width; it is never narrowed.
void TMF_Sub::FillPathColumn() {
    const int gridWidth = StringGrid1->Width();
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += StringGrid1->ColWidth(c);
    if (sum < gridWidth - 12)
        StringGrid1->SetColWidth(2, gridWidth - StringGrid1->ColWidth(0) - StringGrid1->ColWidth(1) - 12);
}

// ---- new, open, add ----------------------------------------------------------------

void TMF_Sub::ToolButton11Click(TObject*) {
    OpenDialog1->SetInitialDir(ProjectsFolder());
    OpenDialog1->SetFileName("");
    if (OpenDialog1->Execute()) LoadProject(OpenDialog1->FileName());
}

void TMF_Sub::ToolButton10Click(TObject*) {
    SaveDialog1->SetInitialDir(ProjectsFolder());
    SaveDialog1->SetFileName("");
    if (!SaveDialog1->Execute()) return;
    std::string name = SaveDialog1->FileName();
    if (name.find(".ppr") == std::string::npos && name.find(".PPR") == std::string::npos) name += ".ppr";
    if (FileExists(name)) {
        ShowErrorBox(1264);
        return;
    }
    // Created only when nothing stands at the name, so no file is ever replaced.
    if (!CreateEmptyFile(name)) {
        ShowErrorBox(1265);
        return;
    }
    StringGrid1->SetRowCount(2);
    for (int c = 0; c < 3; ++c) StringGrid1->SetCells(c, 1, "");
    ProjectFile = name;
    StringGrid1->SetHint(ProjectHint(name));
    StringGrid1->SetShowHint(true);
    ToolButton15->SetEnabled(true);
    ToolButton16->SetEnabled(false);
    ToolButton40->SetEnabled(false);
}

void TMF_Sub::ToolButton15Click(TObject*) {
    TOpenDialog* dialog = ScriptSession.OpenDialog1;
    const std::string folder = StoredExecutionFolder();
    if (!folder.empty()) dialog->SetInitialDir(folder);
    dialog->SetFileName("");
    if (!dialog->Execute()) return;
    const std::string path = dialog->FileName();

    if (ProjectFile.empty() || !FileExists(ProjectFile)) {
        ShowErrorBox(1268);
        return;
    }
    if (path.size() > kMaxPathBytes) {
        MessageDlg("Length should be no more than 1024 symbols.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (!FileExists(path)) {
        ShowErrorBox(1267);
        return;
    }
    const std::string name = ExtractFileName(path), dir = ExtractFilePath(path);
    if (HasEntries(StringGrid1)) {
        for (int r = 1; r < StringGrid1->RowCount(); ++r) {
            if (StringGrid1->Cells(1, r) != name || StringGrid1->Cells(2, r) != dir) continue;
            if (MessageDlg("The file is under No. " + IntToStr(r) + ". To add?", mtConfirmation,
                           TMsgDlgButtons() << mbYes << mbNo, 0) != mrYes)
                return;
            break;
        }
    }

    // The new record goes on the last whole record, so readers find it even
    // after a file whose size was not a multiple of the record size; its
    // bytes after the path are zero.
    std::string bytes;
    if (!ReadProjectBytes(ProjectFile, bytes)) {
        ShowErrorBox(1266);
        return;
    }
    bytes.resize(bytes.size() / kRecordSize * kRecordSize);
    std::string record(kRecordSize, '\0');
    PutRecordPath(record, 0, path);
    if (bytes.size() / kRecordSize >= kMaxProjectEntries || !WriteProjectBytes(ProjectFile, bytes + record)) {
        if (!FileIsWritable(ProjectFile)) SayProjectNotWritable(ProjectFile);
        else ShowErrorBox(1266);
        return;
    }
    // The grid shows the file as written, with any entries added meanwhile.
    ShowProjectRows(bytes + record);
}

// ---- remove --------------------------------------------------------------------------

void TMF_Sub::ToolButton16Click(TObject*) { RemoveProjectEntry(StringGrid1->Row()); }

void TMF_Sub::RemoveProjectEntry(int row) {
    if (ProjectFile.empty() || !FileExists(ProjectFile)) {
        StringGrid1->SetHint("");
        StringGrid1->SetShowHint(false);
        ToolButton15->SetEnabled(false);
        ToolButton16->SetEnabled(false);
        ToolButton40->SetEnabled(false);
        ShowErrorBox(1255);
        return;
    }
    if (!HasEntries(StringGrid1)) {
        ToolButton16->SetEnabled(false);
        ToolButton40->SetEnabled(false);
        ShowErrorBox(1248);
        return;
    }
    // With one entry shown, that entry is removed whatever row is selected.
    const bool onlyEntry = StringGrid1->RowCount() == 2;
    if (onlyEntry) row = 1;
    if (row <= 0 || row >= StringGrid1->RowCount()) {
        ShowErrorBox(1254);
        return;
    }

    // The file is read again and the entry shown is taken out of what it holds
    // now: the record at the row's place when it still holds the row's path,
    // else the first record that does, else none. Records another copy of the
    // program added meanwhile stay.
    std::string bytes;
    if (!ReadProjectBytes(ProjectFile, bytes)) {
        ShowErrorBox(onlyEntry ? 1250 : 1251);
        return;
    }
    const std::string shown = StringGrid1->Cells(2, row) + StringGrid1->Cells(1, row);
    const std::vector<std::string> paths = RecordPaths(bytes);
    size_t drop = paths.size();
    if (static_cast<size_t>(row) <= paths.size() && paths[static_cast<size_t>(row) - 1] == shown)
        drop = static_cast<size_t>(row) - 1;
    else drop = static_cast<size_t>(std::find(paths.begin(), paths.end(), shown) - paths.begin());
    std::string kept;
    for (size_t i = 0; i < paths.size(); ++i)
        if (i != drop) kept += bytes.substr(i * kRecordSize, kRecordSize);
    if (!FileIsWritable(ProjectFile)) {
        SayProjectNotWritable(ProjectFile);
        return;
    }
    if (!TryReplaceFileBytes(ProjectFile, kept)) {
        ShowErrorBox(onlyEntry ? 1249 : 1252);
        return;
    }
    ShowProjectRows(kept);
}

// ---- reorder ---------------------------------------------------------------------------

void TMF_Sub::StringGrid1RowMoved(TObject*, int FromIndex, int ToIndex) {
    if (FromIndex == ToIndex) {
        NumberProjectRows();
        ShowErrorBox(1263);
        return;
    }
    const bool up = ToIndex < FromIndex;
    if (ProjectFile.empty() || !FileExists(ProjectFile)) {
        NumberProjectRows();
        ShowErrorBox(up ? 1260 : 1262);
        return;
    }
    const int failCode = up ? 1259 : 1261;
    std::string bytes;
    bool ok = ReadProjectBytes(ProjectFile, bytes);
    if (ok && !bytes.empty()) {
        // The move is made only on the records the grid showed before it:
        // when another copy of the program changed the file meanwhile, the
        // grid is shown the file as it is now and nothing is written.
        std::vector<std::string> before = GridPaths(StringGrid1);
        if (FromIndex >= 1 && ToIndex >= 1 && static_cast<size_t>(std::max(FromIndex, ToIndex)) <= before.size()) {
            const std::string moved = before[static_cast<size_t>(ToIndex) - 1];
            before.erase(before.begin() + ToIndex - 1);
            before.insert(before.begin() + FromIndex - 1, moved);
        }
        ok = RecordPaths(bytes) == before;
    }
    if (ok && !bytes.empty()) {
        // Record FromIndex goes to place ToIndex and the records between move
        // by one place; a moved path is written over the start of the record
        // that held its new place, as the file has always been rewritten.
        const size_t n = bytes.size() / kRecordSize;
        const size_t from = static_cast<size_t>(FromIndex), to = static_cast<size_t>(ToIndex);
        ok = FromIndex >= 1 && ToIndex >= 1 && from <= n && to <= n;
        if (ok) {
            const std::string original = bytes;
            auto pathAt = [&](size_t slot) { return RecordPath(original, slot * kRecordSize); };
            if (up) {
                PutRecordPath(bytes, (to - 1) * kRecordSize, pathAt(from - 1));
                for (size_t i = to; i <= from - 1; ++i) PutRecordPath(bytes, i * kRecordSize, pathAt(i - 1));
            } else {
                for (size_t i = from; i <= to - 1; ++i)
                    bytes.replace((i - 1) * kRecordSize, kRecordSize, original, i * kRecordSize, kRecordSize);
                PutRecordPath(bytes, (to - 1) * kRecordSize, pathAt(from - 1));
            }
            ok = WriteProjectBytes(ProjectFile, bytes);
        }
    }
    if (!ok) {
        // The grid shows what the file holds, not the order that failed.
        std::string kept;
        if (ReadProjectBytes(ProjectFile, kept)) ShowProjectRows(kept);
        else NumberProjectRows();
        if (!FileIsWritable(ProjectFile)) SayProjectNotWritable(ProjectFile);
        else ShowErrorBox(failCode);
        return;
    }
    NumberProjectRows();
}

// ---- opening an entry ----------------------------------------------------------------

void TMF_Sub::OpenProjectEntry(bool byExtension) {
    const int r = StringGrid1->Row();
    if ((r == 1 && StringGrid1->Cells(0, 1).empty()) || r <= 0) return;
    const std::string path = StringGrid1->Cells(2, r) + StringGrid1->Cells(1, r);
    if (!FileExists(path)) {
        if (MessageDlg("Cannot open file\r\n" + path + ". Remove file from project?", mtConfirmation,
                       TMsgDlgButtons() << mbYes << mbNo, 0) == mrYes)
            RemoveProjectEntry(r);
        return;
    }
    enum { script, formPage, queryFile } kind = script;
    if (byExtension) {
        const std::string ext = ExtractFileExt(path);
        if (IsFormPageExtension(ext)) kind = formPage;
        else if (ext == ".mrb" || ext == ".MRB") kind = queryFile;
    } else if (OpenasWebform1->Checked()) {
        kind = formPage;
    } else if (Openasqueryfile1->Checked()) {
        kind = queryFile;
    }
    const bool current = ToolButton28->Down();
    if (kind == formPage) OpenSideWindowFile(current ? omFormPageCurrent : omFormPageNew, path);
    else if (kind == queryFile) OpenSideWindowFile(current ? omQueryFileCurrent : omQueryFileNew, path);
    else if (current) OpenSideWindowFile(omScriptCurrent, path);
    else OpenScriptFile(2, path);
}

void TMF_Sub::StringGrid1DblClick(TObject*) { OpenProjectEntry(true); }
void TMF_Sub::ToolButton40Click(TObject*) { OpenProjectEntry(false); }

void TMF_Sub::ChooseOpenKind(TMenuItem* item, int image, const char* picture) {
    for (TMenuItem* m : {Openasscript1, OpenasWebform1, Openasqueryfile1}) m->SetChecked(m == item);
    ToolButton40->SetImageIndex(image);
    ToolButton40->SetHint(item->Caption());
    ToolButton40->SetCaption(item->Caption());
    ToolButton40->SetPicture(picture);
}

void TMF_Sub::Openasscript1Click(TObject*) { ChooseOpenKind(Openasscript1, 12, "document-open"); }
void TMF_Sub::OpenasWebform1Click(TObject*) { ChooseOpenKind(OpenasWebform1, 16, "text-html"); }
void TMF_Sub::Openasqueryfile1Click(TObject*) { ChooseOpenKind(Openasqueryfile1, 18, "x-office-spreadsheet"); }
