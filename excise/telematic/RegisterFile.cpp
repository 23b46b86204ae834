/*
 * Turns movement rows, the run's register data and the settings into the lines of the register
 * file, each returned as code page 850 bytes ending in CR LF. TRK_TESTA writes the header and
 * recordA the "A" record. recordWriter picks one of the four TRK_OL* writers, and each of them
 * hands its layout to writeB for the "B" records. The caller must check fileSizeRefusal before
 * creating the file, because TRK_TESTA throws on the same count. TRK_FILE builds the file name and
 * TRK_INCPRG the next transmission number, both from the same settings keys (C_CODUTE, C_CODUFF)
 * the records use.
 */
#include "excise/telematic/RegisterFile.h"

#include <QLocale>
#include <algorithm>

#include "config/Settings.h"
#include "excise/telematic/Formatters.h"
#include "runtime/Cp850.h"
#include "runtime/Failure.h"
#include "runtime/Text.h"
#include "runtime/Value.h"

namespace excise {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

// A TAB, CR or LF inside a stored text would split the record where the agency reads the next
// field or record: such a character is written as a blank, as the formatters treat blanks.
bool control(QChar c) {
    return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Lets BRecord::field write a value untouched in the common case and rework only a text that holds
// TAB, CR or LF.
bool hasControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), control);
}

QString oneLine(QString text) {
    std::replace_if(text.begin(), text.end(), control, QLatin1Char(' '));
    return text;
}

// Used on the user code so that, for example, "AB  " becomes "AB00" in both the file name and the
// header.
QString zeroBlanks(QString text) {
    return text.replace(QLatin1Char(' '), QLatin1Char('0'));
}

// Italian grouping uses a dot, so 100000 reads "100.000" in the refusal message.
QString thousands(qsizetype n) {
    return QLocale(QLocale::Italian, QLocale::Italy).toString(static_cast<qlonglong>(n));
}

enum class Layout { OLIMOP, OLIMDA, OLIMDC, OLLUDA };

