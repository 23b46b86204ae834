// The stock views, the sales summaries and the accounting export over large folders:
//   BM_InventoryAtDate     INV2_ART at a date: the copy of ITEMS items recounted from ROWS
//                          warehouse rows up to the date, the list drawn to page files;
//   BM_ItemCard            SCH2_ART of one item: the ROWS warehouse rows read, its rows sorted
//                          and drawn;
//   BM_AnalysisRows        the analysis rows of a year of ROWS invoice lines and ROWS / 10
//                          credit-note lines, sorted by date (collected, not drawn);
//   BM_AnalysisOneCustomer ANA2_FAT of one customer over the same lines, drawn;
//   BM_Turnover            RIE2_FAT of the year over INVOICES invoices and INVOICES / 10 notes;
//   BM_Export              TEAM_MOV of INVOICES invoices and INVOICES receipts, read and
//                          written as one stream into TRAF2000: records and megabytes per
//                          second.
// Each reports its rows (or records) per second, the peak memory it adds (peak_added_MB counts
// the pages of the table files the engine maps; peak_anon_added_MB is the memory the run
// holds) at the size given and at a tenth of it: a run whose memory is flat adds the same at
// both.
//
//   bench_summaries [--rows=N] [--items=M] [--invoices=K] [--dir=FOLDER] [Google Benchmark options]
//
// ROWS is 20,000, ITEMS 1,000 and INVOICES 5,000 unless given (the goal's figures:
// --rows=1000000 --items=10000 --invoices=100000). The folders are made once per size in
// FOLDER (a temporary folder by default) and kept there.
#include "BenchDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include <malloc.h>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerTables.h"
#include "excise/movements/Movements.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "sales/SalesModule.h"
#include "sales/export/TeamExport.h"
#include "sales/notes/CreditNote.h"
#include "sales/summaries/SalesSummaries.h"
#include "tables/TablesModule.h"
#include "warehouse/Inventory.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/ItemCard.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/WarehouseModule.h"

namespace {

long gRows = 20'000;
long gItems = 1'000;
long gInvoices = 5'000;
constexpr int kCustomers = 5'000;
const char* const kTowns[] = {"ROMA", "MILANO", "NAPOLI", "TORINO", "PALERMO", "GENOVA"};

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

std::string itemCode(long i) {
    return "ARTICOLO" + std::to_string(i);
}

void fillRows(const QString& table, long count,
              const std::function<void(xbase::Table&, long)>& row) {
    xbase::OpenOptions o;
    o.exclusive = true;
    o.withIndex = false;
    auto t = xbase::Table::open(table.toStdString() + ".DBF", o);
    for (long i = 0; i < count; ++i) {
        t->append();
        row(*t, i);
    }
}

// A year's day for row i of n.
std::int32_t dayOf(long i, long n) {
    const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2024, 1, 1).jdn());
    return first + static_cast<std::int32_t>(i * 365 / std::max(1L, n));
}

