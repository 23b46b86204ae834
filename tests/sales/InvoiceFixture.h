/*
 * Builds everything an invoice save posts into, on top of the two-register warehouse fixture.
 * SetUp registers and generates the customer, series, account and sales tables, sets item kinds,
 * and adds two customers, a two-instalment payment term and invoice series F. Tests build rows
 * with row and text, then wrap them with invoice and grid the way a dialog hands them over. After
 * a save, expectBooksEqualInvoices reloads every stored invoice through load and checks warehouse
 * counters, register lines, ledger and schedule sums and every index against them. A FAT_PRINT
 * hook records printed invoices, and a fake clock lets retry waits advance without real time
 * passing.
 */
#pragma once
#include <QFile>
#include <map>
#include <optional>
#include <string>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerTables.h"
#include "accounts/PaymentTerms.h"
#include "config/Settings.h"
#include "data/TableCheck.h"
#include "parties/Customers.h"
#include "sales/SalesModule.h"
#include "sales/invoices/InvoiceSave.h"
#include "tables/Series.h"
#include "warehouse/WarehouseFixture.h"

namespace test {

// The warehouse's two registers and items, with customers, a payment term of two
// instalments, the invoice series and the accounts: what an invoice save posts into.
class InvoiceTest : public TwoRegistersTest {
  protected:
    // The base SetUp runs first so the warehouse tables exist before these registries add theirs.
    // GEN_DBF comes after every register call.
    void SetUp() override {
        TwoRegistersTest::SetUp();
        parties::registerSuppliersAndCustomers();
        tables::registerSeries();
        accounts::registerAccounts();
        sales::registerSales();
        data::GEN_DBF();
        // These item kinds drive the check below, which expects register lines only for GAS and
        // GPL.
        setKind("GAS", "C");
        setKind("GPL", "A");
        setKind("OLIO", "O");
        addCustomer(1, "ROSSI SRL", "ROMA");
        addCustomer(2, "BIANCHI SPA", "MILANO");
        // Payment term 1 has two instalments, with GG1 30 and GG2 60, so the schedule is compared
        // by its sum and not by a row count.
        appendRow(accounts::kPaymentTermTable, {{"CODPAG", 1},
                                                {"DESPAG", QStringLiteral("RIMESSA 30/60")},
                                                {"TIPPAG", QStringLiteral("R")},
                                                {"GG1", 30},
                                                {"GG2", 60},
                                                {"FM1", QStringLiteral("N")},
                                                {"FM2", QStringLiteral("N")}});
        // addSeries returns the record number of the series row, which is kept so seriesNext can
        // read the stored next number later.
        seriesA = addSeries("F", 1, 1, "A");
        // FAT_PRINT takes an area alias and records the number and letter of that area's current
        // invoice. It records ? when no such area is open, and it always returns true.
        rt::registerFunction("FAT_PRINT", [this](const rt::Args& a) {
            rt::WorkArea* area = rt::area(a.empty() ? QString() : a[0].text());
            invoicesPrinted << (area ? QString::number(area->get("FATNUM").number().toInt()) +
                                           rt::alltrim(area->get("FATLET").text())
                                     : QStringLiteral("?"));
            return rt::Value(true);
        });
        // The clock reads clock_ and the wait only advances it, so retries run without real
        // sleeping.
        data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                             [this] { return clock_; },
                             [this](std::chrono::milliseconds d) { clock_ += d; }});
        ui.clear();
    }
    void TearDown() override {
        // The hook and the retry clock both capture this, so both are removed before the fixture
        // is destroyed.
        rt::unregisterFunction("FAT_PRINT");
        data::setRetryClock({});
        TwoRegistersTest::TearDown();
    }

    void setKind(const QString& code, const QString& kind) {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(code));
        ASSERT_FALSE(t->eof());
        // The row is locked before put and unlocked only after commit.
        ASSERT_TRUE(t->lock());
        t->put("TIPART", kind);
        t->commit();
        t->unlock();
    }
    void addCustomer(int code, const QString& name, const QString& town) {
        appendRow(parties::kCustomerTable,
                  {{"CODCLI", code}, {"DESCLI", name}, {"CITTA", town}, {"PIVA", "01234567890"}});
    }
    int addSeries(const char* type, int code, int next, const char* letter) {
        data::Table t(tables::kSeriesTable);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns int.
        EXPECT_TRUE(t && t->append());
        t->put("TIPDOC", QString::fromLatin1(type));
        t->put("CODDOC", code);
        t->put("INIDOC", next);
        t->put("LETDOC", QString::fromLatin1(letter));
        t->commit();
        t->unlock();
        // After commit, recno is the new row's record number, which serves as the series handle.
        return static_cast<int>(t->recno());
    }
    // The next number of the series in that row, as stored.
    int seriesNext(int seriesRow) {
        data::Table t(tables::kSeriesTable);
        // The row is reached by record number, as addSeries returned it, so no tag is needed.
        t->goTo(static_cast<std::uint32_t>(seriesRow));
        return static_cast<int>(t->get("INIDOC").number().toInt());
    }
    void setting(const char* name, const rt::Value& v) {
        // Reads the settings, changes one and saves them, so later reads by the code under test
        // see the new value.
        config::Settings s = config::Settings::read();
        s.set(QString::fromLatin1(name), v);
        s.save();
    }

    // A coded row: litres at 15 °C as the quantity, 0.84 kg each.
    static sales::DocumentRow row(const QString& code, int qty, const char* price = "1.5") {
        sales::DocumentRow r = sales::blankRow();
        r.CODART = rt::padRight(code, 15);
        r.DESART = rt::padRight(code + QStringLiteral(" DESCRIZIONE"), 50);
        r.CODIVA = 22;
        r.QT = rt::Decimal::fromInt(qty);
        r.PU = rt::Decimal::parseOrZero(price);
        // IMPORTO is the exact product rounded to cents, for example 3 at 1.5 gives 4.50.
        r.IMPORTO = (r.QT * r.PU).round(2);
        r.UM = QStringLiteral("LT");
        r.QTLT15 = r.QT;
        // Kilograms are the litres times the fixed density 0.84 at three decimals, so 1000 litres
        // give 840.000 kg.
        r.QTKG = (r.QT * rt::Decimal::parseOrZero("0.84")).round(3);
        r.DENS15 = rt::Decimal::parseOrZero("0.84");
        return r;
    }
    // A descriptive row with no code, VAT code or quantity; its amount, if any, still counts in
    // the total.
    static sales::DocumentRow text(const QString& description, const char* amount = "0") {
        sales::DocumentRow r = sales::blankRow();
        r.DESART = rt::padRight(description, 50);
        r.IMPORTO = rt::Decimal::parseOrZero(amount);
        return r;
    }
    // A new invoice of the customer on that day, the stale name the dialog may still hold.
    static sales::InvoiceBuffer invoice(int customer, const rt::Date& date,
                                        const sales::MOV_X& rows) {
        sales::InvoiceBuffer b = sales::invoiceModule().blank();
        b.ACODCLI = customer;
        b.ADESCLI = QStringLiteral("NOME VECCHIO");
        b.AFATDEL = date;
        b.ACODPAG = 1;
        b.ADESPAG = QStringLiteral("RIMESSA 30/60");
        // ATOTFAT is the plain sum of the row amounts, with no VAT added.
        total(b, rows);
        return b;
    }
    static void total(sales::InvoiceBuffer& b, const sales::MOV_X& rows) {
        // The total is cleared first so that a buffer totalled twice is not counted twice.
        b.ATOTFAT = {};
        for (const sales::DocumentRow& r : rows) b.ATOTFAT += r.IMPORTO;
    }
    // Rows as a dialog hands them over: the lines then 40 blank rows.
    static sales::MOV_X grid(sales::MOV_X rows) {
        // rows is taken by value, so the caller's vector does not gain the blank rows.
        sales::appendBlankRows(rows);
        return rows;
    }

    // The stored invoice loaded as the dialog loads it.
    std::optional<std::pair<sales::InvoiceBuffer, sales::MOV_X>> load(
        const sales::InvoiceIdentity& id, int customer) {
        data::Table t(sales::kInvoiceTable);
        // Tag 5 is keyed by invoiceKey of date, number and customer, and the seek lands on the
        // first row with that key.
        t->selectTag(5);
        t->seek(rt::Value(sales::invoiceKey(id.date, id.number, customer)));
        // Invoices may share date, number and customer and differ only by letter. The walk stops
        // when any of the three changes and skips rows with another letter.
        for (; !t->eof(); t->skip()) {
            if (t->get("FATNUM").number().toInt() != id.number ||
                t->get("CODCLI").number().toInt() != customer || t->get("FATDEL").date() != id.date)
                break;
            if (rt::alltrim(t->get("FATLET").text()) != rt::alltrim(id.letter)) continue;
            sales::InvoiceBuffer b;
            sales::MOV_X rows;
            // FAT_RIE fills the buffer and rows from the current row of that alias, and a failed
            // load gives nullopt.
            if (!sales::FAT_RIE(t.alias(), b, rows)) return std::nullopt;
            return std::pair{b, rows};
        }
        return std::nullopt;
    }

    // Every invoice as stored: identity and customer.
    std::vector<std::pair<sales::InvoiceIdentity, int>> invoices() {
        std::vector<std::pair<sales::InvoiceIdentity, int>> out;
        data::Table t(sales::kInvoiceTable);
        t->forEach([&](rt::WorkArea& r) {
            // Each entry holds the number, the letter as stored (unpadded by nobody) and the date,
            // with the customer, in table order.
            out.push_back({{static_cast<int>(r.get("FATNUM").number().toInt()),
                            r.get("FATLET").text(), r.get("FATDEL").date()},
                           static_cast<int>(r.get("CODCLI").number().toInt())});
        });
        return out;
    }

    // The books against what the stored invoices add up to, and every index against its rows.
    void expectBooksEqualInvoices(const std::string& where) {
        SCOPED_TRACE(where);
        std::map<QString, rt::Decimal> issued, kg, lt;
        int lineCount = 0, registerLines = 0;
        rt::Decimal invoiced;
        const auto stored = invoices();
        // The expected books are recomputed from the invoices as reloaded, not from what the test
        // saved.
        for (const auto& [id, customer] : stored) {
            const auto loaded = load(id, customer);
            ASSERT_TRUE(loaded);
            invoiced += loaded->first.ATOTFAT;
            for (const sales::DocumentRow& r : loaded->second) {
                ++lineCount;
                const QString code = rt::alltrim(r.CODART);
                issued[code] += r.QT;
                kg[code] += r.QTKG;
                lt[code] += r.QTLT15;
                // Only GAS and GPL rows count as register lines.
                registerLines += code == "GAS" || code == "GPL" ? 1 : 0;
            }
        }
        for (const char* code : {"GAS", "GPL", "OLIO"})
            EXPECT_EQ(counter(code, "SCAQT"), issued[code]) << code;
        // There must be one issue row per loaded line, text rows included.
        EXPECT_EQ(count(warehouse::kIssueTable), lineCount);
        EXPECT_EQ(static_cast<int>(lines().size()), registerLines);
        // The GASOLIO register holds the GAS litres and kilograms, while the GPL register is
        // checked only on kilograms.
        EXPECT_EQ(totals("GASOLIO")["LTSCA"], lt["GAS"]);
        EXPECT_EQ(totals("GASOLIO")["KGSCA"], kg["GAS"]);
        EXPECT_EQ(totals("GPL")["KGSCA"], kg["GPL"]);
        rt::Decimal ledger, due;
        int ledgerRows = 0;
        {
            data::Table t(accounts::kCustomerLedgerTable);
            t->forEach([&](rt::WorkArea& r) {
                ++ledgerRows;
                ledger += r.get("TOTDOC").number();
            });
            data::Table s(accounts::kCustomerScheduleTable);
            s->forEach([&](rt::WorkArea& r) { due += r.get("IMPORTO").number(); });
        }
        // There is one ledger row per invoice, and both the ledger and the due dates sum to the
        // invoiced total.
        EXPECT_EQ(ledgerRows, static_cast<int>(stored.size()));
        EXPECT_EQ(ledger, invoiced);
        EXPECT_EQ(due, invoiced);
        for (const QString& table :
             {sales::kInvoiceTable, sales::kInvoiceLineTable, warehouse::kIssueTable,
              excise::kMovementTable, parties::kItemTable, QStringLiteral("ENERGIA"),
              accounts::kCustomerLedgerTable, accounts::kCustomerScheduleTable}) {
            data::Table t(table);
            // verifyIndex returns an empty string when every tag agrees with the rows.
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
            // What the start looks at: the header's count and the last rows in every tag.
            EXPECT_EQ(data::indexProblem(t->table()), QString()) << table.toStdString();
        }
    }

    // With no predicate every row counts; otherwise only the rows for which which returns true are
    // counted.
    int count(const QString& table, const std::function<bool(rt::WorkArea&)>& which = {}) {
        int n = 0;
        data::Table t(table);
        t->forEach([&](rt::WorkArea& r) { n += !which || which(r) ? 1 : 0; });
        return n;
    }
    // Text that cannot be parsed gives zero.
    static rt::Decimal dec(const char* s) { return rt::Decimal::parseOrZero(s); }
    // Every test date falls in 2024.
    static rt::Date day(int m, int d) { return rt::Date::fromYmd(2024, m, d); }

    int seriesA = 0;
    QStringList invoicesPrinted;  // number and letter of each invoice FAT_PRINT was given
    // Fake time that the retry clock reads and advances; it starts at zero for each test.
    std::chrono::milliseconds clock_{0};
};

}  // namespace test
