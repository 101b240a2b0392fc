// The script window: the base form TMF_Cod with its pages "Std. Input",
// "Script" and "Std. Output", and the ten slot classes TMF_Cod_10 to
// TMF_Cod_19, written once as a template over the slot number.
#pragma once

#include "syntax/SyntaxParser.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgi/CgiRequest.h"
#include "cgi/QueryRows.h"
#include "platform/browser/CppWebBrowser.h"
#include "platform/editor/DCMemo.h"
#include "platform/editor/SynEdit.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/NMURL.h"
#include "platform/vcl/StdCtrls.h"

class TMF_Cod;

// What a part keeps in one window (its components, fields and handlers) is
// its state: the part's Create makes it, the window owns it and lets it go
// with itself. The owning subsystem reaches it through its own typed accessor
// (TScriptWindowPartState::Of), this file never knows its type.
class TScriptWindowPartState {
public:
    virtual ~TScriptWindowPartState() = default;

    // The state of type T that window w holds (nullptr when it holds none).
    template <class T>
    static T* Of(const TMF_Cod* w);
};

class TMF_Cod : public TForm {
    static inline unsigned long serials_ = 0;

public:
    explicit TMF_Cod(TComponent* owner);
    ~TMF_Cod() override;

    // ---- components ----
    TStatusBar* StatusBar1;
    TPageControl* PageControl1;
    TTabSheet *TabSheet1, *TabSheet2, *TabSheet3;   // "Std. Input", "Script", "Std. Output"

    // "Script" page
    TDCMemo* DCMemo1;
    TMemoSource* MemoSource1;
    // The editor's highlighter, with the built-in Perl scheme until the
    // program folder's scheme file replaces it.
    TSyntaxParser* SyntaxParser1 = nullptr;
    TPopupMenu* PopupMenu3;
    TMenuItem *Open1, *Cut3, *Copy4, *Paste3, *Delete3, *ColumnSelect1, *SelectAll4, *ToggleComment1, *NextBracket1,
        *PreviousBracket1, *ToggleBookmarks1, *GotoBookmarks1, *Properties1;
    std::array<TMenuItem*, 9> ToggleBookmarkItems{};   // Bookmark11 .. Bookmark91
    std::array<TMenuItem*, 9> GotoBookmarkItems{};   // Bookmark12 .. Bookmark92

    // "Std. Output" page
    TPageControl* PageControl3;
    TTabSheet *TabSheet7, *TabSheet8;
    TCppWebBrowser* CppWebBrowser1;
    TToolBar* ToolBar3;   // its buttons: the output pane part (run/)
    TSynEdit* SynEdit4;
    TSynHTMLSyn* SynHTMLSyn2;
    TPopupMenu *PopupMenu2, *PopupMenu4;   // of SynEdit1 and SynEdit4; their items: the output pane part (run/)
    TPanel* Panel1;
    TCheckBox* CheckBox1;
    TComboBox* ComboBox1;
    TBitBtn* BitBtn1;
    TSplitter* Splitter1;
    TPageControl* PageControl4;
    TTabSheet *TabSheet9, *TabSheet10;   // "Std. Error", " pager "
    TStringGrid* StringGrid1;
    TSynEdit* SynEdit1;

    // "Std. Input" page
    TPageControl* PageControl2;
    TTabSheet *TabSheet5, *TabSheet6, *TabSheet4, *TabSheet11, *TabSheet12;
    TMLStringGrid* MLStringGrid1;
    TMemoEx* MemoEx1;
    TLabel* Label1;
    TCppWebBrowser* CppWebBrowser2;
    TStringGrid* StringGrid3;
    TSynEdit *SynEdit2, *SynEdit3;
    TSynHTMLSyn* SynHTMLSyn1;
    TToolBar *ToolBar1, *ToolBar4, *ToolBar6, *ToolBar7, *ToolBar8, *ToolBar9;
    TToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton5, *ToolButton14, *ToolButton18, *ToolButton19,
        *ToolButton46;
    // The query editor's commands (ToolBar4): "New", "Open", "Save", "Save As"
    // (query files), "Component", "Edit Drop-Down Menu", "Select/Deselect the
    // Check Box", "Select the Radio Button", "Delete line", "Word wrap", "Edit
    // query string"; ToolButton14 above ends the bar.
    TToolButton *ToolButton7 = nullptr, *ToolButton8 = nullptr, *ToolButton9 = nullptr, *ToolButton26 = nullptr,
                *ToolButton52 = nullptr, *ToolButton45 = nullptr, *ToolButton13 = nullptr, *ToolButton54 = nullptr,
                *ToolButton11 = nullptr, *ToolButton59 = nullptr, *ToolButton27 = nullptr;
    // Below the grid: "Open Query String", "Save", "Save As" of the query text.
    TToolBar* ToolBar2 = nullptr;
    TToolButton *ToolButton20 = nullptr, *ToolButton21 = nullptr, *ToolButton22 = nullptr;
    // PopupMenu1 (the query-string pane), PopupMenu9 ("Component") and the
    // hundred choices N1001 to N1100 of PopupMenu8 ("Edit Drop-Down Menu").
    TMenuItem *Undo1 = nullptr, *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *Delete1 = nullptr,
              *SelectAll1 = nullptr;
    TMenuItem *OneLineTextBox1 = nullptr, *ScrollingTextBox1 = nullptr, *CheckBox2 = nullptr, *RadioButton1 = nullptr,
              *DropDownMenu1 = nullptr;
    std::array<TMenuItem*, 100> ChoiceItems{};
    TNMURL* NMURL1 = nullptr;

