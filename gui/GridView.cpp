#include "gui/GridView.h"
#include "gui/Guard.h"
#include "runtime/Cp850.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace gui {

namespace {

const QColor kLines(211, 211, 211);
const QColor kHeader(240, 240, 240);
const QColor kCurrentColoured(220, 220, 220);
constexpr int kPad = 4;
constexpr int kScrollRange = 1000;

// Where the cursor stands, 0 first row to 1 last, told cheaply: the model's own estimate, or
// at least whether it stands on the first or the last row.
double cursorPosition(rt::ListModel& model) {
    if (auto p = model.position()) return *p;
    if (model.atEnd()) return 0;
    if (model.skip(-1) == 0) return 0;
    model.skip(1);
    if (model.skip(1) == 0) return 1;
    model.skip(-1);
    return 0.5;
}

}  // namespace

GridView::GridView(std::shared_ptr<rt::Grid> grid, int fontPixels, QWidget* parent)
    : QAbstractScrollArea(parent),
      grid_(std::move(grid)),
      cells_(dynamic_cast<rt::CellEdit*>(&grid_->model())) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(fontPixels);
    setFont(f);
    viewport()->setFont(f);
    rowHeight_ = QFontMetrics(f).height() + 4;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setRange(0, 0);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, gui::guard([this](int v) {
                offset_ = v;
                viewport()->update();
            }));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setRange(0, kScrollRange);
    verticalScrollBar()->setPageStep(kScrollRange / 10);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            gui::guard([this](int action) { scrollAction(action); }));
    grid_->setOnChange([this] {
        updateScrollBar();
        viewport()->update();
        emit changed();
    });
}

GridView::~GridView() {
    grid_->setOnChange({});
}

void GridView::setColumnWidths(std::vector<int> widths, int reference) {
    widths_ = std::move(widths);
    reference_ = reference;
    updateHorizontal();
    viewport()->update();
}

void GridView::setKeyHandler(std::function<bool(int, const QString&)> handler) {
    keyHandler_ = std::move(handler);
}

void GridView::setDoubleClick(std::function<void()> action) {
    doubleClick_ = std::move(action);
}

void GridView::setContextMenu(std::function<void(const QPoint&)> action, bool selectRow) {
    contextMenu_ = std::move(action);
    menuSelectsRow_ = selectRow;
}

void GridView::setFrozenColumns(int n) {
    sideways_ = true;
    frozen_ = std::max(0, n);
    updateHorizontal();
}

int GridView::columnNeed(int c) const {
    if (needs_.size() != static_cast<std::size_t>(grid_->columnCount())) {
        needs_.clear();
        const QFontMetrics m(viewport()->font());
        int widest = 0;
        for (int i = 0; i < grid_->columnCount(); ++i) {
            const rt::ListColumn column = grid_->model().column(i);
            // Headers are drawn with their accelerator marks: "&&" shows one "&".
            QString header = column.header;
            header.replace(QLatin1String("&&"), QLatin1String("&"));
            int text = std::max(m.horizontalAdvance(header), m.horizontalAdvance(column.sample));
            if (column.codeLength > 0) {
                // Any character the tables can hold; the cell's text ends with a blank.
                if (widest == 0)
                    widest = rt::widestCp850Char(
                        [&m](const QString& text) { return m.horizontalAdvance(text); });
                text = std::max(text,
                                column.codeLength * widest + m.horizontalAdvance(QLatin1Char(' ')));
            }
            // The cell's margins, the divider and a pixel for rounding.
            needs_.push_back(text + 2 * kPad + 2);
        }
    }
    return needs_[static_cast<std::size_t>(c)];
}

std::vector<int> GridView::shownWidths() const {
    const int n = grid_->columnCount();
    const int room = viewport()->width();
    std::vector<int> given(static_cast<std::size_t>(n), 0);
    int sum = 0, missing = 0;
    for (int c = 0; c < n; ++c) {
        if (c < static_cast<int>(widths_.size()) && widths_[c] > 0) {
            given[c] = widths_[c];
            sum += given[c];
        } else {
            ++missing;
        }
    }
    const int share = missing ? std::max(40, (room - sum) / missing) : 0;
    const int total = sum + share * missing;
    std::vector<int> w(static_cast<std::size_t>(n));
    int wide = 0, slack = 0;
    for (int c = 0; c < n; ++c) {
        w[c] = std::max(given[c] > 0 ? given[c] : share, columnNeed(c));
        wide += w[c];
        slack += w[c] - columnNeed(c);
    }
    // Percentages of the frame's width do not fit a window inside the frame: widths meant
    // to fit give up what they have beyond their need, in proportion to it, when that makes
    // them fit. When it does not, the grid scrolls anyway and the columns keep their widths:
    // free text is not cut to its header for nothing. Rounding each percentage may add a
    // pixel a column.
    const bool meantToFit = !sideways_ && (reference_ <= 0 || total <= reference_ + n);
    if (meantToFit && wide > room && room > 0 && slack >= wide - room) {
        const int cut = wide - room;
        double due = 0;
        int taken = 0;
        for (int c = 0; c < n; ++c) {
            due += static_cast<double>(cut) * (w[c] - columnNeed(c)) / slack;
            const int upTo = static_cast<int>(std::lround(due));
            w[c] -= upTo - taken;
            taken = upTo;
        }
    }
    return w;
}

