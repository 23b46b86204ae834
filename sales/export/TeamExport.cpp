#include "sales/export/TeamExport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "accounts/LedgerTables.h"
#include "data/Table.h"
#include "excise/telematic/TrackFiles.h"
#include "lists/Dialogs.h"
#include "parties/Customers.h"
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

void collectTeamInvoices(const TeamRequest& request, TeamLists& docs, QSet<int>& met) {
    data::Table t(kInvoiceTable);
    if (!t) return;
    t->selectTag(1);
    // Tag 1 begins with the date: the period is one stretch of it.
    t->seek(rt::Value(QString::fromLatin1(request.ADINI.dtos().c_str())));
    for (; !t->eof(); t->skip()) {
        const rt::Date date = t->get(QStringLiteral("FATDEL")).date();
        if (date > request.ADFIN) break;
        if (!teamInPeriod(date, request)) continue;
        docs.invoices.push_back(teamInvoice(*t));
        const int code = docs.invoices.back().customer;
        if (!met.contains(code)) {
            met.insert(code);
            docs.customers.push_back(teamInvoiceCustomer(*t));
        }
    }
}

// The customer of a receipt that no exported invoice named, as CLIENTI holds it.
TeamCustomer teamStoredCustomer(data::Table& customers, int code) {
    TeamCustomer c;
    c.code = code;
    if (!customers) return c;
    customers->selectTag(1);
    customers->seek(rt::Value(code));
    if (customers->eof() || customers->get(QStringLiteral("CODCLI")).number().toInt() != code)
        return c;
    c = teamInvoiceCustomer(*customers);
    return c;
}

