/*
 * Tests correction track files built for one record chosen from a register file. correctionRefusal
 * decides whether a record may be corrected, and correctionBuffer loads its fields into a
 * TrackCorrection. correctionFile writes a header and an A record, followed by a cancellation
 * part, an insertion part or both, as the ANODEL and ANOINS switches ask. Records are parsed by
 * readTrackText from a header, the A record and the chosen line, and checkRegisterText reads a
 * produced file back to report gaps. The last test covers writeTrackFile, which replaces a file
 * whole or leaves it untouched, and the track folder helpers.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "TelematicSettings.h"
#include "config/Settings.h"
#include "excise/telematic/CorrectionFile.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/RegisterFileCheck.h"
#include "excise/telematic/TrackFiles.h"
#include "runtime/Decimal.h"
#include "support/ReadableQt.h"
#include "support/TempDir.h"

using namespace excise;
using rt::Date;
using rt::Decimal;

namespace {

config::Settings office() {
    return test::senderSettings();
}

// A "B" record written out from the layout: the first piece (fields 1 to 5 run together),
// then fields 6 to 37, given here between "|", each followed by its TAB, then CR LF.
std::string record(const std::string& first, std::string fields) {
    // 31 separators split the text into 32 fields, which is fields 6 to 37 inclusive.
    EXPECT_EQ(std::count(fields.begin(), fields.end(), '|'), 31);
    std::replace(fields.begin(), fields.end(), '|', '\t');
    // The first piece gets its own TAB, and because the last field is followed by a TAB as well,
    // every record ends in TAB CR LF.
    return first + "\t" + fields + "\t\r\n";
}

const std::string kHeader =
    "AB12            AB120315.C07            079100    01234567897     001 00003\r\n";
const std::string kA = "OLIMDAIT00ABC12345 00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n";

// A load of a kilogram register as the register file wrote it: fields 14 and 15 empty.
const std::string kKgLoad =
    record("OLIMDAIT00ABC12345 20240131BI",
           "D|IT079100|2024|123|15|E430|E431|00000001234.500|||A|||DAS|123/A|20240130|"
           "|IT|ROSSI SPA|C|1|0|000000012.30|000000000.00|5|||||||");

// A book stock of the first day.
std::string stock(const std::string& layout) {
    return record(layout + "IT00ABC12345 20240101BI",
                  "D|IT079100|2024|123||||00000001000.000|00000001196.888|||||||||||G||||||||||||");
}

// The header and the A record count as records too, so three lines give three records, and the
// chosen line is the last one.
TrackRecord readRecord(const std::string& line) {
    const TrackView view = readTrackText(kHeader + kA + line);
    EXPECT_EQ(view.records.size(), 3u);
    return view.records.back();
}

}  // namespace

TEST(CorrectionFile, KilogramRegisterByteForByte) {
    const TrackRecord chosen = readRecord(kKgLoad);
    // An empty string means the record is not refused.
    ASSERT_EQ(correctionRefusal(chosen), QString());
    TrackCorrection b = correctionBuffer(chosen);
    b.AQTAKG = Decimal::parseOrZero("1300.25");
    // Surrounding spaces are dropped on output: " E431 " is written as E431, and "  Verdi Srl " as
    // "Verdi Srl".
    b.ACODENE1 = QStringLiteral(" E431 ");
    b.ACLIFOR = QStringLiteral("  Verdi Srl ");
    // The TAB typed in the note comes out as a space ("peso corretto"), so it cannot split the
    // record into an extra field.
    b.ANOTE = QStringLiteral("peso\tcorretto");  // a separator typed in the note

    // The header's sequence and count, and the A record's counters, each go up by one against the
    // file read, because the correction carries one more line. The cancellation repeats the record
    // as read, with kind C and note "MOVIMENTO ERRATO". The insertion carries the changed values.
    const std::string expected =
        "AB12            AB120402.C08            079100    01234567897     001 00004\r\n"
        "OLIMDAIT00ABC12345 00000000A01234567897     \t2\t0\t0\t0\t0\t3\t\r\n" +
        record("OLIMDAIT00ABC12345 20240131BC",
               "D|IT079100|2024|123|15|E430|E431|00000001234.500|00000000000.000|0.0000|A|||DAS|"
               "123/A|20240130||IT|ROSSI SPA|C|1|0|000000012.30|000000000.00|5|||||||MOVIMENTO "
               "ERRATO") +
        record(
            "OLIMDAIT00ABC12345 20240131BI",
            "D|IT079100|2024|123|15|E431|E431|00000001300.250|00000000000.000|0.0000|A|||DAS|"
            "123/A|20240130||IT|Verdi Srl|C|1|0|000000012.30|000000000.00|5|||||||peso corretto");
    const QString name = TRK_FILE(office(), Date::fromYmd(2024, 4, 2), 8);
    const std::string file = correctionFile(chosen, b, name, office());
    EXPECT_EQ(file, expected);

    // The check reads it back whole: only the insertion is examined, and in a kilogram register
    // its litres and density are gaps.
    const std::vector<TrackGap> gaps = checkRegisterText(file);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].field, 14);
    EXPECT_EQ(gaps[1].field, 15);
    EXPECT_EQ(gaps[0].fileLine, 4);
}

TEST(CorrectionFile, PartsAsTheSwitchesAsk) {
    const TrackRecord chosen = readRecord(kKgLoad);
    TrackCorrection b = correctionBuffer(chosen);
    // A fresh buffer has both switches on, so two parts are written.
    EXPECT_EQ(correctionParts(b), 2);
    const QString name = QStringLiteral("AB120402.C08");

    b.ANODEL = false;
    std::string file = correctionFile(chosen, b, name, office());
    EXPECT_EQ(file, TRK_TESTA(name, 1, office()) +
                        "OLIMDAIT00ABC12345 00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n" +
                        insertionPart(chosen, b));
    // With one part the file has three lines, and the header's last five digits read 00003.
    EXPECT_EQ(file.substr(70, 5), "00003");
    EXPECT_EQ(insertionPart(chosen, b).substr(0, 29), "OLIMDAIT00ABC12345 20240131BI");

    b.ANODEL = true;
    b.ANOINS = false;
    file = correctionFile(chosen, b, name, office());
    // With only the cancellation, the file ends in the cancellation part.
    EXPECT_EQ(file.substr(file.size() - cancellationPart(chosen).size()), cancellationPart(chosen));
    EXPECT_EQ(file.substr(70, 5), "00003");

    b.ANODEL = false;
    // With both switches off there are no parts, and correctionFile returns an empty string rather
    // than a file holding only a header.
    EXPECT_EQ(correctionParts(b), 0);
    EXPECT_EQ(correctionFile(chosen, b, name, office()), "");
}

TEST(CorrectionFile, DutyFieldByLayout) {
    // Field 28 is rewritten in fixed point in the layouts that carry the duty, and stays as read
    // in OLIMDC; an empty quantity or density becomes zeros, an empty document date 00000000.
    struct Case {
        const char* layout;
        const char* duty;
    };
    // The stock record is read with an empty field 28. In OLIMDC it stays empty; in OLLUDA it is
    // rewritten as 000000000.00.
    for (const Case& c : {Case{"OLIMDC", ""}, Case{"OLLUDA", "000000000.00"}}) {
        SCOPED_TRACE(c.layout);
        const TrackRecord chosen = readRecord(stock(c.layout));
        EXPECT_EQ(cancellationPart(chosen),
                  record(std::string(c.layout) + "IT00ABC12345 20240101BC",
                         "D|IT079100|2024|123||||00000001000.000|00000001196.888|0.0000||||||"
                         "00000000||||G|||" +
                             std::string(c.duty) + "|||||||||MOVIMENTO ERRATO"));
    }
}

TEST(CorrectionFile, OnlyAWholeInsertionRecordCanBeCorrected) {
    std::string cancelled = kKgLoad;
    cancelled[28] = 'C';
    const std::string shortLine = "OLIMDAIT00ABC12345 20240131BI\tD\tIT079100\t2024\r\n";
    const std::string longLine =
        kKgLoad.substr(0, kKgLoad.size() - 3) + std::string(kMaxViewLine, 'X') + "\t\r\n";
    const TrackView view =
        readTrackText(kHeader + kA + kKgLoad + cancelled + shortLine + longLine + stock("OLIMDA"));
    ASSERT_EQ(view.records.size(), 7u);
    const QString refused =
        QStringLiteral("RISTRASMISSIONE DEL RECORD SELEZIONATO NON POSSIBILE !");
    // Only the whole insertion records are accepted: the kilogram load and the stock. The header,
    // the A record, the cancellation, the short line and the overlong line are all refused.
    const QString expected[] = {refused, refused, QString(), refused, refused, refused, QString()};
    for (std::size_t i = 0; i < view.records.size(); ++i)
        EXPECT_EQ(correctionRefusal(view.records[i]), expected[i]) << "row " << i;
}

TEST(CorrectionFile, BufferFromTheRecord) {
    // The note starts as "MOVIMENTO RETTIFICATO" padded to 50, the empty litres become a zero
    // Decimal, and both switches start on.
    const TrackCorrection b = correctionBuffer(readRecord(kKgLoad));
    EXPECT_EQ(b.ADATAREG, Date::fromYmd(2024, 1, 31));
    EXPECT_EQ(b.AIDREG, "D");
    EXPECT_EQ(b.AIDUFF, "IT079100");
    EXPECT_EQ(b.AIDANNO, 2024);
    EXPECT_EQ(b.AIDPROT, "123");
    EXPECT_EQ(b.ARECORD, 15);
    EXPECT_EQ(b.ACODENE1, "E430");
    EXPECT_EQ(b.ACODENE2, "E431");
    EXPECT_EQ(b.AQTAKG, Decimal::parseOrZero("1234.5"));
    EXPECT_EQ(b.AQTALT, Decimal());
    EXPECT_EQ(b.ADOCNUM, "123/A                ");
    EXPECT_EQ(b.ADOCDEL, Date::fromYmd(2024, 1, 30));
    EXPECT_EQ(b.APAESE, "IT");
    EXPECT_EQ(b.ACLIFOR, "ROSSI SPA");
    EXPECT_EQ(b.AMOV, "C");
    EXPECT_EQ(b.ACODCAU, 1);
    EXPECT_EQ(b.APOSFIS, "0");
    EXPECT_EQ(b.ANOTE, QStringLiteral("MOVIMENTO RETTIFICATO").leftJustified(50));
    EXPECT_TRUE(b.ANODEL && b.ANOINS);

    struct Case {
        const char* layout;
        bool ene2, bio, trib, regi;
    };
    // The four layouts switch the four sections exactly as the entry dialogs show them.
    const Case cases[] = {{"OLIMDA", true, true, true, true},
                          {"OLIMOP", true, false, true, true},
                          {"OLIMDC", false, false, false, false},
                          {"OLLUDA", false, false, true, false}};
    for (const Case& c : cases) {
        const TrackCorrection f = correctionBuffer(readRecord(stock(c.layout)));
        EXPECT_EQ(std::tuple(f.LENE2, f.LBIO, f.LTRIB, f.LREGI),
                  std::tuple(c.ene2, c.bio, c.trib, c.regi))
            << c.layout;
    }
}

TEST(TrackFiles, AFileIsWrittenWholeOrNotAtAll) {
    test::TempDir dir;
    const QString path = dir.file("AB120402.C08");
    // An empty string means success. The second call replaces the file's content whole.
    EXPECT_EQ(writeTrackFile(path, "earlier\r\n"), QString());
    EXPECT_EQ(writeTrackFile(path, "the new file\r\n"), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the new file\r\n");
    f.close();

    // A write that stops half way (the file-size limit standing in for a full disk) leaves the
    // earlier file as it was and no temporary file beside it.
    rlimit old{};
    // The current limit is kept so that it can be restored. SIGXFSZ is ignored so that passing the
    // limit fails the write instead of ending the test process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The 64-byte limit is below the 1000 bytes written, so the write fails part way through.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = writeTrackFile(path, std::string(1000, 'X'));
    // The limit and the handler are restored before any check, so a failed expectation cannot
    // leave them lowered.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(error.startsWith("Impossibile scrivere il tracciato " + path))
        << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the new file\r\n");
    // Hidden files are listed too, so a temporary file left with a dot name would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"AB120402.C08"});

    // A folder that is not there.
    EXPECT_TRUE(writeTrackFile(dir.file("MANCA/AB120402.C08"), "x")
                    .startsWith("Impossibile scrivere il tracciato "));

    // The track folders sit in the program folder.
    EXPECT_EQ(makeTrackFolder(kTrackFolder), dir.file("TRACK") + "/");
    EXPECT_TRUE(QFileInfo(dir.file("TRACK")).isDir());
    // The folder is made here first; trackFolder then returns its path with a trailing slash.
    QDir().mkpath(dir.file("track818"));
    EXPECT_EQ(trackFolder(kTrack818Folder), dir.file("track818") + "/");
}
