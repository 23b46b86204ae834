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

const char* kPackSuffix = ".pack";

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

int Table::addTag(const TagDef& def) {
    requireExclusive("La creazione di un indice");
    commit();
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
    if (!cdx_) {
        std::string cdxPath = companionPath(path(), "CDX");
        cdx_ = std::make_unique<CdxFile>();
        cdx_->readThroughView(options_.views);
        cdx_->create(cdxPath);
        lockWhole(cdx_->file());
        rowLocks_.withIndex = true;
        if (!(header_.tableFlags & DbfHeader::kStructuralIndex)) {
            header_.tableFlags |= DbfHeader::kStructuralIndex;
            dbf_.writeAt(28, &header_.tableFlags, 1);
        }
    }
    tags_.push_back(std::move(st));
    TagState& t = *tags_.back();
    CdxKeyBuffer entries(t.keyLength, t.kind);
    try {
        buildTag(static_cast<int>(tags_.size()), entries);
        int n = cdx_->addTag(def.name, def.keyExpr, def.forExpr, def.unique, def.descending,
                             t.keyLength, t.kind, entries);
        cdx_->flush();
        return n;
    } catch (...) {
        tags_.pop_back();
        throw;
    }
}

void Table::rebuildIndex(const std::vector<TagDef>& defs) {
    std::string cdxPath = cdx_->path();
    int selected = tag_;
    dropEntries();
    entries_.cursor = CdxCursor();
    cursor_ = CdxCursor();
    tag_ = 0;
    cdx_->close();
    cdx_.reset();
    tags_.clear();
    indexDirty_ = false;
    // A fresh file, so that nothing of the old index (free pages, a damaged page) remains.
    cdx_ = std::make_unique<CdxFile>();
    cdx_->readThroughView(options_.views);
    cdx_->create(cdxPath);
    lockWhole(cdx_->file());
    for (const TagDef& d : defs) addTag(d);
    if (selected > 0 && selected <= cdx_->tagCount()) {
        tag_ = selected;
        cursor_ = cdx_->cursor(selected);
    }
    cursorSynced_ = false;
}

void Table::reindex() {
    requireExclusive("La ricostruzione degli indici");
    commit();
    if (!cdx_) return;
    std::vector<TagDef> defs;
    for (int n = 1; n <= cdx_->tagCount(); ++n) {
        const CdxTagInfo& i = cdx_->tagInfo(n);
        defs.push_back({i.name, i.keyExpr, i.forExpr, i.unique, i.descending});
    }
    rebuildIndex(defs);
}

void Table::zap() {
    requireExclusive("La cancellazione di tutti i record");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    dirty_ = false;
    appendPending_ = false;
    for (auto& m : pendingMemo_) m.reset();
    header_.recordCount = 0;
    headerToday(header_);
    dbf_.truncate(header_.headerSize);
    const std::uint8_t eofMark = 0x1A;
    dbf_.writeAt(header_.headerSize, &eofMark, 1);
    writeDbfCounters(dbf_, header_);
    if (fpt_.isOpen()) fpt_.clear();
    dropReadAhead();
    if (cdx_) reindex();
    setEof();
    bof_ = true;
}

bool settleStoppedPack(const std::string& dbfPath) {
    const std::string packed = dbfPath + kPackSuffix;
    if (!File::exists(packed)) return false;
    const std::string packedMemo = companionPath(dbfPath, "FPT") + kPackSuffix;
    // The packed table is complete before its memo file is renamed, and it is created just
    // before that memo file: with the packed memo gone, an empty table file means the pack
    // stopped before writing anything.
    bool memoReplaced = false;
    if (!File::exists(packedMemo)) {
        try {
            File f = File::open(packed, File::Mode::ReadOnly);
            memoReplaced = f.size() > 0 && readDbfHeader(f).hasMemoFile();
        } catch (const Error&) {
        }
    }
    if (memoReplaced) return std::rename(packed.c_str(), dbfPath.c_str()) == 0;
    std::remove(packed.c_str());
    std::remove(packedMemo.c_str());
    return false;
}

