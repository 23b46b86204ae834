// Goods receipts and their registers:
// - RECEIPTS receipts of 10 lines saved through MCAR_SALVA with every posting (the CARICO rows
//   with their IDREG, item counters, register load lines and product totals, the supplier
//   ledger row), then a tenth of them opened again and re-saved with one line changed (every
//   row taken back and posted again): rows per second of each, the speed of the first and the
//   last tenth of the saves (the tables grow meanwhile), and the memory the run adds, which
//   must not grow with the receipts;
// - the load register over 1,000,000 rows of CARICO (January 2023 to December 2024), filtered
//   by a supplier and a month, and by the month alone for the first month, two in the middle
//   and the last, opened (goal: under 50 ms whichever month), and its last row reached;
// - one opening-row save through RIM_REG at 1,000 and at 10,000 opening rows of registered
//   items: GIA_UNICA reads them all to rebuild the book stock, so the time grows with them.
//
//   bench_loads [--receipts=N] [--dir=FOLDER] [Google Benchmark options]
//
// RECEIPTS is 10,000 unless given. The million load rows are made once in FOLDER (a temporary
// folder by default) and kept there.
#include "BenchDocuments.h"

#include <QDir>
#include <QFileInfo>

#include "accounts/AccountsModule.h"
#include "lists/Context.h"
#include "parties/PartiesModule.h"
#include "parties/Suppliers.h"
#include "sales/SalesModule.h"
#include "tables/TablesModule.h"
#include "warehouse/LoadRows.h"
#include "warehouse/LoadSave.h"
#include "warehouse/OpeningRows.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/WarehouseModule.h"

namespace {

long gReceipts = 10'000;
constexpr int kLines = 10;
constexpr int kSuppliers = 500;

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

// The depot's register, product and fuel items, and the suppliers.
struct LoadFolder : bench::DataFolder {
    LoadFolder() : DataFolder(registerAll) {
        bench::addDepot();
        for (int s = 1; s <= 20; ++s)
            bench::put(parties::kSupplierTable,
                       {{"CODFOR", s}, {"DESFOR", QStringLiteral("FORNITORE %1").arg(s)}});
    }
};

warehouse::LoadLine receiptLine(long i, int k) {
    const sales::DocumentRow r = bench::fuelLine(i, k);
    warehouse::LoadLine l;
    l.CODART = r.CODART;
    l.DESART = r.DESART;
    l.QT = r.QT;
    l.PU = r.PU;
    l.SCO = rt::Decimal::fromInt(k % 3);
    l.IMP = (l.QT * warehouse::netCost(l.PU, l.SCO)).round(2);
    l.CODIVA = 22;
    l.UM = r.UM;
    l.QTKG = r.QTKG;
    l.QTLT15 = r.QTLT15;
    l.DENS15 = r.DENS15;
    return l;
}

warehouse::LoadHeader receiptHeader(long i, long count) {
    warehouse::LoadHeader h;
    h.ADATACAR = h.ACARDEL = h.AFATDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / count);
    h.ACODFOR = static_cast<int>(i % 20) + 1;
    h.ACARNUM = QStringLiteral("DDT %1").arg(i + 1);
    h.AFATNUM = QStringLiteral("F%1").arg(i + 1);
    return h;
}

