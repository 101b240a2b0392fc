// The File menu's commands on scripts: Open, Reopen and the recent-files
// list, Save, Save As, Save All, the saving format, the exports, Print, and
// the script editor's "Open in the current window...".
#include <functional>
#include <future>
#include <memory>

#include "platform/editor/PreparedText.h"
#include "platform/vcl/WorkBehind.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "scriptwin/Commands.h"

// A save written behind its window (WriteScriptFile).
struct TScriptSave {
    TMF_Cod* Window = nullptr;   // lives until the save is reported (its close waits for it)
    std::string Path;
    std::shared_future<void> Written;   // the write's end, or its error
    std::function<void()> AfterWrite;
    bool Reported = false;
};

namespace {

// The folder of the file last chosen in one of the File menu's dialogs this
// session ("" before the first).
std::string& LastFolderUsed() {
    static std::string folder;
    return folder;
}

// The dialog's start folder from the execution folder ("\View\Dir" "Set",
// "-" written back when empty); its file name emptied; then shown. It opens
// in `own` when given (the folder of the script it saves), else in the folder
// last used, else at that start folder, as desktop file dialogs do.
bool ShowFromExecutionFolder(TOpenDialog* dialog, bool onlyWhenNoFolder = false, const std::string& own = "") {
    const std::string folder = StoredExecutionFolder();
    if (!folder.empty() && !(onlyWhenNoFolder && !dialog->InitialDir().empty())) dialog->SetInitialDir(folder);
    dialog->SetFileName("");
    const std::string opensIn = !own.empty() && DirectoryExists(own)                             ? own
                                : !LastFolderUsed().empty() && DirectoryExists(LastFolderUsed()) ? LastFolderUsed()
                                                                                                 : std::string();
    const std::string startFolder = dialog->InitialDir();
    if (!opensIn.empty()) dialog->SetInitialDir(opensIn);
    const bool confirmed = dialog->Execute();
    dialog->SetInitialDir(startFolder);
    if (confirmed) LastFolderUsed() = ExtractFileDir(dialog->FileName());
    return confirmed;
}

// The folder of the file the window of slot k holds ("" for a window without one).
std::string OwnFolder(int k) {
    const int p = k >= 0 && k < kSlotCount ? ScriptSlots[k].WindowListPosition : 0;
    if (p < 1 || p > kSlotCount) return std::string();
    const std::string& path = ScriptSession.RunList[p - 1].Path;
    return FileExists(path) ? ExtractFileDir(path) : std::string();
}

std::string NameOf(const std::string& path) {
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The extension rule of the save dialog: filters 1 to 3 cut the file name at
// its first "." and append their extension in lower case; filters 4 and 5
// keep the path but need a "." in the file name. False: no path.
bool ApplyExtensionRule(const std::string& chosen, int filterIndex, std::string& path) {
    const size_t slash = chosen.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (filterIndex >= 1 && filterIndex <= 3) {
        name = name.substr(0, name.find('.'));
        static const char* const ext[4] = {"", ".cgi", ".pl", ".pm"};
        path = folder + name + ext[filterIndex];
        return true;
    }
    if (name.find('.') == std::string::npos) return false;
    path = chosen;
    return true;
}

// Whether the window of the slot may be written to target. The save dialog
// asks nothing, and the extension rule can turn the chosen name into another
// file, so: a path that another open window holds is refused (two windows
// never hold one file), and an existing file other than the window's own is
// replaced only when the user says so.
// Whether Save may write the window's text over its file: when another
// program changed the file since the window read or last wrote it, the user
// chooses between overwriting it and keeping it (the window then stays
// unsaved). Either way nothing is lost.
bool MayOverwriteChanged(TMF_Cod* w, const std::string& path) {
    const TFileStamp now = FileStampOf(path);
    if (!now.Exists || !w->DiskVersion.Exists || now == w->DiskVersion) return true;
    const int answer = MessageDlg("The file\r\n" + path +
                                      "\r\nwas changed on the disk since this window read or last saved it.\r\n\r\n"
                                      "Overwrite it with the text of this window?\r\n"
                                      "No keeps the file as it is on the disk; the window stays unsaved.",
                                  mtWarning, TMsgDlgButtons() << mbYes << mbNo, 0);
    return answer == mrYes;
}

// Reports a save written behind, once: the file's new version noted and
// what a written save changes, or the window unsaved again and the error shown.
void ReportSave(const std::shared_ptr<TScriptSave>& save) {
    if (save->Reported) return;
    save->Reported = true;
    TMF_Cod* w = save->Window;
    if (w->PendingSave == save) w->PendingSave.reset();
    try {
        save->Written.get();
    } catch (const std::exception& e) {
        w->ScriptModified = true;
        if (w->Slot >= 0 && w->Slot < kSlotCount && ScriptSlots[w->Slot].WindowListPosition == 1)
            MainBar->UpdateSaveCommands(true);
        Application->ShowException(e);
        return;
    }
    w->DiskVersion = FileStampOf(save->Path);
    if (save->AfterWrite) save->AfterWrite();
}

// Writes the window's text to the path behind the window (FinishScriptSave);
// `afterWrite` runs once the file is written.
void WriteScriptFile(TMF_Cod* w, const std::string& path, std::function<void()> afterWrite = nullptr) {
    FinishScriptSave(w);
    auto save = std::make_shared<TScriptSave>();
    save->Window = w;
    save->Path = path;
    save->AfterWrite = std::move(afterWrite);
    auto written = std::make_shared<std::promise<void>>();
    save->Written = written->get_future().share();
    TMemoSource::TSaveCopy copy = w->MemoSource1->SaveCopyBehind();
    w->PendingSave = save;
    w->ScriptModified = false;
    MainBar->UpdateSaveCommands(false);
    Platform::WorkBehind([copy = std::move(copy), path, written, save] {
        try {
            SaveFileBytes(path, copy.Bytes());
            written->set_value();
        } catch (...) {
            written->set_exception(std::current_exception());
        }
        return std::function<void()>([save] { ReportSave(save); });
    });
}

bool MayWriteTo(TMainBar* bar, int slot, const std::string& target) {
    const int own = ScriptSlots[slot].WindowListPosition;
    for (int p = 1; p <= kSlotCount; ++p) {
        const TRunListEntry& entry = ScriptSession.RunList[p - 1];
        if (p != own && entry.Shown && entry.Path == target) {
            MessageDlg("The file\r\n" + target + "\r\nis open in another window. Close that window first.", mtWarning,
                       TMsgDlgButtons() << mbOK, 0);
            return false;
        }
    }
    const bool ownFile = own >= 1 && own <= kSlotCount && ScriptSession.RunList[own - 1].Path == target;
    return ownFile ? MayOverwriteChanged(ScriptWindow(slot), target) : ConfirmReplaceFile(target);
}

}   // namespace

void LoadRecentFiles() {
    std::array<std::string, 15> entries;
    Platform::RegistryBurst burst;   // the empty entries written back, in one write
    TSettingsStore store;
    try {
        if (store.OpenKey("\\File\\ReOpen")) {
            for (int n = 1; n <= 15; ++n) {
                std::string v = store.Read("File" + IntToStr(n));
                if (v.empty()) store.Write("File" + IntToStr(n), "-");
                entries[n - 1] = v == "-" ? std::string() : v;
            }
        }
    } catch (const std::exception&) {}
    store.CloseKey();
    for (int n = 1; n <= 15; ++n) {
        TMenuItem* item = MainBar->ReOpenItems[n - 1];
        if (!entries[n - 1].empty()) {
            item->SetCaption(entries[n - 1]);
            item->SetVisible(true);
            MainBar->ReOpen1->SetEnabled(true);
        } else {
            item->SetVisible(false);
        }
    }
}

void AddRecentFile(const std::string& path) {
    Platform::RegistryBurst burst;   // the entries moved down, in one write
    TSettingsStore store;
    try {
        if (!store.OpenKey("\\File\\ReOpen")) return;
        auto name = [](int i) { return "File" + IntToStr(i); };
        int found = 0;
        for (int n = 14; n >= 1 && !found; --n)
            if (store.Read(name(n)) == path) found = n;
        if (found == 1) return;
        // Found further down: the entries above it move down one place; not
        // found: every entry moves down and the oldest falls off.
        for (int i = found ? found : 15; i >= 2; --i) store.Write(name(i), store.Read(name(i - 1)));
        store.Write(name(1), path);
    } catch (const std::exception&) {
        // The list is a convenience: a store that fails leaves it as it is and
        // never stops the open or save that called.
    }
    store.CloseKey();
}

void ApplySavingFormat(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    TMF_CodSlot* w = ScriptWindow(slot);
    if (!w) return;
    w->MemoSource1->SetOutFormat(MainBar->Unix1->Checked() ? ofUnix : MainBar->Mac1->Checked() ? ofMac : ofWindows);
}

void ChooseWindowsFormat() {
    MainBar->Windows1->SetChecked(true);
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse) ApplySavingFormat(k);
}

