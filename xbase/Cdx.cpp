/*
 * Implements the public side of the compound index: key buffers for building tags, opening,
 * creating and closing index files, tag lookup, and entry insertion, removal and checks. CdxFile
 * keeps all its state in Impl (file, mapped view, page cache, dirty pages, tag trees) and forwards
 * to it. Each write path trims the cache first, and on any exception drops its unflushed changes
 * by rereading the file. Every change to the tag list or the cached pages bumps a generation
 * counter, which cursors compare to tell whether their saved page and slot are stale.
 */
#include "xbase/Cdx.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

// ---- CdxKeyBuffer -----------------------------------------------------------------------

CdxKeyBuffer::CdxKeyBuffer(int keyLength, CdxKeyKind kind) : keyLength_(keyLength), kind_(kind) {
    // The length is checked here, so every add writes a fixed record of keyLength + 4 bytes.
    if (keyLength < 1 || keyLength > kMaxKeyLength)
        throw Error(Error::Kind::Usage, "", "Lunghezza della chiave non valida");
}

// Only grows: a request at or below the capacity leaves the buffer as it is.
void CdxKeyBuffer::reserve(std::size_t entries) {
    if (entries > capacity_) grow(entries);
}

void CdxKeyBuffer::grow(std::size_t entries) {
    // Capacity is derived from the size actually obtained, counted in whole records.
    data_.resize(entries * stride());
    capacity_ = data_.size() / stride();
}

void CdxKeyBuffer::add(std::string_view key, std::uint32_t recno) {
    // Doubles when full, starting at 1024 records. With a key length of 10 (stride 14), the first
    // add allocates 14336 bytes.
    if (count_ == capacity_) grow(std::max<std::size_t>(1024, capacity_ * 2));
    std::uint8_t* p = data_.data() + count_ * stride();
    const auto length = static_cast<std::size_t>(keyLength_);
    const std::size_t n = std::min(key.size(), length);
    std::memcpy(p, key.data(), n);
    // The pad is the kind's fill byte. A key "AB" of length 4 is stored as "AB  " for characters,
    // or AB plus two zero bytes for binary keys. A longer key is cut to keyLength.
    std::memset(p + n, kind_ == CdxKeyKind::Character ? ' ' : 0, length - n);
    // The record number is copied in native byte order, as record() reads it back.
    std::memcpy(p + length, &recno, 4);
    ++count_;
}

void CdxKeyBuffer::clear() {
    data_.release();
    count_ = capacity_ = 0;
}

// ---- CdxFile ----------------------------------------------------------------------------

CdxFile::CdxFile() : impl_(std::make_unique<Impl>()) {}

CdxFile::~CdxFile() {
    try {
        close();
    } catch (...) {
        // Closing from a destructor: the error has no one to reach.
    }
}

void CdxFile::open(const std::string& path, bool writable,
                   const std::function<void(File&)>& beforeReading) {
    // Any earlier file is closed, and flushed when writable, before the new one takes its place.
    close();
    Impl& m = *impl_;
    m.file = File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly);
    m.path = path;
    m.writable = writable;
    m.viewRefused = false;
    m.pagesReadDirect = 0;
    // If the caller's hook or the read throws, everything acquired so far is released and isOpen
    // stays false; the error is then rethrown.
    try {
        if (beforeReading) beforeReading(m.file);
        m.readAll();
    } catch (...) {
        m.view.unmap();
        std::vector<std::uint8_t>().swap(m.image);
        m.file.close();
        m.cache.clear();
        m.dirtyPages.clear();
        m.writeBefore.clear();
        m.tags.clear();
        throw;
    }
    // Marked open only after a full read; the generation bump sends every cursor to find its entry
    // again.
    m.isOpen = true;
    ++m.generation;
}

void CdxFile::create(const std::string& path) {
    close();
    Impl& m = *impl_;
    m.file = File::create(path);
    m.path = path;
    m.writable = true;
    m.viewRefused = false;
    m.takenFromFreeList.clear();
    m.createEmpty();
    m.isOpen = true;
    ++m.generation;
}

