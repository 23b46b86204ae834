#pragma once
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Value.h"

namespace config {
class Settings;
}

// The report of receipt (message IE818) of goods that arrived under an electronic accompanying
// document (DAA, identified by its ARC code): one report is written as a text file into the
// TRACK818 folder and handed to the signing program. Only what turns a report and the settings
// into bytes and the file lives here; the tables and their dialogs are the reports' module.
namespace excise {

// One row of DAARAP, the reports of receipt; members named as the table's fields. Fields 15 to
// 26 are the consignee, 27 to 38 the place of delivery in the same layout.
struct ReceiptReport {
    bool TRACK = false;  // written into an IE818 file
    int PROG = 0;
    QString TIPREG, CODACC, PROTO, ANNO;
    rt::Date DATAARC;  // date of the DAA
    QString NOMEARC;   // its ARC code
    int PROGARC = 0;   // the item of the DAA
    rt::Date DATAARR;  // arrival of the goods
    int ESITO = 0;     // outcome (SELE_ESITO)
    QString NOTE, CODUFF, DESUFF;
    int CODDES = 0;
    QString CODIDE, DESDES, DESAGG, VIA, NUMCIV, CITTA, PROV, CAP, PIVA, CODFISC, LINGUA;
    int CODDES2 = 0;
    QString CODIDE2, DESDES2, DESAGG2, VIA2, NUMCIV2, CITTA2, PROV2, CAP2, PIVA2, CODFISC2, LINGUA2;
};

// One row of DAADES, the consignees and places of delivery.
struct Consignee {
    QString ACCISA;
    int CODDES = 0;
    QString DESDES, DESAGG, VIA, NUMCIV, CITTA, PROV, CAP, PIVA, CODFISC, TELEFONO, FAX, CELL,
        EMAIL, WEB;
};

// A consignee is saved with its VAT number as excise code when it has no excise code.
void completeExciseCode(Consignee& consignee);
// A consignee chosen for a report: which 1 fills the consignee's fields (the identification
// CODIDE from its excise code), which 2 the place of delivery's.
void takeConsignee(ReceiptReport& report, const Consignee& consignee, int which);

// The IE818 file's twins of EDIX and EDI9.
QString ZCAR(const QString& value, int n);
QString ZNUM(const rt::Value& value, int n);

// The outcome codes of a receipt with their descriptions, in the pick list's order.
const std::vector<std::pair<int, QString>>& receiptOutcomes();
// The description of an outcome code; empty for a code not in the list.
QString SELE_ESITO(int code);

// The item number goes into a piece of two positions, and a report holds at most 99 items:
// empty for a number that fits, otherwise the message that refuses it.
QString itemNumberRefusal(int PROGARC);
// The entry check of the item number: alerts with that message and gives false when refused.
bool checkItemNumber(int PROGARC);

// The report's record: 35 pieces, each followed by a TAB, then CR LF; bytes in code page 850.
std::string ie818Record(const ReceiptReport& report);
// The whole file named fileName: the header with the sender's VAT number and a count of 2, then
// the record.
std::string ie818File(const ReceiptReport& report, const QString& fileName,
                      const config::Settings& settings);

// Writes the report's file into the TRACK818 folder (created when missing) under the name of
// the transmission number and date, replacing an earlier file of that name only once the new
// one is whole. The full path; empty, after telling the user why, when the item number is
// refused or the file cannot be written.
QString writeIe818File(const ReceiptReport& report, const config::Settings& settings,
                       rt::Date today, int transmission);

}  // namespace excise
