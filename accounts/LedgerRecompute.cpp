#include "accounts/LedgerRecompute.h"

#include <QSet>
#include <vector>

#include "accounts/LedgerPostings.h"
#include "accounts/LedgerTables.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceRegeneration.h"
#include "sales/notes/CreditNote.h"

namespace accounts {

namespace {

const QString kLedgerTitle = QStringLiteral("Partitario Clienti");

struct LedgerDocument {
    PostedDocument posted;
    bool cash = false;
};

// The document as a ledger row tells it: kind, date, number, trimmed letter and customer.
QString documentKey(const QString& kind, rt::Date date, long long number, const QString& letter,
                    long long customer) {
    return rt::alltrim(kind) + QLatin1Char('|') + QString::fromStdString(date.dtos()) +
           QLatin1Char('|') + QString::number(number) + QLatin1Char('|') + rt::alltrim(letter) +
           QLatin1Char('|') + QString::number(customer);
}

QString keyOf(const PostedDocument& d) {
    return documentKey(d.kind, d.date, d.number, d.letter, d.code);
}

// A document table opened for the run; an empty handle when the table is not there. false
// when it is there and cannot be opened.
bool openHeaders(const QString& table, data::Table& out) {
    if (!data::tableExists(table)) return true;
    out = data::Table(table);
    return static_cast<bool>(out);
}

// Each header of an open document table, as the ledger row of its document, in physical order.
template <class F>
void eachDocument(data::Table& t, const QString& kind, const char* date, const char* number,
                  const char* letter, const char* total, F&& take) {
    if (!t) return;
    const bool invoice = kind == QLatin1String("F");
    t->selectTag(0);
    t->forEach([&](rt::WorkArea& r) {
        LedgerDocument d;
        d.posted.kind = kind;
        d.posted.date = r.get(QString::fromLatin1(date)).date();
        d.posted.number = static_cast<int>(r.get(QString::fromLatin1(number)).number().toInt());
        d.posted.letter = r.get(QString::fromLatin1(letter)).text();
        d.posted.total = r.get(QString::fromLatin1(total)).number();
        d.posted.code = static_cast<int>(r.get(QStringLiteral("CODCLI")).number().toInt());
        d.posted.name = r.get(QStringLiteral("DESCLI")).text();
        // A credit note records no cash received, whatever its payment description.
        if (invoice) {
            const QString payment = rt::alltrim(r.get(QStringLiteral("DESPAG")).text()).toUpper();
            d.cash = payment == QLatin1String("CONTANTI");
        }
        take(d);
    });
}

}  // namespace

bool VER_CONT(const data::Progress& progress) {
    progress.text(QStringLiteral("Verifica Movimenti Contabili in corso ..."));
    data::SavesHeld held(data::kSavesBusyText);
    if (!held) {
        progress.skip(kLedgerTitle);
        return false;
    }
    // Every table open before anything changes: one that cannot be opened leaves the ledger
    // as it was.
    data::Table invoices, notes;
    const bool opened =
        openHeaders(sales::kInvoiceTable, invoices) && openHeaders(sales::kCreditNoteTable, notes);
    data::Table ledger(kCustomerLedgerTable);
    if (!opened || !ledger) {
        progress.skip(kLedgerTitle);
        return false;
    }

    progress.percent(50);
    std::vector<std::uint32_t> linked;
    const int link = ledger->fieldIndex(QStringLiteral("LINK"));
    ledger->selectTag(0);
    ledger->forEach([&](rt::WorkArea& r) {
        if (rt::alltrim(r.get(link).text()) == QLatin1String("X")) linked.push_back(r.recno());
    });
    // A row that stays locked stays: its document is not written again beside it.
    QSet<QString> kept;
    for (std::uint32_t recno : linked) {
        ledger->goTo(recno);
        if (ledger->eof()) continue;
        if (!ledger.lockRow()) {
            const rt::WorkArea& r = *ledger;
            kept.insert(documentKey(r.get(QStringLiteral("DOCTIPO")).text(),
                                    r.get(QStringLiteral("DOCDEL")).date(),
                                    r.get(QStringLiteral("DOCNUM")).number().toInt(),
                                    r.get(QStringLiteral("DOCLET")).text(),
                                    r.get(QStringLiteral("CODCLI")).number().toInt()));
            continue;
        }
        ledger->deleteRow();
        ledger->commit();
        ledger->unlock();
    }

    // The documents written as they are read, so the run holds none of them, however many
    // there are.
    auto write = [&](const LedgerDocument& d) {
        if (kept.contains(keyOf(d.posted))) return;
        appendLedgerRow(*ledger, d.posted, d.cash ? QStringLiteral("CONTANTI") : QString());
    };
    progress.percent(66.67);
    eachDocument(invoices, QStringLiteral("F"), "FATDEL", "FATNUM", "FATLET", "TOTFAT", write);
    progress.percent(83.33);
    eachDocument(notes, QStringLiteral("N"), "NOTDEL", "NOTNUM", "NOTLET", "TOTNOT", write);
    progress.percent(100);
    if (!kept.isEmpty()) progress.skip(kLedgerTitle);
    return kept.isEmpty();
}

void registerLedgerRecompute() {
    data::registerRecomputation(
        QStringLiteral("VER_CONT"), [](const data::Progress& p) { VER_CONT(p); }, kLedgerTitle);
    // The invoices saved again rewrite their customer-ledger rows too: the run is registered
    // here, where that table is known, so that its copy is made with the others.
    rt::registerFunction(QStringLiteral("VER_FATSCA"), [](const rt::Args&) {
        return rt::Value(sales::VER_FATSCA({kCustomerLedgerTable}));
    });
}

}  // namespace accounts
