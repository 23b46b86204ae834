#include <Qt>

#include "config/Keys.h"
#include "data/DocumentSave.h"
#include "support/CrashChild.h"
#include "support/FormDriver.h"
#include "support/RecordingFrame.h"
#include "support/StoppedSave.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/StockCheck.h"
#include "warehouse/WarehouseFixture.h"

namespace test {
namespace {

rt::Decimal stockN(int v) {
    return rt::Decimal::fromInt(v);
}

class StockCheckTest : public TwoRegistersTest {
  protected:
    void SetUp() override {
        TwoRegistersTest::SetUp();
        warehouse::RET_DB();
        warehouse::RET_IDX();
        ASSERT_TRUE(warehouse::AGG_ART(nullptr, posting("C+", "OLIO", stockN(120))));
        ui.clear();
    }
    int adjustments() {
        int n = 0;
        data::Table t(warehouse::kAdjustmentTable);
        t->forEach([&n](rt::WorkArea&) { ++n; });
        return n;
    }
    rt::Value adjustment(const char* field) {
        data::Table t(warehouse::kAdjustmentTable);
        t->goBottom();
        return t->get(QString::fromLatin1(field));
    }
    warehouse::StockCheckBuffer buffer(int shown, int counted) {
        warehouse::StockCheckBuffer b;
        b.ACODART = QStringLiteral("OLIO");
        b.ADESART = QStringLiteral("OLIO");
        b.AGIACENZA = stockN(shown);
        b.ANUOVA = stockN(counted);
        return b;
    }
};

TEST_F(StockCheckTest, ACountedDecreaseIsAnIssueAdjustmentAndANegativeLoad) {
    warehouse::StockCheckBuffer b = buffer(120, 100);
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Posted);
    ASSERT_EQ(adjustments(), 1);
    EXPECT_EQ(rt::alltrim(adjustment("MOV").text()), "S");
    EXPECT_EQ(adjustment("QT").number(), stockN(20));
    EXPECT_EQ(adjustment("DATAREG").date(), rt::Date::today());
    EXPECT_TRUE(rt::isBlank(adjustment("UM").text()));
    EXPECT_EQ(counter("OLIO", "CARQT"), stockN(100));
    EXPECT_EQ(counter("OLIO", "SCAQT"), stockN(0));

    b = buffer(100, 130);
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Posted);
    EXPECT_EQ(rt::alltrim(adjustment("MOV").text()), "C");
    EXPECT_EQ(adjustment("QT").number(), stockN(30));
    EXPECT_EQ(counter("OLIO", "CARQT"), stockN(130));
}

TEST_F(StockCheckTest, TheSameQuantityWritesNothingAndSaysNothing) {
    warehouse::StockCheckBuffer b = buffer(120, 120);
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Unchanged);
    EXPECT_EQ(adjustments(), 0);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(StockCheckTest, AStockMovedElsewhereSinceTheDialogOpenedIsShownAndAsked) {
    warehouse::StockCheckBuffer b = buffer(120, 100);
    // Another workstation issues 5 while the dialog is open.
    ASSERT_TRUE(warehouse::AGG_ART(nullptr, posting("S+", "OLIO", stockN(5))));
    ui.answer(false);
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Asked);
    EXPECT_EQ(b.AGIACENZA, stockN(115));
    EXPECT_EQ(adjustments(), 0);
    ASSERT_EQ(ui.texts("yesno").size(), 1);
    EXPECT_TRUE(ui.texts("yesno")[0].contains("115"));

    // Asked again and confirmed: the difference is the one from the stock as it is.
    b = buffer(120, 100);
    ui.answer(true);
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Posted);
    EXPECT_EQ(adjustment("QT").number(), stockN(15));
    EXPECT_EQ(counter("OLIO", "CARQT") - counter("OLIO", "SCAQT"), stockN(100));
}

TEST_F(StockCheckTest, AnItemDeletedMeanwhileIsTold) {
    warehouse::StockCheckBuffer b = buffer(0, 10);
    b.ACODART = QStringLiteral("NESSUNO");
    EXPECT_EQ(warehouse::RET_REG(b), warehouse::StockCheckResult::Refused);
    EXPECT_EQ(adjustments(), 0);
    EXPECT_EQ(ui.texts("alert").size(), 1);
}

