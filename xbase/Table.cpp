#include "xbase/Table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/Bytes.h"
#include "xbase/ExprNodes.h"
#include "xbase/KeyCodec.h"
#include "xbase/Paths.h"
#include "xbase/TableInternal.h"

namespace xbase {

Table::IndexLock::IndexLock(Table& table, bool write) {
    if (!table.cdx_ || table.options_.exclusive) return;
    CdxFile& cdx = *table.cdx_;
    auto type = write ? File::LockType::Exclusive : File::LockType::Shared;
    if (!locks::waitLock(cdx.file(), locks::kIndex, type, table.options_.lockWait))
        throw Error(Error::Kind::Lock, cdx.path(),
                    "L'indice " + cdx.path() + " è occupato da un altro utente");
    cdx_ = &cdx;
    // The index header as this open last knew it under the lock: when the view shows it
    // unchanged, no workstation wrote the index since and the cached pages stand.
    const std::uint8_t* view = table.indexHeaderView();
    if (view && table.indexKnown_ &&
        std::memcmp(view, table.indexHeader_, sizeof table.indexHeader_) == 0)
        return;
    try {
        cdx.revalidate();
    } catch (...) {
        table.indexKnown_ = false;
        release();
        throw;
    }
    table.noteIndexHeader();
}

void Table::noteIndexHeader() {
    const std::uint8_t* view = indexHeaderView();
    indexKnown_ = view != nullptr;
    if (indexKnown_) std::memcpy(indexHeader_, view, sizeof indexHeader_);
}

void Table::IndexLock::release() {
    if (cdx_) cdx_->file().unlock(locks::kIndex, 1);
    cdx_ = nullptr;
}

void keyBytes(const ExprValue& v, int keyLength, std::string& out) {
    switch (v.type) {
        case ExprType::Character: {
            std::size_t n = std::min<std::size_t>(v.text.size(), keyLength);
            out.assign(v.text.data(), n);
            out.append(keyLength - n, ' ');
            break;
        }
        case ExprType::Numeric:
            out.resize(8);
            encodeNumberKey(v.number, reinterpret_cast<std::uint8_t*>(out.data()));
            break;
        case ExprType::Date:
            out.resize(8);
            encodeNumberKey(v.date, reinterpret_cast<std::uint8_t*>(out.data()));
            break;
        case ExprType::Logical:
            out.assign(1, v.logical ? 'T' : 'F');
            break;
    }
}

Table::Table() = default;

Table::~Table() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; close() explicitly to see write errors.
    }
}

namespace {

[[noreturn]] void busy(const std::string& path) {
    throw Error(Error::Kind::Busy, path, "L'archivio " + path + " è occupato da un altro utente");
}

}  // namespace

void Table::lockWhole(File& file) {
    const auto mode = options_.exclusive ? File::LockType::Exclusive : File::LockType::Shared;
    if (local_ && !file.tryLockWhole(mode)) busy(file.path());
}

std::unique_ptr<Table> Table::open(const std::string& path, const OpenOptions& options) {
    std::unique_ptr<Table> t(new Table());
    t->openFiles(withTableExtension(path), options);
    return t;
}

