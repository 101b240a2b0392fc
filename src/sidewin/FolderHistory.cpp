// The folder history of the Directory Window: the last fifteen folders in
// which a file was opened, most recent first, in the drop-down menu of the
// "Browse" button and in the settings ("Dir1" to "Dir15", "-" for an empty
// entry). An entry is in use while its menu item is visible.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Startup.h"
#include "mainbar/SlotState.h"
#include "sidewin/MF_Sub.h"

namespace {
constexpr int kEntries = 15;
}

void TMF_Sub::BuildFolderHistory() {
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->SetName("PopupMenu2");
    for (int k = 1; k <= kEntries; ++k) {
        auto* item = new TMenuItem(this);
        item->SetName("N" + IntToStr(k));
        item->SetCaption("+");
        item->SetVisible(false);
        item->OnClick = [this, k](TObject*) { FolderHistoryClick(k); };
        PopupMenu2->Items()->Add(item);
        HistoryItems[static_cast<size_t>(k - 1)] = item;
    }
    // The captions are folder paths: "&" stays a plain character.
    PopupMenu2->SetAutoHotkeys(false);
}

TMenuItem* TMF_Sub::HistoryEntry(int k) const { return HistoryItems[static_cast<size_t>(k - 1)]; }

void TMF_Sub::LoadFolderHistory(TRegistry& reg) {
    for (int k = 1; k <= kEntries; ++k) {
        const std::string name = "Dir" + IntToStr(k);
        const std::string text = reg.ReadString(name);
        if (text.empty()) reg.WriteString(name, "-");
        TMenuItem* item = HistoryEntry(k);
        if (text.empty() || text == "-") {
            item->SetVisible(false);
        } else {
            item->SetCaption(text);
            item->SetVisible(true);
        }
    }
}

void TMF_Sub::PushFolderHistory(const std::string& folder) {
    if (HistoryEntry(1)->Caption() == folder) return;
    int found = 0;
    for (int k = 1; k <= kEntries && !found; ++k)
        if (HistoryEntry(k)->Visible() && HistoryEntry(k)->Caption() == folder) found = k;
    for (int j = (found ? found - 1 : kEntries - 1); j >= 1; --j) {
        if (!HistoryEntry(j)->Visible()) continue;
        HistoryEntry(j + 1)->SetCaption(HistoryEntry(j)->Caption());
        HistoryEntry(j + 1)->SetVisible(true);
    }
    HistoryEntry(1)->SetCaption(folder);
    HistoryEntry(1)->SetVisible(true);
    StoreFolderHistory();
}

void TMF_Sub::DropFolderHistory(int entry) {
    bool refilled = false;
    for (int j = entry; j <= kEntries - 1; ++j) {
        if (!HistoryEntry(j + 1)->Visible()) continue;
        HistoryEntry(j)->SetCaption(HistoryEntry(j + 1)->Caption());
        HistoryEntry(j)->SetVisible(true);
        HistoryEntry(j + 1)->SetVisible(false);
        HistoryEntry(j + 1)->SetCaption("+");
        if (j == entry) refilled = true;
    }
    if (!refilled) {
        HistoryEntry(entry)->SetVisible(false);
        HistoryEntry(entry)->SetCaption("+");
    }
    StoreFolderHistory();
}

void TMF_Sub::StoreFolderHistory() {
    Platform::RegistryBurst burst;   // the fifteen entries in one write
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(RegistryRoot + "\\Additional\\DirList", true)) return;
        for (int k = 1; k <= kEntries; ++k)
            reg.WriteString("Dir" + IntToStr(k), HistoryEntry(k)->Visible() ? HistoryEntry(k)->Caption() : "-");
        reg.CloseKey();
    } catch (const std::exception&) {
        // The menu keeps its new state; the stored values stay as they were.
    }
}

void TMF_Sub::FolderHistoryClick(int entry) {
    const std::string folder = HistoryEntry(entry)->Caption();
    if (DirectoryExists(folder)) {
        BrowseToPath(folder);
        return;
    }
    MessageDlg("Cannot open folder\r\n" + folder, mtError, TMsgDlgButtons() << mbYes, 0);
    DropFolderHistory(entry);
}
