// The slot table of the ten script windows, the current window, the Run
// drop-down list and the "Open scripts" list, opening, activating and closing.
#include "platform/editor/PreparedText.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "scriptwin/SlotQueries.h"
#include "mainbar/MainBar.h"
#include "scriptwin/Commands.h"
#include "text/TextEncoding.h"

namespace {

// The execution folder when it is set and exists, else empty.
std::string ExecutionFolderIfSet() {
    const std::string folder = StoredExecutionFolder();
    return !folder.empty() && DirectoryExists(folder) ? folder : std::string();
}

int LowestFreeSlot() {
    for (int k = 0; k < kSlotCount; ++k)
        if (!ScriptSlots[k].InUse) return k;
    return kNoSlot;
}

void TenScriptsOnly() {
    MessageDlg("At present you can work\r\nwith 10 scripts only.", mtInformation, TMsgDlgButtons() << mbYes, 0);
}

// Gives a window the focus; its activation makes it the current window.
void FocusWindow(TMF_CodSlot* w) {
    w->BringToFront();
    w->DCMemo1->SetFocus();
    // The activation may arrive later from the window system; making the
    // window current now keeps the current window in step at once (it is
    // idempotent).
    w->MakeCurrent();
}

}   // namespace

int CurrentSlot() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].WindowListPosition == 1) return k;
    return kNoSlot;
}

int CurrentSlotOrError(int noWindowCode) {
    const int k = CurrentSlot();
    if (k == kNoSlot) MainBar->ShowErrorBox(noWindowCode);
    return k;
}

int RestoredCurrentSlotOrError(int noWindowCode) {
    const int k = CurrentSlotOrError(noWindowCode);
    RestoreScriptWindow(k);
    return k;
}

std::string FileNameOfPath(const std::string& path) {
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

bool NewScriptWindow(const std::string& caption, const std::string& text) {
    return NewScriptWindow(caption, [&](TMemoSource* source) { source->SetText(text); });
}

bool NewScriptWindow(const std::string& caption, const std::function<void(TMemoSource*)>& fill) {
    // The settings the new window and its lists change are written together,
    // once, when it is open (each write of the store waits for the disk).
    Platform::RegistryBurst burst;
    MainBar->Timer1->SetEnabled(true);
    MainBar->EnableFileCommands("New");
    const std::string folder = ExecutionFolderIfSet();
    const int k = LowestFreeSlot();
    if (k == kNoSlot) {
        TenScriptsOnly();
        return false;
    }
    TMF_CodSlot* w = CreateScriptWindow(k);
    w->Slot = k;
    w->ProgramFolder = MainBar->ProgramFolder;
    ApplySavingFormat(k);
    w->SetCaption(caption);
    fill(w->MemoSource1);
    w->ScriptModified = false;
    w->ShowEncodingPanel();
    ApplyEditorSettings(k);
    MainBar->EnableWindowCommands();
    ScriptSlots[k].InUse = true;
    AddScriptToMenus(k, caption);
    SetCurrentWindow(k);
    if (!folder.empty()) SetScriptDialogFolder(k, folder);
    return true;
}

void NewScript() {
    ++ScriptSession.UntitledCounter;   // raised also when the window is refused
    NewScriptWindow("Untitled" + IntToStr(ScriptSession.UntitledCounter), MainBar->NewFileTemplate);
}

// ---- lines too long for the editor ----
//
// The editor engine lays a line out whole whenever any of it is shown, in
// time that grows with its length (about a second for 3 MB of text that
// repeats little): a script of one line of tens of MB (a long string, a data
// line) would hold the window for minutes, and so would a screen of lines of
// hundreds of KB each. Such a file is not opened as it is; the user may open
// a copy that the editor can show. The copy is read, cut and taken in by the
// engine on a thread of its own (PreparedText.h): for tens of MB that is
// seconds of work, and the windows answer meanwhile; the copy's window opens
// when it is ready.

namespace {
// The longest line opened as it is; the most bytes that the lines of one
// screen may hold (a screen shows up to about a hundred lines); the lines of
// the offered copy (a multiple-byte character is never cut in two).
constexpr std::size_t kLongestEditorLine = 256 * 1024;
constexpr std::size_t kScreenLines = 100;
constexpr std::size_t kMostScreenBytes = 1024 * 1024;
constexpr std::size_t kCopyLineWidth = 4096;
// Scripts larger than this are read and taken in by the editor engine away
// from the interface's thread: the engine's copies of the text (the text, a
// style byte per byte, the line index) take fresh memory, a few hundred ms
// for 10 MB, seconds for tens of MB, while the windows go on answering; the
// window comes as soon as with the text taken in at once. A smaller script
// is taken in at once: its window comes sooner than through a thread.
constexpr long long kLoadAsideBytes = 1ll << 20;

std::string CutLongLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / kCopyLineWidth + 16);
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto continuation = TextEncoding::IsTrailByte;
    while (p < end) {
        const char* e = p;
        while (e < end && *e != '\n' && *e != '\r') ++e;
        // Pieces of kCopyLineWidth bytes, each stretched to the end of the
        // character it ends in; a break goes before the next character.
        while (static_cast<std::size_t>(e - p) > kCopyLineWidth) {
            const char* cut = p + kCopyLineWidth;
            while (cut < e && continuation(*cut)) ++cut;
            out.append(p, cut);
            p = cut;
            if (p < e) out += '\n';
        }
        out.append(p, e);
        for (p = e; p < end && (*p == '\n' || *p == '\r'); ++p) out += *p;
    }
    return out;
}
}   // namespace

