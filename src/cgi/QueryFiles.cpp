// Query files (".mrb") of the query editor: "New", "Open", "Save" and "Save
// As" on a window's own rows, and the slot-addressed save and load the side
// window uses. Files are read opened for reading only and written whole
// through a temporary file, so a failed write leaves the old file.
#include "cgi/QueryFile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "mainbar/SlotState.h"

namespace {

// A query file keeps each cell in a record of fixed size. Before cells are
// cut to fit, the user is told which and may go back to them (No): then
// nothing is written and the command ends as after a failed save.
bool LongCellsMayBeCut(const TQueryRows& rows) {
    const std::vector<std::string> cells = CellsTooLongForQueryFile(rows);
    if (cells.empty()) return true;
    constexpr size_t kListed = 10;
    std::string list;
    for (size_t i = 0; i < cells.size() && i < kListed; ++i) list += cells[i] + "\r\n";
    if (cells.size() > kListed) list += "and " + std::to_string(cells.size() - kListed) + " more cells\r\n";
    return MessageDlg("These cells are longer than a query file holds:\r\n" + list +
                          "\r\nSaved, they are cut to fit. Save them cut?",
                      mtWarning, TMsgDlgButtons() << mbYes << mbNo, 0) == mrYes;
}

// Writes the window's rows (the naming rule applied by the caller) in the
// encoding its query file was read in; shows createCode or openCode with the
// system's reason when it fails. A character that encoding cannot hold is
// named and nothing is written; cells too long for the file are cut only
// when the user agrees; false otherwise.
bool WriteRows(TMF_Cod* W, const std::string& path, int createCode, int openCode) {
    const TTextEncoding encoding = CgiPart(W)->QueryFileEncoding;
    TQueryRows cells;
    std::vector<std::string> unheld;
    if (!QueryTextAsCells(CgiPart(W)->QueryRows(), encoding, cells, unheld)) {
        std::string list;
        for (const std::string& u : unheld) list += u + "\r\n";
        MessageDlg("The query file is kept in " + std::string(TextEncoding::Name(encoding)) +
                       ", which has no character for:\r\n" + list +
                       "\r\nNothing was saved. Replace these characters and save again.",
                   mtError, TMsgDlgButtons() << mbOK, 0);
        return false;
    }
    if (!LongCellsMayBeCut(cells)) return false;
    std::string reason;
    switch (WriteQueryFile(path, cells, reason)) {
        case QueryFileStatus::Ok:
            return true;
        case QueryFileStatus::CreateFailed:
            CgiPart(W)->ShowErrorBox(createCode, reason);
            return false;
        default:
            CgiPart(W)->ShowErrorBox(openCode, reason);
            return false;
    }
}

// Reads a query file into the window's rows; on success the rows count as
// unmodified, QueryFile names the file and the query string is rebuilt.
bool LoadRows(TMF_Cod* W, const std::string& path, int openCode) {
    TQueryRows rows;
    std::string reason;
    TTextEncoding encoding = teUtf8;
    switch (ReadQueryFile(path, rows, reason, &encoding)) {
        case QueryFileStatus::Ok:
            break;
        case QueryFileStatus::WrongSize:
            MessageDlg("Cannot open query file\r\n" + path + ".", mtError, TMsgDlgButtons() << mbOK, 0);
            return false;
        default:
            CgiPart(W)->ShowErrorBox(openCode, reason);
            return false;
    }
    CgiPart(W)->SetQueryRows(rows);
    for (int r = 1; r <= QueryRowCount; ++r)
        W->MLStringGrid1->SetRowHeights(r, LoadedRowHeight(rows[static_cast<size_t>(r - 1)]));
    CgiPart(W)->QueryModified = false;
    CgiPart(W)->QueryFile = path;
    CgiPart(W)->QueryFileEncoding = encoding;
    CgiPart(W)->BuildQueryString(false);
    return true;
}

// The query dialogs start in the user's own "Input" folder (made when missing).
void PrepareDialog(TOpenDialog* dialog) {
    const std::string folder = GetWindowsDirectoryA() + "/Input";
    if (!DirectoryExists(folder)) CreateDir(folder);
    if (DirectoryExists(folder)) dialog->SetInitialDir(folder);
    dialog->SetFileName("");
}

// The save dialog with the naming rule and the question before a file is
// replaced; false when the user gave up.
bool ChooseQueryFile(TMF_Cod* W, std::string& path) {
    PrepareDialog(W->SaveDialog1);
    if (!W->SaveDialog1->Execute()) return false;
    path = QueryFileName(W->SaveDialog1->FileName());
    return ConfirmReplaceFile(path);
}

// "Save changes?" before the rows are replaced: false ends the command. A Yes
// whose save is cancelled or fails keeps the rows, as Cancel does.
bool SaveChangesFirst(TMF_Cod* W, int createCode, int openCode, bool& asked) {
    asked = CgiPart(W)->QueryModified;
    if (!CgiPart(W)->QueryModified) return true;
    const int answer = MessageDlg("Save changes?", mtWarning, TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
    if (answer == mrNo) return true;
    if (answer != mrYes) return false;
    std::string path;
    if (!ChooseQueryFile(W, path)) return false;
    return WriteRows(W, path, createCode, openCode);
}

}   // namespace

bool SaveQueryFile(int slot, const std::string& path) {
    if (slot < 0 || slot > 9 || !ScriptSlots[slot].InUse || !ScriptWindow(slot)) return false;
    return WriteRows(ScriptWindow(slot), QueryFileName(path), 1289, 1290);
}

void LoadQueryFile(int slot, const std::string& path) {
    if (slot < 0 || slot > 9 || !ScriptSlots[slot].InUse || !ScriptWindow(slot)) return;
    LoadRows(ScriptWindow(slot), path, 1291);
}

void TCgiWindowPart::ToolButton26Click(TObject*) {
    std::string path;
    if (!ChooseQueryFile(W, path)) return;
    if (!WriteRows(W, path, 1196, 1197)) return;
    QueryModified = false;
    QueryFile = path;
}

void TCgiWindowPart::ToolButton9Click(TObject*) {
    if (!QueryModified) return;
    if (QueryFile.empty()) {
        std::string path;
        if (!ChooseQueryFile(W, path)) return;
        if (!WriteRows(W, path, 1204, 1205)) return;
        QueryFile = path;
        QueryModified = false;
        return;
    }
    if (!FileExists(QueryFile)) {
        // Said with the file it looked for: the user can tell which file went.
        ShowErrorBox(1206, "The query file " + QueryFile + " no longer exists.");
        return;
    }
    if (!WriteRows(W, QueryFile, 1207, 1207)) return;
    QueryModified = false;
}

void TCgiWindowPart::ToolButton7Click(TObject*) {
    if (HandEditing()) return;
    bool asked = false;
    if (!SaveChangesFirst(W, 1198, 1199, asked)) return;
    SetQueryRows(TQueryRows());
    for (int r = 1; r <= QueryRowCount; ++r) W->MLStringGrid1->SetRowHeights(r, 15);
    QueryModified = false;
    QueryFile.clear();
    QueryFileEncoding = teUtf8;
    BuildQueryString(false);
}

void TCgiWindowPart::ToolButton8Click(TObject*) {
    if (HandEditing()) return;
    PrepareDialog(W->OpenDialog1);
    bool asked = false;
    if (!SaveChangesFirst(W, 1200, 1201, asked)) return;
    if (!W->OpenDialog1->Execute()) return;
    LoadRows(W, QueryFileName(W->OpenDialog1->FileName()), asked ? 1202 : 1203);
}
