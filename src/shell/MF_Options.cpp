// The Properties dialog: filling from the working copy and the "/Syntax"
// files, "Default", the Perl and Editor pages, the checks of OK, help; the
// "Colors/Font" and "Code Templates" pages; and the code template dialog.
#include "shell/MF_Options.h"
#include "shell/EditorSettings.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win/Shell.h"
#include "shell/MF_Start.h"
#include "syntax/PerlScheme.h"

// The destructor clears MF_Options and the template dialog's FormClose clears MF_AddEditCT, each
// only when the pointer names the form that is going away.
TMF_Options* MF_Options = nullptr;
TMF_AddEditCT* MF_AddEditCT = nullptr;

namespace {

// The page from which a Perl interpreter can be downloaded.
constexpr const char* PerlDownloadPage = "https://www.perl.org/get.html";

// "Colors/Font" elements: 0 to 11 are entries of the scheme's font table,
// 12 to 15 text styles.
constexpr int SchemeEntryOf[12] = {0, 4, 1, 2, 3, 8, 10, 12, 13, 5, 6, 7};
// Element numbers are ListBox1 positions. Through SchemeEntryOf, element 1 reads font-table entry
// 4 and element 5 entry 8. Through StyleOf, element 14 uses TextStyles[16].
constexpr int StyleOf[4] = {13, 14, 16, 9};
// Elements below this index are scheme font-table entries; the rest are text styles, which alone
// have a background colour.
constexpr int FirstStyleElement = 12;

// The lines of a memo's text (CR LF between lines; a final line end adds no line).
std::vector<std::string> MemoLines(const std::string& text) {
    // Examples: "a\r\nb\r\n" gives {"a", "b"}, "a\r\n\r\nb" gives {"a", "", "b"}, and empty text
    // gives no lines.
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // Text after the last CR LF becomes a line; an empty remainder adds none.
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    // CR LF goes only between lines, so {"a", "b"} becomes "a\r\nb". {"a", ""} joins to "a\r\n",
    // which MemoLines reads back as {"a"}.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
    // The owner given is the component owner, so the control is destroyed with that owner; the
    // parent only decides where it shows.
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const std::string& name, const std::string& caption, int left,
                  int top) {
    // Every label gets a 120 x 16 box; the Editor page narrows its labels afterwards.
    TLabel* l = Make<TLabel>(owner, parent, name, left, top, 120, 16);
    l->SetCaption(caption);
    return l;
}

}   // namespace

// Captions in list order: the position of a caption in ListBox1 is the element number that
// ElementFont and ElementStyle take.
const std::array<std::string, 16>& TMF_Options::ElementCaptions() {
    static const std::array<std::string, 16> captions = {"Text",          "Comment",          "Integer",
                                                         "Float",         "Hexadecimal",      "Reserved words",
                                                         "Function",      "Regexp Operators", "Internal Variables",
                                                         "\" String \" ", "' String ' ",      "` String ` ",
                                                         "BreakPoint",    "Error line",       "Search Match",
                                                         "Current line"};
    return captions;
}

