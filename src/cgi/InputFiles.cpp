// The "Input files" mode of a script window: a list of files that every run
// passes to the script as quoted arguments (run/ProcessTable.cpp builds them),
// and a pane below the list where a listed file is viewed, edited and saved.
#include "cgi/PaneFile.h"
#include "cgi/PaneMenu.h"
#include "platform/vcl/Dialogs.h"
#include "cgi/CgiWindowPart.h"

namespace {

// AddInputFile refuses a path longer than this before it looks for the file; its message names the
// same limit.
constexpr size_t kLongestPath = 1024;

void CannotOpen(const std::string& path) { MessageDlg(CannotOpenFileText(path), mtError, TMsgDlgButtons() << mbOK, 0); }

}   // namespace

// The Remove, Edit and Save buttons start disabled. Adding a file enables Remove and Edit, and a
// change in the pane enables Save. The grid keeps a header row, a number column, then one column
// for the file name and one for its folder.
void TCgiWindowPart::CreateInputFiles() {
    ToolButton34 = StdInputToolButton(W, W->ToolBar7, "ToolButton34", "Add input file");
    ToolButton47 = StdInputToolButton(W, W->ToolBar7, "ToolButton47", "Remove input file");
    ToolButton34->SetPicture("list-add");
    ToolButton47->SetPicture("list-remove");
    ToolButton47->SetEnabled(false);
    ToolBar5 = new TToolBar(W);
    ToolBar5->SetName("ToolBar5");
    ToolBar5->SetParent(W->TabSheet11);
    ToolBar5->SetHeight(28);
    ToolBar5->SetAlign(alBottom);
    ToolButton6 = StdInputToolButton(W, ToolBar5, "ToolButton6", "Edit input file");
    ToolButton12 = StdInputToolButton(W, ToolBar5, "ToolButton12", "Save");
    ToolButton6->SetPicture("accessories-text-editor");
    ToolButton12->SetPicture("document-save");
    ToolButton6->SetEnabled(false);
    ToolButton12->SetEnabled(false);

    W->StringGrid3->SetFixedRows(1);
    W->StringGrid3->SetFixedCols(1);
    W->StringGrid3->SetColWidth(0, 30);
    W->StringGrid3->SetColWidth(1, 124);
    W->StringGrid3->SetColWidth(2, 278);
    W->StringGrid3->SetDefaultRowHeight(15);
    W->StringGrid3->SetRowSelect(true);
    // The pane stays read-only until EditInputFile loads a listed file whose bytes read as text.
    W->SynEdit2->SetReadOnly(true);

    const auto items = BindTextPaneMenu(W, W->SynEdit2, W->PopupMenu7,
                                        {"Undo4", "N16", "Cut5", "Copy6", "Paste5", "Delete5", "N17", "SelectAll6"});
    Undo4 = items[0], Cut5 = items[1], Copy6 = items[2], Paste5 = items[3], Delete5 = items[4], SelectAll6 = items[5];

    W->OpenDialog4->SetFilter("All files (*.*)|*.*");
    W->ToolButton5->OnClick = [this](TObject* s) { ToolButton5Click(s); };
    ToolButton34->OnClick = [this](TObject* s) { ToolButton34Click(s); };
    ToolButton47->OnClick = [this](TObject* s) { ToolButton47Click(s); };
    ToolButton6->OnClick = [this](TObject* s) { ToolButton6Click(s); };
    ToolButton12->OnClick = [this](TObject* s) { ToolButton12Click(s); };
    W->StringGrid3->OnDblClick = [this](TObject* s) { StringGrid3DblClick(s); };
    // Any change enables Save. EditInputFile and a successful save disable it again, so while Save
    // is enabled the pane differs from the file.
    W->SynEdit2->OnChange = [this](TObject*) { ToolButton12->SetEnabled(true); };
}

// Writes " 1", " 2" and so on into column 0 from row 1 on. InputFilesEmpty reads this number as
// the mark of a used row, so every add and removal calls this.
void TCgiWindowPart::NumberInputFiles() {
    for (int r = 1; r < W->StringGrid3->RowCount(); ++r) W->StringGrid3->SetCells(0, r, " " + IntToStr(r));
}

// The removal code never shrinks the grid below two rows. An empty list is therefore a single data
// row with no number, which is what clearing the last file leaves behind.
bool TCgiWindowPart::InputFilesEmpty() const {
    return W->StringGrid3->RowCount() == 2 && W->StringGrid3->Cells(0, 1).empty();
}

// Shows page 3 of the window and, of the five toolbars named here, only the input files' one.
void TCgiWindowPart::ToolButton5Click(TObject*) {
    W->PageControl2->SetActivePageIndex(3);
    for (TToolBar* b : {W->ToolBar8, W->ToolBar9, W->ToolBar6, W->ToolBar4}) b->SetVisible(false);
    W->ToolBar7->SetVisible(true);
}

void TCgiWindowPart::ToolButton34Click(TObject*) {
    W->OpenDialog4->SetFileName("");
    if (!W->OpenDialog4->Execute()) return;
    AddInputFile(W->OpenDialog4->FileName());
}

