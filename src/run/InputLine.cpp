// The input line at the foot of a window's "Std. Output" page: its mode (the
// caption of its check box), the "Enter" button that sends a line to the
// script's standard input or types it as a debugger command, lines collected
// into a multi-line debugger command, and the history of entered lines kept
// in the settings under "\Output" ("O1" the newest to "O50").
#include "run/InputLine.h"

#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/System.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "mainbar/SettingsStore.h"

namespace {

const std::string kInteractive = "  Interactive I/O:";
const std::string kCommand = "  Debugger: |";
const std::string kContinued = "  Debugger: +";

// The history as a list: the non-empty entries in the order of n. A value
// missing or empty is written back: "O1" as "h h", any other as "-".
void ReadHistory(TSettingsStore& store, std::vector<std::string>& list) {
    list.clear();
    for (int n = 1; n <= 50; ++n) {
        const std::string name = "O" + IntToStr(n);
        std::string value = store.Read(name);
        if (value.empty()) {
            value = n == 1 ? "h h" : "-";
            store.Write(name, value);
        }
        if (value != "-") list.push_back(value);
    }
}

// The drop-down list shows the entries; the line being typed stays as it is.
void ShowHistory(TComboBox* box, const std::vector<std::string>& list) {
    const std::string keep = box->Text();
    box->ClearItems();
    for (const std::string& entry : list) box->AddItem(entry);
    if (box->Text() != keep) box->SetText(keep);
}

// The history store of a new entry: it goes to "O1", the others move one
// place down without gaps, the oldest falls out, and an older copy of it is
// blanked.
void StoreHistory(TComboBox* box, const std::string& entry) {
    Platform::RegistryBurst burst;   // the entries moved down, in one write
    TSettingsStore store;
    std::vector<std::string> list;
    try {
        if (!store.OpenKey("\\Output")) return;
        ReadHistory(store, list);
        store.Write("O1", entry);
        list.insert(list.begin(), entry);
        for (int n = 2; n <= 50 && static_cast<int>(list.size()) >= n; ++n)
            store.Write("O" + IntToStr(n), list[static_cast<size_t>(n - 1)]);
        if (list.size() == 51) list.pop_back();
        for (int n = 2; n <= 50; ++n) {
            if (store.Read("O" + IntToStr(n)) != entry) continue;
            store.Write("O" + IntToStr(n), "-");
            if (static_cast<size_t>(n - 1) < list.size()) list.erase(list.begin() + (n - 1));
        }
    } catch (const std::exception&) {
        // A settings failure ends the store without a message.
    }
    store.CloseKey();
    ShowHistory(box, list);
}

// A run started while "Interactive I/O" was up has its standard input closed
// (the script saw its end): lines typed now cannot reach it, and the user is
// told so instead of losing them silently.
bool InputClosed(int k) { return !RunSlot(k).StdinWritePipe && ProcessExitCode(k) == STILL_ACTIVE; }

void SayInputClosed() {
    MessageDlg(
        "The running script's input was closed when it started, so typed lines cannot reach it.\r\n"
        "Start the run again with \"Interactive I/O\" down to type its input.",
        mtInformation, TMsgDlgButtons() << mbOK, 0);
}

}   // namespace

bool CanSendInputLine(TMF_CodSlot* W, int k) {
    const bool ticked = W->CheckBox1->Checked();
    return (W->ToolButton3->Down() && ticked && RunSlot(k).RunState != rsIdle) ||
           (RunSlot(k).RunState == rsDebugging && !ticked && MainBar->DebuggerKind != "1");
}

void UntickInputLine(TMF_CodSlot* W) {
    if (!W->CheckBox1->Checked()) return;
    W->CheckBox1->SetChecked(false);
    InputLinePart(W)->ApplyInputLineMode();
}

void TInputLinePart::Bind(TMF_CodSlot* w) {
    W = w;
    W->BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    W->CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    W->ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    W->ComboBox1->OnKeyDown = [this](TObject* s, unsigned short& key, unsigned shift) {
        ComboBox1KeyDown(s, key, shift);
    };
    W->DCMemo1->OnClickGutter = [this](TObject* s, int line) { DCMemo1ClickGutter(s, line); };
}

