/*
 * Sets up a shared fixture for the accounts tests on top of ListTest. The constructor installs the
 * recording printers and points TEMP at a temporary folder. SetUp sets the pictures and month
 * names, registers the parties and accounts tables afresh, creates their files through GEN_DBF and
 * clears the recorded messages. The helpers then write rows straight into those tables or post
 * documents through AGG_CONT, so they work only after SetUp.
 */
#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerPostings.h"
#include "accounts/LedgerTables.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/ListFixture.h"
#include "parties/Customers.h"
#include "parties/Suppliers.h"
#include "print/PrintFixture.h"
#include "print/PrinterSystem.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace test {

inline rt::Decimal dec(const char* text) {
    return rt::Decimal::parseOrZero(text);
}
inline rt::Date ymd(int y, int m, int d) {
    return rt::Date::fromYmd(y, m, d);
}
// Two fixed decimals make comparisons textual and independent of the Decimal's scale: 1000 gives
// "1000.00".
inline QString money(const rt::Decimal& d) {
    return QString::fromStdString(d.toFixed(2));
}

// Empties a date field as the user does by deleting its text, and leaves it.
inline void clearDate(FormSession& s, const QString& label) {
    // The editor is reset only if the field opened one, and leave then runs the field's own check
    // on the empty date.
    s.enter(s.field(label));
    if (s.editor()) s.editor()->reset(rt::Value(rt::Date()));
    s.leave();
}

// A data folder with the parties and the four accounts tables, the pictures the start sets,
// the doubles of the dialogs, pick lists, boxes, printers and the preview.
class AccountsTest : public ListTest {
  protected:
    AccountsTest() {
        printers.install();
        // TMP is unset so that the temporary folder is named by TEMP alone, and that folder lies
        // inside this test's temporary directory.
        qputenv("TEMP", temp.path().toLocal8Bit());
        qunsetenv("TMP");
    }
    ~AccountsTest() override { qunsetenv("TEMP"); }

    void SetUp() override {
        ListTest::SetUp();
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
        rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
        rt::MESE_A = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                      "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
        // Registrations are cleared first so each test starts from the same set. GEN_DBF comes
        // after both register calls because it creates the tables registered so far.
        data::clearRegistrations();
        parties::registerSuppliersAndCustomers();
        accounts::registerAccounts();
        data::GEN_DBF();
        // Messages raised while preparing the data are dropped, so a test sees only its own.
        ui.clear();
    }

    // ASSERT_TRUE inside this void helper ends only the helper on failure. Each row is appended,
    // filled field by field, committed and unlocked.
    void appendRow(const QString& table, const std::vector<std::pair<QString, rt::Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }

    void addCustomer(int code, const QString& name) {
        appendRow(parties::kCustomerTable,
                  {{"CODCLI", code}, {"DESCLI", name}, {"CITTA", "PARMA"}});
    }
    void addSupplier(int code, const QString& name) {
        appendRow(parties::kSupplierTable,
                  {{"CODFOR", code}, {"DESFOR", name}, {"CITTA", "PARMA"}});
    }

    // An invoice ("F") or credit note ("N") posted as the document saves post it.
    static bool post(const QString& kind, int number, const QString& letter, const rt::Date& date,
                     int code, const QString& name, const char* total) {
        // Each previous* field repeats the current value, and the instalment block carries only
        // the document total.
        accounts::PostedDocument d;
        d.kind = kind;
        d.date = d.previousDate = date;
        d.number = d.previousNumber = number;
        d.letter = d.previousLetter = letter;
        d.total = dec(total);
        d.code = d.previousCode = code;
        d.name = name;
        accounts::InstalmentBlock block;
        block.ATOTFAT = d.total;
        return accounts::AGG_CONT(accounts::kPostNew, d, {}, block);
    }

    // A ledger row as hand entry or the closing write it.
    struct Row {
        rt::Date date;
        int code = 0;
        QString name;
        const char* owed = "0";
        const char* paid = "0";
        QString kind;
        int number = 0;
        QString letter;
        rt::Date docDate;
        QString link;
        QString des1;
    };
    // The side picks the table and three column names: CODFOR, DESFOR and PAGATO for suppliers;
    // CODCLI, DESCLI and INCASSO for customers.
    void ledgerRow(bool supplier, const Row& r) {
        appendRow(supplier ? accounts::kSupplierLedgerTable : accounts::kCustomerLedgerTable,
                  {{"DATAREG", r.date},
                   {supplier ? "CODFOR" : "CODCLI", r.code},
                   {supplier ? "DESFOR" : "DESCLI", r.name},
                   {"TOTDOC", dec(r.owed)},
                   {supplier ? "PAGATO" : "INCASSO", dec(r.paid)},
                   {"DOCTIPO", r.kind},
                   {"DOCNUM", r.number},
                   {"DOCLET", r.letter},
                   {"DOCDEL", r.docDate},
                   {"LINK", r.link},
                   {"DES1", r.des1}});
    }

    // Column c of every row of a list window.
    static QStringList column(lists::ListScreen& screen, int c) {
        return allRows(screen.grid(), c);
    }

    // Members are built in declaration order, so temp exists before the constructor body reads its
    // path.
    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
};

}  // namespace test
