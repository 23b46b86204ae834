/*
 * Describes the item table ARTICOLI once, as a TableModule: each field's name, type, width,
 * decimals and the buffer member it maps to, plus the expressions of its two tags. ART_DB creates
 * the table from the layout derived from that module, and ART_IDX rebuilds the index from the
 * module's tag list. registerItemTable declares the layout and registers both routines under the
 * prefix ART.
 */
#include "parties/Items.h"

#include "data/Drivers.h"

namespace parties {

namespace {

const QString kItemPrefix = QStringLiteral("ART");
const QString kItemTitle = QStringLiteral("Prodotti");

}  // namespace

const lists::TableModule<ItemBuffer>& itemModule() {
    using B = ItemBuffer;
    using lists::Repl;
    // Each entry gives the name, type, width, decimals, the buffer member and, for some, when it
    // is replaced; the last list holds the tag expressions.
    static const lists::TableModule<B> module{
        kItemPrefix,
        kItemTable,
        kItemTitle,
        {{"CODNC", 'C', 18, 0, &B::ACODNC},
         {"TIPART", 'C', 1, 0, &B::ATIPART},
         {"CODART", 'C', 15, 0, &B::ACODART},
         {"DESART", 'C', 50, 0, &B::ADESART},
         {"LTCF", 'N', 14, 3, &B::ALTCF},
         {"KGCF", 'N', 14, 3, &B::AKGCF},
         {"UM", 'C', 2, 0, &B::AUM},
         {"CODIVA", 'N', 3, 0, &B::ACODIVA},
         // The stock counters and the costs are kept by the stock postings alone.
         {"INIQT", 'N', 14, 3, &B::AINIQT, Repl::Never},
         {"CARQT", 'N', 14, 3, &B::ACARQT, Repl::Never},
         {"SCAQT", 'N', 14, 3, &B::ASCAQT, Repl::Never},
         {"PRVEN", 'N', 12, 4, &B::APRVEN},
         {"PRCOS", 'N', 12, 4, &B::APRCOS},
         {"MEDCOS", 'N', 12, 4, &B::AMEDCOS, Repl::Never},
         {"IMPCOS", 'N', 14, 2, &B::AIMPCOS, Repl::Never},
         {"ULTCAR", 'D', 8, 0, &B::AULTCAR},
         {"ULTSCA", 'D', 8, 0, &B::AULTSCA},
         {"NOTE", 'M', 10, 0, &B::ANOTE},
         {"CODACC", 'C', 13, 0, &B::ACODACC},
         {"PROTO", 'C', 10, 0, &B::APROTO},
         {"TIPREG", 'C', 1, 0, &B::ATIPREG},
         {"ANNO", 'C', 4, 0, &B::AANNO},
         {"CODENE", 'C', 18, 0, &B::ACODENE},
         // The second UM of stored files: never addressed, every access by name reaches the
         // first.
         {"UM", 'C', 2},
         {"CAUCAR", 'N', 6, 0, &B::ACAUCAR},
         {"TDCCAR", 'C', 3, 0, &B::ATDCCAR},
         {"CAUSCA", 'N', 6, 0, &B::ACAUSCA},
         {"TDCSCA", 'C', 3, 0, &B::ATDCSCA}},
        {"CODART", "DESART"}};
    return module;
}

int ART_DB() {
    return itemLayout().create();
}

int ART_IDX(const data::Progress& progress) {
    const std::vector<QString>& keys = itemModule().tags;
    // keys[0] and keys[1] are CODART and DESART, so the order of the module's tag list is what
    // pairs them with CODART1 and DESART2.
    return data::rebuildIndex(kItemTable, {{kItemCodeTag, keys[0]}, {kItemDescriptionTag, keys[1]}},
                              QStringLiteral("ARTICOLI"), progress);
}

void registerItemTable() {
    const data::TableLayout layout = itemLayout();
    // The creator is registered under ART for the single table ARTICOLI.
    data::registerCreator(kItemPrefix, [] { return ART_DB(); }, {kItemTable});
    data::declareTable(layout);
    data::registerIndexBuilder(kItemPrefix, [](const data::Progress& p) { return ART_IDX(p); });
}

}  // namespace parties
