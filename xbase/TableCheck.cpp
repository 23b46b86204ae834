// Looks at whether a table's files hold together: the cheap check of an index against a few
// rows, the check of the memo pointers, and the mend of a header that lost count of its rows.
#include <algorithm>
#include <chrono>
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

// Beside kWholeCheckBytes: the entries of every tag against their rows, in a table looked at
// whole.
constexpr std::uint64_t kWholeCheckEntries = 16384;

}  // namespace

// A row another open holds locked may be on its way (an append writes the blank row, and the
// row with its keys only later): it proves nothing either way.
bool Table::heldElsewhere(std::uint32_t recno) {
    if (options_.exclusive || lockedRow_ == recno) return false;
    const std::uint64_t at = rowLocks_.row(recno);
    if (!dbf_.tryLock(at, 1, File::LockType::Shared)) return true;
    dbf_.unlock(at, 1);
    return false;
}

bool Table::passedOverHeld(int tag, std::uint32_t recno, std::optional<std::string_view> stale) {
    if (!heldElsewhere(recno)) return false;
    HeldEntry e{tag, recno, std::nullopt};
    if (stale) {
        const TagState& st = *tags_[static_cast<std::size_t>(tag) - 1];
        e.stale = std::string(*stale);
        e.stale->resize(static_cast<std::size_t>(st.keyLength),
                        st.kind == CdxKeyKind::Binary ? '\0' : ' ');
    }
    heldSeen_.push_back(std::move(e));
    return true;
}

namespace {

// The rows of the held entries, each once, ascending.
template <typename Entries>
std::vector<std::uint32_t> rowsOf(const Entries& entries) {
    std::vector<std::uint32_t> rows;
    for (const auto& e : entries) rows.push_back(e.recno);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

void Table::forgetHeldIndexEntries() {
    std::erase_if(heldSeen_, [](const HeldEntry& e) { return e.tag != 0; });
}

std::uint32_t Table::heldRows() const {
    return static_cast<std::uint32_t>(rowsOf(heldSeen_).size());
}

std::uint32_t Table::heldRows(bool memos) const {
    std::vector<HeldEntry> some;
    for (const HeldEntry& e : heldSeen_)
        if ((e.tag == 0) == memos) some.push_back(e);
    return static_cast<std::uint32_t>(rowsOf(some).size());
}

std::string Table::lookAgainAtHeldRows() {
    if (heldSeen_.empty()) return {};
    const std::vector<HeldEntry> seen = std::move(heldSeen_);
    heldSeen_.clear();
    const std::vector<std::uint32_t> rows = rowsOf(seen);
    // Another program lets a row go once it has written the row's keys (and its memos' pointers):
    // each hold is waited for, up to the lock wait in all, without the index lock those keys need.
    std::chrono::milliseconds wait = options_.lockWait;
    if (heldRowsWaitHook) heldRowsWaitHook(wait);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    for (std::uint32_t r : rows) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), deadline - Clock::now()));
        const std::uint64_t at = rowLocks_.row(r);
        if (locks::waitLock(dbf_, at, File::LockType::Shared, left)) dbf_.unlock(at, 1);
    }
    // Rows a look at the memos passed over (tag 0) are looked at again by the memo look.
    std::vector<std::uint32_t> memoRows;
    {
        IndexLock lock(*this, false);
        refreshCount();
        try {
            for (const HeldEntry& e : seen) {
                if (e.tag == 0) {
                    memoRows.push_back(e.recno);
                    continue;
                }
                const bool stillHeld =
                    std::any_of(heldSeen_.begin(), heldSeen_.end(),
                                [&](const HeldEntry& h) { return h.recno == e.recno; }) ||
                    heldElsewhere(e.recno);
                if (stillHeld)
                    heldSeen_.push_back(e);
                else
                    lookAtRowEntry(e.tag, e.recno, e.stale);
            }
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::Damaged) throw;
            heldSeen_.clear();
            return e.what();
        }
    }
    return lookAgainAtHeldMemos(memoRows);
}

