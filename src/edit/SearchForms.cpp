// The Find, Replace and Go to Line dialogs: their components, what they show
// when they open and what their buttons store. The commands that open them
// are in SearchCommands.cpp.
#include "edit/SearchForms.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/vcl/Dialogs.h"
#include "text/TextEncoding.h"

// The Find dialog's fields also hold the search state that the search commands read: the Replace
// dialog shows these options when it opens and writes them back when accepted, so both dialogs
// share one set of options and one last text to find.
TMF_Search* MF_Search = nullptr;
TMF_Replace* MF_Replace = nullptr;
TMF_GotoLineNumber* MF_GotoLineNumber = nullptr;
// Set false each time the Go to Line dialog is shown and true only after OK has passed both
// checks; FormClose reads it to tell an accepted close from any other.
bool GotoLineClosedByOk = false;

namespace {

// Creates a control owned by owner and placed on parent, which may be a group box rather than the
// form; an empty caption sets none, so the combo boxes keep their own text.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
        int width, int height) {
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

// Fills a combo box's list with a history and sets its text.
void ShowList(TComboBox* box, const std::vector<std::string>& entries, const std::string& text) {
    // Cleared first, because the same dialog object is shown again and again and the entries would
    // otherwise pile up.
    box->ClearItems();
    for (const std::string& e : entries) box->AddItem(e);
    box->SetText(text);
}

// Selects one of two radio buttons (a pair excludes itself).
void Choose(bool first, TRadioButton* a, TRadioButton* b) { (first ? a : b)->SetChecked(true); }

// The longest text the search boxes take, in characters. The boxes hold
// more, so that a longer text pasted in is refused with a message and never
// cut short without a word.
constexpr std::size_t kLongestSearchText = 65535;
// 16 * 1024 * 1024 is 16,777,216 characters, far above kLongestSearchText, so a pasted text
// reaches TooLong whole and is measured rather than cut.
constexpr int kBoxCapacity = 16 * 1024 * 1024;

// Whether a box's text is too long; says so when it is.
bool TooLong(TComboBox* box, const std::string& what) {
    const std::string text = box->Text();
    // The limit is on characters as CharCount counts them, not on the string's bytes.
    const std::size_t chars = TextEncoding::CharCount(text);
    if (chars <= kLongestSearchText) return false;
    // For a text of 70000 characters the message reads "... longer than 65535 characters (70000);
    // shorten it."
    FieldErrorDlg(box,
                  "The " + what + " is longer than " + std::to_string(kLongestSearchText) + " characters (" +
                      std::to_string(chars) + "); shorten it.",
                  TMsgDlgButtons() << mbOK);
    return true;
}

// An optional sign and decimal digits that fit 32 bits.
bool ToWholeNumber(const std::string& t, int& n) {
    // Index 1 skips a leading sign: "+12" and "-3" pass on to the digit check, while "" and a lone
    // "-" fail here because no digit follows. n is left unchanged on any failure.
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i == t.size()) return false;
    // Any blank fails this check, so callers trim the text before passing it in.
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return false;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    // Each character is a digit by now, so the only failures left are a digit string too long for
    // long long (ERANGE) or a value outside int, for example "2147483648".
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    n = static_cast<int>(v);
    return true;
}

}   // namespace

// ---- Find ----------------------------------------------------------------------------

