// The "Query from browser" mode of a script window: a form page in the
// browser pane whose submission is captured instead of sent, the "Input data"
// page that shows it, the request method override, Multiple Steps and
// Autorun, and the form page's source with Open, Edit, Save and Save As.
#include "cgi/PaneMenu.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "scriptwin/MF_Cod.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "mainbar/SlotState.h"

namespace {

// Pictures of the "Edit" and "Request method" buttons.
constexpr int kEditPicture = 21, kBackToPagePicture = 33;
constexpr int kDefaultPicture = 31, kGetPicture = 29, kPostPicture = 30;
// Identical submissions without a user action before Autorun gives up.
constexpr int kRepeatLimit = 3;

const char kFormFilter[] = "HTML files (*.html;*.htm;*.shtml;*.shtm)|*.HTML;*.HTM;*.SHTML;*.SHTM|All files (*.*)|*.*";
const char kSourceFilter[] =
    "HTML files (*.htm;*.html;*.shtml;*.shtm)|*.HTM;*.HTML;*.SHTML;*.SHTM|Text files (*.txt)|*.TXT|All files (*.*)|*.*";

// Captured data shown inside a page: markup in it is shown, never obeyed.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The local path a page's "file:" address names: "%" with two hexadecimal
// digits is the byte they give; a "+" is a "+" in a path.
bool LocalPathOfAddress(const std::string& address, std::string& path) {
    static const std::string prefix = "file://";
    if (address.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = address.substr(prefix.size());
    if (rest.empty() || rest[0] != '/') return false;   // a file on another host
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos) rest.erase(end);
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    path.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return true;
}

}   // namespace

void TMF_Cod::CreateFormCapture() {
    ToolButton46->SetEnabled(false);
    ToolButton46->SetImageIndex(kEditPicture);
    ToolButton56->SetEnabled(false);
    ToolButton57->SetEnabled(false);
    ToolButton50 = StdInputToolButton(this, ToolBar6, "ToolButton50", "Request method", tbsDropDown);
    ToolButton50->SetDropdownMenu(PopupMenu5);
    ToolButton50->SetImageIndex(kDefaultPicture);
    Default1 = StdInputMenuItem(this, PopupMenu5, "Default1", "Default");
    GET1 = StdInputMenuItem(this, PopupMenu5, "GET1", "GET");
    POST1 = StdInputMenuItem(this, PopupMenu5, "POST1", "POST");
    Default1->SetChecked(true);
    ToolButton38 = StdInputToolButton(this, ToolBar9, "ToolButton38", "Save");
    ToolButton39 = StdInputToolButton(this, ToolBar9, "ToolButton39", "Save As");
    ToolButton44 = StdInputToolButton(this, ToolBar9, "ToolButton44", "Syntax highlight disable", tbsCheck);
    ToolButton38->SetPicture("document-save");
    ToolButton39->SetPicture("document-save-as");
    ToolButton44->SetPicture("format-text-bold");
    ToolButton38->SetEnabled(false);

    const auto items = BindTextPaneMenu(this, SynEdit3, PopupMenu6,
                                        {"Undo3", "N14", "Cut4", "Copy5", "Paste4", "Delete4", "N15", "SelectAll5"});
    Undo3 = items[0], Cut4 = items[1], Copy5 = items[2], Paste4 = items[3], Delete4 = items[4], SelectAll5 = items[5];

    OpenDialog3->SetFilter(kFormFilter);
    SaveDialog4->SetFilter(kSourceFilter);

    ToolButton1->OnClick = [this](TObject* s) { ToolButton1Click(s); };
    CppWebBrowser2->OnBeforeNavigate2 = [this](TObject* s, const TBrowserNavigation& n, bool& c) {
        CppWebBrowser2BeforeNavigate2(s, n, c);
    };
    CppWebBrowser2->OnCommandStateChange = [this](TObject* s, int c, bool e) {
        CppWebBrowser2CommandStateChange(s, c, e);
    };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Default1->OnClick = [this](TObject*) { SetMethodChoice(mcDefault); };
    GET1->OnClick = [this](TObject*) { SetMethodChoice(mcGet); };
    POST1->OnClick = [this](TObject*) { SetMethodChoice(mcPost); };
    ToolButton37->OnClick = [this](TObject* s) { ToolButton37Click(s); };
    ToolButton46->OnClick = [this](TObject* s) { ToolButton46Click(s); };
    SynEdit3->OnChange = [this](TObject*) { ToolButton38->SetEnabled(true); };
    ToolButton38->OnClick = [this](TObject* s) { ToolButton38Click(s); };
    ToolButton39->OnClick = [this](TObject* s) { ToolButton39Click(s); };
    ToolButton44->OnClick = [this](TObject* s) { ToolButton44Click(s); };
    ToolButton56->OnClick = [this](TObject*) { CppWebBrowser2->GoBack(); };
    ToolButton57->OnClick = [this](TObject*) { CppWebBrowser2->GoForward(); };
}

