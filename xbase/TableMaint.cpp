// Work that needs the table to itself: building tags, pack, zap, and copying rows between
// tables; and the check of an index against the rows.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "xbase/Bytes.h"
#include "xbase/KeyCodec.h"
#include "xbase/Paths.h"
#include "xbase/TableInternal.h"

namespace xbase {

namespace {

constexpr std::uint32_t kScanRows = 4096;

// Work files of a pack or an index rebuild, and the packed table once complete.
const char* kPackSuffix = ".pack";
const char* kPackedSuffix = ".packed";

// Calls visit(recno, row) for every row of the file, deleted ones included, reading many
// rows at a time.
template <typename Visit>
void scanRows(const File& dbf, const DbfHeader& h, Visit visit) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(kScanRows) * h.recordSize);
    for (std::uint32_t first = 1; first <= h.recordCount; first += kScanRows) {
        std::uint32_t n = std::min(kScanRows, h.recordCount - first + 1);
        std::size_t want = static_cast<std::size_t>(n) * h.recordSize;
        const std::uint64_t at =
            h.headerSize + static_cast<std::uint64_t>(first - 1) * h.recordSize;
        if (dbf.readAt(at, buf.data(), want) != want)
            damaged(dbf.path(), "il record " + std::to_string(first) + " è incompleto");
        for (std::uint32_t k = 0; k < n; ++k) visit(first + k, buf.data() + k * h.recordSize);
    }
}

std::string printableKey(std::string_view key, CdxKeyKind kind) {
    if (kind == CdxKeyKind::Binary && key.size() == 8)
        return formatNumber(decodeNumberKey(reinterpret_cast<const std::uint8_t*>(key.data())), 1,
                            6);
    return "\"" + std::string(key) + "\"";
}

}  // namespace

void Table::requireExclusive(const char* what) const {
    if (!options_.exclusive)
        usage(path(), std::string(what) + " richiede l'uso esclusivo dell'archivio");
}

void Table::buildTag(int n, CdxKeyBuffer& entries) {
    TagState& t = *tags_[n - 1];
    entries.reserve(header_.recordCount);
    std::string key;
    scanRows(dbf_, header_, [&](std::uint32_t recno, const std::uint8_t* row) {
        bool in = false;
        keyOf(t, row, recno, key, in);
        if (in) entries.add(key, recno);
    });
}

std::unique_ptr<Table::TagState> Table::compileTag(const TagDef& def) const {
    auto st = std::make_unique<TagState>();
    st->key = compile(def.keyExpr);
    if (!def.forExpr.empty()) {
        st->condition = compile(def.forExpr);
        if (st->condition.type() != ExprType::Logical)
            usage(path(), "La condizione \"" + def.forExpr + "\" non è logica");
    }
    switch (st->key.type()) {
        case ExprType::Numeric:
        case ExprType::Date:
            st->kind = CdxKeyKind::Binary;
            st->keyLength = 8;
            break;
        case ExprType::Logical:
            st->keyLength = 1;
            break;
        case ExprType::Character:
            st->keyLength = st->key.width();
            break;
    }
    if (st->keyLength < 1 || st->keyLength > 240)
        usage(path(), "Chiave \"" + def.keyExpr + "\" di lunghezza " +
                          std::to_string(st->keyLength) + " non ammessa");
    st->noteRowBytes();
    return st;
}

std::vector<Table::TagBuild> Table::prepareTags(const std::vector<TagDef>& defs,
                                                std::uint32_t rows) const {
    std::vector<TagBuild> builds;
    for (const TagDef& d : defs) {
        std::unique_ptr<TagState> st = compileTag(d);
        CdxKeyBuffer entries(st->keyLength, st->kind);
        if (rows > 0) entries.reserve(rows);
        builds.push_back({d, std::move(st), std::move(entries)});
    }
    return builds;
}

void Table::addEntry(TagBuild& b, const std::uint8_t* row, std::uint32_t recno) {
    bool in = false;
    keyOf(*b.state, row, recno, b.state->newKey, in);
    if (in) b.entries.add(b.state->newKey, recno);
}

