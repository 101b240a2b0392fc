/*
 * Runs two modal dialogs over the user's code library folder. Each dialog rebuilds its tree with
 * BuildLibraryTree and keeps two vectors indexed by node: LibraryPaths holds a snippet's file, or
 * is empty for a folder, and FolderPaths holds the folder's path; SelectedNode indexes both. In
 * "Edit Code Library", picking a node loads its snippet into the editor, and edits enable Save,
 * which OfferSave guards on leaving; New Folder, a folder rename and Delete change the disk and
 * then call Reset to rebuild everything. "Add to Code Library" writes TextToAdd as a new ".txt"
 * file next to or inside the selected node. Both dialogs report through LibraryChanged.
 */
#include "sidewin/CodeLibraryDialogs.h"

#include <memory>

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "sidewin/CodeLibraryWalk.h"
#include "sidewin/MF_Sub.h"

namespace {
TButton* MakeButton(TForm* form, const char* name, const char* caption, int l, int t, int w, int h) {
    TButton* b = CreateControl<TButton>(form, form, name, l, t, w, h);
    b->SetCaption(caption);
    return b;
}

// Writes a new file: never over one that exists, through a temporary file
// that is flushed and renamed into place, so a failed write leaves nothing
// half-written. Throws on failure.
void WriteNewFile(const std::string& path, const std::string& bytes) {
    // For example "Lib/Loops.txt" is first written as "Lib/Loops.txt.tmp-add"; an exception from
    // SaveFileBytes reaches the caller unchanged.
    const std::string tmp = path + ".tmp-add";
    SaveFileBytes(tmp, bytes);
    if (!RenameFile(tmp, path)) {
        // The temporary file is removed so that a failed rename leaves no stray file beside the
        // snippets.
        DeleteFile(tmp);
        throw EFCreateError("cannot create " + path);
    }
}
}   // namespace

// ---- "Edit Code Library" ---------------------------------------------------------

