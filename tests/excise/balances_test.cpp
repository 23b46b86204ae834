/*
 * Tests the excise balance reports: MOV_GIA's end-of-day balances, MOV_RGS's running balances
 * after each movement, the report titles, the alert for a register with no rows, and BalanceRows
 * walked directly. The fixture creates two registers, A1 and A2, for one product, and fill() saves
 * six movements through the warehouse save path. Each report goes to the recording preview.
 * dataLines() turns its pages into rows of trimmed texts, which the tests compare line by line.
 */
#include <QRegularExpression>
#include <map>

#include "ExciseFixture.h"
#include "config/Settings.h"
#include "excise/movements/Balances.h"
#include "lists/TableModel.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

// The data lines of recorded report pages: the texts of every row whose first text is a
// date, left to right, trimmed.
std::vector<QStringList> dataLines(const std::vector<rt::RecordedPage>& pages) {
    // Anchored to a whole dd-mm-yyyy text, so heading texts such as "Data: ..." never start a data
    // line.
    static const QRegularExpression date(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$"));
    std::vector<QStringList> out;
    for (const rt::RecordedPage& page : pages) {
        // The ordered map keys rows ascending, so lines come out top to bottom whatever order the
        // texts were drawn in.
        std::map<int, std::vector<const rt::TextCall*>> rows;
        for (const rt::TextCall* t : page.texts()) rows[t->row].push_back(t);
        for (auto& [row, texts] : rows) {
            // Sorting by column puts each line's texts left to right.
            std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->col < b->col; });
            QStringList line;
            for (const rt::TextCall* t : texts) line << t->text.trimmed();
            if (!line.isEmpty() && date.match(line.front()).hasMatch()) out.push_back(line);
        }
    }
    return out;
}

class BalanceTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        // A second register on the same product lets the tests check that one register's report
        // leaves out the other's movements.
        addRegister({"IT00TEST", "A1", "GASOLIO AGRICOLO", "OLIMDA", "GASOLIO"});
        addRegister({"IT00TEST", "A2", "ALTRO", "OLIMDA", "GASOLIO"});
        addProduct("GASOLIO");
        excise::LOAD_INIT();
    }

    void add(const char* kind, int d, const char* kg, const char* lt, const char* la,
             const char* density = "0", const char* proto = "A1") {
        // Quantities are given as strings and parsed with parseOrZero, so "0" or an empty string
        // counts as zero.
        MovementBuffer b = movement(kind, day(d), "GASOLIO", rt::Decimal::parseOrZero(kg),
                                    rt::Decimal::parseOrZero(lt), "IT00TEST", proto);
        b.AQTLA = rt::Decimal::parseOrZero(la);
        b.ADENSITA = rt::Decimal::parseOrZero(density);
        // The destination carries the day, so a report line can be matched to the row it came
        // from.
        b.ADESTINA = QStringLiteral("CLIENTE %1").arg(d);
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }

    void fill() {
        add("C", 1, "100", "120", "121", "0.8333");
        // The book stock replaces the balances rather than adding to them: 500/600/610 instead of
        // 100+500 and so on.
        add("G", 1, "500", "600", "610", "0.8330");  // after the load of its day: restarts
        add("S", 2, "30", "36", "37", "0.8400");
        add("S", 2, "20", "24", "25", "0.8410");
        add("C", 3, "50", "60", "61", "0.8350");
        // Day 2 is saved out of order and on register A2, so neither A1 report may show it.
        add("C", 2, "999", "999", "999", "0.9", "A2");  // another register
    }
};

TEST_F(BalanceTest, DailyBalancesEndEachDayAndABookStockRestartsThem) {
    fill();
    excise::MOV_GIA("IT00TEST", "A1");
    ASSERT_EQ(preview.shows, 1);
    // Day 2 starts from 500/600/610 and takes away both unloads: 500-30-20=450, 600-36-24=540,
    // 610-37-25=548. Day 3 adds the load: 500, 600, 609.
    const std::vector<QStringList> lines = dataLines(preview.pages);
    // Date, product, density of the day's last row, three balances at the end of the day.
    const std::vector<QStringList> expected = {
        {"01-03-2024", "GASOLIO", "0,8330", "500,000", "600,000", "610,000"},
        {"02-03-2024", "GASOLIO", "0,8410", "450,000", "540,000", "548,000"},
        {"03-03-2024", "GASOLIO", "0,8350", "500,000", "600,000", "609,000"},
    };
    EXPECT_EQ(lines, expected) << preview.pages.front().dump().toStdString();
}

