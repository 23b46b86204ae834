#include "data/TableCheck.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "data/TableAccess.h"
#include "xbase/Error.h"
#include "xbase/File.h"
#include "xbase/Paths.h"
#include "xbase/Table.h"

namespace data {

namespace {

// Key expressions compare as the engine reads them: letter case and blanks do not matter.
QString comparableKey(const QString& key) {
    QString out;
    for (QChar c : key)
        if (!c.isSpace()) out += c.toUpper();
    return out;
}

bool holdsDeclaredTags(const xbase::Table& t, const std::vector<QString>& declared) {
    if (t.tagCount() < static_cast<int>(declared.size())) return false;
    for (std::size_t n = 0; n < declared.size(); ++n) {
        const QString stored = QString::fromStdString(t.tagInfo(static_cast<int>(n + 1)).keyExpr);
        if (comparableKey(stored) != comparableKey(declared[n])) return false;
    }
    return true;
}

QString baseNameOf(const QString& name) {
    return QFileInfo(QFile::decodeName(tablePath(name).c_str())).completeBaseName().toUpper();
}

QHash<QString, FieldList>& declaredFields() {
    static QHash<QString, FieldList> fields;
    return fields;
}

// A field as its module declares it against the file's: the same name, and the same type and
// width where the file keeps them as declared (a date is always 8 wide, a memo 10, a logical 1;
// a float holds what a number does).
QString fieldDifference(const xbase::FieldDef& declared, const xbase::FieldInfo* found) {
    const QString name = QString::fromStdString(declared.name);
    if (!found) return QStringLiteral("manca il campo ") + name;
    const char type = found->type == 'F' ? 'N' : found->type;
    if (type != declared.type)
        return QStringLiteral("il campo %1 è di tipo %2 invece di %3")
            .arg(name, QChar::fromLatin1(found->type), QChar::fromLatin1(declared.type));
    if ((type == 'C' || type == 'N') && found->width != static_cast<std::uint32_t>(declared.width))
        return QStringLiteral("il campo %1 è largo %2 invece di %3")
            .arg(name)
            .arg(found->width)
            .arg(declared.width);
    return {};
}

// What keeps the table file from being the one its module declares: every field declared that
// it lacks or holds otherwise, then the fields it has that none declares (a field renamed shows
// as one missing and one not declared). Fields added beside those declared are no damage.
QString fieldsDamage(const xbase::Table& t, const QString& name) {
    auto it = declaredFields().constFind(baseNameOf(name));
    if (it == declaredFields().constEnd()) return {};
    const std::vector<xbase::FieldInfo>& fields = t.fields();
    QStringList wrong;
    for (const xbase::FieldDef& d : *it) {
        const int at = t.fieldIndex(d.name);
        const QString diff = fieldDifference(d, at < 0 ? nullptr : &fields[at]);
        if (!diff.isEmpty()) wrong << diff;
    }
    if (wrong.isEmpty()) return {};
    for (const xbase::FieldInfo& f : fields) {
        const QString name = QString::fromStdString(f.name);
        const bool known = std::any_of(it->begin(), it->end(), [&](const xbase::FieldDef& d) {
            return name.compare(QString::fromStdString(d.name), Qt::CaseInsensitive) == 0;
        });
        if (!known) wrong << QStringLiteral("il campo %1 non è previsto").arg(name);
    }
    return QStringLiteral("Il file ") + QString::fromStdString(t.path()) +
           QStringLiteral(" non ha i campi del suo archivio: ") + wrong.join(QStringLiteral(", "));
}

}  // namespace

void declareFields(const QString& table, const FieldList& fields) {
    declaredFields().insert(table.toUpper(), fields);
}

void forgetDeclaredFields() {
    declaredFields().clear();
}

bool isIndexFile(const std::string& file) {
    return QFileInfo(QFile::decodeName(file.c_str()))
               .suffix()
               .compare(QLatin1String("CDX"), Qt::CaseInsensitive) == 0;
}

QString indexProblem(xbase::Table& table, std::uint32_t lastRows, std::uint32_t spread) {
    const std::string count = table.countProblem();
    if (!count.empty()) return QString::fromStdString(count);
    return QString::fromStdString(table.spotCheckIndex(lastRows, spread));
}

namespace {

// Damage found that keeps a table from being opened (its header) or written (its memos), by
// table file. A memo damage is looked at again once the table's files are no longer those
// it was found in.
struct KnownDamage {
    QString text;
    QString file;   // the file told of
    QString stamp;  // sizes and times of the table's files when it was found
};

QHash<QString, QString>& damagedHeaders() {
    static QHash<QString, QString> tables;
    return tables;
}

QHash<QString, KnownDamage>& damagedMemos() {
    static QHash<QString, KnownDamage> tables;
    return tables;
}

// The table file with its folder: damage found in one data folder is not another's (a year
// selected later holds tables of the same names).
QString tableFile(const QString& name) {
    return QFileInfo(QFile::decodeName(tablePath(name).c_str())).absoluteFilePath();
}

QString memoFileOf(const QString& name) {
    return QFile::decodeName(xbase::companionPath(tablePath(name), "FPT").c_str());
}

QString filesStamp(const QString& name) {
    QString stamp;
    for (const QString& f : {tableFile(name), memoFileOf(name)}) {
        const QFileInfo info(f);
        stamp += QString::number(info.size()) + QLatin1Char('/') +
                 QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(';');
    }
    return stamp;
}

// A look at the table file alone (and its memo file), without its index: read once.
std::unique_ptr<xbase::Table> openToLook(const QString& name) {
    xbase::OpenOptions o;
    o.readOnly = true;
    o.withIndex = false;
    o.views = false;
    return xbase::Table::open(tablePath(name), o);
}

QString noteHeaderDamage(const QString& name, const QString& damage) {
    if (damage.isEmpty())
        damagedHeaders().remove(tableFile(name));
    else
        damagedHeaders().insert(tableFile(name), damage);
    return damage;
}

// The look at the memos of an open table: what no rebuild mends (noted, so that the table is
// only read), or a next free block among the memos in use, which a rebuild mends.
void checkMemos(xbase::Table& t, const QString& name, TableCheck& check) {
    std::string nextFree;
    check.problem = QString::fromUtf8(t.spotCheckMemos(64, 8, &nextFree).c_str());
    check.beyondRebuild = !check.problem.isEmpty();
    noteMemoDamage(name, check.problem);
    if (check.problem.isEmpty()) check.problem = QString::fromUtf8(nextFree.c_str());
}

}  // namespace

void noteMemoDamage(const QString& name, const QString& damage) {
    if (damage.isEmpty()) {
        damagedMemos().remove(tableFile(name));
        return;
    }
    damagedMemos().insert(tableFile(name), {damage, memoFileOf(name), filesStamp(name)});
}

QString knownMemoDamage(const QString& name, QString* file) {
    if (damagedMemos().isEmpty()) return {};
    auto it = damagedMemos().find(tableFile(name));
    if (it == damagedMemos().end()) return {};
    if (it->stamp != filesStamp(name)) {
        // Changed since: put back from a copy, or written by another program. Looked at again.
        try {
            noteMemoDamage(name, QString::fromUtf8(openToLook(name)->spotCheckMemos().c_str()));
        } catch (const xbase::Error&) {
            // Not to be looked at now: the damage stays as it was found.
            it->stamp = filesStamp(name);
        }
        it = damagedMemos().find(tableFile(name));
        if (it == damagedMemos().end()) return {};
    }
    if (file) *file = it->file;
    return it->text;
}

QString headerDamage(const QString& name) {
    try {
        return noteHeaderDamage(name, fieldsDamage(*openToLook(name), name));
    } catch (const xbase::Error& e) {
        if (e.kind() == xbase::Error::Kind::Damaged && !isIndexFile(e.file()))
            return noteHeaderDamage(name, QString::fromUtf8(e.what()));
        return {};
    }
}

QString knownHeaderDamage(const QString& name) {
    if (damagedHeaders().isEmpty() || !damagedHeaders().contains(tableFile(name))) return {};
    // Looked at again: the file may have been put back from a copy meanwhile.
    return headerDamage(name);
}

TableCheck checkTableFiles(const QString& name, const std::vector<QString>* declared) {
    TableCheck check;
    const QString index = indexFileOf(name);
    const bool indexThere = QFile::exists(index);
    try {
        xbase::OpenOptions o;
        o.readOnly = true;
        // A few pages and rows are read once: a read each costs less than making a view of a
        // large file and faulting its pages in.
        o.views = false;
        o.withIndex = indexThere;
        auto t = xbase::Table::open(tablePath(name), o);
        check.problem = noteHeaderDamage(name, fieldsDamage(*t, name));
        if (!check.problem.isEmpty()) {
            check.beyondRebuild = true;
            return check;
        }
        // The count first, then rows written over: the index's faults follow from them.
        check.problem = QString::fromStdString(t->countProblem());
        if (check.problem.isEmpty()) check.problem = QString::fromUtf8(t->spotCheckRows().c_str());
        check.indexMissing = !t->hasIndex();
        if (check.problem.isEmpty() && t->hasIndex()) {
            if (declared && !holdsDeclaredTags(*t, *declared))
                check.problem = QStringLiteral("L'indice ") + index +
                                QStringLiteral(" non ha i tag del suo archivio");
            else
                check.problem = QString::fromStdString(t->spotCheckIndex());
        }
        if (check.problem.isEmpty()) checkMemos(*t, name, check);
        // Rows another program held while their entries or memos did not hold, looked at again
        // together once it lets them go.
        if (check.problem.isEmpty()) {
            check.problem = QString::fromStdString(t->lookAgainAtHeldRows());
            if (!check.problem.isEmpty() && t->writesRefused()) {
                check.beyondRebuild = true;
                noteMemoDamage(name, check.problem);
            }
        }
        check.heldRows = t->heldRows();
    } catch (const xbase::Error& e) {
        // A table held elsewhere cannot be looked at now; a damaged index is rebuilt, while a
        // header that does not hold (or a memo file missing) leaves the table as it is.
        if (e.kind() != xbase::Error::Kind::Damaged) {
            check.indexMissing = !indexThere;
            return check;
        }
        check.problem = QString::fromUtf8(e.what());
        check.beyondRebuild = !isIndexFile(e.file());
        if (check.beyondRebuild) noteHeaderDamage(name, check.problem);
    }
    return check;
}

}  // namespace data
