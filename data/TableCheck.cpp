#include "data/TableCheck.h"

#include <QFile>
#include <QFileInfo>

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

TableCheck checkTableFiles(const QString& name, const std::vector<QString>* declared) {
    TableCheck check;
    const QString index = indexFileOf(name);
    if (!QFile::exists(index)) {
        check.indexMissing = true;
        return check;
    }
    try {
        xbase::OpenOptions o;
        o.readOnly = true;
        // A few pages and rows are read once: a read each costs less than making a view of a
        // large file and faulting its pages in.
        o.views = false;
        auto t = xbase::Table::open(tablePath(name), o);
        if (!t->hasIndex()) {
            check.indexMissing = true;
            return check;
        }
        if (declared && !holdsDeclaredTags(*t, *declared))
            check.problem = QStringLiteral("L'indice ") + index +
                            QStringLiteral(" non ha i tag del suo archivio");
        else
            check.problem = indexProblem(*t);
    } catch (const xbase::Error& e) {
        // Only damage of the index is this look's to tell: the table file's own faults reach
        // the open that needs it, and a table held elsewhere cannot be looked at now.
        if (e.kind() == xbase::Error::Kind::Damaged && isIndexFile(e.file()))
            check.problem = QString::fromUtf8(e.what());
    }
    return check;
}

}  // namespace data