// ---- the pane and its capture ------------------------------------------------------------------

void TMF_Cod::ToolButton1Click(TObject*) {
    PageControl2->SetActivePageIndex(2);
    ToolButton46->SetDown(false);
    for (TToolBar* b : {ToolBar9, ToolBar7, ToolBar4}) b->SetVisible(false);
    ToolBar8->SetVisible(true);
    ToolBar6->SetVisible(true);
    ToolButton46->SetImageIndex(kEditPicture);
    if (BrowserPageFresh) {
        CppWebBrowser2->Navigate("about:blank");
        BrowserPageFresh = false;
    }
}

namespace {

// The query of an address: after the first "?", without a fragment, which is
// never sent to a server; empty when there is no "?".
std::string QueryOfAddress(const std::string& url) {
    const size_t q = url.find('?');
    if (q == std::string::npos) return "";
    const size_t hash = url.find('#', q);
    return url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
}

}   // namespace

void TMF_Cod::CppWebBrowser2BeforeNavigate2(TObject*, const TBrowserNavigation& Navigation, bool& Cancel) {
    // A form submitted in the page, or a link of the page whose address holds
    // a query, is a request; other links, reloads, redirects and the pages
    // the system shows itself go ahead.
    bool captured = false;
    if (CaptureArmed && Navigation.FormSubmission && Navigation.HasPostData) {
        CapturedPost = MethodChoice != mcGet;
        CapturedQuery = Navigation.PostData;
        CapturedContentType = Navigation.ContentType;
        // A web server passes the action's own query beside the body.
        CapturedActionQuery = CapturedPost ? QueryOfAddress(Navigation.URL) : "";
        captured = true;
    } else if (CaptureArmed && (Navigation.FormSubmission || Navigation.LinkClick) &&
               Navigation.URL.find('?') != std::string::npos) {
        CapturedPost = MethodChoice == mcPost;
        CapturedQuery = QueryOfAddress(Navigation.URL);
        CapturedContentType.clear();
        CapturedActionQuery.clear();
        captured = true;
    }
    if (captured) {
        const std::string key = (CapturedPost ? "POST\n" : "GET\n") + CapturedQuery;
        if (!Navigation.UserAction && key == LastSubmission) ++RepeatedSubmissions;
        else RepeatedSubmissions = 0;
        LastSubmission = key;
        Cancel = true;
        Timer1->SetEnabled(true);
    }
    CaptureArmed = true;
}

void TMF_Cod::CppWebBrowser2CommandStateChange(TObject*, int Command, bool Enable) {
    if (Command == TCppWebBrowser::CSC_NAVIGATEFORWARD) ToolButton57->SetEnabled(Enable);
    else if (Command == TCppWebBrowser::CSC_NAVIGATEBACK) ToolButton56->SetEnabled(Enable);
}

// The capture is shown after the tick: it can show a box and start a run,
// which do not belong inside the timer's call. The timer stops at once, so
// one capture is shown once.
void TMF_Cod::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    Application->QueueCall([k = Slot, serial = Serial] {
        if (!ScriptSlots[k].InUse) return;
        TMF_CodSlot* w = ScriptWindow(k);
        if (w && w->Serial == serial) w->ShowCapturedRequest();
    });
}

std::string TMF_Cod::InputDataPagePath() const { return ScratchFolder + "run1" + IntToStr(Slot) + ".htm"; }