TEST_F(BalanceTest, MovementBalancesAfterEveryRow) {
    fill();
    excise::MOV_RGS("IT00TEST", "A1");
    ASSERT_EQ(preview.shows, 1);
    const std::vector<QStringList> lines = dataLines(preview.pages);
    ASSERT_EQ(lines.size(), 5u) << preview.pages.front().dump().toStdString();
    // Tag 1 order: within a day the load before the book stock.
    const QStringList kinds = {lines[0][1], lines[1][1], lines[2][1], lines[3][1], lines[4][1]};
    EXPECT_EQ(kinds, (QStringList{"Car", "Gia", "Sca", "Sca", "Car"}));
    EXPECT_EQ(lines[0].mid(lines[0].size() - 3), (QStringList{"100,000", "120,000", "121,000"}));
    EXPECT_EQ(lines[1].mid(lines[1].size() - 3), (QStringList{"500,000", "600,000", "610,000"}));
    // After the first unload the balances are 500-30=470, 600-36=564 and 610-37=573.
    EXPECT_EQ(lines[2].mid(lines[2].size() - 3), (QStringList{"470,000", "564,000", "573,000"}));
    EXPECT_EQ(lines[4].mid(lines[4].size() - 3), (QStringList{"500,000", "600,000", "609,000"}));
    EXPECT_TRUE(lines[2].contains("CLIENTE 2"));
}

TEST_F(BalanceTest, TitlesNameTheCompanyAndTheRegister) {
    fill();
    config::Settings s = config::Settings::read();
    // The padding around the two parts checks that the title trims each one and joins them with a
    // single space.
    s.set("C_RAG1", QStringLiteral("DEPOSITO ROSSI  "));
    s.set("C_RAG2", QStringLiteral(" SRL"));
    s.save();
    excise::MOV_RGS("IT00TEST", "A1");
    ASSERT_EQ(preview.shows, 1);
    const rt::RecordedPage& page = preview.pages.front();
    EXPECT_NE(page.findText("DEPOSITO ROSSI SRL"), nullptr) << page.dump().toStdString();
    EXPECT_NE(page.findText("IT00TEST/A1 - GASOLIO AGRICOLO"), nullptr);
    EXPECT_NE(page.findTextContaining("Data: "), nullptr);
    EXPECT_NE(page.findTextContaining("Pag.    1"), nullptr);
    EXPECT_NE(page.findText(QString::fromUtf8("GIA LT.15°")), nullptr);
}

TEST_F(BalanceTest, ARegisterWithoutRowsSaysSoInBothPreviews) {
    excise::MOV_RGS("IT00TEST", "A1");
    excise::MOV_GIA("IT00TEST", "A1");
    EXPECT_EQ(preview.shows, 0);
    EXPECT_EQ(ui.texts("alert"),
              (QStringList{"Nessun movimento trovato !", "Nessun movimento trovato !"}));
    // Even when only the alert is shown, no work area stays open.
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(BalanceTest, BalanceRowsRestartFromTheTopForEveryRun) {
    fill();
    data::Table movements(excise::kMovementTable);
    ASSERT_TRUE(movements);
    movements->selectTag(1);
    excise::BalanceRows rows(movements.alias(), true);
    for (int run = 0; run < 2; ++run) {
        // Each run calls goTop again, and both runs expect the same values, so no balance carries
        // over from the run before.
        rows.goTop();
        std::vector<rt::Decimal> kg;
        // There is one value per day: 500, then 450 plus A2's 999 = 1449, then +50 = 1499.
        for (; !rows.eof(); rows.skip(1)) kg.push_back(rows.line().balanceKg);
        // Without the register filter the other register's load counts on day 2.
        EXPECT_EQ(kg, (std::vector<rt::Decimal>{"500"_dec, "1449"_dec, "1499"_dec}));
    }
}

}  // namespace
}  // namespace test