std::vector<std::shared_ptr<TPreparedText>> PendingLoads;

bool LoadsAside(const std::string& path) {
    // A file too large to open is refused at once, by the plain way.
    const long long size = FileSizeOf(path);
    return size > kLoadAsideBytes && static_cast<unsigned long long>(size) <= kMaxLoadFileSize;
}

bool RefuseLongLines(const std::string& path, const std::string* text) {
    TLineMeasure m;
    if (text) m = MeasureLines(*text, kScreenLines);
    else if (!MeasureLinesOfFile(path, kScreenLines, m)) return false;
    std::string why;
    if (m.LongestLength > kLongestEditorLine) {
        why = "Line " + std::to_string(m.LongestLine) + " of " + path + " is " + std::to_string(m.LongestLength) +
              " bytes long: the editor cannot show it without holding the window.";
    } else if (m.DensestBytes > kMostScreenBytes) {
        why = "Lines " + std::to_string(m.DensestFirst) + " to " + std::to_string(m.DensestLast) + " of " + path +
              " hold " + std::to_string(m.DensestBytes) +
              " bytes: the editor cannot show them without holding the window.";
    } else {
        return false;
    }
    const int answer = MessageDlg(why + "\r\nOpen a copy of the script with its long lines cut into lines of " +
                                      std::to_string(kCopyLineWidth) + " bytes? The file itself stays as it is.",
                                  mtWarning, TMsgDlgButtons() << mbYes << mbNo, 0);
    if (answer != mrYes) return true;
    PendingLoads.push_back(TPreparedText::Start(
        path, [](std::string bytes) { return CutLongLines(bytes); }, [](TPreparedText& copy) { OpenCutCopy(copy); }));
    ShowLoadsPending();
    return true;
}

std::shared_ptr<TPreparedText> TakePendingLoad(TPreparedText& text) {
    std::shared_ptr<TPreparedText> keep;
    for (auto it = PendingLoads.begin(); it != PendingLoads.end(); ++it)
        if (it->get() == &text) {
            keep = *it;
            PendingLoads.erase(it);
            break;
        }
    ShowLoadsPending();
    if (keep && !text.Error().empty()) {
        MessageDlg(text.Error(), mtError, TMsgDlgButtons() << mbOK, 0);
        keep.reset();
    }
    return keep;
}

bool LoadPending(const std::string& path) {
    for (const auto& load : PendingLoads)
        if (load->Path() == path) return true;
    return false;
}

void OpenCutCopy(TPreparedText& copy) {
    // Kept until the window has taken the text.
    const std::shared_ptr<TPreparedText> keep = TakePendingLoad(copy);
    if (!keep) return;
    ++ScriptSession.UntitledCounter;
    NewScriptWindow("Untitled" + IntToStr(ScriptSession.UntitledCounter),
                    [&](TMemoSource* source) { source->TakePreparedText(copy); });
}

