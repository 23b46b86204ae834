#include "data/Drivers.h"
#include "lists/Modules.h"
#include "runtime/Registry.h"
#include "sales/invoices/InvoiceScreens.h"

namespace sales {

namespace {

// FAT_DB: both tables of the invoices.
int createInvoiceTables() {
    return invoiceLayout().create() + invoiceLineLayout().create();
}

// FAT_IDX: the tags keep the names existing index files give them; tag 6 lists the newest
// invoice first. The header's row count.
int rebuildInvoiceIndexes(const data::Progress& progress) {
    const std::vector<QString>& keys = invoiceModule().tags;
    const std::vector<data::NamedTag> tags = {
        {QStringLiteral("ELEFAT1"), keys[0]}, {QStringLiteral("ELENUM2"), keys[1]},
        {QStringLiteral("ELETOT3"), keys[2]}, {QStringLiteral("ELECLI4"), keys[3]},
        {QStringLiteral("SRCFAT5"), keys[4]}, {QStringLiteral("ORDFAT6"), keys[5], true}};
    const int rows = data::rebuildIndex(kInvoiceTable, tags, invoiceModule().title, progress);
    data::rebuildIndex(kInvoiceLineTable,
                       {{QStringLiteral("SRCFAT1"), invoiceLineModule().tags[0]}},
                       invoiceLineModule().title, progress);
    return rows;
}

}  // namespace

void registerInvoiceScreens() {
    data::registerCreator(QStringLiteral("FAT"), createInvoiceTables,
                          {kInvoiceTable, kInvoiceLineTable});
    data::declareIndex(kInvoiceTable, invoiceModule().tags);
    data::declareIndex(kInvoiceLineTable, invoiceLineModule().tags);
    data::registerIndexBuilder(QStringLiteral("FAT"), rebuildInvoiceIndexes);

    lists::registerModule({.prefix = kInvoiceListPrefix, .get = FAT_GET});
    lists::registerBrwPrint(QStringLiteral("FAT_STA"), FAT_STA);
    lists::registerBrwSearch(QStringLiteral("FAT_SRC"), FAT_SRC);
    rt::registerFunction(QStringLiteral("FAT_BRW"),
                         [](const rt::Args&) { return rt::Value(FAT_BRW()); });
    // The menu and the main bar: (mode), a new invoice without a list.
    rt::registerFunction(QStringLiteral("FAT_GET"), [](const rt::Args& a) {
        lists::GetRequest request;
        request.mode = lists::recordMode(a.empty() ? 1 : static_cast<int>(a[0].number().toInt()));
        return rt::Value(FAT_GET(request));
    });
}

}  // namespace sales
