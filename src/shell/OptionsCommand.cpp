// "Properties...": runs the Properties dialog and, when it was accepted, saves
// the changed "/Syntax" files, stores the settings in the working copy and the
// store, and applies them to every open script window.
#include "shell/EditorSettings.h"
#include "shell/MF_Options.h"
#include "shell/MF_Start.h"
#include "syntax/SchemeFile.h"
#include "syntax/StyleFiles.h"

namespace {

// The open slots, in slot order.
template <class F>
void ForEachOpenSlot(F f) {
    // Visits slots 0 to kSlotCount-1 in order and calls f only where InUse is set; with no open
    // slot f is never called.
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[static_cast<size_t>(k)].InUse) f(k);
}

// Returns the first slot whose InUse flag is set, or -1 when none is, so callers test >= 0 to
// learn whether any script window is open.
int LowestOpenSlot() {
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[static_cast<size_t>(k)].InUse) return k;
    return -1;
}

}   // namespace

// The sender is ignored; all the work is in RunPropertiesDialog.
void TMF_Start::Options1Click(TObject*) { RunPropertiesDialog(); }

void TMF_Start::RunPropertiesDialog() {
    // A. Open the dialog.
    MF_Options = new TMF_Options(Application);
    TMF_Options* dialog = MF_Options;
    dialog->DoCreate();
    // The check box is cleared on every opening, before the dialog is shown.
    dialog->CheckBox1->SetChecked(false);
    // Accepted starts false, so closing the dialog without accepting returns at the next check
    // with no setting touched.
    dialog->Accepted = false;
    // The choice from before the dialog, compared in step 8 to decide whether running scripts must
    // be stopped.
    const std::string oldDebugger = DebuggerKind;
    dialog->ShowModal();
    if (!dialog->Accepted) return;

    // H. Apply and store.
    // The changed files go to the user's own folder, never the program folder.
    const std::string syntax = UserSyntaxFolder();
    // The folder is created only when at least one of the three files is about to be written.
    if (dialog->SchemeModified || dialog->StylesModified || dialog->TemplatesModified) ForceDirectories(syntax);
    // One store serves steps 9, 10 and 12; each step opens its own key and closes it again.
    TSettingsStore store;
    // 1 to 3. The "/Syntax" files.
    if (dialog->SchemeModified) {
        try {
            // An exception from the save or any apply call skips the remaining windows for this
            // file and shows 1081; the styles and templates are still tried.
            SaveFileBytes(syntax + "perl.sch", WriteSchemeText(dialog->SyntaxScheme));
            ForEachOpenSlot([this](int k) { ApplySyntaxScheme(k); });
        } catch (const std::exception&) {
            ShowErrorBox(1081);
        }
    }
    if (dialog->StylesModified) {
        try {
            SaveFileBytes(syntax + "perl.rgb", WriteTextStylesStream(dialog->TextStyles));
            ForEachOpenSlot([this](int k) { ApplyTextStyles(k); });
        } catch (const std::exception&) {
            ShowErrorBox(1082);
        }
    }
    if (dialog->TemplatesModified) {
        try {
            SaveFileBytes(syntax + "perl.ctm", WriteCodeTemplatesStream(dialog->CodeTemplates));
            ForEachOpenSlot([this](int k) { ApplyCodeTemplates(k); });
        } catch (const std::exception&) {
            ShowErrorBox(1083);
        }
    }

    // 4. The numbers and the debugger choice.
    const std::string ed[5] = {Trim(dialog->Edit1->Text()), Trim(dialog->Edit2->Text()), Trim(dialog->Edit3->Text()),
                               Trim(dialog->Edit4->Text()), Trim(dialog->Edit6->Text())};
    int values[5];
    bool converted = true;
    // The && stops further conversions after the first failure: with "4", "x", ... converted turns
    // false at i = 1, and the unset values are never read.
    for (int i = 0; i < 5; ++i) converted = converted && TryStrToInt(ed[i], values[i]);
    const int choice = dialog->ComboBox3->ItemIndex();
    // All five numbers must convert and the combo must have a selection (ItemIndex -1 means none);
    // otherwise fallback metrics are used and the debugger choice resets to "0".
    if (converted && choice >= 0) {
        BlockIndent = values[0];
        TabStop = values[1];
        GutterWidth = values[2];
        MarginPosition = values[3];
        LeftIndent = values[4];
        DebuggerKind = IntToStr(choice);
    } else {
        SetFallbackEditorMetrics();
        DebuggerKind = "0";
    }

    // 5. The debugger's environment.
    if (DebuggerKind != "0" && DebuggerKind != "1" && DebuggerKind != "2") DebuggerKind = "0";
    ApplyDebuggerChoice();

    // 6. The debugger commands, at the lowest open slot only.
    if (LowestOpenSlot() >= 0) {
        if (DebuggerKind == "1") {
            ToolButton19->SetEnabled(false);
            ToolButton20->SetEnabled(false);
            StepInto1->SetEnabled(false);
            StepOver1->SetEnabled(false);
            EnableToggleBreakpoint(false);
            // Debugger "1" turns stepping and breakpoints off and clears the existing breakpoints;
            // the other branch changes only the four step controls.
            ClearAllBreakpoints();
            ClearallBreakpoint1->SetEnabled(false);
        } else {
            ToolButton19->SetEnabled(true);
            ToolButton20->SetEnabled(true);
            StepInto1->SetEnabled(true);
            StepOver1->SetEnabled(true);
        }
    }

    // 7. Metrics, always.
    ForEachOpenSlot([this](int k) { ApplyEditorMetrics(k); });

    // 8. Another debugger: stop every open window's process.
    if (DebuggerKind != oldDebugger) ForEachOpenSlot([this](int k) { StopScript(k); });

    // 9. "\View\Perl".
    const std::string perlExe = dialog->DCFileNameEdit1->Text();
    const std::string perlDoc = dialog->DCFileNameEdit2->Text();
    const std::string newFile = dialog->Memo1->Text();
    const int interval = dialog->ComboBox2->ItemIndex();
    // A key that cannot be opened skips the whole step, DebuggerInterval included.
    if (store.OpenKey("\\View\\Perl")) {
        try {
            store.Write("Exe", perlExe);
            store.Write("Doc", perlDoc);
            store.Write("New", newFile);
            store.Write("Debugger", DebuggerKind);
            store.Write("DInt", IntToStr(interval));
            // DebuggerInterval changes only after all five writes succeeded.
            DebuggerInterval = interval;
        } catch (const std::exception&) {
            ShowErrorBox(1084);
        }
        store.CloseKey();
    }

    // 10. "\View\Editor".
    if (store.OpenKey("\\View\\Editor")) {
        try {
            // The trimmed texts, not the converted numbers, are stored as Ed1 to Ed5; Ed5 comes
            // from Edit6.
            for (int i = 0; i < 5; ++i) store.Write("Ed" + IntToStr(i + 1), ed[i]);
            if (dialog->EditorOptionsModified) {
                for (int n = 1; n <= 18; ++n) {
                    const bool ticked = dialog->OptionBoxes[static_cast<size_t>(n)]->Checked();
                    // Options 10 and 11 are stored inverted: a ticked box 10 is written as "f".
                    const bool flag = (n == 10 || n == 11) ? !ticked : ticked;
                    store.Write("Op" + IntToStr(n), flag ? "t" : "f");
                    // The write comes first, so a write that throws at option n leaves options n
                    // to 18 unchanged in EditorOptions.
                    EditorOptions[static_cast<size_t>(n)] = flag;
                    // Four of the options are mirrored into the main menu's check marks.
                    if (n == 1) AutoIndent1->SetChecked(flag);
                    if (n == 5) Linenumber1->SetChecked(flag);
                    if (n == 14) Syntaxhighlighting1->SetChecked(flag);
                    if (n == 17) Wordwrap1->SetChecked(flag);
                }
                // Applied to the windows only when all eighteen options were written without an
                // exception.
                ForEachOpenSlot([this](int k) { ApplyEditorOptions(k); });
            }
        } catch (const std::exception&) {
            ShowErrorBox(1085);
        }
        store.CloseKey();
    }

    // 11. The Perl texts of the working copy, whatever happened above.
    PerlExe = perlExe;
    PerlDocFile = perlDoc;
    NewFileTemplate = newFile;

    // 12. "\View\Font".
    if (dialog->FontModified) {
        // Name and size are taken as text from the label captions and stored without conversion.
        const std::string name = dialog->Label18->Caption();
        const std::string size = dialog->Label19->Caption();
        if (store.OpenKey("\\View\\Font")) {
            try {
                store.Write("Font", name);
                store.Write("Size", size);
            } catch (const std::exception&) {
                ShowErrorBox(1086);
            }
            store.CloseKey();
        }
        // The working copy and the windows get the font even when the key cannot be opened or a
        // write fails.
        EditorFontName = name;
        EditorFontSize = size;
        ForEachOpenSlot([this](int k) { ApplyEditorFont(k); });
    }
    // 13. The dialog frees itself now that the command returns.
}