TEST_F(StockCheckTest, TheWindowAndItsCorrectionFromTheKeyboard) {
    RecordingFrame frame;
    FormDriver forms;
    // No access code set: nothing is asked in vain, the user is told how to set one.
    EXPECT_FALSE(rt::callFunction(QStringLiteral("VER_GIA")).logical());
    EXPECT_TRUE(forms.titles().isEmpty());
    EXPECT_EQ(ui.texts("alert"), QStringList{config::accessCodeMissingText()});
    EXPECT_FALSE(frame.lastList());
    ASSERT_TRUE(config::setAccessCode(QStringLiteral("entra")));
    forms.then([](FormSession& s) {
        s.type(QStringLiteral("Digitare la Password"), QStringLiteral("entra"));
        s.press(QStringLiteral("&CONFERMA"));
    });
    ASSERT_TRUE(rt::callFunction(QStringLiteral("VER_GIA")).logical());
    auto list = frame.lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "VERIFICA MAGAZZINO ARTICOLI");
    ASSERT_EQ(list->buttons().size(), 1u);
    EXPECT_EQ(list->buttons()[0].caption, "Rettifica Giacenza");
    // Description order: GAS, GPL, OLIO.
    list->grid().goBottom();
    rt::Grid::Page page = list->grid().page();
    ASSERT_GE(page.current, 0);
    const QStringList row = page.rows[static_cast<std::size_t>(page.current)];
    EXPECT_EQ(row[0].trimmed(), "OLIO");
    EXPECT_EQ(row[3].trimmed(), rt::alltrim(rt::transform(rt::Value(stockN(120)), rt::PC_QTA)));

    forms.then([](FormSession& s) {
        EXPECT_EQ(s.shown(QStringLiteral("CODICE")).trimmed(), "OLIO");
        s.type(QStringLiteral("NUOVA GIACENZA"), QStringLiteral("100"));
        s.press(QStringLiteral("&RETTIFICA"));
    });
    EXPECT_TRUE(list->key(Qt::Key_Return));
    EXPECT_EQ(forms.titles().last(), "Rettifica Giacenze Articolo");
    EXPECT_EQ(counter("OLIO", "CARQT"), stockN(100));
    EXPECT_TRUE(ui.shown(QStringLiteral("Giacenze aggiornate !")));
}

// A correction stopped at each of its row writes in turn (the second time with the index it
// was writing damaged too): after the next start the adjustment is there with its counter
// moved, or neither.

TEST_F(StockCheckTest, ACorrectionStoppedAtAnyWriteIsPutBackWhole) {
    // The start recounts the items from their rows: the stock the correction starts from.
    ASSERT_TRUE(startAgain());
    const rt::Decimal shown = counter("OLIO", "CARQT") - counter("OLIO", "SCAQT");
    const rt::Decimal counted = shown + stockN(100);
    bool finished = false;
    for (int run = 2; !finished && run < 80; ++run) {
        const int step = run / 2;
        const bool damage = run % 2 == 1;
        SCOPED_TRACE("step " + std::to_string(step) + (damage ? " damaged index" : ""));
        const int status = inChildStoppedAt(step, [&] {
            warehouse::StockCheckBuffer b = buffer(0, 0);
            b.AGIACENZA = shown;
            b.ANUOVA = counted;
            return warehouse::RET_REG(b) == warehouse::StockCheckResult::Posted ? 0 : 1;
        });
        ASSERT_TRUE(status == 0 || status == crash::kStopped) << status;
        finished = status == 0;
        if (damage) damageLastWrittenIndex();
        EXPECT_TRUE(startAgain());
        EXPECT_EQ(adjustments(), finished ? 1 : 0);
        EXPECT_EQ(counter("OLIO", "CARQT") - counter("OLIO", "SCAQT"), finished ? counted : shown);
        for (const QString& table : {warehouse::kAdjustmentTable, parties::kItemTable}) {
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << table.toStdString();
        }
        if (HasFailure()) return;
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace test
