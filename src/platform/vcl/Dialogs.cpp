#include "platform/vcl/Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/vcl/QtBridge.h"

namespace {
Platform::ModalResponder& Responder() {
    static Platform::ModalResponder r;
    return r;
}

const char* CaptionOf(TMsgDlgType t) {
    switch (t) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "Vostrane";
    }
}

int ResultOf(TMsgDlgBtn b) {
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
    }
}

QString ButtonText(TMsgDlgBtn b) {
    static const char* names[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore",
                                  "&All", "N&o to All", "Yes to &All", "&Help"};
    return QString::fromLatin1(names[b]);
}
}  // namespace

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
    req.caption = CaptionOf(type);
    req.text = msg;
    req.buttons = buttons;
    req.helpCtx = helpCtx;
    return Platform::RunModal(req).result;
}

void ShowMessage(const std::string& msg) { MessageDlg(msg, mtCustom, TMsgDlgButtons() << mbOK, 0); }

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
}  // namespace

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
    if (std::FILE* f = std::fopen(log, "ab")) {
        std::fprintf(f, "%s\t%s\n", request.kind.c_str(), request.text.c_str());
        std::fclose(f);
    }
    answer.result = mrCancel;
    for (TMsgDlgBtn b : request.buttons.List()) {
        answer.result = ResultOf(b);
        break;
    }
    return true;
}
}  // namespace

Platform::ModalAnswer Platform::RunModal(const ModalRequest& request) {
    if (Responder()) return Responder()(request);
    {
        ModalAnswer logged;
        if (LoggedAnswer(request, logged)) return logged;
    }
    ModalAnswer answer;
    if (!qApp) return answer;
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
    if (auto it = KindDialogs().find(request.kind); it != KindDialogs().end() && it->second)
        return it->second(request);
    if (request.kind != "MessageDlg") return answer;

    QMessageBox box;
    switch (request.type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(ToQ(request.caption));
    std::string text;
    for (char c : request.text) if (c != '\r') text += c;   // CR LF shows as one line break
    box.setText(ToQ(text));
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (TMsgDlgBtn b : request.buttons.List()) {
        if (b == mbHelp) continue;
        QPushButton* pb = box.addButton(ButtonText(b), b == mbCancel || b == mbNo ? QMessageBox::RejectRole
                                                                                 : QMessageBox::AcceptRole);
        map.emplace_back(pb, ResultOf(b));
    }
    if (map.size() == 1) box.setEscapeButton(map.front().first);
    box.exec();
    answer.result = request.buttons.Contains(mbCancel) ? mrCancel : mrNone;
    for (auto& [btn, res] : map)
        if (box.clickedButton() == btn) answer.result = res;
    return answer;
}
