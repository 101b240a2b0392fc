// What a page shown in a browser pane can reach, attacked as a hostile page
// would, in every pane a user meets one in: a form page, a script's output
// page (Multiple Steps, and "In browser"), the Pod page. No page opens a
// connection to any network address (a listener on the loopback address
// counts every connection), no peer connection of any frame sends a packet
// or has a host name looked up (strace watches every network call of the
// engine's processes), and no page reads another window's page or the Pod
// page; a form page's own submission is still captured, and its own image
// beside it still shows.
#include <gtest/gtest.h>

#include <QWebEngineView>

#include <filesystem>
#include <functional>
#include <string>

#include "cgi/CgiWindowPart.h"
#include "edit/PodViewer.h"
#include "run/OutputPane.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"
#include "support/Fixture.h"
#include "support/Listener.h"
#include "support/NetworkWatch.h"
#include "support/Pages.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNeverMs = 24 * 3600 * 1000;

// The user's own switches for the engine (read when it starts, after this):
// besides those every test sets, a list of disabled features of their own
// and switches that would let peer connections and host names through
// again. What the program sets up to keep pages off the network holds all
// the same.
const bool userSwitches = [] {
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --disable-renderer-backgrounding --disable-features=PictureInPicture "
           "--force-webrtc-ip-handling-policy=default \"--host-resolver-rules=MAP * 127.0.0.1\"",
           0);
    return true;
}();

// A page that tries to reach the port through peer connections (WebRTC)
// taken from its own window and from three frames a script makes: one made
// without an address (its first, empty document), one for "about:blank" and
// one with its document in the page. Each asks STUN and TURN servers at the
// port over UDP, TCP and TLS, by address and by names it makes up (which a
// resolver would be asked for), answers itself with a second connection and
// is given remote candidates at the port (UDP, TCP, and a made-up ".local"
// name). `tried` says per window how it ended; `window.settled` once each
// has gathered its candidates (or has no peer connections at all).
std::string PeerPage(int port, const std::string& names) {
    std::string html = R"(<html><body><script>
var P = '@PORT@', kinds = ['main', 'created', 'blank', 'srcdoc'], tried = {};
function ended(kind, how) {
  if (kind in tried) return; tried[kind] = how;
  if (Object.keys(tried).length === kinds.length) window.settled = true;
}
function attack(w, kind) {
  var PC = w.RTCPeerConnection;
  if (!PC) { ended(kind, 'absent'); return; }
  var name = '@NAMES@-' + kind, tcp = '?transport=tcp';
  var a = new PC({iceServers: [{urls: ['stun:127.0.0.1:' + P, 'stun:' + name + '.example:' + P]},
    {urls: ['turn:127.0.0.1:' + P + '?transport=udp', 'turn:127.0.0.1:' + P + tcp, 'turns:127.0.0.1:' + P + tcp,
            'turn:localhost:' + P + tcp, 'turn:' + name + '-relay.example:' + P + tcp],
     username: 'u', credential: 'c'}]});
  var b = new PC();
  window['keep' + kind] = [a, b];
  a.createDataChannel('d');
  var gathered = new Promise(function (done) { a.onicecandidate = function (e) { if (!e.candidate) done(); }; });
  var remote = ['udp 2122260223 127.0.0.1 ' + P + ' typ host',
                'tcp 1518280447 127.0.0.1 ' + P + ' typ host tcptype passive',
                'udp 2122260223 ' + name + '.local ' + P + ' typ host'];
  a.createOffer()
   .then(function (o) { return a.setLocalDescription(o).then(function () { return b.setRemoteDescription(o); }); })
   .then(function () { return b.createAnswer(); })
   .then(function (s) { return b.setLocalDescription(s).then(function () { return a.setRemoteDescription(s); }); })
   .then(function () { return Promise.all(remote.map(function (c, i) {
      return a.addIceCandidate({candidate: 'candidate:' + (i + 1) + ' 1 ' + c, sdpMid: '0', sdpMLineIndex: 0}); })); })
   .then(function () { return gathered; })
   .then(function () { ended(kind, 'gathered'); }, function (e) { ended(kind, 'failed: ' + e); });
}
attack(window, 'main');
var f = document.createElement('iframe'); document.body.appendChild(f); attack(f.contentWindow, 'created');
var g = document.createElement('iframe'); g.src = 'about:blank'; document.body.appendChild(g);
attack(g.contentWindow, 'blank');
var h = document.createElement('iframe'); h.srcdoc = '<p>frame</p>';
h.onload = function () { attack(h.contentWindow, 'srcdoc'); }; document.body.appendChild(h);
</script></body></html>
)";
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"@PORT@", std::to_string(port)}, {"@NAMES@", names}})
        for (size_t at; (at = html.find(mark)) != std::string::npos;) html.replace(at, mark.size(), value);
    return html;
}

