#include "gui/FormDialog.h"
#include "gui/Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "gui/FormFonts.h"
#include "gui/GridView.h"
#include "gui/ListWindow.h"
#include "gui/Modal.h"
#include "gui/PictureEdit.h"
#include "gui/Pictures.h"

namespace gui {

using Kind = rt::FormField::Kind;

class FormDialog::View : public rt::FormView {
  public:
    explicit View(FormDialog& d) : d_(d) {}
    void refresh() override { d_.refreshAll(); }
    void close() override { d_.closeWith(d_.form_.result()); }
    void focusField(int field) override { d_.focusOn(field); }
    void focusGrid(int grid) override { d_.focusGridLater(grid); }

  private:
    FormDialog& d_;
};

namespace {

// Characters a field always has room for.
constexpr int kShortField = 5;

void applyColour(QWidget* w, const std::optional<rt::Rgb>& text,
                 const std::optional<rt::Rgb>& background) {
    if (!text && !background) return;
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (text) {
            const QColor c(text->r, text->g, text->b);
            pal.setColor(group, QPalette::Text, c);
            pal.setColor(group, QPalette::WindowText, c);
            pal.setColor(group, QPalette::ButtonText, c);
        }
        if (background) {
            const QColor c(background->r, background->g, background->b);
            pal.setColor(group, QPalette::Base, c);
            pal.setColor(group, QPalette::Window, c);
        }
    }
    w->setPalette(pal);
    if (background) w->setAutoFillBackground(true);
}

// A drop-down that opens on its current item, highlighted, so the first Down goes to the item
// after it; with no current item nothing is highlighted and Down goes to the first.
class FormCombo : public QComboBox {
  public:
    explicit FormCombo(QWidget* parent) : QComboBox(parent) { view()->installEventFilter(this); }
    void showPopup() override {
        QComboBox::showPopup();
        markCurrent();
        // A pointer that stands where the list opens may make the item under it current as
        // the list appears: the combo's own item wins once the list is up.
        QTimer::singleShot(0, this, [this] { markCurrent(); });
    }

    // With nothing chosen the open list has no current item, and from there Qt's list goes
    // to the first item whatever the key: End goes to the last one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QAbstractItemView* list = view();
        if (watched == list && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_End &&
            !list->currentIndex().isValid() && count() > 0) {
            const QModelIndex last = model()->index(count() - 1, modelColumn(), rootModelIndex());
            list->setCurrentIndex(last);
            list->scrollTo(last);
            return true;
        }
        return QComboBox::eventFilter(watched, event);
    }

