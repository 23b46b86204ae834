// The stock-posting core on 100,000 warehouse rows: each row posted through AGG_ART with its
// register line (the item's counters under its lock, the MOVIME line appended with its tags,
// the product totals of ENERGIA moved). Loads and issues alternate over a few items of one
// register. Reports postings per second, the read and write system calls per posting (from
// /proc/self/io; `strace -c -f` gives the others) and the memory the run adds, which must not
// grow with the number of rows.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "warehouse/StockPosting.h"
#include "warehouse/WarehouseModule.h"

namespace {

using bench::resetPeak;
using bench::statusMegabytes;

// Read and write system calls of this process so far.
double readWriteCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0, calls = 0;
    while (io >> key >> value)
        if (key == "syscr:" || key == "syscw:") calls += value;
    return calls;
}

constexpr int kItems = 8;

QString itemCode(long i) {
    return QStringLiteral("GASOLIO%1").arg(i % kItems);
}

// A data folder with one register, its product and the items that feed it.
struct Folder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    Folder() {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        data::clearRegistrations();
        excise::registerExcise();
        warehouse::registerWarehouse();
        data::GEN_DBF();
        parties::ART_DB();
        parties::ART_IDX();
        put(excise::kRegisterTable, {{"CODACC", "IT00BENCH"},
                                     {"PROTO", "A1"},
                                     {"DESACC", "GASOLIO"},
                                     {"CODTRK", "OLIMDA"},
                                     {"CODENE", "GASOLIO"},
                                     {"UM", "LT"}});
        put(QStringLiteral("ENERGIA"), {{"CODENE", "GASOLIO"}, {"DESENE", "GASOLIO"}});
        for (long i = 0; i < kItems; ++i)
            put(parties::kItemTable, {{"CODART", itemCode(i)},
                                      {"DESART", itemCode(i)},
                                      {"UM", "LT"},
                                      {"CODACC", "IT00BENCH"},
                                      {"PROTO", "A1"},
                                      {"CODENE", "GASOLIO"},
                                      {"CAUCAR", 1},
                                      {"TDCCAR", "DAA"},
                                      {"CAUSCA", 2},
                                      {"TDCSCA", "FAT"}});
        excise::LOAD_INIT();
        rt::registerFunction("SRC_DES",
                             [](const rt::Args&) { return rt::Value(QStringLiteral("IT00DEST")); });
    }
    ~Folder() {
        rt::closeAllAreas();
        QDir::setCurrent(previous);
    }
    static void put(const QString& table, std::vector<std::pair<QString, rt::Value>> values) {
        data::Table t(table);
        t->append();
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }
};

warehouse::Posting row(long i) {
    warehouse::Posting p;
    p.op = i % 3 ? QStringLiteral("C+") : QStringLiteral("S+");
    p.code = itemCode(i);
    p.qty = rt::Decimal::fromInt(1000 + i % 400);
    p.idreg = i + 1;
    p.kg = rt::Decimal::fromInt(835 + i % 300);
    p.lt15 = rt::Decimal::fromInt(994 + i % 300);
    p.dens15 = rt::Decimal::parseOrZero("0.84");
    p.densAmb = rt::Decimal::parseOrZero("0.835");
    p.cost = rt::Decimal::parseOrZero("1.2345");
    p.amount = rt::Decimal::fromInt(1200);
    p.lastLoad = p.lastIssue = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / 100000);
    p.vatCode = 22;
    return p;
}

warehouse::PostingContext context(long i) {
    warehouse::PostingContext c;
    c.ADATACAR = c.ACARDEL = c.ADOCDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / 100000);
    c.ACARNUM = c.ADOCNUM = QString::number(i + 1);
    c.ACODFOR = c.ACODCLI = static_cast<int>(i % 500) + 1;
    return c;
}

// One run of postings through the same opens (a document's lines, a regeneration); with
// eachOwn every posting opens and closes its tables as a lone AGG_ART call does.
void postRows(benchmark::State& state, bool eachOwn) {
    const long rows = state.range(0);
    for (auto _ : state) {
        Folder folder;
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        const double calls = readWriteCalls();
        const auto start = std::chrono::steady_clock::now();
        {
            warehouse::StockPoster poster;
            for (long i = 0; i < rows; ++i) {
                if (eachOwn)
                    warehouse::AGG_ART(nullptr, row(i), context(i));
                else
                    poster.post(row(i), context(i));
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["rows_per_second"] = double(rows) / seconds;
        state.counters["rw_syscalls_per_posting"] = (readWriteCalls() - calls) / double(rows);
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
    }
}

void BM_PostRowsOneRun(benchmark::State& state) {
    postRows(state, false);
}
void BM_PostRowsEachAlone(benchmark::State& state) {
    postRows(state, true);
}

BENCHMARK(BM_PostRowsOneRun)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PostRowsEachAlone)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
