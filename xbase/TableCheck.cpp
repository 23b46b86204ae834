// Looks at whether a table's files hold together: the cheap check of an index against a few
// rows, the check of the memo pointers, and the mend of a header that lost count of its rows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xbase/Bytes.h"
#include "xbase/TableInternal.h"

namespace xbase {

namespace {

constexpr std::uint32_t kCheckBatchRows = 4096;

// The rows the spot check looks at: the last ones, where a stop or a copy shows first, and
// some spread evenly from the first to the last, in order and without repeats.
std::vector<std::uint32_t> sampledRows(std::uint32_t count, std::uint32_t lastRows,
                                       std::uint32_t spread) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t k = 0; k < lastRows && k < count; ++k) rows.push_back(count - k);
    if (count > 0 && spread > 0) {
        const std::uint64_t gaps = spread > 1 ? spread - 1 : 1;
        for (std::uint32_t i = 0; i < spread; ++i)
            rows.push_back(
                1 + static_cast<std::uint32_t>(static_cast<std::uint64_t>(count - 1) * i / gaps));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

std::string Table::spotCheckIndex(std::uint32_t lastRows, std::uint32_t spread) {
    if (!cdx_) return {};
    commit();
    if (header_.countDamaged()) return countProblem();
    IndexLock lock(*this, false);
    refreshCount();
    const std::uint32_t count = header_.recordCount;
    const std::vector<std::uint32_t> rows = sampledRows(count, lastRows, spread);
    std::vector<std::uint8_t> row(header_.recordSize);
    std::string key;
    // A row another open holds locked may be on its way (an append writes the blank row, and
    // the row with its keys only later): it proves nothing either way.
    auto heldElsewhere = [&](std::uint32_t recno) {
        if (options_.exclusive || lockedRow_ == recno) return false;
        const std::uint64_t at = rowLocks_.row(recno);
        if (!dbf_.tryLock(at, 1, File::LockType::Shared)) return true;
        dbf_.unlock(at, 1);
        return false;
    };
    // Whether the row carries the key the entry has (or, for `key` empty, computes its key).
    auto rowKey = [&](TagState& st, std::uint32_t recno, bool& in) {
        readRow(recno, row.data());
        RowView view{row.data(), recno, this};
        in = !st.condition.valid() || st.condition.test(view);
        if (in) keyBytes(st.key.evaluate(view), st.keyLength, key);
    };
    try {
        for (int n = 1; n <= cdx_->tagCount(); ++n) {
            TagState& st = *tags_[static_cast<std::size_t>(n) - 1];
            if (!st.error.empty()) continue;  // a key this program cannot compute
            const std::string tag = "il tag " + std::to_string(n);
            const bool unique = cdx_->tagInfo(n).unique;
            CdxCursor c = cdx_->cursor(n);
            for (bool first : {true, false}) {
                if (!(first ? c.first() : c.last())) continue;
                const std::uint32_t r = c.recno();
                if (r == 0 || r > count)
                    indexDamaged(cdx_->path(), tag + " rimanda al record " + std::to_string(r) +
                                                   ", oltre l'ultimo (" + std::to_string(count) +
                                                   ")");
                bool in = false;
                rowKey(st, r, in);
                if ((!in || c.key() != key) && !heldElsewhere(r))
                    indexDamaged(cdx_->path(), tag + " ha per il record " + std::to_string(r) +
                                                   " una chiave che non è la sua");
            }
            for (std::uint32_t r : rows) {
                bool in = false;
                rowKey(st, r, in);
                if (!in) continue;
                const bool there =
                    unique ? c.seek(key, false) == CdxCursor::Seek::Found : c.goTo(key, r);
                if (!there && !heldElsewhere(r))
                    indexDamaged(cdx_->path(), "il record " + std::to_string(r) +
                                                   " manca dal tag " + std::to_string(n) +
                                                   " con la sua chiave");
            }
        }
    } catch (const Error& e) {
        if (e.kind() != Error::Kind::Damaged) throw;
        return e.what();
    }
    return {};
}

std::string Table::verifyIndexPages() {
    if (!cdx_) return {};
    commit();
    IndexLock lock(*this, false);
    try {
        cdx_->verify();
    } catch (const Error& e) {
        if (e.kind() != Error::Kind::Damaged) throw;
        return e.what();
    }
    return {};
}

std::string Table::mendCount() {
    requireExclusive("La correzione del numero dei record");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    if (!header_.countDamaged()) return {};
    commit();
    const std::uint32_t was = header_.storedCount, rows = header_.fileRows;
    std::string said = "il numero dei record nell'intestazione era " + std::to_string(was) +
                       ", il file ne contiene " + std::to_string(rows) + ": corretto a " +
                       std::to_string(rows);
    if (rows > was)
        said +=
            ", i " + std::to_string(rows - was) + " record oltre il vecchio numero sono conservati";
    else
        said += " (" + std::to_string(was - rows) + " record mancano dal file)";
    // Bytes after the last complete row, but the end mark, are not a row: they are kept aside
    // before the file is given its end again.
    const std::uint64_t rowsEnd =
        header_.headerSize + static_cast<std::uint64_t>(rows) * header_.recordSize;
    const std::uint64_t size = dbf_.size();
    std::vector<std::uint8_t> tail(size > rowsEnd ? size - rowsEnd : 0);
    if (!tail.empty()) dbf_.readExact(rowsEnd, tail.data(), tail.size());
    if (tail.size() > 1 || (tail.size() == 1 && tail[0] != 0x1A)) {
        const std::string aside = path() + ".resto";
        File out = File::create(aside);
        out.writeAt(0, tail.data(), tail.size());
        out.sync();
        said += "; i " + std::to_string(tail.size()) +
                " byte dopo l'ultimo record completo sono copiati in " + aside;
        dbf_.truncate(rowsEnd);
    }
    const std::uint8_t endMark = 0x1A;
    dbf_.writeAt(rowsEnd, &endMark, 1);
    header_.recordCount = header_.storedCount = rows;
    headerToday(header_);
    writeDbfCounters(dbf_, header_);
    dbf_.sync();
    dropReadAhead();
    physicalFirst(true);
    return "Archivio " + path() + ": " + said;
}

std::string Table::verifyMemos() {
    if (!fpt_.isOpen()) return {};
    commit();
    if (!fpt_.headerProblem().empty()) return fpt_.headerProblem();
    std::vector<int> memoFields;
    for (std::size_t i = 0; i < header_.fields.size(); ++i)
        if (std::strchr("MGP", header_.fields[i].type)) memoFields.push_back(static_cast<int>(i));
    if (memoFields.empty()) return {};
    refreshCount();
    // Every memo pointer of the rows, deleted ones included; then the memos in the order of
    // their blocks, read from the file in large pieces rather than one read each, which also
    // finds two rows sharing a memo: the mark of a memo file that belongs to another table,
    // whose pointers may each land on the head of some memo.
    struct Pointer {
        std::uint32_t block, recno;
        int field;
    };
    std::vector<Pointer> pointers;
    const std::uint32_t count = header_.recordCount;
    std::vector<std::uint8_t> batch(static_cast<std::size_t>(kCheckBatchRows) * header_.recordSize);
    auto where = [&](const Pointer& p) {
        return "Record " + std::to_string(p.recno) + ", campo " +
               header_.fields[static_cast<std::size_t>(p.field)].name + ": ";
    };
    for (std::uint32_t first = 1; first <= count; first += kCheckBatchRows) {
        const std::uint32_t n = std::min(kCheckBatchRows, count - first + 1);
        const std::uint64_t at =
            header_.headerSize + static_cast<std::uint64_t>(first - 1) * header_.recordSize;
        dbf_.readExact(at, batch.data(), static_cast<std::size_t>(n) * header_.recordSize);
        rowsRead_ += n;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* row =
                batch.data() + static_cast<std::size_t>(k) * header_.recordSize;
            for (int f : memoFields) {
                try {
                    const std::uint32_t block = memoBlock(f, row);
                    if (block != 0) pointers.push_back({block, first + k, f});
                } catch (const Error& e) {
                    if (e.kind() != Error::Kind::Damaged) throw;
                    return where({0, first + k, f}) + e.what();
                }
            }
        }
    }
    std::sort(pointers.begin(), pointers.end(),
              [](const Pointer& a, const Pointer& b) { return a.block < b.block; });
    const std::uint64_t size = fpt_.file().size();
    const std::uint64_t blockSize = fpt_.blockSize();
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece;
    std::uint64_t pieceAt = 0;
    std::uint64_t end = 0;  // where the memo before ends
    const Pointer* before = nullptr;
    for (const Pointer& p : pointers) {
        const std::uint64_t at = p.block * blockSize;
        try {
            const std::uint8_t* head = nullptr;
            if (at >= FptFile::kHeaderSize && at + 8 <= size) {
                if (at < pieceAt || at + 8 > pieceAt + piece.size()) {
                    piece.resize(
                        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at)));
                    fpt_.file().readExact(at, piece.data(), piece.size());
                    pieceAt = at;
                }
                head = piece.data() + (at - pieceAt);
            }
            const std::uint64_t length = fpt_.check(p.block, size, head);
            if (before != nullptr && at < end)
                return "Il file " + fpt_.path() + " è danneggiato: i record " +
                       std::to_string(before->recno) + " e " + std::to_string(p.recno) +
                       " hanno memo sovrapposti (blocco " + std::to_string(p.block) + ")";
            end = at + 8 + length;
            before = &p;
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::Damaged) throw;
            return where(p) + e.what();
        }
    }
    return {};
}

}  // namespace xbase
