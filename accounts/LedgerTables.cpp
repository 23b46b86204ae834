/*
 * Defines the customer and supplier ledgers and the two schedules as table modules, each built
 * once on its first call. A module gives each field's name, type, width and decimals, the buffer
 * member the field fills, and the index keys in tag order. The creators make a missing table and
 * return 1 for each table they make. The index builders rebuild each index file, pairing the
 * layout's tags with fixed tag names. registerLedgerTables hands the creators, the builders and
 * the four layouts to the data layer under the prefixes MCLI, MFOR and SCAD, with both schedules
 * sharing SCAD.
 */
#include "accounts/LedgerTables.h"

#include <QFile>

#include "data/Drivers.h"
#include "runtime/Ui.h"

namespace accounts {

namespace {

// Titles passed to the data layer with each layout; the schedules' titles also name their creation
// box.
const QString kCustomerLedgerTitle = QStringLiteral("Movimenti Clienti");
const QString kSupplierLedgerTitle = QStringLiteral("Movimenti Fornitori");
const QString kSupplierScheduleTitle = QStringLiteral("Scadenzario Fornitori");
const QString kCustomerScheduleTitle = QStringLiteral("Scadenzario Clienti");

// The tag names each table's index file has always carried, in tag order.
const std::vector<const char*> kLedgerTagNames = {"DATAREG1", "CNTCLI2", "CONDOC3", "CONCLI4",
                                                  "PROTNU5"};
const std::vector<const char*> kSupplierScheduleTagNames = {"SCADENZ1", "DATAPAG2", "ELEFORS3",
                                                            "RICFDOC4"};
const std::vector<const char*> kCustomerScheduleTagNames = {"SCADENZ1", "DATAPAG2", "ELECLIS3",
                                                            "RICCDOC4"};

// Pairs each of the layout's tags with the name at the same position, so names needs at least as
// many entries as the layout has tags: the customer ledger's four tags take the first four ledger
// names, and the supplier ledger's five take all of them.
int rebuildNamed(const data::TableLayout& layout, const std::vector<const char*>& names,
                 const data::Progress& progress) {
    std::vector<data::NamedTag> tags;
    for (std::size_t i = 0; i < layout.tags.size(); ++i)
        tags.push_back({QString::fromLatin1(names[i]), layout.tags[i]});
    return data::rebuildIndex(layout.name, tags, layout.title, progress);
}

// The schedules' creation boxes name the schedule alone ("Generazione Scadenzario Clienti in
// corso ..."), not "Archivio" as the other tables do. 1 when created.
int createSchedule(const data::TableLayout& layout) {
    // An existing schedule is left as it is and counts 0.
    if (data::tableExists(layout.name)) return 0;
    // The box is held in a local for the length of the creation.
    auto box = rt::ui().boxMsg(
        QString(), QStringLiteral("Generazione ") + layout.title + QStringLiteral(" in corso ..."));
    data::createMissingTable(layout.name, layout.fields, layout.title);
    return 1;
}

int createLedger(const data::TableLayout& layout) {
    // Existence is checked before create, so the result tells whether the table was missing;
    // create is called in either case.
    const bool existed = data::tableExists(layout.name);
    layout.create();
    return existed ? 0 : 1;
}

}  // namespace

const lists::TableModule<CustomerLedgerBuffer>& customerLedgerModule() {
    using B = CustomerLedgerBuffer;
    // Built on the first call and returned by reference from then on. Each field entry gives the
    // name, type, width, decimals and the buffer member it fills; the key expressions follow, one
    // per tag in tag order.
    static const lists::TableModule<B> module{
        QStringLiteral("MCLI"),
        kCustomerLedgerTable,
        kCustomerLedgerTitle,
        {{"LINK", 'C', 1, 0, &B::ALINK},
         {"PROTNUM", 'N', 8, 0, &B::APROTNUM},
         {"DATAREG", 'D', 8, 0, &B::ADATAREG},
         {"DES1", 'C', 50, 0, &B::ADES1},
         {"DES2", 'C', 50, 0, &B::ADES2},
         {"INCASSO", 'N', 12, 2, &B::AINCASSO},
         {"CODCLI", 'N', 6, 0, &B::ACODCLI},
         {"DESCLI", 'C', 50, 0, &B::ADESCLI},
         {"DOCTIPO", 'C', 1, 0, &B::ADOCTIPO},
         {"DOCNUM", 'N', 9, 0, &B::ADOCNUM},
         {"DOCLET", 'C', 2, 0, &B::ADOCLET},
         {"DOCDEL", 'D', 8, 0, &B::ADOCDEL},
         {"TOTDOC", 'N', 14, 2, &B::ATOTDOC}},
        {"DATAREG", "DTOS(DATAREG)-Str(CODCLI)", "LINK-DOCTIPO-DTOS(DOCDEL)-Str(DOCNUM,9)-DOCLET",
         "CODCLI"}};
    return module;
}

const lists::TableModule<SupplierLedgerBuffer>& supplierLedgerModule() {
    using B = SupplierLedgerBuffer;
    // The same fields as the customer ledger, under PAGATO, CODFOR and DESFOR, plus a fifth key on
    // PROTNUM.
    static const lists::TableModule<B> module{
        QStringLiteral("MFOR"),
        kSupplierLedgerTable,
        kSupplierLedgerTitle,
        {{"LINK", 'C', 1, 0, &B::ALINK},
         {"PROTNUM", 'N', 8, 0, &B::APROTNUM},
         {"DATAREG", 'D', 8, 0, &B::ADATAREG},
         {"DES1", 'C', 50, 0, &B::ADES1},
         {"DES2", 'C', 50, 0, &B::ADES2},
         {"PAGATO", 'N', 12, 2, &B::APAGATO},
         {"CODFOR", 'N', 6, 0, &B::ACODFOR},
         {"DESFOR", 'C', 50, 0, &B::ADESFOR},
         {"DOCTIPO", 'C', 1, 0, &B::ADOCTIPO},
         {"DOCNUM", 'N', 9, 0, &B::ADOCNUM},
         {"DOCLET", 'C', 2, 0, &B::ADOCLET},
         {"DOCDEL", 'D', 8, 0, &B::ADOCDEL},
         {"TOTDOC", 'N', 14, 2, &B::ATOTDOC}},
        {"DATAREG", "DTOS(DATAREG)-Str(CODFOR)", "LINK-DOCTIPO-DTOS(DOCDEL)-Str(DOCNUM,9)-DOCLET",
         "CODFOR", "PROTNUM"}};
    return module;
}

const lists::TableModule<SupplierScheduleBuffer>& supplierScheduleModule() {
    using B = SupplierScheduleBuffer;
    // The schedules carry DOCNUM six digits wide against the ledgers' nine, and their fourth key
    // ends in the party code instead of the letter.
    static const lists::TableModule<B> module{
        QStringLiteral("SCAD"),
        kSupplierScheduleTable,
        kSupplierScheduleTitle,
        {{"SCADENZA", 'D', 8, 0, &B::ASCADENZA},
         {"IMPORTO", 'N', 14, 2, &B::AIMPORTO},
         {"DATAPAG", 'D', 8, 0, &B::ADATAPAG},
         {"DES1", 'C', 50, 0, &B::ADES1},
         {"DES2", 'C', 50, 0, &B::ADES2},
         {"CODFOR", 'N', 6, 0, &B::ACODFOR},
         {"DESFOR", 'C', 50, 0, &B::ADESFOR},
         {"DOCTIP", 'C', 1, 0, &B::ADOCTIP},
         {"DOCNUM", 'N', 6, 0, &B::ADOCNUM},
         {"DOCLET", 'C', 2, 0, &B::ADOCLET},
         {"DOCDEL", 'D', 8, 0, &B::ADOCDEL},
         {"TOTDOC", 'N', 14, 2, &B::ATOTDOC}},
        {"DTOS(SCADENZA)-DESFOR", "DTOS(DATAPAG)-DESFOR", "DESFOR-DTOS(SCADENZA)",
         "DOCTIP-DTOS(DOCDEL)-Str(DOCNUM,6)-Str(CODFOR,6)"}};
    return module;
}

const lists::TableModule<CustomerScheduleBuffer>& customerScheduleModule() {
    using B = CustomerScheduleBuffer;
    // Shares the prefix SCAD with the supplier schedule; the two differ only in their party fields
    // and keys.
    static const lists::TableModule<B> module{
        QStringLiteral("SCAD"),
        kCustomerScheduleTable,
        kCustomerScheduleTitle,
        {{"SCADENZA", 'D', 8, 0, &B::ASCADENZA},
         {"IMPORTO", 'N', 14, 2, &B::AIMPORTO},
         {"DATAPAG", 'D', 8, 0, &B::ADATAPAG},
         {"DES1", 'C', 50, 0, &B::ADES1},
         {"DES2", 'C', 50, 0, &B::ADES2},
         {"CODCLI", 'N', 6, 0, &B::ACODCLI},
         {"DESCLI", 'C', 50, 0, &B::ADESCLI},
         {"DOCTIP", 'C', 1, 0, &B::ADOCTIP},
         {"DOCNUM", 'N', 6, 0, &B::ADOCNUM},
         {"DOCLET", 'C', 2, 0, &B::ADOCLET},
         {"DOCDEL", 'D', 8, 0, &B::ADOCDEL},
         {"TOTDOC", 'N', 14, 2, &B::ATOTDOC}},
        {"DTOS(SCADENZA)-DESCLI", "DTOS(DATAPAG)-DESCLI", "DESCLI-DTOS(SCADENZA)",
         "DOCTIP-DTOS(DOCDEL)-Str(DOCNUM,6)-Str(CODCLI,6)"}};
    return module;
}

int MCLI_DB() {
    return createLedger(customerLedgerModule().layout());
}

int MFOR_DB() {
    return createLedger(supplierLedgerModule().layout());
}

int SCAD_DB() {
    // Creates the supplier schedule first, then the customer schedule; the sum is 0, 1 or 2.
    return createSchedule(supplierScheduleModule().layout()) +
           createSchedule(customerScheduleModule().layout());
}

int MCLI_IDX(const data::Progress& progress) {
    return rebuildNamed(customerLedgerModule().layout(), kLedgerTagNames, progress);
}

int MFOR_IDX(const data::Progress& progress) {
    return rebuildNamed(supplierLedgerModule().layout(), kLedgerTagNames, progress);
}

std::pair<int, int> SCAD_IDX(const data::Progress& progress) {
    // The two schedules are rebuilt one after the other, with the same progress callback serving
    // both.
    const int suppliers =
        rebuildNamed(supplierScheduleModule().layout(), kSupplierScheduleTagNames, progress);
    const int customers =
        rebuildNamed(customerScheduleModule().layout(), kCustomerScheduleTagNames, progress);
    return {suppliers, customers};
}

void registerLedgerTables() {
    // The layouts are taken once into locals, which the creator table names and the table
    // declarations read.
    const data::TableLayout customers = customerLedgerModule().layout();
    const data::TableLayout suppliers = supplierLedgerModule().layout();
    const data::TableLayout supplierSchedule = supplierScheduleModule().layout();
    const data::TableLayout customerSchedule = customerScheduleModule().layout();
    // Each creator is registered with the names of the tables it makes; SCAD is registered with
    // both schedules.
    data::registerCreator(QStringLiteral("MCLI"), MCLI_DB, {customers.name});
    data::registerCreator(QStringLiteral("MFOR"), MFOR_DB, {suppliers.name});
    data::registerCreator(QStringLiteral("SCAD"), SCAD_DB,
                          {supplierSchedule.name, customerSchedule.name});
    for (const data::TableLayout* l :
         {&customers, &suppliers, &supplierSchedule, &customerSchedule})
        data::declareTable(*l);
    data::registerIndexBuilder(QStringLiteral("MCLI"),
                               [](const data::Progress& p) { return MCLI_IDX(p); });
    data::registerIndexBuilder(QStringLiteral("MFOR"),
                               [](const data::Progress& p) { return MFOR_IDX(p); });
    // SCAD's builder reports a single count: the two schedules' counts added together.
    data::registerIndexBuilder(QStringLiteral("SCAD"), [](const data::Progress& p) {
        const std::pair<int, int> counts = SCAD_IDX(p);
        return counts.first + counts.second;
    });
}

}  // namespace accounts