void Table::lookAtRowEntry(int n, std::uint32_t recno, const std::optional<std::string>& stale) {
    const std::string tag = "il tag " + std::to_string(n);
    const std::uint32_t count = header_.recordCount;
    CdxCursor c = cdx_->cursor(n);
    if (recno == 0 || recno > count) {
        // An entry of a row being appended: the row is counted once its append is done.
        if (stale && c.goTo(*stale, recno))
            indexDamaged(cdx_->path(), tag + " rimanda al record " + std::to_string(recno) +
                                           ", oltre l'ultimo (" + std::to_string(count) + ")");
        return;
    }
    TagState& st = *tags_[static_cast<std::size_t>(n) - 1];
    if (!st.error.empty()) return;  // a key this program cannot compute
    std::vector<std::uint8_t> row(header_.recordSize);
    readRow(recno, row.data());
    bool in = false;
    std::string key;
    keyOf(st, row.data(), recno, key, in);
    const bool there =
        !in || (cdx_->tagInfo(n).unique ? c.seek(key, false) == CdxCursor::Seek::Found
                                        : c.goTo(key, recno));
    if (!there)
        indexDamaged(cdx_->path(), "il record " + std::to_string(recno) + " manca dal tag " +
                                       std::to_string(n) + " con la sua chiave");
    if (stale && (!in || *stale != key) && c.goTo(*stale, recno))
        indexDamaged(cdx_->path(), tag + " ha per il record " + std::to_string(recno) +
                                       " una chiave che non è la sua");
}

std::string Table::spotCheckIndex(std::uint32_t lastRows, std::uint32_t spread) {
    forgetHeldIndexEntries();
    if (!cdx_) return {};
    commit();
    if (header_.countDamaged()) return countProblem();
    IndexLock lock(*this, false);
    refreshCount();
    const std::uint64_t count = header_.recordCount;
    try {
        if (count * header_.recordSize <= kWholeCheckBytes &&
            count * static_cast<std::uint64_t>(cdx_->tagCount()) <= kWholeCheckEntries)
            checkWholeIndex();
        else
            checkSampledIndex(lastRows, spread);
    } catch (const Error& e) {
        if (e.kind() != Error::Kind::Damaged) throw;
        return e.what();
    }
    return {};
}

void Table::checkWholeIndex() {
    cdx_->verify();
    const std::uint32_t count = header_.recordCount;
    const std::size_t size = header_.recordSize;
    std::vector<std::uint8_t> rows(count * size);
    if (count > 0) dbf_.readExact(header_.headerSize, rows.data(), rows.size());
    rowsRead_ += count;
    std::vector<std::uint8_t> seen;
    std::string key;
    for (int n = 1; n <= cdx_->tagCount(); ++n) {
        TagState& st = *tags_[static_cast<std::size_t>(n) - 1];
        if (!st.error.empty()) continue;  // a key this program cannot compute
        const std::string tag = std::to_string(n);
        seen.assign(count + 1, 0);
        CdxCursor c = cdx_->cursor(n);
        for (bool on = c.first(); on; on = c.next()) {
            const std::uint32_t r = c.recno();
            if (r == 0 || r > count)
                indexDamaged(cdx_->path(), "il tag " + tag + " rimanda al record " +
                                               std::to_string(r) + ", oltre l'ultimo (" +
                                               std::to_string(count) + ")");
            if (seen[r]++)
                indexDamaged(cdx_->path(), "il record " + std::to_string(r) +
                                               " compare due volte nel tag " + tag);
            if (!carriesKey(st, rows.data() + (r - 1) * size, r, c.key()) &&
                !passedOverHeld(n, r, c.key()))
                indexDamaged(cdx_->path(), "il tag " + tag + " ha per il record " +
                                               std::to_string(r) + " una chiave che non è la sua");
        }
        // A unique tag keeps one of the rows of each key, whichever the updates left.
        if (cdx_->tagInfo(n).unique) continue;
        for (std::uint32_t r = 1; r <= count; ++r) {
            if (seen[r]) continue;
            bool in = false;
            keyOf(st, rows.data() + (r - 1) * size, r, key, in);
            if (in && !passedOverHeld(n, r))
                indexDamaged(cdx_->path(), "il record " + std::to_string(r) + " manca dal tag " +
                                               tag + " con la sua chiave");
        }
    }
}

