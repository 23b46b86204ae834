#include "accounts/Schedules.h"
#include "runtime/Canvas.h"
#include "tests/accounts/AccountsFixture.h"

namespace test {
namespace {

class SchedulesTest : public AccountsTest {
  protected:
    void SetUp() override {
        AccountsTest::SetUp();
        addCustomer(7, "L'ALBA SNC");
        addCustomer(8, "ROSSI SPA");
    }
    struct Instalment {
        rt::Date due;
        const char* amount = "100.00";
        QString name = "ROSSI SPA";
        rt::Date paid;
        int code = 8;
        QString kind;
        int number = 0;
        rt::Date docDate;
        const char* total = "0";
    };
    void instalment(bool supplier, const Instalment& i) {
        appendRow(supplier ? accounts::kSupplierScheduleTable : accounts::kCustomerScheduleTable,
                  {{"SCADENZA", i.due},
                   {"IMPORTO", dec(i.amount)},
                   {supplier ? "DESFOR" : "DESCLI", i.name},
                   {supplier ? "CODFOR" : "CODCLI", i.code},
                   {"DATAPAG", i.paid},
                   {"DOCTIP", i.kind},
                   {"DOCNUM", i.number},
                   {"DOCDEL", i.docDate},
                   {"TOTDOC", dec(i.total)}});
    }
    std::shared_ptr<lists::ListScreen> openList(const char* side = "C") {
        EXPECT_TRUE(accounts::SCAD_BRW(side));
        return frame.lastList();
    }
};

// Today 10-03: the open instalments due up to 17-03 are shown, January's too; 18-03 is not,
// nor one paid on 05-03. Suppliers come first, each side in its window.
TEST_F(SchedulesTest, ReminderShowsTheWeeksOpenInstalments) {
    const rt::Date today = ymd(2025, 3, 10);
    instalment(false, {ymd(2025, 3, 17), "100.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 1, 20), "50.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 3, 18), "70.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 3, 5), "30.00", "ROSSI SPA", ymd(2025, 3, 6)});
    QStringList dues;
    for (const QStringList& r : accounts::dueInstalments(false, today))
        dues << r[0] + " " + r[1].trimmed();
    EXPECT_EQ(dues, QStringList({"20-01-2025 50,00", "17-03-2025 100,00"}));
    EXPECT_TRUE(accounts::dueInstalments(true, today).empty());

    instalment(true, {rt::Date::today(), "10.00", "PETROLI SRL"});
    instalment(false, {rt::Date::today().addDays(-1),
                       "4999900.00",
                       "SOCIETA' AGRICOLA "
                       "MONTEMAGGIORE DOMENICO & FIGLI",
                       {},
                       1,
                       "F",
                       1,
                       rt::Date::today(),
                       "4999900.00"});
    // Every column of the window is at least as wide as its widest text, so that a screen too
    // narrow for them all scrolls sideways instead of cutting the reference.
    QStringList widest;
    forms.then([](FormSession&) {});
    forms.then([&widest](FormSession& s) {
        ASSERT_EQ(s.form().grids.size(), 1u);
        rt::ListModel& m = s.form().grids[0].grid->model();
        rt::Font font;
        font.face = "Arial";
        font.height = -20;
        for (m.goTop(); !m.atEnd();) {
            for (int c = 0; c < m.columnCount(); ++c) {
                // The cell as drawn: a doubled '&' shows one.
                const QString shown = QString(m.cell(c)).replace("&&", "&");
                if (shown.contains('&') != m.cell(c).contains("&&"))
                    widest << "an '&' not doubled: " + m.cell(c);
                if (rt::approxTextWidth(shown, font) >
                    rt::approxTextWidth(m.column(c).sample, font))
                    widest << m.column(c).header + ": " + shown + " / " + m.column(c).sample;
            }
            if (m.skip(1) == 0) break;
        }
    });
    accounts::CHK_SCA();
    EXPECT_EQ(forms.titles(),
              QStringList({"Scadenze Imminenti Fornitori", "Scadenze Imminenti Clienti"}));
    EXPECT_TRUE(widest.isEmpty()) << widest.join('\n').toStdString();
}

// A row without a due date (entered by another program) has only its name in the key of tag 1,
// so a name that begins with a digit, a blank or a sign sorts before every date: it hides no
// due row, and an unpaid one is listed itself (an empty date is earlier than any), wherever its
// name sorts. A paid one is not.
TEST_F(SchedulesTest, UndatedRowsHideNoDueInstalment) {
    const rt::Date today = ymd(2025, 3, 10);
    instalment(false, {ymd(2025, 3, 17), "100.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 1, 20), "50.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 3, 18), "70.00", "ROSSI SPA"});
    instalment(false, {rt::Date(), "10.00", "123 PETROLI SRL"});
    instalment(false, {rt::Date(), "20.00", "0-EFFE SNC"});
    instalment(false, {rt::Date(), "30.00", " SPAZIO SRL"});
    instalment(false, {rt::Date(), "40.00", "ZETA SRL"});
    instalment(false, {rt::Date(), "60.00", "11 PAGATO SRL", ymd(2025, 3, 1)});
    instalment(false, {rt::Date(), "80.00", "ZETA PAGATO SRL", ymd(2025, 3, 1)});
    QStringList dues;
    for (const QStringList& r : accounts::dueInstalments(false, today))
        dues << r[0].trimmed() + " " + r[1].trimmed() + " " + r[2];
    const QString none = rt::Date().toDisplay().trimmed();  // an empty date as lists show it
    EXPECT_EQ(dues, QStringList({none + " 30,00  SPAZIO SRL", none + " 20,00 0-EFFE SNC",
                                 none + " 10,00 123 PETROLI SRL", "20-01-2025 50,00 ROSSI SPA",
                                 "17-03-2025 100,00 ROSSI SPA", none + " 40,00 ZETA SRL"}));
}

// Paid instalments are green, open ones black; a payment date marked in the dialog turns the
// row green and leaves the document total as it was.
TEST_F(SchedulesTest, MarkingAnInstalmentPaid) {
    instalment(
        false,
        {ymd(2025, 3, 17), "100.00", "ROSSI SPA", {}, 8, "F", 12, ymd(2025, 1, 15), "200.00"});
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "SCADENZARIO CLIENTI");
    EXPECT_EQ(column(*list, 5), QStringList({"Fattura N. 12 del 15-01-2025"}));
    rt::ListModel& model = list->grid().model();
    model.goTop();
    EXPECT_EQ(model.rowColor(), (rt::Rgb{0, 0, 0}));
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.shown("CLIENTE").trimmed(), "8");
        s.type("DATA PAGAMENTO", "16-03-2025");
        s.leave();
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    ASSERT_TRUE(list->key(Qt::Key_F2));
    EXPECT_EQ(forms.titles().back(), "Modifica Scadenzario Clienti");
    EXPECT_TRUE(ui.shown("Modifiche Salvate !"));
    model.goTop();
    EXPECT_EQ(model.rowColor(), (rt::Rgb{0, 128, 0}));
    EXPECT_EQ(column(*list, 4), QStringList({"16-03-2025"}));
    data::Table t(accounts::kCustomerScheduleTable);
    t->goTop();
    EXPECT_EQ(money(t->get("TOTDOC").number()), "200.00");
}

