// Changing rows: field writes into the row buffer, appends, row locks, and the flush that
// writes memos, the row and every tag of the index.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "xbase/Bytes.h"
#include "xbase/KeyCodec.h"
#include "xbase/TableInternal.h"
#include "xbase/WriteObserver.h"

namespace xbase {

namespace {

// Puts today into the header's date when the minute moved on since it was last written;
// true when it did.
bool dateDue(DbfHeader& header, std::int64_t& minuteWritten) {
    const std::time_t now = std::time(nullptr);
    if (now / 60 == minuteWritten) return false;
    headerToday(header);
    minuteWritten = now / 60;
    return true;
}

// The date of the last update alone (bytes 1 to 3 of the header).
void writeDbfDate(File& file, const DbfHeader& h) {
    const std::uint8_t b[3] = {static_cast<std::uint8_t>(std::clamp(h.year - 1900, 0, 255)),
                               static_cast<std::uint8_t>(h.month),
                               static_cast<std::uint8_t>(h.day)};
    file.writeAt(1, b, sizeof b);
}

}  // namespace

// Callers pass field -1 for changes to the whole row, and image true only from setRowImage. The
// order matters: the read-only and damage refusals come before the current-row and lock tests, and
// memo checks come last.
void Table::checkWrite(int field, bool image) {
    settle();
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    // A put-back writes rows as they were: nothing of the memo file is relied on.
    const bool asBefore = options_.restoring && (image || field < 0);
    if (asBefore)
        refuseDamagedCount();
    else
        refuseDamagedWrites();
    if (eof_) usage(path(), "Nessun record corrente da modificare");
    // Only the upper bound is tested, so the -1 of a whole-row change gets through.
    if (field >= static_cast<int>(header_.fields.size())) usage(path(), "Campo inesistente");
    // In shared mode the current row must be the one lockRow or lockNewRow left in lockedRow_. In
    // exclusive mode this test is skipped.
    if (!options_.exclusive && lockedRow_ != recno_)
        throw Error(Error::Kind::Lock, path(),
                    "Il record " + std::to_string(recno_) + " non è bloccato (" + path() + ")");
    if (!asBefore) checkMemosBeforeWrite();
}

// Keeps the row as it was before the first change since the last flush, for flushIndex to compute
// old keys from. Later calls keep that first copy, and flush resets orig_ to row_.
void Table::beginChange() {
    if (dirty_) return;
    orig_ = row_;
    dirty_ = true;
}

// A tag whose error text is set has no usable key. The write stops here, before the memos, the row
// or the index are touched.
void Table::requireKeys() const {
    refuseDamagedTags();
    for (const auto& t : tags_)
        if (!t->error.empty()) throw Error(Error::Kind::Expression, path(), t->error);
}

// Numeric and memo types go to their own setters. Other types are copied left-aligned, cut or
// padded with blanks to the width: with width 5, "AB" becomes "AB   " and "ABCDEFG" becomes
// "ABCDE".
void Table::setFieldBytes(int i, std::string_view v) {
    checkWrite(i);
    const FieldInfo& f = header_.fields[i];
    if (f.type == 'N' || f.type == 'F') return setNumericText(i, v);
    if (f.type == 'M' || f.type == 'G' || f.type == 'P') return setMemo(i, v);
    beginChange();
    std::uint8_t* p = row_.data() + f.offset;
    std::size_t n = std::min<std::size_t>(v.size(), f.width);
    std::memcpy(p, v.data(), n);
    std::memset(p + n, ' ', f.width - n);
}

void Table::setNumericText(int i, std::string_view text) {
    checkWrite(i);
    const FieldInfo& f = header_.fields[i];
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() > f.width)
        usage(path(), "Il valore " + std::string(text) + " non entra nel campo " + f.name);
    beginChange();
    std::uint8_t* p = row_.data() + f.offset;
    // The trimmed text is right-aligned in blanks: " 12.5 " in a field of width 6 becomes "
    // 12.5". Text longer than the width was refused above instead of being cut.
    std::memset(p, ' ', f.width - text.size());
    std::memcpy(p + f.width - text.size(), text.data(), text.size());
}

