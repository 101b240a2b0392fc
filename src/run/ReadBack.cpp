// The poll of Timer2: once a second the files of every running slot are read
// into its window's panes; the end of a run is read once more, makes the
// output page in "Multiple Steps" mode and returns the slot to idle. Output
// beyond one step of the pane follows in steps queued behind the events that
// wait, and the end of a slot's process starts its poll at once. A pass
// shows no box: the errors it finds are collected and shown after it.
#include "run/ReadBack.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/win/FileWatch.h"
#include "run/DebugConsole.h"
#include "run/ProcessTable.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "cgi/PageCharset.h"
#include "mainbar/MainBar.h"
#include "run/Commands.h"
#include "text/Charsets.h"

namespace {

// How much of the head of a run's output decides the encoding it is read in.
constexpr long kEncodingHead = 8192;

// How much of a run's output is read for what its page declares: the header,
// the page's head and its first form.
constexpr std::uint64_t kPageHead = 256 << 10;

// The first bytes of slot k's output file (empty when it cannot be read).
std::string OutputHead(int k) {
    try {
        TFileReader file(OutputFilePath(k));
        std::string head(static_cast<size_t>(std::min(file.Size(), kPageHead)), '\0');
        head.resize(static_cast<size_t>(file.ReadAt(0, head.size(), head.data())));
        return head;
    } catch (const std::exception&) {
        return "";
    }
}

// The slot's window while the slot is open; null after it was closed.
TMF_CodSlot* OpenWindow(int k) { return ScriptSlots[k].InUse ? ScriptWindow(k) : nullptr; }

// The error load: every line of the file into the slot's ErrorLines, the
// first 50 of them readable in the grid, which returns to its first row.
void LoadErrorGrid(int k, TMF_Cod* W) {
    TStringList* lines = RunSlot(k).ErrorLines.get();
    if (!lines) return;   // start-up stopped before the lists were made
    const TFileFollower::Chunk chunk = RunSlot(k).ReadBack.Errors.Read(ErrorFilePath(k), kOutputPaneTail);
    RunSlot(k).ReadBack.ErrorLineFollower.Apply(chunk, *lines);
    // A bounded tail of the error lines is kept, as of the output.
    auto& all = lines->Lines();
    if (all.size() > kMaxErrorLines) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kMaxErrorLines));
    const std::string tempPath = TempCopyPath(k);
    const std::string caption = W->Caption();
    // The lines read as the output is (the grid shows UTF-8).
    const std::string charset = W->SynEdit4->Charset();
    for (int r = 0; r < 50; ++r) {
        const std::string line = r < lines->Count() ? RewriteErrorLine(lines->Strings(r), caption, tempPath) : "";
        std::string shown = line;
        if (charset != Charsets::kUtf8) Charsets::Decode(line, charset, shown);
        W->StringGrid1->SetCells(0, r, shown);
    }
    W->StringGrid1->SetTopRow(0);
}

// The pager load of slot k's window.
bool LoadPagerPane(int k, TMF_Cod* W) {
    return LoadPagerPane(W->SynEdit1, RunSlot(k).ReadBack.Pager, PagerFilePath(k), RunSlot(k).PagerNote,
                         W->SynEdit4->Charset());
}

// The pane shows the text, its caret kept on its line while the line exists.
void ShowPagerText(TSynEdit* pane, const std::string& text) {
    if (pane->Text() == text) return;
    const int c = pane->CaretLine() + 1;
    pane->BeginUpdate();
    pane->SetText(text);
    if (pane->LineCount() >= c) pane->SetCaretLine(c - 1);
    pane->EndUpdate();
}

}   // namespace

bool LoadPagerPane(TSynEdit* pane, TPagerFollower& follower, const std::string& path, const std::string& note,
                   const std::string& charset) {
    pane->SetCharset(charset);
    std::string text;
    if (!follower.Read(path, text)) return false;
    ShowPagerText(pane, note + text);
    return true;
}

