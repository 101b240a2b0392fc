// The script-window form: layout, creation, placement, resizing, the status
// bar of the script editor and the per-slot event handlers.
#include "scriptwin/MF_Cod.h"

#include <algorithm>
#include <type_traits>

#include "platform/vcl/Builders.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "mainbar/MainBar.h"
#include "scriptwin/Commands.h"
#include "syntax/PerlScheme.h"

TMF_Cod* MF_Cod = nullptr;
TMF_Cod_10* MF_Cod_10 = nullptr;
TMF_Cod_11* MF_Cod_11 = nullptr;
TMF_Cod_12* MF_Cod_12 = nullptr;
TMF_Cod_13* MF_Cod_13 = nullptr;
TMF_Cod_14* MF_Cod_14 = nullptr;
TMF_Cod_15* MF_Cod_15 = nullptr;
TMF_Cod_16* MF_Cod_16 = nullptr;
TMF_Cod_17* MF_Cod_17 = nullptr;
TMF_Cod_18* MF_Cod_18 = nullptr;
TMF_Cod_19* MF_Cod_19 = nullptr;

std::array<std::string, 100> CurrentMenuValues;

namespace {

std::vector<TScriptWindowPart>& WindowParts() {
    static std::vector<TScriptWindowPart> parts;
    return parts;
}

}   // namespace

void SetScriptWindowParts(std::vector<TScriptWindowPart> parts) { WindowParts() = std::move(parts); }

std::vector<THeldFile> ScriptWindowHeldFiles(TMF_CodSlot* w) {
    std::vector<THeldFile> held;
    for (const TScriptWindowPart& part : WindowParts())
        if (part.HeldFiles)
            for (const THeldFile& f : part.HeldFiles(w)) held.push_back(f);
    return held;
}

void ScriptWindowFileRenamed(TMF_CodSlot* w, const std::string& oldPath, const std::string& newPath) {
    for (const THeldFile& f : ScriptWindowHeldFiles(w)) {
        const std::string moved = MovedPath(*f.Path, oldPath, newPath);
        if (!moved.empty()) *f.Path = moved;
    }
    for (const TScriptWindowPart& part : WindowParts())
        if (part.Renamed) part.Renamed(w, oldPath, newPath);
}

std::string MovedPath(const std::string& held, const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || held.empty()) return {};
    if (held == oldPath) return newPath;
    if (held.size() > oldPath.size() && held.compare(0, oldPath.size(), oldPath) == 0 && held[oldPath.size()] == '/')
        return newPath + held.substr(oldPath.size());
    return {};
}

void ScriptWindowScriptReplaced(TMF_Cod* w) {
    for (const TScriptWindowPart& part : WindowParts())
        if (part.ScriptReplaced) part.ScriptReplaced(w);
}

void ScriptWindowInputModeChanged(TMF_CodSlot* w) {
    for (const TScriptWindowPart& part : WindowParts())
        if (part.InputModeChanged) part.InputModeChanged(w);
}

namespace {

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name) {
    auto* c = new T(owner);
    c->SetName(name);
    if constexpr (std::is_base_of_v<TControl, T>) {
        if (parent) c->SetParent(parent);
    }
    return c;
}

TTabSheet* Page(TComponent* owner, TPageControl* pc, const char* name, const char* caption) {
    auto* p = new TTabSheet(owner);
    p->SetName(name);
    p->SetCaption(caption);
    p->SetPageControl(pc);
    return p;
}

template <class T>
T*& SlotPointer();
template <>
TMF_Cod_10*& SlotPointer<TMF_Cod_10>() {
    return MF_Cod_10;
}
template <>
TMF_Cod_11*& SlotPointer<TMF_Cod_11>() {
    return MF_Cod_11;
}
template <>
TMF_Cod_12*& SlotPointer<TMF_Cod_12>() {
    return MF_Cod_12;
}
template <>
TMF_Cod_13*& SlotPointer<TMF_Cod_13>() {
    return MF_Cod_13;
}
template <>
TMF_Cod_14*& SlotPointer<TMF_Cod_14>() {
    return MF_Cod_14;
}
template <>
TMF_Cod_15*& SlotPointer<TMF_Cod_15>() {
    return MF_Cod_15;
}
template <>
TMF_Cod_16*& SlotPointer<TMF_Cod_16>() {
    return MF_Cod_16;
}
template <>
TMF_Cod_17*& SlotPointer<TMF_Cod_17>() {
    return MF_Cod_17;
}
template <>
TMF_Cod_18*& SlotPointer<TMF_Cod_18>() {
    return MF_Cod_18;
}
template <>
TMF_Cod_19*& SlotPointer<TMF_Cod_19>() {
    return MF_Cod_19;
}

