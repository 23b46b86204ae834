#pragma once
#include <QString>
#include <string>

#include "excise/telematic/FileHistory.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

namespace config {
class Settings;
}

// The correction file of one record of a register file already sent: a file of the register
// layout that cancels the record as it was sent and/or sends it again with corrected values.
// It is made from the record as the history's record view read it and from the correction
// dialog's values; it reads and changes no table, so the movements and their sent flags stay
// as they are.
namespace excise {

// The correction dialog's buffer, filled from the chosen record.
struct TrackCorrection {
    rt::Date ADATAREG;                     // field 3
    QString AIDREG;                        // 6, register type
    QString AIDUFF;                        // 7, office
    int AIDANNO = 0;                       // 8, protocol year
    QString AIDPROT;                       // 9, protocol
    int ARECORD = 0;                       // 10, line number
    QString ACODENE1;                      // 11, product
    QString ACODENE2;                      // 12, equivalent product
    rt::Decimal AQTAKG, AQTALT, ADENSITA;  // 13, 14, 15
    QString ASTOCK;                        // 16
    QString ACODTDC;                       // 19, document type
    QString ADOCNUM;                       // 20, cut or padded to 21, in capitals
    rt::Date ADOCDEL;                      // 21
    QString ANUMDAS;                       // 22, cumulative DAA/DAS number
    QString APAESE;                        // 23, nation
    QString ACLIFOR;                       // 24, the sender's or consignee's identification
    QString AMOV;                          // 25, "C", "S" or "G"
    int ACODCAU = 0;                       // 26, reason
    QString APOSFIS;                       // 27, fiscal position
    QString ANOTE;                         // 37 of the insertion
    int ACODNOM = 0;  // the supplier or customer found by ACLIFOR, filled by the dialog
    QString ADESNOM;
    bool ANODEL = true;  // "Inviare la cancellazione"
    bool ANOINS = true;  // "Inviare l'inserimento"
    // Which optional movement fields the record's layout has, as the movement dialogs name them.
    bool LENE2 = true, LBIO = true, LTRIB = true, LREGI = true;
};

inline const QString kCorrectionRefused =
    QStringLiteral("RISTRASMISSIONE DEL RECORD SELEZIONATO NON POSSIBILE !");
inline const QString kNoCorrectionParts =
    QStringLiteral("IMPOSSIBILE CREARE IL TRACCIATO DI RETTIFICA !");

// Only a whole insertion record ("B", request type "I", all its pieces) can be corrected: empty
// for one, kCorrectionRefused for any other row of the view.
QString correctionRefusal(const TrackRecord& record);
// The buffer of a record that can be corrected: its values, the note "MOVIMENTO RETTIFICATO",
// both parts on, the layout flags by its layout.
TrackCorrection correctionBuffer(const TrackRecord& record);

// The parts the switches ask for: 0, 1 or 2.
int correctionParts(const TrackCorrection& buffer);

// The record rewritten as read, with request type "C" and the note "MOVIMENTO ERRATO": fields 1
// to 4 rebuilt as the register file writes them, 13 to 15 (and 28 in OLIMDA, OLIMOP and OLLUDA)
// in their fixed-point form, an empty one as zeros, 21 as a date, every other field as read.
std::string cancellationPart(const TrackRecord& record);
// The record with the buffer's values and request type "I", in the same form.
std::string insertionPart(const TrackRecord& record, const TrackCorrection& buffer);

// The whole correction file named fileName: the header counting the parts, the "A" record, then
// the cancellation and the insertion the switches ask for. Empty when they ask for none.
std::string correctionFile(const TrackRecord& record, const TrackCorrection& buffer,
                           const QString& fileName, const config::Settings& settings);

}  // namespace excise
