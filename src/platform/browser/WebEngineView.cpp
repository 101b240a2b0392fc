// The browser engine's half of the web-browser control, built as a module of
// its own that the program loads when a window first needs a page (see
// BrowserModule.h): the engine's view, and the capture of submitted forms.
#include <QDataStream>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/browser/BrowserModule.h"

// ---- the page script that reports a submitted form -----------------------------------------
//
// The engine tells a form submission apart from other navigations and lets it
// be cancelled, but it never hands over the body a POST form sends. A script in
// the page's own world therefore rebuilds that body from the form, exactly as
// the engine encodes it, and reports it as a console message that carries a
// secret mark. The submission and the report reach the control in either order
// and are paired here.
//  - form.submit() fires no submit event, so the method is wrapped;
//  - new FormData(form) leaves out the button that submitted, so that button's
//    name and value are put in at its place in the form for the moment;
//  - line breaks in names and values are sent as CR LF;
//  - every text is encoded by the engine itself (see byteEncoder) in the
//    character set the form sends in: the first label of its accept-charset
//    that the engine knows, else the page's; and the body is built in the
//    page as the engine builds it;
//  - a hidden field named "_charset_" sends the name of that set.
namespace {

const char kFormScript[] = R"JS(
(function () {
  'use strict';
  var mark = '@MARK@';
  var log = console.log.bind(console);
  // The engine cuts a console message beyond about a million characters: a
  // longer report (a form with a large file) goes in numbered pieces.
  var pieceSize = 0x40000, reports = 0;
  function tell(text) {
    if (text.length <= pieceSize) { log(mark + text); return; }
    var id = ++reports, count = Math.ceil(text.length / pieceSize);
    for (var i = 0; i < count; ++i)
      log(mark + '~' + id + ',' + i + ',' + count + ',' + text.slice(i * pieceSize, (i + 1) * pieceSize));
  }
  var P = HTMLFormElement.prototype;
  var get = function (proto, name) { return Object.getOwnPropertyDescriptor(proto, name).get; };
  var formMethod = get(P, 'method'), formEnctype = get(P, 'enctype'), formAction = get(P, 'action');
  var originalSubmit = P.submit;
  var Decoder = TextDecoder, Encoder = TextEncoder, XHR = XMLHttpRequest;
  function crlf(s) { return String(s).replace(/\r\n|\r|\n/g, '\r\n'); }
  function attr(s, name) { return s && s.hasAttribute && s.hasAttribute(name) ? s.getAttribute(name) : null; }
  // The form's entries. A hidden field named "_charset_" is sent with the
  // name of the form's character set, known later: its entry is named
  // apart for the moment (in `charsetFields`).
  function entries(form, s, charsetFields) {
    var extra = [], renamed = [];
    Array.prototype.forEach.call(form.elements, function (el, i) {
      if (el instanceof HTMLInputElement && el.type === 'hidden' && /^_charset_$/i.test(el.name)) {
        var stand = mark + '#' + i;
        charsetFields[stand] = el.name;
        renamed.push([el, el.getAttribute('name')]);
        el.setAttribute('name', stand);
      }
    });
    function add(n, v) {
      var h = document.createElement('input');
      h.type = 'hidden'; h.name = n; h.value = v;
      if (s.hasAttribute('form')) h.setAttribute('form', s.getAttribute('form'));
      s.parentNode.insertBefore(h, s);
      extra.push(h);
    }
    if (s && s.parentNode) {
      if (s.type === 'image') { var p = s.name ? s.name + '.' : ''; add(p + 'x', '0'); add(p + 'y', '0'); }
      else if (s.name) add(s.name, s.value);
    }
    try { return new FormData(form); } finally {
      extra.forEach(function (h) { h.remove(); });
      renamed.forEach(function (r) { r[0].setAttribute('name', r[1]); });
    }
  }
  function base64Bytes(binary) {
    return btoa(binary);
  }
  // Bytes of texts in a document's character set, as strings of char codes
  // 0 to 255. The engine encodes them itself: the query of a link address in
  // a document is encoded in the document's character set, with "&#N;" for
  // what the set cannot hold, exactly as a submitted form's values are.
  function byteEncoder(doc) {
    var cache = Object.create(null), anchor = doc.createElement('a');
    function charBytes(ch) {
      if (cache[ch] !== undefined) return cache[ch];
      anchor.href = 'http://x/?' + ch;
      var q = anchor.search.slice(1);
      return cache[ch] = q.replace(/%([0-9A-Fa-f]{2})/g, function (m, h) { return String.fromCharCode(parseInt(h, 16)); });
    }
    return function (s) {
      var out = '';
      for (var ch of String(s)) out += ch.codePointAt(0) < 128 ? ch : charBytes(ch);
      return out;
    };
  }
  function utf8Bytes(s) {
    var b = new Encoder().encode(String(s)), out = '';
    for (var j = 0; j < b.length; j += 0x8000) out += String.fromCharCode.apply(null, b.subarray(j, j + 0x8000));
    return out;
  }
  var pageEncoder = null, encoders = Object.create(null);
  // Labels of the encoding that stands for the unsafe ones: such a form sends UTF-8.
  var replacementLabels = ['csiso2022kr', 'hz-gb-2312', 'iso-2022-cn', 'iso-2022-cn-ext', 'iso-2022-kr', 'replacement'];
  // The character set a form sends in: the first of its accept-charset
  // labels that the engine knows, else the page's own.
  function formEncoding(form) {
    var labels = (form.getAttribute('accept-charset') || '').split(/[\s,]+/);
    for (var i = 0; i < labels.length; ++i) {
      var label = labels[i].toLowerCase();
      if (!label) continue;
      if (replacementLabels.indexOf(label) >= 0) return 'replacement';
      try { return new Decoder(label).encoding; } catch (x) {}
    }
    return document.characterSet;
  }
  // Calls done(bytes, name): the encoder of the character set and the name
  // the engine gives it. UTF-16 and the replacement encoding send UTF-8. A
  // set other than the page's is encoded in an empty document read in it.
  function withEncoding(encoding, done) {
    var e = encoding.toLowerCase();
    if (e === 'utf-8' || e === 'utf-16le' || e === 'utf-16be' || e === 'replacement') {
      done(utf8Bytes, e === 'replacement' ? 'replacement' : 'UTF-8');
      return;
    }
    if (e === document.characterSet.toLowerCase()) {
      if (!pageEncoder) pageEncoder = byteEncoder(document);
      done(pageEncoder, document.characterSet);
      return;
    }
    if (encoders[e]) { done(encoders[e].bytes, encoders[e].name); return; }
    var x = new XHR();
    // (A document without any content is read in UTF-8 whatever it names.)
    x.open('GET', 'data:text/html;charset=' + e + ',<p>');
    x.responseType = 'document';
    x.onload = function () {
      var d = x.response;
      encoders[e] = { bytes: byteEncoder(d), name: d.characterSet };
      done(encoders[e].bytes, encoders[e].name);
    };
    x.onerror = function () { withEncoding(document.characterSet, done); };
    x.send();
  }
  function urlencoded(binary) {
    var out = '';
    for (var i = 0; i < binary.length; ++i) {
      var c = binary.charCodeAt(i), ch = binary[i];
      if (c === 32) out += '+';
      else if (/[0-9A-Za-z*\-._]/.test(ch)) out += ch;
      else out += '%' + (c < 16 ? '0' : '') + c.toString(16).toUpperCase();
    }
    return out;
  }
  // A name or file name in a part's header, as the engine writes it.
  function headerText(s, bytes) { return bytes(s).replace(/\r/g, '%0D').replace(/\n/g, '%0A').replace(/"/g, '%22'); }
  function multipart(parts, bytes, done) {
    var letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789', boundary = '----WebKitFormBoundary';
    for (var i = 0; i < 16; ++i) boundary += letters[Math.floor(Math.random() * letters.length)];
    var out = '', i = 0;
    (function next() {
      if (i === parts.length) { done(out + '--' + boundary + '--\r\n', 'multipart/form-data; boundary=' + boundary); return; }
      var n = parts[i][0], v = parts[i][1];
      ++i;
      out += '--' + boundary + '\r\nContent-Disposition: form-data; name="' + headerText(crlf(n), bytes) + '"';
      if (typeof v === 'string') { out += '\r\n\r\n' + bytes(crlf(v)) + '\r\n'; next(); return; }
      out += '; filename="' + headerText(v.name, bytes) + '"\r\nContent-Type: ' + (v.type || 'application/octet-stream') + '\r\n\r\n';
      v.arrayBuffer().then(function (b) {
        var bytes = new Uint8Array(b);
        for (var j = 0; j < bytes.length; j += 0x8000) out += String.fromCharCode.apply(null, bytes.subarray(j, j + 0x8000));
        out += '\r\n';
        next();
      });
    })();
  }
  function report(form, s) {
    var method = attr(s, 'formmethod') !== null ? s.formMethod : formMethod.call(form);
    var enctype = attr(s, 'formenctype') !== null ? s.formEnctype : formEnctype.call(form);
    var action = attr(s, 'formaction') !== null ? s.formAction : formAction.call(form);
    // The body of a large form takes a while to build: the program is told
    // at once that it is coming, and waits for it.
    tell(JSON.stringify({ coming: action }));
    var charsetFields = Object.create(null);
    var fd = entries(form, s, charsetFields);
    var msg = { method: method, enctype: enctype, action: action,
                user: !!(navigator.userActivation && navigator.userActivation.isActive) };
    // The entries as they are now: the page may change the form meanwhile.
    var parts = [];
    fd.forEach(function (v, n) { parts.push([n, v]); });
    withEncoding(formEncoding(form), function (bytes, charset) {
      parts.forEach(function (p) { if (charsetFields[p[0]] !== undefined) { p[0] = charsetFields[p[0]]; p[1] = charset; } });
      msg.charset = charset;
      function send(binary, type) { msg.body = base64Bytes(binary); msg.contentType = type; tell(JSON.stringify(msg)); }
      // The address as the engine sends it: a POST goes to the action itself, a
      // GET to the action with its query replaced by the form's entries.
      msg.url = action;
      if (method === 'post' && enctype === 'multipart/form-data') { multipart(parts, bytes, send); return; }
      var list = parts.map(function (p) { return [bytes(crlf(p[0])), bytes(typeof p[1] === 'string' ? crlf(p[1]) : p[1].name)]; });
      if (method === 'post' && enctype === 'text/plain') {
        send(list.map(function (p) { return p[0] + '=' + p[1] + '\r\n'; }).join(''), 'text/plain');
        return;
      }
      var query = list.map(function (p) { return urlencoded(p[0]) + '=' + urlencoded(p[1]); }).join('&');
      if (method !== 'post') {
        var hash = action.indexOf('#'), base = hash < 0 ? action : action.slice(0, hash);
        var q = base.indexOf('?');
        msg.url = (q < 0 ? base : base.slice(0, q)) + '?' + query + (hash < 0 ? '' : action.slice(hash));
      }
      send(query, 'application/x-www-form-urlencoded');
    });
  }
  // The address of a followed link as the engine sends it (the engine's
  // navigation reaches the program with its query decoded in part).
  window.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
    if (a && typeof a.href === 'string') tell(JSON.stringify({ link: a.href }));
  }, true);
  window.addEventListener('submit', function (e) {
    var form = e.target, s = e.submitter || null;
    if (!(form instanceof HTMLFormElement)) return;
    // Told at once: a submission whose target is a frame of the page reaches
    // the program before its report.
    tell(JSON.stringify({ submitting: attr(s, 'formaction') !== null ? s.formAction : formAction.call(form) }));
    // After the page's own handlers: one of them may cancel the submission
    // or change fields first, as happens before a browser builds the body.
    setTimeout(function () { if (!e.defaultPrevented) report(form, s); }, 0);
  }, true);
  P.submit = function () {
    try { report(this, null); } catch (x) {}
    return originalSubmit.apply(this, arguments);
  };
})();
)JS";

