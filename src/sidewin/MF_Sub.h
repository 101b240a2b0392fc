// The side window: a tool window below the main bar with the Directory Window,
// Projects, Code Library, Perlfunc and Table of characters pages, switched by
// the page buttons of its tool bar.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/browser/CppWebBrowser.h"
#include "platform/editor/DCMemo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TreeView.h"

class TRegistry;

class TMF_Sub : public TForm {
public:
    explicit TMF_Sub(TComponent* owner);

    // ---- the frame ----
    TToolBar* ToolBar1;
    TToolButton* ToolButton1;   // "Directory Window" page button
    TToolButton* ToolButton3;   // "Code Library" page button
    TToolButton* ToolButton2;   // "Projects" page button
    TToolButton* ToolButton5;   // "Perlfunc" page button
    TToolButton* ToolButton6;   // "Table of characters" page button
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;   // "Directory Window"
    TTabSheet* TabSheet2;   // "Projects"
    TTabSheet* TabSheet3;   // "Code Library"
    TTabSheet* TabSheet4;   // never selected
    TTabSheet* TabSheet5;   // "Perlfunc"
    TTabSheet* TabSheet6;   // "Table of characters"
    TStatusBar* StatusBar1;

    // ---- Projects (Projects.cpp) ----
    TToolBar* ToolBar2;
    TToolButton* ToolButton10;   // "New project"
    TToolButton* ToolButton11;   // "Open project"
    TToolButton* ToolButton15;   // "Add file into project"
    TToolButton* ToolButton16;   // "Remove file from project"
    TToolButton* ToolButton40;   // opens the selected entry as the kind ticked in PopupMenu1
    TToolButton* ToolButton28;   // "Open in the current window"
    TPopupMenu* PopupMenu1;
    TMenuItem *Openasscript1, *OpenasWebform1, *Openasqueryfile1;
    TStringGrid* StringGrid1;   // the Projects grid
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    // ---- Code Library (CodeLibrary.cpp) ----
    TToolBar* ToolBar3;
    TToolButton* ToolButton17;   // "Paste at cursor"
    TToolButton* ToolButton18;   // "Copy"
    TToolButton* ToolButton20;   // "Edit Code Library"
    TTreeView* TreeView1;
    TMemoSource* MemoSource1;
    TDCMemo* DCMemo1;   // holds the selected snippet, never shown

    // ---- Perlfunc (Perlfunc.cpp) ----
    TToolBar* ToolBar4;
    TToolButton* ToolButton29;   // "Go back"
    TToolButton* ToolButton30;   // "Go forward"
    TToolButton* ToolButton32;   // "Display"
    TPanel* Panel2;
    TEdit* Edit2;
    TPanel* Panel4;
    TListBox* ListBox1;
    TSplitter* Splitter1;   // between the list and the page shown
    TPanel* Panel3;
    TCppWebBrowser* CppWebBrowser1;

    // ---- Table of characters (CharTable.cpp) ----
    TToolBar* ToolBar5;
    TToolButton* ToolButton34;   // "Paste at cursor"
    TToolButton* ToolButton35;   // "Copy"
    TPanel* Panel5;
    TComboBox* ComboBox2;
    TStringGrid* StringGrid2;

    // ---- Directory Window (DirectoryWindow.cpp) and its folder history (FolderHistory.cpp) ----
    TToolBar* ToolBar6;
    TToolButton* ToolButton4;   // "Browse", with the folder history as its drop-down menu
    TToolButton* ToolButton7;   // "Up one level"
    TToolButton* ToolButton13;   // "Open as script"
    TToolButton* ToolButton21;   // "Open as HTML form"
    TToolButton* ToolButton22;   // "Open as query file"
    TToolButton* ToolButton26;   // "Open in the current window"
    TListView* lstvwVirtualList;
    TPopupMenu* PopupMenu2;   // the folder history, entries N1 to N15
    std::array<TMenuItem*, 15> HistoryItems{};

    // ---- members ----
    bool LibraryTreeReady = true;
    int LibraryNodeCount = 0;
    std::string ProjectFile;
    int TopOffset = 0;
    bool PerlfuncListClick = false;
    std::vector<std::string> LibraryPaths;
    std::vector<std::string> SnippetLines;
    // One item of the listed folder. The shell's item ids are names here: an
    // item's relative id is its name in the folder, its absolute id and the
    // listed folder's id are for-parsing names (a path, or the Computer root).
    struct TShellItem {
        std::string AbsIdList;
        std::string RelIdList;
        bool DetailsPending = true;
        std::string DisplayName;
        int ImageIndex = 0;
        unsigned Attributes = 0;
        bool IsFolder = false;
    };
    std::vector<TShellItem> ShellItems;
    std::string FolderIdList;
    std::string FolderPath;
    // The path of the item whose label is being edited ("" when none).
    std::string EditedItemPath;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    void ShowErrorBox(int code);
    // The side window's own opening of a project (codes 1257 and 1256).
    void LoadProject(const std::string& path);
    void NumberProjectRows();
    void RemoveProjectEntry(int row);
    void ShowProjectRows(const std::string& bytes);
    void ShowProjectRows(const std::vector<std::string>& paths);
    void FillPathColumn();
    void ToolButton10Click(TObject* Sender);
    void ToolButton11Click(TObject* Sender);
    void ToolButton15Click(TObject* Sender);
    void ToolButton16Click(TObject* Sender);
    void ToolButton40Click(TObject* Sender);
    void StringGrid1DblClick(TObject* Sender);
    void StringGrid1RowMoved(TObject* Sender, int FromIndex, int ToIndex);
    void Openasscript1Click(TObject* Sender);
    void OpenasWebform1Click(TObject* Sender);
    void Openasqueryfile1Click(TObject* Sender);
    // Brings a page to the front by its page index: page, caption and button.
    void SelectPage(int page);
    // The page button of a page index (none for the empty page 3).
    TToolButton* PageButtonOf(int page) const;
    void ToolButton1Click(TObject* Sender);
    void ToolButton2Click(TObject* Sender);
    void ToolButton3Click(TObject* Sender);
    void ToolButton5Click(TObject* Sender);
    void ToolButton6Click(TObject* Sender);

