// Vouchers and their withdrawals: the quantity check, the numbering, the save with its
// invoice and voucher update, and the lookup of the printed register.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

#include "sales/VoucherFixture.h"
#include "sales/vouchers/VoucherScreens.h"
#include "support/AtOnce.h"
#include "support/CrashChild.h"

namespace test {
namespace {

using sales::MBUO_REG;
using sales::WithdrawalBuffer;

class VoucherSaveTest : public VoucherTest {};

TEST_F(VoucherSaveTest, TheTablesHaveTheirFieldsAndTags) {
    EXPECT_EQ(sales::voucherLayout().fields.size(), 34u);
    EXPECT_EQ(sales::voucherLayout().tags.size(), 15u);
    EXPECT_EQ(sales::withdrawalLayout().fields.size(), 36u);
    EXPECT_EQ(sales::withdrawalLayout().tags.size(), 12u);
    EXPECT_EQ(sales::voucherLayout().fields[2].name, "PRELIEVO");
    EXPECT_EQ(sales::withdrawalLayout().fields[35].name, "FATDEL");
}

TEST_F(VoucherSaveTest, TheQuantityIsCheckedAgainstTheAvailableLitres) {
    // 600 against 500: the question (No by default); Yes accepts and the voucher goes to -100.
    WithdrawalBuffer b = withdrawal(1, "P1", "GAS", "600");
    ui.answers({false});
    EXPECT_FALSE(sales::BUO_QT(b));
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].contains(QString::fromUtf8("Quantità disponibile: ")));
    EXPECT_TRUE(ui.texts()[0].contains("600,00")) << ui.texts()[0].toStdString();
    ui.clear();
    ui.answers({true});
    EXPECT_TRUE(sales::BUO_QT(b));
    ASSERT_EQ(save(b), 1);
    EXPECT_EQ(voucher("ESILT1"), dec("-100"));
    EXPECT_EQ(voucher("SCALT1"), dec("600"));

    // 300 changed to 400 with 100 left: 100 + 300 available, no question.
    ui.clear();
    ASSERT_EQ(save(withdrawal(1, "P2", "GAS", "600")), 1);
    ASSERT_EQ(save(withdrawal(1, "P2", "GAS", "300")), 2);
    auto l = *load(2, 1, "P2");
    l.b.AQTART = dec("400");
    EXPECT_TRUE(sales::BUO_QT(l.b));
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(l.b.AIMPORTO, dec("480.00"));