// The folder of the sizes made current, made first when it is not there yet: the warehouse
// rows (opening stock one per item, loads and adjustments a tenth each, issues the rest), the
// invoice and credit-note lines, the invoice and note headers, the receipts and customers.
void enterFolder(long rows, long invoices) {
    const QString dir = QDir(bench::dataDir())
                            .filePath(QStringLiteral("righe-%1-articoli-%2-fatture-%3")
                                          .arg(rows)
                                          .arg(gItems)
                                          .arg(invoices));
    if (!QFileInfo::exists(QDir(dir).filePath(QStringLiteral("PRONTO"))))
        QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    rt::PRG_ARC = dir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    data::clearRegistrations();
    registerAll();
    if (QFileInfo::exists(QStringLiteral("PRONTO"))) return;
    rt::closeAllAreas();
    data::GEN_DBF();
    config::Settings::read().save();
    rt::closeAllAreas();

    std::mt19937 rng(37);
    auto anyItem = [&rng] { return itemCode(static_cast<long>(rng() % gItems)); };
    fillRows(parties::kItemTable, gItems, [](xbase::Table& t, long i) {
        t.setFieldBytes(t.fieldIndex("CODART"), itemCode(i));
        t.setFieldBytes(t.fieldIndex("DESART"), itemCode(i));
        t.setFieldBytes(t.fieldIndex("UM"), "LT");
        t.setFieldBytes(t.fieldIndex("TIPART"), i % 3 ? "C" : "O");
        t.setNumber(t.fieldIndex("LTCF"), 1);
    });
    fillRows(warehouse::kOpeningStockTable, gItems, [](xbase::Table& t, long i) {
        t.setFieldBytes(t.fieldIndex("CODART"), itemCode(i));
        t.setNumber(t.fieldIndex("QT"), 100000);
        t.setNumber(t.fieldIndex("DASLT"), 99000);
        t.setNumber(t.fieldIndex("DASKG"), 83500);
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    const long loads = rows / 10, adjustments = rows / 10;
    const long issues = std::max(0L, rows - loads - adjustments - gItems);
    fillRows(warehouse::kLoadTable, loads, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), dayOf(i, loads));
        t.setDate(t.fieldIndex("CARDEL"), dayOf(i, loads));
        t.setFieldBytes(t.fieldIndex("CODART"), anyItem());
        t.setFieldBytes(t.fieldIndex("CARNUM"), "B-" + std::to_string(i));
        t.setFieldBytes(t.fieldIndex("DESFOR"), "FORNITORE " + std::to_string(i % 50));
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 10000));
        t.setNumber(t.fieldIndex("DASLT"), static_cast<double>(rng() % 10000));
        t.setNumber(t.fieldIndex("DASKG"), static_cast<double>(rng() % 8000));
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    fillRows(warehouse::kAdjustmentTable, adjustments, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), dayOf(i, adjustments));
        t.setFieldBytes(t.fieldIndex("MOV"), i % 2 ? "C" : "S");
        t.setFieldBytes(t.fieldIndex("CODART"), anyItem());
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 100));
    });
    fillRows(warehouse::kIssueTable, issues, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), dayOf(i, issues));
        t.setDate(t.fieldIndex("DOCDEL"), dayOf(i, issues));
        t.setFieldBytes(t.fieldIndex("CODART"), anyItem());
        t.setNumber(t.fieldIndex("DOCNUM"), static_cast<double>(i % 999999 + 1));
        t.setFieldBytes(t.fieldIndex("DESCLI"), "CLIENTE " + std::to_string(i % kCustomers));
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 1000));
        t.setNumber(t.fieldIndex("DASLT"), static_cast<double>(rng() % 1000));
        t.setNumber(t.fieldIndex("DASKG"), static_cast<double>(rng() % 800));
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    auto line = [&](xbase::Table& t, long i, long n, const char* dateField) {
        t.setDate(t.fieldIndex(dateField), dayOf(i, n));
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i % kCustomers + 1));
        t.setFieldBytes(t.fieldIndex("CODART"), anyItem());
        t.setFieldBytes(t.fieldIndex("DESART"), anyItem());
        t.setFieldBytes(t.fieldIndex("CITTA"), kTowns[i % 6]);
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 5000));
        t.setNumber(t.fieldIndex("IMP"), static_cast<double>(rng() % 1000000) / 100.0);
    };
    fillRows(sales::kInvoiceLineTable, rows,
             [&](xbase::Table& t, long i) { line(t, i, rows, "FATDEL"); });
    fillRows(sales::kCreditNoteLineTable, rows / 10,
             [&](xbase::Table& t, long i) { line(t, i, rows / 10, "NOTDEL"); });
    fillRows(parties::kCustomerTable, kCustomers, [](xbase::Table& t, long i) {
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i + 1));
        t.setFieldBytes(t.fieldIndex("DESCLI"), "CLIENTE " + std::to_string(i + 1) + " S.R.L.");
        t.setFieldBytes(t.fieldIndex("VIA"), "VIA DEL PORTO " + std::to_string(i % 200));
        t.setFieldBytes(t.fieldIndex("CITTA"), kTowns[i % 6]);
        t.setFieldBytes(t.fieldIndex("PIVA"), std::to_string(10000000000L + i));
    });
    fillRows(sales::kInvoiceTable, invoices, [&](xbase::Table& t, long i) {
        const double taxable = static_cast<double>(rng() % 1000000) / 100.0;
        const double vat = std::round(taxable * 22) / 100;
        t.setFieldBytes(t.fieldIndex("TIPOFAT"), "A");
        t.setNumber(t.fieldIndex("FATNUM"), static_cast<double>(i % 999999 + 1));
        t.setFieldBytes(t.fieldIndex("FATLET"), "A");
        t.setDate(t.fieldIndex("FATDEL"), dayOf(i, invoices));
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i % kCustomers + 1));
        t.setFieldBytes(t.fieldIndex("DESCLI"), "CLIENTE " + std::to_string(i % kCustomers + 1));
        t.setFieldBytes(t.fieldIndex("CITTA"), kTowns[i % 6]);
        t.setNumber(t.fieldIndex("ICOD1"), 22);
        t.setNumber(t.fieldIndex("IIMP1"), taxable);
        t.setNumber(t.fieldIndex("IIVA1"), vat);
        t.setNumber(t.fieldIndex("TOTIMP"), taxable);
        t.setNumber(t.fieldIndex("TOTIVA"), vat);
        t.setNumber(t.fieldIndex("TOTFAT"), taxable + vat);
    });
    fillRows(sales::kCreditNoteTable, invoices / 10, [&](xbase::Table& t, long i) {
        t.setNumber(t.fieldIndex("NOTNUM"), static_cast<double>(i + 1));
        t.setFieldBytes(t.fieldIndex("NOTLET"), "C");
        t.setDate(t.fieldIndex("NOTDEL"), dayOf(i, invoices / 10));
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i % kCustomers + 1));
        t.setNumber(t.fieldIndex("TOTIMP"), 100);
        t.setNumber(t.fieldIndex("TOTIVA"), 22);
        t.setNumber(t.fieldIndex("TOTNOT"), 122);
    });
    // Money received by hand, one row per invoice.
    fillRows(accounts::kCustomerLedgerTable, invoices, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), dayOf(i, invoices));
        t.setDate(t.fieldIndex("DOCDEL"), dayOf(i, invoices));
        t.setFieldBytes(t.fieldIndex("DES1"), "Incasso");
        t.setNumber(t.fieldIndex("DOCNUM"), static_cast<double>(i % 999999 + 1));
        t.setFieldBytes(t.fieldIndex("DOCLET"), "A");
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>((i * 7) % kCustomers + 1));
        t.setNumber(t.fieldIndex("INCASSO"), static_cast<double>(rng() % 100000) / 100.0 + 1);
    });
    for (const QString& table :
         {parties::kItemTable, warehouse::kOpeningStockTable, warehouse::kLoadTable,
          warehouse::kAdjustmentTable, warehouse::kIssueTable, sales::kInvoiceLineTable,
          sales::kCreditNoteLineTable, parties::kCustomerTable, sales::kInvoiceTable,
          sales::kCreditNoteTable, accounts::kCustomerLedgerTable})
        data::rebuildTable(table);
    rt::closeAllAreas();
    QFile ready(QStringLiteral("PRONTO"));
    ready.open(QIODevice::WriteOnly);
}

