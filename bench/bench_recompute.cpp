// The recomputations "Verifica Archivi" runs after the indexes, each over a folder of ROWS
// register lines (MOVIME), ROWS issue rows (SCARICO) with a tenth as many load rows (CARICO)
// and an opening row per item, ROWS invoices (FATTURE) with a tenth as many credit notes
// (NOTACRE) and their ledger rows "X" already in CONTACLI, ROWS voucher withdrawals (MOVBUO)
// over ROWS / 100 vouchers, and ITEMS items of 50 products:
//   VER_ENE  the product totals from the register lines,
//   VER_ART  the item counters from the opening, load and issue rows,
//   VER_CONT the ledger rows "X" from the invoice and credit-note headers,
//   VER_BUO  the voucher slots from the withdrawals.
// Each is reported as source rows per second and as the peak memory it adds, at ROWS and at
// ROWS / 10: a run whose memory is flat adds the same at both sizes. peak_added_MB counts the
// pages of the table files the engine maps as well (they grow with the tables read);
// peak_anon_added_MB is the memory the run holds.
//
//   bench_recompute [--rows=N] [--items=M] [--dir=FOLDER] [Google Benchmark options]
//
// ROWS is 20,000 and ITEMS 1,000 unless given (the goal's figures: --rows=1000000
// --items=10000). The folders are made once per size in FOLDER (a temporary folder by
// default) and kept there; the recomputations rewrite only what they derive.
#include "BenchDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include <malloc.h>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerRecompute.h"
#include "accounts/LedgerTables.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "parties/PartiesModule.h"
#include "sales/SalesModule.h"
#include "sales/notes/CreditNote.h"
#include "sales/vouchers/VoucherRecompute.h"
#include "sales/vouchers/Vouchers.h"
#include "tables/TablesModule.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Recount.h"
#include "warehouse/WarehouseModule.h"

namespace {

long gRows = 20'000;
long gItems = 1'000;
constexpr int kProducts = 50;

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

std::string product(long i) {
    return "PRODOTTO" + std::to_string(i % kProducts);
}
std::string item(long i) {
    return "ARTICOLO" + std::to_string(i);
}

// A table's rows appended straight to its file, its index left to the rebuild that follows.
void fill(const QString& table, long count, const std::function<void(xbase::Table&, long)>& row) {
    xbase::OpenOptions o;
    o.exclusive = true;
    o.withIndex = false;
    auto t = xbase::Table::open(table.toStdString() + ".DBF", o);
    for (long i = 0; i < count; ++i) {
        t->append();
        row(*t, i);
    }
}

// The folder of `rows` rows made current, made first when it is not there yet.
void enterFolder(long rows) {
    const QString dir = QDir(bench::dataDir())
                            .filePath(QStringLiteral("righe-%1-articoli-%2").arg(rows).arg(gItems));
    if (!QFileInfo::exists(QDir(dir).filePath(QStringLiteral("PRONTO"))))
        QDir(dir).removeRecursively();  // a folder left half made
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

    const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2024, 1, 1).jdn());
    auto day = [first, rows](long i) { return first + static_cast<std::int32_t>(i * 365 / rows); };
    std::mt19937 rng(36);
    fill(excise::kEnergyTable, kProducts, [](xbase::Table& t, long i) {
        t.setFieldBytes(t.fieldIndex("CODENE"), product(i));
        t.setFieldBytes(t.fieldIndex("DESENE"), product(i));
        t.setFieldBytes(t.fieldIndex("CODNC"), "27101943");
    });
    fill(parties::kItemTable, gItems, [](xbase::Table& t, long i) {
        t.setFieldBytes(t.fieldIndex("CODART"), item(i));
        t.setFieldBytes(t.fieldIndex("DESART"), item(i));
        t.setFieldBytes(t.fieldIndex("UM"), "LT");
        t.setFieldBytes(t.fieldIndex("CODENE"), product(i));
    });
    // Register lines: a book stock of each product at the start, then loads and unloads.
    fill(excise::kMovementTable, rows, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), day(i));
        t.setFieldBytes(t.fieldIndex("MOV"), i < kProducts ? "G" : (i % 3 ? "S" : "C"));
        t.setFieldBytes(t.fieldIndex("CODACC"), "IT00BENCH");
        t.setFieldBytes(t.fieldIndex("PROTO"), "A1");
        t.setFieldBytes(t.fieldIndex("CODENE"), product(i));
        t.setNumber(t.fieldIndex("QTKG"), static_cast<double>(rng() % 100000) / 10.0);
        t.setNumber(t.fieldIndex("QTLT"), static_cast<double>(rng() % 100000) / 10.0);
        t.setFieldBytes(t.fieldIndex("IDREG"), std::to_string(i + 1));
    });
    fill(warehouse::kOpeningStockTable, gItems, [&](xbase::Table& t, long i) {
        t.setFieldBytes(t.fieldIndex("CODART"), item(i));
        t.setNumber(t.fieldIndex("QT"), 1000);
        t.setNumber(t.fieldIndex("PU"), 1.1);
        t.setNumber(t.fieldIndex("IMP"), 1100);
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    fill(warehouse::kLoadTable, rows / 10, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), day(i * 10));
        t.setDate(t.fieldIndex("CARDEL"), day(i * 10));
        t.setFieldBytes(t.fieldIndex("CODART"), item(static_cast<long>(rng() % gItems)));
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 10000));
        t.setNumber(t.fieldIndex("PU"), 1.2345);
        t.setNumber(t.fieldIndex("SCO"), 2);
        t.setNumber(t.fieldIndex("IMP"), static_cast<double>(rng() % 1000000) / 100.0);
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    fill(warehouse::kIssueTable, rows, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATAREG"), day(i));
        t.setFieldBytes(t.fieldIndex("CODART"), item(static_cast<long>(rng() % gItems)));
        t.setNumber(t.fieldIndex("QT"), static_cast<double>(rng() % 1000));
        t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
    });
    // Invoices and credit notes with the ledger rows their saves posted.
    const long notes = rows / 10;
    bench::fillHeaders(sales::kInvoiceTable.toStdString() + ".DBF",
                       {"TIPOFAT", "FATNUM", "FATLET", "FATDEL", "TOTFAT"}, "A",
                       static_cast<int>(rows));
    bench::fillHeaders(sales::kCreditNoteTable.toStdString() + ".DBF",
                       {nullptr, "NOTNUM", "NOTLET", "NOTDEL", "TOTNOT"}, "C",
                       static_cast<int>(notes));
    fill(accounts::kCustomerLedgerTable, rows + notes, [&](xbase::Table& t, long i) {
        const bool note = i >= rows;
        t.setFieldBytes(t.fieldIndex("LINK"), "X");
        t.setDate(t.fieldIndex("DATAREG"), day(i % rows));
        t.setDate(t.fieldIndex("DOCDEL"), day(i % rows));
        t.setFieldBytes(t.fieldIndex("DOCTIPO"), note ? "N" : "F");
        t.setNumber(t.fieldIndex("DOCNUM"), static_cast<double>((note ? i - rows : i) + 1));
        t.setFieldBytes(t.fieldIndex("DOCLET"), note ? "C" : "A");
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(rng() % 999999 + 1));
        t.setNumber(t.fieldIndex("TOTDOC"), static_cast<double>(rng() % 10000000) / 100.0);
    });
    // Vouchers of two slots, a customer and protocol each; withdrawals spread over them.
    const long vouchers = std::max(1L, rows / 100);
    fill(sales::kVoucherTable, vouchers, [&](xbase::Table& t, long i) {
        t.setDate(t.fieldIndex("DATABUO"), day(i * 100));
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i % 5000 + 1));
        t.setFieldBytes(t.fieldIndex("CODPROT"), "P" + std::to_string(i));
        t.setFieldBytes(t.fieldIndex("CODART1"), item(i % gItems));
        t.setFieldBytes(t.fieldIndex("CODART2"), item((i + 1) % gItems));
        t.setNumber(t.fieldIndex("CARLT1"), 1e9);
        t.setNumber(t.fieldIndex("CARLT2"), 1e9);
    });
    fill(sales::kWithdrawalTable, rows, [&](xbase::Table& t, long i) {
        const long v = static_cast<long>(rng() % vouchers);
        t.setDate(t.fieldIndex("BUODEL"), day(i));
        t.setNumber(t.fieldIndex("BUONUM"), static_cast<double>(i % 999999 + 1));
        t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(v % 5000 + 1));
        t.setFieldBytes(t.fieldIndex("CODPROT"), "P" + std::to_string(v));
        t.setFieldBytes(t.fieldIndex("CODART"), item((v + i % 2) % gItems));
        t.setNumber(t.fieldIndex("QTART"), static_cast<double>(rng() % 5000));
    });
    for (const QString& table :
         {excise::kEnergyTable, parties::kItemTable, excise::kMovementTable,
          warehouse::kOpeningStockTable, warehouse::kLoadTable, warehouse::kIssueTable,
          sales::kInvoiceTable, sales::kCreditNoteTable, accounts::kCustomerLedgerTable,
          sales::kVoucherTable, sales::kWithdrawalTable})
        data::rebuildTable(table);
    rt::closeAllAreas();
    QFile ready(QStringLiteral("PRONTO"));
    ready.open(QIODevice::WriteOnly);
}

