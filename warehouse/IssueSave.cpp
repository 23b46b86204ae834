/*
 * Saves an issue document as SCARICO rows followed by their stock postings. BAN_REG keeps only the
 * lines that carry an item code or a nonzero amount. If any of those lines is an excise-register
 * item and the header has no date, the whole save is refused. Otherwise it opens one DocumentSave,
 * draws consecutive IDREGs under a single NextCode, and appends and commits one row per line,
 * writing each drawn IDREG back into its line. Only then does it post each line "S+" through
 * StockPoster, and every early return comes before save.commit().
 */
#include "warehouse/IssueSave.h"

#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace warehouse {

namespace {

const QString kIssueDocumentType = QStringLiteral("DOC");

// The customer's name as the customer file holds it now; the dialog's when it is gone.
QString customerName(int code, const QString& shown) {
    data::Table t(parties::kCustomerTable);
    if (!t) return shown;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    // The end-of-file test and the code comparison both fall back to the dialog's name, so a
    // customer deleted since the dialog opened still gets a name on the row.
    if (t->eof() || t->get(QStringLiteral("CODCLI")).number().toInt() != code) return shown;
    return rt::alltrim(t->get(QStringLiteral("DESCLI")).text());
}

// A line with a description only and amount 0 is skipped, while an amount without an item code is
// still saved.
bool saved(const PostingRow& line) {
    return !rt::isBlank(line.CODART) || !line.IMP.isZero();
}

// DATAREG and DOCDEL both take the document date, and DOCTIP keeps the blank from blank(), which
// marks a row of an issue document. AIDREG is left for the caller to fill once the number is
// drawn.
IssueBuffer issueRow(const IssueHeader& h, const QString& customer, const PostingRow& line) {
    IssueBuffer b = issueModule().blank();
    b.ADATAREG = h.AFATDEL;
    b.ADOCDEL = h.AFATDEL;
    b.ADOCNUM = h.AFATNUM;
    b.ADOCLET = h.AFATLET;
    b.ACODCLI = h.ACODCLI;
    b.ADESCLI = customer;
    b.ACODART = line.CODART;
    b.ADESART = line.DESART;
    b.ACODIVA = line.CODIVA;
    b.AQT = line.QT;
    b.APU = line.PU;
    b.AIMP = line.IMP;
    b.AUM = line.UM;
    b.ADASKG = line.QTKG;
    b.ADASLT = line.QTLT15;
    b.ADENSITA = line.DENS15;
    b.ADENSLA = line.DENSAM;
    return b;
}

// Reads line.IDREG, so it must be built after the append loop has given each line its number;
// otherwise the posting would carry 0.
Posting documentPosting(const IssueHeader& h, const PostingRow& line) {
    Posting p;
    p.op = QStringLiteral("S+");
    p.code = line.CODART;
    p.qty = line.QT;
    p.idreg = line.IDREG;
    p.lastIssue = h.AFATDEL;
    p.vatCode = line.CODIVA;
    p.kg = line.QTKG;
    p.lt15 = line.QTLT15;
    p.dens15 = line.DENS15;
    p.densAmb = line.DENSAM;
    p.docType = kIssueDocumentType;
    return p;
}

void alertBusy() {
    rt::ui().alert(QString::fromUtf8("L'Archivio Scarico è occupato da un altro utente !\n"
                                     "Lo scarico non è stato salvato: nulla è stato "
                                     "modificato."),
                   rt::PRG_TIT);
}

}  // namespace

// A blank code is never on a register. The trimmed code is compared after the seek so that a seek
// landing on a neighbouring item does not count as a match.
bool itemOnRegister(const QString& code) {
    const QString wanted = rt::alltrim(code);
    if (wanted.isEmpty()) return false;
    data::Table t(parties::kItemTable);
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(wanted));
    if (t->eof() || rt::alltrim(t->get(parties::itemf::CODART).text()) != wanted) return false;
    return !rt::isBlank(t->get(parties::itemf::CODACC).text());
}

void alertDocumentDateMissing(const QString& code) {
    rt::ui().alert(QStringLiteral("L'articolo ") + rt::alltrim(code) +
                       QStringLiteral(" è collegato a un registro accise:\n"
                                      "indicare la data del documento !"),
                   rt::PRG_TIT);
}

// Number 12 gives "12", and 0 gives an empty string rather than "0".
PostingContext issueContext(const rt::Date& date, int number, const QString& letter, int customer) {
    PostingContext c;
    c.ADOCDEL = date;
    c.ADOCNUM = number == 0 ? QString() : QString::number(number);
    c.ADOCLET = letter;
    c.ACODCLI = customer;
    return c;
}

bool BAN_REG(const IssueHeader& header, std::vector<PostingRow>& lines) {
    std::vector<PostingRow*> rows;
    for (PostingRow& line : lines)
        if (saved(line)) rows.push_back(&line);
    // The date check runs before anything is opened, so a refusal writes nothing. Only the first
    // offending item is named in the alert.
    if (header.AFATDEL.isEmpty()) {
        for (const PostingRow* line : rows) {
            if (!itemOnRegister(line->CODART)) continue;
            alertDocumentDateMissing(line->CODART);
            return false;
        }
    }
    const QString customer = customerName(header.ACODCLI, header.ADESCLI);
    const PostingContext context =
        issueContext(header.AFATDEL, header.AFATNUM, header.AFATLET, header.ACODCLI);

    // Every row and its postings, or nothing: a refusal half-way puts back what was written.
    data::DocumentSave save(QStringLiteral("Scarico magazzino n. ") +
                            QString::number(header.AFATNUM) + QStringLiteral(" del ") +
                            header.AFATDEL.toDisplay() + QStringLiteral(" al cliente ") +
                            QString::number(header.ACODCLI));
    // These failures return false without a message of their own.
    if (!save) return false;
    data::Table issues(kIssueTable);
    if (!issues) return false;
    // With no lines to save, no number is drawn, yet the success message still appears and true is
    // returned.
    if (!rows.empty()) {
        // One draw for the whole document: its rows take consecutive numbers.
        data::NextCode next(issues, issuef::IDREG, 6);
        if (!next) {
            alertBusy();
            return false;
        }
        for (PostingRow* line : rows) {
            if (!issues->append()) {
                alertBusy();
                return false;
            }
            IssueBuffer b = issueRow(header, customer, *line);
            // The numbering yields a long long, which is narrowed into the int field of the
            // buffer.
            b.AIDREG = static_cast<int>(next.code());
            issueModule().repl(*issues, b);
            // Each row is committed and unlocked right away, so the lock of one row is not held
            // while the next is appended.
            issues->commit();
            issues->unlock();
            line->IDREG = next.code();
            // A first draw of 41 gives three rows the numbers 41, 42 and 43.
            next.advance();
        }
        next.release();
    }
    StockPoster poster;
    // Postings run only after every row exists, so each one carries the IDREG its row was given.
    for (PostingRow* line : rows)
        if (!poster.post(documentPosting(header, *line), context)) {
            alertNotPosted();
            return false;
        }
    // The commit follows the last successful posting, so the document is kept whole only when
    // every line has posted.
    save.commit();
    rt::ui().info(QStringLiteral("SCARICO SALVATO !"), rt::PRG_TIT);
    return true;
}

}  // namespace warehouse
