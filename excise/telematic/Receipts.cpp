/*
 * Defines the DAARAP table module: each column bound to a member of ReceiptBuffer, the tags,
 * creating and rebuilding the table, the browse list and the saves. It also gives the starting
 * buffer of a new report, converts a buffer or a row into the ReceiptReport the IE818 writer
 * takes, provides the outcome pick list, and registers the dialog, the browse and the TRK_818
 * button. Every save goes through writeReceipt, which stamps both identifications with the
 * register's excise code.
 */
#include "excise/telematic/Receipts.h"

#include <QStringList>
#include <vector>

#include "config/Settings.h"
#include "lists/Browse.h"
#include "lists/PickList.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

const QString kReceiptPrefix = QStringLiteral("RAP");

// A field of the row kept in the buffer's report.
template <class T>
lists::Member<ReceiptBuffer> inReport(T ReceiptReport::*member) {
    return lists::Member<ReceiptBuffer>(
        [member](ReceiptBuffer& b) { return rt::bind(b.report.*member); });
}

std::vector<lists::Field<ReceiptBuffer>> receiptFields() {
    using R = ReceiptReport;
    using F = RegisterFields;
    using lists::Repl;
    // The order of this list is the table's field order: 14 fields here, then 12 for each of the
    // two sides below. TRACK is never written by repl, so saving the dialog does not change the
    // sent mark.
    std::vector<lists::Field<ReceiptBuffer>> fields = {
        // Set by the IE818 run alone.
        {"TRACK", 'L', 1, 0, inReport(&R::TRACK), Repl::Never},
        {"PROG", 'N', 8, 0, inReport(&R::PROG)},
        {"TIPREG", 'C', 1, 0, &F::ATIPREG},
        {"CODACC", 'C', 13, 0, &F::ACODACC},
        {"PROTO", 'C', 10, 0, &F::APROTO},
        {"ANNO", 'C', 4, 0, &F::AANNO},
        {"DATAARC", 'D', 8, 0, inReport(&R::DATAARC)},
        {"NOMEARC", 'C', 21, 0, inReport(&R::NOMEARC)},
        {"PROGARC", 'N', 6, 0, inReport(&R::PROGARC)},
        {"DATAARR", 'D', 8, 0, inReport(&R::DATAARR)},
        {"ESITO", 'N', 2, 0, inReport(&R::ESITO)},
        {"NOTE", 'C', 50, 0, inReport(&R::NOTE)},
        {"CODUFF", 'C', 8, 0, inReport(&R::CODUFF)},
        {"DESUFF", 'C', 50, 0, inReport(&R::DESUFF)}};
    // The consignee (fields 15 to 26), then the place of delivery in the same layout.
    struct Side {
        int R::*code;
        QString R::*texts[11];
    };
    const Side sides[] = {
        {&R::CODDES,
         {&R::CODIDE, &R::DESDES, &R::DESAGG, &R::VIA, &R::NUMCIV, &R::CITTA, &R::PROV, &R::CAP,
          &R::PIVA, &R::CODFISC, &R::LINGUA}},
        {&R::CODDES2,
         {&R::CODIDE2, &R::DESDES2, &R::DESAGG2, &R::VIA2, &R::NUMCIV2, &R::CITTA2, &R::PROV2,
          &R::CAP2, &R::PIVA2, &R::CODFISC2, &R::LINGUA2}}};
    // In each row, entry 0 names the numeric code field and entries 1 to 11 match texts[0] to
    // texts[10].
    static const char* const names[2][12] = {
        {"CODDES", "CODIDE", "DESDES", "DESAGG", "VIA", "NUMCIV", "CITTA", "PROV", "CAP", "PIVA",
         "CODFISC", "LINGUA"},
        {"CODDES2", "CODIDE2", "DESDES2", "DESAGG2", "VIA2", "NUMCIV2", "CITTA2", "PROV2", "CAP2",
         "PIVA2", "CODFISC2", "LINGUA2"}};
    // Both sides share these widths by position: CODIDE and CODIDE2 are 18 wide, PROV and PROV2
    // are 2.
    const int widths[11] = {18, 50, 50, 50, 10, 30, 2, 5, 11, 16, 2};
    for (int s = 0; s < 2; ++s) {
        fields.push_back({names[s][0], 'N', 6, 0, inReport(sides[s].code)});
        // For s = 1 and i = 0 this adds "CODIDE2", 'C', 18, bound to report.CODIDE2.
        for (int i = 0; i < 11; ++i)
            fields.push_back({names[s][i + 1], 'C', widths[i], 0, inReport(sides[s].texts[i])});
    }
    return fields;
}

}  // namespace

const lists::TableModule<ReceiptBuffer>& receiptModule() {
    // The module is built on first use. The tag expressions are listed in tag order, 1 to 7.
    static const lists::TableModule<ReceiptBuffer> module{
        kReceiptPrefix,
        kReceiptTable,
        QStringLiteral("DAA Rapporti Ricezione IE818"),
        receiptFields(),
        {"DTOS(DATAARC)-NOMEARC", "NOMEARC", "DATAARR", "ESITO", "DESDES", "DESDES2",
         "CODACC-PROTO-Str(PROG,8)"}};
    return module;
}

