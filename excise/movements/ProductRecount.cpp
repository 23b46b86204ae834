#include <QHash>
#include <QStringList>

#include "data/DocumentSave.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

struct ProductSums {
    rt::Decimal kgIni, ltIni, kgCar, ltCar, kgSca, ltSca;
};

}  // namespace

void recountProducts(const QStringList& products) {
    QHash<QString, ProductSums> sums;
    for (const QString& p : products) sums.insert(rt::alltrim(p), {});
    if (sums.isEmpty()) return;
    {
        registerMovementKeys();
        data::Table lines(kMovementTable);
        if (!lines) return;
        const int kind = lines->fieldIndex(QStringLiteral("MOV"));
        const int product = lines->fieldIndex(QStringLiteral("CODENE"));
        const int kg = lines->fieldIndex(QStringLiteral("QTKG"));
        const int lt = lines->fieldIndex(QStringLiteral("QTLT"));
        // In the register's order (date, then loads, unloads and book stocks of a day): the
        // latest book stock of a product is its opening.
        lines->selectTag(1);
        lines->forEach([&](rt::WorkArea& r) {
            auto it = sums.find(rt::alltrim(r.get(product).text()));
            if (it == sums.end()) return;
            const QString k = rt::alltrim(r.get(kind).text());
            if (k == QLatin1String("G")) {
                it->kgIni = r.get(kg).number();
                it->ltIni = r.get(lt).number();
            } else if (k == QLatin1String("C")) {
                it->kgCar += r.get(kg).number();
                it->ltCar += r.get(lt).number();
            } else if (k == QLatin1String("S")) {
                it->kgSca += r.get(kg).number();
                it->ltSca += r.get(lt).number();
            }
        });
    }
    data::Table energy(kEnergyTable);
    if (!energy) return;
    energy->selectTag(0);
    for (energy->goTop(); !energy->eof(); energy->skip()) {
        auto it = sums.constFind(rt::alltrim(energy->get(QStringLiteral("CODENE")).text()));
        if (it == sums.constEnd()) continue;
        if (!energy.lockRow()) continue;
        const ProductSums& s = *it;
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
}

void registerProductCounters() {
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
}

}  // namespace excise