TMF_Search::TMF_Search(TComponent* owner) : TForm(owner) {
    SetName("MF_Search");
    SetCaption("Find Text");
    // Button3Click passes this context to HelpJump.
    SetHelpContext("301");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(348);
    SetClientHeight(262);
    SetVisible(false);

    Label1 = Make<TLabel>(this, this, "Label1", "Text to find:", 8, 12, 80, 16);
    ComboBox1 = Make<TComboBox>(this, this, "ComboBox1", "", 90, 8, 250, 22);
    // Holds far more than a search may use, so that TooLong can refuse an overlong text with a
    // message.
    ComboBox1->SetMaxLength(kBoxCapacity);
    GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", "Options", 8, 40, 165, 104);
    CheckBox1 = Make<TCheckBox>(this, GroupBox1, "CheckBox1", "Case sensitive", 10, 18, 150, 20);
    CheckBox2 = Make<TCheckBox>(this, GroupBox1, "CheckBox2", "Whole words only", 10, 38, 150, 20);
    CheckBox3 = Make<TCheckBox>(this, GroupBox1, "CheckBox3", "Regular expressions", 10, 58, 150, 20);
    CheckBox4 = Make<TCheckBox>(this, GroupBox1, "CheckBox4", "All open scripts", 10, 78, 150, 20);
    GroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", "Scope", 180, 40, 160, 62);
    RadioButton7 = Make<TRadioButton>(this, GroupBox2, "RadioButton7", "Global", 10, 18, 140, 20);
    RadioButton8 = Make<TRadioButton>(this, GroupBox2, "RadioButton8", "Selected text", 10, 38, 140, 20);
    GroupBox3 = Make<TGroupBox>(this, this, "GroupBox3", "Direction", 8, 152, 165, 62);
    RadioButton1 = Make<TRadioButton>(this, GroupBox3, "RadioButton1", "Forward", 10, 18, 140, 20);
    RadioButton2 = Make<TRadioButton>(this, GroupBox3, "RadioButton2", "Backward", 10, 38, 140, 20);
    GroupBox4 = Make<TGroupBox>(this, this, "GroupBox4", "Origin", 180, 108, 160, 62);
    RadioButton3 = Make<TRadioButton>(this, GroupBox4, "RadioButton3", "From cursor", 10, 18, 140, 20);
    RadioButton4 = Make<TRadioButton>(this, GroupBox4, "RadioButton4", "Entire scope", 10, 38, 140, 20);
    Button1 = Make<TButton>(this, this, "Button1", "OK", 101, 228, 75, 25);
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);   // Enter in the dialog confirms it
    Button2 = Make<TButton>(this, this, "Button2", "Cancel", 184, 228, 75, 25);
    Button2->SetModalResult(mrCancel);
    Button3 = Make<TButton>(this, this, "Button3", "Help", 267, 228, 75, 25);
    // Starting choices of Global, Forward and From cursor; FormShow replaces them each time the
    // dialog opens.
    RadioButton7->SetChecked(true);
    RadioButton1->SetChecked(true);
    RadioButton3->SetChecked(true);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    CheckBox4->OnClick = [this](TObject* s) { CheckBox4Click(s); };
}

void TMF_Search::FormCreate(TObject*) {
    // The search state before any dialog has been accepted: plain matching, forward over the whole
    // text from the cursor, and no text to find.
    CaseSensitive = WholeWords = RegularExpressions = AllOpenScripts = false;
    Forward = GlobalScope = GlobalScopeShown = FromCursor = true;
    FindText.clear();
    LastFindText.clear();
    AllOpenScriptsEnabled = true;
    StartSlot = SearchSlot = 10;
    Wrapped = false;
}

void TMF_Search::FormShow(TObject*) {
    // The history is reloaded on each show; the text shown is LastFindText, which the commands may
    // have just set from the editor's selection.
    ShowList(ComboBox1, history_.Load(), LastFindText);
    CheckBox1->SetChecked(CaseSensitive);
    CheckBox2->SetChecked(WholeWords);
    CheckBox3->SetChecked(RegularExpressions);
    CheckBox4->SetChecked(false);   // never restored: it opens unticked every time
    Choose(Forward, RadioButton1, RadioButton2);
    // The scope shown comes from GlobalScopeShown, not GlobalScope: a selection of two or more
    // lines opens with "Selected text", while one line or none opens with "Global".
    Choose(GlobalScopeShown, RadioButton7, RadioButton8);
    Choose(FromCursor, RadioButton3, RadioButton4);
    // The commands enable this box only while at least two scripts are open.
    CheckBox4->SetEnabled(AllOpenScriptsEnabled);
    // Enabled again because CheckBox4Click may have disabled them on an earlier show, and the box
    // now opens unticked.
    RadioButton2->SetEnabled(true);
    RadioButton8->SetEnabled(true);
    ComboBox1->SetFocus();
    ComboBox1->SelectAll();   // a text typed at once replaces the one shown
}

