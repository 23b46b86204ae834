// DAS transfers: 10,000 transfers of five lines saved through DTA_REG with every posting
// (header and lines, the DAS number taken from its series, issue rows of kind "X" with their
// IDREG, item counters, register unloads and product totals), reported as transfers per second
// and as the memory the run adds, which must not grow with the number of transfers; then the
// list "DAS TRASFERIMENTO" over 1,000,000 transfers opened, taken to its last row and searched
// by number and by name through DTA_SRC, each under the invoice list's 50 ms.
//
//   bench_transfers [--dir=FOLDER] [Google Benchmark options]
//
// The million transfers are made once in FOLDER (a temporary folder by default) and kept there.
#include "BenchDocuments.h"

#include <QDir>
#include <QFileInfo>

#include "parties/PartiesModule.h"
#include "sales/SalesModule.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"

namespace {

using bench::fuelLine;
using bench::kCustomers;

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
}

// A data folder with one register, its product, the items that feed it, customers and a DAS
// series.
struct Folder : bench::DataFolder {
    Folder() : DataFolder(registerAll) {
        bench::addDepot();
        bench::addCustomers();
        bench::addSeries("S", "D");
    }
};

bool saveTransfer(long i, long count) {
    sales::MOV_X rows;
    for (int k = 0; k < 5; ++k) rows.push_back(fuelLine(i, k));
    sales::appendBlankRows(rows);
    sales::InvoiceBuffer b = sales::transferModule().blank();
    b.ATIPOFAT = QStringLiteral(" ");
    b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
    b.AFATDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / count);
    // As the dialog opens it: the series' next number proposed, left as it stands.
    const tables::SeriesNumber n = tables::EMI_PRG(QStringLiteral("S")).proposal();
    b.AEMIREC = n.row;
    b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
    b.AFATLET = b.PFATLET = n.letter;
    for (const sales::DocumentRow& r : rows) b.ATOTFAT += r.IMPORTO;
    return sales::DTA_REG(b, sales::kInvoiceNew, rows, true, true).has_value();
}

void BM_SaveTransfers(benchmark::State& state) {
    const long transfers = state.range(0);
    for (auto _ : state) {
        Folder folder;
        bench::timedRun(state, transfers, "transfers_per_second", "a transfer was not saved",
                        [transfers](long i) { return saveTransfer(i, transfers); });
    }
}

// ---- the list over a million transfers

constexpr int kTransfers = 1'000'000;

// TRASFER filled without its index, then its tags built by DTA_IDX.
void makeTransfers() {
    bench::enterDataDir();
    data::clearRegistrations();
    registerAll();
    const QString base = QDir(bench::dataDir()).filePath(sales::kTransferTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::transferLayout().fields, true);
    xbase::createDbf(
        QDir(bench::dataDir()).filePath(sales::kTransferLineTable).toStdString() + ".DBF",
        sales::transferLineLayout().fields, true);
    bench::fillHeaders(base.toStdString() + ".DBF",
                       {nullptr, "FATNUM", "FATLET", "FATDEL", "TOTFAT"}, "D", kTransfers);
    sales::DTA_IDX();
}

void openTransferList() {
    sales::DTA_BRW();
}

void searchTransfers(bench::ListEnv& env) {
    sales::DTA_SRC(env.context(), std::nullopt);
}

void BM_TransferListOpen(benchmark::State& state) {
    bench::listOpen(state, makeTransfers, openTransferList);
}
void BM_TransferListLastRow(benchmark::State& state) {
    bench::listLastRow(state, makeTransfers, openTransferList);
}
void BM_TransferListSearchNumber(benchmark::State& state) {
    bench::listSearch(state, makeTransfers, openTransferList, searchTransfers, false);
}
void BM_TransferListSearchName(benchmark::State& state) {
    bench::listSearch(state, makeTransfers, openTransferList, searchTransfers, true);
}

BENCHMARK(BM_SaveTransfers)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_TransferListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListSearchName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithDataDir(argc, argv);
}
