/*
 * Year-end closing step that carries the warehouse stock from the archive into the running year.
 * CMB_MAGA first reads, with the archive as the current folder: it recomputes the archive's
 * counters, collects the items whose stock is not zero with the densities of their unloads, the
 * stock of each register from its movement lines, and the net rows of codes missing from the item
 * table. After leaving the folder it removes the archive's JOURNAL folder and rewrites the running
 * RIMANENZ from the collected items. It posts each row as opening stock dated the day after the
 * closing, then recomputes the running counters. Last, it adds notes on the registers that no
 * carried item feeds and on the missing items.
 */
#include "warehouse/StockCarry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Lookups.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "warehouse/EnergyQuantity.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/Recount.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

namespace fi = parties::itemf;
using rt::Decimal;

// The archive folder as the data folder while it lives: tables opened by bare name come from
// it. The running folder comes back at its end, also when a step failed.
class InFolder {
  public:
    // Closes every area first, so that no table opened in the previous folder stays in use.
    // PRG_ARC changes only after the folder is entered, so a failed entry leaves it as it was.
    explicit InFolder(const QString& folder)
        : oldCurrent_(QDir::currentPath()), oldArc_(rt::PRG_ARC) {
        rt::closeAllAreas();
        if (!QDir::setCurrent(folder))
            throw std::runtime_error("impossibile entrare nella cartella " + folder.toStdString());
        rt::PRG_ARC = folder;
    }
    // Closes again so that archive tables do not stay open once the current folder is restored.
    ~InFolder() {
        rt::closeAllAreas();
        QDir::setCurrent(oldCurrent_);
        rt::PRG_ARC = oldArc_;
    }
    // Not copyable, so the restore runs exactly once.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    QString oldCurrent_, oldArc_;
};

struct CarriedItem {
    QString code, name, unit;
    // dens15 and densAmb stay zero unless SCARICO has a row for the code.
    Decimal qty, cost, dens15, densAmb;
    QString registerKey;  // CODACC and PROTO, empty without a register
    // An item in pieces: the kilograms and litres of its pieces by its figures per package,
    // which no density gives.
    Decimal pieceKg, pieceLt;
};

bool carriedInPieces(const QString& unit) {
    // "pz" and " PZ " both count as pieces.
    return rt::alltrim(unit).toUpper() == QLatin1String("PZ");
}

// E.g. CODACC "A1 " and PROTO " 7" give "A1 7". A blank code gives an empty key, meaning no
// register.
QString registerKeyOf(const QString& code, const QString& proto) {
    if (rt::isBlank(code)) return {};
    return rt::alltrim(code) + QLatin1Char(' ') + rt::alltrim(proto);
}

void recompute(const data::Progress& progress) {
    // Throws on the first failure, so VER_ART does not run when the energy recount fails.
    if (!excise::VER_ENE(progress))
        throw std::runtime_error("ricalcolo dei prodotti energetici non riuscito");
    if (!VER_ART(progress)) throw std::runtime_error("ricalcolo degli articoli non riuscito");
}

