#include "data/TableCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "data/TableAccess.h"
#include "xbase/Error.h"
#include "xbase/File.h"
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

}  // namespace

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

// The tables found with a header that does not hold, by table file, with the damage.
QHash<QString, QString>& damagedHeaders() {
    static QHash<QString, QString> tables;
    return tables;
}

QString noteHeaderDamage(const QString& name, const QString& damage) {
    const QString file = QFile::decodeName(tablePath(name).c_str());
    if (damage.isEmpty())
        damagedHeaders().remove(file);
    else
        damagedHeaders().insert(file, damage);
    return damage;
}

}  // namespace

QString headerDamage(const QString& name) {
    try {
        xbase::OpenOptions o;
        o.readOnly = true;
        o.withIndex = false;
        o.views = false;
        xbase::Table::open(tablePath(name), o);
    } catch (const xbase::Error& e) {
        if (e.kind() == xbase::Error::Kind::Damaged && !isIndexFile(e.file()))
            return noteHeaderDamage(name, QString::fromUtf8(e.what()));
        return {};
    }
    return noteHeaderDamage(name, {});
}

QString knownHeaderDamage(const QString& name) {
    if (damagedHeaders().isEmpty() ||
        !damagedHeaders().contains(QFile::decodeName(tablePath(name).c_str())))
        return {};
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
        if (!t->hasIndex()) {
            check.indexMissing = true;
        } else if (declared && !holdsDeclaredTags(*t, *declared)) {
            check.problem = QStringLiteral("L'indice ") + index +
                            QStringLiteral(" non ha i tag del suo archivio");
        } else {
            check.problem = indexProblem(*t);
        }
        if (check.problem.isEmpty()) {
            check.problem = QString::fromUtf8(t->spotCheckMemos().c_str());
            check.beyondRebuild = !check.problem.isEmpty();
        }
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
