// Record dialogs and lists driven as a clerk drives them: with the keyboard only, through
// the real widgets (the Qt dialogs, the list window and its grid).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "config/Keys.h"
#include "excise/ExciseFixture.h"
#include "excise/tables/CustomsTables.h"
#include "gui/FormDialog.h"
#include "gui/GridView.h"
#include "gui/ListWindow.h"
#include "lists/PickList.h"
#include "runtime/Cp850.h"
#include "shell/Operators.h"
#include "xbase/Table.h"

namespace test {
namespace {

using rt::operator""_dec;

// Sends a key to the widget holding the focus, as the keyboard does.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* w = QApplication::focusWidget();
    if (!w) w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void typeText(const QString& text) {
    for (QChar c : text) {
        const int k = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                      : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                      : c == ' '    ? Qt::Key_Space
                                    : 0;
        key(k, Qt::NoModifier, c);
    }
}

// The label of the field, or the caption of the button, holding the focus.
QString focusName(gui::FormDialog& d) {
    QWidget* w = QApplication::focusWidget();
    const rt::Form& form = d.form();
    for (size_t i = 0; i < form.fields.size(); ++i)
        if (d.fieldWidget(int(i)) == w) return form.fields[i].label;
    for (size_t i = 0; i < form.buttons.size(); ++i)
        if (d.buttonWidget(int(i)) == w) return form.buttons[i].caption;
    return QStringLiteral("?");
}

// What each field shows, by label.
QMap<QString, QString> shownFields(gui::FormDialog& d) {
    QMap<QString, QString> out;
    const rt::Form& form = d.form();
    for (size_t i = 0; i < form.fields.size(); ++i)
        if (!form.fields[i].label.isEmpty())
            out[form.fields[i].label] =
                static_cast<QLineEdit*>(d.fieldWidget(int(i)))->text().trimmed();
    return out;
}

// Tab until the focus reaches `target`; the names met on the way.
QStringList tabTo(gui::FormDialog& d, const QString& target) {
    QStringList met;
    for (int i = 0; i < 30 && focusName(d) != target; ++i) {
        key(Qt::Key_Tab);
        met << focusName(d);
    }
    return met;
}

class KeyboardFlowTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        rt::setFormHost(&qtForms);
        appendRow("POSFIS", {{"CODPOS", 1}, {"DESPOS", QStringLiteral("DEPOSITO FISCALE")}});
        addProduct("GASOLIO", "LT");
    }
    void TearDown() override {
        window.reset();
        rt::setFormHost(&forms);
        // The other widget tests run without an operator login.
        for (const char* name : {"OPE_LOGIN", "OPE_BRW", "INFO_OP"})
            rt::unregisterFunction(QString::fromLatin1(name));
        lists::unregisterModule(QStringLiteral("OPE"));
        ExciseTest::TearDown();
    }

    // The list screen opened last, shown in its window with the focus on its grid.
    lists::ListScreen& showList() {
        auto screen = frame.lastList();
        EXPECT_TRUE(screen);
        window = std::make_unique<gui::ListWindow>(screen);
        window->resize(900, 500);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        window->gridView()->setFocus();
        return *screen;
    }

    // Runs script in the dialog titled `title` once its own event loop has it on screen.
    void inDialog(const QString& title, std::function<void(gui::FormDialog&)> script,
                  int tries = 50) {
        QTimer::singleShot(0, [=, this] {
            auto* d = qobject_cast<gui::FormDialog*>(QApplication::activeModalWidget());
            if (!d || d->windowTitle() != title) {
                if (tries > 0)
                    inDialog(title, script, tries - 1);
                else
                    ADD_FAILURE() << "no dialog " << title.toStdString();
                return;
            }
            d->activateWindow();
            QApplication::processEvents();
            ++scriptsRun;
            script(*d);
        });
    }

    gui::QtFormHost qtForms;
    std::unique_ptr<gui::ListWindow> window;
    int scriptsRun = 0;
};