void CdxFile::close() {
    Impl& m = *impl_;
    if (!m.isOpen) return;
    // Cleared first, so a second close returns at once, even after a flush that threw.
    m.isOpen = false;
    // Reset runs from its destructor, so the state is cleared both after a normal flush and when
    // flush throws, while the error still propagates.
    struct Reset {
        Impl& m;
        ~Reset() {
            m.view.unmap();
            std::vector<std::uint8_t>().swap(m.image);
            m.file.close();
            m.cache.clear();
            m.dirtyPages.clear();
            m.writeBefore.clear();
            m.tags.clear();
            m.freedFresh.clear();
            m.freedOnDisk.clear();
            m.takenFromFreeList.clear();
            m.dirty = false;
            ++m.generation;
        }
    } reset{m};
    if (m.writable) m.flush();
}

void CdxFile::renameTo(const std::string& path) {
    impl_->file.renameTo(path);
    impl_->path = path;
}

void CdxFile::readThroughView(bool on) {
    impl_->viewWanted = on;
}

const std::uint8_t* CdxFile::headerView() const {
    const Mapping& v = impl_->view;
    // Also null when the view is shorter than the header, so a caller never reads past it.
    return v.mapped() && v.size() >= kHeaderSize ? v.data() : nullptr;
}

bool CdxFile::isOpen() const {
    return impl_->isOpen;
}
bool CdxFile::writable() const {
    return impl_->writable;
}
File& CdxFile::file() {
    return impl_->file;
}
const std::string& CdxFile::path() const {
    return impl_->path;
}
int CdxFile::tagCount() const {
    return static_cast<int>(impl_->tags.size());
}

Tree& CdxFile::Impl::tag(int n) {
    if (!isOpen) throw Error(Error::Kind::Usage, path, "Indice non aperto");
    if (n < 1 || n > static_cast<int>(tags.size()))
        throw Error(Error::Kind::Usage, path,
                    "Indice " + std::to_string(n) + " inesistente in " + path);
    // Tags are numbered from 1, so n maps to vector index n - 1.
    return tags[static_cast<std::size_t>(n - 1)];
}

const std::uint8_t* CdxFile::Impl::normalizeKey(const Tree& t, std::string_view key) {
    // Makes the key exactly the tag's length: shorter keys are padded with the tag's fill and
    // longer ones cut, so "AB" on a 4-byte character tag becomes "AB  ". The pointer refers to
    // keyBuffer and holds only until the next call.
    keyBuffer.assign(static_cast<std::size_t>(t.keyLength), t.fill);
    std::memcpy(keyBuffer.data(), key.data(), std::min(key.size(), keyBuffer.size()));
    return keyBuffer.data();
}

const CdxTagInfo& CdxFile::tagInfo(int n) const {
    return impl_->tag(n).info;
}

