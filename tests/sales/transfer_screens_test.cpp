// The transfer list and dialog as the user drives them: a new transfer from the menu, the
// list's columns, buttons, print and DAS question, and a stored transfer opened again.
#include <gtest/gtest.h>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "parties/Customers.h"
#include "parties/PartiesModule.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/SalesModule.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"

namespace {

using test::allRows;
using test::cellOf;

class TransferScreensTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // These pictures shape how codes and amounts are shown, so the list below shows a total of
        // 100.25 as "100,25".
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_IMP = QStringLiteral("@E 99,999,999.99");
        // Registrations are cleared first so only the parties, tables and sales modules are in
        // place when GEN_DBF creates the tables.
        data::clearRegistrations();
        parties::registerParties();
        tables::registerTables();
        sales::registerSales();
        data::GEN_DBF();
        {
            // The single DAS series row: INIDOC 7 is the number a new transfer is offered, and
            // LETDOC gives the "/D" after it.
            data::Table t(tables::kSeriesTable);
            ASSERT_TRUE(t->append());
            t->put("TIPDOC", QStringLiteral("S"));
            t->put("CODDOC", 1);
            t->put("DESDOC", QStringLiteral("DAS"));
            t->put("INIDOC", 7);
            t->put("LETDOC", QStringLiteral("D"));
            t->commit();
            t->unlock();
        }
        {
            // Customer 5 is the one the pick list chooses; its DES1 becomes the place of
            // destination on the new transfer.
            data::Table t(parties::kCustomerTable);
            ASSERT_TRUE(t->append());
            t->put("CODCLI", 5);
            t->put("DESCLI", QStringLiteral("ROSSI SRL"));
            t->put("VIA", QStringLiteral("VIA ROMA 1"));
            t->put("CITTA", QStringLiteral("PARMA"));
            t->put("DES1", QStringLiteral("CANTIERE"));
            t->commit();
            t->unlock();
        }
        // Each call to DAS_PRINT is recorded with its arguments so tests can check what the print
        // was handed; it always answers true.
        rt::registerFunction("DAS_PRINT", [this](const rt::Args& a) {
            dasCalls.push_back(a);
            return rt::Value(true);
        });
        // Clears any boxes raised during set-up, so each test sees only its own.
        ui.clear();
    }
    void TearDown() override {
        // The registered function captures this fixture, so it must be removed before the fixture
        // goes, or a later test could reach it.
        rt::unregisterFunction("DAS_PRINT");
        ListTest::TearDown();
    }
    // Reads the stored settings, overwrites only the named ones and saves them back, so other
    // settings keep their values.
    void settings(std::vector<std::pair<const char*, rt::Value>> values) {
        config::Settings s = config::Settings::read();
        for (const auto& [name, v] : values) s.set(QString::fromLatin1(name), v);
        s.save();
    }
    // A button with a negative page belongs to no page, so it sits in the bottom row under the
    // pages.
    static QStringList bottomButtons(test::FormSession& s) {
        QStringList out;
        for (const rt::FormButton& b : s.form().buttons)
            if (b.page < 0) out << b.caption;
        return out;
    }
    // The series table holds only the row from SetUp, so the top row's INIDOC is the next DAS
    // number.
    int nextDas() {
        data::Table t(tables::kSeriesTable);
        t->goTop();
        return static_cast<int>(t->get("INIDOC").number().toInt());
    }

    std::vector<rt::Args> dasCalls;
    // Taken once when the fixture is built; the expected dates and prompts are all worked out from
    // it.
    rt::Date today = rt::Date::today();
};

