/*
 * Tests the IE818 receipt-report writer: the TAB-separated record built from a ReceiptReport, the
 * whole file with its header line, the refusal of item numbers above 99, the writing into
 * TRACK818, and the outcome table and consignee helpers. office() supplies sender settings and
 * report() a filled report whose texts mix case and carry stray blanks, so the expected pieces
 * show the upper-casing, trimming and padding the writer applies. pieces() builds an expected
 * record by hand and split() takes a written one apart, so tests can compare single pieces by
 * index.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "TelematicSettings.h"
#include "config/Settings.h"
#include "excise/telematic/Ie818File.h"
#include "excise/telematic/RegisterFile.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using namespace excise;
using rt::Date;

namespace {

// A fresh copy on each call, so a test that changes its settings leaves the others alone.
config::Settings office() {
    config::Settings s = test::senderSettings();
    // A fiscal code the IE818 header passes over for the VAT number.
    s.set(QStringLiteral("C_CF"), rt::Value(QStringLiteral("RSSMRA85T10A562S")));
    return s;
}

// "Deposito Nord Srl " and " reparto oli" come out as the one piece "DEPOSITO NORD SRL REPARTO
// OLI", and the CODACC "it00abc12345 " comes out as "IT00ABC12345      ", padded to 18 characters.
ReceiptReport report() {
    ReceiptReport r;
    r.CODACC = "it00abc12345 ";
    r.PROTO = "123";
    r.DATAARC = Date::fromYmd(2024, 3, 10);
    r.NOMEARC = "24itd0000000000123456";
    r.PROGARC = 7;
    r.DATAARR = Date::fromYmd(2024, 3, 12);
    r.ESITO = 21;
    r.NOTE = "consegna parziale";
    r.CODUFF = "it079100";
    r.CODIDE = "IT00ABC12345";
    r.DESDES = "Deposito Nord Srl ";
    r.DESAGG = " reparto oli";
    r.VIA = "via Roma";
    r.NUMCIV = "12/b";
    r.CAP = "20100";
    r.CITTA = "Milano";
    r.PIVA = "09876543210";
    r.CODIDE2 = "IT00ABC12345";
    r.DESDES2 = "Cantiere Est";
    r.VIA2 = "strada Provinciale 5";
    r.CAP2 = "20090";
    r.CITTA2 = "Segrate";
    r.CODFISC2 = "vrdlgu70a01f205x";  // no VAT number: the fiscal code identifies it
    return r;
}

// The record written out by hand: 35 pieces, each followed by a TAB, then CR LF.
std::string pieces(const std::vector<std::string>& p) {
    // EXPECT rather than ASSERT, so a wrong count is reported and a string is still returned to
    // compare.
    EXPECT_EQ(p.size(), 35u);
    std::string out;
    // The last piece gets its TAB too, so a record ends in "\t\r\n".
    for (const std::string& s : p) out += s + "\t";
    return out + "\r\n";
}

// Only the text before each TAB is kept and the trailing CR LF is dropped, so a record of 35
// TAB-ended pieces gives exactly 35 entries.
std::vector<std::string> split(const std::string& record) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t tab; (tab = record.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(record.substr(start, tab - start));
    return out;
}

}  // namespace

TEST(Ie818File, WholeFileByteForByte) {
    // The same settings, 2024-03-15 and 7 give "AB120315.C07", the name that appears in the
    // expected header and in WrittenIntoTrack818.
    const QString name = TRK_FILE(office(), Date::fromYmd(2024, 3, 15), 7);
    const std::string expected =
        "AB12            AB120315.C07            079100    01234567897     001 00002\r\n" +
        pieces({"IE818IT00ABC12345      24ITD000000000012345620240310J",
                "0001",
                "0001",
                "000",
                "7",
                "IT00ABC12345      ",
                "DEPOSITO NORD SRL REPARTO OLI",
                "VIA ROMA",
                "12/B",
                "20100",
                "MILANO",
                "it",
                "VRDLGU70A01F205X  ",
                "CANTIERE EST",
                "STRADA PROVINCIALE 5",
                "",
                "20090",
                "SEGRATE",
                "it",
                "IT079100",
                "20240312",
                "21",
                "CONSEGNA PARZIALE",
                "it",
                "",
                "",
                "",
                "",
                "",
                "000",
                "",
                "",
                "",
                "",
                ""});
    EXPECT_EQ(ie818File(report(), name, office()), expected);
    // The first piece joins several fields, and its length must come to 53 characters.
    EXPECT_EQ(split(ie818Record(report()))[0].size(), 53u);
}

TEST(Ie818File, PieceRules) {
    ReceiptReport r = report();
    r.PIVA2 = "01234567897";  // a VAT number goes before the fiscal code
    r.DESAGG = "   ";         // no second line: no blank after the name
    r.NOTE = "  ";            // no note: no language either
    r.PROGARC = 99;
    r.ESITO = 1;
    r.NUMCIV = "12\tb";  // a separator stored in a text
    std::vector<std::string> p = split(ie818Record(r));
    ASSERT_EQ(p.size(), 35u);
    // 99, the highest number accepted, is written without padding.
    EXPECT_EQ(p[4], "99");
    EXPECT_EQ(p[6], "DEPOSITO NORD SRL");
    // The TAB inside the house number becomes a blank, so it cannot split the record into an extra
    // piece.
    EXPECT_EQ(p[8], "12 B");
    // A VAT number is padded to 18 characters, like the fiscal code in the full file.
    EXPECT_EQ(p[12], "01234567897       ");
    EXPECT_EQ(p[21], "1");
    // A note of blanks empties both the note and its language piece.
    EXPECT_EQ(p[22], "");
    EXPECT_EQ(p[23], "");

    // Texts are cut to their pieces: the name to 182 characters, the note to 350.
    r.DESDES = QString(200, 'a');
    r.NOTE = QString(400, 'n');
    p = split(ie818Record(r));
    EXPECT_EQ(p[6], std::string(182, 'A'));
    EXPECT_EQ(p[22], std::string(350, 'N'));
    // With a note present, its language piece returns.
    EXPECT_EQ(p[23], "it");

    // ZCAR trims, upper-cases and cuts: " abc " gives "ABC" and then "AB" at 2, and all blanks
    // give "". ZNUM does not pad a number, and it keeps the zero of a text after trimming it.
    EXPECT_EQ(ZCAR(" abc ", 2), "AB");
    EXPECT_EQ(ZCAR("   ", 5), "");
    EXPECT_EQ(ZNUM(rt::Value(5), 2), "5");
    EXPECT_EQ(ZNUM(rt::Value(0), 2), "0");
    EXPECT_EQ(ZNUM(rt::Value(" 07 "), 2), "07");
}

TEST(Ie818File, ItemNumberAboveNinetyNineIsRefused) {
    EXPECT_EQ(itemNumberRefusal(1), "");
    EXPECT_EQ(itemNumberRefusal(99), "");
    const QString refusal = itemNumberRefusal(100);
    EXPECT_EQ(refusal,
              QString::fromUtf8("PROGRESSIVO ARC 100 NON AMMESSO !\n\nUn rapporto di ricezione "
                                "IE818 comprende al massimo 99 righe del DAA: il "
                                "progressivo non può superare 99."));

    // ScriptedUi collects the boxes shown, so the test can check that 99 shows none and 100 shows
    // exactly one alert.
    test::TempDir dir;
    test::ScriptedUi ui;
    EXPECT_TRUE(checkItemNumber(99));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_FALSE(checkItemNumber(100));
    EXPECT_EQ(ui.texts("alert"), QStringList{refusal});

    // The writer refuses it too, and writes nothing.
    ui.clear();
    ReceiptReport r = report();
    // The writer shows the same text as itemNumberRefusal and returns "" before it makes TRACK818.
    r.PROGARC = 123456;
    EXPECT_EQ(writeIe818File(r, office(), Date::fromYmd(2024, 3, 15), 7), "");
    EXPECT_EQ(ui.texts("alert"), QStringList{itemNumberRefusal(123456)});
    EXPECT_FALSE(QFileInfo::exists(dir.file("TRACK818")));
}

TEST(Ie818File, WrittenIntoTrack818) {
    test::TempDir dir;
    test::ScriptedUi ui;
    // An earlier file with the target name is replaced. The listing includes hidden files, so a
    // leftover temporary file would also fail the test.
    const QString path = dir.file("TRACK818/AB120315.C07");
    QDir().mkpath(dir.file("TRACK818"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier file of the same name");
    earlier.close();

    EXPECT_EQ(writeIe818File(report(), office(), Date::fromYmd(2024, 3, 15), 7), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), ie818File(report(), "AB120315.C07", office()));
    EXPECT_EQ(QDir(dir.file("TRACK818")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"AB120315.C07"});
    EXPECT_TRUE(ui.boxes().empty());

    // A folder made on first use.
    QDir(dir.file("TRACK818")).removeRecursively();
    EXPECT_EQ(writeIe818File(report(), office(), Date::fromYmd(2024, 3, 16), 8),
              dir.file("TRACK818/AB120316.C08"));
}

TEST(Ie818File, OutcomesAndConsignees) {
    // Codes outside the table, including those between its ranges, give an empty text.
    EXPECT_EQ(receiptOutcomes().size(), 8u);
    EXPECT_EQ(SELE_ESITO(1), "Ricezione accettata e soddisfacente");
    EXPECT_EQ(SELE_ESITO(5), "Ricezione accettata e soddisfacente di una partita cumulativa");
    EXPECT_EQ(SELE_ESITO(21), "Uscita accettata e soddisfacente");
    EXPECT_EQ(SELE_ESITO(23), "Uscita rifiutata");
    for (int code : {0, 6, 20, 24, 99}) EXPECT_EQ(SELE_ESITO(code), "") << code;

    Consignee c;
    c.CODDES = 12;
    c.DESDES = "Verdi Srl";
    c.PIVA = "01234567897";
    // An empty ACCISA is filled from the VAT number, a given ACCISA is kept, and a consignee with
    // neither stays empty.
    completeExciseCode(c);
    EXPECT_EQ(c.ACCISA, "01234567897");
    c.ACCISA = "IT00XYZ";
    completeExciseCode(c);
    EXPECT_EQ(c.ACCISA, "IT00XYZ");  // an excise code given stays
    Consignee none;
    completeExciseCode(none);
    EXPECT_EQ(none.ACCISA, "");

    ReceiptReport r;
    // Slot 2 fills the fields ending in 2 and leaves CODDES at 0, while slot 1 fills the
    // unnumbered ones.
    takeConsignee(r, c, 2);
    EXPECT_EQ(r.CODDES2, 12);
    EXPECT_EQ(r.CODIDE2, "IT00XYZ");
    EXPECT_EQ(r.DESDES2, "Verdi Srl");
    EXPECT_EQ(r.PIVA2, "01234567897");
    EXPECT_EQ(r.CODDES, 0);
    takeConsignee(r, c, 1);
    EXPECT_EQ(r.CODDES, 12);
    EXPECT_EQ(r.DESDES, "Verdi Srl");
}