void TMF_Search::Button1Click(TObject*) {
    if (TooLong(ComboBox1, "text to find")) {
        // Resetting the modal result that the OK button set keeps the dialog open.
        SetModalResult(mrNone);   // the dialog stays open; nothing is stored
        return;
    }
    // Options are stored only when OK passes the length check, so Cancel leaves the previous
    // search state as it was.
    CaseSensitive = CheckBox1->Checked();
    WholeWords = CheckBox2->Checked();
    RegularExpressions = CheckBox3->Checked();
    AllOpenScripts = CheckBox4->Checked();
    Forward = RadioButton1->Checked();
    GlobalScope = RadioButton7->Checked();
    FromCursor = RadioButton3->Checked();
    // An empty text is stored too; the Find command then clears Find Next instead of searching.
    FindText = ComboBox1->Text();
    LastFindText = FindText;
    history_.Record(FindText);
}

void TMF_Search::Button3Click(TObject*) { Application->HelpJump(HelpContext()); }

// Ticking forces Forward and Global and locks out Backward and Selected text; unticking unlocks
// them but does not bring back the earlier choices.
void TMF_Search::CheckBox4Click(TObject*) {
    // "All open scripts" searches forward over every whole text.
    if (CheckBox4->Checked()) {
        RadioButton1->SetChecked(true);
        RadioButton7->SetChecked(true);
    }
    RadioButton2->SetEnabled(!CheckBox4->Checked());
    RadioButton8->SetEnabled(!CheckBox4->Checked());
}

// ---- Replace -------------------------------------------------------------------------

TMF_Replace::TMF_Replace(TComponent* owner) : TForm(owner) {
    SetName("MF_Replace");
    SetCaption("Replace Text");
    SetHelpContext("303");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(348);
    SetClientHeight(289);
    SetVisible(false);

    Label1 = Make<TLabel>(this, this, "Label1", "Text to find:", 8, 12, 80, 16);
    ComboBox1 = Make<TComboBox>(this, this, "ComboBox1", "", 90, 8, 250, 22);
    Label2 = Make<TLabel>(this, this, "Label2", "Replace with:", 8, 40, 80, 16);
    ComboBox2 = Make<TComboBox>(this, this, "ComboBox2", "", 90, 36, 250, 22);
    ComboBox1->SetMaxLength(kBoxCapacity);
    ComboBox2->SetMaxLength(kBoxCapacity);
    GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", "Options", 8, 66, 165, 122);
    CheckBox1 = Make<TCheckBox>(this, GroupBox1, "CheckBox1", "Case sensitive", 10, 18, 150, 20);
    CheckBox2 = Make<TCheckBox>(this, GroupBox1, "CheckBox2", "Whole words only", 10, 38, 150, 20);
    CheckBox3 = Make<TCheckBox>(this, GroupBox1, "CheckBox3", "Regular expressions", 10, 58, 150, 20);
    CheckBox4 = Make<TCheckBox>(this, GroupBox1, "CheckBox4", "Prompt on replace", 10, 78, 150, 20);
    CheckBox5 = Make<TCheckBox>(this, GroupBox1, "CheckBox5", "All open scripts", 10, 98, 150, 20);
    // Ticked at first; FormShow then sets it from PromptOnReplace.
    CheckBox4->SetChecked(true);
    GroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", "Scope", 180, 66, 160, 58);
    RadioButton1 = Make<TRadioButton>(this, GroupBox2, "RadioButton1", "Global", 10, 16, 140, 20);
    RadioButton2 = Make<TRadioButton>(this, GroupBox2, "RadioButton2", "Selected text", 10, 34, 140, 20);
    GroupBox3 = Make<TGroupBox>(this, this, "GroupBox3", "Direction", 180, 130, 160, 58);
    RadioButton3 = Make<TRadioButton>(this, GroupBox3, "RadioButton3", "Forward", 10, 16, 140, 20);
    RadioButton4 = Make<TRadioButton>(this, GroupBox3, "RadioButton4", "Backward", 10, 34, 140, 20);
    GroupBox4 = Make<TGroupBox>(this, this, "GroupBox4", "Origin", 8, 194, 165, 58);
    RadioButton5 = Make<TRadioButton>(this, GroupBox4, "RadioButton5", "From cursor", 10, 16, 140, 20);
    RadioButton6 = Make<TRadioButton>(this, GroupBox4, "RadioButton6", "Entire scope", 10, 34, 140, 20);
    Button1 = Make<TButton>(this, this, "Button1", "OK", 18, 258, 75, 25);
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);
    Button2 = Make<TButton>(this, this, "Button2", "Replace All", 101, 258, 75, 25);
    // Modal result 10 marks Replace All. The Replace command accepts it alongside mrOk, and with
    // 10 it goes on through the other open windows even after one has handled the replacement.
    Button2->SetModalResult(10);
    Button3 = Make<TButton>(this, this, "Button3", "Cancel", 184, 258, 75, 25);
    Button3->SetModalResult(mrCancel);
    Button4 = Make<TButton>(this, this, "Button4", "Help", 267, 258, 75, 25);
    RadioButton1->SetChecked(true);
    RadioButton3->SetChecked(true);
    RadioButton5->SetChecked(true);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    CheckBox5->OnClick = [this](TObject* s) { CheckBox5Click(s); };
}

