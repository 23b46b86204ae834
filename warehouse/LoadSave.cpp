/*
 * Saves a goods receipt as its CARICO rows and reads a stored one back for editing. MCAR_SALVA
 * checks the header, locks the receipt's identity (and, for a stored receipt, its old one), holds
 * the old rows and compares them with the stamp taken by loadStoredReceipt, and refuses a key that
 * another receipt already uses. It then deletes the old rows and takes them back ("C-"), writes
 * the new rows with consecutive IDREGs, posts each "C+", posts the supplier ledger, and only then
 * commits. storedReceiptRows describes a receipt's rows in tag 5, and the read, the hold and the
 * duplicate check all use it. One StockPoster carries both the take-backs and the new postings of
 * a save.
 */
#include "warehouse/LoadSave.h"

#include "data/HeldRows.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "parties/Suppliers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "warehouse/OpeningStock.h"

namespace warehouse {

namespace {

namespace lf = loadf;

// The start of a receipt's key in tag 5: the supplier as six characters and, when there is
// one, the document date (a blank date would move to the end of the key).
QString receiptSeekKey(int supplier, const rt::Date& date) {
    // Supplier 42 gives four spaces then "42", followed by the date's dtos text when the date is
    // not empty.
    QString key = QString::number(supplier).rightJustified(6, QLatin1Char(' '));
    if (!date.isEmpty()) key += QString::fromStdString(date.dtos());
    return key;
}

bool sameNumber(const QString& a, const QString& b) {
    return rt::alltrim(a) == rt::alltrim(b);
}

data::DocumentRows storedReceiptRows(int supplier, const rt::Date& date, const QString& number) {
    data::DocumentRows s;
    s.table = kLoadTable;
    s.tag = kLoadDocumentTag;
    s.seekKey = receiptSeekKey(supplier, date);
    // sameKey ends the scan: with a blank date only the supplier bounds it, so every row of that
    // supplier is walked.
    s.sameKey = [supplier, date](const rt::WorkArea& r) {
        return r.get(lf::CODFOR).number().toInt() == supplier &&
               (date.isEmpty() || r.get(lf::CARDEL).date() == date);
    };
    // Within the scanned range, ours keeps only this receipt: the same document date and the same
    // number once both are trimmed, so " 7" matches "7 ".
    s.ours = [date, number](const rt::WorkArea& r) {
        return r.get(lf::CARDEL).date() == date && sameNumber(r.get(lf::CARNUM).text(), number);
    };
    return s;
}

QString receiptReference(const QString& number, const rt::Date& date, int supplier) {
    return QStringLiteral("n. ") + rt::alltrim(number) + QStringLiteral(" del ") +
           date.toDisplay() + QStringLiteral(" del fornitore ") + QString::number(supplier);
}

// This is the name the save locks. The number is trimmed so padding cannot yield two names for one
// receipt: supplier 42, number " 7" gives "CAR|42|" + dtos + "|7".
QString receiptIdentity(int supplier, const rt::Date& date, const QString& number) {
    return QStringLiteral("CAR|") + QString::number(supplier) + QLatin1Char('|') +
           QString::fromStdString(date.dtos()) + QLatin1Char('|') + rt::alltrim(number);
}

// Ends every refusal message, to say the tables were left as they were.
const QString kNothingChanged = QString::fromUtf8(
    "Il carico non è stato salvato: nulla è "
    "stato modificato.");

void tellReceiptBusy(const QString& reference) {
    rt::ui().stop(QStringLiteral("Il carico ") + reference +
                  QString::fromUtf8(" è in uso su un'altra postazione.\n") + kNothingChanged +
                  QString::fromUtf8(" Riprovare più tardi."));
}

// The header's required values; false after the message naming the first one missing.
bool headerComplete(const LoadHeader& h) {
    // The checks run in this order, and only the first missing value is reported.
    const char* missing = nullptr;
    if (h.ADATACAR.isEmpty())
        missing = "Indicare la data di carico !";
    else if (h.ACODFOR == 0)
        missing = "Indicare il fornitore !";
    else if (rt::isBlank(h.ACARNUM))
        missing = "Indicare il numero del documento !";
    else if (h.ACARDEL.isEmpty())
        missing = "Indicare la data del documento !";
    if (!missing) return true;
    rt::ui().alert(QString::fromUtf8(missing), rt::PRG_TIT);
    return false;
}

// The supplier's name as the supplier file holds it now; the dialog's when it is gone.
QString supplierName(int code, const QString& shown) {
    data::Table t(parties::kSupplierTable);
    if (!t) return shown;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    // A seek that lands on another supplier's row counts as not found, so the dialog's name is
    // kept.
    if (t->eof() || t->get(QStringLiteral("CODFOR")).number().toInt() != code) return shown;
    return t->get(QStringLiteral("DESFOR")).text();
}

bool saved(const LoadLine& l) {
    // A line with a blank item code still qualifies here; it is written as a row but posts
    // nothing, because posted() also needs the code.
    return !rt::isBlank(l.DESART) && !l.QT.isZero();
}

bool posted(const QString& code, const rt::Decimal& qty) {
    return !rt::isBlank(code) && !qty.isZero();
}

// What a stored row takes back when its receipt is saved again.
Posting takeBackLoad(const rt::WorkArea& row) {
    // Every value comes from the stored row, not from the dialog. Cost and last load date are left
    // unset, because a take-back changes neither.
    Posting p;
    p.op = QStringLiteral("C-");
    p.code = row.get(lf::CODART).text();
    p.qty = row.get(lf::QT).number();
    p.idreg = row.get(lf::IDREG).number().toInt();
    p.amount = row.get(lf::IMP).number();
    p.kg = row.get(lf::DASKG).number();
    p.lt15 = row.get(lf::DASLT).number();
    p.dens15 = row.get(lf::DENSITA).number();
    p.densAmb = row.get(lf::DENSLA).number();
    return p;
}

Posting loadPosting(const LoadHeader& h, const LoadLine& l) {
    Posting p;
    p.op = QStringLiteral("C+");
    p.code = l.CODART;
    p.qty = l.QT;
    p.idreg = l.IDREG;
    // The cost is the net of price and discount. lastLoad is set to the document date ACARDEL.
    p.cost = netCost(l.PU, l.SCO);
    p.amount = l.IMP;
    p.lastLoad = h.ACARDEL;
    p.kg = l.QTKG;
    p.lt15 = l.QTLT15;
    p.dens15 = l.DENS15;
    p.densAmb = l.DENSAM;
    return p;
}

LoadBuffer loadRow(const LoadHeader& h, const QString& supplier, const LoadLine& l) {
    // The buffer starts from the module's blank, so fields not set here keep their blank values.
    // AIDREG is filled in later by writeLoadRows.
    LoadBuffer b = loadModule().blank();
    b.ADATACAR = h.ADATACAR;
    b.ACODFOR = h.ACODFOR;
    b.ADESFOR = supplier;
    b.ACARNUM = h.ACARNUM;
    b.ACARDEL = h.ACARDEL;
    b.AFATNUM = h.AFATNUM;
    b.AFATDEL = h.AFATDEL;
    b.ACODART = l.CODART;
    b.ADESART = l.DESART;
    b.AQT = l.QT;
    b.APU = l.PU;
    b.ASCO = l.SCO;
    b.AIMP = l.IMP;
    b.ACODIVA = l.CODIVA;
    b.AUM = l.UM;
    b.ADASKG = l.QTKG;
    b.ADASLT = l.QTLT15;
    b.ADENSITA = l.DENS15;
    b.ADENSLA = l.DENSAM;
    return b;
}

// The stored receipt as it stands under the lock against the one the dialog loaded: gone or
// changed since refuses the save.
bool storedReceiptStands(const LoadHeader& h, const data::DocumentRows& stored) {
    const QString reference =
        QStringLiteral("Il carico ") + receiptReference(h.OCARNUM, h.OCARDEL, h.OCODFOR);
    if (h.OSTAMP.rows() == 0) return true;  // nothing loaded from the table to compare
    // A stamp was taken but no row is held now, so the receipt vanished after it was opened.
    if (stored.held.empty()) {
        rt::ui().alert(reference +
                           QString::fromUtf8(" è stato cancellato da un'altra "
                                             "postazione !\n") +
                           kNothingChanged,
                       rt::PRG_TIT);
        return false;
    }
    data::RowStamp now;
    // The rows are stamped again in their held order, and the whole stamp is compared. A changed
    // value in any row, or a different row count, refuses the save.
    for (const data::Table& row : stored.held) now.add(*row);
    if (now == h.OSTAMP) return true;
    rt::ui().alert(reference +
                       QString::fromUtf8(" è stato modificato da un'altra postazione dopo che è "
                                         "stato aperto !\n") +
                       kNothingChanged + QString::fromUtf8(" Riaprirlo per vederlo com'è ora."),
                   rt::PRG_TIT);
    return false;
}

// Another stored receipt, not the one being replaced, under the key the save writes.
bool keyHeldByAnother(const LoadHeader& h, const data::DocumentRows& replaced) {
    // Any match under the new key that is not among the held rows counts as a conflict. Changing
    // number 7 to 8 while receipt 8 of the same supplier and date exists refuses; for a new
    // receipt, replaced is empty, so any match refuses.
    data::DocumentRows s = storedReceiptRows(h.ACODFOR, h.ACARDEL, h.ACARNUM);
    data::Table t(kLoadTable);
    // A table that cannot be opened is treated as holding no conflicting key.
    if (!t) return false;
    t->selectTag(s.tag);
    t->seek(rt::Value(s.seekKey), true);
    for (; !t->eof() && s.sameKey(*t); t->skip()) {
        if (!s.ours(*t)) continue;
        bool isReplaced = false;
        for (const data::Table& row : replaced.held)
            if (row->recno() == t->recno()) isReplaced = true;
        if (!isReplaced) return true;
    }
    return false;
}

// MCAR_DEL: the held rows of the stored receipt deleted, then each taken back.
bool MCAR_DEL(data::DocumentRows& stored, StockPoster& poster) {
    // The take-backs are copied from the held rows before deleteHeldRows runs; the postings then
    // work from these copies.
    std::vector<Posting> takeBack;
    for (const data::Table& row : stored.held)
        if (posted(row->get(lf::CODART).text(), row->get(lf::QT).number()))
            takeBack.push_back(takeBackLoad(*row));
    // The register line of a removed row is looked up in the row's own context: the load
    // line goes whatever its date.
    data::deleteHeldRows(stored);
    // The first failing posting stops the loop; the caller shows the alert.
    for (const Posting& p : takeBack)
        if (!poster.post(p)) return false;
    return true;
}

// The rows of the lines worth saving, numbered in one draw so they take consecutive numbers.
bool writeLoadRows(const LoadHeader& h, const QString& supplier, std::vector<LoadLine*>& rows) {
    // With no rows to write, no numbering lock is taken.
    if (rows.empty()) return true;
    data::Table loads(kLoadTable);
    if (!loads) return false;
    // All rows come from one draw, so a next code of 100 with three rows gives 100, 101 and 102.
    data::NextCode next(loads, lf::IDREG, kLoadIdregTag);
    if (!next) return false;
    for (LoadLine* line : rows) {
        if (!loads->append()) return false;
        LoadBuffer b = loadRow(h, supplier, *line);
        b.AIDREG = static_cast<int>(next.code());
        loadModule().repl(*loads, b);
        // Each row is committed and unlocked as soon as it is filled.
        loads->commit();
        loads->unlock();
        // The number is written back to the line, so AGG_CAR posts it and the caller sees it.
        line->IDREG = next.code();
        next.advance();
    }
    next.release();
    return true;
}

// AGG_CAR: "C+" of every written row with a code and a quantity.
bool AGG_CAR(const LoadHeader& h, const std::vector<LoadLine*>& rows, StockPoster& poster) {
    // One context serves every row: registration date, trimmed number, document date and supplier.
    const PostingContext context = loadContext(h.ADATACAR, h.ACARNUM, h.ACARDEL, h.ACODFOR);
    for (const LoadLine* line : rows)
        if (posted(line->CODART, line->QT) && !poster.post(loadPosting(h, *line), context))
            return false;
    return true;
}

// The supplier ledger through the accounts, when they are there: what AGG_FCONT answers (.T.
// when posted; .F. when the rows are in use elsewhere, or the text of what failed).
// A stored receipt saved without lines is gone: its ledger row goes with it.
rt::Value postSupplierLedger(const LoadHeader& h, const QString& supplier, const rt::Decimal& total,
                             bool anyRow) {
    const QString name = QStringLiteral("AGG_FCONT");
    // Without AGG_FCONT, the ledger counts as posted.
    if (!rt::hasFunction(name)) return rt::Value(true);
    const bool stored = h.AMODO == 2;
    // A stored receipt with every line cleared gives mode 3; a changed stored receipt gives 2; a
    // new one gives 1.
    const int mode = !anyRow ? 3 : stored ? 2 : 1;
    // The last three values are the old key for a stored receipt, so its ledger row is found even
    // after a key change; a new receipt repeats its own key.
    rt::Args a = {rt::Value(mode),
                  rt::Value(h.ADATACAR),
                  rt::Value(h.ACODFOR),
                  rt::Value(rt::rtrim(supplier)),
                  rt::Value(h.ACARNUM),
                  rt::Value(h.ACARDEL),
                  rt::Value(total),
                  rt::Value(stored ? h.OCODFOR : h.ACODFOR),
                  rt::Value(stored ? h.OCARDEL : h.ACARDEL),
                  rt::Value(stored ? h.OCARNUM : h.ACARNUM)};
    return rt::callFunctionOn(name, a);
}

}  // namespace

PostingContext loadContext(const rt::Date& registration, const QString& number,
                           const rt::Date& date, int supplier) {
    PostingContext c;
    c.ADATACAR = registration;
    // The number is trimmed, as in receiptIdentity.
    c.ACARNUM = rt::alltrim(number);
    c.ACARDEL = date;
    c.ACODFOR = supplier;
    return c;
}

bool loadStoredReceipt(int supplier, const rt::Date& date, const QString& number,
                       LoadHeader& header, std::vector<LoadLine>& lines) {
    if (!data::tableExists(kLoadTable)) return false;
    data::DocumentRows s = storedReceiptRows(supplier, date, number);
    data::Table t(kLoadTable);
    if (!t) return false;
    t->selectTag(s.tag);
    t->seek(rt::Value(s.seekKey), true);
    data::RowStamp stamp;
    std::vector<LoadLine> found;
    LoadBuffer b;
    for (; !t->eof() && s.sameKey(*t); t->skip()) {
        if (!s.ours(*t)) continue;
        loadModule().load(b, *t);
        // The header is filled from the first matching row only; later rows add lines and stamp
        // entries.
        if (stamp.rows() == 0) {
            header.ADATACAR = b.ADATACAR;
            header.ADESFOR = rt::rtrim(b.ADESFOR);
            header.ACARNUM = b.ACARNUM;
            header.AFATNUM = b.AFATNUM;
            header.AFATDEL = b.AFATDEL;
        }
        stamp.add(*t);
        LoadLine l;
        l.CODART = b.ACODART;
        l.DESART = b.ADESART;
        l.QT = b.AQT;
        l.PU = b.APU;
        l.SCO = b.ASCO;
        l.IMP = b.AIMP;
        l.CODIVA = b.ACODIVA;
        l.UM = b.AUM;
        l.QTKG = b.ADASKG;
        l.QTLT15 = b.ADASLT;
        l.DENS15 = b.ADENSITA;
        l.DENSAM = b.ADENSLA;
        l.IDREG = b.AIDREG;
        found.push_back(l);
    }
    // When no row matches, header and lines are left untouched.
    if (found.empty()) return false;
    // Supplier and date come from the arguments. The number comes from the row, so OCARNUM keeps
    // its stored padding.
    header.ACODFOR = supplier;
    header.ACARDEL = date;
    header.AMODO = 2;
    header.OCODFOR = supplier;
    header.OCARDEL = date;
    header.OCARNUM = header.ACARNUM;
    header.OSTAMP = stamp;
    lines = std::move(found);
    return true;
}

bool MCAR_SALVA(const LoadHeader& h, std::vector<LoadLine>& lines, const rt::Decimal& total,
                bool quiet) {
    if (!headerComplete(h)) return false;
    const bool stored = h.AMODO == 2;
    std::vector<LoadLine*> rows;
    for (LoadLine& line : lines) {
        // Every IDREG is reset first, so lines that are not written end with 0.
        line.IDREG = 0;
        if (saved(line)) rows.push_back(&line);
    }
    // A stored receipt may be saved without lines: its rows are deleted, and the ledger is called
    // with mode 3.
    if (rows.empty() && !stored) {
        rt::ui().alert(QString::fromUtf8("Nessun rigo con descrizione e quantità da registrare !"),
                       rt::PRG_TIT);
        return false;
    }
    const QString reference = receiptReference(h.ACARNUM, h.ACARDEL, h.ACODFOR);
    data::DocumentSave save(QStringLiteral("Carico magazzino ") + reference);
    if (!save) return false;
    QStringList identities = {receiptIdentity(h.ACODFOR, h.ACARDEL, h.ACARNUM)};
    // Both identities are locked when the key changes, which keeps another workstation off both
    // the old receipt and the new one.
    if (stored) identities << receiptIdentity(h.OCODFOR, h.OCARDEL, h.OCARNUM);
    if (!save.lock(identities, QStringLiteral("Il carico ") + reference +
                                   QString::fromUtf8(" è in uso su un'altra postazione.\n"
                                                     "Riprovare ?"))) {
        tellReceiptBusy(reference);
        return false;
    }
    std::vector<data::DocumentRows> previous;
    if (stored) previous.push_back(storedReceiptRows(h.OCODFOR, h.OCARDEL, h.OCARNUM));
    // For a new receipt the vector is empty, so nothing is held.
    if (!data::holdDocumentRows(previous)) {
        tellReceiptBusy(reference);
        return false;
    }
    if (stored && !storedReceiptStands(h, previous.front())) return false;
    // An empty set of rows to replace, used for a new receipt.
    const data::DocumentRows none;
    if (keyHeldByAnother(h, previous.empty() ? none : previous.front())) {
        rt::ui().stop(QString::fromUtf8("Esiste già il carico ") + reference +
                      QStringLiteral(" !\n") + kNothingChanged);
        return false;
    }

    StockPoster poster;
    // The old rows are deleted and taken back before the new rows are written.
    if (stored && !MCAR_DEL(previous.front(), poster)) {
        if (!quiet) alertNotPosted();
        return false;
    }
    // The name is read from the supplier file at save time and is written into every row and
    // passed to the ledger.
    const QString supplier = supplierName(h.ACODFOR, h.ADESFOR);
    if (!writeLoadRows(h, supplier, rows)) {
        tellReceiptBusy(reference);
        return false;
    }
    if (!AGG_CAR(h, rows, poster)) {
        if (!quiet) alertNotPosted();
        return false;
    }
    // anyRow is false only when no line was worth saving.
    const rt::Value posted = postSupplierLedger(h, supplier, total, !rows.empty());
    if (!posted.logical()) {
        // A text answer is shown as it is; any other false answer is reported as the supplier's
        // movements being in use.
        rt::ui().stop(QStringLiteral("Il carico ") + reference + QStringLiteral(": ") +
                      (posted.isText()
                           ? posted.text() + QStringLiteral(".\n") + kNothingChanged
                           : QString::fromUtf8("i movimenti del fornitore sono in "
                                               "uso su un'altra postazione.\n") +
                                 kNothingChanged + QString::fromUtf8(" Riprovare più tardi.")));
        return false;
    }
    // Reached only after every step has succeeded; each earlier return leaves the save
    // uncommitted.
    save.commit();
    if (!quiet) rt::ui().info(QStringLiteral("CARICO MAGAZZINO SALVATO !"), rt::PRG_TIT);
    return true;
}

}  // namespace warehouse
