#include <gtest/gtest.h>

#include <QFile>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/RegisterFileCheck.h"
#include "runtime/Cp850.h"
#include "support/ReadableQt.h"
#include "support/TempDir.h"

using namespace excise;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The files below are written by hand from the record layouts: a header of 75 characters, the
// "A" record, then "B" records of a first piece and fields 6 to 37, each followed by a TAB.
const std::string kHeader =
    "AB12            AB120315.C07            079100    01234567897     001 00003\r\n";
const std::string kA = "OLIMDAIT00ABC12345 00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n";

std::string bLine(const std::string& first, std::vector<std::string> fields6to37) {
    EXPECT_EQ(fields6to37.size(), 32u);
    std::string out = first + "\t";
    for (const std::string& f : fields6to37) out += f + "\t";
    return out + "\r\n";
}

std::vector<std::string> loadFields() {
    return {"D",
            "IT079100",
            "2024",
            "123",
            "15",
            "E430",
            "E431",
            "00000001234.500",
            "00000001477.500",
            "0.8355",
            "A",
            "",
            "",
            "DAS",
            "123/A",
            "20240130",
            "",
            "IT",
            "ROSSI SPA",
            "C",
            "1",
            "0",
            "000000012.30",
            "000000000.00",
            "5",
            "",
            "",
            "",
            "",
            "",
            "",
            ""};
}

std::string loadLine(const char* layout = "OLIMDA", const char* request = "I") {
    return bLine(std::string(layout) + "IT00ABC12345 20240131B" + request, loadFields());
}

std::string stockLine(const char* layout, bool kilograms) {
    return bLine(std::string(layout) + "IT00ABC12345 20240101BI",
                 {"D",
                  "IT079100",
                  "2024",
                  "123",
                  "",
                  "",
                  "",
                  "00000001000.000",
                  kilograms ? "" : "00000001196.888",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "G",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  ""});
}

std::vector<int> fields(const std::vector<TrackGap>& gaps) {
    std::vector<int> out;
    for (const TrackGap& g : gaps) out.push_back(g.field);
    return out;
}

}  // namespace

TEST(RegisterFileCheck, CompleteRecordsPass) {
    EXPECT_TRUE(checkRegisterText(kHeader + kA + loadLine()).empty());
    // A reason or fiscal position of 0 is written "0": not a gap.
    EXPECT_TRUE(checkRegisterText(kHeader + kA + loadLine("OLLUDA")).empty());
}

TEST(RegisterFileCheck, BookStockGapsInFieldOrder) {
    const auto gaps = checkRegisterText(kHeader + kA + stockLine("OLIMDA", false));
    EXPECT_EQ(fields(gaps), (std::vector<int>{10, 11, 15, 16, 19, 20, 21, 23, 24, 26, 27}));
    ASSERT_FALSE(gaps.empty());
    TrackGap first;
    first.layout = q("OLIMDA");
    first.field = 10;
    first.date = rt::Date::fromYmd(2024, 1, 1);
    first.kind = q("G");
    first.document = q("  ");
    first.label = q("[numero identificativo record]");
    first.rules = q("CN11");
    first.fileLine = 3;
    EXPECT_EQ(gaps.front(), first);
    EXPECT_EQ(gaps[2].label, q("[densita' a 15° in aria]"));
    EXPECT_EQ(gaps[9].rules, q("CN11,CN34,TA08(C),TA08(S)"));
    EXPECT_EQ(gaps.back().label, q("[codice posizione fiscale]"));
}

TEST(RegisterFileCheck, KilogramRegisterGapsExceptInOlluda) {
    std::vector<std::string> kg = loadFields();
    kg[8] = kg[9] = "";  // fields 14 and 15 left empty
    for (const char* layout : {"OLIMOP", "OLIMDA", "OLIMDC", "OLLUDA"}) {
        SCOPED_TRACE(layout);
        const std::string file =
            kHeader + kA + bLine(std::string(layout) + "IT00ABC12345 20240131BI", kg);
        const bool lu = std::string(layout) == "OLLUDA";
        const std::vector<int> kgGaps = lu ? std::vector<int>{} : std::vector<int>{14, 15};
        EXPECT_EQ(fields(checkRegisterText(file)), kgGaps);
        std::vector<int> stockGaps = {10, 11, 16, 19, 20, 21, 23, 24, 26, 27};
        if (!lu) stockGaps.insert(stockGaps.begin() + 2, {14, 15});
        EXPECT_EQ(fields(checkRegisterText(kHeader + kA + stockLine(layout, true))), stockGaps);
    }
}