// Step 2 and 3: the items with stock, by description, with the densities of their last unload.
std::vector<CarriedItem> itemsWithStock(QSet<QString>& known) {
    // known receives every code read, including items with zero stock, so rowsOfMissingItems
    // reports only codes absent from the item table.
    std::vector<CarriedItem> items;
    QHash<QString, std::size_t> byCode;
    {
        data::Table t(parties::kItemTable);
        if (!t) throw std::runtime_error("impossibile aprire ARTICOLI nell'archivio");
        t->selectTag(2);
        t->forEach([&](rt::WorkArea& r) {
            const QString code = rt::alltrim(r.get(fi::CODART).text());
            known.insert(code);
            const Decimal qty = parties::ESI_QT(r);
            // Only zero stock is skipped; a negative stock is carried as it is.
            if (qty.isZero()) return;
            // Maps the trimmed code to the item's index for the SCARICO pass that follows.
            byCode.insert(code, items.size());
            const bool pieces = carriedInPieces(r.get(fi::UM).text());
            items.push_back(
                {r.get(fi::CODART).text(), r.get(fi::DESART).text(), r.get(fi::UM).text(), qty,
                 r.get(fi::PRCOS).number(), Decimal(), Decimal(),
                 registerKeyOf(r.get(fi::CODACC).text(), r.get(fi::PROTO).text()),
                 pieces ? parties::ESI_KG(r) : Decimal(), pieces ? parties::ESI_LT(r) : Decimal()});
        });
    }
    // Without a SCARICO table, every density stays zero.
    if (data::tableExists(kIssueTable)) {
        data::Table t(kIssueTable);
        if (!t) throw std::runtime_error("impossibile aprire SCARICO nell'archivio");
        t->selectTag(1);
        // Each matching row overwrites the densities, so the row walked last under tag 1 sets
        // them.
        t->forEach([&](rt::WorkArea& r) {
            auto it = byCode.constFind(rt::alltrim(r.get(QStringLiteral("CODART")).text()));
            if (it == byCode.constEnd()) return;
            items[*it].dens15 = r.get(QStringLiteral("DENSITA")).number();
            items[*it].densAmb = r.get(QStringLiteral("DENSLA")).number();
        });
    }
    return items;
}

// The stock at the date of each register from its lines (a book stock sets it, loads add,
// unloads take off), kilograms and litres at 15 °C, in order of first appearance.
struct RegisterStock {
    QString key, name;
    Decimal kg, lt;
};
std::vector<RegisterStock> registerStocks() {
    std::vector<RegisterStock> out;
    // Without MOVIME there are no registers to report.
    if (!data::tableExists(excise::kMovementTable)) return out;
    QHash<QString, std::size_t> at;
    data::Table t(excise::kMovementTable);
    if (!t) throw std::runtime_error("impossibile aprire MOVIME nell'archivio");
    t->selectTag(1);
    t->forEach([&](rt::WorkArea& r) {
        const QString code = r.get(QStringLiteral("CODACC")).text();
        const QString proto = r.get(QStringLiteral("PROTO")).text();
        const QString key = registerKeyOf(code, proto);
        // Lines with a blank CODACC belong to no register.
        if (key.isEmpty()) return;
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            it = at.insert(key, out.size());
            // name holds code and proto joined by the ASCII unit separator until the walk ends.
            // The loop below splits them again and replaces name with the register's description.
            out.push_back({key, code + QLatin1Char('\x1f') + proto, {}, {}});
        }
        RegisterStock& s = out[*it];
        const QString kind = rt::alltrim(r.get(QStringLiteral("MOV")).text());
        const Decimal kg = r.get(QStringLiteral("QTKG")).number();
        const Decimal lt = r.get(QStringLiteral("QTLT")).number();
        // A "G" line replaces what was summed before it. Example: G 100, then C 30, then S 20
        // gives 110. Any other MOV code is ignored.
        if (kind == QLatin1String("G")) {
            s.kg = kg;
            s.lt = lt;
        } else if (kind == QLatin1String("C")) {
            s.kg += kg;
            s.lt += lt;
        } else if (kind == QLatin1String("S")) {
            s.kg -= kg;
            s.lt -= lt;
        }
    });
    for (RegisterStock& s : out) {
        const QStringList parts = s.name.split(QLatin1Char('\x1f'));
        s.name = rt::alltrim(excise::SRC_ACC(parts.value(0), parts.value(1)));
    }
    return out;
}