struct FormReport {
    QUrl action;
    QByteArray url;   // the address as the engine sends it
    bool post = false;
    QByteArray body, contentType;
    QByteArray charset;   // the character set the form sends in, as the engine names it
    bool user = false;
    QElapsedTimer age;
};

FormReport ParseReport(const QJsonObject& o) {
    FormReport r;
    r.action = QUrl(o.value("action").toString());
    r.url = o.value("url").toString().toUtf8();
    r.post = o.value("method").toString() == "post";
    r.user = o.value("user").toBool();
    r.body = QByteArray::fromBase64(o.value("body").toString().toLatin1());
    r.contentType = o.value("contentType").toString().toUtf8();
    r.charset = o.value("charset").toString().toUtf8();
    r.age.start();
    return r;
}

bool SameTarget(const QUrl& a, const QUrl& b) {
    const auto strip = QUrl::RemoveQuery | QUrl::RemoveFragment;
    return a.adjusted(strip) == b.adjusted(strip);
}

}   // namespace

// ---- what a page may load ------------------------------------------------------------------
//
// Every page a pane shows comes from a file (a script's output, a form page,
// the Pod page, a help page), and none of them has any business with the
// network: its script could send out whatever it read or was given. So no
// request of a pane goes to an address that is not a local file (or data the
// page holds itself: data:, blob:, about:), whatever asks for it: an image, a
// style sheet, fetch, XMLHttpRequest, EventSource, a beacon, a WebSocket, a
// link or a form's submission. A submission the program captures is taken
// from the page before any request is made (acceptNavigationRequest below).
// What the engine would send outside these requests (peer connections, the
// resolving of host names) is switched off in the engine itself: see
// kNoNetworkSwitches.
//
// The engine's default lets a page opened from a file read any file URL
// (fetch, XMLHttpRequest, the document of a frame), so a page could read the
// user's files. Turning that default off also stops the page's own images
// and style sheets, which a CGI developer's pages need. So every request for
// a file is looked at here: a page opened from a file may show files of its
// own folder and below as images, style sheets, scripts, fonts and media,
// and its own HTML pages there in frames; anything else it asks of the disk
// is refused. Opening a file as the page itself is the user's choice and
// always goes ahead.
//
// The folder where the program writes the pages it shows (every window's
// output page, the Pod page, the "Input data" pages, beside the scripts'
// output and error files) is private: a page there is shown alone and loads
// no other file, and no page elsewhere loads a file from there. So one
// window's page cannot read another's, nor the Pod page.