void Table::checkSampledIndex(std::uint32_t lastRows, std::uint32_t spread) {
    // The next page the index takes must not be one beyond its end.
    cdx_->checkFreeList(false);
    const std::uint32_t count = header_.recordCount;
    const std::vector<std::uint32_t> rows = sampledRows(count, lastRows, spread);
    std::vector<std::uint8_t> row(header_.recordSize);
    std::string key;
    // Whether the row carries the key the entry has (or, for `key` empty, computes its key).
    auto rowKey = [&](TagState& st, std::uint32_t recno, bool& in) {
        readRow(recno, row.data());
        RowView view{row.data(), recno, this};
        in = !st.condition.valid() || st.condition.test(view);
        if (in) keyBytes(st.key.evaluate(view), st.keyLength, key);
    };
    for (int n = 1; n <= cdx_->tagCount(); ++n) {
        TagState& st = *tags_[static_cast<std::size_t>(n) - 1];
        if (!st.error.empty()) continue;  // a key this program cannot compute
        const std::string tag = "il tag " + std::to_string(n);
        const bool unique = cdx_->tagInfo(n).unique;
        CdxCursor c = cdx_->cursor(n);
        // Every leaf reached is looked at with its neighbours too: a walk goes through them.
        for (bool first : {true, false}) {
            if (!(first ? c.first() : c.last())) continue;
            cdx_->checkLeafLinks(c);
            const std::uint32_t r = c.recno();
            if (r == 0 || r > count)
                indexDamaged(cdx_->path(), tag + " rimanda al record " + std::to_string(r) +
                                               ", oltre l'ultimo (" + std::to_string(count) + ")");
            bool in = false;
            rowKey(st, r, in);
            if ((!in || c.key() != key) && !passedOverHeld(n, r, c.key()))
                indexDamaged(cdx_->path(), tag + " ha per il record " + std::to_string(r) +
                                               " una chiave che non è la sua");
        }
        for (std::uint32_t r : rows) {
            bool in = false;
            rowKey(st, r, in);
            if (!in) continue;
            const bool there =
                unique ? c.seek(key, false) == CdxCursor::Seek::Found : c.goTo(key, r);
            if (there) cdx_->checkLeafLinks(c);
            if (!there && !passedOverHeld(n, r))
                indexDamaged(cdx_->path(), "il record " + std::to_string(r) + " manca dal tag " +
                                               std::to_string(n) + " con la sua chiave");
        }
    }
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
    std::string said;
    if (rows != was) {
        said = "il numero dei record nell'intestazione era " + std::to_string(was) +
               ", il file ne contiene " + std::to_string(rows) + ": corretto a " +
               std::to_string(rows);
        const std::uint32_t off = rows > was ? rows - was : was - rows;
        if (rows > was)
            said += off == 1 ? ", il record oltre il vecchio numero è conservato"
                             : ", i " + std::to_string(off) +
                                   " record oltre il vecchio numero sono conservati";
        else
            said += off == 1 ? " (1 record manca dal file)"
                             : " (" + std::to_string(off) + " record mancano dal file)";
    }
    // Bytes after the last complete row, but the end mark, are not a row: they are kept aside
    // before the file is given its end again.
    const std::uint64_t rowsEnd =
        header_.headerSize + static_cast<std::uint64_t>(rows) * header_.recordSize;
    const std::uint64_t size = dbf_.size();
    std::vector<std::uint8_t> tail(size > rowsEnd ? size - rowsEnd : 0);
    if (!tail.empty()) dbf_.readExact(rowsEnd, tail.data(), tail.size());
    if (tail.size() > 1 || (tail.size() == 1 && tail[0] != 0x1A)) {
        said += std::string(said.empty() ? "" : "; ") + "i " + std::to_string(tail.size()) +
                " byte dopo l'ultimo record completo sono " + keepAside(tail.data(), tail.size());
        dbf_.truncate(rowsEnd);
    }
    const std::uint8_t endMark = 0x1A;
    dbf_.writeAt(rowsEnd, &endMark, 1);
    header_.recordCount = header_.storedCount = rows;
    header_.tailBytes = 1;
    headerToday(header_);
    writeDbfCounters(dbf_, header_);
    dbf_.sync();
    dropReadAhead();
    physicalFirst(true);
    return "Archivio " + path() + ": " + said;
}

std::vector<int> Table::memoFields() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < header_.fields.size(); ++i)
        if (std::strchr("MGP", header_.fields[i].type)) out.push_back(static_cast<int>(i));
    return out;
}

