// The requests a script receives from the program, compared with what a real
// web server (lighttpd with mod_cgi) passes to the same script for the same
// page, submitted by the same browser engine: the environment and every byte
// of the body.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "run/OutputPane.h"
#include "shell/MF_Start.h"
#include "cgi/CgiEcho.h"
#include "support/Fixture.h"
#include "support/Pages.h"

namespace {

using vt::Hex;
using vt::kEchoScript;

namespace fs = std::filesystem;

// The echo, telling a variable left out from one set empty: a web server
// leaves CONTENT_TYPE out of a GET. It also says the script's own address as
// CGI.pm builds it (for a form that sends to the script itself), with the
// server's host and the script's name, which differ, replaced by words.
const std::string kPeerEcho =
    std::string(kEchoScript) + "print 'TYPESET=', (exists $ENV{CONTENT_TYPE} ? 'yes' : 'no'), \"\\n\";\n" +
    "use CGI (); my $self = CGI->new('')->url();\n"
    "$self =~ s{^(\\w+://)[^/]*}{${1}HOST}; $self =~ s{[^/]*$}{NAME}; print \"ADDRESS=$self\\n\";\n";

// A two-step dialogue: without a request the script answers with `first`
// (header and page, byte for byte); with one it echoes it.
std::string StepScript(const std::string& first) {
    return "#!/usr/bin/perl\n"
           "binmode STDOUT;\n"
           "if (($ENV{QUERY_STRING} || '') eq '' && !($ENV{CONTENT_LENGTH} || 0)) { print pack('H*', '" +
           Hex(first) + "'); exit; }\n" + kPeerEcho.substr(kPeerEcho.find('\n') + 1);
}

// The echo's fields, with a multipart boundary (random in every submission)
// replaced by a fixed word, and the length of a request without a body left
// out (a server says 0 where the program leaves it empty).
std::map<std::string, std::string> Fields(const std::string& echo) {
    std::map<std::string, std::string> f;
    size_t at = 0;
    while (at < echo.size()) {
        size_t end = echo.find('\n', at);
        if (end == std::string::npos) end = echo.size();
        std::string line = echo.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string name = line.substr(0, eq);
            if (name == "METHOD" || name == "QUERY" || name == "TYPE" || name == "LENGTH" || name == "BODY" ||
                name == "TYPESET" || name == "ADDRESS")
                f[name] = line.substr(eq + 1);
        }
        at = end + 1;
    }
    const std::string marker = "boundary=";
    if (const size_t b = f["TYPE"].find(marker); b != std::string::npos) {
        const std::string boundary = f["TYPE"].substr(b + marker.size());
        f["TYPE"].replace(b + marker.size(), boundary.size(), "B");
        const std::string hex = Hex(boundary);
        for (size_t p; (p = f["BODY"].find(hex)) != std::string::npos;) f["BODY"].replace(p, hex.size(), "<B>");
    }
    if (f["METHOD"] == "GET") f.erase("LENGTH");
    return f;
}

std::string Show(const std::map<std::string, std::string>& f) {
    std::string s;
    for (const auto& [k, v] : f) s += k + "=" + v + "\n";
    return s;
}

// The browser's page: a form or link that opens another window (a target
// other than the page's own) shows the answer in a view of its own.
class PeerPage : public QWebEnginePage {
public:
    explicit PeerPage(QObject* parent) : QWebEnginePage(parent) {}
    QWebEngineView* opened = nullptr;

protected:
    QWebEnginePage* createWindow(WebWindowType) override {
        delete opened;
        opened = new QWebEngineView;
        return opened->page();
    }
};

class ServerPeerTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (!fs::exists("/usr/sbin/lighttpd")) GTEST_SKIP() << "lighttpd is not installed (scripts/setup installs it)";
        site = Root() + "/site";
        fs::create_directories(site);
        vt::WriteFile(site + "/echo.cgi", kPeerEcho);
        // A free port of the loopback address, in the test's own folder.
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        vt::WriteFile(site + "/../lighttpd.conf", "server.document-root = \"" + site +
                                                      "\"\n"
                                                      "server.port = " +
                                                      std::to_string(port) +
                                                      "\n"
                                                      "server.bind = \"127.0.0.1\"\n"
                                                      "server.modules = (\"mod_cgi\")\n"
                                                      "cgi.assign = (\".cgi\" => \"/usr/bin/perl\")\n"
                                                      "server.errorlog = \"" +
                                                      Root() +
                                                      "/lighttpd.log\"\n"
                                                      "server.pid-file = \"" +
                                                      Root() +
                                                      "/lighttpd.pid\"\n"
                                                      "mimetype.assign = (\".html\" => \"text/html\")\n"
                                                      // The query reaches the script as the browser sent
                                                      // it (this server would otherwise undo escapes).
                                                      "server.http-parseopts = (\"url-normalize\" => \"disable\")\n");
        ASSERT_EQ(vt::Run("/usr/sbin/lighttpd -f '" + Root() + "/lighttpd.conf'"), 0)
            << vt::ReadFile(Root() + "/lighttpd.log");
        serverStarted = true;
        bool up = false;
        for (int i = 0; i < 1000 && !up; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            up = s.waitForConnected(100);
            if (!up) vt::PumpEvents(10);
        }
        ASSERT_TRUE(up) << "the server did not answer";

        StartApp();
        ASSERT_NE(MF_Start, nullptr);
        MF_Start->PerlExe = "/usr/bin/perl";
        ASSERT_TRUE(NewScriptWindow("echo.cgi", kPeerEcho));
        k = CurrentSlot();
        W = ScriptWindow(k);
        // The capture timer is ticked by the test (below), never by itself:
        // on a busy machine its second could pass before a poll sees it armed.
        W->Timer1->SetInterval(24 * 3600 * 1000);
        // Shown, so that its pane takes the user's clicks.
        W->Show();
        W->PageControl1->SetActivePageIndex(0);
        W->ToolButton1->SetDown(true);
        CgiPart(W)->ToolButton1Click(W->ToolButton1);
        peer = new QWebEngineView;
        peerPage = new PeerPage(peer);
        peer->setPage(peerPage);
        peer->resize(400, 300);
        // Shown, so that it takes clicks as a user's browser does.
        peer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(peer));
    }
    void TearDown() override {
        if (peerPage) delete peerPage->opened;
        delete peer;
        if (serverStarted) vt::Run("kill $(cat '" + Root() + "/lighttpd.pid') 2>/dev/null");
        vt::AppTest::TearDown();
    }

    bool WaitUntil(const std::function<bool()>& done) { return vt::WaitUntil(done); }

    // What the real server passed to the script when the engine submitted
    // the page (the user's script, then a click with the mouse at `click`
    // when it names an element), in the page's view or in the one it opened.
    std::string ThroughServer(const std::string& name, const std::string& submit, const char* click) {
        delete peerPage->opened;
        peerPage->opened = nullptr;
        peer->load(QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + "/" + name)));
        if (!vt::WaitForPage(peer, name)) return "<the page did not load from the server>";
        peer->page()->runJavaScript(QString::fromStdString(submit));
        if (click) ClickAt(peer, click);
        // The answer's document: the page's, its frame's, or the opened window's.
        struct Place {
            QWebEngineView* view;
            std::string document;
        };
        std::optional<Place> answer;
        WaitUntil([&] {
            for (const Place& p :
                 {Place{peer, "document"}, Place{peer, "frames[0].document"}, Place{peerPage->opened, "document"}}) {
                if (!p.view) continue;
                const std::string state = vt::PageText(
                    p.view, "try { " + p.document + ".readyState + ' ' + " + p.document + ".URL } catch (e) { '' }",
                    1000);
                if (state.rfind("complete ", 0) == 0 && state.find("echo.cgi", 9) != std::string::npos) answer = p;
            }
            return answer.has_value();
        });
        if (!answer) return "<no answer from the server>";
        return vt::PageText(answer->view, answer->document + ".body.innerText");
    }

    // What the program's run passed to the script after capturing the page's submission.
    std::string ThroughProgram(const std::string& name, const std::string& submit, const char* click) {
        // The "Std. Input" page, where the pane is (a run ends on "Std. Output").
        W->PageControl1->SetActivePageIndex(0);
        QueueAnswer("Open", mrOk, site + "/" + name);
        CgiPart(W)->ToolButton37Click(W->ToolButton37);
        auto* view = qobject_cast<QWebEngineView*>(W->CppWebBrowser2->View());
        if (!view || !vt::WaitForPage(view, name)) return "<the page did not open>";
        view->page()->runJavaScript(QString::fromStdString(submit));
        if (click) ClickAt(view, click);
        if (!WaitUntil([&] { return W->Timer1->Enabled(); })) return "<nothing captured>";
        W->Timer1->SetEnabled(false);
        MF_Start->ToolButton17Click(nullptr);
        if (!WaitForScriptEnd(k)) return "<the script did not end>";
        MF_Start->Timer2Timer(nullptr);
        return W->SynEdit4->Text();
    }

    std::string Address(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
    }

    // The browser loads the address from the server, after a blank page (so
    // that the text of the page before is never taken for the new one's).
    void LoadFromServer(const std::string& name) {
        peer->load(QUrl("about:blank"));
        vt::WaitUntil([&] { return vt::PageText(peer, "location.href", 1000) == "about:blank"; });
        peer->load(QUrl(QString::fromStdString(Address(name))));
    }

    // Waits until the view's page, loaded completely, shows `text`; the page's text.
    static std::string WaitForText(QWebEngineView* view, const std::string& text) {
        std::string shown;
        vt::WaitUntil([&] {
            shown = vt::PageText(view, "document.readyState == 'complete' ? document.body.innerText : ''", 1000);
            return shown.find(text) != std::string::npos;
        });
        return shown;
    }

    // What a page says of itself once shown: its text, the character set it
    // is read in and its rendering mode.
    static std::string Facts(QWebEngineView* view) {
        return vt::PageText(view, "document.characterSet + ' ' + document.compatMode + '|' + document.body.innerText");
    }

    // Clicks the element with the mouse at the place it is drawn, as a user does.
    static void ClickAt(QWebEngineView* view, const std::string& selector) {
        // The page drawn first: a click before that hits nothing.
        vt::PageText(view,
                     "window.drawn = 0; requestAnimationFrame(() => requestAnimationFrame(() => window.drawn = 1)); 1");
        vt::WaitUntil([&] { return vt::PageText(view, "String(window.drawn)", 1000) == "1"; });
        const std::string at = vt::PageText(view, "var r = document.querySelector(\"" + selector +
                                                      "\").getBoundingClientRect(); "
                                                      "Math.round(r.left + 3) + ',' + Math.round(r.top + 3)");
        ASSERT_NE(at.find(','), std::string::npos) << selector << " is not on the page";
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(std::stoi(at), std::stoi(at.substr(at.find(',') + 1))));
    }

    // A window of its own for a dialogue script, with "Query from browser"
    // and "Multiple Steps" down, shown on the screen; its first run's page
    // is shown in the pane.
    TMF_CodSlot* DialogueWindow(const std::string& script, QWebEngineView*& view) {
        view = nullptr;
        if (!NewScriptWindow("step.cgi", script)) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        w->Timer1->SetInterval(24 * 3600 * 1000);
        w->Show();
        w->PageControl1->SetActivePageIndex(0);
        w->ToolButton1->Click();
        w->ToolButton18->Click();
        EXPECT_TRUE(w->ToolButton1->Down() && w->ToolButton18->Down());
        MF_Start->ToolButton17Click(nullptr);
        if (!WaitForScriptEnd(w->SlotNumber)) return w;
        MF_Start->Timer2Timer(nullptr);
        view = qobject_cast<QWebEngineView*>(w->CppWebBrowser2->View());
        if (view && !vt::WaitForPage(view, "Out1")) view = nullptr;
        return w;
    }

    // The capture the window took from its page, run: what its script received.
    std::string RunCapture(TMF_CodSlot* w) {
        if (!WaitUntil([&] { return w->Timer1->Enabled(); })) return "<nothing captured>";
        w->Timer1->SetEnabled(false);
        MF_Start->ToolButton17Click(nullptr);
        if (!WaitForScriptEnd(w->SlotNumber)) return "<the script did not end>";
        MF_Start->Timer2Timer(nullptr);
        return w->SynEdit4->Text();
    }

    // The window's script is as it was opened: it closes without a question.
    void CloseWindow(TMF_CodSlot* w) {
        w->Close();
        Pump();
    }

    std::string site;
    quint16 port = 0;
    bool serverStarted = false;
    int k = 0;
    TMF_CodSlot* W = nullptr;
    QWebEngineView* peer = nullptr;
    PeerPage* peerPage = nullptr;
};

