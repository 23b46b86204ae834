// The keyboard never goes dead: after a message, a question or a dialog the window that
// opened it takes the keys again, on the field it left; the keys a clerk needs reach the
// grids and drop-downs from the keyboard alone.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <tuple>

#include "gui/FormDialog.h"
#include "gui/GridView.h"
#include "gui/Modal.h"
#include "gui/PictureEdit.h"
#include "gui/QtUi.h"
#include "runtime/Form.h"
#include "support/ReadableQt.h"

namespace {

void sendKey(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
             const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

// Runs `then` once the modal window on top is `what` (a message box, a dialog), retrying
// through the event loop until it is up.
void whenModal(std::function<bool(QWidget*)> what, std::function<void(QWidget*)> then,
               int tries = 50) {
    QTimer::singleShot(0, [=] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !what(m)) {
            if (tries > 0)
                whenModal(what, then, tries - 1);
            else
                ADD_FAILURE() << "the modal window never came";
            return;
        }
        then(m);
    });
}

bool isMessageBox(QWidget* w) {
    return qobject_cast<QMessageBox*>(w) != nullptr;
}

void pressDefault(QWidget* box) {
    static_cast<QMessageBox*>(box)->defaultButton()->click();
}

// A form of two entry fields and a button that only tells something.
struct TwoFields {
    QString first = QString(10, ' ');
    QString second = QString(10, ' ');
    rt::Form form;
    TwoFields() {
        form.title = QStringLiteral("Prova");
        form.width = 50;
        form.height = 10;
        auto field = [this](const char* label, QString& var, double row) {
            rt::FormField f;
            f.label = QString::fromLatin1(label);
            f.value = rt::bind(var);
            f.row = row;
            f.col = 12;
            f.width = 120;
            form.addField(std::move(f));
        };
        field("PRIMO", first, 1);
        field("SECONDO", second, 3);
        rt::FormButton tell;
        tell.caption = QStringLiteral("&DI");
        tell.row = 6;
        tell.col = 2;
        tell.action = [] { rt::ui().info(QStringLiteral("Codice IVA Salvato !")); };
        form.addButton(std::move(tell));
        rt::FormButton exit;
        exit.caption = QStringLiteral("&ESCI");
        exit.cancel = true;
        exit.row = 6;
        exit.col = 14;
        exit.action = [this] { form.close(0); };
        form.addButton(std::move(exit));
    }
};

class KeysBack : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::setUi(&ui);
        rt::setFormHost(&host);
        // The window the program starts from: a line edit with the focus.
        owner.setWindowTitle(QStringLiteral("Elenco"));
        auto* layout = new QVBoxLayout(&owner);
        layout->addWidget(new QLineEdit(&owner));
        ownerEdit = new QLineEdit(&owner);
        layout->addWidget(ownerEdit);
        owner.show();
        owner.activateWindow();
        QApplication::processEvents();
        ownerEdit->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        rt::setUi(nullptr);
        rt::setFormHost(nullptr);
    }
    gui::QtUi ui;
    gui::QtFormHost host;
    QWidget owner;
    QLineEdit* ownerEdit = nullptr;
};