// A '*' in the formatted text is taken as a value too wide for the field. The message formats the
// value again at width 30 so that it can be shown whole.
void Table::setNumber(int i, double value) {
    checkWrite(i);
    const FieldInfo& f = header_.fields[i];
    std::string text = formatNumber(value, static_cast<int>(f.width), f.decimals);
    if (text.find('*') != std::string::npos)
        usage(path(), "Il valore " + formatNumber(value, 30, f.decimals) + " non entra nel campo " +
                          f.name);
    setNumericText(i, text);
}

// The eight characters come from the day number and go through setFieldBytes, which pads or cuts
// them to the field width.
void Table::setDate(int i, std::int32_t jdn) {
    char b[8];
    dtosFromJdn(jdn, b);
    setFieldBytes(i, std::string_view(b, 8));
}

void Table::setLogical(int i, bool value) {
    setFieldBytes(i, value ? "T" : "F");
}

// Nothing reaches the memo file here: the text waits in pendingMemo_ until writeMemos runs at
// flush. A second call before then replaces the first.
void Table::setMemo(int i, std::string_view text) {
    checkWrite(i);
    if (!fpt_.isOpen()) usage(path(), "L'archivio non ha file memo");
    beginChange();
    pendingMemo_[i] = std::string(text);
}

void Table::deleteRow() {
    checkWrite(-1);
    beginChange();
    row_[0] = '*';
}

void Table::recall() {
    checkWrite(-1);
    beginChange();
    row_[0] = ' ';
}

// Pending memos are dropped because writeMemos would otherwise write new pointers over the ones
// the image carries.
void Table::setRowImage(std::span<const std::uint8_t> image) {
    checkWrite(-1, true);
    if (image.size() != row_.size()) usage(path(), "Immagine del record di lunghezza errata");
    beginChange();
    std::memcpy(row_.data(), image.data(), image.size());
    for (auto& m : pendingMemo_) m.reset();
}

// ---- flush

void Table::keyOf(TagState& tag, const std::uint8_t* row, std::uint32_t recno, std::string& key,
                  bool& in) {
    // A tag without a valid condition holds every row. When the row is out of the tag, `key` keeps
    // whatever it held before.
    RowView view{row, recno, this};
    in = !tag.condition.valid() || tag.condition.test(view);
    if (in) keyBytes(tag.key.evaluate(view), tag.keyLength, key);
}

// Each pending memo becomes a block in the memo file, and the block number goes into the row. A
// 4-byte field takes it little-endian, so 0x01020304 is stored as 04 03 02 01. Other widths take
// decimal digits right-aligned: block 57 in width 10 is "        57", and block 0 is all blanks.
// Each entry is cleared so a later flush cannot append it again.
void Table::writeMemos() {
    for (std::size_t i = 0; i < pendingMemo_.size(); ++i) {
        if (!pendingMemo_[i]) continue;
        const FieldInfo& f = header_.fields[i];
        std::uint32_t block = fpt_.append(*pendingMemo_[i]);
        std::uint8_t* p = row_.data() + f.offset;
        if (f.width == 4) {
            for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(block >> (8 * k));
        } else if (block == 0) {
            std::memset(p, ' ', f.width);
        } else {
            std::string digits = std::to_string(block);
            std::memset(p, ' ', f.width - digits.size());
            std::memcpy(p + f.width - digits.size(), digits.data(), digits.size());
        }
        pendingMemo_[i].reset();
    }
}

// The offset is headerSize plus (recno-1) times recordSize: header 322, size 50, row 3 gives 422.
// A copy of the row in the read-ahead buffer is patched so later reads from it see the new bytes.
void Table::writeRow() {
    const std::uint64_t at =
        header_.headerSize + static_cast<std::uint64_t>(recno_ - 1) * header_.recordSize;
    dbf_.writeAt(at, row_.data(), row_.size());
    if (recno_ >= aheadFirst_ && recno_ < aheadFirst_ + aheadCount_)
        std::memcpy(ahead_.data() + static_cast<std::size_t>(recno_ - aheadFirst_) * row_.size(),
                    row_.data(), row_.size());
}

