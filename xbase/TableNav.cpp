// Movement over a table: physical order and tag order, with deleted rows and rows failing the
// filter passed over.
#include <algorithm>
#include <cstring>

#include "xbase/Bytes.h"
#include "xbase/KeyCodec.h"
#include "xbase/TableInternal.h"

namespace xbase {

namespace {

constexpr std::uint32_t kMaxChunk = 512;

// Does the stored key begin with the sought one? Keys shorter than the sought value (stored
// without their trailing fill) are compared as if filled with blanks.
bool keyMatches(std::string_view stored, std::string_view sought) {
    for (std::size_t i = 0; i < sought.size(); ++i) {
        char c = i < stored.size() ? stored[i] : ' ';
        if (c != sought[i]) return false;
    }
    return true;
}

// Whether n bytes are the same: eight at a time, as keys are short and looked at for every row
// a walk lands on.
bool sameBytes(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool blanksFrom(std::string_view key, std::size_t pos) {
    for (; pos < key.size(); ++pos)
        if (key[pos] != ' ') return false;
    return true;
}

// Whether `made` (n bytes) cut or filled with blanks to the key's length is the key.
bool sameKey(const char* made, std::size_t n, std::string_view key) {
    const std::size_t common = n < key.size() ? n : key.size();
    return sameBytes(made, key.data(), common) && blanksFrom(key, common);
}

// The same for a key of fields one after the other or joined, looked at in the row.
bool fieldsCarryKey(const std::vector<RowBytesStep>& fields, bool joined, const std::uint8_t* row,
                    std::string_view key) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < fields.size() && pos < key.size(); ++i) {
        const char* f = reinterpret_cast<const char*>(row) + fields[i].offset;
        std::size_t n = fields[i].width;
        // A joined field's trailing blanks go to the end, where only blanks remain.
        if (joined && i + 1 < fields.size())
            while (n > 0 && f[n - 1] == ' ') --n;
        const std::size_t take = n < key.size() - pos ? n : key.size() - pos;
        if (!sameBytes(f, key.data() + pos, take)) return false;
        pos += take;
    }
    return blanksFrom(key, pos);
}

}  // namespace

// Maps the table with room to grow, so rows other workstations append are seen through the
// same view; false when the file does not reach `end`.
bool Table::mapRowsFor(std::uint64_t end) {
    const std::uint64_t size = dbf_.size();
    if (size < end) return false;
    return rowsView_.map(dbf_, size + std::max<std::uint64_t>(size / 8, 1u << 20));
}

void Table::readRow(std::uint32_t recno, std::uint8_t* into) {
    ++rowsRead_;
    const std::uint64_t at =
        header_.headerSize + static_cast<std::uint64_t>(recno - 1) * header_.recordSize;
    const std::uint64_t end = at + header_.recordSize;
    if (mapRows_ && recno <= header_.recordCount &&
        (end <= rowsView_.size() ||
         (++rowsReadDirect_ > Mapping::kReadsBeforeMap && mapRowsFor(end)))) {
        std::memcpy(into, rowsView_.data() + at, header_.recordSize);
        return;
    }
    if (dbf_.readAt(at, into, header_.recordSize) != header_.recordSize)
        damaged(path(), "il record " + std::to_string(recno) + " è incompleto");
}

void Table::readRowAhead(std::uint32_t recno, bool forward) {
    if (mapRows_) {
        readRow(recno, row_.data());
        recno_ = recno;
        eof_ = false;
        return;
    }
    const std::uint32_t size = header_.recordSize;
    if (recno < aheadFirst_ || recno >= aheadFirst_ + aheadCount_) {
        std::uint32_t n = std::min(aheadChunk_, kMaxChunk);
        std::uint32_t first = forward ? recno : (recno > n ? recno - n + 1 : 1);
        std::uint32_t last = std::min(header_.recordCount, first + n - 1);
        if (last < recno) last = recno;
        n = last - first + 1;
        ahead_.resize(static_cast<std::size_t>(n) * size);
        const std::uint64_t at = header_.headerSize + static_cast<std::uint64_t>(first - 1) * size;
        std::size_t got = dbf_.readAt(at, ahead_.data(), ahead_.size());
        if (got < static_cast<std::size_t>(recno - first + 1) * size)
            damaged(path(), "il record " + std::to_string(recno) + " è incompleto");
        aheadFirst_ = first;
        aheadCount_ = static_cast<std::uint32_t>(got / size);
        // A scan that passes over rows reads more of them at a time.
        aheadChunk_ = aheadChunk_ == 1 ? 16 : std::min(aheadChunk_ * 2, kMaxChunk);
    }
    ++rowsRead_;
    std::memcpy(row_.data(), ahead_.data() + static_cast<std::size_t>(recno - aheadFirst_) * size,
                size);
    recno_ = recno;
    eof_ = false;
}