void Table::openFiles(const std::string& path, const OpenOptions& options, int attempt) {
    if (options.exclusive && options.readOnly)
        usage(path, "Un archivio in sola lettura non può essere aperto in uso esclusivo");
    options_ = options;
    const auto access = options.readOnly ? File::Mode::ReadOnly : File::Mode::ReadWrite;
    dbf_ = File::openIfExists(path, access);
    if (!dbf_.isOpen()) {
        // A name in another letter case, looked for only when the name as given is not there.
        const std::string found = resolveTablePath(path);
        if (found != path) return openFiles(found, options, attempt);
        dbf_ = File::open(path, access);  // reports the missing file
    }
    auto mode = options.exclusive ? File::LockType::Exclusive : File::LockType::Shared;
    if (!dbf_.tryLock(locks::kOpenMode, 1, mode)) busy(path);
    // Other programs take a whole-file lock for their opens instead of the byte above.
    local_ = dbf_.onLocalDisk();
    lockWhole(dbf_);
    // A pack writes the table anew and renames it over the old file: an open that reached
    // the old file just then opens afresh. What a pack stopped half-way left is settled first,
    // while this open holds the file at the path, so that no pack can be running.
    std::uint64_t size = 0;
    bool again = !dbf_.sameFileAs(path, &size);
    if (!again) {
        switch (stoppedPackAt(path)) {
            case StoppedPack::None:
                break;
            case StoppedPack::Leftovers:
                settleStoppedPack(path);
                break;
            case StoppedPack::Complete:
                // Putting the packed files in place needs the table to itself.
                if (!options.exclusive) {
                    dbf_ = File();
                    File guard = File::open(path, File::Mode::ReadWrite);
                    if (!guard.tryLock(locks::kOpenMode, 1, File::LockType::Exclusive)) busy(path);
                    if (guard.sameFileAs(path)) settleStoppedPack(path);
                } else {
                    settleStoppedPack(path);
                }
                again = true;
                break;
        }
    }
    if (again) {
        dbf_ = File();
        if (attempt >= 3) busy(path);
        return openFiles(path, options, attempt + 1);
    }
    header_ = readDbfHeader(dbf_, size);
    useViews_ = options.views && !options.exclusive && local_;
    // Large tables are read through a view, made at the first row read after the open.
    mapRows_ = false;
    blank_ = xbase::blankRow(header_);
    row_ = blank_;
    orig_ = blank_;
    pendingMemo_.assign(header_.fields.size(), std::nullopt);

    // The companion files are opened by the name in the table's letter case; the folder is
    // searched for another case only when that one is not there.
    if (header_.hasMemoFile()) {
        const std::string guess = companionGuess(path, "FPT");
        File memo = File::openIfExists(guess, access);
        if (!memo.isOpen()) {
            const std::string memoPath = companionPath(path, "FPT");
            if (memoPath != guess) memo = File::openIfExists(memoPath, access);
            if (!memo.isOpen()) damaged(path, "manca il file memo " + memoPath);
        }
        lockWhole(memo);
        fpt_.open(std::move(memo));
        fpt_.setShared(!options.exclusive, options.lockWait);
    }
    bool indexFile = false;
    if (options.withIndex) {
        const std::string guess = companionGuess(path, "CDX");
        indexFile = openIndex(guess);
        if (!indexFile) {
            const std::string other = companionPath(path, "CDX");
            indexFile = other != guess && openIndex(other);
        }
    } else {
        indexFile = File::exists(companionPath(path, "CDX"));
    }
    rowLocks_ = {indexFile, header_.headerSize, header_.recordSize};
    header_.settled = options.exclusive;
    if (header_.countDiffers() && !options.exclusive) recheckCount();
    if (!options.readOnly) refuseUnmaintainableTags();
    if (fpt_.isOpen() && !options.restoring) lookAtMemoNote();
    startMove();
    if (header_.recordCount == 0) {
        setEof();
        bof_ = true;
    } else {
        readRowAhead(1, true);
        placePending_ = row_[0] != ' ';
    }
    mapRows_ = useViews_ && size >= Mapping::kMapFrom;
    rowsReadDirect_ = 0;
}

void Table::placeAfterOpen() {
    placePending_ = false;
    // The place the open had: a filter set since does not move it.
    auto filter = std::move(filter_);
    filter_ = nullptr;
    try {
        physicalFirst(true);
    } catch (...) {
        filter_ = std::move(filter);
        throw;
    }
    filter_ = std::move(filter);
}

bool Table::openIndex(const std::string& cdxPath) {
    if (cdx_) return true;
    auto index = std::make_unique<CdxFile>();
    index->readThroughView(options_.views && local_);
    // The headers are read under the index lock, so that a workstation writing the index
    // right now is not taken for damage.
    const bool shared = !options_.exclusive;
    try {
        index->open(cdxPath, !options_.readOnly, [&](File& f) {
            lockWhole(f);
            if (shared &&
                !locks::waitLock(f, locks::kIndex, File::LockType::Shared, options_.lockWait))
                throw Error(Error::Kind::Lock, cdxPath,
                            "L'indice " + cdxPath + " è occupato da un altro utente");
        });
    } catch (const Error& e) {
        if (e.sysErrno() == ENOENT) return false;
        throw;
    }
    if (shared) index->file().unlock(locks::kIndex, 1);
    cdx_ = std::move(index);
    compileTags();
    return true;
}