    // ---- Directory Window ----
    void BrowseToPath(const std::string& path);
    void BrowseToItemIdList(const std::string& list);
    void ReleaseShellItems();
    void FillShellItemDetails(int first, int last);
    std::string SelectedItemPath();
    // The path of item i of the list ("" for no such item).
    std::string ItemPath(int i) const;
    void RefreshListing();
    void ToolButton4Click(TObject* Sender);
    void ToolButton7Click(TObject* Sender);
    // "Up one level" (the button, Backspace).
    void BrowseToParentFolder();
    void ToolButton13Click(TObject* Sender);
    void ToolButton21Click(TObject* Sender);
    void ToolButton22Click(TObject* Sender);
    void lstvwVirtualListDblClick(TObject* Sender);
    // The selected item opens: a folder is browsed into, a file opened (a
    // double click, Enter).
    void OpenSelectedItem();
    void lstvwVirtualListKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void lstvwVirtualListEdited(TObject* Sender, int Item, std::string& S);
    void lstvwVirtualListDataFind(TObject* Sender, const std::string& FindString, int StartIndex, bool Wrap,
                                  int& Index);

    // ---- folder history ----
    void LoadFolderHistory(TRegistry& reg);
    void PushFolderHistory(const std::string& folder);
    void DropFolderHistory(int entry);
    void StoreFolderHistory();
    // N1Click to N15Click: choosing entry 1 to 15 of the history.
    void FolderHistoryClick(int entry);
    TMenuItem* HistoryEntry(int k) const;

    // ---- Code Library ----
    void ReloadCodeLibrary();
    void RefreshCodeLibrary();
    void TreeView1Change(TObject* Sender, int node);
    void TreeView1DblClick(TObject* Sender);
    void ToolButton17Click(TObject* Sender);
    // "Paste at cursor" (the button, a double click on a snippet).
    void PasteSnippetAtCursor();
    void ToolButton18Click(TObject* Sender);
    void ToolButton20Click(TObject* Sender);

    // ---- Perlfunc ----
    void ShowPerlfuncPage(const std::string& name);
    void ToolButton32Click(TObject* Sender);
    void ListBox1DblClick(TObject* Sender);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void ListBox1Click(TObject* Sender);
    // The selected function name goes into the search field.
    void TakeListedName();
    void Edit2Change(TObject* Sender);
    void ToolButton29Click(TObject* Sender);
    void ToolButton30Click(TObject* Sender);
    void CppWebBrowser1CommandStateChange(TObject* Sender, int Command, bool Enable);

    // ---- Table of characters ----
    void FillCharacterTable();
    void ComboBox2Change(TObject* Sender);
    void ToolButton35Click(TObject* Sender);
    void ToolButton34Click(TObject* Sender);
    void StringGrid2DblClick(TObject* Sender);

private:
    // A page's tool bar at the top of its sheet, and its buttons with their
    // hints and the status texts shown while the mouse is over them.
    struct BarButton {
        TToolButton** Button;
        const char* Name;
        const char* Hint;
        const char* Status;
        const char* Picture;   // names of the desktop's icon theme
    };
    TToolBar* AddPageBar(TTabSheet* sheet, const char* name, std::initializer_list<BarButton> buttons);
    void BuildFrame();
    void BuildProjectsPage();
    void BuildDirectoryPage();
    void BuildFolderHistory();
    void ListShellFolder(const std::string& folder);
    // Opens the selected file as a script, a form page or a query file.
    void OpenSelectedAs(int kind);
    // Opens the selected project entry by its extension or as the ticked kind.
    void OpenProjectEntry(bool byExtension);
    void ChooseOpenKind(TMenuItem* item, int image, const char* picture);
    void BuildCodeLibraryPage();
    void BuildPerlfuncPage();
    void BuildCharacterPage();
    // The status text shown while the mouse is over a control.
    void StatusOver(TControl* control, const std::string& text);
    // A tool button of a page's bar whose hint is also its status text, with its picture.
    TToolButton* PageToolButton(TToolBar* bar, const char* name, const char* hint, const char* picture,
                                TToolButtonStyle style);
    void StatusBar1MouseMove(TObject* Sender, int X, int Y);
};

extern TMF_Sub* MF_Sub;

// Fills the Projects grid from a project file: each 1025-byte record holds a
// full path ending at its first NUL byte. Reports through the caller's box
// with the caller's codes.
void LoadProjectFile(TMF_Sub* sub, const std::string& path, int missingCode, int readCode,
                     const std::function<void(int)>& errorBox);
// A project file handed over by a second start: the side window comes
// forward on its "Project" page and loads it (nothing without a side window).
void OpenHandedOverProject(const std::string& path);

// An extension (with its dot, letter case as written) of an HTML form page.
bool IsFormPageExtension(const std::string& ext);

// View > "Additional Window": the side window comes to the front with the
// focus (shown again when it was closed or minimized) and shows the page
// (page index) as its page button does.
void ShowSideWindowPage(int page);

// The folder of the Code Library: the user's own copy in the data folder,
// filled from the program folder's library the first time it is needed.
std::string CodeLibraryRoot();

// The Perlfunc page name of a function name (the alias table; other names map
// to themselves), and the 215 names of the list.
std::string PerlfuncPageName(const std::string& name);
const std::vector<std::string>& PerlfuncNames();
