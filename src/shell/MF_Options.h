// The Properties dialog (TMF_Options) with its five pages, and the code
// template dialog (TMF_AddEditCT) of its "Code Templates" page. Both are
// created anew for each use, shown modally, and free themselves on close once
// the handler that showed them has returned.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "syntax/StyleFiles.h"
#include "syntax/SyntaxScheme.h"

// The numbers the dialog accepts, also held to at start: the five editor
// numbers ("Ed1" to "Ed5": block indent, tab stop, gutter width, margin
// position, left indent), the "Interval:" position and the font size.
struct SettingRange {
    int low, high;
};
inline constexpr SettingRange kEditorNumberRanges[5] = {{1, 16}, {1, 32}, {32, 100}, {40, 320}, {0, 32}};
inline constexpr SettingRange kIntervalRange{0, 15};
inline constexpr SettingRange kFontSizeRange{8, 24};
// The Tip window's index of the next tip: the ten tips and the last one.
inline constexpr SettingRange kTipIndexRange{0, 10};

class TMF_Options : public TForm {
public:
    explicit TMF_Options(TComponent* owner);
    ~TMF_Options() override;

    // ---- components ----
    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5;
    TCheckBox* CheckBox1;   // "Default"
    TButton *Button1, *Button2, *Button3;   // "OK", "Cancel", "Help"
    // "Perl"
    TGroupBox *GroupBox2, *GroupBox3;   // "Path to Perl", "Debugger"
    TLabel *Label1, *Label2, *Label3, *Label4, *Label6, *Label21;
    TDCFileNameEdit *DCFileNameEdit1, *DCFileNameEdit2;
    TComboBox *ComboBox3, *ComboBox2;   // "Debugger:", "Interval:"
    // "Editor"
    TGroupBox* GroupBox1;   // "Editor options"
    TCheckBox *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8, *CheckBox9,
        *CheckBox10, *CheckBox11, *CheckBox12, *CheckBox13, *CheckBox14, *CheckBox15, *CheckBox16, *CheckBox18,
        *CheckBox19, *CheckBox20;
    // The eighteen boxes by option flag: OptionBoxes[n] stands for "Op" n (1 to 18).
    std::array<TCheckBox*, 19> OptionBoxes{};
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit6;
    TLabel *Label7, *Label8, *Label9, *Label10, *Label11;
    // "Colors/Font"
    TListBox* ListBox1;
    TDCColorEdit *DCColorEdit1, *DCColorEdit2;
    TLabel *Label12, *Label13, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20;
    TGroupBox* GroupBox4;   // "Text attributes"
    TCheckBox *CheckBox17, *CheckBox21, *CheckBox22;   // "Bold", "Italic", "Underline"
    TButton* Button6;   // "Font"
    // "File Template"
    TMemo* Memo1;
    // "Code Templates"
    TButton *Button4, *Button5, *Button7;   // "Add...", "Delete", "Edit..."
    TComboBox* ComboBox1;   // "Name:"
    TEdit* Edit5;   // "Description:"
    TMemo* Memo2;   // "Code:"
    TLabel *Label22, *Label23, *Label24, *Label25, *Label26;
    // Without a page: the scheme being edited (the form's own is the built-in
    // Perl scheme), the text styles (the form's own are the 25 built-in ones)
    // and code templates (none of its own) being edited, and the font dialog.
    TSyntaxScheme SyntaxScheme;
    TTextStyles TextStyles;
    TMemoCodeTemplates CodeTemplates;
    TFontDialog* FontDialog1;

    // ---- state ----
    bool SchemeModified = false;
    bool StylesModified = false;
    bool FontModified = false;
    bool TemplatesModified = false;
    bool EditorOptionsModified = false;
    bool Accepted = false;

    // ---- handlers ----
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void CheckBox1Click(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    void Label6Click(TObject* Sender);
    void OpenPerlDownloadPage();
    void Label6MouseMove(TObject* Sender, int X, int Y);
    void Label6MouseDown(TObject* Sender, TMouseButton Button, int X, int Y);
    void Label6MouseUp(TObject* Sender, TMouseButton Button, int X, int Y);
    void TabSheet1MouseMove(TObject* Sender, int X, int Y);
    void GroupBox2MouseMove(TObject* Sender, int X, int Y);
    void FormMouseMove(TObject* Sender, int X, int Y);
    // The download link looks as it does when the pointer is not over it.
    void UnhoverLink();
    // The eighteen Editor boxes share one handler; Sender tells which.
    void EditorBoxClick(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    // The topic of the active page.
    std::string HelpContext() const override;
    // "Colors/Font"
    void ListBox1Click(TObject* Sender);
    void DCColorEdit1Change(TObject* Sender);
    void DCColorEdit2Change(TObject* Sender);
    void CheckBox17Click(TObject* Sender);
    void CheckBox21Click(TObject* Sender);
    void CheckBox22Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    // "Code Templates"
    void ComboBox1Change(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button5Click(TObject* Sender);

    // ---- operations ----
    void ShowTextAttributes(bool schemeElement, bool bold, bool italic, bool underline);
    void ShowElementZero();
    void FillCodeTemplatesPage();

    // The captions of the sixteen "Colors/Font" elements, in list order.
    static const std::array<std::string, 16>& ElementCaptions();

private:
    // The font of the selected "Colors/Font" element (scheme entry or text
    // style), or null when the loaded file has no such entry.
    TFontRecord* ElementFont(int element);
    TTextStyleItem* ElementStyle(int element);
    // The selected element's font takes the attribute as its box now shows it.
    void ApplyAttributeBox(TFontStyle attribute, TCheckBox* box);
    void MarkElementModified(int element);
    void ShowPreviewFont(const std::string& name, const std::string& size);
    void ShowSelectedTemplate(int index);
    // Reads a style or template file into the dialog; false when it could not be read.
    bool LoadStyles(const std::string& path);
    bool LoadTemplates(const std::string& path);
    bool LoadScheme(const std::string& path);
    std::string ProgramFolder() const;
};

class TMF_AddEditCT : public TForm {
public:
    explicit TMF_AddEditCT(TComponent* owner);

    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2, *Label3;
    TEdit *Edit1, *Edit2;   // "Name:" (20 characters), "Description:" (40 characters)
    TMemo* Memo1;   // "Code:"
    TButton *Button1, *Button2;
    bool Accepted = false;

    void Button1Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TMF_Options* MF_Options;
extern TMF_AddEditCT* MF_AddEditCT;
