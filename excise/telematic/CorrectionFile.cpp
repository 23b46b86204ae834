/*
 * Builds the correction file for one "B" record of a register file already sent. correctionRefusal
 * decides whether a row of the record view qualifies, and correctionBuffer seeds the dialog's
 * values from that record. correctionFile then writes the header and the "A" record, each given
 * the part count. After them come the cancellation (request "C", the record as read) and/or the
 * insertion (request "I", the buffer's values), as the two switches ask. Both parts are built by
 * asRead and written by bytes, so they share one field layout and encoding.
 */
#include "excise/telematic/CorrectionFile.h"

#include <array>

#include "config/Settings.h"
#include "excise/telematic/Formatters.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/TrackFiles.h"
#include "runtime/Cp850.h"
#include "runtime/Text.h"

namespace excise {

namespace {

// What bytes writes: a TAB after the first piece and after each of fields 6 to 37, which is 33
// TABs and so 34 pieces, the last of them the empty piece after the final TAB.
constexpr std::size_t kBPieces = 34;

// The layout is the first six characters of the record, with trailing blanks dropped.
QString layoutOf(const TrackRecord& record) {
    return rt::rtrim(record.field(1).text());
}

// The layouts where field 28 is read as a number, so it is rewritten in fixed-point instead of
// being copied as text. It is the same list the record view uses when reading field 28.
bool numericDuty(const QString& layout) {
    return layout == QLatin1String("OLIMDA") || layout == QLatin1String("OLIMOP") ||
           layout == QLatin1String("OLLUDA");
}

// Customs fields 1 to 37 of one part, as text; index 0 unused.
using Fields = std::array<QString, 38>;

// The record as read, in the form both parts are written in.
Fields asRead(const TrackRecord& record, QChar request) {
    Fields f;
    // Every field starts as the text read; the lines below rebuild the fixed first piece and the
    // numeric and date fields.
    for (int k = 1; k <= 37; ++k) f[k] = record.field(k).text();
    // Padding to 6 keeps the following fields at the offsets that field() slices the first piece
    // by (7-19, 20-27, 28, 29).
    f[1] = rt::padRight(record.field(1).text(), 6);
    f[2] = XCAR(record.field(2).text(), 13);
    f[3] = EDID(record.field(3).date());
    f[4] = QStringLiteral("B");
    // A single character: when read back, field 5 takes up to 16 characters from position 29, but
    // a written first piece ends there.
    f[5] = request;
    // Numbers were parsed with parseOrZero, so an empty field becomes zero here, e.g.
    // "00000000000.000"; 1234.5 gives "00000001234.500".
    f[13] = EDIV(record.field(13).number(), 11, 3);
    f[14] = EDIV(record.field(14).number(), 11, 3);
    f[15] = EDIV(record.field(15).number(), 1, 4);
    f[21] = EDID(record.field(21).date());
    // In any other layout, field 28 keeps the text as read.
    if (numericDuty(layoutOf(record))) f[28] = EDIV(record.field(28).number(), 9, 2);
    return f;
}

// Fields 1 to 5 run together, then every field from 5 on is followed by its TAB.
std::string bytes(const Fields& f) {
    // Fields 1 to 5 are joined with no separator, forming the positional first piece.
    QString line = singleLine(f[1] + f[2] + f[3] + f[4] + f[5]) + QLatin1Char('\t');
    for (int k = 6; k <= 37; ++k) line += singleLine(f[k]) + QLatin1Char('\t');
    return rt::toCp850(line + QStringLiteral("\r\n"));
}

// The text parsed as a decimal (parseOrZero) and rounded to a whole number, e.g. "2023" gives
// 2023.
int whole(const rt::Value& v) {
    return static_cast<int>(rt::Decimal::parseOrZero(v.text().toStdString()).round(0).toInt());
}

}  // namespace

QString correctionRefusal(const TrackRecord& record) {
    // The record must be a whole, uncut insertion. Field 4 is the single byte at position 28.
    // Field 5 is up to 16 bytes from position 29, so only a first piece ending right after the "I"
    // compares equal.
    const bool insertion = record.kind == TrackRecord::Kind::B && !record.cut &&
                           record.pieces == kBPieces &&
                           record.field(4).text() == QLatin1String("B") &&
                           record.field(5).text() == QLatin1String("I");
    return insertion ? QString() : kCorrectionRefused;
}

TrackCorrection correctionBuffer(const TrackRecord& record) {
    TrackCorrection b;
    b.ADATAREG = record.field(3).date();
    b.AIDREG = record.field(6).text();
    b.AIDUFF = record.field(7).text();
    b.AIDANNO = whole(record.field(8));
    b.AIDPROT = record.field(9).text();
    b.ARECORD = whole(record.field(10));
    b.ACODENE1 = record.field(11).text();
    b.ACODENE2 = record.field(12).text();
    b.AQTAKG = record.field(13).number();
    b.AQTALT = record.field(14).number();
    b.ADENSITA = record.field(15).number();
    b.ASTOCK = record.field(16).text();
    b.ACODTDC = record.field(19).text();
    // Padded to 21 and in capitals for the dialog; insertionPart trims the padding again.
    b.ADOCNUM = rt::padRight(record.field(20).text(), 21).toUpper();
    b.ADOCDEL = record.field(21).date();
    b.ANUMDAS = record.field(22).text();
    b.APAESE = record.field(23).text();
    b.ACLIFOR = record.field(24).text();
    b.AMOV = record.field(25).text();
    b.ACODCAU = whole(record.field(26));
    b.APOSFIS = record.field(27).text();
    // Padded to 50 for the dialog; insertionPart trims it.
    b.ANOTE = rt::padRight(QStringLiteral("MOVIMENTO RETTIFICATO"), 50);
    // OLIMOP lacks only LBIO, OLIMDC all four, and OLLUDA all but LTRIB. Any other layout keeps
    // all true, the same pattern trackViewColumns follows for fields 12, 30, 28 and 29.
    const QString layout = layoutOf(record);
    if (layout == QLatin1String("OLIMOP")) {
        b.LBIO = false;
    } else if (layout == QLatin1String("OLIMDC")) {
        b.LENE2 = b.LBIO = b.LTRIB = b.LREGI = false;
    } else if (layout == QLatin1String("OLLUDA")) {
        b.LENE2 = b.LBIO = b.LREGI = false;
    }
    return b;
}

int correctionParts(const TrackCorrection& buffer) {
    // Each switch on adds one part, so the result is 0 to 2.
    return (buffer.ANODEL ? 1 : 0) + (buffer.ANOINS ? 1 : 0);
}

std::string cancellationPart(const TrackRecord& record) {
    Fields f = asRead(record, QLatin1Char('C'));
    f[37] = QStringLiteral("MOVIMENTO ERRATO");
    return bytes(f);
}

std::string insertionPart(const TrackRecord& record, const TrackCorrection& b) {
    // Register type, office, year, protocol and line number are not edited: they stay as sent.
    Fields f = asRead(record, QLatin1Char('I'));
    f[3] = EDID(b.ADATAREG);
    f[11] = rt::alltrim(b.ACODENE1);
    f[12] = rt::alltrim(b.ACODENE2);
    f[13] = EDIV(b.AQTAKG, 11, 3);
    f[14] = EDIV(b.AQTALT, 11, 3);
    f[15] = EDIV(b.ADENSITA, 1, 4);
    f[16] = b.ASTOCK;
    f[19] = rt::alltrim(b.ACODTDC);
    f[20] = rt::alltrim(b.ADOCNUM);
    f[21] = EDID(b.ADOCDEL);
    f[22] = rt::alltrim(b.ANUMDAS);
    f[23] = rt::alltrim(b.APAESE);
    f[24] = rt::alltrim(b.ACLIFOR);
    f[25] = b.AMOV;
    // As a number EDI9 writes every digit of the whole reason, e.g. 7 gives "7"; the width 3 does
    // not limit it.
    f[26] = EDI9(rt::Value(b.ACODCAU), 3);
    f[27] = b.APOSFIS;
    f[37] = rt::alltrim(b.ANOTE);
    return bytes(f);
}

std::string correctionFile(const TrackRecord& record, const TrackCorrection& buffer,
                           const QString& fileName, const config::Settings& settings) {
    // No part asked for gives an empty file rather than a header with zero parts.
    const int parts = correctionParts(buffer);
    if (parts == 0) return std::string();
    const RegisterFileRun run{record.field(2).text(), layoutOf(record), QString(), QString()};
    // The header and the "A" record come first and both carry the part count, so it must match the
    // parts appended below.
    std::string file = TRK_TESTA(fileName, parts, settings) + recordA(run, parts, settings);
    // The cancellation always precedes the insertion when both are sent.
    if (buffer.ANODEL) file += cancellationPart(record);
    if (buffer.ANOINS) file += insertionPart(record, buffer);
    return file;
}

}  // namespace excise
