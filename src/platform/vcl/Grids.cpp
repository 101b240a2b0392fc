#include "platform/vcl/Grids.h"

#include <algorithm>
#include <functional>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include "platform/vcl/QtBridge.h"
#include "text/TextEncoding.h"

// The cells as the view sees them, read from the grid's own strings each
// time the view paints or asks: nothing is copied per cell, and a change is
// one notice to the view.
class GridModel : public QAbstractTableModel {
public:
    GridModel(TStringGrid* grid, QTableView* view) : QAbstractTableModel(view), grid_(grid), view_(view) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_->rows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_->cols_; }
    QVariant data(const QModelIndex& index, int role) const override {
        const int r = index.row(), c = index.column();
        if (!index.isValid() || r >= grid_->rows_ || c >= grid_->cols_) return QVariant();
        switch (role) {
            case Qt::DisplayRole:
                return Text(c, r, kShownBytes);
            case Qt::EditRole:
                return Text(c, r);
            // Fixed cells take the colour of buttons; the others the view's own.
            case Qt::BackgroundRole:
                return Fixed(c, r) ? QVariant(view_->palette().button()) : QVariant();
            default:
                return QVariant();
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_->editing_ && !Fixed(index.column(), index.row())) f |= Qt::ItemIsEditable;
        return f;
    }
    // Text typed into a cell in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const int r = index.row(), c = index.column();
        if (role != Qt::EditRole || !grid_->editing_ || !index.isValid() || r >= grid_->rows_ || c >= grid_->cols_ ||
            Fixed(c, r))
            return false;
        grid_->cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = Platform::FromQ(value.toString());
        emit dataChanged(index, index);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && grid_->titleHeader_) return Text(section, 0);
        if (o == Qt::Vertical && role == Qt::DisplayRole && grid_->fixedInPlace_) return Text(0, section);
        return QAbstractTableModel::headerData(section, o, role);
    }

    // The grid's changes, told to the view.
    void RowsChanged(int first, int last) {
        if (first > last || grid_->cols_ == 0) return;
        emit dataChanged(index(first, 0), index(last, grid_->cols_ - 1));
        if (first == 0 && grid_->titleHeader_) emit headerDataChanged(Qt::Horizontal, 0, grid_->cols_ - 1);
        if (grid_->fixedInPlace_) emit headerDataChanged(Qt::Vertical, first, last);
    }
    void CellChanged(int col, int row) {
        const QModelIndex at = index(row, col);
        emit dataChanged(at, at);
        if (row == 0 && grid_->titleHeader_) emit headerDataChanged(Qt::Horizontal, col, col);
        if (col == 0 && grid_->fixedInPlace_) emit headerDataChanged(Qt::Vertical, row, row);
    }
    template <class F>
    void ChangeRows(int oldCount, int newCount, F resize) {
        if (newCount > oldCount) {
            beginInsertRows(QModelIndex(), oldCount, newCount - 1);
            resize();
            endInsertRows();
        } else if (newCount < oldCount) {
            beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
            resize();
            endRemoveRows();
        } else {
            resize();
        }
    }
    template <class F>
    void ChangeColumns(int oldCount, int newCount, F resize) {
        if (newCount > oldCount) {
            beginInsertColumns(QModelIndex(), oldCount, newCount - 1);
            resize();
            endInsertColumns();
        } else if (newCount < oldCount) {
            beginRemoveColumns(QModelIndex(), newCount, oldCount - 1);
            resize();
            endRemoveColumns();
        } else {
            resize();
        }
    }

private:
    bool Fixed(int c, int r) const { return r < grid_->fixedRows_ || c < grid_->fixedCols_; }
    // A cell shows at most this much of its text: more than a cell can show,
    // and the view lays out all it is given at every paint (a cell holding a
    // pasted file would hold each repaint of the grid).
    static constexpr size_t kShownBytes = 8192;
    // A line break inside a cell is CR LF; the view shows it as one break.
    QString Text(int c, int r, size_t most = std::string::npos) const {
        if (r < 0 || r >= grid_->rows_ || c < 0 || c >= grid_->cols_) return QString();
        const std::string& whole = grid_->cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
        std::string head;
        if (whole.size() > most) {
            head = whole.substr(0, TextEncoding::CharStart(whole, most));
        }
        const std::string& cell = whole.size() > most ? head : whole;
        QString text = Platform::ToQ(cell);
        if (cell.find('\r') != std::string::npos) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    }
    TStringGrid* grid_;
    QTableView* view_;
};