template <int K>
TMF_CodSlot* Create() {
    using T = TMF_Cod_Slot<K>;
    Application->CreateForm(SlotPointer<T>());
    return SlotPointer<T>();
}

}   // namespace

TMF_CodSlot* ScriptWindow(int slot) {
    switch (slot) {
        case 0:
            return MF_Cod_10;
        case 1:
            return MF_Cod_11;
        case 2:
            return MF_Cod_12;
        case 3:
            return MF_Cod_13;
        case 4:
            return MF_Cod_14;
        case 5:
            return MF_Cod_15;
        case 6:
            return MF_Cod_16;
        case 7:
            return MF_Cod_17;
        case 8:
            return MF_Cod_18;
        case 9:
            return MF_Cod_19;
        default:
            return nullptr;
    }
}

TMF_CodSlot* CreateScriptWindow(int slot) {
    switch (slot) {
        case 0:
            return Create<0>();
        case 1:
            return Create<1>();
        case 2:
            return Create<2>();
        case 3:
            return Create<3>();
        case 4:
            return Create<4>();
        case 5:
            return Create<5>();
        case 6:
            return Create<6>();
        case 7:
            return Create<7>();
        case 8:
            return Create<8>();
        case 9:
            return Create<9>();
        default:
            return nullptr;
    }
}

// ---- TMF_Cod: the layout ---------------------------------------------------------

