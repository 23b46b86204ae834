#include "warehouse/OpeningStock.h"

#include "data/Drivers.h"

namespace warehouse {

namespace {

const QString kOpeningStockTitle = QStringLiteral("Rimanenze Iniziali");

}  // namespace

const lists::TableModule<OpeningStockBuffer>& openingStockModule() {
    using B = OpeningStockBuffer;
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

int RIM_DB() {
    return openingStockLayout().create();
}

int RIM_IDX(const data::Progress& progress) {
    // The tags keep the names existing index files give them; the fourth lists the items
    // from the last code back.
    const std::vector<QString>& keys = openingStockModule().tags;
    const std::vector<data::NamedTag> tags = {{QStringLiteral("RIMUNO1"), keys[0]},
                                              {QStringLiteral("RIMDUE2"), keys[1]},
                                              {QStringLiteral("IDREGR3"), keys[2]},
                                              {QStringLiteral("ARTULD4"), keys[3], true}};
    return data::rebuildIndex(kOpeningStockTable, tags, kOpeningStockTitle, progress);
}

void registerOpeningStockTable() {
    lists::registerTableModule(openingStockModule(), {});
    data::registerIndexBuilder(QStringLiteral("RIM"),
                               [](const data::Progress& p) { return RIM_IDX(p); });
}

}  // namespace warehouse
