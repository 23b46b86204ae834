#include "excise/tables/Energy.h"

#include "data/Drivers.h"
#include "excise/tables/DataFiles.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Registry.h"

namespace excise {

data::FieldList energyFields() {
    return {{"CODNC", 'C', 18, 0},     {"CODENE", 'C', 18, 0}, {"DESENE", 'C', 200, 0},
            {"PRODOTTO", 'C', 200, 0}, {"UM", 'C', 2, 0},      {"KGINI", 'N', 20, 3},
            {"KGCAR", 'N', 20, 3},     {"KGSCA", 'N', 20, 3},  {"KGESI", 'N', 20, 3},
            {"LTINI", 'N', 20, 3},     {"LTCAR", 'N', 20, 3},  {"LTSCA", 'N', 20, 3},
            {"LTESI", 'N', 20, 3},     {"TASSATO", 'C', 2, 0}, {"CAPERA", 'C', 10, 0},
            {"CONREG", 'C', 10, 0}};
}

int ENE_DB() {
    return data::CREA_DBF(kEnergyTable, energyFields(), QStringLiteral("Prodotti Energetici"));
}

int ENE_IDX(const data::Progress& progress) {
    const std::vector<data::TagEntry> tags = {
        {1, QStringLiteral("CODENE"), std::nullopt},  {2, QStringLiteral("DESENE"), std::nullopt},
        {3, QStringLiteral("UM"), std::nullopt},      {4, QStringLiteral("TASSATO"), std::nullopt},
        {5, QStringLiteral("KGESI"), std::nullopt},   {6, QStringLiteral("LTESI"), std::nullopt},
        {7, QStringLiteral("PRODOTTO"), std::nullopt}};
    return data::CREA_CDX(kEnergyTable, tags, QStringLiteral("Prodotti Energetici"), progress);
}

void ENE_BRW() {
    const lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODENE"), 16, false, 1, {}},
        {QStringLiteral("Descrizione"), QStringLiteral("DESENE"), 40, false, 2, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("PRODOTTO"), 15, false, 7, {}},
        {QStringLiteral("U.M."), QStringLiteral("UM"), 3, false, 3, {}},
        {QStringLiteral("Giacenza KG"), QStringLiteral("KGESI"), 9, true, 5, {}},
        {QString::fromUtf8("Giace LT 15°"), QStringLiteral("LTESI"), 9, true, 6, {}},
        {QStringLiteral("Tassato"), QStringLiteral("TASSATO"), 6, false, 4, {}},
    };
    lists::XBRW_DB(kEnergyTable, columns, QStringLiteral("ENE"),
                   QStringLiteral("Prodotti Energetico/i"), QStringLiteral("C1/C2"),
                   {1, 2, 3, 4, 5, 6, 7});
}

bool ENE_REG(int mode, const lists::Context& context) {
    return lists::XBRW_REG(mode, context);
}

std::optional<ProductChoice> ENE_SEL(const QString& field) {
    const lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODENE"), 18, false, 1, {}},
        {QStringLiteral("Descrizione"), QStringLiteral("DESENE"), 50, false, 2, {}},
        {QStringLiteral("Tassato"), QStringLiteral("TASSATO"), 5.5, false, 4, {}},
        {QStringLiteral("U.M."), QStringLiteral("UM"), 3, false, 3, {}},
        {QStringLiteral("Giacenza KG"), QStringLiteral("KGESI"), 9, true, 5, {}},
        {QString::fromUtf8("Giace LT 15°"), QStringLiteral("LTESI"), 9, true, 6, {}},
    };
    std::optional<QString> alias =
        lists::XBRW_SEL(rt::Value(field), kEnergyTable, columns, QStringLiteral("ENE"),
                        QStringLiteral("Prodotto/i"), QStringLiteral("C1/C2"));
    if (!alias) return std::nullopt;
    rt::WorkArea* a = rt::area(*alias);
    ProductChoice choice{a->get(QStringLiteral("CODENE")).text(),
                         a->get(QStringLiteral("DESENE")).text(),
                         a->get(QStringLiteral("UM")).text()};
    lists::closeTable(*alias);
    return choice;
}

void registerEnergy() {
    data::registerCreator(QStringLiteral("ENE"), [] { return ENE_DB(); }, {kEnergyTable});
    data::registerIndexBuilder(QStringLiteral("ENE"),
                               [](const data::Progress& p) { return ENE_IDX(p); });
    lists::Module module;
    module.prefix = QStringLiteral("ENE");
    module.get = [](const lists::GetRequest& r) { return ENE_GET(r); };
    module.repl = [](const QString& alias) { ENE_REPL(alias); };
    lists::registerModule(module);
    rt::registerFunction(QStringLiteral("ENE_BRW"), [](const rt::Args&) {
        ENE_BRW();
        return rt::Value(true);
    });
}

}  // namespace excise