rt::Decimal totalOf(const std::vector<warehouse::LoadLine>& lines) {
    rt::Decimal sum;
    for (const warehouse::LoadLine& l : lines) sum += l.IMP;
    return (sum * rt::Decimal::parseOrZero("1.22")).round(2);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveReceipts(benchmark::State& state) {
    const long receipts = state.range(0);
    const long tenth = std::max(1L, receipts / 10);
    for (auto _ : state) {
        LoadFolder folder;
        double firstTenth = 0;
        auto tenthStart = std::chrono::steady_clock::now();
        bench::timedRun(
            state, receipts, "receipts_per_second", "a receipt was not saved", [&](long i) {
                if (i == receipts - tenth) tenthStart = std::chrono::steady_clock::now();
                std::vector<warehouse::LoadLine> lines;
                for (int k = 0; k < kLines; ++k) lines.push_back(receiptLine(i, k));
                const bool saved =
                    warehouse::MCAR_SALVA(receiptHeader(i, receipts), lines, totalOf(lines), true);
                if (i + 1 == tenth) firstTenth = secondsSince(tenthStart);
                return saved;
            });
        state.counters["rows_per_second"] = state.counters["receipts_per_second"] * kLines;
        state.counters["first_tenth_rows_per_second"] = double(tenth * kLines) / firstTenth;
        state.counters["last_tenth_rows_per_second"] =
            double(tenth * kLines) / secondsSince(tenthStart);

        // A tenth of them opened again, one line changed, and saved.
        bench::resetPeak();
        const double before = bench::statusMegabytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        for (long n = 0; n < tenth; ++n) {
            const long i = n * 10;
            const warehouse::LoadHeader stored = receiptHeader(i, receipts);
            warehouse::LoadHeader h;
            std::vector<warehouse::LoadLine> lines;
            if (!warehouse::loadStoredReceipt(stored.ACODFOR, stored.ACARDEL, stored.ACARNUM, h,
                                              lines)) {
                state.SkipWithError("a stored receipt was not found");
                return;
            }
            lines[0].QT += rt::Decimal::fromInt(1);
            lines[0].IMP = (lines[0].QT * warehouse::netCost(lines[0].PU, lines[0].SCO)).round(2);
            if (!warehouse::MCAR_SALVA(h, lines, totalOf(lines), true)) {
                state.SkipWithError("a receipt was not saved again");
                return;
            }
        }
        state.counters["resave_rows_per_second"] = double(tenth * kLines) / secondsSince(start);
        state.counters["resave_peak_added_MB"] = bench::statusMegabytes("VmHWM") - before;
    }
}

// ---- the load register over a million rows

constexpr int kLoadRows = 1'000'000;

// CARICO filled without its index (two years, 500 suppliers, the fuel items), then its tags
// built by MCAR_IDX.
void makeLoads() {
    bench::enterDataDir();
    data::clearRegistrations();
    registerAll();
    const QString base = QDir(bench::dataDir()).filePath(warehouse::kLoadTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", warehouse::loadLayout().fields, true);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString() + ".DBF", o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int idreg = at("IDREG"), date = at("DATAREG"), code = at("CODART"), qty = at("QT"),
                  price = at("PU"), amount = at("IMP"), number = at("CARNUM"),
                  docDate = at("CARDEL"), supplier = at("CODFOR"), name = at("DESFOR");
        std::mt19937 rng(33);
        const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2023, 1, 1).jdn());
        for (int i = 0; i < kLoadRows; ++i) {
            const int s = static_cast<int>(rng() % kSuppliers) + 1;
            const std::int32_t day = first + static_cast<std::int32_t>(i * 730LL / kLoadRows);
            t->append();
            t->setNumber(idreg, i + 1);
            t->setDate(date, day);
            t->setDate(docDate, day);
            t->setFieldBytes(code, "GASOLIO" + std::to_string(i % bench::kFuelItems));
            t->setNumber(qty, static_cast<double>(rng() % 10000));
            t->setNumber(price, 1.2345);
            t->setNumber(amount, static_cast<double>(rng() % 1000000) / 100.0);
            t->setFieldBytes(number, "DDT " + std::to_string(i / 10 + 1));
            t->setNumber(supplier, s);
            t->setFieldBytes(name, "FORNITORE " + std::to_string(s));
        }
    }
    warehouse::MCAR_IDX();
}

// yearMonth: 202406 for June 2024.
warehouse::LoadPeriod month(int yearMonth, int supplier) {
    warehouse::LoadPeriod p;
    p.option = lists::RegisterPeriod::Month;
    p.month = yearMonth % 100;
    p.year = yearMonth / 100;
    p.ACODFOR = supplier;
    if (supplier) p.ASRCFOR = QString::number(supplier).leftJustified(6);
    return p;
}

