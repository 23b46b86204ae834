#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "gui/GridView.h"
#include "gui/ListWindow.h"
#include "gui/PickListDialog.h"
#include "gui/TBarButton.h"
#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"

namespace {

using test::cellOf;

class ListWindowTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        createTable("CLIENTI", {{"CODCLI", 'N', 6, 0}, {"DESCLI", 'C', 30, 0}},
                    {"CODCLI", "DESCLI"});
        auto t = exclusive("CLIENTI");
        for (int i = 1; i <= 40; ++i) {
            t->append();
            t->setNumber(0, i);
            t->setFieldBytes(1, "CLIENTE & " + std::to_string(100 - i));
        }
    }

    std::shared_ptr<lists::ListScreen> open() {
        lists::Columns columns{{"Codice", "CODCLI", 10, true, 1, {}},
                               {"Ragione Sociale", "DESCLI", 60, false, 2, {}}};
        lists::XBRW_DB("CLIENTI", columns, "CLI", "Cliente/i", "N1/C2");
        return frame.lastList();
    }

    static void key(QWidget* w, int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
};

TEST_F(ListWindowTest, BarGridKeysAndClose) {
    auto screen = open();
    auto* window = new gui::ListWindow(screen);
    window->resize(800, 500);
    window->show();
    QApplication::processEvents();

    QStringList captions;
    for (gui::TBarButton* b : window->bar()->buttons()) captions << b->caption();
    EXPECT_EQ(captions, (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Anteprima",
                                     "Stampa", "Ricerca", "Filtro", "Esporta dati"}));
    EXPECT_TRUE(window->bar()->buttons().back()->dropMenu());
    // Without the module's record dialog its four buttons are disabled and their keys unused.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(window->bar()->buttons()[i]->isEnabled(), i >= 4) << i;
    EXPECT_FALSE(screen->key(Qt::Key_F1));
    EXPECT_FALSE(screen->key(Qt::Key_Return));
    EXPECT_EQ(window->bar()->btnWidth(), 70);
    EXPECT_EQ(window->bar()->btnHeight(), 60);

    gui::GridView* grid = window->gridView();
    ASSERT_GT(screen->grid().visibleRows(), 5);
    EXPECT_LT(screen->grid().visibleRows(), 40);
    // Column widths follow the frame's client width (1000 in the tests).
    EXPECT_EQ(grid->columnWidths(), (std::vector<int>{100, 600}));

    EXPECT_EQ(cellOf(screen->grid(), 0), QStringLiteral("1"));
    key(grid, Qt::Key_Down);
    EXPECT_EQ(cellOf(screen->grid(), 0), QStringLiteral("2"));
    key(grid, Qt::Key_Down);
    EXPECT_EQ(cellOf(screen->grid(), 0), QStringLiteral("3"));
    key(grid, Qt::Key_End);
    EXPECT_EQ(cellOf(screen->grid(), 0), QStringLiteral("40"));
    // A click on the second column's header orders by name.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(150, 5), QPointF(150, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &click);
    EXPECT_EQ(lists::selectedTag(screen->context()->alias), 2);

    // Keys the grid does not use reach the list: the letter opens the search prompt.
    forms.then([](test::FormSession& s) { s.press(QStringLiteral("&ANNULLA")); });
    key(grid, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(forms.titles(), QStringList{"Ricerca Cliente"});

    // The grid paints.
    QImage image = grid->viewport()->grab().toImage();
    EXPECT_FALSE(image.isNull());

    const QString alias = screen->context()->alias;
    screen->closeWindow();  // without a frame window the widget itself closes
    delete window;
    EXPECT_EQ(rt::area(alias), nullptr);
}