int CdxFile::tagNumber(std::string_view name) const {
    for (std::size_t i = 0; i < impl_->tags.size(); ++i) {
        const std::string& tn = impl_->tags[i].info.name;
        // Lengths must match first, so "CODE" never matches "CODES".
        if (tn.size() == name.size() &&
            std::equal(tn.begin(), tn.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i + 1);
    }
    return 0;
}

void CdxFile::setKeyKind(int n, CdxKeyKind kind) {
    Tree& t = impl_->tag(n);
    if (t.kind == kind) return;
    t.kind = kind;
    t.fill = kind == CdxKeyKind::Binary ? 0 : ' ';
    // Pages decoded with the other fill byte hold wrong trailing bytes.
    Impl& m = *impl_;
    // Only pages of this tag are touched. Clean ones leave the cache and are read again; dirty
    // ones cannot go without losing writes, so they stay with packedKeys set to -1.
    m.cache.forEach([&](Node& n) {
        if (n.owner != t.header) return;
        n.packedKeys = -1;
        if (!n.dirty) m.forget(n.offset);
    });
    ++m.generation;
}

CdxKeyKind CdxFile::keyKind(int n) const {
    return impl_->tag(n).kind;
}

namespace {

int addTagNow(CdxFile::Impl& m, const std::string& upper, const std::string& keyExpr,
              const std::string& forExpr, bool unique, bool descending, int keyLength,
              CdxKeyKind kind, const CdxKeyBuffer& entries) {
    Tree t;
    // Two fresh pages appended to the file hold the new tag's header.
    t.header = m.appendPages(2);
    t.keyLength = keyLength;
    t.kind = kind;
    t.fill = kind == CdxKeyKind::Binary ? 0 : ' ';
    t.unique = unique;
    t.descending = descending;
    t.info = CdxTagInfo{upper, keyExpr, forExpr, unique, descending, keyLength};
    // The tree and its header are written before the directory entry that names them.
    t.root = m.buildTree(t, entries);
    m.writeTagHeader(t);
    // The directory key is the upper-case name, blank-padded to the tag-name length; addTag has
    // already checked that it fits.
    std::vector<std::uint8_t> dirKey(static_cast<std::size_t>(kTagNameLength), ' ');
    std::memcpy(dirKey.data(), upper.data(), upper.size());
    m.tags.push_back(std::move(t));
    m.insert(m.dir, dirKey.data(), m.tags.back().header);
    m.dirty = true;
    m.flush();
    ++m.generation;
    // The new tag is the last one, so its number equals the tag count.
    return static_cast<int>(m.tags.size());
}

}  // namespace

int CdxFile::addTag(const std::string& name, const std::string& keyExpr, const std::string& forExpr,
                    bool unique, bool descending, int keyLength, CdxKeyKind kind,
                    const CdxKeyBuffer& entries) {
    Impl& m = *impl_;
    if (!m.isOpen || !m.writable)
        throw Error(Error::Kind::Usage, m.path, "Indice non aperto in scrittura: " + m.path);
    std::string upper;
    for (char c : name)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // A name is 1 to kTagNameLength letters, digits or underscores, checked after upper-casing. A
    // name already present, in any case, is refused.
    bool nameOk = !upper.empty() && upper.size() <= static_cast<std::size_t>(kTagNameLength) &&
                  std::all_of(upper.begin(), upper.end(), [](char c) {
                      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                  });
    if (!nameOk || tagNumber(upper) != 0)
        throw Error(Error::Kind::Usage, m.path, "Nome di indice non valido: " + name);
    if (keyLength < 1 || keyLength > kMaxKeyLength || entries.keyLength() != keyLength)
        throw Error(Error::Kind::Usage, m.path, "Lunghezza della chiave non valida: " + name);
    // Both expressions together, plus two bytes, must fit one page, and neither may contain a NUL.
    if (keyExpr.size() + forExpr.size() + 2 > kPageSize ||
        keyExpr.find('\0') != std::string::npos || forExpr.find('\0') != std::string::npos)
        throw Error(Error::Kind::Usage, m.path, "Espressione dell'indice troppo lunga: " + name);
    m.trimCache();
    m.flush();  // what came before stays whatever happens to the new tag
    try {
        return addTagNow(m, upper, keyExpr, forExpr, unique, descending, keyLength, kind, entries);
    } catch (...) {
        // On failure the file is reread, so the half-built tag's pages and directory entry vanish
        // from the cache.
        m.discardChanges();
        throw;
    }
}

void CdxFile::releaseBuildMemory() {
    impl_->sortMemory.release();
}

bool CdxFile::insert(int n, std::string_view key, std::uint32_t recno) {
    Impl& m = *impl_;
    Tree& t = m.tag(n);
    if (!m.writable) throw Error(Error::Kind::Usage, m.path, "Indice in sola lettura: " + m.path);
    // 0 is refused; it is also the value recno() gives when a cursor stands on no entry.
    if (recno == 0) throw Error(Error::Kind::Usage, m.path, "Numero di record nullo");
    m.trimCache();
    const std::uint8_t* k = m.normalizeKey(t, key);
    try {
        // On a throw, the file is reread: the partial change goes, and so do earlier changes not
        // yet flushed.
        return m.insert(t, k, recno);
    } catch (...) {
        m.discardChanges();
        throw;
    }
}

bool CdxFile::remove(int n, std::string_view key, std::uint32_t recno) {
    Impl& m = *impl_;
    Tree& t = m.tag(n);
    if (!m.writable) throw Error(Error::Kind::Usage, m.path, "Indice in sola lettura: " + m.path);
    m.trimCache();
    const std::uint8_t* k = m.normalizeKey(t, key);
    try {
        return m.remove(t, k, recno);
    } catch (...) {
        m.discardChanges();
        throw;
    }
}

void CdxFile::Impl::reload() {
    // Key kinds are not stored in the file, so they are saved by tag name before the reread and
    // put back on the tags that still exist. A tag new on disk keeps the kind readAll gives it.
    std::vector<std::pair<std::string, CdxKeyKind>> kinds;
    for (const Tree& t : tags) kinds.emplace_back(t.info.name, t.kind);
    dropCache();
    takenFromFreeList.clear();
    readAll();
    for (Tree& t : tags) {
        for (const auto& [name, kind] : kinds) {
            if (name != t.info.name) continue;
            t.kind = kind;
            t.fill = kind == CdxKeyKind::Binary ? 0 : ' ';
        }
    }
    ++generation;
}

void CdxFile::Impl::discardChanges() noexcept {
    try {
        reload();
    } catch (...) {
        // If even the reread fails, the cache and tag list are emptied, so any later tag(n) throws
        // Usage instead of using stale trees.
        dropCache();
        tags.clear();
    }
}

void CdxFile::revalidate() {
    Impl& m = *impl_;
    if (!m.isOpen) return;
    // Only the first 12 bytes are read. When version and root both match, the cache stays;
    // otherwise everything is reread.
    std::uint8_t f[12];
    m.file.readExact(0, f, sizeof f);
    if (getLE32(f + kHdrVersion) == m.version && getLE32(f + kHdrRoot) == m.dir.root) return;
    m.reload();
}

void CdxFile::flush() {
    if (impl_->isOpen) impl_->flush();
}

std::uint32_t CdxFile::version() const {
    return impl_->version;
}

std::uint64_t CdxFile::pageVisits() const {
    return impl_->pageVisits;
}

void CdxFile::verify() {
    Impl& m = *impl_;
    if (!m.isOpen) throw Error(Error::Kind::Usage, m.path, "Indice non aperto");
    m.trimCache();
    m.verifyTree(m.dir);
    for (Tree& t : m.tags) m.verifyTree(t);
    checkFreeList(true);
}

void CdxFile::checkFreeList(bool walk) {
    Impl& m = *impl_;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t page = m.freeHead; page != kNoPage;) {
        // Each listed page must end inside the file, sit on a page boundary, and lie past the
        // header.
        if (static_cast<std::uint64_t>(page) + kPageSize > m.fileEnd)
            damaged(m.path, "la lista delle pagine libere rimanda alla posizione " +
                                std::to_string(page) + ", oltre la fine del file (" +
                                std::to_string(m.fileEnd) + " byte)");
        if (page % kPageSize != 0 || page < kHeaderSize)
            damaged(m.path, "la lista delle pagine libere rimanda alla posizione " +
                                std::to_string(page) + ", che non è una pagina");
        // Without walk, only the head of the list is checked.
        if (!walk) return;
        if (!seen.insert(page).second) damaged(m.path, "lista delle pagine libere in un ciclo");
        // A free page holds the next one and zeros: anything else is a page in use, which the
        // next page the index takes would overwrite.
        std::uint8_t bytes[kPageSize];
        m.readPage(page, bytes);
        if (std::any_of(bytes + 4, bytes + kPageSize, [](std::uint8_t b) { return b != 0; }))
            damaged(m.path, "la lista delle pagine libere rimanda a una pagina in uso (posizione " +
                                std::to_string(page) + ")");
        page = getLE32(bytes);
        // A stored link of 0 ends the list, the same as kNoPage.
        if (page == 0) page = kNoPage;
    }
}

}  // namespace xbase
