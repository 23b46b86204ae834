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
    std::optional<std::uint64_t> mark() const override {
        return end_ ? kEnd : grid_->model().bookmark();
    }
    void restore(std::uint64_t mark) override {
        end_ = mark == kEnd || !grid_->model().goTo(mark) || grid_->model().atEnd();
    }

  private:
    // The mark of the rows' end, which no row's bookmark is.
    static constexpr std::uint64_t kEnd = ~std::uint64_t(0);
    std::shared_ptr<rt::Grid> grid_;
    bool end_ = false;
};

// Declares a column of the report being built (RPTBEGIN ... RPTEND) that prints grid column c
// as the grid shows it, without its accelerator marks, right or left: a code, a date or a
// figure (a column with a sample or a code length) as wide as the widest the rows hold and
// its header; any other text size characters wide, going on under itself where it is longer.
void addGridColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header, int size,
                   bool right);

// The same for a column of amounts: the number the cell shows, read back with EUR (Italian
// marks), printed right-aligned in picture and totalled, as wide as the widest figure and
// total (a figure beyond the picture keeps its form).
void addGridTotalColumn(const std::shared_ptr<rt::Grid>& grid, int c, const QString& header,
                        int size, const QString& picture);

// Prints the grid's rows from its first in cell view (grid, joined cells, separators). false
// when the report has no device and nothing was printed.
bool printGridRows(print::TXReport* report, const std::shared_ptr<rt::Grid>& grid);

}  // namespace lists
