// The string grid: a table of texts with fixed header rows and columns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class GridModel;

// The view shows the cells through a model that reads them where the grid
// keeps them: no cell is copied into the toolkit, so a grid of many rows is
// filled at the cost of its strings.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }
    void SetFixedRows(int n) {
        fixedRows_ = n;
        Sync();
    }
    void SetFixedCols(int n) {
        fixedCols_ = n;
        Sync();
    }
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);
    void SetCells(int col, int row, std::string&& text);
    int Row() const { return row_; }
    int Col() const { return col_; }
    void SetRow(int r);
    void SetCol(int c);
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    // The width of every column; the first row in view.
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    void SetTopRow(int row);
    // Widens the column, when needed, so that the text of each of its cells
    // shows whole in the grid's font; never narrows it.
    void FitColWidthToText(int col);
    // Widens the column, when needed, so that each of the texts would show
    // whole in it; never narrows it. (For a column whose widest texts are
    // known without measuring every cell.)
    void FitColWidthToTexts(int col, const std::vector<std::string>& texts);
    // Between BeginUpdate and EndUpdate the cells change in the grid only;
    // EndUpdate shows the rows changed in one pass, each cell once (a long
    // grid is filled without showing every row twice).
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    // (A cell whose text is cut off by its column shows the whole text as
    // its tooltip while the mouse rests on it.)

    // Row moving: a row is dragged to a new place by its cell in the fixed
    // column; the grid moves the row's cells (the rows between shift by one)
    // and then reports the move.
    bool RowMoving() const { return rowMoving_; }
    // Whole rows are selected (a click or a key selects the row of the cell).
    void SetRowSelect(bool on);
    // The fixed row 0 and column 0 stay in place while the grid scrolls: they
    // are drawn as the grid's column and row headers (with the texts of row 0
    // and column 0), and neither a click nor a key makes a cell of them current.
    // A row is dragged by its header when row moving is on.
    void SetFixedInPlace();
    void SetRowMoving(bool on) { rowMoving_ = on; }
    void MoveRow(int fromIndex, int toIndex);
    std::function<void(TObject*, int FromIndex, int ToIndex)> OnRowMoved;
    std::function<void(TObject*, int col, int row, bool& canSelect)> OnSelectCell;
    // ---- editing in place (EditCtrls.cpp) ----
    // Cells of the non-fixed rows and columns take typed text; Tab moves to
    // the next cell. Tab, Shift+Tab and the arrows pass over the fixed cells
    // and those whose selection OnSelectCell refuses; where no cell follows,
    // the current one stays. A refused cell clicked is not entered, and
    // typing then goes nowhere.
    void SetEditing(bool v);
    bool Editing() const { return editing_; }
    // Selects a cell as a user's click does (OnSelectCell first); true when
    // the cell was entered.
    bool SelectCell(int col, int row);
    TNotifyEvent OnDblClick;

protected:
    // Runs after a cell's text reached the view.
    virtual void CellShown(int, int) {}
    // The view's column headers show the texts of row 0 from now on.
    void ShowTitleRowAsHeader();

private:
    friend class GridModel;
    // Whether the cell may become current: not a fixed one, and not refused by OnSelectCell.
    bool CanEnter(int col, int row);
    void Sync();
    void SyncCell(int col, int row);
    GridModel* model_ = nullptr;
    bool titleHeader_ = false;
    bool fixedInPlace_ = false;
    int fixedColWidth_ = 64;   // the width of column 0 while it is drawn as the row headers
    int cols_ = 5, rows_ = 5, fixedRows_ = 1, fixedCols_ = 1, row_ = 1, col_ = 1;
    std::vector<std::vector<std::string>> cells_;   // [row][col]
    bool syncing_ = false;
    bool rowMoving_ = false;
    int dragFrom_ = -1;
    friend class GridRowDrag;
    int defaultColWidth_ = 64;
    bool editing_ = false;
    int updating_ = 0;
    int changedFirst_ = -1, changedLast_ = -1;   // rows changed while updating
};
