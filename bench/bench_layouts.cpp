// Positioned layouts: 1,000 invoices of five lines printed on the positioned layout and 1,000
// DAS on a printer, each into the preview's page files (no preview window: the files are
// written and given back when the job ends) on a recording printer of 600 units per inch;
// 10,000 text DAS of ten lines written to the file sink; 10,000 loads of a layout file. Every
// print reads its settings and its layout file again, as the program does. Reported as
// documents, bytes and loads per second, and as the memory the run adds after its first
// tenth, which must stay flat.
//
//   bench_layouts [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "BenchMemory.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "runtime/Globals.h"
#include "runtime/MemFile.h"
#include "runtime/WorkArea.h"
#include "sales/SalesModule.h"
#include "sales/printing/DasPrint.h"
#include "sales/printing/InvoicePrint.h"
#include "sales/printing/Layout.h"
#include "tables/TablesModule.h"

namespace {

using bench::resetPeak;
using bench::statusMegabytes;

// Every element of the catalogue placed, one to a row, so each print draws all it can.
void writeLayout(const QString& file) {
    // Each element gets its own row: W_X runs 2, 3, 4 … and wraps to 1 after row 55, W_Y takes 45,
    // 5, 25 in turn and W_F takes 2, 0, 1. The row is advanced inside the W_X line, so W_Y and W_F
    // read the new value: for the first element, row goes 1 → 2, giving X 2, Y 5 + 2·20 = 45 and
    // font 2.
    rt::MemVars vars;
    int row = 1;
    for (const sales::LayoutElement& e : sales::layoutElements()) {
        const QString code = QString::fromLatin1(e.code);
        vars.set("W_X" + code, rt::Value(rt::Decimal::fromInt(row++ % 55 + 1)));
        vars.set("W_Y" + code, rt::Value(rt::Decimal::fromInt(5 + row % 3 * 20)));
        vars.set("W_F" + code, rt::Value(row % 3));
    }
    vars.set("W_XDES", rt::Value(rt::Decimal::fromInt(20)));
    vars.set("W_RIGHE", rt::Value(20));
    vars.set("W_FF1", rt::Value(QStringLiteral("Arial")));
    vars.set("W_FD1", rt::Value(-10));
    vars.set("W_FF2", rt::Value(QStringLiteral("Courier New .bold")));
    vars.set("W_FD2", rt::Value(-9));
    rt::saveMem(file, vars, QString());
}

// Builds a fresh data folder in a temporary directory and makes it current, so bare table names
// and layout file names resolve there. Registrations are cleared before parties, tables and sales
// are registered, and GEN_DBF then builds their tables.
struct Folder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    Folder(bool dasOnPrinter) {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
        data::clearRegistrations();
        parties::registerParties();
        tables::registerTables();
        sales::registerSales();
        data::GEN_DBF();
        // The settings are saved before any print, because each print reads them again. C_DASWIN
        // follows the argument, and DAS text goes to DASOUT in this folder, which BM_TextDas
        // measures.
        config::Settings s = config::Settings::read();
        s.set("C_FATSTD", false);
        s.set("C_FATPER", true);
        s.set("C_DASWIN", dasOnPrinter);
        s.set("C_STADAS", QStringLiteral("DASOUT"));
        s.save();
        writeLayout("FATTURA.MEM");
        writeLayout("FATTACC.MEM");
        writeLayout("DAS.MEM");
    }
    ~Folder() {
        // The tables are closed while the temporary folder still exists, because the QTemporaryDir
        // member is destroyed only after this body.
        rt::closeAllAreas();
        QDir::setCurrent(previous);
    }
};

// Builds header totals that agree: 1000 taxable at 22% gives 220 of VAT and 1220 in all. Even i
// gives type "A" and odd i gives "I", and dates stay within 365 days of the first of January.
sales::InvoiceBuffer document(long i) {
    sales::InvoiceBuffer b = sales::invoiceModule().blank();
    b.AFATNUM = int(i + 1);
    b.AFATLET = QStringLiteral("A");
    b.ATIPOFAT = i % 2 ? QStringLiteral("I") : QStringLiteral("A");
    b.AFATDEL = rt::Date::fromYmd(2026, 1, 1).addDays(i % 365);
    b.ADESCLI = QStringLiteral("CLIENTE %1").arg(i);
    b.AVIA = QStringLiteral("VIA ROMA 1");
    b.ACAP = QStringLiteral("00100");
    b.ACITTA = QStringLiteral("ROMA");
    b.APROV = QStringLiteral("RM");
    b.AICOD1 = 22;
    b.AIALI1 = rt::Decimal::fromInt(22);
    b.AIIMP1 = b.ATOTIMP = rt::Decimal::fromInt(1000);
    b.AIIVA1 = b.ATOTIVA = rt::Decimal::fromInt(220);
    b.ATOTFAT = rt::Decimal::fromInt(1220);
    return b;
}

