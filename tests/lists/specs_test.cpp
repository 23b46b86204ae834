#include <gtest/gtest.h>

#include "lists/Browse.h"
#include "lists/ListFixture.h"
#include "lists/Specs.h"

namespace {

using lists::XBRW_SEEKSPEC;
using lists::XBRW_TITLESPEC;

TEST(TitleSpec, SingularAndPlural) {
    struct Case {
        const char* spec;
        const char* singular;
        const char* plural;
    } cases[] = {
        {"Cliente/i", "Cliente", "Clienti"},
        {"Codici Accisa/e", "Codici Accisa", "Codici Accise"},
        {"Causali Carico/o", "Causali Carico", "Causali Carico"},
        {"Destinatari DAA/A", "Destinatari DAA", "Destinatari DAA"},
        {"Nazione/i", "Nazione", "Nazioni"},
        {"Operatore/i", "Operatore", "Operatori"},
        // A plain title ending in three blanks loses blanks only.
        {"Tessera Buoni   ", "Tessera Buoni ", "Tessera Buoni "},
        {"", "", ""},
        {"X", "", "X"},
    };
    for (const Case& c : cases) {
        XBRW_TITLESPEC t = XBRW_TITLESPEC::parse(QString::fromUtf8(c.spec));
        EXPECT_EQ(t.singular, QString::fromUtf8(c.singular)) << c.spec;
        EXPECT_EQ(t.plural, QString::fromUtf8(c.plural)) << c.spec;
    }
}

TEST(SeekSpec, Parsing) {
    struct Case {
        const char* spec;
        char type1;
        int tag1;
        char type2;
        int tag2;
    } cases[] = {
        {"N1/C2", 'N', 1, 'C', 2}, {"C14/C2", 'C', 14, 'C', 2}, {"C2/C4", 'C', 2, 'C', 4},
        {"", 'N', 1, 'C', 2},      {"N1C2", 'N', 1, 'C', 2},    {"n3/c12", 'N', 3, 'C', 12},
        {"NX/C", 'N', 0, 'C', 0},
    };
    for (const Case& c : cases) {
        XBRW_SEEKSPEC s = XBRW_SEEKSPEC::parse(QString::fromUtf8(c.spec));
        EXPECT_EQ(s.type1, QLatin1Char(c.type1)) << c.spec;
        EXPECT_EQ(s.tag1, c.tag1) << c.spec;
        EXPECT_EQ(s.type2, QLatin1Char(c.type2)) << c.spec;
        EXPECT_EQ(s.tag2, c.tag2) << c.spec;
    }
}

TEST(Val, ReadsTheLeadingNumber) {
    EXPECT_EQ(lists::val(QStringLiteral("7                             ")), 7);
    EXPECT_EQ(lists::val(QStringLiteral("  12.5x")), 12.5);
    EXPECT_EQ(lists::val(QStringLiteral("R")), 0);
    EXPECT_EQ(lists::val(QStringLiteral("0")), 0);
    EXPECT_EQ(lists::val(QStringLiteral("-3")), -3);
    EXPECT_EQ(lists::val(QString()), 0);
}

TEST(ColumnWidths, PercentagesAndShares) {
    test::RecordingFrame frame;  // client width 1000
    EXPECT_DOUBLE_EQ(lists::XBRW_COL(10), 100);
    EXPECT_DOUBLE_EQ(lists::XBRW_COL(4.2, 500), 21);
    // Negative widths share the reference width less 55 (client width less 65 without one).
    std::vector<double> widths{-1, 20, -3};
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG(widths, 1, 455), 100);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG(widths, 3, 455), 300);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG(widths, 3), 3 * 935.0 / 4);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG(widths, 2, 455), 91);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG(widths, 2, 455, 50), 227.5);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG({10, 20}, 2, 0, std::nullopt), 200);
    EXPECT_DOUBLE_EQ(lists::XBRW_LARG({10, 20}, 3), 0);
}