TEST(RegisterFileCheck, OnlyInsertionsAreExamined) {
    // A cancellation with every field empty yields nothing.
    std::vector<std::string> empty(32, "");
    EXPECT_TRUE(
        checkRegisterText(kHeader + kA + bLine("OLIMDAIT00ABC12345 20240131BC", empty)).empty());

    // An insertion with nothing but its record and request type: each examined field once, in
    // the table's order.
    std::string blankFirst(27, ' ');
    blankFirst += "BI";
    const auto gaps = checkRegisterText(kHeader + kA + bLine(blankFirst, empty));
    EXPECT_EQ(fields(gaps), (std::vector<int>{1,  2,  3,  6,  7,  8,  9,  10, 11, 13, 14,
                                              15, 16, 19, 20, 21, 23, 24, 25, 26, 27}));
}

TEST(RegisterFileCheck, EntryCarriesTheRecordsIdentity) {
    std::vector<std::string> f = loadFields();
    f[5] = "";                 // field 11, product
    f[15] = "00000000";        // field 21, document date
    f[18] = " Rossi Sp\x85 ";  // field 24: bytes of code page 850 ("à")
    const auto gaps =
        checkRegisterText(kHeader + kA + loadLine() + bLine("OLIMDAIT00ABC12345 20240131BI", f));
    ASSERT_EQ(fields(gaps), (std::vector<int>{11, 21}));
    EXPECT_EQ(gaps[0].layout, q("OLIMDA"));
    EXPECT_EQ(gaps[0].line, q("15"));
    EXPECT_EQ(gaps[0].date, rt::Date::fromYmd(2024, 1, 31));
    EXPECT_EQ(gaps[0].kind, q("C"));
    EXPECT_EQ(gaps[0].document, q("DAS  123/A"));
    EXPECT_EQ(gaps[0].documentDate, rt::Date());
    EXPECT_EQ(gaps[0].party, q("Rossi Spà"));
    EXPECT_EQ(gaps[0].label, q("[codice prodotto]"));
    EXPECT_EQ(gaps[0].rules, q("CN01,CN33,TA13"));
    EXPECT_EQ(gaps[0].fileLine, 4);
    EXPECT_EQ(gaps[1].label, q("[data documento / verbale]"));
}

TEST(RegisterFileCheck, DamagedLinesAreReportedNeverReadPast) {
    const std::string load = loadLine();
    const std::string cut = load.substr(0, load.size() / 2) + "\r\n";  // short: too few pieces
    const std::string shortFirst = "OLIMDAIT00ABC12345 2024013BI" + load.substr(29);  // 28 bytes
    const std::string bareLf = load.substr(0, load.size() - 2) + "\n";
    const std::string utf8 = "OLIMDAIT00ABC12345\xC3\xA0" + load.substr(19);  // "à" as UTF-8
    const std::string nul = std::string("OLI\0DA", 6) + load.substr(6);       // one byte changed
    const std::string aShort = "OLIMDAIT00ABC12345 00000000A01234567897\t1\t2\t\r\n";
    struct Case {
        const char* what;
        std::string file;
        std::vector<qsizetype> damagedLines;
    };
    const Case cases[] = {
        {"cut record", kHeader + kA + cut + load, {3}},
        {"first piece short", kHeader + kA + shortFirst, {3}},
        {"LF without CR", kHeader + kA + bareLf + load, {3}},
        {"no line end at the end", kHeader + kA + load.substr(0, load.size() - 2), {3}},
        {"UTF-8 bytes", kHeader + kA + utf8, {3}},
        {"empty line", kHeader + kA + "\r\n" + load, {3}},
        {"short A record", kHeader + aShort + load, {2}},
        {"header cut", kHeader.substr(0, 40) + "\r\n" + kA + load, {1}},
        {"only a line end", "\r\n", {1}},
        {"no header", kA + load, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qsizetype> damaged;
        for (const TrackGap& g : checkRegisterText(c.file)) {
            EXPECT_EQ(g.field, 0);
            EXPECT_EQ(g.label,
                      q("[riga %1 del tracciato incompleta o danneggiata]").arg(g.fileLine));
            damaged.push_back(g.fileLine);
        }
        EXPECT_EQ(damaged, c.damagedLines);
    }
    // A NUL byte is an ordinary byte of the field: the record is read and passes.
    EXPECT_TRUE(checkRegisterText(kHeader + kA + nul).empty());
}

TEST(RegisterFileCheck, EmptyMissingAndEndlessFiles) {
    const auto empty = checkRegisterText("");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].label, q("[tracciato vuoto]"));
    EXPECT_EQ(empty[0].fileLine, 0);

    const auto missing = checkRegisterFile(q("/nonexistent/AB120315.C07"));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].label, q("[tracciato non leggibile]"));

    // A line of 50 MB with no end, fed in pieces: one entry, the line never held whole.
    RegisterFileCheck check;
    check.feed(kHeader + kA);
    const std::string chunk(1 << 20, 'B');
    for (int i = 0; i < 50; ++i) check.feed(chunk);
    check.feed("\r\n");
    check.feed(loadLine());
    const auto endless = check.finish();
    ASSERT_EQ(endless.size(), 1u);
    EXPECT_EQ(endless[0].fileLine, 3);
    EXPECT_EQ(endless[0].layout, q("BBBBBB"));
}