void ShowLoadsPending() {
    // Copies and large scripts are made ready while the windows answer: the
    // busy pointer says so without holding anything; it stands until the
    // last of them is shown.
    if (!Screen) return;
    if (!PendingLoads.empty()) {
        if (Screen->Cursor() == crDefault) Screen->SetCursor(crAppStart);
    } else if (Screen->Cursor() == crAppStart) {
        Screen->SetCursor(crDefault);
    }
}

void CancelPendingLoads() {
    for (const auto& load : PendingLoads) load->Cancel();
    PendingLoads.clear();
    ShowLoadsPending();
}

void OpenScriptFile(int origin, const std::string& path) {
    // The recent files and the other settings an opening changes are written
    // together, once, when it is over.
    Platform::RegistryBurst burst;
    MainBar->Timer1->SetEnabled(true);
    // Read for its mark alone: an empty value is stored as "-" also when the
    // file is then refused (the window's creation reads the folder it uses).
    StoredExecutionFolder();
    // A FIFO, a device or a socket is not a script: refused like a missing
    // file, with the reason.
    if (!IsRegularFile(path)) {
        if (origin >= 11) {
            // The missing entry leaves the recent list; the later ones move up.
            const int n = origin - 10;
            TSettingsStore store;
            try {
                if (store.OpenKey("\\File\\ReOpen")) {
                    for (int i = n; i <= 14; ++i)
                        store.Write("File" + IntToStr(i), store.Read("File" + IntToStr(i + 1)));
                    store.Write("File15", "-");
                }
            } catch (const std::exception&) {}
            store.CloseKey();
            LoadRecentFiles();
        }
        MessageDlg(CannotOpenFileText(path), mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (FocusScriptIfOpen(path)) return;
    if (LoadsAside(path)) {
        // Measured from the disk a piece at a time, then read and taken in by
        // the editor engine on a thread of its own; the window opens once the
        // text is ready (a second request for the same file meanwhile adds
        // nothing).
        if (RefuseLongLines(path)) return;
        if (LoadPending(path)) return;
        if (LowestFreeSlot() == kNoSlot) {
            MainBar->EnableFileCommands("Open");
            TenScriptsOnly();
            return;
        }
        PendingLoads.push_back(TPreparedText::Start(path, nullptr, [](TPreparedText& text) {
            if (const std::shared_ptr<TPreparedText> keep = TakePendingLoad(text))
                OpenScriptInNewWindow(text.Path(), [&](TMemoSource* source) { source->TakePreparedText(text); });
        }));
        ShowLoadsPending();
        return;
    }
    // Read once: the check for lines too long for the editor looks at the
    // same bytes the window gets. A file that cannot be read throws here,
    // before any window is made; the application shows the error.
    const std::string text = LoadFileBytes(path);
    if (RefuseLongLines(path, &text)) return;
    OpenScriptInNewWindow(path, [&](TMemoSource* source) { source->SetText(text); });
}

void OpenScriptInNewWindow(const std::string& path, const std::function<void(TMemoSource*)>& fill) {
    // The settings the new window, its lists and the recent files change are
    // written together, once, when it is open (also when a script read on a
    // thread of its own comes in).
    Platform::RegistryBurst burst;
    MainBar->Timer1->SetEnabled(true);
    const std::string folder = ExecutionFolderIfSet();
    // Opened meanwhile in another way: its window comes forward.
    if (FocusScriptIfOpen(path)) return;
    const std::string caption = FileNameOfPath(path);
    MainBar->EnableFileCommands("Open");
    const int k = LowestFreeSlot();
    if (k == kNoSlot) {
        TenScriptsOnly();
        return;
    }
    if (k == 0 && MainBar->SideWindowTopOffset() == 0) {
        const int cyMin = GetSystemMetrics(SM_CYMIN), cyMenu = GetSystemMetrics(SM_CYMENU);
        if (cyMin >= 8 && cyMenu >= 8 && cyMin + cyMenu + 34 > 83) MainBar->SetSideWindowTopOffset(cyMin + cyMenu - 49);
    }
    TMF_CodSlot* w = CreateScriptWindow(k);
    w->Slot = k;
    w->ProgramFolder = MainBar->ProgramFolder;
    ApplySavingFormat(k);
    ScriptSlots[k].InUse = true;
    w->SetCaption(caption);
    try {
        fill(w->MemoSource1);
    } catch (...) {
        // A file that exists but cannot be read: the window, which never
        // entered the lists, goes again at once; the application shows the error.
        ScriptSlots[k].InUse = false;
        w->Hide();
        w->Release();
        throw;
    }
    w->ScriptModified = false;
    w->DiskVersion = FileStampOf(path);
    w->ShowEncodingPanel();
    ApplyEditorSettings(k);
    MainBar->EnableWindowCommands();
    AddScriptToMenus(k, path);
    SetCurrentWindow(k);
    AddRecentFile(path);
    LoadRecentFiles();
    if (!folder.empty()) SetScriptDialogFolder(k, folder);
    SayWhenKeptAsBytes(w, path);
}

void SayWhenKeptAsBytes(TMF_Cod* w, const std::string& path) {
    if (w->MemoSource1->Encoding() != teBytes) return;
    MessageDlg("The file\r\n" + path +
                   "\r\nholds bytes that are no text in an encoding this program edits (a NUL byte, or a byte "
                   "order mark its bytes do not follow).\r\nIt is shown read-only; saving writes its bytes unchanged.",
               mtWarning, TMsgDlgButtons() << mbOK, 0);
}

void SetCurrentWindow(int slot) {
    MoveScriptToFront(slot);
    if (slot < 0 || slot >= kSlotCount) return;
    MainBar->UpdateStopCommand();
    MainBar->DisableEditorCommands();
    MainBar->DisableTextCommands();
    MainBar->EnableToggleBreakpoint(false);
    MainBar->ClearallBreakpoint1->SetEnabled(false);
    TMF_CodSlot* w = ScriptWindow(slot);
    if (!w) return;
    if (w->DCMemo1->Focused()) {
        if (w->DCMemo1->CaretLine() != 0 && w->PageControl1->ActivePageIndex() == 1 && MainBar->DebuggerKind != "1") {
            MainBar->EnableToggleBreakpoint(true);
        }
        MainBar->UpdateBreakpointCommands(slot);
        MainBar->UpdateUndoCommands(slot);
        MainBar->UpdateClipboardCommands(slot);
        MainBar->UpdateBookmarkCommands(slot);
        MainBar->EnableSearchCommands();
    }
    MainBar->UpdateSaveCommands(w->ScriptModified);
}

void RestoreScriptWindow(int slot) {
    if (slot < 0 || slot >= kSlotCount || !ScriptSlots[slot].InUse) return;
    TMF_CodSlot* w = ScriptWindow(slot);
    if (w && w->WindowState() == wsMinimized) w->SetWindowState(wsNormal);
}

bool FocusScriptIfOpen(const std::string& path) {
    for (int p = 1; p <= kSlotCount; ++p) {
        const TRunListEntry& entry = ScriptSession.RunList[p - 1];
        if (entry.Shown && entry.Path == path) {
            FocusScriptAtPosition(p);
            return true;
        }
    }
    return false;
}

void FocusScriptAtPosition(int position) {
    for (int k = 0; k < kSlotCount; ++k) {
        if (ScriptSlots[k].WindowListPosition != position) continue;
        RestoreScriptWindow(k);
        if (TMF_CodSlot* w = ScriptWindow(k)) FocusWindow(w);
        return;
    }
}

void FocusScriptEditor(int slot) {
    if (slot < 0 || slot >= kSlotCount || !ScriptSlots[slot].InUse) return;
    TMF_CodSlot* w = ScriptWindow(slot);
    if (!w) return;
    RestoreScriptWindow(slot);
    // The inserted text is in the editor: the window shows it there.
    if (w->PageControl1->ActivePageIndex() != 1) w->PageControl1->SetActivePageIndex(1);
    FocusWindow(w);
}

TMainBarCommand BeginMainBarCommand() {
    Platform::EndKeyboardHold();
    TMainBarCommand c;
    c.atMainBar = MainBar && MainBar->Active();
    c.boxesBefore = Platform::BoxesShownOnScreen();
    return c;
}

namespace {
// The current script's window in front, showing its "Script" page, with the
// keyboard in its editor.
void GiveKeyboardToCurrentScript() {
    const int slot = CurrentSlot();
    TMF_CodSlot* w = slot == kNoSlot ? nullptr : ScriptWindow(slot);
    if (!w) return;
    RestoreScriptWindow(slot);
    if (w->PageControl1->ActivePageIndex() != 1) w->PageControl1->SetActivePageIndex(1);
    // The window is the current one already, and the command has set the
    // main bar's states for it: they stand until its editor reports again.
    w->BringToFront();
    w->DCMemo1->SetFocus();
}
}   // namespace

void ReturnKeyboardToScript(const TMainBarCommand& command) {
    // Only a command given at the main bar took the keyboard from the
    // script; at any other window of the program (the script's own, the side
    // window) the keyboard stays where it is. That was decided when the
    // command began: a box it showed has closed meanwhile, and which window
    // is active now is the window manager's choice.
    if (!command.atMainBar) return;
    const int slot = CurrentSlot();
    if (slot == kNoSlot || !ScriptWindow(slot)) return;
    GiveKeyboardToCurrentScript();
    if (Platform::BoxesShownOnScreen() != command.boxesBefore)
        Platform::HoldKeyboard(ScriptWindow(slot)->DCMemo1, GiveKeyboardToCurrentScript);
}

void RunGivingKeyboardBack(const std::function<void()>& run) {
    const TMainBarCommand command = BeginMainBarCommand();
    run();
    if (Platform::BoxesShownOnScreen() == command.boxesBefore) return;
    GiveKeyboardBackToScript();
}

void GiveKeyboardBackToScript() {
    const int slot = CurrentSlot();
    TMF_CodSlot* w = slot == kNoSlot || !ScriptSlots[slot].InUse ? nullptr : ScriptWindow(slot);
    if (!w) return;
    const auto give = [slot] {
        TMF_CodSlot* w = ScriptWindow(slot);
        if (!w || CurrentSlot() != slot) return;
        RestoreScriptWindow(slot);
        w->BringToFront();
        if (w->PageControl1->ActivePageIndex() == 1) w->DCMemo1->SetFocus();
    };
    give();
    if (w->PageControl1->ActivePageIndex() == 1) Platform::HoldKeyboard(w->DCMemo1, give);
}

bool ScriptKeysApply() {
    if (MainBar && MainBar->Active()) return true;
    const int slot = CurrentSlot();
    TMF_CodSlot* w = slot == kNoSlot ? nullptr : ScriptWindow(slot);
    return w && w->DCMemo1->Focused();
}

void AddScriptToMenus(int slot, const std::string& text) {
    for (TMenuItem* item : MainBar->OpenScriptItems) {
        if (item->Visible()) continue;
        item->SetCaption(text);
        item->SetVisible(true);
        break;
    }
    for (int p = 1; p <= kSlotCount; ++p) {
        if (ScriptSession.RunList[p - 1].Shown) continue;
        SetRunListEntry(p, {text, true});
        ScriptSlots[slot].WindowListPosition = p;
        return;
    }
    MainBar->ShowErrorBox(1005);
}

void MoveScriptToFront(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    const int current = CurrentSlot();
    if (current == kNoSlot || current == slot) return;
    const int p = ScriptSlots[slot].WindowListPosition;
    if (p < 2 || p > 10) return;
    const TRunListEntry front = ScriptSession.RunList[0], moved = ScriptSession.RunList[p - 1];
    SetRunListEntry(p, {front.Path, moved.Shown});
    SetRunListEntry(1, {moved.Path, front.Shown});
    ScriptSlots[current].WindowListPosition = p;
    ScriptSlots[slot].WindowListPosition = 1;
}

void RemoveScriptFromMenus(int slot) {
    const int p = slot >= 0 && slot < kSlotCount ? ScriptSlots[slot].WindowListPosition : 0;
    if (p == 1) {
        RemoveFromOpenScripts(ScriptSession.RunList[0].Path);
        // The successor is the open slot with the lowest number, not position 2.
        int next = kNoSlot;
        for (int k = 0; k < kSlotCount && next == kNoSlot; ++k)
            if (k != slot && ScriptSlots[k].WindowListPosition >= 2 && ScriptSlots[k].WindowListPosition <= 10)
                next = k;
        if (next != kNoSlot) {
            const int q = ScriptSlots[next].WindowListPosition;
            const TRunListEntry successor = ScriptSession.RunList[q - 1];
            SetRunListEntry(1, {successor.Path, ScriptSession.RunList[0].Shown});
            SetRunListEntry(q, {successor.Path, false});
            ScriptSlots[next].WindowListPosition = 1;
        } else {
            SetRunListEntry(1, {ScriptSession.RunList[0].Path, false});
        }
        ScriptSlots[slot].WindowListPosition = 0;
    } else if (p >= 2 && p <= 10) {
        RemoveFromOpenScripts(ScriptSession.RunList[p - 1].Path);
        SetRunListEntry(p, {ScriptSession.RunList[p - 1].Path, false});
        ScriptSlots[slot].WindowListPosition = 0;
    } else {
        MainBar->ShowErrorBox(1007);
    }
}

void RemoveFromOpenScripts(const std::string& text) {
    for (TMenuItem* item : MainBar->OpenScriptItems) {
        if (item->Visible() && item->Caption() == text) {
            item->SetCaption("");
            item->SetVisible(false);
            return;
        }
    }
    MainBar->ShowErrorBox(1014);
}

void RenameScriptInMenus(int slot, const std::string& text) {
    if (slot < 0 || slot >= kSlotCount) return;
    const int p = ScriptSlots[slot].WindowListPosition;
    if (p < 1 || p > 10) return;
    const std::string old = ScriptSession.RunList[p - 1].Path;
    SetRunListEntry(p, {text, ScriptSession.RunList[p - 1].Shown});
    for (TMenuItem* item : MainBar->OpenScriptItems) {
        if (item->Visible() && item->Caption() == old) {
            item->SetCaption(text);
            break;
        }
    }
}

void FollowRenamedScripts(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || oldPath == newPath) return;
    for (int k = 0; k < kSlotCount; ++k) {
        const int p = ScriptSlots[k].WindowListPosition;
        TMF_CodSlot* w = ScriptSlots[k].InUse ? ScriptWindow(k) : nullptr;
        if (!w || p < 1 || p > kSlotCount) continue;
        // The files the window's panes hold follow as its script does.
        ScriptWindowFileRenamed(w, oldPath, newPath);
        const std::string moved = MovedPath(ScriptSession.RunList[p - 1].Path, oldPath, newPath);
        if (moved.empty()) continue;
        // The file itself is unchanged (the same inode and time of change),
        // so the window's note of the version it read stays good.
        w->SetCaption(FileNameOfPath(moved));
        RenameScriptInMenus(k, moved);
    }
}

void ActivateScriptByPath(const std::string& text) {
    for (int p = 1; p <= kSlotCount; ++p) {
        const TRunListEntry& entry = ScriptSession.RunList[p - 1];
        if (entry.Shown && entry.Path == text) {
            ActivateScriptAtPosition(p);
            return;
        }
    }
    MainBar->ShowErrorBox(1015);
}

void ActivateScriptAtPosition(int position) {
    for (int k = 0; k < kSlotCount; ++k) {
        if (ScriptSlots[k].WindowListPosition != position) continue;
        TMF_CodSlot* w = ScriptWindow(k);
        if (!w) return;
        // A window that is active but not yet current (its activation not
        // yet reported) gets the focus call too, so it becomes current now.
        if (!w->Active() || ScriptSlots[k].WindowListPosition != 1) FocusWindow(w);
        if (w->WindowState() == wsMinimized) w->SetWindowState(wsNormal);
        return;
    }
    MainBar->ShowErrorBox(1016);
}

void CloseAllScripts() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse)
            if (TMF_CodSlot* w = ScriptWindow(k)) w->Close();
}

