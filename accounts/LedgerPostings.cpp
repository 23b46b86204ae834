#include "accounts/LedgerPostings.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <vector>

#include "accounts/LedgerTables.h"
#include "accounts/PaymentTerms.h"
#include "data/DocumentSave.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

QString strOf(long long n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char(' '));
}

QString dtosOf(rt::Date d) {
    return d.isEmpty() ? QString(8, QLatin1Char(' ')) : QString::fromStdString(d.dtos());
}

// The parts of an index key joined as the tags join them: the trailing blanks of what stands
// on the left go to the end of the key.
QString joinedKey(std::initializer_list<QString> parts) {
    QString key;
    for (const QString& part : parts) {
        const QString kept = rt::rtrim(key);
        key = kept + part + QString(key.size() - kept.size(), QLatin1Char(' '));
    }
    return key;
}

QString textOf(const rt::WorkArea& row, const char* field) {
    return rt::rtrim(row.get(QString::fromLatin1(field)).text());
}
long long numberOf(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).number().toInt();
}
rt::Date dateOf(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).date();
}

using RowTest = std::function<bool(const rt::WorkArea&)>;

// One table's share of a posting: the rows it removes (found by a seek on one tag, kept while
// they carry the sought key, taken when they belong to the document) and the rows it writes.
struct TablePart {
    QString table;
    int tag = 0;
    QString seekKey;  // empty: removes nothing
    RowTest sameKey;
    RowTest ours;
    std::function<void(rt::WorkArea&)> write;  // empty: writes nothing

    // Narrows the rows found to the ones to remove, knowing all of them; none: all.
    std::function<void(rt::WorkArea&, std::vector<std::uint32_t>&)> narrow;

    data::Table scan;  // holds the table's append lock for the whole posting
    std::vector<std::uint32_t> found;
    std::vector<data::Table> held;  // one open per row to remove, each holding its row's lock
};

// What stopped a try: a row another workstation keeps locked, or what failed (a table that
// is not there or cannot be read; another workstation is not the cause then).
struct Refusal {
    QString table;
    std::uint32_t recno = 0;
    QString failure;
};

// Why a table of a posting could not be opened, when another workstation is not the cause.
QString tableFailure(const QString& table) {
    const QString file = QFileInfo(QFile::decodeName(data::tablePath(table).c_str())).fileName();
    if (!data::tableExists(table))
        return QStringLiteral("l'archivio ") + file + QStringLiteral(" non esiste");
    if (rt::netErr()) return {};
    return QStringLiteral("l'archivio ") + file +
           QString::fromUtf8(" non si può leggere (danneggiato o senza permessi)");
}

// Lets go of every row lock first, then of the tables and their append locks.
void releaseParts(std::vector<TablePart>& parts) {
    for (TablePart& p : parts) {
        p.held.clear();
        p.found.clear();
    }
    for (TablePart& p : parts) p.scan = data::Table();
}

void findRows(TablePart& p) {
    if (p.seekKey.isEmpty()) return;
    rt::WorkArea& a = *p.scan;
    a.selectTag(p.tag);
    a.seek(rt::Value(rt::rtrim(p.seekKey)), true);
    for (; !a.eof() && p.sameKey(a); a.skip())
        if (p.ours(a)) p.found.push_back(a.recno());
    if (p.narrow) p.narrow(a, p.found);
}

// Every row to remove under its own lock; false with the refused row when one is held
// elsewhere. A row changed or removed meanwhile is left out.
bool holdRows(TablePart& p, Refusal& refused) {
    for (std::uint32_t recno : p.found) {
        data::Table row(p.table);
        if (!row) return false;
        row->goTo(recno);
        if (!row->lock()) {
            refused = {p.table, recno};
            return false;
        }
        if (row->deleted() || !p.sameKey(*row) || !p.ours(*row)) continue;
        p.held.push_back(std::move(row));
    }
    return true;
}