namespace {

class PageRequests : public QWebEngineUrlRequestInterceptor {
public:
    explicit PageRequests(std::function<QString()> privateFolder) : privateFolder_(std::move(privateFolder)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!Allowed(info)) info.block(true);
    }

private:
    bool Allowed(const QWebEngineUrlRequestInfo& info) const {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile()) {
            const QString scheme = url.scheme().toLower();
            return scheme == "data" || scheme == "blob" || scheme == "about";
        }
        using R = QWebEngineUrlRequestInfo;
        const R::ResourceType type = info.resourceType();
        if (type == R::ResourceTypeMainFrame || type == R::ResourceTypeNavigationPreloadMainFrame) return true;
        const QUrl page = info.firstPartyUrl();
        if (!page.isLocalFile()) return false;
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        const QString folder = Folder(QFileInfo(page.toLocalFile()).absolutePath());
        if (file.isEmpty() || folder.isEmpty() || !file.startsWith(folder)) return false;
        const QString own = privateFolder_ ? privateFolder_() : QString();
        if (!own.isEmpty() && (folder.startsWith(own) || file.startsWith(own))) return false;
        switch (type) {
            case R::ResourceTypeImage:
            case R::ResourceTypeStylesheet:
            case R::ResourceTypeScript:
            case R::ResourceTypeFontResource:
            case R::ResourceTypeMedia:
            case R::ResourceTypeFavicon:
                return true;
            case R::ResourceTypeSubFrame:
            case R::ResourceTypeNavigationPreloadSubFrame: {
                const QString suffix = QFileInfo(file).suffix().toLower();
                return suffix == "htm" || suffix == "html" || suffix == "shtml" || suffix == "xhtml";
            }
            default:
                return false;
        }
    }

    // A folder with "." and ".." and symbolic links resolved, ending in "/";
    // "" when it does not exist.
    static QString Folder(const QString& path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty()) return real;
        return real.endsWith('/') ? real : real + '/';
    }

    std::function<QString()> privateFolder_;
};

}   // namespace