// A new instalment needs its due date; a document number wider than the schedule's field is
// refused with a message; a hand-entered one is saved with a document total of 0.
TEST_F(SchedulesTest, NewInstalmentsAreChecked) {
    auto list = openList();
    ASSERT_TRUE(list);
    forms.then([](FormSession& s) {
        s.type("CLIENTE", "7");
        s.leave();
        s.type("IMPORTO ", "250");
        s.leave();
        s.press("&SALVA");
        EXPECT_TRUE(s.isOpen());  // no due date
        s.type("SCADENZA", "20-03-2025");
        s.leave();
        s.type("N.", "1234567");
        s.leave();
        s.press("&SALVA");
        EXPECT_TRUE(s.isOpen());  // the number does not fit
        s.type("N.", "7");
        s.leave();
        s.type("RIFERIMENTO", "A");
        s.leave();
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    EXPECT_TRUE(ui.shown("Indicare la data di scadenza !"));
    EXPECT_TRUE(
        ui.shown("Il valore di N. è troppo grande per l'archivio !\n"
                 "La scadenza non è stata salvata."));
    EXPECT_TRUE(ui.shown("Scadenzario Clienti Salvato !"));
    EXPECT_EQ(column(*list, 2), QStringList({"L'ALBA SNC"}));
    EXPECT_EQ(column(*list, 5), QStringList({"Nota Add. N. 07"}));
}

// The March filter with a name holding a quote keeps the rows due in March whose name holds
// the text; "Fino ad oggi" with no name shows every row again.
TEST_F(SchedulesTest, FilterByMonthAndName) {
    instalment(false, {ymd(2025, 3, 3), "1.00", "L'ALBA SNC"});
    instalment(false, {ymd(2025, 3, 4), "2.00", "ROSSI SPA"});
    instalment(false, {ymd(2025, 4, 3), "3.00", "L'ALBA SNC"});
    instalment(false, {ymd(2025, 3, 9), "4.00", "BAR \"L'ALBA\" (2)"});
    auto list = openList();
    ASSERT_TRUE(list);
    forms.then([](FormSession& s) {
        s.set(s.field("Movimenti di"), rt::Value(true));
        s.set(s.field("Mese"), rt::Value(3));
        s.type("Anno", "2025");
        s.type("Nominativo", "L'ALBA");
        s.leave();
        EXPECT_TRUE(s.press("&FILTRA"));
    });
    ASSERT_TRUE(list->press(7));
    EXPECT_EQ(list->windowTitle(), "SCADENZARIO CLIENTI - MESE DI Marzo 2025 - L'ALBA");
    EXPECT_EQ(column(*list, 1), QStringList({"1,00", "4,00"}));

    accounts::ScheduleFilter quoted;
    quoted.name = "\"L'ALBA\" (";
    accounts::applyScheduleFilter(list->context(), quoted);
    EXPECT_EQ(column(*list, 1), QStringList({"4,00"}));

    accounts::applyScheduleFilter(list->context(), {});
    EXPECT_EQ(list->windowTitle(), "SCADENZARIO CLIENTI");
    EXPECT_EQ(column(*list, 1).size(), 4);
}

// The list print totals the amounts and the search seeks a name on tag 3.
TEST_F(SchedulesTest, PrintAndSearch) {
    instalment(true, {ymd(2025, 3, 3), "1200.50", "PETROLI SRL"});
    instalment(true, {ymd(2025, 3, 1), "99.50", "ZETA SRL"});
    auto list = openList("F");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "SCADENZARIO FORNITORI");
    EXPECT_EQ(list->button(7)->caption, "Filtro");
    EXPECT_EQ(list->button(1)->tooltip, "[F1] Nuovo Scadenzario Fornitore");
    ASSERT_TRUE(list->key(Qt::Key_F5));
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_TRUE(preview.pages.front().findTextContaining("1.300,00"))
        << preview.pages.front().dump().toStdString();
    forms.then([](FormSession& s) { EXPECT_TRUE(s.press("&CERCA")); });
    ASSERT_TRUE(list->key(Qt::Key_Z, "z"));
    EXPECT_EQ(forms.titles().back(), "Ricerca Nominativo");
    EXPECT_EQ(cellOf(list->grid(), 2), "ZETA SRL");
}

}  // namespace
}  // namespace test
