/*
 * Carries the customer and supplier ledgers from the archive into the running year at closing.
 * readLedger sums each side's archived rows per party, or per party and document. carry puts the
 * document groups in name, kind, date and number order, and appendCarried adds one row for each
 * group whose balance to the cent is not 0. The ledgers are opened exclusively, and a ledger that
 * cannot be opened or appended to stops the run with an exception.
 */
#include "accounts/LedgerCarry.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "accounts/LedgerSides.h"
#include "accounts/LedgerTexts.h"
#include "data/Table.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

// One carried row: the party, the document of its first row and the sums.
struct CarriedRow {
    int code = 0;
    QString name;
    DocumentRef ref;
    rt::Decimal owed, paid;
    QString sortKey;
};

data::Table openLedger(const QString& folder, const LedgerSide& side) {
    // An exclusive open that fails throws, naming the table and folder.
    data::Table t(folder + side.table, data::Table::Access::Exclusive);
    if (!t)
        throw std::runtime_error(
            QStringLiteral("impossibile aprire %1 in %2").arg(side.table, folder).toStdString());
    return t;
}

// Reads the archive's ledger of the side in tag 1 order; byDocument groups by the document,
// otherwise by the party alone, in the order of first appearance.
std::vector<CarriedRow> readLedger(const QString& archive, const LedgerSide& side,
                                   bool byDocument) {
    std::vector<CarriedRow> rows;
    // A side with no archived ledger carries nothing; one with no ledger in the running year
    // receives nothing.
    if (!data::tableExists(archive + side.table)) return rows;
    data::Table t = openLedger(archive, side);
    t->selectTag(1);
    const int code = t->fieldIndex(side.codeField);
    const int name = t->fieldIndex(side.nameField);
    const int owed = t->fieldIndex(QStringLiteral("TOTDOC"));
    const int paid = t->fieldIndex(side.paidField);
    // Each group found again by its key: a ledger of many documents is read in one pass.
    QHash<QString, std::size_t> groups;
    t->forEach([&](rt::WorkArea& r) {
        const int party = static_cast<int>(r.get(code).number().toInt());
        const DocumentRef ref = ledgerRef(r);
        QString key = QString::number(party);
        // The fields of the key are joined by the 0x1f character, so adjacent parts can never run
        // together into the same key.
        if (byDocument)
            key += QLatin1Char('\x1f') + ref.kind + QLatin1Char('\x1f') +
                   QString::number(ref.number) + QLatin1Char('\x1f') + ref.letter +
                   QLatin1Char('\x1f') + QString::fromStdString(ref.date.dtos());
        auto at = groups.constFind(key);
        if (at == groups.constEnd()) {
            CarriedRow c;
            c.code = party;
            c.name = r.get(name).text();
            c.ref = ref;
            // The name and the kind at their field widths, as the stored texts compare.
            c.sortKey = rt::padRight(c.name, 50) + rt::padRight(ref.kind, 1) +
                        QString::fromStdString(ref.date.dtos()) +
                        rt::padLeft(QString::number(ref.number), 9);
            at = groups.insert(key, rows.size());
            rows.push_back(std::move(c));
        }
        // The group is reached by index because pushing new rows may move the vector's elements.
        CarriedRow* it = &rows[*at];
        it->owed += r.get(owed).number();
        it->paid += r.get(paid).number();
    });
    return rows;
}

void appendCarried(const data::ClosingRun& run, const LedgerSide& side,
                   const std::vector<CarriedRow>& rows, bool byDocument) {
    if (!data::tableExists(run.running + side.table)) return;
    data::Table t = openLedger(run.running, side);
    for (const CarriedRow& c : rows) {
        // The balance is rounded to the cent before the test, so a remainder such as 0.004 is not
        // carried.
        if ((c.owed - c.paid).round(2).isZero()) continue;
        if (!t->append())
            throw std::runtime_error("riga non aggiunta a " + side.table.toStdString());
        t->put(QStringLiteral("DATAREG"), rt::Value(run.date));
        t->put(QStringLiteral("DES1"),
               rt::Value(byDocument ? (side.supplier ? INF_RFO(c.ref) : INF_RCL(c.ref))
                                    : data::carriedBalanceText(run.date)));
        t->put(side.codeField, rt::Value(c.code));
        t->put(side.nameField, rt::Value(c.name));
        t->put(QStringLiteral("TOTDOC"), rt::Value(c.owed));
        t->put(side.paidField, rt::Value(c.paid));
        // The mark that tells the row from those entered by hand, whatever is changed later;
        // the supplier side keeps its protocol numbers there.
        if (!side.supplier)
            t->put(QStringLiteral("PROTNUM"),
                   rt::Value(rt::Decimal::fromInt(data::carriedRowMark(run.date))));
        if (byDocument) {
            t->put(QStringLiteral("DOCNUM"), rt::Value(c.ref.number));
            t->put(QStringLiteral("DOCLET"), rt::Value(c.ref.letter));
            t->put(QStringLiteral("DOCDEL"), rt::Value(c.ref.date));
            t->put(QStringLiteral("DOCTIPO"), rt::Value(c.ref.kind));
        }
    }
    // The appended rows are committed together after the last one.
    t->commit();
    t.close();
}

void carry(const data::ClosingRun& run, bool byDocument) {
    std::vector<CarriedRow> customers = readLedger(run.archive, customerSide(), byDocument);
    std::vector<CarriedRow> suppliers = readLedger(run.archive, supplierSide(), byDocument);
    // Party groups keep their order of first appearance; only document groups are sorted, and ties
    // keep their reading order.
    if (byDocument) {
        auto bySortKey = [](const CarriedRow& a, const CarriedRow& b) {
            return a.sortKey < b.sortKey;
        };
        std::stable_sort(customers.begin(), customers.end(), bySortKey);
        std::stable_sort(suppliers.begin(), suppliers.end(), bySortKey);
    }
    // About 85.7 percent of the closing's meter is reached once both ledgers are read.
    run.progress.percent(100.0 * 6 / 7);
    appendCarried(run, customerSide(), customers, byDocument);
    appendCarried(run, supplierSide(), suppliers, byDocument);
}

}  // namespace

void CMB_PAPE(const data::ClosingRun& run) {
    carry(run, true);
}

void CMB_SALDI(const data::ClosingRun& run) {
    carry(run, false);
}

void registerLedgerCarry() {
    data::registerClosingStep(QStringLiteral("CMB_PAPE"), CMB_PAPE);
    data::registerClosingStep(QStringLiteral("CMB_SALDI"), CMB_SALDI);
}

}  // namespace accounts
