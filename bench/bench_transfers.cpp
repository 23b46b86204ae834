// DAS transfers: 10,000 transfers of five lines saved through DTA_REG with every posting
// (header and lines, the DAS number taken from its series, issue rows of kind "X" with their
// IDREG, item counters, register unloads and product totals), reported as transfers per second
// and as the memory the run adds, which must not grow with the number of transfers; then the
// list "DAS TRASFERIMENTO" over 1,000,000 transfers opened, taken to its last row and searched
// by number and by name through DTA_SRC, each under the invoice list's 50 ms.
//
//   bench_transfers [--dir=FOLDER] [Google Benchmark options]
//
// The million transfers are made once in FOLDER (a temporary folder by default) and kept there.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <random>

#include "config/Settings.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/tables/Registers.h"
#include "lists/ListScreen.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "parties/PartiesModule.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/WorkArea.h"
#include "sales/SalesModule.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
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

void registerAll() {
    data::clearRegistrations();
    excise::registerExcise();
    parties::registerParties();
    tables::registerTables();
    warehouse::registerWarehouse();
    sales::registerSales();
}

// A data folder with one register, its product, the items that feed it, customers and a DAS
// series.
struct Folder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    Folder() {
        QDir::setCurrent(dir.path());
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        registerAll();
        data::GEN_DBF();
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
        put(tables::kSeriesTable, {{"TIPDOC", "S"}, {"CODDOC", 1}, {"INIDOC", 1}, {"LETDOC", "D"}});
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

void BM_SaveTransfers(benchmark::State& state) {
    const long transfers = state.range(0);
    for (auto _ : state) {
        Folder folder;
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        double atTenth = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < transfers; ++i) {
            sales::MOV_X rows;
            for (int k = 0; k < 5; ++k) rows.push_back(line(i, k));
            sales::appendBlankRows(rows);
            sales::InvoiceBuffer b = sales::transferModule().blank();
            b.ATIPOFAT = QStringLiteral(" ");
            b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
            b.AFATDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / transfers);
            // As the dialog opens it: the series' next number proposed, left as it stands.
            const tables::SeriesNumber n = tables::EMI_PRG(QStringLiteral("S")).proposal();
            b.AEMIREC = n.row;
            b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
            b.AFATLET = b.PFATLET = n.letter;
            for (const sales::DocumentRow& r : rows) b.ATOTFAT += r.IMPORTO;
            if (!sales::DTA_REG(b, sales::kInvoiceNew, rows, true, true)) {
                state.SkipWithError("a transfer was not saved");
                return;
            }
            if (i + 1 == transfers / 10) atTenth = statusMegabytes("VmRSS");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["transfers_per_second"] = double(transfers) / seconds;
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
        state.counters["rss_growth_after_first_tenth_MB"] = statusMegabytes("VmRSS") - atTenth;
    }
}

// ---- the list over a million transfers

constexpr int kTransfers = 1'000'000;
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

// TRASFER filled without its index, then its tags built by DTA_IDX.
void makeTransfers() {
    QDir::setCurrent(gDir);
    rt::PRG_ARC = gDir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    registerAll();
    const QString base = QDir(gDir).filePath(sales::kTransferTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::transferLayout().fields, true);
    xbase::createDbf(QDir(gDir).filePath(sales::kTransferLineTable).toStdString() + ".DBF",
                     sales::transferLineLayout().fields, true);
    {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(base.toStdString(), o);
        auto at = [&t](const char* name) { return t->fieldIndex(name); };
        const int number = at("FATNUM"), letter = at("FATLET"), date = at("FATDEL"),
                  total = at("TOTFAT"), customer = at("CODCLI"), name = at("DESCLI");
        std::mt19937 rng(2024);
        const auto first = static_cast<std::int32_t>(rt::Date::fromYmd(2000, 1, 1).jdn());
        for (int i = 0; i < kTransfers; ++i) {
            t->append();
            t->setNumber(number, i % 999999 + 1);
            t->setFieldBytes(letter, "D");
            t->setDate(date, first + i / 200);
            t->setNumber(total, static_cast<double>(rng() % 10000000) / 100.0);
            t->setNumber(customer, static_cast<double>(rng() % 999999 + 1));
            t->setFieldBytes(name, std::string(kNames[rng() % 12]) + " " + kNames[rng() % 12] +
                                       " " + std::to_string(rng() % 100000));
        }
    }
    sales::DTA_IDX();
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
        sales::DTA_BRW();
        frame.last->grid().setVisibleRows(kVisibleRows);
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

void BM_TransferListOpen(benchmark::State& state) {
    makeTransfers();
    ListEnv env;
    for (auto _ : state) {
        auto list = env.open();
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_TransferListLastRow(benchmark::State& state) {
    makeTransfers();
    ListEnv env;
    auto list = env.open();
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_TransferListSearchNumber(benchmark::State& state) {
    makeTransfers();
    ListEnv env;
    auto list = env.open();
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.search.text = QString::number(rng() % 999999 + 1);
        sales::DTA_SRC(env.context(), std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

void BM_TransferListSearchName(benchmark::State& state) {
    makeTransfers();
    ListEnv env;
    auto list = env.open();
    std::mt19937 rng(11);
    for (auto _ : state) {
        env.search.text = QString::fromLatin1(kNames[rng() % 12]);
        sales::DTA_SRC(env.context(), std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
    env.close();
}

BENCHMARK(BM_SaveTransfers)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_TransferListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferListSearchName)->Unit(benchmark::kMillisecond);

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
