#include <algorithm>
#include <optional>
#include <utility>

#include "data/DocumentSave.h"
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

// The values the row holds as read under its lock: what a change or a delete takes off the
// product totals, and what later postings find in the buffer's old values.
void takeStored(const rt::WorkArea& row, MovementBuffer& b) {
    auto text = [&row](const char* f) { return row.get(QString::fromLatin1(f)).text(); };
    b.OMOV = text("MOV");
    b.OCODENE = text("CODENE");
    b.OCODENE2 = text("CODENE2");
    b.OCODACC = text("CODACC");
    b.OPROTO = text("PROTO");
    b.OQTKG = row.get(QStringLiteral("QTKG")).number();
    b.OQTLT = row.get(QStringLiteral("QTLT")).number();
    b.OPROG = static_cast<int>(row.get(QStringLiteral("PROG")).number().toInt());
}

bool MOV_REG(lists::RecordMode mode, const lists::Context& context, bool silent,
             MovementBuffer& b) {
    // One open of ENERGIA for every posting of this save.
    ProductTotals totals;
    return MOV_REG(mode, context, silent, b, totals);
}

bool MOV_REG(lists::RecordMode mode, const lists::Context& context, bool silent, MovementBuffer& b,
             ProductTotals& totals) {
    if (mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    if (mode != lists::RecordMode::Delete && !numbersFit(b)) return false;
    // The row and the product totals it moves stand or fall together.
    data::DocumentSave save(context ? context->singular : kindTitle(rt::alltrim(b.AMOV)));
    if (!save) return false;
    const bool wrote = lists::XBRW_REG(mode, context, movementModule().writer(b), silent,
                                       [&b](const rt::WorkArea& row) { takeStored(row, b); });
    // The totals follow the rows: a row that was not written moves nothing.
    if (!wrote) return false;
    bool posted = true;
    auto post = [&](int operation, const QString& kind, const QString& product, rt::Decimal kg,
                    rt::Decimal lt) {
        if (posted && totals.apply(operation, kind, product, kg, lt) ==
                          ProductTotals::Outcome::Refused)
            posted = false;
    };
    switch (mode) {
        case lists::RecordMode::New:
            post(1, b.AMOV, b.ACODENE, b.AQTKG, b.AQTLT);
            break;
        case lists::RecordMode::Modify:
            post(3, b.OMOV, b.OCODENE, b.OQTKG, b.OQTLT);
            // A book stock changed into another book stock of the same product: the first
            // posting has already set its opening from the rows.
            if (!(rt::alltrim(b.AMOV) == QLatin1String("G") &&
                  rt::alltrim(b.OMOV) == QLatin1String("G") &&
                  rt::alltrim(b.OCODENE) == rt::alltrim(b.ACODENE)))
                post(1, b.AMOV, b.ACODENE, b.AQTKG, b.AQTLT);
            break;
        default:
            post(3, b.OMOV, b.OCODENE, b.OQTKG, b.OQTLT);
            break;
    }
    if (!posted) {
        if (!silent)
            rt::ui().alert(QString::fromUtf8("I totali del prodotto non hanno potuto essere "
                                             "aggiornati (in uso su un'altra postazione, o un "
                                             "totale troppo grande) !\nIl movimento non è "
                                             "stato salvato."),
                           rt::PRG_TIT);
        return false;
    }
    save.commit();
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
    if (kind == QLatin1String("C")) {
        t.kgCar += add ? kg : -kg;
        t.ltCar += add ? lt : -lt;
    } else if (kind == QLatin1String("S")) {
        t.kgSca += add ? kg : -kg;
        t.ltSca += add ? lt : -lt;
    }
    return true;
}

// The quantities of the product's latest book stock in tag-1 order (date, then loads, unloads
// and book stocks of a day), zero when it has none: the opening stock the recomputation of the
// product totals gives. nullopt when the register lines cannot be read.
std::optional<std::pair<rt::Decimal, rt::Decimal>> latestBookStock(data::Table& lines,
                                                                   const QString& product) {
    if (!lines) {
        registerMovementKeys();
        lines = data::Table(kMovementTable);
    }
    rt::WorkArea* a = lines.area();
    if (!a) return std::nullopt;
    const int kindField = a->fieldIndex(QStringLiteral("MOV"));
    const int productField = a->fieldIndex(QStringLiteral("CODENE"));
    a->selectTag(1);
    for (a->goBottom(); !a->eof() && !a->bof(); a->skip(-1)) {
        if (rt::alltrim(a->get(kindField).text()) != QLatin1String("G") ||
            rt::alltrim(a->get(productField).text()) != product)
            continue;
        return std::make_pair(a->get(QStringLiteral("QTKG")).number(),
                              a->get(QStringLiteral("QTLT")).number());
    }
    return std::make_pair(rt::Decimal(), rt::Decimal());
}

}  // namespace