void ShowPagerNote(int k) {
    if (TMF_CodSlot* W = OpenWindow(k))
        ShowPagerText(W->SynEdit1, RunSlot(k).PagerNote + RunSlot(k).ReadBack.Pager.Answer());
}

std::uint64_t OutputSliceFor(const TSynEdit* pane) { return pane->Colouring() ? kColouredOutputSlice : kOutputSlice; }

void ResetReadBack(int k) {
    RunSlot(k).ReadBack.Pager.Reset();
    RunSlot(k).ReadBack.Output.Reset();
    RunSlot(k).ReadBack.Errors.Reset();
    RunSlot(k).ReadBack.ErrorLineFollower = TLineFollower();
    RunSlot(k).ReadBack.DrainTo = 0;
}

std::string OutputTailNote(const std::string& path) {
    return "[This pane shows the last part of the output; the whole output is in " + path + "]\n";
}

bool LoadOutputPane(TSynEdit* pane, TFileFollower& follower, const std::string& path, std::uint64_t sliceBytes,
                    TTextEncoding scriptEncoding) {
    const int c = pane->CaretLine() + 1;
    const int oldCount = pane->LineCount();
    const long oldLength = pane->TextLength();
    // At most the pane's tail is read, and of it at most one slice.
    const TFileFollower::Chunk chunk = follower.Read(path, kOutputPaneTail, sliceBytes);
    std::string_view text = chunk.Text;
    pane->BeginUpdate();
    try {
        if (chunk.Skipped) {
            // What the pane holds is not followed by these bytes: it makes
            // way for the note, and the text starts at the next whole line.
            const size_t nl = text.find('\n');
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            pane->ReplaceHead(pane->TextLength(), OutputTailNote(path));
            pane->AppendText(text);
        } else if (chunk.Replace) {
            pane->SetText(std::string(text));
        } else {
            pane->AppendText(text);
        }
        // While the pane holds the output from its start, its head decides
        // the encoding (a header may come in pieces).
        if (!chunk.Skipped && (chunk.Replace || oldLength == 0 || pane->TextLength() <= kEncodingHead)) {
            const std::string head = pane->Head(kEncodingHead);
            if (head.rfind("[This pane shows", 0) != 0) pane->SetCharset(OutputCharset(head, scriptEncoding));
        }
        // The pane keeps a bounded tail; the whole output stays in the file.
        const long length = pane->TextLength();
        if (length > kOutputPaneTail + kOutputPaneTail / 4)
            pane->ReplaceHead(length - kOutputPaneTail, OutputTailNote(path));
        const int newCount = pane->LineCount();
        if ((newCount != oldCount && c == oldCount) || (oldCount == 0 && newCount > 0))
            pane->SetCaretLine(newCount - 1);
        else if (newCount >= c) pane->SetCaretLine(c - 1);
    } catch (...) {
        pane->EndUpdate();
        throw;
    }
    pane->EndUpdate();
    return chunk.Waiting > 0;
}

namespace {

// "Name: value" with a name of the characters HTTP allows in a header name.
bool IsHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!(std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c))) return false;
    }
    return true;
}

bool IsEmptyLine(const std::string& line) { return line.empty() || line == "\r"; }

// The number of lines of a CGI header block at the start of the output (the
// header lines and the empty line that ends them); 0 when the output does not
// begin with a well-formed block.
int HeaderBlockLines(const TStringList& lines) {
    int i = 0;
    while (i < lines.Count() && IsHeaderLine(lines.Strings(i))) ++i;
    if (i == 0 || i >= lines.Count() || !IsEmptyLine(lines.Strings(i))) return 0;
    return i + 1;
}

// Whether the text begins with a CGI header block (only its head is looked at).
bool BeginsWithCgiHeader(const std::string& text) {
    TStringList lines;
    lines.SetText(text.substr(0, 4096));
    return HeaderBlockLines(lines) > 0;
}

}   // namespace

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The value of a header line ("Name: value"), trimmed.
std::string HeaderValue(const std::string& line) { return Trimmed(line.substr(line.find(':') + 1)); }