    // An empty product passes at once; a product of neither slot, or no voucher, is refused
    // without a word.
    WithdrawalBuffer other = withdrawal(1, "P1", "GAS", "1");
    other.ACODART = "       ";
    EXPECT_TRUE(sales::BUO_QT(other));
    other.ACODART = "OLIO";
    EXPECT_FALSE(sales::BUO_QT(other));
    other.ACODART = "GAS";
    other.ACODPROT = "NONE";
    EXPECT_FALSE(sales::BUO_QT(other));
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(VoucherSaveTest, TheAmountIsRoundedToCents) {
    WithdrawalBuffer b = withdrawal(1, "P2", "GAS", "1000.5", "0.9876");
    EXPECT_EQ(b.AIMPORTO, dec("988.09"));
    ASSERT_EQ(save(b), 1);
    EXPECT_EQ(withdrawals()[0].amount, dec("988.09"));
    expectVouchersAgree("amount");
}

TEST_F(VoucherSaveTest, WithdrawalsAreNumberedPerCustomerAndProtocol) {
    EXPECT_EQ(save(withdrawal(1, "P1", "GAS", "10")), 1);
    EXPECT_EQ(save(withdrawal(1, "P1", "GPL", "10")), 2);
    EXPECT_EQ(save(withdrawal(1, "P2", "GAS", "10")), 1);
    // A number typed by hand is kept.
    WithdrawalBuffer typed = withdrawal(1, "P2", "GAS", "10");
    typed.ABUONUM = 7;
    EXPECT_EQ(save(typed), 7);
    // A proposal another workstation took meanwhile: the save draws the next and says so.
    WithdrawalBuffer stale = withdrawal(1, "P1", "GAS", "10");
    ASSERT_EQ(stale.ABUONUM, 3);
    EXPECT_EQ(save(withdrawal(1, "P1", "GAS", "10")), 3);
    ui.clear();
    EXPECT_TRUE(MBUO_REG(stale, 1));
    EXPECT_EQ(stale.ABUONUM, 4);
    EXPECT_TRUE(ui.texts().join("|").contains("salvato con il n. 4"))
        << ui.texts().join("|").toStdString();
    expectVouchersAgree("numbers");
}

// The number shown is drawn when the first customer is chosen; choosing another one keeps it
// and the protocol, and the save keeps it as long as no withdrawal of that customer and
// protocol holds it. A customer without a voucher of the protocol is refused, saying so.
TEST_F(VoucherSaveTest, AnotherCustomerKeepsTheNumberAndTheProtocolChosen) {
    addVoucher(2, "P1", "GAS", "GASOLIO AGRICOLO", 300);
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "10")), 1);
    WithdrawalBuffer b = withdrawal(1, "P1", "GAS", "10");
    ASSERT_EQ(b.ABUONUM, 2);
    b.ACODCLI = 2;
    b.ADESCLI = QStringLiteral("CLIENTE 2");
    b.ACODITTA = QStringLiteral("DITTA2");
    ui.clear();
    ASSERT_TRUE(MBUO_REG(b, 1));
    EXPECT_EQ(b.ABUONUM, 2);
    EXPECT_EQ(rt::alltrim(b.ACODPROT), "P1");
    EXPECT_FALSE(ui.texts().join("|").contains("altra postazione"))
        << ui.texts().join("|").toStdString();
    ASSERT_EQ(withdrawals().size(), 2u);
    EXPECT_EQ(withdrawals()[1].customer, 2);
    EXPECT_EQ(withdrawals()[1].number, 2);
    EXPECT_EQ(voucher("SCALT1", 2, "P1"), dec("10"));

    WithdrawalBuffer none = withdrawal(1, "P2", "GAS", "10");
    none.ACODCLI = 2;
    none.ADESCLI = QStringLiteral("CLIENTE 2");
    ui.clear();
    EXPECT_FALSE(MBUO_REG(none, 1, {}, true));
    EXPECT_EQ(ui.texts("stop"),
              QStringList{QString::fromUtf8("Il cliente 2 CLIENTE 2 non ha buoni con protocollo "
                                            "P2 !\nIl prelievo non è stato salvato: nulla è "
                                            "stato modificato.")});
    EXPECT_EQ(withdrawals().size(), 2u);
    EXPECT_EQ(voucher("SCALT1", 1, "P1"), dec("10"));
    EXPECT_EQ(voucher("SCALT1", 2, "P1"), dec("10"));
}

// Two workstations: a number typed on the other one leaves the shown one standing; the shown
// one saved there moves this one on to the next, and the user is told.
TEST_F(VoucherSaveTest, OnlyAWithdrawalSavedElsewhereOnTheShownNumberMovesItOn) {
    WithdrawalBuffer a = withdrawal(1, "P1", "GAS", "10");
    ASSERT_EQ(a.ABUONUM, 1);
    ASSERT_EQ(inChild([this] {
                  WithdrawalBuffer typed = withdrawal(1, "P1", "GAS", "10");
                  typed.ABUONUM = 50;
                  return MBUO_REG(typed, 1, {}, true) ? 0 : 1;
              }),
              0);
    ui.clear();
    ASSERT_TRUE(MBUO_REG(a, 1));
    EXPECT_EQ(a.ABUONUM, 1);
    EXPECT_FALSE(ui.texts().join("|").contains("altra postazione"));

    WithdrawalBuffer c = withdrawal(1, "P1", "GAS", "10");
    ASSERT_EQ(c.ABUONUM, 51);
    ASSERT_EQ(inChild([this] {
                  WithdrawalBuffer shown = withdrawal(1, "P1", "GAS", "10");
                  return MBUO_REG(shown, 1, {}, true) && shown.ABUONUM == 51 ? 0 : 1;
              }),
              0);
    ui.clear();
    ASSERT_TRUE(MBUO_REG(c, 1));
    EXPECT_EQ(c.ABUONUM, 52);
    EXPECT_TRUE(ui.texts().contains(QString::fromUtf8(
        "Il prelievo n. 51 è stato preso da un'altra postazione: il prelievo è stato salvato "
        "con il n. 52.")))
        << ui.texts().join("|").toStdString();
    expectVouchersAgree("two workstations");
}

