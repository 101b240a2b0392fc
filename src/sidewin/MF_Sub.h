// The side window: a tool window below the main bar with the Directory Window,
// Projects, Code Library, Perlfunc and Table of characters pages, switched by
// the page buttons of its tool bar.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/browser/CppWebBrowser.h"
#include "platform/editor/DCMemo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TreeView.h"

class TMF_Sub : public TForm {
public:
    explicit TMF_Sub(TComponent* owner);

    // ---- the frame ----
    TToolBar* ToolBar1;
    TToolButton* ToolButton1;    // "Directory Window" page button
    TToolButton* ToolButton3;    // "Code Library" page button
    TToolButton* ToolButton2;    // "Projects" page button
    TToolButton* ToolButton5;    // "Perlfunc" page button
    TToolButton* ToolButton6;    // "Table of characters" page button
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;        // "Directory Window"
    TTabSheet* TabSheet2;        // "Projects"
    TTabSheet* TabSheet3;        // "Code Library"
    TTabSheet* TabSheet4;        // never selected
    TTabSheet* TabSheet5;        // "Perlfunc"
    TTabSheet* TabSheet6;        // "Table of characters"
    TStatusBar* StatusBar1;

    // ---- Projects ----
    TToolBar* ToolBar2;
    TToolButton* ToolButton15;   // "Add file into project"
    TToolButton* ToolButton16;   // "Remove file from project"
    TToolButton* ToolButton40;   // "Open as script"
    TStringGrid* StringGrid1;    // the Projects grid

    // ---- Code Library (CodeLibrary.cpp) ----
    TToolBar* ToolBar3;
    TToolButton* ToolButton17;   // "Paste at cursor"
    TToolButton* ToolButton18;   // "Copy"
    TToolButton* ToolButton20;   // "Edit Code Library"
    TTreeView* TreeView1;
    TMemoSource* MemoSource1;
    TDCMemo* DCMemo1;            // holds the selected snippet, never shown

    // ---- Perlfunc (Perlfunc.cpp) ----
    TToolBar* ToolBar4;
    TToolButton* ToolButton29;   // "Go back"
    TToolButton* ToolButton30;   // "Go forward"
    TToolButton* ToolButton32;   // "Display"
    TPanel* Panel2;
    TEdit* Edit2;
    TPanel* Panel4;
    TListBox* ListBox1;
    TPanel* Panel3;
    TCppWebBrowser* CppWebBrowser1;

    // ---- Table of characters (CharTable.cpp) ----
    TToolBar* ToolBar5;
    TToolButton* ToolButton34;   // "Paste at cursor"
    TToolButton* ToolButton35;   // "Copy"
    TPanel* Panel5;
    TComboBox* ComboBox2;
    TStringGrid* StringGrid2;

    // ---- members ----
    bool LibraryTreeReady = true;
    int LibraryNodeCount = 0;
    std::string ProjectFile;
    int TopOffset = 0;
    bool PerlfuncListClick = false;
    std::vector<std::string> LibraryPaths;
    std::vector<std::string> SnippetLines;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    void ShowErrorBox(int code);
    // The side window's own opening of a project (codes 1257 and 1256).
    void LoadProject(const std::string& path);
    // Brings a page to the front by its page index: page, caption and button.
    void SelectPage(int page);
    void ToolButton1Click(TObject* Sender);
    void ToolButton2Click(TObject* Sender);
    void ToolButton3Click(TObject* Sender);
    void ToolButton5Click(TObject* Sender);
    void ToolButton6Click(TObject* Sender);

    // ---- Code Library ----
    void ReloadCodeLibrary();
    void RefreshCodeLibrary();
    void TreeView1Change(TObject* Sender, int node);
    void TreeView1DblClick(TObject* Sender);
    void ToolButton17Click(TObject* Sender);
    void ToolButton18Click(TObject* Sender);
    void ToolButton20Click(TObject* Sender);

    // ---- Perlfunc ----
    void ShowPerlfuncPage(const std::string& name);
    void ToolButton32Click(TObject* Sender);
    void ListBox1DblClick(TObject* Sender);
    void Edit2KeyPress(TObject* Sender, char& Key);
    void ListBox1Click(TObject* Sender);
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
    };
    TToolBar* AddPageBar(TTabSheet* sheet, const char* name, std::initializer_list<BarButton> buttons);
    void BuildFrame();
    void BuildCodeLibraryPage();
    void BuildPerlfuncPage();
    void BuildCharacterPage();
    // The status text shown while the mouse is over a control.
    void StatusOver(TControl* control, const std::string& text);
    void StatusBar1MouseMove(TObject* Sender, int X, int Y);
};

extern TMF_Sub* MF_Sub;

// Fills the Projects grid from a project file: each 1025-byte record holds a
// full path ending at its first NUL byte. Reports through the caller's box
// with the caller's codes.
void LoadProjectFile(TMF_Sub* sub, const std::string& path, int missingCode, int readCode,
                     const std::function<void(int)>& errorBox);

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
