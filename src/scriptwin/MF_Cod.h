// The script window: the base form TMF_Cod with its pages "Std. Input",
// "Script" and "Std. Output", and the ten slot classes TMF_Cod_10 to
// TMF_Cod_19, written once as a template over the slot number.
#pragma once

#include "platform/vcl/FileStamp.h"
#include "syntax/SyntaxParser.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
#include "platform/vcl/StdCtrls.h"

class TMF_Cod;
struct TScriptSave;   // a save written behind its window (scriptwin/FileCommands.cpp)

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
    TToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton5, *ToolButton18, *ToolButton19, *ToolButton46;
    // "Go back", "Go forward" (ToolBar6) and "Open" a form page (ToolBar8).
    TToolButton *ToolButton56, *ToolButton57, *ToolButton37;
    // The query editor's, form capture's and input files' own buttons and menu
    // items, and the handlers of the mode buttons above: the CGI part (cgi/).

    // without a place on a page
    TImageList* ImageList1;   // the pictures the query editor's and the browser pane's tool bars take by index
    TTimer* Timer1;
    TOpenDialog *OpenDialog1, *OpenDialog2, *OpenDialog3, *OpenDialog4;
    TSaveDialog *SaveDialog1, *SaveDialog2, *SaveDialog3, *SaveDialog4;
    TPopupMenu *PopupMenu1, *PopupMenu5, *PopupMenu6, *PopupMenu7, *PopupMenu8, *PopupMenu9;

    // ---- fields ----
    int Slot = 0;
    std::string ProgramFolder;
    bool BrowserPageFresh = false;
    // Variables given to this window's runs alone (the MS Access sample's
    // password), never to the program or another window.
    std::vector<std::pair<std::string, std::string>> OwnEnvironment;
    TStringList* OutputHtmlLines = nullptr;
    TStringList* InputPageLines = nullptr;
    // Set by the slot classes (the script changed since it was put in, loaded or saved).
    bool ScriptModified = false;
    // The script's file as this window last read or wrote it; a Save that
    // finds the file otherwise asks before writing over it (scriptwin/).
    TFileStamp DiskVersion;
    // The save of this window being written behind it, not yet reported
    // (scriptwin/FileCommands.cpp); empty when none.
    std::shared_ptr<TScriptSave> PendingSave;
    // Tells this window from a later one opened in the same slot (a freed
    // window's address can be reused); every window gets a new number.
    const unsigned long Serial = ++serials_;

    // ---- shared handlers ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Frees the output and input page lists (when the window goes).
    void FreeTextLists();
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
    // The third panel: the encoding the script is kept in ("UTF-8", "windows-1252").
    void ShowEncodingPanel();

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
    // Asks whether to save a changed script (Yes saves); false when the
    // window must stay open (Cancel, or a save that did not happen).
    bool AskToSaveChanges();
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

// The execution folder as stored ("\View\Dir" "Set"; an empty value is
// stored as "-" once read); the empty text when none is set ("-" or empty)
// or the store cannot be read.
std::string StoredExecutionFolder();

// ---- What the subsystems above add to every script window ----
// The output pane commands and the input line (run/), the query editor, form
// capture and input files (cgi/) and the edit commands of the editor's menu
// (edit/) belong to the subsystems that own them. The shell hands the parts
// over at start-up, before the first window; a window built without them has
// the components of this file only.
// A user's file a pane of a script window holds, other than the script: the
// pane reads it, shows it and writes it back (or only writes it). Path is
// empty while the pane holds none; Encoding is the encoding the pane reads
// and writes it in, nullptr when the pane keeps the bytes of its own text
// (the output of a run).
struct THeldFile {
    std::string Pane;
    std::string* Path = nullptr;
    TTextEncoding* Encoding = nullptr;
};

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
    // Every change of the window's script text.
    std::function<void(TMF_CodSlot*)> Edited;
    // The window closes: what the part keeps of the window's slot ends with it
    // (before the slot leaves the lists and becomes free).
    std::function<void(TMF_CodSlot*)> Closed;
    // Another file's script took the place of the window's script (the
    // window stays): what the part kept of the script before, and of its
    // runs, stops deciding anything for the new one.
    std::function<void(TMF_Cod*)> ScriptReplaced;
    // The user's files the part's panes hold in the window.
    std::function<std::vector<THeldFile>(TMF_CodSlot*)> HeldFiles;
    // A file or folder was renamed by the program (the Directory Window):
    // the files the part keeps beyond its HeldFiles (a list of files) take
    // their new paths (see MovedPath).
    std::function<void(TMF_CodSlot*, const std::string& oldPath, const std::string& newPath)> Renamed;
};
void SetScriptWindowParts(std::vector<TScriptWindowPart> parts);
// Every user's file the panes of window w hold, part by part.
std::vector<THeldFile> ScriptWindowHeldFiles(TMF_CodSlot* w);
// oldPath (a file or a folder) is now newPath: each file the panes of window
// w hold takes its new path, so that the next save writes there.
void ScriptWindowFileRenamed(TMF_CodSlot* w, const std::string& oldPath, const std::string& newPath);
// The path `held` takes when oldPath (a file or a folder) is renamed to
// newPath: newPath for the file itself, newPath + the rest for a path inside
// the folder; the empty text when the rename does not touch it.
std::string MovedPath(const std::string& held, const std::string& oldPath, const std::string& newPath);
// Tells every part that window w holds another file's script now.
void ScriptWindowScriptReplaced(TMF_Cod* w);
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
