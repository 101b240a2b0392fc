// The run engine's part of a script window's input line (the foot of its
// "Std. Output" page: check box, line and "Enter") and of its breakpoint gutter.
#pragma once

#include "scriptwin/MF_Cod.h"

class TInputLinePart : public TScriptWindowPartState {
public:
    // The slot window, once its slot class binds the part (Bind).
    TMF_CodSlot* W = nullptr;

    // Binds the handlers below to window w's controls.
    void Bind(TMF_CodSlot* w);
    void BitBtn1Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    // "Enter": the input line's text goes to the script or its debugger.
    void EnterInputLine();
    // The input line follows its check box: the mode shown in its caption
    // and whether "Enter" can send (a tick, an untick, or a new input mode).
    void ApplyInputLineMode();
    void ComboBox1Change(TObject* Sender);
    void ComboBox1KeyDown(TObject* Sender, unsigned short& Key, unsigned Shift);
    void DCMemo1ClickGutter(TObject* Sender, int line);
    // Fills the input line's drop-down list from the history in the settings.
    void LoadInputHistory();
};

// The input line part of window w (nullptr when the window was built without it).
inline TInputLinePart* InputLinePart(const TMF_Cod* w) { return TScriptWindowPartState::Of<TInputLinePart>(w); }