bool AskToSaveScripts() {
    FinishScriptSaves();
    for (int k = 0; k < kSlotCount; ++k) {
        if (!ScriptSlots[k].InUse) continue;
        TMF_CodSlot* w = ScriptWindow(k);
        if (!w || !w->ScriptModified) continue;
        if (!w->AskToSaveChanges()) {
            ScriptSession.CloseAllAllowed = true;
            return false;
        }
    }
    return true;
}

bool CloseQueryOfScripts() {
    ScriptSession.CloseAllAllowed = true;
    CloseAllScripts();
    const bool closed = ScriptSession.CloseAllAllowed;
    ScriptSession.CloseAllAllowed = true;
    return closed;
}

void CascadeScriptWindows() {
    const int sw = Screen->Width(), sh = Screen->Height();
    int n = 0;
    for (int k = 0; k < kSlotCount; ++k) {
        if (!ScriptSlots[k].InUse) continue;
        TMF_CodSlot* w = ScriptWindow(k);
        if (!w) continue;
        const int p = n;
        const int left = p < 5 ? 211 + 21 * p : 106 + 21 * p;
        const int top = p < 5 ? MainBar->TopOffset + 83 + 22 * p : MainBar->TopOffset - 27 + 22 * p;
        const int width = p < 5 ? sw - 215 - 21 * p : sw - 110 - 21 * p;
        const int height = sh < top + 517 ? sh - top - 37 : 478;
        w->SetWindowState(wsNormal);
        w->SetBounds(left, top, width, height);
        FocusWindow(w);
        ++n;
    }
}

