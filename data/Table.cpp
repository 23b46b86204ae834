/*
 * Ties a scope to one open work area by its number and generation. An owned handle closes that
 * area when it goes, and a borrowed one only looks at it. A failure met in a destructor goes to
 * reportFromDestructor, which may keep it until takeKeptFailure collects it. Moves hand the open
 * over and leave the source released.
 */
#include "data/Table.h"

#include <exception>

#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/WorkArea.h"

namespace data {

namespace detail {
// APRI_DB's open and retry (TableAccess.cpp).
QString openWithRetry(const QString& name, bool exclusive, bool withIndex);
}  // namespace detail

Table::Table(const QString& name, Access access)
    : Table(detail::openWithRetry(name, access == Access::Exclusive, true), true) {}

// An alias with no open area leaves number_ at 0, so area() gives nullptr and the handle reads as
// not open.
Table::Table(const QString& alias, bool owned) : alias_(alias), owned_(owned) {
    if (rt::WorkArea* a = rt::area(alias)) {
        number_ = a->number();
        generation_ = a->generation();
    }
}

Table Table::forRebuild(const QString& name) {
    return Table(detail::openWithRetry(name, true, false), true);
}

Table Table::withoutIndex(const QString& name) {
    return Table(detail::openWithRetry(name, false, false), true);
}

Table Table::borrowed(const QString& alias) {
    return Table(alias, false);
}

namespace {

// One slot for the whole process, made on first use: only the first failure kept stays until
// takeKeptFailure empties it.
std::optional<rt::ErrorInfo>& keptFailure() {
    static std::optional<rt::ErrorInfo> kept;
    return kept;
}

}  // namespace

void reportFromDestructor(const rt::ErrorInfo& info) noexcept {
    // Read before the handler runs, because a failure the handler raises is kept only when no
    // other exception is unwinding.
    const bool unwinding = std::uncaught_exceptions() > 0;
    try {
        rt::handleFailure(info);
    } catch (const rt::Failure& again) {
        // The failure on its way up already tells the same story.
        if (!unwinding && !keptFailure()) keptFailure() = again.info();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

std::optional<rt::ErrorInfo> takeKeptFailure() {
    std::optional<rt::ErrorInfo> kept;
    // The swap empties the slot, so a second call gives nothing until another failure is kept.
    kept.swap(keptFailure());
    return kept;
}

Table::~Table() {
    try {
        if (owned_) close();
    } catch (const rt::Failure& f) {
        // A destructor cannot hand the failure up: the error handler hears of it here.
        reportFromDestructor(f.info());
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

Table::Table(Table&& other) noexcept
    : number_(other.number_),
      generation_(other.generation_),
      alias_(std::move(other.alias_)),
      owned_(other.owned_) {
    other.release();
}

Table& Table::operator=(Table&& other) noexcept {
    if (this != &other) {
        // The old open is closed when gone leaves this block, after this handle has already been
        // released by the move.
        Table gone(std::move(*this));  // closes what this handle held, reporting a failure
        number_ = other.number_;
        generation_ = other.generation_;
        alias_ = std::move(other.alias_);
        owned_ = other.owned_;
        other.release();
    }
    return *this;
}

void Table::release() noexcept {
    number_ = 0;
    generation_ = 0;
    owned_ = false;
}

rt::WorkArea* Table::area() const {
    if (number_ == 0) return nullptr;
    rt::WorkArea* a = rt::area(number_);
    // A closed area reused by another open has a new generation, so a stale handle gets nullptr
    // instead of that table.
    return a && a->generation() == generation_ ? a : nullptr;
}

rt::WorkArea& Table::operator*() const {
    if (rt::WorkArea* a = area()) return *a;
    rt::ErrorInfo info;
    info.kind = rt::ErrorInfo::Kind::Argument;
    info.subsystem = QStringLiteral("DBFCDX");
    info.description = QStringLiteral("Archivio non aperto");
    info.fileName = alias_;
    info.operation = QStringLiteral("DBSELECTAREA");
    throw rt::Failure(info);
}

bool Table::lockRow() {
    rt::WorkArea* a = area();
    return a && !a->eof() && R_LOCK(a->alias());
}

void Table::close() {
    rt::WorkArea* a = area();
    // Released before closing, so a close that throws leaves a handle whose destructor will not
    // close it again.
    const int number = number_;
    release();
    if (a) rt::closeArea(number);
}

}  // namespace data