namespace {
QTableView* Table(const TStringGrid* g) { return static_cast<QTableView*>(g->Handle()); }

// The room a cell's text takes: the text and the view's margins around it.
int TextRoom(const QTableView* t, const QString& text) {
    return t->fontMetrics().horizontalAdvance(text) +
           2 * t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 6;
}

// Shows the whole text of a cell that its column cuts off as the tooltip
// over that cell; over other cells the grid's own hint stays.
class CutTextTip : public QObject {
public:
    CutTextTip(QTableView* t, QObject* parent) : QObject(parent), t_(t) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::ToolTip) return false;
        auto* he = static_cast<QHelpEvent*>(ev);
        const QModelIndex at = t_->indexAt(he->pos());
        const QString text = at.data().toString();
        if (!at.isValid() || text.isEmpty() || TextRoom(t_, text) <= t_->columnWidth(at.column())) return false;
        QToolTip::showText(he->globalPos(), text, t_->viewport(), t_->visualRect(at));
        return true;
    }

private:
    QTableView* t_;
};
}   // namespace

// Drags a row by its fixed cell: pressed on the fixed column of a movable
// row, released over another row.
class GridRowDrag : public QObject {
public:
    explicit GridRowDrag(TStringGrid* grid) : QObject(grid->Hooks()), grid_(grid) {}
    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (!grid_->rowMoving_) return false;
        QTableView* t = Table(grid_);
        // Pressed on the row headers (the fixed column drawn in place) or on the cells.
        const bool onHeader = watched == t->verticalHeader()->viewport();
        if (ev->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(ev);
            const int r = t->rowAt(me->position().toPoint().y());
            const int c = onHeader ? 0 : t->columnAt(me->position().toPoint().x());
            grid_->dragFrom_ =
                (me->button() == Qt::LeftButton && c >= 0 && c < grid_->fixedCols_ && r >= grid_->fixedRows_) ? r : -1;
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

namespace {
// The grid's view. A grid that selects whole rows keeps its columns where the
// user scrolled them when the current cell moves (Ctrl+End, End, a click):
// the row is shown selected whole, and the first columns (a file name)
// stay in view instead of scrolling sideways to the last column.
class GridView : public QTableView {
public:
    // Whether a cell may become current; unset, every cell may.
    std::function<bool(int col, int row)> enterable;

    // A key that moves the current cell (Tab, Shift+Tab, an arrow, Home,
    // End, a page) passes over the cells that may not become current (the
    // fixed ones and those the grid refuses) on in the same direction: Tab
    // from the last column reaches the first cell of the next row that takes
    // text. Where no such cell follows, the current cell stays, so that the
    // keys typed next still land in it.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex from = currentIndex();
        const QModelIndex to = QTableView::moveCursor(action, modifiers);
        if (!enterable || !to.isValid() || Enterable(to.row(), to.column())) return to;
        const int rows = model()->rowCount(), cols = model()->columnCount();
        if (action == MoveNext || action == MovePrevious || !from.isValid()) {
            const int step = action == MovePrevious ? -1 : 1;
            for (int i = to.row() * cols + to.column() + step; i >= 0 && i < rows * cols; i += step)
                if (Enterable(i / cols, i % cols)) return model()->index(i / cols, i % cols);
            return from;
        }
        const int dr = (to.row() > from.row()) - (to.row() < from.row());
        const int dc = (to.column() > from.column()) - (to.column() < from.column());
        if (dr == 0 && dc == 0) return from;
        // On past the cell in the direction of the move; failing that, back
        // from it toward the cell the move started from (Home lands on the
        // row's first cell that takes text).
        for (int sense : {1, -1}) {
            for (int r = to.row() + sense * dr, c = to.column() + sense * dc; r >= 0 && r < rows && c >= 0 && c < cols;
                 r += sense * dr, c += sense * dc) {
                if (r == from.row() && c == from.column()) return from;
                if (Enterable(r, c)) return model()->index(r, c);
            }
        }
        return from;
    }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        if (selectionBehavior() != SelectRows) {
            QTableView::scrollTo(index, hint);
            return;
        }
        const int across = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }

private:
    bool Enterable(int row, int col) const { return !isRowHidden(row) && !isColumnHidden(col) && enterable(col, row); }
};
}   // namespace

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner, new GridView) {
    QTableView* t = Table(this);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    cells_.assign(static_cast<size_t>(rows_), std::vector<std::string>(static_cast<size_t>(cols_)));
    model_ = new GridModel(this, t);
    t->setModel(model_);
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, Hooks(),
                     [this, t](const QModelIndex& current, const QModelIndex&) {
                         const int r = current.row(), c = current.column();
                         if (syncing_ || r < 0 || c < 0) return;
                         bool can = true;
                         if (OnSelectCell) Platform::Guard([&] { OnSelectCell(this, c, r, can); });
                         if (can) {
                             row_ = r;
                             col_ = c;
                             return;
                         }
                         // Refused: no cell is current, so nothing can be typed into it.
                         syncing_ = true;
                         t->setCurrentIndex(QModelIndex());
                         t->clearSelection();
                         syncing_ = false;
                     });
    QObject::connect(t, &QAbstractItemView::doubleClicked, Hooks(), [this](const QModelIndex&) {
        if (OnDblClick) Platform::Guard([&] { OnDblClick(this); });
    });
    t->viewport()->installEventFilter(new GridRowDrag(this));
    t->viewport()->installEventFilter(new CutTextTip(t, Hooks()));
    static_cast<GridView*>(t)->enterable = [this](int col, int row) { return CanEnter(col, row); };
    Sync();
}

