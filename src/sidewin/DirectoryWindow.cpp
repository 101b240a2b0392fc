// The Directory Window: browses the desktop's folders one at a time, from the
// Computer root down, and opens a listed file by its kind: scripts into
// script windows, HTML form pages into a window's "Query from browser" pane,
// query files into a window's query editor and projects into the Projects
// page. It also goes up, back to a folder of the history or to a chosen one,
// renames in place, deletes (to the trash) and lists the folder again.
//
// The list view holds only the number of items; the records in ShellItems
// give it their texts, pictures and colours, and a record's picture and
// attributes are looked up only when the view first shows it.
#include <algorithm>

#include "platform/vcl/Dialogs.h"
#include "platform/win/ShellFolders.h"
#include "cgi/Commands.h"
#include "mainbar/MainBar.h"
#include "scriptwin/Commands.h"
#include "sidewin/MF_Sub.h"

namespace {
enum { kScript, kFormPage, kQueryFile };

bool IsVirtual(const std::string& path) { return path.rfind("::", 0) == 0; }

// The absolute name of an item of a folder: in the Computer root the item's
// own name is already a full path.
std::string AppendItemIdList(const std::string& folder, const std::string& rel) {
    if (IsVirtual(folder)) return rel;
    return folder == "/" ? "/" + rel : folder + "/" + rel;
}

// Something stands at the path (also a broken link or a FIFO).
bool PathExists(const std::string& path) { return PathEntryExists(path); }

void PageMessage(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons() << mbOK, 0); }
}   // namespace

// ---- the page's controls ------------------------------------------------------

void TMF_Sub::BuildDirectoryPage() {
    ToolBar6 = new TToolBar(this);
    ToolBar6->SetName("ToolBar6");
    ToolBar6->SetParent(TabSheet1);
    ToolBar6->SetAlign(alTop);
    auto button = [this](const char* name, const char* hint, const char* picture, TToolButtonStyle style) {
        return PageToolButton(ToolBar6, name, hint, picture, style);
    };
    auto separator = [this] {
        auto* s = new TToolButton(this);
        s->SetParent(ToolBar6);
        s->SetStyle(tbsSeparator);
    };
    BuildFolderHistory();
    ToolButton4 = button("ToolButton4", "Browse", "folder-open", tbsDropDown);
    ToolButton4->SetDropdownMenu(PopupMenu2);
    ToolButton7 = button("ToolButton7", "Up one level", "go-up", tbsButton);
    separator();
    ToolButton13 = button("ToolButton13", "Open as script", "document-open", tbsButton);
    ToolButton21 = button("ToolButton21", "Open as HTML form", "text-html", tbsButton);
    ToolButton22 = button("ToolButton22", "Open as query file", "x-office-spreadsheet", tbsButton);
    separator();
    ToolButton26 = button("ToolButton26", "Open in the current window", "window-new", tbsCheck);
    ToolButton26->SetAllowAllUp(true);
    auto* divider = new TToolButton(this);
    divider->SetParent(ToolBar6);
    divider->SetStyle(tbsDivider);

    lstvwVirtualList = new TListView(this);
    lstvwVirtualList->SetName("lstvwVirtualList");
    lstvwVirtualList->SetParent(TabSheet1);
    lstvwVirtualList->SetAlign(alClient);

    // Over the tool bar and the list the status bar shows the listed folder.
    for (TControl* c : std::initializer_list<TControl*>{ToolBar6, lstvwVirtualList}) {
        c->SetMouseTracking(true);
        c->OnMouseMove = [this](TObject*, int, int) {
            StatusBar1->SetSimpleText(IsVirtual(FolderPath) ? "" : FolderPath);
        };
    }

    ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };
    ToolButton7->OnClick = [this](TObject* s) { ToolButton7Click(s); };
    ToolButton13->OnClick = [this](TObject* s) { ToolButton13Click(s); };
    ToolButton21->OnClick = [this](TObject* s) { ToolButton21Click(s); };
    ToolButton22->OnClick = [this](TObject* s) { ToolButton22Click(s); };
    lstvwVirtualList->OnData = [this](TObject*, int i, std::string& caption, int& image) {
        if (i < 0 || i >= static_cast<int>(ShellItems.size())) return;
        caption = ShellItems[static_cast<size_t>(i)].DisplayName;
        image = ShellItems[static_cast<size_t>(i)].ImageIndex;
    };
    lstvwVirtualList->OnDataHint = [this](TObject*, int first, int last) {
        const int n = static_cast<int>(ShellItems.size());
        if (first < n && last < n) FillShellItemDetails(first, last);
    };
    lstvwVirtualList->OnCustomDrawItem = [this](TObject*, int i, TColor& color) {
        if (i < 0 || i >= static_cast<int>(ShellItems.size())) return;
        const unsigned a = ShellItems[static_cast<size_t>(i)].Attributes;
        if (a & 1) color = clGreen;
        if (a & 2) color = clGrayText;
        if (a & 4) color = clNavy;
    };
    lstvwVirtualList->OnDataFind = [this](TObject* s, const std::string& text, int start, bool wrap, int& index) {
        lstvwVirtualListDataFind(s, text, start, wrap, index);
    };
    lstvwVirtualList->OnDblClick = [this](TObject* s) { lstvwVirtualListDblClick(s); };
    lstvwVirtualList->OnKeyDown = [this](TObject* s, unsigned short& key, TShiftState shift) {
        lstvwVirtualListKeyDown(s, key, shift);
    };
    // The item whose label is edited is remembered by its path as the edit
    // begins: the edit may end when another item is selected (a click, an
    // arrow key) or after the list was drawn anew, and only that item may
    // take the new name.
    lstvwVirtualList->OnEditing = [this](TObject*, int item, bool& allow) {
        allow = true;
        EditedItemPath = ItemPath(item);
    };
    // As in every file manager, a file's rename offers its name without the
    // extension, so that typing keeps the kind; a folder's whole name.
    lstvwVirtualList->OnEditSelection = [this](TObject*, int, const std::string& label, size_t& length) {
        const size_t dot = label.rfind('.');
        if (dot == std::string::npos || dot == 0) return;
        const std::string path = SelectedItemPath();
        if (PathExists(path) && !(Platform::ShellFileAttributes(path) & 16)) length = dot;
    };
    lstvwVirtualList->OnEdited = [this](TObject* s, int item, std::string& text) {
        lstvwVirtualListEdited(s, item, text);
    };
}