// The printers of a machine with one, and a temporary folder for the page files (no preview
// window: each job ends at once and its page files go).
struct PrintPlace {
    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    PrintPlace() {
        qputenv("TEMP", temp.path().toLocal8Bit());
        printers.install();
    }
};

// One timed run of `run` over the folder: `units` per second under `perSecond`, and the peak
// memory it adds.
void timed(benchmark::State& state, long units, const char* perSecond,
           const std::function<bool()>& run) {
    for (auto _ : state) {
        rt::closeAllAreas();
        malloc_trim(0);
        bench::resetPeak();
        const double before = bench::statusMegabytes("VmRSS");
        bench::AnonPeak anon;
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            state.SkipWithError("the run did not go through");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters[perSecond] = double(units) / seconds;
        state.counters["peak_added_MB"] = bench::statusMegabytes("VmHWM") - before;
        state.counters["peak_anon_added_MB"] = anon.addedMegabytes();
    }
    rt::closeAllAreas();
}

long rowsOf(benchmark::State& state) {
    return state.range(0);
}
long invoicesOf(benchmark::State& state) {
    return std::max(10L, gInvoices * state.range(0) / gRows);
}

void BM_InventoryAtDate(benchmark::State& state) {
    enterFolder(rowsOf(state), invoicesOf(state));
    PrintPlace place;
    warehouse::InventoryRequest r;
    r.period = warehouse::InventoryRequest::AtDate;
    r.date = rt::Date::fromYmd(2024, 6, 30);
    timed(state, rowsOf(state), "rows_per_second", [&r] { return warehouse::INV2_ART(r); });
}

