#include "data/DocumentSave.h"
#include "data/Table.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/transfers/Transfer.h"
#include "tables/Series.h"

namespace sales {

namespace {

using invoice::letterSuffix;

const QString kTransferName = QStringLiteral("DAS Trasferimento");

QString transferReference(int number, const QString& letter, const rt::Date& date) {
    return QStringLiteral("n. ") + QString::number(number) + letterSuffix(letter) +
           QStringLiteral(" del ") + date.toDisplay();
}

QString storedTransferReference(const InvoiceBuffer& b, int mode) {
    return mode == kInvoiceNew ? transferReference(b.AFATNUM, b.AFATLET, b.AFATDEL)
                               : transferReference(b.OFATNUM, b.OFATLET, b.OFATDEL);
}

const invoice::DocumentNoun kTransferNoun{QStringLiteral("Il DAS Trasferimento"),
                                          QStringLiteral("o")};

QString transferBusyText(const InvoiceBuffer& b, int mode) {
    return kTransferNoun.busyQuestion(storedTransferReference(b, mode));
}

void tellTransferBusy(const InvoiceBuffer& b, int mode) {
    kTransferNoun.tellBusy(storedTransferReference(b, mode), mode == kInvoiceDeleted);
}

QString transferDocumentName(const InvoiceBuffer& b, int mode) {
    if (mode == kInvoiceNew)
        return QStringLiteral("Nuovo DAS Trasferimento del ") + b.AFATDEL.toDisplay() +
               QStringLiteral(" al cliente ") + QString::number(b.ACODCLI);
    return kTransferName + QLatin1Char(' ') + storedTransferReference(b, mode);
}

invoice::IssueKind transferIssueKind() {
    invoice::IssueKind k;
    k.doctip = kIssueFromTransfer;
    k.docType = kTransferDocType;
    k.causal = true;
    k.document = QStringLiteral("il DAS Trasferimento");
    k.notSaved = QStringLiteral("non è stato salvato");
    return k;
}

bool leftAsProposed(const InvoiceBuffer& b) {
    return b.PFATNUM > 0 && b.AFATNUM == b.PFATNUM && invoice::sameLetter(b.AFATLET, b.PFATLET);
}

// The number the series gave a new transfer, for one left on its proposal.
struct SeriesOffer {
    int number = 0;
    QString letter;
};

// The number of a new transfer. Its series advances by one at every first save; the number
// shown stands, typed or proposed. Without a DAS series nothing advances. offer: what the
// series gave, when the transfer was left on its proposal (a transfer that another workstation
// saved meanwhile may hold that one: keepOrRenumber decides once appends are held). false when
// the series could not be taken or the transfer has no number (the user was told).
bool takeTransferNumber(InvoiceBuffer& b, std::optional<SeriesOffer>& offer) {
    if (b.AEMIREC > 0) {
        const tables::SeriesResult taken = tables::EMI_SELE(QStringLiteral("S"), b.AEMIREC);
        if (taken.failed()) return false;  // the series box already said why
        if (taken.found() && taken.value().number > 0 && leftAsProposed(b))
            offer = SeriesOffer{static_cast<int>(taken.value().number),
                                rt::padRight(rt::alltrim(taken.value().letter), 2)};
    }
    if (b.AFATNUM > 0) return true;
    rt::ui().stop(b.AEMIREC > 0 ? QString::fromUtf8("Indicare il numero del DAS Trasferimento: "
                                                    "non è stato salvato.")
                                : QString::fromUtf8("Nessun Emittente Documento per i DAS !\n"
                                                    "Indicare il numero del DAS Trasferimento "
                                                    "o inserire l'emittente in Anagrafiche - "
                                                    "Emittenti Documento: il DAS Trasferimento "
                                                    "non è stato salvato."));
    return false;
}

// Whether a stored transfer of the year has the number and letter (tag 2, the number). The
// numbering starts again every year: a transfer of last year still in the folder (the year not
// closed yet) holds none of this year's numbers.
bool transferNumberHeld(rt::WorkArea& headers, int number, const QString& letter, int year) {
    headers.selectTag(2);
    headers.seek(rt::Value(number));
    for (; !headers.eof(); headers.skip()) {
        if (headers.get(QStringLiteral("FATNUM")).number().toInt() != number) return false;
        if (invoice::sameLetter(headers.get(QStringLiteral("FATLET")).text(), letter) &&
            headers.get(QStringLiteral("FATDEL")).date().year() == year)
            return true;
    }
    return false;
}

// A proposal another transfer of its year holds by now takes the series' number instead (or,
// when a transfer holds that one too, the first free one after it), and the user is told once
// the save stands. Run while no other workstation can add a transfer. The number taken is locked
// by the save as the proposal was: a number another save is writing under is passed over,
// and no other workstation can change or delete the transfer until this save ends.
void keepOrRenumber(rt::WorkArea& headers, InvoiceBuffer& b, const SeriesOffer& offer,
                    data::DocumentSave& save) {
    const int year = b.AFATDEL.year();
    if (!transferNumberHeld(headers, b.AFATNUM, b.AFATLET, year)) return;
    int number = offer.number;
    while (transferNumberHeld(headers, number, offer.letter, year) ||
           !save.lockNow(
               invoice::identity(b.AFATDEL, number, b.ACODCLI, offer.letter, kTransferPrefix)))
        ++number;
    const QString was = QString::number(b.AFATNUM) + letterSuffix(b.AFATLET);
    const QString now = QString::number(number) + letterSuffix(offer.letter);
    // Told once the save stands; a save put back tells nothing.
    data::DocumentSave::whenDone([was, now] {
        rt::ui().info(QStringLiteral("Il numero ") + was +
                      QString::fromUtf8(" era già stato dato a un altro DAS Trasferimento: "
                                        "questo DAS Trasferimento è stato salvato con il "
                                        "numero ") +
                      now + QStringLiteral("."));
    });
    b.AFATNUM = number;
    b.AFATLET = offer.letter;
}

void askTransferPrint(InvoiceBuffer& b, int mode) {
    if (!rt::hasFunction(QStringLiteral("DAS_PRINT"))) return;  // no print to answer it
    data::Table headers(kTransferTable);
    if (!headers || !invoice::seekInvoice(*headers, b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET))
        return;
    if (!rt::ui().yesNo(transferPrintQuestion(mode, b.AFATNUM, b.AFATLET, b.AFATDEL),
                        kTransferName))
        return;
    rt::callFunction(QStringLiteral("DAS_PRINT"),
                     {rt::Value(headers.alias()), rt::Value(false), rt::Value(),
                      rt::Value(QStringLiteral("trasferimento"))});
}

}  // namespace

QString transferPrintQuestion(int mode, int number, const QString& letter, const rt::Date& date) {
    return (mode == kInvoiceNew ? QStringLiteral("Stampare") : QStringLiteral("Ristampare")) +
           QStringLiteral(" DAS Trasferimento ") + transferReference(number, letter, date) +
           QStringLiteral(" ?");
}

std::optional<InvoiceIdentity> DTA_REG(InvoiceBuffer& b, int mode, const MOV_X& rows, bool quiet,
                                       bool noPrint) {
    if (mode < kInvoiceNew || mode > kInvoiceDeleted) return std::nullopt;
    b.ATIPOFAT = QString(1, QLatin1Char(' '));  // a transfer has no kind of invoice
    // Everything the save writes, the number taken included, is put back when it cannot be
    // done whole.
    data::DocumentSave save(transferDocumentName(b, mode));
    if (!save) return std::nullopt;
    std::optional<SeriesOffer> offer;
    if (mode == kInvoiceNew) {
        if (!takeTransferNumber(b, offer)) return std::nullopt;
        save.describe(transferDocumentName(b, mode));
    }
    const QString prefix = kTransferPrefix;
    QStringList identities = {
        invoice::identity(b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET, prefix)};
    if (mode != kInvoiceNew)
        identities << invoice::identity(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET, prefix);
    if (!save.lock(identities, transferBusyText(b, mode))) {
        tellTransferBusy(b, mode);
        return std::nullopt;
    }
    // The stored header, lines and kind-"X" issue rows are all held before anything goes.
    std::vector<DocumentRows> previous;
    if (mode != kInvoiceNew) {
        previous.push_back(
            invoice::headerRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET, kTransferTable));
        previous.push_back(
            invoice::lineRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET, kTransferLineTable));
        previous.push_back(
            invoice::issueRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET, kIssueFromTransfer));
    }
    if (!holdDocumentRows(previous)) {
        tellTransferBusy(b, mode);
        return std::nullopt;
    }
    if (mode != kInvoiceNew &&
        !invoice::storedVersionStands(b.OSTAMP, mode == kInvoiceDeleted, previous[0], previous[1],
                                      kTransferNoun, storedTransferReference(b, mode)))
        return std::nullopt;
    data::Table headers(kTransferTable);
    if (!headers) return std::nullopt;
    if (mode != kInvoiceDeleted) {
        // No other program adds a header until this one is written.
        if (!headers->table().lockNumbering()) {
            tellTransferBusy(b, mode);
            return std::nullopt;
        }
        if (offer) {
            keepOrRenumber(*headers, b, *offer, save);
            save.describe(transferDocumentName(b, mode));
        }
        const DocumentRows none;
        if (invoice::keyHeldByAnother(*headers, b, previous.empty() ? none : previous.front())) {
            headers->table().unlockNumbering();
            rt::ui().stop(QStringLiteral("Esiste già il DAS Trasferimento ") +
                          transferReference(b.AFATNUM, b.AFATLET, b.AFATDEL) +
                          QStringLiteral(" del cliente ") + QString::number(b.ACODCLI) +
                          QString::fromUtf8(" !\nIl DAS Trasferimento non è stato salvato."));
            return std::nullopt;
        }
    }

    for (std::size_t i = 0; i + 1 < previous.size(); ++i) deleteHeldRows(previous[i]);
    std::vector<warehouse::PostingRow> postings;
    if (mode != kInvoiceDeleted) {
        invoice::refreshCustomer(b);
        if (!headers->append()) {
            tellTransferBusy(b, mode);
            return std::nullopt;
        }
        transferModule().repl(*headers, b);
        headers->commit();
        headers->unlock();
        headers->table().unlockNumbering();
        // Saved on a number past the one its series gave (the proposal of a dialog opened
        // before a stopped save gave its number back, or a renumbering past numbers others
        // hold): the series moves past it too, or it would offer a number this transfer holds,
        // now or once a save that took a number before it is put back.
        if (offer && b.AFATNUM > offer->number && !tables::moveSeriesPast(b.AEMIREC, b.AFATNUM))
            return std::nullopt;
        std::optional<std::vector<warehouse::PostingRow>> written =
            invoice::writeDocumentLines(kTransferLineTable, b, rows);
        if (!written) {
            tellTransferBusy(b, mode);
            return std::nullopt;
        }
        postings = std::move(*written);
    }
    headers.close();

    DocumentRows none;
    if (!invoice::replaceIssueRows(postings, previous.empty() ? none : previous.back(), b,
                                   transferIssueKind()))
        return std::nullopt;
    save.commit();

    if (!quiet) {
        const char* text = mode == kInvoiceNew       ? "DAS Trasferimento SALVATO !"
                           : mode == kInvoiceChanged ? "DAS Trasferimento AGGIORNATO !"
                                                     : "DAS Trasferimento CANCELLATO !";
        rt::ui().info(QString::fromLatin1(text));
    }
    b.NOK = 2;
    if (!noPrint && mode != kInvoiceDeleted) askTransferPrint(b, mode);
    return InvoiceIdentity{b.AFATNUM, b.AFATLET, b.AFATDEL};
}

bool AGG_TRASF(std::vector<warehouse::PostingRow>& rows, InvoiceBuffer& b) {
    data::DocumentSave save(QStringLiteral("Scarichi del DAS Trasferimento ") +
                            transferReference(b.AFATNUM, b.AFATLET, b.AFATDEL));
    if (!save) return false;
    std::vector<DocumentRows> stored;
    if (b.OFATNUM != 0 || !b.OFATDEL.isEmpty())
        stored.push_back(
            invoice::issueRows(b.OFATDEL, b.OFATNUM, b.OCODCLI, b.OFATLET, kIssueFromTransfer));
    if (!holdDocumentRows(stored)) return false;
    DocumentRows none;
    if (!invoice::replaceIssueRows(rows, stored.empty() ? none : stored.front(), b,
                                   transferIssueKind()))
        return false;
    save.commit();
    return true;
}

}  // namespace sales