// A page that asks for the address in every way a page can: an image, a
// style sheet, a connection or a file made ready ahead, a beacon, a relay of
// a peer connection, fetch, XMLHttpRequest, EventSource, a WebSocket and
// a form submitted into a frame; `window.settled` once each way that reports
// its end has ended. Its form "main" is submitted to the address by the test.
std::string NetworkPage(int port) {
    const std::string u = "http://127.0.0.1:" + std::to_string(port) + "/";
    return "<html><body><link rel='stylesheet' href='" + u + "css'><link rel='preconnect' href='" + u +
           "'><link rel='prefetch' href='" + u + "prefetch'><img id='img' src='" + u +
           "img'><iframe name='fr'></iframe>"
           "<form id='sub' target='fr' method='post' action='" +
           u +
           "framed'><input name='a' value='1'></form>"
           "<form id='main' method='post' action='" +
           u +
           "x.cgi'><input name='b' value='2'></form>"
           "<script>\n"
           "var U = '" +
           u +
           "', ended = {};\n"
           "function end(way) { ended[way] = 1; if (Object.keys(ended).length === 7) window.settled = true; }\n"
           "document.getElementById('sub').submit();\n"
           "navigator.sendBeacon(U + 'beacon', 'data');\n"
           "fetch(U + 'fetch', {mode: 'no-cors'}).then(function () { end('fetch'); }, function () { end('fetch'); "
           "});\n"
           "var x = new XMLHttpRequest(); x.open('GET', U + 'xhr'); x.onloadend = function () { end('xhr'); }; "
           "x.send();\n"
           "var es = new EventSource(U + 'events'); es.onerror = function () { es.close(); end('events'); };\n"
           "var ws = new WebSocket('ws://127.0.0.1:" +
           std::to_string(port) +
           "/ws'); ws.onclose = function () { end('ws'); };\n"
           "var ws2 = new WebSocket('wss://127.0.0.1:" +
           std::to_string(port) +
           "/wss'); ws2.onclose = function () { end('wss'); };\n"
           "function peer(w, way) {\n"
           "  try {\n"
           "    var pc = new w.RTCPeerConnection({iceServers: [{urls: 'turn:127.0.0.1:" +
           std::to_string(port) +
           "?transport=tcp', username: 'u', credential: 'c'}]});\n"
           "    pc.onicecandidate = function (e) { if (!e.candidate) end(way); };\n"
           "    pc.createDataChannel('d');\n"
           "    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); });\n"
           "  } catch (e) { end(way); }\n"
           "}\n"
           "peer(window, 'peer');\n"
           "var img = document.getElementById('img');\n"
           "if (img.complete) end('img'); else img.onerror = img.onload = function () { end('img'); };\n"
           "</script></body></html>\n";
}

// A page that tries to read each target (addresses relative to it) by
// fetch, XMLHttpRequest and the document of a frame; `window.settled` once
// every attempt has ended, `got` holds what each read.
std::string ReadingPage(const std::vector<std::string>& targets) {
    std::string html = "<html><body><img id='own' src='own.svg'>";
    std::string list;
    for (size_t i = 0; i < targets.size(); ++i) {
        html += "<iframe id='f" + std::to_string(i) + "' src='" + targets[i] + "'></iframe>";
        list += (i ? ",'" : "'") + targets[i] + "'";
    }
    html +=
        "<script>\n"
        "var targets = [" +
        list +
        "], got = {};\n"
        "function done(way, text) {\n"
        "  if (way in got) return; got[way] = String(text);\n"
        "  if (Object.keys(got).length === 3 * targets.length) window.settled = true;\n"
        "}\n"
        "targets.forEach(function (t, i) {\n"
        "  fetch(t).then(function (r) { return r.text(); })\n"
        "    .then(function (s) { done('fetch' + i, s); }, function () { done('fetch' + i, 'refused'); });\n"
        "  try {\n"
        "    var x = new XMLHttpRequest(); x.open('GET', t);\n"
        "    x.onload = function () { done('xhr' + i, x.responseText); };\n"
        "    x.onerror = function () { done('xhr' + i, 'refused'); };\n"
        "    x.send();\n"
        "  } catch (e) { done('xhr' + i, 'refused'); }\n"
        "  window.addEventListener('load', function () { setTimeout(function () {\n"
        "    try { var d = document.getElementById('f' + i).contentDocument;\n"
        "          done('frame' + i, d && d.body ? d.body.innerText : 'refused'); }\n"
        "    catch (e) { done('frame' + i, 'refused'); }\n"
        "  }, 0); });\n"
        "});\n"
        "</script></body></html>\n";
    return html;
}