// One try at the whole posting: it opens every table and takes its append lock, so no other
// posting adds rows meanwhile; finds and locks every row to remove; and only then removes and
// writes. false when something could not be had: nothing was changed then.
bool attempt(std::vector<TablePart>& parts, Refusal& refused) {
    for (TablePart& p : parts) {
        if (data::tableExists(p.table)) p.scan = data::Table(p.table);
        if (!p.scan) {
            refused.failure = tableFailure(p.table);
            return false;
        }
    }
    for (TablePart& p : parts)
        if (!p.scan->table().lockNumbering()) return false;
    for (TablePart& p : parts) findRows(p);
    for (TablePart& p : parts)
        if (!holdRows(p, refused)) return false;
    for (TablePart& p : parts)
        for (data::Table& row : p.held) {
            row->deleteRow();
            row->commit();
            row->unlock();
        }
    for (TablePart& p : parts)
        if (p.write) p.write(*p.scan);
    return true;
}

QString referenceOf(const QString& kind, int number, const QString& letter, rt::Date date) {
    QString text = rt::rtrim(kind);
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += QString::number(number);
    if (!rt::rtrim(letter).isEmpty()) text += QLatin1Char('/') + rt::alltrim(letter);
    if (!date.isEmpty()) text += QStringLiteral(" del ") + date.toDisplay();
    return text;
}

void tellNotPosted(const QString& reference) {
    rt::ui().alert(QString::fromUtf8("ATTENZIONE: la contabilità del documento ") + reference +
                   QString::fromUtf8(" non è stata aggiornata perché un'altra postazione ne sta "
                                     "usando i movimenti o le scadenze.\nSalvando di nuovo il "
                                     "documento la contabilità verrà aggiornata."));
}

void tellFailed(const QString& reference, const QString& failure) {
    rt::ui().alert(QString::fromUtf8("ATTENZIONE: la contabilità del documento ") + reference +
                   QString::fromUtf8(" non è stata aggiornata: ") + failure + QLatin1Char('.'));
}

// Runs the parts all or nothing. A row held elsewhere is asked for as every row lock asks
// (retry or cancel), with nothing else held meanwhile; once had, the whole posting is tried
// again from the start. why: what failed, when it was not another workstation.
bool runPosting(std::vector<TablePart>& parts, const QString& reference, bool tell, QString* why) {
    for (;;) {
        Refusal refused;
        const bool done = attempt(parts, refused);
        releaseParts(parts);
        if (done) return true;
        if (!refused.failure.isEmpty()) {
            if (tell) tellFailed(reference, refused.failure);
            if (why) *why = refused.failure;
            return false;
        }
        if (refused.table.isEmpty()) break;
        data::Table row(refused.table);
        if (!row) break;
        row->goTo(refused.recno);
        if (!row.lockRow()) break;
    }
    if (tell) tellNotPosted(reference);
    return false;
}

bool removes(int mode) {
    return mode == kPostChanged || mode == kPostDeleted;
}
bool writes(int mode) {
    return mode == kPostNew || mode == kPostChanged;
}

bool sameText(const QString& a, const QString& b) {
    return rt::rtrim(a) == rt::rtrim(b);
}

}  // namespace

void appendLedgerRow(rt::WorkArea& a, const PostedDocument& d, const QString& payment) {
    const auto& module = customerLedgerModule();
    CustomerLedgerBuffer b = module.blank();
    b.ALINK = QStringLiteral("X");
    b.ADATAREG = d.date;
    b.ACODCLI = d.code;
    b.ADESCLI = d.name;
    b.ADOCTIPO = d.kind;
    b.ADOCDEL = d.date;
    b.ADOCNUM = d.number;
    b.ADOCLET = d.letter;
    b.ATOTDOC = sameText(d.kind, QStringLiteral("N")) ? -d.total : d.total;
    if (payment.trimmed().toUpper() == QLatin1String("CONTANTI")) b.AINCASSO = d.total;
    if (!a.append()) return;
    module.repl(a, b);
    a.commit();
    a.unlock();
}