TEST(CellText, AmpersandsBlankAndSpecialColumns) {
    using lists::cellText;
    EXPECT_EQ(cellText(QStringLiteral("ROSSI & FIGLI"), "DESCLI", "CLI"),
              QStringLiteral("ROSSI && FIGLI "));
    EXPECT_EQ(cellText(QStringLiteral("A&B"), "DESENE", "ENE"), QStringLiteral("A&B"));
    EXPECT_EQ(cellText(true, "TRACK", "RAP"), QStringLiteral("OK"));
    EXPECT_EQ(cellText(false, "TRACK", "RAP"), QStringLiteral("  "));
    EXPECT_EQ(cellText(true, "TRACK", "CLI"), QStringLiteral(".T. "));
    EXPECT_EQ(cellText(rt::Value(rt::Decimal::fromInt(12)), "CODCLI", "CLI", {}, 0),
              QStringLiteral("12 "));
    EXPECT_EQ(cellText(rt::Value(rt::Decimal::fromInt(3)), "FIDO", "CLI", {}, 2),
              QStringLiteral("3.00 "));
    EXPECT_EQ(cellText(rt::Value(5), "LIVOPE", "OPE", QStringLiteral("@E 99999 ")),
              QStringLiteral("    5  "));
    EXPECT_EQ(cellText(rt::Date::fromYmd(2024, 3, 1), "DATA", "MOV"),
              QStringLiteral("01-03-2024 "));
    EXPECT_EQ(lists::plainCellText(QStringLiteral("ROSSI && FIGLI ")),
              QStringLiteral("ROSSI & FIGLI "));
}

TEST(ListTitle, CountUnlessRegisterList) {
    using lists::listTitle;
    EXPECT_EQ(listTitle("Clienti", "Cliente/i", {}, 1234),
              QStringLiteral("Clienti - [ 1.234 Clienti ]"));
    EXPECT_EQ(listTitle("Clienti", "Cliente/i", {}, 0), QStringLiteral("Clienti - [ 0 Clienti ]"));
    EXPECT_EQ(listTitle("Clienti", "Cliente/i", {}, 1234567),
              QStringLiteral("Clienti - [ 1.234.567 Clienti ]"));
    EXPECT_EQ(listTitle("Movimenti", "Movimento/i", "1", 50), QStringLiteral("Movimenti"));
    EXPECT_EQ(listTitle("Tessera ", "Tessera   ", {}, 50), QStringLiteral("Tessera "));
}

TEST(ListPrintWidths, ScaleFollowsTheColumnsSum) {
    auto col = [](const char* header, double width) {
        return lists::XBRW_COLDEF{
            QString::fromUtf8(header), QStringLiteral("F"), width, false, 0, {}};
    };
    lists::Columns three{col("A", 10), col("B", 50), col("C", 30)};
    lists::PrintWidths p = lists::listPrintWidths(three, {100, 500, 300});
    EXPECT_EQ(p.scale, 83);  // S = 90
    // A column holding 30 % of W at 83 gets INT(24.9) - 0.5.
    lists::PrintWidths q = lists::listPrintWidths({col("A", 30), col("B", 70)}, {300, 700});
    EXPECT_EQ(q.scale, 83);
    EXPECT_DOUBLE_EQ(q.widths[0], 23.5);

    lists::Columns four = three;
    four.push_back(col("D", 20));  // S = 110
    lists::PrintWidths r = lists::listPrintWidths(four, {100, 500, 300, 200});
    EXPECT_EQ(r.scale, 120);
    EXPECT_DOUBLE_EQ(r.widths[1], std::floor(120 * 500 / 1100.0) - 0.5);

    // A header longer than its percentage counts with its length.
    lists::PrintWidths s =
        lists::listPrintWidths({col("Descrizione del cliente", 5), col("B", 80)}, {50, 800});
    EXPECT_EQ(s.scale, 120);
    // No window to measure: the percentages stand in for the pixels.
    lists::PrintWidths t = lists::listPrintWidths({col("A", 30), col("B", 70)}, {0, 0});
    EXPECT_DOUBLE_EQ(t.widths[0], 23.5);
}

TEST(RowFilter, JoinKeepsBothSides) {
    lists::RowFilter base{QStringLiteral("CODCLI = 1"), {}};
    lists::FieldTest t{
        QStringLiteral("DESCLI"), lists::FieldTest::Kind::StartsWith, QStringLiteral("RO"), {}, {}};
    lists::RowFilter user{{}, {t}};
    lists::RowFilter both = base.joined(user);
    EXPECT_EQ(both.condition, QStringLiteral("CODCLI = 1"));
    ASSERT_EQ(both.tests.size(), 1u);
    lists::RowFilter two = base.joined(lists::conditionFilter(QStringLiteral("X > 2")));
    EXPECT_EQ(two.condition, QStringLiteral("(CODCLI = 1) .AND. (X > 2)"));
    EXPECT_TRUE(lists::RowFilter{}.joined({}).empty());
}

}  // namespace
