// The excise register on 100,000 movements: every movement saved through the movement save
// (the row appended with its four tags, the product totals of ENERGIA moved), beside the same
// rows appended straight through the table engine in the same run, which is as fast as a save
// could be; then the register's balance report over all of them to the preview's page files.
// Reports saves and engine appends per second with their ratio, the report's rows per second
// and the memory the report adds while it runs, which must not grow with the number of rows
// (the balances are carried from row to row, and every page leaves memory when it ends).
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/movements/Movements.h"
#include "excise/movements/RegisterRun.h"
#include "print/PrinterSystem.h"
#include "runtime/CanvasRecorder.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "xbase/Table.h"

namespace {

// A printer whose pages are dropped as soon as they end.
class DiscardingPrinters : public print::PrinterSystem {
  public:
    class Surface : public rt::CanvasRecorder {
      public:
        explicit Surface(int orientation) : rt::CanvasRecorder(rt::a4Metrics(600, orientation)) {}
        void endPage() override {
            rt::CanvasRecorder::endPage();
            pages().clear();
        }
    };
    QList<print::PrinterInfo> printers() override { return {{"Stampante", "winspool,LPT1:"}}; }
    QString defaultPrinter() override { return "Stampante"; }
    std::unique_ptr<rt::Canvas> open(const print::JobSetup& setup) override {
        return std::make_unique<Surface>(setup.orientation);
    }
    print::DialogOutcome printDialog(print::JobSetup&, bool) override {
        return print::DialogOutcome::Cancelled;
    }
    bool setupDialog(print::JobSetup&) override { return false; }
};

using bench::resetPeak;
using bench::statusMegabytes;

// A data folder with one register and its product.
struct Folder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    Folder() {
        // Tables are opened by bare name in the data folder, which is the current folder.
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PC_QTA = QStringLiteral("@E 999999999.999");
        rt::PC_DEN = QStringLiteral("@E 9.9999");
        data::clearRegistrations();
        excise::registerExcise();
        data::GEN_DBF();
        put(excise::kRegisterTable, {{"CODACC", "IT00BENCH"},
                                     {"PROTO", "A1"},
                                     {"DESACC", "GASOLIO"},
                                     {"CODTRK", "OLIMDA"},
                                     {"CODENE", "GASOLIO"}});
        put(QStringLiteral("ENERGIA"), {{"CODENE", "GASOLIO"}, {"DESENE", "GASOLIO"}});
        excise::LOAD_INIT();
    }
    ~Folder() { QDir::setCurrent(previous); }
    static void put(const QString& table, std::vector<std::pair<QString, rt::Value>> values) {
        data::Table t(table);
        t->append();
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }
};

// Movements of the register over the days of a year: a book stock on the first day, then
// loads and unloads with documents, as the warehouse posts them.
void saveMovements(long count) {
    data::Table table(excise::kMovementTable);
    const rt::Date first = rt::Date::fromYmd(2024, 1, 1);
    for (long i = 0; i < count; ++i) {
        const QString kind =
            i == 0 ? QStringLiteral("G") : (i % 3 ? QStringLiteral("C") : QStringLiteral("S"));
        excise::MovementBuffer b;
        b.AMOV = kind;
        b.ADATAREG = first.addDays(i * 365 / count);
        b.ACODACC = QStringLiteral("IT00BENCH");
        b.APROTO = QStringLiteral("A1");
        b.ACODENE = QStringLiteral("GASOLIO");
        b.ACODTDC = QStringLiteral("DAS");
        b.ANUMDOC = QString::number(i + 1);
        b.ADESTINA = QStringLiteral("CLIENTE %1").arg(i % 500);
        b.AQTKG = rt::Decimal::fromInt(800 + i % 400);
        b.AQTLT = rt::Decimal::fromInt(1000 + i % 400);
        b.ADENSITA = rt::Decimal::parseOrZero("0.8355");
        excise::MOV_REG(lists::RecordMode::New, excise::movementSaveContext(kind, table.alias()),
                        true, b);
    }
}

