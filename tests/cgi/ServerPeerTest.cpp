// The requests a script receives from the program, compared with what a real
// web server (lighttpd with mod_cgi) passes to the same script for the same
// page, submitted by the same browser engine: the environment and every byte
// of the body.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

#include <filesystem>
#include <map>
#include <string>

#include "scriptwin/MF_Cod.h"
#include "cgi/CgiWindowPart.h"
#include "shell/MF_Start.h"
#include "cgi/CgiEcho.h"
#include "support/Fixture.h"
#include "support/Pages.h"

namespace {

using vt::Hex;
using vt::kEchoScript;

namespace fs = std::filesystem;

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
            if (name == "METHOD" || name == "QUERY" || name == "TYPE" || name == "LENGTH" || name == "BODY")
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

class ServerPeerTest : public vt::AppTest {
protected:
    void SetUp() override {
        vt::AppTest::SetUp();
        if (!fs::exists("/usr/sbin/lighttpd")) GTEST_SKIP() << "lighttpd is not installed (scripts/setup installs it)";
        site = Root() + "/site";
        fs::create_directories(site);
        vt::WriteFile(site + "/echo.cgi", kEchoScript);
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
                                                      "mimetype.assign = (\".html\" => \"text/html\")\n");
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
        ASSERT_TRUE(NewScriptWindow("echo.cgi", kEchoScript));
        k = CurrentSlot();
        W = ScriptWindow(k);
        // The capture timer is ticked by the test (below), never by itself:
        // on a busy machine its second could pass before a poll sees it armed.
        W->Timer1->SetInterval(24 * 3600 * 1000);
        W->ToolButton1->SetDown(true);
        CgiPart(W)->ToolButton1Click(W->ToolButton1);
        peer = new QWebEngineView;
        peer->resize(400, 300);
    }
    void TearDown() override {
        delete peer;
        if (serverStarted) vt::Run("kill $(cat '" + Root() + "/lighttpd.pid') 2>/dev/null");
        vt::AppTest::TearDown();
    }

    bool WaitUntil(const std::function<bool()>& done) { return vt::WaitUntil(done); }

    // What the real server passed to the script when the engine submitted the page.
    std::string ThroughServer(const std::string& name, const std::string& submit) {
        peer->load(QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + "/" + name)));
        if (!vt::WaitForPage(peer, name)) return "<the page did not load from the server>";
        peer->page()->runJavaScript(QString::fromStdString(submit));
        if (!vt::WaitForPage(peer, "echo.cgi")) return "<no answer from the server>";
        return vt::PageText(peer, "document.body.innerText");
    }

    // What the program's run passed to the script after capturing the page's submission.
    std::string ThroughProgram(const std::string& name, const std::string& submit) {
        QueueAnswer(mrOk, site + "/" + name);
        CgiPart(W)->ToolButton37Click(W->ToolButton37);
        auto* view = qobject_cast<QWebEngineView*>(W->CppWebBrowser2->View());
        if (!view || !vt::WaitForPage(view, name)) return "<the page did not open>";
        view->page()->runJavaScript(QString::fromStdString(submit));
        if (!WaitUntil([&] { return W->Timer1->Enabled(); })) return "<nothing captured>";
        W->Timer1->SetEnabled(false);
        MF_Start->ToolButton17Click(nullptr);
        if (!WaitForScriptEnd(k)) return "<the script did not end>";
        MF_Start->Timer2Timer(nullptr);
        return W->SynEdit4->Text();
    }

    std::string site;
    quint16 port = 0;
    bool serverStarted = false;
    int k = 0;
    TMF_CodSlot* W = nullptr;
    QWebEngineView* peer = nullptr;
};

TEST_F(ServerPeerTest, TheScriptGetsWhatARealServerPasses) {
    const std::string fill1252 = "document.forms[0].t.value = '\\u00e9\\u20ac\\u201c';";
    const std::string file =
        "const dt = new DataTransfer();"
        "dt.items.add(new File([new Uint8Array([65, 0, 66, 13, 10, 255])], 'a \"b\".bin', {type: "
        "'application/octet-stream'}));"
        "document.forms[0].f.files = dt.files;";
    const std::string click = "document.querySelector('[type=submit]').click();";
    struct Case {
        const char* name;
        std::string page;   // the page's body
        std::string submit;   // what the user does there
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".html";
        vt::WriteFile(site + "/" + name, "<html><body>" + c.page + "</body></html>");
        const std::string server = ThroughServer(name, c.submit);
        const std::string program = ThroughProgram(name, c.submit);
        const auto expected = Fields(server), got = Fields(program);
        ASSERT_TRUE(expected.count("METHOD")) << server;
        EXPECT_EQ(Show(got), Show(expected)) << "server:\n" << server << "\nprogram:\n" << program;
    }
}

}   // namespace