QString layoutCode(Layout layout) {
    switch (layout) {
        case Layout::OLIMOP:
            return QStringLiteral("OLIMOP");
        case Layout::OLIMDA:
            return QStringLiteral("OLIMDA");
        case Layout::OLIMDC:
            return QStringLiteral("OLIMDC");
        case Layout::OLLUDA:
            return QStringLiteral("OLLUDA");
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

// The fields of a "B" record from field 5 on, each followed by its TAB; fields 1 to 4 run
// together in front of field 5.
class BRecord {
  public:
    // The first piece has its control characters replaced but is not trimmed, so it keeps the 29
    // characters the check expects for fields 1 to 5.
    explicit BRecord(const QString& first) : text_(oneLine(first)) { text_.reserve(320); }
    // One field; when is false it is left empty, its TAB alone written.
    void field(bool when, const QString& value) {
        // Only a value that held a control character is trimmed after the blanks replace it, so
        // only such a value can come out shorter than its formatted width.
        if (when) text_ += hasControl(value) ? rt::alltrim(oneLine(value)) : value;
        text_ += kTab;
    }
    void empty(int count = 1) {
        for (int i = 0; i < count; ++i) text_ += kTab;
    }
    std::string bytes() { return rt::toCp850(text_ + kCrLf); }

  private:
    QString text_;
};

// For a book stock row (MOV "G") every movement field is left empty and field 25 reads "G". OLIMDC
// also empties fields 12, 28 and 29, and OLLUDA empties 12 and 29. Field 30 is filled only in
// OLIMDA. A kilogram register leaves 14 and 15 empty. The first piece, 32 TAB-ended fields and the
// empty text after the last TAB make the 34 pieces the check counts.
std::string writeB(Layout layout, const MovementRow& row, const RegisterFileRun& run,
                   const config::Settings& settings) {
    const bool mov = rt::alltrim(row.MOV) != QLatin1String("G");  // a load or unload
    const bool kgOnly = rt::exactEqual(run.AREGUM, QStringLiteral("KG"));
    const bool dc = layout == Layout::OLIMDC;
    const bool lu = layout == Layout::OLLUDA;
    // A blank request type is written as "I", an insertion, which is the only type the
    // mandatory-field check examines.
    const QString request = rt::isBlank(row.TIPRIC) ? QStringLiteral("I") : row.TIPRIC;

    BRecord b(layoutCode(layout) + XCAR(row.CODACC, 13) + EDID(row.DATAREG) + QLatin1Char('B') +
              EDIX(request, 1));
    b.empty();                                                                  // ends field 5
    b.field(true, EDIX(row.TIPREG, 1));                                         // 6
    b.field(true, EDIX(TRK_UFF(settings), 8));                                  // 7
    b.field(true, EDI9(rt::Value(row.ANNO), 4));                                // 8
    b.field(true, EDIX(row.PROTO, 10));                                         // 9
    b.field(mov, EDI9(rt::Value(row.PROG), 7));                                 // 10
    b.field(mov, EDIX(row.CODENE, 18));                                         // 11
    b.field(mov && !dc && !lu, EDIX(row.CODENE2, 18));                          // 12
    b.field(true, EDIV(row.QTKG, 11, 3));                                       // 13
    b.field(!kgOnly, EDIV(row.QTLT, 11, 3));                                    // 14
    b.field(mov && !kgOnly, EDIV(row.DENSITA, 1, 4));                           // 15
    b.field(mov, EDIX(row.STOCK, 1));                                           // 16
    b.empty(2);                                                                 // 17, 18
    b.field(mov, EDIX(row.CODTDC, 3));                                          // 19
    b.field(mov, EDIX(row.NUMDOC, 21));                                         // 20
    b.field(mov, EDID(row.DATDOC));                                             // 21
    b.field(mov, EDIX(row.NUMDAA, 21));                                         // 22
    b.field(mov, EDIX(row.CODNAZ, 2));                                          // 23
    b.field(mov, EDIX(row.DESTINA, 30));                                        // 24
    // A non-movement row writes the literal "G" whatever padding or blanks its stored MOV has.
    b.field(true, mov ? EDIX(row.MOV, 1) : QStringLiteral("G"));                // 25
    b.field(mov, EDI9(rt::Value(row.CODCAU), 3));                               // 26
    b.field(mov, EDI9(rt::Value(row.CODPOS), 3));                               // 27
    b.field(mov && !dc, EDIV(row.IMPTRIB, 9, 2));                               // 28
    b.field(mov && !dc && !lu, EDIV(row.ACCREGI, 9, 2));                        // 29
    b.field(mov && layout == Layout::OLIMDA, EDI9(rt::Value(row.BIOCONT), 3));  // 30
    b.empty(6);                                                                 // 31 to 36
    // The note is blank but in a correction file: not padded to 800 only to be trimmed again.
    b.field(true, rt::isBlank(run.ARENOTE) ? QString() : EDIX(run.ARENOTE, 800));  // 37
    return b.bytes();
}

}  // namespace

// Up to 99,997 movements give an empty string. With 100,000 the message reads "... CONTIENE
// 100.000 MOVIMENTI ... AL MASSIMO 99.997.".
QString fileSizeRefusal(qsizetype movements) {
    if (movements <= kMaxFileMovements) return QString();
    return QStringLiteral("ATTENZIONE: IL PERIODO CONTIENE ") + thousands(movements) +
           QStringLiteral(" MOVIMENTI, UN TRACCIATO NE PUO' CONTENERE AL MASSIMO ") +
           thousands(kMaxFileMovements) +
           QStringLiteral(".\n\nRIDURRE IL PERIODO: TRACCIATO NON GENERATO.");
}

QString TRK_UFF(const config::Settings& settings) {
    const QString name = QStringLiteral("C_CODUFF");
    return settings.contains(name) ? settings.text(name) : QString(8, QLatin1Char(' '));
}

// With C_CODUTE "AB", 15 March and transmission 7, "AB" is padded to "AB  ", the blanks become
// zeros, and the result is "AB000315.C07".
QString TRK_FILE(const config::Settings& settings, rt::Date today, int transmission) {
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    return zeroBlanks(rt::padRight(settings.text(QStringLiteral("C_CODUTE")), 4)) +
           twoDigits(today.month()) + twoDigits(today.day()) + QStringLiteral(".C") +
           twoDigits(transmission);
}

std::string TRK_TESTA(const QString& fileName, qsizetype movements,
                      const config::Settings& settings, bool vatNumberOnly) {
    // The count is refused before any text is built, so a caller that skipped fileSizeRefusal gets
    // an rt::Failure rather than a header with a wrong count.
    const QString refusal = fileSizeRefusal(movements);
    if (!refusal.isEmpty()) {
        rt::ErrorInfo info;
        info.kind = rt::ErrorInfo::Kind::Argument;
        info.subsystem = QStringLiteral("TRACK");
        info.description = refusal;
        info.fileName = fileName;
        info.operation = QStringLiteral("TRK_TESTA");
        throw rt::Failure(info);
    }
    QString name = fileName;
    // Backslashes are turned into slashes so that Windows and Unix paths lose their folder alike.
    // With no separator, lastIndexOf gives -1 and mid(0) keeps the whole name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last 6 characters of the trimmed office code are written, as a number in 6
    // positions.
    const QString office = rt::alltrim(TRK_UFF(settings)).right(6);
    const QString blanks12(12, QLatin1Char(' '));
    const QString line = zeroBlanks(XCAR(settings.text(QStringLiteral("C_CODUTE")), 4)) + blanks12 +
                         XCAR(name, 12) + blanks12 + XNUM(rt::Value(office), 6) +
                         QString(4, QLatin1Char(' ')) + CFPIVA(settings, vatNumberOnly) +
                         XNUM(settings.value(QStringLiteral("C_CODSED")), 3) + QLatin1Char(' ') +
                         XNUM(rt::Value(qlonglong(movements + 2)), 5);
    return rt::toCp850(oneLine(line) + kCrLf);
}

std::string recordA(const RegisterFileRun& run, qsizetype movements,
                    const config::Settings& settings) {
    const auto n = static_cast<qlonglong>(movements);
    // "00000000" stands in the date's 8 positions, so the type letter "A" falls at index 27 (6 +
    // 13 + 8), where the check reads it. The check expects this first piece to be 44 characters.
    QString line = oneLine(rt::padRight(run.ACODTRK, 6) + XCAR(run.ACODACC, 13) +
                           QStringLiteral("00000000A") + CFPIVA(settings));
    const rt::Value pieces[] = {rt::Value(n), rt::Value(0), rt::Value(0),
                                rt::Value(0), rt::Value(0), rt::Value(n + 1)};
    const int widths[] = {5, 5, 5, 5, 5, 6};
    // Each count is preceded by a TAB, and one more TAB ends the line. The first piece, the six
    // counts and the empty text after the last TAB give the check's 8 pieces.
    for (int i = 0; i < 6; ++i) line += kTab + EDI9(pieces[i], widths[i]);
    return rt::toCp850(line + kTab + kCrLf);
}

std::string TRK_OLIMOP(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings) {
    return writeB(Layout::OLIMOP, row, run, settings);
}

std::string TRK_OLIMDA(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings) {
    return writeB(Layout::OLIMDA, row, run, settings);
}

std::string TRK_OLIMDC(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings) {
    return writeB(Layout::OLIMDC, row, run, settings);
}

std::string TRK_OLLUDA(const MovementRow& row, const RegisterFileRun& run,
                       const config::Settings& settings) {
    return writeB(Layout::OLLUDA, row, run, settings);
}

// Only trailing blanks are dropped: "OLIMDA  " matches, while " OLIMDA" or lowercase codes give
// nullptr.
RecordWriter recordWriter(const QString& layout) {
    const QString code = rt::rtrim(layout);
    if (code == QLatin1String("OLIMOP")) return &TRK_OLIMOP;
    if (code == QLatin1String("OLIMDA")) return &TRK_OLIMDA;
    if (code == QLatin1String("OLIMDC")) return &TRK_OLIMDC;
    if (code == QLatin1String("OLLUDA")) return &TRK_OLLUDA;
    return nullptr;
}

// 1 to 98 advance by one, 99 wraps to 1, and 0, negatives or anything above 99 restart at 1.
int TRK_INCPRG(int used) {
    return used >= 1 && used < 99 ? used + 1 : 1;
}

}  // namespace excise
