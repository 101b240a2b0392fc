// The side window: a tool window below the main bar with the Directory Window,
// Projects and the other pages.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

class TMF_Sub : public TForm {
public:
    explicit TMF_Sub(TComponent* owner);

    TToolBar* ToolBar1;
    TToolButton* ToolButton1;    // "Directory Window" page button
    TToolButton* ToolButton2;    // "Projects" page button
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;        // "Directory Window"
    TTabSheet* TabSheet2;        // "Projects"
    TToolBar* ToolBar2;
    TToolButton* ToolButton15;   // "Add file into project"
    TToolButton* ToolButton16;   // "Remove file from project"
    TToolButton* ToolButton40;   // "Open as script"
    TStringGrid* StringGrid1;    // the Projects grid
    // The "Code Library" page's "Paste at cursor" and "Copy", and the "Table of
    // characters" page's "Paste at cursor"; the main bar's command states set
    // their enabled state. Placed on their pages with those pages.
    TToolButton* ToolButton17;
    TToolButton* ToolButton18;
    TToolButton* ToolButton34;

    std::string ProjectFile;
    int TopOffset = 0;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void ShowErrorBox(int code);
    // The side window's own opening of a project (codes 1257 and 1256).
    void LoadProject(const std::string& path);
    // Brings a page to the front: page index, caption and page button.
    void SelectPage(int page);
};

extern TMF_Sub* MF_Sub;

// Fills the Projects grid from a project file: each 1025-byte record holds a
// full path ending at its first NUL byte. Reports through the caller's box
// with the caller's codes.
void LoadProjectFile(TMF_Sub* sub, const std::string& path, int missingCode, int readCode,
                     const std::function<void(int)>& errorBox);