// The net quantity of the warehouse rows of codes missing from the item table.
QStringList rowsOfMissingItems(const QSet<QString>& known) {
    // net sums a signed QT per code; order keeps codes in the order they first appear.
    QHash<QString, Decimal> net;
    QStringList order;
    auto add = [&](const QString& table, const std::function<Decimal(const rt::WorkArea&)>& sign) {
        // A table that does not exist adds nothing; one that exists but does not open throws.
        if (!data::tableExists(table)) return;
        data::Table t(table);
        if (!t) throw std::runtime_error("impossibile aprire " + table.toStdString());
        t->forEach([&](rt::WorkArea& r) {
            const QString code = rt::alltrim(r.get(QStringLiteral("CODART")).text());
            // Blank codes and codes present in the item table are skipped.
            if (code.isEmpty() || known.contains(code)) return;
            if (!net.contains(code)) order << code;
            net[code] += sign(r);
        });
    };
    auto qt = [](const rt::WorkArea& r) { return r.get(QStringLiteral("QT")).number(); };
    // Opening stock and loads add QT, adjustments add it for "C" and subtract it for "S", and
    // issues subtract it. Example: RIMANENZ 10, a load of 5 and an issue of 12 give 3.
    add(kOpeningStockTable, qt);
    add(kLoadTable, qt);
    add(kAdjustmentTable, [&qt](const rt::WorkArea& r) {
        const QString mov = rt::alltrim(r.get(QStringLiteral("MOV")).text());
        return mov == QLatin1String("C") ? qt(r) : mov == QLatin1String("S") ? -qt(r) : Decimal();
    });
    add(kIssueTable, [&qt](const rt::WorkArea& r) { return -qt(r); });
    QStringList lines;
    for (const QString& code : order)
        if (!net[code].isZero())
            lines << QStringLiteral("  ") + code + QStringLiteral(": ") +
                         rt::transform(rt::Value(net[code]), rt::PC_QTA).trimmed();
    return lines;
}

// Step 5: the opening-stock row of an item, its energy quantities completed; the posting that
// goes with it.
Posting appendOpening(rt::WorkArea& rows, const CarriedItem& item, const rt::Date& bookStockDate) {
    rows.selectTag(kOpeningIdregTag);
    rows.goBottom();
    // The next IDREG after the highest under kOpeningIdregTag, or 1 in an empty table. Since
    // carryItems empties the table first, items are numbered 1, 2, 3 in the order they come.
    const long long idreg = rows.eof() ? 1 : rows.get(QStringLiteral("IDREG")).number().toInt() + 1;
    EnergyQuantity q{item.unit, item.qty, item.pieceKg, item.pieceLt, item.dens15, item.densAmb};
    // DENS_KGLT fills in the kilograms, litres at 15 °C and densities of q.
    DENS_KGLT(q);
    // Example: 3 × 1.2345 = 3.7035, which is stored as 3.70.
    const Decimal amount = (item.qty * item.cost).round(2);
    // Throwing aborts the step with the rows appended so far already written.
    if (!rows.append()) throw std::runtime_error("riga non aggiunta a RIMANENZ");
    rows.put(QStringLiteral("IDREG"), rt::Value(idreg));
    rows.put(QStringLiteral("CODART"), rt::Value(item.code));
    rows.put(QStringLiteral("DESART"), rt::Value(item.name));
    rows.put(QStringLiteral("UM"), rt::Value(item.unit));
    rows.put(QStringLiteral("QT"), rt::Value(item.qty));
    rows.put(QStringLiteral("PU"), rt::Value(item.cost));
    rows.put(QStringLiteral("IMP"), rt::Value(amount));
    rows.put(QStringLiteral("DENSITA"), rt::Value(q.ADENS15));
    rows.put(QStringLiteral("DENSLA"), rt::Value(q.ADENSAM));
    rows.put(QStringLiteral("DASKG"), rt::Value(q.AQTKG));
    rows.put(QStringLiteral("DASLT"), rt::Value(q.AQTLT15));
    rows.commit();

    Posting p;
    p.op = QStringLiteral("I+");
    p.code = item.code;
    p.qty = item.qty;
    p.idreg = idreg;
    p.cost = item.cost;
    p.amount = amount;
    // Pieces without figures per package post none, so the item keeps whatever it has.
    if (!carriedInPieces(item.unit) || !q.AQTKG.isZero() || !q.AQTLT15.isZero()) {
        p.kg = q.AQTKG;
        p.lt15 = q.AQTLT15;
    }
    p.dens15 = q.ADENS15;
    p.densAmb = q.ADENSAM;
    p.bookStockDate = bookStockDate;
    return p;
}