void TMF_Cod::ShowCapturedRequest() {
    const int k = Slot;
    const bool autorun = ToolButton19->Down();
    if (ToolButton18->Down() && autorun) {
        Timer1->SetEnabled(false);
    } else {
        const std::string page = InputDataPagePath();
        InputPageLines->Clear();
        InputPageLines->Add(
            "<html>\r\n<head>\r\n<title>Input data</title>\r\n</head>\r\n\r\n<body bgcolor=\"#FFFFFF\">\r\n");
        if (!autorun)
            InputPageLines->Add(
                "<p><font face=\"Verdana\" size=\"3\" color=\"#000000\"><strong>Now you can run "
                "script...</strong></font></p>\r\n");
        InputPageLines->Add(
            "<p><strong><font face=\"Verdana\" size=\"3\" "
            "color=\"#000000\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; </font><font");
        InputPageLines->Add("face=\"Verdana\" size=\"3\" color=\"#008000\">Input data</font></strong></p>\r\n");
        InputPageLines->Add(
            "<p><font face=\"Verdana\" size=\"2\"><strong><font color=\"#000000\">Request method: "
            "</font><font\r\ncolor=\"#000080\">");
        InputPageLines->Add(CapturedPost ? "POST" : "GET");
        InputPageLines->Add("</font><font color=\"#000000\"><br>");
        if (CapturedPost)
            InputPageLines->Add("Content length: </font><font color=\"#000080\">" +
                                IntToStr(static_cast<int>(CapturedQuery.size())) +
                                "</font><font color=\"#000000\"><br>STDIN: </font><font color=\"#000080\">");
        else InputPageLines->Add("Query string: </font><font color=\"#000080\">");
        InputPageLines->Add(HtmlEscaped(CapturedQuery));
        InputPageLines->Add("</font></strong></font></p>\r\n</body>\r\n</html>\r\n");
        bool written = true;
        try {
            SaveFileBytes(page, InputPageLines->Text());
        } catch (const std::exception&) {
            written = false;
        }
        // Stopped before anything can fail again: one attempt per capture.
        Timer1->SetEnabled(false);
        Sleep(200);
        if (written && FileExists(page)) {
            CaptureArmed = false;
            CppWebBrowser2->Navigate(page);
        } else {
            ShowErrorBox(1283);
        }
    }
    if (!autorun) return;
    if (RepeatedSubmissions >= kRepeatLimit) {
        // A page that submits itself would otherwise run the script forever.
        ToolButton19->SetDown(false);
        RepeatedSubmissions = 0;
        MessageDlg("Autorun stopped: the page sent the same data again\r\nwithout a click or key of yours.",
                   mtInformation, TMsgDlgButtons() << mbOK, 0);
        return;
    }
    RunWindowScript(k);
}

void RunWindowScript(int slot) {
    TMF_CodSlot* w = ScriptWindow(slot);
    if (!w || !MainBar) return;
    w->SetFocus();
    // The activation may come later from the window system; the window is
    // made current now (as its activation would: that is idempotent).
    w->MakeCurrent();
    MainBar->RunCurrentScript();
}

// ---- the request method ----------------------------------------------------------------------

void TMF_Cod::SetMethodChoice(TMethodChoice choice) {
    MethodChoice = choice;
    Default1->SetChecked(choice == mcDefault);
    GET1->SetChecked(choice == mcGet);
    POST1->SetChecked(choice == mcPost);
    ToolButton50->SetImageIndex(choice == mcDefault ? kDefaultPicture : choice == mcGet ? kGetPicture : kPostPicture);
}

// ---- the form page and its source --------------------------------------------------------------