TEST_F(TransferScreensTest, ANewTransferFromTheMenuTakesTheCustomerTheDefaultsAndATypedNumber) {
    settings({{"C_FIRMA", rt::Value(QStringLiteral("MARIO BIANCHI"))},
              {"C_DASATB1", rt::Value(QStringLiteral("AUTOCISTERNA"))}});
    // No customer chosen: no dialog.
    picks.then([](lists::PickList& l) { l.closeWindow(); });
    // With the pick list closed and no customer chosen, DTA_GET returns false and no form is
    // opened.
    EXPECT_FALSE(rt::callFunction("DTA_GET", {rt::Value(1)}).logical());
    EXPECT_TRUE(forms.titles().isEmpty());

    picks.then([](lists::PickList& l) { l.choose(); });
    forms.then([this](test::FormSession& s) {
        EXPECT_EQ(s.form().pages, (QStringList{" Articoli ", " Descrizione Libera ",
                                               " Luogo Consegna ", " Dati Trasporto DAS "}));
        EXPECT_EQ(s.shown("DAS N.").trimmed(), "7");
        EXPECT_EQ(s.shown("/").trimmed(), "D");
        EXPECT_EQ(s.shown("DEL"), today.toDisplay());
        EXPECT_EQ(s.shown("NCL1").trimmed(), "ROSSI SRL");
        EXPECT_EQ(s.shown("Luogo di Destinazione").trimmed(), "CANTIERE");
        EXPECT_EQ(s.shown("Nome del Firmatario").trimmed(), "MARIO BIANCHI");
        EXPECT_EQ(s.shown("Trasportatore / Mezzo").trimmed(), "AUTOCISTERNA");
        EXPECT_EQ(bottomButtons(s), (QStringList{"&SALVA", "&ESCI", "&CLIENTE"}));
        // Leaving unsaved work asks, No preselected; No stays.
        ui.answer(false);
        s.press("&ESCI");
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(ui.boxes().back().text, "Uscire dal DAS Trasferimento ?");
        // A number typed over the proposal is the one saved.
        EXPECT_TRUE(s.type(s.field("DAS N."), "50"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // Yes to the print question is what makes DAS_PRINT get called once.
        ui.answer(true);  // the print question
        s.press("&SALVA");
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_TRUE(rt::callFunction("DTA_GET", {rt::Value(1)}).logical());
    EXPECT_EQ(forms.titles(), QStringList{"Nuovo DAS Trasferimento"});
    EXPECT_TRUE(ui.shown("DAS Trasferimento SALVATO !"));
    EXPECT_TRUE(ui.shown("Stampare DAS Trasferimento n. 50/D del " + today.toDisplay() + " ?"));
    ASSERT_EQ(dasCalls.size(), 1u);
    // A print from the dialog passes "trasferimento" as the kind and false as argument 1; the
    // list's print passes true there.
    EXPECT_EQ(dasCalls[0][3].text(), "trasferimento");
    EXPECT_FALSE(dasCalls[0][1].logical());
    EXPECT_EQ(nextDas(), 8);
    data::Table t(sales::kTransferTable);
    t->goTop();
    ASSERT_FALSE(t->eof());
    EXPECT_EQ(t->get("FATNUM").number().toInt(), 50);
    EXPECT_EQ(rt::alltrim(t->get("FIRMA").text()), "MARIO BIANCHI");
    EXPECT_EQ(rt::alltrim(t->get("TIPOFAT").text()), "");
}

TEST_F(TransferScreensTest, TheListShowsTransfersAndAsksBeforeTheirDas) {
    // FATDEL is today plus n minus 9: transfer 7 is two days old and 8 is one day old, so the top
    // row is 7 and the print prompt shows today minus two days.
    for (int n : {7, 8}) {
        data::Table t(sales::kTransferTable);
        ASSERT_TRUE(t->append());
        t->put("FATNUM", n);
        t->put("FATLET", QStringLiteral("D"));
        t->put("FATDEL", rt::Value(today.addDays(n - 9)));
        t->put("CODCLI", 5);
        t->put("DESCLI", QStringLiteral("ROSSI SRL"));
        t->put("TOTFAT", rt::Value(rt::Decimal::parseOrZero(n == 7 ? "100.25" : "0.50")));
        t->commit();
        t->unlock();
    }
    EXPECT_TRUE(rt::callFunction("DTA_BRW", {}).logical());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "DAS TRASFERIMENTO");
    // Column 1 joins number and letter, giving "7/D" and "8/D".
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"7/D", "8/D"}));
    EXPECT_EQ(cellOf(list->grid(), 2), "100,25");
    EXPECT_EQ(cellOf(list->grid(), 3), "ROSSI SRL");
    QStringList captions, tips;
    for (const lists::ListButton& b : list->buttons()) {
        captions << b.caption;
        tips << b.tooltip;
    }
    EXPECT_EQ(captions.mid(0, 6),
              (QStringList{"Nuovo", "Modifica", "Cancella", "Mostra", "Elenco", "Stampa DAS"}));
    EXPECT_EQ(tips.mid(0, 5),
              (QStringList{"[F1] Nuovo DAS Trasferimento", "[F2] Modifica DAS Trasferimento",
                           "[F3] Cancella DAS Trasferimento", "[F4] Mostra DAS Trasferimento",
                           "[F5] Anteprima Stampa Elenco DAS Trasferimento"}));
    // The DAS: No prints nothing, Yes hands the table, the preview and the kind over.
    ui.answer(false);
    // Button 6 is "Stampa DAS"; with No given, nothing is printed and only the question is asked.
    EXPECT_TRUE(list->press(6));
    EXPECT_TRUE(dasCalls.empty());
    EXPECT_EQ(ui.texts("yesno"), QStringList{"Stampare DAS Trasferimento n. 7/D del " +
                                             today.addDays(-2).toDisplay() + " ?"});
    ui.answer(true);
    EXPECT_TRUE(list->press(6));
    ASSERT_EQ(dasCalls.size(), 1u);
    // Argument 0 is the alias of the list's open table, so the print reads the transfer the list
    // is on.
    EXPECT_EQ(dasCalls[0][0].text(), list->context()->alias);
    EXPECT_TRUE(dasCalls[0][1].logical());
    EXPECT_EQ(dasCalls[0][3].text(), "trasferimento");
    // Without the DAS print in the build, the button says so.
    rt::unregisterFunction("DAS_PRINT");
    ui.clear();
    ui.answer(true);
    EXPECT_TRUE(list->press(6));
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("Stampa non disponibile"));
}

