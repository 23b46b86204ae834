#include <algorithm>

#include "accounts/LedgerDialog.h"
#include "accounts/LedgerScreens.h"
#include "accounts/OpenItems.h"
#include "support/AtOnce.h"
#include "tests/accounts/AccountsFixture.h"

namespace test {
namespace {

class SupplierLedgerTest : public AccountsTest {
  protected:
    void SetUp() override {
        AccountsTest::SetUp();
        addSupplier(3, "PETROLI SRL");
    }
    std::shared_ptr<lists::ListScreen> openList() {
        accounts::MFOR_BRW();
        return frame.lastList();
    }
    // PROTNUM of every row, in protocol order.
    std::vector<long long> protocols() {
        std::vector<long long> out;
        data::Table t(accounts::kSupplierLedgerTable);
        t->selectTag(5);
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back(t->get(QStringLiteral("PROTNUM")).number().toInt());
        return out;
    }
};

// The first movement of an empty ledger proposes protocol 1; a debt typed by hand takes LINK
// "X", a payment alone keeps it blank; a protocol nobody holds is not found.
TEST_F(SupplierLedgerTest, ProtocolsLinksAndTheProtocolSearch) {
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->button(7)->caption, "Protocollo");
    EXPECT_EQ(list->button(7)->tooltip, "[F8] Ricerca Movimento Fornitore");
    for (const char* amount : {"500", ""}) {
        forms.then([amount](FormSession& s) {
            EXPECT_EQ(s.shown("PROTN.NUM.").trimmed(), QString(amount[0] ? "1" : "2"));
            s.type("FORNITORE", "3");
            s.leave();
            if (amount[0]) {
                s.type("DEBITO", amount);
            } else {
                s.type("PAGAMENTO", "120");
            }
            s.leave();
            EXPECT_TRUE(s.press("&SALVA"));
        });
        list->press(1);
    }
    EXPECT_EQ(protocols(), (std::vector<long long>{1, 2}));
    data::Table t(accounts::kSupplierLedgerTable);
    t->selectTag(5);
    t->goTop();
    EXPECT_EQ(t->get(QStringLiteral("LINK")).text(), "X");
    t->skip();
    EXPECT_EQ(t->get(QStringLiteral("LINK")).text().trimmed(), "");

    forms.then([](FormSession& s) {
        s.type(0, "77");
        EXPECT_TRUE(s.press("&CERCA"));
    });
    accounts::MFOR_SRC(std::static_pointer_cast<lists::BRW_CTX>(list->context()));
    EXPECT_TRUE(ui.shown("PROTOCOLLO 77 NON TROVATO !"));
    EXPECT_EQ(forms.titles().back(), "Ricerca Protocollo");
}

// Owed 2000.00 by a receipt of goods and paid on its reference: the item is settled and the
// summary leaves it out; the card's balance stays the one it opened with.
TEST_F(SupplierLedgerTest, SettledDebtLeavesTheSummary) {
    ledgerRow(true, {ymd(2024, 2, 1), 3, "PETROLI SRL", "2000.00", "0", "F", 45, "",
                     ymd(2024, 1, 30), "X"});
    ledgerRow(true,
              {ymd(2024, 2, 20), 3, "PETROLI SRL", "0", "2000.00", "F", 45, "", ymd(2024, 1, 30)});
    const auto items = accounts::openItems(accounts::supplierSide(), 3);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items.front().balance().isZero());
    accounts::SummaryRequest r;
    accounts::RFOR2_PA(r);
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_FALSE(preview.pages.front().findTextContaining("PETROLI"));
    EXPECT_TRUE(preview.pages.front().findTextContaining("RIEPILOGO PARTITE APERTE FORNITORI AL"));

