#include <gtest/gtest.h>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "sales/InvoiceFixture.h"
#include "sales/invoices/VatRates.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace {

using test::InvoiceTest;

// The document totals take their rates from the VAT list as it stands when they compute.
TEST(VatRatesTest, DocumentsTakeTheRatesOfTheVatList) {
    tables::IVA_PUB = {{22, "22"_dec, "IVA ORDINARIA 22%", "22"}, {8, "0"_dec, "ESENTE", "N3"}};
    const sales::VatRate rates = sales::vatListRates();
    EXPECT_EQ(rates(22), "22"_dec);
    EXPECT_EQ(rates(8), "0"_dec);
    EXPECT_EQ(rates(99), "0"_dec);  // not in the list

    sales::MOV_X rows(1);
    rows[0].CODIVA = 22;
    rows[0].IMPORTO = "100"_dec;
    sales::DocumentTotals totals;
    config::Settings settings;
    settings.set(QStringLiteral("C_IVACON"), rt::Value(false));
    sales::CALC_IVA(rows, totals, rates, settings);
    EXPECT_EQ(totals.AIIVA1, "22"_dec);
    EXPECT_EQ(totals.ATOTFAT, "122"_dec);

    // A reload reaches the next computation.
    tables::IVA_PUB = {{22, "10"_dec, "IVA 10%", "10"}};
    EXPECT_EQ(rates(22), "10"_dec);
    tables::IVA_PUB.clear();
}

// A code another workstation added after this one read the VAT list: the totals take its rate
// from the table rather than 0, and a code the table does not hold still gets 0.
TEST_F(InvoiceTest, ACodeAddedElsewhereGetsItsRateFromTheTable) {
    tables::registerVat();
    data::GEN_DBF();
    tables::IVA_PUB = {{22, "22"_dec, "IVA ORDINARIA 22%", "22"}};
    appendRow(tables::kVatTable, {{"CODIVA", 7}, {"ALIQUOTA", 7}, {"DESIVA", "IVA 7%"}});
    const sales::VatRate rates = sales::vatListRates();
    EXPECT_EQ(rates(7), "7"_dec);
    EXPECT_EQ(rates(99), "0"_dec);
    tables::IVA_PUB.clear();
}

}  // namespace
