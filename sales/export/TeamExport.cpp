#include "sales/export/TeamExport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <functional>

#include "accounts/LedgerTables.h"
#include "data/ClosingNote.h"
#include "data/Table.h"
#include "excise/telematic/TrackFiles.h"
#include "lists/Dialogs.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/Invoice.h"
#include "shell/Operators.h"

namespace sales {

namespace {

const QString kTeamTitle = QStringLiteral("Export TEAMSYSTEM");
constexpr int kTeamNumberPlaces = 5;
constexpr int kTeamNamedCuts = 10;  // cut numbers named in the summary
const QString kUnknownClosing = QString::fromUtf8(
    "La data della chiusura gestione non è nota: le righe riportate dalla chiusura "
    "sono riconosciute dalla loro descrizione.");
const QString kMarkedClosing = QString::fromUtf8(
    "Le righe riportate dalla chiusura gestione sono riconosciute dal segno che la chiusura "
    "ha lasciato su ciascuna di esse.");

QString teamText(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).text();
}

TeamCustomer teamInvoiceCustomer(const rt::WorkArea& row) {
    TeamCustomer c;
    c.code = static_cast<int>(row.get(QStringLiteral("CODCLI")).number().toInt());
    c.name = teamText(row, "DESCLI");
    c.name2 = teamText(row, "DESAGG");
    c.street = teamText(row, "VIA");
    c.town = teamText(row, "CITTA");
    c.province = teamText(row, "PROV");
    c.postcode = teamText(row, "CAP");
    c.vatNumber = teamText(row, "PIVA");
    c.taxCode = teamText(row, "CODFISC");
    return c;
}

TeamInvoice teamInvoice(const rt::WorkArea& row) {
    TeamInvoice inv;
    inv.date = row.get(QStringLiteral("FATDEL")).date();
    inv.customer = static_cast<int>(row.get(QStringLiteral("CODCLI")).number().toInt());
    inv.number = teamDocumentNumber(row.get(QStringLiteral("FATNUM")).number().toInt(),
                                    teamText(row, "FATLET"));
    inv.total = row.get(QStringLiteral("TOTFAT")).number();
    for (int k = 0; k < 4; ++k) {
        TeamBucket& b = inv.buckets[static_cast<std::size_t>(k)];
        const QString n = QString::number(k + 1);
        b.code = static_cast<int>(row.get(QStringLiteral("ICOD") + n).number().toInt());
        b.taxable = row.get(QStringLiteral("IIMP") + n).number();
        b.vat = row.get(QStringLiteral("IIVA") + n).number();
        if (b.code != 0) b.exportCode = TEM_IVA(b.code);
    }
    return inv;
}

bool teamInPeriod(const rt::Date& d, const TeamRequest& r) {
    return !d.isEmpty() && d >= r.ADINI && d <= r.ADFIN;
}

// The documents of one export in the file's order, read as they are written: the invoices
// by date, then the receipts by registration date. Both tags begin with the date, so their
// order is the file's and documents of one date come in reading order. Only the customers met
// are held, never the documents: the memory does not grow with the period.
class TeamWalk {
  public:
    explicit TeamWalk(const TeamRequest& request) : request_(request) {}

    // Each visit gets the document and its customer; false stops the walk.
    using InvoiceVisit = std::function<bool(const TeamInvoice&, const TeamCustomer&)>;
    using ReceiptVisit = std::function<bool(const TeamReceipt&, const TeamCustomer&)>;
    void run(const InvoiceVisit& onInvoice, const ReceiptVisit& onReceipt) {
        if (request_.ACODEXP != TeamRequest::ReceiptsOnly && !invoices(onInvoice)) return;
        if (request_.ACODEXP != TeamRequest::InvoicesOnly) receipts(onReceipt);
    }

