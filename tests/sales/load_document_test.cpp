// The goods receipt's dialog over the tables: the supplier found by code or name, a stored
// receipt's number filling its date and the date loading its lines, the refusals of the
// supplier's list of receipts, the save and the question before leaving.
#include "sales/invoices/LoadDocument.h"
#include "warehouse/WarehouseLoads.h"

using rt::operator""_dec;

namespace test {
namespace {

class LoadDocumentTest : public LoadsTest {
  protected:
    void SetUp() override {
        LoadsTest::SetUp();
        std::vector<warehouse::LoadLine> doc = {loadLine("GAS", "100", "1.2345", "20", "83", "99"),
                                                loadLine("OLIO", "4", "5")};
        warehouse::LoadHeader h = receipt("DDT 9", day(5));
        h.ADATACAR = day(6);
        ASSERT_TRUE(warehouse::MCAR_SALVA(h, doc, "160"_dec, true));
        ui.clear();
        doc_.h.ADATACAR = day(10);
        sales::appendBlankLoadRows(doc_.rows, 40);
    }
    sales::LoadDocument doc_;
};

TEST_F(LoadDocumentTest, TheNumberFillsTheDateAndTheDateLoadsTheLines) {
    doc_.ASRCFOR = "eni";
    ASSERT_TRUE(sales::MCAR_FOR(doc_));  // the beginning of the name
    EXPECT_EQ(doc_.h.ACODFOR, 7);
    EXPECT_EQ(doc_.h.ADESFOR, "ENI SPA");
    EXPECT_EQ(doc_.ASRCFOR.trimmed(), "7");

    doc_.h.ACARNUM = "DDT 9";
    sales::MCAR_CHK_NUMBER(doc_);
    EXPECT_EQ(doc_.h.ACARDEL, day(5));
    EXPECT_EQ(doc_.h.ADATACAR, day(6));
    EXPECT_EQ(rt::alltrim(doc_.h.AFATNUM), "FDDT 9");
    EXPECT_EQ(doc_.h.AMODO, 1);  // no lines loaded yet
    ASSERT_TRUE(sales::MCAR_CHK_DATE(doc_));
    EXPECT_EQ(doc_.h.AMODO, 2);
    ASSERT_EQ(doc_.rows.size(), 22u);  // the two lines and 20 blank ones
    EXPECT_EQ(rt::alltrim(doc_.rows[0].CODART), "GAS");
    EXPECT_EQ(doc_.rows[0].SCO, "20"_dec);

    doc_.h.ACARNUM = "DDT 10";  // not a stored number: the date is cleared
    sales::MCAR_CHK_NUMBER(doc_);
    EXPECT_TRUE(doc_.h.ACARDEL.isEmpty());
}

// The number fills the date; leaving the date as it was filled must load the receipt, and
// leaving it again must not load it over the lines being edited.
TEST_F(LoadDocumentTest, LeavingTheFilledDateLoadsTheReceipt) {
    std::unique_ptr<rt::Form> form = sales::loadDocumentForm(doc_, sales::saveLoadDocument);
    forms.then([this](FormSession& s) {
        ASSERT_TRUE(s.type("FORNITORE", "7"));
        ASSERT_TRUE(s.type("NUM. DOC.", "DDT 9"));
        ASSERT_TRUE(s.enter(s.field("DATA DOC.")));
        EXPECT_EQ(doc_.h.ACARDEL, day(5));
        EXPECT_EQ(doc_.h.AMODO, 1);
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);  // Tab, the date untouched
        EXPECT_EQ(doc_.h.AMODO, 2);
        ASSERT_EQ(doc_.rows.size(), 22u);
        EXPECT_EQ(rt::alltrim(doc_.rows[0].CODART), "GAS");
        EXPECT_EQ(s.focusedGrid(), 0);

        doc_.rows.erase(doc_.rows.begin() + 1);  // OLIO removed in the grid
        ASSERT_TRUE(s.enter(s.field("DATA DOC.")));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(doc_.rows.size(), 21u);
    });
    ui.answers({true});
    rt::showForm(*form);
    EXPECT_EQ(forms.pending(), 0);
}

TEST_F(LoadDocumentTest, AReceiptReopenedLessALineIsSavedFromTheDialog) {
    EXPECT_FALSE(sales::MCAR_RCH(doc_));
    EXPECT_EQ(ui.texts("alert"), QStringList{"NESSUN FORNITORE SELEZIONATO !"});
    doc_.ASRCFOR = "8";
    ASSERT_TRUE(sales::MCAR_FOR(doc_));
    ui.clear();
    EXPECT_FALSE(sales::MCAR_RCH(doc_));
    EXPECT_EQ(ui.texts("alert"), QStringList{"NESSUN CARICO MAGAZZINO TROVATO !"});

    doc_.ASRCFOR = "7";
    ASSERT_TRUE(sales::MCAR_FOR(doc_));
    doc_.h.ACARNUM = "DDT 9";
    doc_.h.ACARDEL = day(5);
    ASSERT_TRUE(sales::MCAR_CHK_DATE(doc_));
    doc_.rows.erase(doc_.rows.begin() + 1);  // OLIO removed
    forms.then([](FormSession& s) { EXPECT_TRUE(s.press("&REGISTRA CARICO MAGAZZINO")); });
    std::unique_ptr<rt::Form> form = sales::loadDocumentForm(doc_, sales::saveLoadDocument);
    EXPECT_EQ(rt::showForm(*form), 1);
    EXPECT_TRUE(doc_.saved);
    EXPECT_EQ(doc_.rows.size(), 21u);  // checking the header loaded nothing over the lines
    EXPECT_EQ(ui.texts("info"), QStringList{"CARICO MAGAZZINO SALVATO !"});
    EXPECT_EQ(counter("OLIO", "CARQT"), rt::Decimal());
    EXPECT_EQ(counter("GAS", "CARQT"), "100"_dec);
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(doc_.totals.ATOTIMP, "98.76"_dec);
    EXPECT_EQ(ledger()[0].total, doc_.totals.ATOTFAT);
}

TEST_F(LoadDocumentTest, LeavingAsksFirst) {
    std::unique_ptr<rt::Form> form = sales::loadDocumentForm(doc_, sales::saveLoadDocument);
    forms.then([](FormSession& s) {
        s.press(QStringLiteral("&ESCI"));
        EXPECT_TRUE(s.isOpen());  // No, preselected
        s.press(QStringLiteral("&ESCI"));
    });
    ui.answers({false, true});
    EXPECT_EQ(rt::showForm(*form), 0);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Uscire da Carico Magazzino ?"));
    EXPECT_FALSE(doc_.saved);
}

}  // namespace
}  // namespace test