std::vector<int> GridView::columnEdges() const {
    // The columns after the frozen ones move by the sideways scroll.
    std::vector<int> xs{0};
    int x = 0;
    const std::vector<int> widths = shownWidths();
    for (std::size_t c = 0; c < widths.size(); ++c) {
        x += widths[c];
        xs.push_back(x - (static_cast<int>(c) + 1 > frozen_ ? offset_ : 0));
    }
    return xs;
}

int GridView::frozenRight() const {
    if (frozen_ <= 0) return 0;
    const std::vector<int> xs = columnEdges();
    return xs[std::min<std::size_t>(static_cast<std::size_t>(frozen_), xs.size() - 1)];
}

void GridView::updateHorizontal() {
    int total = 0;
    for (int w : shownWidths()) total += w;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, total - viewport()->width()));
    bar->setPageStep(std::max(1, viewport()->width() - frozenRight()));
    bar->setSingleStep(40);
}

void GridView::scrollSideways(int dx) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(std::clamp(bar->value() + dx, bar->minimum(), bar->maximum()));
}

int GridView::headerHeight() const {
    for (int c = 0; c < grid_->columnCount(); ++c)
        if (!grid_->model().column(c).header.isEmpty()) return rowHeight_;
    return 0;
}

int GridView::lineAt(const QPoint& pos) const {
    const int top = headerHeight();
    if (pos.y() < top) return -1;
    int line = (pos.y() - top) / rowHeight_;
    return line < grid_->visibleRows() ? line : -1;
}

int GridView::columnAt(int x) const {
    std::vector<int> xs = columnEdges();
    const int frozenEdge = frozenRight();
    for (std::size_t c = 1; c < xs.size(); ++c) {
        const bool frozen = static_cast<int>(c) <= frozen_;
        if (!frozen && x < frozenEdge) continue;  // under the frozen band
        if (x >= xs[c - 1] && x < xs[c]) return static_cast<int>(c) - 1;
    }
    return -1;
}

void GridView::updateRows() {
    // The header row on top (when there are headings) and an empty footer row at the bottom.
    int rows = (viewport()->height() - headerHeight() - rowHeight_) / rowHeight_;
    grid_->setVisibleRows(std::max(1, rows));
}

void GridView::updateScrollBar() {
    syncingBar_ = true;
    verticalScrollBar()->setValue(static_cast<int>(cursorPosition(grid_->model()) * kScrollRange));
    syncingBar_ = false;
}

void GridView::scrollAction(int action) {
    if (syncingBar_ || editingCell()) return;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            grid_->goDown();
            break;
        case QAbstractSlider::SliderSingleStepSub:
            grid_->goUp();
            break;
        case QAbstractSlider::SliderPageStepAdd:
            grid_->pageDown();
            break;
        case QAbstractSlider::SliderPageStepSub:
            grid_->pageUp();
            break;
        case QAbstractSlider::SliderToMinimum:
            grid_->goTop();
            break;
        case QAbstractSlider::SliderToMaximum:
            grid_->goBottom();
            break;
        case QAbstractSlider::SliderMove: {
            // Without counting the rows a drag can only tell the ends from the middle.
            int pos = verticalScrollBar()->sliderPosition();
            if (pos <= 0)
                grid_->goTop();
            else if (pos >= kScrollRange)
                grid_->goBottom();
            else
                return;
            break;
        }
        default:
            return;
    }
    // The slider shows where the cursor stands, not where the drag or the step put it.
    QMetaObject::invokeMethod(
        this, [this] { updateScrollBar(); }, Qt::QueuedConnection);
}

