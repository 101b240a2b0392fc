// The query editor of a script window's "Std. Input" page: the mode buttons
// "Query editor" and "Interactive I/O", the grid of form rows with its editing
// rules, the query string built from the rows at every change, the
// hand-edited query text and its files, and the request a run takes.
#include <sstream>

#include "cgi/PaneFile.h"
#include "cgi/PaneMenu.h"
#include "cgi/PageCharset.h"
#include "cgi/QueryFile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "text/Charsets.h"
#include "text/FormEncoding.h"

namespace {

// The pane's text as lines ("\n" inside the pane; a final line end adds no line).
std::vector<std::string> PaneLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}   // namespace

TCgiWindowPart::TCgiWindowPart(TMF_Cod* w) : W(w) {
    CreateQueryEditor();
    CreateFormCapture();
    CreateInputFiles();
}

void TCgiWindowPart::CreateQueryEditor() {
    // The grid: 5 columns, rows 1 to 100 below the title row, the row number fixed on the left.
    W->MLStringGrid1->SetFixedCols(1);
    W->MLStringGrid1->SetFixedRows(1);
    const int widths[5] = {30, 148, 127, 179, 155};
    for (int c = 0; c < 5; ++c) W->MLStringGrid1->SetColWidth(c, widths[c]);
    W->MLStringGrid1->SetDefaultRowHeight(15);
    W->MLStringGrid1->SetEditing(true);
    W->MLStringGrid1->SetRowMoving(true);
    W->MLStringGrid1->SetWordWrap(false);
    W->MLStringGrid1->SetRow(1);
    W->MLStringGrid1->SetCol(2);
    W->MLStringGrid1->OnSelectCell = [this](TObject* s, int c, int r, bool& can) {
        MLStringGrid1SelectCell(s, c, r, can);
    };
    W->MLStringGrid1->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
        MLStringGrid1SetEditText(s, c, r, v);
    };
    W->MLStringGrid1->OnKeyDown = [this](TObject* s, unsigned short& k, unsigned sh) {
        MLStringGrid1KeyDown(s, k, sh);
    };
    // Only a comment and a scrolling text box's value hold several lines. A
    // key is a name, which never holds a line break, and every other value is
    // that of a one-line control: there Enter ends the edit, as in the form
    // control the row stands for.
    W->MLStringGrid1->CellTakesLineBreaks = [this](int c, int r) {
        return c == 4 || (c == 3 && W->MLStringGrid1->Cells(1, r) == QueryKind::ScrollingTextBox);
    };
    W->MLStringGrid1->OnRowMoved = [this](TObject* s, int f, int t) { MLStringGrid1RowMoved(s, f, t); };

    // The query-string pane: read-only and grey while the string is generated.
    W->MemoEx1->SetReadOnly(true);
    W->MemoEx1->SetColor(clBtnFace);
    W->MemoEx1->SetPopupMenu(W->PopupMenu1);
    Undo1 = NewMenuItem(W, W->PopupMenu1->Items(), "Undo1", "Undo");
    NewMenuItem(W, W->PopupMenu1->Items(), "N7", "-");
    Cut1 = NewMenuItem(W, W->PopupMenu1->Items(), "Cut1", "Cut");
    Copy1 = NewMenuItem(W, W->PopupMenu1->Items(), "Copy1", "Copy");
    Paste1 = NewMenuItem(W, W->PopupMenu1->Items(), "Paste1", "Paste");
    Delete1 = NewMenuItem(W, W->PopupMenu1->Items(), "Delete1", "Delete");
    NewMenuItem(W, W->PopupMenu1->Items(), "N8", "-");
    SelectAll1 = NewMenuItem(W, W->PopupMenu1->Items(), "SelectAll1", "Select All");
    W->PopupMenu1->OnPopup = [this](TObject* s) { PopupMenu1Popup(s); };
    Undo1->OnClick = [this](TObject*) {
        // Two undo steps per click: a typed change and its companion step.
        W->MemoEx1->Undo();
        if (W->MemoEx1->CanUndo()) W->MemoEx1->Undo();
    };
    Cut1->OnClick = [this](TObject*) {
        if (W->MemoEx1->SelLength() > 0) W->MemoEx1->CutToClipboard();
    };
    Copy1->OnClick = [this](TObject*) {
        if (W->MemoEx1->SelLength() > 0) W->MemoEx1->CopyToClipboard();
    };
    Paste1->OnClick = [this](TObject*) {
        if (W->MemoEx1->CanPaste()) W->MemoEx1->PasteFromClipboard();
    };
    Delete1->OnClick = [this](TObject*) {
        if (W->MemoEx1->SelLength() > 0) W->MemoEx1->ClearSelection();
    };
    SelectAll1->OnClick = [this](TObject*) { W->MemoEx1->SelectAll(); };

    // The query text's tool bar, between the grid and the pane.
    ToolBar2 = new TToolBar(W);
    ToolBar2->SetName("ToolBar2");
    ToolBar2->SetParent(W->TabSheet5);
    ToolBar2->SetHeight(28);
    ToolBar2->SetAlign(alBottom);
    ToolButton20 = StdInputToolButton(W, ToolBar2, "ToolButton20", "Open Query String", "Open Query String");
    ToolButton21 = StdInputToolButton(W, ToolBar2, "ToolButton21", "Save", "Save");
    ToolButton22 = StdInputToolButton(W, ToolBar2, "ToolButton22", "Save As", "Save As");
    ToolButton21->SetPicture("document-save");
    ToolButton22->SetPicture("document-save-as");
    ToolButton20->SetEnabled(false);
    ToolButton20->OnClick = [this](TObject* s) { ToolButton20Click(s); };
    ToolButton21->OnClick = [this](TObject* s) { ToolButton21Click(s); };
    ToolButton22->OnClick = [this](TObject* s) { ToolButton22Click(s); };
    const std::string textFilter = "STDIN (*.txt)|*.TXT|All files (*.*)|*.*";
    W->OpenDialog2->SetFilter(textFilter);
    W->SaveDialog2->SetFilter(textFilter);
    W->OpenDialog1->SetFilter("Input values (*.mrb)|*.MRB");
    W->SaveDialog1->SetFilter("Input values (*.mrb)|*.MRB");

    // The query editor's commands.
    ToolButton7 = StdInputToolButton(W, W->ToolBar4, "ToolButton7", "New", "New");
    ToolButton8 = StdInputToolButton(W, W->ToolBar4, "ToolButton8", "Open", "Open");
    ToolButton9 = StdInputToolButton(W, W->ToolBar4, "ToolButton9", "Save", "Save");
    ToolButton26 = StdInputToolButton(W, W->ToolBar4, "ToolButton26", "Save As", "Save As");
    ToolButton52 = StdInputToolButton(W, W->ToolBar4, "ToolButton52", "Component", "Component", tbsDropDown);
    ToolButton45 = StdInputToolButton(W, W->ToolBar4, "ToolButton45", "Choices", "Edit Drop-Down Menu", tbsDropDown);
    ToolButton13 = StdInputToolButton(W, W->ToolBar4, "ToolButton13", "Check", "Select/Deselect the Check Box");
    ToolButton54 = StdInputToolButton(W, W->ToolBar4, "ToolButton54", "Radio", "Select the Radio Button");
    ToolButton11 = StdInputToolButton(W, W->ToolBar4, "ToolButton11", "Delete", "Delete line");
    ToolButton59 = StdInputToolButton(W, W->ToolBar4, "ToolButton59", "Wrap", "Word wrap", tbsCheck);
    ToolButton27 = StdInputToolButton(W, W->ToolBar4, "ToolButton27", "Edit", "Edit query string", tbsCheck);
    ToolButton14 =
        StdInputToolButton(W, W->ToolBar4, "ToolButton14", "GET", "Toggle request method (GET/POST)", tbsCheck);
    // Named pictures; the component and request-method buttons take theirs from the image list.
    ToolButton7->SetPicture("document-new");
    ToolButton8->SetPicture("document-open");
    ToolButton9->SetPicture("document-save");
    ToolButton26->SetPicture("document-save-as");
    ToolButton27->SetPicture("accessories-text-editor", "go-previous");
    ToolButton52->SetImageIndex(36);
    ToolButton14->SetImageIndex(29);
    ToolButton52->SetDropdownMenu(W->PopupMenu9);
    ToolButton52->SetPopupMenu(W->PopupMenu9);
    ToolButton45->SetDropdownMenu(W->PopupMenu8);
    ToolButton7->OnClick = [this](TObject* s) { ToolButton7Click(s); };
    ToolButton8->OnClick = [this](TObject* s) { ToolButton8Click(s); };
    ToolButton9->OnClick = [this](TObject* s) { ToolButton9Click(s); };
    ToolButton26->OnClick = [this](TObject* s) { ToolButton26Click(s); };
    ToolButton52->OnClick = [this](TObject* s) { ToolButton52Click(s); };
    ToolButton45->OnClick = [this](TObject* s) { ToolButton45Click(s); };
    ToolButton13->OnClick = [this](TObject* s) { ToolButton13Click(s); };
    ToolButton54->OnClick = [this](TObject* s) { ToolButton54Click(s); };
    ToolButton11->OnClick = [this](TObject* s) { ToolButton11Click(s); };
    ToolButton59->OnClick = [this](TObject* s) { ToolButton59Click(s); };
    ToolButton27->OnClick = [this](TObject* s) { ToolButton27Click(s); };
    ToolButton14->OnClick = [this](TObject* s) { ToolButton14Click(s); };
    W->ToolButton2->OnClick = [this](TObject* s) { ToolButton2Click(s); };
    W->ToolButton3->OnClick = [this](TObject* s) { ToolButton3Click(s); };

    // "Component" and its menu (also the button's right-click menu).
    OneLineTextBox1 = NewMenuItem(W, W->PopupMenu9->Items(), "OneLineTextBox1", QueryKind::OneLineTextBox);
    ScrollingTextBox1 = NewMenuItem(W, W->PopupMenu9->Items(), "ScrollingTextBox1", QueryKind::ScrollingTextBox);
    CheckBox2 = NewMenuItem(W, W->PopupMenu9->Items(), "CheckBox2", QueryKind::CheckBox);
    RadioButton1 = NewMenuItem(W, W->PopupMenu9->Items(), "RadioButton1", QueryKind::RadioButton);
    DropDownMenu1 = NewMenuItem(W, W->PopupMenu9->Items(), "DropDownMenu1", QueryKind::DropDownMenu);
    int image = 36;
    for (TMenuItem* m : {OneLineTextBox1, ScrollingTextBox1, CheckBox2, RadioButton1, DropDownMenu1}) {
        m->SetImageIndex(image++);
        m->OnClick = [this, m](TObject*) { SetRowComponent(m->Caption()); };
    }

    // The hundred choices of the current drop-down menu, filled when the menu opens.
    W->PopupMenu8->SetAutoHotkeys(false);
    for (int i = 0; i < 100; ++i) {
        TMenuItem* m = NewMenuItem(W, W->PopupMenu8->Items(), "N" + IntToStr(1001 + i), "");
        m->SetAutoHotkeys(false);
        m->SetVisible(false);
        m->OnClick = [this, i](TObject*) { PickDropDownChoice(i); };
        ChoiceItems[static_cast<size_t>(i)] = m;
    }
    W->PopupMenu8->OnPopup = [this](TObject* s) { PopupMenu8Popup(s); };
}