void Table::prefetchRow(std::uint32_t recno) const {
    if (!mapRows_ || recno == 0) return;
    const std::uint64_t at =
        header_.headerSize + static_cast<std::uint64_t>(recno - 1) * header_.recordSize;
    if (at + header_.recordSize > rowsView_.size()) return;
    const std::uint8_t* row = rowsView_.data() + at;
    for (std::uint32_t k = 0; k < header_.recordSize; k += 64) __builtin_prefetch(row + k);
    __builtin_prefetch(row + header_.recordSize - 1);
}

void Table::startMove() {
    placePending_ = false;
    flush();
    if (!options_.exclusive) {
        dropReadAhead();
        aheadChunk_ = 1;
    } else {
        aheadChunk_ = 64;
    }
    bof_ = false;
}

void Table::loadRow(std::uint32_t recno) {
    readRow(recno, row_.data());
    recno_ = recno;
    eof_ = false;
}

void Table::setEof() {
    row_ = blank_;
    recno_ = header_.recordCount + 1;
    eof_ = true;
}

bool Table::visibleLoaded() {
    if (row_[0] != ' ') return false;  // deleted, or its mark written over
    return !filter_ || filter_(*this);
}

bool Table::loadVisible(std::uint32_t recno) {
    if (recno == 0)
        indexDamaged(cdx_->path(), "il tag " + std::to_string(tag_) + " rimanda al record 0");
    if (recno > header_.recordCount) {
        // Rows are counted before their entries are written, ours and other workstations'
        // alike: an entry beyond the count read now belongs to other rows.
        refreshCount();
        if (recno > header_.recordCount) entryBeyondRows(recno);
    }
    loadRow(recno);
    return visibleLoaded();
}

void Table::entryBeyondRows(std::uint32_t recno) {
    // A header that lost count of its rows is the damage to tell: the index may be right.
    refuseDamagedCount();
    // So is one that counts one row fewer than the file holds, when that row is the one the
    // entry names: another program's append stopped before its count (a count not yet settled
    // under the append lock, which an append of this workstation may be holding).
    DbfHeader now = header_;
    std::uint8_t stored[4];
    dbf_.readExact(4, stored, sizeof stored);
    now.storedCount = bytes::le32(stored);
    countRows(dbf_, now, dbf_.size());
    if (now.countDiffers() && recno <= now.fileRows)
        throw Error(Error::Kind::Damaged, path(),
                    countText(now) + "; non si può modificare finché il conteggio non è corretto");
    indexDamaged(cdx_->path(), "il tag " + std::to_string(tag_) + " rimanda al record " +
                                   std::to_string(recno) + ", oltre l'ultimo (" +
                                   std::to_string(header_.recordCount) + ")");
}