TEST(RegisterFileCheck, PiecesOfAnySizeReadAsTheWhole) {
    std::vector<std::string> f = loadFields();
    f[0] = "";
    const std::string file = kHeader + kA + stockLine("OLIMDA", false) +
                             bLine("OLIMDAIT00ABC12345 20240131BI", f) + loadLine().substr(0, 50);
    const auto whole = checkRegisterText(file);
    EXPECT_EQ(whole.size(), 11u + 1u + 1u);  // the stock's gaps, field 6, the cut last line
    for (std::size_t size : {1u, 2u, 7u, 76u, 4096u}) {
        RegisterFileCheck check;
        for (std::size_t at = 0; at < file.size(); at += size)
            check.feed(std::string_view(file).substr(at, size));
        EXPECT_EQ(check.finish(), whole) << size;
    }
}

TEST(RegisterFileCheck, WrittenFileReadBack) {
    // What the writers produce is what the check reads: forty complete loads pass, a book
    // stock among them shows its gaps.
    test::TempDir dir;
    config::Settings s;
    s.set(QStringLiteral("C_CODUTE"), rt::Value(q("AB12")));
    s.set(QStringLiteral("C_CODUFF"), rt::Value(q("IT079100")));
    const RegisterFileRun run{q("IT00ABC12345"), q("OLIMDA"), q("LT"), QString()};
    MovementRow r;
    r.TIPREG = q("D");
    r.CODACC = q("IT00ABC12345");
    r.PROTO = q("123");
    r.ANNO = q("2024");
    r.DATAREG = rt::Date::fromYmd(2024, 1, 31);
    r.MOV = q("S");
    r.CODENE = q("E430");
    r.QTKG = rt::Decimal::fromInt(830);
    r.QTLT = rt::Decimal::fromInt(1000);
    r.DENSITA = rt::Decimal::parseOrZero("0.83");
    r.STOCK = q("A");
    r.CODTDC = q("DAS");
    r.NUMDOC = q("7");
    r.DATDOC = r.DATAREG;
    r.CODNAZ = q("IT");
    r.DESTINA = q("Bianchi");
    std::string bytes = TRK_TESTA(q("AB120315.C07"), 41, s) + recordA(run, 41, s);
    for (int i = 1; i <= 40; ++i) {
        r.PROG = i;
        bytes += TRK_OLIMDA(r, run, s);
    }
    r.MOV = q("G");
    bytes += TRK_OLIMDA(r, run, s);
    QFile file(dir.file(q("AB120315.C07")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    const auto gaps = checkRegisterFile(file.fileName());
    EXPECT_EQ(fields(gaps), (std::vector<int>{10, 11, 15, 16, 19, 20, 21, 23, 24, 26, 27}));
    ASSERT_FALSE(gaps.empty());
    EXPECT_EQ(gaps[0].fileLine, 43);
}
