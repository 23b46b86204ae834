// File header, tag directory and tag headers of a compound index.
#include <algorithm>
#include <cstring>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

namespace {

std::string poolText(const std::uint8_t* pool, std::uint32_t pos, std::uint32_t len) {
    std::string s;
    for (std::uint32_t i = pos; i < pos + len && i < kPageSize && pool[i] != 0; ++i)
        s.push_back(static_cast<char>(pool[i]));
    return s;
}

// Only the machine collation (keys compared as bytes) is written and read. Other collations
// leave their name (GENERAL, SPANISH...) in the reserved part of the tag header; such a tag is
// reported so the caller rebuilds the index instead of seeking in an order it cannot follow.
std::string foreignCollation(const std::uint8_t* hdr) {
    std::string word;
    auto check = [&]() -> bool { return word.size() >= 4 && word != "MACHINE"; };
    for (std::uint32_t i = 0x10; i < kHdrPoolTotal; ++i) {
        std::uint8_t c = hdr[i];
        if (c >= 'A' && c <= 'Z') {
            word.push_back(static_cast<char>(c));
            continue;
        }
        if (check()) return word;
        word.clear();
    }
    return check() ? word : std::string();
}

}  // namespace

void CdxFile::Impl::writeFileHeaderFields() {
    std::uint8_t f[12];
    putLE32(f + kHdrRoot, dir.root);
    putLE32(f + kHdrFree, freeHead);
    putLE32(f + kHdrVersion, version);
    writeAt(0, f, sizeof f);
}

void CdxFile::Impl::createEmpty() {
    dir = Tree{};
    dir.header = 0;
    dir.keyLength = kTagNameLength;
    dir.fill = ' ';
    dir.root = kHeaderSize;
    tags.clear();
    cache.clear();
    dirtyPages.clear();
    freeHead = kNoPage;
    version = 0;
    fileEnd = kHeaderSize + kPageSize;
    std::uint8_t buf[kHeaderSize + kPageSize] = {};
    putLE32(buf + kHdrRoot, dir.root);
    putLE32(buf + kHdrFree, freeHead);
    putLE16(buf + kHdrKeyLength, kTagNameLength);
    buf[kHdrOptions] = kOptCompact | kOptCompound | kOptDirectory;
    buf[kHdrSignature] = 1;
    putLE16(buf + kHdrPoolTotal, 2);
    putLE16(buf + kHdrForPos, 1);
    putLE16(buf + kHdrForLen, 1);
    putLE16(buf + kHdrKeyLen, 1);
    Node root;
    root.offset = dir.root;
    root.attr = kAttrRoot | kAttrLeaf;
    root.keyLength = kTagNameLength;
    (void)encodeNode(root, ' ', buf + kHeaderSize);  // an empty leaf always fits
    diskEnd = 0;
    writeAt(0, buf, sizeof buf);
}

void CdxFile::Impl::readAll() {
    std::uint64_t size = file.size();
    if (size < kHeaderSize + kPageSize) damaged(path, "file troppo corto");
    diskEnd = size;
    fileEnd = std::min<std::uint64_t>((size + kPageSize - 1) / kPageSize * kPageSize, 0x7FF00000);
    // A small file in one read: its headers, the tag directory and the pages read until the
    // file changes come from it.
    struct Opening {
        bool& opening;
        ~Opening() { opening = false; }
    } keep{opening};
    opening = true;
    std::vector<std::uint8_t>().swap(image);
    // Only a file of a few pages: reading a larger one whole at every open, and again after
    // every change another workstation makes, costs more than the pages a save or a seek
    // reads one at a time.
    constexpr std::uint64_t kReadWhole = 64 * 1024;
    if (size < kReadWhole) {
        image.resize(size);
        file.readExact(0, image.data(), image.size());
    }
    std::uint8_t hdr[kHeaderSize];
    readBytes(0, hdr, kHeaderSize);
    dir = Tree{};
    dir.header = 0;
    dir.root = getLE32(hdr + kHdrRoot);
    dir.keyLength = getLE16(hdr + kHdrKeyLength);
    dir.fill = ' ';
    if (dir.keyLength != kTagNameLength || (hdr[kHdrOptions] & kOptCompact) == 0)
        damaged(path, "intestazione non valida");
    freeHead = getLE32(hdr + kHdrFree);
    if (freeHead == 0) freeHead = kNoPage;
    version = getLE32(hdr + kHdrVersion);
    cache.clear();
    dirtyPages.clear();
    tags.clear();

    // Walk the directory: tag name → header offset.
    std::vector<std::pair<std::uint32_t, std::string>> found;
    Path p = descend(dir, Probe{});
    if (!settle(dir, p)) p.clear();
    std::size_t guard = fileEnd / kPageSize;
    while (!p.empty()) {
        Node& leaf = load(dir, p.back().page);
        int slot = p.back().slot;
        std::string name(reinterpret_cast<const char*>(leaf.key(slot)), kTagNameLength);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        std::uint32_t header = leaf.recnos[static_cast<std::size_t>(slot)];
        if (name.empty() || header % kPageSize != 0 || header < kHeaderSize ||
            static_cast<std::uint64_t>(header) + kHeaderSize > fileEnd)
            damaged(path, "elenco degli indici non valido");
        found.emplace_back(header, name);
        if (found.size() > guard) damaged(path, "elenco degli indici non valido");
        p.back().slot++;
        if (!settle(dir, p)) break;
    }
    std::sort(found.begin(), found.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && found[i].first < found[i - 1].first + kHeaderSize)
            damaged(path, "intestazioni degli indici sovrapposte");
        Tree t;
        t.header = found[i].first;
        t.info.name = found[i].second;
        readTagHeader(t);
        tags.push_back(std::move(t));
    }
}