void TMF_Cod::ToolButton37Click(TObject*) {
    OpenDialog3->SetFileName("");
    if (!OpenDialog3->Execute()) return;
    const std::string path = OpenDialog3->FileName();
    SetMethodChoice(mcDefault);
    if (!ToolButton46->Down() && !FileExists(path)) return;
    std::string source;
    try {
        source = LoadFileBytes(path);
    } catch (const std::exception&) {
        MessageDlg("Cannot open file\r\n" + path + ".", mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (!ToolButton46->Down()) {
        CaptureArmed = true;
        CppWebBrowser2->Navigate(path);
    }
    SynEdit3->SetText(source);
    FormPageFile = path;
    ToolButton38->SetEnabled(false);
    ToolButton46->SetEnabled(true);
}

void TMF_Cod::ToolButton46Click(TObject*) {
    if (ToolButton46->Down()) {
        const std::string address = CppWebBrowser2->LocationURL();
        std::string path;
        if (address.size() <= 8 || address == "about:blank") {
            MessageDlg("Cannot open file.", mtError, TMsgDlgButtons() << mbYes, 0);
            ToolButton46->SetDown(false);
            return;
        }
        if (!LocalPathOfAddress(address, path)) {
            // Not a local file: there is no source to edit.
            MessageDlg("Cannot open file\r\n" + address + ".", mtError, TMsgDlgButtons() << mbYes, 0);
            ToolButton46->SetDown(false);
            return;
        }
        std::string source;
        bool loaded = FileExists(path);
        if (loaded) {
            try {
                source = LoadFileBytes(path);
            } catch (const std::exception&) {
                loaded = false;
            }
        }
        if (!loaded) {
            MessageDlg("Cannot open file\r\n" + path + ".", mtError, TMsgDlgButtons() << mbYes, 0);
            ToolButton46->SetDown(false);
            return;
        }
        SynEdit3->SetText(source);
        FormPageFile = path;
        ToolButton38->SetEnabled(false);
        PageControl2->SetActivePageIndex(4);
        ToolBar9->SetVisible(true);
        ToolBar6->SetVisible(false);
        ToolButton46->SetImageIndex(kBackToPagePicture);
        return;
    }
    if (!ToolButton38->Enabled()) {
        ReturnToFormPage(1280);
        return;
    }
    const int answer = MessageDlg("Changes will take effect only after you save them.\r\nSave changes?", mtConfirmation,
                                  TMsgDlgButtons() << mbYes << mbNo << mbCancel, 0);
    if (answer == mrYes) {
        SaveFormSourceFile();
        // A cancelled or failed save keeps the source, and the user with it.
        if (ToolButton38->Enabled()) {
            ToolButton46->SetDown(true);
            return;
        }
        ReturnToFormPage(1281);
    } else if (answer == mrNo) {
        ReturnToFormPage(1282);
    } else {
        ToolButton46->SetDown(true);
    }
}

void TMF_Cod::ReturnToFormPage(int code) {
    PageControl2->SetActivePageIndex(2);
    ToolBar9->SetVisible(false);
    ToolBar6->SetVisible(true);
    ToolButton46->SetImageIndex(kEditPicture);
    if (FileExists(FormPageFile)) {
        CaptureArmed = true;
        CppWebBrowser2->Navigate(FormPageFile);
    } else {
        ShowErrorBox(code);
    }
}

bool TMF_Cod::SaveFormSource(const std::string& path) {
    TStringList lines;
    lines.SetText(SynEdit3->Text());
    try {
        SaveFileBytes(path, lines.Text());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TMF_Cod::SaveFormSourceAs(int errorCode) {
    SaveDialog4->SetFileName("");
    if (!SaveDialog4->Execute()) return false;
    std::string path = SaveDialog4->FileName();
    if (path.find('.') == std::string::npos) path += ".htm";
    if (!SaveFormSource(path)) {
        ShowErrorBox(errorCode);
        return false;
    }
    ToolButton38->SetEnabled(false);
    FormPageFile = path;
    return true;
}

void TMF_Cod::ToolButton38Click(TObject*) { SaveFormSourceFile(); }

void TMF_Cod::SaveFormSourceFile() {
    if (!FormPageFile.empty() && FileExists(FormPageFile)) {
        if (!SaveFormSource(FormPageFile)) {
            ShowErrorBox(1278);
            return;
        }
        ToolButton38->SetEnabled(false);
        return;
    }
    SaveFormSourceAs(1279);
}

void TMF_Cod::ToolButton39Click(TObject*) { SaveFormSourceAs(1277); }

void TMF_Cod::ToolButton44Click(TObject*) {
    SynHTMLSyn1->SetEnabled(!ToolButton44->Down());
    SynEdit3->ApplyHighlighter();
}

void TMF_Cod::PopupMenu6Popup(TObject* Sender) { PopupMenu6->OnPopup(Sender); }