  private:
    void markCurrent() {
        QAbstractItemView* list = view();
        if (!list || !list->isVisible() || !list->selectionModel()) return;
        const QModelIndex at = model()->index(currentIndex(), modelColumn(), rootModelIndex());
        list->selectionModel()->setCurrentIndex(
            at, at.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
        if (at.isValid()) list->scrollTo(at);
    }
};

Qt::Alignment alignmentOf(rt::Align a) {
    switch (a) {
        case rt::Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case rt::Align::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case rt::Align::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

FormDialog::FormDialog(rt::Form& form, QWidget* parent)
    : QDialog(parent), form_(form), view_(std::make_unique<View>(*this)) {
    setWindowTitle(form.title);
    if (!form.icon.isEmpty()) setWindowIcon(gui::icon(form.icon));
    setFont(qtFont(form.font));
    metrics_ = formMetrics(font());
    QSize size = dialogSize(metrics_, form);
    if (form.desktopWidth > 0 || form.desktopHeight > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        if (form.desktopWidth > 0) size.setWidth(qRound(desktop.width() * form.desktopWidth));
        if (form.desktopHeight > 0) size.setHeight(qRound(desktop.height() * form.desktopHeight));
    }
    setFixedSize(size);
    build();
    refreshAll();
}

FormDialog::~FormDialog() = default;

rt::FormView* FormDialog::view() {
    return view_.get();
}

QWidget* FormDialog::pageWidget(int page) {
    if (page >= 0 && page < static_cast<int>(pages_.size())) return pages_[page];
    return this;
}

void FormDialog::build() {
    if (!form_.pages.isEmpty()) {
        folder_ = new QTabWidget(this);
        folder_->setGeometry(folderRect(metrics_, form_));
        folder_->setFocusPolicy(Qt::NoFocus);
        folder_->tabBar()->setFocusPolicy(Qt::NoFocus);  // the focus stays among the fields
        for (const QString& title : form_.pages) {
            auto* page = new QWidget(folder_);
            folder_->addTab(page, title);
            page->installEventFilter(this);  // clicks beside the fields
            pages_.push_back(page);
        }
        connect(folder_, &QTabWidget::currentChanged, this, [this](int page) { pageShown(page); });
    }
    for (const rt::FormGroup& g : form_.groups) {
        auto* box = new QGroupBox(g.title, pageWidget(g.page));
        box->setFont(qtFont(g.font));
        box->setGeometry(QRect(QPoint(metrics_.x(g.left), metrics_.y(g.top)),
                               QPoint(metrics_.x(g.right), metrics_.y(g.bottom))));
        box->setFocusPolicy(Qt::NoFocus);
        box->installEventFilter(this);  // clicks beside the fields
    }
    for (const rt::FormImage& i : form_.images) {
        auto* l = new QLabel(pageWidget(i.page));
        const QRect r = imageRect(metrics_, i);
        l->setGeometry(r);
        l->setPixmap(gui::picture(i.resource, r.size()));
        l->setAttribute(Qt::WA_TranslucentBackground, i.transparent);
        images_.push_back(l);
    }
    for (const rt::FormLabel& lab : form_.labels) {
        auto* l = new QLabel(lab.text, pageWidget(lab.page));
        l->setTextFormat(Qt::PlainText);
        const QFont f = qtFont(lab.font);
        l->setFont(f);
        const QFontMetrics fm(f);
        l->setGeometry(labelRect(metrics_, lab, fm.horizontalAdvance(lab.text) + 2, fm.height()));
        l->setAlignment(alignmentOf(lab.align));
        applyColour(l, lab.color, lab.background);
        labels_.push_back(l);
    }
    for (size_t i = 0; i < form_.grids.size(); ++i)
        grids_.push_back(makeGrid(static_cast<int>(i), pageWidget(form_.grids[i].page)));
    for (size_t i = 0; i < form_.fields.size(); ++i)
        fields_.push_back(makeField(static_cast<int>(i), pageWidget(form_.fields[i].page)));
    for (size_t i = 0; i < form_.buttons.size(); ++i) {
        const rt::FormButton& b = form_.buttons[i];
        auto* w = new QPushButton(b.caption, pageWidget(b.page));
        w->setFont(qtFont(b.font));
        // The caption stays readable in the installed font.
        const int captionWidth =
            QFontMetrics(w->font()).horizontalAdvance(w->text().remove('&')) + 8;
        w->setGeometry(buttonRect(metrics_, b, captionWidth));
        // Reached by Tab after the fields; a click presses without moving the focus.
        w->setFocusPolicy(Qt::TabFocus);
        w->installEventFilter(this);
        w->setAutoDefault(false);
        w->setDefault(b.isDefault);
        if (!b.picture.isEmpty()) w->setIcon(gui::icon(b.picture));
        if (!b.tooltip.isEmpty()) w->setToolTip(b.tooltip);
        const int index = static_cast<int>(i);
        connect(w, &QPushButton::clicked, this, gui::guard([this, index] { pressButton(index); }));
        buttons_.push_back(w);
    }
}

GridView* FormDialog::makeGrid(int i, QWidget* parent) {
    const rt::FormGrid& g = form_.grids[i];
    const int pixels = g.fontPixels > 0 ? g.fontPixels : form_.font.size;
    auto* view = new GridView(g.grid, pixels > 0 ? pixels : 14, parent);
    QRect r(metrics_.x(g.col), metrics_.y(g.row), metrics_.px(g.width), metrics_.px(g.height));
    if (g.fill) {
        const QSize room = parent == this ? size() : parent->contentsRect().size();
        r.setSize(QSize(room.width() - 2 * r.x(), room.height() - 2 * r.y()));
    }
    view->setGeometry(r);
    const int charWidth = QFontMetrics(view->font()).averageCharWidth();
    std::vector<int> widths;
    for (int chars : g.columnChars) widths.push_back(chars > 0 ? chars * charWidth + 8 : 0);
    view->setColumnWidths(std::move(widths));
    if (g.frozenColumns > 0) view->setFrozenColumns(g.frozenColumns);
    if (g.onKey) view->setKeyHandler(g.onKey);
    if (g.onDoubleClick) view->setDoubleClick(g.onDoubleClick);
    if (g.onRightClick) {
        view->setRowAction(g.onRightClick);
    } else if (g.menu) {
        view->setContextMenu(
            [this, build = g.menu](const QPoint& at) {
                std::vector<lists::MenuItem> items;
                for (const rt::FormMenuItem& i : build())
                    items.push_back({i.text, i.bitmap, i.run, {}});
                QMenu* menu = listMenu(items, this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
            },
            true);
    }
    return view;
}

QWidget* FormDialog::makeField(int i, QWidget* parent) {
    const rt::FormField& f = form_.fields[i];
    const QFont font = qtFont(f.font);
    const QFontMetrics fm(font);
    QWidget* w = nullptr;
    switch (f.kind) {
        case Kind::Edit: {
            auto* e = new PictureEdit(parent);
            e->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px 1px; }"));
            e->setHidden(f.password);
            e->setFrame(f.border);
            const rt::Value v = f.value.get ? f.value.get() : rt::Value();
            if (v.isNumber() || f.align == rt::Align::Right) e->setAlignment(Qt::AlignRight);
            connect(e, &PictureEdit::confirmed, this, gui::guard([this, i] { moveOn(i); }));
            w = e;
            break;
        }
        case Kind::Memo: {
            w = new MemoEdit(parent);
            break;
        }
        case Kind::Check: {
            QAbstractButton* c = nullptr;
            if (f.option) {
                // The form keeps one option ticked: Qt's own exclusivity stays out of it.
                auto* r = new QRadioButton(f.caption, parent);
                r->setAutoExclusive(false);
                c = r;
            } else {
                c = new QCheckBox(f.caption, parent);
            }
            connect(c, &QAbstractButton::toggled, this,
                    gui::guard([this, i](bool on) { valueChanged(i, rt::Value(on)); }));
            w = c;
            break;
        }
        case Kind::Combo: {
            auto* c = new FormCombo(parent);
            c->addItems(f.items);
            connect(c, &QComboBox::activated, this, gui::guard([this, i](int index) {
                        const rt::Value old =
                            form_.fields[i].value.get ? form_.fields[i].value.get() : rt::Value();
                        valueChanged(i, old.isNumber()
                                            ? rt::Value(index + 1)
                                            : rt::Value(form_.fields[i].items.value(index)));
                    }));
            w = c;
            break;
        }
    }
    w->setFont(font);
    // A short content (a province, a postcode) shows whole even where the layout's width
    // was drawn for a narrower font.
    const int shortText =
        f.kind == Kind::Edit ? std::min<int>(form_.displayText(i).size(), kShortField) : 0;
    int minWidth =
        shortText > 0 ? fm.horizontalAdvance(QString(shortText, QLatin1Char('0'))) + 6 : 0;
    int minHeight = fm.height() + 2;
    // A check box shows its whole caption, on as many lines as it has.
    if (f.kind == Kind::Check) {
        minWidth = std::max(minWidth, w->sizeHint().width());
        minHeight = fm.height() * static_cast<int>(f.caption.count(QLatin1Char('\n')) + 1) + 2;
    }
    w->setGeometry(fieldRect(metrics_, f, QSize(minWidth, minHeight)));
    if (!f.tooltip.isEmpty()) w->setToolTip(f.tooltip);
    applyColour(w, f.color, f.background);
    w->installEventFilter(this);
    return w;
}

int FormDialog::fieldOf(QObject* widget) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == widget) return static_cast<int>(i);
    return -1;
}

int FormDialog::buttonOf(QObject* widget) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i] == widget) return static_cast<int>(i);
    return -1;
}