// A new register typed in from the list with Ins, Tab and Enter, saved with Enter on
// "&SALVA": the pickers take the exact codes without a list, and the product gives the unit.
TEST_F(KeyboardFlowTest, RegisterEnteredAndSavedWithTabAndEnter) {
    excise::ACC_BRW();
    showList();
    inDialog("Nuovo Codici Accisa", [](gui::FormDialog& d) {
        EXPECT_EQ(focusName(d), "CODICE ACCISA");
        typeText("c77");
        key(Qt::Key_Tab);
        typeText("nuovo registro");
        key(Qt::Key_Return);
        typeText("OLIMDC");
        key(Qt::Key_Tab);
        typeText("m");
        key(Qt::Key_Tab);
        typeText("2024");
        key(Qt::Key_Tab);
        typeText("p1");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "PRODOTTO");  // past the line number, never editable
        typeText("gasolio");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "U.M.");
        EXPECT_EQ(shownFields(d)["U.M."], "LT");
        key(Qt::Key_Tab);
        typeText("1");
        key(Qt::Key_Tab);
        typeText("s");
        key(Qt::Key_Return);
        EXPECT_EQ(focusName(d), "&SALVA");
        key(Qt::Key_Return);
    });
    key(Qt::Key_Insert);
    EXPECT_EQ(scriptsRun, 1);
    EXPECT_TRUE(picks.titles.isEmpty()) << picks.titles.join("|").toStdString();
    EXPECT_TRUE(ui.shown("Codici Accisa Salvato !"));
    data::Table t(excise::kRegisterTable);
    t->selectTag(0);
    t->goBottom();
    EXPECT_EQ(rt::alltrim(t->get("CODACC").text()), "C77");
    EXPECT_EQ(rt::alltrim(t->get("DESACC").text()), "NUOVO REGISTRO");
    EXPECT_EQ(rt::alltrim(t->get("CODTRK").text()), "OLIMDC");
    EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "P1");
    EXPECT_EQ(rt::alltrim(t->get("CODENE").text()), "GASOLIO");
    EXPECT_EQ(t->get("UM").text(), "LT");
    EXPECT_EQ(t->get("CODPOS").number(), "1"_dec);
    EXPECT_EQ(t->get("STOCK").text(), "S");
}

// Changing only the description of a register kept in kilograms, whose product counts in
// litres: the save writes what the dialog showed, "KG" included. Going through the product
// field unchanged does not run its picker again, and neither does the save.
TEST_F(KeyboardFlowTest, RegisterInKilogramsModifiedKeepsItsUnit) {
    addRegister({"B9", "7", "ALTRO", "OLIMOP", "GASOLIO", "F", "KG", "C", 1});
    excise::ACC_BRW();
    showList();
    QMap<QString, QString> shown;
    inDialog("Modifica Codici Accisa", [&shown](gui::FormDialog& d) {
        EXPECT_EQ(focusName(d), "CODICE ACCISA");
        key(Qt::Key_Tab);
        typeText("cambiata");
        const QStringList met = tabTo(d, "&AGGIORNA");
        EXPECT_EQ(met, (QStringList{"TRACCIATO", "TIPO REGISTRO", "ANNO Protocollo",
                                    "PROTOCOLLO N.", "PRODOTTO", "U.M.", "Posizione Fiscale",
                                    "Tipo di Stoccaggio", "&AGGIORNA"}));
        shown = shownFields(d);
        EXPECT_EQ(shown["U.M."], "KG");
        key(Qt::Key_Return);
    });
    key(Qt::Key_Return);  // Enter on the grid modifies the current row
    EXPECT_EQ(scriptsRun, 1);
    EXPECT_TRUE(picks.titles.isEmpty()) << picks.titles.join("|").toStdString();
    data::Table t(excise::kRegisterTable);
    t->goTo(1);
    const std::pair<const char*, const char*> fields[] = {
        {"CODICE ACCISA", "CODACC"},    {"DESCRIZIONE", "DESACC"},
        {"TRACCIATO", "CODTRK"},        {"TIPO REGISTRO", "TIPREG"},
        {"ANNO Protocollo", "ANNO"},    {"PROTOCOLLO N.", "PROTO"},
        {"PRODOTTO", "CODENE"},         {"U.M.", "UM"},
        {"Tipo di Stoccaggio", "STOCK"}};
    for (const auto& [label, field] : fields)
        EXPECT_EQ(rt::alltrim(t->get(field).text()), shown[label]) << label;
    EXPECT_EQ(QString::number(t->get("CODPOS").number().toInt()), shown["Posizione Fiscale"]);
    EXPECT_EQ(rt::alltrim(t->get("DESACC").text()), "CAMBIATA");
    EXPECT_EQ(t->get("UM").text(), "KG");
}

// A customs-table row deleted from its list with Del and then Enter: the delete dialog
// starts on "&CANCELLA".
TEST_F(KeyboardFlowTest, CustomsRowDeletedWithEnter) {
    appendRow("NAZIONI", {{"CODNAZ", QStringLiteral("IT")}, {"DESNAZ", QStringLiteral("ITALIA")}});
    appendRow("NAZIONI", {{"CODNAZ", QStringLiteral("FR")}, {"DESNAZ", QStringLiteral("FRANCIA")}});
    excise::customsBrw("NAZ");
    lists::ListScreen& list = showList();
    inDialog("Cancella Nazione", [](gui::FormDialog& d) {
        EXPECT_EQ(focusName(d), "&CANCELLA");
        key(Qt::Key_Return);
    });
    key(Qt::Key_Delete);
    EXPECT_EQ(scriptsRun, 1);
    EXPECT_TRUE(ui.shown("Nazione Cancellato !"));
    EXPECT_EQ(allRows(list.grid(), 0), QStringList{"IT"});
}