// A file that does not exist is ignored without a message. A file already listed under the same
// name and folder is added again only after the user agrees.
void TCgiWindowPart::AddInputFile(const std::string& path) {
    if (path.size() > kLongestPath) {
        MessageDlg("Length should be no more than 1024 symbols.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (!FileExists(path)) return;
    const std::string file = ExtractFileName(path), folder = ExtractFilePath(path);
    if (!InputFilesEmpty()) {
        for (int r = 1; r < W->StringGrid3->RowCount(); ++r) {
            if (W->StringGrid3->Cells(1, r) != file || W->StringGrid3->Cells(2, r) != folder) continue;
            if (MessageDlg("The file is under No. " + IntToStr(r) + ". To add?", mtConfirmation,
                           TMsgDlgButtons() << mbYes << mbNo, 0) != mrYes)
                return;
            // Only the first matching row is asked about; one answer of yes adds the file.
            break;
        }
    }
    // The first file fills the blank data row instead of adding one. With three files listed
    // (RowCount 4), the new file goes into row 4 and RowCount becomes 5.
    int row = 1;
    if (!InputFilesEmpty()) {
        row = W->StringGrid3->RowCount();
        W->StringGrid3->SetRowCount(row + 1);
    }
    W->StringGrid3->SetCells(1, row, file);
    W->StringGrid3->SetCells(2, row, folder);
    NumberInputFiles();
    ToolButton47->SetEnabled(true);
    ToolButton6->SetEnabled(true);
}

// When one file is listed, its row is cleared, number included, so that the list reads as empty
// again. Otherwise the rows below the selection move up one and the last row is dropped. With four
// files, removing No. 2 copies rows 3 and 4 into rows 2 and 3, and RowCount goes from 5 to 4.
void TCgiWindowPart::ToolButton47Click(TObject*) {
    if (InputFilesEmpty()) {
        ToolButton47->SetEnabled(false);
        ToolButton6->SetEnabled(false);
        ShowErrorBox(1284);
        return;
    }
    if (W->StringGrid3->RowCount() == 2) {
        for (int c = 0; c < 3; ++c) W->StringGrid3->SetCells(c, 1, "");
        ToolButton47->SetEnabled(false);
        ToolButton6->SetEnabled(false);
        return;
    }
    const int selected = W->StringGrid3->Row();
    if (selected < 1 || selected >= W->StringGrid3->RowCount()) {
        ShowErrorBox(1285);
        return;
    }
    const int last = W->StringGrid3->RowCount() - 1;
    // Only the name and folder are moved; NumberInputFiles rewrites column 0 afterwards.
    for (int r = selected; r < last; ++r) {
        W->StringGrid3->SetCells(1, r, W->StringGrid3->Cells(1, r + 1));
        W->StringGrid3->SetCells(2, r, W->StringGrid3->Cells(2, r + 1));
    }
    W->StringGrid3->SetRowCount(last);
    NumberInputFiles();
}

void TCgiWindowPart::ToolButton6Click(TObject*) { EditInputFile(); }

// The path is the folder cell followed by the name cell. ReadPaneText chooses the text and the
// encoding. The encoding and the path are kept for ToolButton12Click, which writes back in that
// same encoding.
void TCgiWindowPart::EditInputFile() {
    const int r = W->StringGrid3->Row();
    if (InputFilesEmpty() || r < 1 || r >= W->StringGrid3->RowCount()) return;
    const std::string path = W->StringGrid3->Cells(2, r) + W->StringGrid3->Cells(1, r);
    if (!FileExists(path)) {
        CannotOpen(path);
        return;
    }
    std::string bytes;
    try {
        bytes = LoadFileBytes(path);
    } catch (const std::exception&) {
        CannotOpen(path);
        return;
    }
    // The file's text in its own encoding. Bytes that are no text (a binary
    // file) are shown, read-only: nothing typed could be written back.
    std::string text;
    InputFileEncoding = ReadPaneText(bytes, text);
    W->SynEdit2->SetEncoding(teUtf8);
    W->SynEdit2->SetReadOnly(InputFileEncoding == teBytes);
    W->SynEdit2->SetText(text);
    InputFileName = path;
    // This runs after SetText, so a change event fired by loading does not leave Save enabled.
    ToolButton12->SetEnabled(false);
}

// Edit is enabled only once a file has been added.
void TCgiWindowPart::StringGrid3DblClick(TObject*) {
    if (ToolButton6->Enabled()) EditInputFile();
}

void TCgiWindowPart::ToolButton12Click(TObject*) {
    // Saving needs a file loaded by EditInputFile that still exists.
    if (InputFileName.empty() || !FileExists(InputFileName)) {
        MessageDlg("Cannot save file.", mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    TStringList lines;
    lines.SetText(W->SynEdit2->Text());
    // Written in the encoding the file was read in; a character it cannot
    // hold is named and nothing is written.
    std::string bytes, why;
    if (!PaneTextBytes(lines.Text(), InputFileEncoding, bytes, why)) {
        MessageDlg("Cannot save file.\r\n" + why, mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    try {
        SaveFileBytes(InputFileName, bytes);
    } catch (const std::exception& e) {
        // A read-only file or a full disk: the text stays in the pane.
        MessageDlg(std::string("Cannot save file.\r\n") + e.what(), mtError, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    ToolButton12->SetEnabled(false);
}