TEST_F(VoucherSaveTest, TwoWorkstationsAtOnceGetOneAndTwo) {
    rt::closeAllAreas();
    const std::vector<int> got = runAtOnce(2, [this](int) {
        data::setRetryClock({});  // the other one is waited for in real time
        ui.answers({true, true, true, true, true, true});
        WithdrawalBuffer b = withdrawal(1, "P1", "GAS", "10");
        if (MBUO_REG(b, 1, {}, true)) return 10 + b.ABUONUM;
        fprintf(stderr, "refused: %s\n", ui.texts().join("|").toUtf8().constData());
        return 1;
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::min(got[0], got[1]), 11);
    EXPECT_EQ(std::max(got[0], got[1]), 12);
    EXPECT_EQ(withdrawals().size(), 2u);
    expectVouchersAgree("at once");
}

TEST_F(VoucherSaveTest, AChangeRewritesTheSameInvoice) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "300")), 1);
    const auto first = withdrawals()[0];
    auto l = *load(1);
    EXPECT_EQ(l.b.OFATNUM, first.invoice);
    l.b.AQTART = dec("350");
    sales::MBUO_TOT(l.b);
    ASSERT_TRUE(MBUO_REG(l.b, 2, l.stamp, true));
    EXPECT_EQ(voucher("SCALT1"), dec("350"));
    EXPECT_EQ(voucher("ESILT1"), dec("150"));
    const auto changed = withdrawals()[0];
    EXPECT_EQ(changed.invoice, first.invoice);
    EXPECT_EQ(changed.letter, first.letter);
    EXPECT_EQ(invoices().size(), 1u);
    expectVouchersAgree("300 to 350");

    // A new date moves the invoice to it with the same number.
    l = *load(1);
    l.b.ABUODEL = rt::Date::fromYmd(2024, 3, 20);
    ASSERT_TRUE(MBUO_REG(l.b, 2, l.stamp, true));
    const auto moved = withdrawals()[0];
    EXPECT_EQ(moved.number, 1);
    EXPECT_EQ(moved.invoice, first.invoice);
    EXPECT_EQ(moved.invoiceDate, rt::Date::fromYmd(2024, 3, 20));
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].first.date, rt::Date::fromYmd(2024, 3, 20));
    expectVouchersAgree("new date");

    // A stale copy of the withdrawal is refused with nothing written.
    ui.clear();
    EXPECT_FALSE(MBUO_REG(l.b, 2, l.stamp, true));
    EXPECT_TRUE(ui.texts().join("|").contains("cancellato da un'altra postazione"));

    // Delete: the litres go back, the invoice stays.
    l = *load(1);
    ASSERT_TRUE(MBUO_REG(l.b, 3, l.stamp, true));
    EXPECT_EQ(voucher("SCALT1"), dec("0"));
    EXPECT_EQ(voucher("ESILT1"), dec("500"));
    EXPECT_TRUE(withdrawals().empty());
    EXPECT_EQ(invoices().size(), 1u);
}

TEST_F(VoucherSaveTest, AWithdrawalWithoutInvoiceGetsANewOneOnChange) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 1);
    {
        data::Table t(sales::kWithdrawalTable);
        t->goTop();
        ASSERT_TRUE(t->lock());
        t->put("FATNUM", 0);
        t->commit();
        t->unlock();
    }
    auto l = *load(1);
    EXPECT_EQ(l.b.OFATNUM, 0);
    ASSERT_TRUE(MBUO_REG(l.b, 2, l.stamp, true));
    EXPECT_EQ(invoices().size(), 2u);
    EXPECT_GT(withdrawals()[0].invoice, 0);
}