void Table::pack() {
    requireExclusive("L'eliminazione dei record cancellati");
    if (options_.readOnly) usage(path(), "Archivio aperto in sola lettura");
    commit();
    const std::string dbfPath = path();
    const bool memo = fpt_.isOpen();
    const std::string fptPath = memo ? fpt_.path() : std::string();

    // The packed table is written beside the old one and renamed over it only when complete,
    // so a stop during the pack leaves the old table whole. The new file carries our exclusive
    // open lock from the start: nobody can open it between the rename and our use.
    File out = File::create(dbfPath + kPackSuffix);
    out.tryLock(locks::kOpenMode, 1, File::LockType::Exclusive);
    lockWhole(out);
    FptFile newMemo;
    if (memo) {
        FptFile::create(fptPath + kPackSuffix, fpt_.blockSize());
        newMemo.open(fptPath + kPackSuffix, true);
        lockWhole(newMemo.file());
    }
    std::vector<std::uint8_t> head(header_.headerSize);
    dbf_.readExact(0, head.data(), head.size());
    out.writeAt(0, head.data(), head.size());

    std::vector<std::uint8_t> batch;
    std::uint32_t kept = 0;
    std::uint64_t at = header_.headerSize;
    std::string text;
    scanRows(dbf_, header_, [&](std::uint32_t, const std::uint8_t* row) {
        if (row[0] == '*') return;
        std::size_t start = batch.size();
        batch.insert(batch.end(), row, row + header_.recordSize);
        std::uint8_t* copy = batch.data() + start;
        if (memo) {
            for (std::size_t i = 0; i < header_.fields.size(); ++i) {
                const FieldInfo& f = header_.fields[i];
                if (f.type != 'M' && f.type != 'G' && f.type != 'P') continue;
                fpt_.read(memoBlock(static_cast<int>(i), row), text);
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
        ++kept;
        if (batch.size() >= (1u << 20)) {
            out.writeAt(at, batch.data(), batch.size());
            at += batch.size();
            batch.clear();
        }
    });
    batch.push_back(0x1A);
    out.writeAt(at, batch.data(), batch.size());
    DbfHeader h = header_;
    h.recordCount = kept;
    headerToday(h);
    writeDbfCounters(out, h);
    out.sync();
    if (memo) {
        newMemo.file().sync();
        newMemo.close();
        // The packed rows replace the old ones only after their memo file replaced the old
        // one: when it cannot, the old rows keep the memo file their block numbers point into.
        if (std::rename((fptPath + kPackSuffix).c_str(), fptPath.c_str()) != 0) {
            const int err = errno;
            std::remove((fptPath + kPackSuffix).c_str());
            std::remove((dbfPath + kPackSuffix).c_str());
            throw Error(Error::Kind::Io, fptPath,
                        "Impossibile rinominare il file " + fptPath + ": " + std::strerror(err),
                        err);
        }
    }
    out.renameTo(dbfPath);
    dbf_ = std::move(out);
    header_ = h;
    if (memo) {
        fpt_.open(fptPath, true);
        lockWhole(fpt_.file());
        fpt_.setShared(false);
    }
    dropReadAhead();
    lockedRow_ = 0;
    if (cdx_) reindex();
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
    commit();
    if (!cdx_) return {};
    IndexLock lock(*this, false);
    try {
        cdx_->verify();
    } catch (const Error& e) {
        return e.what();
    }
    refreshCount();
    for (int n = 1; n <= cdx_->tagCount(); ++n) {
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
        // A unique tag holds one entry for each key: on any of the rows that have it, since
        // which one stays depends on the updates made since the tag was built.
        CdxCursor c = cdx_->cursor(n);
        bool on = c.first();
        std::size_t place = 0;
        for (std::size_t k = 0; k < order.size(); ++place) {
            std::size_t end = k + 1;
            if (info.unique)
                while (end < order.size() && keyAt(order[end]) == keyAt(order[k])) ++end;
            std::string want(keyAt(order[k]));
            if (!on)
                return label + ": l'indice finisce al posto " + std::to_string(place + 1) +
                       ", manca il record " + std::to_string(recAt(order[k])) + " con chiave " +
                       printableKey(want, t.kind);
            std::string have(c.key());
            have.resize(len, t.kind == CdxKeyKind::Binary ? '\0' : ' ');
            bool rowOfKey = false;
            for (std::size_t j = k; j < end && !rowOfKey; ++j)
                rowOfKey = c.recno() == recAt(order[j]);
            if (have != want || !rowOfKey)
                return label + ": al posto " + std::to_string(place + 1) +
                       " l'indice ha il record " + std::to_string(c.recno()) + " con chiave " +
                       printableKey(have, t.kind) + ", l'archivio il record " +
                       std::to_string(recAt(order[k])) + " con chiave " +
                       printableKey(want, t.kind);
            on = c.next();
            k = end;
        }
        if (on)
            return label + ": l'indice ha in più il record " + std::to_string(c.recno()) +
                   " con chiave " + printableKey(c.key(), t.kind);
    }
    return {};
}

}  // namespace xbase