// Wherever a move lands (the first or last row, a seek, every step of a skip) the entry and the
// row it names must carry the same key: an index copied from another folder or another table,
// or one entry written over, would otherwise show rows that are not the ones sought, one row
// twice and another never.
//
// Other xBase programs write a row under its row lock and only then take the index lock to
// write its keys, keeping the row lock through both; this program writes both under the index
// lock. So a row another open holds may differ from its entry for as long as its writer waits
// for the index lock (our own reading makes it wait): such a row is taken as it is now. Under
// the index lock no writer can finish its keys, and none lets its row go before: a row that
// differs from its entry and that nobody holds (nor the whole table, whose lock covers the
// rows' bytes) is damage.
bool Table::carriesKey(TagState& st, const std::uint8_t* row, std::uint32_t recno,
                       std::string_view key) {
    if (!st.keyFields.empty()) {
        if (fieldsCarryKey(st.keyFields, st.joined, row, key)) return true;
    } else if (!st.rowBytes.empty()) {
        const std::size_t n = runRowBytes(st.rowBytes, row, st.rowBytesOut.data());
        if (sameKey(st.rowBytesOut.data(), n, key)) return true;
    }
    bool in = false;
    keyOf(st, row, recno, st.newKey, in);
    return in && key == st.newKey;
}

bool Table::takenMidWrite(std::string_view key) {
    if (!heldElsewhere(recno_)) return false;
    // Where its entry stands until its writer gets to the keys: the next move goes on from
    // there.
    heldLanding_ = {tag_, recno_, std::string(key)};
    return true;
}

void Table::wrongEntry() {
    refuseDamagedCount();
    indexDamaged(cdx_->path(), "il tag " + std::to_string(tag_) + " ha per il record " +
                                   std::to_string(recno_) + " una chiave che non è la sua");
}

void Table::checkLanding() {
    TagState& st = *tags_[tag_ - 1];
    if (!st.error.empty() || !cursor_.onEntry() || cursor_.recno() != recno_) return;
    if (carriesKey(st, row_.data(), recno_, cursor_.key()) || takenMidWrite(cursor_.key())) return;
    wrongEntry();
}

bool Table::landedOnAhead(std::string_view want) {
    TagState& st = *tags_[tag_ - 1];
    if (!st.error.empty() || carriesKey(st, row_.data(), recno_, want)) return true;
    // Read without the index lock: a writer may be between the row and its keys. Under the
    // lock, an index changed since means the entries read ahead no longer stand (the row is
    // taken as it is now); an index unchanged must hold the row read again under its key,
    // unless the row is held elsewhere, mid-write.
    heldLanding_ = {tag_, recno_, std::string(want)};
    IndexLock lock(*this, false);
    if (!indexHeaderUnchanged()) return false;
    loadRow(recno_);
    if (carriesKey(st, row_.data(), recno_, want) || takenMidWrite(want)) return true;
    wrongEntry();
}

void Table::refreshCount() {
    if (options_.exclusive) return;
    std::uint8_t b[4];
    if (rowsView_.size() >= 8)
        std::memcpy(b, rowsView_.data() + 4, 4);
    else
        dbf_.readExact(4, b, 4);
    std::uint32_t count = bytes::le32(b);
    if (count == header_.recordCount) return;
    const std::uint64_t size = dbf_.size();
    const std::uint64_t room =
        size > header_.headerSize ? (size - header_.headerSize) / header_.recordSize : 0;
    header_.recordCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, room));
    dropReadAhead();
}

std::uint32_t Table::recordCount() {
    refreshCount();
    return header_.recordCount;
}

// ---- physical order

void Table::physicalFirst(bool fromTop) {
    startMove();
    refreshCount();
    const std::uint32_t count = header_.recordCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t r = fromTop ? i + 1 : count - i;
        readRowAhead(r, fromTop);
        if (visibleLoaded()) return;
    }
    setEof();
    bof_ = true;
}

void Table::physicalSkip(long n) {
    const bool forward = n > 0;
    for (long step = 0; step < std::labs(n); ++step) {
        if (eof_ && forward) return;
        if (eof_) {
            refreshCount();
            // Back from the end of table: the last visible row.
            std::uint32_t r = header_.recordCount;
            while (r >= 1) {
                readRowAhead(r, false);
                if (visibleLoaded()) break;
                --r;
            }
            if (r == 0) {
                setEof();
                bof_ = true;
                return;
            }
            continue;
        }
        std::uint32_t r = recno_;
        for (;;) {
            if (forward) {
                if (r >= header_.recordCount) refreshCount();
                if (r >= header_.recordCount) {
                    setEof();
                    return;
                }
                ++r;
            } else {
                if (r <= 1) {
                    physicalFirst(true);
                    bof_ = true;
                    return;
                }
                --r;
            }
            readRowAhead(r, forward);
            if (visibleLoaded()) break;
        }
    }
}