std::string Table::memoWhere(const MemoPointer& p) const {
    return "Record " + std::to_string(p.recno) + ", campo " +
           header_.fields[static_cast<std::size_t>(p.field)].name + ": ";
}

std::string Table::addMemoPointers(const std::uint8_t* row, std::uint32_t recno,
                                   const std::vector<int>& fields,
                                   std::vector<MemoPointer>& pointers,
                                   std::vector<std::uint32_t>* faultRows) const {
    for (int f : fields) {
        try {
            const std::uint32_t block = memoBlock(f, row);
            if (block != 0) pointers.push_back({block, recno, f});
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::Damaged) throw;
            if (memoUnderWay({kUnreadBlock, recno, f})) continue;
            if (faultRows) faultRows->push_back(recno);
            return memoWhere({0, recno, f}) + e.what();
        }
    }
    return {};
}

// The memos in the order of their blocks, their heads read from the file in pieces of up to
// `pieceSize` bytes, which also finds two rows sharing a memo: the mark of a memo file that
// belongs to another table, whose pointers may each land on the head of some memo. Goes on
// until `stopAt` faults are counted in `faults`; returns the first.
std::string Table::checkMemoPointers(std::vector<MemoPointer>& pointers, std::size_t pieceSize,
                                     int stopAt, int& faults, std::uint64_t* usedEnd,
                                     std::vector<std::uint32_t>* faultRows) const {
    std::sort(pointers.begin(), pointers.end(),
              [](const MemoPointer& a, const MemoPointer& b) { return a.block < b.block; });
    pointers.erase(std::unique(pointers.begin(), pointers.end(),
                               [](const MemoPointer& a, const MemoPointer& b) {
                                   return a.block == b.block && a.recno == b.recno &&
                                          a.field == b.field;
                               }),
                   pointers.end());
    const std::uint64_t size = fpt_.file().size();
    const std::uint64_t blockSize = fpt_.blockSize();
    const std::uint64_t claimed = static_cast<std::uint64_t>(fpt_.nextFree()) * blockSize;
    std::vector<std::uint8_t> piece;
    std::uint64_t pieceAt = 0;
    std::uint64_t end = 0;  // where the memo before ends
    const MemoPointer* before = nullptr;
    std::string first;
    auto fault = [&](std::string what, std::uint32_t recno, std::uint32_t other = 0) {
        if (first.empty()) first = std::move(what);
        if (faultRows) {
            faultRows->push_back(recno);
            if (other != 0) faultRows->push_back(other);
        }
        return ++faults >= stopAt;
    };
    for (const MemoPointer& p : pointers) {
        const std::uint64_t at = p.block * blockSize;
        try {
            const std::uint8_t* head = nullptr;
            if (at >= FptFile::kHeaderSize && at + 8 <= size) {
                if (at < pieceAt || at + 8 > pieceAt + piece.size()) {
                    // The file may have been cut meanwhile, by a write under way another program
                    // made past this memo: what is there is read, and this memo's own head is
                    // what counts.
                    piece.resize(
                        static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, size - at)));
                    piece.resize(fpt_.file().readAt(at, piece.data(), piece.size()));
                    pieceAt = at;
                }
                if (at + 8 <= pieceAt + piece.size()) head = piece.data() + (at - pieceAt);
            }
            const bool text = header_.fields[static_cast<std::size_t>(p.field)].type == 'M';
            const std::uint64_t length = fpt_.check(p.block, size, head, text);
            // Of two memos that overlap, one of a row another program holds mid-write (pointing
            // at blocks it freed, which others took) is passed over: the other stands alone.
            if (before != nullptr && at < end && !memoUnderWay(*before)) {
                if (memoUnderWay(p)) continue;
                if (fault("Il file " + fpt_.path() + " è danneggiato: i record " +
                              std::to_string(before->recno) + " e " + std::to_string(p.recno) +
                              " hanno memo sovrapposti (blocco " + std::to_string(p.block) + ")",
                          p.recno, before->recno))
                    break;
            }
            // A memo past the next free block belongs to no row but such a one, whose blocks at
            // the end were freed: it says nothing of where memos in use end.
            if (at + 8 + length > claimed && memoUnderWay(p)) continue;
            end = at + 8 + length;
            if (usedEnd && end > *usedEnd) *usedEnd = end;
            before = &p;
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::Damaged) throw;
            if (memoUnderWay(p)) continue;
            if (fault(memoWhere(p) + e.what(), p.recno)) break;
        }
    }
    return first;
}

