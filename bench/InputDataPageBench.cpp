// The "Input data" page after a form that uploads a file: how long the user
// waits from the submission until the page shows what was captured, against
// the size of the file. The whole program runs (main bar, a script window
// shown in "Query from browser" mode, the real browser engine); the form is
// submitted in the pane as a user's click would, and the capture is shown at
// once (the one-second delay of the capture timer is left out).
//
// Figures, for uploads of 0.25 to 2 MB:
//   capture   from the submission to the capture reaching the window;
//   page      from the capture shown to the "Input data" page loaded;
//   peer      the engine loading a page of the same size that holds the same
//             bytes as hexadecimal text (a page that size, nothing else);
// and the ratio page / peer and the time per MB, which stay flat as the size
// grows when the work is proportional to the data.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_input_data_page [--runs N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "cgi/CgiWindowPart.h"
#include "platform/browser/CppWebBrowser.h"
#include "BenchProgram.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Windows.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

namespace {

using bench::ExeDir;
using bench::PrivateFolders;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs JavaScript in the view's page; its answer as text ("" after 60 s).
std::string PageText(QWebEngineView* view, const QString& code) {
    bool done = false;
    std::string text;
    view->page()->runJavaScript(code, [&](const QVariant& v) {
        done = true;
        text = v.toString().toStdString();
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return text;
}

// Waits until the view shows a completely loaded page whose address holds `part`.
bool WaitForPage(QWebEngineView* view, const std::string& part) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        const std::string s = PageText(view, "document.readyState + ' ' + location.href");
        if (s.rfind("complete ", 0) == 0 && s.find(part) != std::string::npos) return true;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

template <class F>
bool WaitUntil(F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

struct Result {
    double captureMs = -1, pageMs = -1, peerMs = -1;
};

// A form with a file field, the file `bytes` long (pseudo-random bytes, as
// a picture or an archive holds), submitted as multipart; then the capture shown.
Result Upload(TMF_CodSlot* W, QWebEngineView* view, const std::string& dir, int bytes, int n) {
    Result r;
    const std::string name = "form" + std::to_string(n) + ".htm";
    WriteFile(dir + "/" + name,
              "<html><body><form action='up.cgi' method='post' enctype='multipart/form-data'>"
              "<input type='file' name='f'><input name='t' value='title'><input type=submit></form></body></html>");
    W->CppWebBrowser2->Navigate(dir + "/" + name);
    if (!WaitForPage(view, name)) return r;
    PageText(view, QString("var b = new Uint8Array(%1); var s = %2;"
                           "for (var i = 0; i < b.length; ++i) { s = (s * 1103515245 + 12345) >>> 0; b[i] = s >>> 24; }"
                           "var dt = new DataTransfer(); dt.items.add(new File([b], 'data.bin', "
                           "{type: 'application/octet-stream'})); document.forms[0].f.files = dt.files; 1")
                       .arg(bytes)
                       .arg(n + 7));
    QElapsedTimer clock;
    clock.start();
    view->page()->runJavaScript("document.querySelector('[type=submit]').click();");
    if (!WaitUntil([&] { return W->Timer1->Enabled(); })) return r;
    r.captureMs = clock.nsecsElapsed() / 1e6;
    const std::string before = W->CppWebBrowser2->LocationURL();
    clock.restart();
    CgiPart(W)->Timer1Timer(W->Timer1);
    if (!WaitUntil([&] {
            return W->CppWebBrowser2->LocationURL().find("run1") != std::string::npos &&
                   W->CppWebBrowser2->LocationURL() != before;
        }) ||
        !WaitForPage(view, "run1"))
        return r;
    r.pageMs = clock.nsecsElapsed() / 1e6;

    // The peer: a page of the same size, loaded by the same view.
    const std::string page = CgiPart(W)->StepPages.back();
    std::ifstream in(page, std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text = "<html><body><p>";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; text.size() + 2 < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i % shown.size()]);
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    const std::string peer = "peer" + std::to_string(n) + ".htm";
    WriteFile(dir + "/" + peer, text + "</p></body></html>");
    clock.restart();
    W->CppWebBrowser2->Navigate(dir + "/" + peer);
    if (WaitForPage(view, peer)) r.peerMs = clock.nsecsElapsed() / 1e6;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    PrivateFolders folders;
    std::filesystem::create_directories(folders.root + "/pages");
    bench::StartProgram(argv);

    if (!NewScriptWindow("up.cgi", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n")) return 1;
    TMF_CodSlot* W = ScriptWindow(CurrentSlot());
    W->SetBounds(W->Left(), W->Top(), 900, 700);
    W->Show();
    W->Timer1->SetInterval(24 * 3600 * 1000);   // the capture is shown by the bench, at once
    W->ToolButton1->Click();
    auto* view = qobject_cast<QWebEngineView*>(W->CppWebBrowser2->View());
    if (!view) {
        std::fprintf(stderr, "no browser engine\n");
        return 1;
    }

    std::printf("The \"Input data\" page after a multipart upload (medians of %d runs)\n", runs);
    std::printf("%8s %12s %12s %12s %12s %14s\n", "upload", "capture ms", "page ms", "peer ms", "page/peer",
                "page ms per MB");
    int n = 0;
    for (const int kb : {256, 512, 1024, 2048}) {
        std::vector<double> capture, page, peer;
        for (int i = 0; i < runs; ++i) {
            const Result r = Upload(W, view, folders.root + "/pages", kb * 1024, ++n);
            capture.push_back(r.captureMs);
            page.push_back(r.pageMs);
            peer.push_back(r.peerMs);
        }
        const double p = Median(page), q = Median(peer);
        std::printf("%6d KB %12.1f %12.1f %12.1f %12.2f %14.1f\n", kb, Median(capture), p, q, q > 0 ? p / q : 0.0,
                    p / (kb / 1024.0));
        std::fflush(stdout);
    }

    W->Close();
    bench::EndProgram();
    return 0;
}
