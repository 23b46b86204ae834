// Invoices: 10,000 invoices of five lines saved through FAT_REG with every posting (header and
// lines, issue rows with their IDREG, item counters, register lines and product totals, the
// customer ledger and two due dates each), reported as invoices per second and as the memory
// the run adds, which must not grow with the number of invoices; then a list over 1,000,000
// invoices of FATTURE opened, taken to its last row and searched by number and by name, each
// under the 50 ms the other lists reach.
//
//   bench_invoices [--dir=FOLDER] [Google Benchmark options]
//
// The million invoices are made once in FOLDER (a temporary folder by default) and kept there.
#include "BenchDocuments.h"

#include <QDir>
#include <QFileInfo>

#include "accounts/AccountsModule.h"
#include "lists/Browse.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "sales/SalesModule.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/printing/InvoicePrint.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"

namespace {

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

// A data folder with one register, its product, the items that feed it, customers, a payment
// term of two instalments and the invoice series.
struct Folder : bench::DataFolder {
    Folder() : DataFolder(registerAll) {
        bench::addDepot();
        bench::addCustomers();
        bench::addPaymentTerm();
        bench::addSeries("F", "A");
    }
};

void BM_SaveInvoices(benchmark::State& state) {
    const long invoices = state.range(0);
    for (auto _ : state) {
        Folder folder;
        bench::timedRun(state, invoices, "invoices_per_second", "an invoice was not saved",
                        [invoices](long i) { return bench::saveFuelInvoice(i, invoices); });
    }
}

// Printing: 1,000 stored invoices of five lines, each loaded by FAT_PRINT from FATTURE and laid
// out on the fixed layout into the preview's page files (no preview window: the files are
// written and given back when the job ends), on a recording printer of 600 units per inch.
void BM_PrintInvoices(benchmark::State& state) {
    const long invoices = state.range(0);
    for (auto _ : state) {
        Folder folder;
        for (long i = 0; i < invoices; ++i)
            if (!bench::saveFuelInvoice(i, invoices)) {
                state.SkipWithError("an invoice was not saved");
                return;
            }
        print::RecordingPrinterSystem printers;
        printers.install();
        data::Table headers(sales::kInvoiceTable);
        rt::WorkArea& area = *headers;
        area.goTop();
        bench::timedRun(state, invoices, "invoices_per_second", "an invoice was not printed",
                        [&area](long i) {
                            if (i > 0) area.skip(1);
                            return !area.eof() && sales::FAT_PRINT(area.alias(), true);
                        });
    }
}

// ---- the list over a million invoices

constexpr int kInvoices = 1'000'000;

// FATTURE filled without its index, then its tags built by FAT_IDX.
void makeInvoices() {
    // The save runs in folders of its own; the list reads the million invoices in the data dir.
    bench::enterDataDir();
    const QString base = QDir(bench::dataDir()).filePath(sales::kInvoiceTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::invoiceLayout().fields, true);
    xbase::createDbf(
        QDir(bench::dataDir()).filePath(sales::kInvoiceLineTable).toStdString() + ".DBF",
        sales::invoiceLineLayout().fields, true);
    bench::fillHeaders(base.toStdString() + ".DBF",
                       {"TIPOFAT", "FATNUM", "FATLET", "FATDEL", "TOTFAT"}, "A", kInvoices);
    sales::FAT_IDX();
}

void openInvoiceList() {
    const lists::Columns columns = {{"Data", "FATDEL", 12, false, 6, {}},
                                    {"Numero", "FATNUM", 10, true, 2, {}},
                                    {"Cliente", "DESCLI", 50, false, 4, {}},
                                    {"Totale", "TOTFAT", 15, true, 3, {}}};
    lists::XBRW_DB(sales::kInvoiceTable, columns, "FAT", "Fattura/e", "N2/C4");
}

void searchInvoices(bench::ListEnv& env) {
    lists::XBRW_SRC(env.frame.last->context());
}

void BM_InvoiceListOpen(benchmark::State& state) {
    bench::listOpen(state, makeInvoices, openInvoiceList);
}
void BM_InvoiceListLastRow(benchmark::State& state) {
    bench::listLastRow(state, makeInvoices, openInvoiceList);
}
void BM_InvoiceListSearchNumber(benchmark::State& state) {
    bench::listSearch(state, makeInvoices, openInvoiceList, searchInvoices, false);
}
void BM_InvoiceListSearchName(benchmark::State& state) {
    bench::listSearch(state, makeInvoices, openInvoiceList, searchInvoices, true);
}

BENCHMARK(BM_SaveInvoices)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PrintInvoices)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_InvoiceListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListSearchName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithDataDir(argc, argv);
}
