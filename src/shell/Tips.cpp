/*
 * Builds the Tip window in code and shows one text at a time from a fixed table of eleven tips.
 * FormShow turns HideAtStartup into the check box and shows the tip at TipIndex; each "Next Tip >"
 * shows the next one. FormClose writes the next index and the start-up choice to "\Tips", turns
 * the check box back into HideAtStartup and frees the form.
 */
#include "shell/Tips.h"

#include "mainbar/SettingsStore.h"

namespace {
const char* const kTips[11] = {
    "To display the code templates press Ctrl+J in the code editor.",
    "The code editor displays and uses only monospaced screen fonts.",
    "If the debugger does not work correctly, try to increase value Interval. Recommended value for a Windows "
    "98/Me - 10, for a Windows 2000/XP - 80.",
    "To add the text in the Code Library: select it in the code editor and press Ctrl+L.",
    "To set the working directory use 'Set Execution Directory' command from the menu View.",
    "Not all lines is breakable. Set the breakpoints only on lines that begin an executable statement.",
    "For running and debugging of scripts you must have a Perl interpreter.",
    "You can edit text output from your script, only after stopping its running or debugging.",
    "If you want to enter a multi-line command, when working with debugger, use backslash as last character of "
    "the debugger command.",
    "To toggle between debugger and Interactive I/O use a check box on tab Std. Output.",
    "To preview HTML or text output from your script during the debugging process use the cursor or the standard "
    "keyboard navigation keys.",
};
}   // namespace

// Indexes 0 to 9 map to themselves; anything else, such as -1 or 42, gives kTips[10].
std::string TMF_Tips::TipText(int i) { return kTips[(i >= 0 && i <= 9) ? i : 10]; }

TMF_Tips::TMF_Tips(TComponent* owner) : TForm(owner) {
    SetName("MF_Tips");
    SetCaption("Tip");
    // A dialog frame around a client area of 400 x 183 (the window
    // manager's frame comes around it).
    SetBorderStyle(bsDialog);
    // Left and top are fixed here; FormShow moves the window down by TopOffset.
    SetBounds(211, 83, 400, 183);
    SetClientWidth(400);
    SetClientHeight(183);

    DCMemo1 = new TMemo(this);
    DCMemo1->SetName("DCMemo1");
    DCMemo1->SetParent(this);
    DCMemo1->SetBounds(8, 8, 384, 137);
    DCMemo1->SetReadOnly(true);
    DCMemo1->SetWordWrap(true);
    // Focus given to the pane is passed on at once (see DCMemo1Enter).
    DCMemo1->OnEnter = [this](TObject* s) { DCMemo1Enter(s); };

    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetCaption("Show tips at startup");
    CheckBox1->SetBounds(10, 154, 190, 17);

    Button2 = new TButton(this);
    Button2->SetName("Button2");
    Button2->SetParent(this);
    Button2->SetCaption("Next Tip >");
    Button2->SetBounds(210, 154, 85, 23);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetCaption("Close");
    Button1->SetBounds(308, 154, 85, 23);
    Button1->SetCancel(true);   // Escape closes the window as "Close" does
    Button1->OnClick = [this](TObject*) { Close(); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Called only after every control and handler exists.
    DoCreate();
}

void TMF_Tips::FormShow(TObject*) {
    // The box shows the opposite of HideAtStartup.
    CheckBox1->SetChecked(!HideAtStartup);
    // With TopOffset 40 the top becomes 123; the size stays as built.
    SetBounds(211, TopOffset + 83, Width(), Height());
    ShowNextTip();
}

void TMF_Tips::Button2Click(TObject*) { ShowNextTip(); }

void TMF_Tips::ShowNextTip() {
    // 0, 1, ..., 9, then the last tip, then 0 again.
    const int i = TipIndex;
    DCMemo1->SetText("\r\n\r\nDid you know...\r\n\r\n" + TipText(i));
    // An index out of range, e.g. 15, shows the last tip and then restarts at 0; 10 does the same.
    TipIndex = (i >= 0 && i <= 9) ? i + 1 : 0;
}

void TMF_Tips::DCMemo1Enter(TObject*) {
    // The pane never keeps the focus.
    if (Button2->CanFocus()) Button2->SetFocus();
}

void TMF_Tips::FormClose(TObject*, TCloseAction& Action) {
    // An unticked box writes "t" to both DTip and ChBTip.
    const std::string shown = CheckBox1->Checked() ? "f" : "t";
    TSettingsStore store;
    try {
        if (store.OpenKey("\\Tips")) {
            // The stored index is the tip to show next, already one past the tip on screen.
            store.Write("CTip", IntToStr(TipIndex));
            store.Write("DTip", shown);
            store.Write("ChBTip", shown);
        }
    } catch (const std::exception&) {
        // A write that fails leaves the rest unwritten; the window still closes.
    }
    // Runs even when OpenKey failed or a write threw.
    store.CloseKey();
    HideAtStartup = !CheckBox1->Checked();
    // caFree destroys the form once it closes, so it must not be used after Close.
    Action = caFree;
}
