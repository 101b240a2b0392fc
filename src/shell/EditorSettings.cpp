// Editor settings applied to the script windows: font, highlighting scheme,
// text styles, code templates, metrics and options, and the View toggles.
#include "shell/EditorSettings.h"

#include <array>
#include <memory>

#include "platform/editor/DCMemo.h"
#include "platform/editor/SynEdit.h"
#include "platform/vcl/DialogCtrls.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "syntax/SchemeFile.h"

namespace {

// A function-local static, so the slot exists before anyone installs a lookup and stays empty
// until SetScriptHighlighterLookup fills it.
std::function<TScriptHighlighter(int)>& HighlighterLookup() {
    static std::function<TScriptHighlighter(int)> lookup;
    return lookup;
}

// With no lookup installed, each window gets an empty TScriptHighlighter. Its null Scheme and
// DefaultAttr make the callers skip the highlighter part.
TScriptHighlighter Highlighter(int k) { return HighlighterLookup() ? HighlighterLookup()(k) : TScriptHighlighter(); }

// Slots outside 0 to kSlotCount-1 give null without reaching ScriptWindow, and every Apply method
// returns at once on null.
TMF_CodSlot* Window(int k) { return k >= 0 && k < kSlotCount ? ScriptWindow(k) : nullptr; }

// Converts the stored styles to the engine's form: colours are resolved and the font style set is
// split into three flags. The memo source's whole style list is then replaced, in the same order.
void PushTextStyles(TMF_Cod* w, const TTextStyles& styles) {
    std::vector<TTextStyle> engine;
    engine.reserve(static_cast<size_t>(styles.Count()));
    for (const TTextStyleItem& s : styles) {
        TTextStyle e;
        e.Name = s.Name;
        e.Foreground = ResolveColor(s.Font.Color);
        e.Background = ResolveColor(s.Color);
        e.Bold = s.Font.Style.Contains(fsBold);
        e.Italic = s.Font.Style.Contains(fsItalic);
        e.Underline = s.Font.Style.Contains(fsUnderline);
        engine.push_back(e);
    }
    w->MemoSource1->SetTextStyles(engine);
}

void PushCodeTemplates(TMF_Cod* w, const TMemoCodeTemplates& templates) {
    std::vector<TDCMemo::CodeTemplate> list;
    for (const TMemoCodeTemplate& t : templates) {
        TDCMemo::CodeTemplate c;
        c.Name = t.Name;
        c.Description = t.Description;
        // A line break goes only between lines, so {"a", "b"} becomes "a\nb" with no final line
        // end.
        for (size_t i = 0; i < t.Code.size(); ++i) c.Code += (i ? "\n" : "") + t.Code[i];
        list.push_back(c);
    }
    w->DCMemo1->SetCodeTemplates(list);
}

// Creates each slot's model on demand and keeps it in ScriptSlots. It is rebuilt from the built-in
// styles and templates when it is missing or was made for another DCMemo1, and those defaults are
// pushed to the window at once so the model and window agree. Returns null only when the slot has
// no window.
TEditorModel* Model(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return nullptr;
    auto& m = ScriptSlots[static_cast<size_t>(k)].EditorModel;
    if (!m || m->memo != w->DCMemo1) {
        m = std::make_unique<TEditorModel>();
        m->memo = w->DCMemo1;
        MakeDefaultTextStyles(m->styles);
        MakeDefaultCodeTemplates(m->templates);
        PushTextStyles(w, m->styles);
        PushCodeTemplates(w, m->templates);
    }
    return m.get();
}

int FontSizeOf(const std::string& text) {
    int size = 10;
    // Any text TryStrToInt rejects, such as "" or "12pt", gives 10.
    if (!TryStrToInt(text, size)) size = 10;
    return size;
}

// Gives every style the editor's font name and size, the editor's background
// to the styles that use it, and the editor its own colours from the marked styles.
void RefreshTextStyles(TMF_Cod* w, TTextStyles& styles) {
    TDCMemo* memo = w->DCMemo1;
    for (TTextStyleItem& s : styles) {
        // Styles marked UseMemoColor take the editor's background; UseMemoFont styles go back to
        // window-text colour with no bold, italic or underline.
        if (s.UseMemoColor) s.Color = memo->TextBackColor();
        if (s.UseMemoFont) {
            s.Font.Color = clWindowText;
            s.Font.Style = TFontStyles();
        }
        s.Font.Name = memo->FontName();
        s.Font.SetSize(memo->FontSize());
        // A style marked with UpdateMemoColors also sets one of the editor's own colour pairs
        // (text, selection or search match) from its foreground and background. mcNone leaves the
        // editor as it is.
        switch (s.UpdateMemoColors) {
            case mcText:
                memo->SetTextColors(ResolveColor(s.Font.Color), ResolveColor(s.Color));
                break;
            case mcSelection:
                memo->SetSelectionColors(ResolveColor(s.Font.Color), ResolveColor(s.Color));
                break;
            case mcSearchMatch:
                memo->SetSearchMatchColors(ResolveColor(s.Font.Color), ResolveColor(s.Color));
                break;
            case mcNone:
                break;
        }
    }
    // Pushed last, so the engine gets the font and colours set in the loop.
    PushTextStyles(w, styles);
}

}   // namespace