sales::MOV_X lines(long i, int count) {
    sales::MOV_X rows;
    for (int k = 0; k < count; ++k) {
        sales::DocumentRow r;
        r.CODART = QStringLiteral("GASOLIO%1").arg(k);
        r.DESART = QStringLiteral("GASOLIO AUTOTRAZIONE %1").arg(i + k);
        r.CODIVA = 22;
        // QT stays in 100..999. For i = 0 and k = 0, QT is 100, IMPORTO is 123.45 and QTKG is
        // 83.500.
        r.QT = rt::Decimal::fromInt(100 + (i * 7 + k) % 900);
        r.PU = rt::Decimal::parseOrZero("1.2345");
        r.IMPORTO = (r.QT * r.PU).round(2);
        r.UM = QStringLiteral("LT");
        r.QTLT15 = r.QT;
        r.QTKG = (r.QT * rt::Decimal::parseOrZero("0.835")).round(3);
        r.DENS15 = rt::Decimal::parseOrZero("0.835");
        rows.push_back(r);
    }
    return rows;
}

// Runs print for each of count documents; the counters per second and the memory.
void measure(benchmark::State& state, long count, const char* unit,
             const std::function<bool(long)>& print) {
    // The peak is reset before the starting RSS is read, so VmHWM afterwards gives only this run's
    // peak.
    resetPeak();
    const double before = statusMegabytes("VmRSS");
    double atTenth = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        // On the first failure the run is skipped and returns, so no time or counters are set.
        if (!print(i)) {
            state.SkipWithError("a document was not printed");
            return;
        }
        // For 1000 documents, RSS is sampled after the 100th. If count is below 10, count/10 is 0
        // and no sample is taken, so atTenth stays 0.
        if (i + 1 == count / 10) atTenth = statusMegabytes("VmRSS");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters[unit] = double(count) / seconds;
    state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
    state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
}

void BM_PositionedInvoices(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder(true);
        // The printer is declared after the folder, so it is destroyed first. Building the
        // document and its lines happens inside the timed lambda.
        print::RecordingPrinterSystem printers;
        printers.install();
        measure(state, state.range(0), "invoices_per_second",
                [](long i) { return sales::printInvoice(document(i), lines(i, 5), true); });
    }
}

void BM_WindowsDas(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder(true);
        print::RecordingPrinterSystem printers;
        printers.install();
        measure(state, state.range(0), "das_per_second",
                [](long i) { return sales::printDas(document(i), lines(i, 5), true); });
    }
}

void BM_TextDas(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder(false);
        measure(state, state.range(0), "das_per_second",
                [](long i) { return sales::printDas(document(i), lines(i, 10), false); });
        // DASOUT is read while the folder still exists. kIsRate makes Google Benchmark divide this
        // product by the elapsed time.
        const qint64 bytes = QFileInfo(folder.dir.filePath("DASOUT")).size();
        state.counters["bytes_per_second"] =
            benchmark::Counter(double(bytes) * double(state.range(0)), benchmark::Counter::kIsRate);
    }
}

void BM_LayoutLoads(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder(false);
        measure(state, state.range(0), "loads_per_second", [](long) {
            const sales::PrintLayout l = sales::loadLayout(QStringLiteral("FATTURA.MEM"));
            // DoNotOptimize keeps the load from being dropped. A layout without the description
            // placed returns false, and measure then stops the run with an error.
            benchmark::DoNotOptimize(l.W_RIGHE);
            return l.placed(sales::el::DES);
        });
    }
}

// With one iteration and manual time, the reported time is the one measure sets. The argument is
// the document count.
BENCHMARK(BM_PositionedInvoices)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsDas)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDas)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutLoads)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