TEST_F(VoucherSaveTest, OneDaysWithdrawalOneOfTwoProtocolsKeepTheirOwnInvoices) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 1);
    ASSERT_EQ(save(withdrawal(1, "P2", "GAS", "200")), 1);
    const auto ws = withdrawals();
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_NE(ws[0].invoice, ws[1].invoice);
    expectVouchersAgree("P1 and P2");
    // A change of P2's withdrawal leaves P1's invoice alone.
    auto l = *load(1, 1, "P2");
    l.b.AQTART = dec("250");
    sales::MBUO_TOT(l.b);
    ASSERT_TRUE(MBUO_REG(l.b, 2, l.stamp, true));
    expectVouchersAgree("P2 changed");
}

TEST_F(VoucherSaveTest, ASaveThatCannotBeDoneWholeWritesNothing) {
    // The voucher held by another workstation.
    {
        data::Table held(sales::kVoucherTable);
        ASSERT_TRUE(sales::seekVoucher(*held, 1, "P1"));
        ASSERT_TRUE(held->lock());
        ui.answers({false, false, false});
        EXPECT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 0);
        EXPECT_TRUE(ui.texts().join("|").contains("nulla è stato modificato"))
            << ui.texts().join("|").toStdString();
    }
    EXPECT_TRUE(withdrawals().empty());
    EXPECT_TRUE(invoices().empty());
    EXPECT_EQ(voucher("SCALT1"), dec("0"));

    // No invoice series: neither the withdrawal nor the litres.
    {
        data::Table s(tables::kSeriesTable);
        s->goTo(static_cast<std::uint32_t>(seriesA));
        ASSERT_TRUE(s->lock());
        s->deleteRow();
        s->commit();
        s->unlock();
    }
    ui.clear();
    EXPECT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 0);
    EXPECT_TRUE(ui.texts().join("|").contains("Nessun Emittente"));
    EXPECT_TRUE(withdrawals().empty());
    EXPECT_TRUE(invoices().empty());
    EXPECT_EQ(voucher("SCALT1"), dec("0"));
    expectVouchersAgree("nothing written");
}

TEST_F(VoucherSaveTest, AVoucherGoneSinceDoesNotBlockADelete) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 1);
    {
        data::Table t(sales::kVoucherTable);
        ASSERT_TRUE(sales::seekVoucher(*t, 1, "P1"));
        ASSERT_TRUE(t->lock());
        t->deleteRow();
        t->commit();
        t->unlock();
    }
    auto l = *load(1);
    EXPECT_TRUE(MBUO_REG(l.b, 3, l.stamp, true));
    EXPECT_TRUE(withdrawals().empty());
}

TEST_F(VoucherSaveTest, TheRegisterFindsTheWithdrawalOfAnInvoice) {
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 1);
    ASSERT_EQ(save(withdrawal(1, "P1", "GAS", "100")), 2);
    const auto ws = withdrawals();
    const QString first = QString::number(ws[0].invoice) + "/" + ws[0].letter;
    EXPECT_EQ(sales::BSRC_DATI(2, 1, first, ws[0].invoiceDate).number().toInt(), 1);
    EXPECT_EQ(sales::BSRC_DATI(1, 1, first, ws[0].invoiceDate).text(), "P1");
    EXPECT_EQ(sales::BSRC_DATI(3, 1, first, ws[0].invoiceDate).text(), "DITTA1");
    // A plain invoice of the same number and day: no withdrawal.
    EXPECT_EQ(
        sales::BSRC_DATI(2, 1, QString::number(ws[0].invoice), ws[0].invoiceDate).number().toInt(),
        0);
    EXPECT_EQ(sales::BSRC_DATI(1, 2, first, ws[0].invoiceDate).text(), "");
    // 12/B beside 12/A of the same customer and day does not borrow 12/A's withdrawal.
    {
        data::Table t(sales::kWithdrawalTable);
        t->goTop();
        ASSERT_TRUE(t->lock());
        t->put("FATLET", "B");
        t->put("FATNUM", ws[1].invoice == ws[0].invoice ? ws[0].invoice : ws[0].invoice);
        t->commit();
        t->unlock();
    }
    EXPECT_EQ(sales::BSRC_DATI(2, 1, QString::number(ws[0].invoice) + "/B", ws[0].invoiceDate)
                  .number()
                  .toInt(),
              1);
    EXPECT_EQ(sales::BSRC_DATI(2, 1, QString::number(ws[0].invoice) + "/C", ws[0].invoiceDate)
                  .number()
                  .toInt(),
              0);
}

