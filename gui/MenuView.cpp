#include "gui/MenuView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/Pictures.h"

namespace gui {

namespace {

constexpr int kPictureSize = 24;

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
            QObject::connect(action, &QAction::triggered, menu, [model, item] { item->trigger(); });
        }
    }
    // The conditions follow the program's state (child windows, archive, registered
    // modules), so they are asked again every time the pop-up opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, model, &popup] {
        const QList<QAction*> actions = menu->actions();
        int index = 0;
        for (const shell::MenuItem& entry : popup.items) {
            if (index >= actions.size()) break;
            QAction* action = actions[index++];
            if (!entry.popup && !entry.isSeparator()) action->setEnabled(entry.enabled());
        }
    });
}

}  // namespace

MenuView::MenuView(QMenuBar* bar) : QObject(bar), bar_(bar) {}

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