void collectTeamReceipts(const TeamRequest& request, TeamLists& docs, QSet<int>& met) {
    data::Table t(accounts::kCustomerLedgerTable);
    if (!t) return;
    data::Table customers(parties::kCustomerTable);
    t->selectTag(1);
    t->seek(rt::Value(request.ADINI));
    for (; !t->eof(); t->skip()) {
        const rt::Date registered = t->get(QStringLiteral("DATAREG")).date();
        if (registered > request.ADFIN) break;
        if (!teamInPeriod(registered, request)) continue;
        if (rt::alltrim(teamText(*t, "LINK")) == QLatin1String("X")) continue;
        const rt::Decimal amount = t->get(QStringLiteral("INCASSO")).number();
        if (amount.round(2).isZero()) continue;
        if (carriedLedgerRow(teamText(*t, "DES1"), t->get(QStringLiteral("TOTDOC")).number()))
            continue;
        TeamReceipt r;
        r.registered = registered;
        r.documentDate = t->get(QStringLiteral("DOCDEL")).date();
        r.customer = static_cast<int>(t->get(QStringLiteral("CODCLI")).number().toInt());
        r.number = teamDocumentNumber(t->get(QStringLiteral("DOCNUM")).number().toInt(),
                                      teamText(*t, "DOCLET"));
        r.amount = amount;
        docs.receipts.push_back(r);
        const int code = r.customer;
        if (!met.contains(code)) {
            met.insert(code);
            docs.customers.push_back(teamStoredCustomer(customers, code));
        }
    }
}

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
    constexpr int kNamed = 10;
    if (!written.cutNumbers.isEmpty()) {
        s += QStringLiteral("Numeri documento ridotti a 5 caratteri: ") +
             written.cutNumbers.mid(0, kNamed).join(QStringLiteral(", "));
        if (written.cutNumbers.size() > kNamed)
            s += QStringLiteral(" e altri ") + QString::number(written.cutNumbers.size() - kNamed);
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

const TeamCustomer& TeamLists::customer(int code) const {
    static const TeamCustomer none;
    for (const TeamCustomer& c : customers)
        if (c.code == code) return c;
    return none;
}

QString teamFolder() {
    return rt::PRG_DIR + QStringLiteral("TEAMSYST/");
}

QString teamFile() {
    return teamFolder() + QStringLiteral("TRAF2000");
}

bool carriedLedgerRow(const QString& des1, const rt::Decimal& owed) {
    const QString d = rt::alltrim(des1);
    // The closing describes a carried balance, or an open item by its document; an open item
    // of a hand row is named "Incasso" and carries what is still owed.
    if (d.startsWith(QLatin1String("Riporto Saldo al ")) ||
        d.startsWith(QLatin1String("Fattura N. ")) || d.startsWith(QLatin1String("Nota Cred. ")))
        return true;
    return d == QLatin1String("Incasso") && !owed.isZero();
}

TeamLists collectTeam(const TeamRequest& request) {
    TeamLists docs;
    QSet<int> met;  // the customers already in docs.customers
    if (request.ACODEXP != TeamRequest::ReceiptsOnly) collectTeamInvoices(request, docs, met);
    if (request.ACODEXP != TeamRequest::InvoicesOnly) collectTeamReceipts(request, docs, met);
    return docs;
}

TeamWritten TEAM_MOV(const TeamLists& docs, const QString& path) {
    TeamWritten out;
    const TeamAccounts accounts = TeamAccounts::read();
    std::vector<const TeamInvoice*> invoices;
    for (const TeamInvoice& i : docs.invoices) invoices.push_back(&i);
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const TeamInvoice* a, const TeamInvoice* b) { return a->date < b->date; });
    std::vector<const TeamReceipt*> receipts;
    for (const TeamReceipt& r : docs.receipts) receipts.push_back(&r);
    std::stable_sort(
        receipts.begin(), receipts.end(),
        [](const TeamReceipt* a, const TeamReceipt* b) { return a->registered < b->registered; });

    // By code, the first of a code as the list has it; and the cut numbers met.
    QHash<int, const TeamCustomer*> byCode;
    for (const TeamCustomer& c : docs.customers)
        if (!byCode.contains(c.code)) byCode.insert(c.code, &c);
    static const TeamCustomer noCustomer;
    auto customerOf = [&byCode](int code) -> const TeamCustomer& {
        const TeamCustomer* c = byCode.value(code, nullptr);
        return c ? *c : noCustomer;
    };
    QSet<QString> cut;

    excise::PendingTrackFile file(path);
    out.error = file.open();
    auto put = [&](const QString& record, const QString& number, const rt::Date& date) {
        if (!out.error.isEmpty()) return;
        const std::string bytes = teamRecordBytes(record);
        if (bytes.empty()) {
            out.error = QStringLiteral("Il movimento n. ") + number + QStringLiteral(" del ") +
                        date.toDisplay() + QStringLiteral(" non ha la lunghezza del tracciato: ") +
                        QStringLiteral("il file non è stato scritto.");
            return;
        }
        out.error = file.write(bytes);
        if (!out.error.isEmpty()) return;
        ++out.records;
        if (number.size() > kTeamNumberPlaces && !cut.contains(number)) {
            cut.insert(number);
            out.cutNumbers << number;
        }
    };
    for (const TeamInvoice* i : invoices)
        put(teamInvoiceRecord(*i, customerOf(i->customer), accounts), i->number, i->date);
    for (const TeamReceipt* r : receipts)
        put(teamReceiptRecord(*r, customerOf(r->customer), accounts), r->number, r->registered);
    if (out.error.isEmpty()) out.error = file.finish();
    if (out.error.isEmpty()) out.error = file.commit();
    if (!out.error.isEmpty()) {
        file.discard();
        out.records = 0;
    }
    return out;
}

bool TRK_TEAM(const TeamRequest& request) {
    const QString message = kTeamTitle + QStringLiteral(" dal ") + request.ADINI.toDisplay() +
                            QStringLiteral(" al ") + request.ADFIN.toDisplay();
    const QString path = teamFile();
    TeamLists docs;
    {
        auto box = lists::BOXMSG(kTeamTitle, message);
        docs = collectTeam(request);
    }
    TeamWritten written;
    if (!docs.empty()) {
        auto box = lists::BOXMSG(kTeamTitle, QStringLiteral("Generazione Tracciato TeamSystem ") +
                                                 QDir::toNativeSeparators(path) +
                                                 QStringLiteral(" in corso ..."));
        QDir().mkpath(teamFolder());
        written = TEAM_MOV(docs, path);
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