std::string Table::beginMemoCheck(std::vector<int>& fields) {
    fields.clear();
    forgetHeldMemos();
    if (!fpt_.isOpen()) return {};
    commit();
    if (!fpt_.headerProblem().empty()) return fpt_.headerProblem();
    fields = memoFields();
    refreshCount();
    return {};
}

std::string Table::verifyMemos() {
    std::vector<std::uint32_t> rows;
    std::string nextFree;
    commit();
    // While another program appends a memo, its header and its end may not agree yet.
    const std::string fault = lookUnderMemoAllocation(fpt_, options_.lockWait, [&](bool held) {
        std::uint64_t usedEnd = 0;
        rows.clear();
        std::string found = checkAllMemos(usedEnd, &rows);
        if (found.empty() && fpt_.isOpen() && held) {
            found = memoEndFault(usedEnd);
            if (found.empty()) nextFree = nextFreeFault(usedEnd);
        }
        return found;
    });
    return fault.empty() ? nextFree : noteMemoDamage(fault, rows);
}

std::string Table::nextFreeFault(std::uint64_t usedEnd) const {
    const std::uint64_t nextFree = fpt_.nextFree();
    const std::uint64_t blockSize = fpt_.blockSize();
    if (nextFree * blockSize >= usedEnd) return {};
    return "Il file " + fpt_.path() + " è danneggiato: il primo blocco libero (" +
           std::to_string(nextFree) + ") è tra i memo in uso, che arrivano al blocco " +
           std::to_string((usedEnd + blockSize - 1) / blockSize) +
           ": il prossimo memo scritto ne coprirebbe uno";
}

std::string Table::checkAllMemos(std::uint64_t& usedEnd, std::vector<std::uint32_t>* faultRows) {
    std::vector<int> fields;
    if (std::string head = beginMemoCheck(fields); !head.empty() || fields.empty()) return head;
    return checkEveryMemo(fields, usedEnd, faultRows);
}

std::string Table::checkEveryMemo(const std::vector<int>& fields, std::uint64_t& usedEnd,
                                  std::vector<std::uint32_t>* faultRows) {
    // Every memo pointer of the rows, deleted ones included.
    std::vector<MemoPointer> pointers;
    const std::uint32_t count = header_.recordCount;
    // No larger than the rows there are, and not cleared first (every byte used is read): a save
    // looks at a small table whole before it writes.
    const std::unique_ptr<std::uint8_t[]> batch(
        new std::uint8_t[static_cast<std::size_t>(std::min(kCheckBatchRows, count)) *
                         header_.recordSize]);
    for (std::uint32_t first = 1; first <= count; first += kCheckBatchRows) {
        const std::uint32_t n = std::min(kCheckBatchRows, count - first + 1);
        const std::uint64_t at =
            header_.headerSize + static_cast<std::uint64_t>(first - 1) * header_.recordSize;
        dbf_.readExact(at, batch.get(), static_cast<std::size_t>(n) * header_.recordSize);
        rowsRead_ += n;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* row =
                batch.get() + static_cast<std::size_t>(k) * header_.recordSize;
            if (std::string fault = addMemoPointers(row, first + k, fields, pointers, faultRows);
                !fault.empty())
                return fault;
        }
    }
    int faults = 0;
    return checkMemoPointers(pointers, 1 << 20, 1, faults, &usedEnd, faultRows);
}