namespace {

TablePart ledgerPart(int mode, const PostedDocument& d, const QString& payment) {
    TablePart p;
    p.table = kCustomerLedgerTable;
    p.tag = 3;
    if (removes(mode)) {
        p.seekKey = joinedKey({QStringLiteral("X"), d.kind, dtosOf(d.previousDate),
                               strOf(d.previousNumber, 9), d.previousLetter});
        p.sameKey = [d](const rt::WorkArea& r) {
            return textOf(r, "LINK") == QLatin1String("X") &&
                   sameText(textOf(r, "DOCTIPO"), d.kind) &&
                   dateOf(r, "DOCDEL") == d.previousDate &&
                   numberOf(r, "DOCNUM") == d.previousNumber &&
                   sameText(textOf(r, "DOCLET"), d.previousLetter);
        };
        p.ours = [d](const rt::WorkArea& r) { return numberOf(r, "CODCLI") == d.previousCode; };
    }
    if (writes(mode)) p.write = [d, payment](rt::WorkArea& a) { appendLedgerRow(a, d, payment); };
    return p;
}

template <class Buffer>
void writeInstalments(rt::WorkArea& a, const lists::TableModule<Buffer>& module,
                      const PostedDocument& d, const InstalmentBlock& block,
                      const std::function<void(Buffer&)>& party) {
    const rt::Date due[4] = {block.ASCADE1, block.ASCADE2, block.ASCADE3, block.ASCADE4};
    const rt::Decimal amount[4] = {block.ASCDIMP1, block.ASCDIMP2, block.ASCDIMP3, block.ASCDIMP4};
    for (int k = 0; k < 4; ++k) {
        if (due[k].isEmpty()) continue;
        Buffer b = module.blank();
        party(b);
        b.ASCADENZA = due[k];
        b.AIMPORTO = amount[k];
        b.ADES1 = QString::number(k + 1) + QStringLiteral("^ rata al ") + due[k].toDisplay();
        b.ADOCTIP = d.kind;
        b.ADOCNUM = d.number;
        b.ADOCLET = d.letter;
        b.ADOCDEL = d.date;
        b.ATOTDOC = d.total;
        if (!a.append()) return;
        module.repl(a, b);
        a.commit();
        a.unlock();
    }
}

TablePart schedulePart(int mode, bool suppliers, const PostedDocument& d,
                       const InstalmentBlock& block) {
    TablePart p;
    p.table = suppliers ? kSupplierScheduleTable : kCustomerScheduleTable;
    p.tag = 4;
    const char* codeField = suppliers ? "CODFOR" : "CODCLI";
    if (removes(mode)) {
        p.seekKey = joinedKey(
            {d.kind, dtosOf(d.previousDate), strOf(d.previousNumber, 6), strOf(d.previousCode, 6)});
        p.sameKey = [d, codeField](const rt::WorkArea& r) {
            return sameText(textOf(r, "DOCTIP"), d.kind) && dateOf(r, "DOCDEL") == d.previousDate &&
                   numberOf(r, "DOCNUM") == d.previousNumber &&
                   numberOf(r, codeField) == d.previousCode;
        };
        // The schedule's key has no letter: the letter keeps apart the instalments of two
        // series that share number and date.
        p.ours = [d](const rt::WorkArea& r) {
            return sameText(textOf(r, "DOCLET"), d.previousLetter);
        };
    }
    if (writes(mode)) {
        if (suppliers)
            p.write = [d, block](rt::WorkArea& a) {
                writeInstalments<SupplierScheduleBuffer>(a, supplierScheduleModule(), d, block,
                                                         [&d](SupplierScheduleBuffer& b) {
                                                             b.ACODFOR = d.code;
                                                             b.ADESFOR = d.name;
                                                         });
            };
        else
            p.write = [d, block](rt::WorkArea& a) {
                writeInstalments<CustomerScheduleBuffer>(a, customerScheduleModule(), d, block,
                                                         [&d](CustomerScheduleBuffer& b) {
                                                             b.ACODCLI = d.code;
                                                             b.ADESCLI = d.name;
                                                         });
            };
    }
    return p;
}

// The slots as the posting writes them: recomputed on the document date from the term.
void recomputeSlots(const PostedDocument& d, InstalmentBlock& block) {
    block.ADOCDEL = d.date;
    PAG_RIGEN(block, block.ACODPAG);
}

QString referenceFor(int mode, const PostedDocument& d) {
    return mode == kPostDeleted
               ? referenceOf(d.kind, d.previousNumber, d.previousLetter, d.previousDate)
               : referenceOf(d.kind, d.number, d.letter, d.date);
}

bool validMode(int mode) {
    return mode >= kPostNew && mode <= kPostDeleted;
}

// ---- the calls by name: the arguments as LedgerPostings.h lists them

int intArg(const rt::Args& a, std::size_t i) {
    return i < a.size() ? static_cast<int>(a[i].number().toInt()) : 0;
}
QString textArg(const rt::Args& a, std::size_t i) {
    return i < a.size() ? a[i].text() : QString();
}
rt::Date dateArg(const rt::Args& a, std::size_t i) {
    return i < a.size() ? a[i].date() : rt::Date();
}
rt::Decimal amountArg(const rt::Args& a, std::size_t i) {
    return i < a.size() ? a[i].number() : rt::Decimal();
}

constexpr std::size_t kBlockArg = 13;
constexpr std::size_t kKeepScheduleArg = 23;

InstalmentBlock blockFromArgs(const rt::Args& a) {
    InstalmentBlock b;
    b.ACODPAG = intArg(a, kBlockArg);
    b.ATOTFAT = amountArg(a, kBlockArg + 1);
    b.ASCADE1 = dateArg(a, kBlockArg + 2);
    b.ASCADE2 = dateArg(a, kBlockArg + 3);
    b.ASCADE3 = dateArg(a, kBlockArg + 4);
    b.ASCADE4 = dateArg(a, kBlockArg + 5);
    b.ASCDIMP1 = amountArg(a, kBlockArg + 6);
    b.ASCDIMP2 = amountArg(a, kBlockArg + 7);
    b.ASCDIMP3 = amountArg(a, kBlockArg + 8);
    b.ASCDIMP4 = amountArg(a, kBlockArg + 9);
    return b;
}

void slotsIntoArgs(const InstalmentBlock& b, rt::Args& a) {
    a.resize(std::max<std::size_t>(a.size(), kBlockArg + 10));
    a[kBlockArg + 2] = rt::Value(b.ASCADE1);
    a[kBlockArg + 3] = rt::Value(b.ASCADE2);
    a[kBlockArg + 4] = rt::Value(b.ASCADE3);
    a[kBlockArg + 5] = rt::Value(b.ASCADE4);
    a[kBlockArg + 6] = rt::Value(b.ASCDIMP1);
    a[kBlockArg + 7] = rt::Value(b.ASCDIMP2);
    a[kBlockArg + 8] = rt::Value(b.ASCDIMP3);
    a[kBlockArg + 9] = rt::Value(b.ASCDIMP4);
}

// The answer of a posting called by name: .T. when posted, .F. when another workstation stood
// in the way, or the text of what failed.
rt::Value postingAnswer(bool posted, const QString& why) {
    if (posted || why.isEmpty()) return rt::Value(posted);
    return rt::Value(why);
}

rt::Value callAggCont(rt::Args& a) {
    PostedDocument d;
    d.kind = textArg(a, 1);
    d.date = dateArg(a, 2);
    d.number = intArg(a, 3);
    d.letter = textArg(a, 4);
    d.total = amountArg(a, 5);
    d.code = intArg(a, 6);
    d.name = textArg(a, 7);
    d.previousDate = dateArg(a, 8);
    d.previousNumber = intArg(a, 9);
    d.previousLetter = textArg(a, 10);
    d.previousCode = intArg(a, 11);
    InstalmentBlock block = blockFromArgs(a);
    const bool keepSchedule = a.size() > kKeepScheduleArg && a[kKeepScheduleArg].logical();
    QString why;
    const bool posted = AGG_CONT(intArg(a, 0), d, textArg(a, 12), block, keepSchedule, &why);
    slotsIntoArgs(block, a);
    return postingAnswer(posted, why);
}

rt::Value callAggScad(rt::Args& a) {
    PostedDocument d;
    d.kind = textArg(a, 2);
    d.number = intArg(a, 3);
    d.letter = textArg(a, 4);
    d.date = dateArg(a, 5);
    d.code = intArg(a, 6);
    d.name = textArg(a, 7);
    d.total = amountArg(a, 8);
    d.previousDate = dateArg(a, 9);
    d.previousNumber = intArg(a, 10);
    d.previousCode = intArg(a, 11);
    d.previousLetter = textArg(a, 12);
    InstalmentBlock block = blockFromArgs(a);
    QString why;
    const bool posted = AGG_SCAD(intArg(a, 0), textArg(a, 1), d, block, &why);
    slotsIntoArgs(block, a);
    return postingAnswer(posted, why);
}

// The posting as a document save: part of the document's own save when one is in progress
// (which then tells the user and puts everything back), else a save of its own holding the
// document's accounts against another workstation's posting of them.
bool postWhole(std::vector<TablePart>& parts, int mode, const QString& schedule,
               const PostedDocument& d, QString* why, QString reference = {}) {
    if (reference.isEmpty()) reference = referenceFor(mode, d);
    data::DocumentSave save(QStringLiteral("Contabilità del documento ") + reference);
    if (!save) return false;
    auto identity = [&schedule, &d](const rt::Date& date, int number, const QString& letter,
                                    int code) {
        return QStringLiteral("CONT|") + schedule + QLatin1Char('|') + rt::rtrim(d.kind) +
               QLatin1Char('|') + QString::fromStdString(date.dtos()) + QLatin1Char('|') +
               QString::number(number) + QLatin1Char('|') + rt::alltrim(letter) + QLatin1Char('|') +
               QString::number(code);
    };
    if (!save.lock({identity(d.date, d.number, d.letter, d.code),
                    identity(d.previousDate, d.previousNumber, d.previousLetter, d.previousCode)},
                   QString::fromUtf8("La contabilità del documento ") + reference +
                       QString::fromUtf8(" è in uso su un'altra postazione.\nRiprovare ?"))) {
        tellNotPosted(reference);
        return false;
    }
    if (!runPosting(parts, reference, !save.joined(), why)) return false;
    save.commit();
    return true;
}

}  // namespace