// ---- listing ---------------------------------------------------------------------

void TMF_Sub::BrowseToPath(const std::string& path) { BrowseToItemIdList(Platform::ParseShellFolder(path)); }

void TMF_Sub::BrowseToItemIdList(const std::string& list) {
    lstvwVirtualList->BeginUpdate();
    try {
        ListShellFolder(list);
        FolderIdList = list;
        FolderPath = list;
        StatusBar1->SetSimpleText(IsVirtual(FolderPath) ? "" : FolderPath);
        if (lstvwVirtualList->ItemsCount() > 0) lstvwVirtualList->SetSelected(0);
    } catch (...) {
        lstvwVirtualList->EndUpdate();
        throw;
    }
    lstvwVirtualList->EndUpdate();
}

void TMF_Sub::ListShellFolder(const std::string& folder) {
    // A slow or remote folder holds the program while it is read: the busy
    // cursor says so, and the cursor shown before comes back however the
    // listing ends, also when the folder cannot be read.
    struct BusyCursor {
        TCursor saved = Screen ? Screen->Cursor() : crDefault;
        BusyCursor() {
            if (Screen) Screen->SetCursor(crHourGlass);
        }
        ~BusyCursor() {
            if (Screen) Screen->SetCursor(saved);
        }
    } busy;
    // A folder that cannot be read throws here, before anything has changed.
    std::vector<Platform::TShellEntry> entries = Platform::EnumShellFolder(folder);
    ReleaseShellItems();
    if (!IsVirtual(folder))
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return Platform::CompareShellEntries(a, b) < 0; });
    for (const auto& e : entries) {
        TShellItem item;
        item.RelIdList = IsVirtual(folder) ? e.ParsingName : e.DisplayName;
        item.DisplayName = e.DisplayName;
        item.IsFolder = e.IsFolder;
        ShellItems.push_back(std::move(item));
    }
    lstvwVirtualList->SetItemsCount(static_cast<int>(ShellItems.size()));
    lstvwVirtualList->Invalidate();
}

void TMF_Sub::ReleaseShellItems() { ShellItems.clear(); }