TMF_Options::TMF_Options(TComponent* owner) : TForm(owner) {
    SetName("MF_Options");
    SetCaption("Properties");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    // The 441 x 354 page control area plus a 5-pixel margin on each side.
    SetClientWidth(441 + 10);
    SetClientHeight(354 + 10);

    PageControl1 = Make<TPageControl>(this, this, "PageControl1", 5, 5, 441, 321);
    // Pages get indices in the order they are created, 0 to 4, and HelpContext maps those indices
    // to help topics.
    auto page = [&](const std::string& name, const std::string& caption) {
        TTabSheet* t = new TTabSheet(this);
        t->SetName(name);
        t->SetPageControl(PageControl1);
        t->SetCaption(caption);
        return t;
    };
    TabSheet1 = page("TabSheet1", "Perl");
    TabSheet2 = page("TabSheet2", "Editor");
    TabSheet3 = page("TabSheet3", "Colors/Font");
    TabSheet4 = page("TabSheet4", "File Template");
    TabSheet5 = page("TabSheet5", "Code Templates");

    CheckBox1 = Make<TCheckBox>(this, this, "CheckBox1", 8, 334, 90, 20);
    CheckBox1->SetCaption("Default");
    Button1 = Make<TButton>(this, this, "Button1", 200, 331, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);   // Enter in the dialog confirms it
    Button2 = Make<TButton>(this, this, "Button2", 283, 331, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->OnClick = [this](TObject*) { Close(); };
    Button3 = Make<TButton>(this, this, "Button3", 366, 331, 75, 25);
    Button3->SetCaption("Help");

    // "Perl"
    GroupBox2 = Make<TGroupBox>(this, TabSheet1, "GroupBox2", 8, 8, 417, 137);
    GroupBox2->SetCaption("Path to Perl");
    Label1 = MakeLabel(this, GroupBox2, "Label1", "Perl.exe:", 12, 24);
    DCFileNameEdit1 = Make<TDCFileNameEdit>(this, GroupBox2, "DCFileNameEdit1", 12, 42, 393, 21);
    DCFileNameEdit1->SetFilter("Perl.exe|*.EXE|All files (*.*)|*.*");
    Label6 = MakeLabel(this, GroupBox2, "Label6", "Download Perl Interpreter", 260, 24);
    Label6->SetFontColor(clBlue);
    Label2 = MakeLabel(this, GroupBox2, "Label2", "Perl Docs:", 12, 72);
    DCFileNameEdit2 = Make<TDCFileNameEdit>(this, GroupBox2, "DCFileNameEdit2", 12, 90, 393, 21);
    DCFileNameEdit2->SetFilter("HTML files (*.htm;*.html;*.shtml)|*.HTM;*.HTML;*.SHTML|All files (*.*)|*.*");
    GroupBox3 = Make<TGroupBox>(this, TabSheet1, "GroupBox3", 8, 152, 417, 80);
    GroupBox3->SetCaption("Debugger");
    Label3 = MakeLabel(this, GroupBox3, "Label3", "Debugger:", 12, 24);
    ComboBox3 = Make<TComboBox>(this, GroupBox3, "ComboBox3", 12, 42, 200, 21);
    ComboBox3->SetDropDownList(true);
    // Positions 0, 1 and 2 stand for DebuggerKind "0", "1" and "2" when FormShow fills the box.
    for (const char* item : {"Default (perl5db.pl)", "ActiveState PD", "perl5db.pl"}) ComboBox3->AddItem(item);
    Label21 = MakeLabel(this, GroupBox3, "Label21", "Interval:", 230, 24);
    ComboBox2 = Make<TComboBox>(this, GroupBox3, "ComboBox2", 230, 42, 80, 21);
    ComboBox2->SetDropDownList(true);
    ComboBox2->AddItem("5");
    // Position 0 is "5", then positions 1 to 15 hold 10 to 150 in steps of 10, so position 8 is
    // "80". FormShow clamps the stored position to 0 to 15 to match.
    for (int ms = 10; ms <= 150; ms += 10) ComboBox2->AddItem(IntToStr(ms));

    // "Editor"
    GroupBox1 = Make<TGroupBox>(this, TabSheet2, "GroupBox1", 8, 8, 417, 200);
    GroupBox1->SetCaption("Editor options");
    struct BoxRow {
        TCheckBox** box;
        const char* name;
        const char* caption;
        int flag;
    };
    // Each row ties a check box to its EditorOptions index (flag), the same index that
    // ApplyEditorOptions reads; the boxes are laid out in flag order.
    const BoxRow rows[] = {
        {&CheckBox2, "CheckBox2", "Auto indent mode", 1},
        {&CheckBox3, "CheckBox3", "Smart tab", 2},
        {&CheckBox4, "CheckBox4", "Use tab character", 3},
        {&CheckBox5, "CheckBox5", "Backspace unindents", 4},
        {&CheckBox6, "CheckBox6", "Show line numbers", 5},
        {&CheckBox7, "CheckBox7", "Triple click", 6},
        {&CheckBox9, "CheckBox9", "Show margin", 7},
        {&CheckBox14, "CheckBox14", "Show line separator", 8},
        {&CheckBox8, "CheckBox8", "Group undo", 9},
        {&CheckBox10, "CheckBox10", "Cursor beyond EOL", 10},
        {&CheckBox11, "CheckBox11", "Selection beyond EOL", 11},
        {&CheckBox13, "CheckBox13", "Persistent blocks", 12},
        {&CheckBox15, "CheckBox15", "Double click line", 13},
        {&CheckBox18, "CheckBox18", "Use syntax highlight", 14},
        {&CheckBox19, "CheckBox19", "Cursor through tabs", 15},
        {&CheckBox20, "CheckBox20", "Disable dragging", 16},
        {&CheckBox12, "CheckBox12", "Word wrap", 17},
        {&CheckBox16, "CheckBox16", "Draw special symbols", 18},
    };
    int i = 0;
    for (const BoxRow& r : rows) {
        // Two columns 200 pixels apart and rows 19 pixels apart: the fifth row (i = 4) sits at
        // left 12, top 20 + 2 * 19 = 58.
        TCheckBox* b = Make<TCheckBox>(this, GroupBox1, r.name, 12 + (i % 2) * 200, 20 + (i / 2) * 19, 190, 18);
        b->SetCaption(r.caption);
        b->OnClick = [this](TObject* s) { EditorBoxClick(s); };
        *r.box = b;
        // OptionBoxes is indexed by flag; the flags run from 1 to 18, so entry 0 gets no box, and
        // the fill loops start at 1 or later.
        OptionBoxes[static_cast<size_t>(r.flag)] = b;
        ++i;
    }
    struct EditRow {
        TEdit** edit;
        TLabel** label;
        const char* name;
        const char* labelName;
        const char* caption;
        int left, width;   // the column of the label and its box: as wide as the caption needs
    };
    const EditRow edits[] = {
        {&Edit1, &Label7, "Edit1", "Label7", "Block indent:", 8, 84},
        {&Edit2, &Label8, "Edit2", "Label8", "Tab stop:", 96, 64},
        {&Edit3, &Label9, "Edit3", "Label9", "Gutter width:", 164, 84},
        {&Edit4, &Label10, "Edit4", "Label10", "Margin position:", 252, 104},
        {&Edit6, &Label11, "Edit6", "Label11", "Left indent:", 360, 68},
    };
    // Each label sits at top 216 above its box at top 234, in the column given by the row.
    for (const EditRow& e : edits) {
        *e.label = MakeLabel(this, TabSheet2, e.labelName, e.caption, e.left, 216);
        (*e.label)->SetWidth(e.width - 4);
        *e.edit = Make<TEdit>(this, TabSheet2, e.name, e.left, 234, 60, 21);
    }

    // "Colors/Font"
    Label12 = MakeLabel(this, TabSheet3, "Label12", "Element:", 8, 8);
    ListBox1 = Make<TListBox>(this, TabSheet3, "ListBox1", 8, 26, 160, 250);
    for (const std::string& c : ElementCaptions()) ListBox1->AddItem(c);
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    Label13 = MakeLabel(this, TabSheet3, "Label13", "Foreground color:", 184, 8);
    DCColorEdit1 = Make<TDCColorEdit>(this, TabSheet3, "DCColorEdit1", 184, 26, 120, 21);
    DCColorEdit1->OnChange = [this](TObject* s) { DCColorEdit1Change(s); };
    Label15 = MakeLabel(this, TabSheet3, "Label15", "Background color:", 184, 54);
    DCColorEdit2 = Make<TDCColorEdit>(this, TabSheet3, "DCColorEdit2", 184, 72, 120, 21);
    DCColorEdit2->OnChange = [this](TObject* s) { DCColorEdit2Change(s); };
    GroupBox4 = Make<TGroupBox>(this, TabSheet3, "GroupBox4", 184, 100, 120, 86);
    GroupBox4->SetCaption("Text attributes");
    CheckBox17 = Make<TCheckBox>(this, GroupBox4, "CheckBox17", 8, 18, 100, 18);
    CheckBox17->SetCaption("Bold");
    CheckBox17->OnClick = [this](TObject* s) { CheckBox17Click(s); };
    CheckBox21 = Make<TCheckBox>(this, GroupBox4, "CheckBox21", 8, 38, 100, 18);
    CheckBox21->SetCaption("Italic");
    CheckBox21->OnClick = [this](TObject* s) { CheckBox21Click(s); };
    CheckBox22 = Make<TCheckBox>(this, GroupBox4, "CheckBox22", 8, 58, 100, 18);
    CheckBox22->SetCaption("Underline");
    CheckBox22->OnClick = [this](TObject* s) { CheckBox22Click(s); };
    Button6 = Make<TButton>(this, TabSheet3, "Button6", 320, 26, 90, 25);
    Button6->SetCaption("Font");
    Button6->OnClick = [this](TObject* s) { Button6Click(s); };
    Label16 = MakeLabel(this, TabSheet3, "Label16", "Editor font:", 184, 200);
    Label18 = MakeLabel(this, TabSheet3, "Label18", "", 260, 200);
    Label17 = MakeLabel(this, TabSheet3, "Label17", "Size:", 184, 226);
    Label19 = MakeLabel(this, TabSheet3, "Label19", "", 260, 226);

    // "File Template"
    Memo1 = Make<TMemo>(this, TabSheet4, "Memo1", 0, 0, 433, 293);
    Memo1->SetAlign(alClient);
    Memo1->SetWordWrap(false);

    // "Code Templates"
    Button4 = Make<TButton>(this, TabSheet5, "Button4", 8, 8, 75, 25);
    Button4->SetCaption("Add...");
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    Button5 = Make<TButton>(this, TabSheet5, "Button5", 90, 8, 75, 25);
    Button5->SetCaption("Delete");
    Button5->SetEnabled(false);
    Button5->OnClick = [this](TObject* s) { Button5Click(s); };
    Button7 = Make<TButton>(this, TabSheet5, "Button7", 172, 8, 75, 25);
    Button7->SetCaption("Edit...");
    Button7->SetEnabled(false);
    Button7->OnClick = [this](TObject* s) { Button7Click(s); };
    Label22 = MakeLabel(this, TabSheet5, "Label22", "Name:", 8, 42);
    ComboBox1 = Make<TComboBox>(this, TabSheet5, "ComboBox1", 90, 40, 160, 21);
    ComboBox1->SetDropDownList(true);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    Label23 = MakeLabel(this, TabSheet5, "Label23", "Description:", 8, 68);
    Edit5 = Make<TEdit>(this, TabSheet5, "Edit5", 90, 66, 330, 21);
    Edit5->SetReadOnly(true);
    Edit5->SetMaxLength(40);
    Label24 = MakeLabel(this, TabSheet5, "Label24", "Code:", 8, 94);
    Memo2 = Make<TMemo>(this, TabSheet5, "Memo2", 8, 112, 417, 150);
    Memo2->SetReadOnly(true);
    Memo2->SetWordWrap(false);
    Label25 = MakeLabel(this, TabSheet5, "Label25", "Note:", 8, 270);
    Label25->SetFontSize(0, true);
    Label26 = MakeLabel(this, TabSheet5, "Label26", "To activate press Ctrl+J.", 50, 270);

    // Without a page.
    BuildPerlScheme(SyntaxScheme);
    SyntaxScheme.Name = "Perl";
    MakeDefaultTextStyles(TextStyles);
    FontDialog1 = new TFontDialog(this);
    FontDialog1->SetName("FontDialog1");
    FontDialog1->SetSizeRange(kFontSizeRange.low, kFontSizeRange.high);

    // Bindings.
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnMouseMove = [this](TObject* s, int x, int y) { FormMouseMove(s, x, y); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };
    Label6->OnClick = [this](TObject* s) { Label6Click(s); };
    Label6->OnMouseMove = [this](TObject* s, int x, int y) { Label6MouseMove(s, x, y); };
    Label6->OnMouseDown = [this](TObject* s, TMouseButton b, int x, int y) { Label6MouseDown(s, b, x, y); };
    Label6->OnMouseUp = [this](TObject* s, TMouseButton b, int x, int y) { Label6MouseUp(s, b, x, y); };
    TabSheet1->OnMouseMove = [this](TObject* s, int x, int y) { TabSheet1MouseMove(s, x, y); };
    GroupBox2->OnMouseMove = [this](TObject* s, int x, int y) { GroupBox2MouseMove(s, x, y); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    // The dialog opens on the Perl page.
    PageControl1->SetActivePageIndex(0);
}

TMF_Options::~TMF_Options() {
    // Cleared only when the global still names this form, so a newer instance registered there is
    // kept.
    if (MF_Options == this) MF_Options = nullptr;
}

// An empty folder when there is no main bar, so the syntax paths become "/Syntax/" plus the name.
std::string TMF_Options::ProgramFolder() const { return MF_Start ? MF_Start->ProgramFolder : std::string(); }

// ---- loading the "/Syntax" files ----

bool TMF_Options::LoadScheme(const std::string& path) {
    // Returns true only when the load did not throw. A scheme-file error is shown here; any other
    // exception is left unreported here.
    try {
        SyntaxScheme.LoadFromFile(path);   // on failure the scheme stays as it was
        return true;
    } catch (const ESchemeFileError& e) {
        MessageDlg(e.what(), mtError, TMsgDlgButtons() << mbOK, 0);
    } catch (const std::exception&) {
        // The scheme reader has shown its own message.
    }
    return false;
}

bool TMF_Options::LoadStyles(const std::string& path) {
    try {
        // Either outcome returns a result, and FormShow and Default ignore it for the styles.
        LoadTextStylesFromFile(path, TextStyles);   // on failure the styles stay as they were
        return true;
    } catch (const std::exception& e) {
        MessageDlg(e.what(), mtError, TMsgDlgButtons() << mbOK, 0);
        return false;
    }
}

bool TMF_Options::LoadTemplates(const std::string& path) {
    try {
        // The result decides whether the Code Templates page is refilled.
        LoadCodeTemplatesFromFile(path, CodeTemplates);
        return true;
    } catch (const std::exception& e) {
        MessageDlg(e.what(), mtError, TMsgDlgButtons() << mbOK, 0);
        return false;
    }
}

// ---- filling ----

void TMF_Options::FormShow(TObject*) {
    TMF_Start* bar = MF_Start;
    // 1 to 3. The scheme, the text styles and the code templates: the user's
    // own files, else the program folder's defaults.
    const std::string sch = SyntaxFileToRead(ProgramFolder(), "perl.sch");
    const std::string rgb = SyntaxFileToRead(ProgramFolder(), "perl.rgb");
    const std::string ctm = SyntaxFileToRead(ProgramFolder(), "perl.ctm");
    // A missing file shows a numbered error and keeps the built-in or earlier loaded values.
    if (FileExists(sch)) LoadScheme(sch);
    else ShowNumberedError(1177);
    if (FileExists(rgb)) LoadStyles(rgb);
    else ShowNumberedError(1178);
    if (FileExists(ctm)) {
        // The page is refilled only after a good load; otherwise ComboBox1 keeps whatever it
        // showed before.
        if (LoadTemplates(ctm)) FillCodeTemplatesPage();
    } else {
        ShowNumberedError(1179);
    }
    // 4, 5. "Colors/Font" and the preview.
    ShowElementZero();
    ShowPreviewFont(bar->EditorFontName, bar->EditorFontSize);
    FontDialog1->SetFontName(bar->EditorFontName);
    // A size that is not a number shows 10 in the font dialog, the same fallback ApplyEditorFont
    // uses.
    FontDialog1->SetFontSize(StrToIntDef(bar->EditorFontSize, 10));
    // 6. Perl page, file template, numbers.
    DCFileNameEdit1->SetText(bar->PerlExe);
    DCFileNameEdit2->SetText(bar->PerlDocFile);
    Memo1->SetText(bar->NewFileTemplate);
    // DebuggerKind "1" gives position 1, "2" gives 2, and anything else, including "0" or an empty
    // value, gives 0.
    ComboBox3->SetItemIndex(bar->DebuggerKind == "1" ? 1 : bar->DebuggerKind == "2" ? 2 : 0);
    // A stored position outside the list shows (and is stored back as) the nearest one.
    ComboBox2->SetItemIndex(std::clamp(bar->DebuggerInterval, 0, 15));
    // With the second debugger chosen the interval controls are disabled, the same state
    // ComboBox3Change sets.
    const bool activeState = ComboBox3->ItemIndex() == 1;
    ComboBox2->SetEnabled(!activeState);
    Label21->SetEnabled(!activeState);
    Edit1->SetText(IntToStr(bar->BlockIndent));
    Edit2->SetText(IntToStr(bar->TabStop));
    Edit3->SetText(IntToStr(bar->GutterWidth));
    Edit4->SetText(IntToStr(bar->MarginPosition));
    Edit6->SetText(IntToStr(bar->LeftIndent));
    // 7. Editor boxes; "Smart tab" and "Use tab character" exclude each other.
    auto& op = bar->EditorOptions;
    CheckBox2->SetChecked(op[1]);
    if (op[2]) {
        CheckBox3->SetEnabled(true);
        CheckBox3->SetChecked(true);
        CheckBox4->SetEnabled(false);
        CheckBox4->SetChecked(false);
        op[3] = false;   // kept even when the dialog is cancelled
    } else if (op[3]) {
        CheckBox4->SetEnabled(true);
        CheckBox4->SetChecked(true);
        CheckBox3->SetEnabled(false);
        CheckBox3->SetChecked(false);
    } else {
        CheckBox3->SetEnabled(true);
        CheckBox3->SetChecked(false);
        CheckBox4->SetEnabled(true);
        CheckBox4->SetChecked(false);
    }
    // Indices 10 and 11 are shown inverted, because ApplyEditorOptions treats them as limits
    // (soLimitEOL, moSelectOnlyText). A false op[10] therefore ticks "Cursor beyond EOL".
    for (int n = 4; n <= 18; ++n)
        OptionBoxes[static_cast<size_t>(n)]->SetChecked(n == 10 || n == 11 ? !op[static_cast<size_t>(n)]
                                                                           : op[static_cast<size_t>(n)]);
    // 8. Nothing done while filling counts as an edit.
    SchemeModified = StylesModified = FontModified = TemplatesModified = EditorOptionsModified = false;
}

// The dialog frees itself on close.
void TMF_Options::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TMF_Options::ShowPreviewFont(const std::string& name, const std::string& size) {
    Label18->SetCaption(name);
    Label18->SetFontName(name);
    Label19->SetCaption(size);
    Label19->SetFontName(name);
    bool b = false, i = false, u = false;
    // The preview's bold, italic and underline follow font-table entry 0 (element "Text"); an
    // empty table shows plain.
    if (SyntaxScheme.FontTable.Count() > 0) {
        const TFontStyles& s = SyntaxScheme.FontTable[0].Font.Style;
        b = s.Contains(fsBold);
        i = s.Contains(fsItalic);
        u = s.Contains(fsUnderline);
    }
    Label18->SetFontStyle(b, i, u);
    Label19->SetFontStyle(b, i, u);
}

// ---- "Default" ----

void TMF_Options::CheckBox1Click(TObject*) {
    // Unticking does nothing, so values put in by an earlier tick stay in the dialog.
    if (!CheckBox1->Checked()) return;
    const std::string syntax = ProgramFolder() + "/Syntax/";
    // The default files are perld.* from the program folder only; the user's folder is not
    // consulted.
    if (FileExists(syntax + "perld.sch")) LoadScheme(syntax + "perld.sch");
    else ShowNumberedError(1180);
    if (FileExists(syntax + "perld.rgb")) LoadStyles(syntax + "perld.rgb");
    else ShowNumberedError(1181);
    if (FileExists(syntax + "perld.ctm")) {
        if (LoadTemplates(syntax + "perld.ctm")) FillCodeTemplatesPage();
    } else {
        ShowNumberedError(1182);
    }
    ShowElementZero();
    Label18->SetCaption("Courier New");
    Label18->SetFontName("Courier New");
    Label19->SetCaption("10");
    Label19->SetFontName("Courier New");
    Label18->SetFontStyle(false, false, false);
    Label19->SetFontStyle(false, false, false);
    FontDialog1->SetFontName("Courier New");
    FontDialog1->SetFontSize(10);
    // Every part counts as edited even when one of the loads above failed.
    SchemeModified = StylesModified = FontModified = TemplatesModified = EditorOptionsModified = true;
    // The factory settings (this platform's equivalents of the perl paths).
    DCFileNameEdit1->SetText("/usr/bin/perl");
    DCFileNameEdit2->SetText("/usr/share/doc/perl/html/index.html");
    ComboBox3->SetItemIndex(0);
    ComboBox2->SetEnabled(true);
    Label21->SetEnabled(true);
    const int version = MF_Start ? MF_Start->WindowsVersion : wvUnknown;
    // Interval position 1 ("10") on Windows 98 or Me, otherwise position 8 ("80").
    ComboBox2->SetItemIndex(version == wvWin98 || version == wvWinMe ? 1 : 8);
    Memo1->SetText("#!/usr/bin/perl\r\n\r\n\r\n");
    Edit1->SetText("2");
    Edit2->SetText("8");
    Edit3->SetText("32");
    Edit4->SetText("80");
    Edit6->SetText("4");
    // Indexed by flag, with entry 0 unused. defaults[2] is false and defaults[3] is true, so Smart
    // tab is greyed below and Use tab character stays enabled, the same exclusion EditorBoxClick
    // keeps.
    static const bool defaults[19] = {false, true, false, true,  true, true, true,  true,  false, true,
                                      true,  true, false, false, true, true, false, false, false};
    for (int n = 1; n <= 18; ++n) OptionBoxes[static_cast<size_t>(n)]->SetChecked(defaults[n]);
    CheckBox3->SetEnabled(false);
    CheckBox4->SetEnabled(true);
}

// ---- "Perl" ----

void TMF_Options::ComboBox3Change(TObject*) {
    // Any choice but the second re-enables the interval controls without further checks.
    if (ComboBox3->ItemIndex() != 1) {
        ComboBox2->SetEnabled(true);
        Label21->SetEnabled(true);
        return;
    }
    const std::string exe = DCFileNameEdit1->Text();
    // The second debugger is taken without a question when the Perl path exists and PerlDB.exe
    // sits in the same folder; for example, "/usr/bin/perl" needs "/usr/bin/PerlDB.exe".
    if (FileExists(exe) && FileExists(ExtractFilePath(exe) + "PerlDB.exe")) {
        ComboBox2->SetEnabled(false);
        Label21->SetEnabled(false);
        return;
    }
    const int answer = MessageDlg("The file 'PerlDB.exe' is not found.\r\nIs ActiveState`s Perl Debugger installed?",
                                  mtWarning, TMsgDlgButtons() << mbYes << mbNo, 0);
    // "Yes" keeps the choice even though the file was not found; "No" puts the list back on its
    // first entry.
    if (answer == mrYes) {
        ComboBox2->SetEnabled(false);
        Label21->SetEnabled(false);
    } else {
        ComboBox3->SetItemIndex(0);
    }
}

void TMF_Options::Label6Click(TObject*) { OpenPerlDownloadPage(); }

void TMF_Options::OpenPerlDownloadPage() { ShellExecuteA("open", PerlDownloadPage); }

void TMF_Options::Label6MouseMove(TObject*, int, int) {
    Label6->SetFontUnderline(true);
    Label6->SetCursor(crHandPoint);
}

void TMF_Options::Label6MouseDown(TObject*, TMouseButton, int, int) { Label6->SetFontColor(clRed); }
void TMF_Options::Label6MouseUp(TObject*, TMouseButton Button, int X, int Y) {
    Label6->SetFontColor(clBlue);
    // A label reports no click of its own: a left button released over it is one.
    if (Button == mbLeft && X >= 0 && Y >= 0 && X < Label6->Width() && Y < Label6->Height()) OpenPerlDownloadPage();
}

// Moving over the page, the group box or the form takes the hover look off the download link.
void TMF_Options::TabSheet1MouseMove(TObject*, int, int) { UnhoverLink(); }
void TMF_Options::GroupBox2MouseMove(TObject*, int, int) { UnhoverLink(); }
void TMF_Options::FormMouseMove(TObject*, int, int) { UnhoverLink(); }

void TMF_Options::UnhoverLink() {
    Label6->SetFontUnderline(false);
    Label6->SetCursor(crDefault);
}

// ---- "Editor" ----

void TMF_Options::EditorBoxClick(TObject* Sender) {
    // Any click on an Editor page box marks the options edited, even one that returns the box to
    // its earlier state.
    EditorOptionsModified = true;
    // Smart tab and Use tab character exclude each other. Ticking one unticks and disables the
    // other, and unticking it enables the other again.
    if (Sender == CheckBox3) {
        CheckBox4->SetEnabled(!CheckBox3->Checked());
        if (CheckBox3->Checked()) CheckBox4->SetChecked(false);
    } else if (Sender == CheckBox4) {
        CheckBox3->SetEnabled(!CheckBox4->Checked());
        if (CheckBox4->Checked()) CheckBox3->SetChecked(false);
    }
}

// ---- OK and Help ----

void TMF_Options::Button1Click(TObject*) {
    struct Field {
        TEdit* edit;
        const char* label;
        const char* range;
    };
    const Field fields[] = {
        {Edit1, "Block indent:", "Block indent must be between 1 and 16."},
        {Edit2, "Tab stop:", "Tab stop must be between 1 and 32."},
        {Edit3, "Gutter width:", "Gutter width must be between 32 and 100."},
        {Edit4, "Margin position:", "Margin position must be between 40 and 320."},
        {Edit6, "Left indent:", "Left indent must be between 0 and 32."},
    };
    // All five boxes are parsed before any range is checked. So with Edit1 at "0" and Edit3 at
    // "x", the "x" is reported first.
    int values[5];
    for (int i = 0; i < 5; ++i) {
        const std::string text = Trim(fields[i].edit->Text());
        if (!TryStrToInt(text, values[i])) {
            PageControl1->SetActivePage(TabSheet2);   // the box with the wrong number in sight
            FieldErrorDlg(fields[i].edit,
                          std::string(fields[i].label) + " \"" + text + "\" is not a valid integer value.");
            return;
        }
    }
    for (int i = 0; i < 5; ++i) {
        // kEditorNumberRanges is read in the same order as fields, so entry i must be the range
        // the message for box i states, for example 1 to 16 for block indent.
        if (values[i] < kEditorNumberRanges[i].low || values[i] > kEditorNumberRanges[i].high) {
            PageControl1->SetActivePage(TabSheet2);
            FieldErrorDlg(fields[i].edit, fields[i].range);
            return;
        }
    }
    // Accepted is set only after every check passes; any failure returns with the dialog still
    // open and the faulty page in view.
    Accepted = true;
    SetModalResult(mrOk);
    Close();
}

void TMF_Options::Button3Click(TObject*) {
    const std::string topic = HelpContext();
    if (!topic.empty() && Application) Application->HelpJump(topic);
}

std::string TMF_Options::HelpContext() const {
    // Pages 0 to 4 map to topics "411" to "415". Any other index, such as -1 with no active page,
    // gives "", and Button3Click then opens no help.
    static const char* const topics[] = {"411", "412", "413", "414", "415"};
    const int page = PageControl1->ActivePageIndex();
    return page >= 0 && page < 5 ? topics[page] : "";
}

// ---- "Colors/Font" ----

TFontRecord* TMF_Options::ElementFont(int element) {
    // Null outside 0 to 15, or when the mapped entry does not exist. For example, a font table
    // with five entries has no entry 8, so element 5 gives null.
    if (element < 0 || element > 15) return nullptr;
    if (element < FirstStyleElement) {
        const int entry = SchemeEntryOf[element];
        return entry < SyntaxScheme.FontTable.Count() ? &SyntaxScheme.FontTable.GetItem(entry).Font : nullptr;
    }
    TTextStyleItem* s = ElementStyle(element);
    return s ? &s->Font : nullptr;
}

TTextStyleItem* TMF_Options::ElementStyle(int element) {
    // Only elements 12 to 15 have a style; a style list shorter than the mapped index gives null.
    if (element < FirstStyleElement || element > 15) return nullptr;
    const int index = StyleOf[element - FirstStyleElement];
    return index < TextStyles.Count() ? &TextStyles[index] : nullptr;
}

void TMF_Options::MarkElementModified(int element) {
    // Scheme elements mark the scheme as edited and style elements mark the styles.
    if (element < FirstStyleElement) SchemeModified = true;
    else StylesModified = true;
}

void TMF_Options::ShowTextAttributes(bool schemeElement, bool bold, bool italic, bool underline) {
    CheckBox17->SetChecked(bold);
    CheckBox21->SetChecked(italic);
    CheckBox22->SetChecked(underline);
    // Scheme elements have no background, so the background editor shows the window colour and is
    // disabled. ListBox1Click enables it again for style elements.
    if (schemeElement) {
        DCColorEdit2->SetSelectedColor(clWindow);
        DCColorEdit2->SetEnabled(false);
        Label15->SetEnabled(false);
    }
}

void TMF_Options::ShowElementZero() {
    ListBox1->SetItemIndex(0);
    // With an empty table, the attribute boxes are cleared and the foreground colour shown is left
    // as it was.
    if (SyntaxScheme.FontTable.Count() == 0) {
        ShowTextAttributes(true, false, false, false);
        return;
    }
    const TFontRecord& f = SyntaxScheme.FontTable.GetItem(0).Font;
    DCColorEdit1->SetSelectedColor(f.Color);
    ShowTextAttributes(true, f.Style.Contains(fsBold), f.Style.Contains(fsItalic), f.Style.Contains(fsUnderline));
}

void TMF_Options::ListBox1Click(TObject*) {
    const int element = ListBox1->ItemIndex();
    TFontRecord* font = ElementFont(element);
    // A scheme element whose entry is missing leaves every control as it was.
    if (element < FirstStyleElement) {
        if (!font) return;
        DCColorEdit1->SetSelectedColor(font->Color);
        ShowTextAttributes(true, font->Style.Contains(fsBold), font->Style.Contains(fsItalic),
                           font->Style.Contains(fsUnderline));
        return;
    }
    TTextStyleItem* style = ElementStyle(element);
    // The background editor is enabled before the null check, so it is enabled even when the
    // mapped style is missing.
    DCColorEdit2->SetEnabled(true);
    Label15->SetEnabled(true);
    if (!style) return;
    DCColorEdit1->SetSelectedColor(style->Font.Color);
    DCColorEdit2->SetSelectedColor(style->Color);
    ShowTextAttributes(false, style->Font.Style.Contains(fsBold), style->Font.Style.Contains(fsItalic),
                       style->Font.Style.Contains(fsUnderline));
}

void TMF_Options::DCColorEdit1Change(TObject*) {
    const int element = ListBox1->ItemIndex();
    TFontRecord* font = ElementFont(element);
    const TColor c = DCColorEdit1->SelectedColor();
    // An unchanged colour returns early, so nothing is marked edited.
    if (!font || font->Color == c) return;
    font->Color = c;
    MarkElementModified(element);
    // Element 0 is the text colour, which also colours the preview labels.
    if (element == 0) {
        Label18->SetFontColor(c);
        Label19->SetFontColor(c);
    }
}

void TMF_Options::DCColorEdit2Change(TObject*) {
    // ElementStyle gives null for scheme elements, so the background editor only changes style
    // elements.
    TTextStyleItem* style = ElementStyle(ListBox1->ItemIndex());
    const TColor c = DCColorEdit2->SelectedColor();
    if (!style || style->Color == c) return;
    style->Color = c;
    StylesModified = true;
}

void TMF_Options::ApplyAttributeBox(TFontStyle attribute, TCheckBox* box) {
    const int element = ListBox1->ItemIndex();
    TFontRecord* font = ElementFont(element);
    // Returns when the font already has the clicked box's state. Otherwise the whole style is
    // rebuilt from all three boxes, not only the one clicked.
    if (!font || font->Style.Contains(attribute) == box->Checked()) return;
    MarkElementModified(element);
    TFontStyles style;
    if (CheckBox17->Checked()) style.Include(fsBold);
    if (CheckBox21->Checked()) style.Include(fsItalic);
    if (CheckBox22->Checked()) style.Include(fsUnderline);
    font->Style = style;
    if (element == 0) {
        // Font-table entry 9 is kept at the same style as entry 0 whenever element 0 changes.
        if (SyntaxScheme.FontTable.Count() > 9) SyntaxScheme.FontTable.GetItem(9).Font.Style = style;
        Label18->SetFontStyle(CheckBox17->Checked(), CheckBox21->Checked(), CheckBox22->Checked());
        Label19->SetFontStyle(CheckBox17->Checked(), CheckBox21->Checked(), CheckBox22->Checked());
    }
}

void TMF_Options::CheckBox17Click(TObject*) { ApplyAttributeBox(fsBold, CheckBox17); }
void TMF_Options::CheckBox21Click(TObject*) { ApplyAttributeBox(fsItalic, CheckBox21); }
void TMF_Options::CheckBox22Click(TObject*) { ApplyAttributeBox(fsUnderline, CheckBox22); }

void TMF_Options::Button6Click(TObject*) {
    // The name and size before Execute are kept so that a change can be detected after it.
    const std::string oldName = FontDialog1->FontName();
    const std::string oldSize = IntToStr(FontDialog1->FontSize());
    if (!FontDialog1->Execute()) return;
    const bool bold = FontDialog1->FontBold(), italic = FontDialog1->FontItalic();
    // Element 0, with the chosen font's bold and italic.
    ListBox1->SetItemIndex(0);
    TAttrItem* entry0 = SyntaxScheme.FontTable.Count() > 0 ? &SyntaxScheme.FontTable.GetItem(0) : nullptr;
    if (entry0) {
        DCColorEdit1->SetSelectedColor(entry0->Font.Color);
        Label18->SetFontColor(entry0->Font.Color);
        Label19->SetFontColor(entry0->Font.Color);
    }
    // Underline is shown cleared, because the dialog's choice carries only bold and italic.
    ShowTextAttributes(true, bold, italic, false);
    if (entry0) {
        const TFontStyles& s = entry0->Font.Style;
        // Entry 0 becomes exactly the dialog's bold and italic, with underline removed. For
        // example, an underlined entry counts as changed even when its bold and italic already
        // match.
        if (s.Contains(fsBold) != bold || s.Contains(fsItalic) != italic || s.Contains(fsUnderline)) {
            SchemeModified = true;
            TFontStyles chosen;
            if (bold) chosen.Include(fsBold);
            if (italic) chosen.Include(fsItalic);
            entry0->Font.Style = chosen;
            if (SyntaxScheme.FontTable.Count() > 9) SyntaxScheme.FontTable.GetItem(9).Font.Style = chosen;
            Label18->SetFontStyle(bold, italic, false);
            Label19->SetFontStyle(bold, italic, false);
        }
    }
    // The size is compared as text, for example "10" against "12".
    const std::string newSize = IntToStr(FontDialog1->FontSize());
    if (FontDialog1->FontName() != oldName || newSize != oldSize) {
        FontModified = true;
        Label18->SetCaption(FontDialog1->FontName());
        Label18->SetFontName(FontDialog1->FontName());
        Label19->SetCaption(newSize);
        Label19->SetFontName(FontDialog1->FontName());
    }
}

// ---- "Code Templates" ----

void TMF_Options::FillCodeTemplatesPage() {
    // The page is cleared before it is refilled; with no templates, Delete and Edit stay disabled
    // and nothing is selected.
    ComboBox1->ClearItems();
    ComboBox1->SetItemIndex(-1);
    Edit5->SetText("");
    Memo2->SetText("");
    Button5->SetEnabled(false);
    Button7->SetEnabled(false);
    for (const TMemoCodeTemplate& t : CodeTemplates) ComboBox1->AddItem(t.Name);
    if (CodeTemplates.Count() > 0) {
        ComboBox1->SetItemIndex(0);
        ShowSelectedTemplate(0);
        Button5->SetEnabled(true);
        Button7->SetEnabled(true);
    }
}

void TMF_Options::ShowSelectedTemplate(int index) {
    // The index is not checked here; each caller passes one inside CodeTemplates.
    const TMemoCodeTemplate& t = CodeTemplates[index];
    Edit5->SetText(t.Description);
    Memo2->SetText("");
    Memo2->SetText(JoinLines(t.Code));
}

void TMF_Options::ComboBox1Change(TObject*) {
    const int index = ComboBox1->ItemIndex();
    // A selection outside the list shows a numbered error and leaves the fields as they were.
    if (index >= 0 && index < CodeTemplates.Count()) ShowSelectedTemplate(index);
    else ShowNumberedError(1233);
}

void TMF_Options::Button4Click(TObject*) {
    MF_AddEditCT = new TMF_AddEditCT(Application);
    TMF_AddEditCT* dialog = MF_AddEditCT;
    dialog->DoCreate();
    dialog->SetCaption("Add Code Template");
    dialog->Edit1->SetText("");
    dialog->Edit2->SetText("");
    dialog->Memo1->SetText("");
    dialog->Accepted = false;
    dialog->ShowModal();
    // Cancel, or closing without OK, leaves the templates untouched.
    if (!dialog->Accepted) return;
    TemplatesModified = true;
    Button5->SetEnabled(true);
    Button7->SetEnabled(true);
    TMemoCodeTemplate& t = CodeTemplates.Add();
    t.Name = dialog->Edit1->Text();
    t.Description = dialog->Edit2->Text();
    // The code is split on CR LF into separate lines before it is stored.
    t.Code = MemoLines(dialog->Memo1->Text());
    ComboBox1->AddItem(t.Name);
    // The new template is added at the end and selected there, in the combo and on the page.
    ComboBox1->SetItemIndex(ComboBox1->ItemCount() - 1);
    ShowSelectedTemplate(CodeTemplates.Count() - 1);
}

void TMF_Options::Button7Click(TObject*) {
    const int index = ComboBox1->ItemIndex();
    MF_AddEditCT = new TMF_AddEditCT(Application);
    TMF_AddEditCT* dialog = MF_AddEditCT;
    dialog->DoCreate();
    dialog->SetCaption("Edit Code Template");
    // The name comes from the combo's item, while the description and code come from the page's
    // read-only fields.
    dialog->Edit1->SetText(index >= 0 ? ComboBox1->Items(index) : std::string());
    dialog->Edit2->SetText(Edit5->Text());
    dialog->Memo1->SetText(Memo2->Text());
    dialog->Accepted = false;
    dialog->ShowModal();
    // The index is checked only after the dialog closes, so a selection of -1 opens the dialog
    // with an empty name but changes nothing.
    if (!dialog->Accepted || index < 0 || index >= CodeTemplates.Count()) return;
    TemplatesModified = true;
    TMemoCodeTemplate& t = CodeTemplates[index];
    t.Name = dialog->Edit1->Text();
    t.Description = dialog->Edit2->Text();
    t.Code = MemoLines(dialog->Memo1->Text());
    ComboBox1->SetItem(index, t.Name);
    ComboBox1->SetItemIndex(index);
    ShowSelectedTemplate(index);
}

void TMF_Options::Button5Click(TObject*) {
    const int index = ComboBox1->ItemIndex();
    if (index < 0 || index >= CodeTemplates.Count()) return;
    TemplatesModified = true;
    // The template and the combo item are removed at the same index, so the two lists stay
    // aligned.
    CodeTemplates.Delete(index);
    ComboBox1->DeleteItem(index);
    Edit5->SetText("");
    Memo2->SetText("");
    // The selection falls back to the first remaining template; with none left, Delete and Edit
    // are disabled.
    if (CodeTemplates.Count() > 0) {
        ComboBox1->SetItemIndex(0);
        ShowSelectedTemplate(0);
    } else {
        ComboBox1->SetItemIndex(-1);
        Button5->SetEnabled(false);
        Button7->SetEnabled(false);
    }
}

// ---- TMF_AddEditCT ----

TMF_AddEditCT::TMF_AddEditCT(TComponent* owner) : TForm(owner) {
    SetName("MF_AddEditCT");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(434);
    SetClientHeight(260);
    GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", 8, 4, 418, 216);
    Label1 = MakeLabel(this, GroupBox1, "Label1", "Name:", 12, 20);
    Edit1 = Make<TEdit>(this, GroupBox1, "Edit1", 90, 18, 150, 21);
    // Names are limited to 20 characters; descriptions to 40, the same limit as the description
    // box on the page.
    Edit1->SetMaxLength(20);
    Label2 = MakeLabel(this, GroupBox1, "Label2", "Description:", 12, 46);
    Edit2 = Make<TEdit>(this, GroupBox1, "Edit2", 90, 44, 316, 21);
    Edit2->SetMaxLength(40);
    Label3 = MakeLabel(this, GroupBox1, "Label3", "Code:", 12, 72);
    Memo1 = Make<TMemo>(this, GroupBox1, "Memo1", 12, 90, 394, 118);
    Memo1->SetWordWrap(false);
    Button1 = Make<TButton>(this, this, "Button1", 266, 228, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);   // Enter in a field confirms; in the code, it starts a new line
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = Make<TButton>(this, this, "Button2", 350, 228, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->OnClick = [this](TObject*) { Close(); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TMF_AddEditCT::Button1Click(TObject*) {
    // A name of blanks only is rejected; the description and code may be empty.
    if (Trim(Edit1->Text()).empty()) {
        FieldErrorDlg(Edit1, "Error: \"Name\" is empty.");
        return;
    }
    Accepted = true;
    SetModalResult(mrOk);
    Close();
}

void TMF_AddEditCT::FormClose(TObject*, TCloseAction& Action) {
    Action = caFree;
    // Frees the dialog and clears the global only when it still names this dialog.
    if (MF_AddEditCT == this) MF_AddEditCT = nullptr;
}
