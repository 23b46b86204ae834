/*
 * Recomputes the ENERGIA product totals from scratch out of the MOVIME lines. sumLines walks the
 * lines in tag-1 order and accumulates per product. writeTotals then writes eight total fields
 * into each matching product row, under that row's lock. recountProducts does this for a given set
 * of codes and is driven by the counter-table callback registered here. VER_ENE does it for every
 * product, with document saves held and progress split 0–50 for summing and 50–100 for writing.
 */
#include <QHash>
#include <QSet>
#include <QStringList>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

// The opening values are replaced by each later book stock. Loads and unloads are summed over all
// of a product's lines, including those dated before its latest book stock.
struct ProductSums {
    rt::Decimal kgIni, ltIni, kgCar, ltCar, kgSca, ltSca;
};

// The name progress is told about on failure, and under which VER_ENE is registered.
const QString kProductsTitle = QStringLiteral("Prodotti Energetici");

// The register lines summed per product (trimmed code), in the register's order (date, then
// loads, unloads and book stocks of a day): the latest book stock of a product is its opening.
// `only`: the products wanted, all when null. false when MOVIME could not be opened.
bool sumLines(QHash<QString, ProductSums>& sums, const QSet<QString>* only,
              const data::Progress& progress) {
    // Must come before MOVIME is opened, because tag 1's expression uses ORDMOV.
    registerMovementKeys();
    data::Table lines(kMovementTable);
    if (!lines) return false;
    const int kind = lines->fieldIndex(QStringLiteral("MOV"));
    const int product = lines->fieldIndex(QStringLiteral("CODENE"));
    const int kg = lines->fieldIndex(QStringLiteral("QTKG"));
    const int lt = lines->fieldIndex(QStringLiteral("QTLT"));
    // At least 1, so an empty table cannot cause a division by zero in the percentage.
    const double last = std::max<double>(1, lines->lastRec());
    std::uint32_t seen = 0;
    lines->selectTag(1);
    lines->forEach([&](rt::WorkArea& r) {
        // Reports progress on every 1024th line only, scaled to 0–50. For example, record 5000 of
        // 10000 reports 25%.
        if ((++seen & 1023) == 0) progress.percent(50.0 * r.recno() / last);
        const QString code = rt::alltrim(r.get(product).text());
        // Unwanted products return before sums[code] is touched, so the hash holds only the wanted
        // codes.
        if (only && !only->contains(code)) return;
        ProductSums& s = sums[code];
        const QString k = rt::alltrim(r.get(kind).text());
        // Tag 1 puts book stocks last within a day and days in date order, so the last "G" seen is
        // the latest.
        if (k == QLatin1String("G")) {
            s.kgIni = r.get(kg).number();
            s.ltIni = r.get(lt).number();
        } else if (k == QLatin1String("C")) {
            s.kgCar += r.get(kg).number();
            s.ltCar += r.get(lt).number();
        } else if (k == QLatin1String("S")) {
            s.kgSca += r.get(kg).number();
            s.ltSca += r.get(lt).number();
        }
    });
    return true;
}

// The totals into the product rows (those of `only`, every row when null; a row without
// lines gets zeros). false when a row stayed locked and kept its totals.
bool writeTotals(const QHash<QString, ProductSums>& sums, const QSet<QString>* only) {
    data::Table energy(kEnergyTable);
    if (!energy) return false;
    bool whole = true;
    energy->selectTag(0);
    for (energy->goTop(); !energy->eof(); energy->skip()) {
        const QString code = rt::alltrim(energy->get(QStringLiteral("CODENE")).text());
        if (only && !only->contains(code)) continue;
        // A row locked elsewhere keeps its old totals and makes the result false, but the
        // remaining rows are still written.
        if (!energy.lockRow()) {
            whole = false;
            continue;
        }
        // A product with no lines is not in the hash, so value() returns a default ProductSums and
        // the product gets zeros.
        const ProductSums s = sums.value(code);
        // Stock on hand is opening plus loads minus unloads. For example, 100 + 40 − 30 gives 110
        // kg.
        const std::pair<const char*, rt::Decimal> values[] = {
            {"KGINI", s.kgIni}, {"KGCAR", s.kgCar},
            {"KGSCA", s.kgSca}, {"KGESI", s.kgIni + s.kgCar - s.kgSca},
            {"LTINI", s.ltIni}, {"LTCAR", s.ltCar},
            {"LTSCA", s.ltSca}, {"LTESI", s.ltIni + s.ltCar - s.ltSca},
        };
        for (const auto& [field, value] : values)
            energy->put(QString::fromLatin1(field), rt::Value(value));
        energy->commit();
        energy->unlock();
    }
    return whole;
}

}  // namespace

// Codes are trimmed to match the trimmed codes used in sumLines and writeTotals. An empty list
// returns before either table is opened, and failures are not reported.
void recountProducts(const QStringList& products) {
    QSet<QString> only;
    for (const QString& p : products) only.insert(rt::alltrim(p));
    if (only.isEmpty()) return;
    QHash<QString, ProductSums> sums;
    if (!sumLines(sums, &only, {})) return;
    writeTotals(sums, &only);
}

bool VER_ENE(const data::Progress& progress) {
    progress.text(QStringLiteral("Verifica Magazzino Prodotti in corso ..."));
    progress.percent(0);
    // Holds off every document save for the whole run. If the hold cannot be taken, nothing is
    // read or written.
    data::SavesHeld held(data::kSavesBusyText);
    if (!held) {
        progress.skip(kProductsTitle);
        return false;
    }
    QHash<QString, ProductSums> sums;
    if (!sumLines(sums, nullptr, progress)) {
        progress.skip(kProductsTitle);
        return false;
    }
    progress.text(QStringLiteral("Aggiornamento Esistenze Magazzino in corso ..."));
    progress.percent(50);
    const bool whole = writeTotals(sums, nullptr);
    // Rows that could be locked have already been written; the skip only reports that the run was
    // incomplete.
    if (!whole) progress.skip(kProductsTitle);
    progress.percent(100);
    return whole;
}

void registerProductCounters() {
    // Turns the record numbers of touched ENERGIA rows into product codes. A record number past
    // the end is skipped. The lookup table's scope closes before recountProducts opens its own.
    data::registerCounterTable(kEnergyTable, [](const std::vector<std::uint32_t>& recnos) {
        QStringList products;
        {
            data::Table energy(kEnergyTable);
            if (!energy) return;
            for (std::uint32_t recno : recnos) {
                energy->goTo(recno);
                if (!energy->eof()) products << energy->get(QStringLiteral("CODENE")).text();
            }
        }
        recountProducts(products);
    });
    data::registerRecomputation(
        QStringLiteral("VER_ENE"), [](const data::Progress& p) { VER_ENE(p); }, kProductsTitle);
}

}  // namespace excise