TEST_F(ServerPeerTest, TheScriptGetsWhatARealServerPasses) {
    const std::string fill1252 = "document.forms[0].t.value = '\\u00e9\\u20ac\\u201c';";
    const std::string file =
        "const dt = new DataTransfer();"
        "dt.items.add(new File([new Uint8Array([65, 0, 66, 13, 10, 255])], 'a \"b\".bin', {type: "
        "'application/octet-stream'}));"
        "document.forms[0].f.files = dt.files;";
    const std::string click = "document.querySelector('[type=submit]').click();";
    // Typed into a page read in windows-1252: two characters it holds, two it does not.
    const std::string fillMixed = "document.forms[0].a.value = '\\u00e9\\u20ac\\u03a9\\u65e5';";
    struct Case {
        const char* name;
        std::string page;   // the page's body
        std::string submit;   // what the user does there
        const char* click = nullptr;   // then the element the user clicks with the mouse
    } cases[] = {
        {"get",
         "<form action='echo.cgi' method='get'><input name='a' value='1 2'><input name='b' value='x&amp;y+z'>"
         "<input type=submit name='go' value='Go'></form>",
         click},
        {"post",
         "<form action='echo.cgi' method='post'><textarea name='t'>one\ntwo</textarea><input name='z' value='~!*()'>"
         "<input type=submit></form>",
         click},
        {"multipart",
         "<form action='echo.cgi' method='post' enctype='multipart/form-data'><textarea name='title'>a\nb</textarea>"
         "<input type='file' name='f'><input type=submit></form>",
         file + click},
        {"action-query",
         "<form action='echo.cgi?lang=en&amp;x=%41' method='post'><input name='q' value='1'>"
         "<input type=submit></form>",
         click},
        {"cp1252-get",
         "<meta charset='windows-1252'><form action='echo.cgi'><input name='t'><input type=submit></form>",
         fill1252 + click},
        {"cp1252-post",
         "<meta charset='windows-1252'><form action='echo.cgi' method='post'><input name='t'>"
         "<input type=submit></form>",
         fill1252 + click},
        {"cp1252-multipart",
         "<meta charset='windows-1252'><form action='echo.cgi' method='post' "
         "enctype='multipart/form-data'><input name='t'><input type=submit></form>",
         fill1252 + click},
        {"sjis-post",
         "<meta charset='shift_jis'><form action='echo.cgi' method='post'><input name='t'>"
         "<input type=submit></form>",
         "document.forms[0].t.value = '\\u65e5\\u672c \\u00e9';" + click},
        {"link", "<a id='l' href='echo.cgi?x=1&amp;y=%C3%A9'>next</a>", "document.getElementById('l').click();"},
        // A link to the script itself without a query: a GET with an empty query.
        {"link-to-the-script", "<a id='l' href='echo.cgi'>again</a>", "document.getElementById('l').click();"},
        {"link-to-the-script-from-the-root", "<a id='l' href='/echo.cgi#top'>again</a>",
         "document.getElementById('l').click();"},
        // The query as the browser sends it: escapes are never undone or redone.
        {"get-escapes",
         "<form action='echo.cgi?old=1' method='get'><input name='t' value='~A b|{}'><input type=submit></form>",
         click},
        {"link-escapes", "<a id='l' href='echo.cgi?x=%7E%41~&amp;y=%e9|^{}`'>next</a>",
         "document.getElementById('l').click();"},
        {"post-action-escapes",
         "<form action='echo.cgi?a=%7E%41%2f~' method='post'><input name='q' value='1'><input type=submit></form>",
         click},
        // A form's accept-charset decides the bytes: the first label the
        // browser knows, else the page's own set; a hidden "_charset_" is
        // sent with the set's name.
        {"accept-charset-utf8-get",
         "<meta charset='windows-1252'><form action='echo.cgi' accept-charset='utf-8'><input name='a'>"
         "<input type=submit id='go'></form>",
         fillMixed, "#go"},
        {"accept-charset-first-known-post",
         "<meta charset='windows-1252'><form action='echo.cgi' method='post' "
         "accept-charset='no-such-set, iso-8859-2 utf-8'><input name='a'><input type=hidden name='_charset_'>"
         "<input type=submit id='go'></form>",
         "document.forms[0].a.value = '\\u00e9\\u0159\\u20ac\\u65e5';", "#go"},
        {"accept-charset-utf16-multipart",
         "<meta charset='windows-1252'><form action='echo.cgi' method='post' enctype='multipart/form-data' "
         "accept-charset='unknown UTF-16'><input name='a'><input type=hidden name='_Charset_'>"
         "<input type=submit id='go'></form>",
         fillMixed + "document.forms[0].a.name = 'n\\u00e9';", "#go"},
        {"accept-charset-none-known",
         "<meta charset='windows-1252'><form action='echo.cgi' method='post' accept-charset='bogus'>"
         "<input name='a'><input type=hidden name='_charset_' value='x'><input type=submit id='go'></form>",
         fillMixed, "#go"},
        // A form or link whose target opens another window is the next request too.
        {"target-blank-post",
         "<form action='echo.cgi' method='post' target='_blank'><input name='a' value='1 2'>"
         "<input type=submit id='go'></form>",
         "", "#go"},
        {"target-named-get",
         "<form action='echo.cgi' target='answers'><input name='b' value='~x'><input type=submit id='go'></form>", "",
         "#go"},
        {"target-blank-link", "<a id='go' href='echo.cgi?x=%7E1&amp;y=2' target='_blank'>next</a>", "", "#go"},
        {"target-frame-post",
         "<form action='echo.cgi' method='post' target='answers'><input name='c' value='3'>"
         "<input type=submit id='go'></form><iframe name='answers'></iframe>",
         "", "#go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".html";
        vt::WriteFile(site + "/" + name, "<html><body>" + c.page + "</body></html>");
        const std::string server = ThroughServer(name, c.submit, c.click);
        const std::string program = ThroughProgram(name, c.submit, c.click);
        const auto expected = Fields(server), got = Fields(program);
        ASSERT_TRUE(expected.count("METHOD")) << server;
        EXPECT_EQ(Show(got), Show(expected)) << "server:\n" << server << "\nprogram:\n" << program;
    }
}

// A script's answer page is read as a browser reads it from the server: in
// the character set its header names, and else as the browser decides from
// the same bytes; so the page's form sends what the browser sends there. The
// pane of "Multiple Steps" and the output's "In browser" show it as the
// browser shows it: plain text as text.
TEST_F(ServerPeerTest, AnAnswerPageIsReadAndSubmittedInTheCharacterSetOfItsHeader) {
    const std::string utf8 = "Zo\xC3\xA9 \xE2\x82\xAC", cp1252 = "Zo\xE9 \x80";
    auto page = [](const std::string& header, const std::string& head, const std::string& text,
                   const std::string& form) {
        return header + "\r\n\r\n" + head + "<html><head><title>t</title></head><body><p>" + text + "</p><form " +
               form + "><input name='name' value='" + text + "'><input id='go' type=submit></form></body></html>\n";
    };
    const std::string get = "action='step.cgi' method='get'", post = "action='step.cgi' method='post'",
                      multipart = "action='step.cgi' method='post' enctype='multipart/form-data'";
    struct Case {
        const char* name;
        std::string first;   // the script's first answer
        bool form = true;   // it holds the form to send
    } cases[] = {
        {"utf-8 get", page("Content-Type: text/html; charset=utf-8", "", utf8, get)},
        {"utf-8 post", page("Content-Type: text/html; charset=UTF-8", "", utf8, post)},
        {"utf-8 multipart", page("Content-Type: text/html; charset=utf-8", "", utf8, multipart)},
        {"windows-1252 post", page("Content-Type: text/html; charset=windows-1252", "", cp1252, post)},
        {"the header over the page's own meta",
         page("Content-Type: text/html; charset=utf-8", "<meta charset='iso-8859-1'>", utf8, get)},
        {"a doctype stays first",
         page("Status: 200 OK\r\nContent-Type: text/html; charset=utf-8", "<!DOCTYPE html>\n", utf8, post)},
        {"no charset, utf-8 bytes", page("Content-Type: text/html", "", utf8, post)},
        {"no charset, the page's meta", page("Content-Type: text/html", "<meta charset='utf-8'>", utf8, get)},
        // Plain text is shown as text: no markup, every line its own.
        {"plain text", "Content-Type: text/plain; charset=utf-8\r\n\r\n<b>" + utf8 + "</b> &amp; <i>x</i>\nline two\n",
         false},
        {"plain text, no charset", "Content-Type: text/plain\r\n\r\n\n<p>" + utf8 + "</p>\n\n  indented\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = StepScript(c.first);
        vt::WriteFile(site + "/step.cgi", script);
        // The browser and the server.
        LoadFromServer("step.cgi");
        ASSERT_FALSE(WaitForText(peer, "Zo").empty()) << "the server's page did not load";
        const std::string serverFacts = Facts(peer);
        std::string server;
        if (c.form) {
            ClickAt(peer, "#go");
            server = WaitForText(peer, "METHOD=");
        }
        // The program.
        QWebEngineView* view = nullptr;
        TMF_CodSlot* w = DialogueWindow(script, view);
        ASSERT_NE(view, nullptr) << "the answer page was not shown";
        EXPECT_EQ(Facts(view), serverFacts);
        // The output pane's "In browser" shows the same.
        w->PageControl1->SetActivePageIndex(2);
        OutputPanePart(w)->ToolButton29->Click();
        auto* shown = qobject_cast<QWebEngineView*>(w->CppWebBrowser1->View());
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(vt::WaitForPage(shown, "Out1" + std::to_string(w->SlotNumber) + ".htm"));
        EXPECT_EQ(Facts(shown), serverFacts) << "In browser";
        w->PageControl1->SetActivePageIndex(0);
        if (!c.form) {
            CloseWindow(w);
            continue;
        }
        ClickAt(view, "#go");
        const std::string program = RunCapture(w);
        EXPECT_EQ(Show(Fields(program)), Show(Fields(server))) << "server:\n" << server << "\nprogram:\n" << program;
        CloseWindow(w);
    }
}

// A redirect leaves no blank pane: the pane says what the script answered,
// and its address, followed as a link, is the request the browser sends
// after the redirect.
TEST_F(ServerPeerTest, ARedirectIsShownAndItsAddressFollowedAsTheBrowserFollowsIt) {
    struct Case {
        const char* name;
        std::string header;   // the script's first answer, a header block
        std::string status, location;   // what the pane says
    } cases[] = {
        {"status and absolute address", "Status: 303 See Other\r\nLocation: " + Address("step.cgi?x=%7E%41+b&y=1"),
         "303 See Other", Address("step.cgi?x=%7E%41+b&y=1")},
        {"absolute address alone", "Location: " + Address("step.cgi?z=9"), "302 Found", Address("step.cgi?z=9")},
        {"a path of the server", "Location: /step.cgi?p=%2F", "302 Found", "/step.cgi?p=%2F"},
        {"an address without a query", "Location: " + Address("step.cgi"), "302 Found", Address("step.cgi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = c.header + "\r\n\r\n<p>moved</p>\n";
        const std::string script = StepScript(first);
        vt::WriteFile(site + "/step.cgi", script);
        LoadFromServer("step.cgi");
        // A redirect to the script without a query answers the same again:
        // the browser gives up; the program's request is still compared.
        const bool loops = std::string(c.name) == "an address without a query";
        const std::string server = loops ? "" : WaitForText(peer, "METHOD=");
        QWebEngineView* view = nullptr;
        TMF_CodSlot* w = DialogueWindow(script, view);
        ASSERT_NE(view, nullptr) << "no page was shown";
        const std::string shown = vt::PageText(view, "document.body.innerText");
        EXPECT_NE(shown.find(c.status), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.location), std::string::npos) << shown;
        EXPECT_EQ(shown.find("moved"), std::string::npos) << "a browser never shows a redirect's body";
        ClickAt(view, "a");
        if (loops) {
            // The browser's request after this redirect: a GET without a query.
            EXPECT_TRUE(WaitUntil([&] { return w->Timer1->Enabled(); }));
            EXPECT_FALSE(CgiPart(w)->CapturedPost);
            EXPECT_EQ(CgiPart(w)->CapturedQuery, "");
            w->Timer1->SetEnabled(false);
        } else {
            const std::string program = RunCapture(w);
            EXPECT_EQ(Show(Fields(program)), Show(Fields(server))) << "server:\n"
                                                                   << server << "\nprogram:\n"
                                                                   << program;
        }
        CloseWindow(w);
    }
}

// A CGI.pm script under warnings that limits its bodies (as CGI.pm's manual
// advises) reads CONTENT_LENGTH as a number: a request without a body has
// none, and the script warns of nothing, as under the server; a GET after a
// POST carries no length of the POST's body either.
TEST_F(ServerPeerTest, ACgiPmScriptUnderWarningsWarnsAsUnderAServer) {
    const std::string script =
        "#!/usr/bin/perl -w\n"
        "my @w; BEGIN { $SIG{__WARN__} = sub { push @w, $_[0]; print STDERR $_[0] } }\n"
        "use CGI;\n"
        "$CGI::POST_MAX = 102400;\n"
        "my $q = CGI->new; my $a = $q->param('a'); $a = '' unless defined $a;\n"
        "print $q->header('text/plain'), \"METHOD=$ENV{REQUEST_METHOD}\\nA=$a\\nWARNINGS=\", scalar(@w), \"\\n\", "
        "@w;\n";
    vt::WriteFile(site + "/echo.cgi", script);
    W->MemoSource1->SetText(script);
    const std::string click = "document.querySelector('[type=submit]').click();";
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    } cases[] = {
        {"get", "<form action='echo.cgi' method='get'><input name='a' value='1'><input type=submit></form>",
         "METHOD=GET\nA=1\nWARNINGS=0\n"},
        {"post", "<form action='echo.cgi' method='post'><input name='a' value='2'><input type=submit></form>",
         "METHOD=POST\nA=2\nWARNINGS=0\n"},
        {"get-after-post", "<form action='echo.cgi'><input name='a' value='3'><input type=submit></form>",
         "METHOD=GET\nA=3\nWARNINGS=0\n"},
    };
    auto answer = [](std::string text) {
        const size_t at = text.find("METHOD=");
        text = at == std::string::npos ? text : text.substr(at);
        for (size_t cr; (cr = text.find('\r')) != std::string::npos;) text.erase(cr, 1);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text + "\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".html";
        vt::WriteFile(site + "/" + name, "<html><body>" + c.page + "</body></html>");
        const std::string server = answer(ThroughServer(name, click, nullptr));
        EXPECT_EQ(server, c.expected);
        const std::string program = answer(ThroughProgram(name, click, nullptr));
        EXPECT_EQ(program, server);
        EXPECT_EQ(W->StringGrid1->Cells(0, 0), "") << "the run warned";
    }
}

// CGI.pm's "Start over" link (its own address, url(-relative => 1), without
// a query) is the dialogue's first request again, as the browser sends it to
// the server: in "Multiple Steps" its run shows the first page, and the
// form there goes on as before.
TEST_F(ServerPeerTest, StartOverRunsTheDialogueAfreshAsUnderAServer) {
    const std::string script =
        "#!/usr/bin/perl -w\n"
        "use CGI;\n"
        "my $q = CGI->new; my $name = $q->param('name'); my $self = $q->url(-relative => 1);\n"
        "print $q->header(-type => 'text/html', -charset => 'utf-8');\n"
        "if (defined $name) {\n"
        "  print \"<p>Hello $name, by \", $q->request_method, \"</p><a id='over' href='$self'>Start over</a>\\n\";\n"
        "} else {\n"
        "  print \"<p>First page, by \", $q->request_method, \" with '\", $q->query_string, \"'</p>\",\n"
        "    \"<form method='post' action='$self'><input name='name' value='Ann'><input id='go' "
        "type=submit></form>\\n\";\n"
        "}\n";
    vt::WriteFile(site + "/step.cgi", script);
    const std::string first = "First page, by GET with ''", hello = "Hello Ann, by POST";

    // The browser and the server.
    LoadFromServer("step.cgi");
    ASSERT_NE(WaitForText(peer, first).find(first), std::string::npos);
    ClickAt(peer, "#go");
    ASSERT_NE(WaitForText(peer, hello).find(hello), std::string::npos);
    ClickAt(peer, "#over");
    EXPECT_NE(WaitForText(peer, first).find(first), std::string::npos) << "the server's start over";
    ClickAt(peer, "#go");
    EXPECT_NE(WaitForText(peer, hello).find(hello), std::string::npos);

    // The program.
    QWebEngineView* view = nullptr;
    TMF_CodSlot* w = DialogueWindow(script, view);
    ASSERT_NE(view, nullptr) << "the first page was not shown";
    ASSERT_NE(WaitForText(view, first).find(first), std::string::npos);
    ClickAt(view, "#go");
    EXPECT_NE(RunCapture(w).find(hello), std::string::npos);
    ASSERT_NE(WaitForText(view, hello).find(hello), std::string::npos);
    ClickAt(view, "#over");
    const std::string again = RunCapture(w);
    EXPECT_NE(again.find(first), std::string::npos) << again;
    EXPECT_FALSE(CgiPart(w)->CapturedPost);
    EXPECT_EQ(CgiPart(w)->CapturedQuery, "");
    // The next step of the dialogue.
    ASSERT_NE(WaitForText(view, first).find(first), std::string::npos);
    ClickAt(view, "#go");
    EXPECT_NE(RunCapture(w).find(hello), std::string::npos);
    EXPECT_EQ(w->StringGrid1->Cells(0, 0), "");
    CloseWindow(w);
}

// The query editor sends a row's text as the script's own form page sends it
// through a web server: a windows-1252 script's page (no character set
// named, so the browser reads it as windows-1252) sends "\xC3\xB6" as %F6,
// and a character the code page lacks as its number; a UTF-8 script's page
// sends UTF-8. The row is typed into the query grid with keys.
TEST_F(ServerPeerTest, TheQueryEditorSendsARowAsTheScriptsOwnFormPageSendsIt) {
    const std::string typed = "J\xC3\xB6rg \xE2\x82\xAC \xE2\x98\xBA";
    const struct {
        const char* name;
        std::string page;   // the script's form page, in the script's bytes
        std::string mark;   // a line of the script in its bytes
        std::string query;   // what the browser sends
    } cases[] = {
        {"windows-1252",
         "<html><body><p>G\xE4stebuch</p><form action='echo.cgi'><input name='n'>"
         "<input type=submit id='go'></form></body></html>",
         "# G\xE4stebuch\n", "n=J%F6rg+%80+%26%239786%3B"},
        {"UTF-8",
         "<html><head><meta charset='utf-8'></head><body><p>G\xC3\xA4stebuch</p><form action='echo.cgi'>"
         "<input name='n'><input type=submit id='go'></form></body></html>",
         "# G\xC3\xA4stebuch\n", "n=J%C3%B6rg+%E2%82%AC+%E2%98%BA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + "-form.html";
        vt::WriteFile(site + "/" + name, c.page);
        const auto server =
            Fields(ThroughServer(name, "document.forms[0].n.value = 'J\\u00f6rg \\u20ac \\u263a';", "#go"));
        ASSERT_EQ(server.count("QUERY"), 1u);
        EXPECT_EQ(server.at("QUERY"), c.query);

        ASSERT_TRUE(NewScriptWindow("echo.cgi", kPeerEcho + c.mark));
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        w->Show();
        w->PageControl1->SetActivePageIndex(0);
        auto* grid = static_cast<QTableView*>(w->MLStringGrid1->Handle());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
        const auto typeInto = [&](int col, const std::string& text) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, col)).center());
            QPlainTextEdit* editor = nullptr;
            ASSERT_TRUE(vt::WaitUntil([&] {
                for (QPlainTextEdit* e : grid->viewport()->findChildren<QPlainTextEdit*>())
                    if (e->isVisibleTo(grid->viewport())) editor = e;
                return editor != nullptr;
            }));
            // One key for each character, as a keyboard that has it sends it.
            for (const QChar ch : QString::fromStdString(text)) {
                QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
            QTest::keyClick(editor, Qt::Key_Tab);
        };
        typeInto(2, "n");
        typeInto(3, typed);
        ASSERT_TRUE(vt::WaitUntil([&] { return w->MLStringGrid1->Cells(3, 1) == typed; }))
            << w->MLStringGrid1->Cells(3, 1);
        EXPECT_EQ(w->MemoEx1->Text(), server.at("QUERY"));
        MF_Start->ToolButton17Click(nullptr);
        ASSERT_TRUE(WaitForScriptEnd(w->SlotNumber));
        MF_Start->Timer2Timer(nullptr);
        const auto program = Fields(w->SynEdit4->Text());
        EXPECT_EQ(program.at("METHOD"), server.at("METHOD"));
        EXPECT_EQ(program.at("QUERY"), server.at("QUERY"));
        CloseWindow(w);
    }
}

