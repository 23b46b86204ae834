#include <QFile>
#include <QtEndian>

#include "ReportFixture.h"
#include "print/FileXls.h"
#include "print/WorkAreaSource.h"
#include "runtime/WorkArea.h"
#include "support/TempDir.h"
#include "xbase/Dbf.h"

namespace {

using namespace rt;

// A table "IMPORTI" with the amounts 10, 2.5 and 1000000 in its selected work area.
class WorkAreaReportTest : public test::ReportTest {
  protected:
    WorkAreaReportTest() {
        print::clearXlsListsForTests();
        xbase::createDbf("IMPORTI.DBF", {{"IMPORTO", 'N', 12, 2}});
        WorkArea* a = openArea(1, "IMPORTI", "IMP_1", true);
        for (const Decimal& d : {"10"_dec, "2.5"_dec, "1000000"_dec}) {
            EXPECT_TRUE(a->append());
            a->put("IMPORTO", Value(d));
        }
        a->goTop();
        selectArea(1);
    }
    ~WorkAreaReportTest() override { closeAllAreas(); }

    std::unique_ptr<print::TXReport> report() {
        print::TReport::Spec s = spec(true);
        s.name = "Importi";
        print::RPTBEGIN(s);
        print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Importo"))},
                             .data = {print::ValueCb([] { return currentArea()->get("IMPORTO"); })},
                             .size = 14,
                             .pictures = {QStringLiteral("@E 999,999,999.99")},
                             .total = true});
        return print::RPTEND();
    }

    test::TempDir dir;
};

TEST_F(WorkAreaReportTest, WalksTheSelectedAreaToItsEnd) {
    auto r = report();
    r->Activate();
    ASSERT_EQ(preview.pages.size(), 1u);
    QStringList amounts;
    for (const TextCall* t : preview.pages[0].texts())
        if (t->col == r->aCols[0] && t->width > 0 && t->text.trimmed() != "Importo")
            amounts << t->text.trimmed();
    EXPECT_EQ(amounts, (QStringList{"10,00", "2,50", "1.000.000,00", "1.000.012,50"}));
    EXPECT_TRUE(currentArea()->eof());
}

TEST_F(WorkAreaReportTest, SpreadsheetExportRunsTheAreaAgainWithTypedCells) {
    auto r = report();
    preview.onShow = [](print::TPrinter&, print::TReport* rep) {
        static_cast<print::TXReport*>(rep)->SaveXLS();
    };
    r->Activate();
    QFile f("IMPORTI.XLS");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Cells of column 1 from row 6: INTEGER 10, NUMBER 2.5, NUMBER 1000000, the total.
    QList<QPair<int, double>> cells;
    QStringList formats;
    for (int at = 0; at + 4 <= all.size();) {
        const int number = qFromLittleEndian<quint16>(all.constData() + at);
        const int length = qFromLittleEndian<quint16>(all.constData() + at + 2);
        const char* d = all.constData() + at + 4;
        const int row = qFromLittleEndian<quint16>(d) + 1;
        if (number == 0x1E) formats << QString::fromLatin1(d + 1, quint8(d[0]));
        if (number == 2 && row >= 6) cells.append({2, qFromLittleEndian<quint16>(d + 7)});
        if (number == 3 && row >= 6) {
            double v;
            std::memcpy(&v, d + 7, 8);
            cells.append({3, v});
        }
        at += 4 + length;
    }
    EXPECT_EQ(formats, (QStringList{"General", "#,##0.00"}));
    EXPECT_EQ(cells, (QList<QPair<int, double>>{{2, 10}, {3, 2.5}, {3, 1000000}, {3, 1000012.5}}));
}

TEST_F(WorkAreaReportTest, SourceFollowsTheAreaAndEndsWhenItCloses) {
    print::WorkAreaSource s(1);
    s.goTop();
    EXPECT_EQ(s.skip(1), 1);
    EXPECT_EQ(s.skip(5), 4);  // one row left before the end
    EXPECT_TRUE(s.eof());
    closeArea(1);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.skip(1), 0);
    EXPECT_EQ(print::WorkAreaSource::current(), nullptr);
}

}  // namespace