void BM_ItemCard(benchmark::State& state) {
    enterFolder(rowsOf(state), invoicesOf(state));
    PrintPlace place;
    warehouse::RegisterPeriod p;
    p.ACODART = QString::fromStdString(itemCode(7));
    p.ADESART = p.ACODART;
    timed(state, rowsOf(state), "rows_per_second", [&p] { return warehouse::SCH2_ART(p); });
}

sales::AnalysisRequest yearAnalysis() {
    sales::AnalysisRequest r;
    r.AINIZ = rt::Date::fromYmd(2024, 1, 1);
    r.AFINE = rt::Date::fromYmd(2024, 12, 31);
    return r;
}

void BM_AnalysisRows(benchmark::State& state) {
    enterFolder(rowsOf(state), invoicesOf(state));
    const sales::AnalysisRequest r = yearAnalysis();
    timed(state, rowsOf(state) + rowsOf(state) / 10, "rows_per_second",
          [&r] { return !sales::analysisRows(r).empty(); });
}

void BM_AnalysisOneCustomer(benchmark::State& state) {
    enterFolder(rowsOf(state), invoicesOf(state));
    PrintPlace place;
    sales::AnalysisRequest r = yearAnalysis();
    r.NSEL = sales::AnalysisRequest::ByCustomer;
    r.NCODCLI = 7;
    r.NDESCLI = QStringLiteral("CLIENTE 7 S.R.L.");
    timed(state, rowsOf(state) + rowsOf(state) / 10, "rows_per_second",
          [&r] { return sales::ANA2_FAT(r); });
}

void BM_Turnover(benchmark::State& state) {
    const long invoices = invoicesOf(state);
    enterFolder(rowsOf(state), invoices);
    PrintPlace place;
    timed(state, invoices + invoices / 10, "documents_per_second",
          [] { return sales::RIE2_FAT(2024); });
}

void BM_Export(benchmark::State& state) {
    const long invoices = invoicesOf(state);
    enterFolder(rowsOf(state), invoices);
    QDir().mkpath(sales::teamFolder());
    sales::TeamRequest r;
    r.ADINI = rt::Date::fromYmd(2024, 1, 1);
    r.ADFIN = rt::Date::fromYmd(2024, 12, 31);
    long records = 0;
    timed(state, invoices * 2, "records_per_second", [&] {
        const sales::TeamWritten w = sales::TEAM_MOV(r, sales::teamFile());
        records = w.records;
        return w.error.isEmpty() && w.records > 0;
    });
    const double megabytes = double(QFileInfo(sales::teamFile()).size()) / (1024.0 * 1024.0);
    state.counters["records"] = double(records);
    state.counters["file_MB"] = megabytes;
    state.counters["MB_per_second"] =
        benchmark::Counter(megabytes * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    gRows = bench::sizeOption(argc, argv, "rows", gRows, 1000);
    gItems = bench::sizeOption(argc, argv, "items", gItems, 10);
    gInvoices = bench::sizeOption(argc, argv, "invoices", gInvoices, 100);
    for (const auto& [name, fn] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_InventoryAtDate", BM_InventoryAtDate},
             {"BM_ItemCard", BM_ItemCard},
             {"BM_AnalysisRows", BM_AnalysisRows},
             {"BM_AnalysisOneCustomer", BM_AnalysisOneCustomer},
             {"BM_Turnover", BM_Turnover},
             {"BM_Export", BM_Export}})
        bench::registerTimedRun(name, fn)->Arg(gRows / 10)->Arg(gRows);
    return bench::runWithDataDir(argc, argv);
}