void Table::compileTags() {
    tags_.clear();
    if (!cdx_) return;
    for (int n = 1; n <= cdx_->tagCount(); ++n) {
        const CdxTagInfo& info = cdx_->tagInfo(n);
        auto st = std::make_unique<TagState>();
        st->keyLength = info.keyLength;
        try {
            st->key = Expression::compile(info.keyExpr, header_.fields, path());
            if (!info.forExpr.empty())
                st->condition = Expression::compile(info.forExpr, header_.fields, path());
            ExprType t = st->key.type();
            st->kind = (t == ExprType::Numeric || t == ExprType::Date) ? CdxKeyKind::Binary
                                                                       : CdxKeyKind::Character;
            st->noteRowBytes();
        } catch (const UnknownFieldError& e) {
            st->error = e.what();
            st->foreign = true;
        } catch (const Error& e) {
            st->error = e.what();
        }
        cdx_->setKeyKind(n, st->kind);
        tags_.push_back(std::move(st));
    }
}

const std::uint8_t* Table::indexHeaderView() const {
    return useViews_ && cdx_ ? cdx_->headerView() : nullptr;
}

// Every write of a row updates every tag: a tag whose key or condition cannot be computed
// would be left behind by the first one. Such a table is only read, and the open that means to
// write it is refused before any row changes.
void Table::refuseUnmaintainableTags() const {
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i]->error.empty()) continue;
        const std::string& index = cdx_->path();
        // A key over fields this table does not have: the index is another table's (or the
        // table lost the fields its index was built on). A rebuild gives it its own tags.
        if (tags_[i]->foreign)
            indexDamaged(index, "il tag " + cdx_->tagInfo(static_cast<int>(i) + 1).name +
                                    " non è di questo archivio: " + tags_[i]->error);
        throw Error(Error::Kind::Expression, index,
                    "L'archivio " + path() + " si può solo leggere: il tag " +
                        cdx_->tagInfo(static_cast<int>(i) + 1).name + " dell'indice " + index +
                        " non può essere aggiornato (" + tags_[i]->error + ")");
    }
}

void Table::releaseAll() {
    if (lockedRow_ && !options_.exclusive && dbf_.isOpen())
        dbf_.unlock(rowLocks_.row(lockedRow_), 1);
    lockedRow_ = 0;
}

void Table::close() {
    if (!dbf_.isOpen()) return;
    numberingLocked_ = false;  // closing the file drops it
    try {
        flush();
        if (cdx_ && indexDirty_) cdx_->flush();
        indexDirty_ = false;
    } catch (...) {
        releaseAll();
        cursor_ = CdxCursor();
        entries_ = EntriesAhead();
        rowsView_.unmap();
        if (cdx_) cdx_->close();
        cdx_.reset();
        fpt_.close();
        dbf_.close();
        throw;
    }
    releaseAll();
    cursor_ = CdxCursor();
    entries_ = EntriesAhead();
    rowsView_.unmap();
    if (cdx_) cdx_->close();
    cdx_.reset();
    tags_.clear();
    fpt_.close();
    dbf_.close();
}

// The size and the count were read one after the other: appends of other workstations in
// between can make them disagree by many rows. They are read again while no append can run;
// then whatever still differs is damage (settled).
void Table::recheckCount() {
    if (!locks::waitLock(dbf_, rowLocks_.append(), File::LockType::Shared, options_.lockWait))
        return;
    locks::Held held(dbf_, rowLocks_.append());
    std::uint8_t b[4];
    dbf_.readExact(4, b, 4);
    header_.storedCount = bytes::le32(b);
    countRows(dbf_, header_, dbf_.size());
    header_.settled = true;
}

std::string Table::countProblem() const {
    return header_.countDamaged() ? countText(header_) : std::string();
}