void TMF_Sub::FillShellItemDetails(int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(ShellItems.size()); ++i) {
        TShellItem& item = ShellItems[static_cast<size_t>(i)];
        if (!item.DetailsPending) continue;
        item.AbsIdList = AppendItemIdList(FolderIdList, item.RelIdList);
        item.ImageIndex = Platform::ShellIconIndex({item.DisplayName, item.AbsIdList, item.IsFolder});
        // The Computer root's entries have no file data, as drives have none.
        item.Attributes = IsVirtual(FolderIdList) ? 0 : Platform::ShellFileAttributes(item.AbsIdList);
        item.DetailsPending = false;
    }
}

void TMF_Sub::lstvwVirtualListDataFind(TObject*, const std::string& FindString, int StartIndex, bool Wrap, int& Index) {
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    const std::string find = upper(FindString);
    const int n = static_cast<int>(ShellItems.size());
    auto matches = [&](int i) { return upper(ShellItems[static_cast<size_t>(i)].DisplayName).rfind(find, 0) == 0; };
    for (int i = std::max(StartIndex, 0); i < n; ++i)
        if (matches(i)) {
            Index = i;
            return;
        }
    if (!Wrap) return;
    for (int i = 0; i < std::min(StartIndex, n); ++i)
        if (matches(i)) {
            Index = i;
            return;
        }
}

std::string TMF_Sub::SelectedItemPath() { return ItemPath(lstvwVirtualList->Selected()); }

std::string TMF_Sub::ItemPath(int i) const {
    if (i < 0 || i >= static_cast<int>(ShellItems.size())) return std::string();
    const std::string parsing = AppendItemIdList(FolderIdList, ShellItems[static_cast<size_t>(i)].RelIdList);
    const std::string name = ExtractFileName(parsing);
    return !FolderPath.empty() && FolderPath.back() == '/' ? FolderPath + name : FolderPath + "/" + name;
}

void TMF_Sub::RefreshListing() {
    if (!FolderPath.empty() && DirectoryExists(FolderPath)) BrowseToPath(FolderPath);
}

// ---- navigating -------------------------------------------------------------------

void TMF_Sub::ToolButton7Click(TObject*) { BrowseToParentFolder(); }

void TMF_Sub::BrowseToParentFolder() {
    const std::string parent = Platform::ShellParentFolder(FolderIdList);
    if (!parent.empty()) BrowseToItemIdList(parent);
}

void TMF_Sub::ToolButton4Click(TObject*) {
    std::string folder;
    if (SelectDirectory("Select Directory", folder)) BrowseToPath(folder);
}

// ---- opening files ---------------------------------------------------------------

void TMF_Sub::lstvwVirtualListDblClick(TObject*) { OpenSelectedItem(); }

void TMF_Sub::OpenSelectedItem() {
    const int i = lstvwVirtualList->Selected();
    if (i < 0 || i >= static_cast<int>(ShellItems.size())) return;
    const TShellItem& item = ShellItems[static_cast<size_t>(i)];
    if (item.IsFolder) {
        BrowseToItemIdList(AppendItemIdList(FolderIdList, item.RelIdList));
        return;
    }
    const std::string path = SelectedItemPath();
    // Only regular files are opened: reading a FIFO or a device would never end.
    if (!IsRegularFile(path)) {
        PageMessage(CannotOpenFileText(path));
        return;
    }
    const std::string ext = ExtractFileExt(path);
    const bool current = ToolButton26->Down();
    if (IsFormPageExtension(ext)) {
        OpenSideWindowFile(current ? omFormPageCurrent : omFormPageNew, path);
    } else if (ext == ".mrb" || ext == ".MRB") {
        OpenSideWindowFile(current ? omQueryFileCurrent : omQueryFileNew, path);
    } else if (ext == ".ppr" || ext == ".PPR") {
        SelectPage(1);
        for (TToolButton* b : {ToolButton1, ToolButton3, ToolButton5, ToolButton6}) b->SetDown(false);
        LoadProject(path);
    } else if (current) {
        OpenSideWindowFile(omScriptCurrent, path);
    } else {
        OpenScriptFile(2, path);
    }
    PushFolderHistory(FolderPath);
}

