// Stand-ins for three operations the Properties command uses that the run
// engine and the debugger own (ending a slot's process, removing every
// breakpoint, setting the debugger's environment). Remove each when its owner
// provides it.
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

void TMF_Start::StopScript(int k) { StopIfRunning(k); }

void TMF_Start::ClearAllBreakpoints()
{
    // Every breakpoint mark: the gutter image "BreakPoint" and the line style of that name.
    for (int k = 0; k < kSlotCount; ++k) {
        if (!ScriptSlotInUse[static_cast<size_t>(k)]) continue;
        TMF_CodSlot* w = ScriptWindow(k);
        if (!w) continue;
        TMemoSource* source = w->MemoSource1;
        const int image = TMemoSource::GutterImageIndex("BreakPoint");
        const int style = source->FindTextStyle("BreakPoint");
        for (int line = 0; line < source->LineCount(); ++line) {
            if (image >= 0) source->SetLineFlags(line, source->LineFlags(line) & ~(1u << image));
            if (style > 0 && source->LineStyle(line) == style) source->SetLineStyle(line, 0);
        }
    }
}

void TMF_Start::ApplyDebuggerChoice() { SetStartupDebuggerVariables(); }
