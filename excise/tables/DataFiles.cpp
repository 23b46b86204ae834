#include "excise/tables/DataFiles.h"

#include <QFile>

#include "data/TableAccess.h"
#include "xbase/File.h"
#include "xbase/Paths.h"

namespace excise {

// Tables are opened by bare name: the current folder is the data folder, as for every other
// module and the settings file.
QString dataPath(const QString& table) {
    return table;
}

bool dataFileExists(const QString& table, const QString& ext) {
    const std::string dbf =
        xbase::resolveTablePath(QFile::encodeName(dataPath(table)).toStdString());
    if (ext.compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0)
        return xbase::File::exists(dbf);
    return xbase::File::exists(xbase::companionPath(dbf, ext.toStdString()));
}

ScopedTable::ScopedTable(const QString& table) : alias_(data::APRI_DB(dataPath(table))) {}

ScopedTable::~ScopedTable() {
    try {
        if (rt::area(alias_)) rt::closeArea(alias_);
    } catch (...) {
    }
}

}  // namespace excise
