// The accounts screens over a million rows: the customer ledger and the customer schedule
// (CONTACLI, SCADECLI) listed, taken to their last row and searched, each under the 50 ms the
// other lists reach; the card of one customer with 5,000 of the rows, opened with its balance;
// the open-items summary of every customer in both modes (rows per second, and the memory it
// adds, which follows the lines printed, not the rows read); the start's reminder with 200
// instalments due (time to the window); the journal of one month, read from its first date on
// (lines per second).
//
//   bench_accounts [--dir=FOLDER] [Google Benchmark options]
//
// The tables are made once in FOLDER (a temporary folder by default) and kept there.
#include <benchmark/benchmark.h>

#include "BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <string>

#include "accounts/AccountsModule.h"
#include "accounts/Journal.h"
#include "accounts/LedgerScreens.h"
#include "accounts/LedgerTables.h"
#include "accounts/Schedules.h"
#include "data/Drivers.h"
#include "lists/Brw.h"
#include "lists/ListScreen.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/WorkArea.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace {

QString gDir;

using bench::resetPeak;
using bench::statusMegabytes;

constexpr int kRows = 1'000'000;
constexpr int kCustomers = 200;  // the card's customer is 1 in 200: 5,000 rows
constexpr int kCardCustomer = 77;
constexpr int kVisibleRows = 30;
const rt::Date kFirstDay = rt::Date::fromYmd(2015, 1, 1);

class BenchFrame : public rt::Frame {
  public:
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        last = std::dynamic_pointer_cast<lists::ListScreen>(content);
        return true;
    }
    int clientWidth() const override { return 1200; }
    std::shared_ptr<lists::ListScreen> last;
};

// Answers a search prompt with `text`; counts the windows shown otherwise.
class BenchForms : public rt::FormHost {
  public:
    int exec(rt::Form& form) override {
        if (!form.grids.empty()) {
            ++windows;
            return 0;
        }
        if (form.fields.empty()) return 0;
        form.fields.front().value.set(rt::Value(text));
        return 1;
    }
    QString text;
    int windows = 0;
};

void prepareFolder() {
    QDir::setCurrent(gDir);
    rt::PRG_ARC = gDir + QLatin1Char('/');
    rt::PRG_DIR = rt::PRG_ARC;
    rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
    rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
    rt::PC_COD = QStringLiteral("@E 999,999");
    data::clearRegistrations();
    parties::registerParties();
    accounts::registerAccounts();
}

QString customerName(int code) {
    return QStringLiteral("CLIENTE %1").arg(code, 4, 10, QLatin1Char('0'));
}

// CONTACLI and SCADECLI filled without their index, then their tags built; ten years of rows,
// about 270 a day, every customer on every few days.
void makeTables() {
    prepareFolder();
    const QString ledger = QDir(gDir).filePath(accounts::kCustomerLedgerTable);
    if (QFileInfo::exists(ledger + ".CDX")) return;
    data::GEN_DBF();
    rt::closeAllAreas();
    for (const QString& name : {accounts::kCustomerLedgerTable, accounts::kCustomerScheduleTable}) {
        QFile::remove(QDir(gDir).filePath(name + ".CDX"));
        const bool isLedger = name == accounts::kCustomerLedgerTable;
        xbase::createDbf(QDir(gDir).filePath(name).toStdString() + ".DBF",
                         isLedger ? accounts::customerLedgerModule().layout().fields
                                  : accounts::customerScheduleModule().layout().fields,
                         false);
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(QDir(gDir).filePath(name).toStdString(), o);
        auto at = [&t](const char* field) { return t->fieldIndex(field); };
        std::mt19937 rng(35);
        for (int i = 0; i < kRows; ++i) {
            const int code = i % kCustomers + 1;
            const std::string who = customerName(code).toStdString();
            const auto day = static_cast<std::int32_t>(kFirstDay.jdn() + i / 270);
            t->append();
            if (isLedger) {
                const bool invoice = rng() % 3 != 0;
                t->setDate(at("DATAREG"), day);
                t->setNumber(at("CODCLI"), code);
                t->setFieldBytes(at("DESCLI"), who);
                t->setFieldBytes(at("LINK"), invoice ? "X" : " ");
                t->setFieldBytes(at("DOCTIPO"), invoice ? "F" : " ");
                t->setNumber(at("DOCNUM"), i / kCustomers % 5000 + 1);
                t->setDate(at("DOCDEL"), day);
                t->setNumber(at("TOTDOC"), invoice ? (rng() % 500000) / 100.0 : 0);
                t->setNumber(at("INCASSO"), invoice ? 0 : (rng() % 300000) / 100.0);
            } else {
                t->setDate(at("SCADENZA"), day);
                t->setNumber(at("IMPORTO"), (rng() % 500000) / 100.0);
                t->setFieldBytes(at("DESCLI"), who);
                t->setNumber(at("CODCLI"), code);
                t->setFieldBytes(at("DOCTIP"), "F");
                t->setNumber(at("DOCNUM"), i % 999999 + 1);
                t->setDate(at("DOCDEL"), day);
                // Everything is paid but the last rows.
                if (i < kRows - 200) t->setDate(at("DATAPAG"), day);
            }
        }
    }
    accounts::MCLI_IDX();
    accounts::SCAD_IDX();
}