TStringGrid::~TStringGrid() {
    CutHooks();
    if (auto* t = static_cast<GridView*>(Handle())) t->enterable = nullptr;
}

bool TStringGrid::CanEnter(int col, int row) {
    if (row < fixedRows_ || col < fixedCols_ || row >= rows_ || col >= cols_) return false;
    bool can = true;
    if (OnSelectCell) Platform::Guard([&] { OnSelectCell(this, col, row, can); });
    return can;
}

void TStringGrid::MoveRow(int fromIndex, int toIndex) {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= rows_ || toIndex >= rows_) return;
    auto row = std::move(cells_[static_cast<size_t>(fromIndex)]);
    cells_.erase(cells_.begin() + fromIndex);
    cells_.insert(cells_.begin() + toIndex, std::move(row));
    Sync();
    SetRow(toIndex);
    if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

void TStringGrid::SetColCount(int n) {
    const int old = cols_;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    model_->ChangeColumns(old, std::max(1, n), [&] {
        cols_ = std::max(1, n);
        for (auto& r : cells_) r.resize(static_cast<size_t>(cols_));
    });
    if (col_ >= cols_) col_ = cols_ - 1;
    syncing_ = wasSyncing;
    Sync();
}

void TStringGrid::SetRowCount(int n) {
    // Only the count reaches the view: the rows added are empty, and the
    // view reads the cells it shows from the grid.
    const int old = rows_;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    model_->ChangeRows(old, std::max(1, n), [&] {
        rows_ = std::max(1, n);
        cells_.resize(static_cast<size_t>(rows_), std::vector<std::string>(static_cast<size_t>(cols_)));
    });
    if (row_ >= rows_) row_ = rows_ - 1;
    if (changedLast_ >= rows_) changedLast_ = rows_ - 1;
    if (changedFirst_ > changedLast_) changedFirst_ = changedLast_ = -1;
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

void TStringGrid::SetCells(int col, int row, std::string&& text) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
    SyncCell(col, row);
}

void TStringGrid::SetRow(int r) {
    if (r < 0 || r >= rows_) return;
    row_ = r;
    syncing_ = true;
    Table(this)->setCurrentIndex(model_->index(r, col_));
    syncing_ = false;
}