std::unique_ptr<CdxFile> Table::writeIndex(const std::string& cdxPath,
                                           std::vector<TagBuild>& builds, bool scanEach) {
    auto index = std::make_unique<CdxFile>();
    index->readThroughView(options_.views && local_);
    index->create(cdxPath);
    lockWhole(index->file());
    for (TagBuild& b : builds) {
        // One tag's entries at a time: a rebuild holds the keys of its largest tag only.
        if (scanEach) {
            b.entries.reserve(header_.recordCount);
            scanRows(dbf_, header_, [&](std::uint32_t recno, const std::uint8_t* row) {
                addEntry(b, row, recno);
            });
        }
        index->addTag(b.def.name, b.def.keyExpr, b.def.forExpr, b.def.unique, b.def.descending,
                      b.state->keyLength, b.state->kind, b.entries);
        b.entries.clear();
    }
    index->releaseBuildMemory();
    index->flush();
    return index;
}

std::vector<TagDef> Table::indexTagDefs(const std::string& cdxPath) const {
    std::vector<TagDef> defs;
    auto take = [&](const CdxFile& index) {
        for (int n = 1; n <= index.tagCount(); ++n) {
            const CdxTagInfo& i = index.tagInfo(n);
            defs.push_back({i.name, i.keyExpr, i.forExpr, i.unique, i.descending});
        }
    };
    if (cdx_) {
        take(*cdx_);
    } else if (File::exists(cdxPath)) {
        // An index this open left closed is rebuilt as well: the rows it points to move.
        CdxFile closed;
        closed.open(cdxPath, false);
        take(closed);
    }
    return defs;
}

void Table::installIndex(std::unique_ptr<CdxFile> index, std::vector<TagBuild>& builds) {
    const int selected = tag_;
    dropEntries();
    entries_.cursor = CdxCursor();
    cursor_ = CdxCursor();
    tag_ = 0;
    indexDirty_ = false;
    if (cdx_) cdx_->close();
    cdx_ = std::move(index);
    tags_.clear();
    for (TagBuild& b : builds) tags_.push_back(std::move(b.state));
    for (std::size_t n = 1; n <= tags_.size(); ++n)
        cdx_->setKeyKind(static_cast<int>(n), tags_[n - 1]->kind);
    if (selected > 0 && selected <= cdx_->tagCount()) {
        tag_ = selected;
        cursor_ = cdx_->cursor(selected);
    }
    cursorSynced_ = false;
}

int Table::addTag(const TagDef& def) {
    requireExclusive("La creazione di un indice");
    commit();
    std::vector<TagBuild> build = prepareTags({def}, header_.recordCount);
    TagBuild& b = build.front();
    if (!cdx_) {
        std::string cdxPath = companionPath(path(), "CDX");
        cdx_ = std::make_unique<CdxFile>();
        cdx_->readThroughView(options_.views && local_);
        cdx_->create(cdxPath);
        lockWhole(cdx_->file());
        rowLocks_.withIndex = true;
        if (!(header_.tableFlags & DbfHeader::kStructuralIndex)) {
            header_.tableFlags |= DbfHeader::kStructuralIndex;
            dbf_.writeAt(28, &header_.tableFlags, 1);
        }
    }
    scanRows(dbf_, header_,
             [&](std::uint32_t recno, const std::uint8_t* row) { addEntry(b, row, recno); });
    const int n = cdx_->addTag(def.name, def.keyExpr, def.forExpr, def.unique, def.descending,
                               b.state->keyLength, b.state->kind, b.entries);
    tags_.push_back(std::move(b.state));
    cdx_->releaseBuildMemory();
    cdx_->flush();
    return n;
}

void Table::rebuildIndex(const std::vector<TagDef>& defs) {
    const std::string cdxPath = cdx_ ? cdx_->path() : companionPath(path(), "CDX");
    std::vector<TagBuild> builds = prepareTags(defs, 0);
    // A fresh file, so that nothing of the old index (free pages, a damaged page) remains,
    // written beside the old one and put in its place only when every tag is in it.
    const std::string work = cdxPath + kPackSuffix;
    std::unique_ptr<CdxFile> index;
    try {
        index = writeIndex(work, builds, true);
        index->renameTo(cdxPath);
    } catch (...) {
        if (index) index->close();
        std::remove(work.c_str());
        throw;
    }
    installIndex(std::move(index), builds);
}

void Table::rebuildTags(const std::vector<TagDef>& tags) {
    requireExclusive("La ricostruzione degli indici");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    refuseDamagedCount();
    commit();
    rebuildIndex(tags);
    rowLocks_.withIndex = true;
    if (!(header_.tableFlags & DbfHeader::kStructuralIndex)) {
        header_.tableFlags |= DbfHeader::kStructuralIndex;
        dbf_.writeAt(28, &header_.tableFlags, 1);
    }
}

