/*
 * Fixture for the load tests. On top of the two registers it registers suppliers, customers and
 * the accounts, and adds suppliers 7 and 8. It also replaces the retry clock with one that moves
 * only when the code waits. Tests build a goods receipt with receipt() and loadLine() and pass it
 * to the warehouse code. They then read back what was posted: loads() reads the load table in
 * IDREG-tag order, and ledger() reads the supplier ledger in table order.
 */
#pragma once
#include <chrono>

#include "WarehouseFixture.h"
#include "accounts/AccountsModule.h"
#include "accounts/LedgerTables.h"
#include "data/TableAccess.h"
#include "parties/Customers.h"
#include "parties/Suppliers.h"
#include "warehouse/LoadSave.h"

namespace test {

// The two registers with their items, a supplier and the accounts: what a goods receipt, the
// opening stock and the load register post into.
class LoadsTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        parties::registerSuppliersAndCustomers();
        accounts::registerAccounts();
        data::GEN_DBF();
        // Supplier 7 is receipt()'s default, and its stored name is not the header's "NOME DI
        // PRIMA". Supplier 8 is a second existing supplier to switch to.
        appendRow(parties::kSupplierTable, {{"CODFOR", 7}, {"DESFOR", QStringLiteral("ENI SPA")}});
        appendRow(parties::kSupplierTable, {{"CODFOR", 8}, {"DESFOR", QStringLiteral("IP SRL")}});
        // The sleep callback only adds to clock_, so a wait for a lock returns at once while
        // clock_ still records how long it would have waited.
        data::setRetryClock({std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                             [this] { return clock_; },
                             [this](std::chrono::milliseconds d) { clock_ += d; }});
        ui.clear();
    }
    void TearDown() override {
        // The clock's lambdas capture this, so the default clock must be restored before the
        // fixture is destroyed.
        data::setRetryClock({});
        TwoRegistersTest::TearDown();
    }
    std::chrono::milliseconds clock_{0};

    static rt::Decimal dec(const char* text) { return rt::Decimal::parseOrZero(text); }

    // One document number gives both the delivery note number and the invoice number ("F" +
    // number), and every date in the header is the given date.
    static warehouse::LoadHeader receipt(const QString& number, const rt::Date& date,
                                         int supplier = 7) {
        warehouse::LoadHeader h;
        h.ADATACAR = date;
        h.ACODFOR = supplier;
        h.ADESFOR = QStringLiteral("NOME DI PRIMA");
        h.ACARNUM = number;
        h.ACARDEL = date;
        h.AFATNUM = QStringLiteral("F") + number;
        h.AFATDEL = date;
        return h;
    }
    static warehouse::LoadLine loadLine(const QString& code, const char* qty, const char* price,
                                        const char* discount = "0", const char* kg = "0",
                                        const char* lt = "0", int vat = 22) {
        warehouse::LoadLine l;
        l.CODART = code;
        l.DESART = code;
        l.QT = dec(qty);
        l.PU = dec(price);
        l.SCO = dec(discount);
        // The amount is the quantity times the net unit cost from price and discount, rounded to
        // two decimals, so it follows whatever price and discount the test passes.
        l.IMP = (l.QT * warehouse::netCost(l.PU, l.SCO)).round(2);
        // Every line is in litres whatever the item's unit.
        l.UM = QStringLiteral("LT");
        l.CODIVA = vat;
        l.QTKG = dec(kg);
        l.QTLT15 = dec(lt);
        return l;
    }

    struct LoadRow {
        long long idreg;
        QString code, number;
        rt::Decimal qty, price, discount, amount;
        int supplier;
        rt::Date registration, date;
    };
    std::vector<LoadRow> loads() {
        std::vector<LoadRow> out;
        data::Table t(warehouse::kLoadTable);
        // Rows come back in IDREG-tag order, so tests can index them in posting order.
        t->selectTag(warehouse::kLoadIdregTag);
        for (t->goTop(); !t->eof(); t->skip()) {
            auto n = [&t](const char* f) { return t->get(f).number(); };
            out.push_back({n("IDREG").toInt(), rt::alltrim(t->get("CODART").text()),
                           rt::alltrim(t->get("CARNUM").text()), n("QT"), n("PU"), n("SCO"),
                           n("IMP"), static_cast<int>(n("CODFOR").toInt()),
                           t->get("DATAREG").date(), t->get("CARDEL").date()});
        }
        return out;
    }

    struct LedgerRow {
        QString link, text, kind;
        int supplier, number;
        rt::Date registration, date;
        rt::Decimal total;
    };
    // DES1 is trimmed only on the right, so any leading spaces in the ledger text stay visible to
    // the test.
    std::vector<LedgerRow> ledger() {
        std::vector<LedgerRow> out;
        data::Table t(accounts::kSupplierLedgerTable);
        t->forEach([&](rt::WorkArea& r) {
            out.push_back({rt::alltrim(r.get("LINK").text()), rt::rtrim(r.get("DES1").text()),
                           rt::alltrim(r.get("DOCTIPO").text()),
                           static_cast<int>(r.get("CODFOR").number().toInt()),
                           static_cast<int>(r.get("DOCNUM").number().toInt()),
                           r.get("DATAREG").date(), r.get("DOCDEL").date(),
                           r.get("TOTDOC").number()});
        });
        return out;
    }
};

}  // namespace test
