/*
 * Saves, changes and deletes an invoice inside one DocumentSave. FAT_REG takes a new invoice's
 * number, locks the identities of the new and stored keys, holds the stored header, line and issue
 * rows and checks them against the stamp taken at load. It then rewrites the header and lines,
 * replaces the issue rows and posts the ledger through AGG_CONT when that function exists.
 * loadDocument is the read side: it fills the buffer and rows and records the O* key and stamp
 * that FAT_REG uses to find the stored version. DocumentNoun builds the refusal messages, and the
 * final messages and print questions are queued to run once the save stands.
 */
#include "sales/invoices/InvoiceSave.h"

#include "config/Settings.h"
#include "data/Table.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/HeldRows.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/VatRates.h"
#include "tables/Series.h"

namespace sales {

namespace {

using invoice::letterSuffix;

// Only the two settings FAT_TOT needs here, both false unless configured.
config::Settings invoiceTotalsSettings() {
    return config::Settings::read(
        {{QStringLiteral("C_IVACON"), false}, {QStringLiteral("C_PULT"), false}});
}

// For example, number 12 with letter "A" gives "n. 12/A del " and the date as displayed; a blank
// letter gives "n. 12 del " and the date.
QString savedInvoiceReference(int number, const QString& letter, const rt::Date& date) {
    return QStringLiteral("n. ") + QString::number(number) + letterSuffix(letter) +
           QStringLiteral(" del ") + date.toDisplay();
}

// The item of the first grid row as the choice of series and the DAS question see it.
std::optional<QString> firstRowItemKind(const MOV_X& rows) {
    // Returns nullopt when there are no rows, the code is blank, the items table does not open, or
    // the seek lands on a different code. The stored code is trimmed before the comparison because
    // the seek can stop on the next key.
    if (rows.empty()) return std::nullopt;
    const QString code = rt::alltrim(rows.front().CODART);
    data::Table items(parties::kItemTable);
    if (!items || code.isEmpty()) return std::nullopt;
    items->selectTag(1);
    items->seek(rt::Value(code));
    if (items->eof() || rt::alltrim(items->get(parties::itemf::CODART).text()) != code)
        return std::nullopt;
    return rt::alltrim(items->get(parties::itemf::TIPART).text());
}

// The number of a new invoice, taken for good: the series picked by hand, else the series of
// the first row's item kind. false when none could be taken (the user was told).
bool takeInvoiceNumber(InvoiceBuffer& b, const MOV_X& rows) {
    // AEMIREC above zero means a series row was picked by hand (FAT_CAMBIO sets it), so that row
    // is used. Otherwise EMI_PRG takes the next number for good (true) from the series that
    // matches the first row's item kind.
    const tables::SeriesResult taken =
        b.AEMIREC > 0
            ? tables::EMI_SELE(QStringLiteral("F"), b.AEMIREC)
            : tables::EMI_PRG(QStringLiteral("F"), true, tables::FirstItem{firstRowItemKind(rows)});
    if (taken.failed()) return false;  // the series box already said why
    // A series that is not found, or one that gives 0 or a negative number, is refused in the same
    // way as having no series at all.
    if (!taken.found() || taken.value().number <= 0) {
        rt::ui().stop(
            QStringLiteral("Nessun Emittente Documento per le Fatture !\n"
                           "Inserirlo in Anagrafiche - Emittenti Documento: la "
                           "fattura non è stata salvata."));
        return false;
    }
    b.AFATNUM = static_cast<int>(taken.value().number);
    b.AFATLET = taken.value().letter;
    return true;
}

// A row is stored when it has a description or a non-zero amount; a row with a blank description
// and a zero amount is dropped and gets no posting row.
bool worthStoring(const DocumentRow& r) {
    return !rt::isBlank(r.DESART) || !r.IMPORTO.isZero();
}

// The customer ledger and due dates through the accounts, when they are there: what AGG_CONT
// answers (.T. when posted; .F. when their rows are in use elsewhere, or what failed).
rt::Value postInvoiceLedger(InvoiceBuffer& b, int mode, bool keepDueDates) {
    // When AGG_CONT is not there, true is returned, so the save goes on without a ledger.
    const QString name = QStringLiteral("AGG_CONT");
    if (!rt::hasFunction(name)) return rt::Value(true);
    const bool isNew = mode == kInvoiceNew;
    // For a new invoice, positions 8 to 11, the stored key, repeat the new key. Positions 15 to 22
    // carry the four due dates and then the four amounts, and the last position carries
    // keepDueDates.
    rt::Args a = {rt::Value(mode),
                  rt::Value(QStringLiteral("F")),
                  rt::Value(b.AFATDEL),
                  rt::Value(b.AFATNUM),
                  rt::Value(b.AFATLET),
                  rt::Value(b.ATOTFAT),
                  rt::Value(b.ACODCLI),
                  rt::Value(b.ADESCLI),
                  rt::Value(isNew ? b.AFATDEL : b.OFATDEL),
                  rt::Value(isNew ? b.AFATNUM : b.OFATNUM),
                  rt::Value(isNew ? b.AFATLET : b.OFATLET),
                  rt::Value(isNew ? b.ACODCLI : b.OCODCLI),
                  rt::Value(b.ADESPAG),
                  rt::Value(b.ACODPAG),
                  rt::Value(b.ATOTFAT),
                  rt::Value(b.ASCADE1),
                  rt::Value(b.ASCADE2),
                  rt::Value(b.ASCADE3),
                  rt::Value(b.ASCADE4),
                  rt::Value(b.ASCDIMP1),
                  rt::Value(b.ASCDIMP2),
                  rt::Value(b.ASCDIMP3),
                  rt::Value(b.ASCDIMP4),
                  rt::Value(keepDueDates)};
    const rt::Value posted = rt::callFunctionOn(name, a);
    // The due dates and amounts are read back from the argument list, as AGG_CONT left them, but
    // only while the list still has those positions.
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

// Each question needs the header just written, found by its key, so that the print functions get
// an alias standing on it; when it is not found, the question is skipped.
void askInvoicePrints(InvoiceBuffer& b, int mode, const MOV_X& rows) {
    // The question only where the print is there to answer it.
    if (rt::hasFunction(QStringLiteral("FAT_PRINT"))) {
        data::Table headers(kInvoiceTable);
        if (!headers || !invoice::seekInvoice(*headers, b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET))
            return;
        if (rt::ui().yesNo(printQuestion(mode, b.AFATNUM, b.AFATLET, b.AFATDEL),
                           QStringLiteral("Fattura")))
            rt::callFunction(QStringLiteral("FAT_PRINT"), {rt::Value(headers.alias())});
    }
    if (mode != kInvoiceNew) return;
    // The DAS question is asked only for a new invoice whose first row's item kind is "C" or "A".
    const std::optional<QString> kind = firstRowItemKind(rows);
    if (!kind || (*kind != QLatin1String("C") && *kind != QLatin1String("A"))) return;
    data::Table headers(kInvoiceTable);
    if (!headers || !invoice::seekInvoice(*headers, b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET))
        return;
    if (!rt::ui().yesNo(QStringLiteral("Stampare DAS ?"), QStringLiteral("DAS"))) return;
    // ASSEGNA_DAS gets only the invoice key, not this area, so the position is saved here and
    // restored before DAS_PRINT reads the row.
    const std::uint32_t recno = headers->recno();
    ASSEGNA_DAS(b.ACODCLI, b.AFATDEL, b.AFATNUM, b.AFATLET);
    headers->goTo(recno);  // read again: the DAS number may just have been written
    rt::callFunction(QStringLiteral("DAS_PRINT"), {rt::Value(headers.alias())});
}

// A change or delete is named by the O* key it was loaded with, so the messages name the stored
// invoice even when the dialog edited its key.
QString storedReference(const InvoiceBuffer& b, int mode) {
    return mode == kInvoiceNew ? savedInvoiceReference(b.AFATNUM, b.AFATLET, b.AFATDEL)
                               : savedInvoiceReference(b.OFATNUM, b.OFATLET, b.OFATDEL);
}

const invoice::DocumentNoun kInvoiceNoun{QStringLiteral("La fattura"), QStringLiteral("a")};

QString invoiceBusyText(const InvoiceBuffer& b, int mode) {
    return kInvoiceNoun.busyQuestion(storedReference(b, mode));
}

void tellInvoiceBusy(const InvoiceBuffer& b, int mode) {
    kInvoiceNoun.tellBusy(storedReference(b, mode), mode == kInvoiceDeleted);
}

// A new invoice has no number yet, so it is named by its date and customer; FAT_REG renames the
// save once the number is taken.
QString invoiceDocumentName(const InvoiceBuffer& b, int mode) {
    if (mode == kInvoiceNew)
        return QStringLiteral("Nuova fattura del ") + b.AFATDEL.toDisplay() +
               QStringLiteral(" al cliente ") + QString::number(b.ACODCLI);
    return QStringLiteral("Fattura ") + storedReference(b, mode);
}

}  // namespace

namespace invoice {

// Uses the already open area under alias, which must stand on a header. The O* copies keep the
// stored key for FAT_REG, and the stamp collects the header and each of its lines for
// storedVersionStands. Lines are walked from the seek on tag 1 while sameKey holds, keeping those
// that ours accepts. When the line table does not open, only the header is loaded. FAT_TOT then
// recomputes the totals from the rows.
bool loadDocument(const QString& alias, InvoiceBuffer& b, MOV_X& rows, const QString& lineTable) {
    data::Table headers = data::Table::borrowed(alias);
    if (!headers || headers->eof()) return false;
    invoiceModule().load(b, *headers);
    // The payment code is stored as its text through the "99999" picture.
    b.ASRCPAG = rt::transform(rt::Value(b.ACODPAG), QStringLiteral("99999"));
    b.OFATDEL = b.AFATDEL;
    b.OFATNUM = b.AFATNUM;
    b.OFATLET = b.AFATLET;
    b.OCODCLI = b.ACODCLI;
    b.OSTAMP = data::RowStamp();
    b.OSTAMP.add(*headers);
    data::Table lines(lineTable);
    if (lines) {
        DocumentRows s = lineRows(b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET);
        lines->selectTag(1);
        lines->seek(rt::Value(s.seekKey), true);
        InvoiceLineBuffer l;
        for (; !lines->eof() && s.sameKey(*lines); lines->skip()) {
            if (!s.ours(*lines)) continue;
            b.OSTAMP.add(*lines);
            invoiceLineModule().load(l, *lines);
            DocumentRow r;
            // Item codes are right-trimmed and padded to 15 characters, so the grid gets codes of
            // the same width.
            r.CODART = rt::padRight(rt::rtrim(l.ACODART), 15);
            r.DESART = l.ADESART;
            r.CODIVA = l.ACODIVA;
            r.QT = l.AQT;
            r.PU = l.APU;
            r.IMPORTO = l.AIMP;
            r.UM = l.AUM;
            r.QTKG = l.ADASKG;
            r.QTLT15 = l.ADASLT;
            r.DENS15 = l.ADENSITA;
            r.DENSAM = l.ADENSLA;
            rows.push_back(r);
        }
    }
    FAT_TOT(rows, b, vatListRates(), invoiceTotalsSettings());
    return true;
}

void refreshCustomer(InvoiceBuffer& b) {
    data::Table customers(parties::kCustomerTable);
    if (!customers) return;
    customers->selectTag(1);
    customers->seek(rt::Value(b.ACODCLI));
    // A seek can stop on the next code, so a customer no longer in the table leaves the buffer's
    // copy unchanged.
    if (customers->eof() || customers->get(QStringLiteral("CODCLI")).number().toInt() != b.ACODCLI)
        return;
    auto text = [&customers](const char* field) {
        return rt::rtrim(customers->get(QString::fromLatin1(field)).text());
    };
    b.ADESCLI = text("DESCLI");
    b.ADESAGG = text("DESAGG");
    b.AVIA = text("VIA");
    b.ACITTA = text("CITTA");
    b.APROV = text("PROV");
    b.ACAP = text("CAP");
    b.APIVA = text("PIVA");
    b.ACODFISC = text("CODFISC");
    b.ATELEFONO = text("TELEFONO");
    b.AFAX = text("FAX");
    b.ACELL = text("CELL");
}

// For each row worth storing, appends a record, fills a blank line buffer from the header key and
// the row, writes, commits and unlocks it. If an append fails midway, the lines already written
// stay in the table until FAT_REG's save puts them back.
std::optional<std::vector<warehouse::PostingRow>> writeDocumentLines(const QString& lineTable,
                                                                     const InvoiceBuffer& b,
                                                                     const MOV_X& rows) {
    std::vector<warehouse::PostingRow> postings;
    data::Table lines(lineTable);
    if (!lines) return std::nullopt;
    const auto& module = invoiceLineModule();
    for (const DocumentRow& r : rows) {
        if (!worthStoring(r)) continue;
        if (!lines->append()) return std::nullopt;
        InvoiceLineBuffer l = module.blank();
        l.AFATNUM = b.AFATNUM;
        l.AFATLET = b.AFATLET;
        l.AFATDEL = b.AFATDEL;
        l.ACODCLI = b.ACODCLI;
        l.ACITTA = b.ACITTA;
        l.ACODART = r.CODART;
        l.ADESART = r.DESART;
        l.ACODIVA = r.CODIVA;
        l.AQT = r.QT;
        l.APU = r.PU;
        l.AIMP = r.IMPORTO;
        l.AUM = r.UM;
        l.ADASKG = r.QTKG;
        l.ADASLT = r.QTLT15;
        l.ADENSITA = r.DENS15;
        l.ADENSLA = r.DENSAM;
        module.repl(*lines, l);
        lines->commit();
        lines->unlock();
        // The posting row is read back from the written record rather than taken from r, so the
        // postings carry the values as the table holds them.
        auto number = [&lines](const char* f) {
            return lines->get(QString::fromLatin1(f)).number();
        };
        auto text = [&lines](const char* f) { return lines->get(QString::fromLatin1(f)).text(); };
        warehouse::PostingRow p;
        p.CODART = rt::rtrim(text("CODART"));
        p.DESART = rt::rtrim(text("DESART"));
        p.QT = number("QT");
        p.PU = number("PU");
        p.IMP = number("IMP");
        p.QTKG = number("DASKG");
        p.QTLT15 = number("DASLT");
        p.DENS15 = number("DENSITA");
        p.DENSAM = number("DENSLA");
        p.UM = text("UM");
        p.CODIVA = static_cast<int>(number("CODIVA").toInt());
        postings.push_back(p);
    }
    return postings;
}

bool keyHeldByAnother(rt::WorkArea& headers, const InvoiceBuffer& b, const DocumentRows& replaced) {
    return keyHeldElsewhere(headers, headerRows(b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET),
                            replaced);
}

// With ending "o" and deleting true, this gives "Non è stato cancellato: nulla è stato
// modificato."
QString DocumentNoun::notDone(bool deleting) const {
    return QStringLiteral("Non è ") + stem("stat") +
           (deleting ? QStringLiteral(" cancellat") : QStringLiteral(" salvat")) + ending +
           QString::fromUtf8(": nulla è stato modificato.");
}

QString DocumentNoun::busyQuestion(const QString& reference) const {
    return name + QLatin1Char(' ') + reference +
           QString::fromUtf8(" è in uso su un'altra postazione.\nRiprovare ?");
}

void DocumentNoun::tellBusy(const QString& reference, bool deleting) const {
    rt::ui().stop(name + QLatin1Char(' ') + reference +
                  QString::fromUtf8(" è in uso su un'altra postazione.\n") + notDone(deleting) +
                  QString::fromUtf8(" Riprovare più tardi."));
}

// The name's first two characters are lowercased to fit mid-sentence: "La fattura" becomes "la
// fattura", and "Il DAS Trasferimento" becomes "il DAS Trasferimento".
void DocumentNoun::tellTableBusy(const QString& table, bool deleting) const {
    rt::ui().stop(QStringLiteral("L'archivio ") + table +
                  QString::fromUtf8(" è occupato da un altro utente: ") + name.left(2).toLower() +
                  name.mid(2) + QString::fromUtf8(" non è ") + stem("stat") +
                  (deleting ? QStringLiteral(" cancellat") : QStringLiteral(" salvat")) + ending +
                  QString::fromUtf8(", nulla è stato modificato. Riprovare più tardi."));
}

void DocumentNoun::tellNotPosted(const QString& reference, const rt::Value& answer,
                                 bool deleting) const {
    // A text answer is shown as the reason; any other answer is reported as the accounts or due
    // dates being in use elsewhere.
    if (answer.isText()) {
        rt::ui().stop(name + QLatin1Char(' ') + reference + QStringLiteral(": ") + answer.text() +
                      QStringLiteral(".\n") + notDone(deleting));
        return;
    }
    rt::ui().stop(name + QLatin1Char(' ') + reference +
                  QString::fromUtf8(": i movimenti contabili o le scadenze del cliente sono in "
                                    "uso su un'altra postazione.\n") +
                  notDone(deleting) + QString::fromUtf8(" Riprovare più tardi."));
}

// No held header rows means the stored invoice was deleted elsewhere; the wording differs between
// a delete (already deleted) and a change (changes not saved). Otherwise the held header and lines
// are compared with the stamp taken at load.
bool storedVersionStands(const data::RowStamp& loaded, bool deleting, const DocumentRows& header,
                         const DocumentRows& lines, const DocumentNoun& noun,
                         const QString& reference) {
    const QString named = noun.name + QLatin1Char(' ') + reference;
    if (header.held.empty()) {
        rt::ui().alert(named + (deleting ? QStringLiteral(" era già ") + noun.stem("stat") +
                                               QStringLiteral(" cancellat") + noun.ending +
                                               QString::fromUtf8(" da un'altra postazione !")
                                         : QStringLiteral(" è ") + noun.stem("stat") +
                                               QStringLiteral(" cancellat") + noun.ending +
                                               QString::fromUtf8(" da un'altra postazione !\nLe "
                                                                 "modifiche non sono state "
                                                                 "salvate.")));
        return false;
    }
    if (sameStoredVersion(loaded, header, lines)) return true;
    rt::ui().alert(
        named + QStringLiteral(" è ") + noun.stem("stat") + QStringLiteral(" modificat") +
        noun.ending + QString::fromUtf8(" da un'altra postazione dopo che è ") + noun.stem("stat") +
        QStringLiteral(" apert") + noun.ending + QStringLiteral(" !\n") + noun.notDone(deleting) +
        QStringLiteral(" Riaprire ") + noun.name.left(2).toLower() + noun.name.mid(2) +
        QString::fromUtf8(" per vederl") + noun.ending + QString::fromUtf8(" com'è ora."));
    return false;
}

}  // namespace invoice

// For example, "Stampare la Fattura n. 12 del " plus the date and " ?" for a new invoice, and
// "Ristampare ..." for any other mode.
QString printQuestion(int mode, int number, const QString& letter, const rt::Date& date) {
    return (mode == kInvoiceNew ? QStringLiteral("Stampare") : QStringLiteral("Ristampare")) +
           QStringLiteral(" la Fattura ") + savedInvoiceReference(number, letter, date) +
           QStringLiteral(" ?");
}

bool FAT_RIE(const QString& alias, InvoiceBuffer& b, MOV_X& rows) {
    return invoice::loadDocument(alias, b, rows, kInvoiceLineTable);
}

// Returns nullopt on every refusal, after the user has been told (except for an out-of-range
// mode). On success it returns the key written; for a delete, that is the key left in the buffer.
std::optional<InvoiceIdentity> FAT_REG(InvoiceBuffer& b, int mode, const MOV_X& rows, bool quiet,
                                       bool noPrint, bool keepDueDates) {
    if (mode < kInvoiceNew || mode > kInvoiceDeleted) return std::nullopt;
    // Everything the save writes, the number taken included, is put back when it cannot be
    // done whole: a refusal half-way changes nothing.
    data::DocumentSave save(invoiceDocumentName(b, mode));
    if (!save) return std::nullopt;
    // The number is taken inside the save, so a later refusal puts it back with everything else;
    // the save's name then changes to the numbered invoice.
    if (mode == kInvoiceNew) {
        if (!takeInvoiceNumber(b, rows)) return std::nullopt;
        save.describe(QStringLiteral("Fattura ") + storedReference(b, mode));
    }
    // The new key is always locked. A change or delete also locks the stored key, so editing a key
    // holds both the old and the new identity.
    QStringList identities = {invoice::identity(b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET)};
    if (mode != kInvoiceNew)
        identities << invoice::identity(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET);
    if (!save.lock(identities, invoiceBusyText(b, mode))) {
        tellInvoiceBusy(b, mode);
        return std::nullopt;
    }
    // The order matters: index 0 is the header and index 1 the lines, which storedVersionStands
    // reads; back() is the issue rows, which go to replaceIssueRows. For a new invoice, the list
    // stays empty.
    std::vector<DocumentRows> previous;
    if (mode != kInvoiceNew) {
        previous.push_back(invoice::headerRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET));
        previous.push_back(invoice::lineRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET));
        previous.push_back(invoice::issueRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET));
    }
    if (!holdDocumentRows(previous)) {
        tellInvoiceBusy(b, mode);
        return std::nullopt;
    }
    if (mode != kInvoiceNew &&
        !invoice::storedVersionStands(b.OSTAMP, mode == kInvoiceDeleted, previous[0], previous[1],
                                      kInvoiceNoun, storedReference(b, mode)))
        return std::nullopt;
    data::Table headers(kInvoiceTable);
    if (!headers) return std::nullopt;
    // A delete writes no header, so it needs neither the numbering lock nor the duplicate check.
    if (mode != kInvoiceDeleted) {
        // No other program adds a header until this one is written.
        if (!headers->table().lockNumbering()) {
            kInvoiceNoun.tellTableBusy(kInvoiceTable, false);
            return std::nullopt;
        }
        const DocumentRows none;
        // A new invoice passes an empty set, so any header already under its key counts as a
        // duplicate. A change excludes its own stored header.
        if (invoice::keyHeldByAnother(*headers, b, previous.empty() ? none : previous.front())) {
            headers->table().unlockNumbering();
            rt::ui().stop(QStringLiteral("Esiste già la fattura ") +
                          savedInvoiceReference(b.AFATNUM, b.AFATLET, b.AFATDEL) +
                          QStringLiteral(" del cliente ") + QString::number(b.ACODCLI) +
                          QString::fromUtf8(" !\nLa fattura non è stata salvata."));
            return std::nullopt;
        }
    }

    // Deletes every held set except the last: with three sets, that is the header (i=0) and the
    // lines (i=1). The issue rows are left to replaceIssueRows, which deletes them itself.
    for (std::size_t i = 0; i + 1 < previous.size(); ++i) deleteHeldRows(previous[i]);
    std::vector<warehouse::PostingRow> postings;
    // A delete writes no header and no lines, so postings stays empty and replaceIssueRows only
    // removes the stored issue rows.
    if (mode != kInvoiceDeleted) {
        invoice::refreshCustomer(b);
        if (!headers->append()) {
            kInvoiceNoun.tellTableBusy(kInvoiceTable, false);
            return std::nullopt;
        }
        invoiceModule().repl(*headers, b);
        headers->commit();
        headers->unlock();
        // The numbering lock is released only once the new header is committed, so no other header
        // can be added under the same key in between.
        headers->table().unlockNumbering();
        std::optional<std::vector<warehouse::PostingRow>> written =
            invoice::writeDocumentLines(kInvoiceLineTable, b, rows);
        if (!written) {
            kInvoiceNoun.tellTableBusy(kInvoiceLineTable, false);
            return std::nullopt;
        }
        postings = std::move(*written);
    }
    headers.close();

    DocumentRows none;
    if (!invoice::replaceIssueRows(postings, previous.empty() ? none : previous.back(), b))
        return std::nullopt;
    // Due dates are kept only for a change; a new invoice and a delete always pass false.
    const rt::Value posted = postInvoiceLedger(b, mode, keepDueDates && mode == kInvoiceChanged);
    if (!posted.logical()) {
        kInvoiceNoun.tellNotPosted(storedReference(b, mode), posted, mode == kInvoiceDeleted);
        return std::nullopt;
    }
    // The message and the print questions once the save stands: a document that saves its
    // invoice within its own save (a voucher withdrawal) may still be put back until then,
    // and nothing is printed while its locks are held.
    if (!quiet) {
        const char* text = mode == kInvoiceNew       ? "FATTURA SALVATA !"
                           : mode == kInvoiceChanged ? "FATTURA AGGIORNATA !"
                                                     : "FATTURA CANCELLATA !";
        // Queued rather than shown now, so no message appears while the save could still be put
        // back or its locks are held.
        data::DocumentSave::whenDone([text] { rt::ui().info(QString::fromLatin1(text)); });
    }
    if (!noPrint && mode != kInvoiceDeleted)
        data::DocumentSave::whenDone(
            [saved = b, mode, rows]() mutable { askInvoicePrints(saved, mode, rows); });
    save.commit();
    b.NOK = 2;
    return InvoiceIdentity{b.AFATNUM, b.AFATLET, b.AFATDEL};
}

}  // namespace sales