void MinimizeAllScripts() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse)
            if (TMF_CodSlot* w = ScriptWindow(k); w && w->WindowState() != wsMinimized) w->SetWindowState(wsMinimized);
}

void RestoreAllScripts() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[k].InUse)
            if (TMF_CodSlot* w = ScriptWindow(k); w && w->WindowState() == wsMinimized) w->SetWindowState(wsNormal);
}

void SetScriptDialogFolder(int slot, const std::string& folder) {
    TMF_CodSlot* w = slot >= 0 && slot < kSlotCount && ScriptSlots[slot].InUse ? ScriptWindow(slot) : nullptr;
    if (!w) return;
    for (TOpenDialog* d : {static_cast<TOpenDialog*>(w->SaveDialog2), static_cast<TOpenDialog*>(w->SaveDialog3),
                           static_cast<TOpenDialog*>(w->SaveDialog4), w->OpenDialog2, w->OpenDialog3, w->OpenDialog4})
        d->SetInitialDir(folder);
}

void SetMainDialogFolder(const std::string& folder) {
    for (TOpenDialog* d :
         {static_cast<TOpenDialog*>(ScriptSession.OpenDialog1), static_cast<TOpenDialog*>(ScriptSession.SaveDialog1),
          static_cast<TOpenDialog*>(ScriptSession.SaveDialog2), static_cast<TOpenDialog*>(ScriptSession.SaveDialog3)})
        if (d) d->SetInitialDir(folder);
}

