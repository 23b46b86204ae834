/*
 * Describes SCARICO and RETTIFI as table modules. Each module holds a prefix, a table, a title, a
 * field list of name, type, width, decimals and buffer member in file order, and a list of index
 * key expressions. Each module is built once as a function-local static. The layouts, table
 * creation and index rebuilds all derive from these two descriptions. MSCA_IDX pairs the named
 * tags with the key expressions by position, and registerIssueTables registers both modules with
 * their index builders under "MSCA" and "RET".
 */
#include "warehouse/IssuesAdjustments.h"

#include "data/Drivers.h"

namespace warehouse {

namespace {

const QString kIssueTitle = QStringLiteral("Scarico Articoli");
const QString kAdjustmentTitle = QStringLiteral("Rettifiche Giacenze");

}  // namespace

const lists::TableModule<IssueBuffer>& issueModule() {
    using B = IssueBuffer;
    // The six keys must stay in the order of tags 1 to 6, because MSCA_IDX pairs them by index.
    // Str(DOCNUM,9) right-aligns the number in the field's nine places, so document 10 sorts after
    // document 9.
    static const lists::TableModule<B> module{
        QStringLiteral("MSCA"),
        kIssueTable,
        kIssueTitle,
        {{"IDREG", 'N', 8, 0, &B::AIDREG},
         {"DENSITA", 'N', 8, 4, &B::ADENSITA},
         {"DENSLA", 'N', 8, 4, &B::ADENSLA},
         {"DASKG", 'N', 14, 3, &B::ADASKG},
         {"DASLT", 'N', 14, 3, &B::ADASLT},
         {"DATAREG", 'D', 8, 0, &B::ADATAREG},
         {"CODART", 'C', 15, 0, &B::ACODART},
         {"DESART", 'C', 50, 0, &B::ADESART},
         {"CODIVA", 'N', 3, 0, &B::ACODIVA},
         {"UM", 'C', 2, 0, &B::AUM},
         {"QT", 'N', 14, 3, &B::AQT},
         {"PU", 'N', 12, 4, &B::APU},
         {"IMP", 'N', 14, 2, &B::AIMP},
         {"DOCTIP", 'C', 1, 0, &B::ADOCTIP},
         {"DOCNUM", 'N', 9, 0, &B::ADOCNUM},
         {"DOCLET", 'C', 2, 0, &B::ADOCLET},
         {"DOCDEL", 'D', 8, 0, &B::ADOCDEL},
         {"CODCLI", 'N', 6, 0, &B::ACODCLI},
         {"DESCLI", 'C', 50, 0, &B::ADESCLI}},
        {"DTOS(DATAREG)-CODART", "DESCLI-DTOS(DOCDEL)-Str(DOCNUM,9)",
         "DOCTIP-DTOS(DOCDEL)-Str(DOCNUM,9)-Str(CODCLI,6)", "DESART", "CODCLI", "IDREG"}};
    return module;
}

const lists::TableModule<AdjustmentBuffer>& adjustmentModule() {
    using B = AdjustmentBuffer;
    static const lists::TableModule<B> module{QStringLiteral("RET"),
                                              kAdjustmentTable,
                                              kAdjustmentTitle,
                                              {{"MOV", 'C', 1, 0, &B::AMOV},
                                               {"DATAREG", 'D', 8, 0, &B::ADATAREG},
                                               {"CODART", 'C', 15, 0, &B::ACODART},
                                               {"DESART", 'C', 50, 0, &B::ADESART},
                                               {"UM", 'C', 2, 0, &B::AUM},
                                               {"QT", 'N', 14, 3, &B::AQT}},
                                              {"DTOS(DATAREG)-CODART"}};
    return module;
}

int MSCA_DB() {
    return issueLayout().create();
}

int RET_DB() {
    return adjustmentLayout().create();
}

int MSCA_IDX(const data::Progress& progress) {
    // keys[0] to keys[5] are read by position, so adding, removing or reordering a key in
    // issueModule shifts every tag pairing after it.
    const std::vector<QString>& keys = issueModule().tags;
    const std::vector<data::NamedTag> tags = {
        {kIssueDateTag, keys[0]}, {kIssueCustomerTag, keys[1]}, {kIssueDocumentTag, keys[2]},
        {kIssueItemTag, keys[3]}, {kIssueCodeTag, keys[4]},     {kIssueIdregTag, keys[5]}};
    return data::rebuildIndex(kIssueTable, tags, kIssueTitle, progress);
}

int RET_IDX(const data::Progress& progress) {
    // RETTIFI has a single key, so only tags[0] is paired, with the date-and-item tag.
    const std::vector<data::NamedTag> tags = {{kAdjustmentDateTag, adjustmentModule().tags[0]}};
    return data::rebuildIndex(kAdjustmentTable, tags, kAdjustmentTitle, progress);
}

void registerIssueTables() {
    lists::registerTableModule(issueModule(), {});
    data::registerIndexBuilder(QStringLiteral("MSCA"),
                               [](const data::Progress& p) { return MSCA_IDX(p); });
    lists::registerTableModule(adjustmentModule(), {});
    data::registerIndexBuilder(QStringLiteral("RET"),
                               [](const data::Progress& p) { return RET_IDX(p); });
}

}  // namespace warehouse