// ---- rows and the query string ----------------------------------------------------

TQueryRows TCgiWindowPart::QueryRows() const {
    TQueryRows rows(QueryRowCount);
    for (int r = 1; r <= QueryRowCount; ++r) {
        TQueryRow& row = rows[static_cast<size_t>(r - 1)];
        row.Kind = W->MLStringGrid1->Cells(1, r);
        row.Key = W->MLStringGrid1->Cells(2, r);
        row.Value = W->MLStringGrid1->Cells(3, r);
        row.Comment = W->MLStringGrid1->Cells(4, r);
    }
    return rows;
}

void TCgiWindowPart::SetQueryRows(const TQueryRows& rows) {
    for (int r = 1; r <= QueryRowCount; ++r) {
        const TQueryRow empty;
        const TQueryRow& row = r - 1 < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r - 1)] : empty;
        W->MLStringGrid1->SetCells(1, r, row.Kind);
        W->MLStringGrid1->SetCells(2, r, row.Key);
        W->MLStringGrid1->SetCells(3, r, row.Value);
        W->MLStringGrid1->SetCells(4, r, row.Comment);
    }
}

std::string TCgiWindowPart::QueryCharset() const {
    if (!PageFormCharset.empty()) return PageFormCharset;
    return FormEncoding::SubmitCharset(Charsets::OfEncoding(W->MemoSource1->Encoding()));
}

