#pragma once
#include <QString>

#include "data/TableLayout.h"
#include "lists/TableModule.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The stock that leaves the warehouse and the corrections of the stock.
//
// SCARICO holds one row per item issued: rows written by invoices and DAS transfers (DOCTIP
// "F" and "X", replaced on every save of their document) and rows of issue documents or
// entered by hand (DOCTIP blank). IDREG numbers a row in the table and links it to the line
// it mirrors in the excise register.
//
// RETTIFI holds the adjustments: a quantity moved up ("C") or down ("S") without any
// document, never reaching the register.
namespace warehouse {

inline const QString kIssueTable = QStringLiteral("SCARICO");
inline const QString kAdjustmentTable = QStringLiteral("RETTIFI");

// The names of the issue fields other subsystems read and write.
namespace issuef {
inline const QString IDREG = QStringLiteral("IDREG");
inline const QString DENSITA = QStringLiteral("DENSITA");
inline const QString DENSLA = QStringLiteral("DENSLA");
inline const QString DASKG = QStringLiteral("DASKG");
inline const QString DASLT = QStringLiteral("DASLT");
inline const QString DATAREG = QStringLiteral("DATAREG");
inline const QString CODART = QStringLiteral("CODART");
inline const QString DESART = QStringLiteral("DESART");
inline const QString CODIVA = QStringLiteral("CODIVA");
inline const QString UM = QStringLiteral("UM");
inline const QString QT = QStringLiteral("QT");
inline const QString PU = QStringLiteral("PU");
inline const QString IMP = QStringLiteral("IMP");
inline const QString DOCTIP = QStringLiteral("DOCTIP");
inline const QString DOCNUM = QStringLiteral("DOCNUM");
inline const QString DOCLET = QStringLiteral("DOCLET");
inline const QString DOCDEL = QStringLiteral("DOCDEL");
inline const QString CODCLI = QStringLiteral("CODCLI");
inline const QString DESCLI = QStringLiteral("DESCLI");
}  // namespace issuef

// The names of the adjustment fields.
namespace adjustf {
inline const QString MOV = QStringLiteral("MOV");
inline const QString DATAREG = QStringLiteral("DATAREG");
inline const QString CODART = QStringLiteral("CODART");
inline const QString DESART = QStringLiteral("DESART");
inline const QString UM = QStringLiteral("UM");
inline const QString QT = QStringLiteral("QT");
}  // namespace adjustf

// The tags of SCARICO.CDX, by number, as existing index files name them.
inline const QString kIssueDateTag = QStringLiteral("SCAUNO1");      // 1 date, item
inline const QString kIssueCustomerTag = QStringLiteral("SCADUE2");  // 2 customer name, doc
inline const QString kIssueDocumentTag = QStringLiteral("SCADOC3");  // 3 rows of one document
inline const QString kIssueItemTag = QStringLiteral("RICLOT4");      // 4 description
inline const QString kIssueCodeTag = QStringLiteral("RICCLI5");      // 5 customer code
inline const QString kIssueIdregTag = QStringLiteral("IDREGS6");     // 6 IDREG
// The one tag of RETTIFI.CDX: date, item.
inline const QString kAdjustmentDateTag = QStringLiteral("CARUNO1");

// The origin of an issue row (DOCTIP).
inline const QString kIssueFromInvoice = QStringLiteral("F");
inline const QString kIssueFromTransfer = QStringLiteral("X");

// The record buffer of an issue row.
struct IssueBuffer {
    int AIDREG = 0;
    rt::Decimal ADENSITA, ADENSLA, ADASKG, ADASLT;
    rt::Date ADATAREG;
    QString ACODART = QString(15, ' ');
    QString ADESART = QString(50, ' ');
    int ACODIVA = 0;
    QString AUM = QString(2, ' ');
    rt::Decimal AQT, APU, AIMP;
    QString ADOCTIP = QString(1, ' ');
    int ADOCNUM = 0;  // N 9: up to 999999999
    QString ADOCLET = QString(2, ' ');
    rt::Date ADOCDEL;
    int ACODCLI = 0;
    QString ADESCLI = QString(50, ' ');
};

// The record buffer of an adjustment row.
struct AdjustmentBuffer {
    QString AMOV = QString(1, ' ');
    rt::Date ADATAREG;
    QString ACODART = QString(15, ' ');
    QString ADESART = QString(50, ' ');
    QString AUM = QString(2, ' ');
    rt::Decimal AQT;
};

// What a document save hands to the warehouse for one stored line: the values just written,
// and the issue row number the posting gives it (0 until then).
struct PostingRow {
    QString CODART, DESART;
    rt::Decimal QT, PU, IMP;
    long long IDREG = 0;
    rt::Decimal QTKG, QTLT15, DENS15, DENSAM;
    QString UM;
    int CODIVA = 0;
};

// SCARICO with its nineteen fields in file order and its six tags.
const lists::TableModule<IssueBuffer>& issueModule();
inline data::TableLayout issueLayout() {
    return issueModule().layout();
}
// RETTIFI with its six fields and one tag.
const lists::TableModule<AdjustmentBuffer>& adjustmentModule();
inline data::TableLayout adjustmentLayout() {
    return adjustmentModule().layout();
}

// Create the table when missing: 1 for the table created plus 1 for a missing index file.
int MSCA_DB();
int RET_DB();
// Rebuild the index with its named tags; the row count after the purge.
int MSCA_IDX(const data::Progress& progress = {});
int RET_IDX(const data::Progress& progress = {});

// Registers both tables' creators and index builders.
void registerIssueTables();

}  // namespace warehouse
