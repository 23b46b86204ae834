#pragma once
// What the document benchmarks share: a data folder of their own with the depot's register,
// product, fuel items, customers, payment term and a numbering series; the lines of a fuel
// document; a timed run of saves or prints with its memory figures; a million document headers
// written straight to a table; the list screens' frame and search prompt; and the --dir option
// that keeps the large tables between runs.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "accounts/PaymentTerms.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/tables/Registers.h"
#include "lists/Brw.h"
#include "lists/ListScreen.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "runtime/Date.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceSave.h"
#include "tables/Series.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace bench {

// The folder of the large tables: --dir=FOLDER, else a temporary folder for the run.
inline QString& dataDir() {
    static QString dir;
    return dir;
}

// One row appended to a table through the program's own open.
inline void put(const QString& table, std::vector<std::pair<QString, rt::Value>> values) {
    data::Table t(table);
    t->append();
    for (const auto& [field, value] : values) t->put(field, value);
    t->commit();
    t->unlock();
}

constexpr int kFuelItems = 8;
constexpr int kCustomers = 200;

inline QString fuelItem(long i) {
    return QStringLiteral("GASOLIO%1").arg(i % kFuelItems);
}

// A temporary data folder made current, with the modules `registerModules` names registered,
// every table created and a settings file, as every installation has (without it each read
// looks for it).
struct DataFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    explicit DataFolder(const std::function<void()>& registerModules) {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        data::clearRegistrations();
        registerModules();
        data::GEN_DBF();
        config::Settings::read().save();
    }
    ~DataFolder() {
        rt::closeAllAreas();
        QDir::setCurrent(previous);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
};

// One register, its product and the fuel items that feed it, with their load and issue causals.
inline void addDepot() {
    put(excise::kRegisterTable, {{"CODACC", "IT00BENCH"},
                                 {"PROTO", "A1"},
                                 {"DESACC", "GASOLIO"},
                                 {"CODTRK", "OLIMDA"},
                                 {"CODENE", "GASOLIO"},
                                 {"UM", "LT"}});
    put(QStringLiteral("ENERGIA"), {{"CODENE", "GASOLIO"}, {"DESENE", "GASOLIO"}});
    for (long i = 0; i < kFuelItems; ++i)
        put(parties::kItemTable, {{"CODART", fuelItem(i)},
                                  {"DESART", fuelItem(i)},
                                  {"TIPART", "C"},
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

inline void addCustomers() {
    for (int c = 1; c <= kCustomers; ++c)
        put(parties::kCustomerTable,
            {{"CODCLI", c}, {"DESCLI", QStringLiteral("CLIENTE %1").arg(c)}, {"CITTA", "ROMA"}});
}

// Payment term 1: two instalments at 30 and 60 days.
inline void addPaymentTerm() {
    put(accounts::kPaymentTermTable, {{"CODPAG", 1},
                                      {"DESPAG", "RIMESSA 30/60"},
                                      {"TIPPAG", "R"},
                                      {"GG1", 30},
                                      {"GG2", 60},
                                      {"FM1", "N"},
                                      {"FM2", "N"}});
}

inline void addSeries(const char* kind, const char* letter) {
    put(tables::kSeriesTable, {{"TIPDOC", kind}, {"CODDOC", 1}, {"INIDOC", 1}, {"LETDOC", letter}});
}

// Line k of document i: a fuel item, litres at 15 degrees and kilograms at density 0.835.
inline sales::DocumentRow fuelLine(long i, int k) {
    sales::DocumentRow r = sales::blankRow();
    r.CODART = fuelItem(i + k).leftJustified(15);
    r.DESART = r.CODART.leftJustified(50);
    r.CODIVA = 22;
    r.QT = rt::Decimal::fromInt(100 + (i * 7 + k) % 900);
    r.PU = rt::Decimal::parseOrZero("1.2345");
    r.IMPORTO = (r.QT * r.PU).round(2);
    r.UM = QStringLiteral("LT");
    r.QTLT15 = r.QT;
    r.QTKG = (r.QT * rt::Decimal::parseOrZero("0.835")).round(3);
    r.DENS15 = rt::Decimal::parseOrZero("0.835");
    return r;
}

// Invoice i of five fuel lines dated `date`, with payment term 1, saved through FAT_REG with
// every posting: the folder needs addDepot, addCustomers, addPaymentTerm and the series "F".
inline bool saveFuelInvoiceOn(long i, const rt::Date& date) {
    sales::MOV_X rows;
    for (int k = 0; k < 5; ++k) rows.push_back(fuelLine(i, k));
    sales::appendBlankRows(rows);
    sales::InvoiceBuffer b = sales::invoiceModule().blank();
    b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
    b.AFATDEL = date;
    b.ACODPAG = 1;
    b.ADESPAG = QStringLiteral("RIMESSA 30/60");
    for (const sales::DocumentRow& r : rows) b.ATOTFAT += r.IMPORTO;
    return sales::FAT_REG(b, sales::kInvoiceNew, rows, true, true).has_value();
}

// Invoice i of `count`, dated through the year 2024 (the last one on 30-12-2024).
inline bool saveFuelInvoice(long i, long count) {
    return saveFuelInvoiceOn(i, rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / count));
}

// `count` steps timed as one run: steps per second under `perSecond`, the peak memory the run
// adds and how much the resident size still grew after its first tenth (flat: near 0). A step
// that answers false stops the run with `failure`.
template <class Step>
void timedRun(benchmark::State& state, long count, const char* perSecond, const char* failure,
              Step&& step) {
    resetPeak();
    const double before = statusMegabytes("VmRSS");
    double atTenth = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        if (!step(i)) {
            state.SkipWithError(failure);
            return;
        }
        if (i + 1 == count / 10) atTenth = statusMegabytes("VmRSS");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters[perSecond] = double(count) / seconds;
    state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
    state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
}

// ---- a million headers for the lists

const char* const kNames[] = {"ROSSI",  "BIANCHI", "VERDI", "TRASPORTI", "AGRICOLA", "DEPOSITO",
                              "MILANO", "ROMA",    "SRL",   "SPA",       "SNC",      "COOPERATIVA"};

// The header fields a document table names its own way; `kind` may be null.
struct HeaderFields {
    const char* kind;
    const char* number;
    const char* letter;
    const char* date;
    const char* total;
};

// `count` headers appended to the empty table at `dbf` without its index: numbers 1 to 999999
// over and over, the letter, 200 a day from 2000, random totals, customers and names.
inline void fillHeaders(const std::string& dbf, const HeaderFields& f, const char* letter,
                        int count) {
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(dbf, o);
    auto at = [&t](const char* name) { return t->fieldIndex(name); };
    const int kind = f.kind ? at(f.kind) : -1, number = at(f.number), letterField = at(f.letter),
              date = at(f.date), total = at(f.total), customer = at("CODCLI"), name = at("DESCLI");
    std::mt19937 rng(2024);
    const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2000, 1, 1).jdn());
    for (int i = 0; i < count; ++i) {
        t->append();
        if (kind >= 0) t->setFieldBytes(kind, "A");
        t->setNumber(number, i % 999999 + 1);
        t->setFieldBytes(letterField, letter);
        t->setDate(date, first + i / 200);
        t->setNumber(total, static_cast<double>(rng() % 10000000) / 100.0);
        t->setNumber(customer, static_cast<double>(rng() % 999999 + 1));
        t->setFieldBytes(name, std::string(kNames[rng() % 12]) + " " + kNames[rng() % 12] + " " +
                                   std::to_string(rng() % 100000));
    }
}

