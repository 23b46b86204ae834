#include <algorithm>

#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

struct NumberField {
    const char* field;
    const char* label;
};

// A value the row could not hold would stop the save half-way; it is told before anything
// is written. Widths and decimals are those the table is created with.
bool numbersFit(const MovementBuffer& b) {
    const NumberField numbers[] = {
        {"PROG", "PROGRESSIVO N."},
        {"QTKG", "Quantità in KG."},
        {"QTLT", "Quantità in LT. 15°"},
        {"DENSITA", "Densità Quantità in LT. 15°"},
        {"QTLA", "QT. LT. Ambiente"},
        {"DENSLA", "Densità Ambiente"},
        {"TEMPLA", "Gradi °C"},
        {"IMPTRIB", "Importo tributi erariali a debito/Accisa sospesa/Credito d'imposta"},
        {"ACCREGI", "Accisa regionale a debito"},
    };
    for (const NumberField& n : numbers) {
        if (movementModule().fits(b, n.field)) continue;
        rt::ui().alert(QStringLiteral("Il valore del campo ") + QString::fromUtf8(n.label) +
                           QStringLiteral(" è troppo grande !\nIl movimento non è stato salvato."),
                       rt::PRG_TIT);
        return false;
    }
    return true;
}

}  // namespace

bool MOV_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& b) {
    if (mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    if (mode != lists::RecordMode::Delete && !numbersFit(b)) return false;
    const bool wrote = lists::XBRW_REG(mode, context, movementModule().writer(b), silent);
    // The totals follow the rows: a row that was not written moves nothing.
    if (!wrote) return false;
    switch (mode) {
        case lists::RecordMode::New:
            AGG_ENE(1, b.AMOV, b.ACODENE, b.ACODENE2, b.AQTKG, b.AQTLT);
            break;
        case lists::RecordMode::Modify:
            AGG_ENE(3, b.OMOV, b.OCODENE, b.OCODENE2, b.OQTKG, b.OQTLT);
            AGG_ENE(1, b.AMOV, b.ACODENE, b.ACODENE2, b.AQTKG, b.AQTLT);
            break;
        default:
            AGG_ENE(3, b.AMOV, b.ACODENE, b.ACODENE2, b.AQTKG, b.AQTLT);
            break;
    }
    return true;
}

bool CAR_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& b) {
    return MOV_REG(mode, context, silent, b);
}
bool SCA_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& b) {
    return MOV_REG(mode, context, silent, b);
}
bool GIA_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& b) {
    return MOV_REG(mode, context, silent, b);
}

QString kindTitle(const QString& kind) {
    if (kind == QLatin1String("C")) return QStringLiteral("Carico Contabile");
    if (kind == QLatin1String("S")) return QStringLiteral("Scarico Contabile");
    if (kind == QLatin1String("G")) return QStringLiteral("Giacenza Contabile Iniziale");
    return {};
}

lists::Context movementSaveContext(const QString& kind, const QString& alias) {
    const QString title = kindTitle(kind);
    if (title.isEmpty()) return nullptr;
    auto c = std::make_shared<lists::XBRW_CTX>();
    c->alias = alias;
    c->prefix = kind == QLatin1String("C")   ? QStringLiteral("CAR")
                : kind == QLatin1String("S") ? QStringLiteral("SCA")
                                             : QStringLiteral("GIA");
    c->singular = title;
    c->plural = title;
    return c;
}

namespace {

struct Totals {
    rt::Decimal kgIni, kgCar, kgSca, ltIni, ltCar, ltSca;
};

bool applyMovement(Totals& t, int operation, const QString& kind, rt::Decimal kg, rt::Decimal lt) {
    const bool add = operation == 1;
    if (operation != 1 && operation != 3) return false;
    if (kind == QLatin1String("G")) {
        t.kgIni = add ? kg : rt::Decimal();
        t.ltIni = add ? lt : rt::Decimal();
    } else if (kind == QLatin1String("C")) {
        t.kgCar += add ? kg : -kg;
        t.ltCar += add ? lt : -lt;
    } else if (kind == QLatin1String("S")) {
        t.kgSca += add ? kg : -kg;
        t.ltSca += add ? lt : -lt;
    }
    return true;
}

}  // namespace

bool AGG_ENE(int operation, const QString& kind, const QString& product, const QString& equivalent,
             rt::Decimal kg, rt::Decimal litres) {
    (void)equivalent;
    data::Table table(kEnergyTable);
    rt::WorkArea* a = table.area();
    if (!a) return false;
    const QString code = rt::alltrim(product);
    a->selectTag(1);
    a->seek(rt::Value(code));
    if (a->eof() || rt::alltrim(a->get(QStringLiteral("CODENE")).text()) != code) return false;
    if (!table.lockRow()) return false;

    auto n = [a](const char* f) { return a->get(QString::fromLatin1(f)).number(); };
    Totals t{n("KGINI"), n("KGCAR"), n("KGSCA"), n("LTINI"), n("LTCAR"), n("LTSCA")};
    if (!applyMovement(t, operation, kind, kg, litres)) {
        a->unlock();
        return false;
    }
    const std::pair<const char*, rt::Decimal> values[] = {
        {"KGINI", t.kgIni}, {"KGCAR", t.kgCar},
        {"KGSCA", t.kgSca}, {"KGESI", t.kgIni + t.kgCar - t.kgSca},
        {"LTINI", t.ltIni}, {"LTCAR", t.ltCar},
        {"LTSCA", t.ltSca}, {"LTESI", t.ltIni + t.ltCar - t.ltSca},
    };
    // All eight or none: a total the field could not hold leaves the product as it was.
    const data::TableLayout products = energyLayout();
    for (const auto& [field, value] : values)
        if (!products.fits(field, rt::Value(value))) {
            a->unlock();
            return false;
        }
    for (const auto& [field, value] : values) a->put(QString::fromLatin1(field), rt::Value(value));
    a->commit();
    a->unlock();
    return true;
}

}  // namespace excise