// A message shown from a dialog: once it is answered the dialog is the active window again
// and the field the user was in has the focus, so the next key reaches it.
TEST_F(KeysBack, AMessageBoxGivesTheFocusBackToTheFieldThatOpenedIt) {
    TwoFields t;
    QString afterBox, typed;
    bool dialogActive = false;
    whenModal([](QWidget* w) { return qobject_cast<gui::FormDialog*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* d = static_cast<gui::FormDialog*>(w);
                  d->activateWindow();
                  QApplication::processEvents();
                  sendKey(QApplication::focusWidget(), Qt::Key_Tab);
                  ASSERT_EQ(QApplication::focusWidget(), d->fieldWidget(1));
                  whenModal(isMessageBox, [&](QWidget* box) {
                      afterBox = static_cast<QMessageBox*>(box)->text();
                      pressDefault(box);
                  });
                  // Alt+D presses the button where the focus is; the message comes up.
                  sendKey(d->fieldWidget(1), Qt::Key_D, Qt::AltModifier);
                  QApplication::processEvents();
                  dialogActive = QApplication::activeWindow() == d;
                  EXPECT_EQ(QApplication::focusWidget(), d->fieldWidget(1));
                  sendKey(QApplication::focusWidget(), Qt::Key_X, Qt::NoModifier, "x");
                  typed = static_cast<QLineEdit*>(d->fieldWidget(1))->text().trimmed();
                  sendKey(QApplication::focusWidget(), Qt::Key_Escape);
              });
    rt::showForm(t.form);
    EXPECT_EQ(afterBox, "Codice IVA Salvato !");
    EXPECT_TRUE(dialogActive);
    EXPECT_EQ(typed, "x");
    // The dialog gone, the window under it has the keys, on the field it left.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), ownerEdit);
}

// A dialog closed while its message is up: the message is answered, and the keys come back
// to the window under the dialog.
TEST_F(KeysBack, ADialogClosedWhileItsMessageIsUpLeavesTheKeysToTheWindowBelow) {
    TwoFields t;
    bool answered = false;
    t.form.buttons[0].action = [&answered] {
        answered = rt::ui().yesNo(QStringLiteral("Confermi ?"));
    };
    whenModal([](QWidget* w) { return qobject_cast<gui::FormDialog*>(w) != nullptr; },
              [&t](QWidget* w) {
                  auto* d = static_cast<gui::FormDialog*>(w);
                  d->activateWindow();
                  QApplication::processEvents();
                  whenModal(isMessageBox, [&t](QWidget* box) {
                      t.form.close(0);  // the dialog ends under its question
                      QApplication::processEvents();
                      pressDefault(box);
                  });
                  sendKey(d->fieldWidget(0), Qt::Key_D, Qt::AltModifier);
              });
    EXPECT_EQ(rt::showForm(t.form), 0);
    EXPECT_TRUE(answered);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), ownerEdit);
}

// A grid over three rows for the key tests below.
std::shared_ptr<rt::Grid> threeRows() {
    std::vector<QStringList> rows{{"1", "UNO"}, {"2", "DUE"}, {"3", "TRE"}};
    std::vector<rt::ListColumn> columns{{QStringLiteral("N"), 20, rt::CellAlign::Left, 0, {}},
                                        {QStringLiteral("Nome"), 80, rt::CellAlign::Left, 0, {}}};
    return std::make_shared<rt::Grid>(std::make_shared<rt::ArrayListModel>(rows, columns));
}

// Ctrl with a function key reaches the list as a key of its own; Ctrl with a letter still
// types that letter; the menu key opens the menu under the current row, not at the mouse.
TEST(GridKeys, CtrlKeysAndTheMenuKeyReachTheList) {
    gui::GridView view(threeRows(), 16);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    QList<int> keys;
    view.setKeyHandler([&keys](int key, const QString&) {
        keys << key;
        return true;
    });
    sendKey(&view, Qt::Key_F4, Qt::ControlModifier);
    sendKey(&view, Qt::Key_F4);
    sendKey(&view, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"));
    EXPECT_EQ(keys, (QList<int>{Qt::Key_F4 | int(Qt::ControlModifier), Qt::Key_F4, Qt::Key_R}));

    QPoint opened;
    QMenu* menu = nullptr;
    view.setContextMenu(
        [&](const QPoint& at) {
            opened = at;
            menu = new QMenu(&view);
            menu->addAction(QStringLiteral("Nuovo"));
            menu->addAction(QStringLiteral("Carico Contabile"));
            menu->popup(at);
        },
        true);
    view.grid().goDown();
    view.grid().goDown();
    const QPoint mouse = view.viewport()->mapToGlobal(QPoint(300, 10));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, view.viewport()->mapFromGlobal(mouse),
                              mouse);
    QApplication::sendEvent(view.viewport(), &menuKey);
    EXPECT_EQ(opened, view.currentRowPoint());
    EXPECT_EQ(view.lineAt(view.viewport()->mapFromGlobal(opened - QPoint(0, view.rowHeight()))), 2);
    EXPECT_EQ(view.grid().model().cell(1), "TRE");  // the menu key moved no row
    // The menu opens on its first item, as the menu bar's do: Enter runs it, Down goes on.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->activeAction(), menu->actions().first());
    menu->close();
}

