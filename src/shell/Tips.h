// The Tip window ("Did you know..."): shows one tip at a time, cycles through
// the tip list and keeps its place and the start-up choice in "\Tips".
#pragma once

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TMF_Tips : public TForm {
public:
    explicit TMF_Tips(TComponent* owner);

    TMemo* DCMemo1;   // the tip pane, for display only
    TCheckBox* CheckBox1;   // "Show tips at startup"
    TButton* Button2;   // "Next Tip >"
    TButton* Button1;   // "Close"

    int TopOffset = 0;
    int TipIndex = 0;   // the tip to show next
    bool HideAtStartup = false;   // "Show tips at startup" not ticked

    void FormShow(TObject* Sender);
    void Button2Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void DCMemo1Enter(TObject* Sender);

    // The text of tip i (0 to 9; any other index gives the last tip).
    static std::string TipText(int i);

private:
    void ShowNextTip();
};
