/*
 * Sets up the voucher test fixture on top of the invoice books. `SetUp` stores two vouchers for
 * customer 1. `withdrawal` builds a buffer as the dialog would: it picks a product, sets quantity
 * and price, computes totals and assigns the proposed number. `save` stores the buffer through
 * `MBUO_REG`. `load`, `voucher` and `withdrawals` read back what was stored. `expectVouchersAgree`
 * checks each withdrawal against its invoice and each voucher slot against the withdrawals drawn
 * on it, then checks indexes and the invoice books.
 */
#pragma once
#include <map>

#include "sales/InvoiceFixture.h"
#include "sales/vouchers/Vouchers.h"
#include "sales/vouchers/Withdrawals.h"

namespace test {

// The invoice books with vouchers: customer 1 holds protocols P1 and P2, each with gas oil in
// slot 1 and the item GPL as petrol in slot 2; a withdrawal is saved whole with its invoice.
class VoucherTest : public InvoiceTest {
  protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // P1 assigns GAS 500 litres and GPL 200, while P2 assigns GAS 1000 and GPL none.
        addVoucher(1, "P1", "GAS", "GASOLIO AGRICOLO", 500, "GPL", "BENZINA AGRICOLA", 200);
        addVoucher(1, "P2", "GAS", "GASOLIO AGRICOLO", 1000, "GPL", "BENZINA AGRICOLA", 0);
        ui.clear();
    }

    void addVoucher(int customer, const char* protocol, const char* code1, const char* des1,
                    int litres1, const char* code2 = "", const char* des2 = "", int litres2 = 0,
                    const rt::Date& date = rt::Date::fromYmd(2024, 1, 10)) {
        // `ESILT` starts equal to `CARLT`, so the full assigned quantity is available because
        // nothing has been drawn yet.
        appendRow(sales::kVoucherTable, {{"DATABUO", date},
                                         {"CODPROT", QString::fromLatin1(protocol)},
                                         {"PRELIEVO", 1},
                                         {"CODCLI", customer},
                                         {"CODITTA", QStringLiteral("DITTA%1").arg(customer)},
                                         {"DESCLI", QStringLiteral("CLIENTE %1").arg(customer)},
                                         {"CODART1", QString::fromLatin1(code1)},
                                         {"DESART1", QString::fromLatin1(des1)},
                                         {"CARLT1", litres1},
                                         {"ESILT1", litres1},
                                         {"CODART2", QString::fromLatin1(code2)},
                                         {"DESART2", QString::fromLatin1(des2)},
                                         {"CARLT2", litres2},
                                         {"ESILT2", litres2}});
    }

    // A withdrawal as the dialog makes it: customer, voucher, product chosen, quantity, price.
    sales::WithdrawalBuffer withdrawal(int customer, const QString& protocol,
                                       const QString& product, const char* litres,
                                       const char* price = "1.2",
                                       const rt::Date& date = rt::Date::fromYmd(2024, 3, 4)) {
        sales::WithdrawalBuffer b = sales::withdrawalModule().blank();
        b.ACODCLI = customer;
        b.ADESCLI = QStringLiteral("CLIENTE %1").arg(customer);
        b.ACODITTA = QStringLiteral("DITTA%1").arg(customer);
        b.ACODPROT = protocol;
        b.ABUODEL = date;
        b.ACODPAG = 1;
        b.ADESPAG = QStringLiteral("RIMESSA 30/60");
        // Each voucher product whose code matches is passed to `takeVoucherProduct`. With no
        // match, the buffer keeps the blank's product fields.
        for (const sales::VoucherProduct& p : sales::voucherProducts(customer, protocol))
            if (p.code == product) sales::takeVoucherProduct(b, p);
        b.AQTART = dec(litres);
        b.APREZZO = dec(price);
        // Must come after quantity and price are set, because the totals are computed from them.
        sales::MBUO_TOT(b);
        // Setting both fields to the same value makes the withdrawal keep the number it was
        // proposed.
        b.ABUONUM = b.APROPOSTO = sales::nextWithdrawalNumber(customer, protocol);
        return b;
    }
    // Saves a new withdrawal; its number (0 when refused).
    int save(sales::WithdrawalBuffer b) {
        if (!sales::MBUO_REG(b, 1, {}, true)) return 0;
        return b.ABUONUM;
    }

