#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/Value.h"
#include "xbase/Table.h"

namespace rt {

// One work area: an open table under its alias, with field access through Values (C as text
// from code page 850, N as exact decimals from the stored text, D as dates, L as logicals,
// M as text). Failures of the engine (a damaged file, a refused write) are raised as
// rt::Failure for the error handler; a busy table or a failed append lock set the network
// error condition instead (netErr()).
class WorkArea {
  public:
    WorkArea(int number, QString alias, std::unique_ptr<xbase::Table> table);

    int number() const { return number_; }
    const QString& alias() const { return alias_; }
    // Every open gets a number of its own, never given again: a handle that remembers it
    // tells its own open from a later one in the same area (data::Table).
    std::uint64_t generation() const { return generation_; }
    xbase::Table& table() { return *table_; }
    const xbase::Table& table() const { return *table_; }

    // ---- fields; an unknown name is a Failure
    int fieldIndex(const QString& name) const;
    int fieldCount() const { return table_->fieldCount(); }
    QString fieldName(int i) const;
    char fieldType(int i) const;
    Value get(int field) const;
    Value get(const QString& name) const;
    // Writes need the row lock while the table is shared. At end of table (after a failed
    // append) nothing is written, so no other row can receive the values.
    void put(int field, const Value& value);
    void put(const QString& name, const Value& value);

    // ---- the engine's operations
    void goTop();
    void goBottom();
    void goTo(std::uint32_t recno);
    void skip(long n = 1);
    // A text seeks character keys (a shorter text matches keys beginning with it), a number
    // numeric keys, a date date keys.
    bool seek(const Value& key, bool soft = true);
    bool eof() const { return table_->eof(); }
    bool bof() const { return table_->bof(); }
    bool found() const { return table_->found(); }
    std::uint32_t recno() const { return table_->recno(); }
    std::uint32_t lastRec();
    bool deleted() const { return table_->deleted(); }
    void deleteRow();
    void recall();
    // A blank row at the end, locked while shared. false (and the network error condition)
    // when the append lock cannot be had: then no row was added.
    bool append();
    bool lock();
    void unlock();
    void commit();
    void attachIndex();
    void selectTag(int n);
    int selectedTag() const { return table_->selectedTag(); }
    void setFilter(const QString& condition);
    void setFilter(std::function<bool(const WorkArea&)> predicate);
    void clearFilter();
    void forEach(const std::function<void(WorkArea&)>& action);
    void pack();
    void zap();

  private:
    int number_;
    std::uint64_t generation_;
    QString alias_;
    std::unique_ptr<xbase::Table> table_;
};

// A text as a literal of filter conditions, whatever it holds (xbase::quoteLiteral): what the
// user typed goes into a condition through this and never becomes part of its syntax.
QString filterLiteral(const QString& text);

inline constexpr int kWorkAreas = 255;

// The network error condition: set when an open fails because the table is busy or access
// is denied, and when an append lock fails; every open clears it first.
bool netErr();
void setNetErr(bool on);

// How long tables opened from now on wait for the engine's short-lived locks (append,
// index, memo allocation) before an append fails; 5 seconds unless changed.
void setEngineLockWait(std::chrono::milliseconds wait);

// The lowest free work area (1 … 255), 0 when all are in use.
int freeArea();
// Opens the table at path (bare name, path, with or without ".DBF") in area `number` under
// `alias`; the table's index file is opened with it when there is one. nullptr when the open
// failed: netErr() tells a busy table; other failures went to the error handler. withIndex
// false leaves the index file closed (a rebuild that replaces it).
WorkArea* openArea(int number, const QString& path, const QString& alias, bool exclusive,
                   bool withIndex = true);
WorkArea* area(int number);
// Aliases compare without regard to letter case.
WorkArea* area(const QString& alias);
// The selected area (the last opened or selected), nullptr when it is free.
WorkArea* currentArea();
int currentAreaNumber();
void selectArea(int number);
bool selectArea(const QString& alias);
void closeArea(int number);
bool closeArea(const QString& alias);
void closeAllAreas();
// Areas in use, by number.
std::vector<WorkArea*> openAreas();

}  // namespace rt