// ---- pairing submissions and reports ---------------------------------------------------------

namespace {

using Platform::BrowserEvents;
using Platform::BrowserRequest;

struct Capture : QWebEnginePage {
    Capture(const BrowserEvents& events, QObject* parent)
        : QWebEnginePage(parent), requests(events.privateFolder), events(events) {
        mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QWebEngineScript script;
        script.setName("vostrane-form-capture");
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QString::fromUtf8(kFormScript).replace("@MARK@", mark));
        scripts().insert(script);
        // A page reaches no network address and reads no other file: see
        // PageRequests.
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        setUrlRequestInterceptor(&requests);
        // A submission whose report never comes (a page that stops the
        // script) still reaches the handler, without a body.
        wait.setSingleShot(true);
        QObject::connect(&wait, &QTimer::timeout, this, [this] {
            if (held) Dispatch(*held, nullptr, true);
        });
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (replay) {
            replay = false;
            return true;
        }
        if (!isMainFrame) return FrameNavigation(url);
        return Navigation(url, type, false);
    }

    // A navigation of a frame of the page. A form or link of the page whose
    // target is that frame (the page reported it just before) is a request
    // as one of the page's own; the frame's other navigations go ahead.
    bool FrameNavigation(const QUrl& url) {
        if (!events.watchesNavigation || !events.watchesNavigation()) return true;
        if (link && link->age.elapsed() < 3000 && QUrl(QString::fromUtf8(link->href)) == url)
            return Navigation(url, NavigationTypeLinkClicked, false);
        const bool reported = report && report->age.elapsed() < 3000 && SameTarget(report->action, url);
        const bool submitted = submitting && submitting->age.elapsed() < 3000 && SameTarget(submitting->action, url);
        if (!reported && !submitted) return true;
        submitting.reset();
        if (reported) {
            const FormReport r = *report;
            return !Dispatch(url, &r, false);
        }
        // Held until its report comes; a frame's navigation is not started
        // again (a form the handler lets through leaves the frame as it was).
        held = url;
        heldInFrame = true;
        wait.start(kReportWaitMs);
        return false;
    }

