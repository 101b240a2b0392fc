#include "platform/vcl/FileDialogs.h"

#include <memory>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractItemView>
#include <QStringList>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/QtBridge.h"

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> r;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    r.push_back(cur);
    return r;
}

// "*.CGI" -> "*.[cC][gG][iI]": letters match in either case.
std::string CaseFree(const std::string& pattern) {
    std::string r;
    for (char c : pattern) {
        const char lo = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (lo != up) {
            r += '[';
            r += lo;
            r += up;
            r += ']';
        } else {
            r += c;
        }
    }
    return r;
}

std::string FromQPath(const QString& s) {
    QByteArray b = QFile::encodeName(s);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The 1-based entry of the filter list the user chose in the dialog's type
// box, 0 when it is none of them. The box shows each entry's own text with
// the patterns hidden, and the dialog hands back that shown text, not the
// entry as it was given.
int ChosenFilterIndex(const std::string& filter, const QStringList& given, const QString& chosen) {
    const qsizetype whole = given.indexOf(chosen);
    if (whole >= 0) return static_cast<int>(whole) + 1;
    const std::vector<std::string> parts = Split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (Platform::ToQ(parts[i]).simplified() == chosen.simplified()) return static_cast<int>(i / 2) + 1;
    return 0;
}

// A save dialog changes the extension of the typed name to the first pattern
// of a type chosen afterwards; with the patterns that match in any letter
// case, "x.pl" would become "x.[cC][gG][iI]". The name stays as the user typed
// it: the command that asked for the name applies its own extension rule.
void KeepTypedNameOnTypeChange(QFileDialog& dialog) {
    auto* typeBox = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* nameEdit = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!typeBox || !nameEdit) return;
    // The dialog's own reaction to a chosen type is taken off and put back
    // between a look at the name before it and the name put back after it
    // (slots of one signal run in the order they were connected).
    if (!QObject::disconnect(typeBox, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)))) return;
    auto typed = std::make_shared<QString>();
    QObject::connect(typeBox, &QComboBox::activated, nameEdit, [nameEdit, typed](int) { *typed = nameEdit->text(); });
    QObject::connect(typeBox, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)));
    QObject::connect(typeBox, &QComboBox::activated, nameEdit, [nameEdit, typed](int) {
        if (nameEdit->text() != *typed) nameEdit->setText(*typed);
    });
}

// Every dialog of the program hands back one file, as each command that asks
// opens or writes one: the lists select one item at a time, and several
// names typed in quotes ("a.pl" "b.pl") are refused with a word instead of
// the first being taken silently.
class OneFileDialog : public QFileDialog {
public:
    void OfferOneFile() {
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            if (view->objectName() == "listView" || view->objectName() == "treeView")
                view->setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    void accept() override {
        if (selectedFiles().size() > 1) {
            QMessageBox::warning(this, windowTitle(), "Choose one file.");
            return;
        }
        QFileDialog::accept();
    }
};

Platform::ModalAnswer RealFileDialog(const Platform::ModalRequest& req) {
    Platform::ModalAnswer a;
    OneFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(req.kind == "SaveDialog" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.OfferOneFile();
    if (!req.caption.empty()) dialog.setWindowTitle(Platform::ToQ(req.caption));
    if (!req.initialDir.empty()) dialog.setDirectory(QFile::decodeName(req.initialDir.c_str()));
    QStringList filters;
    for (const std::string& f : Platform::FileDialogNameFilters(req.filter)) filters << Platform::ToQ(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int i = req.filterIndex >= 1 && req.filterIndex <= filters.size() ? req.filterIndex : 1;
        dialog.selectNameFilter(filters[i - 1]);
    }
    KeepTypedNameOnTypeChange(dialog);
    if (!req.text.empty()) dialog.selectFile(QFile::decodeName(req.text.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        a.result = mrCancel;
        return a;
    }
    a.result = mrOk;
    a.text = FromQPath(dialog.selectedFiles().first());
    a.filterIndex = ChosenFilterIndex(req.filter, filters, dialog.selectedNameFilter());
    return a;
}

void RegisterFileDialogs() {
    static bool done = false;
    if (done) return;
    done = true;
    Platform::RegisterModalKind("OpenDialog", RealFileDialog);
    Platform::RegisterModalKind("SaveDialog", RealFileDialog);
}

}   // namespace

std::vector<std::string> Platform::FileDialogNameFilters(const std::string& filter) {
    std::vector<std::string> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = Split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& p : Split(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += p == "*.*" ? std::string("*") : CaseFree(p);
        }
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    return out;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) { RegisterFileDialogs(); }

bool TOpenDialog::Execute() {
    Platform::ModalRequest req;
    req.kind = Kind();
    req.caption = title_;
    req.text = fileName_;
    req.filter = filter_;
    req.filterIndex = filterIndex_;
    req.initialDir = initialDir_;
    const Platform::ModalAnswer a = Platform::RunModal(req);
    if (a.result != mrOk) return false;
    fileName_ = a.text;
    if (a.filterIndex > 0) filterIndex_ = a.filterIndex;
    return true;
}