bool FormDialog::eventFilter(QObject* watched, QEvent* event) {
    const int f = fieldOf(watched);
    const int b = f < 0 ? buttonOf(watched) : -1;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (f >= 0) {
                arrive(f);
            } else if (b >= 0 && !guard_ && current_ >= 0 && !leaveCurrent()) {
                refocusLater(current_);
            }
            break;
        case QEvent::KeyPress: {
            if ((f >= 0 || b >= 0) && pageKey(static_cast<QKeyEvent*>(event))) return true;
            // A field can hold the focus without having had its FocusIn (the window taken back
            // from a list it showed): it is entered before the key reaches it.
            if (f >= 0 && f != current_ && !guard_ && !closing_) {
                arrive(f);
                if (f != current_) return true;
            }
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            if (f >= 0 && enter && form_.fields[f].kind != Kind::Edit &&
                form_.fields[f].kind != Kind::Memo) {
                moveOn(f);
                return true;
            }
            if (b >= 0) {
                if (enter) {
                    pressButton(b);
                    return true;
                }
                if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right ||
                    key == Qt::Key_Down) {
                    moveFocus(key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1);
                    return true;
                }
            }
            break;
        }
        case QEvent::Shortcut:
            // Alt + the button's letter presses it where the focus is, as a click does.
            if (b >= 0) {
                if (buttons_[b]->isEnabled()) pressButton(b);
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (f < 0 && b < 0)
                clickedAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonDblClick:
            // A field that cannot be edited is disabled and the click reaches its page.
            if (doubleClicked(
                    f >= 0 ? f
                           : fieldAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())))
                return true;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void FormDialog::arrive(int f) {
    if (guard_ || f == current_ || closing_ || leaving_) return;
    if (current_ >= 0 && !leaveCurrent()) {
        refocusLater(current_);
        return;
    }
    current_ = f;
    beginEditing(f);
}

