#include "data/ClosingNote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "data/TableAccess.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace data {

namespace {

const QString kNoteDate = QStringLiteral("CH_DATA");
const QString kNoteCustomerRows = QStringLiteral("CH_RIGCLI");
const QString kNoteMark = QStringLiteral("CH_PROTCLI");
const QString kMarkField = QStringLiteral("PROTNUM");
// The customer ledger as the closing trims it; its module lives with the accounts.
const QString kLedger = QStringLiteral("CONTACLI");
constexpr int kDescriptionWidth = 50;  // DES1

QString notePath(const QString& folder) {
    if (folder.isEmpty()) return kClosingMarkFile;
    return folder.endsWith(QLatin1Char('/')) ? folder + kClosingMarkFile
                                             : folder + QLatin1Char('/') + kClosingMarkFile;
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString damagedText(const QString& path, const QString& what) {
    return QStringLiteral("Il file ") + shownPath(path) + QString::fromUtf8(" è danneggiato: ") +
           what + QLatin1Char('.');
}

// What keeps the records of a whole note from holding together; empty when they do.
QString noteFault(const rt::MemVars& vars) {
    const rt::Value date = vars.value(kNoteDate);
    if (!vars.contains(kNoteDate)) return QStringLiteral("manca la data della chiusura (CH_DATA)");
    if (!date.isDate()) return QString::fromUtf8("la data della chiusura (CH_DATA) non è una data");
    const bool counted = vars.contains(kNoteCustomerRows);
    if (counted) {
        const rt::Value rows = vars.value(kNoteCustomerRows);
        if (!rows.isNumber() || rows.number() < rt::Decimal() ||
            rows.number() != rows.number().trunc(0) || rows.number().toInt() > INT_MAX)
            return QString::fromUtf8(
                "il numero delle righe riportate (CH_RIGCLI) non è un numero di righe");
        if (date.date().isEmpty())
            return QString::fromUtf8(
                "il numero delle righe riportate (CH_RIGCLI) è senza la data della chiusura");
    }
    if (vars.contains(kNoteMark)) {
        const rt::Value mark = vars.value(kNoteMark);
        if (!counted)
            return QString::fromUtf8(
                "il segno delle righe riportate (CH_PROTCLI) è senza il loro numero (CH_RIGCLI)");
        if (!mark.isNumber() || mark.number() != rt::Decimal::fromInt(carriedRowMark(date.date())))
            return QString::fromUtf8(
                "il segno delle righe riportate (CH_PROTCLI) non è quello della data della "
                "chiusura");
    }
    return {};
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

// Whether a closing wrote the row: the customer side holds no protocol, so only a closing
// writes a number in PROTNUM.
bool markedByClosing(const rt::WorkArea& row) {
    return handEntered(row) && !row.get(kMarkField).number().isZero();
}

// What is said of a note, whole or gone, that lacks the mark rows of the ledger hold.
QString lacksTheMark(const QString& path) {
    const QString file = QStringLiteral("Il file ") + shownPath(path);
    if (!QFile::exists(path))
        return file + QString::fromUtf8(
                          " manca, mentre alcune righe del Partitario Clienti "
                          "portano il segno della chiusura gestione.");
    return file + QString::fromUtf8(
                      " non concorda con il Partitario Clienti: vi manca il segno "
                      "della chiusura gestione (CH_PROTCLI), che alcune righe "
                      "portano.");
}

}  // namespace

ClosingNote readClosingNote(const QString& folder) {
    ClosingNote note;
    const QString path = notePath(folder);
    QFile file(path);
    if (!file.exists()) return note;
    if (!file.open(QIODevice::ReadOnly)) {
        note.unreadable =
            QStringLiteral("Il file ") + shownPath(path) + QString::fromUtf8(" non si può aprire.");
        return note;
    }
    const QByteArray bytes = file.readAll();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Every record counts: a note cut at a record's end would read as an earlier version's.
    QString fault = rt::memFault(view);
    rt::MemVars vars;
    if (fault.isEmpty()) {
        vars = rt::parseMem(view, path);
        fault = noteFault(vars);
    }
    if (!fault.isEmpty()) {
        note.unreadable = damagedText(path, fault);
        return note;
    }
    note.date = vars.value(kNoteDate).date();
    if (vars.contains(kNoteCustomerRows))
        note.customerRows = static_cast<int>(vars.value(kNoteCustomerRows).number().toInt());
    if (vars.contains(kNoteMark)) note.mark = carriedRowMark(note.date);
    return note;
}

rt::Date carriedAt(const QString& folder) {
    return readClosingNote(folder).date;
}

QString carriedBalanceText(const rt::Date& date) {
    return QStringLiteral("Riporto Saldo al ") + date.toDisplay();
}

std::int64_t carriedRowMark(const rt::Date& date) {
    if (date.isEmpty()) return 0;
    return std::int64_t{date.year()} * 10000 + date.month() * 100 + date.day();
}

rt::MemVars closingNoteOf(const QString& running, const rt::Date& date) {
    const std::int64_t mark = carriedRowMark(date);
    int rows = 0;
    if (tableExists(running + kLedger)) {
        Table t(running + kLedger);
        if (!t) throw std::runtime_error("impossibile aprire " + kLedger.toStdString());
        t->selectTag(0);
        const int field = t->fieldIndex(kMarkField);
        t->forEach([&rows, mark, field](rt::WorkArea& r) {
            if (handEntered(r) && r.get(field).number().toInt() == mark) ++rows;
        });
    }
    rt::MemVars vars;
    vars.set(kNoteDate, rt::Value(date));
    vars.set(kNoteCustomerRows, rt::Value(rows));
    vars.set(kNoteMark, rt::Value(rt::Decimal::fromInt(mark)));
    return vars;
}

CarriedRows::CarriedRows(ClosingNote note, const QString& ledger) : note_(std::move(note)) {
    said_ = note_.unreadable;
    byMark_ = note_.mark != 0;
    if (byMark_) return;
    ledger_ = Table(ledger);
    usable_ = static_cast<bool>(ledger_);
    if (!usable_) return;
    // A note without the mark: damaged, an earlier version's, rewritten with less, or gone.
    // Rows that hold a closing's mark are still the closing's, and a note that does not say so
    // is said not to agree with them.
    rt::WorkArea& t = *ledger_;
    t.selectTag(0);
    for (t.goTop(); !byMark_ && !t.eof(); t.skip()) byMark_ = markedByClosing(t);
    if (byMark_) {
        if (said_.isEmpty()) said_ = lacksTheMark(notePath({}));
        return;
    }
    t.selectTag(1);
    if (!note_.date.isEmpty() && note_.customerRows >= 0) countRows();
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
    if (byMark_) return markedByClosing(row);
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