void TMF_Sub::OpenSelectedAs(int kind) {
    const int i = lstvwVirtualList->Selected();
    if (i < 0 || i >= static_cast<int>(ShellItems.size()) || ShellItems[static_cast<size_t>(i)].IsFolder) return;
    const std::string path = SelectedItemPath();
    if (!IsRegularFile(path)) {
        PageMessage(CannotOpenFileText(path));
        return;
    }
    const bool current = ToolButton26->Down();
    if (kind == kFormPage) OpenSideWindowFile(current ? omFormPageCurrent : omFormPageNew, path);
    else if (kind == kQueryFile) OpenSideWindowFile(current ? omQueryFileCurrent : omQueryFileNew, path);
    else if (current) OpenSideWindowFile(omScriptCurrent, path);
    else OpenScriptFile(2, path);
    PushFolderHistory(FolderPath);
}

void TMF_Sub::ToolButton13Click(TObject*) { OpenSelectedAs(kScript); }
void TMF_Sub::ToolButton21Click(TObject*) { OpenSelectedAs(kFormPage); }
void TMF_Sub::ToolButton22Click(TObject*) { OpenSelectedAs(kQueryFile); }

// ---- delete, rename, refresh ---------------------------------------------------------

void TMF_Sub::lstvwVirtualListKeyDown(TObject*, unsigned short& Key, TShiftState Shift) {
    if (Key == VK_F2 && (Shift & ssShift)) {
        Key = 0;
        RefreshListing();
        return;
    }
    // As in every file list: Enter opens the selected folder or file as a
    // double click does, Backspace goes up one level.
    if (Key == VK_RETURN && !(Shift & (ssShift | ssCtrl | ssAlt))) {
        Key = 0;
        OpenSelectedItem();
        return;
    }
    if (Key == VK_BACK && !(Shift & (ssShift | ssCtrl | ssAlt))) {
        Key = 0;
        BrowseToParentFolder();
        return;
    }
    if (Key != VK_DELETE || lstvwVirtualList->Selected() < 0) return;
    Key = 0;
    const std::string path = SelectedItemPath();
    if (!PathExists(path)) return;
    const bool folder = (Platform::ShellFileAttributes(path) & 16) != 0;
    if (MessageDlg(std::string(folder ? "Delete folder\r\n" : "Delete file\r\n") + path + "?", mtConfirmation,
                   TMsgDlgButtons() << mbYes << mbNo, 0) != mrYes)
        return;
    if (folder) {
        // Only an empty folder goes, to the trash when there is one.
        const bool empty = DirectoryExists(path) && ListDirectory(path).empty();
        if (empty && (Platform::MoveToTrash(path) || RemoveDir(path))) RefreshListing();
        else PageMessage("Cannot delete directory\r\n" + path + ".\r\nThe folder should be empty.");
        return;
    }
    if (Platform::MoveToTrash(path) || DeleteFile(path)) RefreshListing();
    else PageMessage("Cannot delete file\r\n" + path + ".");
}

void TMF_Sub::lstvwVirtualListEdited(TObject*, int Item, std::string& S) {
    // The label of item Item was edited: it is renamed only while it still is
    // the item whose edit began (the same path at the same place in the
    // list), whatever is selected now.
    const std::string edited = EditedItemPath;
    EditedItemPath.clear();
    const std::string oldPath = ItemPath(Item);
    if (oldPath.empty() || oldPath != edited || !PathExists(oldPath)) return;
    const std::string oldName = ExtractFileName(oldPath);
    // A label left as it was, or emptied, calls the rename off.
    if (S == oldName || S.empty()) return;
    const bool folder = (Platform::ShellFileAttributes(oldPath) & 16) != 0;
    const std::string newPath = ExtractFilePath(oldPath) + S;
    // A name, not a path: a "/" would move the item into another folder.
    std::string why;
    if (S.find('/') != std::string::npos) why = "A name cannot hold \"/\".";
    else if (S == "." || S == "..") why = "\"" + S + "\" is not allowed as a name.";
    else if (PathEntryExists(newPath)) why = "A file or folder of that name exists.";
    else if (!RenameFile(oldPath, newPath)) why = RenameFileError() + ".";
    if (!why.empty()) {
        PageMessage(std::string(folder ? "Cannot rename folder\r\n" : "Cannot rename file\r\n") + oldPath + ".\r\n" +
                    why);
        return;
    }
    // The script windows that hold the file, or a file inside the folder,
    // follow it: their next Save writes under the new name.
    FollowRenamedScripts(oldPath, newPath);
    RefreshListing();
}
