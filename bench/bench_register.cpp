// The printed register of one excise register over a year: the rows turned into the carried
// totals and the sorted lines, then the sheets drawn to the preview's page files (landscape
// A4 at 600 units per inch). Reports rows per second, the sheets made, and how much the
// memory in use grows while the sheets are drawn, which must stay at about one sheet
// whatever the number of sheets. The page files go to a folder under TMPDIR (the disk's
// share of the time can be left out with TMPDIR=/dev/shm).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "excise/movements/RegisterPrint.h"
#include "print/PrinterSystem.h"

namespace {

// The memory the program holds from the allocator now: what it allocated and did not free,
// whatever the allocator keeps in reserve.
double heapInUseMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

// A year of rows: the opening book stock, then loads and unloads spread over the days,
// parties drawn from a few hundred, as the register's reader would share their names.
std::vector<excise::RegisterRow> yearOfRows(long count) {
    std::vector<QString> names, towns;
    for (int i = 0; i < 500; ++i) {
        names.push_back(QStringLiteral("CLIENTE %1 TRASPORTI SRL").arg(i));
        towns.push_back(QStringLiteral("COMUNE %1").arg(i % 90));
    }
    const rt::Date first = rt::Date::fromYmd(2024, 1, 1);
    std::vector<excise::RegisterRow> rows;
    rows.reserve(std::size_t(count));
    for (long i = 0; i < count; ++i) {
        excise::RegisterRow r;
        r.MOV = i == 0 ? QStringLiteral("G") : (i % 3 ? QStringLiteral("S") : QStringLiteral("C"));
        r.DATAREG = first.addDays(i * 366 / count);
        r.NUMDOC = QString::number(i + 1);
        r.DATDOC = r.DATAREG;
        r.DESNOM = names[std::size_t(i % 500)];
        r.CITTA = towns[std::size_t(i % 500)];
        r.PROV = QStringLiteral("TA");
        r.QTKG = rt::Decimal::fromInt(800 + i % 400);
        r.QTLT = rt::Decimal::fromInt(1000 + i % 400);
        r.QTLA = rt::Decimal::fromInt(1010 + i % 400);
        r.DENSITA = rt::Decimal::parseOrZero("0.8355");
        r.DENSLA = rt::Decimal::parseOrZero("0.8402");
        if (r.MOV == QLatin1String("S") && i % 7 == 0) {
            r.DASNUM = QStringLiteral("DAS%1").arg(i);
            r.FATDEL = r.DATAREG;
            r.BUONUM = i % 999;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

excise::RegisterPrint yearRegister() {
    excise::RegisterPrint s;
    s.ACODACC = QStringLiteral("IT00BAA00001X");
    s.ACODPRT = QStringLiteral("A1");
    s.ACODENE = QStringLiteral("27102011");
    s.ADESREG = QStringLiteral("Gasolio autotrazione");
    s.AINIZ = rt::Date::fromYmd(2024, 1, 1);
    s.AFINE = rt::Date::fromYmd(2024, 12, 31);
    s.NINTESTA = true;
    s.company = {
        QStringLiteral("DEPOSITO ROSSI"), QStringLiteral("SRL"), QStringLiteral("VIA ROMA 1"),
        QStringLiteral("TARANTO"),        QStringLiteral("TA"),  QStringLiteral("01234567890"),
        QStringLiteral("01234567890")};
    return s;
}

void BM_CollectRegister(benchmark::State& state) {
    const std::vector<excise::RegisterRow> rows = yearOfRows(state.range(0));
    for (auto _ : state) {
        excise::RegisterPrint s = yearRegister();
        excise::collectRegister(s, rows);
        benchmark::DoNotOptimize(s.REG_X.data());
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        double(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DrawRegisterToPageFiles(benchmark::State& state) {
    const long count = state.range(0);
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    print::RecordingPrinterSystem printers;
    printers.install();
    excise::RegisterPrint collected = yearRegister();
    excise::collectRegister(collected, yearOfRows(count));
    double growth = 0;
    int sheets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        excise::RegisterPrint s = collected;
        const double before = heapInUseMegabytes();
        std::atomic<bool> running{true};
        std::atomic<double> peak{before};
        std::thread sampler([&] {
            while (running) {
                const double now = heapInUseMegabytes();
                if (now > peak) peak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        state.ResumeTiming();
        // No preview window here: the job ends at once and its page files go.
        excise::printRegister(s);
        state.PauseTiming();
        running = false;
        sampler.join();
        growth = std::max(growth, peak - before);
        sheets = s.NPAG - collected.NPAG + 1;
        state.ResumeTiming();
    }
    // By the clock: the page files are written as the sheets are drawn.
    state.counters["rows_per_second"] =
        benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["sheets"] = sheets;
    state.counters["heap_growth_MB"] = growth;
}

BENCHMARK(BM_CollectRegister)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRegisterToPageFiles)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
