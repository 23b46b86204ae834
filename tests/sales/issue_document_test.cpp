// The issue document's dialog: the number it needs, the save with the lines of the grid and
// the question before leaving unsaved work.
#include <gtest/gtest.h>

#include "runtime/Globals.h"
#include "sales/invoices/IssueDocument.h"
#include "support/FormDriver.h"
#include "support/KeptPictures.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"

using namespace sales;

namespace {

// SetUp builds one document on a fixed date for customer 7, with three rows of which only the
// first is filled. It then builds the form over that document. The save callback counts its calls,
// keeps the number and the lines it gets, writes 41 into the first line's IDREG, and returns true.
class IssueDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::PRG_TIT = QStringLiteral("QUILMAR");
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
        doc.b.AFATDEL = rt::Date::fromYmd(2024, 3, 5);
        doc.b.ACODCLI = 7;
        appendBlankRows(doc.rows, 3);
        doc.rows[0].CODART = QStringLiteral("GASOLIO");
        doc.rows[0].CODIVA = 22;
        doc.rows[0].QT = rt::Decimal::fromInt(100);
        doc.rows[0].IMPORTO = rt::Decimal::fromInt(150);
        form = issueDocumentForm(
            doc, [this](const IssueDocument& d, std::vector<warehouse::PostingRow>& lines) {
                ++saves;
                savedNumber = d.b.AFATNUM;
                saved = lines;
                lines[0].IDREG = 41;
                return true;
            });
    }

    test::KeptPictures keptPictures;  // the pictures set above go back when the test ends
    test::ScriptedUi ui;
    test::FormDriver forms;
    IssueDocument doc;
    std::unique_ptr<rt::Form> form;
    int saves = 0;
    int savedNumber = 0;
    std::vector<warehouse::PostingRow> saved;
};

TEST_F(IssueDocumentTest, SavesTheLinesOnceANumberIsGiven) {
    forms.then([](test::FormSession& s) {
        EXPECT_FALSE(s.press(QStringLiteral("&SCARICA")));  // no number yet
        ASSERT_TRUE(s.type(QStringLiteral("DOC. N."), QStringLiteral("12")));
        EXPECT_TRUE(s.press(QStringLiteral("&SCARICA")));
    });
    // showForm returns 1 once the save has gone through.
    EXPECT_EQ(rt::showForm(*form), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(savedNumber, 12);
    // All three grid lines reach the save, the two blank ones included.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].CODART, QStringLiteral("GASOLIO"));
    EXPECT_EQ(saved[0].IMP, rt::Decimal::fromInt(150));
    EXPECT_EQ(doc.NOK, 2);
    EXPECT_EQ(doc.b.ATOTIMP, rt::Decimal::fromInt(150));  // the totals of the rows
    EXPECT_EQ(doc.b.ATOTKG, rt::Decimal());
    EXPECT_EQ(doc.b.ATOTCOL, rt::Decimal::fromInt(1));
}

TEST_F(IssueDocumentTest, LeavingUnsavedWorkAsksFirst) {
    forms.then([](test::FormSession& s) {
        s.press(QStringLiteral("&ESCI"));
        EXPECT_TRUE(s.isOpen());  // No, preselected
        s.press(QStringLiteral("&ESCI"));
    });
    // The first answer, No, keeps the form open. The second, Yes, closes it with 0 and without a
    // save.
    ui.answers({false, true});
    EXPECT_EQ(rt::showForm(*form), 0);
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Uscire dallo Scarico Magazzino ?"));
    EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("QUILMAR"));
}

}  // namespace