void Table::reindex() {
    requireExclusive("La ricostruzione degli indici");
    // The rows beyond a count that is off would be left out of every tag.
    refuseDamagedCount();
    commit();
    if (!cdx_) return;
    rebuildIndex(indexTagDefs(cdx_->path()));
}

void Table::zap() {
    requireExclusive("La cancellazione di tutti i record");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    dirty_ = false;
    appendPending_ = false;
    for (auto& m : pendingMemo_) m.reset();
    header_.recordCount = header_.storedCount = header_.fileRows = 0;
    header_.tailBytes = 1;
    headerToday(header_);
    dbf_.truncate(header_.headerSize);
    const std::uint8_t eofMark = 0x1A;
    dbf_.writeAt(header_.headerSize, &eofMark, 1);
    writeDbfCounters(dbf_, header_);
    if (fpt_.isOpen()) fpt_.clear();
    memoLooked_ = false;
    dropReadAhead();
    if (cdx_) reindex();
    setEof();
    bof_ = true;
}

// ---- pack
//
// The packed table, its memo file and its index are written beside the old ones (NAME.DBF.pack,
// NAME.FPT.pack, NAME.CDX.pack), each complete and on disk before anything is replaced. Then
// the packed table is renamed NAME.DBF.packed: from that moment the packed files are the table.
// They are put in place memo file first, index next, table last. A stop before the commit
// leaves the old files whole and work files that the next open removes; a stop after it leaves
// NAME.DBF.packed, and the next open puts the rest in place before it opens the table. Either
// way the table opens wholly old or wholly new, with its memos and index.

namespace {

std::string memoPathOf(const std::string& dbfPath) {
    return companionPath(dbfPath, "FPT");
}
std::string indexPathOf(const std::string& dbfPath) {
    return companionPath(dbfPath, "CDX");
}

void removeWorkFiles(const std::string& dbfPath) {
    std::remove((dbfPath + kPackSuffix).c_str());
    std::remove((memoPathOf(dbfPath) + kPackSuffix).c_str());
    std::remove((indexPathOf(dbfPath) + kPackSuffix).c_str());
}

void step(const char* name) {
    if (packStepHook) packStepHook(name);
}

}  // namespace

StoppedPack stoppedPackAt(const std::string& dbfPath) {
    if (File::exists(dbfPath + kPackedSuffix)) return StoppedPack::Complete;
    const std::string packed = dbfPath + kPackSuffix;
    if (!File::exists(packed)) return StoppedPack::None;
    // An earlier version of the pack replaced the memo file first and the table right after,
    // with no mark in between: its packed table, complete and with its memo file already in
    // place, is what remains of it. (It was created just before its memo file: with that one
    // gone, an empty table means a pack stopped before writing anything.)
    if (File::exists(memoPathOf(dbfPath) + kPackSuffix)) return StoppedPack::Leftovers;
    try {
        File f = File::open(packed, File::Mode::ReadOnly);
        if (f.size() > 0 && readDbfHeader(f).hasMemoFile()) return StoppedPack::Complete;
    } catch (const Error&) {
    }
    return StoppedPack::Leftovers;
}

bool settleStoppedPack(const std::string& dbfPath) {
    const std::string packed = dbfPath + kPackedSuffix;
    if (File::exists(packed)) {
        // What is not in place yet goes there, the table last.
        const std::string memo = memoPathOf(dbfPath), index = indexPathOf(dbfPath);
        if (File::exists(memo + kPackSuffix))
            std::rename((memo + kPackSuffix).c_str(), memo.c_str());
        if (File::exists(index + kPackSuffix))
            std::rename((index + kPackSuffix).c_str(), index.c_str());
        return std::rename(packed.c_str(), dbfPath.c_str()) == 0;
    }
    if (stoppedPackAt(dbfPath) == StoppedPack::Complete)
        return std::rename((dbfPath + kPackSuffix).c_str(), dbfPath.c_str()) == 0;
    removeWorkFiles(dbfPath);
    return false;
}

void Table::pack() {
    packRows(nullptr);
}

void Table::pack(const std::vector<TagDef>& tags) {
    packRows(&tags);
}

