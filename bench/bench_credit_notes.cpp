// Credit notes: 10,000 notes of five lines saved through NOT_REG with every posting (header
// and lines, the number from the series, the customer ledger row and two due dates each),
// reported as notes per second and as the memory the run adds, which must not grow with the
// number of notes; 1,000 stored notes printed by NOT_PRINT into the preview's page files; then
// the list "NOTE CREDITO" over 1,000,000 notes of NOTACRE opened, taken to its last row and
// searched by number and by name, each under the 50 ms the invoice list reaches.
//
//   bench_credit_notes [--dir=FOLDER] [Google Benchmark options]
//
// The million notes are made once in FOLDER (a temporary folder by default) and kept there.
#include "BenchDocuments.h"

#include <QDir>
#include <QFileInfo>

#include "accounts/AccountsModule.h"
#include "parties/PartiesModule.h"
#include "print/PrinterSystem.h"
#include "sales/SalesModule.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/notes/CreditNoteScreens.h"
#include "sales/printing/CreditNotePrint.h"
#include "tables/TablesModule.h"
#include "tables/Vat.h"

namespace {

using bench::kCustomers;

void registerNoteModules() {
    parties::registerParties();
    tables::registerTables();
    sales::registerSales();
    accounts::registerAccounts();
}

// A data folder with customers, a payment term of two instalments, the VAT codes and the
// credit-note series.
struct NoteFolder : bench::DataFolder {
    NoteFolder() : DataFolder(registerNoteModules) {
        bench::addCustomers();
        bench::addPaymentTerm();
        bench::put(tables::kVatTable, {{"CODIVA", 22}, {"ALIQUOTA", 22}, {"DESIVA", "IVA 22%"}});
        bench::put(tables::kVatTable, {{"CODIVA", 10}, {"ALIQUOTA", 10}, {"DESIVA", "IVA 10%"}});
        tables::LOAD_IVA();
        bench::addSeries("N", "C");
    }
};

sales::MOV_X noteRows(long i) {
    sales::MOV_X rows;
    for (int k = 0; k < 5; ++k) {
        sales::DocumentRow r = sales::blankRow();
        r.DESART = QStringLiteral("RESO %1").arg(k).leftJustified(50);
        r.CODIVA = k % 2 ? 10 : 22;
        r.QT = rt::Decimal::fromInt(1 + (i * 7 + k) % 900);
        r.PU = rt::Decimal::parseOrZero("1.2345");
        r.IMPORTO = (r.QT * r.PU).round(2);
        rows.push_back(r);
    }
    return rows;
}

bool saveNote(long i, long count) {
    sales::MOV_X rows = noteRows(i);
    sales::appendBlankRows(rows);
    sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
    b.ACODCLI = static_cast<int>(i % kCustomers) + 1;
    b.ANOTDEL = rt::Date::fromYmd(2024, 1, 1).addDays(i * 365 / count);
    b.ACODPAG = 1;
    b.ADESPAG = QStringLiteral("RIMESSA 30/60");
    sales::NCALC_IVA(rows, b);
    return sales::NOT_REG(b, 1, rows, true).has_value();
}

void BM_SaveCreditNotes(benchmark::State& state) {
    const long notes = state.range(0);
    for (auto _ : state) {
        NoteFolder folder;
        bench::timedRun(state, notes, "notes_per_second", "a note was not saved",
                        [notes](long i) { return saveNote(i, notes); });
    }
}

// 1,000 stored notes, each loaded by NOT_PRINT from NOTACRE and laid out on the fixed layout
// into the preview's page files, on a recording printer of 600 units per inch.
void BM_PrintCreditNotes(benchmark::State& state) {
    const long notes = state.range(0);
    for (auto _ : state) {
        NoteFolder folder;
        for (long i = 0; i < notes; ++i)
            if (!saveNote(i, notes)) {
                state.SkipWithError("a note was not saved");
                return;
            }
        print::RecordingPrinterSystem printers;
        printers.install();
        data::Table headers(sales::kCreditNoteTable);
        rt::WorkArea& area = *headers;
        area.goTop();
        bench::timedRun(state, notes, "notes_per_second", "a note was not printed",
                        [&area](long i) {
                            if (i > 0) area.skip(1);
                            return !area.eof() && sales::NOT_PRINT(area.alias(), true);
                        });
    }
}

// ---- the list over a million notes

constexpr int kNotes = 1'000'000;

// NOTACRE filled without its index, then its tags built by NOT_IDX.
void makeNotes() {
    bench::enterDataDir();
    data::clearRegistrations();
    sales::registerSales();
    const QString base = QDir(bench::dataDir()).filePath(sales::kCreditNoteTable);
    if (QFileInfo::exists(base + ".CDX")) return;
    xbase::createDbf(base.toStdString() + ".DBF", sales::creditNoteLayout().fields, true);
    xbase::createDbf(
        QDir(bench::dataDir()).filePath(sales::kCreditNoteLineTable).toStdString() + ".DBF",
        sales::creditNoteLineLayout().fields, true);
    bench::fillHeaders(base.toStdString() + ".DBF",
                       {nullptr, "NOTNUM", "NOTLET", "NOTDEL", "TOTNOT"}, "C", kNotes);
    sales::NOT_IDX();
}

void openNoteList() {
    sales::NOT_BRW();
}

void searchNotes(bench::ListEnv& env) {
    sales::NOT_SRC(env.context(), std::nullopt);
}

void BM_CreditNoteListOpen(benchmark::State& state) {
    bench::listOpen(state, makeNotes, openNoteList);
}
void BM_CreditNoteListLastRow(benchmark::State& state) {
    bench::listLastRow(state, makeNotes, openNoteList);
}
void BM_CreditNoteListSearchNumber(benchmark::State& state) {
    bench::listSearch(state, makeNotes, openNoteList, searchNotes, false);
}
void BM_CreditNoteListSearchName(benchmark::State& state) {
    bench::listSearch(state, makeNotes, openNoteList, searchNotes, true);
}

BENCHMARK(BM_SaveCreditNotes)
    ->Arg(10000)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_PrintCreditNotes)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CreditNoteListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListSearchNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditNoteListSearchName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithDataDir(argc, argv);
}