    // without a place on a page
    TImageList* ImageList1;   // the pictures the query editor's and the browser pane's tool bars take by index
    TTimer* Timer1;
    TOpenDialog *OpenDialog1, *OpenDialog2, *OpenDialog3, *OpenDialog4;
    TSaveDialog *SaveDialog1, *SaveDialog2, *SaveDialog3, *SaveDialog4;
    TPopupMenu *PopupMenu1, *PopupMenu5, *PopupMenu6, *PopupMenu7, *PopupMenu8, *PopupMenu9;

    // ---- fields ----
    std::string QueryFile;
    std::string QueryTextFile;
    std::string FormPageFile;
    bool QueryModified = false;
    bool SubmissionCaptured = false;
    bool CaptureArmed = false;
    bool CapturedPost = false;
    std::string CapturedQuery;
    int Slot = 0;
    std::string ProgramFolder;
    bool BrowserPageFresh = false;
    std::string InputFileName;
    bool MultiSelect = false;
    // Variables given to this window's runs alone (the MS Access sample's
    // password), never to the program or another window.
    std::vector<std::pair<std::string, std::string>> OwnEnvironment;
    TStringList* OutputHtmlLines = nullptr;
    TStringList* InputPageLines = nullptr;
    // Set by the slot classes (the script changed since it was put in, loaded or saved).
    bool ScriptModified = false;
    // Tells this window from a later one opened in the same slot (a freed
    // window's address can be reused); every window gets a new number.
    const unsigned long Serial = ++serials_;

    // ---- shared handlers ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    // The bars, the input line and "Enter" follow the window's width.
    void FitToWidth(int width);
    void PageControl1Change(TObject* Sender);
    void DCMemo1StateChange(TObject* Sender, unsigned State);
    void NumberQueryRows();
    void ShowErrorBox(int code);
    void Open1Click(TObject* Sender);
    // The caret and mode panels of the status bar.
    void ShowCaretPanel();
    void PlaceStdInputToolBars(int width);
    void ShowModePanel();

    // ---- the query editor (cgi/QueryEditor.cpp) ----
    // Creates the query editor's tool bars, buttons and menus and binds its
    // handlers; called once by the constructor.
    void CreateQueryEditor();
    void BuildQueryString(bool markModified);
    TCgiRequest GetCgiRequest() const;
    // The rows 1 to 100 as the grid holds them, and putting rows back.
    TQueryRows QueryRows() const;
    void SetQueryRows(const TQueryRows& rows);
    // "Edit query string" is down: the rows are frozen, the pane is the user's.
    bool HandEditing() const { return ToolButton27 && ToolButton27->Down(); }
    void ToolButton2Click(TObject* Sender);   // "Query editor"
    // The query editor's page and tool bar, and the current window's input line.
    void ShowQueryEditor();
    void ToolButton3Click(TObject* Sender);   // "Interactive I/O"
    void MLStringGrid1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void MLStringGrid1SetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
    void MLStringGrid1KeyDown(TObject* Sender, unsigned short& Key, unsigned Shift);
    void MLStringGrid1RowMoved(TObject* Sender, int FromIndex, int ToIndex);
    void ToolButton11Click(TObject* Sender);   // "Delete line"
    void ToolButton59Click(TObject* Sender);   // "Word wrap"
    void ToolButton27Click(TObject* Sender);   // "Edit query string"
    void ToolButton20Click(TObject* Sender);   // "Open Query String"
    void ToolButton21Click(TObject* Sender);   // query text "Save"
    void ToolButton22Click(TObject* Sender);   // query text "Save As"
    void ToolButton14Click(TObject* Sender);   // "Toggle request method (GET/POST)"
    void PopupMenu1Popup(TObject* Sender);
    // ---- row commands and drop-down choices (cgi/QueryRowCommands.cpp) ----
    // Makes the selected row a control of the kind (a "Component" command).
    void SetRowComponent(const std::string& kind);
    void ToolButton52Click(TObject* Sender);   // "Component": the last chosen again
    void ToolButton13Click(TObject* Sender);   // "Select/Deselect the Check Box"
    void ToolButton54Click(TObject* Sender);   // "Select the Radio Button"
    void ToolButton45Click(TObject* Sender);   // "Edit Drop-Down Menu"
    void PopupMenu8Popup(TObject* Sender);
    void PickDropDownChoice(int index);
    // ---- query files (cgi/QueryFiles.cpp) ----
    void ToolButton7Click(TObject* Sender);   // "New"
    void ToolButton8Click(TObject* Sender);   // "Open"
    void ToolButton9Click(TObject* Sender);   // "Save"
    void ToolButton26Click(TObject* Sender);   // "Save As"
    // The numbered error box followed by the system's reason for a failed file.
    void ShowErrorBox(int code, const std::string& reason);

