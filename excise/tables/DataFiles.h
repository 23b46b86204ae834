#pragma once
#include <QString>

#include "runtime/WorkArea.h"

// How the excise modules reach their tables in the current data folder.
namespace excise {

// The name a table is opened by: its bare name, the current folder being the data folder.
QString dataPath(const QString& table);
// NAME.DBF, or NAME.CDX with ext "CDX", exists in the current data folder (any letter case).
bool dataFileExists(const QString& table, const QString& ext = QStringLiteral("DBF"));

// A table opened shared through APRI_DB for the length of one operation and closed when the
// object goes. When the open failed area() is nullptr and the operation is abandoned.
class ScopedTable {
  public:
    explicit ScopedTable(const QString& table);
    ~ScopedTable();
    ScopedTable(const ScopedTable&) = delete;
    ScopedTable& operator=(const ScopedTable&) = delete;

    const QString& alias() const { return alias_; }
    rt::WorkArea* area() const { return rt::area(alias_); }
    explicit operator bool() const { return area() != nullptr; }
    rt::WorkArea* operator->() const { return area(); }

  private:
    QString alias_;
};

}  // namespace excise