TMF_Cod::TMF_Cod(TComponent* owner) : TForm(owner) {
    SetName("MF_Cod");
    SetCaption("Script");
    SetConstraints(350, 320, 0, 0);
    SetBounds(0, 0, 740, 480);

    StatusBar1 = Make<TStatusBar>(this, this, "StatusBar1");
    StatusBar1->SetPanelCount(3);   // caret (65), mode (75), the script's encoding
    PageControl1 = Make<TPageControl>(this, this, "PageControl1");
    PageControl1->SetAlign(alClient);
    TabSheet1 = Page(this, PageControl1, "TabSheet1", "Std. Input");
    TabSheet2 = Page(this, PageControl1, "TabSheet2", "Script");
    TabSheet3 = Page(this, PageControl1, "TabSheet3", "Std. Output");

    // "Script": the editor fills the page.
    MemoSource1 = Make<TMemoSource>(this, nullptr, "MemoSource1");
    DCMemo1 = Make<TDCMemo>(this, TabSheet2, "DCMemo1");
    DCMemo1->SetMemoSource(MemoSource1);
    SyntaxParser1 = new TSyntaxParser;
    BuildPerlScheme(SyntaxParser1->SyntaxScheme());
    SyntaxParser1->Loaded();
    DCMemo1->SetSyntaxParser(SyntaxParser1);
    DCMemo1->SetAlign(alClient);
    PopupMenu3 = Make<TPopupMenu>(this, nullptr, "PopupMenu3");
    DCMemo1->SetPopupMenu(PopupMenu3);
    SetActiveControl(DCMemo1);   // a new window takes typing at once
    TMenuItem* root = PopupMenu3->Items();
    // A command of the menu that showed a box or a dialog gives the keyboard
    // back to the script once it has closed.
    root->SetCommandScope(RunGivingKeyboardBack);
    Open1 = NewMenuItem(this, root, "Open1", "Open in the current window...", "Alt+O");
    NewMenuItem(this, root, "N1", "-");
    Cut3 = NewMenuItem(this, root, "Cut3", "Cut", "Ctrl+X");
    Copy4 = NewMenuItem(this, root, "Copy4", "Copy", "Ctrl+C");
    Paste3 = NewMenuItem(this, root, "Paste3", "Paste", "Ctrl+V");
    Delete3 = NewMenuItem(this, root, "Delete3", "Delete", "Ctrl+Del");
    NewMenuItem(this, root, "N2", "-");
    ColumnSelect1 = NewMenuItem(this, root, "ColumnSelect1", "Column Select", "Alt+C");
    SelectAll4 = NewMenuItem(this, root, "SelectAll4", "Select All", "Ctrl+A");
    NewMenuItem(this, root, "N3", "-");
    ToggleComment1 = NewMenuItem(this, root, "ToggleComment1", "Toggle Comment", "Ctrl+T");
    NewMenuItem(this, root, "N4", "-");
    NextBracket1 = NewMenuItem(this, root, "NextBracket1", "Next Bracket", "Ctrl+E");
    PreviousBracket1 = NewMenuItem(this, root, "PreviousBracket1", "Previous Bracket", "Ctrl+U");
    NewMenuItem(this, root, "N5", "-");
    ToggleBookmarks1 = NewMenuItem(this, root, "ToggleBookmarks1", "Toggle Bookmarks");
    GotoBookmarks1 = NewMenuItem(this, root, "GotoBookmarks1", "Goto Bookmarks");
    for (int j = 1; j <= 9; ++j) {
        const std::string n = IntToStr(j);
        const std::string toggleKey = "Ctrl+Shift+" + n, gotoKey = "Ctrl+" + n;
        ToggleBookmarkItems[j - 1] =
            NewMenuItem(this, ToggleBookmarks1, "Bookmark" + n + "1", "Bookmark " + n, toggleKey.c_str());
        GotoBookmarkItems[j - 1] =
            NewMenuItem(this, GotoBookmarks1, "Bookmark" + n + "2", "Bookmark " + n, gotoKey.c_str());
    }
    NewMenuItem(this, root, "N6", "-");
    Properties1 = NewMenuItem(this, root, "Properties1", "Properties...", "Ctrl+F11");
    Open1->OnClick = [this](TObject* s) { Open1Click(s); };
    // "Properties..." opens the main bar's Properties dialog.
    Properties1->OnClick = [](TObject*) {
        if (MainBar && MainBar->Options1->Enabled()) MainBar->RunPropertiesDialog();
    };

    // "Std. Output": text view and browser view under the page's tool bar.
    PageControl3 = Make<TPageControl>(this, TabSheet3, "PageControl3");
    PageControl3->SetAlign(alClient);
    TabSheet7 = Page(this, PageControl3, "TabSheet7", "7");
    TabSheet8 = Page(this, PageControl3, "TabSheet8", "8");
    // The output's text and browser views are chosen by buttons; no tabs.
    for (TTabSheet* t : {TabSheet7, TabSheet8}) t->SetTabVisible(false);
    CppWebBrowser1 = Make<TCppWebBrowser>(this, TabSheet8, "CppWebBrowser1");
    CppWebBrowser1->SetAlign(alClient);
    PageControl4 = Make<TPageControl>(this, TabSheet7, "PageControl4");
    PageControl4->SetHeight(104);
    PageControl4->SetAlign(alBottom);
    TabSheet9 = Page(this, PageControl4, "TabSheet9", "Std. Error");
    TabSheet10 = Page(this, PageControl4, "TabSheet10", " pager ");
    StringGrid1 = Make<TStringGrid>(this, TabSheet9, "StringGrid1");
    StringGrid1->SetFixedRows(0);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetColCount(1);
    StringGrid1->SetRowCount(50);
    StringGrid1->SetAlign(alClient);
    SynEdit1 = Make<TSynEdit>(this, TabSheet10, "SynEdit1");
    SynEdit1->SetReadOnly(true);
    SynEdit1->SetAlign(alClient);
    PageControl4->SetActivePage(TabSheet10);
    Splitter1 = Make<TSplitter>(this, TabSheet7, "Splitter1");
    Splitter1->SetHeight(2);
    Splitter1->SetMinSize(80);
    Splitter1->SetAlign(alBottom);
    Panel1 = Make<TPanel>(this, TabSheet7, "Panel1");
    Panel1->SetHeight(35);
    Panel1->SetAlign(alBottom);
    CheckBox1 = Make<TCheckBox>(this, Panel1, "CheckBox1");
    CheckBox1->SetBounds(10, 4, 105, 25);
    CheckBox1->SetCaption("  Interactive I/O:");
    CheckBox1->SetChecked(true);
    ComboBox1 = Make<TComboBox>(this, Panel1, "ComboBox1");
    // The input line starts after the check box, which is as wide as its caption.
    const int inputLeft = std::max(118, CheckBox1->Left() + CheckBox1->Width() + 3);
    ComboBox1->SetBounds(inputLeft, 6, 609 - inputLeft, 21);
    ComboBox1->SetMaxLength(55);
    BitBtn1 = Make<TBitBtn>(this, Panel1, "BitBtn1");
    BitBtn1->SetBounds(626, 6, 73, 22);
    BitBtn1->SetCaption("Enter");
    BitBtn1->SetEnabled(false);
    SynEdit4 = Make<TSynEdit>(this, TabSheet7, "SynEdit4");
    SynEdit4->SetAlign(alClient);
    SynHTMLSyn2 = Make<TSynHTMLSyn>(this, nullptr, "SynHTMLSyn2");
    SynEdit4->SetHighlighter(SynHTMLSyn2);
    PopupMenu2 = Make<TPopupMenu>(this, nullptr, "PopupMenu2");
    PopupMenu4 = Make<TPopupMenu>(this, nullptr, "PopupMenu4");
    ToolBar3 = Make<TToolBar>(this, TabSheet3, "ToolBar3");
    ToolBar3->SetBounds(0, 0, 724, 28);
    ToolBar3->SetAlign(alTop);   // the views stand below the buttons
    // Its buttons and the panes' pop-up menus: the output pane part (run/), below.

    // "Std. Input": five sub-pages switched by the mode buttons.
    PageControl2 = Make<TPageControl>(this, TabSheet1, "PageControl2");
    PageControl2->SetAlign(alClient);
    TabSheet5 = Page(this, PageControl2, "TabSheet5", "5");
    TabSheet6 = Page(this, PageControl2, "TabSheet6", "6");
    TabSheet4 = Page(this, PageControl2, "TabSheet4", "4");
    TabSheet11 = Page(this, PageControl2, "TabSheet11", "11");
    TabSheet12 = Page(this, PageControl2, "TabSheet12", "12");
    // The mode buttons choose these pages; their tabs are not shown.
    for (TTabSheet* t : {TabSheet4, TabSheet5, TabSheet6, TabSheet11, TabSheet12}) t->SetTabVisible(false);
    MemoEx1 = Make<TMemoEx>(this, TabSheet5, "MemoEx1");
    MemoEx1->SetReadOnly(true);
    MemoEx1->SetHeight(60);
    MemoEx1->SetAlign(alBottom);
    MLStringGrid1 = Make<TMLStringGrid>(this, TabSheet5, "MLStringGrid1");
    MLStringGrid1->SetColCount(5);
    MLStringGrid1->SetRowCount(101);
    MLStringGrid1->SetAlign(alClient);
    Label1 = Make<TLabel>(this, TabSheet6, "Label1");
    Label1->SetBounds(16, 16, 300, 40);
    Label1->SetCaption("To enter data interactively\r\nuse tab sheet Std. Output.");
    CppWebBrowser2 = Make<TCppWebBrowser>(this, TabSheet4, "CppWebBrowser2");
    CppWebBrowser2->SetAlign(alClient);
    SynEdit2 = Make<TSynEdit>(this, TabSheet11, "SynEdit2");
    SynEdit2->SetHeight(120);
    SynEdit2->SetAlign(alBottom);
    StringGrid3 = Make<TStringGrid>(this, TabSheet11, "StringGrid3");
    StringGrid3->SetColCount(3);
    StringGrid3->SetRowCount(2);
    StringGrid3->SetAlign(alClient);
    SynEdit3 = Make<TSynEdit>(this, TabSheet12, "SynEdit3");
    SynEdit3->SetAlign(alClient);
    SynHTMLSyn1 = Make<TSynHTMLSyn>(this, nullptr, "SynHTMLSyn1");
    SynEdit3->SetHighlighter(SynHTMLSyn1);
    ToolBar1 = Make<TToolBar>(this, TabSheet1, "ToolBar1");
    ToolBar1->SetBounds(0, 0, 724, 28);
    ToolBar1->SetAlign(alTop);   // the mode's page stands below the buttons
    ToolButton1 = NewToolButton(this, ToolBar1, "ToolButton1", "Query from browser", "internet-web-browser", tbsCheck);
    ToolButton2 = NewToolButton(this, ToolBar1, "ToolButton2", "Query editor", "accessories-text-editor", tbsCheck);
    ToolButton3 = NewToolButton(this, ToolBar1, "ToolButton3", "Interactive I/O", "utilities-terminal", tbsCheck);
    ToolButton5 = NewToolButton(this, ToolBar1, "ToolButton5", "Input files", "folder", tbsCheck);
    for (TToolButton* b : {ToolButton1, ToolButton2, ToolButton3, ToolButton5}) b->SetGrouped(true);
    ToolButton2->SetDown(true);
    ToolBar4 = Make<TToolBar>(this, TabSheet1, "ToolBar4");
    ToolBar4->SetBounds(94, 0, 630, 28);
    ToolBar6 = Make<TToolBar>(this, TabSheet1, "ToolBar6");
    ToolBar6->SetBounds(144, 0, 580, 28);
    ToolButton56 = NewToolButton(this, ToolBar6, "ToolButton56", "Go back", "go-previous", tbsButton);
    ToolButton57 = NewToolButton(this, ToolBar6, "ToolButton57", "Go forward", "go-next", tbsButton);
    ToolButton18 = NewToolButton(this, ToolBar6, "ToolButton18", "Multiple Steps", "view-refresh", tbsCheck);
    ToolButton19 = NewToolButton(this, ToolBar6, "ToolButton19", "Autorun", "media-seek-forward", tbsCheck);
    ToolBar7 = Make<TToolBar>(this, TabSheet1, "ToolBar7");
    ToolBar7->SetBounds(94, 0, 630, 28);
    ToolBar8 = Make<TToolBar>(this, TabSheet1, "ToolBar8");
    ToolBar8->SetBounds(94, 0, 630, 28);
    ToolButton37 = NewToolButton(this, ToolBar8, "ToolButton37", "Open", "document-open", tbsButton);
    ToolButton46 = NewToolButton(this, ToolBar8, "ToolButton46", "Edit", "", tbsCheck);
    ToolButton46->SetPicture("accessories-text-editor", "go-previous");   // up: edit the source; down: back to the page
    ToolBar9 = Make<TToolBar>(this, TabSheet1, "ToolBar9");
    ToolBar9->SetBounds(144, 0, 580, 28);
    for (TToolBar* b : {ToolBar6, ToolBar7, ToolBar8, ToolBar9}) b->SetVisible(false);
    PlaceStdInputToolBars(724 + 16);

    // Pictures by index: the request methods (29 GET, 30 POST, 31 the page's
    // own choice) and the form controls a query row can be (36 to 40, in the
    // order of the "Component" menu). The buttons show them by their index.
    ImageList1 = Make<TImageList>(this, nullptr, "ImageList1");
    ImageList1->SetTextPicture(29, "GET", 0xB46D2E);
    ImageList1->SetTextPicture(30, "POST", 0x1E6CD9);
    ImageList1->SetTextPicture(31, "G/P", 0x807870);
    ImageList1->SetControlPicture(36, cpOneLineTextBox);
    ImageList1->SetControlPicture(37, cpScrollingTextBox);
    ImageList1->SetControlPicture(38, cpCheckBox);
    ImageList1->SetControlPicture(39, cpRadioButton);
    ImageList1->SetControlPicture(40, cpDropDownMenu);
    ToolBar4->SetImages(ImageList1);
    ToolBar6->SetImages(ImageList1);

    Timer1 = Make<TTimer>(this, nullptr, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    OpenDialog1 = Make<TOpenDialog>(this, nullptr, "OpenDialog1");
    OpenDialog2 = Make<TOpenDialog>(this, nullptr, "OpenDialog2");
    OpenDialog3 = Make<TOpenDialog>(this, nullptr, "OpenDialog3");
    OpenDialog4 = Make<TOpenDialog>(this, nullptr, "OpenDialog4");
    SaveDialog1 = Make<TSaveDialog>(this, nullptr, "SaveDialog1");
    SaveDialog2 = Make<TSaveDialog>(this, nullptr, "SaveDialog2");
    SaveDialog3 = Make<TSaveDialog>(this, nullptr, "SaveDialog3");
    SaveDialog4 = Make<TSaveDialog>(this, nullptr, "SaveDialog4");
    PopupMenu1 = Make<TPopupMenu>(this, nullptr, "PopupMenu1");
    PopupMenu5 = Make<TPopupMenu>(this, nullptr, "PopupMenu5");
    PopupMenu6 = Make<TPopupMenu>(this, nullptr, "PopupMenu6");
    PopupMenu7 = Make<TPopupMenu>(this, nullptr, "PopupMenu7");
    PopupMenu8 = Make<TPopupMenu>(this, nullptr, "PopupMenu8");
    PopupMenu9 = Make<TPopupMenu>(this, nullptr, "PopupMenu9");
    PopupMenu9->SetImages(ImageList1);   // each component beside the picture the button then shows

    // The output pane commands (run/), the query editor, form capture and
    // input files (cgi/), the edit commands of the editor's menu (edit/).
    for (const TScriptWindowPart& part : WindowParts())
        if (part.Create)
            if (std::unique_ptr<TScriptWindowPartState> state = part.Create(this))
                PartStates.push_back(std::move(state));
    PlaceStdInputToolBars(724 + 16);

    PageControl1->SetActivePage(TabSheet2);
    PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
    // However the "Script" page comes back (its tab clicked, a key, a command
    // that turns to it), the keys typed next go into its editor: the control
    // that had them lies on a page now hidden. In a window that is not the
    // active one the editor only becomes the control that gets them once it is.
    TabSheet2->OnShow = [this](TObject*) { DCMemo1->SetFocus(); };
    DCMemo1->OnStateChange = [this](TObject* s, unsigned st) { DCMemo1StateChange(s, st); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnCanResize = [this](TObject* s, int& w, int& h, bool& r) { FormCanResize(s, w, h, r); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Visible in its layout: the application shows it right after creating it.
    SetVisible(true);
}

TMF_Cod::~TMF_Cod() {
    FreeTextLists();
    // The editor lets go of its highlighter before the highlighter goes.
    DCMemo1->SetSyntaxParser(nullptr);
    delete SyntaxParser1;
    SyntaxParser1 = nullptr;
}

void TMF_Cod::FormCreate(TObject*) {
    const char* heads[5] = {"", " Component", " Key", " Value", " Comment"};
    for (int c = 0; c < 5; ++c) MLStringGrid1->SetCells(c, 0, heads[c]);
    NumberQueryRows();
    if (!OutputHtmlLines) OutputHtmlLines = new TStringList;
    if (!InputPageLines) InputPageLines = new TStringList;
    BrowserPageFresh = true;
    const char* files[3] = {"", " File", " Path"};
    for (int c = 0; c < 3; ++c) StringGrid3->SetCells(c, 0, files[c]);
}

void TMF_Cod::FormDestroy(TObject*) { FreeTextLists(); }

void TMF_Cod::FreeTextLists() {
    delete OutputHtmlLines;
    OutputHtmlLines = nullptr;
    delete InputPageLines;
    InputPageLines = nullptr;
}

void TMF_Cod::NumberQueryRows() {
    for (int r = 1; r <= 100; ++r) MLStringGrid1->SetCells(0, r, IntToStr(r));
}

void TMF_Cod::ShowErrorBox(int code) { ShowNumberedError(code); }

void TMF_Cod::FormCanResize(TObject*, int& NewWidth, int&, bool&) { FitToWidth(NewWidth); }

void TMF_Cod::FitToWidth(int w) {
    ToolBar1->SetWidth(w - 16);
    ToolBar3->SetWidth(w - 16);
    PlaceStdInputToolBars(w);
    ComboBox1->SetWidth(w - 249);
    BitBtn1->SetLeft(w - 114);
}

void TMF_Cod::PlaceStdInputToolBars(int width) {
    // The mode buttons come first; the tool bars of the chosen mode stand right
    // after them, and the form-source bar's neighbours after its "Edit" button.
    // Text buttons are wider than icons, so the places follow the buttons.
    // The form-source bar takes only its buttons' width: the bars beside it
    // would lie under it and take no click.
    const int modes = ToolBar1->ContentWidth();
    for (TToolBar* b : {ToolBar4, ToolBar7}) b->SetBounds(modes, 0, std::max(0, width - 16 - modes), 28);
    const int afterEdit = modes + ToolBar8->ContentWidth();
    ToolBar8->SetBounds(modes, 0, std::max(0, std::min(afterEdit, width - 16) - modes), 28);
    for (TToolBar* b : {ToolBar9, ToolBar6}) b->SetBounds(afterEdit, 0, std::max(0, width - 16 - afterEdit), 28);
}

void TMF_Cod::ShowCaretPanel() {
    const int line = DCMemo1->CaretLine() + 1, col = DCMemo1->CaretColumn() + 1;
    int blanks;
    if (line <= 9) blanks = 5;
    else if (line <= 99) blanks = 4;
    else if (line <= 999) blanks = 3;
    else if (line <= 9999) blanks = 2;
    else if (line <= 99999 && col <= 999) blanks = 1;
    else if (line <= 999999 && line >= 100000 && col <= 99) blanks = 0;
    else return;   // too wide for the panel: it keeps its text
    StatusBar1->SetPanelText(0, std::string(static_cast<size_t>(blanks), ' ') + IntToStr(line) + ": " + IntToStr(col));
}

void TMF_Cod::ShowModePanel() { StatusBar1->SetPanelText(1, TDCMemo::OverwriteMode() ? " Overwrite" : " Insert"); }

void TMF_Cod::ShowEncodingPanel() {
    const std::string text = " " + MemoSource1->EncodingName();
    if (StatusBar1->PanelText(2) != text) StatusBar1->SetPanelText(2, text);
}

void TMF_Cod::PageControl1Change(TObject*) {
    // The Std. Output page shows its output as a page at a click: the
    // browser engine starts while the user looks, not after that click.
    if (PageControl1->ActivePage() == TabSheet3) TCppWebBrowser::StartEngineWhenQuiet();
    if (PageControl1->ActivePageIndex() == 1) {
        ShowCaretPanel();
        ShowModePanel();
    } else {
        StatusBar1->SetPanelText(0, "");
        StatusBar1->SetPanelText(1, "");
    }
}

void TMF_Cod::DCMemo1StateChange(TObject*, unsigned State) {
    ShowEncodingPanel();
    const bool scriptPage = PageControl1->ActivePageIndex() == 1;
    if ((State & msCaretPosition) && MainBar && MainBar->DebuggerKind != "1") {
        const bool on = DCMemo1->CaretLine() != 0 && scriptPage;
        MainBar->EnableToggleBreakpoint(on);
    }
    if (scriptPage) {
        ShowCaretPanel();
        ShowModePanel();
    }
}

// ---- the slot classes --------------------------------------------------------------

TMF_CodSlot::TMF_CodSlot(TComponent* owner, int slot) : TMF_Cod(owner), SlotNumber(slot) {
    SetName("MF_Cod_1" + IntToStr(slot));
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnResize = [this](TObject* s) { FormResize(s); };
    DCMemo1->OnEnter = [this](TObject* s) { DCMemo1Enter(s); };
    DCMemo1->OnExit = [this](TObject* s) { DCMemo1Exit(s); };
    DCMemo1->OnChange = [this](TObject* s) { DCMemo1Change(s); };
    DCMemo1->OnSelectionChange = [this](TObject* s) { DCMemo1SelectionChange(s); };
    // The error-line jump, the input line and the breakpoint gutter (run/).
    for (const TScriptWindowPart& part : WindowParts())
        if (part.BindSlot) part.BindSlot(this);
}

void TMF_CodSlot::FormShow(TObject*) {
    // The place is set once, when the window is first shown.
    if (ShownBefore()) return;
    const int j = SlotNumber % 5;
    const int offset = MainBar ? MainBar->SideWindowTopOffset() : 0;
    const int left = 211 + 21 * j, top = offset + 83 + 22 * j, width = Screen->Width() - 215 - 21 * j;
    int height = Height();
    if (Screen->Height() < top + 517) height = Screen->Height() - top - 37;
    SetBounds(left, top, width, height);
    ComboBox1->SetWidth(width - 249);
    BitBtn1->SetLeft(width - 114);
    for (const TScriptWindowPart& part : WindowParts())   // the input line's history (run/)
        if (part.Show) part.Show(this);
}

void TMF_CodSlot::FormResize(TObject*) {
    FitToWidth(Width());
    if (!MainBar) return;
    const bool full = MainBar->FullScreen1->Checked();
    if (Top() < 0 && MainBar->Top() < Screen->Height() / 8 && !full) {
        const int newTop = MainBar->Top() + MainBar->Height() + 2;
        int height = Height();
        if (newTop < height) height -= newTop;
        SetBounds(Left(), newTop, Width(), height);
    } else if (MainBar->WindowsVersion == wvWinXP && full && Left() < 0 && Top() > 0 && Screen->Width() < Width() &&
               Screen->Width() < Left() + Width()) {
        const int t = Top();
        SetBounds(Left(), -2, Width(), Height() + t);
    }
}

void TMF_CodSlot::FormActivate(TObject*) { MakeCurrent(); }

void TMF_CodSlot::MakeCurrent() {
    if (MainBar) SetCurrentWindow(SlotNumber);
}

void TMF_CodSlot::FormCloseQuery(TObject*, bool& CanClose) { CanClose = AskToSaveChanges(); }

bool TMF_CodSlot::AskToSaveChanges() {
    bool CanClose = true;
    // A save under way ends first: a failed one leaves the script unsaved.
    FinishScriptSave(this);
    if (!ScriptModified) return CanClose;
    const int answer = MessageDlg("Save changes to " + Caption() + "?", mtConfirmation,
                                  TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
    if (answer == mrYes) {
        MakeCurrent();
        try {
            SaveCurrentScript();
            FinishScriptSave(this);
        } catch (const std::exception& e) {
            Application->ShowException(e);
        }
        // A cancelled Save dialog or a failed write leaves the script unsaved:
        // the window stays open with its text, as after Cancel.
        if (ScriptModified) {
            CanClose = false;
            ScriptSession.CloseAllAllowed = false;
        }
    } else if (answer != mrNo) {
        CanClose = false;
        ScriptSession.CloseAllAllowed = false;
    }
    return CanClose;
}

void TMF_CodSlot::FormClose(TObject*, TCloseAction& Action) {
    const int k = SlotNumber;
    FinishScriptSave(this);
    // The window's run ends, and what the poll has not yet read of it goes
    // with the window: a window opened later in this slot never shows it (run/).
    for (const TScriptWindowPart& part : WindowParts())
        if (part.Closed) part.Closed(this);
    RemoveScriptFromMenus(k);
    MainBar->DisableFileCommands("Close");
    MainBar->DisableEditorCommands();
    MainBar->DisableTextCommands();
    MainBar->ClearallBreakpoint1->SetEnabled(false);
    ScriptSlots[k].InUse = false;
    bool any = false;
    for (const TScriptSlot& s : ScriptSlots) any = any || s.InUse;
    if (!any) {
        MainBar->ResetFindNext();
        MainBar->DisableWindowCommands();
    }
    Action = caFree;
}

void TMF_CodSlot::DCMemo1Enter(TObject*) {
    if (PageControl1->ActivePageIndex() != 1 || !MainBar) return;
    const int k = SlotNumber;
    if (DCMemo1->CaretLine() != 0 && MainBar->DebuggerKind != "1") {
        MainBar->EnableToggleBreakpoint(true);
    }
    MainBar->UpdateBreakpointCommands(k);
    MainBar->UpdateUndoCommands(k);
    MainBar->UpdateClipboardCommands(k);
    MainBar->UpdateBookmarkCommands(k);
    MainBar->EnableSearchCommands();
}

void TMF_CodSlot::DCMemo1Exit(TObject*) {
    if (!MainBar) return;
    MainBar->EnableToggleBreakpoint(false);
    MainBar->ClearallBreakpoint1->SetEnabled(false);
    MainBar->DisableEditorCommands();
    MainBar->DisableTextCommands();
}

void TMF_CodSlot::DCMemo1Change(TObject*) {
    const int k = SlotNumber;
    ScriptModified = true;
    ScriptSlots[k].EditedSinceRun = true;
    for (const TScriptWindowPart& part : WindowParts())   // the debugger's line marking (run/)
        if (part.Edited) part.Edited(this);
    if (!MainBar) return;
    MainBar->UpdateUndoCommands(k);
    MainBar->EnableSaveCommands();
}

void TMF_CodSlot::DCMemo1SelectionChange(TObject*) {
    if (MainBar) MainBar->UpdateClipboardCommands(SlotNumber);
}