void BM_LoadRegisterOpenSupplierMonth(benchmark::State& state) {
    bench::listOpen(state, makeLoads, [] { warehouse::SCH2_CAR(month(202406, 123)); });
}
void BM_LoadRegisterOpenMonth(benchmark::State& state) {
    const int yearMonth = static_cast<int>(state.range(0));
    bench::listOpen(state, makeLoads, [yearMonth] { warehouse::SCH2_CAR(month(yearMonth, 0)); });
}
// The list's last row: the walk back from the month's end.
void BM_LoadRegisterLastRowMonth(benchmark::State& state) {
    const int yearMonth = static_cast<int>(state.range(0));
    bench::listLastRow(state, makeLoads, [yearMonth] { warehouse::SCH2_CAR(month(yearMonth, 0)); });
}

// ---- one opening-row save over many opening rows

void BM_OpeningRowSave(benchmark::State& state) {
    const long rows = state.range(0);
    LoadFolder folder;
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        o.withIndex = false;
        auto t = xbase::Table::open(warehouse::kOpeningStockTable.toStdString() + ".DBF", o);
        for (long i = 0; i < rows; ++i) {
            t->append();
            t->setNumber(t->fieldIndex("IDREG"), static_cast<double>(i + 1));
            t->setFieldBytes(t->fieldIndex("CODART"),
                             "GASOLIO" + std::to_string(i % bench::kFuelItems));
            t->setNumber(t->fieldIndex("QT"), 1000);
            t->setNumber(t->fieldIndex("PU"), 1.1);
            t->setNumber(t->fieldIndex("IMP"), 1100);
            t->setNumber(t->fieldIndex("DASKG"), 835);
            t->setNumber(t->fieldIndex("DASLT"), 994);
        }
    }
    data::rebuildTable(warehouse::kOpeningStockTable);
    data::Table table(warehouse::kOpeningStockTable);
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->alias = table.alias();
    context->prefix = QStringLiteral("RIM_");
    context->singular = QStringLiteral("Rimanenze Iniziali");
    long n = 0;
    for (auto _ : state) {
        table->goTop();
        warehouse::OpeningStockBuffer b = warehouse::openingStockModule().blank();
        b.ACODART = bench::fuelItem(n++).leftJustified(15);
        b.AQT = rt::Decimal::fromInt(1000);
        b.APU = rt::Decimal::parseOrZero("1.1");
        b.AIMP = rt::Decimal::fromInt(1100);
        b.ADASKG = rt::Decimal::fromInt(835);
        b.ADASLT = rt::Decimal::fromInt(994);
        if (!warehouse::RIM_REG(lists::RecordMode::New, context, b, true)) {
            state.SkipWithError("an opening row was not saved");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    gReceipts = bench::sizeOption(argc, argv, "receipts", gReceipts, 10);
    bench::registerTimedRun("BM_SaveReceipts", BM_SaveReceipts)->Arg(gReceipts);
    benchmark::RegisterBenchmark("BM_LoadRegisterOpenSupplierMonth",
                                 BM_LoadRegisterOpenSupplierMonth)
        ->Unit(benchmark::kMillisecond);
    // The first month of the rows, two in the middle and the last.
    benchmark::RegisterBenchmark("BM_LoadRegisterOpenMonth", BM_LoadRegisterOpenMonth)
        ->Arg(202301)
        ->Arg(202306)
        ->Arg(202406)
        ->Arg(202412)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadRegisterLastRowMonth", BM_LoadRegisterLastRowMonth)
        ->Arg(202301)
        ->Arg(202406)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpeningRowSave", BM_OpeningRowSave)
        ->Arg(1000)
        ->Arg(10000)
        ->Iterations(50)
        ->Unit(benchmark::kMillisecond);
    return bench::runWithDataDir(argc, argv);
}