// Every row written first, then posted: the book-stock lines are rebuilt from every opening
// row at once, so only the last item with a register asks for it and a closing rebuilds them
// once, not once per item, with the same lines.
void carryItems(const QString& running, const std::vector<CarriedItem>& items,
                const rt::Date& bookStockDate) {
    std::vector<Posting> postings;
    {
        // Opened exclusively and emptied with zap, so any opening stock already in the running
        // year is replaced, not added to.
        data::Table rows(running + kOpeningStockTable, data::Table::Access::Exclusive);
        if (!rows) throw std::runtime_error("impossibile aprire RIMANENZ");
        rows->zap();
        for (const CarriedItem& item : items)
            postings.push_back(appendOpening(*rows, item, bookStockDate));
        // Closed before the first posting, so every row exists before any book-stock rebuild reads
        // them.
        rows.close();
    }
    // When no item has a register, lastWithRegister stays at items.size(), matches no index, and
    // every posting goes out with idreg 0.
    std::size_t lastWithRegister = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].registerKey.isEmpty()) lastWithRegister = i;
    StockPoster poster;
    for (std::size_t i = 0; i < postings.size(); ++i) {
        Posting& p = postings[i];
        const long long idreg = p.idreg;
        // Example: A and B have a register, C has none. Only B posts with its IDREG; A and C post
        // with 0. The IDREG is put back after the post.
        if (i != lastWithRegister) p.idreg = 0;
        if (!poster.post(p))
            throw std::runtime_error("giacenza non riportata per l'articolo " +
                                     rt::alltrim(p.code).toStdString());
        p.idreg = idreg;
    }
}

}  // namespace

void CMB_MAGA(const data::ClosingRun& run) {
    std::vector<CarriedItem> items;
    std::vector<RegisterStock> registers;
    QStringList missing;
    {
        InFolder archive(run.archive);
        recompute(run.progress);
        QSet<QString> known;
        items = itemsWithStock(known);
        registers = registerStocks();
        missing = rowsOfMissingItems(known);
    }
    // The hold of the document saves left its lock file there; the archive needs none.
    std::error_code ec;
    // The error_code overload makes a failed removal silent rather than an exception.
    std::filesystem::remove_all(
        std::filesystem::path(QFile::encodeName(run.archive).toStdString()) / "JOURNAL", ec);

    // The carried rows and their book stock are dated the day after the closing date.
    carryItems(run.running, items, run.date.addDays(1));
    // Closes the areas left open by the postings before the running counters are recomputed.
    rt::closeAllAreas();
    recompute(run.progress);

    // Without a notes list, nothing is reported.
    if (!run.notes) return;
    QSet<QString> fed;
    for (const CarriedItem& i : items)
        if (!i.registerKey.isEmpty()) fed.insert(i.registerKey);
    QStringList unfed;
    for (const RegisterStock& r : registers) {
        // A register is skipped when a carried item feeds it or when both its kilograms and litres
        // are zero.
        if (fed.contains(r.key) || (r.kg.isZero() && r.lt.isZero())) continue;
        // Produces e.g. "  A1 7 <description>: Kg 100  Lt 120". The description is left out when
        // the lookup gives none.
        unfed << QStringLiteral("  ") + r.key +
                     (r.name.isEmpty() ? QString() : QStringLiteral(" ") + r.name) +
                     QStringLiteral(": Kg ") +
                     rt::transform(rt::Value(r.kg), rt::PC_QTA).trimmed() +
                     QStringLiteral("  Lt ") + rt::transform(rt::Value(r.lt), rt::PC_QTA).trimmed();
    }
    if (!unfed.isEmpty())
        *run.notes << QStringLiteral("Registri senza articoli con giacenza: la giacenza al ") +
                          run.date.toDisplay() + QStringLiteral(" va riportata a mano.")
                   << unfed;
    if (!missing.isEmpty())
        *run.notes << QString::fromUtf8("Articoli non più in anagrafica, giacenza non riportata:")
                   << missing;
}

void registerStockCarry() {
    data::registerClosingStep(QStringLiteral("CMB_MAGA"), CMB_MAGA);
}

}  // namespace warehouse
