#include "platform/vcl/Grids.h"

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolTip>

#include "platform/vcl/QtBridge.h"

namespace {
QTableWidget* Table(const TStringGrid* g) { return static_cast<QTableWidget*>(g->Handle()); }

// The room a cell's text takes: the text and the view's margins around it.
int TextRoom(const QTableWidget* t, const QString& text) {
    return t->fontMetrics().horizontalAdvance(text) + 2 * t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 6;
}

// Shows the whole text of a cell that its column cuts off as the tooltip
// over that cell; over other cells the grid's own hint stays.
class CutTextTip : public QObject {
public:
    explicit CutTextTip(QTableWidget* t) : QObject(t), t_(t) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::ToolTip) return false;
        auto* he = static_cast<QHelpEvent*>(ev);
        const QTableWidgetItem* it = t_->itemAt(he->pos());
        if (!it || it->text().isEmpty() || TextRoom(t_, it->text()) <= t_->columnWidth(it->column())) return false;
        QToolTip::showText(he->globalPos(), it->text(), t_->viewport(), t_->visualItemRect(it));
        return true;
    }
private:
    QTableWidget* t_;
};
}

// Drags a row by its fixed cell: pressed on the fixed column of a movable
// row, released over another row.
class GridRowDrag : public QObject {
public:
    explicit GridRowDrag(TStringGrid* grid) : QObject(grid->Handle()), grid_(grid) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (!grid_->rowMoving_) return false;
        QTableWidget* t = Table(grid_);
        if (ev->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(ev);
            const int r = t->rowAt(me->position().toPoint().y()), c = t->columnAt(me->position().toPoint().x());
            grid_->dragFrom_ = (me->button() == Qt::LeftButton && c >= 0 && c < grid_->fixedCols_ &&
                                r >= grid_->fixedRows_) ? r : -1;
            if (grid_->dragFrom_ >= 0) {
                t->viewport()->setCursor(Qt::SizeVerCursor);
                return true;
            }
        } else if (ev->type() == QEvent::MouseButtonRelease && grid_->dragFrom_ >= 0) {
            auto* me = static_cast<QMouseEvent*>(ev);
            const int from = grid_->dragFrom_;
            grid_->dragFrom_ = -1;
            t->viewport()->unsetCursor();
            int to = t->rowAt(me->position().toPoint().y());
            if (to < 0) to = me->position().toPoint().y() < 0 ? grid_->fixedRows_ : grid_->rows_ - 1;
            to = std::max(to, grid_->fixedRows_);
            if (to != from) Platform::Guard([&] { grid_->MoveRow(from, to); });
            return true;
        }
        return false;
    }
private:
    TStringGrid* grid_;
};

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner, new QTableWidget) {
    QTableWidget* t = Table(this);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    cells_.assign(static_cast<size_t>(rows_), std::vector<std::string>(static_cast<size_t>(cols_)));
    QObject::connect(t, &QTableWidget::currentCellChanged, [this, t](int r, int c, int, int) {
        if (syncing_ || r < 0 || c < 0) return;
        bool can = true;
        if (OnSelectCell) Platform::Guard([&] { OnSelectCell(this, c, r, can); });
        if (can) { row_ = r; col_ = c; return; }
        // Refused: no cell is current, so nothing can be typed into it.
        syncing_ = true;
        Table(this)->setCurrentIndex(QModelIndex());
        Table(this)->clearSelection();
        syncing_ = false;
    });
    QObject::connect(t, &QTableWidget::itemChanged, [this](QTableWidgetItem* it) {
        if (syncing_ || !editing_) return;
        const int r = it->row(), c = it->column();
        if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return;
        cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = Platform::FromQ(it->text());
    });
    QObject::connect(t, &QTableWidget::cellDoubleClicked, [this](int, int) {
        if (OnDblClick) Platform::Guard([&] { OnDblClick(this); });
    });
    t->viewport()->installEventFilter(new GridRowDrag(this));
    t->viewport()->installEventFilter(new CutTextTip(t));
    Sync();
}

void TStringGrid::MoveRow(int fromIndex, int toIndex) {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= rows_ || toIndex >= rows_) return;
    auto row = cells_[static_cast<size_t>(fromIndex)];
    cells_.erase(cells_.begin() + fromIndex);
    cells_.insert(cells_.begin() + toIndex, row);
    Sync();
    SetRow(toIndex);
    if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

void TStringGrid::SetColCount(int n) {
    cols_ = std::max(1, n);
    for (auto& r : cells_) r.resize(static_cast<size_t>(cols_));
    Sync();
}