// For each tag, old and new membership and keys are compared. Nothing is done when the row is out
// of the tag both times or keeps the same key. Otherwise the old key is removed and the new one
// inserted, with tag numbers counted from 1. For an append, oldIn stays false, so only inserts
// happen.
void Table::flushIndex(bool pendingAppend) {
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        TagState& t = *tags_[i];
        const int n = static_cast<int>(i) + 1;
        bool oldIn = false, newIn = false;
        keyOf(t, row_.data(), recno_, t.newKey, newIn);
        if (!pendingAppend) keyOf(t, orig_.data(), recno_, t.oldKey, oldIn);
        if (oldIn == newIn && (!oldIn || t.oldKey == t.newKey)) continue;
        if (oldIn) cdx_->remove(n, t.oldKey, recno_);
        if (newIn) cdx_->insert(n, t.newKey, recno_);
    }
    // The cursor follows the row to its new place in the selected tag.
    if (tag_) {
        TagState& t = *tags_[tag_ - 1];
        bool in = false;
        keyOf(t, row_.data(), recno_, t.newKey, in);
        // cursorSynced_ is false when the row has left the selected tag or goTo does not find it.
        cursorSynced_ = in && cursor_.goTo(t.newKey, recno_);
    }
}

// Memos go before the observer so that `after` already holds their pointers. Keys are checked
// before any byte is written, and everything happens under the index lock.
void Table::flush() {
    if (!dirty_) return;
    if (cdx_) requireKeys();
    dropEntries();
    IndexLock lock(*this, true);
    writeMemos();
    if (writeObserver)
        writeObserver->writing(*this, recno_, appendPending_,
                               appendPending_ ? std::span<const std::uint8_t>(blank_)
                                              : std::span<const std::uint8_t>(orig_),
                               row_);
    // The row first: a stop right after leaves the index to be rebuilt, never the row lost.
    writeRow();
    // An appended row dated the header with its count.
    if (!appendPending_ && dateDue(header_, dateMinute_)) writeDbfDate(dbf_, header_);
    if (cdx_) {
        flushIndex(appendPending_);
        // In exclusive mode the index write waits for commit. In shared mode it is written now,
        // and the cached index state is marked unknown so that other programs' changes are
        // noticed.
        if (options_.exclusive) {
            indexDirty_ = true;
        } else {
            indexKnown_ = false;
            cdx_->flush();
            noteIndexHeader();
        }
        indexVersion_ = cdx_->version();
    }
    // orig_ takes the stored row, so the next change computes its old keys from what the file and
    // index now hold.
    lock.release();
    dirty_ = false;
    appendPending_ = false;
    orig_ = row_;
}

// Also writes the index that exclusive mode left pending in indexDirty_.
void Table::commit() {
    flush();
    if (cdx_ && indexDirty_) {
        cdx_->flush();
        indexDirty_ = false;
    }
}

// Memo and index files are synced only when they are open.
void Table::sync() {
    commit();
    dbf_.sync();
    if (fpt_.isOpen()) fpt_.file().sync();
    if (cdx_) cdx_->file().sync();
}

// Brings every tag into line with row recno as the file now holds it. Keys from former images that
// differ from the current key, or belong to a tag the row has left, are removed. The current key
// is inserted when absent. Images of the wrong length are skipped. With a former key "A" and
// current "B", removing "A" and inserting "B" returns 2. Returns 0 without an index or with recno
// 0 or past the count.
int Table::repairRowKeys(std::uint32_t recno, const std::vector<std::string>& formerImages) {
    if (!cdx_) return 0;
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    requireKeys();
    flush();
    dropEntries();
    refreshCount();
    if (recno == 0 || recno > header_.recordCount) return 0;
    std::vector<std::uint8_t> current(header_.recordSize);
    IndexLock lock(*this, true);
    readRow(recno, current.data());
    int changed = 0;
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        TagState& t = *tags_[i];
        const int n = static_cast<int>(i) + 1;
        bool in = false;
        keyOf(t, current.data(), recno, t.newKey, in);
        for (const std::string& image : formerImages) {
            if (image.size() != header_.recordSize) continue;
            bool oldIn = false;
            keyOf(t, reinterpret_cast<const std::uint8_t*>(image.data()), recno, t.oldKey, oldIn);
            if (oldIn && (!in || t.oldKey != t.newKey) && cdx_->remove(n, t.oldKey, recno))
                ++changed;
        }
        if (!in) continue;
        CdxCursor at = cdx_->cursor(n);
        if (!at.goTo(t.newKey, recno) && cdx_->insert(n, t.newKey, recno)) ++changed;
    }
    if (changed > 0) {
        if (options_.exclusive) {
            indexDirty_ = true;
        } else {
            indexKnown_ = false;
            cdx_->flush();
            noteIndexHeader();
        }
    }
    indexVersion_ = cdx_->version();
    // Entries may have moved, so the cursor must find its place again.
    cursorSynced_ = false;
    return changed;
}

