// The run engine's part of a script window's "Std. Output" page: the tool bar
// buttons (text view, browser view, Save, Save As, HTML colouring, the
// desktop's browser), the pop-up menus of the output and pager panes, and the
// jump from a Std. Error line to the script.
#pragma once

#include <string>

#include "scriptwin/MF_Cod.h"

class TOutputPanePart : public TScriptWindowPartState {
public:
    // Creates the page's tool bar buttons and the two pop-up menus' items on
    // window w and binds them.
    explicit TOutputPanePart(TMF_Cod* w);
    TMF_Cod* const W;
    // The slot window, once its slot class binds what works on its slot.
    TMF_CodSlot* SlotWindow = nullptr;

    // "As text", "In browser", "Save", "Save As", "Syntax highlight disable", "View in external browser"
    TToolButton *ToolButton28, *ToolButton29, *ToolButton31, *ToolButton32, *ToolButton40, *ToolButton36;
    TMenuItem *Undo2, *Cut2, *Copy3, *Paste2, *Delete2, *SelectAll3;   // PopupMenu4, of SynEdit4
    TMenuItem *Copy2, *SelectAll2, *Clear1;   // PopupMenu2, of SynEdit1
    // The file the output was last saved to.
    std::string OutputFile;

    // Binds the commands that carry the slot ("In browser", the error-line jump).
    void BindSlot(TMF_CodSlot* w);
    void ToolButton28Click(TObject* Sender);   // "As text"
    // The output's text view (what "As text" shows; a run start shows it too).
    void ShowOutputAsText();
    void ToolButton29Click(TObject* Sender);   // "In browser"
    void StringGrid1DblClick(TObject* Sender);   // the jump from a Std. Error line
    void ToolButton36Click(TObject* Sender);   // "View in external browser"
    void ToolButton40Click(TObject* Sender);   // "Syntax highlight disable"
    void ToolButton32Click(TObject* Sender);   // "Save As"
    void ToolButton31Click(TObject* Sender);   // "Save"
    void SynEdit4Change(TObject* Sender);
    void PopupMenu4Popup(TObject* Sender);
    void PopupMenu2Popup(TObject* Sender);
    void Undo2Click(TObject* Sender);
    void Cut2Click(TObject* Sender);
    void Copy3Click(TObject* Sender);
    void Paste2Click(TObject* Sender);
    void Delete2Click(TObject* Sender);
    void SelectAll3Click(TObject* Sender);
    void Copy2Click(TObject* Sender);
    void SelectAll2Click(TObject* Sender);
    void Clear1Click(TObject* Sender);
    void PageControl4Resize(TObject* Sender);
    // Save As of the output text, reporting a failed write with the code.
    void SaveOutputAs(int errorCode);
};

// The output pane part of window w (nullptr when the window was built without it).
inline TOutputPanePart* OutputPanePart(const TMF_Cod* w) { return TScriptWindowPartState::Of<TOutputPanePart>(w); }