std::string Table::sampleMemoPointers(std::uint32_t lastRows, std::uint32_t spread,
                                      std::uint32_t around, const std::vector<int>& fields,
                                      std::vector<MemoPointer>& pointers,
                                      std::vector<std::uint32_t>* faultRows,
                                      const std::vector<std::uint32_t>& noted) const {
    const std::uint32_t count = header_.recordCount;
    const std::size_t size = header_.recordSize;
    std::vector<std::uint8_t> rows;
    // Rows first to last, in one read.
    auto take = [&](std::uint32_t first, std::uint32_t last) -> std::string {
        if (first < 1 || first > last) return {};
        rows.resize(static_cast<std::size_t>(last - first + 1) * size);
        dbf_.readExact(header_.headerSize + static_cast<std::uint64_t>(first - 1) * size,
                       rows.data(), rows.size());
        for (std::uint32_t r = first; r <= last; ++r)
            if (std::string fault = addMemoPointers(rows.data() + (r - first) * size, r, fields,
                                                    pointers, faultRows);
                !fault.empty())
                return fault;
        return {};
    };
    constexpr std::uint32_t kNear = 16;
    std::string fault = take(count - std::min(lastRows, count) + 1, count);
    if (fault.empty() && around > 0 && around <= count)
        fault = take(around > kNear ? around - kNear : 1, std::min(count, around + kNear));
    for (std::uint32_t r : sampledRows(count, 0, spread))
        if (fault.empty()) fault = take(r, r);
    for (std::uint32_t r : noted)
        if (fault.empty() && r <= count) fault = take(r, r);
    return fault;
}

std::string Table::spotCheckMemos(std::uint32_t lastRows, std::uint32_t spread,
                                  std::string* nextFree) {
    std::vector<int> fields;
    if (std::string head = beginMemoCheck(fields); !head.empty() || fields.empty())
        return head.empty() ? head : noteMemoDamage(head, {});
    // Damage noted before, by any open, and still where it was found.
    if (!notedFault_.empty()) return notedFault_;
    // A note another open began and never put in place (it was stopped) goes.
    settleStoppedNoteWrites();
    std::string nextFreeSaid;
    std::vector<std::uint32_t> rows;
    // While another program appends a memo, its header and its end may not agree yet.
    const std::string fault = lookUnderMemoAllocation(fpt_, options_.lockWait, [&](bool held) {
        std::uint64_t usedEnd = 0;
        std::string found;
        rows.clear();
        forgetHeldMemos();
        if (static_cast<std::uint64_t>(header_.recordCount) * header_.recordSize <=
            kWholeCheckBytes) {
            found = checkEveryMemo(fields, usedEnd, &rows);
        } else {
            // The last rows, whose memos lie next to each other, and rows spread over the
            // table: memos landing inside others or on memos of another kind show at once.
            std::vector<MemoPointer> pointers;
            found = sampleMemoPointers(lastRows, spread, 0, fields, pointers, &rows);
            int faults = 0;
            if (found.empty()) found = checkMemoPointers(pointers, 8, 1, faults, &usedEnd, &rows);
        }
        if (found.empty() && held) {
            found = memoEndFault(usedEnd);
            if (found.empty()) nextFreeSaid = nextFreeFault(usedEnd);
        }
        return found;
    });
    if (!fault.empty()) return noteMemoDamage(fault, rows);
    if (!nextFree) return nextFreeSaid;
    *nextFree = nextFreeSaid;
    return {};
}

// Looked at once for each open, at the first memo read: the memos of the last rows, of rows
// spread over the table and of the rows near the one read. More than one fault among them is
// a memo file that is not this table's (another table's copied over it) or damaged throughout:
// its texts are refused, every one, since those that happen to land on the head of a memo
// would read as good. A single fault is the damage of one memo, refused where it is read.
std::string Table::memoFileProblem(std::uint32_t around) const {
    const std::vector<int> fields = memoFields();
    if (fields.empty() || !fpt_.headerProblem().empty()) return {};
    int faults = 0;
    std::vector<std::uint32_t> rows;
    // Confirmed under the allocation, which keeps another program from freeing blocks and
    // taking them again meanwhile.
    Table& self = const_cast<Table&>(*this);
    const std::string first =
        lookUnderMemoAllocation(self.fpt_, options_.lockWait, [&](bool) -> std::string {
            std::vector<MemoPointer> pointers;
            sampleMemoPointers(64, 8, around, fields, pointers);
            faults = 0;
            rows.clear();
            const std::string found = checkMemoPointers(pointers, 8, 2, faults, nullptr, &rows);
            // One fault is told where its memo is read: only two count here.
            return faults < 2 ? std::string() : found;
        });
    if (faults < 2) return {};
    const std::string why = "Il file " + fpt_.path() + " non è il file memo di " + path() +
                            " o è danneggiato: " + first;
    // Noted for every open to come; this one refuses its reads as well (memoRefusal_).
    const_cast<Table*>(this)->noteMemoDamage(why, rows);
    return why;
}

}  // namespace xbase