void CdxFile::Impl::readTagHeader(Tree& t) {
    std::uint8_t hdr[kHeaderSize];
    readBytes(t.header, hdr, kHeaderSize);
    t.root = getLE32(hdr + kHdrRoot);
    t.keyLength = getLE16(hdr + kHdrKeyLength);
    std::uint8_t options = hdr[kHdrOptions];
    if (t.keyLength < 1 || t.keyLength > kMaxKeyLength)
        damaged(path, "lunghezza della chiave non valida nell'indice " + t.info.name);
    if ((options & kOptCompact) == 0)
        damaged(path, "indice " + t.info.name + " non in formato compatto");
    std::string collation = foreignCollation(hdr);
    if (!collation.empty())
        throw Error(Error::Kind::Damaged, path,
                    "File indice con ordinamento " + collation + " non supportato: " + path +
                        " (indice " + t.info.name + "); l'indice va ricostruito");
    t.unique = (options & kOptUnique) != 0;
    t.descending = getLE16(hdr + kHdrDescending) != 0;
    t.kind = CdxKeyKind::Character;
    t.fill = ' ';
    const std::uint8_t* pool = hdr + kHdrPool;
    std::uint32_t keyPos = getLE16(hdr + kHdrKeyPos), keyLen = getLE16(hdr + kHdrKeyLen);
    std::uint32_t forLen = getLE16(hdr + kHdrForLen);
    if (keyPos >= kPageSize || keyLen > kPageSize) damaged(path, "espressione chiave non valida");
    t.info.keyExpr = poolText(pool, keyPos, keyLen);
    // The condition follows the key expression and its terminating zero.
    std::uint32_t forPos = keyPos + static_cast<std::uint32_t>(t.info.keyExpr.size()) + 1;
    t.info.forExpr = forLen > 1 ? poolText(pool, forPos, forLen) : std::string();
    t.info.unique = t.unique;
    t.info.descending = t.descending;
    t.info.keyLength = t.keyLength;
}

void CdxFile::Impl::writeTagHeader(const Tree& t) {
    std::uint8_t hdr[kHeaderSize] = {};
    putLE32(hdr + kHdrRoot, t.root);
    putLE32(hdr + kHdrFree, kNoPage);
    putLE16(hdr + kHdrKeyLength, static_cast<std::uint32_t>(t.keyLength));
    std::uint8_t options = kOptCompact | kOptCompound;
    if (t.unique) options |= kOptUnique;
    if (!t.info.forExpr.empty()) options |= kOptFor;
    hdr[kHdrOptions] = options;
    hdr[kHdrSignature] = 1;
    auto keyLen = static_cast<std::uint32_t>(t.info.keyExpr.size() + 1);
    auto forLen = static_cast<std::uint32_t>(t.info.forExpr.size() + 1);
    putLE16(hdr + kHdrPoolTotal, keyLen + forLen);
    putLE16(hdr + kHdrDescending, t.descending ? 1 : 0);
    putLE16(hdr + kHdrForPos, keyLen);
    putLE16(hdr + kHdrForLen, forLen);
    putLE16(hdr + kHdrKeyPos, 0);
    putLE16(hdr + kHdrKeyLen, keyLen);
    std::memcpy(hdr + kHdrPool, t.info.keyExpr.data(), t.info.keyExpr.size());
    std::memcpy(hdr + kHdrPool + keyLen, t.info.forExpr.data(), t.info.forExpr.size());
    writeAt(t.header, hdr, kHeaderSize);
}

}  // namespace xbase