    // A form or link whose target opens another window (target="_blank", or
    // a name no frame of the page holds): the pane shows one page, so the
    // window's first navigation is taken as one of this page's own
    // (OpenedWindow), and the window itself never shows.
    QWebEnginePage* createWindow(WebWindowType) override;

    // Whether a navigation of the main frame goes ahead. With `opened` it
    // was asked of a window the page opened: it never goes ahead there, and
    // when it is let through, this page goes there instead.
    bool Navigation(const QUrl& url, NavigationType type, bool opened) {
        if (!events.watchesNavigation || !events.watchesNavigation()) {
            if (opened) Replay(url);
            return !opened;
        }
        if (type != NavigationTypeFormSubmitted) {
            BrowserRequest n;
            n.url = url;
            n.linkClick = type == NavigationTypeLinkClicked;
            if (n.linkClick && link && link->age.elapsed() < 3000 && QUrl(QString::fromUtf8(link->href)) == url)
                n.exactUrl = link->href;
            link.reset();
            const bool cancel = events.beforeNavigate(n);
            if (opened && !cancel) Replay(url);
            return !cancel && !opened;
        }
        if (report && report->age.elapsed() < 3000 && SameTarget(report->action, url)) {
            const FormReport r = *report;
            return !Dispatch(url, &r, opened) && !opened;
        }
        // The body is not known yet: hold the submission until its report comes.
        report.reset();
        held = url;
        heldInFrame = false;
        // Announced reports are waited for longer than the plain limit.
        wait.start(comingSince.isValid() && comingSince.elapsed() < 3000 ? kReportWaitMs : 1500);
        return false;
    }

