/*
 * Builds the transfer's table declarations by copying the invoice header and line declarations and
 * renaming them, then uses them to create the two tables, rebuild their index files and register
 * the transfer with the list, series, creator and index-builder registries. Both declarations are
 * built once, on their first call, and then shared as function-local statics. DTA_IDX and
 * registerTransferTables read their tags, titles and layouts, so the tags copied from the invoice
 * decide the transfer's index names. Loading goes through the invoice loader pointed at the
 * transfer line table.
 */
#include "sales/transfers/Transfer.h"

#include <QFile>

#include "data/Drivers.h"
#include "data/TableAccess.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/printing/DasPrint.h"
#include "tables/Series.h"

namespace sales {

namespace {

// The number of header tags kept from the invoice declaration. DTA_IDX reads keys[0] to keys[4],
// so this must stay at five or more.
constexpr int kTransferTagCount = 5;

}  // namespace

const lists::TableModule<InvoiceBuffer>& transferModule() {
    // The invoice header's declaration under the transfer's names: the same fields in the same
    // order, its first five tags.
    static const lists::TableModule<InvoiceBuffer> module = [] {
        // A copy of the invoice header declaration. Fields and their order stay identical, which
        // is what lets a transfer live in an InvoiceBuffer.
        lists::TableModule<InvoiceBuffer> m = invoiceModule();
        m.prefix = kTransferPrefix;
        m.table = kTransferTable;
        m.title = QStringLiteral("Testata DAS Trasferimento");
        // Keeps only the first five invoice tags. DTA_IDX pairs them in order with the invoice's
        // date, number, total, name and key tags.
        m.tags.resize(kTransferTagCount);
        return m;
    }();
    return module;
}

const lists::TableModule<InvoiceLineBuffer>& transferLineModule() {
    static const lists::TableModule<InvoiceLineBuffer> module = [] {
        lists::TableModule<InvoiceLineBuffer> m = invoiceLineModule();
        // The line prefix is the header prefix with "2" appended, giving "DTA2". The line
        // declaration keeps every tag of the invoice lines.
        m.prefix = kTransferPrefix + QLatin1Char('2');
        m.table = kTransferLineTable;
        m.title = QStringLiteral("Dettaglio DAS Trasferimento");
        return m;
    }();
    return module;
}

int DTA_DB() {
    return data::createDocumentTables(transferLayout(), transferLineLayout());
}

int DTA_IDX(const data::Progress& progress) {
    // The tag names come from the transfer declaration, so each index file is rebuilt under the
    // invoice's tag name for that position.
    const std::vector<QString>& keys = transferModule().tags;
    const std::vector<data::NamedTag> headerTags = {{kInvoiceDateTag, keys[0]},
                                                    {kInvoiceNumberTag, keys[1]},
                                                    {kInvoiceTotalTag, keys[2]},
                                                    {kInvoiceNameTag, keys[3]},
                                                    {kInvoiceKeyTag, keys[4]}};
    // Only the header rebuild's row count is returned; the result of the line rebuild is
    // discarded.
    const int rows =
        data::rebuildIndex(kTransferTable, headerTags, transferModule().title, progress);
    data::rebuildIndex(kTransferLineTable, {{kInvoiceLineKeyTag, transferLineModule().tags[0]}},
                       transferLineModule().title, progress);
    return rows;
}

void registerTransferTables(lists::ModuleActions actions) {
    lists::registerTableModule(transferModule(), std::move(actions));
    // Ties series type "S" to TRASFER, with its number, letter and date kept in FATNUM, FATLET and
    // FATDEL.
    tables::registerSeriesDocuments({QStringLiteral("S"), kTransferTable, QStringLiteral("FATNUM"),
                                     QStringLiteral("FATLET"), QStringLiteral("FATDEL")});
    data::registerCreator(kTransferPrefix, [] { return DTA_DB(); },
                          {kTransferTable, kTransferLineTable});
    // The line table is only declared; it gets no list registration of its own.
    data::declareTable(transferLineModule().layout());
    data::registerIndexBuilder(kTransferPrefix, [](const data::Progress& p) { return DTA_IDX(p); });
    setTransferLoader(DTA_RIE);
}

bool DTA_RIE(const QString& alias, InvoiceBuffer& b, MOV_X& rows) {
    // The invoice loader, with the transfer line table named in place of the invoice lines.
    return invoice::loadDocument(alias, b, rows, kTransferLineTable);
}

}  // namespace sales