std::string Table::countText(const DbfHeader& h) const {
    std::string said = "Il file " + path() + " è danneggiato: ";
    if (h.storedCount != h.fileRows)
        said += "l'intestazione conta " + std::to_string(h.storedCount) +
                " record, il file ne contiene " + std::to_string(h.fileRows);
    else
        said += "il file contiene " + std::to_string(h.fileRows) + " record";
    if (h.tailBytes > 1)
        said += " e dopo l'ultimo record completo " + std::to_string(h.tailBytes) +
                " byte che non formano un record";
    return said;
}

void Table::refuseDamagedCount() const {
    if (header_.countDamaged())
        throw Error(Error::Kind::Damaged, path(),
                    countProblem() + "; non si può modificare finché il conteggio non è corretto");
}

std::uint64_t Table::steps() const {
    return rowsRead_ + (cdx_ ? cdx_->pageVisits() : 0);
}

std::string Table::indexPath() const {
    return cdx_ ? cdx_->path() : companionPath(path(), "CDX");
}

int Table::tagCount() const {
    return cdx_ ? cdx_->tagCount() : 0;
}

const CdxTagInfo& Table::tagInfo(int n) const {
    if (!cdx_ || n < 1 || n > cdx_->tagCount())
        usage(path(), "Tag " + std::to_string(n) + " inesistente");
    return cdx_->tagInfo(n);
}

const std::string& Table::tagError(int n) const {
    static const std::string none;
    if (n < 1 || n > static_cast<int>(tags_.size())) return none;
    return tags_[n - 1]->error;
}

void Table::attachIndex() {
    refuseMissingIndex();
    if (!cdx_) throw Error(Error::Kind::Io, indexPath(), "Manca il file indice " + indexPath());
    if (tag_ == 0 && cdx_->tagCount() > 0) {
        selectTag(1);
        goTop();
    }
}

void Table::refuseMissingIndex() const {
    // The header says the table has an index of its own: without it no tag can be had.
    if (!cdx_ && options_.withIndex && (header_.tableFlags & DbfHeader::kStructuralIndex))
        throw Error(Error::Kind::Damaged, indexPath(),
                    "Manca il file indice " + indexPath() + " dell'archivio " + path());
}

void Table::selectTag(int n) {
    if (n > 0) refuseMissingIndex();
    // A tag the index does not hold, asked by a program that declares it: another table's
    // index, or one cut short.
    if (n > 0 && cdx_ && n > cdx_->tagCount())
        indexDamaged(cdx_->path(), "manca il tag " + std::to_string(n) + ", l'indice ne ha " +
                                       std::to_string(cdx_->tagCount()));
    if (n != 0 && (!cdx_ || n < 1 || n > cdx_->tagCount()))
        usage(path(), "Tag " + std::to_string(n) + " inesistente");
    flush();
    dropEntries();
    tag_ = n;
    cursor_ = n ? cdx_->cursor(n) : CdxCursor();
    cursorSynced_ = false;
}

std::string_view Table::fieldBytes(int i) const {
    settle();
    const FieldInfo& f = header_.fields.at(i);
    return {reinterpret_cast<const char*>(row_.data()) + f.offset, f.width};
}

double Table::fieldNumber(int i) const {
    const FieldInfo& f = header_.fields.at(i);
    if (f.type == 'N' || f.type == 'F') return parseNumber(fieldBytes(i));
    ExprValue v;
    FieldNode(f, i).eval(rowView(), v);
    return v.type == ExprType::Numeric ? v.number : 0;
}

std::int32_t Table::fieldDate(int i) const {
    const FieldInfo& f = header_.fields.at(i);
    if (f.type == 'T') {
        ExprValue v;
        FieldNode(f, i).eval(rowView(), v);
        return v.date;
    }
    return jdnFromDtos(fieldBytes(i));
}