  private:
    bool invoices(const InvoiceVisit& visit) {
        data::Table t(kInvoiceTable);
        if (!t) return true;
        t->selectTag(1);
        t->seek(rt::Value(QString::fromLatin1(request_.ADINI.dtos().c_str())));
        for (; !t->eof(); t->skip()) {
            const rt::Date date = t->get(QStringLiteral("FATDEL")).date();
            if (date > request_.ADFIN) break;
            if (!teamInPeriod(date, request_)) continue;
            const TeamInvoice invoice = teamInvoice(*t);
            // A customer takes the copy of the first invoice that names it.
            auto c = met_.find(invoice.customer);
            if (c == met_.end()) c = met_.insert(invoice.customer, teamInvoiceCustomer(*t));
            if (!visit(invoice, *c)) return false;
        }
        return true;
    }

    void receipts(const ReceiptVisit& visit) {
        data::Table t(accounts::kCustomerLedgerTable);
        if (!t) return;
        // The positions a closing carried into this folder belong to a year exported already;
        // every other row entered by hand is a receipt, whatever its date and description.
        data::CarriedRows carried(data::readClosingNote(), accounts::kCustomerLedgerTable);
        if (!carried) return;
        t->selectTag(1);
        t->seek(rt::Value(request_.ADINI));
        for (; !t->eof(); t->skip()) {
            const rt::Date registered = t->get(QStringLiteral("DATAREG")).date();
            if (registered > request_.ADFIN) break;
            if (!teamInPeriod(registered, request_)) continue;
            if (rt::alltrim(teamText(*t, "LINK")) == QLatin1String("X")) continue;
            if (carried.carried(*t)) continue;
            TeamReceipt r;
            r.registered = registered;
            r.documentDate = t->get(QStringLiteral("DOCDEL")).date();
            r.customer = static_cast<int>(t->get(QStringLiteral("CODCLI")).number().toInt());
            r.number = teamDocumentNumber(t->get(QStringLiteral("DOCNUM")).number().toInt(),
                                          teamText(*t, "DOCLET"));
            r.amount = t->get(QStringLiteral("INCASSO")).number();
            // A customer no exported invoice named is known by its code alone.
            auto c = met_.find(r.customer);
            if (c == met_.end()) {
                TeamCustomer code;
                code.code = r.customer;
                c = met_.insert(r.customer, code);
            }
            if (!visit(r, *c)) return;
        }
    }