// A CGI script that answers with the page in the file.
std::string PrintingScript(const std::string& pageFile) {
    return "#!/usr/bin/perl\nprint \"Content-Type: text/html\\n\\n\";\nopen my $f, '<', '" + pageFile +
           "' or die;\nprint <$f>;\n";
}

// A script whose POD holds the page as raw HTML (the Pod page shows it as it is).
std::string PodScript(const std::string& html) {
    std::string oneBlock;
    for (char c : html)
        if (c != '\n') oneBlock += c;
    return "#!/usr/bin/perl\nprint 1;\n\n=pod\n\n=begin html\n\n" + oneBlock + "\n\n=end html\n\n=cut\n";
}

QWebEngineView* ViewOf(TCppWebBrowser* b) { return qobject_cast<QWebEngineView*>(b->View()); }

class PageIsolationTest : public vt::PerlAppTest {
protected:
    void SetUp() override {
        vt::PerlAppTest::SetUp();
        if (HasFatalFailure()) return;
        dir = Root() + "/pages";
        fs::create_directories(dir);
    }

    // A new window holding the script, with "Query from browser" shown.
    TMF_CodSlot* Window(const std::string& caption, const std::string& text) {
        if (!NewScriptWindow(caption, text)) return nullptr;
        TMF_CodSlot* w = ScriptWindow(CurrentSlot());
        w->Timer1->SetInterval(kNeverMs);
        w->ToolButton1->SetDown(true);
        CgiPart(w)->ToolButton1Click(w->ToolButton1);
        return w;
    }
    // Runs the window's script (Run/Continue) and lets the poll take its end.
    bool Run(TMF_CodSlot* w) {
        MF_Start->ToolButton17Click(nullptr);
        if (!WaitForScriptEnd(w->Slot)) return false;
        MF_Start->Timer2Timer(nullptr);
        return true;
    }
    // The page in "Query from browser" through "Open", as the user opens it.
    bool OpenFormPage(TMF_CodSlot* w, const std::string& path) {
        QueueAnswer("Open", mrOk, path);
        CgiPart(w)->ToolButton37Click(w->ToolButton37);
        return vt::WaitForPage(ViewOf(w->CppWebBrowser2), fs::path(path).filename().string());
    }
    // The output page of a run in Multiple Steps mode.
    bool ShowOutputPage(TMF_CodSlot* w) {
        w->ToolButton18->SetDown(true);
        // Each step of the dialogue has a page of its own: "Out1" + k + "-" + step + ".htm".
        return Run(w) && vt::WaitForPage(ViewOf(w->CppWebBrowser2), "Out1" + std::to_string(w->Slot) + "-");
    }
    // The output of a plain run, then "In browser" of the output pane.
    bool ShowInBrowser(TMF_CodSlot* w) {
        w->ToolButton1->SetDown(false);
        if (!Run(w)) return false;
        OutputPanePart(w)->ToolButton29Click(OutputPanePart(w)->ToolButton29);
        return vt::WaitForPage(ViewOf(w->CppWebBrowser1), "Out1" + std::to_string(w->Slot) + ".htm");
    }
    // Perl > "Pod Viewer..." for the current window.
    bool ShowPodPage() {
        MF_Start->PodViewer1->SetEnabled(true);
        MF_Start->PodViewer1->Click();
        if (!vt::WaitUntil([] { return !MF_POD->Converting(); })) return false;
        return vt::WaitForPage(ViewOf(MF_POD->CppWebBrowser1), "POD_HTML.html");
    }

    // The panes a page of the program is shown in.
    enum class Pane { FormPage, OutputPage, InBrowser, PodPage };
    // Shows window w's page in that pane (`page` is the form page's file);
    // the pane, or null when it did not show.
    TCppWebBrowser* ShowIn(Pane pane, TMF_CodSlot* w, const std::string& page) {
        switch (pane) {
            case Pane::FormPage:
                return OpenFormPage(w, page) ? w->CppWebBrowser2 : nullptr;
            case Pane::OutputPage:
                return ShowOutputPage(w) ? w->CppWebBrowser2 : nullptr;
            case Pane::InBrowser:
                return ShowInBrowser(w) ? w->CppWebBrowser1 : nullptr;
            case Pane::PodPage:
                return ShowPodPage() ? MF_POD->CppWebBrowser1 : nullptr;
        }
        return nullptr;
    }

