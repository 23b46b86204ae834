/*
 * Describes where an invoice's stored header, line and issue rows sit, and rewrites its warehouse
 * issues on a save. storedInvoiceRows bundles a table, an index tag and a seek key with two
 * predicates. sameKey stays true while a scan is still on the key, and ours picks the row whose
 * letter matches. AGG_MAGA opens a DocumentSave and holds the issue rows stored under the
 * invoice's previous key, its O fields. replaceIssueRows then deletes those rows and appends the
 * new ones with consecutive IDREG numbers. It posts the removed quantities back to stock with S-
 * and the new ones with S+. The save is committed only when all of this succeeds.
 */
#include <memory>

#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "parties/Items.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/InvoiceSave.h"
#include "warehouse/StockPosting.h"

namespace sales {

namespace invoice {

namespace {

namespace isf = warehouse::issuef;

QString invoiceIssueKey(const QString& kind, const rt::Date& date, int number, int customer) {
    // Kind, then the date's dtos text, then the number padded on the left to 9 characters and the
    // customer padded to 6. For example, number 12 fills the last two of its nine places.
    return kind + QString::fromStdString(date.dtos()) + rt::padLeft(QString::number(number), 9) +
           rt::padLeft(QString::number(customer), 6);
}

long long issueNumberIn(const rt::WorkArea& r, const QString& field) {
    return r.get(field).number().toInt();
}

// The rows of one invoice key in a table whose date, number, customer and letter fields are
// named as given.
DocumentRows storedInvoiceRows(const QString& table, int tag, const QString& seekKey,
                               const QString& dateField, const QString& numberField,
                               const QString& letterField, const rt::Date& date, int number,
                               int customer, const QString& letter, const QString& kind = {}) {
    DocumentRows s;
    s.table = table;
    s.tag = tag;
    s.seekKey = seekKey;
    s.sameKey = [=](const rt::WorkArea& r) {
        // kind is given only by issueRows, because the issue table mixes document kinds; header
        // and line scans skip this check.
        if (!kind.isEmpty() && rt::alltrim(r.get(isf::DOCTIP).text()) != kind) return false;
        return r.get(dateField).date() == date && issueNumberIn(r, numberField) == number &&
               issueNumberIn(r, QStringLiteral("CODCLI")) == customer;
    };
    // The seek key holds no letter. Invoices 12/A and 12/B of the same date and customer share it,
    // and this predicate tells them apart.
    s.ours = [=](const rt::WorkArea& r) { return sameLetter(r.get(letterField).text(), letter); };
    return s;
}

}  // namespace

bool sameLetter(const QString& a, const QString& b) {
    // Trimmed comparison, so "A " equals "A" and two blanks are equal.
    return rt::alltrim(a) == rt::alltrim(b);
}

QString letterSuffix(const QString& letter) {
    const QString l = rt::alltrim(letter);
    // "A " gives "/A"; a blank letter gives an empty suffix, so "12" + suffix reads "12".
    return l.isEmpty() ? QString() : QLatin1Char('/') + l;
}

DocumentRows headerRows(const rt::Date& date, int number, int customer, const QString& letter,
                        const QString& table) {
    // Headers are scanned on kInvoiceKeyTagNumber, lines on tag 1 and issue rows on tag 3, each
    // with its own seek key.
    return storedInvoiceRows(table, kInvoiceKeyTagNumber, invoiceKey(date, number, customer),
                             QStringLiteral("FATDEL"), QStringLiteral("FATNUM"),
                             QStringLiteral("FATLET"), date, number, customer, letter);
}

DocumentRows lineRows(const rt::Date& date, int number, int customer, const QString& letter,
                      const QString& table) {
    return storedInvoiceRows(table, 1, invoiceKey(date, number, customer), QStringLiteral("FATDEL"),
                             QStringLiteral("FATNUM"), QStringLiteral("FATLET"), date, number,
                             customer, letter);
}

DocumentRows issueRows(const rt::Date& date, int number, int customer, const QString& letter,
                       const QString& kind) {
    return storedInvoiceRows(warehouse::kIssueTable, 3,
                             invoiceIssueKey(kind, date, number, customer), isf::DOCDEL,
                             isf::DOCNUM, isf::DOCLET, date, number, customer, letter, kind);
}

QString identity(const rt::Date& date, int number, int customer, const QString& letter,
                 const QString& prefix) {
    // For example, prefix "X", number 12, customer 345 and letter "A " give "X|<date>|12|345|A".
    // The letter is trimmed.
    return prefix + QLatin1Char('|') + QString::fromStdString(date.dtos()) + QLatin1Char('|') +
           QString::number(number) + QLatin1Char('|') + QString::number(customer) +
           QLatin1Char('|') + rt::alltrim(letter);
}

// Switches the work area to the invoice key tag and leaves it there. On true the area sits on the
// matching row, which ASSEGNA_DAS then reads and locks.
bool seekInvoice(rt::WorkArea& headers, const rt::Date& date, int number, int customer,
                 const QString& letter) {
    DocumentRows s = headerRows(date, number, customer, letter);
    headers.selectTag(kInvoiceKeyTagNumber);
    headers.seek(rt::Value(s.seekKey), true);
    for (; !headers.eof() && s.sameKey(headers); headers.skip())
        if (s.ours(headers)) return true;
    return false;
}

bool replaceIssueRows(std::vector<warehouse::PostingRow>& rows, DocumentRows& stored,
                      InvoiceBuffer& b, const IssueKind& kind) {
    // What the stored rows posted, to be given back.
    std::vector<warehouse::Posting> removed;
    // stored.held are the rows holdDocumentRows locked. Their quantities are copied out before the
    // rows are deleted, so they can still be posted back afterwards.
    for (data::Table& row : stored.held) {
        warehouse::Posting p;
        p.op = QStringLiteral("S-");
        p.code = row->get(isf::CODART).text();
        p.qty = row->get(isf::QT).number();
        p.idreg = row->get(isf::IDREG).number().toInt();
        p.kg = row->get(isf::DASKG).number();
        p.lt15 = row->get(isf::DASLT).number();
        p.dens15 = row->get(isf::DENSITA).number();
        p.densAmb = row->get(isf::DENSLA).number();
        removed.push_back(p);
    }
    deleteHeldRows(stored);

    // "la fattura n. 12/A del 01-02-2024 non è stata salvata"
    const QString notSaved = kind.document + QStringLiteral(" n. ") + QString::number(b.AFATNUM) +
                             letterSuffix(b.AFATLET) + QStringLiteral(" del ") +
                             b.AFATDEL.toDisplay() + QLatin1Char(' ') + kind.notSaved;
    auto busy = [&notSaved] {
        rt::ui().stop(QString::fromUtf8("L'archivio degli scarichi è occupato da un'altra "
                                        "postazione: ") +
                      notSaved +
                      QString::fromUtf8(", nulla è stato modificato.\n"
                                        "Riprovare più tardi."));
        return false;
    };
    // With no new rows the issue table is not opened and no number is drawn, but the old rows are
    // still deleted and posted back.
    if (!rows.empty()) {
        data::Table issues(warehouse::kIssueTable);
        if (!issues) return busy();
        const auto& module = warehouse::issueModule();
        // One draw for the whole invoice: its rows take consecutive numbers under one hold of
        // the numbering lock.
        data::NextCode next(issues, isf::IDREG, 6);
        if (!next) return busy();
        for (warehouse::PostingRow& r : rows) {
            if (!issues->append()) return busy();
            warehouse::IssueBuffer i = module.blank();
            i.AIDREG = static_cast<int>(next.code());
            i.ADATAREG = b.AFATDEL;
            i.ACODART = r.CODART;
            i.ADESART = r.DESART;
            i.AQT = r.QT;
            i.APU = r.PU;
            i.AIMP = r.IMP;
            i.ADASKG = r.QTKG;
            i.ADASLT = r.QTLT15;
            i.ADENSITA = r.DENS15;
            i.ADENSLA = r.DENSAM;
            i.AUM = r.UM;
            i.ACODIVA = r.CODIVA;
            i.ADOCTIP = kind.doctip;
            i.ADOCDEL = b.AFATDEL;
            i.ADOCNUM = b.AFATNUM;
            i.ADOCLET = b.AFATLET;
            i.ACODCLI = b.ACODCLI;
            i.ADESCLI = b.ADESCLI;
            module.repl(*issues, i);
            issues->commit();
            issues->unlock();
            // The row keeps its new IDREG, so the S+ posting below refers to the issue row just
            // written.
            r.IDREG = next.code();
            next.advance();
        }
        next.release();
    }
    // The invoice's DOC fields take its current date, number and letter, the key the next save
    // will find its issues under.
    b.ADOCDEL = b.AFATDEL;
    b.ADOCNUM = b.AFATNUM;
    b.ADOCLET = b.AFATLET;

    warehouse::PostingContext context;
    context.ADOCDEL = b.AFATDEL;
    context.ADOCNUM = QString::number(b.AFATNUM);
    context.ADOCLET = b.AFATLET;
    context.ACODCLI = b.ACODCLI;
    data::Table items(parties::kItemTable);
    // When the item table fails to open, the poster gets a null table instead.
    warehouse::StockPoster poster(items ? &items : nullptr);
    auto refused = [&notSaved] {
        rt::ui().stop(QString::fromUtf8("Il magazzino o il registro accise di un articolo è in "
                                        "uso su un'altra postazione: ") +
                      notSaved +
                      QString::fromUtf8(", nulla è stato modificato.\n"
                                        "Riprovare più tardi."));
        return false;
    };
    // Every removed quantity is given back before any new one is taken, so a line kept across the
    // save posts S- then S+.
    for (const warehouse::Posting& p : removed)
        if (!poster.post(p, context)) return refused();
    for (const warehouse::PostingRow& r : rows) {
        warehouse::Posting p;
        p.op = QStringLiteral("S+");
        p.code = r.CODART;
        p.qty = r.QT;
        p.idreg = r.IDREG;
        p.lastIssue = b.AFATDEL;
        p.vatCode = r.CODIVA;
        p.kg = r.QTKG;
        p.lt15 = r.QTLT15;
        p.dens15 = r.DENS15;
        p.densAmb = r.DENSAM;
        p.docType = kind.docType;
        p.causal = kind.causal;
        if (!poster.post(p, context)) return refused();
    }
    return true;
}

}  // namespace invoice

bool AGG_MAGA(std::vector<warehouse::PostingRow>& rows, InvoiceBuffer& b) {
    data::DocumentSave save(QStringLiteral("Scarichi della fattura n. ") +
                            QString::number(b.AFATNUM) + invoice::letterSuffix(b.AFATLET) +
                            QStringLiteral(" del ") + b.AFATDEL.toDisplay());
    if (!save) return false;
    std::vector<DocumentRows> stored;
    // Only an invoice saved before has an old date or number; a new one has no stored issues to
    // hold.
    if (b.OFATNUM != 0 || !b.OFATDEL.isEmpty())
        stored.push_back(invoice::issueRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET));
    // A failed hold returns before anything is deleted or posted.
    if (!holdDocumentRows(stored)) return false;
    DocumentRows none;
    // With nothing stored, an empty DocumentRows stands in, so replaceIssueRows has no held rows
    // to remove.
    if (!invoice::replaceIssueRows(rows, stored.empty() ? none : stored.front(), b)) return false;
    // Reached only after every delete, append and posting succeeded.
    save.commit();
    return true;
}

}  // namespace sales