// The query editor sends a row as a browser sends the same text from a form
// on the script's own page, served by the web server: in the charset the
// form's accept-charset names, else the one the page declares (its header,
// its <meta>), else windows-1252; whatever the script file's encoding. The
// Std. Output page shows the page's "€" as the browser does.
TEST_F(ServerPeerTest, TheQueryEditorSendsARowAsTheScriptsOwnPageDoes) {
    // "Jörg é€Ω": Ω is in none of the 8-bit charsets, € only in some.
    const std::string typed = "J\xC3\xB6rg \xC3\xA9\xE2\x82\xAC\xCE\xA9";
    const std::string typedInPage = "J\\u00f6rg \\u00e9\\u20ac\\u03a9";
    const std::string euro = "\xE2\x82\xAC";
    // "Grüße" in UTF-8 and in windows-1252.
    const std::string grusse = std::string("Gr\xC3\xBC\xC3\x9F") + "e", grusse1252 = std::string("Gr\xFC\xDF") + "e";
    // A script that answers a query with the query it got, and with its page
    // (a form that sends to itself) without one. `print` writes the header.
    const auto script = [](const std::string& comment, const std::string& print, const std::string& head,
                           const std::string& form, const std::string& sign) {
        return "#!/usr/bin/perl\n# " + comment +
               "\nbinmode STDOUT;\n"
               "if (($ENV{QUERY_STRING} || '') ne '') {\n"
               "    print \"Content-Type: text/plain\\r\\n\\r\\nQUERY=$ENV{QUERY_STRING}\\n\"; exit;\n}\n" +
               print + "print pack('H*', '" +
               Hex("<html><head>" + head + "</head><body><p id=\"s\">" + sign + "</p><form method=\"get\" " + form +
                   "><input name=\"t\"></form></body></html>\n") +
               "');\n";
    };
    const auto header = [](const std::string& type) { return "print \"Content-Type: " + type + "\\r\\n\\r\\n\";\n"; };
    const struct Case {
        const char* name;
        std::string file;   // the script's bytes
        bool fileInUtf8;   // the file's encoding is UTF-8 (else windows-1252)
        std::string sign;   // the bytes of "€" in the page's charset ("" when it has none)
    } cases[] = {
        {"utf8.cgi", script("ASCII", header("text/html; charset=UTF-8"), "", "", euro), true, euro},
        // CGI.pm's header() says ISO-8859-1, which a browser reads and sends as windows-1252.
        {"latin1.cgi", script("ASCII", "use CGI qw(header); print header();\n", "", "", "\x80"), true, "\x80"},
        {"latin9.cgi", script("ASCII", header("text/html; charset=ISO-8859-15"), "", "", "\xA4"), true, "\xA4"},
        {"meta1252.cgi", script("ASCII", header("text/html"), "<meta charset=\"windows-1252\">", "", "\x80"), true,
         "\x80"},
        {"latin2.cgi", script("ASCII", header("text/html; charset=ISO-8859-2"), "", "", ""), true, ""},
        // Nothing declared: a page from a server is read and sent in windows-1252.
        {"plain.cgi", script(grusse, header("text/html"), "", "", grusse), true, ""},
        {"accept.cgi",
         script(grusse1252, header("text/html; charset=windows-1252"), "", "accept-charset=\"UTF-8\"", "\x80"), false,
         "\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::WriteFile(site + "/" + c.name, c.file);

        // The browser, given the page by the server, sends the text typed into its form.
        LoadFromServer(c.name);
        ASSERT_TRUE(vt::WaitUntil([&] {
            return vt::PageText(peer, "document.readyState == 'complete' && document.forms.length ? 'y' : ''", 1000) ==
                   "y";
        })) << "the page did not load from the server";
        const std::string shown = vt::PageText(peer, "document.getElementById('s').textContent");
        vt::PageText(peer, "document.forms[0].t.value = '" + typedInPage + "'; document.forms[0].submit(); 1");
        std::string answer;
        ASSERT_TRUE(vt::WaitUntil([&] {
            answer = vt::PageText(
                peer, "document.readyState == 'complete' && location.search ? document.body.innerText : ''", 1000);
            return answer.rfind("QUERY=", 0) == 0;
        })) << "no answer from the server";
        const std::string sent = answer.substr(6, answer.find('\n') - 6);

        // The program: the script's window, its page, then the same text in a row.
        OpenScriptFile(2, site + "/" + c.name);
        const int slot = CurrentSlot();
        TMF_CodSlot* w = ScriptWindow(slot);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->MemoSource1->Encoding(), c.fileInUtf8 ? teUtf8 : teWindows1252);
        // Before any page the row is sent in the file's encoding.
        w->MLStringGrid1->EditCell(2, 1, "t");
        w->MLStringGrid1->EditCell(3, 1, typed);
        EXPECT_EQ(w->MemoEx1->Text(),
                  c.fileInUtf8 ? "t=J%C3%B6rg+%C3%A9%E2%82%AC%CE%A9" : "t=J%F6rg+%E9%80%26%23937%3B");
        w->MLStringGrid1->EditCell(2, 1, "");
        RunScript(slot);
        if (!c.sign.empty()) {
            // The page's sign as the browser shows it, and in the output pane.
            EXPECT_EQ(shown, euro);
            EXPECT_NE(w->SynEdit4->Head(1 << 20).find("<p id=\"s\">" + euro + "</p>"), std::string::npos)
                << w->SynEdit4->Head(1 << 20);
        }
        w->MLStringGrid1->EditCell(2, 1, "t");
        const std::string output = RunScript(slot);
        const size_t at = output.find("QUERY=");
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.substr(at + 6, output.find('\n', at) - at - 6), sent);
    }
}

}   // namespace
