/*
 * Turns one report of receipt into the bytes of an IE818 file and writes that file, together with
 * the small helpers the report dialog and the consignee table share. ie818Record builds the single
 * record line from the report, ie818File puts the track header in front of it, and writeIe818File
 * checks the item number, creates the TRACK818 folder, names the file after the transmission
 * number and writes it. Every failure is reported to the user with an alert and gives an empty
 * path, which the caller reads as "nothing written".
 */
#include "excise/telematic/Ie818File.h"

#include <QDir>

#include "config/Settings.h"
#include "excise/telematic/Formatters.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/TrackFiles.h"
#include "runtime/Cp850.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace excise {

namespace {

// The item number is written by ZNUM into two positions, so 99 is the largest that fits: 99 passes
// and 100 is refused.
constexpr int kMaxItems = 99;

// Texts are made one line before they are formatted, so a separator written as a blank is
// trimmed like any other blank.
QString x(const QString& value, int n) {
    return XCAR(singleLine(value), n);
}

QString z(const QString& value, int n) {
    return ZCAR(singleLine(value), n);
}

// Both parts are trimmed and joined with one blank, so "ROSSI " and " SRL" give "ROSSI SRL". A
// blank second part leaves a trailing blank, which the formatter then handles.
QString name(const QString& first, const QString& second) {
    return rt::alltrim(singleLine(first)) + QLatin1Char(' ') + rt::alltrim(singleLine(second));
}

}  // namespace

void completeExciseCode(Consignee& c) {
    // An excise code that is already set is kept, and a consignee with neither an excise code nor
    // a VAT number is left unchanged.
    if (rt::isBlank(c.ACCISA) && !rt::isBlank(c.PIVA)) c.ACCISA = c.PIVA;
}

// Any value of which other than 1 or 2 leaves the report untouched.
void takeConsignee(ReceiptReport& r, const Consignee& c, int which) {
    if (which == 1) {
        r.CODIDE = c.ACCISA;
        r.CODDES = c.CODDES;
        r.DESDES = c.DESDES;
        r.DESAGG = c.DESAGG;
        r.VIA = c.VIA;
        r.NUMCIV = c.NUMCIV;
        r.CITTA = c.CITTA;
        r.PROV = c.PROV;
        r.CAP = c.CAP;
        r.PIVA = c.PIVA;
        r.CODFISC = c.CODFISC;
    } else if (which == 2) {
        r.CODIDE2 = c.ACCISA;
        r.CODDES2 = c.CODDES;
        r.DESDES2 = c.DESDES;
        r.DESAGG2 = c.DESAGG;
        r.VIA2 = c.VIA;
        r.NUMCIV2 = c.NUMCIV;
        r.CITTA2 = c.CITTA;
        r.PROV2 = c.PROV;
        r.CAP2 = c.CAP;
        r.PIVA2 = c.PIVA;
        r.CODFISC2 = c.CODFISC;
    }
}

QString ZCAR(const QString& value, int n) {
    return EDIX(value, n);
}

QString ZNUM(const rt::Value& value, int n) {
    return EDI9(value, n);
}

// The table is built once, on the first call. SELE_ESITO(int&, QString&) maps a picked row n back
// to entry n-1, so the order here is also the pick list's order.
const std::vector<std::pair<int, QString>>& receiptOutcomes() {
    static const std::vector<std::pair<int, QString>> outcomes = {
        {1, QStringLiteral("Ricezione accettata e soddisfacente")},
        {2, QStringLiteral("Ricezione accettata anche se insoddisfacente")},
        {3, QStringLiteral("Ricezione rifiutata")},
        {4, QStringLiteral("Ricezione parzialmente rifiutata")},
        {5, QStringLiteral("Ricezione accettata e soddisfacente di una partita cumulativa")},
        {21, QStringLiteral("Uscita accettata e soddisfacente")},
        {22, QStringLiteral("Uscita accettata anche se insoddisfacente")},
        {23, QStringLiteral("Uscita rifiutata")},
    };
    return outcomes;
}

// This is a linear search, so a code that is not listed, such as 6, gives an empty description.
QString SELE_ESITO(int code) {
    for (const auto& [c, description] : receiptOutcomes())
        if (c == code) return description;
    return QString();
}

