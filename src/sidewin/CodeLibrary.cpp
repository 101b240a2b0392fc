// The "Code Library" page: the library's snippets as a tree with a preview,
// pasted at the caret of the current script or copied to the clipboard; the
// library dialogs are opened from here and from Edit > "Add to Code Library...".
#include <memory>

#include "platform/vcl/Clipbrd.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "sidewin/CodeLibraryDialogs.h"
#include "sidewin/CodeLibraryWalk.h"
#include "sidewin/MF_Sub.h"
#include "sidewin/SideInsert.h"

namespace {
// Copies the shipped library into the user's folder: folders and ".txt"
// files, never replacing anything that is there.
void CopyLibrary(const std::string& from, const std::string& to, int depth) {
    if (depth > 16 || !ForceDirectories(to)) return;
    for (const TDirEntry& e : ListDirectory(from)) {
        const std::string src = from + "/" + e.Name, dst = to + "/" + e.Name;
        if (e.IsPlainDir) {
            CopyLibrary(src, dst, depth + 1);
        } else if (e.IsFile && !FileExists(dst)) {
            try {
                SaveFileBytes(dst, LoadFileBytes(src));
            } catch (const std::exception&) {
                // A snippet that cannot be copied is left out; the rest is there.
            }
        }
    }
}
}   // namespace

std::string CodeLibraryRoot() {
    // The library is the user's to change, so it lives in the user's data
    // folder; the program folder's library is the starter copy.
    const std::string root = GetWindowsDirectoryA() + "/Code Library";
    if (!DirectoryExists(root) && MainBar && !MainBar->ProgramFolder.empty())
        CopyLibrary(MainBar->ProgramFolder + "/Code Library", root, 0);
    return root;
}

void TMF_Sub::BuildCodeLibraryPage() {
    ToolBar3 = AddPageBar(
        TabSheet3, "ToolBar3",
        {{&ToolButton17, "ToolButton17", "Paste at cursor", "Paste at cursor", "edit-paste"},
         {&ToolButton18, "ToolButton18", "Copy", "Copy to the clipboard", "edit-copy"},
         {&ToolButton20, "ToolButton20", "Edit Code Library", "Edit Code Library...", "accessories-text-editor"}});
    ToolButton17->SetEnabled(false);
    ToolButton18->SetEnabled(false);
    ToolButton17->OnClick = [this](TObject* s) { ToolButton17Click(s); };
    ToolButton18->OnClick = [this](TObject* s) { ToolButton18Click(s); };
    ToolButton20->OnClick = [this](TObject* s) { ToolButton20Click(s); };

    TreeView1 = new TTreeView(this);
    TreeView1->SetName("TreeView1");
    TreeView1->SetParent(TabSheet3);
    TreeView1->SetAlign(alClient);
    SetLibraryImages(TreeView1);
    TreeView1->OnChange = [this](TObject* s, int node) { TreeView1Change(s, node); };
    TreeView1->OnDblClick = [this](TObject* s) { TreeView1DblClick(s); };
    StatusOver(TreeView1, "");

    MemoSource1 = new TMemoSource(this);
    MemoSource1->SetName("MemoSource1");
    DCMemo1 = new TDCMemo(this);
    DCMemo1->SetName("DCMemo1");
    DCMemo1->SetMemoSource(MemoSource1);
    DCMemo1->SetVisible(false);
}

void TMF_Sub::ReloadCodeLibrary() {
    LibraryTreeReady = false;
    TLibraryTree t = BuildLibraryTree(TreeView1, CodeLibraryRoot());
    LibraryTreeReady = true;
    LibraryPaths = std::move(t.SnippetPaths);
    LibraryNodeCount = static_cast<int>(LibraryPaths.size());
}

void TMF_Sub::RefreshCodeLibrary() {
    LibraryPaths.clear();
    SnippetLines.clear();
    LibraryNodeCount = 0;
    ReloadCodeLibrary();
    SnippetLines.clear();
    MemoSource1->SetText("");
    TreeView1->SetHint("");
    TreeView1->SetShowHint(false);
    ToolButton17->SetEnabled(false);
    ToolButton18->SetEnabled(false);
}

void TMF_Sub::TreeView1Change(TObject*, int node) {
    if (!LibraryTreeReady || node < 0 || node >= static_cast<int>(LibraryPaths.size())) return;
    const std::string path = LibraryPaths[static_cast<size_t>(node)];
    if (path.empty()) {
        ToolButton17->SetEnabled(false);
        ToolButton18->SetEnabled(false);
        TreeView1->SetShowHint(false);
        return;
    }
    try {
        SnippetLines.clear();
        MemoSource1->SetText("");
        SnippetLines = SplitLines(LoadFileBytes(path));
        MemoSource1->LoadFromFile(path);
        TreeView1->SetHint(SnippetHint(SnippetLines));
    } catch (const std::exception&) {
        ShowErrorBox(1258);
    }
    TreeView1->SetShowHint(true);
    if (MainBar && MainBar->All1->Enabled()) ToolButton17->SetEnabled(true);
    if (!MemoSource1->RawText().empty()) ToolButton18->SetEnabled(true);
}

void TMF_Sub::TreeView1DblClick(TObject*) {
    if (ToolButton17->Enabled()) PasteSnippetAtCursor();
}

void TMF_Sub::ToolButton17Click(TObject*) { PasteSnippetAtCursor(); }

void TMF_Sub::PasteSnippetAtCursor() {
    const int k = CurrentScriptSlot();
    if (k < 0) {
        MainBar->ShowErrorBox(1208);
        return;
    }
    std::vector<std::string> lines;
    for (int i = 0; i < MemoSource1->LineCount(); ++i) lines.push_back(MemoSource1->Lines(i));
    InsertLinesIntoScript(k, lines);
}

void TMF_Sub::ToolButton18Click(TObject*) {
    if (MemoSource1->RawText().empty()) MemoSource1->SetText("*");
    Clipboard()->SetAsText(MemoSource1->RawText());
}

void TMF_Sub::ToolButton20Click(TObject*) {
    auto dialog = std::make_unique<TMF_EditCodeLibrary>(this);
    dialog->DoCreate();
    dialog->ShowModal();
    if (dialog->LibraryChanged) RefreshCodeLibrary();
}

// Edit > "Add to Code Library...": the selected lines of the current script
// become a new snippet.
void AddSelectionToCodeLibrary() {
    const int k = CurrentScriptSlot();
    if (k < 0) {
        MainBar->ShowErrorBox(1056);
        return;
    }
    auto dialog = std::make_unique<TMF_AddCodeLibrary>(MF_Sub);
    dialog->DoCreate();
    RestoreScriptWindow(k);
    if (TMF_CodSlot* w = ScriptWindow(k); w && w->DCMemo1->HasSelection()) {
        for (const std::string& line : SplitLines(w->DCMemo1->SelText())) dialog->TextToAdd += line + "\n";
    }
    dialog->ProgramFolder = MainBar->ProgramFolder;
    dialog->ShowModal();
    if (dialog->LibraryChanged && MF_Sub) MF_Sub->RefreshCodeLibrary();
}
