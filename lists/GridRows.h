#pragma once
#include <QString>
#include <memory>

#include "print/ReportTypes.h"
#include "runtime/ListModel.h"

namespace print {
class TXReport;
}

namespace lists {

// The rows a list print walks: the grid's own rows in the grid's order, from its first row,
// one skip at a time, until a skip moves no row.
class GridRows : public print::RowSource {
  public:
    explicit GridRows(std::shared_ptr<rt::Grid> grid) : grid_(std::move(grid)) {}
    void goTop() override {
        grid_->model().goTop();
        end_ = grid_->model().atEnd();
    }
    bool eof() const override { return end_; }
    int skip(int n) override {
        long moved = grid_->skip(n);
        if (moved == 0) end_ = true;
        return static_cast<int>(moved);
    }

  private:
    std::shared_ptr<rt::Grid> grid_;
    bool end_ = false;
};

// Declares a column of the report being built (RPTBEGIN ... RPTEND) that prints grid column c
// as the grid shows it, without its accelerator marks: size characters wide, right or left,
// and never narrower than its header and the widest value the grid column knows of (its
// sample); a column without a sample wraps its text instead of cutting it.
void addGridColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header, int size,
                   bool right);

// The same for a column of amounts: the number the cell shows, read back with EUR (Italian
// marks), printed right-aligned in picture and totalled.
void addGridTotalColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header,
                        int size, const QString& picture);

// Prints the grid's rows from its first in cell view (grid, joined cells, separators). false
// when the report has no device and nothing was printed.
bool printGridRows(print::TXReport* report, const std::shared_ptr<rt::Grid>& grid);

}  // namespace lists
