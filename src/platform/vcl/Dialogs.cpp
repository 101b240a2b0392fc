#include "platform/vcl/Dialogs.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/core/Syscalls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

namespace {
Platform::ModalResponder& Responder() {
    static Platform::ModalResponder r;
    return r;
}

const char* CaptionOf(TMsgDlgType t) {
    switch (t) {
        case mtWarning:
            return "Warning";
        case mtError:
            return "Error";
        case mtInformation:
            return "Information";
        case mtConfirmation:
            return "Confirm";
        default:
            return nullptr;   // the application's title
    }
}

int ResultOf(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbOK:
            return mrOk;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        case mbNoToAll:
            return mrNoToAll;
        case mbYesToAll:
            return mrYesToAll;
        default:
            return mrNone;
    }
}

QString ButtonText(TMsgDlgBtn b) {
    static const char* names[] = {"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                                  "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
    return QString::fromLatin1(names[b]);
}
}   // namespace

std::vector<TMsgDlgBtn> TMsgDlgButtons::List() const {
    std::vector<TMsgDlgBtn> r;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (Contains(static_cast<TMsgDlgBtn>(b))) r.push_back(static_cast<TMsgDlgBtn>(b));
    return r;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
    Platform::ModalRequest req;
    req.kind = "MessageDlg";
    req.type = type;
    // A box of no kind of its own carries the application's title.
    const char* caption = CaptionOf(type);
    req.caption = caption ? std::string(caption) : (Application ? Application->Title() : std::string());
    req.text = msg;
    req.buttons = buttons;
    req.helpCtx = helpCtx;
    return Platform::RunModal(req).result;
}

bool ConfirmReplaceFile(const std::string& path) {
    if (!FileExists(path)) return true;
    return MessageDlg(path + " already exists.\r\nDo you want to replace it?", mtConfirmation,
                      TMsgDlgButtons() << mbYes << mbNo, 0) == mrYes;
}

bool SelectDirectory(const std::string& caption, std::string& folder) {
    Platform::ModalRequest req;
    req.kind = "SelectDirectory";
    req.caption = caption;
    req.text = folder;
    Platform::ModalAnswer a = Platform::RunModal(req);
    if (a.result != mrOk) return false;
    folder = a.text;
    return true;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    Platform::ModalRequest req;
    req.kind = "InputBox";
    req.caption = caption;
    req.prompt = prompt;
    req.text = value;
    Platform::ModalAnswer a = Platform::RunModal(req);
    if (a.result != mrOk) return false;
    value = a.text;
    return true;
}

namespace {
std::map<std::string, Platform::ModalResponder>& KindDialogs() {
    static std::map<std::string, Platform::ModalResponder> m;
    return m;
}
}   // namespace

void Platform::RegisterModalKind(const std::string& kind, ModalResponder dialog) {
    KindDialogs()[kind] = std::move(dialog);
}

void Platform::SetModalResponder(ModalResponder responder) { Responder() = std::move(responder); }
bool Platform::HasModalResponder() { return static_cast<bool>(Responder()); }

namespace {
// A program started by a test with VOSTRANE_MODAL_LOG set writes each modal
// request to that file and takes the box's first button (or cancels a
// dialog), so no test waits on a box another process shows.
bool LoggedAnswer(const Platform::ModalRequest& request, Platform::ModalAnswer& answer) {
    const char* log = std::getenv("VOSTRANE_MODAL_LOG");
    if (!log || !*log) return false;
    // One write of the whole line, appended: lines of processes that share
    // the log are never mixed.
    const int fd = Sys::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        const std::string line = request.kind + "\t" + request.text + "\n";
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = Sys::write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        Sys::close(fd);
    }
    answer.result = mrCancel;
    for (TMsgDlgBtn b : request.buttons.List()) {
        answer.result = ResultOf(b);
        break;
    }
    return true;
}

std::atomic<bool> g_sessionEnding{false};
}   // namespace

void Platform::SetSessionEnding() { g_sessionEnding = true; }
bool Platform::SessionEnding() { return g_sessionEnding; }

void FieldErrorDlg(TWinControl* field, const std::string& msg, TMsgDlgButtons buttons) {
    QPointer<QWidget> w = field ? field->Handle() : nullptr;
    // The field has the keyboard with its whole text selected, so that what
    // the user types next replaces the wrong value.
    const auto takeKeyboard = [&w] {
        if (!w || !w->isVisible()) return;
        w->setFocus(Qt::OtherFocusReason);
        auto* line = qobject_cast<QLineEdit*>(w.data());
        if (auto* combo = qobject_cast<QComboBox*>(w.data())) line = combo->lineEdit();
        if (line) line->selectAll();
    };
    // Before the box, too: the box gives the keyboard back to the field as it
    // closes, and keys typed before this call returns find the text selected.
    takeKeyboard();
    MessageDlg(msg, mtError, buttons, 0);
    if (!w || !w->isVisible()) return;
    // The box took the keyboard from the dialog; it comes back to the field
    // (also while the window system gives the dialog its activation back).
    w->window()->activateWindow();
    takeKeyboard();
}

Platform::ModalAnswer Platform::RunModal(const ModalRequest& request) {
    if (Responder()) return Responder()(request);
    {
        ModalAnswer logged;
        if (LoggedAnswer(request, logged)) return logged;
    }
    return ShowRealModal(request);
}

namespace {
unsigned g_boxesShown = 0;
}

