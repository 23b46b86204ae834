// A list of a period over its date tag seeks the period's first key and stops after its last:
// it shows the rows the period's condition alone shows, at every edge of the month, and reads
// only those.
#include <gtest/gtest.h>

#include "lists/Brw.h"
#include "lists/ListFixture.h"
#include "lists/Period.h"
#include "lists/TableModel.h"

namespace {

using test::allRows;

class PeriodKeysTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // Two rows a day from 20 January to 10 May 2024, every fifth deleted, and a row
        // without a date; tag 1 the date as text joined to the code, tag 2 the date alone.
        createTable("MOVIM", {{"DATAREG", 'D', 8, 0}, {"CODART", 'C', 15, 0}},
                    {"DTOS(DATAREG)-CODART", "DATAREG", "CODART"});
        auto t = exclusive("MOVIM");
        int n = 0;
        for (rt::Date d = rt::Date::fromYmd(2024, 1, 20); d <= rt::Date::fromYmd(2024, 5, 10);
             d = d.addDays(1)) {
            for (const char* code : {"OLIO", "GAS"}) {
                t->append();
                t->setDate(0, static_cast<std::int32_t>(d.jdn()));
                t->setFieldBytes(1, code);
                if (++n % 5 == 0) t->deleteRow();
            }
        }
        t->append();
        t->setFieldBytes(1, "SENZA DATA");
    }

    // The list of the period on tag `tag`; withKeys false: the period kept by its condition
    // alone, as the lists did before they sought it.
    std::shared_ptr<lists::ListScreen> open(const lists::RegisterPeriod& p, int tag,
                                            bool withKeys) {
        lists::BrwSpec s;
        s.table = "MOVIM";
        s.tag = tag;
        s.title = "MOVIMENTI";
        s.prefix = "TST_";
        s.columns = {{"Riga",
                      [](const rt::WorkArea& r) {
                          return QString::fromStdString(r.get("DATAREG").date().dtos()) +
                                 QLatin1Char(' ') + r.get("CODART").text().trimmed() +
                                 QLatin1Char(' ') + QString::number(r.recno());
                      },
                      60, false, 1},
                     {"Articolo", [](const rt::WorkArea& r) { return r.get("CODART").text(); }, 40,
                      false, 3}};
        s.filter = lists::periodRowFilter(p, "DATAREG", tag);
        if (!withKeys) s.filter.period = {};
        EXPECT_TRUE(lists::openBrowseWindow(s));
        return frame.lastList();
    }

    static QStringList backwards(rt::Grid& grid) {
        QStringList out;
        rt::ListModel& m = grid.model();
        m.goBottom();
        while (!m.atEnd()) {
            out.prepend(m.cell(0).trimmed());
            if (m.skip(-1) != -1) break;
        }
        return out;
    }
};

lists::RegisterPeriod month(int m) {
    lists::RegisterPeriod p;
    p.option = lists::RegisterPeriod::Month;
    p.month = m;
    p.year = 2024;
    return p;
}

lists::RegisterPeriod range(int m1, int d1, int m2, int d2) {
    lists::RegisterPeriod p;
    p.option = lists::RegisterPeriod::Range;
    p.from = rt::Date::fromYmd(2024, m1, d1);
    p.to = rt::Date::fromYmd(2024, m2, d2);
    return p;
}

TEST_F(PeriodKeysTest, AListOfAPeriodShowsTheRowsItsConditionShowsAtEveryEdge) {
    struct Case {
        const char* name;
        lists::RegisterPeriod period;
        bool empty;
    } cases[] = {
        {"febbraio, bisestile", month(2), false},
        {"marzo", month(3), false},
        {"gennaio, dal 20", month(1), false},
        {"maggio, fino al 10", month(5), false},
        {"giugno, vuoto", month(6), true},
        {"dal 29/2 all'1/4", range(2, 29, 4, 1), false},
        {"dall'1/3 al 31/3", range(3, 1, 3, 31), false},
        {"il 31/3", range(3, 31, 3, 31), false},
        {"fino ad oggi", lists::RegisterPeriod::current(), false},
    };
    cases[8].period.option = lists::RegisterPeriod::UpToToday;
    for (const Case& c : cases) {
        for (int tag : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", tag " + std::to_string(tag));
            auto before = open(c.period, tag, false);
            rt::Grid& old = *before->context()->grid;
            const QStringList shown = allRows(old, 0);
            const std::uint64_t oldSteps = rt::area(before->context()->alias)->table().steps();
            EXPECT_EQ(shown.isEmpty(), c.empty);
            before->closeWindow();

            auto list = open(c.period, tag, true);
            rt::Grid& grid = *list->context()->grid;
            const QString alias = list->context()->alias;
            EXPECT_EQ(allRows(grid, 0), shown);
            if (c.period.option == lists::RegisterPeriod::Month && c.period.month == 3)
                EXPECT_LT(rt::area(alias)->table().steps() * 2, oldSteps);
            EXPECT_EQ(backwards(grid), shown);

            // A filter of the user's stands on the period's; another order keeps its rows.
            lists::applyFilter(alias,
                               list->context()->baseFilter.joined(
                                   {{}, {{"CODART", lists::FieldTest::Kind::StartsWith, "GAS"}}}));
            QStringList gasRows;
            for (const QString& r : shown)
                if (r.section(QLatin1Char(' '), 1, 1) == QLatin1String("GAS")) gasRows << r;
            EXPECT_EQ(allRows(grid, 0), gasRows);
            lists::applyFilter(alias, list->context()->baseFilter);
            grid.headerClick(1);
            QStringList other = allRows(grid, 0), sorted = shown;
            other.sort();
            sorted.sort();
            EXPECT_EQ(other, sorted);
            list->closeWindow();
        }
    }
}

}  // namespace
