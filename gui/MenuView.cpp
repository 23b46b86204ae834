#include "gui/MenuView.h"
#include "gui/Guard.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "gui/Pictures.h"

namespace gui {

namespace {

constexpr int kPictureSize = 24;
const char* const kWindowEntry = "quilmarWindowEntry";

QPointer<QMdiArea>& childArea() {
    static QPointer<QMdiArea> area;
    return area;
}

// The open child windows after the window menu's own items, numbered, the active one
// checked; choosing one brings it forward (restored when it was minimised).
void listChildWindows(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (!a->property(kWindowEntry).toBool()) continue;
        menu->removeAction(a);
        a->deleteLater();
    }
    QMdiArea* area = childArea();
    if (!area) return;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    menu->addSeparator()->setProperty(kWindowEntry, true);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        QString title = w->windowTitle();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        const QString number = n < 10 ? QLatin1Char('&') + QString::number(n) : QString::number(n);
        QAction* a = menu->addAction(number + QLatin1Char(' ') + title);
        a->setProperty(kWindowEntry, true);
        a->setCheckable(true);
        a->setChecked(w == area->activeSubWindow());
        QPointer<QMdiSubWindow> window(w);
        QObject::connect(a, &QAction::triggered, area, gui::guard([area, window] {
                             if (!window) return;
                             if (window->isMinimized()) window->showNormal();
                             area->setActiveSubWindow(window);
                         }));
    }
}

QIcon itemIcon(const QString& bitmap) {
    if (bitmap.isEmpty()) return {};
    return QIcon(picture(bitmap, QSize(kPictureSize, kPictureSize)));
}

void fillMenu(QMenu* menu, const std::shared_ptr<const shell::MenuItem>& model,
              const shell::MenuItem& popup) {
    for (const shell::MenuItem& entry : popup.items) {
        if (entry.popup) {
            QMenu* sub = MenuView::buildPopup(model, entry, menu);
            menu->addMenu(sub);
        } else if (entry.isSeparator()) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(itemIcon(entry.bitmap), entry.prompt);
            // The lambda keeps the model alive: an action may rebuild the menu while it runs.
            const shell::MenuItem* item = &entry;
            action->setEnabled(entry.enabled());
            QObject::connect(action, &QAction::triggered, menu,
                             gui::guard([model, item] { item->trigger(); }));
        }
    }
    // The conditions follow the program's state (child windows, archive, registered
    // modules), so they are asked again every time the pop-up opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, gui::guard([menu, model, &popup] {
                         const QList<QAction*> actions = menu->actions();
                         int index = 0;
                         for (const shell::MenuItem& entry : popup.items) {
                             if (index >= actions.size()) break;
                             QAction* action = actions[index++];
                             if (!entry.popup && !entry.isSeparator())
                                 action->setEnabled(entry.enabled());
                         }
                     }));
    if (popup.windowList)
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         gui::guard([menu] { listChildWindows(menu); }));
}

}  // namespace

MenuView::MenuView(QMenuBar* bar) : QObject(bar), bar_(bar) {}

void MenuView::setChildArea(QMdiArea* area) {
    childArea() = area;
}

QMenu* MenuView::buildPopup(const std::shared_ptr<const shell::MenuItem>& model,
                            const shell::MenuItem& popup, QWidget* parent) {
    auto* menu = new QMenu(popup.prompt, parent);
    fillMenu(menu, model, popup);
    return menu;
}

void MenuView::install(shell::MenuItem model) {
    if (!bar_) return;
    auto shared = std::make_shared<const shell::MenuItem>(std::move(model));
    // The old pop-ups may be the ones whose action asked for the rebuild: they go once the
    // event that runs it is over.
    for (QAction* action : bar_->actions()) {
        if (QMenu* old = action->menu()) old->deleteLater();
    }
    bar_->clear();
    for (const shell::MenuItem& entry : shared->items) {
        if (entry.popup) bar_->addMenu(buildPopup(shared, entry, bar_));
    }
    model_ = shared;
}

}  // namespace gui