    // The stored withdrawal of that number, customer and protocol, loaded as the dialog loads it.
    struct Loaded {
        sales::WithdrawalBuffer b;
        sales::WithdrawalStamp stamp;
    };
    std::optional<Loaded> load(int number, int customer = 1, const QString& protocol = "P1") {
        data::Table t(sales::kWithdrawalTable);
        // A sequential scan from the top with no index: the first row matching number, customer
        // and trimmed protocol is the one loaded.
        for (t->goTop(); !t->eof(); t->skip()) {
            if (t->get("BUONUM").number().toInt() != number ||
                t->get("CODCLI").number().toInt() != customer ||
                rt::alltrim(t->get("CODPROT").text()) != protocol)
                continue;
            Loaded l;
            // A failed load returns nothing at once instead of trying later matching rows.
            if (!sales::loadWithdrawal(t.alias(), l.b, l.stamp)) return std::nullopt;
            return l;
        }
        return std::nullopt;
    }

    // The voucher's field as it is stored.
    rt::Decimal voucher(const QString& field, int customer = 1, const QString& protocol = "P1") {
        data::Table t(sales::kVoucherTable);
        // Returns -99999 when the voucher is missing, so a comparison with any real quantity fails
        // visibly.
        if (!sales::seekVoucher(*t, customer, protocol)) return dec("-99999");
        return t->get(field).number();
    }

    struct StoredWithdrawal {
        int number, customer;
        QString protocol, product;
        rt::Decimal quantity, amount;
        int invoice;
        QString letter;
        rt::Date invoiceDate;
    };
    std::vector<StoredWithdrawal> withdrawals() {
        std::vector<StoredWithdrawal> out;
        data::Table t(sales::kWithdrawalTable);
        t->forEach([&](rt::WorkArea& r) {
            // Protocol, product and letter are trimmed, and the invoice is identified by number,
            // letter and date.
            out.push_back({static_cast<int>(r.get("BUONUM").number().toInt()),
                           static_cast<int>(r.get("CODCLI").number().toInt()),
                           rt::alltrim(r.get("CODPROT").text()),
                           rt::alltrim(r.get("CODART").text()), r.get("QTART").number(),
                           r.get("IMPORTO").number(),
                           static_cast<int>(r.get("FATNUM").number().toInt()),
                           rt::alltrim(r.get("FATLET").text()), r.get("FATDEL").date()});
        });
        return out;
    }

    // Vouchers, withdrawals and invoices agree: delivered litres are the surviving withdrawals
    // of each slot, available = assigned − delivered, every withdrawal names an invoice of one
    // line with its quantity and amount that points back to it; the books equal the invoices.
    void expectVouchersAgree(const std::string& where) {
        SCOPED_TRACE(where);
        // Litres drawn, summed per protocol and product code, to compare with each voucher slot's
        // `SCALT`.
        std::map<std::pair<QString, QString>, rt::Decimal> drawn;  // protocol, product
        for (const StoredWithdrawal& w : withdrawals()) {
            drawn[{w.protocol, w.product}] += w.quantity;
            // Qualified with `InvoiceTest::` because `VoucherTest`'s own `load` hides the base
            // class overload.
            const auto inv = InvoiceTest::load({w.invoice, w.letter, w.invoiceDate}, w.customer);
            // A missing invoice stops the whole check here, since `ASSERT` returns from the
            // function.
            ASSERT_TRUE(inv) << "withdrawal " << w.number << " " << w.protocol.toStdString();
            int lines = 0;
            for (const sales::DocumentRow& r : inv->second) {
                ++lines;
                EXPECT_EQ(r.QT, w.quantity);
                EXPECT_EQ(r.IMPORTO, w.amount);
            }
            // Together with the per-line checks above, this requires exactly one invoice line
            // carrying the withdrawal's quantity and amount.
            EXPECT_EQ(lines, 1);
            EXPECT_EQ(inv->first.ABUONUM, w.number);
        }
        for (const char* protocol : {"P1", "P2"}) {
            data::Table t(sales::kVoucherTable);
            // Only customer 1's two protocols are checked, with both slots of each.
            ASSERT_TRUE(sales::seekVoucher(*t, 1, protocol));
            for (int i = 1; i <= 2; ++i) {
                const QString n = QString::number(i);
                const QString code = rt::alltrim(t->get("CODART" + n).text());
                // The slot's product code is taken from the voucher row. For example, P1 GAS
                // withdrawals of 100 and 50 must give `SCALT1` 150, and then `ESILT1` 500 − 150 =
                // 350.
                EXPECT_EQ(t->get("SCALT" + n).number(), (drawn[{protocol, code}]))
                    << protocol << " slot " << i;
                EXPECT_EQ(t->get("ESILT" + n).number(),
                          t->get("CARLT" + n).number() - t->get("SCALT" + n).number());
            }
        }
        for (const QString& table : {sales::kVoucherTable, sales::kWithdrawalTable}) {
            data::Table t(table);
            // `verifyIndex` returns an empty string when the table's indexes match its rows.
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
        expectBooksEqualInvoices(where);
    }
};

}  // namespace test