// Cuts off a row lying just past the stored count, which the file holds but the count does not.
// The count is read from bytes 4 to 7 of the file, not from the cached header. With header 322,
// size 50 and count 10, rowsEnd is 822: a file of 872 bytes is cut to 823, with the end mark at
// 822.
bool Table::dropUncountedRow(std::uint32_t recno) {
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    flush();
    locks::Held held;
    if (!options_.exclusive && !numberingLocked_) {
        if (!locks::waitLock(dbf_, rowLocks_.append(), File::LockType::Exclusive,
                             options_.lockWait))
            throw Error(Error::Kind::Lock, path(),
                        "L'archivio " + path() + " è bloccato da un altro utente");
        held = locks::Held(dbf_, rowLocks_.append());
    }
    std::uint8_t b[4];
    dbf_.readExact(4, b, 4);
    const std::uint32_t counted = bytes::le32(b);
    if (recno == 0 || recno != counted + 1) return false;
    const std::uint64_t rowsEnd =
        header_.headerSize + static_cast<std::uint64_t>(counted) * header_.recordSize;
    const std::uint64_t size = dbf_.size();
    // At most the end mark lies past the counted rows, so there is nothing to drop.
    if (size <= rowsEnd + 1) return false;
    const std::uint8_t endMark = 0x1A;
    dbf_.writeAt(rowsEnd, &endMark, 1);
    dbf_.truncate(rowsEnd + 1);
    dropReadAhead();
    header_.storedCount = counted;
    header_.fileRows = counted;
    header_.recordCount = counted;
    if (recno_ > counted) setEof();
    return true;
}

// ---- locks and append

bool Table::lockRow() {
    // Exclusive mode only records the row. In shared mode one row lock is held at a time: pending
    // changes are flushed and the previous lock dropped before the new one is tried, without
    // waiting. On failure no row stays locked.
    settle();
    if (eof_ || !dbf_.isOpen() || options_.readOnly) return false;
    if (options_.exclusive) {
        lockedRow_ = recno_;
        return true;
    }
    if (lockedRow_ == recno_) return true;
    flush();
    if (lockedRow_) dbf_.unlock(rowLocks_.row(lockedRow_), 1);
    lockedRow_ = 0;
    if (!dbf_.tryLock(rowLocks_.row(recno_), 1, File::LockType::Exclusive)) return false;
    lockedRow_ = recno_;
    // What another workstation wrote before we had the lock.
    refreshCount();
    // The row is read from the file, not from read-ahead kept before the lock.
    dropReadAhead();
    loadRow(recno_);
    orig_ = row_;
    return true;
}

// Pending changes are written while the row is still locked.
void Table::unlock() {
    flush();
    releaseAll();
}

// While held, lockNewRow keeps the append lock across appends instead of taking and dropping it
// each time. A second call does nothing more.
bool Table::lockNumbering() {
    if (!dbf_.isOpen() || options_.readOnly) return false;
    if (numberingLocked_) return true;
    if (!options_.exclusive &&
        !locks::waitLock(dbf_, rowLocks_.append(), File::LockType::Exclusive, options_.lockWait))
        return false;
    numberingLocked_ = true;
    return true;
}

void Table::unlockNumbering() {
    if (numberingLocked_ && !options_.exclusive && dbf_.isOpen())
        dbf_.unlock(rowLocks_.append(), 1);
    numberingLocked_ = false;
}