void SetScriptHighlighterLookup(std::function<TScriptHighlighter(int)> lookup) {
    HighlighterLookup() = std::move(lookup);
}

TTextStyles* ScriptTextStyles(int slot) {
    TEditorModel* m = Model(slot);
    return m ? &m->styles : nullptr;
}

TMemoCodeTemplates* ScriptCodeTemplates(int slot) {
    TEditorModel* m = Model(slot);
    return m ? &m->templates : nullptr;
}

void TMF_Start::ApplyEditorFont(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    // Cannot be null here, because the window exists and Model returns null only without one.
    TEditorModel* m = Model(k);
    const std::string name = EditorFontName;
    const int size = FontSizeOf(EditorFontSize);   // a size that is not a decimal integer becomes 10
    if (TDefAttrItem* attr = Highlighter(k).DefaultAttr) {
        attr->Font.Name = name;
        attr->Font.SetSize(size);
        attr->FontChanged();
    }
    w->DCMemo1->SetFont(name, size);
    // Only the styles among 13 to 16 that exist are changed; a list of 14 styles updates style 13
    // alone.
    for (int i = 13; i <= 16 && i < m->styles.Count(); ++i) {
        m->styles[i].Font.Name = name;
        m->styles[i].Font.SetSize(size);
    }
    w->SynEdit1->SetFont(name, size);
    w->MemoEx1->SetFont(name, size);
    w->SynEdit4->SetFont(name, size);
    w->SynEdit2->SetFont(name, size);
    w->SynEdit3->SetFont(name, size);
}

void TMF_Start::ApplySyntaxScheme(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    const std::string path = SyntaxFileToRead(ProgramFolder, "perl.sch");
    try {
        if (TSyntaxScheme* scheme = Highlighter(k).Scheme) {
            scheme->LoadFromFile(path);
            scheme->Rebuild();
        } else {
            TSyntaxScheme check;   // no highlighter yet: the file is still read and its failure shown
            check.LoadFromFile(path);
        }
    } catch (const std::exception&) {
        // The error number moves with the slot, so slot 2 reports 1019.
        ShowErrorBox(1017 + k);
    }
}

void TMF_Start::ApplyTextStyles(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    TEditorModel* m = Model(k);
    const std::string path = SyntaxFileToRead(ProgramFolder, "perl.rgb");
    try {
        // A file that cannot be read in whole leaves the window's styles as they were.
        LoadTextStylesFromFile(path, m->styles);
        // Runs only after a load that did not throw, so a failed load also leaves the editor's
        // colours untouched.
        RefreshTextStyles(w, m->styles);
    } catch (const std::exception&) {
        ShowErrorBox(1027 + k);
    }
}

void TMF_Start::ApplyCodeTemplates(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    TEditorModel* m = Model(k);
    const std::string path = SyntaxFileToRead(ProgramFolder, "perl.ctm");
    try {
        LoadCodeTemplatesFromFile(path, m->templates);
        PushCodeTemplates(w, m->templates);
    } catch (const std::exception&) {
        ShowErrorBox(1037 + k);
    }
}

void TMF_Start::ApplyEditorMetrics(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    TDCMemo* memo = w->DCMemo1;
    memo->SetBlockIndent(BlockIndent);
    // The tab stops are passed as text, so 8 becomes "8".
    memo->SetTabStops(IntToStr(TabStop));
    memo->SetGutterWidth(GutterWidth);
    memo->SetMarginPos(MarginPosition);
    memo->SetLeftIndent(LeftIndent);
    memo->Repaint();
}

