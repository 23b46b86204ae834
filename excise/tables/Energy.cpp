#include "excise/tables/Energy.h"

#include "lists/Browse.h"
#include "lists/PickList.h"

namespace excise {

const lists::TableModule<EnergyBuffer>& energyModule() {
    using B = EnergyBuffer;
    using lists::Repl;
    static const lists::TableModule<B> module{
        QStringLiteral("ENE"),
        kEnergyTable,
        QStringLiteral("Prodotti Energetici"),
        {{"CODNC", 'C', 18},
         {"CODENE", 'C', 18, 0, &B::ACODENE},
         {"DESENE", 'C', 200, 0, &B::ADESENE},
         {"PRODOTTO", 'C', 200, 0, &B::APRODOTTO},
         {"UM", 'C', 2, 0, &B::AUM},
         {"KGINI", 'N', 20, 3, &B::AKGINI, Repl::Never},
         {"KGCAR", 'N', 20, 3, &B::AKGCAR, Repl::Never},
         {"KGSCA", 'N', 20, 3, &B::AKGSCA, Repl::Never},
         {"KGESI", 'N', 20, 3, &B::AKGESI, Repl::Never},
         {"LTINI", 'N', 20, 3, &B::ALTINI, Repl::Never},
         {"LTCAR", 'N', 20, 3, &B::ALTCAR, Repl::Never},
         {"LTSCA", 'N', 20, 3, &B::ALTSCA, Repl::Never},
         {"LTESI", 'N', 20, 3, &B::ALTESI, Repl::Never},
         {"TASSATO", 'C', 2, 0, &B::ATASSATO},
         {"CAPERA", 'C', 10, 0, &B::ACAPERA},
         {"CONREG", 'C', 10, 0, &B::ACONREG}},
        {"CODENE", "DESENE", "UM", "TASSATO", "KGESI", "LTESI", "PRODOTTO"}};
    return module;
}

int ENE_DB() {
    return energyLayout().create();
}

int ENE_IDX(const data::Progress& progress) {
    return energyLayout().rebuild(progress);
}

void ENE_REPL(const QString& alias, const EnergyBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) energyModule().repl(*a, buffer);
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

std::optional<ProductChoice> ENE_SEL(const QString& field) {
    const lists::Columns columns = {
        {QStringLiteral("Codice"), QStringLiteral("CODENE"), 18, false, 1, {}},
        {QStringLiteral("Descrizione"), QStringLiteral("DESENE"), 50, false, 2, {}},
        {QStringLiteral("Tassato"), QStringLiteral("TASSATO"), 5.5, false, 4, {}},
        {QStringLiteral("U.M."), QStringLiteral("UM"), 3, false, 3, {}},
        {QStringLiteral("Giacenza KG"), QStringLiteral("KGESI"), 9, true, 5, {}},
        {QString::fromUtf8("Giace LT 15°"), QStringLiteral("LTESI"), 9, true, 6, {}},
    };
    data::Table chosen =
        lists::XBRW_SEL(rt::Value(field), kEnergyTable, columns, QStringLiteral("ENE"),
                        QStringLiteral("Prodotto/i"), QStringLiteral("C1/C2"));
    if (!chosen) return std::nullopt;
    return ProductChoice{chosen->get(QStringLiteral("CODENE")).text(),
                         chosen->get(QStringLiteral("DESENE")).text(),
                         chosen->get(QStringLiteral("UM")).text()};
}

void registerEnergy() {
    lists::registerTableModule(energyModule(),
                               {.get = ENE_GET, .browse = [](const rt::Args&) { ENE_BRW(); }});
}

}  // namespace excise