    void Replay(const QUrl& url) {
        replay = true;
        load(url);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
        if (!message.startsWith(mark)) return;
        QString text = message.mid(mark.size());
        if (text.startsWith('~')) {
            // A piece of a long report: "~id,index,count,text"; the pieces come in order.
            const QStringList head = text.mid(1).section(',', 0, 2).split(',');
            if (head.size() != 3) return;
            const int id = head[0].toInt(), index = head[1].toInt(), count = head[2].toInt();
            if (id != pieces.id || index != pieces.next) {
                pieces = {};
                if (index != 0) return;
                pieces.id = id;
            }
            pieces.text += text.section(',', 3);
            if (++pieces.next < count) return;
            text = std::move(pieces.text);
            pieces = {};
        }
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.contains("coming")) {
            // A report is being built: a submission held for it waits longer.
            comingSince.start();
            submitting = Submitting{QUrl(o.value("coming").toString()), {}};
            submitting->age.start();
            if (held) wait.start(kReportWaitMs);
            return;
        }
        if (o.contains("submitting")) {
            submitting = Submitting{QUrl(o.value("submitting").toString()), {}};
            submitting->age.start();
            return;
        }
        if (o.contains("link")) {
            link = LinkReport{o.value("link").toString().toUtf8(), {}};
            link->age.start();
            return;
        }
        FormReport r = ParseReport(o);
        comingSince.invalidate();
        if (held && SameTarget(r.action, *held)) {
            Dispatch(*held, &r, true);
            return;
        }
        report = r;
    }

    // Hands the submission to the handler; returns its cancel flag. A held
    // submission that is let through is started again as it was sent.
    bool Dispatch(const QUrl url, const FormReport* r, bool wasHeld) {   // a copy: `held` is cleared below
        wait.stop();
        const bool inFrame = wasHeld && heldInFrame;
        held.reset();
        heldInFrame = false;
        report.reset();
        submitting.reset();
        BrowserRequest n;
        n.url = url;
        n.formSubmission = true;
        if (r) {
            n.userAction = r->user;
            n.charset = r->charset;
            if (QUrl(QString::fromUtf8(r->url)) == url) n.exactUrl = r->url;
            if (r->post) {
                n.hasPostData = true;
                n.postData = r->body;
                n.contentType = r->contentType;
            }
        }
        const bool cancel = events.beforeNavigate(n);
        if (!cancel && wasHeld && !inFrame) {
            replay = true;
            if (r && r->post) {
                QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
                request.setPostData(r->body);
                request.setHeader("Content-Type", r->contentType);
                load(request);
            } else {
                load(url);
            }
        }
        return cancel;
    }

    PageRequests requests;
    BrowserEvents events;
    QString mark;
    std::optional<FormReport> report;
    // How long a held submission waits for a report announced as coming
    // (the body of a form with a file of many MB, on a busy machine).
    static constexpr int kReportWaitMs = 60000;
    QElapsedTimer comingSince;
    // The pieces of a long report received so far.
    struct Pieces {
        int id = 0, next = 0;
        QString text;
    } pieces;
    // The link the user followed last, as the page reported it.
    struct LinkReport {
        QByteArray href;
        QElapsedTimer age;
    };
    std::optional<LinkReport> link;
    // The form the user submitted last, told before the page's own handlers
    // have run (its report follows, unless one of them cancels it).
    struct Submitting {
        QUrl action;
        QElapsedTimer age;
    };
    std::optional<Submitting> submitting;
    std::optional<QUrl> held;
    bool heldInFrame = false;   // `held` is a navigation of a frame
    QTimer wait;
    bool replay = false;
};

