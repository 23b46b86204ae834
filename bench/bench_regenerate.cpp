// The runs that rewrite whole tables under a guarded run (every file they write copied first):
// - RIGEN_ACC: the register lines rebuilt from ROWS warehouse rows (a tenth loads, the rest
//   issues, an opening row per item), after a first regeneration wrote them once;
// - VER_FATSCA: INVOICES invoices of five lines, each loaded and saved again;
// - the year-end closing of that invoice folder at 30-06-2024: MB of the folder per second,
//   and the extra disk it takes at its peak (the copies of the guarded run and the archive
//   being built) and at its end (the archive);
// - invoice saves per second before and after the closing at 31-12 of a year of CLOSED
//   invoices (3,000 and 10,000 unless given), every row of it dated on or before that day
//   (goal: within 20 %), and the closing's time beside a `cp -r` of the folder.
// Each reports its rows per second, the seconds the guarded run's copies took among them, and
// the peak memory it holds.
//
//   bench_regenerate [--rows=N] [--invoices=M] [--closed=C] [Google Benchmark options]
//
// ROWS is 20,000 and INVOICES 500 unless given (the goal's figures: --rows=200000
// --invoices=10000; VER_FATSCA's cost per invoice at 10,000 within 1.5× its cost at 500). The
// worker of each regeneration is timed under its guarded run, without the access code and the
// question before it.
#include "BenchDocuments.h"

#include <QDirIterator>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <thread>

#include <malloc.h>

#include "accounts/AccountsModule.h"
#include "accounts/LedgerTables.h"
#include "data/GuardedRun.h"
#include "data/YearClosing.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "parties/PartiesModule.h"
#include "sales/SalesModule.h"
#include "sales/invoices/InvoiceRegeneration.h"
#include "tables/TablesModule.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Regeneration.h"
#include "warehouse/WarehouseModule.h"

namespace {

long gRows = 20'000;
long gInvoices = 500;

void registerAll() {
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
    accounts::registerAccounts();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes of every file under a folder. The closing renames and removes files and folders as
// the sampler walks them: one that goes away meanwhile counts as nothing.
std::uintmax_t folderBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code gone;
        if (it->is_directory(gone)) {
            bytes += folderBytes(it->path());
        } else if (it->is_regular_file(gone)) {
            const std::uintmax_t size = std::filesystem::file_size(it->path(), gone);
            if (!gone) bytes += size;
        }
    }
    return bytes;
}

double folderMegabytes(const QString& folder) {
    return static_cast<double>(folderBytes(folder.toStdString())) / (1024.0 * 1024.0);
}