bool AGG_CONT(int mode, const PostedDocument& document, const QString& payment,
              InstalmentBlock& block, bool keepSchedule, QString* why) {
    if (!validMode(mode)) return true;
    std::vector<TablePart> parts;
    parts.push_back(ledgerPart(mode, document, payment));
    if (!keepSchedule) {
        recomputeSlots(document, block);
        parts.push_back(schedulePart(mode, false, document, block));
    }
    return postWhole(parts, mode, QStringLiteral("C"), document, why);
}

bool AGG_SCAD(int mode, const QString& schedule, const PostedDocument& document,
              InstalmentBlock& block, QString* why) {
    if (!validMode(mode)) return true;
    recomputeSlots(document, block);
    std::vector<TablePart> parts;
    parts.push_back(schedulePart(mode, schedule == QLatin1String("F"), document, block));
    return postWhole(parts, mode, schedule == QLatin1String("F") ? schedule : QStringLiteral("C"),
                     document, why);
}

QString receiptLedgerText(const QString& number, const rt::Date& date) {
    return QStringLiteral("Doc. n. ") + rt::alltrim(number) + QStringLiteral(" del ") +
           date.toDisplay();
}

int documentNumberValue(const QString& number) {
    const QString t = rt::alltrim(number);
    long long value = 0;
    for (const QChar c : t) {
        if (!c.isDigit()) break;
        value = value * 10 + c.digitValue();
        // Beyond the nine places of DOCNUM the number is told apart by its description.
        if (value > 999999999) return 0;
    }
    return static_cast<int>(value);
}