    ASSERT_TRUE(accounts::SFOR2_BRW(3, "PETROLI SRL", lists::RegisterPeriod::current()));
    auto card = frame.lastList();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), "SCHEDA FORNITORE - (3) PETROLI SRL - SALDO 0,00");
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.shown("PROTN.NUM.").trimmed(), "0");
        s.type("DEBITO", "300");
        s.leave();
        EXPECT_TRUE(s.press("&SALVA"));
    });
    card->press(1);
    EXPECT_EQ(card->windowTitle(), "SCHEDA FORNITORE - (3) PETROLI SRL - SALDO 0,00");
    EXPECT_EQ(money(accounts::FSALDO_OF(3, lists::RegisterPeriod::current())), "300.00");
}

// The card's print heads its amounts as the supplier side names them, as the list's does.
TEST_F(SupplierLedgerTest, TheCardPrintsDebitAndPaidHeaders) {
    ledgerRow(true, {ymd(2024, 2, 1), 3, "PETROLI SRL", "2000.00", "0", "F", 45, "",
                     ymd(2024, 1, 30), "X"});
    ASSERT_TRUE(accounts::SFOR2_BRW(3, "PETROLI SRL", lists::RegisterPeriod::current()));
    auto card = frame.lastList();
    ASSERT_TRUE(card);
    auto list = openList();
    ASSERT_TRUE(list);
    for (const auto& window : {card, list}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        preview.pages.clear();
        window->press(5);
        ASSERT_EQ(preview.pages.size(), 1u);
        const rt::RecordedPage& page = preview.pages.front();
        EXPECT_NE(page.findText("Debito"), nullptr) << page.dump().toStdString();
        EXPECT_NE(page.findText("Pagato"), nullptr);
        EXPECT_EQ(page.findTextContaining("Credito"), nullptr);
        EXPECT_EQ(page.findTextContaining("Incasso"), nullptr);
    }
}

// A debt carried into the new year (LINK blank) shows in the reference picker like any other.
TEST_F(SupplierLedgerTest, CarriedDebtShowsInThePicker) {
    ledgerRow(true,
              {ymd(2024, 1, 1), 3, "PETROLI SRL", "750.00", "0", "F", 9, "", ymd(2023, 11, 3)});
    QStringList offered;
    picks.then([&offered](lists::PickList& p) {
        offered << p.grid().model().cell(0).trimmed() << p.grid().model().cell(3).trimmed();
        p.choose();
    });
    accounts::DocumentRef ref;
    rt::Decimal paid;
    ASSERT_TRUE(accounts::SRC_PAP(accounts::supplierSide(), 3, "PETROLI SRL", ref, paid));
    EXPECT_EQ(offered, QStringList({"F       09 del 03-11-2023", "750,00"}));
    EXPECT_EQ(money(paid), "750.00");
    EXPECT_EQ(ref.number, 9);
}

// Two workstations save a new movement each with the protocol they were shown: each gets a
// protocol of its own, and the one that lost the draw is told.
TEST_F(SupplierLedgerTest, TwoProcessesSavingAtOnceGetTwoProtocols) {
    constexpr int kEach = 40;
    for (int status : runAtOnce(2, [&](int who) {
             data::Table t(accounts::kSupplierLedgerTable);
             auto context = std::make_shared<lists::BRW_CTX>();
             context->alias = t.alias();
             context->prefix = "MFOR_";
             context->singular = "Movimenti Fornitori";
             for (int i = 0; i < kEach; ++i) {
                 accounts::LedgerEntry e = accounts::blankEntry(accounts::supplierSide());
                 const int shown = accounts::proposedProtocol();
                 e.APROTNUM = shown;
                 e.ACODE = 3;
                 e.ADATAREG = ymd(2024, 5, 1 + who);
                 if (!accounts::saveEntry(accounts::supplierSide(), lists::RecordMode::New, context,
                                          e, shown))
                     return 2;
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    std::vector<long long> got = protocols();
    std::vector<long long> expected(2 * kEach);
    for (int i = 0; i < 2 * kEach; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace test