unsigned Platform::BoxesShownOnScreen() { return g_boxesShown; }
void Platform::CountBoxShownOnScreen() { ++g_boxesShown; }

Platform::ModalAnswer Platform::ShowRealModal(const ModalRequest& request) {
    ModalAnswer answer;
    if (!qApp) return answer;
    if (SessionEnding()) {
        answer.result = mrCancel;
        for (TMsgDlgBtn b : request.buttons.List()) {
            answer.result = ResultOf(b);
            break;
        }
        return answer;
    }
    CountBoxShownOnScreen();
    if (request.kind == "Form" && request.form) {
        answer.result = request.form->ShowModalOnScreen();
        return answer;
    }
    if (request.kind == "SelectDirectory") {
        QString dir = QFileDialog::getExistingDirectory(nullptr, ToQ(request.caption), ToQ(request.text));
        if (!dir.isEmpty()) {
            QByteArray b = QFile::encodeName(dir);
            answer.result = mrOk;
            answer.text = std::string(b.constData(), static_cast<size_t>(b.size()));
        } else {
            answer.result = mrCancel;
        }
        return answer;
    }
    if (request.kind == "InputBox") {
        bool ok = false;
        QString text = QInputDialog::getText(nullptr, ToQ(request.caption), ToQ(request.prompt), QLineEdit::Normal,
                                             ToQ(request.text), &ok);
        answer.result = ok ? mrOk : mrCancel;
        if (ok) answer.text = FromQ(text);
        return answer;
    }
    if (auto it = KindDialogs().find(request.kind); it != KindDialogs().end() && it->second) return it->second(request);
    if (request.kind != "MessageDlg") return answer;

    QMessageBox box;
    switch (request.type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    box.setWindowTitle(ToQ(request.caption));
    std::string text;
    for (char c : request.text)
        if (c != '\r') text += c;   // CR LF shows as one line break
    box.setText(ToQ(text));
    // The buttons stand in the order of their kinds (Yes, No, OK, Cancel, ...
    // All), whatever the desktop's habit for accepting and rejecting buttons:
    // one role for all keeps that order. The first is the default button;
    // Escape answers Cancel, else No, else the only button.
    std::vector<std::pair<QAbstractButton*, int>> map;
    QPushButton *escape = nullptr, *no = nullptr;
    for (TMsgDlgBtn b : request.buttons.List()) {
        if (b == mbHelp) continue;
        QPushButton* pb = box.addButton(ButtonText(b), QMessageBox::ActionRole);
        if (map.empty()) box.setDefaultButton(pb);
        if (b == mbCancel) escape = pb;
        if (b == mbNo) no = pb;
        map.emplace_back(pb, ResultOf(b));
    }
    if (!escape) escape = no;
    if (!escape && map.size() == 1) escape = static_cast<QPushButton*>(map.front().first);
    if (escape) box.setEscapeButton(escape);
    box.exec();
    answer.result = request.buttons.Contains(mbCancel) ? mrCancel : mrNone;
    for (auto& [btn, res] : map)
        if (box.clickedButton() == btn) answer.result = res;
    return answer;
}

// ---- progress of long work ----

namespace {
int g_progressDelayMs = 400;
}

void Platform::SetProgressDelay(int milliseconds) { g_progressDelayMs = std::max(0, milliseconds); }

struct Platform::Progress::Impl {
    using Clock = std::chrono::steady_clock;
    std::string caption, text;
    Clock::time_point start = Clock::now(), lastPump;
    QProgressDialog* box = nullptr;
    unsigned calls = 0;
    bool cancelled = false;
};

Platform::Progress::Progress(const std::string& caption, const std::string& text) : impl_(new Impl) {
    impl_->caption = caption;
    impl_->text = text;
}

Platform::Progress::~Progress() {
    delete impl_->box;
    delete impl_;
}

bool Platform::Progress::Shown() const { return impl_->box != nullptr; }

bool Platform::Progress::Step(long long done, long long total) {
    Impl& p = *impl_;
    if (p.cancelled) return false;
    // The clock is read only now and then: a step may be a single match.
    if (!p.box && (++p.calls & 63) != 0 && g_progressDelayMs > 0) return true;
    const auto now = Impl::Clock::now();
    if (!p.box) {
        if (now - p.start < std::chrono::milliseconds(g_progressDelayMs)) return true;
        p.box = new QProgressDialog(ToQ(p.text), QStringLiteral("Cancel"), 0, 1000);
        p.box->setWindowTitle(ToQ(p.caption));
        p.box->setWindowModality(Qt::ApplicationModal);
        p.box->setAutoClose(false);
        p.box->setAutoReset(false);
        p.box->setMinimumDuration(0);
        p.box->show();
        p.lastPump = now - std::chrono::seconds(1);
    }
    // Events run every 50 ms (at every step when the delay is 0, as tests set it).
    if (now - p.lastPump < std::chrono::milliseconds(std::min(50, g_progressDelayMs))) return true;
    p.lastPump = now;
    // (A modal box's setValue lets events through too.)
    if (OnBeforeEvents) OnBeforeEvents();
    p.box->setValue(total > 0 ? static_cast<int>(std::clamp(done, 0LL, total) * 1000 / total) : 0);
    // Input reaches only the box (it is modal); timers and the rest run on.
    QCoreApplication::processEvents();
    if (p.box->wasCanceled()) p.cancelled = true;
    return !p.cancelled;
}
