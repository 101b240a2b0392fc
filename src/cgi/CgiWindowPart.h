// The CGI part of a script window: the query editor and its rows, query and
// input files, the forms captured in the browser pane and multi-step runs.
// The window creates the pages, the mode buttons ("Query from browser",
// "Query editor", "Interactive I/O", "Input files") and the tool bars; this
// part adds its own buttons and menu items to them and handles them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/CgiRequest.h"
#include "cgi/QueryRows.h"
#include "scriptwin/MF_Cod.h"

class TCgiWindowPart : public TScriptWindowPartState {
public:
    // Creates the query editor's, form capture's and input files' components
    // on window w and binds their handlers.
    explicit TCgiWindowPart(TMF_Cod* w);
    // Removes the pages of the window's steps (see StepPagePath).
    ~TCgiWindowPart() override;
    TMF_Cod* const W;

    // ---- components ----
    // The query editor's commands (ToolBar4): "New", "Open", "Save", "Save As"
    // (query files), "Component", "Edit Drop-Down Menu", "Select/Deselect the
    // Check Box", "Select the Radio Button", "Delete line", "Word wrap", "Edit
    // query string"; ToolButton14 "Toggle request method (GET/POST)" ends the bar.
    TToolButton* ToolButton14 = nullptr;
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

    // ---- fields ----
    std::string QueryFile;
    // The encodings the files of the panes were read in, and are written in:
    // the query file's cells, the query string's file, the form page's
    // source and the input file in the pane (UTF-8 for rows or text that
    // came from no file).
    TTextEncoding QueryFileEncoding = teUtf8;
    std::string QueryTextFile;
    TTextEncoding QueryTextEncoding = teUtf8;
    std::string FormPageFile;
    TTextEncoding FormPageEncoding = teUtf8;
    bool QueryModified = false;
    // The charset the generated query string was built in.
    std::string QueryCharsetBuilt = "UTF-8";
    // The charset a form of the script's last page sends in (its
    // accept-charset, else the charset the page declares); empty before the
    // window's first page.
    std::string PageFormCharset;
    // Counts the scripts the window has held (another file's script taking
    // the window adds one); RunScriptNumber is the count when the last run
    // started: the page of a run of the script before is not the new
    // script's page.
    unsigned ScriptNumber = 0, RunScriptNumber = 0;
    bool SubmissionCaptured = false;
    bool CaptureArmed = false;
    bool CapturedPost = false;
    std::string CapturedQuery;
    std::string InputFileName;
    TTextEncoding InputFileEncoding = teUtf8;
    bool MultiSelect = false;

    // ---- the query editor (cgi/QueryEditor.cpp) ----
    // Creates the query editor's tool bars, buttons and menus and binds its
    // handlers; called once by the constructor.
    void CreateQueryEditor();
    // The charset the query editor sends the rows in, as a browser sends a
    // form on the script's own page: PageFormCharset once the script has
    // answered with a page; before that, the charset a form page in the
    // script file's encoding sends (windows-1252 for a windows-1252 script,
    // UTF-8 for any other).
    std::string QueryCharset() const;
    // The query string is built in QueryCharset: a row's "\xC3\xA9" is %E9
    // in windows-1252 or ISO-8859-15 and %C3%A9 in UTF-8.
    void BuildQueryString(bool markModified);
    // A run's output (its head is enough): when it is a page (it begins with
    // a CGI header) of the script the window holds, the charset its form
    // sends in becomes PageFormCharset, and a generated query string is
    // built again in it.
    void TakeScriptPage(std::string_view output);
    // Another file's script took the window: the page of the script before
    // no longer decides the charset (the new script file's encoding does,
    // until its own page comes), and a generated query string is built
    // again in it.
    void ForgetScriptPage();
    // The request of a run that starts now; a generated query string built
    // in another charset (a page, or another file, came since) is built
    // again first.
    TCgiRequest GetCgiRequest();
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
    // The user's files the part's panes hold: the query file (the grid), the
    // query string's file, the form page (its source) and the input file in
    // the pane, each with the encoding it was read in.
    std::vector<THeldFile> HeldFiles();
    // A file or folder renamed in the Directory Window: the listed input
    // files take their new paths (the held files follow by the list above).
    void FollowRename(const std::string& oldPath, const std::string& newPath);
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
    // The window's numbered error box, and the same followed by the system's
    // reason for a failed file.
    void ShowErrorBox(int code) { W->ShowErrorBox(code); }
    void ShowErrorBox(int code, const std::string& reason);