// The dialog shows no kilograms or litres: they follow the quantity as it is last typed (and
// the product as last chosen), worked from the densities of the product's last load, into the
// withdrawal, its invoice line, its issue row and its register line.
TEST_F(VoucherSaveTest, KilogramsAndLitresFollowTheQuantityTypedLast) {
    for (const char* code : {"GAS", "GPL"})
        appendRow(warehouse::kLoadTable,
                  {{"DATAREG", day(1, 5)},
                   {"CODART", QString::fromLatin1(code)},
                   {"QT", 5000},
                   {"DENSITA", dec(code == QLatin1String("GAS") ? "0.835" : "0.51")},
                   {"DENSLA", dec(code == QLatin1String("GAS") ? "0.835" : "0.51")}});
    addVoucher(1, "P3", "GAS", "GASOLIO AGRICOLO", 3000, "GPL", "BENZINA AGRICOLA", 3000);

    // What each table holds for the withdrawal of that number: quantity, kilograms, litres at
    // 15 °C, density at 15 °C and ambient density.
    using Figures = std::array<rt::Decimal, 5>;
    auto figures = [this](const char* q, const char* kg, const char* lt, const char* d15,
                          const char* dam) {
        return Figures{dec(q), dec(kg), dec(lt), dec(d15), dec(dam)};
    };
    auto stored = [this](int number) {
        std::map<QString, Figures> out;
        const auto w = *load(number, 1, "P3");
        out["MOVBUO"] = {w.b.AQTART, w.b.AQTKG, w.b.AQTLT15, w.b.ADENS15, w.b.ADENSAM};
        const auto inv = InvoiceTest::load({w.b.AFATNUM, w.b.AFATLET, w.b.AFATDEL}, 1);
        if (inv)
            for (const sales::DocumentRow& r : inv->second)
                if (!rt::alltrim(r.CODART).isEmpty())
                    out["FATTURE2"] = {r.QT, r.QTKG, r.QTLT15, r.DENS15, r.DENSAM};
        QString idreg;
        data::Table issues(warehouse::kIssueTable);
        issues->forEach([&](rt::WorkArea& r) {
            if (r.get("DOCDEL").date() != w.b.AFATDEL ||
                r.get("DOCNUM").number().toInt() != w.b.AFATNUM)
                return;
            out["SCARICO"] = {r.get("QT").number(), r.get("DASKG").number(),
                              r.get("DASLT").number(), r.get("DENSITA").number(),
                              r.get("DENSLA").number()};
            idreg = "S" + QString::number(r.get("IDREG").number().toInt());
        });
        if (const auto l = line(idreg))
            out["MOVIME"] = {l->qtla, l->kg, l->lt, l->dens15, l->densAmb};
        return out;
    };

    // 3500 asks, No keeps the field, 800 is saved: 800 × 0,835 = 668 kg, 668 ÷ 0,835 = 800 L.
    WithdrawalBuffer b = withdrawal(1, "P3", "GAS", "3500");
    ui.answers({false});
    EXPECT_FALSE(sales::BUO_QT(b));
    b.AQTART = dec("800");
    EXPECT_TRUE(sales::BUO_QT(b));
    EXPECT_EQ(b.AIMPORTO, dec("960.00"));
    ASSERT_EQ(save(b), 1);
    const Figures first = figures("800", "668", "800", "0.835", "0.835");
    for (const char* table : {"MOVBUO", "FATTURE2", "SCARICO", "MOVIME"})
        EXPECT_EQ(stored(1)[table], first) << table;

    // 3500 confirmed, then 300, then 200: 200 × 0,835 = 167 kg, 167 ÷ 0,835 = 200 L.
    b = withdrawal(1, "P3", "GAS", "3500");
    ui.answers({true});
    EXPECT_TRUE(sales::BUO_QT(b));
    EXPECT_EQ(b.AQTKG, dec("2923"));  // 2922,5 rounded; 2923 ÷ 0,835 = 3500,6
    EXPECT_EQ(b.AQTLT15, dec("3501"));
    for (const char* q : {"300", "200"}) {
        b.AQTART = dec(q);
        EXPECT_TRUE(sales::BUO_QT(b)) << q;
    }
    ASSERT_EQ(save(b), 2);
    const Figures second = figures("200", "167", "200", "0.835", "0.835");
    for (const char* table : {"MOVBUO", "FATTURE2", "SCARICO", "MOVIME"})
        EXPECT_EQ(stored(2)[table], second) << table;

    // A change of the stored withdrawal from 800 to 600: 501 kg, 600 L, the same densities.
    auto l = *load(1, 1, "P3");
    l.b.AQTART = dec("600");
    EXPECT_TRUE(sales::BUO_QT(l.b));
    ASSERT_TRUE(MBUO_REG(l.b, 2, l.stamp, true));
    const Figures changed = figures("600", "501", "600", "0.835", "0.835");
    for (const char* table : {"MOVBUO", "FATTURE2", "SCARICO", "MOVIME"})
        EXPECT_EQ(stored(1)[table], changed) << table;

    // Another product chosen after the quantity: its own densities, 100 × 0,51 = 51 kg, and
    // its register kept in kilograms has only those.
    b = withdrawal(1, "P3", "GAS", "100");
    for (const sales::VoucherProduct& p : sales::voucherProducts(1, "P3"))
        if (p.code == "GPL") sales::takeVoucherProduct(b, p);
    EXPECT_TRUE(sales::BUO_QT(b));
    ASSERT_EQ(save(b), 3);
    EXPECT_EQ(stored(3)["FATTURE2"], figures("100", "51", "100", "0.51", "0.51"));
    EXPECT_EQ(stored(3)["MOVIME"], figures("0", "51", "0", "0", "0"));
    expectBooksEqualInvoices("figures");
}