// ---- what the command states read of window k ----

namespace {
TMF_CodSlot* OpenWindow(int slot) {
    return slot >= 0 && slot < kSlotCount && ScriptSlots[slot].InUse ? ScriptWindow(slot) : nullptr;
}
}   // namespace

bool SlotCanUndo(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->MemoSource1->CanUndo();
}
bool SlotCanRedo(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->MemoSource1->CanRedo();
}
bool SlotHasSelection(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->DCMemo1->HasSelection();
}
bool SlotReadOnly(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->MemoSource1->ReadOnly();
}
bool SlotBookmarkSet(int slot, int bookmark) {
    auto* w = OpenWindow(slot);
    return w && w->MemoSource1->BookmarkSet(bookmark);
}
bool SlotHasBreakpoint(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->MemoSource1->AnyLineFlag(0);
}
bool SlotModified(int slot) {
    auto* w = OpenWindow(slot);
    return w && w->ScriptModified;
}

std::string StoredExecutionFolder() {
    TSettingsStore store;
    std::string folder;
    try {
        if (store.OpenKey("\\View\\Dir")) {
            folder = store.Read("Set");
            // The store marks an unset folder "-", as the start-up does.
            if (folder.empty()) store.Write("Set", "-");
        }
    } catch (const std::exception&) {
        folder.clear();
    }
    store.CloseKey();
    return folder == "-" ? std::string() : folder;
}

void ApplyEditorSettings(int k) {
    // A new window gets the editor font, the highlighting scheme, the text
    // styles, the code templates, the metrics and the options, in this order.
    MainBar->ApplyEditorFont(k);
    MainBar->ApplySyntaxScheme(k);
    MainBar->ApplyTextStyles(k);
    MainBar->ApplyCodeTemplates(k);
    MainBar->ApplyEditorMetrics(k);
    MainBar->ApplyEditorOptions(k);
}