// The character set a Content-Type value names ("text/html; charset=utf-8"),
// or "" when it names none or one that is not a plain name.
std::string CharsetOf(const std::string& contentType) {
    size_t at = contentType.find(';');
    while (at != std::string::npos) {
        const size_t next = contentType.find(';', at + 1);
        const std::string param = Trimmed(contentType.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
        const size_t eq = param.find('=');
        if (eq == std::string::npos || Lower(Trimmed(param.substr(0, eq))) != "charset") continue;
        std::string name = Trimmed(param.substr(eq + 1));
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        if (name.empty() || name.size() > 40) return "";
        for (const unsigned char c : name)
            if (!std::isalnum(c) && !std::strchr("-_.:+", c)) return "";
        return name;
    }
    return "";
}

// A page sent with a character set in its header is read in that set by a
// browser, whatever the page itself says or a guess from its bytes. A page
// file has no header, so the set is named where a browser looks first: a
// declaration at the very start of the page (after its DOCTYPE, which must
// come first). A page that begins with a byte order mark is read by it anyway.
void DeclareCharset(TStringList& page, const std::string& charset) {
    const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">";
    auto& lines = page.Lines();
    size_t i = 0;
    while (i < lines.size() && Trimmed(lines[i]).empty()) ++i;
    if (i == lines.size()) {
        page.Insert(0, meta);
        return;
    }
    if (lines[i].rfind("\xEF\xBB\xBF", 0) == 0 || lines[i].rfind("\xFF\xFE", 0) == 0 ||
        lines[i].rfind("\xFE\xFF", 0) == 0)
        return;
    const size_t start = lines[i].find_first_not_of(" \t\r");
    if (Lower(lines[i].substr(start, 9)) == "<!doctype") {
        for (size_t j = i, from = start; j < lines.size(); ++j, from = 0)
            if (const size_t end = lines[j].find('>', from); end != std::string::npos) {
                lines[j].insert(end + 1, meta);
                return;
            }
        page.Add(meta);
        return;
    }
    lines[i].insert(start, meta);
}

// Whether the text is valid UTF-8 and holds a character beyond ASCII.
bool IsUtf8BeyondAscii(const std::string& text) {
    return IsUtf8(text) && std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// A page whose header names no character set is read by a browser in the set
// its own <meta> names, and else in the one the engine guesses from its bytes,
// except that a guess of UTF-8 is taken only for a file, never for a page from
// a web server: there the engine's default set is used (windows-1252). A page
// file would be read as UTF-8 where the browser reads the same answer from the
// server in windows-1252, so that case is declared as the browser reads it.
void DeclareAsServedWithoutCharset(TStringList& page) {
    const std::string text = page.Text();
    if (!IsUtf8BeyondAscii(text) || text.rfind("\xEF\xBB\xBF", 0) == 0) return;
    // The page's own declaration, in its head, decides.
    std::string lower = Lower(text);
    lower.erase(std::min(lower.size(), lower.find("<body")));
    for (size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 5)) {
        const size_t end = lower.find('>', at);
        if (lower.substr(at, end == std::string::npos ? std::string::npos : end - at).find("charset") !=
            std::string::npos)
            return;
    }
    DeclareCharset(page, "windows-1252");
}

// A browser follows a redirect at once and shows nothing of the answer. The
// pane shows what the script answered instead, with its address as a link:
// following it sends the address's query as the next GET request, as the
// browser's request after the redirect would. An address without a query is
// given an empty one, so that following it is taken as that request too.
// Only web addresses (http, https, or relative to the script) become links.
void WriteRedirectNotice(TStringList& page, const std::string& status, const std::string& location) {
    std::string href = location;
    const size_t colon = href.find(':');
    const size_t slash = href.find_first_of("/?#");
    const bool hasScheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
    const std::string scheme = hasScheme ? Lower(href.substr(0, colon)) : "";
    const bool link = !hasScheme || scheme == "http" || scheme == "https";
    if (href.find('?') == std::string::npos) {
        const size_t hash = href.find('#');
        href.insert(hash == std::string::npos ? href.size() : hash, "?");
    }
    page.Clear();
    page.Add("<!DOCTYPE html>");
    page.Add("<html><head><meta charset=\"utf-8\"><title>Redirect</title></head>");
    page.Add("<body>");
    page.Add("<p>The script answered with a redirect.</p>");
    page.Add("<p>Status: " + HtmlText(status) + "<br>");
    page.Add("Location: " +
             (link ? "<a href=\"" + HtmlText(href) + "\">" + HtmlText(location) + "</a>" : HtmlText(location)) +
             "</p>");
    if (link) page.Add("<p>Follow the address to send it as the next request (GET).</p>");
    page.Add("</body></html>");
}

}   // namespace

