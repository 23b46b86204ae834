/*
 * Describes the credit-note header and line tables and wires them into the program's table
 * registry. Each table is one function-local static module, built on its first call, whose field
 * list ties each stored field to a buffer member and whose tag list holds the index key
 * expressions. NOT_DB creates both tables from the layouts of these modules. NOT_IDX rebuilds both
 * index files by pairing the named tags with those expressions by position.
 * registerCreditNoteTables hands the header module, the "N" series entry, the creator and the
 * index builder to the registry, and creditNoteKey builds the 20-character key that tag 5 and the
 * line tag index on.
 */
#include "sales/notes/CreditNote.h"

#include <QFile>

#include "data/Drivers.h"
#include "data/TableAccess.h"
#include "runtime/Text.h"
#include "tables/Series.h"

namespace sales {

// Each entry gives the field name, type letter, length, decimals and, when present, the buffer
// member it fills. The tag list is read by position in NOT_IDX, so its order must stay date,
// number, total, name, key, matching tag numbers 1 to 5.
const lists::TableModule<CreditNoteBuffer>& creditNoteModule() {
    using B = CreditNoteBuffer;
    // The fields without a member are kept for the other programs that read the table; no
    // save of this program writes them.
    static const lists::TableModule<B> module{
        QStringLiteral("NOT"),
        kCreditNoteTable,
        QStringLiteral("Testata Note Credito"),
        {{"TIPO", 'C', 1, 0, &B::ATIPO},
         {"NOTNUM", 'N', 6, 0, &B::ANOTNUM},
         {"NOTLET", 'C', 2, 0, &B::ANOTLET},
         {"NOTDEL", 'D', 8, 0, &B::ANOTDEL},
         {"IMPORTO", 'N', 14, 2},
         {"TOTIMP", 'N', 14, 2, &B::ATOTIMP},
         {"TOTIVA", 'N', 14, 2, &B::ATOTIVA},
         {"TOTESE", 'N', 14, 2},
         {"TOTBOL", 'N', 14, 2},
         {"TOTNOT", 'N', 14, 2, &B::ATOTNOT},
         {"TOTPAG", 'N', 14, 2},
         {"CNTRSN", 'L', 1},
         {"CNTRPER", 'N', 8, 3},
         {"CNTRDES", 'C', 50},
         {"TOTCNTR", 'N', 14, 2},
         {"RITESN", 'L', 1},
         {"RITEPER", 'N', 8, 3},
         {"RITEIMP", 'N', 14, 2},
         {"RITECNT", 'L', 1},
         {"TOTRITE", 'N', 14, 2},
         {"CODPAG", 'N', 5, 0, &B::ACODPAG},
         {"DESPAG", 'C', 50, 0, &B::ADESPAG},
         {"BANCA1", 'C', 50, 0, &B::ABANCA1},
         {"BANCA2", 'C', 50, 0, &B::ABANCA2},
         {"IBAN", 'C', 50, 0, &B::AIBAN},
         {"CODAGE", 'N', 6, 0, &B::ACODAGE},
         {"DESAGE", 'C', 50, 0, &B::ADESAGE},
         {"CODCLI", 'N', 6, 0, &B::ACODCLI},
         {"DESCLI", 'C', 50, 0, &B::ADESCLI},
         {"DESAGG", 'C', 50, 0, &B::ADESAGG},
         {"VIA", 'C', 50, 0, &B::AVIA},
         {"CITTA", 'C', 30, 0, &B::ACITTA},
         {"PROV", 'C', 2, 0, &B::APROV},
         {"CAP", 'C', 5, 0, &B::ACAP},
         {"PIVA", 'C', 16, 0, &B::APIVA},
         {"CODFISC", 'C', 16, 0, &B::ACODFISC},
         {"TELEFONO", 'C', 50, 0, &B::ATELEFONO},
         {"FAX", 'C', 50, 0, &B::AFAX},
         {"CELL", 'C', 50, 0, &B::ACELL},
         {"ICOD1", 'N', 3, 0, &B::AICOD1},
         {"IALI1", 'N', 2, 0, &B::AIALI1},
         {"IIMP1", 'N', 14, 2, &B::AIIMP1},
         {"IIVA1", 'N', 14, 2, &B::AIIVA1},
         {"ICOD2", 'N', 3, 0, &B::AICOD2},
         {"IALI2", 'N', 2, 0, &B::AIALI2},
         {"IIMP2", 'N', 14, 2, &B::AIIMP2},
         {"IIVA2", 'N', 14, 2, &B::AIIVA2},
         {"ICOD3", 'N', 3, 0, &B::AICOD3},
         {"IALI3", 'N', 2, 0, &B::AIALI3},
         {"IIMP3", 'N', 14, 2, &B::AIIMP3},
         {"IIVA3", 'N', 14, 2, &B::AIIVA3},
         {"ICOD4", 'N', 3, 0, &B::AICOD4},
         {"IALI4", 'N', 2, 0, &B::AIALI4},
         {"IIMP4", 'N', 14, 2, &B::AIIMP4},
         {"IIVA4", 'N', 14, 2, &B::AIIVA4},
         {"NOTENOT", 'M', 10, 0, &B::ANOTENOT}},
        {"DTOS(NOTDEL)-Str(NOTNUM,6)-DESCLI", "NOTNUM", "TOTNOT",
         "DESCLI-DTOS(NOTDEL)-Str(NOTNUM,6)", "DTOS(NOTDEL)-Str(NOTNUM,6)-Str(CODCLI,6)"}};
    return module;
}

const lists::TableModule<CreditNoteLineBuffer>& creditNoteLineModule() {
    using B = CreditNoteLineBuffer;
    // The single tag uses the same expression as the header's fifth tag, so the lines of a note
    // are found by the key that finds its header.
    static const lists::TableModule<B> module{QStringLiteral("NOT2"),
                                              kCreditNoteLineTable,
                                              QStringLiteral("Dettaglio Note Credito"),
                                              {{"NOTNUM", 'N', 6, 0, &B::ANOTNUM},
                                               {"NOTLET", 'C', 2, 0, &B::ANOTLET},
                                               {"NOTDEL", 'D', 8, 0, &B::ANOTDEL},
                                               {"CODCLI", 'N', 6, 0, &B::ACODCLI},
                                               {"CODART", 'C', 15, 0, &B::ACODART},
                                               {"DESART", 'C', 50, 0, &B::ADESART},
                                               {"UM", 'C', 2},
                                               {"QT", 'N', 14, 3, &B::AQT},
                                               {"PU", 'N', 12, 4, &B::APU},
                                               {"IMP", 'N', 14, 2, &B::AIMP},
                                               {"CODIVA", 'N', 3, 0, &B::ACODIVA},
                                               {"CITTA", 'C', 30, 0, &B::ACITTA}},
                                              {"DTOS(NOTDEL)-Str(NOTNUM,6)-Str(CODCLI,6)"}};
    return module;
}

int NOT_DB() {
    // The layouts come from the two modules, so a field added to either module's list changes the
    // table this creates.
    return data::createDocumentTables(creditNoteLayout(), creditNoteLineLayout());
}

int NOT_IDX(const data::Progress& progress) {
    // keys[i] is the expression of tag i+1: keys[4], the date-number-customer expression, goes
    // under the fifth tag name.
    const std::vector<QString>& keys = creditNoteModule().tags;
    const int rows = data::rebuildIndex(kCreditNoteTable,
                                        {{kCreditNoteDateTag, keys[0]},
                                         {kCreditNoteNumberTag, keys[1]},
                                         {kCreditNoteTotalTag, keys[2]},
                                         {kCreditNoteNameTag, keys[3]},
                                         {kCreditNoteKeyTag, keys[4]}},
                                        creditNoteModule().title, progress);
    // Only the header's row count is returned. This call's result is dropped, but the line index
    // is still rebuilt with the same progress reporter.
    data::rebuildIndex(kCreditNoteLineTable,
                       {{kCreditNoteLineKeyTag, creditNoteLineModule().tags[0]}},
                       creditNoteLineModule().title, progress);
    return rows;
}

void registerCreditNoteTables(lists::ModuleActions actions) {
    lists::registerTableModule(creditNoteModule(), std::move(actions));
    // Series "N" is the code NOT_GET asks EMI_PRG for. The entry names the table and its number,
    // letter and date fields.
    tables::registerSeriesDocuments({QStringLiteral("N"), kCreditNoteTable,
                                     QStringLiteral("NOTNUM"), QStringLiteral("NOTLET"),
                                     QStringLiteral("NOTDEL")});
    // One creator covers both tables, so creating "NOT" makes the header and the lines together.
    data::registerCreator(QStringLiteral("NOT"), [] { return NOT_DB(); },
                          {kCreditNoteTable, kCreditNoteLineTable});
    // The line table is only declared by its layout; it gets no list module of its own.
    data::declareTable(creditNoteLineModule().layout());
    data::registerIndexBuilder(QStringLiteral("NOT"),
                               [](const data::Progress& p) { return NOT_IDX(p); });
}

// Example: number 12 and customer 345 become "    12" and "   345", each right-aligned in six
// characters like Str(…,6) in the tag. Appended to the eight-character date, they give the
// 20-character key.
QString creditNoteKey(const rt::Date& date, int number, int customer) {
    return QString::fromStdString(date.dtos()) + rt::padLeft(QString::number(number), 6) +
           rt::padLeft(QString::number(customer), 6);
}

}  // namespace sales