void GridView::paintColumns(QPainter& p, const std::vector<int>& xs, const rt::Grid::Page& page,
                            int first, int last) {
    const int h = viewport()->height();
    const int footer = h - rowHeight_;
    const int top = headerHeight();
    last = std::min(last, static_cast<int>(xs.size()) - 1);
    if (first >= last) return;
    const int left = xs[first], right = xs[last];
    p.fillRect(left, 0, right - left, top, kHeader);
    p.fillRect(left, footer, right - left, rowHeight_, kHeader);
    // While a row is edited in place only its cell is highlighted.
    const int edited = cells_ ? cells_->editedColumn() : -1;
    // A grid with a column cursor highlights its cell also between edits.
    const int single = edited >= 0 ? edited : (cells_ ? cells_->currentColumn() : -1);
    // Rows with colours of their own keep them on the current row, which a light grey marks.
    auto ownColor = [&page](int line) {
        return line < static_cast<int>(page.colors.size()) ? page.colors[line]
                                                           : std::optional<rt::Rgb>();
    };
    const bool coloured = page.current >= 0 && ownColor(page.current).has_value();
    const QBrush mark = coloured ? QBrush(kCurrentColoured) : palette().highlight();
    for (int line = 0; line < static_cast<int>(page.rows.size()); ++line) {
        const int y = top + rowHeight_ * line;
        if (line != page.current) continue;
        if (single < 0)
            p.fillRect(left, y, right - left, rowHeight_, mark);
        else if (single >= first && single < last)
            p.fillRect(xs[single], y, xs[single + 1] - xs[single] - 1, rowHeight_, mark);
    }
    for (int c = first; c < last; ++c) {
        const rt::ListColumn column = grid_->model().column(c);
        const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic |
                          (column.align == rt::CellAlign::Right    ? Qt::AlignRight
                           : column.align == rt::CellAlign::Center ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft);
        const int width = xs[c + 1] - xs[c] - 2 * kPad;
        p.setPen(Qt::black);
        if (top > 0)
            p.drawText(QRect(xs[c] + kPad, 0, width, top),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, column.header);
        if (!column.footer.isEmpty())
            p.drawText(QRect(xs[c] + kPad, footer, width, rowHeight_),
                       Qt::AlignHCenter | Qt::AlignVCenter, column.footer);
        for (int line = 0; line < static_cast<int>(page.rows.size()); ++line) {
            const bool current = line == page.current && (single < 0 || single == c);
            if (const std::optional<rt::Rgb> own = ownColor(line))
                p.setPen(QColor(own->r, own->g, own->b));
            else
                p.setPen(current ? palette().highlightedText().color() : palette().text().color());
            const QRect cell(xs[c] + kPad, top + rowHeight_ * line, width, rowHeight_);
            if (current && edited == c) {
                paintCellEditor(p, cell);
                continue;
            }
            p.drawText(cell, flags, page.rows[line].value(c));
        }
    }
    // Row lines under every row, the footer's line and full-height column dividers.
    p.setPen(kLines);
    for (int y = std::max(top, rowHeight_); y < footer; y += rowHeight_)
        p.drawLine(left, y, right, y);
    p.drawLine(left, footer, right, footer);
    for (int c = first + 1; c <= last; ++c) p.drawLine(xs[c] - 1, 0, xs[c] - 1, h);
}

void GridView::paintCellEditor(QPainter& p, const QRect& cell) {
    // The editor's buffer from the cell's left edge, with a caret at its cursor.
    const QString text = cells_->editedText();
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
    const int at = std::clamp(cells_->editedCursor(), 0, static_cast<int>(text.size()));
    const int x = cell.left() + QFontMetrics(p.font()).horizontalAdvance(text.left(at));
    p.drawLine(x, cell.top() + 3, x, cell.bottom() - 3);
}

void GridView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int w = viewport()->width();
    const int h = viewport()->height();
    p.fillRect(viewport()->rect(), palette().base());
    const std::vector<int> xs = columnEdges();
    const rt::Grid::Page page = grid_->page();
    const int columns = static_cast<int>(xs.size()) - 1;
    const int frozen = std::min(frozen_, columns);
    const int band = xs[frozen];
    // The header and footer bands reach the window's right edge, as the rows' lines do.
    const int top = headerHeight();
    p.fillRect(0, 0, w, top, kHeader);
    p.fillRect(0, h - rowHeight_, w, rowHeight_, kHeader);
    p.setPen(kLines);
    for (int y = std::max(top, rowHeight_); y < h - rowHeight_; y += rowHeight_)
        p.drawLine(0, y, w, y);
    p.save();
    p.setClipRect(QRect(band, 0, w - band, h));
    paintColumns(p, xs, page, frozen, columns);
    p.restore();
    if (frozen > 0) {
        p.fillRect(0, 0, band, h, palette().base());
        paintColumns(p, xs, page, 0, frozen);
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRows();
    updateHorizontal();
}

bool GridView::viewportEvent(QEvent* event) {
    // The sideways scroll bar coming or going changes the rows' room.
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) updateRows();
    return QAbstractScrollArea::viewportEvent(event);
}