std::string OutputCharset(const std::string& head, TTextEncoding scriptEncoding) {
    const std::string declared = DeclaredPageEncoding(ReadPageDeclarations(head));
    if (!declared.empty() && declared != Charsets::kUtf16LE && declared != Charsets::kUtf16BE) return declared;
    return std::string(scriptEncoding == teWindows1252 ? Charsets::kWindows1252 : Charsets::kUtf8);
}

namespace {

// Whether a Content-Type value names plain text ("text/plain; charset=...").
bool IsPlainText(const std::string& contentType) {
    return Lower(Trimmed(contentType.substr(0, contentType.find(';')))) == "text/plain";
}

// A browser shows an answer of type text/plain as its text: every character
// as it is (a "<b>" is two letters and a sign, not bold) and every line on a
// line of its own, in a preformatted block that wraps long lines. The page
// file, read as HTML, is made to show the same. (The line end right after
// "<pre>" is not part of the text; the last line is taken to end with one,
// as a script's output does.)
void WritePlainTextPage(TStringList& page) {
    for (std::string& line : page.Lines()) line = HtmlText(line);
    page.Insert(0,
                "<!DOCTYPE html><html><head></head><body>"
                "<pre style=\"word-wrap: break-word; white-space: pre-wrap;\">");
    page.Add("</pre></body></html>");
}

}   // namespace

void WriteOutputPage(TMF_Cod* window, const TStringList& sourceLines, const std::string& pagePath) {
    TStringList* page = window->OutputHtmlLines;
    page->Assign(sourceLines);
    // A browser shows none of the header block a script sends before its page
    // (Content-Type, Set-Cookie, Status ...).
    if (const int header = HeaderBlockLines(*page); header > 0) {
        std::string contentType, status, location;
        for (int i = 0; i + 1 < header; ++i) {
            const std::string& line = page->Strings(i);
            const std::string name = Lower(line.substr(0, line.find(':')));
            if (name == "content-type") contentType = HeaderValue(line);
            else if (name == "status") status = HeaderValue(line);
            else if (name == "location") location = HeaderValue(line);
        }
        for (int i = 0; i < header; ++i) page->Delete(0);
        if (!location.empty() && (status.empty() || status[0] == '3')) {
            WriteRedirectNotice(*page, status.empty() ? "302 Found" : status, location);
        } else {
            const bool plain = IsPlainText(contentType);
            if (plain) WritePlainTextPage(*page);
            if (const std::string charset = CharsetOf(contentType); !charset.empty()) DeclareCharset(*page, charset);
            else if (plain || Lower(contentType).rfind("text/html", 0) == 0) DeclareAsServedWithoutCharset(*page);
        }
        page->SaveToFile(pagePath);
        return;
    }
    for (int i = 0; i < page->Count() && i <= 5; ++i) {
        const std::string& line = page->Strings(i);
        if (line.rfind("Content-type:", 0) == 0 || line.rfind("Content-Type:", 0) == 0) {
            const std::string type = HeaderValue(line), charset = CharsetOf(type);
            page->Delete(i);
            if (!charset.empty()) DeclareCharset(*page, charset);
            else if (Lower(type).rfind("text/html", 0) == 0) DeclareAsServedWithoutCharset(*page);
            break;
        }
    }
    page->SaveToFile(pagePath);
}

