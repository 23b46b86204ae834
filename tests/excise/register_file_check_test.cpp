#include <gtest/gtest.h>

#include <QFile>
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

// A complete load and a book stock of the first day, in the OLIMDA layout.
const std::string kLoad =
    "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t00000001234.500\t"
    "00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\tROSSI SPA\tC\t1\t0\t"
    "000000012.30\t000000000.00\t5\t\t\t\t\t\t\t\t\r\n";
const std::string kStock =
    "OLIMDAIT00ABC12345 20240101BI\tD\tIT079100\t2024\t123\t\t\t\t00000001000.000\t"
    "00000001196.888\t\t\t\t\t\t\t\t\t\t\tG\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";
// A "B" record with nothing but its record type: 27 blanks, "B", the request type, 33 TABs.
std::string nothing(char request) {
    std::string record(27, ' ');
    record += 'B';
    record += request;
    record.append(33, '\t');
    return record + "\r\n";
}

// The record with one customs field replaced: field 1 is the first six characters, field 5 the
// 29th, and field k from 6 on the TAB-separated piece k - 4.
std::string with(std::string record, int field, const std::string& value) {
    if (field == 1) return record.replace(0, 6, value);
    if (field == 5) return record.replace(28, 1, value);
    std::size_t start = 0;
    for (int k = 5; k < field; ++k) start = record.find('\t', start) + 1;
    return record.replace(start, record.find('\t', start) - start, value);
}

std::vector<int> fields(const std::vector<TrackGap>& gaps) {
    std::vector<int> out;
    for (const TrackGap& g : gaps) out.push_back(g.field);
    return out;
}

}  // namespace

TEST(RegisterFileCheck, CompleteRecordsPass) {
    EXPECT_TRUE(checkRegisterText(kHeader + kA + kLoad).empty());
    // A reason or fiscal position of 0 is written "0": not a gap.
    EXPECT_TRUE(checkRegisterText(kHeader + kA + with(with(kLoad, 26, "0"), 1, "OLLUDA")).empty());
}

TEST(RegisterFileCheck, BookStockGapsInFieldOrder) {
    const auto gaps = checkRegisterText(kHeader + kA + kStock);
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
    // Fields 14 and 15 left empty, as the writers leave them in a kilogram register.
    for (const char* layout : {"OLIMOP", "OLIMDA", "OLIMDC", "OLLUDA"}) {
        SCOPED_TRACE(layout);
        const bool lu = std::string(layout) == "OLLUDA";
        const std::string load = with(with(with(kLoad, 14, ""), 15, ""), 1, layout);
        EXPECT_EQ(fields(checkRegisterText(kHeader + kA + load)),
                  lu ? std::vector<int>() : std::vector<int>({14, 15}));
        std::vector<int> stockGaps = {10, 11, 16, 19, 20, 21, 23, 24, 26, 27};
        if (!lu) stockGaps.insert(stockGaps.begin() + 2, {14, 15});
        const std::string stock = with(with(kStock, 14, ""), 1, layout);
        EXPECT_EQ(fields(checkRegisterText(kHeader + kA + stock)), stockGaps);
    }
}

TEST(RegisterFileCheck, OnlyInsertionsAreExamined) {
    // A cancellation with every field empty yields nothing.
    EXPECT_TRUE(checkRegisterText(kHeader + kA + nothing('C')).empty());
    // An insertion with nothing but its record and request type: each examined field once, in
    // the table's order.
    EXPECT_EQ(fields(checkRegisterText(kHeader + kA + nothing('I'))),
              (std::vector<int>{1,  2,  3,  6,  7,  8,  9,  10, 11, 13, 14,
                                15, 16, 19, 20, 21, 23, 24, 25, 26, 27}));
}

TEST(RegisterFileCheck, EntryCarriesTheRecordsIdentity) {
    std::string record = with(kLoad, 11, "");     // product
    record = with(record, 21, "00000000");        // document date
    record = with(record, 24, " Rossi Sp\x85 ");  // code page 850 bytes: "à"
    const auto gaps = checkRegisterText(kHeader + kA + kLoad + record);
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
    const std::string& load = kLoad;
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
    check.feed(kLoad);
    const auto endless = check.finish();
    ASSERT_EQ(endless.size(), 1u);
    EXPECT_EQ(endless[0].fileLine, 3);
    EXPECT_EQ(endless[0].layout, q("BBBBBB"));
}

TEST(RegisterFileCheck, PiecesOfAnySizeReadAsTheWhole) {
    const std::string file = kHeader + kA + kStock + with(kLoad, 6, "") + kLoad.substr(0, 50);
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