QString itemNumberRefusal(int PROGARC) {
    if (PROGARC <= kMaxItems) return QString();
    return QStringLiteral("PROGRESSIVO ARC ") + QString::number(PROGARC) +
           QStringLiteral(
               " NON AMMESSO !\n\nUn rapporto di ricezione IE818 comprende al massimo "
               "99 righe del DAA: il progressivo non può superare 99.");
}

bool checkItemNumber(int PROGARC) {
    const QString refusal = itemNumberRefusal(PROGARC);
    if (refusal.isEmpty()) return true;
    rt::ui().alert(refusal);
    return false;
}

std::string ie818Record(const ReceiptReport& r) {
    // The place of delivery is identified by its VAT number, or by its fiscal code when the VAT
    // number is blank.
    const QString delivery = rt::isBlank(r.PIVA2) ? r.CODFISC2 : r.PIVA2;
    const QString it = QStringLiteral("it");
    const QString pieces[24] = {
        QStringLiteral("IE818") + x(r.CODACC, 18) + x(r.NOMEARC, 21) + EDID(r.DATAARC) +
            QLatin1Char('J'),                              // 1
        QStringLiteral("0001"),                            // 2
        QStringLiteral("0001"),                            // 3
        QStringLiteral("000"),                             // 4
        ZNUM(rt::Value(r.PROGARC), 2),                     // 5
        x(r.CODIDE, 18),                                   // 6
        z(name(r.DESDES, r.DESAGG), 182),                  // 7
        z(r.VIA, 65),                                      // 8
        z(r.NUMCIV, 11),                                   // 9
        z(r.CAP, 10),                                      // 10
        z(r.CITTA, 50),                                    // 11
        it,                                                // 12
        x(delivery, 18),                                   // 13
        z(name(r.DESDES2, r.DESAGG2), 182),                // 14
        z(r.VIA2, 65),                                     // 15
        z(r.NUMCIV2, 11),                                  // 16
        z(r.CAP2, 10),                                     // 17
        z(r.CITTA2, 50),                                   // 18
        it,                                                // 19
        z(r.CODUFF, 8),                                    // 20
        EDID(r.DATAARR),                                   // 21
        ZNUM(rt::Value(r.ESITO), 2),                       // 22
        z(r.NOTE, 350),                                    // 23
        rt::isBlank(singleLine(r.NOTE)) ? QString() : it,  // 24
    };
    QString line;
    // Each of the 24 pieces is followed by its own TAB, so the fixed tail below only has to add
    // pieces 25 to 35.
    for (const QString& piece : pieces) line += piece + QLatin1Char('\t');
    // Pieces 25 to 29 empty, 30 "000", 31 to 35 empty.
    line += QStringLiteral("\t\t\t\t\t000\t\t\t\t\t\t");
    // CR LF is appended before the conversion, so the whole line, ending included, comes out in
    // code page 850.
    return rt::toCp850(line + QStringLiteral("\r\n"));
}

std::string ie818File(const ReceiptReport& report, const QString& fileName,
                      const config::Settings& settings) {
    // The header is built from the same fileName the file is saved under.
    return TRK_TESTA(fileName, 0, settings, true) + ie818Record(report);
}

QString writeIe818File(const ReceiptReport& report, const config::Settings& settings,
                       rt::Date today, int transmission) {
    // The item number is checked before the folder is created, so a refused report leaves nothing
    // on disk.
    if (!checkItemNumber(report.PROGARC)) return QString();
    const QString folder = makeTrackFolder(kTrack818Folder);
    // An empty folder name means it could not be created. The message shows the path it should
    // have had.
    if (folder.isEmpty()) {
        rt::ui().alert(QStringLiteral("Impossibile creare la cartella ") +
                       QDir::toNativeSeparators(trackFolder(kTrack818Folder)) +
                       QStringLiteral(" !"));
        return QString();
    }
    // The same name goes into the header and into the path on disk.
    const QString fileName = TRK_FILE(settings, today, transmission);
    const QString path = folder + fileName;
    // writeTrackFile gives back an error text, which is empty on success.
    const QString error = writeTrackFile(path, ie818File(report, fileName, settings));
    if (!error.isEmpty()) {
        rt::ui().alert(error);
        return QString();
    }
    return path;
}

}  // namespace excise