void TMF_Replace::FormCreate(TObject*) {
    LastReplaceText.clear();
    PromptOnReplace = true;
    ReplaceText.clear();
    ReplaceAll = false;
}

// Every search option shown here is read from MF_Search, so that dialog must exist before this one
// is shown.
void TMF_Replace::FormShow(TObject*) {
    const TMF_Search& s = *MF_Search;
    ShowList(ComboBox1, findHistory_.Load(), s.LastFindText);
    ShowList(ComboBox2, replaceHistory_.Load(), LastReplaceText);
    CheckBox1->SetChecked(s.CaseSensitive);
    CheckBox2->SetChecked(s.WholeWords);
    CheckBox3->SetChecked(s.RegularExpressions);
    CheckBox4->SetChecked(PromptOnReplace);
    CheckBox5->SetChecked(false);   // opens unticked every time
    Choose(s.Forward, RadioButton3, RadioButton4);
    Choose(s.GlobalScopeShown, RadioButton1, RadioButton2);
    Choose(s.FromCursor, RadioButton5, RadioButton6);
    CheckBox5->SetEnabled(s.AllOpenScriptsEnabled);
    RadioButton2->SetEnabled(true);
    RadioButton4->SetEnabled(true);
    ComboBox1->SetFocus();
    ComboBox1->SelectAll();   // a text typed at once replaces the one shown
}

// Both texts are checked before anything is stored, so a refusal of either leaves the search state
// and both histories untouched.
void TMF_Replace::Accept(bool all) {
    if (TooLong(ComboBox1, "text to find") || TooLong(ComboBox2, "replacement")) {
        SetModalResult(mrNone);
        return;
    }
    TMF_Search& s = *MF_Search;
    s.CaseSensitive = CheckBox1->Checked();
    s.WholeWords = CheckBox2->Checked();
    s.RegularExpressions = CheckBox3->Checked();
    s.AllOpenScripts = CheckBox5->Checked();
    s.Forward = RadioButton3->Checked();
    s.GlobalScope = RadioButton1->Checked();
    s.FromCursor = RadioButton5->Checked();
    PromptOnReplace = CheckBox4->Checked();
    // The find text is written to MF_Search, where Find Next and the dialogs' next shows read it.
    s.FindText = ComboBox1->Text();
    s.LastFindText = s.FindText;
    ReplaceText = ComboBox2->Text();
    LastReplaceText = ReplaceText;
    findHistory_.Record(s.FindText);
    replaceHistory_.Record(ReplaceText);
    // True only when the Replace All button accepted the dialog.
    ReplaceAll = all;
}