    // ---- form capture and multi-step runs (cgi/FormCapture.cpp) ----
    // The item of "Request method" that carries the check mark.
    enum TMethodChoice { mcDefault, mcGet, mcPost };
    TMethodChoice MethodChoice = mcDefault;
    TToolButton *ToolButton37 = nullptr, *ToolButton56 = nullptr, *ToolButton57 = nullptr, *ToolButton50 = nullptr,
                *ToolButton38 = nullptr, *ToolButton39 = nullptr, *ToolButton44 = nullptr;
    TMenuItem *Default1 = nullptr, *GET1 = nullptr, *POST1 = nullptr;
    TMenuItem *Undo3 = nullptr, *Cut4 = nullptr, *Copy5 = nullptr, *Paste4 = nullptr, *Delete4 = nullptr,
              *SelectAll5 = nullptr;
    // The body's type as the captured form sent it (empty for a GET capture).
    std::string CapturedContentType;
    // The query of the address a captured POST was sent to (its form's action).
    std::string CapturedActionQuery;
    // The same submission captured again and again with no click or key of
    // the user between: Autorun stops instead of running the script forever.
    std::string LastSubmission;
    int RepeatedSubmissions = 0;
    void CreateFormCapture();
    void ToolButton1Click(TObject* Sender);   // "Query from browser"
    void CppWebBrowser2BeforeNavigate2(TObject* Sender, const TBrowserNavigation& Navigation, bool& Cancel);
    void CppWebBrowser2CommandStateChange(TObject* Sender, int Command, bool Enable);
    void Timer1Timer(TObject* Sender);
    void ShowCapturedRequest();
    void SetMethodChoice(TMethodChoice choice);
    void ToolButton37Click(TObject* Sender);   // "Open" a form page
    void ToolButton46Click(TObject* Sender);   // "Edit" the form page's source
    void ToolButton38Click(TObject* Sender);   // source "Save"
    void ToolButton39Click(TObject* Sender);   // source "Save As"
    void ToolButton44Click(TObject* Sender);   // "Syntax highlight disable"
    void PopupMenu6Popup(TObject* Sender);
    // Shows the form page again after its source (the code of a failure).
    void ReturnToFormPage(int code);
    // The "Input data" page of this window (in the scratch folder).
    std::string InputDataPagePath() const;
    // Writes the source pane to a file; false when it could not be written.
    bool SaveFormSource(const std::string& path);
    // "Save As" of the source with its dialog; false when cancelled or failed.
    bool SaveFormSourceAs(int errorCode);
    // The source's "Save": to its file, or by "Save As" when it has none.
    void SaveFormSourceFile();

    // ---- input files (cgi/InputFiles.cpp) ----
    TToolBar* ToolBar5 = nullptr;
    TToolButton *ToolButton34 = nullptr, *ToolButton47 = nullptr, *ToolButton6 = nullptr, *ToolButton12 = nullptr;
    TMenuItem *Undo4 = nullptr, *Cut5 = nullptr, *Copy6 = nullptr, *Paste5 = nullptr, *Delete5 = nullptr,
              *SelectAll6 = nullptr;
    void CreateInputFiles();
    void NumberInputFiles();
    bool InputFilesEmpty() const;
    void ToolButton5Click(TObject* Sender);   // "Input files"
    void ToolButton34Click(TObject* Sender);   // "Add input file"
    void ToolButton47Click(TObject* Sender);   // "Remove input file"
    void ToolButton6Click(TObject* Sender);   // "Edit input file"
    // The selected input file's text into its pane, to edit.
    void EditInputFile();
    void ToolButton12Click(TObject* Sender);   // input file "Save"
    void StringGrid3DblClick(TObject* Sender);
    void PopupMenu7Popup(TObject* Sender);
    // Adds a chosen file to the list (the steps after the open dialog).
    void AddInputFile(const std::string& path);