std::string RewriteErrorLine(const std::string& line, const std::string& caption, const std::string& tempPath) {
    std::string r = line;
    for (size_t at; (at = r.find('\t')) != std::string::npos;) r.replace(at, 1, "    ");
    if (!tempPath.empty() && caption.find(tempPath) == std::string::npos)
        for (size_t at; (at = r.find(tempPath)) != std::string::npos;) r.replace(at, tempPath.size(), caption);
    return r;
}

namespace {

// The error codes one pass of the poll found, in the order found.
using PassErrors = std::vector<int>;

// Shows the errors of a pass once it has returned: a box runs a message loop,
// in which a window could close or the poll run again, and the pass holds
// windows and slot state that must not change under it.
void ShowAfterPass(const PassErrors& errors) {
    if (!MainBar) return;
    for (int code : errors) MainBar->ShowErrorBoxLater(code);
}

void PollSlot(TMainBar* bar, int k, PassErrors& errors);

// Reads the exit code of the slot's process into its RunExitCode; a failing
// call leaves it as it was.
void AskExitCode(int k) {
    DWORD code = RunSlot(k).RunExitCode;
    HANDLE process = RunSlot(k).ProcessInfo.hProcess;
    if (process && GetExitCodeProcess(process, &code)) RunSlot(k).RunExitCode = code;
}

// One slice of the slot's output into its pane; true when more waits.
bool OutputSlice(int k, TMF_Cod* W) {
    return LoadOutputPane(W->SynEdit4, RunSlot(k).ReadBack.Output, OutputFilePath(k), OutputSliceFor(W->SynEdit4),
                          W->MemoSource1->Encoding());
}

// The next slice of output that waits, once the events that wait now have
// been handled: a large output reaches the pane in steps that each leave the
// window free to answer.
void QueueSlice(int k) {
    if (RunSlot(k).ReadBack.SliceQueued || !Application) return;
    RunSlot(k).ReadBack.SliceQueued = true;
    Application->QueueCall([k] {
        RunSlot(k).ReadBack.SliceQueued = false;
        TMF_CodSlot* W = OpenWindow(k);
        if (!MainBar || !W || !RunSlot(k).OutputCaptureActive || !RunSlot(k).OutputPollIdle) return;
        PassErrors errors;
        AskExitCode(k);
        if (RunSlot(k).RunExitCode != STILL_ACTIVE) {
            PollSlot(MainBar, k, errors);
        } else {
            try {
                if (OutputSlice(k, W)) QueueSlice(k);
            } catch (const std::exception&) {
                RunSlot(k).OutputCaptureActive = false;
                errors.push_back(1100);
            }
        }
        ShowAfterPass(errors);
    });
}

// A run whose output could not be written (its disk full) says so in the
// error list, below the error lines shown.
void ShowWriteFailure(int k, TMF_Cod* W) {
    const std::string path = WriteFailurePath(k);
    if (!FileExists(path)) return;
    std::string reason;
    try {
        reason = LoadFileBytes(path);
    } catch (const std::exception&) {}
    DeleteFile(path);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    int row = 0;
    while (row < 49 && !W->StringGrid1->Cells(0, row).empty()) ++row;
    W->StringGrid1->SetCells(0, row,
                             "The output of this run could not be written in full" +
                                 (reason.empty() ? std::string(".") : ": " + reason + "."));
}

// After the end of the slot's process: true while the output that the file
// held when the end was first seen is not yet read but for one step. The
// closing pass waits for it, so that its final load is one step too.
bool OutputStillToDrain(int k, TMF_Cod* W) {
    const std::uint64_t offset = RunSlot(k).ReadBack.Output.Offset();
    const std::uint64_t slice = OutputSliceFor(W->SynEdit4);
    if (RunSlot(k).ReadBack.DrainTo == 0) {
        const std::uint64_t waiting = RunSlot(k).ReadBack.Output.Waiting(OutputFilePath(k));
        if (waiting <= slice) return false;
        RunSlot(k).ReadBack.DrainTo = offset + waiting;
    }
    if (offset + slice >= RunSlot(k).ReadBack.DrainTo) {
        RunSlot(k).ReadBack.DrainTo = 0;
        return false;
    }
    return true;
}

// The poll of one slot: the running pass, or the closing pass once its
// process has ended. Nothing in it runs a message loop: the window it found
// open stays open until it returns.
void PollSlot(TMainBar* bar, int k, PassErrors& errors) {
    AskExitCode(k);

    TMF_CodSlot* W = OpenWindow(k);
    if (!W) {
        // The window was closed before the end of its run was read: the
        // slot is no longer polled (its process was ended on closing).
        if (RunSlot(k).OutputCaptureActive && RunSlot(k).OutputPollIdle) {
            RunSlot(k).OutputCaptureActive = false;
            RunSlot(k).ConsoleOwner = false;
            RunSlot(k).RunState = rsIdle;
        }
        return;
    }
    if (RunSlot(k).RunExitCode == STILL_ACTIVE && RunSlot(k).OutputCaptureActive) {
        if (!RunSlot(k).OutputPollIdle) return;
        // The running pass.
        RunSlot(k).OutputPollIdle = false;
        try {
            if (OutputSlice(k, W)) QueueSlice(k);
        } catch (const std::exception&) {
            RunSlot(k).OutputCaptureActive = false;
            errors.push_back(1100);
        }
        try {
            LoadErrorGrid(k, W);
        } catch (const std::exception&) {
            RunSlot(k).OutputCaptureActive = false;
            errors.push_back(1101);
        }
        if (RunSlot(k).RunState == rsDebugging) {
            try {
                // Nothing new in the pager file: the pane and the marked line stand.
                if (LoadPagerPane(k, W)) FollowDebuggerLine(k, false);
            } catch (const std::exception&) {
                RunSlot(k).OutputCaptureActive = false;
                RunSlot(k).OutputPollIdle = true;
                errors.push_back(1102);
                return;
            }
        }
        RunSlot(k).OutputPollIdle = true;
    } else if (RunSlot(k).OutputCaptureActive && RunSlot(k).OutputPollIdle) {
        // Output that waited when the process ended is read first, a slice
        // at a time; the closing pass follows the last slice.
        if (OutputStillToDrain(k, W)) {
            try {
                OutputSlice(k, W);
                QueueSlice(k);
                return;
            } catch (const std::exception&) {
                RunSlot(k).ReadBack.DrainTo = 0;   // the closing pass reports it
            }
        }
        // The closing pass: the end of the run.
        RunSlot(k).OutputPollIdle = false;
        W->BitBtn1->SetEnabled(false);
        try {
            LoadOutputPane(W->SynEdit4, RunSlot(k).ReadBack.Output, OutputFilePath(k), UINT64_MAX,
                           W->MemoSource1->Encoding());
            if (W->ToolButton18->Down() && W->ToolButton1->Down() && !W->ToolButton46->Down()) {
                W->PageControl1->SetActivePageIndex(0);
                // Only a regular file of a sensible size: the page of a run
                // that printed without end is refused, and reported, rather
                // than exhaust memory.
                TStringList lines;
                lines.SetText(LoadFileBytes(OutputFilePath(k)));
                const std::string page = CgiPart(W)->StepPagePath(OutputPagePath(k));
                WriteOutputPage(W, lines, page);
                if (FileExists(page)) {
                    CgiPart(W)->CaptureArmed = false;
                    W->CppWebBrowser2->Navigate(page);
                }
            }
            SetOutputReadOnly(k, false);
            // A page the script answered with decides the charset its query
            // editor sends in, as the page's form would.
            if (TCgiWindowPart* cgi = CgiPart(W)) cgi->TakeScriptPage(OutputHead(k));
            RunSlot(k).OutputCaptureActive = false;
            // Output with a CGI header is a page the user is likely to look at:
            // the browser engine starts before it is asked for.
            if (!TCppWebBrowser::EngineStartAsked() && BeginsWithCgiHeader(W->SynEdit4->Text()))
                TCppWebBrowser::StartEngineWhenQuiet();
        } catch (const std::exception&) {
            RunSlot(k).OutputCaptureActive = false;
            errors.push_back(1103);
        }
        try {
            LoadErrorGrid(k, W);
        } catch (const std::exception&) {
            RunSlot(k).OutputCaptureActive = false;
            errors.push_back(1104);
        }
        ShowWriteFailure(k, W);
        if (RunSlot(k).RunState == rsDebugging) {
            try {
                LoadPagerPane(k, W);
                FollowDebuggerLine(k, true);
                // The marks' notes go with the debugger (the pane keeps what it shows).
                StopTracingCopyLines(k);
            } catch (const std::exception&) {
                RunSlot(k).ConsoleOwner = false;
                RunSlot(k).RunState = rsIdle;
                RunSlot(k).OutputPollIdle = true;
                errors.push_back(1105);
                return;
            }
        }
        RunSlot(k).ConsoleOwner = false;
        RunSlot(k).RunState = rsIdle;
        RunSlot(k).OutputPollIdle = true;
    }
}

// A pass of the poll for slot k, once the events that wait now have been
// handled: perl has written into the slot's pager file.
void QueuePagerPass(int k) {
    if (RunSlot(k).ReadBack.PagerPassQueued || !Application) return;
    RunSlot(k).ReadBack.PagerPassQueued = true;
    Application->QueueCall([k] {
        RunSlot(k).ReadBack.PagerPassQueued = false;
        if (!MainBar || RunSlot(k).RunState != rsDebugging) return;
        PassErrors errors;
        PollSlot(MainBar, k, errors);
        ShowAfterPass(errors);
    });
}

// The poll of slot k runs as soon as the slot's process ends, not at the
// next tick of Timer2.
void WatchRunEnd(int k) {
    HANDLE process = RunSlot(k).ProcessInfo.hProcess;
    // A debugger's step commands poll the process its start already watches.
    if (!process || RunSlot(k).ReadBack.WatchedProcess == process) return;
    RunSlot(k).ReadBack.WatchedProcess = process;
    Platform::WatchProcessEnd(process, [k, process] {
        // Only while the slot still holds that process (handles are never reused).
        if (!MainBar || RunSlot(k).ProcessInfo.hProcess != process) return;
        PassErrors errors;
        PollSlot(MainBar, k, errors);
        ShowAfterPass(errors);
    });
}

}   // namespace

void WatchPagerFile(int k) {
    Platform::StopWatchingFile(RunSlot(k).ReadBack.PagerWatch);
    // Without a watch (the system has none left) the tick still reads the file.
    RunSlot(k).ReadBack.PagerWatch = Platform::WatchFileWrites(PagerFilePath(k), [k] { QueuePagerPass(k); });
}

void BeginPoll(TMainBar* bar, int k) {
    RunSlot(k).RunExitCode = 0;
    RunSlot(k).OutputCaptureActive = true;
    RunSlot(k).OutputPollIdle = true;
    bar->Timer2->SetEnabled(true);
    WatchRunEnd(k);
}

void PollReadBack() {
    PassErrors errors;
    for (int k = 0; k < kSlotCount; ++k) PollSlot(MainBar, k, errors);
    ShowAfterPass(errors);
}
