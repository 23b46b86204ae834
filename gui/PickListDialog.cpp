#include "gui/PickListDialog.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/GridView.h"
#include "gui/ListWindow.h"
#include "gui/Modal.h"
#include "gui/Pictures.h"
#include "lists/Specs.h"

namespace gui {

namespace {

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible()) return w;
    return nullptr;
}

QSize mainSize() {
    if (QWidget* w = mainWindow()) return w->size();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().size() * 0.9 : QSize(1024, 700);
}

class QtPickHost : public lists::PickHost {
  public:
    void exec(lists::PickList& list) override {
        const Modal modal;
        PickListDialog dialog(list, modal.owner());
        dialog.exec();
    }
};

}  // namespace

PickListDialog::PickListDialog(lists::PickList& list, QWidget* parent)
    : QDialog(parent), list_(list) {
    const lists::PickList::Setup& setup = list.setup();
    setWindowTitle(setup.title);
    if (!setup.icon.isEmpty()) setWindowIcon(icon(setup.icon));
    const QSize main = mainSize();
    if (setup.widthPixels > 0 && setup.heightPixels > 0)
        resize(setup.widthPixels, setup.heightPixels);
    else
        resize(static_cast<int>(main.width() * setup.widthPercent / 100),
               static_cast<int>(main.height() * setup.heightPercent / 100));

    grid_ = new GridView(list.context()->grid, setup.fontPixels, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    // Column widths are percentages of the dialog's own width.
    std::vector<int> widths;
    rt::ListModel& model = list.grid().model();
    for (int c = 0; c < model.columnCount(); ++c)
        widths.push_back(static_cast<int>(model.column(c).width * width() / 100.0));
    grid_->setColumnWidths(widths, width());
    grid_->setKeyHandler([this](int key, const QString& text) {
        if (key == Qt::Key_Escape) return false;
        if (list_.key(key, text)) return true;
        // A record key of a list whose module has no dialog in this build.
        if (list_.setup().recordKeys && ((key >= Qt::Key_F1 && key <= Qt::Key_F4) ||
                                         key == Qt::Key_Insert || key == Qt::Key_Delete)) {
            QApplication::beep();
            return true;
        }
        return false;
    });
    grid_->setDoubleClick([this] { list_.doubleClick(); });
    grid_->setContextMenu([this](const QPoint& at) {
        std::vector<lists::MenuItem> items = list_.popup();
        if (items.empty()) return;
        QMenu* menu = listMenu(items, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    list_.setCloser([this] { list_.chosen() ? accept() : reject(); });
    grid_->setFocus();
}

PickListDialog::~PickListDialog() {
    list_.setCloser({});
}

void installPickListHost() {
    static QtPickHost host;
    lists::setPickHost(&host);
}

}  // namespace gui