void TStringGrid::SetCol(int c) {
    if (c < 0 || c >= cols_) return;
    col_ = c;
    syncing_ = true;
    Table(this)->setCurrentIndex(model_->index(row_, c));
    syncing_ = false;
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col == 0 && fixedInPlace_) {
        fixedColWidth_ = std::max(0, width);
        Table(this)->verticalHeader()->setFixedWidth(fixedColWidth_);
        return;
    }
    Table(this)->setColumnWidth(col, width);
}
int TStringGrid::ColWidth(int col) const {
    return col == 0 && fixedInPlace_ ? fixedColWidth_ : Table(this)->columnWidth(col);
}

void TStringGrid::SetRowSelect(bool on) {
    Table(this)->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TStringGrid::SetFixedInPlace() {
    if (fixedInPlace_) return;
    QTableView* t = Table(this);
    fixedColWidth_ = t->columnWidth(0);
    fixedInPlace_ = true;
    t->setCornerButtonEnabled(false);
    for (QHeaderView* h : {t->horizontalHeader(), t->verticalHeader()}) {
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        h->show();
    }
    // The headers keep their own sizes: the row heights stay the rows', and
    // the header row is as high as a row.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->verticalHeader()->setFixedWidth(fixedColWidth_);
    t->horizontalHeader()->setFixedHeight(t->verticalHeader()->defaultSectionSize() + 2);
    t->verticalHeader()->viewport()->installEventFilter(new GridRowDrag(this));
    ShowTitleRowAsHeader();
    t->setRowHidden(0, true);
    t->setColumnHidden(0, true);
    if (row_ < 1 && rows_ > 1) SetRow(1);
    if (col_ < 1 && cols_ > 1) SetCol(1);
    model_->RowsChanged(0, rows_ - 1);
}
void TStringGrid::SetDefaultRowHeight(int height) {
    QHeaderView* v = Table(this)->verticalHeader();
    v->setMinimumSectionSize(std::min(v->minimumSectionSize(), height));
    v->setDefaultSectionSize(height);
    if (fixedInPlace_) Table(this)->horizontalHeader()->setFixedHeight(height + 2);
}

void TStringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    QTableView* t = Table(this);
    t->horizontalHeader()->setDefaultSectionSize(std::max(0, width));
    for (int c = 0; c < cols_; ++c) t->setColumnWidth(c, std::max(0, width));
}

void TStringGrid::FitColWidthToText(int col) {
    if (col < 0 || col >= cols_) return;
    QTableView* t = Table(this);
    int room = ColWidth(col);
    for (int r = 0; r < rows_; ++r) {
        const std::string& text = cells_[static_cast<size_t>(r)][static_cast<size_t>(col)];
        if (!text.empty()) room = std::max(room, TextRoom(t, Platform::ToQ(text)));
    }
    if (room != ColWidth(col)) SetColWidth(col, room);
}

void TStringGrid::FitColWidthToTexts(int col, const std::vector<std::string>& texts) {
    if (col < 0 || col >= cols_) return;
    QTableView* t = Table(this);
    int room = ColWidth(col);
    for (const std::string& text : texts)
        if (!text.empty()) room = std::max(room, TextRoom(t, Platform::ToQ(text)));
    if (room != ColWidth(col)) SetColWidth(col, room);
}

void TStringGrid::SetTopRow(int row) {
    if (row < 0 || row >= rows_) return;
    Table(this)->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

void TStringGrid::ShowTitleRowAsHeader() {
    if (titleHeader_) return;
    titleHeader_ = true;
    emit model_->headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void TStringGrid::EndUpdate() {
    if (updating_ == 0 || --updating_ > 0) return;
    const int first = changedFirst_, last = std::min(changedLast_, rows_ - 1);
    changedFirst_ = changedLast_ = -1;
    if (first < 0 || first > last) return;
    model_->RowsChanged(first, last);
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < cols_; ++c) CellShown(c, r);
}

void TStringGrid::SyncCell(int col, int row) {
    if (updating_) {
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
        return;
    }
    model_->CellChanged(col, row);
    CellShown(col, row);
}

void TStringGrid::Sync() {
    model_->RowsChanged(0, rows_ - 1);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) CellShown(c, r);
}
