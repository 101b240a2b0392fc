// Input-field colours, memo lines and the change event, and string grids
// whose cells are edited in place.
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/vcl/DialogCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/QtBridge.h"

// ---- TEdit: background colour ----

void TEdit::SetColor(TColor c) {
    color_ = c;
    QPalette pal = Handle()->palette();
    pal.setColor(QPalette::Base, Platform::ToQColor(ResolveColor(c)));
    Handle()->setPalette(pal);
}

// ---- TMemo: lines ----

namespace {
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
}   // namespace

int TMemo::LineCount() const {
    const std::string t = Platform::FromQ(static_cast<QPlainTextEdit*>(Handle())->toPlainText());
    return static_cast<int>(SplitLines(t).size());
}

std::string TMemo::Lines(int i) const {
    const std::string t = Platform::FromQ(static_cast<QPlainTextEdit*>(Handle())->toPlainText());
    const std::vector<std::string> lines = SplitLines(t);
    if (i < 0 || i >= static_cast<int>(lines.size())) return std::string();
    return lines[static_cast<size_t>(i)];
}

// ---- TStringGrid: editing in place ----

namespace {
// Entering a cell shows its text selected, so typing replaces it, as the
// class library's in-place editor does.
class SelectAllDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    }
};
}   // namespace

void TStringGrid::SetEditing(bool v) {
    editing_ = v;
    auto* t = static_cast<QTableView*>(Handle());
    t->setEditTriggers(v ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(v);
    if (v && !dynamic_cast<SelectAllDelegate*>(t->itemDelegate())) t->setItemDelegate(new SelectAllDelegate(t));
    Sync();
}

bool TStringGrid::SelectCell(int col, int row) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return false;
    auto* t = static_cast<QTableView*>(Handle());
    // Leave the current cell first, so choosing it again asks OnSelectCell too.
    syncing_ = true;
    t->setCurrentIndex(QModelIndex());
    syncing_ = false;
    t->setCurrentIndex(t->model()->index(row, col));
    const QModelIndex at = t->currentIndex();
    return at.row() == row && at.column() == col && row_ == row && col_ == col;
}
