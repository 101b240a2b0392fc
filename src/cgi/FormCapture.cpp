// The "Query from browser" mode of a script window: a form page in the
// browser pane whose submission is captured instead of sent, the "Input data"
// page that shows it, the request method override, Multiple Steps and
// Autorun, and the form page's source with Open, Edit, Save and Save As.
#include <algorithm>
#include <cctype>

#include "cgi/PaneMenu.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Windows.h"
#include "cgi/CgiWindowPart.h"
#include "mainbar/MainBar.h"
#include "cgi/Commands.h"
#include "mainbar/SlotState.h"
#include "text/TextEncoding.h"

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
// Control bytes (a file's binary content) show as "?", and in windows-1252
// so do the five bytes that set leaves undefined: the engine draws each of
// them as a box of its own, slowly. Data longer than a few KB is shown in
// blocks (a line box each, never splitting a UTF-8 character): one
// paragraph of megabytes is laid out in a time that grows faster than its
// size.
std::string ShownData(const std::string& data, bool utf8) {
    constexpr size_t kBlock = 4096;
    const bool blocks = data.size() > kBlock;
    std::string out;
    out.reserve(data.size() + data.size() / 16 + 16);
    for (size_t start = 0; start < data.size();) {
        size_t end = blocks ? std::min(data.size(), start + kBlock) : data.size();
        while (utf8 && end < data.size() && end > start + 1 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80)
            --end;
        if (blocks) out += "<div>";
        for (size_t i = start; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (const char* entity = HtmlEntity(data[i])) out += entity;
            else if ((c < 32 && c != '\t' && c != '\r' && c != '\n') || c == 127 ||
                     (!utf8 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)))
                out += '?';
            else out += static_cast<char>(c);
        }
        if (blocks) out += "</div>";
        start = end;
    }
    return out;
}

// Bytes read one character each in windows-1252, as UTF-8; the five bytes
// that set leaves undefined show as "?".
std::string Cp1252ToUtf8(const std::string& bytes) {
    static constexpr unsigned k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const unsigned u = c < 0x80 ? c : c < 0xA0 ? k80[c - 0x80] : c;
        if (u == 0) out += '?';
        else TextEncoding::AppendUtf8(out, u);
    }
    return out;
}

// A form's text in the character set it was sent in, as UTF-8. Without a
// known set, UTF-8 bytes are taken as such and others one character each.
std::string FormTextToUtf8(const std::string& bytes, const std::string& charset) {
    std::string lower = charset;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "windows-1252") return Cp1252ToUtf8(bytes);
    if (lower.empty() || lower == "utf-8" || lower == "replacement") return IsUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
    std::string utf8;
    return CharsetToUtf8(bytes, charset, utf8) ? utf8 : Cp1252ToUtf8(bytes);
}

