/*
 * Tests that the register writers turn a settings object, a register run and a movement row into
 * exact CRLF-ended records. They also check the file's header, its "A" record, the file name and
 * the transmission counter. The helpers build one office and one fully filled load on purpose in
 * loose form: lowercase, padded or too long values and a text that is never written. The expected
 * strings then show the trimming, uppercasing and cutting the writers apply. The last test strings
 * a header, an "A" record and forty loads together and splits them back into lines, which checks
 * the counts and order of a whole file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "excise/telematic/RegisterFile.h"
#include "runtime/Failure.h"
#include "support/ReadableQt.h"

using namespace excise;
using rt::Date;
using rt::Decimal;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// C_CF is left empty so the header's identifier falls back to the C_PIVA value at offset 50.
config::Settings office() {
    config::Settings s;
    s.set(QStringLiteral("C_CODUTE"), rt::Value(q("AB12")));
    s.set(QStringLiteral("C_CODUFF"), rt::Value(q("IT079100")));
    s.set(QStringLiteral("C_CODSED"), rt::Value(q("001")));
    s.set(QStringLiteral("C_CF"), rt::Value(q("")));
    s.set(QStringLiteral("C_PIVA"), rt::Value(q("01234567897")));
    return s;
}

// A litre register ("LT") for the given layout; callers override single members where a test needs
// a kilogram register or a note.
RegisterFileRun litreRegister(const char* layout = "OLIMDA") {
    return {q("IT00ABC12345"), q(layout), q("LT"), QString()};
}

// A load with every field filled.
MovementRow load() {
    // CODACC, PROTO and NUMDOC carry lowercase letters and padding, and CODNAZ is longer than two
    // characters. The expected records show them as "IT00ABC12345", "123", "123/A" and "IT". NOTE
    // never appears in any output.
    MovementRow r;
    r.TIPREG = q("D");
    r.CODACC = q("it00abc12345 ");
    r.PROTO = q("123       ");
    r.ANNO = q("2024");
    r.DATAREG = Date::fromYmd(2024, 1, 31);
    r.MOV = q("C");
    r.TIPRIC = q(" ");
    r.PROG = 15;
    r.CODENE = q("E430");
    r.CODENE2 = q("E431");
    r.QTKG = Decimal::parseOrZero("1234.5");
    r.QTLT = Decimal::parseOrZero("1477.5");
    r.DENSITA = Decimal::parseOrZero("0.8355");
    r.STOCK = q("A");
    r.CODTDC = q("DAS");
    r.NUMDOC = q("123/a");
    r.DATDOC = Date::fromYmd(2024, 1, 30);
    r.CODNAZ = q("ITALIA");
    r.DESTINA = q("Rossi Spa");
    r.CODCAU = 1;
    r.CODPOS = 0;
    r.IMPTRIB = Decimal::parseOrZero("12.3");
    r.BIOCONT = q("5");
    r.NOTE = q("not written");
    return r;
}

// Only the kind, the date and the quantities change, so every other filled field of the load must
// vanish from the written record.
MovementRow bookStock() {
    MovementRow r = load();
    r.MOV = q("G");
    r.DATAREG = Date::fromYmd(2024, 1, 1);
    r.QTKG = Decimal::parseOrZero("1000");
    r.QTLT = Decimal::parseOrZero("1196.888");
    return r;
}

// The first piece of every load written for this run: 6 layout characters, 12 of the register
// code, a blank, the date, then "B" and the request type "I", 29 characters in all.
const std::string kFirstLoad = "OLIMDAIT00ABC12345 20240131BI";

}  // namespace

TEST(RegisterFile, LoadRecordOfEachLayoutByteForByte) {
    // Written out whole from the layouts: a blank request type is "I", the nation is cut to two
    // characters, 1234.5 kg, 0.8355 and a duty of 12.3 in their fixed positions; the layouts
    // differ in fields 12 (E431), 28 (the duty), 29 (the regional excise) and 30 (5).
    struct Case {
        const char* layout;
        RecordWriter writer;
        std::string record;
    };
    const Case cases[] = {
        {"OLIMDA", &TRK_OLIMDA,
         "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t"
         "00000001234.500\t00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
         "ROSSI SPA\tC\t1\t0\t000000012.30\t000000000.00\t5\t\t\t\t\t\t\t\t\r\n"},
        {"OLIMOP", &TRK_OLIMOP,
         "OLIMOPIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t"
         "00000001234.500\t00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
         "ROSSI SPA\tC\t1\t0\t000000012.30\t000000000.00\t\t\t\t\t\t\t\t\t\r\n"},
        {"OLIMDC", &TRK_OLIMDC,
         "OLIMDCIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\t\t"
         "00000001234.500\t00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
         "ROSSI SPA\tC\t1\t0\t\t\t\t\t\t\t\t\t\t\t\r\n"},
        {"OLLUDA", &TRK_OLLUDA,
         "OLLUDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\t\t"
         "00000001234.500\t00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
         "ROSSI SPA\tC\t1\t0\t000000012.30\t\t\t\t\t\t\t\t\t\t\r\n"},
    };
    // Each layout must match byte for byte, keep exactly 33 TABs, and be the writer that
    // recordWriter returns for its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(c.writer(load(), litreRegister(c.layout), office()), c.record);
        EXPECT_EQ(std::count(c.record.begin(), c.record.end(), '\t'), 33);
        EXPECT_EQ(recordWriter(q(c.layout)), c.writer);
    }
    // Trailing blanks in the layout name are ignored by the lookup; unknown or empty names give no
    // writer.
    EXPECT_EQ(recordWriter(q("OLIMDA  ")), &TRK_OLIMDA);
    EXPECT_EQ(recordWriter(q("OLIMXX")), nullptr);
    EXPECT_EQ(recordWriter(q("")), nullptr);
}

TEST(RegisterFile, BookStockWritesOnlyItsFields) {
    // Fields 1 to 9, 13, 14, 25 ("G") and 37, whatever else the row holds.
    RegisterFileRun run = litreRegister();
    // The run's note lands uppercased in field 37 of the book stock, although the row's own NOTE
    // is never written.
    run.ARENOTE = q("rettifica");
    EXPECT_EQ(TRK_OLIMDA(bookStock(), run, office()),
              "OLIMDAIT00ABC12345 20240101BI\tD\tIT079100\t2024\t123\t\t\t\t"
              "00000001000.000\t00000001196.888\t\t\t\t\t\t\t\t\t\t\tG\t"
              "\t\t\t\t\t\t\t\t\t\t\tRETTIFICA\t\r\n");
}

TEST(RegisterFile, KilogramRegisterWritesOnlyField13) {
    // Fields 14 and 15 empty for every kind in every layout.
    const char* const loads[] = {
        "OLIMOPIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t"
        "00000001234.500\t\t\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
        "ROSSI SPA\tC\t1\t0\t000000012.30\t000000000.00\t\t\t\t\t\t\t\t\t\r\n",
        "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\tE431\t"
        "00000001234.500\t\t\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
        "ROSSI SPA\tC\t1\t0\t000000012.30\t000000000.00\t5\t\t\t\t\t\t\t\t\r\n",
        "OLIMDCIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\t\t"
        "00000001234.500\t\t\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
        "ROSSI SPA\tC\t1\t0\t\t\t\t\t\t\t\t\t\t\t\r\n",
        "OLLUDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\t123\t15\tE430\t\t"
        "00000001234.500\t\t\tA\t\t\tDAS\t123/A\t20240130\t\tIT\t"
        "ROSSI SPA\tC\t1\t0\t000000012.30\t\t\t\t\t\t\t\t\t\t\r\n",
    };
    for (const char* load : loads) {
        const QString layout = q(load).left(6);
        SCOPED_TRACE(layout.toStdString());
        // The whole record is passed as the layout here, but the next line replaces ACODTRK with
        // its first six characters.
        RegisterFileRun run = litreRegister(load);
        run.ACODTRK = layout;
        run.AREGUM = q("KG");
        // The local const char* load hides the helper function, hence the global-scope call.
        EXPECT_EQ(recordWriter(layout)(::load(), run, office()), std::string(load));
        EXPECT_EQ(recordWriter(layout)(bookStock(), run, office()),
                  layout.toStdString() +
                      "IT00ABC12345 20240101BI\tD\tIT079100\t2024\t123\t\t\t\t00000001000.000\t"
                      "\t\t\t\t\t\t\t\t\t\t\tG\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n");
    }
}

TEST(RegisterFile, RowValuesAtTheEdges) {
    MovementRow r = load();
    // An absent date is written as eight zeros rather than left empty.
    r.DATDOC = Date();  // no document date
    r.TIPRIC = q("c");  // a request type given is kept
    r.CODNAZ = q("fr");
    r.DESTINA = q("Città del Vaticano e dintorni più lontani");
    r.MOV = q("S");
    r.CODCAU = 0;
    // The TAB, CR and LF become blanks and the leading blank is trimmed, giving "DAA  12", so the
    // record keeps its 33 separators.
    r.NUMDAA = q("\tdaa\r\n12");  // separators inside a text would split the record
    // The party is uppercased and cut to 29 characters, and its accented letter takes one byte
    // (\xB7) in the output.
    EXPECT_EQ(TRK_OLIMDA(r, litreRegister(), office()),
              "OLIMDAIT00ABC12345 20240131BC\tD\tIT079100\t2024\t123\t15\tE430\tE431\t"
              "00000001234.500\t00000001477.500\t0.8355\tA\t\t\tDAS\t123/A\t00000000\tDAA  12\t"
              "FR\tCITT\xB7 DEL VATICANO E DINTORNI\tS\t0\t0\t000000012.30\t000000000.00\t5\t"
              "\t\t\t\t\t\t\t\r\n");
}

TEST(RegisterFile, HeaderAndARecord) {
    const config::Settings s = office();
    // Only the file name from the path is written, and the count field is movements plus two: 40
    // gives 00042, counting the header and the "A" record.
    EXPECT_EQ(TRK_TESTA(q("/srv/quilmar/TRACK/AB120315.C07"), 40, s),
              "AB12            AB120315.C07            079100    01234567897     001 00042\r\n");
    EXPECT_EQ(TRK_TESTA(q("AB120315.C07"), 40, s).size(), 77u);
    // The "A" record's final count is movements plus one, here 41.
    EXPECT_EQ(recordA(litreRegister(), 40, s),
              "OLIMDAIT00ABC12345 00000000A01234567897     \t40\t0\t0\t0\t0\t41\t\r\n");

    // With a fiscal code it goes first, unless the VAT number is asked for.
    config::Settings cf = office();
    cf.set(QStringLiteral("C_CF"), rt::Value(q("rssmra85t10a562s")));
    // A fiscal code, once set, fills the 16 characters from offset 50 uppercased; passing true
    // puts the padded VAT number there instead.
    EXPECT_EQ(TRK_TESTA(q("AB120315.C07"), 0, cf).substr(50, 16), "RSSMRA85T10A562S");
    EXPECT_EQ(TRK_TESTA(q("AB120315.C07"), 0, cf, true).substr(50, 16), "01234567897     ");

    // No settings file: user code, office and site as zeros, no identifier.
    const config::Settings none;
    // With no settings the office code is eight blanks, while the header and "A" record show zeros
    // or blanks in its place.
    EXPECT_EQ(TRK_UFF(none), q("        "));
    EXPECT_EQ(TRK_TESTA(q("00000315.C01"), 1, none),
              "0000            00000315.C01            000000                    000 00003\r\n");
    EXPECT_EQ(recordA({q("IT00ABC12345"), q("OLLUDA"), q("KG"), {}}, 0, none),
              "OLLUDAIT00ABC12345 00000000A                \t0\t0\t0\t0\t0\t1\t\r\n");
}

TEST(RegisterFile, HeaderRefusesACountItCannotHold) {
    const config::Settings s = office();
    // The largest accepted count prints 99999 in the header, so kMaxFileMovements plus the two
    // extra lines equals 99999.
    EXPECT_TRUE(fileSizeRefusal(kMaxFileMovements).isEmpty());
    EXPECT_EQ(TRK_TESTA(q("AB120315.C07"), kMaxFileMovements, s).substr(70), "99999\r\n");

    // The refusal text shows both the asked count and the limit with dot thousands separators.
    const QString refusal = fileSizeRefusal(100000);
    EXPECT_TRUE(refusal.contains(q("100.000"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(q("99.997"))) << refusal.toStdString();
    EXPECT_FALSE(fileSizeRefusal(kMaxFileMovements + 1).isEmpty());
    // The header writer refuses rather than truncate: it throws an rt::Failure whose description
    // is the same refusal text.
    try {
        TRK_TESTA(q("AB120315.C07"), kMaxFileMovements + 1, s);
        ADD_FAILURE() << "a count of six digits was written";
    } catch (const rt::Failure& f) {
        EXPECT_EQ(f.info().description, fileSizeRefusal(kMaxFileMovements + 1));
    }
}

TEST(RegisterFile, FileNameAndTransmissionNumber) {
    const Date march15 = Date::fromYmd(2024, 3, 15);
    // The name is the four-character C_CODUTE, then month and day of the date, ".C" and the
    // two-digit number: 15 March with 7 gives "AB120315.C07".
    EXPECT_EQ(TRK_FILE(office(), march15, 7), q("AB120315.C07"));
    config::Settings blanks;
    // "A B" is padded to four characters and each blank becomes "0", giving "A0B0".
    blanks.set(QStringLiteral("C_CODUTE"), rt::Value(q("A B")));
    EXPECT_EQ(TRK_FILE(blanks, Date::fromYmd(2024, 12, 1), 99), q("A0B01201.C99"));
    EXPECT_EQ(TRK_FILE(config::Settings(), march15, 1), q("00000315.C01"));

    // The counter runs from 1 to 99: 99 wraps to 1, and values outside the range restart at 1.
    EXPECT_EQ(TRK_INCPRG(1), 2);
    EXPECT_EQ(TRK_INCPRG(98), 99);
    EXPECT_EQ(TRK_INCPRG(99), 1);  // the wrap
    EXPECT_EQ(TRK_INCPRG(0), 1);
    EXPECT_EQ(TRK_INCPRG(150), 1);
}

TEST(RegisterFile, PeriodOfFortyMovements) {
    const config::Settings s = office();
    const RegisterFileRun run = litreRegister();
    std::string file = TRK_TESTA(q("AB120315.C07"), 40, s) + recordA(run, 40, s);
    for (int i = 1; i <= 40; ++i) {
        MovementRow r = load();
        r.PROG = i;
        file += TRK_OLIMDA(r, run, s);
    }
    std::vector<std::string> lines;
    // Each record must end in CRLF; a piece without one fails the test.
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0].substr(70), "00042");
    EXPECT_EQ(lines[1].substr(44), "\t40\t0\t0\t0\t0\t41\t");
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, kFirstLoad.size()), kFirstLoad);
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 33);
    }
    const std::string last = "\tD\tIT079100\t2024\t123\t40\tE430\t";
    // The last line carries PROG 40 in field 10, proving the records keep the order they were
    // written in.
    EXPECT_EQ(lines[41].substr(kFirstLoad.size(), last.size()), last);
}