void TMF_Replace::Button1Click(TObject*) { Accept(false); }
void TMF_Replace::Button2Click(TObject*) { Accept(true); }
void TMF_Replace::Button4Click(TObject*) { Application->HelpJump(HelpContext()); }

// The same locking as in the Find dialog: with all open scripts the Replace goes forward over each
// whole text.
void TMF_Replace::CheckBox5Click(TObject*) {
    if (CheckBox5->Checked()) {
        RadioButton1->SetChecked(true);
        RadioButton3->SetChecked(true);
    }
    RadioButton2->SetEnabled(!CheckBox5->Checked());
    RadioButton4->SetEnabled(!CheckBox5->Checked());
}

// ---- Go to Line ----------------------------------------------------------------------

TMF_GotoLineNumber::TMF_GotoLineNumber(TComponent* owner) : TForm(owner) {
    SetName("MF_GotoLineNumber");
    SetCaption("Go to Line Number");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetClientWidth(268);
    SetClientHeight(88);
    SetVisible(false);
    GroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", "", 8, 4, 252, 48);
    Label1 = Make<TLabel>(this, GroupBox1, "Label1", "Enter new line number:", 8, 18, 146, 16);
    ComboBox1 = Make<TComboBox>(this, GroupBox1, "ComboBox1", "", 158, 14, 86, 22);
    // OK sets no modal result of its own: Button1Click closes the dialog only after the number is
    // checked.
    Button1 = Make<TButton>(this, this, "Button1", "OK", 102, 58, 75, 25);
    Button1->SetDefault(true);
    Button2 = Make<TButton>(this, this, "Button2", "Cancel", 185, 58, 75, 25);
    Button2->SetModalResult(mrCancel);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

void TMF_GotoLineNumber::FormShow(TObject*) {
    // LineText arrives from the command as the caret's line, counted from 1.
    ShowList(ComboBox1, history_.Load(), LineText);
    // Reset on every show because this flag is global and keeps the value from the dialog's last
    // use.
    GotoLineClosedByOk = false;
    ComboBox1->SetFocus();
    ComboBox1->SelectAll();   // a number typed at once replaces the one shown
}

// Accepted is set true at once and set false again on each failed check, so only a number inside
// the range leaves it true. For example "0" parses but fails the range, "abc" fails the parse, and
// " 12 " is stored as "12".
void TMF_GotoLineNumber::Button1Click(TObject*) {
    const std::string t = ComboBox1->Text();
    Accepted = true;
    int n = 0;
    if (!ToWholeNumber(Trim(t), n)) {
        FieldErrorDlg(ComboBox1, "\"" + t + "\" is not a valid integer value.");
        Accepted = false;
        return;
    }
    if (n < 1 || n > LineCount) {
        FieldErrorDlg(ComboBox1, "Line number must be between 1 and " + std::to_string(LineCount) + ".");
        Accepted = false;
        return;
    }
    LineText = Trim(t);
    history_.Record(LineText);
    GotoLineClosedByOk = true;
    SetModalResult(mrOk);
    // Close runs FormClose with the flag already true, so Accepted stays true.
    Close();
}

void TMF_GotoLineNumber::Button2Click(TObject*) {
    GotoLineClosedByOk = false;
    // Cancel clears Accepted itself, and FormClose then sees the flag false.
    Accepted = false;
    Close();
}

void TMF_GotoLineNumber::FormClose(TObject*, TCloseAction& Action) {
    // Closing with the title-bar button counts as Cancel.
    if (!GotoLineClosedByOk) Accepted = false;
    // The form frees itself on every close; the command copies Accepted and LineText right after
    // ShowModal and then sets MF_GotoLineNumber to null.
    Action = caFree;
}