// A window a form or link of the page opened: it loads nothing itself. Its
// first navigation goes to the page that opened it; it is gone soon after
// that, or soon in any case when none comes.
struct OpenedWindow : QWebEnginePage {
    explicit OpenedWindow(Capture* opener) : QWebEnginePage(opener->profile(), opener), opener(opener) {
        // Whatever a script puts into the empty window reaches no more than the page itself.
        setUrlRequestInterceptor(&opener->requests);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        QTimer::singleShot(kLifeMs, this, &QObject::deleteLater);
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame || taken) return false;
        taken = true;
        QTimer::singleShot(0, this, &QObject::deleteLater);
        opener->Navigation(url, type, true);
        return false;
    }
    static constexpr int kLifeMs = 2000;
    Capture* opener;   // the parent
    bool taken = false;
};

QWebEnginePage* Capture::createWindow(WebWindowType) {
    // Only for a form or link the page has just reported: a window a script
    // opens by itself is refused, so that no script holds an empty window of
    // its own (whose document would still have what the pages' documents
    // are without).
    const bool asked = (link && link->age.elapsed() < 3000) || (submitting && submitting->age.elapsed() < 3000);
    return asked ? new OpenedWindow(this) : nullptr;
}

// ---- the view ----------------------------------------------------------------------------------

class View : public Platform::BrowserView {
public:
    View(QWidget* parent, const BrowserEvents& events) : view_(new QWebEngineView(parent)) {
        // The page that reports submitted forms (a child of the view).
        view_->setPage(new Capture(events, view_));
        // The history is up to date only when the page has loaded; the
        // address changes earlier.
        auto check = [v = view_, events] {
            if (events.historyChanged) events.historyChanged(v->history()->canGoBack(), v->history()->canGoForward());
        };
        QObject::connect(view_, &QWebEngineView::urlChanged, view_, check);
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, check);
    }
    // The widget belongs to its parent, which deletes it.
    QWidget* Widget() override { return view_; }
    void Prepare() override {
        // The page's contents are made in the engine when the page is first
        // written out or loaded: its history is written out to nowhere (an
        // empty history, nothing is loaded).
        QByteArray nowhere;
        QDataStream out(&nowhere, QIODevice::WriteOnly);
        out << *view_->history();
    }
    void Load(const QUrl& url) override { view_->setUrl(url); }
    QUrl Url() const override { return view_->url(); }
    void Reload() override { view_->reload(); }
    void Back() override { view_->back(); }
    void Forward() override { view_->forward(); }

private:
    QWebEngineView* view_;
};

}   // namespace

extern "C" Q_DECL_EXPORT int vostrane_browser_revision() { return Platform::kBrowserInterfaceRevision; }