void ChooseUnixFormat() {
    MainBar->Unix1->SetChecked(true);
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse) ApplySavingFormat(k);
}

void ChooseMacFormat() {
    MainBar->Mac1->SetChecked(true);
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse) ApplySavingFormat(k);
}

void SaveScriptToFile(int slot, const std::string& path) {
    TMF_CodSlot* w = ScriptWindow(slot);
    // The window takes the file's name once it is written.
    WriteScriptFile(w, path, [w, slot, path] {
        w->SetCaption(FileNameOfPath(path));
        RenameScriptInMenus(slot, path);
        AddRecentFile(path);
        LoadRecentFiles();
    });
}

void FinishScriptSave(TMF_Cod* w) {
    if (!w || !w->PendingSave) return;
    const std::shared_ptr<TScriptSave> save = w->PendingSave;
    save->Written.wait();
    ReportSave(save);
}

void FinishScriptSaves() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse) FinishScriptSave(ScriptWindow(k));
}

void OpenScriptsByDialog() {
    if (ShowFromExecutionFolder(ScriptSession.OpenDialog1)) OpenScriptFile(2, ScriptSession.OpenDialog1->FileName());
}

void SaveCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1137);
    if (k == kNoSlot) return;
    TMF_CodSlot* w = ScriptWindow(k);
    FinishScriptSave(w);
    const std::string path = ScriptSession.RunList[0].Path;
    if (FileExists(path)) {
        if (!w->ScriptModified) return;
        if (!MayOverwriteChanged(w, path)) return;
        WriteScriptFile(w, path);
        return;
    }
    // A window without a file is saved only when it was changed.
    if (!w->ScriptModified || !ShowFromExecutionFolder(ScriptSession.SaveDialog1)) return;
    std::string target;
    if (!ApplyExtensionRule(ScriptSession.SaveDialog1->FileName(), ScriptSession.SaveDialog1->FilterIndex(), target)) {
        MainBar->ShowErrorBox(1139);
        return;
    }
    if (!MayWriteTo(MainBar, k, target)) return;
    SaveScriptToFile(k, target);
}