bool AGG_FCONT(int mode, const SupplierDocument& d, QString* why) {
    if (!validMode(mode)) return true;
    TablePart p;
    p.table = kSupplierLedgerTable;
    p.tag = 3;
    const int previousValue = documentNumberValue(d.previousNumber);
    if (removes(mode)) {
        p.seekKey = joinedKey({QStringLiteral("X"), QStringLiteral("F"), dtosOf(d.previousDate),
                               strOf(previousValue, 9)});
        p.sameKey = [d, previousValue](const rt::WorkArea& r) {
            return textOf(r, "LINK") == QLatin1String("X") &&
                   textOf(r, "DOCTIPO") == QLatin1String("F") &&
                   dateOf(r, "DOCDEL") == d.previousDate &&
                   numberOf(r, "DOCNUM") == previousValue && textOf(r, "DOCLET").isEmpty();
        };
        p.ours = [d](const rt::WorkArea& r) { return numberOf(r, "CODFOR") == d.previousCode; };
        const QString text = receiptLedgerText(d.previousNumber, d.previousDate);
        p.narrow = [text](rt::WorkArea& a, std::vector<std::uint32_t>& found) {
            std::vector<std::uint32_t> described;
            for (std::uint32_t recno : found) {
                a.goTo(recno);
                if (textOf(a, "DES1") == text) described.push_back(recno);
            }
            if (!described.empty() || found.size() > 1) found = std::move(described);
        };
    }
    if (writes(mode))
        p.write = [d](rt::WorkArea& a) {
            const auto& module = supplierLedgerModule();
            SupplierLedgerBuffer b = module.blank();
            b.ALINK = QStringLiteral("X");
            b.ADATAREG = d.registration;
            b.ADES1 = receiptLedgerText(d.number, d.date);
            b.ACODFOR = d.code;
            b.ADESFOR = d.name;
            b.ADOCTIPO = QStringLiteral("F");
            b.ADOCDEL = d.date;
            b.ADOCNUM = documentNumberValue(d.number);
            b.ATOTDOC = d.total;
            if (!a.append()) return;
            module.repl(a, b);
            a.commit();
            a.unlock();
        };
    std::vector<TablePart> parts;
    parts.push_back(std::move(p));
    // The identities AGG_CONT's postings take, on the supplier side.
    PostedDocument doc;
    doc.kind = QStringLiteral("F");
    doc.date = d.date;
    doc.number = documentNumberValue(d.number);
    doc.letter = rt::alltrim(d.number);
    doc.code = d.code;
    doc.previousDate = d.previousDate;
    doc.previousNumber = previousValue;
    doc.previousLetter = rt::alltrim(d.previousNumber);
    doc.previousCode = d.previousCode;
    return postWhole(parts, mode, QStringLiteral("F"), doc, why,
                     mode == kPostDeleted ? receiptLedgerText(d.previousNumber, d.previousDate)
                                          : receiptLedgerText(d.number, d.date));
}

void registerLedgerPostings() {
    rt::registerFunction(QStringLiteral("AGG_CONT"), callAggCont);
    rt::registerFunction(QStringLiteral("AGG_SCAD"), callAggScad);
    rt::registerFunction(QStringLiteral("AGG_FCONT"), [](rt::Args& a) {
        SupplierDocument d;
        d.registration = dateArg(a, 1);
        d.code = intArg(a, 2);
        d.name = textArg(a, 3);
        d.number = textArg(a, 4);
        d.date = dateArg(a, 5);
        d.total = amountArg(a, 6);
        d.previousCode = intArg(a, 7);
        d.previousDate = dateArg(a, 8);
        d.previousNumber = textArg(a, 9);
        QString why;
        return postingAnswer(AGG_FCONT(intArg(a, 0), d, &why), why);
    });
}

}  // namespace accounts
