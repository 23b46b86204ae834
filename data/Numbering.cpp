#include "data/Numbering.h"

#include <cmath>
#include <string>

#include "data/DocumentSave.h"
#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "xbase/Error.h"
#include "xbase/KeyCodec.h"
#include "xbase/Table.h"

namespace data {

std::string_view bytesAt(const xbase::Table& t, const std::uint8_t* row, int field) {
    const xbase::FieldInfo& f = t.header().fields.at(static_cast<std::size_t>(field));
    return std::string_view(reinterpret_cast<const char*>(row) + f.offset, f.width);
}

double numberAt(const xbase::Table& t, const std::uint8_t* row, int field) {
    return xbase::parseNumber(bytesAt(t, row, field));
}

namespace {

// Every stored row that is not deleted, read through an open of its own without the index.
void eachStoredRow(const xbase::Table& t, const std::function<void(const std::uint8_t*)>& row) {
    xbase::OpenOptions options;
    options.withIndex = false;
    auto reader = xbase::Table::open(t.path(), options);
    const std::uint32_t rows = reader->recordCount();
    for (std::uint32_t n = 1; n <= rows; ++n) {
        reader->goTo(n);
        if (!reader->deleted()) row(reader->rowData());
    }
}

}  // namespace

void eachRowToCount(const xbase::Table& t, const std::function<void()>& readTag,
                    const std::function<void(const std::uint8_t*)>& row) {
    try {
        // An exclusive open is read whole by its caller's tag reading.
        const bool stopped = !t.exclusive() && journaledRows(t.path()).stoppedWriter;
        if (stopped)
            eachStoredRow(t, row);
        else
            readTag();
        // The journals after the rows: a save journals a row before it deletes it, so a row
        // deleted after it was read is counted, and one deleted before is in its journal.
        const JournaledRows journaled = journaledRows(t.path());
        const std::size_t size = t.header().recordSize;
        for (const std::string& image : journaled.images)
            if (image.size() == size && image[0] != '*')
                row(reinterpret_cast<const std::uint8_t*>(image.data()));
        // A save that stopped meanwhile may have left the tag that was read half-written.
        if (!stopped && journaled.stoppedWriter && !t.exclusive()) eachStoredRow(t, row);
    } catch (const xbase::Error& e) {
        throw rt::Failure(
            engineError(e, rt::ErrorInfo::Kind::ReadError, QStringLiteral("NEXTCODE")));
    }
}

namespace {

double highestIn(xbase::Table& t, int field, int tag) {
    if (tag > 0) {
        t.selectTag(tag);
        t.goBottom();
        return t.eof() ? 0 : t.fieldNumber(field);
    }
    double highest = 0;
    t.selectTag(0);
    t.forEach([&](xbase::Table& row) { highest = std::max(highest, row.fieldNumber(field)); });
    return highest;
}

// Every row of a table this process holds exclusively, whatever its filter and order: no
// other open can be made beside it, and nobody else can append meanwhile.
double highestOfExclusive(xbase::Table& t, int field) {
    const std::uint32_t at = t.recno();
    double highest = 0;
    const std::uint32_t rows = t.recordCount();
    for (std::uint32_t n = 1; n <= rows; ++n) {
        t.goTo(n);
        if (!t.deleted()) highest = std::max(highest, t.fieldNumber(field));
    }
    t.goTo(at);
    return highest;
}

qint64 nextAfterHighest(rt::WorkArea& area, const QString& field, int tag) {
    const int i = area.fieldIndex(field);
    if (i < 0) {
        rt::ErrorInfo info;
        info.kind = rt::ErrorInfo::Kind::Argument;
        info.subsystem = QStringLiteral("BASE");
        info.description = QStringLiteral("Campo inesistente: ") + area.alias() + "->" + field;
        info.operation = QStringLiteral("NEXTCODE");
        throw rt::Failure(info);
    }
    xbase::Table& own = area.table();
    try {
        double highest = 0;
        eachRowToCount(
            own,
            [&] {
                if (own.exclusive()) {
                    highest = std::max(highest, highestOfExclusive(own, i));
                    return;
                }
                xbase::OpenOptions options;
                auto reader = xbase::Table::open(own.path(), options);
                highest = std::max(highest, highestIn(*reader, i, tag));
            },
            [&](const std::uint8_t* row) { highest = std::max(highest, numberAt(own, row, i)); });
        return static_cast<qint64>(std::llround(highest)) + 1;
    } catch (const xbase::Error& e) {
        throw rt::Failure(
            engineError(e, rt::ErrorInfo::Kind::ReadError, QStringLiteral("NEXTCODE")));
    }
}

}  // namespace

NextCode::NextCode(const Table& table, const QString& field, int tag)
    : table_(Table::borrowed(table.alias())) {
    rt::WorkArea& area = *table_;  // a handle that is not open is a Failure
    if (!area.table().lockNumbering()) {
        rt::setNetErr(true);
        return;
    }
    held_ = true;
    try {
        code_ = nextAfterHighest(area, field, tag);
    } catch (...) {
        area.table().unlockNumbering();
        held_ = false;
        throw;
    }
}

NextCode::~NextCode() {
    try {
        release();
    } catch (const rt::Failure& f) {
        reportFromDestructor(f.info());
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void NextCode::release() {
    if (!held_) return;
    held_ = false;
    rt::WorkArea* area = table_.area();
    if (!area) return;
    struct Unlock {
        xbase::Table& t;
        ~Unlock() { t.unlockNumbering(); }
    } unlock{area->table()};
    area->commit();
}

qint64 peekNextCode(const Table& table, const QString& field, int tag) {
    return nextAfterHighest(*table, field, tag);
}

}  // namespace data
