#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/transfers/Transfer.h"
#include "tables/Series.h"
#include "xbase/Error.h"
#include "xbase/Table.h"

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

// A number a new transfer is saved under, with its letter.
struct TransferNumber {
    int number = 0;
    QString letter;
};

// A new transfer must have a number: the one shown (typed or proposed), or for one opened
// while its DAS series could not be looked at (the look cancelled at its busy box) and left
// without one, the series' next number, looked at again now as the dialog would have shown it.
// false when there is none (the user was told why).
bool hasTransferNumber(InvoiceBuffer& b) {
    if (b.AEMIREC <= 0) {
        const tables::SeriesResult look = tables::EMI_PRG(QStringLiteral("S"));
        if (look.failed()) return false;  // the series box already said why
        if (look.found() && look.value().row > 0) {
            b.AEMIREC = look.value().row;
            if (b.AFATNUM <= 0) {
                b.AFATNUM = b.PFATNUM = static_cast<int>(look.value().number);
                b.AFATLET = b.PFATLET = rt::padRight(look.value().letter, 2);
            }
        }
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

// Whether another workstation's save, in progress or stopped and not put back yet, may bring
// back a transfer of the year with the number and letter (one it deletes or changes): looked
// at after the stored rows, since a save journals a row before it deletes it. Throws
// xbase::Error when a journal cannot be read (its text says so).
bool transferNumberJournaled(rt::WorkArea& headers, int number, const QString& letter, int year) {
    const xbase::Table& t = headers.table();
    const int num = headers.fieldIndex(QStringLiteral("FATNUM"));
    const int let = headers.fieldIndex(QStringLiteral("FATLET"));
    const int del = headers.fieldIndex(QStringLiteral("FATDEL"));
    for (const std::string& image : data::journaledRows(t.path()).images) {
        if (image.size() != t.header().recordSize || image[0] == '*') continue;
        const auto* row = reinterpret_cast<const std::uint8_t*>(image.data());
        const std::string_view rowLetter = data::bytesAt(t, row, let);
        if (std::llround(data::numberAt(t, row, num)) == number &&
            invoice::sameLetter(
                QString::fromLatin1(rowLetter.data(), static_cast<qsizetype>(rowLetter.size())),
                letter) &&
            QByteArray(data::bytesAt(t, row, del).substr(0, 4).data(), 4).toInt() == year)
            return true;
    }
    return false;
}

// The number a new transfer is stored under, decided while no other workstation can add a
// transfer (the header table's numbering is held) nor take a number of its series (the
// series' exclusive open): so no number the series hands out is passed over or held twice,
// and its next number stays the one after the highest it handed out.
// - A number typed over the proposal stands; the series advances by one.
// - A number left as proposed stands while no transfer of its year holds it (stored, or one
//   another workstation's save may bring back); otherwise the transfer takes the series'
//   number, or the first free one after it, locked by the save as the proposal was (a number
//   another save is writing under is passed over), and the user is told once the save stands.
//   The series moves on past the number saved, never back: a proposal below it (a number a
//   save could not give back, kept for this dialog) leaves it where it is.
// `renumbered`: the number taken instead of the proposal. false when the save must end: the
// series busy or full (its boxes said why), or `stop` to be said (a journal that cannot be
// read: whether a number is free cannot be told).
bool numberNewTransfer(rt::WorkArea& headers, InvoiceBuffer& b, data::DocumentSave& save,
                       std::optional<TransferNumber>& renumbered, QString& stop) {
    if (b.AEMIREC <= 0) return true;  // no DAS series: the number typed, nothing advances
    const bool proposed = leftAsProposed(b);
    const int year = b.AFATDEL.year();
    auto held = [&](qint64 number, const QString& letter) {
        return transferNumberHeld(headers, static_cast<int>(number), letter, year) ||
               transferNumberJournaled(headers, static_cast<int>(number), letter, year);
    };
    std::optional<TransferNumber> chosen;
    auto decide = [&](const tables::SeriesNumber& n, qint64 backTo) -> std::optional<qint64> {
        if (!proposed) return n.number + 1;
        const bool sameSeries = invoice::sameLetter(b.AFATLET, n.letter);
        // A proposal below the series leaves the series as it is: kept only while the put-back
        // of no stopped save can set the series back to it or under it (the row would show
        // what that save wrote, untouched since).
        const bool keep = !held(b.AFATNUM, b.AFATLET) &&
                          (!sameSeries || b.AFATNUM >= n.number || b.AFATNUM < backTo);
        if (keep)
            return sameSeries ? std::max(n.number, static_cast<qint64>(b.AFATNUM) + 1)
                              : n.number + 1;
        const QString letter = rt::padRight(rt::alltrim(n.letter), 2);
        // Past the largest number the field holds the series says it is full.
        constexpr qint64 kLast = 999999;
        qint64 number = std::max<qint64>(n.number, 1);
        for (; number <= kLast; ++number) {
            if (held(number, letter)) continue;
            const data::DocumentSave::Claim claim =
                save.lockNow(invoice::identity(b.AFATDEL, static_cast<int>(number), b.ACODCLI,
                                               letter, kTransferPrefix),
                             &stop);
            if (claim == data::DocumentSave::Claim::Unknown) return std::nullopt;
            if (claim == data::DocumentSave::Claim::Taken) break;
        }
        if (number <= kLast) chosen = TransferNumber{static_cast<int>(number), letter};
        return number + 1;
    };
    tables::SeriesResult taken = tables::SeriesResult::none();
    try {
        taken = tables::takeDecided(b.AEMIREC, decide);
    } catch (const xbase::Error& e) {
        stop = QString::fromUtf8(e.what());
        return false;
    }
    if (!stop.isEmpty() || taken.failed()) return false;
    if (chosen) {
        const QString was = QString::number(b.AFATNUM) + letterSuffix(b.AFATLET);
        const QString now = QString::number(chosen->number) + letterSuffix(chosen->letter);
        // Told once the save stands; a save put back tells nothing.
        data::DocumentSave::whenDone([was, now] {
            rt::ui().info(QStringLiteral("Il numero ") + was +
                          QString::fromUtf8(" era già stato dato a un altro DAS Trasferimento: "
                                            "questo DAS Trasferimento è stato salvato con il "
                                            "numero ") +
                          now + QStringLiteral("."));
        });
        b.AFATNUM = chosen->number;
        b.AFATLET = chosen->letter;
        renumbered = chosen;
    }
    return true;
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

namespace {

std::optional<InvoiceIdentity> saveTransfer(InvoiceBuffer& b, int mode, const MOV_X& rows,
                                            bool quiet, bool noPrint,
                                            std::optional<TransferNumber>& renumbered) {
    if (mode == kInvoiceNew && !hasTransferNumber(b)) return std::nullopt;
    // Everything the save writes, the number taken included, is put back when it cannot be
    // done whole.
    data::DocumentSave save(transferDocumentName(b, mode));
    if (!save) return std::nullopt;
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
        if (QString stop;
            mode == kInvoiceNew && !numberNewTransfer(*headers, b, save, renumbered, stop)) {
            headers->table().unlockNumbering();
            if (!stop.isEmpty())
                rt::ui().stop(stop +
                              QString::fromUtf8("\nIl DAS Trasferimento non è stato salvato."));
            return std::nullopt;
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

}  // namespace

std::optional<InvoiceIdentity> DTA_REG(InvoiceBuffer& b, int mode, const MOV_X& rows, bool quiet,
                                       bool noPrint) {
    if (mode < kInvoiceNew || mode > kInvoiceDeleted) return std::nullopt;
    b.ATIPOFAT = QString(1, QLatin1Char(' '));  // a transfer has no kind of invoice
    std::optional<TransferNumber> renumbered;
    const std::optional<InvoiceIdentity> saved =
        saveTransfer(b, mode, rows, quiet, noPrint, renumbered);
    // A new transfer renumbered by a save that was put back then proposes the number it had
    // taken: given back to its series, or (when another workstation took one after it) kept
    // free for this dialog's next save, so that it is not passed over.
    if (!saved && renumbered) {
        b.AFATNUM = b.PFATNUM = renumbered->number;
        b.AFATLET = b.PFATLET = renumbered->letter;
    }
    return saved;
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