    // ---- form capture and multi-step runs (cgi/FormCapture.cpp) ----
    // The item of "Request method" that carries the check mark.
    enum TMethodChoice { mcDefault, mcGet, mcPost };
    TMethodChoice MethodChoice = mcDefault;
    TToolButton *ToolButton50 = nullptr, *ToolButton38 = nullptr, *ToolButton39 = nullptr, *ToolButton44 = nullptr;
    TMenuItem *Default1 = nullptr, *GET1 = nullptr, *POST1 = nullptr;
    TMenuItem *Undo3 = nullptr, *Cut4 = nullptr, *Copy5 = nullptr, *Paste4 = nullptr, *Delete4 = nullptr,
              *SelectAll5 = nullptr;
    // The body's type as the captured form sent it (empty for a GET capture).
    std::string CapturedContentType;
    // The query of the address a captured POST was sent to (its form's action).
    std::string CapturedActionQuery;
    // The character set the captured form sent its texts in, as the browser
    // engine names it ("UTF-8", "windows-1252"); empty when not known.
    std::string CapturedCharset;
    // The same submission captured again and again with no click or key of
    // the user between: Autorun stops instead of running the script forever.
    std::string LastSubmission;
    int RepeatedSubmissions = 0;
    void CreateFormCapture();
    void ToolButton1Click(TObject* Sender);   // "Query from browser"
    void CppWebBrowser2BeforeNavigate2(TObject* Sender, const TBrowserNavigation& Navigation, bool& Cancel);
    // Whether an address of the pane names the window's script itself (no query).
    bool AddressesTheScript(const std::string& url) const;
    void CppWebBrowser2CommandStateChange(TObject* Sender, int Command, bool Enable);
    void Timer1Timer(TObject* Sender);
    void ShowCapturedRequest();
    void SetMethodChoice(TMethodChoice choice);
    void ToolButton37Click(TObject* Sender);   // "Open" a form page
    void ToolButton46Click(TObject* Sender);   // "Edit" the form page's source
    void ToolButton38Click(TObject* Sender);   // source "Save"
    void ToolButton39Click(TObject* Sender);   // source "Save As"
    void ToolButton44Click(TObject* Sender);   // "Syntax highlight disable"
    // Shows the form page again after its source (the code of a failure).
    void ReturnToFormPage(int code);
    // The "Input data" page of this window (in the scratch folder).
    std::string InputDataPagePath() const;
    // Each page the window shows of a multi-step dialogue (an "Input data"
    // page, an output page) is a file of its own: the pane's history keeps
    // every step, and going back shows that step's page, not the last one.
    // The path is `base` with the page's number before its extension
    // ("Out10.htm" gives "Out10-3.htm"); numbers count up for the window's life.
    std::string StepPagePath(const std::string& base);
    int PageStep = 0;
    std::vector<std::string> StepPages;
    // The request each "Input data" page shows, by its path: going back or
    // forward to that page makes it the window's request again.
    struct TCapture {
        bool Post = false;
        std::string Query, ContentType, ActionQuery, Charset;
    };
    std::map<std::string, TCapture> StepCaptures;
    // A form page's bytes into the source pane, read in the page's encoding.
    void ShowFormSource(const std::string& bytes);
    // Writes the source pane to a file in that encoding; false when it could
    // not be written (a character the encoding cannot hold is named first).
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
    // Adds a chosen file to the list (the steps after the open dialog).
    void AddInputFile(const std::string& path);
};

// The CGI part of window w (nullptr when the window was built without it).
inline TCgiWindowPart* CgiPart(const TMF_Cod* w) { return TScriptWindowPartState::Of<TCgiWindowPart>(w); }