// ---- the list screens

class ListFrame : public rt::Frame {
  public:
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        last = std::dynamic_pointer_cast<lists::ListScreen>(content);
        return true;
    }
    int clientWidth() const override { return 1200; }
    std::shared_ptr<lists::ListScreen> last;
};

// The search prompt answered with the text of the run.
class SearchHost : public rt::FormHost {
  public:
    int exec(rt::Form& form) override {
        if (form.fields.empty()) return 0;
        form.fields.front().value.set(rt::Value(text));
        return 1;
    }
    QString text;
};

// A list screen opened by `opener` in the frame, 30 rows visible.
struct ListEnv {
    ListFrame frame;
    SearchHost search;
    std::function<void()> opener;
    explicit ListEnv(std::function<void()> open) : opener(std::move(open)) {
        rt::setFrame(&frame);
        rt::setFormHost(&search);
    }
    ~ListEnv() {
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
    std::shared_ptr<lists::ListScreen> open() {
        opener();
        frame.last->grid().setVisibleRows(30);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
    lists::BrwContext context() {
        return std::static_pointer_cast<lists::BRW_CTX>(frame.last->context());
    }
};

// The list benchmarks every document list has: open, last row, search by number and by name.
// `prepare` makes the large table; `search` runs the list's search with env.search.text set.
inline void listOpen(benchmark::State& state, const std::function<void()>& prepare,
                     const std::function<void()>& opener) {
    prepare();
    ListEnv env(opener);
    for (auto _ : state) {
        auto list = env.open();
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

inline void listLastRow(benchmark::State& state, const std::function<void()>& prepare,
                        const std::function<void()>& opener) {
    prepare();
    ListEnv env(opener);
    auto list = env.open();
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

// byName: searched by a name part, else by a number up to 999999.
inline void listSearch(benchmark::State& state, const std::function<void()>& prepare,
                       const std::function<void()>& opener,
                       const std::function<void(ListEnv&)>& search, bool byName) {
    prepare();
    ListEnv env(opener);
    auto list = env.open();
    std::mt19937 rng(byName ? 11 : 7);
    for (auto _ : state) {
        env.search.text =
            byName ? QString::fromLatin1(kNames[rng() % 12]) : QString::number(rng() % 999999 + 1);
        search(env);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

// A size given on the command line as --NAME=N (the last one given), else value; never below
// least.
inline long sizeOption(int argc, char** argv, const char* name, long value, long least) {
    const QString prefix = QStringLiteral("--") + QLatin1String(name) + QLatin1Char('=');
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(prefix)) value = a.mid(prefix.size()).toLong();
    }
    return std::max(least, value);
}

// A benchmark that runs once per size and times itself (the setup of its tables is not timed).
inline benchmark::internal::Benchmark* registerTimedRun(const char* name,
                                                        void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
}

// main of a document benchmark: --dir=FOLDER read (a temporary folder otherwise), then the
// registered benchmarks run.
inline int runWithDataDir(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temp;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--dir="))) dataDir() = a.mid(6);
    }
    if (dataDir().isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        dataDir() = temp->path();
    }
    QDir().mkpath(dataDir());
    dataDir() = QDir(dataDir()).absolutePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    benchmark::Shutdown();
    return 0;
}

// The large tables' folder made current, as the list reads them.
inline void enterDataDir() {
    QDir::setCurrent(dataDir());
    rt::PRG_ARC = dataDir() + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
}

}  // namespace bench
