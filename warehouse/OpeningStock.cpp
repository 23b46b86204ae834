/*
 * Describes the opening-stock and load tables as static table modules: each field's name, type,
 * width and decimals bound to a buffer member, in file order, then the tag key expressions. The
 * layouts the create functions build and the key lists the index rebuilds use both come from these
 * modules, so a field or tag changed here changes the file, the buffer load and the index
 * together. registerOpeningStockTable hands both modules and their index builders to the
 * registries.
 */
#include "warehouse/OpeningStock.h"

#include "data/Drivers.h"

namespace warehouse {

namespace {

const QString kOpeningStockTitle = QStringLiteral("Rimanenze Iniziali");
const QString kLoadTitle = QStringLiteral("Carico Articoli");

}  // namespace

// Built once, on first call, as a function-local static; the fourth tag key repeats CODART and is
// made descending in RIM_IDX.
const lists::TableModule<OpeningStockBuffer>& openingStockModule() {
    using B = OpeningStockBuffer;
    // Each entry is name, type, width, decimals and member: QT, for example, is numeric 14 wide
    // with 3 decimals.
    static const lists::TableModule<B> module{QStringLiteral("RIM"),
                                              kOpeningStockTable,
                                              kOpeningStockTitle,
                                              {{"IDREG", 'N', 8, 0, &B::AIDREG},
                                               {"DENSITA", 'N', 8, 4, &B::ADENSITA},
                                               {"DENSLA", 'N', 8, 4, &B::ADENSLA},
                                               {"DASKG", 'N', 14, 3, &B::ADASKG},
                                               {"DASLT", 'N', 14, 3, &B::ADASLT},
                                               {"CODART", 'C', 15, 0, &B::ACODART},
                                               {"DESART", 'C', 50, 0, &B::ADESART},
                                               {"UM", 'C', 2, 0, &B::AUM},
                                               {"QT", 'N', 14, 3, &B::AQT},
                                               {"PU", 'N', 12, 4, &B::APU},
                                               {"IMP", 'N', 14, 2, &B::AIMP}},
                                              {"CODART", "DESART", "IDREG", "CODART"}};
    return module;
}

// DATAREG is bound to ADATACAR here; a load row's dates are DATAREG, CARDEL and FATDEL.
const lists::TableModule<LoadBuffer>& loadModule() {
    using B = LoadBuffer;
    static const lists::TableModule<B> module{
        QStringLiteral("MCAR"),
        kLoadTable,
        kLoadTitle,
        {{"IDREG", 'N', 8, 0, &B::AIDREG},    {"DENSITA", 'N', 8, 4, &B::ADENSITA},
         {"DENSLA", 'N', 8, 4, &B::ADENSLA},  {"DASKG", 'N', 14, 3, &B::ADASKG},
         {"DASLT", 'N', 14, 3, &B::ADASLT},   {"DATAREG", 'D', 8, 0, &B::ADATACAR},
         {"CODART", 'C', 15, 0, &B::ACODART}, {"DESART", 'C', 50, 0, &B::ADESART},
         {"CODIVA", 'N', 3, 0, &B::ACODIVA},  {"UM", 'C', 2, 0, &B::AUM},
         {"QT", 'N', 14, 3, &B::AQT},         {"PU", 'N', 12, 4, &B::APU},
         {"SCO", 'N', 8, 3, &B::ASCO},        {"IMP", 'N', 14, 2, &B::AIMP},
         {"CARNUM", 'C', 15, 0, &B::ACARNUM}, {"CARDEL", 'D', 8, 0, &B::ACARDEL},
         {"FATNUM", 'C', 15, 0, &B::AFATNUM}, {"FATDEL", 'D', 8, 0, &B::AFATDEL},
         {"CODFOR", 'N', 6, 0, &B::ACODFOR},  {"DESFOR", 'C', 50, 0, &B::ADESFOR}},
        {"DTOS(DATAREG)-CODART", "DESFOR-DTOS(CARDEL)-CARNUM", "DTOS(CARDEL)-CODART", "CODFOR",
         "Str(CODFOR,6)-DTOS(CARDEL)-CARNUM", "IDREG", "CODART"}};
    return module;
}

// Price less its per-cent discount: price 10 with discount 15 gives 10 − 1.5 = 8.5, rounded to 4
// decimals.
rt::Decimal netCost(const rt::Decimal& price, const rt::Decimal& discount) {
    return (price - price * discount / rt::Decimal::fromInt(100)).round(4);
}

int RIM_DB() {
    return openingStockLayout().create();
}

int RIM_IDX(const data::Progress& progress) {
    // The tags keep the names existing index files give them; the fourth lists the items
    // from the last code back.
    const std::vector<QString>& keys = openingStockModule().tags;
    // A tag's position in this list is its number, so the order must stay in line with
    // kOpeningItemTag, kOpeningIdregTag and kOpeningItemTagDescending; true marks the descending
    // tag.
    const std::vector<data::NamedTag> tags = {{QStringLiteral("RIMUNO1"), keys[0]},
                                              {QStringLiteral("RIMDUE2"), keys[1]},
                                              {QStringLiteral("IDREGR3"), keys[2]},
                                              {QStringLiteral("ARTULD4"), keys[3], true}};
    return data::rebuildIndex(kOpeningStockTable, tags, kOpeningStockTitle, progress);
}

int MCAR_DB() {
    return loadLayout().create();
}

int MCAR_IDX(const data::Progress& progress) {
    // The seventh tag lists the items from the last code back: the newest load of an item
    // comes first.
    const std::vector<QString>& keys = loadModule().tags;
    // As with RIMANENZ, a tag's position is its number and must match the kLoad tag constants.
    const std::vector<data::NamedTag> tags = {
        {QStringLiteral("CARUNO1"), keys[0]},      {QStringLiteral("CARDUE2"), keys[1]},
        {QStringLiteral("CARTRE3"), keys[2]},      {QStringLiteral("RICFOR4"), keys[3]},
        {QStringLiteral("RICCAR5"), keys[4]},      {QStringLiteral("IDREGC6"), keys[5]},
        {QStringLiteral("CDARTD7"), keys[6], true}};
    return data::rebuildIndex(kLoadTable, tags, kLoadTitle, progress);
}

void registerOpeningStockTable() {
    lists::registerTableModule(openingStockModule(), {});
    // Each index builder is registered under the same name as its module.
    data::registerIndexBuilder(QStringLiteral("RIM"),
                               [](const data::Progress& p) { return RIM_IDX(p); });
    lists::registerTableModule(loadModule(), {});
    data::registerIndexBuilder(QStringLiteral("MCAR"),
                               [](const data::Progress& p) { return MCAR_IDX(p); });
}

}  // namespace warehouse
