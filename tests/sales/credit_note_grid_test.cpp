// The credit note's line grid and NOT_KEY, with stand-in pickers: the walk over a row's cells,
// the cells offered again while 0, the column cursor, Esc and Del, the totals after every key.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include "runtime/Globals.h"
#include "sales/notes/CreditNoteGrid.h"
#include "sales/notes/CreditNoteSave.h"
#include "support/ScriptedUi.h"
#include "tables/Vat.h"

using rt::operator""_dec;

namespace test {
namespace {

using sales::NoteLineEditor;

class CreditNoteGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedVat = tables::IVA_PUB;
        tables::IVA_PUB = {{22, "22"_dec, "IVA 22%", ""},
                           {10, "10"_dec, "IVA 10%", ""},
                           {4, "4"_dec, "IVA 4%", ""},
                           {5, "5"_dec, "IVA 5%", ""},
                           {41, "0"_dec, "ESENTE", ""}};
        savedQta = rt::PC_QTA;
        savedPu = rt::PC_PU;
        rt::PC_QTA = QStringLiteral("@E 9,999,999.999");
        rt::PC_PU = QStringLiteral("@E 99999.9999");
        b = sales::creditNoteModule().blank();
        b.ANOTDEL = rt::Date::fromYmd(2026, 12, 15);
        sales::appendBlankRows(rows, 3);
        services.pickItem = [this](QString& code, parties::ItemPick& pick) {
            picked << code.trimmed();
            if (code.trimmed() != "GAS") return false;  // the pick list closed
            pick.ACODART = QStringLiteral("GAS");
            pick.ADESART = QStringLiteral("GASOLIO AUTOTRAZIONE");
            pick.ACODIVA = 22;
            pick.APRVEN = "1.25"_dec;
            return true;
        };
        services.pickVat = [](int& code) { return code == 0 || tables::findVat(code) != nullptr; };
        services.confirm = [this](const QString& q) {
            asked << q;
            return answer;
        };
    }
    void TearDown() override {
        tables::IVA_PUB = savedVat;
        rt::PC_QTA = savedQta;
        rt::PC_PU = savedPu;
    }

    // Types the text into the open cell (replacing it) and confirms it.
    void cell(NoteLineEditor& e, const QString& text) {
        e.NOT_KEY(Qt::Key_Home);
        for (int i = 0; i < 60; ++i) e.NOT_KEY(Qt::Key_Delete);
        e.NOT_KEY(0, text);
        e.NOT_KEY(Qt::Key_Return);
    }

    std::vector<tables::VatEntry> savedVat;
    QString savedQta, savedPu;
    sales::CreditNoteBuffer b;
    sales::MOV_X rows;
    sales::NoteLineServices services;
    QStringList picked, asked;
    bool answer = true;
    ScriptedUi ui;
};

TEST_F(CreditNoteGridTest, AnItemRowWalksCodeVatQuantityPriceAndStartsTheNextRow) {
    rows[0].PU = "9"_dec;  // the item's sale price replaces it
    NoteLineEditor e(rows, b, services);
    EXPECT_EQ(e.currentColumn(), sales::kNoteCode);
    e.NOT_KEY(Qt::Key_Return);
    ASSERT_TRUE(e.editing());
    EXPECT_EQ(e.editedColumn(), sales::kNoteCode);
    cell(e, "GAS");
    EXPECT_EQ(rows[0].CODART.trimmed(), "GAS");
    EXPECT_EQ(rows[0].DESART.trimmed(), "GASOLIO AUTOTRAZIONE");
    EXPECT_EQ(rows[0].PU, "1.25"_dec);
    // Past the description: the code is not blank.
    EXPECT_EQ(e.editedColumn(), sales::kNoteVat);
    e.NOT_KEY(Qt::Key_Return);  // 22 as the item gave it
    EXPECT_EQ(e.editedColumn(), sales::kNoteQuantity);
    cell(e, "0");  // offered again while 0
    EXPECT_EQ(e.editedColumn(), sales::kNoteQuantity);
    cell(e, "100");
    EXPECT_EQ(rows[0].IMPORTO, "125"_dec);
    EXPECT_EQ(e.editedColumn(), sales::kNotePrice);
    cell(e, "1,5");
    EXPECT_EQ(rows[0].PU, "1.5"_dec);
    EXPECT_EQ(rows[0].IMPORTO, "150"_dec);
    // The next row's first cell, and the totals of the row as it is now.
    EXPECT_TRUE(e.editing());
    EXPECT_EQ(e.cursor(), 1u);
    EXPECT_EQ(e.editedColumn(), sales::kNoteCode);
    EXPECT_EQ(b.ATOTIMP, "150"_dec);
    EXPECT_EQ(b.ATOTIVA, "33"_dec);
    EXPECT_EQ(b.ATOTNOT, "183"_dec);
    EXPECT_EQ(b.ATOTFAT, "183"_dec);
    EXPECT_EQ(b.AFATDEL, b.ANOTDEL);
    // An unknown code keeps the cell open; Esc gives the row up at the first column.
    cell(e, "XYZ");
    EXPECT_EQ(e.editedColumn(), sales::kNoteCode);
    e.NOT_KEY(Qt::Key_Escape);
    EXPECT_FALSE(e.editing());
    EXPECT_EQ(e.currentColumn(), sales::kNoteCode);
    EXPECT_TRUE(rows[1].CODART.trimmed().isEmpty());
    EXPECT_EQ(picked, (QStringList{"GAS", "XYZ"}));
}