namespace {

// The engine's own switches, added to those the user gives in
// QTWEBENGINE_CHROMIUM_FLAGS (which the engine reads once, when it starts).
// The engine starts two helper processes ("zygotes") on the interface's thread
// and waits there until the second is ready: one that starts the sandboxed
// page processes, and one for the helpers that run without a sandbox, which
// can be started without it as well. Without the second, the one the engine
// waits for starts alone, on a processor of its own, and the program makes
// one process fewer on its interface thread; the sandbox of every page
// process stays as it is. A choice of the user's own stays.
const char* const kEngineSwitches[] = {"--no-unsandboxed-zygote"};

// Every page a pane shows is a local file, and none needs the network (see
// PageRequests). Peer connections (WebRTC) reach it outside every request
// the program sees, from any frame, also from the empty document a script's
// new frame holds before it loads anything. So the engine itself is set up
// to send nothing, in every frame of every page; no script of a page can
// change its switches:
//  - peer connections use no UDP at all (no STUN or TURN packet, no
//    connectivity check to an address a page gives) and may only connect
//    through a proxy over TCP;
//  - no host name is resolved, for anything (also "localhost" and the
//    literal addresses, which the engine passes through the same place), so
//    no connection over TCP can be made (a TURN server, a proxy) and no
//    name a page chooses reaches the system's resolver;
//  - local candidates are not given made-up ".local" names, so the engine
//    does not join the multicast group of such names nor answer there.
// These come after the user's switches (the engine takes the last of a
// repeated switch), and the feature joins the user's list of disabled ones.
const char* const kNoNetworkSwitches[] = {
    "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
    "--host-resolver-rules=\"MAP * ~NOTFOUND\"",
};
const char kNoNetworkFeatures[] = "WebRtcHideLocalIpsWithMdns";
const char kDisableFeatures[] = "--disable-features";

// The words of the switches as the engine splits them: at blanks, except
// inside double quotes, which are dropped.
QList<QByteArray> FlagWords(const QByteArray& flags) {
    QList<QByteArray> words;
    QByteArray word;
    bool quoted = false, inWord = false;
    for (char c : flags) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

QByteArray SwitchName(const QByteArray& word) {
    const int equals = word.indexOf('=');
    return equals < 0 ? word : word.left(equals);
}

QByteArray EngineFlags(const QByteArray& users) {
    QList<QByteArray> words = FlagWords(users);
    QByteArray features;
    for (qsizetype i = 0; i < words.size();) {
        if (SwitchName(words[i]) != kDisableFeatures) {
            ++i;
            continue;
        }
        // The engine reads only the last; the one written below holds it.
        features = words[i].mid(qsizetype(sizeof kDisableFeatures));
        words.removeAt(i);
    }
    for (const char* own : kEngineSwitches) {
        const QByteArray name = SwitchName(own);
        if (std::none_of(words.begin(), words.end(), [&](const QByteArray& w) { return SwitchName(w) == name; }))
            words << own;
    }
    QByteArray flags;
    for (const QByteArray& w : words) {
        if (!flags.isEmpty()) flags += ' ';
        flags += w.contains(' ') ? '"' + w + '"' : w;
    }
    for (const char* own : kNoNetworkSwitches) {
        if (!flags.isEmpty()) flags += ' ';
        flags += own;
    }
    flags += QByteArray(" ") + kDisableFeatures + '=' + (features.isEmpty() ? "" : features + ',') + kNoNetworkFeatures;
    return flags;
}

// Sets an environment variable for the engine's start and takes it back
// after: the engine and its helpers read it as they start, no other child of
// the program inherits it. A value the user set is put back as it was.
class EngineStartVariable {
public:
    EngineStartVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EngineStartVariable() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    EngineStartVariable(const EngineStartVariable&) = delete;
    EngineStartVariable& operator=(const EngineStartVariable&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}   // namespace

extern "C" Q_DECL_EXPORT void vostrane_browser_start() {
    static const bool started = [] {
        // The engine's views draw through the scene graph's software
        // renderer into the window's own backing store. A view drawn through
        // OpenGL is a texture widget: the toolkit would then destroy the
        // window's native window and make it anew for an OpenGL surface (the
        // window flickers and waits), and load the OpenGL driver first.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The engine itself: its context, threads and helper processes. On
        // its start it asks the toolkit what OpenGL can do, and on X the
        // toolkit then loads the OpenGL driver and makes a context to find
        // out: a long wait and tens of MB, for views that draw in software.
        // So the toolkit is told, for this question, that there is no OpenGL
        // on X (it asks its X OpenGL support once, here, and keeps the
        // answer). A choice of the user's own stays as it is.
        std::optional<EngineStartVariable> noGl;
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) noGl.emplace("QT_XCB_GL_INTEGRATION", "none");
        const EngineStartVariable flags("QTWEBENGINE_CHROMIUM_FLAGS",
                                        EngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
        QWebEngineProfile::defaultProfile();
        return true;
    }();
    (void)started;
}

extern "C" Q_DECL_EXPORT Platform::BrowserView* vostrane_browser_make_view(QWidget* parent,
                                                                           const Platform::BrowserEvents& events) {
    vostrane_browser_start();
    return new View(parent, events);
}