struct Env {
    BenchFrame frame;
    BenchForms forms;
    print::RecordingPrinterSystem printers;
    Env() {
        prepareFolder();
        rt::setFrame(&frame);
        rt::setFormHost(&forms);
        printers.install();
    }
    ~Env() {
        if (frame.last) frame.last->closeWindow();
        rt::setFormHost(nullptr);
        rt::setFrame(nullptr);
    }
    std::shared_ptr<lists::ListScreen> opened() {
        frame.last->grid().setVisibleRows(kVisibleRows);
        return frame.last;
    }
    void close() {
        if (frame.last) frame.last->closeWindow();
        frame.last.reset();
    }
};

std::shared_ptr<lists::ListScreen> openList(Env& env, bool ledger) {
    if (ledger)
        accounts::MCLI_BRW();
    else
        accounts::SCAD_BRW(QStringLiteral("C"));
    return env.opened();
}

void BM_ListOpen(benchmark::State& state) {
    makeTables();
    Env env;
    for (auto _ : state) {
        auto list = openList(env, state.range(0) == 1);
        benchmark::DoNotOptimize(list->grid().page());
        env.close();
    }
}

void BM_ListLastRow(benchmark::State& state) {
    makeTables();
    Env env;
    auto list = openList(env, state.range(0) == 1);
    for (auto _ : state) {
        list->grid().goTop();
        list->grid().goBottom();
        benchmark::DoNotOptimize(list->grid().page());
    }
}

// The ledger's search seeks a date on tag 1; the schedule's a name on tag 3.
void BM_ListSearch(benchmark::State& state) {
    makeTables();
    Env env;
    const bool ledger = state.range(0) == 1;
    auto list = openList(env, ledger);
    auto brw = std::static_pointer_cast<lists::BRW_CTX>(list->context());
    std::mt19937 rng(7);
    for (auto _ : state) {
        env.forms.text = customerName(static_cast<int>(rng() % kCustomers + 1));
        lists::brwSearch(brw, std::nullopt);
        benchmark::DoNotOptimize(list->grid().page());
    }
}

// The card of one customer's 5,000 rows among the million: its balance, then its first page.
void BM_CardOpen(benchmark::State& state) {
    makeTables();
    Env env;
    for (auto _ : state) {
        accounts::SCLI2_BRW(kCardCustomer, customerName(kCardCustomer),
                            lists::RegisterPeriod::current());
        auto card = env.opened();
        benchmark::DoNotOptimize(card->grid().page());
        card->grid().goBottom();
        benchmark::DoNotOptimize(card->grid().page());
        env.close();
    }
}

// The card's balance alone: the customer's rows read through tag 4.
void BM_CardBalance(benchmark::State& state) {
    makeTables();
    Env env;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            accounts::CSALDO_OF(kCardCustomer, lists::RegisterPeriod::current()));
}

void BM_Summary(benchmark::State& state) {
    makeTables();
    Env env;
    accounts::SummaryRequest r;
    r.brief = state.range(0) == 1;
    for (auto _ : state) {
        resetPeak();
        const double before = statusMegabytes("VmRSS");
        const auto lines = accounts::summaryLines(false, r);
        benchmark::DoNotOptimize(lines.size());
        state.counters["lines"] = static_cast<double>(lines.size());
        state.counters["peak_added_MB"] = statusMegabytes("VmHWM") - before;
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Reminder(benchmark::State& state) {
    makeTables();
    Env env;
    const rt::Date today = kFirstDay.addDays(kRows / 270);
    for (auto _ : state) {
        const auto rows = accounts::dueInstalments(false, today);
        benchmark::DoNotOptimize(rows.size());
        state.counters["due"] = static_cast<double>(rows.size());
    }
}

void BM_JournalMonth(benchmark::State& state) {
    makeTables();
    Env env;
    const rt::Date from = rt::Date::fromYmd(2020, 3, 1), to = rt::Date::fromYmd(2020, 3, 31);
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = accounts::journalLines(from, to).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

// Arg 1: the ledger, 0: the schedule.
BENCHMARK(BM_ListOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLastRow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardBalance)->Unit(benchmark::kMillisecond);
// Arg 1: one line per customer; 0: one per open item.
BENCHMARK(BM_Summary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Reminder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalMonth)->Unit(benchmark::kMillisecond);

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