TEST_F(CreditNoteGridTest, AFreeTextRowStartsAtTheDescriptionUnderTheColumnCursor) {
    NoteLineEditor e(rows, b, services);
    e.setCursor(2);  // the last row: a blank one follows it once the price is confirmed
    e.NOT_KEY(Qt::Key_Right);
    EXPECT_EQ(e.currentColumn(), sales::kNoteDescription);
    EXPECT_FALSE(e.editing());
    e.NOT_KEY(Qt::Key_Return);
    EXPECT_EQ(e.editedColumn(), sales::kNoteDescription);
    cell(e, "SCONTO CONCORDATO");
    EXPECT_EQ(e.editedColumn(), sales::kNoteVat);
    cell(e, "0");  // a VAT code of 0 is offered again
    EXPECT_EQ(e.editedColumn(), sales::kNoteVat);
    cell(e, "10");
    cell(e, "1");
    cell(e, "40");
    EXPECT_EQ(rows[2].DESART.trimmed(), "SCONTO CONCORDATO");
    EXPECT_EQ(rows[2].CODIVA, 10);
    EXPECT_EQ(rows[2].IMPORTO, "40"_dec);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(e.cursor(), 3u);
    EXPECT_EQ(b.ATOTNOT, "44"_dec);
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(CreditNoteGridTest, AFifthVatCodeIsRefusedAtItsCell) {
    const int codes[] = {22, 10, 4, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        rows[i].CODIVA = codes[i];
        rows[i].DESART = QStringLiteral("R");
        rows[i].IMPORTO = "10"_dec;
    }
    sales::appendBlankRows(rows, 2);
    rows[3].CODIVA = 5;
    rows[3].DESART = QStringLiteral("R");
    rows[3].IMPORTO = "10"_dec;
    NoteLineEditor e(rows, b, services);
    e.setCursor(4);
    e.NOT_KEY(Qt::Key_Right);
    e.NOT_KEY(Qt::Key_Return);
    cell(e, "EXTRA");
    cell(e, "41");
    EXPECT_EQ(e.editedColumn(), sales::kNoteVat);
    EXPECT_EQ(rows[4].CODIVA, 0);
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].contains("quinto"));
    cell(e, "22");  // one of the four is taken
    EXPECT_EQ(e.editedColumn(), sales::kNoteQuantity);
}

TEST_F(CreditNoteGridTest, DelAsksAndRemovesTheRowAndTheAmountIsNeverEdited) {
    rows[0].DESART = QStringLiteral("PRIMA");
    rows[1].DESART = QStringLiteral("SECONDA");
    NoteLineEditor e(rows, b, services);
    answer = false;
    e.NOT_KEY(Qt::Key_Delete);
    EXPECT_EQ(rows.size(), 3u);
    answer = true;
    e.NOT_KEY(Qt::Key_Delete);
    EXPECT_EQ(asked, (QStringList{"Cancellare Rigo ?", "Cancellare Rigo ?"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DESART, "SECONDA");
    for (int i = 0; i < 8; ++i) e.NOT_KEY(Qt::Key_Right);
    EXPECT_EQ(e.currentColumn(), sales::kNoteAmount);
    e.NOT_KEY(Qt::Key_Return);
    EXPECT_EQ(e.editedColumn(), sales::kNotePrice);
    // A key the editor does not use goes back to the dialog.
    e.NOT_KEY(Qt::Key_Escape);
    EXPECT_FALSE(e.NOT_KEY(Qt::Key_Tab));
}

}  // namespace
}  // namespace test
