/*
 * Rebuilds the excise register lines from the warehouse tables in a fixed order. Every register
 * line with a non-blank IDREG is deleted. The opening stock, load and issue rows are then
 * renumbered 1, 2, 3 ... in tag-1 order, and each row is posted again through one StockPoster,
 * reversed first and then forward. A LineHandover remembers what the deleted lines had sent or
 * numbered and passes it to the lines that replace them, matching old links to new ones through
 * the numbers that renumber returns. Every failure throws through stopRegeneration, so the guarded
 * run of RIGEN_ACC can put the protected tables and the register copy back.
 */
#include "warehouse/Regeneration.h"

#include <QHash>
#include <QSet>
#include <filesystem>
#include <stdexcept>

#include "config/Helpers.h"
#include "config/Keys.h"
#include "data/GuardedRun.h"
#include "data/TableAccess.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "lists/Dialogs.h"
#include "parties/Items.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "warehouse/IssueSave.h"
#include "warehouse/LoadSave.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/SentLines.h"

namespace warehouse {

namespace {

namespace fs = std::filesystem;

// The document type and causal of the unload of a DAS transfer's row.
const QString kTransferUnloadType = QStringLiteral("DAS");
// The document type of an issue row that comes neither from an invoice nor from a DAS transfer,
// such as a row of an issue document or one entered by hand.
const QString kIssueDocumentUnloadType = QStringLiteral("DOC");

// Throws instead of returning, so the steps need no error paths and the guarded run around
// RIGE2_ACC sees the failure and restores the protected tables. The message passes through the
// local 8-bit encoding.
[[noreturn]] void stopRegeneration(const QString& why) {
    throw std::runtime_error(why.toLocal8Bit().toStdString());
}

// The link text without padding, for example 'C' and 42 give "C42". It is used to match the old
// and new links of a row in the handover.
QString lineLink(QChar kind, long long idreg) {
    return QString(kind) + QString::number(idreg);
}

// Step 1: every line a warehouse row wrote goes (what was sent or numbered is remembered for
// the line that replaces it); the totals of their products are recomputed from what stays.
void clearWarehouseLines(rt::MeterBox& meter, LineHandover& handover) {
    meter.setText(QStringLiteral("Azzeramento Registri Accise in corso ..."));
    meter.setPercent(50);
    excise::registerMovementKeys();
    data::Table lines(excise::kMovementTable);
    if (!lines) stopRegeneration(QStringLiteral("registri accise non disponibili"));
    const int idreg = lines->fieldIndex(QStringLiteral("IDREG"));
    const int product = lines->fieldIndex(QStringLiteral("CODENE"));
    // Record numbers are gathered first and the rows are deleted afterwards, so the walk over tag
    // 0 finishes before any row goes.
    std::vector<std::uint32_t> doomed;
    QSet<QString> products;
    lines->selectTag(0);
    lines->forEach([&](rt::WorkArea& r) {
        // A blank IDREG marks a line entered by hand, which stays; only lines written by a
        // warehouse row carry one.
        if (rt::isBlank(r.get(idreg).text())) return;
        doomed.push_back(r.recno());
        // Product codes are trimmed and kept in a set, so a product with many deleted lines is
        // recounted once.
        products.insert(rt::alltrim(r.get(product).text()));
    });
    for (std::uint32_t recno : doomed) {
        lines->goTo(recno);
        // The line's sent or numbered state is taken while the row is still current, before its
        // delete.
        handover.remember(*lines);
        if (!lines.lockRow())
            stopRegeneration(QStringLiteral("una riga dei registri accise è bloccata"));
        lines->deleteRow();
        lines->commit();
        lines->unlock();
    }
    // The table is closed before the products are recounted from the lines that remain.
    lines.close();
    excise::recountProducts(QStringList(products.begin(), products.end()));
    meter.setPercent(100);
}

// Step 2: the rows of a table numbered 1, 2, 3 ... in tag-1 order. The old numbers by record.
QHash<std::uint32_t, long long> renumber(const QString& table) {
    QHash<std::uint32_t, long long> old;
    data::Table rows(table);
    if (!rows)
        stopRegeneration(QStringLiteral("archivio ") + table + QStringLiteral(" non disponibile"));
    const int idreg = rows->fieldIndex(QStringLiteral("IDREG"));
    std::vector<std::uint32_t> order;
    rows->selectTag(1);
    rows->forEach([&](rt::WorkArea& r) { order.push_back(r.recno()); });
    // next is incremented before each write, so three rows in tag-1 order get 1, 2 and 3 whatever
    // numbers they held.
    long long next = 0;
    for (std::uint32_t recno : order) {
        rows->goTo(recno);
        // The old IDREG is kept by record number. For example, a load at record 12 holding 40 and
        // renumbered to 7 lets the handover move "C40" to "C7".
        old.insert(recno, rows->get(idreg).number().toInt());
        if (!rows.lockRow())
            stopRegeneration(QStringLiteral("una riga di ") + table +
                             QStringLiteral(" è bloccata"));
        rows->put(idreg, rt::Value(++next));
        rows->commit();
        rows->unlock();
    }
    return old;
}

// The rows of a table in tag-1 order, with the counter of the meter.
template <class Buffer, class Module, class Post>
void repost(rt::MeterBox& meter, const QString& text, const QString& table, const Module& module,
            Post post) {
    meter.setText(text);
    meter.setPercent(0);
    data::Table rows(table);
    if (!rows)
        stopRegeneration(QStringLiteral("archivio ") + table + QStringLiteral(" non disponibile"));
    std::vector<std::uint32_t> order;
    rows->selectTag(1);
    rows->forEach([&](rt::WorkArea& r) { order.push_back(r.recno()); });
    // The meter advances by an equal share per row: 4 rows give 25 each. No rows give a step of 0
    // rather than a division by zero.
    const double step = order.empty() ? 0 : 100.0 / static_cast<double>(order.size());
    double at = 0;
    for (std::uint32_t recno : order) {
        rows->goTo(recno);
        // Each row starts from the module's blank buffer, so no field of the previous row carries
        // over.
        Buffer b = module.blank();
        module.load(b, *rows);
        post(b, recno);
        meter.setPercent(at += step);
    }
}

// Any refused posting ends the run by throwing. The opening stock uses the default context, having
// no document.
void postOrStop(StockPoster& poster, const Posting& p, const PostingContext& c = {}) {
    if (!poster.post(p, c))
        stopRegeneration(QStringLiteral("articolo ") + rt::alltrim(p.code) +
                         QString::fromUtf8(" non aggiornato: il magazzino o il registro è "
                                           "bloccato"));
}

// Keeps the operation's letter and turns its sign, for example "C+" becomes "C-". The reversed
// posting links to number 0, which renumbering from 1 never gives a row.
Posting reversed(Posting p) {
    p.op = p.op.left(1) + QLatin1Char('-');
    p.idreg = 0;  // its register line is gone already
    return p;
}

// The book-stock line that closes the run is dated 1 January of the current year and carries the
// "G" defaults. Its link is the highest opening-stock number padded to 10, for example "I5" after
// five opening rows.
excise::MovementBuffer bookStockLine(long long lastOpening) {
    excise::MovementBuffer b;
    b.ADATAREG = rt::Date::fromYmd(rt::Date::today().year(), 1, 1);
    b.AIDREG = rt::padRight(lineLink(QLatin1Char('I'), lastOpening), 10);
    config::DATI_DEFAULT(QStringLiteral("G"), b);
    b.AMOV = QStringLiteral("G");
    return b;
}

// The rebuilt book stocks take what was sent or numbered of the ones they replace.
void handOverBookStocks(LineHandover& handover) {
    // Opens its own handle, since RIGE2_ACC closes its handle before calling this. Only lines
    // whose key starts with "G|" are handed over, and a refused one stops the run.
    data::Table lines(excise::kMovementTable);
    if (!lines) return;
    std::vector<std::uint32_t> stocks;
    lines->selectTag(0);
    lines->forEach([&](rt::WorkArea& r) {
        if (LineHandover::keyOf(r).startsWith(QStringLiteral("G|"))) stocks.push_back(r.recno());
    });
    for (std::uint32_t recno : stocks) {
        lines->goTo(recno);
        if (!handover.handOver(lines, LineHandover::keyOf(*lines)))
            stopRegeneration(QStringLiteral("una giacenza contabile è bloccata"));
    }
}

void copyRegister() {
    // The copy goes beside the register file and overwrites the copy of any earlier regeneration.
    // A failed copy stops the run; the error text is included in the message.
    const fs::path source(data::tablePath(excise::kMovementTable));
    const fs::path copy = source.parent_path() / kRegisterCopyFile.toStdString();
    std::error_code ec;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (ec)
        stopRegeneration(QStringLiteral("copia ") + kRegisterCopyFile +
                         QString::fromUtf8(" non riuscita: ") +
                         QString::fromLocal8Bit(ec.message().c_str()));
}

}  // namespace

Posting issueRowPosting(const IssueBuffer& row) {
    Posting p;
    p.op = QStringLiteral("S+");
    p.code = row.ACODART;
    p.qty = row.AQT;
    p.idreg = row.AIDREG;
    p.lastIssue = row.ADATAREG;
    p.kg = row.ADASKG;
    p.lt15 = row.ADASLT;
    p.dens15 = row.ADENSITA;
    p.densAmb = row.ADENSLA;
    p.vatCode = row.ACODIVA;
    // The origin is decided on the trimmed ADOCTIP. A transfer gets "DAS" and the causal flag. An
    // invoice row keeps docType blank, so the item's own unload document type applies. Every other
    // row gets "DOC".
    const QString origin = rt::alltrim(row.ADOCTIP);
    if (origin == kIssueFromTransfer) {
        p.docType = kTransferUnloadType;
        p.causal = true;
    } else if (origin != kIssueFromInvoice) {
        p.docType = kIssueDocumentUnloadType;
    }
    return p;
}

bool askRegenerationCode(const QString& title) {
    // With no regeneration code set, the user is told how to set one and false is returned without
    // asking.
    if (!config::runCodeSet(config::RunCode::Regeneration)) {
        rt::ui().alert(QString::fromUtf8("Codice di accesso della rigenerazione non impostato.\n"
                                         "Impostarlo con: quilmar-chiavi rigenera"),
                       title);
        return false;
    }
    // A wrong code or a cancel ends it silently, as every access code does.
    const std::optional<QString> typed = lists::askPassword();
    // A cancelled prompt gives no value, and so false without any check of the code.
    return typed && config::checkRunCode(config::RunCode::Regeneration, *typed);
}

// The order is fixed: clearing, renumbering, reposting the opening stock, loads and issues, then
// one book-stock rebuild and the book-stock handover. Renumbering must come before reposting,
// because the reposted lines take the new numbers and the handover maps old numbers to new ones.
void RIGE2_ACC(QStringList* changed) {
    std::unique_ptr<rt::MeterBox> meter = rt::ui().meterBox(kRegenerationTitle);
    LineHandover handover;
    clearWarehouseLines(*meter, handover);

    meter->setText(QStringLiteral("Assegnazione ID Movimenti in corso ..."));
    meter->setPercent(0);
    renumber(kOpeningStockTable);
    meter->setPercent(25);
    const auto oldLoads = renumber(kLoadTable);
    meter->setPercent(50);
    const auto oldIssues = renumber(kIssueTable);
    meter->setPercent(75);
    meter->setPercent(100);

    // One poster for the whole run: the items, the register lines and the products stay open.
    StockPoster poster;
    // This handle stays open for the handovers of loads and issues. It is closed before
    // handOverBookStocks opens its own.
    data::Table lines(excise::kMovementTable);
    // After renumbering, the highest opening-stock number equals the count of opening rows, or 0
    // when there are none.
    long long lastOpening = 0;
    repost<OpeningStockBuffer>(
        *meter, QStringLiteral("Generazione Registro Rimanenze Accise in corso ..."),
        kOpeningStockTable, openingStockModule(), [&](const OpeningStockBuffer& b, std::uint32_t) {
            Posting p;
            p.op = QStringLiteral("I+");
            p.code = b.ACODART;
            p.qty = b.AQT;
            p.cost = b.APU;
            p.amount = b.AIMP;
            p.kg = b.ADASKG;
            p.lt15 = b.ADASLT;
            p.dens15 = b.ADENSITA;
            p.densAmb = b.ADENSLA;
            // The book stocks are rebuilt once at the end, not at every row.
            postOrStop(poster, reversed(p));
            postOrStop(poster, p);
            lastOpening = std::max<long long>(lastOpening, b.AIDREG);
        });
    repost<LoadBuffer>(
        *meter, QStringLiteral("Generazione Registro Carichi Accise in corso ..."), kLoadTable,
        loadModule(), [&](const LoadBuffer& b, std::uint32_t recno) {
            Posting p;
            p.op = QStringLiteral("C+");
            p.code = b.ACODART;
            p.qty = b.AQT;
            p.idreg = b.AIDREG;
            p.cost = netCost(b.APU, b.ASCO);
            p.amount = b.AIMP;
            p.lastLoad = b.ADATACAR;
            p.kg = b.ADASKG;
            p.lt15 = b.ADASLT;
            p.dens15 = b.ADENSITA;
            p.densAmb = b.ADENSLA;
            const PostingContext c = loadContext(b.ADATACAR, b.ACARNUM, b.ACARDEL, b.ACODFOR);
            postOrStop(poster, reversed(p), c);
            postOrStop(poster, p, c);
            // The old number comes from the renumber map by the same record. A refused handover of
            // the load's line stops the run.
            if (!handover.handOverIdreg(lines, lineLink(QLatin1Char('C'), oldLoads.value(recno)),
                                        lineLink(QLatin1Char('C'), b.AIDREG)))
                stopRegeneration(QStringLiteral("una riga dei registri accise è bloccata"));
        });
    repost<IssueBuffer>(
        *meter, QStringLiteral("Generazione Registro Scarichi Accise in corso ..."), kIssueTable,
        issueModule(), [&](const IssueBuffer& b, std::uint32_t recno) {
            const Posting p = issueRowPosting(b);
            const PostingContext c = issueContext(b.ADOCDEL, b.ADOCNUM, b.ADOCLET, b.ACODCLI);
            postOrStop(poster, reversed(p), c);
            postOrStop(poster, p, c);
            // Issues hand over their lines as loads do, with the letter 'S' and the issues' own
            // renumber map.
            if (!handover.handOverIdreg(lines, lineLink(QLatin1Char('S'), oldIssues.value(recno)),
                                        lineLink(QLatin1Char('S'), b.AIDREG)))
                stopRegeneration(QStringLiteral("una riga dei registri accise è bloccata"));
        });

    // The book stock is rebuilt only once every row is posted, from the line that bookStockLine
    // builds.
    if (!poster.rebuildBookStock(bookStockLine(lastOpening)))
        stopRegeneration(QStringLiteral("giacenze contabili non ricostruite"));
    lines.close();
    handOverBookStocks(handover);
    handover.finish();
    // changed is filled only after finish, once the book stocks have been handed over too.
    if (changed) *changed = handover.changed();
}

bool RIGEN_ACC() {
    // Each refusal returns false: the code, the confirmation, the guard, the protection or a
    // failed run. The closing messages follow only a completed run.
    if (!askRegenerationCode(kRegenerationTitle)) return false;
    if (!rt::ui().yesNo(
            QStringLiteral("Confermi Rigenerazione Registri Accise da Movimentazioni ?"),
            kRegenerationTitle))
        return false;
    // All child windows close before the guarded run takes the tables.
    rt::frame().closeAllChildren();
    data::GuardedRun guard(kRegenerationTitle);
    if (!guard) return false;
    // Six tables and the copy file are protected, so a thrown failure puts them back as they were.
    if (!guard.protect({excise::kMovementTable, excise::kEnergyTable, parties::kItemTable,
                        kOpeningStockTable, kLoadTable, kIssueTable},
                       {kRegisterCopyFile}))
        return false;
    QStringList changed;
    const bool done = guard.run([&changed] {
        // The copy is made first inside the run, so it holds the register as it stood before this
        // regeneration.
        copyRegister();
        RIGE2_ACC(&changed);
        return true;
    });
    if (!done) return false;
    rt::ui().info(QStringLiteral("RIGENERAZIONE REGISTRI ACCISE COMPLETATA !"), kRegenerationTitle);
    if (!changed.isEmpty()) rt::ui().alert(changedSentLinesText(changed), kRegenerationTitle);
    return true;
}

void registerRegeneration() {
    // The registered function returns the result of RIGEN_ACC as a value.
    rt::registerFunction(QStringLiteral("RIGEN_ACC"),
                         [](const rt::Args&) { return rt::Value(RIGEN_ACC()); });
}

}  // namespace warehouse