void TCgiWindowPart::TakeScriptPage(std::string_view output) {
    const TPageDeclarations page = ReadPageDeclarations(output);
    if (!page.IsPage || RunScriptNumber != ScriptNumber) return;
    PageFormCharset = PageFormEncoding(page);
    if (!HandEditing() && QueryCharsetBuilt != QueryCharset()) BuildQueryString(false);
}

void TCgiWindowPart::ForgetScriptPage() {
    ++ScriptNumber;
    PageFormCharset.clear();
    if (!HandEditing() && QueryCharsetBuilt != QueryCharset()) BuildQueryString(false);
}

void TCgiWindowPart::BuildQueryString(bool markModified) {
    if (markModified) QueryModified = true;
    QueryCharsetBuilt = QueryCharset();
    const std::string s = BuildQueryText(QueryRows(), QueryCharsetBuilt);
    if (s.empty()) {
        W->MemoEx1->SetText("");
        return;
    }
    // The pane shows the end of the string: the caret goes to the start of its last line.
    W->MemoEx1->BeginUpdate();
    W->MemoEx1->SetText(s);
    W->MemoEx1->CaretToLastLine();
    W->MemoEx1->EndUpdate();
}

TCgiRequest TCgiWindowPart::GetCgiRequest() {
    TCgiRequest r;
    RunScriptNumber = ScriptNumber;
    if (!W->ToolButton1->Down() && !HandEditing() && QueryCharsetBuilt != QueryCharset()) BuildQueryString(false);
    if (W->ToolButton1->Down()) {
        r.Method = CapturedPost ? rmPost : rmGet;
        r.Data = CapturedQuery;
        r.ContentType = CapturedContentType;
        if (CapturedPost) r.Query = CapturedActionQuery;
    } else {
        r.Method = ToolButton14->Down() ? rmPost : rmGet;
        r.Data = Trim(W->MemoEx1->Text());
        // A query text read from a windows-1252 file is sent as that file's
        // bytes, as it was written by hand for them.
        if (HandEditing() && QueryTextEncoding == teWindows1252)
            r.Data = TextEncoding::FormBytes(r.Data, teWindows1252);
    }
    return r;
}