// ---- tag order

namespace {
constexpr int kEntriesAhead = 32;
// How many rows ahead of the one a walk lands on its rows are asked of the memory.
constexpr std::size_t kRowsAhead = 4;
constexpr std::size_t kIndexHeader = 12;
}  // namespace

bool Table::cursorToVisible(bool forward) {
    while (cursor_.onEntry()) {
        // Past the key range's end the walk stops; entries before its start are passed over
        // without reading their rows.
        const int side = scopeSide(cursor_.key());
        if (side == (forward ? 1 : -1)) break;
        if (side == 0) {
            const bool visible = loadVisible(cursor_.recno());
            checkLanding();
            if (visible) return true;
        }
        if (forward ? !cursor_.next() : !cursor_.prev()) break;
    }
    return false;
}

void Table::dropEntries() {
    // Entries taken but not all: the cursor no longer stands on the current row's entry.
    if (entries_.valid && entries_.pos > 0) cursorSynced_ = false;
    entries_.valid = false;
    entries_.recnos.clear();
    entries_.keys.clear();
    entries_.pos = 0;
}

bool Table::indexHeaderUnchanged() {
    if (const std::uint8_t* view = indexHeaderView())
        return std::memcmp(view, entries_.header, kIndexHeader) == 0;
    std::uint8_t now[kIndexHeader];
    return cdx_->file().readAt(0, now, kIndexHeader) == kIndexHeader &&
           std::memcmp(now, entries_.header, kIndexHeader) == 0;
}

// Called under the index lock, with the cursor on the current row's entry, after a skip: a
// walk goes on in the same direction, while a seek or a move to the top often stops there.
void Table::prefetchEntries(bool forward) {
    dropEntries();
    if (options_.exclusive || !cursor_.onEntry()) return;
    if (const std::uint8_t* view = indexHeaderView())
        std::memcpy(entries_.header, view, kIndexHeader);
    else if (cdx_->file().readAt(0, entries_.header, kIndexHeader) != kIndexHeader)
        return;
    entries_.cursor = cursor_;
    for (int k = 0; k < kEntriesAhead; ++k) {
        if (forward ? !entries_.cursor.next() : !entries_.cursor.prev()) break;
        if (scopeSide(entries_.cursor.key()) != 0) {
            // Back on the last entry taken, where the next move goes on from.
            forward ? entries_.cursor.prev() : entries_.cursor.next();
            break;
        }
        entries_.recnos.push_back(entries_.cursor.recno());
        const std::string_view key = entries_.cursor.key();
        entries_.keyLength = key.size();
        const std::size_t at = entries_.keys.size();
        entries_.keys.resize(at + key.size());
        bytes::copyShort(entries_.keys.data() + at, key.data(), key.size());
    }
    entries_.forward = forward;
    entries_.pos = 0;
    entries_.valid = !entries_.recnos.empty();
    for (std::size_t k = 0; k < kRowsAhead && k < entries_.recnos.size(); ++k)
        prefetchRow(entries_.recnos[k]);
}