bool Table::fieldLogical(int i) const {
    char c = fieldBytes(i)[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::uint32_t Table::memoBlock(int field, const std::uint8_t* row) const {
    const FieldInfo& f = header_.fields.at(field);
    const std::uint8_t* p = row + f.offset;
    if (f.width == 4)
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
               (static_cast<std::uint32_t>(p[3]) << 24);
    std::uint64_t v = 0;
    for (std::uint32_t k = 0; k < f.width; ++k) {
        if (p[k] >= '0' && p[k] <= '9') {
            v = v * 10 + (p[k] - '0');
        } else if (p[k] != ' ' && p[k] != 0) {
            // A letter is no digit skipped: the pointer was written over, and the digits left
            // would name some other memo.
            damaged(path(),
                    "il riferimento al memo del campo " + f.name + " contiene \"" +
                        printable(std::string_view(reinterpret_cast<const char*>(p), f.width)) +
                        "\", che non è un numero di blocco");
        }
        if (v > 0xFFFFFFFFull) damaged(path(), "numero di blocco memo errato");
    }
    return static_cast<std::uint32_t>(v);
}

void Table::readMemo(int field, const std::uint8_t* row, std::string& out) const {
    if (row == row_.data() && pendingMemo_.at(field)) {
        out = *pendingMemo_[field];
        return;
    }
    out.clear();
    if (!fpt_.isOpen()) return;
    const std::uint32_t block = memoBlock(field, row);
    if (block == 0) return;  // no memo: nothing of the memo file is read
    const bool current = row == row_.data() && !eof_;
    if (!memoLooked_) {
        memoLooked_ = true;
        memoRefusal_ = memoFileProblem(current ? recno_ : 0);
    }
    if (!memoRefusal_.empty()) throw Error(Error::Kind::Damaged, fpt_.path(), memoRefusal_);
    std::string text;
    fpt_.read(block, text, header_.fields.at(field).type == 'M');
    if (current) refuseOverlappingMemo(field, block, text.size());
    out = std::move(text);
}

// Two memos never share a block in a sound memo file. A memo longer than a block that holds
// the start of another row's memo is the mark of a pointer landing on a memo that is not its
// own (the memo file of another table copied over this one): its text is refused. The rows
// near the current one are looked at, being written about the same time their memos lie next
// to its own.
void Table::refuseOverlappingMemo(int field, std::uint32_t block, std::size_t length) const {
    constexpr std::uint32_t kNear = 16;
    const std::uint64_t blocks = fpt_.blocksOf(static_cast<std::uint32_t>(length));
    const std::uint32_t count = header_.recordCount;
    if (blocks <= 1 || recno_ == 0 || recno_ > count) return;
    const std::uint32_t first = recno_ > kNear ? recno_ - kNear : 1;
    const std::uint32_t last = std::min(count, recno_ + kNear);
    const std::size_t size = header_.recordSize;
    std::vector<std::uint8_t> near(static_cast<std::size_t>(last - first + 1) * size);
    const std::size_t got =
        dbf_.readAt(header_.headerSize + static_cast<std::uint64_t>(first - 1) * size, near.data(),
                    near.size());
    for (std::uint32_t k = 0; k < got / size; ++k) {
        const std::uint32_t r = first + k;
        const std::uint8_t* other = r == recno_ ? row_.data() : near.data() + k * size;
        for (std::size_t f = 0; f < header_.fields.size(); ++f) {
            if (!std::strchr("MGP", header_.fields[f].type)) continue;
            if (r == recno_ && static_cast<int>(f) == field) continue;
            std::uint32_t at = 0;
            try {
                at = memoBlock(static_cast<int>(f), other);
            } catch (const Error&) {
                continue;  // that row's own fault, told when its memo is read
            }
            // Another open holding that row may be writing it anew, its old blocks freed.
            if (at > block && at < block + blocks && !const_cast<Table*>(this)->heldElsewhere(r))
                damaged(fpt_.path(),
                        "il memo del record " + std::to_string(recno_) + " (blocco " +
                            std::to_string(block) + ") si sovrappone a quello del record " +
                            std::to_string(r) + " (blocco " + std::to_string(at) + ")");
        }
    }
}

std::string Table::memo(int i) const {
    settle();
    std::string s;
    readMemo(i, row_.data(), s);
    return s;
}

Expression Table::compile(std::string_view text) const {
    return Expression::compile(text, header_.fields, path());
}

}  // namespace xbase
