// Invoices: 10,000 invoices of five lines saved through FAT_REG with every posting (header and
// lines, issue rows with their IDREG, item counters, register lines and product totals, the
// customer ledger and two due dates each), reported as invoices per second and as the memory
// the run adds, which must not grow with the number of invoices; then a list over 1,000,000
// invoices of FATTURE opened, taken to its last row and searched by number and by name, each
// under the 50 ms the other lists reach.
//
//   bench_invoices [--dir=FOLDER] [Google Benchmark options]
//
// The million invoices are made once in FOLDER (a temporary folder by default) and kept there.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "accounts/AccountsModule.h"
#include "accounts/PaymentTerms.h"
#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/tables/Registers.h"
#include "lists/Browse.h"
#include "lists/ListScreen.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "sales/SalesModule.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/printing/InvoicePrint.h"
#include "tables/Series.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

QString gDir;

using bench::resetPeak;
using bench::statusMegabytes;

void put(const QString& table, std::vector<std::pair<QString, rt::Value>> values) {
    data::Table t(table);
    t->append();
    for (const auto& [field, value] : values) t->put(field, value);
    t->commit();
    t->unlock();
}

constexpr int kItems = 8;
constexpr int kCustomers = 200;

QString itemCode(long i) {
    return QStringLiteral("GASOLIO%1").arg(i % kItems);
}

// A data folder with one register, its product, the items that feed it, customers, a payment
// term of two instalments and the invoice series.
struct Folder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    Folder() {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        data::clearRegistrations();
        excise::registerExcise();
        parties::registerParties();
        tables::registerTables();
        warehouse::registerWarehouse();
        sales::registerSales();
        accounts::registerAccounts();
        data::GEN_DBF();
        // A settings file, as every installation has: without it each read looks for it.
        config::Settings::read().save();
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
                                      {"TIPART", "C"},
                                      {"UM", "LT"},
                                      {"CODACC", "IT00BENCH"},
                                      {"PROTO", "A1"},
                                      {"CODENE", "GASOLIO"},
                                      {"CAUCAR", 1},
                                      {"TDCCAR", "DAA"},
                                      {"CAUSCA", 2},
                                      {"TDCSCA", "FAT"}});
        for (int c = 1; c <= kCustomers; ++c)
            put(parties::kCustomerTable, {{"CODCLI", c},
                                          {"DESCLI", QStringLiteral("CLIENTE %1").arg(c)},
                                          {"CITTA", "ROMA"}});
        put(accounts::kPaymentTermTable, {{"CODPAG", 1},
                                          {"DESPAG", "RIMESSA 30/60"},
                                          {"TIPPAG", "R"},
                                          {"GG1", 30},
                                          {"GG2", 60},
                                          {"FM1", "N"},
                                          {"FM2", "N"}});
        put(tables::kSeriesTable, {{"TIPDOC", "F"}, {"CODDOC", 1}, {"INIDOC", 1}, {"LETDOC", "A"}});
        excise::LOAD_INIT();
        rt::registerFunction("SRC_DES",
                             [](const rt::Args&) { return rt::Value(QStringLiteral("IT00DEST")); });
    }
    ~Folder() {
        rt::closeAllAreas();
        QDir::setCurrent(previous);
    }
};