// Takes up to `steps` visible rows from the entries read ahead; returns the steps left.
long Table::skipPrefetched(bool forward, long steps) {
    if (!entries_.valid) return steps;
    if (entries_.forward != forward || !indexHeaderUnchanged()) {
        dropEntries();
        return steps;
    }
    const std::size_t keyLength = entries_.keyLength;
    while (steps > 0 && entries_.pos < entries_.recnos.size()) {
        const std::size_t k = entries_.pos++;
        // The rows of a tag lie all over the file: the ones a few steps on are asked of the
        // memory while this one is looked at, so the waits overlap.
        if (k + kRowsAhead < entries_.recnos.size()) prefetchRow(entries_.recnos[k + kRowsAhead]);
        const bool visible = loadVisible(entries_.recnos[k]);
        if (!landedOnAhead(std::string_view(entries_.keys).substr(k * keyLength, keyLength))) {
            // The index changed meanwhile: the row stands where it is now, and the next move
            // finds its entry again.
            entries_.valid = false;
            entries_.recnos.clear();
            entries_.keys.clear();
            entries_.pos = 0;
            cursorSynced_ = false;
            return visibleLoaded() ? steps - 1 : steps;
        }
        if (visible) --steps;
    }
    if (entries_.pos == entries_.recnos.size()) {
        // All taken: the cursor goes on from the last entry read ahead. When the read-ahead
        // ran off the tag's end it stands beyond that entry, and is put back on the row at
        // the next move.
        const bool onLast = entries_.cursor.onEntry();
        if (onLast) cursor_ = entries_.cursor;
        entries_.valid = false;
        entries_.recnos.clear();
        entries_.keys.clear();
        entries_.pos = 0;
        cursorSynced_ = onLast;
    } else {
        cursorSynced_ = false;
    }
    return steps;
}

void Table::indexFirst(bool fromTop) {
    startMove();
    dropEntries();
    refreshCount();
    IndexLock lock(*this, false);
    if (cursorToEnd(fromTop)) {
        if (cursorToVisible(fromTop)) {
            cursorSynced_ = true;
            indexVersion_ = cdx_->version();
            return;
        }
    }
    cursorSynced_ = false;
    setEof();
    bof_ = true;
}

void Table::syncCursor() {
    TagState& st = *tags_[tag_ - 1];
    if (!st.error.empty()) {
        refuseDamagedTags();
        throw Error(Error::Kind::Expression, path(), st.error);
    }
    bool in = false;
    keyOf(st, row_.data(), recno_, st.newKey, in);
    // A row outside the tag's condition, or one a unique tag left out, is not in it: the walk
    // goes on from the entry that follows.
    if (cursor_.goTo(st.newKey, recno_) || !in || cdx_->tagInfo(tag_).unique) return;
    // The row may have changed since it was read: it is read again under the index lock, where
    // only a row another open holds can be without the key it carries (see carriesKey).
    loadRow(recno_);
    keyOf(st, row_.data(), recno_, st.newKey, in);
    if (cursor_.goTo(st.newKey, recno_) || !in) return;
    if (heldElsewhere(recno_)) return placeMidWrite(st.newKey);
    refuseDamagedCount();
    indexDamaged(cdx_->path(), "il record " + std::to_string(recno_) + " manca dal tag " +
                                   std::to_string(tag_) + " con la sua chiave");
}

// The row is held elsewhere and its entry does not carry the key the row has now: its writer
// is between the row and its keys. The cursor goes back on the entry the row was found under,
// when that is known and still there; else on the entry that follows the row's key, or on the
// one before it when that one is the row's (a key changed a little), so the walk goes on from
// the row's place.
void Table::placeMidWrite(std::string_view key) {
    if (heldLanding_.tag == tag_ && heldLanding_.recno == recno_ &&
        cursor_.goTo(heldLanding_.key, recno_))
        return;
    cursor_.goTo(key, recno_);
    if (cursor_.onEntry() && cursor_.recno() == recno_) return;
    CdxCursor before = cursor_;
    if (before.prev() && before.recno() == recno_) cursor_ = before;
}

void Table::indexSkip(long n) {
    const bool forward = n > 0;
    if (eof_ && forward) return;
    if (eof_) {
        indexFirst(false);
        if (!eof_ && n + 1 < 0) indexSkip(n + 1);
        return;
    }
    startMove();
    long steps = skipPrefetched(forward, std::labs(n));
    if (steps == 0) return;
    dropEntries();
    IndexLock lock(*this, false);
    if (cdx_->version() != indexVersion_) cursorSynced_ = false;
    // Off the current row's entry (after goTo, or when the index changed under us) the cursor
    // is put back on it; when the row is not in the tag it stands on the entry that follows.
    bool onCurrent = true;
    if (!cursorSynced_) {
        syncCursor();
        onCurrent = cursor_.onEntry() && cursor_.recno() == recno_;
    }
    for (long step = 0; step < steps; ++step) {
        bool moved;
        if (forward)
            moved = (step == 0 && !onCurrent) ? cursor_.onEntry() : cursor_.next();
        else
            moved = cursor_.prev();
        if (moved && cursorToVisible(forward)) continue;
        if (forward) {
            setEof();
            cursorSynced_ = false;
            return;
        }
        bof_ = true;
        if (cursorToEnd(true) && cursorToVisible(true)) {
            cursorSynced_ = true;
            indexVersion_ = cdx_->version();
        } else {
            setEof();
        }
        bof_ = true;
        return;
    }
    cursorSynced_ = true;
    indexVersion_ = cdx_->version();
    prefetchEntries(forward);
}

