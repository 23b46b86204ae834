#include "gui/ListWindow.h"
#include "gui/Guard.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>

#include "gui/GridView.h"
#include "gui/MainFrame.h"
#include "gui/PickListDialog.h"
#include "gui/Pictures.h"
#include "gui/TBarButton.h"
#include "lists/Specs.h"
#include "runtime/Frame.h"

namespace gui {

namespace {

std::vector<int> pixelWidths(const lists::Columns& columns, double reference) {
    std::vector<int> widths;
    for (const lists::XBRW_COLDEF& c : columns)
        widths.push_back(static_cast<int>(lists::XBRW_COL(c.width, reference)));
    return widths;
}

}  // namespace

QMenu* listMenu(const std::vector<lists::MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const lists::MenuItem& item : items) {
        if (item.separator()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(icon(item.bitmap), item.text);
        a->setEnabled(item.enabled());
        auto run = item.run;
        QObject::connect(a, &QAction::triggered, menu, gui::guard([run] {
                             if (run) run();
                         }));
    }
    return menu;
}

ListWindow::ListWindow(std::shared_ptr<lists::ListScreen> screen, QWidget* parent)
    : BarHost(parent), screen_(std::move(screen)) {
    setWindowTitle(screen_->windowTitle());
    setWindowIcon(icon(screen_->context()->icon));
    const lists::ListScreen::Look& look = screen_->look();
    bar_ = TBar::New(this, look.buttonWidth, look.buttonHeight, false, BarSide::Top, true);
    for (const lists::ListButton& b : screen_->buttons()) {
        const int number = b.number;
        lists::ListScreen* s = screen_.get();
        TBarButton* button =
            bar_->addButton(b.barBitmap, b.caption, b.tooltip, [s, number] { s->press(number); });
        if (!button) continue;
        button->setCaptionLeft(look.captionLeft);
        if (!b.dropDown.empty()) button->setDropMenu(listMenu(b.dropDown, button));
        // A button whose module is not part of this build shows that it does nothing.
        button->setEnabled(b.enabled());
    }

    grid_ = new GridView(screen_->context()->grid, look.fontPixels, this);
    // Percentages of the frame's client width: a list wider than that scrolls sideways.
    grid_->setColumnWidths(pixelWidths(screen_->context()->columns, 0), rt::frame().clientWidth());
    grid_->setKeyHandler([this](int key, const QString& text) {
        if (screen_->key(key, text)) return true;
        // The key of a button that is disabled: heard, not silently lost.
        if (screen_->disabledKey(key)) {
            QApplication::beep();
            return true;
        }
        return false;
    });
    grid_->setDoubleClick([this] { screen_->doubleClick(); });
    grid_->setContextMenu([this](const QPoint& at) {
        QMenu* menu = listMenu(screen_->popup(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // A title that counts the rows follows the saves, which refresh the grid.
    connect(grid_, &GridView::changed, this, gui::guard([this] { updateTitle(); }));
    setClient(grid_);
    screen_->setCloser([this] { closeFrameWindow(); });
    screen_->setOnTitleChange([this] { updateTitle(); });
    resize(sizeHint());
}

QSize ListWindow::sizeHint() const {
    const int width = rt::frame().clientWidth();
    const int height = rt::frame().clientHeight();
    return {std::max(480, width - 12), std::max(320, height * 3 / 4)};
}

ListWindow::~ListWindow() {
    screen_->setCloser({});
    screen_->setOnTitleChange({});
    screen_->closed();
}

void ListWindow::showEvent(QShowEvent* event) {
    BarHost::showEvent(event);
    grid_->setFocus();
}

void ListWindow::updateTitle() {
    const QString title = screen_->windowTitle();
    if (title == windowTitle()) return;
    setWindowTitle(title);
    // The frame's child window carries the title the user sees.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(title);
            break;
        }
}

void ListWindow::closeFrameWindow() {
    // The frame's child window holds this widget: closing it deletes both.
    QWidget* w = parentWidget();
    while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    if (w)
        w->close();
    else
        close();
}

void installListViews() {
    static bool done = false;
    if (done) return;
    done = true;
    registerChildRenderer([](rt::ChildContent& content) -> QWidget* {
        auto* screen = dynamic_cast<lists::ListScreen*>(&content);
        if (!screen) return nullptr;
        return new ListWindow(screen->shared_from_this());
    });
    installPickListHost();
}

}  // namespace gui