void SaveCurrentScriptAs() {
    const int k = RestoredCurrentSlotOrError(1226);
    if (k == kNoSlot) return;
    FinishScriptSave(ScriptWindow(k));
    if (!ShowFromExecutionFolder(ScriptSession.SaveDialog1, false, OwnFolder(k))) return;
    std::string target;
    if (!ApplyExtensionRule(ScriptSession.SaveDialog1->FileName(), ScriptSession.SaveDialog1->FilterIndex(), target)) {
        MainBar->ShowErrorBox(1227);
        return;
    }
    if (!MayWriteTo(MainBar, k, target)) return;
    SaveScriptToFile(k, target);
}

void SaveAllScripts() {
    for (int p = 1; p <= kSlotCount; ++p) {
        if (!ScriptSession.RunList[p - 1].Shown) continue;
        const std::string path = ScriptSession.RunList[p - 1].Path;
        int k = kNoSlot;
        for (int s = 0; s < kSlotCount && k == kNoSlot; ++s)
            if (ScriptSlots[s].WindowListPosition == p) k = s;
        if (k == kNoSlot) {
            MainBar->ShowErrorBox(1140 + p - 1);
            return;
        }
        TMF_CodSlot* w = ScriptWindow(k);
        FinishScriptSave(w);
        if (FileExists(path)) {
            // Every window with a file is written, changed or not (a file
            // another program changed meanwhile only when the user says so).
            if (!MayOverwriteChanged(w, path)) continue;
            WriteScriptFile(w, path);
            continue;
        }
        ScriptSession.SaveDialog1->SetTitle("Save: " + w->Caption());
        const bool confirmed = ShowFromExecutionFolder(ScriptSession.SaveDialog1);
        if (confirmed) {
            std::string target;
            if (!ApplyExtensionRule(ScriptSession.SaveDialog1->FileName(), ScriptSession.SaveDialog1->FilterIndex(),
                                    target)) {
                ScriptSession.SaveDialog1->SetTitle("");
                MainBar->ShowErrorBox(1150);
                return;
            }
            ScriptSession.SaveDialog1->SetTitle("");
            // A refused or unanswered target skips this window, as a cancelled dialog does.
            if (MayWriteTo(MainBar, k, target)) SaveScriptToFile(k, target);
        }
        ScriptSession.SaveDialog1->SetTitle("");
    }
}

void ExportCurrentScript(TExportFormat format) {
    const bool html = format == efHtml;
    const int k = RestoredCurrentSlotOrError(html ? 1294 : 1296);
    if (k == kNoSlot) return;
    TSaveDialog* dialog = html ? ScriptSession.SaveDialog2 : ScriptSession.SaveDialog3;
    if (!ShowFromExecutionFolder(dialog)) return;
    std::string path = dialog->FileName();
    // A name without an extension gets the format's.
    if (NameOf(path).find('.') == std::string::npos) path += html ? ".html" : ".rtf";
    if (!ConfirmReplaceFile(path)) return;
    TMF_CodSlot* w = ScriptWindow(k);
    if (html) w->MemoSource1->ExportToHtml(path, w->Caption());
    else w->MemoSource1->ExportToRtf(path);
}