void Table::packRows(const std::vector<TagDef>* newTags) {
    requireExclusive("L'eliminazione dei record cancellati");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    // The rows beyond a count that is off would be left out: the count is mended first. Memos
    // that cannot be trusted are not copied into a new memo file as if they were.
    refuseDamagedWrites();
    commit();
    const std::string dbfPath = path();
    const bool memo = fpt_.isOpen();
    const std::string fptPath = memo ? fpt_.path() : memoPathOf(dbfPath);
    const std::string cdxPath = cdx_ ? cdx_->path() : indexPathOf(dbfPath);
    // Every tag is compiled before anything is written: a tag that cannot be rebuilt leaves
    // the table as it was. Tags given anew are all the index will hold: the old index file is
    // not read, so a damaged one is replaced like any other.
    const std::vector<TagDef> defs = newTags ? *newTags : indexTagDefs(cdxPath);
    const bool hadIndex = cdx_ || File::exists(cdxPath);
    const bool indexed = newTags ? !newTags->empty() : hadIndex;
    std::vector<TagBuild> builds = prepareTags(defs, header_.recordCount);
    removeWorkFiles(dbfPath);

    FptFile newMemo;
    File out;
    std::unique_ptr<CdxFile> newIndex;
    DbfHeader h = header_;
    try {
        // The new files are ours from the start: nobody can open them between their renames
        // and our use.
        if (memo) {
            FptFile::create(fptPath + kPackSuffix, fpt_.blockSize());
            newMemo.open(fptPath + kPackSuffix, true);
            lockWhole(newMemo.file());
        }
        out = File::create(dbfPath + kPackSuffix);
        out.tryLock(locks::kOpenMode, 1, File::LockType::Exclusive);
        lockWhole(out);
        std::vector<std::uint8_t> head(header_.headerSize);
        dbf_.readExact(0, head.data(), head.size());
        if (newTags) {
            if (indexed)
                h.tableFlags |= DbfHeader::kStructuralIndex;
            else
                h.tableFlags &= static_cast<std::uint8_t>(~DbfHeader::kStructuralIndex);
            head[28] = h.tableFlags;
        }
        out.writeAt(0, head.data(), head.size());

        std::vector<std::uint8_t> batch;
        std::uint32_t kept = 0;
        std::uint64_t at = header_.headerSize;
        std::string text;
        // The memos read, which must not share a block: a memo file that is not this table's
        // is never copied into the new one as if it were.
        struct MemoAt {
            std::uint32_t block;
            std::uint64_t blocks;
            std::uint32_t recno;
        };
        std::vector<MemoAt> memos;
        // Rows whose mark was written over are no rows: left out as deleted ones are, their
        // bytes kept aside before the packed table takes the old one's place.
        std::vector<std::uint8_t> aside;
        std::vector<std::uint32_t> asideRows;
        scanRows(dbf_, header_, [&](std::uint32_t recno, const std::uint8_t* row) {
            if (damagedMark(row[0])) {
                damagedMarkSeen_ = {recno, row[0]};
                aside.insert(aside.end(), row, row + header_.recordSize);
                asideRows.push_back(recno);
            }
            if (row[0] != ' ') return;
            ++kept;
            // The keys from the row as it is, memos still in the old file, with its new number.
            for (TagBuild& b : builds) addEntry(b, row, kept);
            std::size_t start = batch.size();
            batch.insert(batch.end(), row, row + header_.recordSize);
            std::uint8_t* copy = batch.data() + start;
            if (memo) {
                for (std::size_t i = 0; i < header_.fields.size(); ++i) {
                    const FieldInfo& f = header_.fields[i];
                    if (f.type != 'M' && f.type != 'G' && f.type != 'P') continue;
                    const std::uint32_t from = memoBlock(static_cast<int>(i), row);
                    fpt_.read(from, text, f.type == 'M');
                    if (from != 0) memos.push_back({from, fpt_.blocksOf(text.size()), recno});
                    std::uint32_t block = newMemo.append(text);
                    std::uint8_t* p = copy + f.offset;
                    if (f.width == 4) {
                        bytes::putLe32(p, block);
                    } else {
                        std::string digits = block ? std::to_string(block) : std::string();
                        std::memset(p, ' ', f.width - digits.size());
                        std::memcpy(p + f.width - digits.size(), digits.data(), digits.size());
                    }
                }
            }
            if (batch.size() >= (1u << 20)) {
                out.writeAt(at, batch.data(), batch.size());
                at += batch.size();
                batch.clear();
            }
        });
        std::sort(memos.begin(), memos.end(),
                  [](const MemoAt& a, const MemoAt& b) { return a.block < b.block; });
        for (std::size_t k = 1; k < memos.size(); ++k)
            if (memos[k].block < memos[k - 1].block + memos[k - 1].blocks)
                damaged(fptPath, "i record " + std::to_string(memos[k - 1].recno) + " e " +
                                     std::to_string(memos[k].recno) +
                                     " hanno memo sovrapposti (blocco " +
                                     std::to_string(memos[k].block) + ")");
        batch.push_back(0x1A);
        out.writeAt(at, batch.data(), batch.size());
        h.recordCount = h.storedCount = h.fileRows = kept;
        h.tailBytes = 1;
        headerToday(h);
        writeDbfCounters(out, h);
        out.sync();
        if (memo) newMemo.file().sync();
        step("memo e archivio scritti");
        if (indexed) {
            newIndex = writeIndex(cdxPath + kPackSuffix, builds, false);
            newIndex->file().sync();
        }
        step("indice scritto");
        packNote_.clear();
        if (!aside.empty()) {
            const bool one = asideRows.size() == 1;
            packNote_ = "Archivio " + dbfPath + ": " +
                        damagedMarkText(asideRows, damagedMarkSeen_) + (one ? "; è " : "; sono ") +
                        keepAside(aside.data(), aside.size(), one) +
                        (one ? " e tolto" : " e tolti") + " dall'archivio";
        }
        out.renameTo(dbfPath + kPackedSuffix);
    } catch (...) {
        if (newIndex) newIndex->close();
        newMemo.close();
        out.close();
        removeWorkFiles(dbfPath);
        throw;
    }
    step("compattazione confermata");
    // From here on the packed files are the table, even if the process stops.
    try {
        if (memo) newMemo.file().renameTo(fptPath);
        step("memo al suo posto");
        if (newIndex) newIndex->renameTo(cdxPath);
        step("indice al suo posto");
        out.renameTo(dbfPath);
        step("archivio al suo posto");
    } catch (...) {
        // The next open puts in place what could not be now.
        close();
        throw;
    }
    dbf_ = std::move(out);
    header_ = h;
    if (memo) {
        fpt_ = std::move(newMemo);
        fpt_.setShared(false);
        memoLooked_ = false;
    }
    dropReadAhead();
    lockedRow_ = 0;
    // An index this open left closed stays closed, in its new form.
    if (newIndex && cdx_)
        installIndex(std::move(newIndex), builds);
    else if (newIndex)
        newIndex->close();
    if (!indexed && hadIndex) {
        // No tags given: the table goes on without an index file.
        if (cdx_) {
            dropEntries();
            entries_.cursor = CdxCursor();
            cursor_ = CdxCursor();
            cursorSynced_ = false;
            tag_ = 0;
            cdx_->close();
            cdx_.reset();
            tags_.clear();
        }
        std::remove(cdxPath.c_str());
    }
    rowLocks_.withIndex = indexed;
    physicalFirst(true);
}