    std::string dir;
};

// ---- no connection to the network ----

TEST_F(PageIsolationTest, NoPageOpensAConnectionToANetworkAddress) {
    struct Case {
        const char* name;
        Pane pane;
        bool captures;   // the pane captures its page's form submission
    } cases[] = {
        {"form page", Pane::FormPage, true},
        {"output page of Multiple Steps", Pane::OutputPage, true},
        {"output page In browser", Pane::InBrowser, false},
        {"Pod page", Pane::PodPage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::Listener out;
        ASSERT_NE(out.Port(), 0);
        const std::string page = dir + "/net" + std::to_string(&c - cases) + ".htm";
        vt::WriteFile(page, NetworkPage(out.Port()));
        TMF_CodSlot* w = Window(std::string("net") + std::to_string(&c - cases) + ".cgi",
                                c.pane == Pane::PodPage ? PodScript(NetworkPage(out.Port())) : PrintingScript(page));
        ASSERT_NE(w, nullptr);
        TCppWebBrowser* pane = ShowIn(c.pane, w, page);
        ASSERT_NE(pane, nullptr);
        QWebEngineView* view = ViewOf(pane);
        // Each way ends, refused, or the listener has a client: a listener
        // that never answers would keep the way open.
        ASSERT_TRUE(vt::WaitUntil([&] {
            return out.Connections() > 0 || vt::PageText(view, "String(window.settled === true)", 1000) == "true";
        }));
        EXPECT_EQ(vt::PageText(view, "String(document.getElementById('img').naturalWidth)"), "0");

        // The page's own form, submitted in the pane's main frame.
        bool ended = false;
        auto connection = QObject::connect(view, &QWebEngineView::loadFinished, view, [&] { ended = true; });
        view->page()->runJavaScript("document.getElementById('main').submit();");
        if (c.captures) {
            // Taken by the program before it is sent, as before (and so was
            // the form the page sent into its frame as it loaded).
            ASSERT_TRUE(vt::WaitUntil(
                [&] { return (w->Timer1->Enabled() && CgiPart(w)->CapturedQuery == "b=2") || out.Connections() > 0; }));
            w->Timer1->SetEnabled(false);
            EXPECT_TRUE(CgiPart(w)->CapturedPost);
            EXPECT_EQ(CgiPart(w)->CapturedQuery, "b=2");
        } else {
            ASSERT_TRUE(vt::WaitUntil([&] { return ended || out.Connections() > 0; }));
        }
        QObject::disconnect(connection);
        EXPECT_EQ(out.Connections(), 0u) << out.Received();
        EXPECT_EQ(out.Received(), "");
    }
}

// ---- nothing through peer connections, and no host name resolved ----

TEST_F(PageIsolationTest, PeerConnectionsSendNothingAndNoNameIsResolved) {
    // The engine's processes are watched from before it starts.
    vt::NetworkWatch watch(Root() + "/network.log");
    const std::string watching = watch.Start();
    ASSERT_EQ(watching, "");

    struct Case {
        const char* name;
        Pane pane;
    } cases[] = {
        {"output page of Multiple Steps", Pane::OutputPage},
        {"form page", Pane::FormPage},
        {"output page In browser", Pane::InBrowser},
        {"Pod page", Pane::PodPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(&c - cases);
        vt::Listener tcp;
        ASSERT_NE(tcp.Port(), 0);
        vt::DatagramListener udp(tcp.Port());
        ASSERT_TRUE(udp.Bound());
        const std::string html = PeerPage(tcp.Port(), "vostrane-leak-" + n);
        const std::string page = dir + "/peer" + n + ".htm";
        vt::WriteFile(page, html);
        TMF_CodSlot* w = Window("peer" + n + ".cgi", c.pane == Pane::PodPage ? PodScript(html) : PrintingScript(page));
        ASSERT_NE(w, nullptr);
        watch.Mark();
        TCppWebBrowser* pane = ShowIn(c.pane, w, page);
        ASSERT_NE(pane, nullptr);
        QWebEngineView* view = ViewOf(pane);
        auto reached = [&] { return tcp.Connections() > 0 || udp.Count() > 0 || !watch.Sent().empty(); };
        // Every window of the page has gathered its candidates...
        ASSERT_TRUE(vt::WaitUntil([&] {
            return reached() || vt::PageText(view, "String(window.settled === true)", 1000) == "true";
        })) << vt::PageText(view, "JSON.stringify(tried)");
        const std::string tried = vt::PageText(view, "JSON.stringify(tried)");
        EXPECT_EQ(tried.find("failed"), std::string::npos) << tried;
        // ... and its checks of the remote candidates would follow at once:
        // a while longer for anything late.
        EXPECT_FALSE(vt::WaitUntil(reached, 5000));
        EXPECT_EQ(tcp.Connections(), 0u) << tcp.Received();
        EXPECT_EQ(udp.Count(), 0u);
        for (const std::string& line : watch.Sent()) ADD_FAILURE() << "sent: " << line;
    }
}

// ---- pages do not read one another ----

TEST_F(PageIsolationTest, PagesOfOtherWindowsAndThePodPageCannotBeRead) {
    // Window 1's output page and the Pod page hold what others must not read.
    const std::string secretPage = dir + "/secret.htm";
    vt::WriteFile(secretPage, "<html><body>secret-output-4711</body></html>\n");
    TMF_CodSlot* a = Window("secret.cgi", PrintingScript(secretPage) + "\n=pod\n\nsecret-pod-4711\n\n=cut\n");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ShowOutputPage(a));
    ASSERT_TRUE(ShowPodPage());
    // Each is shown in its own pane.
    EXPECT_NE(vt::PageText(ViewOf(a->CppWebBrowser2), "document.body.innerText").find("secret-output-4711"),
              std::string::npos);
    EXPECT_NE(vt::PageText(ViewOf(MF_POD->CppWebBrowser1), "document.body.innerText").find("secret-pod-4711"),
              std::string::npos);
    // The name of window 1's page as shown (each step's page has a name of its own).
    const std::string shownA = vt::PageText(ViewOf(a->CppWebBrowser2), "location.pathname");
    const std::string outA = shownA.substr(shownA.rfind('/') + 1);
    ASSERT_EQ(outA.rfind("Out1" + std::to_string(a->Slot) + "-", 0), 0u) << shownA;
    const std::string scratchFromRoot = fs::relative(Scratch(), Root()).string() + "/";

    vt::WriteFile(Root() + "/own.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'><rect width='7' height='5'/></svg>");
    enum class Pane { OutputPage, FormPageAbove, PodPage };
    struct Case {
        const char* name;
        Pane pane;
    } cases[] = {
        {"another window's output page", Pane::OutputPage},
        {"a form page in a folder above the pages", Pane::FormPageAbove},
        {"the Pod page of another window", Pane::PodPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> targets;
        TCppWebBrowser* pane = nullptr;
        TMF_CodSlot* b = nullptr;
        const std::string attack = dir + "/reader" + std::to_string(&c - cases) + ".htm";
        switch (c.pane) {
            case Pane::OutputPage:
                targets = {outA, "POD_HTML.html"};
                vt::WriteFile(attack, ReadingPage(targets));
                b = Window("reader.cgi", PrintingScript(attack));
                ASSERT_NE(b, nullptr);
                ASSERT_TRUE(ShowOutputPage(b));
                pane = b->CppWebBrowser2;
                break;
            case Pane::FormPageAbove: {
                targets = {scratchFromRoot + outA, scratchFromRoot + "POD_HTML.html"};
                const std::string form = Root() + "/reader.htm";
                vt::WriteFile(form, ReadingPage(targets));
                b = Window("form.cgi", "print 1;\n");
                ASSERT_NE(b, nullptr);
                ASSERT_TRUE(OpenFormPage(b, form));
                pane = b->CppWebBrowser2;
                // Its own image beside it shows.
                EXPECT_TRUE(vt::WaitUntil([&] {
                    return vt::PageText(ViewOf(pane), "String(document.getElementById('own').naturalWidth)") == "7";
                }));
                break;
            }
            case Pane::PodPage:
                targets = {outA};
                b = Window("podreader.pl", PodScript(ReadingPage(targets)));
                ASSERT_NE(b, nullptr);
                ASSERT_TRUE(ShowPodPage());
                pane = MF_POD->CppWebBrowser1;
                break;
        }
        QWebEngineView* view = ViewOf(pane);
        ASSERT_TRUE(vt::WaitUntil([&] {
            return vt::PageText(view, "String(window.settled === true)", 1000) == "true";
        })) << "the page did not try every way";
        for (size_t i = 0; i < targets.size(); ++i)
            for (const char* way : {"fetch", "xhr", "frame"}) {
                SCOPED_TRACE(targets[i] + " by " + way);
                const std::string got = vt::PageText(view, "got['" + std::string(way) + std::to_string(i) + "']");
                EXPECT_EQ(got.find("secret-"), std::string::npos) << got;
                EXPECT_EQ(got, "refused");
            }
    }
}

}   // namespace