bool FormDialog::leaveCurrent() {
    if (current_ < 0) return true;
    // A message the validation shows gives the focus back when it closes, possibly to the
    // field clicked meanwhile: that focus must not start leaving this field a second time.
    const QScopedValueRollback<bool> leaving(leaving_, true);
    if (!complete()) return false;
    current_ = -1;
    refreshAll();
    return true;
}

int FormDialog::fieldAt(const QPoint& globalPos) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QWidget* w = fields_[i];
        if (w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPos)))
            return static_cast<int>(i);
    }
    return -1;
}

bool FormDialog::doubleClicked(int f) {
    if (f < 0 || closing_ || !form_.fields[f].onDoubleClick) return false;
    gui::guard(form_.fields[f].onDoubleClick)();
    if (!closing_) form_.refresh();
    return true;
}

void FormDialog::clickedAt(const QPoint& globalPos) {
    if (closing_ || current_ < 0 || form_.fields[current_].kind != Kind::Edit) return;
    auto* e = static_cast<PictureEdit*>(fields_[current_]);
    if (!e->editing() || !form_.commitField(current_, e->editor())) return;
    // The click may have been on a field that the value just typed unlocks.
    for (QWidget* w : focusChain()) {
        if (fieldOf(w) >= 0 && w->rect().contains(w->mapFromGlobal(globalPos))) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
}

std::vector<QWidget*> FormDialog::controlsInOrder() const {
    struct Item {
        QWidget* w;
        QRect r;
    };
    std::vector<Item> items;
    for (QWidget* w : fields_)
        if (w->isVisibleTo(this)) items.push_back({w, QRect(w->mapTo(this, QPoint()), w->size())});
    std::vector<QWidget*> out;
    // A grid comes first: it is what the dialog is about, and the keys work on its rows.
    for (QWidget* w : grids_)
        if (w->isVisibleTo(this)) out.push_back(w);
    // Row by row from the top, and left to right within a row: a field belongs to the row
    // of the field above when its middle lies within that one's height.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.r.top() < b.r.top(); });
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        while (end < items.size() && items[end].r.center().y() <= items[i].r.bottom()) ++end;
        std::stable_sort(items.begin() + i, items.begin() + end,
                         [](const Item& a, const Item& b) { return a.r.left() < b.r.left(); });
        for (size_t k = i; k < end; ++k) out.push_back(items[k].w);
        i = end;
    }
    std::vector<QPushButton*> buttons;
    for (QPushButton* w : buttons_)
        if (w->isVisibleTo(this)) buttons.push_back(w);
    std::stable_sort(buttons.begin(), buttons.end(), [this](QPushButton* a, QPushButton* b) {
        const QPoint pa = a->mapTo(this, QPoint()), pb = b->mapTo(this, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    out.insert(out.end(), buttons.begin(), buttons.end());
    return out;
}

std::vector<QWidget*> FormDialog::focusChain() const {
    std::vector<QWidget*> out;
    for (QWidget* w : controlsInOrder())
        if (w->isEnabled()) out.push_back(w);
    return out;
}

void FormDialog::moveFocus(int step, QWidget* from) {
    if (closing_) return;
    if (!from) from = current_ >= 0 ? fields_[current_] : QApplication::focusWidget();
    if (!leaveCurrent()) return;  // the field keeps the focus
    // From where the focus was, even when that control has just turned disabled.
    const std::vector<QWidget*> all = controlsInOrder();
    const int n = static_cast<int>(all.size());
    if (n == 0) return;
    const auto at = std::find(all.begin(), all.end(), from);
    int i = at == all.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - all.begin());
    const int dir = step > 0 ? 1 : -1;
    for (int moved = 0, tries = 0; tries < n * std::max(1, std::abs(step)) + n; ++tries) {
        i = ((i + dir) % n + n) % n;
        if (!all[i]->isEnabled()) continue;
        if (++moved == std::abs(step)) {
            all[i]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool FormDialog::focusNextPrevChild(bool next) {
    moveFocus(next ? 1 : -1);
    return true;
}

void FormDialog::mousePressEvent(QMouseEvent* event) {
    clickedAt(event->globalPosition().toPoint());
    QDialog::mousePressEvent(event);
}

void FormDialog::focusGridLater(int grid) {
    QTimer::singleShot(0, this, [this, grid] {
        if (closing_ || grid < 0 || grid >= static_cast<int>(grids_.size())) return;
        if (!grids_[static_cast<std::size_t>(grid)]->isVisibleTo(this) || !leaveCurrent()) return;
        grids_[static_cast<std::size_t>(grid)]->setFocus(Qt::OtherFocusReason);
    });
}

void FormDialog::setInitialFocus() {
    const int b = form_.firstFocusButton;
    if (b >= 0 && b < static_cast<int>(buttons_.size()) && buttons_[b]->isEnabled()) {
        buttons_[b]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int f = form_.firstFocusField;
    if (f >= 0 && f < static_cast<int>(fields_.size()) && fields_[f] && fields_[f]->isEnabled()) {
        fields_[f]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::vector<QWidget*> chain = focusChain();
    if (!chain.empty()) chain.front()->setFocus(Qt::OtherFocusReason);
}

bool FormDialog::complete() {
    const int f = current_;
    if (f < 0) return true;
    rt::Form::Leave r = rt::Form::Leave::Done;
    const Kind kind = form_.fields[f].kind;
    if (kind == Kind::Edit) {
        auto* e = static_cast<PictureEdit*>(fields_[f]);
        if (e->editing()) r = form_.leaveField(f, e->editor());
    } else if (kind == Kind::Memo && form_.fieldEnabled(f)) {
        r = form_.setFieldValue(f,
                                rt::Value(static_cast<QPlainTextEdit*>(fields_[f])->toPlainText()));
    }
    if (r == rt::Form::Leave::Done) {
        refreshField(f);
        return true;
    }
    QApplication::beep();
    if (r == rt::Form::Leave::Invalid) beginEditing(f);  // on what the variable now holds
    return false;
}

void FormDialog::beginEditing(int f) {
    if (f < 0 || form_.fields[f].kind != Kind::Edit || !form_.fieldEnabled(f)) return;
    static_cast<PictureEdit*>(fields_[f])->startEditing(form_.editorFor(f));
}

void FormDialog::refocusLater(int f) {
    QTimer::singleShot(0, this, [this, f] {
        if (closing_ || f != current_) return;
        // The field may lie on a page the user has just left.
        showPageOf(f);
        guard_ = true;
        fields_[f]->setFocus(Qt::OtherFocusReason);
        guard_ = false;
    });
}

void FormDialog::refreshField(int i) {
    const rt::FormField& f = form_.fields[i];
    QWidget* w = fields_[i];
    const rt::Value v = f.value.get ? f.value.get() : rt::Value();
    const QSignalBlocker block(w);
    switch (f.kind) {
        case Kind::Edit:
            static_cast<PictureEdit*>(w)->stopEditing(form_.displayText(i));
            break;
        case Kind::Memo:
            if (static_cast<QPlainTextEdit*>(w)->toPlainText() != v.text())
                static_cast<QPlainTextEdit*>(w)->setPlainText(v.text());
            break;
        case Kind::Check:
            static_cast<QAbstractButton*>(w)->setChecked(v.logical());
            break;
        case Kind::Combo: {
            auto* c = static_cast<QComboBox*>(w);
            c->setCurrentIndex(v.isNumber() ? static_cast<int>(v.number().toInt()) - 1
                                            : f.items.indexOf(v.text()));
            break;
        }
    }
}

void FormDialog::refreshAll() {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int f = static_cast<int>(i);
        const bool enabled = form_.fieldEnabled(f);
        fields_[i]->setEnabled(enabled);
        if (form_.fields[i].kind == Kind::Memo)
            static_cast<QPlainTextEdit*>(fields_[i])->setReadOnly(!enabled);
        // The field being edited keeps what the user is typing.
        const Kind kind = form_.fields[i].kind;
        const bool editing =
            f == current_ &&
            (kind == Kind::Memo ||
             (kind == Kind::Edit && static_cast<PictureEdit*>(fields_[i])->editing()));
        if (!editing) refreshField(f);
    }
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(form_.buttonEnabled(static_cast<int>(i)));
}

void FormDialog::focusOn(int f) {
    if (f < 0 || f >= static_cast<int>(fields_.size())) return;
    if (current_ >= 0 && current_ != f) refreshField(current_);
    showPageOf(f);
    current_ = f;
    beginEditing(f);
    guard_ = true;
    fields_[f]->setFocus(Qt::OtherFocusReason);
    guard_ = false;
}

void FormDialog::showPageOf(int f) {
    const int page = form_.fields[f].page;
    if (!folder_ || page < 0 || folder_->currentIndex() == page) return;
    turningPage_ = true;
    folder_->setCurrentIndex(page);
    turningPage_ = false;
}

bool FormDialog::pageKey(QKeyEvent* event) {
    if (!folder_ || !(event->modifiers() & Qt::ControlModifier)) return false;
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Tab:
            step = event->modifiers() & Qt::ShiftModifier ? -1 : 1;
            break;
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
            step = -1;
            break;
        case Qt::Key_PageDown:
            step = 1;
            break;
        default:
            return false;
    }
    const int n = folder_->count();
    if (n < 2) return true;
    // The field being edited is left first: refused, the page stays in view with it.
    if (current_ >= 0 && !leaveCurrent()) {
        refocusLater(current_);
        return true;
    }
    folder_->setCurrentIndex((folder_->currentIndex() + step + n) % n);
    return true;
}

void FormDialog::pageShown(int page) {
    if (turningPage_ || closing_) return;
    const int from = current_ >= 0 ? form_.fields[current_].page : -1;
    if (current_ >= 0 && from >= 0 && from != page && !leaveCurrent()) {
        // The field keeps the focus: its page comes back.
        const int keep = current_;
        showPageOf(keep);
        refocusLater(keep);
        return;
    }
    // The focus goes to the first control of the page in view, so that the keys typed next
    // reach what the user sees.
    for (QWidget* w : focusChain()) {
        const int f = fieldOf(w);
        if (f >= 0 && form_.fields[f].page == page) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    const std::vector<QWidget*> chain = focusChain();
    if (!chain.empty()) chain.front()->setFocus(Qt::TabFocusReason);
}

void FormDialog::moveOn(int f) {
    if (!leaveCurrent()) return;
    // On the last field Enter presses the default button, when the form has one; otherwise
    // it goes on to the buttons.
    const std::vector<QWidget*> chain = focusChain();
    const auto at = std::find(chain.begin(), chain.end(), fields_[f]);
    const bool later = at != chain.end() && std::any_of(at + 1, chain.end(), [this](QWidget* w) {
                           return fieldOf(w) >= 0;
                       });
    const int def = [this] {
        for (size_t b = 0; b < form_.buttons.size(); ++b)
            if (form_.buttons[b].isDefault) return static_cast<int>(b);
        return -1;
    }();
    if (!later && def >= 0) {
        pressButton(def);
        // Still open: the field takes up editing again.
        if (!closing_ && fields_[f]->hasFocus()) arrive(f);
        return;
    }
    // From the field itself: a pick list its validation showed has taken the focus away.
    moveFocus(1, fields_[f]);
}

void FormDialog::valueChanged(int f, const rt::Value& v) {
    if (f != current_ && !guard_ && !closing_ && fields_[f]->hasFocus()) arrive(f);
    if (f != current_ || !form_.fieldEnabled(f)) {  // the focus could not come here
        refreshField(f);
        return;
    }
    if (form_.setFieldValue(f, v) != rt::Form::Leave::Done) QApplication::beep();
}

void FormDialog::pressButton(int b) {
    if (!form_.buttons[b].cancel && current_ >= 0 && !complete()) return;
    const int keep = current_;
    form_.press(b);
    if (!closing_ && current_ == keep && keep >= 0) beginEditing(keep);
}

void FormDialog::closeWith(int result) {
    closing_ = true;
    QDialog::done(result);
}

void FormDialog::reject() {
    if (closing_) return;
    // Esc and the window's close box are the cancel button ("&ESCI").
    for (size_t b = 0; b < form_.buttons.size(); ++b) {
        if (form_.buttons[b].cancel && form_.buttonEnabled(static_cast<int>(b))) {
            pressButton(static_cast<int>(b));
            return;
        }
    }
    form_.close(0);
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
    if (pageKey(event)) return;
    // Up and Down move between the fields as Shift+Tab and Tab do.
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier) {
        moveFocus(-1);
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        const QScopedValueRollback<bool> down(form_.leavingDown, true);
        moveFocus(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (form_.onShow) form_.onShow();
    setInitialFocus();
}

int QtFormHost::exec(rt::Form& form) {
    const Modal modal;
    FormDialog dialog(form, modal.owner());
    form.attach(dialog.view());
    dialog.exec();
    form.detach();
    return form.result();
}

}  // namespace gui