void Table::appendFrom(Table& source) {
    const auto& from = source.fields();
    const auto& to = fields();
    bool sameLayout = from.size() == to.size();
    for (std::size_t i = 0; sameLayout && i < to.size(); ++i)
        sameLayout = from[i].type == to[i].type && from[i].width == to[i].width &&
                     from[i].decimals == to[i].decimals;
    std::vector<int> map(to.size(), -1);
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (sameLayout) {
            map[i] = static_cast<int>(i);
            continue;
        }
        int k = source.fieldIndex(to[i].name);
        if (k >= 0 && from[k].type == to[i].type) map[i] = k;
    }
    for (source.goTop(); !source.eof(); source.skip(1)) {
        append();
        for (std::size_t i = 0; i < to.size(); ++i) {
            if (map[i] < 0) continue;
            const int k = map[i];
            switch (to[i].type) {
                case 'M':
                    setMemo(static_cast<int>(i), source.memo(k));
                    break;
                case 'N':
                case 'F':
                    if (from[k].decimals == to[i].decimals)
                        setNumericText(static_cast<int>(i), source.fieldBytes(k));
                    else
                        setNumber(static_cast<int>(i), source.fieldNumber(k));
                    break;
                default:
                    if (from[k].width == to[i].width || to[i].type == 'C')
                        setFieldBytes(static_cast<int>(i), source.fieldBytes(k));
                    break;
            }
        }
    }
    commit();
}

