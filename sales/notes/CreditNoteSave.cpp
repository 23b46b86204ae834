/*
 * Loads and saves credit notes and works out their totals. headerRows and lineRows describe where
 * a note's stored rows are: a seek key, a predicate that ends the scan at the first row with
 * another date, number or customer, and a letter filter that skips rows without ending the scan.
 * NOT_RIE fills the buffer from a header and its lines. It copies the key into the O… fields and
 * stamps every row read. NOT_REG uses those O… fields and the stamp inside one DocumentSave, in
 * this order: take a number (new notes), lock identities, hold and check the stored rows, guard
 * the key, delete the old rows, write the header and lines, post the ledger, and commit.
 */
#include "sales/notes/CreditNoteSave.h"

#include "config/Settings.h"
#include "data/Table.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/CustomerCopy.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/VatRates.h"
#include "tables/Series.h"

namespace sales {

namespace creditnote {

// The letter is not in the seek key, so a note with the same date, number and customer but another
// letter is skipped by ours instead of stopping the scan.
DocumentRows headerRows(const rt::Date& date, int number, int customer, const QString& letter) {
    DocumentRows s;
    s.table = kCreditNoteTable;
    s.tag = kCreditNoteKeyTagNumber;
    s.seekKey = creditNoteKey(date, number, customer);
    s.sameKey = [=](const rt::WorkArea& r) {
        return r.get(QStringLiteral("NOTDEL")).date() == date &&
               r.get(QStringLiteral("NOTNUM")).number().toInt() == number &&
               r.get(QStringLiteral("CODCLI")).number().toInt() == customer;
    };
    s.ours = [=](const rt::WorkArea& r) {
        return invoice::sameLetter(r.get(QStringLiteral("NOTLET")).text(), letter);
    };
    return s;
}

// Same key and predicates, so line rows are matched on the same four fields as headers.
DocumentRows lineRows(const rt::Date& date, int number, int customer, const QString& letter) {
    DocumentRows s = headerRows(date, number, customer, letter);
    s.table = kCreditNoteLineTable;
    s.tag = 1;
    return s;
}

// Example: number 12, customer 305 and letter "A " give "NOT|<dtos date>|12|305|A". Trimming makes
// "A" and "A " lock the same note.
QString identity(const rt::Date& date, int number, int customer, const QString& letter) {
    return QStringLiteral("NOT|") + QString::fromStdString(date.dtos()) + QLatin1Char('|') +
           QString::number(number) + QLatin1Char('|') + QString::number(customer) +
           QLatin1Char('|') + rt::alltrim(letter);
}

QString reference(int number, const QString& letter, const rt::Date& date) {
    return QStringLiteral("n. ") + QString::number(number) + invoice::letterSuffix(letter) +
           QStringLiteral(" del ") + date.toDisplay();
}

}  // namespace creditnote

namespace {

using creditnote::reference;

// A new note is named by its A… fields, which hold the number just taken. A changed or deleted
// note is named by the key it was loaded with, even if the user edited the key.
QString storedNoteReference(const CreditNoteBuffer& b, int mode) {
    return mode == kInvoiceNew ? reference(b.ANOTNUM, b.ANOTLET, b.ANOTDEL)
                               : reference(b.ONOTNUM, b.ONOTLET, b.ONOTDEL);
}

const invoice::DocumentNoun kNoteNoun{QStringLiteral("La nota di credito"), QStringLiteral("a")};

QString noteBusyQuestion(const CreditNoteBuffer& b, int mode) {
    return kNoteNoun.busyQuestion(storedNoteReference(b, mode));
}

void tellNoteBusy(const CreditNoteBuffer& b, int mode) {
    kNoteNoun.tellBusy(storedNoteReference(b, mode), mode == kInvoiceDeleted);
}

// A new note has no number when the save is opened, so its name uses the date and the customer.
// NOT_REG renames the save once the number is taken.
QString noteDocumentName(const CreditNoteBuffer& b, int mode) {
    if (mode == kInvoiceNew)
        return QStringLiteral("Nuova nota di credito del ") + b.ANOTDEL.toDisplay() +
               QStringLiteral(" al cliente ") + QString::number(b.ACODCLI);
    return QStringLiteral("Nota di credito ") + storedNoteReference(b, mode);
}

// The number of a new note, taken for good from the first credit-note series. false when
// none could be taken (the user was told).
bool takeNoteNumber(CreditNoteBuffer& b) {
    const tables::SeriesResult taken = tables::EMI_PRG(QStringLiteral("N"), true);
    if (taken.failed()) return false;  // the series box already said why
    // A found series whose number is 0 or negative counts as no series.
    if (!taken.found() || taken.value().number <= 0) {
        rt::ui().stop(
            QString::fromUtf8("Nessun Emittente Documento per le Note di Credito !\n"
                              "Inserirlo in Anagrafiche - Emittenti Documento: la nota di "
                              "credito non è stata salvata."));
        return false;
    }
    b.ANOTNUM = static_cast<int>(taken.value().number);
    b.ANOTLET = rt::padRight(taken.value().letter, 2);
    return true;
}

bool noteRowWorthStoring(const DocumentRow& r) {
    return !rt::isBlank(r.DESART) || !r.IMPORTO.isZero();
}

// The lines of the rows worth storing; false when a line could not be added.
bool writeNoteLines(const CreditNoteBuffer& b, const MOV_X& rows) {
    // Lines start from module.blank(), so any field not set here gets the blank value. The
    // header's key fields are copied so that lineRows finds the lines later. Each line is
    // committed and unlocked before the next one.
    data::Table lines(kCreditNoteLineTable);
    if (!lines) return false;
    const auto& module = creditNoteLineModule();
    for (const DocumentRow& r : rows) {
        if (!noteRowWorthStoring(r)) continue;
        // Lines already appended stay until NOT_REG's save puts them back.
        if (!lines->append()) return false;
        CreditNoteLineBuffer l = module.blank();
        l.ANOTNUM = b.ANOTNUM;
        l.ANOTLET = b.ANOTLET;
        l.ANOTDEL = b.ANOTDEL;
        l.ACODCLI = b.ACODCLI;
        l.ACITTA = b.ACITTA;
        l.ACODART = r.CODART;
        l.ADESART = r.DESART;
        l.ACODIVA = r.CODIVA;
        l.AQT = r.QT;
        l.APU = r.PU;
        l.AIMP = r.IMPORTO;
        module.repl(*lines, l);
        lines->commit();
        lines->unlock();
    }
    return true;
}

// The customer ledger row (negative: kind "N") and the due dates through the accounts, when
// they are there; no payment text, so no receipt is recorded. What AGG_CONT answers: .T. when
// posted, else why not.
rt::Value postNoteLedger(CreditNoteBuffer& b, int mode) {
    const QString name = QStringLiteral("AGG_CONT");
    // Without an AGG_CONT function, the note counts as posted.
    if (!rt::hasFunction(name)) return rt::Value(true);
    const bool isNew = mode == kInvoiceNew;
    // The thirteenth argument is the empty payment text. A new note passes its own key as the
    // "old" key. Arguments 15–22 are the due dates and their amounts, which AGG_CONT may rewrite
    // in place.
    rt::Args a = {rt::Value(mode),
                  rt::Value(QStringLiteral("N")),
                  rt::Value(b.ANOTDEL),
                  rt::Value(b.ANOTNUM),
                  rt::Value(b.ANOTLET),
                  rt::Value(b.ATOTNOT),
                  rt::Value(b.ACODCLI),
                  rt::Value(b.ADESCLI),
                  rt::Value(isNew ? b.ANOTDEL : b.ONOTDEL),
                  rt::Value(isNew ? b.ANOTNUM : b.ONOTNUM),
                  rt::Value(isNew ? b.ANOTLET : b.ONOTLET),
                  rt::Value(isNew ? b.ACODCLI : b.OCODCLI),
                  rt::Value(QString()),
                  rt::Value(b.ACODPAG),
                  rt::Value(b.ATOTFAT),
                  rt::Value(b.ASCADE1),
                  rt::Value(b.ASCADE2),
                  rt::Value(b.ASCADE3),
                  rt::Value(b.ASCADE4),
                  rt::Value(b.ASCDIMP1),
                  rt::Value(b.ASCDIMP2),
                  rt::Value(b.ASCDIMP3),
                  rt::Value(b.ASCDIMP4)};
    const rt::Value posted = rt::callFunctionOn(name, a);
    // If the callee leaves fewer than 23 arguments, the buffer's due dates are not read back.
    if (a.size() < 23) return posted;
    b.ASCADE1 = a[15].date();
    b.ASCADE2 = a[16].date();
    b.ASCADE3 = a[17].date();
    b.ASCADE4 = a[18].date();
    b.ASCDIMP1 = a[19].number();
    b.ASCDIMP2 = a[20].number();
    b.ASCDIMP3 = a[21].number();
    b.ASCDIMP4 = a[22].number();
    return posted;
}

// Locks the note's identities and holds its stored rows (modes 2 and 3), refusing a version
// that went or changed since it was loaded. false when the save cannot go on (the user was
// told).
bool holdStoredNote(data::DocumentSave& save, CreditNoteBuffer& b, int mode,
                    std::vector<DocumentRows>& previous) {
    // For a change or deletion, both the stored key and the current key are locked. A note whose
    // key was edited then blocks both of them.
    QStringList identities = {creditnote::identity(b.ANOTDEL, b.ANOTNUM, b.ACODCLI, b.ANOTLET)};
    if (mode != kInvoiceNew)
        identities << creditnote::identity(b.ONOTDEL, b.ONOTNUM, b.OCODCLI, b.ONOTLET);
    if (!save.lock(identities, noteBusyQuestion(b, mode))) {
        tellNoteBusy(b, mode);
        return false;
    }
    if (mode == kInvoiceNew) return true;
    previous.push_back(creditnote::headerRows(b.ONOTDEL, b.ONOTNUM, b.OCODCLI, b.ONOTLET));
    previous.push_back(creditnote::lineRows(b.ONOTDEL, b.ONOTNUM, b.OCODCLI, b.ONOTLET));
    // Every stored row is held before any is removed: a row kept elsewhere leaves the note
    // whole instead of half removed and written again beside its remains.
    if (!holdDocumentRows(previous)) {
        tellNoteBusy(b, mode);
        return false;
    }
    // previous[0] holds the header rows and previous[1] the lines. Both are checked against the
    // stamp NOT_RIE took while loading.
    return invoice::storedVersionStands(b.OSTAMP, mode == kInvoiceDeleted, previous[0], previous[1],
                                        kNoteNoun, storedNoteReference(b, mode));
}

// The header and lines under the buffer's key; the customer copy refreshed first. false when
// the save cannot go on (the user was told).
bool writeNote(rt::WorkArea& headers, CreditNoteBuffer& b, int mode) {
    // The customer copy is refreshed before the header is written so the header carries it.
    // unlockNumbering releases the numbering lock NOT_REG took before checking the key.
    refreshCustomerCopy(b);
    if (!headers.append()) {
        tellNoteBusy(b, mode);
        return false;
    }
    creditNoteModule().repl(headers, b);
    headers.commit();
    headers.unlock();
    headers.table().unlockNumbering();
    return true;
}

}  // namespace

bool NOT_RIE(const QString& alias, CreditNoteBuffer& b, MOV_X& rows) {
    data::Table headers = data::Table::borrowed(alias);
    // End of table returns false before anything in the buffer changes.
    if (!headers || headers->eof()) return false;
    creditNoteModule().load(b, *headers);
    // The payment and agent codes are also kept as five-digit picture text.
    b.ASRCPAG = rt::transform(rt::Value(b.ACODPAG), QStringLiteral("99999"));
    b.ASRCAGE = rt::transform(rt::Value(b.ACODAGE), QStringLiteral("99999"));
    // The loaded key is kept apart so a later save can find and replace the stored version even if
    // the key is edited.
    b.ONOTDEL = b.ANOTDEL;
    b.ONOTNUM = b.ANOTNUM;
    b.ONOTLET = b.ANOTLET;
    b.OCODCLI = b.ACODCLI;
    b.AFATDEL = b.ANOTDEL;
    b.ATOTFAT = b.ATOTNOT;
    // The stamp starts from the header, and each line below is added to it, so NOT_REG can spot a
    // change to either.
    b.OSTAMP = data::RowStamp();
    b.OSTAMP.add(*headers);
    data::Table lines(kCreditNoteLineTable);
    // Without the line table, the header alone counts as loaded.
    if (!lines) return true;
    const DocumentRows s = creditnote::lineRows(b.ANOTDEL, b.ANOTNUM, b.ACODCLI, b.ANOTLET);
    lines->selectTag(1);
    lines->seek(rt::Value(s.seekKey), true);
    CreditNoteLineBuffer l;
    for (; !lines->eof() && s.sameKey(*lines); lines->skip()) {
        if (!s.ours(*lines)) continue;
        b.OSTAMP.add(*lines);
        creditNoteLineModule().load(l, *lines);
        DocumentRow r = blankRow();
        // Trailing spaces are removed, then the code is padded to 15 characters.
        r.CODART = rt::padRight(rt::rtrim(l.ACODART), 15);
        r.DESART = l.ADESART;
        r.CODIVA = l.ACODIVA;
        r.QT = l.AQT;
        r.PU = l.APU;
        r.IMPORTO = l.AIMP;
        rows.push_back(r);
    }
    return true;
}

bool NCALC_IVA(const MOV_X& rows, CreditNoteBuffer& b) {
    // Withholding is cleared before CALC_IVA runs.
    b.ARITENU = b.ARITIMP = rt::Decimal();
    // A note's amounts never include VAT, whatever the invoices' setting.
    config::Settings vatExcluded;
    vatExcluded.set(QStringLiteral("C_IVACON"), rt::Value(false));
    CALC_IVA(rows, b, vatListRates(), vatExcluded);
    // Example: a taxable 100.00 with VAT 22.00 gives ATOTNOT 122.00, which is also copied to
    // ATOTFAT.
    b.ATOTNOT = b.ATOTIMP + b.ATOTIVA;
    b.ATOTFAT = b.ATOTNOT;
    b.AFATDEL = b.ANOTDEL;
    return true;
}

bool NOT_TOT(const MOV_X& rows, CreditNoteBuffer& b) {
    return NCALC_IVA(rows, b);
}

std::optional<CreditNoteIdentity> NOT_REG(CreditNoteBuffer& b, int mode, const MOV_X& rows,
                                          bool quiet) {
    // A mode outside new to deleted returns nullopt before a save is opened.
    if (mode < kInvoiceNew || mode > kInvoiceDeleted) return std::nullopt;
    // Everything the save writes, the number taken included, is put back when it cannot be
    // done whole.
    data::DocumentSave save(noteDocumentName(b, mode));
    if (!save) return std::nullopt;
    if (mode == kInvoiceNew) {
        if (!takeNoteNumber(b)) return std::nullopt;
        save.describe(QStringLiteral("Nota di credito ") + storedNoteReference(b, mode));
    }
    std::vector<DocumentRows> previous;
    if (!holdStoredNote(save, b, mode, previous)) return std::nullopt;

    data::Table headers(kCreditNoteTable);
    if (!headers) return std::nullopt;
    // A deletion writes no header, so it takes no numbering lock and skips the duplicate check.
    if (mode != kInvoiceDeleted) {
        // No other program adds a header until this one is written.
        if (!headers->table().lockNumbering()) {
            tellNoteBusy(b, mode);
            return std::nullopt;
        }
        const DocumentRows none;
        // The stored header rows are passed in so the note's own stored version does not count as
        // a clash. A new note has none.
        if (keyHeldElsewhere(*headers,
                             creditnote::headerRows(b.ANOTDEL, b.ANOTNUM, b.ACODCLI, b.ANOTLET),
                             previous.empty() ? none : previous.front())) {
            headers->table().unlockNumbering();
            rt::ui().stop(QStringLiteral("Esiste già la nota di credito ") +
                          reference(b.ANOTNUM, b.ANOTLET, b.ANOTDEL) +
                          QStringLiteral(" del cliente ") + QString::number(b.ACODCLI) +
                          QString::fromUtf8(" !\nLa nota di credito non è stata salvata."));
            return std::nullopt;
        }
    }
    // The old rows go for both a change and a deletion. A change writes the note again, possibly
    // under a new key.
    for (DocumentRows& set : previous) deleteHeldRows(set);
    if (mode != kInvoiceDeleted) {
        if (!writeNote(*headers, b, mode)) return std::nullopt;
        if (!writeNoteLines(b, rows)) {
            tellNoteBusy(b, mode);
            return std::nullopt;
        }
    }
    // The header table is closed before the ledger posting.
    headers.close();

    // The mirrors are set first because AGG_CONT receives ATOTFAT.
    b.ADOCDEL = b.ANOTDEL;
    b.AFATDEL = b.ANOTDEL;
    b.ATOTFAT = b.ATOTNOT;
    const rt::Value posted = postNoteLedger(b, mode);
    // The value AGG_CONT returned is passed on so the message can say why. The save is not
    // committed, so nothing written stays.
    if (!posted.logical()) {
        kNoteNoun.tellNotPosted(storedNoteReference(b, mode), posted, mode == kInvoiceDeleted);
        return std::nullopt;
    }
    // Commits only after the header, the lines and the ledger have all succeeded.
    save.commit();

    if (!quiet) {
        const char* text = mode == kInvoiceNew       ? "NOTA CREDITO SALVATA !"
                           : mode == kInvoiceChanged ? "NOTA CREDITO AGGIORNATA !"
                                                     : "NOTA CREDITO CANCELLATA !";
        rt::ui().info(QString::fromLatin1(text));
    }
    b.NOK = 2;
    // For a new note, this returns the number and letter just taken.
    return CreditNoteIdentity{b.ANOTNUM, b.ANOTLET, b.ANOTDEL};
}

}  // namespace sales