void TInputLinePart::LoadInputHistory() {
    TSettingsStore store;
    std::vector<std::string> list;
    try {
        if (!store.OpenKey("\\Output")) return;
        ReadHistory(store, list);
        ShowHistory(W->ComboBox1, list);
    } catch (const std::exception&) {
        ShowHistory(W->ComboBox1, list);   // what was read so far
    }
    store.CloseKey();
}

void TInputLinePart::CheckBox1Click(TObject*) { ApplyInputLineMode(); }

void TInputLinePart::ApplyInputLineMode() {
    const int k = W->SlotNumber;
    W->BitBtn1->SetEnabled(CanSendInputLine(W, k));
    W->ComboBox1->SetText("");
    W->CheckBox1->SetCaption(W->CheckBox1->Checked() ? kInteractive : kCommand);
    if (W->CheckBox1->Checked() && W->ToolButton3->Down() && RunSlot(k).RunState != rsIdle && InputClosed(k))
        SayInputClosed();
}

void TInputLinePart::ComboBox1Change(TObject*) {
    if (W->CheckBox1->Checked()) return;
    const std::string text = W->ComboBox1->Text();
    W->CheckBox1->SetCaption(!text.empty() && text.back() == '\\' ? kContinued : kCommand);
}

void TInputLinePart::ComboBox1KeyDown(TObject*, unsigned short& Key, unsigned) {
    if (Key == 13 && W->BitBtn1->Enabled()) EnterInputLine();
}

void TInputLinePart::BitBtn1Click(TObject*) { EnterInputLine(); }

void TInputLinePart::EnterInputLine() {
    const int k = W->SlotNumber;
    const std::string T = W->ComboBox1->Text();
    const bool ticked = W->CheckBox1->Checked();
    const std::string caption = W->CheckBox1->Caption();
    if (caption == kContinued) {
        RunSlot(k).DebugCommandText =
            (RunSlot(k).DebugCommandPending ? RunSlot(k).DebugCommandText : std::string()) + T + "\r\n";
        RunSlot(k).DebugCommandPending = true;
    } else if (caption == kInteractive) {
        // A line of the script's standard input ends as a Linux line does, so
        // that chomp leaves the typed text.
        SendInputLine(ticked, k, T + "\n");
    } else {
        if (RunSlot(k).DebugCommandPending) SendInputLine(ticked, k, RunSlot(k).DebugCommandText + T + "\r\n");
        else if (Trim(T) == "R") SendInputLine(ticked, k, "|q\r\n");   // no restart: quit instead
        else SendInputLine(ticked, k, "|" + T + "\r\n");
        RunSlot(k).DebugCommandPending = false;
    }
    if (!T.empty() && T != "-") StoreHistory(W->ComboBox1, T);
    if (T == "q" || T == "R") W->ComboBox1->SetText("");
    if (caption == kContinued || caption == kInteractive) W->ComboBox1->SetText("");
}

void SendInputLine(bool ticked, int k, const std::string& text) {
    RunSlot(k).RunExitCode = 0;
    RunSlot(k).RunExitCode = ProcessExitCode(k);
    if (ticked) {
        if (RunSlot(k).RunExitCode != STILL_ACTIVE) {
            MainBar->ShowErrorBox(1008);
            return;
        }
        if (!RunSlot(k).StdinWritePipe) {
            SayInputClosed();
            return;
        }
        DWORD written = 0;
        if (!text.empty()) WriteFile(RunSlot(k).StdinWritePipe, text.data(), static_cast<DWORD>(text.size()), &written);
        return;
    }
    if (RunSlot(k).RunExitCode != STILL_ACTIVE) {
        MainBar->ShowErrorBox(1009);
        return;
    }
    if (RunSlot(k).RunState != rsDebugging) return;
    if (TakeConsole(k)) TypeDebuggerCommand(k, text);
    else MainBar->ShowErrorBox(1010);
}