std::string Table::verifyIndex() {
    forgetHeldIndexEntries();
    commit();
    if (!cdx_) return {};
    IndexLock lock(*this, false);
    try {
        cdx_->verify();
    } catch (const Error& e) {
        return e.what();
    }
    refreshCount();
    for (int n = 1; n <= cdx_->tagCount(); ++n)
        if (std::string fault = verifyTag(n); !fault.empty()) return fault;
    return {};
}

// The tag against the entries its rows give, in the tag's order; under the index lock. A row
// another open holds may be between its row and its keys (see carriesKey): its entries, in the
// tag and from the row alike, prove nothing and are passed over, noted for a look again.
std::string Table::verifyTag(int n) {
    TagState& t = *tags_[n - 1];
    const CdxTagInfo& info = cdx_->tagInfo(n);
    const std::string label = "Tag " + std::to_string(n) + " (" + info.name + ")";
    if (!t.error.empty()) return label + ": " + t.error;
    CdxKeyBuffer expected(t.keyLength, t.kind);
    buildTag(n, expected);
    std::vector<std::uint32_t> order(expected.size());
    std::iota(order.begin(), order.end(), 0u);
    const std::size_t len = static_cast<std::size_t>(t.keyLength);
    auto keyAt = [&](std::uint32_t i) {
        return std::string_view(reinterpret_cast<const char*>(expected.record(i)), len);
    };
    auto recAt = [&](std::uint32_t i) {
        std::uint32_t r;
        std::memcpy(&r, expected.record(i) + len, 4);
        return r;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        int c = std::memcmp(expected.record(a), expected.record(b), len);
        return c != 0 ? c < 0 : recAt(a) < recAt(b);
    });
    if (info.descending) std::reverse(order.begin(), order.end());
    // A unique tag holds one entry for each key: on any of the rows that have it, since which
    // one stays depends on the updates made since the tag was built.
    auto groupEnd = [&](std::size_t k) {
        std::size_t end = k + 1;
        if (info.unique)
            while (end < order.size() && keyAt(order[end]) == keyAt(order[k])) ++end;
        return end;
    };
    auto groupHeld = [&](std::size_t k, std::size_t end) {
        bool held = false;
        for (std::size_t j = k; j < end; ++j) held = passedOverHeld(n, recAt(order[j])) || held;
        return held;
    };
    CdxCursor c = cdx_->cursor(n);
    bool on = c.first();
    std::size_t place = 0;
    auto step = [&] {
        on = c.next();
        ++place;
    };
    for (std::size_t k = 0; k < order.size() || on;) {
        if (k == order.size()) {
            if (passedOverHeld(n, c.recno(), c.key())) {
                step();
                continue;
            }
            return label + ": l'indice ha in più il record " + std::to_string(c.recno()) +
                   " con chiave " + printableKey(c.key(), t.kind);
        }
        const std::size_t end = groupEnd(k);
        const std::string want(keyAt(order[k]));
        if (!on) {
            if (groupHeld(k, end)) {
                k = end;
                continue;
            }
            return label + ": l'indice finisce al posto " + std::to_string(place + 1) +
                   ", manca il record " + std::to_string(recAt(order[k])) + " con chiave " +
                   printableKey(want, t.kind);
        }
        std::string have(c.key());
        have.resize(len, t.kind == CdxKeyKind::Binary ? '\0' : ' ');
        bool rowOfKey = false;
        for (std::size_t j = k; j < end && !rowOfKey; ++j) rowOfKey = c.recno() == recAt(order[j]);
        if (have == want && rowOfKey) {
            step();
            k = end;
        } else if (passedOverHeld(n, c.recno(), have)) {
            step();
        } else if (groupHeld(k, end)) {
            k = end;
        } else {
            return label + ": al posto " + std::to_string(place + 1) + " l'indice ha il record " +
                   std::to_string(c.recno()) + " con chiave " + printableKey(have, t.kind) +
                   ", l'archivio il record " + std::to_string(recAt(order[k])) + " con chiave " +
                   printableKey(want, t.kind);
        }
    }
    return {};
}

}  // namespace xbase
