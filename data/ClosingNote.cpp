#include "data/ClosingNote.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace data {

namespace {

const QString kNoteDate = QStringLiteral("CH_DATA");
const QString kNoteCustomerRows = QStringLiteral("CH_RIGCLI");
// The customer ledger as the closing trims it; its module lives with the accounts.
const QString kLedger = QStringLiteral("CONTACLI");
constexpr int kDescriptionWidth = 50;  // DES1

QString notePath(const QString& folder) {
    if (folder.isEmpty()) return kClosingMarkFile;
    return folder.endsWith(QLatin1Char('/')) ? folder + kClosingMarkFile
                                             : folder + QLatin1Char('/') + kClosingMarkFile;
}

QString unreadableText(const QString& path, const rt::Failure& f) {
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return QStringLiteral("Il file ") + file +
           (f.info().kind == rt::ErrorInfo::Kind::OpenError
                ? QStringLiteral(" non si può aprire.")
                : QString::fromUtf8(" è danneggiato: non si può leggere."));
}

QString ledgerText(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).text();
}

bool handEntered(const rt::WorkArea& row) {
    return rt::alltrim(ledgerText(row, "LINK")) != QLatin1String("X");
}

// What the closing writes as a description, as the field holds it.
QString storedDescription(const QString& description) {
    return rt::rtrim(description.left(kDescriptionWidth));
}

// The open item's text of the row's own document, as the accounts write it (blank for a
// document of no invoice or credit note).
QString itemText(const rt::WorkArea& row) {
    return rt::callFunction(
               QStringLiteral("INF_RCL"),
               {rt::Value(ledgerText(row, "DOCTIPO")), row.get(QStringLiteral("DOCNUM")),
                rt::Value(ledgerText(row, "DOCLET")), row.get(QStringLiteral("DOCDEL"))})
        .text();
}

// Whether the row's description is the one the closing writes on a row it carries at `day`.
enum class Described { No, Balance, Item, BlankItem };

Described describedAsCarried(const rt::WorkArea& row, const rt::Date& day) {
    const QString description = rt::rtrim(ledgerText(row, "DES1"));
    if (description == storedDescription(carriedBalanceText(day))) return Described::Balance;
    // Only a text that may be one of the open item's is compared with it.
    const bool itemLike = description.isEmpty() ||
                          description.startsWith(QLatin1String("Fatt. N. ")) ||
                          description.startsWith(QLatin1String("N.C. N. "));
    if (!itemLike || description != storedDescription(itemText(row))) return Described::No;
    return description.isEmpty() ? Described::BlankItem : Described::Item;
}

rt::Date registeredOn(const rt::WorkArea& row) {
    return row.get(QStringLiteral("DATAREG")).date();
}

}  // namespace

ClosingNote readClosingNote(const QString& folder) {
    ClosingNote note;
    const QString path = notePath(folder);
    try {
        const std::optional<rt::MemVars> vars = rt::loadMem(path);
        if (!vars) return note;
        const rt::Value date = vars->value(kNoteDate);
        const rt::Value rows = vars->value(kNoteCustomerRows);
        // A note of another kind than the closing writes is no note to go by.
        if ((vars->contains(kNoteDate) && !date.isDate()) ||
            (vars->contains(kNoteCustomerRows) &&
             (!rows.isNumber() || rows.number() < rt::Decimal()))) {
            note.unreadable = QStringLiteral("Il file ") +
                              QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                              QString::fromUtf8(" non contiene una nota di chiusura valida.");
            return note;
        }
        if (date.isDate()) note.date = date.date();
        if (!note.date.isEmpty() && rows.isNumber())
            note.customerRows = static_cast<int>(rows.number().toInt());
    } catch (const rt::Failure& f) {
        note = ClosingNote();
        note.unreadable = unreadableText(path, f);
    }
    return note;
}

rt::Date carriedAt(const QString& folder) {
    return readClosingNote(folder).date;
}

QString carriedBalanceText(const rt::Date& date) {
    return QStringLiteral("Riporto Saldo al ") + date.toDisplay();
}

rt::MemVars closingNoteOf(const QString& running, const rt::Date& date) {
    int rows = 0;
    if (tableExists(running + kLedger)) {
        Table t(running + kLedger);
        if (!t) throw std::runtime_error("impossibile aprire " + kLedger.toStdString());
        t->selectTag(0);
        t->forEach([&rows, &date](rt::WorkArea& r) {
            if (registeredOn(r) == date) ++rows;
        });
    }
    rt::MemVars vars;
    vars.set(kNoteDate, rt::Value(date));
    vars.set(kNoteCustomerRows, rt::Value(rows));
    return vars;
}

CarriedRows::CarriedRows(ClosingNote note, const QString& ledger) : note_(std::move(note)) {
    const bool counted = !note_.date.isEmpty() && note_.customerRows >= 0;
    // With the date alone every row tells it by itself.
    if (!counted && !note_.date.isEmpty()) return;
    ledger_ = Table(ledger);
    usable_ = static_cast<bool>(ledger_);
    if (usable_) ledger_->selectTag(1);
    if (usable_ && counted) countRows();
}

void CarriedRows::countRows() {
    rt::WorkArea& t = *ledger_;
    std::vector<std::uint32_t> rows;
    for (t.seek(rt::Value(note_.date)); !t.eof() && registeredOn(t) == note_.date; t.skip())
        if (handEntered(t) && describedAsCarried(t, note_.date) != Described::No)
            rows.push_back(t.recno());
    // The closing's rows come first in the table: rows entered later follow them.
    std::sort(rows.begin(), rows.end());
    if (rows.size() > static_cast<std::size_t>(note_.customerRows))
        rows.resize(static_cast<std::size_t>(note_.customerRows));
    counted_ = std::move(rows);
}

bool CarriedRows::closingDay(const rt::Date& day) {
    auto known = days_.find(day.jdn());
    if (known != days_.end()) return known->second;
    bool found = false;
    rt::WorkArea& t = *ledger_;
    for (t.seek(rt::Value(day)); !found && !t.eof() && registeredOn(t) == day; t.skip()) {
        const Described d = describedAsCarried(t, day);
        found = handEntered(t) && (d == Described::Balance || d == Described::Item);
    }
    days_.emplace(day.jdn(), found);
    return found;
}

bool CarriedRows::carried(const rt::WorkArea& row) {
    if (!usable_ || !handEntered(row)) return false;
    const rt::Date day = registeredOn(row);
    if (!note_.date.isEmpty()) {
        if (day != note_.date) return false;
        if (note_.customerRows >= 0)
            return std::binary_search(counted_.begin(), counted_.end(), row.recno());
        return describedAsCarried(row, day) != Described::No;
    }
    if (day.isEmpty()) return false;
    switch (describedAsCarried(row, day)) {
        case Described::Balance:
        case Described::Item:
            return true;
        case Described::BlankItem:
            return closingDay(day);
        default:
            return false;
    }
}

}  // namespace data