// The largest size a folder reaches while it lives, looked at every 20 ms.
class FolderPeak {
  public:
    explicit FolderPeak(QString folder) : folder_(std::move(folder)) {
        peak_ = folderMegabytes(folder_);
        sampler_ = std::thread([this] {
            while (!stop_.load()) {
                peak_.store(std::max(peak_.load(), folderMegabytes(folder_)));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FolderPeak() { megabytes(); }
    double megabytes() {
        stop_.store(true);
        if (sampler_.joinable()) sampler_.join();
        return peak_.load();
    }

  private:
    QString folder_;
    std::atomic<double> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

// The guarded run of a regeneration as its menu entry does it, with the time of the copies.
bool guarded(const QString& title, const QStringList& tables, const QStringList& files,
             const std::function<bool()>& work, double& copySeconds) {
    data::GuardedRun guard(title);
    if (!guard) return false;
    const auto start = std::chrono::steady_clock::now();
    if (!guard.protect(tables, files)) return false;
    copySeconds = secondsSince(start);
    return guard.run(work);
}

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

// ---- RIGEN_ACC

bool regenerateRegisters(double& copySeconds) {
    return guarded(
        warehouse::kRegenerationTitle,
        {excise::kMovementTable, excise::kEnergyTable, parties::kItemTable,
         warehouse::kOpeningStockTable, warehouse::kLoadTable, warehouse::kIssueTable},
        {warehouse::kRegisterCopyFile},
        [] {
            warehouse::RIGE2_ACC();
            return true;
        },
        copySeconds);
}

void BM_RIGEN_ACC(benchmark::State& state) {
    const long rows = state.range(0);
    for (auto _ : state) {
        bench::DataFolder folder(registerAll);
        bench::addDepot();
        rt::closeAllAreas();
        const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2024, 1, 1).jdn());
        auto day = [first, rows](long i) {
            return first + static_cast<std::int32_t>(i * 365 / rows);
        };
        auto energy = [](xbase::Table& t, long i) {
            t.setNumber(t.fieldIndex("QT"), static_cast<double>(100 + i % 900));
            t.setNumber(t.fieldIndex("DASKG"), static_cast<double>(83 + i % 750));
            t.setNumber(t.fieldIndex("DASLT"), static_cast<double>(99 + i % 890));
            t.setNumber(t.fieldIndex("DENSITA"), 0.835);
            t.setNumber(t.fieldIndex("DENSLA"), 0.83);
        };
        fill(warehouse::kOpeningStockTable, bench::kFuelItems, [&](xbase::Table& t, long i) {
            t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
            t.setFieldBytes(t.fieldIndex("CODART"), bench::fuelItem(i).toStdString());
            energy(t, i);
            t.setNumber(t.fieldIndex("QT"), 1e6);
        });
        const long loads = rows / 10;
        fill(warehouse::kLoadTable, loads, [&](xbase::Table& t, long i) {
            t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
            t.setDate(t.fieldIndex("DATAREG"), day(i * 10));
            t.setDate(t.fieldIndex("CARDEL"), day(i * 10));
            t.setFieldBytes(t.fieldIndex("CARNUM"), "DDT " + std::to_string(i + 1));
            t.setNumber(t.fieldIndex("CODFOR"), static_cast<double>(i % 20 + 1));
            t.setFieldBytes(t.fieldIndex("CODART"), bench::fuelItem(i).toStdString());
            t.setNumber(t.fieldIndex("PU"), 1.2345);
            energy(t, i);
        });
        fill(warehouse::kIssueTable, rows - loads, [&](xbase::Table& t, long i) {
            t.setNumber(t.fieldIndex("IDREG"), static_cast<double>(i + 1));
            t.setDate(t.fieldIndex("DATAREG"), day(i * rows / (rows - loads)));
            t.setFieldBytes(t.fieldIndex("CODART"), bench::fuelItem(i).toStdString());
            t.setNumber(t.fieldIndex("CODIVA"), 22);
            t.setNumber(t.fieldIndex("CODCLI"), static_cast<double>(i % bench::kCustomers + 1));
            energy(t, i);
        });
        for (const QString& table :
             {warehouse::kOpeningStockTable, warehouse::kLoadTable, warehouse::kIssueTable})
            data::rebuildTable(table);
        double copySeconds = 0;
        // The first run writes the lines; the one timed replaces them.
        if (!regenerateRegisters(copySeconds)) {
            state.SkipWithError("the first regeneration did not run");
            return;
        }
        rt::closeAllAreas();
        malloc_trim(0);
        bench::AnonPeak anon;
        const auto start = std::chrono::steady_clock::now();
        if (!regenerateRegisters(copySeconds)) {
            state.SkipWithError("the regeneration did not run");
            return;
        }
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        state.counters["rows_per_second"] = double(rows + bench::kFuelItems) / seconds;
        state.counters["copy_seconds"] = copySeconds;
        state.counters["peak_anon_added_MB"] = anon.addedMegabytes();
    }
}

// ---- VER_FATSCA and the closing of its folder

bool regenerateInvoices(double& copySeconds, int& saved) {
    return guarded(
        sales::kInvoiceRegenerationTitle,
        {sales::kInvoiceTable, sales::kInvoiceLineTable, warehouse::kIssueTable,
         excise::kMovementTable, excise::kEnergyTable, parties::kItemTable,
         accounts::kCustomerLedgerTable},
        {},
        [&saved] {
            const sales::InvoiceRegeneration r = sales::regenerateInvoices();
            saved = r.saved;
            return r.whole;
        },
        copySeconds);
}

// A data folder of `invoices` invoices saved through FAT_REG.
struct InvoiceFolder : bench::DataFolder {
    bool made = true;
    explicit InvoiceFolder(long invoices) : DataFolder(registerAll) {
        bench::addDepot();
        bench::addCustomers();
        bench::addPaymentTerm();
        bench::addSeries("F", "A");
        for (long i = 0; i < invoices && made; ++i) made = bench::saveFuelInvoice(i, invoices);
        rt::closeAllAreas();
    }
};

void BM_VER_FATSCA_AndClosing(benchmark::State& state) {
    const long invoices = state.range(0);
    for (auto _ : state) {
        InvoiceFolder folder(invoices);
        if (!folder.made) {
            state.SkipWithError("an invoice was not saved");
            return;
        }
        malloc_trim(0);
        double copySeconds = 0;
        int saved = 0;
        {
            bench::AnonPeak anon;
            const auto start = std::chrono::steady_clock::now();
            if (!regenerateInvoices(copySeconds, saved) || saved != invoices) {
                state.SkipWithError("the invoices were not all saved again");
                return;
            }
            const double seconds = secondsSince(start);
            state.SetIterationTime(seconds);
            state.counters["invoices_per_second"] = double(invoices) / seconds;
            state.counters["copy_seconds"] = copySeconds;
            state.counters["peak_anon_added_MB"] = anon.addedMegabytes();
        }

        // The closing of the folder at the middle of the year.
        rt::closeAllAreas();
        const QString program = folder.dir.path();
        const double before = folderMegabytes(program);
        malloc_trim(0);
        bench::AnonPeak anon;
        FolderPeak disk(program);
        const auto start = std::chrono::steady_clock::now();
        const data::ClosingResult closed =
            data::closeYear(rt::Date::fromYmd(2024, 6, 30), data::Carry::OpenItems);
        const double seconds = secondsSince(start);
        const double peak = disk.megabytes();
        if (!closed.done) {
            state.SkipWithError("the closing did not run");
            return;
        }
        state.counters["closing_seconds"] = seconds;
        state.counters["closing_MB_per_second"] = before / seconds;
        state.counters["closing_folder_MB"] = before;
        state.counters["closing_disk_peak_extra_MB"] = peak - before;
        state.counters["closing_disk_end_extra_MB"] = folderMegabytes(program) - before;
        state.counters["closing_peak_anon_added_MB"] = anon.addedMegabytes();
    }
}

// The seconds `cp -r` of a folder takes, the copy removed after.
double copySecondsOf(const QString& folder) {
    namespace fs = std::filesystem;
    const fs::path from = folder.toStdString();
    const fs::path to = from.string() + ".copia";
    fs::remove_all(to);
    const auto start = std::chrono::steady_clock::now();
    fs::copy(from, to, fs::copy_options::recursive);
    const double seconds = secondsSince(start);
    fs::remove_all(to);
    return seconds;
}

// The CPU seconds of the process so far.
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A year of INVOICES invoices closed at 31-12-2024 with every row dated on or before it, as a
// depot closes: a batch of invoices of 31-12 saved on top of the stored ones, the closing, then
// a batch of the new year. The saves after the closing must go about as fast as those before it
// (goal: within 20 %); the closing itself is timed beside a `cp -r` of the folder just before.
void BM_SavesAroundClosing(benchmark::State& state) {
    const long invoices = state.range(0);
    const long batch = std::max(50L, invoices / 20);
    // A batch is saved in ten parts, and each figure is the median of the parts: the machine
    // is shared, and a part slowed by other work then moves neither side.
    struct Batch {
        double perSecond = 0, cpuMsEach = 0;
    };
    auto saveBatch = [batch](long first, const rt::Date& date) {
        const long part = std::max(1L, batch / 10);
        std::vector<double> rates, cpus;
        for (long from = first; from < first + batch; from += part) {
            const long count = std::min(part, first + batch - from);
            const auto start = std::chrono::steady_clock::now();
            const double cpu = cpuSeconds();
            for (long i = from; i < from + count; ++i)
                if (!bench::saveFuelInvoiceOn(i, date)) return Batch();
            rates.push_back(double(count) / secondsSince(start));
            cpus.push_back((cpuSeconds() - cpu) * 1000.0 / double(count));
        }
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        return Batch{median(rates), median(cpus)};
    };
    for (auto _ : state) {
        InvoiceFolder folder(invoices);
        if (!folder.made) {
            state.SkipWithError("an invoice was not saved");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const Batch before = saveBatch(invoices, rt::Date::fromYmd(2024, 12, 31));
        rt::closeAllAreas();
        const double copySeconds = copySecondsOf(folder.dir.path());
        const auto closingStart = std::chrono::steady_clock::now();
        const data::ClosingResult closed =
            data::closeYear(rt::Date::fromYmd(2024, 12, 31), data::Carry::OpenItems);
        const double closingSeconds = secondsSince(closingStart);
        const Batch after = saveBatch(invoices + batch, rt::Date::fromYmd(2025, 1, 15));
        state.SetIterationTime(secondsSince(start));
        if (before.perSecond == 0 || after.perSecond == 0 || !closed.done) {
            state.SkipWithError("an invoice was not saved, or the closing did not run");
            return;
        }
        state.counters["saves_per_second_before"] = before.perSecond;
        state.counters["saves_per_second_after"] = after.perSecond;
        state.counters["after_over_before"] = after.perSecond / before.perSecond;
        state.counters["cpu_ms_per_save_before"] = before.cpuMsEach;
        state.counters["cpu_ms_per_save_after"] = after.cpuMsEach;
        state.counters["closing_seconds"] = closingSeconds;
        state.counters["cp_r_seconds"] = copySeconds;
        state.counters["closing_over_cp_r"] = closingSeconds / copySeconds;
    }
}

}  // namespace

int main(int argc, char** argv) {
    gRows = bench::sizeOption(argc, argv, "rows", gRows, 100);
    gInvoices = bench::sizeOption(argc, argv, "invoices", gInvoices, 10);
    bench::registerTimedRun("BM_RIGEN_ACC", BM_RIGEN_ACC)->Arg(gRows);
    bench::registerTimedRun("BM_VER_FATSCA_AndClosing", BM_VER_FATSCA_AndClosing)->Arg(gInvoices);
    auto* around = bench::registerTimedRun("BM_SavesAroundClosing", BM_SavesAroundClosing);
    if (const long closed = bench::sizeOption(argc, argv, "closed", 0, 0); closed > 0)
        around->Arg(std::max(closed, 10L));
    else
        around->Arg(3'000)->Arg(10'000);
    return bench::runWithDataDir(argc, argv);
}
