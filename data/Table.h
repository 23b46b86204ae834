#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace rt {
class WorkArea;
struct ErrorInfo;
}  // namespace rt

namespace data {

// Hands a failure met in a destructor (a close that could not write) to the error handler,
// which must not unwind from there: when it asks to (damage the program mends at the top of
// the event that met it), the failure is kept instead, unless another one is already on its
// way up; the document save under way takes it at its commit and ends put back. Never throws.
void reportFromDestructor(const rt::ErrorInfo& info) noexcept;
// The failure kept by reportFromDestructor since the last call, if any.
std::optional<rt::ErrorInfo> takeKeptFailure();

// The one way to reach a table: an open of APRI_DB held for a scope. It closes its table when
// it goes (a failed write of the table's buffers on close goes to the error handler, never
// lost), and it knows its own open: when the display closed the table meanwhile, or another
// open took the work area, the handle is stale and gives "not open" instead of reaching a
// table that is not its own.
//
//     data::Table t(excise::kEnergy.table);   // shared; Access::Exclusive for rebuilds
//     if (!t) return false;                   // busy (the user cancelled the retry) or damaged
//     t->selectTag(1);
//     if (!t.lockRow()) return false;         // R_LOCK with its retry box
//
// A handle moves (a pick list hands its open table to the caller) and is never copied.
class Table {
  public:
    enum class Access { Shared, Exclusive };

    Table() = default;  // not open
    explicit Table(const QString& name, Access access = Access::Shared);
    ~Table();
    Table(Table&& other) noexcept;
    Table& operator=(Table&& other) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // The open's work area; nullptr when the open failed, after close(), or when the area
    // was closed or reused by another open meanwhile.
    rt::WorkArea* area() const;
    bool isOpen() const { return area() != nullptr; }
    explicit operator bool() const { return isOpen(); }
    // The work area; a handle that is not open raises the failure "not open" for the error
    // handler instead of giving a dangling area.
    rt::WorkArea& operator*() const;
    rt::WorkArea* operator->() const { return &**this; }
    // The alias APRI_DB gave ("MOV_5"); empty for a handle that never opened.
    const QString& alias() const { return alias_; }

    // R_LOCK on the current row: false when not open or when the row stays locked.
    bool lockRow();
    // Closes now; a failure to write the table's buffers is raised as rt::Failure.
    void close();

    // The handle of a table that another part opened under alias (the list screens hand
    // theirs to the record dialogs by alias): it does not close it. Stale as soon as that
    // open ends.
    static Table borrowed(const QString& alias);

    // Exclusive, with the index file left closed: the rebuild that replaces it.
    static Table forRebuild(const QString& name);
    // Shared, with the index file left closed: the rows in physical order for a reader that
    // cannot trust the index file (damaged, or without the tags its module declares) before
    // the start has rebuilt it. Only for reading, and for the put-back of a save over an index
    // met damaged, which its rebuild replaces: writes through it miss the tags.
    static Table withoutIndex(const QString& name);

  private:
    Table(const QString& alias, bool owned);
    void release() noexcept;

    int number_ = 0;
    std::uint64_t generation_ = 0;
    QString alias_;
    bool owned_ = false;
};

}  // namespace data