// ---- mode buttons -------------------------------------------------------------------

void TCgiWindowPart::ToolButton2Click(TObject*) { ShowQueryEditor(); }

void TCgiWindowPart::ShowQueryEditor() {
    W->PageControl2->SetActivePageIndex(0);
    for (TToolBar* b : {W->ToolBar8, W->ToolBar9, W->ToolBar6, W->ToolBar7}) b->SetVisible(false);
    W->ToolBar4->SetVisible(true);
    const int k = MainBar ? CurrentSlot() : -1;
    if (k < 0 || k > 9 || !ScriptSlots[k].InUse || !ScriptWindow(k)) {
        if (MainBar) MainBar->ShowErrorBox(1195);
        return;
    }
    ScriptWindowInputModeChanged(ScriptWindow(k));
}

void TCgiWindowPart::ToolButton3Click(TObject*) {
    W->PageControl2->SetActivePageIndex(1);
    for (TToolBar* b : {W->ToolBar8, W->ToolBar9, W->ToolBar6, W->ToolBar7, W->ToolBar4}) b->SetVisible(false);
    const int k = MainBar ? CurrentSlot() : -1;
    if (k < 0 || k > 9 || !ScriptSlots[k].InUse || !ScriptWindow(k)) {
        if (MainBar) MainBar->ShowErrorBox(1194);
        return;
    }
    ScriptWindowInputModeChanged(ScriptWindow(k));
}

// ---- the grid's editing rules -------------------------------------------------------

void TCgiWindowPart::MLStringGrid1SelectCell(TObject*, int ACol, int, bool& CanSelect) {
    // The kind of a row is set only by the Component commands.
    if (ACol == 1) CanSelect = false;
}

void TCgiWindowPart::MLStringGrid1SetEditText(TObject*, int, int ARow, const std::string&) {
    if (ARow >= 1 && ARow <= QueryRowCount && !Trim(W->MLStringGrid1->Cells(2, ARow)).empty() &&
        !Trim(W->MLStringGrid1->Cells(3, ARow)).empty() && W->MLStringGrid1->Cells(1, ARow).empty())
        W->MLStringGrid1->SetCells(1, ARow, QueryKind::OneLineTextBox);
    if (!HandEditing()) BuildQueryString(true);
}

