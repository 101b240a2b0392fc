// The two Code Library dialogs: "Edit Code Library" edits, saves, creates,
// renames and deletes snippets and folders; "Add to Code Library" saves a text
// handed in by its caller as a new snippet. Both are modal; the caller reads
// LibraryChanged after ShowModal returned and rebuilds its own tree.
#pragma once

#include <string>
#include <vector>

#include "platform/editor/DCMemo.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TreeView.h"

class TMF_EditCodeLibrary : public TForm {
public:
    explicit TMF_EditCodeLibrary(TComponent* owner);

    TTreeView* TreeView1;
    TEdit* Edit1;   // name for "New Folder"
    TEdit* Edit2;   // new name for "Rename"
    TButton* Button1;   // "New Folder"
    TButton* Button2;   // "Rename"
    TButton* Button3;   // "Delete"
    TButton* Button5;   // "Help"
    TButton* Button4;   // "Exit"
    TButton* SpeedButton1;   // "Save"
    TButton* SpeedButton2;   // "Cut"
    TButton* SpeedButton3;   // "Copy"
    TButton* SpeedButton4;   // "Paste"
    TMemoSource* MemoSource1;
    TDCMemo* DCMemo1;

    std::vector<std::string> LibraryPaths, FolderPaths;
    int LibraryNodeCount = 0;
    bool LibraryTreeReady = true;
    int SelectedNode = -1;
    bool LibraryChanged = false;
    std::string LibraryRoot;   // with its final "/"
    std::string SnippetFile;
    bool WatchEdits = false;

    void ReloadCodeLibrary();
    void ShowErrorBox(int code);
    void FormShow(TObject* Sender);
    void TreeView1Change(TObject* Sender, int node);
    void SpeedButton1Click(TObject* Sender);
    // "Save": the snippet's text to its file.
    void SaveSnippet();
    void SpeedButton2Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void DCMemo1Change(TObject* Sender);
    void DCMemo1SelectionChange(TObject* Sender);
    void DCMemo1Exit(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Edit2Change(TObject* Sender);
    // "Rename" is enabled while the new name is valid and differs.
    void EnableRename();
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    // "New Folder" and "Rename" (their buttons, and Enter in their name fields).
    void NewFolder();
    void RenameEntry();
    void Button3Click(TObject* Sender);
    void Button5Click(TObject* Sender);

private:
    // Unsaved changes of the shown snippet are offered for saving; false
    // when the user cancels (or the save failed).
    bool OfferSave();
    void Reset();
    void EmptyEditor();
};

class TMF_AddCodeLibrary : public TForm {
public:
    explicit TMF_AddCodeLibrary(TComponent* owner);

    TTreeView* TreeView1;
    TEdit* Edit1;   // the new snippet's name
    TButton* Button1;   // "Add"
    TButton* Button2;   // "Edit"
    TButton* Button3;   // "Exit"

    std::string ProgramFolder;
    std::string TextToAdd;
    std::vector<std::string> LibraryPaths, FolderPaths;
    int LibraryNodeCount = 0;
    bool LibraryTreeReady = true;
    int SelectedNode = -1;
    bool LibraryChanged = false;

    void ReloadCodeLibrary();
    void ShowErrorBox(int code);
    void FormShow(TObject* Sender);
    void TreeView1Change(TObject* Sender, int node);
    void Edit1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
};

// Edit > "Add to Code Library...".
void AddSelectionToCodeLibrary();