bool Table::seekBytes(std::string_view key, bool soft) {
    if (tag_ == 0) usage(path(), "Ricerca senza un tag selezionato");
    startMove();
    dropEntries();
    refreshCount();
    IndexLock lock(*this, false);
    found_ = false;
    // A key before the key range: the range's first entry is the first that can be shown.
    const bool beforeScope = scope_.tag != 0 && scope_.tag == tag_ && key < scope_.low;
    cursor_.seek(beforeScope ? std::string_view(scope_.low) : key, true);
    if (cursorToVisible(true)) {
        found_ = keyMatches(cursor_.key(), key);
        if (found_ || soft) {
            cursorSynced_ = true;
            indexVersion_ = cdx_->version();
            return found_;
        }
    }
    cursorSynced_ = false;
    setEof();
    return false;
}

// ---- public movement

void Table::goTop() {
    if (tag_)
        indexFirst(true);
    else
        physicalFirst(true);
}

void Table::goBottom() {
    if (tag_)
        indexFirst(false);
    else
        physicalFirst(false);
}

void Table::goTo(std::uint32_t recno) {
    startMove();
    dropEntries();
    cursorSynced_ = false;
    if (recno > header_.recordCount) refreshCount();
    if (recno < 1 || recno > header_.recordCount) {
        setEof();
        return;
    }
    loadRow(recno);
}

void Table::skip(long n) {
    settle();
    if (n == 0) {
        startMove();
        if (!eof_) loadRow(recno_);
        return;
    }
    if (tag_) {
        indexSkip(n);
    } else {
        startMove();
        physicalSkip(n);
    }
}

bool Table::seek(std::string_view key, bool soft) {
    if (tag_ && tags_[tag_ - 1]->kind == CdxKeyKind::Character) {
        int len = cdx_->tagInfo(tag_).keyLength;
        if (static_cast<int>(key.size()) > len) key = key.substr(0, len);
    }
    return seekBytes(key, soft);
}

bool Table::seekNumber(double value, bool soft) {
    if (tag_ == 0 || tags_[tag_ - 1]->kind != CdxKeyKind::Binary)
        usage(path(), "Ricerca di un numero su un tag non numerico");
    std::string key = numberKey(value);
    return seekBytes(key, soft);
}

bool Table::seekDate(std::int32_t jdn, bool soft) {
    return seekNumber(static_cast<double>(jdn), soft);
}

// ---- filters and evaluation

void Table::setFilter(std::string_view condition) {
    auto expr = std::make_shared<Expression>(compile(condition));
    if (expr->type() != ExprType::Logical)
        throw Error(
            Error::Kind::Expression, path(),
            "La condizione \"" + std::string(condition) + "\" non è logica (" + path() + ")");
    filterExpr_ = expr;
    filter_ = [expr](const Table& t) { return expr->test(t.rowView()); };
}

void Table::setFilter(std::function<bool(const Table&)> predicate) {
    filterExpr_.reset();
    filter_ = std::move(predicate);
}

void Table::clearFilter() {
    filterExpr_.reset();
    filter_ = nullptr;
}

void Table::forEach(const std::function<void(Table&)>& action) {
    for (goTop(); !eof_; skip(1)) action(*this);
}

void Table::forEach(std::string_view condition, const std::function<void(Table&)>& action) {
    Expression cond = compile(condition);
    for (goTop(); !eof_; skip(1))
        if (cond.test(rowView())) action(*this);
}

}  // namespace xbase