// The frame's child window shows the count of the rows as the saves change it.
TEST_F(ListWindowTest, TitleCountsTheRowsAfterASave) {
    auto screen = open();
    QMdiArea area;
    QMdiSubWindow* sub = area.addSubWindow(new gui::ListWindow(screen));
    sub->setWindowTitle(screen->windowTitle());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Clienti - [ 40 Clienti ]"));
    ASSERT_TRUE(lists::XBRW_REG(
        lists::RecordMode::New, screen->context(),
        [](rt::WorkArea& row, bool) { row.put(QStringLiteral("CODCLI"), rt::Value(41)); }, true));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Clienti - [ 41 Clienti ]"));
}

// A list whose rows carry colours of their own draws their text in them, also on the current
// row; a title changed while the window is open shows on it.
TEST_F(ListWindowTest, RowColoursAndATitleThatChanges) {
    lists::BrwSpec spec;
    spec.table = "CLIENTI";
    spec.title = "CLIENTI";
    spec.prefix = "CLX_";
    spec.columns = {{"Ragione Sociale",
                     [](const rt::WorkArea& r) { return r.get("DESCLI").text(); }, 60, false, 2}};
    spec.rowColor = [](const rt::WorkArea& r) -> std::optional<rt::Rgb> {
        if (r.get("CODCLI").number().toInt() % 2 == 0) return rt::Rgb{0, 160, 0};
        return rt::Rgb{0, 0, 0};
    };
    ASSERT_TRUE(lists::openBrowseWindow(spec));
    auto screen = frame.lastList();
    ASSERT_TRUE(screen);
    auto* window = new gui::ListWindow(screen);
    window->resize(600, 400);
    window->show();
    QApplication::processEvents();

    const QImage image = window->gridView()->viewport()->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 100 && c.red() < 80 && c.blue() < 80) ++green;
        }
    EXPECT_GT(green, 50);

    screen->setWindowTitle("CLIENTI - SALDO 12,00");
    EXPECT_EQ(window->windowTitle(), "CLIENTI - SALDO 12,00");
    screen->closeWindow();
    delete window;
}

TEST_F(ListWindowTest, PopupMenuItems) {
    auto screen = open();
    QWidget parent;
    QMenu* menu = gui::listMenu(screen->popup(), &parent);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&Nuovo\tF1", "&Modifica\tF2", "&Cancella\tF3", "M&ostra\tF4",
                                  "-", "&Anteprima\tF5", "&Stampa\tF6", "-", "&Ricerca\tF8",
                                  "&Filtro\tF9", "&Export\tF12", "-", "Chiudi &finestra\tESC"}));
    // No record dialog for "CLI" in this build: its four items are disabled.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(menu->actions()[i]->isEnabled()) << i;
    EXPECT_TRUE(menu->actions()[8]->isEnabled());
    menu->actions()[10]->trigger();  // "&Export\tF12"
    EXPECT_EQ(frame.opened.size(), 1);
    EXPECT_TRUE(forms.titles().isEmpty());
    // The worksheet is in the program folder, and the message says where.
    const QString sheet = dir.file("CLIENTI.XLS");
    EXPECT_EQ(frame.opened, QStringList{sheet});
    EXPECT_TRUE(QFile::exists(sheet));
    EXPECT_EQ(ui.texts("info"), QStringList{"Elenco salvato in\r" + sheet});
    frame.openSucceeds = false;
    menu->actions()[10]->trigger();
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Nessun programma disponibile per aprire il foglio di calcolo.\r"
                          "Elenco salvato in\r" +
                          sheet});
}

TEST_F(ListWindowTest, PickDialogChoosesWithEnter) {
    gui::installPickListHost();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<gui::PickListDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Clienti - F1=Nuovo")));
        key(dialog->gridView(), Qt::Key_Down);
        key(dialog->gridView(), Qt::Key_Return);
    });
    data::Table alias =
        lists::XBRW_SEL(rt::Value(QStringLiteral("     ")), "CLIENTI",
                        {{"Codice", "CODCLI", 20, true, 1, {}}}, {}, "Cliente/i", "N1/C2");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->get("CODCLI").number().toInt(), 2);
    lists::setPickHost(&picks);
}

}  // namespace