TEST_F(TransferScreensTest, AStoredTransferOpensWithItsLinesAndItsDasPageEditableInViewMode) {
    {
        data::Table t(sales::kTransferTable);
        ASSERT_TRUE(t->append());
        t->put("FATNUM", 9);
        t->put("FATLET", QStringLiteral("D"));
        t->put("FATDEL", rt::Value(today));
        t->put("CODCLI", 5);
        t->put("DESCLI", QStringLiteral("ROSSI SRL"));
        t->put("FIRMA", QStringLiteral("LUCA VERDI"));
        t->commit();
        t->unlock();
        data::Table l(sales::kTransferLineTable);
        ASSERT_TRUE(l->append());
        l->put("FATNUM", 9);
        l->put("FATLET", QStringLiteral("D"));
        l->put("FATDEL", rt::Value(today));
        l->put("CODCLI", 5);
        l->put("DESART", QStringLiteral("GASOLIO"));
        l->put("QT", 10);
        l->put("PU", 2);
        // The line's IMP of 20 is what the dialog shows as the goods value "20,00".
        l->put("IMP", 20);
        l->put("CODIVA", 22);
        l->commit();
        l->unlock();
    }
    EXPECT_TRUE(rt::callFunction("DTA_BRW", {}).logical());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.shown("DAS N.").trimmed(), "9");
        EXPECT_EQ(s.shown("Nome del Firmatario").trimmed(), "LUCA VERDI");
        EXPECT_EQ(s.shown("VALORE MERCE").trimmed(), "20,00");
        // In view mode only ESCI is offered.
        EXPECT_EQ(bottomButtons(s), QStringList{"&ESCI"});
        // In view mode the DAS page's signer stays editable, while the destination field is
        // locked.
        EXPECT_TRUE(s.enabled(s.field("Nome del Firmatario")));
        EXPECT_FALSE(s.enabled(s.field("Luogo di Destinazione")));
        s.press("&ESCI");
    });
    // Button 4 is "Mostra", which opens the transfer in view mode.
    EXPECT_TRUE(list->press(4));
    EXPECT_EQ(forms.titles(), QStringList{"Visualizza DAS Trasferimento"});
}

}  // namespace