    // The states of the subsystems' parts of this window, in the parts' order.
    std::vector<std::unique_ptr<TScriptWindowPartState>> PartStates;

    // The handlers each slot class replaces (nothing here).
    virtual void FormActivate(TObject*) {}
    virtual void FormClose(TObject*, TCloseAction&) {}
    virtual void FormShow(TObject*) {}
};

// The behaviour every slot class shares; a handler works on the window's own slot.
class TMF_CodSlot : public TMF_Cod {
public:
    TMF_CodSlot(TComponent* owner, int slot);
    const int SlotNumber;

    void FormActivate(TObject* Sender) override;
    // Makes this window the current window (what its activation does).
    void MakeCurrent();
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void FormShow(TObject* Sender) override;
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormResize(TObject* Sender);
    void DCMemo1Enter(TObject* Sender);
    void DCMemo1Exit(TObject* Sender);
    void DCMemo1Change(TObject* Sender);
    void DCMemo1SelectionChange(TObject* Sender);
};

template <int K>
class TMF_Cod_Slot final : public TMF_CodSlot {
public:
    explicit TMF_Cod_Slot(TComponent* owner) : TMF_CodSlot(owner, K) {}
};

using TMF_Cod_10 = TMF_Cod_Slot<0>;
using TMF_Cod_11 = TMF_Cod_Slot<1>;
using TMF_Cod_12 = TMF_Cod_Slot<2>;
using TMF_Cod_13 = TMF_Cod_Slot<3>;
using TMF_Cod_14 = TMF_Cod_Slot<4>;
using TMF_Cod_15 = TMF_Cod_Slot<5>;
using TMF_Cod_16 = TMF_Cod_Slot<6>;
using TMF_Cod_17 = TMF_Cod_Slot<7>;
using TMF_Cod_18 = TMF_Cod_Slot<8>;
using TMF_Cod_19 = TMF_Cod_Slot<9>;

template <class T>
T* TScriptWindowPartState::Of(const TMF_Cod* w) {
    if (!w) return nullptr;
    for (const std::unique_ptr<TScriptWindowPartState>& s : w->PartStates)
        if (auto* p = dynamic_cast<T*>(s.get())) return p;
    return nullptr;
}

extern TMF_Cod* MF_Cod;   // never assigned
extern TMF_Cod_10* MF_Cod_10;
extern TMF_Cod_11* MF_Cod_11;
extern TMF_Cod_12* MF_Cod_12;
extern TMF_Cod_13* MF_Cod_13;
extern TMF_Cod_14* MF_Cod_14;
extern TMF_Cod_15* MF_Cod_15;
extern TMF_Cod_16* MF_Cod_16;
extern TMF_Cod_17* MF_Cod_17;
extern TMF_Cod_18* MF_Cod_18;
extern TMF_Cod_19* MF_Cod_19;

// The execution folder as stored ("\View\Dir" "Set"; "-" written back when
// empty); the empty text when the store cannot be read.
std::string StoredExecutionFolder();

// ---- What the subsystems above add to every script window ----
// The output pane commands and the input line (run/), the query editor, form
// capture and input files (cgi/) and the edit commands of the editor's menu
// (edit/) belong to the subsystems that own them. The shell hands the parts
// over at start-up, before the first window; a window built without them has
// the components of this file only.
struct TScriptWindowPart {
    // Builds the part's components and binds its commands on a new window
    // (at the end of the window's constructor, parts in their order); returns
    // the part's state for that window, or nothing.
    std::function<std::unique_ptr<TScriptWindowPartState>(TMF_Cod*)> Create;
    // Binds what works on the window's own slot (the slot class's constructor).
    std::function<void(TMF_CodSlot*)> BindSlot;
    // Each time the window is shown, once it is placed.
    std::function<void(TMF_CodSlot*)> Show;
    // The window's input mode may have changed (a page of the "Std. Input" tool bar).
    std::function<void(TMF_CodSlot*)> InputModeChanged;
};
void SetScriptWindowParts(std::vector<TScriptWindowPart> parts);
// Tells every part that window w's input mode may have changed.
void ScriptWindowInputModeChanged(TMF_CodSlot* w);

// The window of slot k (MF_Cod_10 + k), the most recently created for that
// slot; use it only while the slot is in use.
TMF_CodSlot* ScriptWindow(int slot);
// Creates the window of slot k as the application creates forms (its create
// and show handlers have run when it returns).
TMF_CodSlot* CreateScriptWindow(int slot);

// Makes the script window of the slot the current window and starts its
// script by the main bar's "Run/Continue" command.
void RunWindowScript(int slot);

// The 100 values of the query editor's current drop-down menu, shared by all windows.
extern std::array<std::string, 100> CurrentMenuValues;