int RAP_DB() {
    return receiptLayout().create();
}

int RAP_IDX(const data::Progress& progress) {
    return receiptLayout().rebuild(progress);
}

void writeReceipt(rt::WorkArea& row, const ReceiptBuffer& buffer, bool appended) {
    // The buffer is copied so that stamping the identifications leaves the caller's buffer
    // unchanged.
    ReceiptBuffer b = buffer;
    // Both sides are identified by the receiving register's excise code.
    b.report.CODIDE = b.report.CODIDE2 = b.ACODACC;
    receiptModule().repl(row, b, appended);
}

void RAP_REPL(const QString& alias, const ReceiptBuffer& buffer) {
    // Always appends a row. It does nothing when the alias is not open.
    if (rt::WorkArea* a = rt::area(alias)) writeReceipt(*a, buffer, true);
}

bool RAP_REG(lists::RecordMode mode, const lists::Context& context, const ReceiptBuffer& buffer,
             bool silent) {
    return lists::XBRW_REG(
        mode, context,
        [&buffer](rt::WorkArea& row, bool appended) { writeReceipt(row, buffer, appended); },
        silent);
}

void RAP_BRW() {
    const lists::Columns columns = {
        {QStringLiteral("Trk"), QStringLiteral("TRACK"), 3, false, 1, {}},
        {QStringLiteral("Data ARC"), QStringLiteral("DATAARC"), 9, false, 1, {}},
        {QStringLiteral("Nome ARC"), QStringLiteral("NOMEARC"), 18, false, 2, {}},
        {QStringLiteral("Prg. ARC"), QStringLiteral("PROGARC"), 6, true, 2, {}},
        {QStringLiteral("Arrivo"), QStringLiteral("DATAARR"), 9, false, 3, {}},
        {QStringLiteral("Esito"), QStringLiteral("ESITO"), 4, false, 4, {}},
        {QStringLiteral("Codice Accisa"), QStringLiteral("CODACC"), 15, false, 7, {}},
        {QStringLiteral("Destinatario"), QStringLiteral("DESDES"), 18, false, 5, {}},
        {QStringLiteral("Luogo Consegna"), QStringLiteral("DESDES2"), 18, false, 6, {}},
    };
    lists::XBRW_DB(kReceiptTable, columns, kReceiptPrefix,
                   QStringLiteral("DAA Rapporti Ricezione IE818"), QStringLiteral("C1/C2"),
                   {1, 2, 3, 4, 5, 6, 7, 8, 9});
}

ReceiptBuffer newReceipt(rt::Date today) {
    ReceiptBuffer b = receiptModule().blank();
    b.report.DATAARC = today;
    b.report.ESITO = 1;
    b.ADESESI = SELE_ESITO(1);
    // The settings are read only when a configuration exists. The values are padded to the widths
    // of CODUFF (8) and DESUFF (50).
    if (config::configExists()) {
        const config::Settings s = config::Settings::read(
            {{QStringLiteral("C_CODUFF"), QString()}, {QStringLiteral("C_DESUFF"), QString()}});
        b.report.CODUFF = rt::padRight(s.text(QStringLiteral("C_CODUFF")), 8);
        b.report.DESUFF = rt::padRight(s.text(QStringLiteral("C_DESUFF")), 50);
    }
    return b;
}

ReceiptReport receiptOf(const ReceiptBuffer& b) {
    // The register fields sit under their buffer names and are copied into the report's table
    // names.
    ReceiptReport r = b.report;
    r.TIPREG = b.ATIPREG;
    r.CODACC = b.ACODACC;
    r.PROTO = b.APROTO;
    r.ANNO = b.AANNO;
    return r;
}

ReceiptReport receiptOf(const rt::WorkArea& row) {
    ReceiptBuffer b = receiptModule().blank();
    receiptModule().load(b, row);
    return receiptOf(b);
}

bool SELE_ESITO(int& code, QString& description) {
    std::vector<QStringList> rows;
    // The rows follow receiptOutcomes' order, and the current code is passed as the starting
    // choice.
    for (const auto& [c, d] : receiptOutcomes()) rows.push_back({QString::number(c), d});
    const int n = lists::XARR_SEL(
        rows, {{QStringLiteral("Codice"), 20, true}, {QStringLiteral("Descrizione"), 80, false}},
        QString::number(code), QStringLiteral("T023 - Seleziona esito globale ricezione"));
    // A result below 1 means nothing was chosen, and both arguments are left as they were. Picking
    // the third row gives code 3, "Ricezione rifiutata".
    if (n < 1) return false;
    code = receiptOutcomes()[static_cast<std::size_t>(n - 1)].first;
    description = receiptOutcomes()[static_cast<std::size_t>(n - 1)].second;
    return true;
}

void registerReceipts() {
    lists::registerTableModule(receiptModule(),
                               {.get = RAP_GET, .browse = [](const rt::Args&) { RAP_BRW(); }});
    // TRK_818 is registered under its own name so that the list's button can call it with its
    // context.
    lists::registerContextFunction(QStringLiteral("TRK_818"), TRK_818);
}

}  // namespace excise