void TStringGrid::SetRowCount(int n) {
    // Only the rows added reach the view: the rows kept are already there, so
    // growing a grid one row at a time costs one row each, not the whole grid.
    const int old = rows_;
    rows_ = std::max(1, n);
    cells_.resize(static_cast<size_t>(rows_), std::vector<std::string>(static_cast<size_t>(cols_)));
    if (row_ >= rows_) row_ = rows_ - 1;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    Table(this)->setRowCount(rows_);
    for (int r = old; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) SyncCell(c, r);
    syncing_ = wasSyncing;
}

std::string TStringGrid::Cells(int col, int row) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return std::string();
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
    SyncCell(col, row);
}

void TStringGrid::SetRow(int r) {
    if (r < 0 || r >= rows_) return;
    row_ = r;
    syncing_ = true;
    Table(this)->setCurrentCell(r, col_);
    syncing_ = false;
}

void TStringGrid::SetCol(int c) {
    if (c < 0 || c >= cols_) return;
    col_ = c;
    syncing_ = true;
    Table(this)->setCurrentCell(row_, c);
    syncing_ = false;
}

void TStringGrid::SetColWidth(int col, int width) { Table(this)->setColumnWidth(col, width); }
int TStringGrid::ColWidth(int col) const { return Table(this)->columnWidth(col); }
void TStringGrid::SetDefaultRowHeight(int height) {
    QHeaderView* v = Table(this)->verticalHeader();
    v->setMinimumSectionSize(std::min(v->minimumSectionSize(), height));
    v->setDefaultSectionSize(height);
}

void TStringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    QTableWidget* t = Table(this);
    t->horizontalHeader()->setDefaultSectionSize(std::max(0, width));
    for (int c = 0; c < cols_; ++c) t->setColumnWidth(c, std::max(0, width));
}

void TStringGrid::FitColWidthToText(int col) {
    if (col < 0 || col >= cols_) return;
    QTableWidget* t = Table(this);
    int room = t->columnWidth(col);
    for (int r = 0; r < rows_; ++r) {
        const std::string& text = cells_[static_cast<size_t>(r)][static_cast<size_t>(col)];
        if (!text.empty()) room = std::max(room, TextRoom(t, Platform::ToQ(text)));
    }
    if (room != t->columnWidth(col)) t->setColumnWidth(col, room);
}

int TStringGrid::TopRow() const {
    QTableWidget* t = Table(this);
    const int r = t->rowAt(0);
    return r < 0 ? 0 : r;
}

void TStringGrid::SetTopRow(int row) {
    if (row < 0 || row >= rows_) return;
    QTableWidget* t = Table(this);
    if (QTableWidgetItem* it = t->item(row, 0)) t->scrollToItem(it, QAbstractItemView::PositionAtTop);
    else t->verticalScrollBar()->setValue(row);
}

void TStringGrid::EndUpdate() {
    if (updating_ == 0 || --updating_ > 0) return;
    const int first = changedFirst_, last = std::min(changedLast_, rows_ - 1);
    changedFirst_ = changedLast_ = -1;
    for (int r = std::max(first, 0); first >= 0 && r <= last; ++r)
        for (int c = 0; c < cols_; ++c) SyncCell(c, r);
}

void TStringGrid::SyncCell(int col, int row) {
    if (updating_) {
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
        return;
    }
    const bool wasSyncing = syncing_;
    syncing_ = true;
    struct Restore { bool& flag; bool old; ~Restore() { flag = old; } } restore{syncing_, wasSyncing};
    QTableWidget* t = Table(this);
    // A new cell is made whole before the view gets it, and a cell kept is
    // told only what changed: each change the view is told costs it work, and
    // a long grid is filled a cell at a time.
    QTableWidgetItem* it = t->item(row, col);
    const bool fresh = !it;
    if (fresh) it = new QTableWidgetItem;
    // A line break inside a cell is CR LF; the view shows it as one break.
    const std::string& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
    QString text = Platform::ToQ(cell);
    if (cell.find('\r') != std::string::npos) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (it->text() != text) it->setText(text);
    // Fixed cells take the colour of buttons; the others the view's own.
    const bool fixed = row < fixedRows_ || col < fixedCols_;
    if (fixed) {
        if (it->background() != t->palette().button()) it->setBackground(t->palette().button());
    } else if (it->data(Qt::BackgroundRole).isValid()) {
        it->setData(Qt::BackgroundRole, QVariant());
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editing_ && !fixed) flags |= Qt::ItemIsEditable;
    if (it->flags() != flags) it->setFlags(flags);
    if (fresh) t->setItem(row, col, it);
    CellShown(col, row);
}

void TStringGrid::Sync() {
    syncing_ = true;
    QTableWidget* t = Table(this);
    t->setRowCount(rows_);
    t->setColumnCount(cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) SyncCell(c, r);
    syncing_ = false;
}