TMF_EditCodeLibrary::TMF_EditCodeLibrary(TComponent* owner) : TForm(owner) {
    SetName("MF_EditCodeLibrary");
    SetCaption("Edit Code Library");
    SetHelpContext("40001");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(443);
    SetClientHeight(328);
    TreeView1 = CreateControl<TTreeView>(this, this, "TreeView1", 8, 8, 180, 312);
    SetLibraryImages(TreeView1);
    Edit1 = CreateControl<TEdit>(this, this, "Edit1", 196, 8, 150, 22);
    Edit1->SetMaxLength(100);
    Button1 = MakeButton(this, "Button1", "New Folder", 352, 8, 83, 24);
    Edit2 = CreateControl<TEdit>(this, this, "Edit2", 196, 38, 150, 22);
    Edit2->SetMaxLength(100);
    Button2 = MakeButton(this, "Button2", "Rename", 352, 38, 83, 24);
    SpeedButton1 = MakeButton(this, "SpeedButton1", "Save", 196, 70, 50, 24);
    SpeedButton2 = MakeButton(this, "SpeedButton2", "Cut", 250, 70, 50, 24);
    SpeedButton3 = MakeButton(this, "SpeedButton3", "Copy", 304, 70, 50, 24);
    SpeedButton4 = MakeButton(this, "SpeedButton4", "Paste", 358, 70, 50, 24);
    // The four editor buttons start disabled, with their captions as hints; TreeView1Change and
    // DCMemo1SelectionChange enable them once a snippet is loaded.
    for (TButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
        b->SetHint(b->Caption());
        b->SetShowHint(true);
        b->SetEnabled(false);
    }
    MemoSource1 = new TMemoSource(this);
    DCMemo1 = CreateControl<TDCMemo>(this, this, "DCMemo1", 196, 100, 239, 188);
    DCMemo1->SetMemoSource(MemoSource1);
    // The editor stays read-only until a snippet file loads; folder nodes and failed loads keep it
    // read-only.
    DCMemo1->SetReadOnly(true);
    Button3 = MakeButton(this, "Button3", "Delete", 196, 296, 75, 24);
    Button5 = MakeButton(this, "Button5", "Help", 278, 296, 75, 24);
    Button4 = MakeButton(this, "Button4", "Exit", 360, 296, 75, 24);
    Button4->SetModalResult(mrCancel);
    // New Folder, Rename and Delete wait for a valid name or a selected node.
    for (TButton* b : {Button1, Button2, Button3}) b->SetEnabled(false);

    TreeView1->OnChange = [this](TObject* s, int n) { TreeView1Change(s, n); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
    // Enter in a name field presses the button beside it, while it is enabled.
    Edit1->OnKeyPress = [this](TObject*, char& key) {
        if (key == 13 && Button1->Enabled()) NewFolder();
    };
    Edit2->OnKeyPress = [this](TObject*, char& key) {
        if (key == 13 && Button2->Enabled()) RenameEntry();
    };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button5->OnClick = [this](TObject* s) { Button5Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    DCMemo1->OnChange = [this](TObject* s) { DCMemo1Change(s); };
    DCMemo1->OnSelectionChange = [this](TObject* s) { DCMemo1SelectionChange(s); };
    // Entering the editor runs the same refresh as a selection change, so the buttons catch up
    // after the focus has been away.
    DCMemo1->OnEnter = [this](TObject* s) { DCMemo1SelectionChange(s); };
    DCMemo1->OnExit = [this](TObject* s) { DCMemo1Exit(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    // Every way of closing goes through OfferSave; Cancel in its prompt keeps the dialog open.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = OfferSave(); };
}

void TMF_EditCodeLibrary::ShowErrorBox(int code) { ShowNumberedError(code); }

// The root gets its trailing delimiter so that NewFolder can append a name directly. SelectedNode
// drops to -1 because old node indices mean nothing in the new tree, and LibraryTreeReady stays
// false while OnChange events from the build are ignored.
void TMF_EditCodeLibrary::ReloadCodeLibrary() {
    LibraryRoot = IncludeTrailingPathDelimiter(CodeLibraryRoot());
    SelectedNode = -1;
    LibraryTreeReady = false;
    TLibraryTree t = BuildLibraryTree(TreeView1, LibraryRoot);
    LibraryTreeReady = true;
    LibraryPaths = std::move(t.SnippetPaths);
    FolderPaths = std::move(t.FolderPaths);
    LibraryNodeCount = static_cast<int>(LibraryPaths.size());
}

void TMF_EditCodeLibrary::EmptyEditor() {
    // With WatchEdits off, the OnChange raised by clearing the text does not enable Save.
    WatchEdits = false;
    MemoSource1->SetText("");
    WatchEdits = true;
}

void TMF_EditCodeLibrary::FormShow(TObject*) {
    // The font size falls back to 10 when the stored size is not a number.
    if (MainBar) DCMemo1->SetFont(MainBar->EditorFontName, StrToIntDef(MainBar->EditorFontSize, 10));
    Reset();
    // Reset marks LibraryChanged because it also runs after disk changes; clearing it here means
    // that merely opening the dialog reports no change.
    LibraryChanged = false;
}

void TMF_EditCodeLibrary::Reset() {
    ReloadCodeLibrary();
    SnippetFile.clear();
    Edit1->SetFocus();
    Edit1->SetText("");
    Edit2->SetText("");
    for (TButton* b : {Button1, Button2, Button3}) b->SetEnabled(false);
    EmptyEditor();
    DCMemo1->SetReadOnly(true);
    for (TButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) b->SetEnabled(false);
    LibraryChanged = true;
}

bool TMF_EditCodeLibrary::OfferSave() {
    // There is nothing to offer when no snippet file is loaded or when Save is disabled, which
    // means no unsaved edits.
    if (SnippetFile.empty() || !SpeedButton1->Enabled()) return true;
    const int answer = MessageDlg("Save changes to " + ExtractFileName(SnippetFile) + "?", mtWarning,
                                  TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        SaveSnippet();
        return !SpeedButton1->Enabled();   // a failed save keeps the dialog where it is
    }
    // "No" discards nothing on disk; the edits just stay unsaved until the editor is reloaded.
    return true;
}

void TMF_EditCodeLibrary::TreeView1Change(TObject*, int node) {
    if (!LibraryTreeReady || node < 0 || node >= static_cast<int>(LibraryPaths.size())) return;
    // Selecting the node already shown does nothing, so its unsaved edits stay.
    if (node == SelectedNode) return;
    if (!OfferSave()) {
        // Reselecting the previous node raises OnChange again; the flag makes that call return at
        // once, so the save prompt is not shown twice.
        LibraryTreeReady = false;
        TreeView1->Select(SelectedNode);
        LibraryTreeReady = true;
        return;
    }
    EmptyEditor();
    const std::string& snippet = LibraryPaths[static_cast<size_t>(node)];
    SelectedNode = node;
    // An empty snippet path marks a folder node, so only Rename and Delete apply, and Edit2 starts
    // with the folder's name.
    if (snippet.empty()) {
        SnippetFile.clear();
        Edit2->SetText(TreeView1->Text(node));
        DCMemo1->SetReadOnly(true);
        for (TButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) b->SetEnabled(false);
        Button3->SetEnabled(true);
        return;
    }
    // Loading the file fires the memo's OnChange; with WatchEdits off, that does not count as an
    // edit.
    WatchEdits = false;
    try {
        MemoSource1->LoadFromFile(snippet);
        SnippetFile = snippet;
    } catch (const std::exception&) {
        // Nothing of the failed load may later be saved over another snippet.
        WatchEdits = true;
        SnippetFile.clear();
        DCMemo1->SetReadOnly(true);
        SpeedButton1->SetEnabled(false);
        ShowErrorBox(1234);
        return;
    }
    WatchEdits = true;
    Edit2->SetText(TreeView1->Text(node));
    DCMemo1->SetReadOnly(false);
    SpeedButton1->SetEnabled(false);
    SpeedButton2->SetEnabled(DCMemo1->HasSelection());
    SpeedButton3->SetEnabled(DCMemo1->HasSelection());
    // Paste is offered only while the clipboard holds text.
    SpeedButton4->SetEnabled(Clipboard()->HasFormat(CF_TEXT));
    Button3->SetEnabled(true);
}

void TMF_EditCodeLibrary::DCMemo1Change(TObject*) {
    if (WatchEdits) SpeedButton1->SetEnabled(true);
}

void TMF_EditCodeLibrary::DCMemo1SelectionChange(TObject*) {
    // Writable means a snippet file is loaded. Copy still works on read-only text, but Cut and
    // Paste would change it, so they need a file.
    const bool sel = DCMemo1->HasSelection(), writable = !SnippetFile.empty();
    SpeedButton2->SetEnabled(sel && writable);
    SpeedButton3->SetEnabled(sel);
    SpeedButton4->SetEnabled(Clipboard()->HasFormat(CF_TEXT) && writable);
}

void TMF_EditCodeLibrary::DCMemo1Exit(TObject*) {
    // The buttons keep their state while the click that moved the focus to
    // them runs; they are refreshed when the editor gets the focus back.
}

void TMF_EditCodeLibrary::SpeedButton1Click(TObject*) { SaveSnippet(); }

void TMF_EditCodeLibrary::SaveSnippet() {
    // Save writes nothing when no snippet is loaded or when the path contains no '.'.
    if (SnippetFile.empty() || SnippetFile.find('.') == std::string::npos) return;
    try {
        SaveFileBytes(SnippetFile, MemoSource1->SavedBytes());
    } catch (const std::exception&) {
        ShowErrorBox(1235);
        return;
    }
    // Save is disabled again only on success; OfferSave reads this to detect a failed save.
    SpeedButton1->SetEnabled(false);
    LibraryChanged = true;
}

void TMF_EditCodeLibrary::SpeedButton2Click(TObject*) {
    if (!DCMemo1->HasSelection()) return;
    Clipboard()->SetAsText(DCMemo1->SelText());
    // Inserting an empty string replaces the selection, removing the cut text; the memo's OnChange
    // then enables Save.
    DCMemo1->InsertText("");
}

void TMF_EditCodeLibrary::SpeedButton3Click(TObject*) {
    if (DCMemo1->HasSelection()) Clipboard()->SetAsText(DCMemo1->SelText());
}

void TMF_EditCodeLibrary::SpeedButton4Click(TObject*) {
    if (Clipboard()->HasFormat(CF_TEXT)) DCMemo1->InsertText(Clipboard()->AsText());
}

void TMF_EditCodeLibrary::Edit1Change(TObject*) {
    std::string t;
    // LibraryName writes the name to use into t; here only its validity matters.
    Button1->SetEnabled(LibraryName(Edit1->Text(), t));
}

void TMF_EditCodeLibrary::Edit2Change(TObject*) { EnableRename(); }

void TMF_EditCodeLibrary::EnableRename() {
    std::string t;
    const bool valid = LibraryName(Edit2->Text(), t);
    // For example, with node "Loops" selected, typing "Loops" leaves Rename disabled, while a
    // valid "Loop2" enables it; with no node selected it stays disabled.
    Button2->SetEnabled(valid && SelectedNode != -1 && t != TreeView1->Text(SelectedNode));
}

void TMF_EditCodeLibrary::Button1Click(TObject*) { NewFolder(); }

void TMF_EditCodeLibrary::NewFolder() {
    std::string t;
    if (!LibraryName(Edit1->Text(), t)) return;
    // With no node selected, the folder goes straight under LibraryRoot, which already ends in a
    // delimiter, e.g. root + "Misc".
    if (SelectedNode < 0) {
        if (!LibraryRoot.empty() && CreateDir(LibraryRoot + t)) Reset();
        else ShowErrorBox(1244);
        return;
    }
    const std::string& snippet = LibraryPaths[static_cast<size_t>(SelectedNode)];
    const std::string& folder = FolderPaths[static_cast<size_t>(SelectedNode)];
    if (!snippet.empty()) {
        // With a snippet selected, the folder is created beside it; ExtractFilePath keeps the
        // final delimiter.
        if (CreateDir(ExtractFilePath(snippet) + t)) Reset();
        else ShowErrorBox(1241);
    } else if (!folder.empty()) {
        // Folder paths carry no final delimiter, hence the "/".
        if (CreateDir(folder + "/" + t)) Reset();
        else ShowErrorBox(1242);
    } else {
        ShowErrorBox(1243);
    }
}

void TMF_EditCodeLibrary::Button2Click(TObject*) { RenameEntry(); }

void TMF_EditCodeLibrary::RenameEntry() {
    std::string t;
    // The result is not checked here; both callers run only while Button2 is enabled, and
    // EnableRename enables it only for a valid name.
    LibraryName(Edit2->Text(), t);
    if (SelectedNode < 0) {
        ShowErrorBox(1240);
        return;
    }
    try {
        const size_t n = static_cast<size_t>(SelectedNode);
        if (!LibraryPaths[n].empty()) {
            const std::string folder = ExtractFilePath(LibraryPaths[n]);
            // A snippet keeps its folder and ".txt" extension: "Lib/Loops.txt" with t "Loop2"
            // becomes "Lib/Loop2.txt".
            const std::string target = folder + t + ".txt";
            if (folder.empty() || !RenameFile(LibraryPaths[n], target)) {
                ShowErrorBox(1236);
                return;
            }
            // The node and both paths are updated in place instead of calling Reset, so the
            // selection and unsaved edits survive, and Save writes to the renamed file.
            TreeView1->SetText(SelectedNode, t);
            LibraryPaths[n] = target;
            SnippetFile = target;
            LibraryChanged = true;
            // "Rename" follows the new state: the name now is the node's.
            EnableRename();
        } else {
            if (FolderPaths[n].empty()) {
                ShowErrorBox(1238);
                return;
            }
            // ExtractFilePath of a folder gives its parent with the final delimiter; every path
            // below the folder changes, so the whole tree is rebuilt.
            const std::string parent = ExtractFilePath(FolderPaths[n]);
            if (parent.empty() || !RenameFile(FolderPaths[n], parent + t)) {
                ShowErrorBox(1237);
                return;
            }
            Reset();
        }
    } catch (const std::exception&) {
        ShowErrorBox(1239);
    }
}

void TMF_EditCodeLibrary::Button3Click(TObject*) {
    if (SelectedNode < 0) {
        ShowErrorBox(1247);
        return;
    }
    const size_t n = static_cast<size_t>(SelectedNode);
    const std::string name = TreeView1->Text(SelectedNode);
    // Any answer but Yes leaves the library untouched.
    if (MessageDlg("Delete \"" + name + "\"?", mtConfirmation, TMsgDlgButtons() << mbYes << mbNo, 0) != mrYes) return;
    if (!LibraryPaths[n].empty()) {
        if (DeleteFile(LibraryPaths[n])) Reset();
        else ShowErrorBox(1245);
        return;
    }
    if (FolderPaths[n].empty()) {
        ShowErrorBox(1246);
        return;
    }
    // A folder is removed only when its path contains LibraryRoot and RemoveDir succeeds; any
    // failure, including that check, ends in the message below.
    if (FolderPaths[n].find(LibraryRoot) != std::string::npos && RemoveDir(FolderPaths[n])) {
        Reset();
        return;
    }
    MessageDlg("The folder should be empty.", mtError, TMsgDlgButtons() << mbYes, 0);
}

void TMF_EditCodeLibrary::Button5Click(TObject*) {
    // This opens the help context "40001" set in the constructor.
    if (Application) Application->HelpJump(HelpContext());
}

// ---- "Add to Code Library" -------------------------------------------------------

TMF_AddCodeLibrary::TMF_AddCodeLibrary(TComponent* owner) : TForm(owner) {
    SetName("MF_AddCodeLibrary");
    SetCaption("Add to Code Library");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(332);
    SetClientHeight(208);
    TreeView1 = CreateControl<TTreeView>(this, this, "TreeView1", 8, 8, 200, 192);
    SetLibraryImages(TreeView1);
    Edit1 = CreateControl<TEdit>(this, this, "Edit1", 216, 8, 108, 22);
    Button1 = MakeButton(this, "Button1", "Add", 216, 40, 108, 25);
    Button1->SetDefault(true);   // Enter adds the snippet while "Add" is enabled
    Button2 = MakeButton(this, "Button2", "Edit", 216, 72, 108, 25);
    Button3 = MakeButton(this, "Button3", "Exit", 216, 175, 108, 25);
    // Exit closes with mrCancel; results reach the caller through LibraryChanged, not through the
    // modal result.
    Button3->SetModalResult(mrCancel);
    Button1->SetEnabled(false);
    TreeView1->OnChange = [this](TObject* s, int n) { TreeView1Change(s, n); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TMF_AddCodeLibrary::ShowErrorBox(int code) { ShowNumberedError(code); }

void TMF_AddCodeLibrary::ReloadCodeLibrary() {
    // Without ProgramFolder the tree is left as it was; the caller sets ProgramFolder before
    // ShowModal.
    if (ProgramFolder.empty()) {
        ShowErrorBox(1225);
        return;
    }
    SelectedNode = -1;
    LibraryTreeReady = false;
    TLibraryTree t = BuildLibraryTree(TreeView1, CodeLibraryRoot());
    LibraryTreeReady = true;
    LibraryPaths = std::move(t.SnippetPaths);
    FolderPaths = std::move(t.FolderPaths);
    LibraryNodeCount = static_cast<int>(LibraryPaths.size());
}

void TMF_AddCodeLibrary::FormShow(TObject*) {
    ReloadCodeLibrary();
    Edit1->SetFocus();
    Edit1->SetText("");
    Button1->SetEnabled(false);
    LibraryChanged = false;
}

void TMF_AddCodeLibrary::TreeView1Change(TObject*, int node) {
    // A change only records the selection; events raised during a rebuild are ignored.
    if (LibraryTreeReady && node >= 0) SelectedNode = node;
}

void TMF_AddCodeLibrary::Edit1Change(TObject*) {
    std::string t;
    Button1->SetEnabled(LibraryName(Edit1->Text(), t));
}

void TMF_AddCodeLibrary::Button1Click(TObject*) {
    std::string t;
    if (!LibraryName(Edit1->Text(), t)) return;
    std::string target;
    // existsCode picks the message for a name that is already taken, with one code per kind of
    // target.
    int existsCode = 0;
    if (SelectedNode < 0) {
        if (ProgramFolder.empty()) {
            ShowErrorBox(1232);
            return;
        }
        // For example, a root of ".../Code Library" and t "Sort" give ".../Code Library/Sort.txt".
        target = IncludeTrailingPathDelimiter(CodeLibraryRoot()) + t + ".txt";
        existsCode = 1231;
    } else if (!LibraryPaths[static_cast<size_t>(SelectedNode)].empty()) {
        const std::string folder = ExtractFilePath(LibraryPaths[static_cast<size_t>(SelectedNode)]);
        if (folder.empty()) {
            ShowErrorBox(1227);
            return;
        }
        // The folder keeps its final delimiter, so the new file lands beside the selected snippet.
        target = folder + t + ".txt";
        existsCode = 1226;
    } else {
        const std::string& folder = FolderPaths[static_cast<size_t>(SelectedNode)];
        if (folder.empty()) {
            ShowErrorBox(1229);
            return;
        }
        // A folder node's path has no final delimiter, so the file goes inside that folder.
        target = folder + "/" + t + ".txt";
        existsCode = 1228;
    }
    if (FileExists(target)) {
        // The name is taken: the box keeps the dialog open with the name
        // selected, so that the one typed next replaces it.
        FieldErrorDlg(Edit1, NumberedErrorText(existsCode));
        return;
    }
    try {
        // An empty TextToAdd still creates the file, just with no content.
        WriteNewFile(target, TextToAdd);
    } catch (const std::exception& e) {
        // At the library root a failed write has no code of its own: say why.
        if (SelectedNode >= 0) ShowErrorBox(1230);
        else MessageDlg(std::string("Cannot write the snippet.\r\n") + e.what(), mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    LibraryChanged = true;
    // Reloading resets SelectedNode to -1, so the next add goes to the root unless a node is
    // picked again.
    ReloadCodeLibrary();
    Edit1->SetText("");
    Button1->SetEnabled(false);
}

void TMF_AddCodeLibrary::Button2Click(TObject*) {
    auto dialog = std::make_unique<TMF_EditCodeLibrary>(this);
    dialog->DoCreate();
    dialog->ShowModal();
    // The edit dialog's LibraryChanged is false unless something changed after it was shown; if it
    // changed, paths here may be stale, so this dialog rebuilds and reports the change as well.
    if (!dialog->LibraryChanged) return;
    LibraryChanged = true;
    LibraryNodeCount = 0;
    ReloadCodeLibrary();
    Edit1->SetText("");
    Button1->SetEnabled(false);
}