void TCgiWindowPart::MLStringGrid1KeyDown(TObject*, unsigned short& Key, unsigned) {
    const int r = W->MLStringGrid1->Row(), c = W->MLStringGrid1->Col();
    if (Key != 13 || (c != 3 && c != 4) || r < 1 || r > QueryRowCount) return;
    if (W->MLStringGrid1->RowHeights(r) < 60 &&
        (W->MLStringGrid1->Cells(1, r) == QueryKind::ScrollingTextBox || c == 4))
        W->MLStringGrid1->SetRowHeights(r, 60);
    if (!HandEditing()) BuildQueryString(true);
}

void TCgiWindowPart::MLStringGrid1RowMoved(TObject*, int, int) {
    W->NumberQueryRows();
    BuildQueryString(true);
}

void TCgiWindowPart::ToolButton11Click(TObject*) {
    if (HandEditing()) return;
    std::string text;
    if (!InputQuery("Delete line", "Number:", text)) return;
    // Only decimal numbers: "$A" or "0x0A" would name row 10 unseen.
    int n = 0;
    if (!TryDecimalToInt(text, n)) {
        MessageDlg("Number: \"" + text + "\" is not a valid integer value.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (n < 1 || n > QueryRowCount) {
        MessageDlg("Number must be between 1 and 100.", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    // The rows below move up one place; their heights stay with the places.
    for (int r = n; r < QueryRowCount; ++r)
        for (int c = 1; c <= 4; ++c) W->MLStringGrid1->SetCells(c, r, W->MLStringGrid1->Cells(c, r + 1));
    for (int c = 1; c <= 4; ++c) W->MLStringGrid1->SetCells(c, QueryRowCount, "");
    W->NumberQueryRows();
    BuildQueryString(true);
}

void TCgiWindowPart::ToolButton59Click(TObject*) { W->MLStringGrid1->SetWordWrap(ToolButton59->Down()); }

void TCgiWindowPart::ToolButton14Click(TObject*) {
    // The picture (and the caption, for screen readers) says the method: GET up, POST down.
    ToolButton14->SetCaption(ToolButton14->Down() ? "POST" : "GET");
    ToolButton14->SetImageIndex(ToolButton14->Down() ? 30 : 29);
}

// ---- hand-edit mode and the query text ----------------------------------------------

void TCgiWindowPart::ToolButton27Click(TObject*) {
    const bool hand = ToolButton27->Down();
    W->MLStringGrid1->SetEditing(!hand);
    W->MLStringGrid1->SetRowMoving(!hand);
    W->MemoEx1->SetReadOnly(!hand);
    W->MemoEx1->SetColor(hand ? clWindow : clBtnFace);
    ToolButton20->SetEnabled(hand);
    for (TToolButton* b :
         {ToolButton7, ToolButton8, ToolButton52, ToolButton45, ToolButton13, ToolButton54, ToolButton11, ToolButton59})
        b->SetEnabled(!hand);
    if (hand) {
        W->MemoEx1->CaretToStart();
    } else {
        BuildQueryString(false);
        QueryTextFile.clear();
        QueryTextEncoding = teUtf8;
    }
}

namespace {

// Writes the pane's lines, each followed by CR LF, in the encoding; false
// with the reason (the characters the encoding cannot hold are named, and
// nothing is written).
bool WriteQueryText(const std::string& path, const std::string& paneText, TTextEncoding encoding, std::string& reason) {
    std::string text, bytes;
    for (const std::string& line : PaneLines(paneText)) text += line + "\r\n";
    if (!PaneTextBytes(text, encoding, bytes, reason)) return false;
    try {
        SaveFileBytes(path, bytes);
        return true;
    } catch (const Exception& e) {
        reason = e.Message();
        return false;
    }
}

}   // namespace

void TCgiWindowPart::ToolButton20Click(TObject*) {
    if (!HandEditing()) return;
    W->OpenDialog2->SetFileName("");
    if (!W->OpenDialog2->Execute()) return;
    const std::string path = W->OpenDialog2->FileName();
    std::string bytes;
    try {
        bytes = LoadFileBytes(path);
    } catch (const Exception& e) {
        ShowErrorBox(1218, e.Message());
        return;
    }
    // The file's text in its own encoding; bytes that are no text (a binary
    // file) are refused: what the pane showed could not be written back.
    std::string text;
    const TTextEncoding encoding = ReadPaneText(bytes, text);
    if (encoding == teBytes) {
        ShowErrorBox(1218, path + " holds no text.");
        return;
    }
    TStringList lines;
    lines.SetText(text);
    text.clear();
    for (int i = 0; i < lines.Count(); ++i) text += (i ? "\n" : "") + lines.Strings(i);
    W->MemoEx1->SetText(text);
    QueryTextFile = path;
    QueryTextEncoding = encoding;
}

// The dialog, the naming rule and the question before a file is replaced;
// false when the user gave up.
static bool ChooseQueryTextFile(TSaveDialog* dialog, std::string& path) {
    dialog->SetFileName("");
    if (!dialog->Execute()) return false;
    path = QueryTextFileName(dialog->FileName());
    return ConfirmReplaceFile(path);
}

void TCgiWindowPart::ToolButton21Click(TObject*) {
    std::string reason;
    if (QueryTextFile.empty()) {
        std::string path;
        if (!ChooseQueryTextFile(W->SaveDialog2, path)) return;
        if (!WriteQueryText(path, W->MemoEx1->Text(), QueryTextEncoding, reason)) {
            ShowErrorBox(1219, reason);
            return;
        }
        QueryTextFile = path;
    } else if (!WriteQueryText(QueryTextFile, W->MemoEx1->Text(), QueryTextEncoding, reason)) {
        ShowErrorBox(1220, reason);
    }
}

void TCgiWindowPart::ToolButton22Click(TObject*) {
    std::string path, reason;
    if (!ChooseQueryTextFile(W->SaveDialog2, path)) return;
    if (!WriteQueryText(path, W->MemoEx1->Text(), QueryTextEncoding, reason)) {
        ShowErrorBox(1221, reason);
        return;
    }
    QueryTextFile = path;
}

void TCgiWindowPart::PopupMenu1Popup(TObject*) {
    const bool ro = W->MemoEx1->ReadOnly();
    const bool sel = W->MemoEx1->SelLength() > 0;
    Undo1->SetEnabled(W->MemoEx1->CanUndo() && !ro);
    Cut1->SetEnabled(sel && !ro);
    Copy1->SetEnabled(sel);
    Paste1->SetEnabled(W->MemoEx1->CanPaste() && !ro);
    Delete1->SetEnabled(sel && !ro);
    SelectAll1->SetEnabled(!W->MemoEx1->Text().empty());
}

void TCgiWindowPart::ShowErrorBox(int code, const std::string& reason) { ShowNumberedError(code, reason); }

std::vector<THeldFile> TCgiWindowPart::HeldFiles() {
    return {{"query file", &QueryFile, &QueryFileEncoding},
            {"query string file", &QueryTextFile, &QueryTextEncoding},
            {"form page source", &FormPageFile, &FormPageEncoding},
            {"input file", &InputFileName, &InputFileEncoding}};
}

void TCgiWindowPart::FollowRename(const std::string& oldPath, const std::string& newPath) {
    if (InputFilesEmpty()) return;
    for (int r = 1; r < W->StringGrid3->RowCount(); ++r) {
        const std::string moved =
            MovedPath(W->StringGrid3->Cells(2, r) + W->StringGrid3->Cells(1, r), oldPath, newPath);
        if (moved.empty()) continue;
        W->StringGrid3->SetCells(1, r, ExtractFileName(moved));
        W->StringGrid3->SetCells(2, r, ExtractFilePath(moved));
    }
}

// ---- the CGI part of every script window ----------------------------------------------

TScriptWindowPart CgiWindowPart() {
    TScriptWindowPart part;
    part.Create = [](TMF_Cod* w) { return std::make_unique<TCgiWindowPart>(w); };
    part.HeldFiles = [](TMF_CodSlot* w) { return CgiPart(w)->HeldFiles(); };
    part.ScriptReplaced = [](TMF_Cod* w) { CgiPart(w)->ForgetScriptPage(); };
    part.Renamed = [](TMF_CodSlot* w, const std::string& oldPath, const std::string& newPath) {
        CgiPart(w)->FollowRename(oldPath, newPath);
    };
    return part;
}
