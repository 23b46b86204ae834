#pragma once
#include <QString>

#include "runtime/WorkArea.h"

// How the excise modules reach their tables: by bare name, the current folder being the data
// folder, as for every other module and the settings file.
namespace excise {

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