sales::DocumentRow line(long i, int k) {
    sales::DocumentRow r = sales::blankRow();
    r.CODART = itemCode(i + k).leftJustified(15);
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

void BM_SaveInvoices(benchmark::State& state) {
    const long invoices = state.range(0);
    for (auto _ : state) {
        Folder folder;
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        double atTenth = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < invoices; ++i) {
            sales::MOV_X rows;
            for (int k = 0; k < 5; ++k) rows.push_back(line(i, k));
            sales::appendBlankRows(rows);
            sales::InvoiceBuffer b = sales::invoiceModule().blank();
            b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
            b.AFATDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / invoices);
            b.ACODPAG = 1;
            b.ADESPAG = QStringLiteral("RIMESSA 30/60");
            for (const sales::DocumentRow& r : rows) b.ATOTFAT += r.IMPORTO;
            if (!sales::FAT_REG(b, sales::kInvoiceNew, rows, true, true)) {
                state.SkipWithError("an invoice was not saved");
                return;
            }
            if (i + 1 == invoices / 10) atTenth = statusMegabytes("VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["invoices_per_second"] = double(invoices) / seconds;
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
        state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
    }
}

// Printing: 1,000 stored invoices of five lines, each loaded by FAT_PRINT from FATTURE and laid
// out on the fixed layout into the preview's page files (no preview window: the files are
// written and given back when the job ends), on a recording printer of 600 units per inch.
void BM_PrintInvoices(benchmark::State& state) {
    const long invoices = state.range(0);
    for (auto _ : state) {
        Folder folder;
        for (long i = 0; i < invoices; ++i) {
            sales::MOV_X rows;
            for (int k = 0; k < 5; ++k) rows.push_back(line(i, k));
            sales::InvoiceBuffer b = sales::invoiceModule().blank();
            b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
            b.AFATDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i % 365);
            if (!sales::FAT_REG(b, sales::kInvoiceNew, rows, true, true)) {
                state.SkipWithError("an invoice was not saved");
                return;
            }
        }
        print::RecordingPrinterSystem printers;
        printers.install();
        data::Table headers(sales::kInvoiceTable);
        rt::WorkArea& area = *headers;
        area.goTop();
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        double atTenth = 0;
        long printed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (; !area.eof(); area.skip(1)) {
            if (!sales::FAT_PRINT(area.alias(), true)) {
                state.SkipWithError("an invoice was not printed");
                return;
            }
            if (++printed == invoices / 10) atTenth = statusMegabytes("VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["invoices_per_second"] = double(printed) / seconds;
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
        state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
    }
}

// ---- the list over a million invoices

constexpr int kInvoices = 1'000'000;
constexpr int kVisibleRows = 30;
const char* kNames[] = {"ROSSI",  "BIANCHI", "VERDI", "TRASPORTI", "AGRICOLA", "DEPOSITO",
                        "MILANO", "ROMA",    "SRL",   "SPA",       "SNC",      "COOPERATIVA"};

class BenchFrame : public rt::Frame {
  public:
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        last = std::dynamic_pointer_cast<lists::ListScreen>(content);
        return true;
    }
    int clientWidth() const override { return 1200; }
    std::shared_ptr<lists::ListScreen> last;
};

class SearchHost : public rt::FormHost {
  public:
    int exec(rt::Form& form) override {
        if (form.fields.empty()) return 0;
        form.fields.front().value.set(rt::Value(text));
        return 1;
    }
    QString text;
};

// FATTURE filled without its index, then its tags built by FAT_IDX.
void makeInvoices() {
    // The save runs in folders of its own; the list reads the million invoices in gDir.
    QDir::setCurrent(gDir);
    rt::PRG_ARC = gDir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    const QString base = QDir(gDir).filePath(sales::kInvoiceTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::invoiceLayout().fields, true);
    xbase::createDbf(QDir(gDir).filePath(sales::kInvoiceLineTable).toStdString() + ".DBF",
                     sales::invoiceLineLayout().fields, true);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString(), o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int kind = at("TIPOFAT"), number = at("FATNUM"), letter = at("FATLET"),
                  date = at("FATDEL"), total = at("TOTFAT"), customer = at("CODCLI"),
                  name = at("DESCLI");
        std::mt19937 rng(2024);
        const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2000, 1, 1).jdn());
        for (int i = 0; i < kInvoices; ++i) {
            t->append();
            t->setFieldBytes(kind, "A");
            t->setNumber(number, i % 999999 + 1);
            t->setFieldBytes(letter, "A");
            t->setDate(date, first + i / 200);
            t->setNumber(total, static_cast<double>(rng() % 10000000) / 100.0);
            t->setNumber(customer, static_cast<double>(rng() % 999999 + 1));
            t->setFieldBytes(name, std::string(kNames[rng() % 12]) + " " + kNames[rng() % 12] +
                                       " " + std::to_string(rng() % 100000));
        }
    }
    sales::FAT_IDX();
}

lists::Columns invoiceColumns() {
    return {{"Data", "FATDEL", 12, false, 6, {}},
            {"Numero", "FATNUM", 10, true, 2, {}},
            {"Cliente", "DESCLI", 50, false, 4, {}},
            {"Totale", "TOTFAT", 15, true, 3, {}}};
}

struct ListEnv {
    BenchFrame frame;
    SearchHost search;
    ListEnv() {
        rt::setFrame(&frame);
        rt::setFormHost(&search);
    }
    ~ListEnv() {
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
    std::shared_ptr<lists::ListScreen> open() {
        lists::XBRW_DB(sales::kInvoiceTable, invoiceColumns(), "FAT", "Fattura/e", "N2/C4");
        frame.last->grid().setVisibleRows(kVisibleRows);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
};

void BM_InvoiceListOpen(benchmark::State& state) {
    makeInvoices();
    ListEnv env;
    for (auto _ : state) {
        auto list = env.open();
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_InvoiceListLastRow(benchmark::State& state) {
    makeInvoices();
    ListEnv env;
    auto list = env.open();
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_InvoiceListSearchNumber(benchmark::State& state) {
    makeInvoices();
    ListEnv env;
    auto list = env.open();
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = QString::number(rng() % 999999 + 1);
        lists::XBRW_SRC(list->context());
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_InvoiceListSearchName(benchmark::State& state) {
    makeInvoices();
    ListEnv env;
    auto list = env.open();
    std::mt19937 rng(11);
    for (auto _ : state) {
        env.search.text = QString::fromLatin1(kNames[rng() % 12]);
        lists::XBRW_SRC(list->context());
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

BENCHMARK(BM_SaveInvoices)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PrintInvoices)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_InvoiceListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceListSearchName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temp;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--dir="))) gDir = a.mid(6);
    }
    if (gDir.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        gDir = temp->path();
    }
    QDir().mkpath(gDir);
    gDir = QDir(gDir).absolutePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rt::closeAllAreas();
    benchmark::Shutdown();
    return 0;
}