// One recomputation over the folder of state.range(0) rows, `sourceRows` the rows it reads.
void recompute(benchmark::State& state, const std::function<bool()>& run, long sourceRows) {
    const long rows = state.range(0);
    enterFolder(rows);
    for (auto _ : state) {
        rt::closeAllAreas();
        malloc_trim(0);  // what the run before freed does not hide what this one takes
        bench::resetPeak();
        const double before = bench::statusMegabytes("VmRSS");
        bench::AnonPeak anon;
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            state.SkipWithError("the recomputation did not run through");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["rows_per_second"] = double(sourceRows) / seconds;
        state.counters["peak_added_MB"] = bench::statusMegabytes("VmHWM") - before;
        state.counters["peak_anon_added_MB"] = anon.addedMegabytes();
    }
    rt::closeAllAreas();
}

void BM_VER_ENE(benchmark::State& state) {
    recompute(
        state, [] { return excise::VER_ENE(); }, state.range(0));
}
void BM_VER_ART(benchmark::State& state) {
    const long rows = state.range(0);
    recompute(
        state, [] { return warehouse::VER_ART(); }, rows + rows / 10 + gItems);
}
void BM_VER_CONT(benchmark::State& state) {
    const long rows = state.range(0);
    recompute(
        state, [] { return accounts::VER_CONT(); }, rows + rows / 10);
}
void BM_VER_BUO(benchmark::State& state) {
    recompute(
        state, [] { return sales::VER_BUO(); }, state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    gRows = bench::sizeOption(argc, argv, "rows", gRows, 100);
    gItems = bench::sizeOption(argc, argv, "items", gItems, 10);
    for (const auto& [name, fn] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_VER_ENE", BM_VER_ENE},
             {"BM_VER_ART", BM_VER_ART},
             {"BM_VER_CONT", BM_VER_CONT},
             {"BM_VER_BUO", BM_VER_BUO}})
        bench::registerTimedRun(name, fn)->Arg(gRows / 10)->Arg(gRows);
    return bench::runWithDataDir(argc, argv);
}