void PrintCurrentScript() {
    const int k = RestoredCurrentSlotOrError(1151);
    if (k == kNoSlot) return;
    TMF_CodSlot* w = ScriptWindow(k);
    w->DCMemo1->Print(w->Caption());
}

// "Open in the current window..." of the script editor's pop-up menu.
void TMF_Cod::Open1Click(TObject*) {
    const int d = CurrentSlot();
    if (d == kNoSlot) {
        ShowErrorBox(1191);
        return;
    }
    TMF_CodSlot* w = ScriptWindow(d);
    FinishScriptSave(w);
    if (w->ScriptModified) {
        const int answer = MessageDlg("Save changes to " + w->Caption() + "?", mtConfirmation,
                                      TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
        if (answer == mrYes) {
            SaveCurrentScript();
            FinishScriptSave(w);
            // Nothing typed is lost: an unsaved text (Save dialog cancelled)
            // is not replaced by the new file.
            if (w->ScriptModified) return;
        } else if (answer != mrNo) {
            return;
        }
    }
    if (!ShowFromExecutionFolder(ScriptSession.OpenDialog1, true)) return;
    const std::string path = ScriptSession.OpenDialog1->FileName();
    if (!IsRegularFile(path)) {
        MessageDlg(CannotOpenFileText(path), mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    ReplaceWindowScript(w, path, 1192, 1193);
}

void ReplaceWindowScript(TMF_Cod* w, const std::string& path, int menuCode, int runListCode) {
    if (FocusScriptIfOpen(path)) return;
    if (LoadsAside(path)) {
        if (RefuseLongLines(path)) return;
        // Read and taken in by the editor engine on a thread of its own. The
        // window takes the script once it is ready if it is still there as it
        // was; a window closed or changed meanwhile keeps what it holds, and
        // the script opens in a window of its own.
        if (LoadPending(path)) return;
        const int slot = w->Slot;
        const std::string caption = w->Caption();
        PendingLoads.push_back(
            TPreparedText::Start(path, nullptr, [w, slot, caption, menuCode, runListCode](TPreparedText& text) {
                const std::shared_ptr<TPreparedText> keep = TakePendingLoad(text);
                if (!keep) return;
                const auto fill = [&](TMemoSource* source) { source->TakePreparedText(text); };
                if (slot >= 0 && slot < kSlotCount && ScriptSlots[slot].InUse && ScriptWindow(slot) == w &&
                    !w->ScriptModified && w->Caption() == caption) {
                    MoveScriptToFront(slot);
                    ReplaceWindowText(w, text.Path(), menuCode, runListCode, fill);
                } else {
                    OpenScriptInNewWindow(text.Path(), fill);
                }
            }));
        ShowLoadsPending();
        return;
    }
    const std::string text = LoadFileBytes(path);
    if (RefuseLongLines(path, &text)) return;
    ReplaceWindowText(w, path, menuCode, runListCode, [&](TMemoSource* source) { source->SetText(text); });
}

void ReplaceWindowText(TMF_Cod* w, const std::string& path, int menuCode, int runListCode,
                       const std::function<void(TMemoSource*)>& fill) {
    // The recent files and the other settings it changes, in one write.
    Platform::RegistryBurst burst;
    const std::string oldPath = ScriptSession.RunList[0].Path;
    fill(w->MemoSource1);
    w->SetCaption(FileNameOfPath(path));
    w->ScriptModified = false;
    w->DiskVersion = FileStampOf(path);
    w->ShowEncodingPanel();
    // The parts forget what belonged to the script before (its page's
    // charset); they see the new script's text and encoding.
    ScriptWindowScriptReplaced(w);
    bool renamed = false;
    for (TMenuItem* item : MainBar->OpenScriptItems) {
        if (item->Visible() && item->Caption() == oldPath) {
            item->SetCaption(path);
            renamed = true;
            break;
        }
    }
    if (!renamed) MainBar->ShowErrorBox(menuCode);
    if (ScriptSession.RunList[0].Shown) SetRunListEntry(1, {path, true});
    else MainBar->ShowErrorBox(runListCode);
    MainBar->ResetCommandsForReplacedText();
    MainBar->ResetFindNext();
    MainBar->UpdateSaveCommands(false);
    AddRecentFile(path);
    LoadRecentFiles();
    SayWhenKeptAsBytes(w, path);
}