// The voucher and withdrawal lists show their litres with the program's quantity picture.
TEST_F(VoucherSaveTest, TheListsShowLitresWithTheQuantityPicture) {
    ASSERT_EQ(save(withdrawal(1, "P2", "GAS", "800.5")), 1);
    auto cells = [this](void (*open)(), int column) {
        open();
        auto list = frame.lastList();
        EXPECT_TRUE(list);
        QStringList out;
        if (!list) return out;
        list->grid().goTop();
        for (const QStringList& row : list->grid().page().rows) out << row[column].trimmed();
        return out;
    };
    EXPECT_EQ(cells(sales::MBUO_BRW, 6), QStringList{"800,500"});
    EXPECT_EQ(cells(sales::BUO_BRW, 5), (QStringList{"500,000", "199,500"}));
}

// Random saves, changes and deletes: vouchers, withdrawals and invoices always agree.
TEST_F(VoucherSaveTest, RandomSavesKeepVouchersWithdrawalsAndInvoicesInAgreement) {
    std::mt19937 random(34);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* protocols[] = {"P1", "P2"};
    const char* products[] = {"GAS", "GPL"};
    for (int step = 0; step < 40; ++step) {
        ui.answers({true, true, true, true});
        const auto stored = withdrawals();
        const int what = stored.empty() ? 0 : pick(3);
        if (what == 0) {
            const QString litres = QString::number(1 + pick(300));
            WithdrawalBuffer b =
                withdrawal(1, protocols[pick(2)], products[pick(2)], litres.toLatin1().constData(),
                           "1.1", rt::Date::fromYmd(2024, 1 + pick(6), 1 + pick(28)));
            EXPECT_GT(save(b), 0);
            continue;
        }
        const auto& w = stored[static_cast<std::size_t>(pick(static_cast<int>(stored.size())))];
        auto l = *load(w.number, w.customer, w.protocol);
        if (what == 1) {
            l.b.AQTART = rt::Decimal::fromInt(1 + pick(300));
            if (pick(2)) l.b.ABUODEL = rt::Date::fromYmd(2024, 1 + pick(6), 1 + pick(28));
            sales::MBUO_TOT(l.b);
        }
        EXPECT_TRUE(MBUO_REG(l.b, what == 1 ? 2 : 3, l.stamp, true));
        if (HasFailure()) return;
    }
    expectVouchersAgree("after the random saves");
}

}  // namespace
}  // namespace test