// Every wait in the loop shares one deadline, and left() never goes below zero. On success the new
// row is locked and `header` holds the append lock, unless lockNumbering already holds it.
std::uint32_t Table::lockNewRow(locks::Held& header) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + options_.lockWait;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), deadline - Clock::now()));
    };
    // No row is added when the locks cannot be had: the table stands at its end, so writes
    // meant for the new row cannot reach the row that was current.
    auto refuse = [&](const std::string& why) {
        header.release();
        releaseAll();
        setEof();
        throw Error(Error::Kind::Lock, path(), why);
    };
    // The count never drops below what this table already saw.
    const std::uint32_t before = header_.recordCount;
    for (;;) {
        if (!numberingLocked_) {
            if (!locks::waitLock(dbf_, rowLocks_.append(), File::LockType::Exclusive, left()))
                refuse("Impossibile aggiungere un record: l'archivio " + path() +
                       " è bloccato da un altro utente");
            header = locks::Held(dbf_, rowLocks_.append());
        }
        // No append can be under way now: rows the count does not hold are another's stopped
        // append or a header written over, and the new row would go over the first of them.
        std::uint8_t count[4];
        // The count stored in the file is read again and the rows are recounted from the file
        // size.
        dbf_.readExact(4, count, sizeof count);
        header_.storedCount = bytes::le32(count);
        countRows(dbf_, header_, dbf_.size());
        header_.settled = true;
        if (header_.countDamaged()) {
            header.release();
            releaseAll();
            setEof();
            refuseDamagedCount();
        }
        dropReadAhead();
        if (header_.recordCount < before) header_.recordCount = before;
        const std::uint32_t recno = header_.recordCount + 1;
        // The count was the largest 32-bit value and recno wrapped to 0, which append reports as a
        // full table.
        if (recno == 0) return 0;
        releaseAll();
        if (dbf_.tryLock(rowLocks_.row(recno), 1, File::LockType::Exclusive)) {
            lockedRow_ = recno;
            return recno;
        }
        // Another program holds the new row's place: its lock of the whole table while it writes
        // (a few moments), or its own append of that row. Waited for as every short lock is,
        // with the append lock let go meanwhile, which that program may need to finish; then
        // everything again, since the rows may have grown.
        if (numberingLocked_) {
            if (locks::waitLock(dbf_, rowLocks_.row(recno), File::LockType::Exclusive, left())) {
                lockedRow_ = recno;
                return recno;
            }
        } else {
            header.release();
            if (locks::waitLock(dbf_, rowLocks_.row(recno), File::LockType::Exclusive, left())) {
                dbf_.unlock(rowLocks_.row(recno), 1);
                continue;
            }
        }
        refuse("Impossibile bloccare il nuovo record di " + path() + ": l'archivio è bloccato " +
               "da un altro utente");
    }
}

// The refusals run before anything is written. In exclusive mode the new number is count+1, with
// no locks taken.
void Table::append() {
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    refuseDamagedWrites();
    // Before the blank row reaches the file: a save refused for its memos writes nothing.
    checkMemosBeforeWrite();
    placePending_ = false;
    flush();
    locks::Held header;
    const std::uint32_t recno = options_.exclusive ? header_.recordCount + 1 : lockNewRow(header);
    if (recno == 0) usage(path(), "Archivio pieno");
    // The row and the end mark, then the count: a stop in between leaves the count on the
    // rows that are complete.
    std::vector<std::uint8_t>& out = orig_;
    // orig_ holds the blank row plus the end mark for the write, and once the mark is popped it is
    // the blank "before" of the new row. With header 322, size 50 and row 11, the 51 bytes go at
    // 822.
    out = blank_;
    out.push_back(0x1A);
    const std::uint64_t at =
        header_.headerSize + static_cast<std::uint64_t>(recno - 1) * header_.recordSize;
    try {
        if (writeObserver) writeObserver->appending(*this, recno);
        dbf_.writeAt(at, out.data(), out.size());
        header_.recordCount = recno;
        dateDue(header_, dateMinute_);
        writeDbfCounters(dbf_, header_);
    } catch (...) {
        // The cached count goes back, and the table is left at its end with no locks.
        header_.recordCount = recno - 1;
        releaseAll();
        setEof();
        throw;
    }
    // Others may append once the count is written.
    header.release();
    dropReadAhead();
    out.pop_back();
    row_ = blank_;
    recno_ = recno;
    eof_ = bof_ = false;
    cursorSynced_ = false;
    for (auto& m : pendingMemo_) m.reset();
    // The next flush writes the row and only inserts its keys, since appendPending_ leaves no old
    // keys to remove.
    dirty_ = true;
    appendPending_ = true;
    // This matches lockRow's exclusive branch.
    if (options_.exclusive) lockedRow_ = recno;
}

}  // namespace xbase
