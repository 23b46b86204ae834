/*
 * Maps the fields of FATTURE and FATTURE2 onto InvoiceBuffer and InvoiceLineBuffer, each map built
 * once as a function-local static, and names the tag expressions that the index rebuild uses.
 * FAT_DB creates both tables and FAT_IDX rebuilds both index files. registerInvoiceTables hooks
 * the module, the series, the creator and the index builder under "FAT". The rest builds invoice
 * search keys and the blank rows of the line grid.
 */
#include "sales/invoices/Invoice.h"

#include <QFile>

#include "data/Drivers.h"
#include "data/TableAccess.h"
#include "runtime/Text.h"
#include "tables/Series.h"

namespace sales {

const lists::TableModule<InvoiceBuffer>& invoiceModule() {
    using B = InvoiceBuffer;
    using lists::Repl;
    // Each entry gives name, type, width, decimals, an optional buffer member and an optional
    // Repl. Entries without a member, such as TOTLOR, are part of the layout but are not tied to
    // the buffer. FAT_IDX pairs the six tag expressions with tag names by position, so reordering
    // them would put each expression under another tag's name.
    static const lists::TableModule<B> module{
        QStringLiteral("FAT"),
        kInvoiceTable,
        QStringLiteral("Testata Fatture"),
        {{"TIPO", 'C', 1, 0, &B::ATIPO, Repl::Never},
         {"TIPOFAT", 'C', 1, 0, &B::ATIPOFAT},
         {"FATNUM", 'N', 6, 0, &B::AFATNUM},
         {"FATLET", 'C', 2, 0, &B::AFATLET},
         {"FATDEL", 'D', 8, 0, &B::AFATDEL},
         {"TOTLOR", 'N', 14, 2},
         {"TOTSCO", 'N', 14, 2},
         {"IMPORTO", 'N', 14, 2},
         {"TOTIMP", 'N', 14, 2, &B::ATOTIMP},
         {"TOTIVA", 'N', 14, 2, &B::ATOTIVA},
         {"TOTESE", 'N', 14, 2},
         {"TOTBOL", 'N', 14, 2},
         {"TOTFAT", 'N', 14, 2, &B::ATOTFAT},
         {"ANTSPE", 'N', 14, 2},
         {"TOTPAG", 'N', 14, 2},
         {"CNTRSN", 'L', 1},
         {"CNTRPER", 'N', 8, 3},
         {"CNTRDES", 'C', 50},
         {"TOTCNTR", 'N', 14, 2},
         {"RITENU", 'N', 8, 3, &B::ARITENU},
         {"RITIMP", 'N', 8, 3, &B::ARITIMP},
         {"TOTRIT", 'N', 14, 2, &B::ATOTRIT},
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
         {"DES1", 'C', 50, 0, &B::ADES1},
         {"DES2", 'C', 50, 0, &B::ADES2},
         {"DES3", 'C', 50, 0, &B::ADES3},
         {"CAUTRA", 'C', 30, 0, &B::ACAUTRA},
         {"ASPBENI", 'C', 30, 0, &B::AASPBENI},
         {"TOTCOL", 'N', 6, 0, &B::ATOTCOL},
         {"PORTO", 'C', 30, 0, &B::APORTO},
         {"MEZZO", 'C', 1, 0, &B::AMEZZO},
         {"RITDEL", 'D', 8, 0, &B::ARITDEL},
         {"CODVET", 'N', 3, 0, &B::ACODVET},
         {"DESVET1", 'C', 50, 0, &B::ADESVET1},
         {"DESVET2", 'C', 50, 0, &B::ADESVET2},
         {"NOTE1", 'C', 50, 0, &B::ANOTE1},
         {"NOTE2", 'C', 50, 0, &B::ANOTE2},
         {"DASNUM", 'C', 10, 0, &B::ADASNUM},
         {"DASENE", 'C', 18, 0, &B::ADASENE},
         {"DASATB1", 'C', 50, 0, &B::ADASATB1},
         {"DASATB2", 'C', 50, 0, &B::ADASATB2},
         {"IMPRE1", 'C', 50, 0, &B::AIMPRE1},
         {"IMPRE2", 'C', 50, 0, &B::AIMPRE2},
         {"IMPRE3", 'C', 50, 0, &B::AIMPRE3},
         {"FIRMA", 'C', 50, 0, &B::AFIRMA},
         {"TEMPLA", 'N', 8, 2, &B::ATEMPLA},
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
         {"NOTEFAT", 'M', 10, 0, &B::ANOTEFAT},
         {"BUONUM", 'N', 6, 0, &B::ABUONUM},
         {"BUOLET", 'C', 2},
         {"BUODEL", 'D', 8, 0, &B::ABUODEL}},
        {"DTOS(FATDEL)-Str(FATNUM,6)-DESCLI", "FATNUM", "TOTFAT",
         "DESCLI-DTOS(FATDEL)-Str(FATNUM,6)", "DTOS(FATDEL)-Str(FATNUM,6)-Str(CODCLI,6)",
         "DTOS(FATDEL)-Str(FATNUM,6)-DESCLI"}};
    return module;
}

const lists::TableModule<InvoiceLineBuffer>& invoiceLineModule() {
    using B = InvoiceLineBuffer;
    // The one tag has the same shape as the header's tag 5, so invoiceKey finds an invoice's lines
    // as well as its header.
    static const lists::TableModule<B> module{QStringLiteral("FAT2"),
                                              kInvoiceLineTable,
                                              QStringLiteral("Dettaglio Fatture"),
                                              {{"FATNUM", 'N', 6, 0, &B::AFATNUM},
                                               {"FATLET", 'C', 2, 0, &B::AFATLET},
                                               {"FATDEL", 'D', 8, 0, &B::AFATDEL},
                                               {"CODCLI", 'N', 6, 0, &B::ACODCLI},
                                               {"CODART", 'C', 18, 0, &B::ACODART},
                                               {"DESART", 'C', 50, 0, &B::ADESART},
                                               {"UM", 'C', 2, 0, &B::AUM},
                                               {"QT", 'N', 14, 3, &B::AQT},
                                               {"PU", 'N', 12, 4, &B::APU},
                                               {"IMP", 'N', 14, 2, &B::AIMP},
                                               {"CODIVA", 'N', 3, 0, &B::ACODIVA},
                                               {"DASKG", 'N', 14, 3, &B::ADASKG},
                                               {"DASLT", 'N', 14, 3, &B::ADASLT},
                                               {"DENSITA", 'N', 8, 4, &B::ADENSITA},
                                               {"DENSLA", 'N', 8, 4, &B::ADENSLA},
                                               {"CITTA", 'C', 30, 0, &B::ACITTA}},
                                              {"DTOS(FATDEL)-Str(FATNUM,6)-Str(CODCLI,6)"}};
    return module;
}

int FAT_DB() {
    return data::createDocumentTables(invoiceLayout(), invoiceLineLayout());
}

int FAT_IDX(const data::Progress& progress) {
    // Key i goes to tag i + 1. keys[5] is the same expression as keys[0]; tag 6 differs from tag 1
    // only by the true flag.
    const std::vector<QString>& keys = invoiceModule().tags;
    const std::vector<data::NamedTag> headerTags = {
        {kInvoiceDateTag, keys[0]},  {kInvoiceNumberTag, keys[1]},
        {kInvoiceTotalTag, keys[2]}, {kInvoiceNameTag, keys[3]},
        {kInvoiceKeyTag, keys[4]},   {kInvoiceRecentTag, keys[5], true}};
    // The header's meter moves by sevenths: one step per tag and the last for the end.
    data::Progress sevenths = progress;
    // The counter is captured by reference and lives only through this call, the same span as the
    // sevenths copy that holds the lambda.
    int steps = 0;
    sevenths.setPercent = [&progress, &steps](double p) {
        // A report of 0 or less puts the meter back to 0 without counting a step.
        if (p <= 0) {
            progress.percent(0);
            return;
        }
        // Each positive report moves the meter one seventh, whatever value it carries. After 3
        // reports it shows 42.86 %, and from the seventh report on it stays at 100.
        progress.percent(100.0 * std::min(++steps, 7) / 7.0);
    };
    // The header is rebuilt first and its row count is returned. The line table's rebuild result
    // is discarded.
    const int rows = data::rebuildIndex(kInvoiceTable, headerTags, invoiceModule().title, sevenths);
    data::rebuildIndex(kInvoiceLineTable, {{kInvoiceLineKeyTag, invoiceLineModule().tags[0]}},
                       invoiceLineModule().title, progress);
    return rows;
}

void registerInvoiceTables(lists::ModuleActions actions) {
    // The creator and index builder are registered after the module, so they take over the "FAT"
    // entries that the module registered.
    lists::registerTableModule(invoiceModule(), std::move(actions));
    tables::registerSeriesDocuments({QStringLiteral("F"), kInvoiceTable, QStringLiteral("FATNUM"),
                                     QStringLiteral("FATLET"), QStringLiteral("FATDEL")});
    data::registerCreator(QStringLiteral("FAT"), [] { return FAT_DB(); },
                          {kInvoiceTable, kInvoiceLineTable});
    // FATTURE2 has no module registration of its own, so its layout is declared here.
    data::declareTable(invoiceLineModule().layout());
    data::registerIndexBuilder(QStringLiteral("FAT"),
                               [](const data::Progress& p) { return FAT_IDX(p); });
}

QString invoiceKey(const rt::Date& date, int number, int customer) {
    // 8 characters of DTOS date plus the number and the customer, each padded left to 6, give 20
    // characters, matching Str(FATNUM,6) and Str(CODCLI,6). Example: number 12 becomes "    12".
    return QString::fromStdString(date.dtos()) + rt::padLeft(QString::number(number), 6) +
           rt::padLeft(QString::number(customer), 6);
}

DocumentRow blankRow() {
    DocumentRow row;
    // The text fields start as spaces, while the numbers and the VAT code start at 0.
    row.CODART = QString(15, ' ');
    row.DESART = QString(50, ' ');
    row.UM = QString(2, ' ');
    return row;
}

void appendBlankRows(MOV_X& rows, int count) {
    // A count of 0 or less appends nothing.
    for (int i = 0; i < count; ++i) rows.push_back(blankRow());
}

}  // namespace sales