void TMF_Start::ApplyEditorOptions(int k) {
    TMF_CodSlot* w = Window(k);
    if (!w) return;
    const auto& op = EditorOptions;
    // These flags are on whatever the settings say. EditorOptions[0] is not read here, and [17]
    // sets word wrap rather than a flag.
    TMemoOptions options{moDrawGutter, moThumbTracking,       moOverwriteCaret,
                         moLeftIndent, moLineNumbersOnGutter, moLimitLineNumbers};
    TStringsOptions strings{soForceCutCopy, soFindTextAtCursor, soOverwriteBlocks};
    TLineSeparatorOptions separator;
    // Each option index adds one flag to one of three sets; for example, op[8] is the only one
    // that goes into the line-separator set.
    if (op[1]) strings.Include(soAutoIndent);
    if (op[2]) strings.Include(soSmartTab);
    if (op[3]) strings.Include(soUseTabCharacter);
    if (op[4]) strings.Include(soBackUnindents);
    if (op[5]) options.Include(moLineNumbers);
    if (op[6]) options.Include(moTripleClick);
    if (op[7]) options.Include(moDrawMargin);
    if (op[8]) separator.Include(moDrawLineSeparator);
    if (op[9]) strings.Include(soGroupUndo);
    if (op[10]) strings.Include(soLimitEOL);
    if (op[11]) options.Include(moSelectOnlyText);
    if (op[12]) strings.Include(soPersistentBlocks);
    if (op[13]) options.Include(moDblClickLine);
    if (op[14]) options.Include(moColorSyntax);
    if (op[15]) strings.Include(soCursorOnTabs);
    if (op[16]) options.Include(moDisableDrag);
    if (op[18]) options.Include(moDrawSpecialSymbols);
    TDCMemo* memo = w->DCMemo1;
    memo->SetOptions(options);
    memo->SetStringsOptions(strings);
    memo->SetLineSeparatorOptions(separator);
    memo->SetWordWrap(op[17]);
    memo->Repaint();
}

namespace {
// A View toggle: reverse the item's tick, take it as the flag, apply the options to every open window.
void ToggleViewOption(TMF_Start* bar, TMenuItem* item, int flag) {
    // The tick is flipped first, so the stored flag is the new tick: an unticked item becomes
    // ticked and stores true.
    item->SetChecked(!item->Checked());
    bar->EditorOptions[static_cast<size_t>(flag)] = item->Checked();
    // Only slots in use are updated; the others pick up the flag the next time ApplyEditorOptions
    // runs for them.
    for (int k = 0; k < kSlotCount; ++k)
        if (ScriptSlots[static_cast<size_t>(k)].InUse) bar->ApplyEditorOptions(k);
}
}   // namespace

// The flag numbers are the EditorOptions indices that ApplyEditorOptions reads: 14 colour syntax,
// 5 line numbers, 17 word wrap, 1 auto indent.
void TMF_Start::Syntaxhighlighting1Click(TObject*) { ToggleViewOption(this, Syntaxhighlighting1, 14); }
void TMF_Start::Linenumber1Click(TObject*) { ToggleViewOption(this, Linenumber1, 5); }
void TMF_Start::Wordwrap1Click(TObject*) { ToggleViewOption(this, Wordwrap1, 17); }
void TMF_Start::AutoIndent1Click(TObject*) { ToggleViewOption(this, AutoIndent1, 1); }

void TMF_Start::BindEditorSettingsCommands() {
    Syntaxhighlighting1->OnClick = [this](TObject* s) { Syntaxhighlighting1Click(s); };
    Linenumber1->OnClick = [this](TObject* s) { Linenumber1Click(s); };
    Wordwrap1->OnClick = [this](TObject* s) { Wordwrap1Click(s); };
    AutoIndent1->OnClick = [this](TObject* s) { AutoIndent1Click(s); };
    Options1->OnClick = [this](TObject* s) { Options1Click(s); };
    // A scheme file that cannot be read is reported by the scheme reader itself.
    SetSchemeMessageHook([](const std::string& message) { MessageDlg(message, mtError, TMsgDlgButtons() << mbOK, 0); });
}

std::string UserSyntaxFolder() { return GetWindowsDirectoryA() + "/Syntax/"; }

// The user's copy is checked first; "perl.rgb" resolves to programFolder + "/Syntax/perl.rgb" only
// when the user's folder has no such file.
std::string SyntaxFileToRead(const std::string& programFolder, const std::string& name) {
    const std::string own = UserSyntaxFolder() + name;
    return FileExists(own) ? own : programFolder + "/Syntax/" + name;
}