// Two nations added to an empty list from the keyboard: after the second save the window
// shows both rows, the new one current.
TEST_F(KeyboardFlowTest, AListOfTwoRowsShowsBothAfterTheSecondSave) {
    excise::customsBrw("NAZ");
    lists::ListScreen& list = showList();
    for (const char* row : {"IT ITALIA", "FR FRANCIA"}) {
        const QStringList parts = QString::fromLatin1(row).split(' ');
        inDialog("Nuovo Nazione", [parts](gui::FormDialog& d) {
            typeText(parts[0]);
            key(Qt::Key_Return);
            typeText(parts[1]);
            key(Qt::Key_Return);
            EXPECT_EQ(focusName(d), "&SALVA");
            key(Qt::Key_Return);
        });
        key(Qt::Key_F1);
        // The window the dialog was over takes the keys again.
        window->activateWindow();
        QApplication::processEvents();
    }
    EXPECT_EQ(scriptsRun, 2);
    const rt::Grid::Page page = list.grid().page();
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0][0].trimmed(), "FR");
    EXPECT_EQ(page.rows[1][0].trimmed(), "IT");
    EXPECT_EQ(page.current, 0);
}

// The operator changes his own password from the keyboard: the old password typed and left
// with Tab opens the name, the new password and the level at once; the save keeps the new
// password, which then logs him in, and the old one no longer does.
TEST_F(KeyboardFlowTest, OperatorChangesHisPasswordAndLogsInWithIt) {
    ASSERT_TRUE(config::setCipherKey(QStringLiteral("QWERTYUI9876")));
    shell::registerOperators();
    shell::OPE_DB();
    shell::OPE_IDX();
    lists::installSaveProtocol();
    {
        auto t = xbase::Table::open(path("OPERATOR"));
        t->append();
        t->setNumber(t->fieldIndex("CODOPE"), 1);
        t->setFieldBytes(t->fieldIndex("DESOPE"), "MARIO ROSSI");
        t->setNumber(t->fieldIndex("LIVOPE"), 9);
        t->setFieldBytes(t->fieldIndex("PASSWORD"),
                         rt::toCp850(shell::encipherPassword(QStringLiteral("VECCHIA"))));
        t->commit();
    }
    rt::PRG_CDOP = 1;
    rt::PRG_LVOP = 9;
    shell::OPE_BRW();
    showList();
    inDialog("Modifica Operatore", [](gui::FormDialog& d) {
        EXPECT_EQ(focusName(d), "VECCHIA PASSWORD");
        const int fresh = d.form().fieldIndex("NUOVA PASSWORD");
        EXPECT_FALSE(d.fieldWidget(fresh)->isEnabled());
        // The stored password's length is not told: the field's width in stars.
        EXPECT_EQ(static_cast<QLineEdit*>(d.fieldWidget(fresh))->text(), QString(10, '*'));
        typeText("vecchia");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "OPERATORE");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "NUOVA PASSWORD");
        typeText("nuova");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "LIVELLO");
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), "&AGGIORNA");
        key(Qt::Key_Return);
    });
    key(Qt::Key_F2);
    EXPECT_EQ(scriptsRun, 1);
    EXPECT_TRUE(ui.shown("Modifiche Salvate !"));
    window.reset();

    rt::PRG_CDOP = 0;
    auto login = [this](const char* password) {
        inDialog("OPERATORE", [password](gui::FormDialog& d) {
            // Its picture, and each field on the row of its label.
            EXPECT_FALSE(d.imageWidget(0)->pixmap().isNull());
            for (int l = 0; l < int(d.form().labels.size()); ++l) {
                const QRect label = d.labelWidget(l)->geometry();
                const QRect field =
                    d.fieldWidget(d.form().fieldIndex(d.form().labels[l].text))->geometry();
                EXPECT_TRUE(label.contains(label.center().x(), field.center().y()))
                    << d.form().labels[l].text.toStdString();
                EXPECT_LT(label.right(), field.left());
            }
            EXPECT_EQ(focusName(d), "OPERATORE");
            typeText("1");
            key(Qt::Key_Return);
            EXPECT_EQ(focusName(d), "PASSWORD");
            typeText(QString::fromLatin1(password));
            key(Qt::Key_Return);  // on the last field: "CONFERMA"
        });
        return shell::OPE_LOGIN();
    };
    EXPECT_FALSE(login("vecchia"));
    EXPECT_EQ(ui.texts("alert"), QStringList{"PASSWORD ERRATA !"});
    EXPECT_TRUE(login("nuova"));
    EXPECT_EQ(scriptsRun, 3);
    EXPECT_EQ(rt::PRG_CDOP, 1);
    EXPECT_EQ(rt::PRG_LVOP, 9);
    rt::PRG_CDOP = 0;
    rt::PRG_DSOP = QStringLiteral("Nessun Operatore");
}

}  // namespace
}  // namespace test