    const TeamRequest& request_;
    QHash<int, TeamCustomer> met_;  // the customers met, by code
};

// Where the copy for the accounting office goes: the mount points of removable disks.
QString removableMediaFolder() {
    const QString user = qEnvironmentVariable("USER");
    for (const QString& path : {QStringLiteral("/run/media/") + user,
                                QStringLiteral("/media/") + user, QStringLiteral("/media")})
        if (QDir(path).exists()) return path;
    return QDir::homePath();
}

// The copy of the file to a folder of a removable disk, whole or not at all.
void copyTeamFile(const QString& path) {
    rt::ui().info(QStringLiteral("INSERIRE UN FLOPPY NEL DRIVE A: !"), kTeamTitle);
    // The folder is chosen where removable disks are mounted; without a display nothing is.
    const QString folder =
        rt::callFunction(QStringLiteral("SEL_CARTELLA"),
                         {rt::Value(QStringLiteral("Copia del Tracciato TEAMSYSTEM")),
                          rt::Value(removableMediaFolder())})
            .text();
    if (folder.isEmpty()) return;
    QString error;
    {
        auto box = lists::BOXMSG(
            kTeamTitle, QStringLiteral("Copia del Tracciato TEAMSYSTEM su Floppy in corso ..."));
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            error = QStringLiteral("Impossibile leggere il tracciato ") +
                    QDir::toNativeSeparators(path) + QStringLiteral(": ") + source.errorString();
        else
            error = excise::writeTrackFile(QDir(folder).filePath(QStringLiteral("TRAF2000")),
                                           source.readAll().toStdString());
    }
    if (!error.isEmpty()) {
        rt::ui().alert(error, kTeamTitle);
        return;
    }
    rt::ui().info(QStringLiteral("Copia del Tracciato TEAMSYSTEM su Floppy completata !"),
                  kTeamTitle);
}

QString teamSummary(const QString& path, const TeamWritten& written) {
    QString s =
        QStringLiteral("Il file ") + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
        QStringLiteral("contiene ") + QString::number(written.records) +
        (written.records > 1 ? QStringLiteral(" movimenti.") : QStringLiteral(" movimento.")) +
        QLatin1Char('\n');
    // The first ten by name; a message naming thousands could not be read.
    if (!written.cutNumbers.isEmpty()) {
        s += QStringLiteral("Numeri documento ridotti a 5 caratteri: ") +
             written.cutNumbers.join(QStringLiteral(", "));
        if (written.moreCutRecords > 0)
            s += QStringLiteral(" e altri ") + QString::number(written.moreCutRecords) +
                 (written.moreCutRecords > 1 ? QStringLiteral(" movimenti")
                                             : QStringLiteral(" movimento"));
        s += QLatin1Char('\n');
    }
    return s;
}

// A date field of the dialog that may not be left empty.
int teamDateField(rt::Form& form, double row, const QString& label, int labelWidth, rt::Date& var) {
    const int i =
        lists::SAYGET(row, label, labelWidth, rt::bind(var), 90, form.root(), {}, {}, [&var] {
            if (!var.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return false;
        });
    form.fields[static_cast<std::size_t>(i)].validEveryLeave = true;
    return i;
}

}  // namespace

QString teamFolder() {
    return rt::PRG_DIR + QStringLiteral("TEAMSYST/");
}

QString teamFile() {
    return teamFolder() + QStringLiteral("TRAF2000");
}

bool hasTeamDocuments(const TeamRequest& request) {
    bool any = false;
    TeamWalk(request).run(
        [&any](const TeamInvoice&, const TeamCustomer&) {
            any = true;
            return false;
        },
        [&any](const TeamReceipt&, const TeamCustomer&) {
            any = true;
            return false;
        });
    return any;
}

TeamWritten TEAM_MOV(const TeamRequest& request, const QString& path) {
    TeamWritten out;
    const TeamAccounts accounts = TeamAccounts::read();
    excise::PendingTrackFile file(path);
    out.error = file.open();
    auto put = [&](const QString& record, const QString& number, const rt::Date& date) {
        if (!out.error.isEmpty()) return false;
        const std::string bytes = teamRecordBytes(record);
        if (bytes.empty()) {
            out.error = QStringLiteral("Il movimento n. ") + number + QStringLiteral(" del ") +
                        date.toDisplay() + QStringLiteral(" non ha la lunghezza del tracciato: ") +
                        QStringLiteral("il file non è stato scritto.");
            return false;
        }
        out.error = file.write(bytes);
        if (!out.error.isEmpty()) return false;
        ++out.records;
        // The first ones by name, each once; the rest only counted, so that nothing here
        // grows with the period either.
        if (number.size() > kTeamNumberPlaces && !out.cutNumbers.contains(number)) {
            if (out.cutNumbers.size() < kTeamNamedCuts)
                out.cutNumbers << number;
            else
                ++out.moreCutRecords;
        }
        return true;
    };
    TeamWalk(request).run(
        [&](const TeamInvoice& i, const TeamCustomer& c) {
            return put(teamInvoiceRecord(i, c, accounts), i.number, i.date);
        },
        [&](const TeamReceipt& r, const TeamCustomer& c) {
            return put(teamReceiptRecord(r, c, accounts), r.number, r.registered);
        });
    // With nothing written the file of an earlier export stays as it was.
    if (out.error.isEmpty() && out.records > 0) out.error = file.finish();
    if (out.error.isEmpty() && out.records > 0) out.error = file.commit();
    if (!out.error.isEmpty() || out.records == 0) {
        file.discard();
        out.records = 0;
    }
    return out;
}

bool TRK_TEAM(const TeamRequest& request) {
    const QString message = kTeamTitle + QStringLiteral(" dal ") + request.ADINI.toDisplay() +
                            QStringLiteral(" al ") + request.ADFIN.toDisplay();
    const QString path = teamFile();
    // A damaged note, or one that lacks the mark rows of the ledger hold, is said first, with
    // how the closing's rows are then told: by the mark the closing left on each, or, in a
    // folder of no marked row, by their descriptions.
    if (request.ACODEXP != TeamRequest::InvoicesOnly) {
        const data::CarriedRows rows(data::readClosingNote(), accounts::kCustomerLedgerTable);
        if (!rows.said().isEmpty())
            rt::ui().alert(rows.said() + QStringLiteral("\n") +
                               (rows.byMark() ? kMarkedClosing : kUnknownClosing),
                           kTeamTitle);
    }
    bool any = false;
    {
        auto box = lists::BOXMSG(kTeamTitle, message);
        any = hasTeamDocuments(request);
    }
    TeamWritten written;
    if (any) {
        auto box = lists::BOXMSG(kTeamTitle, QStringLiteral("Generazione Tracciato TeamSystem ") +
                                                 QDir::toNativeSeparators(path) +
                                                 QStringLiteral(" in corso ..."));
        QDir().mkpath(teamFolder());
        written = TEAM_MOV(request, path);
    }
    if (!written.error.isEmpty()) {
        rt::ui().alert(written.error, kTeamTitle);
        return false;
    }
    if (written.records == 0) {
        rt::ui().alert(QStringLiteral("ATTENZIONE: NESSUN DATO DA EXPORTARE !"), kTeamTitle);
        return false;
    }
    const QString question = message + QStringLiteral(" completato !\n\n") +
                             teamSummary(path, written) + QLatin1Char('\n') +
                             QStringLiteral("COPIARE I DATI SU FLOPPY ?");
    if (rt::ui().yesNo(question, kTeamTitle)) copyTeamFile(path);
    return true;
}

bool EXP_TEAM() {
    if (!shell::OPE_ALLOWED()) return false;
    TeamRequest request;
    const rt::Date today = rt::PRG_DATA.isEmpty() ? rt::Date::today() : rt::PRG_DATA;
    request.ADINI = rt::Date::fromYmd(today.year(), today.month(), 1);
    request.ADFIN = rt::Date::fromYmd(today.year(), today.month(),
                                      rt::daysInMonth(today.year(), today.month()));
    QDir().mkpath(teamFolder());

    const double width = 60, height = 8.5;
    lists::DialogFrame frame = lists::DIALOG(
        width, height,
        QStringLiteral("Export dati TEAMSYSTEM  - ") + QDir::toNativeSeparators(teamFolder()),
        QStringLiteral("EXP_ICO"), QStringLiteral("EXP"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    teamDateField(form, 1, QStringLiteral("EXPORT  dal"), 90, request.ADINI);
    teamDateField(form, 1, QStringLiteral("al"), -40, request.ADFIN);
    rt::FormField kind;
    kind.kind = rt::FormField::Kind::Combo;
    kind.label = QStringLiteral("Tipo Export");
    kind.row = lists::sayGetFieldRow(2.6);
    kind.col = 1;
    kind.width = 300;
    kind.height = rt::GET_H;
    kind.value = rt::bind(request.ACODEXP);
    kind.items = {QStringLiteral("EXPORT FATTURE + INCASSI"), QStringLiteral("EXPORT SOLO FATTURE"),
                  QStringLiteral("EXPORT SOLO INCASSI")};
    form.addField(std::move(kind));

    const double buttonRow = height - 2.4 + 0.6;
    bool confirmed = false;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    confirm.action = [&form, &confirmed, &request] {
        if (request.ADINI.isEmpty() || request.ADFIN.isEmpty()) {
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return;
        }
        confirmed = true;
        form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    rt::showForm(form);
    if (confirmed) TRK_TEAM(request);
    return true;
}

void registerTeamExport() {
    rt::registerFunction(QStringLiteral("EXP_TEAM"),
                         [](const rt::Args&) { return rt::Value(EXP_TEAM()); });
}

}  // namespace sales