// The same rows appended to MOVIME through the engine alone, shared as the program opens it:
// the row locked, its fields set, the row and its four tags written, unlocked.
void appendMovements(long count) {
    excise::registerMovementKeys();
    auto t = xbase::Table::open("MOVIME.DBF");
    auto field = [&t](const char* name) { return t->fieldIndex(name); };
    const int mov = field("MOV"), date = field("DATAREG"), code = field("CODACC"),
              proto = field("PROTO"), product = field("CODENE"), doc = field("CODTDC"),
              number = field("NUMDOC"), dest = field("DESTINA"), kg = field("QTKG"),
              lt = field("QTLT"), density = field("DENSITA");
    const rt::Date first = rt::Date::fromYmd(2024, 1, 1);
    for (long i = 0; i < count; ++i) {
        t->append();
        t->setFieldBytes(mov, i == 0 ? "G" : (i % 3 ? "C" : "S"));
        t->setDate(date, static_cast<std::int32_t>(first.addDays(i * 365 / count).jdn()));
        t->setFieldBytes(code, "IT00BENCH");
        t->setFieldBytes(proto, "A1");
        t->setFieldBytes(product, "GASOLIO");
        t->setFieldBytes(doc, "DAS");
        t->setFieldBytes(number, std::to_string(i + 1));
        t->setFieldBytes(dest, "CLIENTE " + std::to_string(i % 500));
        t->setNumber(kg, static_cast<double>(800 + i % 400));
        t->setNumber(lt, static_cast<double>(1000 + i % 400));
        t->setNumericText(density, "0.8355");
        t->unlock();
    }
    t->close();
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Saves through MOV_REG and engine appends of the same rows, each into a fresh data folder,
// in one run: their ratio is what the save costs over the engine's own work.
void BM_SaveMovements(benchmark::State& state) {
    const long rows = state.range(0);
    double saving = 0, appending = 0;
    for (auto _ : state) {
        {
            Folder folder;
            appending += secondsOf([rows] { appendMovements(rows); });
        }
        {
            Folder folder;
            saving += secondsOf([rows] { saveMovements(rows); });
            rt::closeAllAreas();
        }
        state.SetIterationTime(saving);
    }
    const double n = double(rows) * double(state.iterations());
    state.counters["saves_per_second"] = n / saving;
    state.counters["appends_per_second"] = n / appending;
    state.counters["save_to_append"] = appending / saving;
}

void BM_PrintRegister(benchmark::State& state) {
    const long rows = state.range(0);
    Folder folder;
    saveMovements(rows);
    rt::closeAllAreas();
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    DiscardingPrinters printers;
    print::setPrinterSystem(&printers);
    // What the report adds to the memory in use when it starts: its pages, never its rows.
    // Anonymous memory is sampled while it runs; the resident total also counts the table's
    // file pages the engine maps while it reads them, which the system reclaims at will.
    double heap = 0, resident = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        const double anonBefore = statusMegabytes("RssAnon");
        std::atomic<bool> running{true};
        std::atomic<double> anonPeak{anonBefore};
        std::thread sampler([&] {
            while (running) {
                const double now = statusMegabytes("RssAnon");
                if (now > anonPeak) anonPeak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        excise::MOV_RGS(QStringLiteral("IT00BENCH"), QStringLiteral("A1"));
        running = false;
        sampler.join();
        heap = std::max(heap, anonPeak - anonBefore);
        resident = std::max(resident, statusMegabytes("VmHWM") - before);
    }
    print::setPrinterSystem(nullptr);
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["anon_growth_MB"] = heap;
    state.counters["resident_growth_MB"] = resident;
}

// The register print as the user starts it, on a year of one register: the walk of MOVIME
// that numbers every line under its lock (the first print writes them all), the carried
// totals, the sorted lines and the sheets drawn to the preview's page files.
void BM_MakeRegister(benchmark::State& state) {
    const long rows = state.range(0);
    Folder folder;
    saveMovements(rows);
    rt::closeAllAreas();
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    DiscardingPrinters printers;
    print::setPrinterSystem(&printers);
    for (auto _ : state) {
        excise::RegisterPrint print;
        excise::chooseRegister(print, excise::ACC_X.front());
        print.AINIZ = rt::Date::fromYmd(2024, 1, 2);
        print.AFINE = rt::Date::fromYmd(2024, 12, 31);
        excise::MAKE_RGS(print, excise::RegisterLookups());
    }
    print::setPrinterSystem(nullptr);
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SaveMovements)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PrintRegister)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakeRegister)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
