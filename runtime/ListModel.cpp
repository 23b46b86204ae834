#include "runtime/ListModel.h"

#include <algorithm>

namespace rt {

// ---- ArrayListModel --------------------------------------------------------------------

ArrayListModel::ArrayListModel(std::vector<QStringList> rows, std::vector<ListColumn> columns)
    : rows_(std::move(rows)), columns_(std::move(columns)) {}

ListColumn ArrayListModel::column(int c) const {
    if (c < 0 || c >= columnCount()) return {};
    return columns_[static_cast<std::size_t>(c)];
}

QString ArrayListModel::cell(int c) const {
    if (atEnd()) return {};
    const QStringList& r = rows_[row_];
    return c >= 0 && c < r.size() ? r[c] : QString();
}

void ArrayListModel::goBottom() {
    row_ = rows_.empty() ? 0 : rows_.size() - 1;
}

long ArrayListModel::skip(long n) {
    if (rows_.empty()) return 0;
    if (atEnd()) row_ = rows_.size() - 1;
    long last = static_cast<long>(rows_.size()) - 1;
    long target = std::clamp(static_cast<long>(row_) + n, 0L, last);
    long moved = target - static_cast<long>(row_);
    row_ = static_cast<std::size_t>(target);
    return moved;
}

bool ArrayListModel::goTo(Bookmark b) {
    if (b < rows_.size()) {
        row_ = static_cast<std::size_t>(b);
        return true;
    }
    goBottom();
    return false;
}

std::optional<double> ArrayListModel::position() const {
    if (rows_.size() < 2 || atEnd()) return 0.0;
    return static_cast<double>(row_) / static_cast<double>(rows_.size() - 1);
}

// ---- Grid ------------------------------------------------------------------------------

Grid::Grid(std::shared_ptr<ListModel> model) : model_(std::move(model)) {}

void Grid::setVisibleRows(int rows) {
    visible_ = std::max(1, rows);
    clampRowPos();
}

void Grid::clampRowPos() {
    rowPos_ = std::clamp(rowPos_, 1, visible_);
}

void Grid::changed() {
    if (onChange_) onChange_();
    if (!onRowChange_) return;
    const std::optional<ListModel::Bookmark> now =
        model_->atEnd() ? std::nullopt : std::optional(model_->bookmark());
    if (now == lastRow_) return;
    lastRow_ = now;
    onRowChange_();
}

void Grid::setOnRowChange(std::function<void()> onRowChange) {
    onRowChange_ = std::move(onRowChange);
    lastRow_ = model_->atEnd() ? std::nullopt : std::optional(model_->bookmark());
}

Grid::Page Grid::page() {
    Page page;
    if (model_->atEnd()) return page;
    // Up to the window's top row, then down through the window, then back: only the rows
    // on show are read.
    long back = -model_->skip(-(rowPos_ - 1));
    const int columns = model_->columnCount();
    auto readWindow = [&] {
        page.rows.clear();
        page.colors.clear();
        long forward = 0;
        for (int line = 0; line < visible_; ++line) {
            QStringList cells;
            cells.reserve(columns);
            for (int c = 0; c < columns; ++c) cells << model_->cell(c);
            page.rows.push_back(std::move(cells));
            page.colors.push_back(model_->rowColor());
            if (line + 1 < visible_) {
                if (model_->skip(1) != 1) break;
                ++forward;
            }
        }
        return forward;
    };
    long forward = readWindow();
    // The last row reached before the window was full: the rows above fill the room left,
    // so the rows before the current one stay in view (a second row added to a list of one
    // shows both). The window scrolls no further than that.
    const long room = visible_ - static_cast<long>(page.rows.size());
    if (room > 0) {
        model_->skip(-forward);
        const long more = -model_->skip(-room);
        if (more > 0) {
            back += more;
            forward = readWindow();
        } else {
            model_->skip(forward);
        }
    }
    rowPos_ = static_cast<int>(back) + 1;
    model_->skip(back - forward);
    // A table changed by another workstation between the two walks may give fewer rows.
    page.current = std::min(rowPos_ - 1, static_cast<int>(page.rows.size()) - 1);
    return page;
}

void Grid::goTop() {
    model_->goTop();
    rowPos_ = 1;
    changed();
}

void Grid::goBottom() {
    model_->goBottom();
    rowPos_ = visible_;
    changed();
}

// A move that stops short has reached the first or the last row, which then stands on the
// window's first or last line.
void Grid::goUp() {
    if (model_->skip(-1) == -1)
        rowPos_ = std::max(1, rowPos_ - 1);
    else
        rowPos_ = 1;
    changed();
}

void Grid::goDown() {
    if (model_->skip(1) == 1)
        rowPos_ = std::min(visible_, rowPos_ + 1);
    else
        rowPos_ = visible_;
    changed();
}

void Grid::pageUp() {
    if (-model_->skip(-visible_) < visible_) rowPos_ = 1;
    changed();
}

void Grid::pageDown() {
    if (model_->skip(visible_) < visible_) rowPos_ = visible_;
    changed();
}

void Grid::selectLine(int line) {
    if (model_->atEnd()) return;
    long want = line - (rowPos_ - 1);
    long moved = model_->skip(want);
    rowPos_ = std::clamp(rowPos_ + static_cast<int>(moved), 1, visible_);
    changed();
}

void Grid::refresh() {
    model_->reload();
    if (model_->atEnd()) model_->goBottom();
    clampRowPos();
    changed();
}

void Grid::headerClick(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    int order = model_->column(column).order;
    if (order > 0) model_->setOrder(order);
    refresh();
}

}  // namespace rt