// A drop-down opened from the keyboard shows its current item highlighted, so the first
// Down goes to the item after it; with no current item Down goes to the first and End to the
// last.
TEST(DropDowns, OpenOnTheirCurrentItem) {
    const QStringList items{"Carb. Agricolo", "Carb. Autotrazione", "Oli Lubrificanti", "Altro"};
    for (const auto& [start, key, afterKey] :
         {std::tuple{QStringLiteral("Carb. Agricolo"), Qt::Key_Down,
                     QStringLiteral("Carb. Autotrazione")},
          std::tuple{QString(), Qt::Key_Down, QStringLiteral("Carb. Agricolo")},
          std::tuple{QString(), Qt::Key_End, QStringLiteral("Altro")},
          std::tuple{QStringLiteral("Oli Lubrificanti"), Qt::Key_End, QStringLiteral("Altro")}}) {
        QString type = start;
        rt::Form form;
        form.title = QStringLiteral("Articolo");
        form.width = 50;
        form.height = 8;
        rt::FormField f;
        f.kind = rt::FormField::Kind::Combo;
        f.label = QStringLiteral("TIPOLOGIA");
        f.items = items;
        f.value = rt::bind(type);
        f.row = 1;
        f.col = 12;
        f.width = 200;
        form.addField(std::move(f));
        gui::FormDialog d(form);
        form.attach(d.view());
        d.show();
        d.activateWindow();
        QApplication::processEvents();
        auto* combo = qobject_cast<QComboBox*>(d.fieldWidget(0));
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        sendKey(combo, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(combo->view()->isVisible());
        QApplication::processEvents();
        const QModelIndex current = combo->view()->currentIndex();
        EXPECT_EQ(current.row(), items.indexOf(start)) << start.toStdString();
        EXPECT_EQ(combo->view()->selectionModel()->isSelected(current), current.isValid());
        sendKey(combo->view(), key);
        sendKey(combo->view(), Qt::Key_Return);
        EXPECT_EQ(type, afterKey) << start.toStdString();
        form.detach();
    }
}

// The keys a clerk types into a number go through the picture editor: either mark starts
// the decimals, a refused key beeps and says why on the status line, Ctrl+A then BackSpace
// empties a date.
TEST(EntryKeys, DecimalMarksAndSelectAllInTheEntryField) {
    gui::PictureEdit density;
    density.startEditing(rt::PictureEditor(QStringLiteral("9.9999"), rt::Value(rt::Decimal())));
    density.setVisible(true);
    for (QChar c : QStringLiteral("0,835")) sendKey(&density, 0, Qt::NoModifier, QString(c));
    EXPECT_EQ(density.text(), "0.835");
    EXPECT_EQ(density.editor().value()->number(), rt::Decimal::parseOrZero("0.835"));

    gui::PictureEdit date;
    date.startEditing(rt::PictureEditor(QString(), rt::Value(rt::Date::fromYmd(2024, 3, 12))));
    date.setVisible(true);
    sendKey(&date, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_EQ(date.selectedText(), "12-03-2024");
    sendKey(&date, Qt::Key_Backspace);
    EXPECT_EQ(date.text(), "  -  -    ");
    EXPECT_TRUE(date.editor().value()->date().isEmpty());
}

}  // namespace