// A multipart body as UTF-8 text, part by part: the delimiters, every
// part's header and a field's text in the form's character set, a file's
// contents as UTF-8 when they are, else one character per byte. False when
// the body is not made of the parts its type names.
bool MultipartToUtf8(const std::string& body, const std::string& type, const std::string& charset, std::string& out) {
    const std::string marker = "boundary=";
    const size_t at = type.find(marker);
    if (type.rfind("multipart/", 0) != 0 || at == std::string::npos) return false;
    std::string boundary = type.substr(at + marker.size());
    if (const size_t end = boundary.find(';'); end != std::string::npos) boundary.erase(end);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    if (boundary.empty()) return false;
    const std::string delimiter = "--" + boundary, next = "\r\n" + delimiter;
    size_t pos = body.find(delimiter);
    if (pos == std::string::npos) return false;
    out = FormTextToUtf8(body.substr(0, pos), charset);
    while (pos != std::string::npos) {
        // At a delimiter: the last, or a part's header and contents.
        size_t head = pos + delimiter.size();
        const size_t headEnd = body.find("\r\n\r\n", head);
        if (body.compare(head, 2, "--") == 0 || headEnd == std::string::npos) {
            out += FormTextToUtf8(body.substr(pos), charset);
            break;
        }
        const std::string header = body.substr(pos, headEnd + 4 - pos);
        const size_t start = headEnd + 4;
        const size_t end = body.find(next, start);
        const std::string contents = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += FormTextToUtf8(header, charset);
        if (header.find("; filename=\"") != std::string::npos)
            out += IsUtf8(contents) ? contents : Cp1252ToUtf8(contents);
        else out += FormTextToUtf8(contents, charset);
        if (end == std::string::npos) break;
        out += "\r\n";
        pos = end + 2;
    }
    return true;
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

void TCgiWindowPart::CreateFormCapture() {
    W->ToolButton46->SetEnabled(false);
    W->ToolButton46->SetImageIndex(kEditPicture);
    W->ToolButton56->SetEnabled(false);
    W->ToolButton57->SetEnabled(false);
    ToolButton50 = StdInputToolButton(W, W->ToolBar6, "ToolButton50", "Request method", tbsDropDown);
    ToolButton50->SetDropdownMenu(W->PopupMenu5);
    ToolButton50->SetImageIndex(kDefaultPicture);
    Default1 = NewMenuItem(W, W->PopupMenu5->Items(), "Default1", "Default");
    GET1 = NewMenuItem(W, W->PopupMenu5->Items(), "GET1", "GET");
    POST1 = NewMenuItem(W, W->PopupMenu5->Items(), "POST1", "POST");
    Default1->SetChecked(true);
    ToolButton38 = StdInputToolButton(W, W->ToolBar9, "ToolButton38", "Save");
    ToolButton39 = StdInputToolButton(W, W->ToolBar9, "ToolButton39", "Save As");
    ToolButton44 = StdInputToolButton(W, W->ToolBar9, "ToolButton44", "Syntax highlight disable", tbsCheck);
    ToolButton38->SetPicture("document-save");
    ToolButton39->SetPicture("document-save-as");
    ToolButton44->SetPicture("format-text-bold");
    ToolButton38->SetEnabled(false);

    const auto items = BindTextPaneMenu(W, W->SynEdit3, W->PopupMenu6,
                                        {"Undo3", "N14", "Cut4", "Copy5", "Paste4", "Delete4", "N15", "SelectAll5"});
    Undo3 = items[0], Cut4 = items[1], Copy5 = items[2], Paste4 = items[3], Delete4 = items[4], SelectAll5 = items[5];

    W->OpenDialog3->SetFilter(kFormFilter);
    W->SaveDialog4->SetFilter(kSourceFilter);

    W->ToolButton1->OnClick = [this](TObject* s) { ToolButton1Click(s); };
    W->CppWebBrowser2->OnBeforeNavigate2 = [this](TObject* s, const TBrowserNavigation& n, bool& c) {
        CppWebBrowser2BeforeNavigate2(s, n, c);
    };
    W->CppWebBrowser2->OnCommandStateChange = [this](TObject* s, int c, bool e) {
        CppWebBrowser2CommandStateChange(s, c, e);
    };
    W->Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Default1->OnClick = [this](TObject*) { SetMethodChoice(mcDefault); };
    GET1->OnClick = [this](TObject*) { SetMethodChoice(mcGet); };
    POST1->OnClick = [this](TObject*) { SetMethodChoice(mcPost); };
    W->ToolButton37->OnClick = [this](TObject* s) { ToolButton37Click(s); };
    W->ToolButton46->OnClick = [this](TObject* s) { ToolButton46Click(s); };
    W->SynEdit3->OnChange = [this](TObject*) { ToolButton38->SetEnabled(true); };
    ToolButton38->OnClick = [this](TObject* s) { ToolButton38Click(s); };
    ToolButton39->OnClick = [this](TObject* s) { ToolButton39Click(s); };
    ToolButton44->OnClick = [this](TObject* s) { ToolButton44Click(s); };
    W->ToolButton56->OnClick = [this](TObject*) { W->CppWebBrowser2->GoBack(); };
    W->ToolButton57->OnClick = [this](TObject*) { W->CppWebBrowser2->GoForward(); };
}

// ---- the pane and its capture ------------------------------------------------------------------

void TCgiWindowPart::ToolButton1Click(TObject*) {
    W->PageControl2->SetActivePageIndex(2);
    W->ToolButton46->SetDown(false);
    for (TToolBar* b : {W->ToolBar9, W->ToolBar7, W->ToolBar4}) b->SetVisible(false);
    W->ToolBar8->SetVisible(true);
    W->ToolBar6->SetVisible(true);
    W->ToolButton46->SetImageIndex(kEditPicture);
    if (W->BrowserPageFresh) {
        W->CppWebBrowser2->Navigate("about:blank");
        W->BrowserPageFresh = false;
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

// The name a page's address ends in, when it addresses a file here or a
// script of the local server ("http://localhost/Out10.txt", as a CGI library
// builds the script's own address from its SCRIPT_NAME): the last part of
// its path, with "%" escapes undone; empty for any other address, and for
// one with a query.
std::string LocalNameOfAddress(const std::string& url) {
    std::string address = url.substr(0, url.find('#'));
    if (address.find('?') != std::string::npos) return "";
    std::string path;
    if (!LocalPathOfAddress(address, path)) {
        const size_t colon = address.find("://");
        if (colon == std::string::npos) return "";
        const std::string scheme = LowerCase(address.substr(0, colon));
        if (scheme != "http" && scheme != "https") return "";
        const size_t slash = address.find('/', colon + 3);
        std::string host =
            LowerCase(address.substr(colon + 3, slash == std::string::npos ? std::string::npos : slash - colon - 3));
        if (const size_t port = host.rfind(':'); port != std::string::npos && host.find(']', port) == std::string::npos)
            host.erase(port);
        if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") return "";
        if (slash == std::string::npos || !LocalPathOfAddress("file://" + address.substr(slash), path)) return "";
    }
    return path.substr(path.find_last_of('/') + 1);
}

}   // namespace

// Whether a link or form of the pane addresses the window's script itself:
// by its file name (a form page beside the script links to "echo.cgi"), or
// by the name it has in its request (SCRIPT_NAME, the output file's name,
// from which a CGI library builds the script's own address: the "Start
// over" link of CGI.pm's url(-relative=>1)).
bool TCgiWindowPart::AddressesTheScript(const std::string& url) const {
    const std::string name = LocalNameOfAddress(url);
    return !name.empty() && (name == W->Caption() || name == "Out1" + IntToStr(W->Slot) + ".txt");
}

void TCgiWindowPart::CppWebBrowser2BeforeNavigate2(TObject*, const TBrowserNavigation& Navigation, bool& Cancel) {
    // A form submitted in the page, or a link of the page whose address holds
    // a query or names the script itself, is a request; other links,
    // reloads, redirects and the pages the system shows itself go ahead.
    bool captured = false;
    if (CaptureArmed && Navigation.FormSubmission && Navigation.HasPostData) {
        CapturedPost = MethodChoice != mcGet;
        CapturedQuery = Navigation.PostData;
        CapturedContentType = Navigation.ContentType;
        // A web server passes the action's own query beside the body.
        CapturedActionQuery = CapturedPost ? QueryOfAddress(Navigation.URL) : "";
        CapturedCharset = Navigation.Charset;
        captured = true;
    } else if (CaptureArmed && (Navigation.FormSubmission || Navigation.LinkClick) &&
               Navigation.URL.find('?') != std::string::npos) {
        CapturedPost = MethodChoice == mcPost;
        CapturedQuery = QueryOfAddress(Navigation.URL);
        CapturedContentType.clear();
        CapturedActionQuery.clear();
        CapturedCharset = Navigation.Charset;
        captured = true;
    } else if (CaptureArmed && (Navigation.FormSubmission || Navigation.LinkClick) &&
               AddressesTheScript(Navigation.URL)) {
        // The script's own address without a query: a web server runs the
        // script with an empty query, as the first request of its dialogue.
        CapturedPost = MethodChoice == mcPost;
        CapturedQuery.clear();
        CapturedContentType.clear();
        CapturedActionQuery.clear();
        CapturedCharset = Navigation.Charset;
        captured = true;
    }
    std::string path;
    if (!captured && LocalPathOfAddress(Navigation.URL, path))
        if (const auto step = StepCaptures.find(path); step != StepCaptures.end()) {
            // Back or forward to a step's "Input data" page: its request is the window's again.
            CapturedPost = step->second.Post;
            CapturedQuery = step->second.Query;
            CapturedContentType = step->second.ContentType;
            CapturedActionQuery = step->second.ActionQuery;
            CapturedCharset = step->second.Charset;
        }
    if (captured) {
        const std::string key = (CapturedPost ? "POST\n" : "GET\n") + CapturedQuery;
        if (!Navigation.UserAction && key == LastSubmission) ++RepeatedSubmissions;
        else RepeatedSubmissions = 0;
        LastSubmission = key;
        Cancel = true;
        W->Timer1->SetEnabled(true);
    }
    CaptureArmed = true;
}

void TCgiWindowPart::CppWebBrowser2CommandStateChange(TObject*, int Command, bool Enable) {
    if (Command == TCppWebBrowser::CSC_NAVIGATEFORWARD) W->ToolButton57->SetEnabled(Enable);
    else if (Command == TCppWebBrowser::CSC_NAVIGATEBACK) W->ToolButton56->SetEnabled(Enable);
}

// The capture is shown after the tick: it can show a box and start a run,
// which do not belong inside the timer's call. The timer stops at once, so
// one capture is shown once.
void TCgiWindowPart::Timer1Timer(TObject*) {
    W->Timer1->SetEnabled(false);
    Application->QueueCall([k = W->Slot, serial = W->Serial] {
        if (!ScriptSlots[k].InUse) return;
        TMF_CodSlot* w = ScriptWindow(k);
        if (w && w->Serial == serial) CgiPart(w)->ShowCapturedRequest();
    });
}

std::string TCgiWindowPart::InputDataPagePath() const { return ScratchFolder + "run1" + IntToStr(W->Slot) + ".htm"; }

std::string TCgiWindowPart::StepPagePath(const std::string& base) {
    const size_t dot = base.rfind('.');
    const size_t slash = base.rfind('/');
    const size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? base.size() : dot;
    std::string path = base;
    path.insert(at, "-" + IntToStr(++PageStep));
    StepPages.push_back(path);
    return path;
}

TCgiWindowPart::~TCgiWindowPart() {
    for (const std::string& page : StepPages) DeleteFile(page);
}

void TCgiWindowPart::ShowCapturedRequest() {
    const int k = W->Slot;
    const bool autorun = W->ToolButton19->Down();
    if (W->ToolButton18->Down() && autorun) {
        W->Timer1->SetEnabled(false);
    } else {
        const std::string page = StepPagePath(InputDataPagePath());
        StepCaptures[page] = {CapturedPost, CapturedQuery, CapturedContentType, CapturedActionQuery, CapturedCharset};
        W->InputPageLines->Clear();
        // The data's character set is named, so that the engine does not
        // guess one from its bytes: a guess may take an upload for CJK text
        // and draw it for many seconds. Text in UTF-8 shows as such; other
        // bytes show one character each.
        // A multipart body is read part by part (see MultipartToUtf8), so
        // that a field's text shows as text beside a file's bytes.
        std::string multipart;
        const bool parts = MultipartToUtf8(CapturedQuery, CapturedContentType, CapturedCharset, multipart);
        const bool utf8 = parts || IsUtf8(CapturedQuery);
        W->InputPageLines->Add(std::string("<html>\r\n<head>\r\n<meta charset=\"") + (utf8 ? "utf-8" : "windows-1252") +
                               "\">\r\n<title>Input data</title>\r\n</head>\r\n\r\n<body bgcolor=\"#FFFFFF\">\r\n");
        if (!autorun)
            W->InputPageLines->Add(
                "<p><font face=\"Verdana\" size=\"3\" color=\"#000000\"><strong>Now you can run "
                "script...</strong></font></p>\r\n");
        W->InputPageLines->Add(
            "<p><strong><font face=\"Verdana\" size=\"3\" "
            "color=\"#000000\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; </font><font");
        W->InputPageLines->Add("face=\"Verdana\" size=\"3\" color=\"#008000\">Input data</font></strong></p>\r\n");
        W->InputPageLines->Add(
            "<p><font face=\"Verdana\" size=\"2\"><strong><font color=\"#000000\">Request method: "
            "</font><font\r\ncolor=\"#000080\">");
        W->InputPageLines->Add(CapturedPost ? "POST" : "GET");
        W->InputPageLines->Add("</font><font color=\"#000000\"><br>");
        if (CapturedPost)
            W->InputPageLines->Add("Content length: </font><font color=\"#000080\">" +
                                   IntToStr(static_cast<int>(CapturedQuery.size())) +
                                   "</font><font color=\"#000000\"><br>STDIN: </font><font color=\"#000080\">");
        else W->InputPageLines->Add("Query string: </font><font color=\"#000080\">");
        W->InputPageLines->Add(ShownData(parts ? multipart : CapturedQuery, utf8));
        W->InputPageLines->Add("</font></strong></font></p>\r\n</body>\r\n</html>\r\n");
        bool written = true;
        try {
            SaveFileBytes(page, W->InputPageLines->Text());
        } catch (const std::exception&) {
            written = false;
        }
        // Stopped before anything can fail again: one attempt per capture.
        W->Timer1->SetEnabled(false);
        if (written && FileExists(page)) {
            CaptureArmed = false;
            W->CppWebBrowser2->Navigate(page);
        } else {
            ShowErrorBox(1283);
        }
    }
    if (!autorun) return;
    if (RepeatedSubmissions >= kRepeatLimit) {
        // A page that submits itself would otherwise run the script forever.
        W->ToolButton19->SetDown(false);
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

void TCgiWindowPart::SetMethodChoice(TMethodChoice choice) {
    MethodChoice = choice;
    Default1->SetChecked(choice == mcDefault);
    GET1->SetChecked(choice == mcGet);
    POST1->SetChecked(choice == mcPost);
    ToolButton50->SetImageIndex(choice == mcDefault ? kDefaultPicture : choice == mcGet ? kGetPicture : kPostPicture);
}

// ---- the form page and its source --------------------------------------------------------------

void TCgiWindowPart::ToolButton37Click(TObject*) {
    W->OpenDialog3->SetFileName("");
    if (!W->OpenDialog3->Execute()) return;
    const std::string path = W->OpenDialog3->FileName();
    SetMethodChoice(mcDefault);
    if (!W->ToolButton46->Down() && !FileExists(path)) return;
    std::string source;
    try {
        source = LoadFileBytes(path);
    } catch (const std::exception&) {
        MessageDlg(CannotOpenFileText(path), mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    if (!W->ToolButton46->Down()) {
        CaptureArmed = true;
        W->CppWebBrowser2->Navigate(path);
    }
    W->SynEdit3->SetText(source);
    FormPageFile = path;
    ToolButton38->SetEnabled(false);
    W->ToolButton46->SetEnabled(true);
}

void TCgiWindowPart::ToolButton46Click(TObject*) {
    if (W->ToolButton46->Down()) {
        const std::string address = W->CppWebBrowser2->LocationURL();
        std::string path;
        if (address.size() <= 8 || address == "about:blank") {
            MessageDlg("Cannot open file.", mtError, TMsgDlgButtons() << mbYes, 0);
            W->ToolButton46->SetDown(false);
            return;
        }
        if (!LocalPathOfAddress(address, path)) {
            // Not a local file: there is no source to edit.
            MessageDlg("Cannot open file\r\n" + address + ".", mtError, TMsgDlgButtons() << mbYes, 0);
            W->ToolButton46->SetDown(false);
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
            MessageDlg(CannotOpenFileText(path), mtError, TMsgDlgButtons() << mbYes, 0);
            W->ToolButton46->SetDown(false);
            return;
        }
        W->SynEdit3->SetText(source);
        FormPageFile = path;
        ToolButton38->SetEnabled(false);
        W->PageControl2->SetActivePageIndex(4);
        W->ToolBar9->SetVisible(true);
        W->ToolBar6->SetVisible(false);
        W->ToolButton46->SetImageIndex(kBackToPagePicture);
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
            W->ToolButton46->SetDown(true);
            return;
        }
        ReturnToFormPage(1281);
    } else if (answer == mrNo) {
        ReturnToFormPage(1282);
    } else {
        W->ToolButton46->SetDown(true);
    }
}

void TCgiWindowPart::ReturnToFormPage(int code) {
    W->PageControl2->SetActivePageIndex(2);
    W->ToolBar9->SetVisible(false);
    W->ToolBar6->SetVisible(true);
    W->ToolButton46->SetImageIndex(kEditPicture);
    if (FileExists(FormPageFile)) {
        CaptureArmed = true;
        W->CppWebBrowser2->Navigate(FormPageFile);
    } else {
        ShowErrorBox(code);
    }
}

bool TCgiWindowPart::SaveFormSource(const std::string& path) {
    TStringList lines;
    lines.SetText(W->SynEdit3->Text());
    try {
        SaveFileBytes(path, lines.Text());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TCgiWindowPart::SaveFormSourceAs(int errorCode) {
    W->SaveDialog4->SetFileName("");
    if (!W->SaveDialog4->Execute()) return false;
    std::string path = W->SaveDialog4->FileName();
    if (path.find('.') == std::string::npos) path += ".htm";
    if (!ConfirmReplaceFile(path)) return false;
    if (!SaveFormSource(path)) {
        ShowErrorBox(errorCode);
        return false;
    }
    ToolButton38->SetEnabled(false);
    FormPageFile = path;
    return true;
}

void TCgiWindowPart::ToolButton38Click(TObject*) { SaveFormSourceFile(); }

void TCgiWindowPart::SaveFormSourceFile() {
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

void TCgiWindowPart::ToolButton39Click(TObject*) { SaveFormSourceAs(1277); }

void TCgiWindowPart::ToolButton44Click(TObject*) {
    W->SynHTMLSyn1->SetEnabled(!ToolButton44->Down());
    W->SynEdit3->ApplyHighlighter();
}