bool ProductTotals::post(int operation, const QString& kind, const QString& product, rt::Decimal kg,
                         rt::Decimal litres) {
    return apply(operation, kind, product, kg, litres) == Outcome::Posted;
}

ProductTotals::Outcome ProductTotals::apply(int operation, const QString& kind,
                                            const QString& product, rt::Decimal kg,
                                            rt::Decimal litres) {
    if (operation != 1 && operation != 3) return Outcome::NoProduct;
    if (!tried_) {
        tried_ = true;
        products_ = data::Table(kEnergyTable);
        if (products_) products_->selectTag(1);
    }
    rt::WorkArea* a = products_.area();
    if (!a) return Outcome::Refused;
    const QString code = rt::alltrim(product);
    a->seek(rt::Value(code));
    if (a->eof() || rt::alltrim(a->get(QStringLiteral("CODENE")).text()) != code)
        return Outcome::NoProduct;
    if (!products_.lockRow()) return Outcome::Refused;

    auto n = [a](const char* f) { return a->get(QString::fromLatin1(f)).number(); };
    Totals t{n("KGINI"), n("KGCAR"), n("KGSCA"), n("LTINI"), n("LTCAR"), n("LTSCA")};
    const QString k = rt::alltrim(kind);
    if (k == QLatin1String("G")) {
        // Read while the product is locked, so that of two workstations saving book stocks
        // the later one sets the opening from both rows.
        const auto opening = latestBookStock(lines_, code);
        if (!opening || !products_.area()) {
            if (products_.area()) a->unlock();
            return Outcome::Refused;
        }
        t.kgIni = opening->first;
        t.ltIni = opening->second;
    } else {
        applyMovement(t, operation, k, kg, litres);
    }
    const std::pair<const char*, rt::Decimal> values[] = {
        {"KGINI", t.kgIni}, {"KGCAR", t.kgCar},
        {"KGSCA", t.kgSca}, {"KGESI", t.kgIni + t.kgCar - t.kgSca},
        {"LTINI", t.ltIni}, {"LTCAR", t.ltCar},
        {"LTSCA", t.ltSca}, {"LTESI", t.ltIni + t.ltCar - t.ltSca},
    };
    // All eight or none: a total the field could not hold leaves the product as it was.
    const data::TableLayout layout = energyLayout();
    for (const auto& [field, value] : values)
        if (!layout.fits(field, rt::Value(value))) {
            a->unlock();
            return Outcome::Refused;
        }
    for (const auto& [field, value] : values) a->put(QString::fromLatin1(field), rt::Value(value));
    a->commit();
    a->unlock();
    return Outcome::Posted;
}

bool AGG_ENE(int operation, const QString& kind, const QString& product, const QString& equivalent,
             rt::Decimal kg, rt::Decimal litres) {
    (void)equivalent;
    ProductTotals totals;
    return totals.post(operation, kind, product, kg, litres);
}

}  // namespace excise