bool GridView::event(QEvent* event) {
    // Tab confirms the cell being edited instead of leaving the grid.
    if (event->type() == QEvent::KeyPress && editingCell()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // A cell being edited takes every key, the moving ones included.
    if (editingCell() && keyHandler_) {
        keyHandler_(event->key(), event->text());
        event->accept();
        viewport()->update();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Up:
            grid_->goUp();
            return;
        case Qt::Key_Down:
            grid_->goDown();
            return;
        case Qt::Key_PageUp:
            if (ctrl)
                grid_->goTop();
            else
                grid_->pageUp();
            return;
        case Qt::Key_PageDown:
            if (ctrl)
                grid_->goBottom();
            else
                grid_->pageDown();
            return;
        case Qt::Key_Home:
            grid_->goTop();
            return;
        case Qt::Key_End:
            grid_->goBottom();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (horizontalScrollBar()->maximum() <= 0) break;
            scrollSideways(event->key() == Qt::Key_Left ? -80 : 80);
            return;
        default:
            break;
    }
    // Alt and a letter belong to the menus and the buttons' mnemonics, never to a search.
    const bool alt = event->modifiers() & Qt::AltModifier;
    // The keys of the numeric keypad are told apart from the main keyboard's (the older table
    // lists ignore them); its Enter is Enter.
    int key = event->key();
    if ((event->modifiers() & Qt::KeypadModifier) && key != Qt::Key_Enter)
        key |= int(Qt::KeypadModifier);
    // Ctrl with a function or editing key is a key of its own (Ctrl+F4 closes a list where F4
    // shows a record); with a letter or digit it is that letter or digit.
    const bool letterOrDigit =
        (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
    if ((event->modifiers() & Qt::ControlModifier) && !letterOrDigit)
        key |= int(Qt::ControlModifier);
    if (!alt && keyHandler_ && keyHandler_(key, event->text())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void GridView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    if (pos.y() < headerHeight()) {
        int c = columnAt(pos.x());
        if (c >= 0) grid_->headerClick(c);
        return;
    }
    const int line = lineAt(pos);
    if (editingCell() && !endEditForClick(line, columnAt(pos.x()))) return;
    if (line < 0) return;
    grid_->selectLine(line);
    if (cells_ && keyHandler_ && !grid_->model().atEnd()) {
        const int column = columnAt(pos.x());
        if (column >= 0) cells_->selectColumn(column);
        keyHandler_(Qt::Key_Return, QStringLiteral("\r"));
        viewport()->update();
    }
}

bool GridView::endEditForClick(int line, int column) {
    // Only a click on a cell of a row ends the edit: one beside the rows leaves it open.
    if (!keyHandler_ || line < 0 || column < 0) return false;
    if (line >= static_cast<int>(grid_->page().rows.size())) return false;
    keyHandler_(Qt::Key_Escape, QString(QChar(0x1b)));
    viewport()->update();
    return !editingCell();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || lineAt(pos) < 0) return;
    if (grid_->model().atEnd()) return;
    if (doubleClick_) doubleClick_();
}

void GridView::wheelEvent(QWheelEvent* event) {
    if (editingCell()) return;
    int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps) * 3; ++i) {
        if (steps > 0)
            grid_->goUp();
        else
            grid_->goDown();
    }
    event->accept();
}

void GridView::setRowAction(std::function<void()> action) {
    rowAction_ = std::move(action);
}

QPoint GridView::currentRowPoint() const {
    const int line = std::max(0, grid_->page().current);
    return viewport()->mapToGlobal(QPoint(2 * kPad, headerHeight() + rowHeight_ * (line + 1)));
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
    if (rowAction_) {
        if (event->reason() == QContextMenuEvent::Mouse) {
            const int line = lineAt(event->pos());
            if (line < 0) return;
            grid_->selectLine(line);
        }
        if (!grid_->model().atEnd()) rowAction_();
        return;
    }
    if (!contextMenu_) return;
    if (menuSelectsRow_ && event->reason() == QContextMenuEvent::Mouse) {
        const int line = lineAt(event->pos());
        if (line >= 0) grid_->selectLine(line);
    }
    if (event->reason() == QContextMenuEvent::Mouse) {
        contextMenu_(event->globalPos());
        return;
    }
    // The menu key opens the menu under the current row, wherever the mouse is, on its first
    // item as the menu bar's menus open: Enter runs it, Down goes to the second.
    contextMenu_(currentRowPoint());
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled() || !a->isVisible()) continue;
            menu->setActiveAction(a);
            break;
        }
    }
}

}  // namespace gui
