// Navigation in one tag. A cursor remembers its entry (key and record number) and the leaf
// slot where it found it; when the file's generation moved on (an insert, a removal, another
// workstation's write seen by revalidate) it finds its entry again by descent.
#include <cstring>

#include "xbase/Cdx.h"
#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

struct CdxCursor::Ops {
    enum class Found { Exact, Successor, End };

    static CdxFile::Impl& impl(CdxCursor& c) {
        if (c.file_ == nullptr || !c.file_->impl_->isOpen)
            throw Error(Error::Kind::Usage, "", "Indice non aperto");
        CdxFile::Impl& m = *c.file_->impl_;
        m.trimCache();
        return m;
    }

    static bool take(CdxCursor& c, CdxFile::Impl& m, Tree& t, std::uint32_t page, int slot) {
        Node& n = m.load(t, page);
        c.page_ = page;
        c.slot_ = slot;
        c.key_.assign(reinterpret_cast<const char*>(n.key(slot)),
                      static_cast<std::size_t>(t.keyLength));
        c.recno_ = n.recnos[static_cast<std::size_t>(slot)];
        c.state_ = State::OnEntry;
        c.generation_ = m.generation;
        return true;
    }

    static bool atEnd(CdxCursor& c) {
        c.state_ = State::AfterEnd;
        return false;
    }

    // ---- the tree's own order (ascending for every tag); false leaves the cursor as it was

    static bool fromPath(CdxCursor& c, CdxFile::Impl& m, Tree& t, Path& p) {
        if (!m.settle(t, p)) return false;
        return take(c, m, t, p.back().page, p.back().slot);
    }

    static bool treeFirst(CdxCursor& c, CdxFile::Impl& m, Tree& t) {
        Path p = m.descend(t, Probe{});
        return fromPath(c, m, t, p);
    }

    static bool treeLast(CdxCursor& c, CdxFile::Impl& m, Tree& t) {
        std::uint32_t offset = t.root;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            Node& n = m.load(t, offset);
            if (!n.leaf()) {
                offset = n.children.back();
                continue;
            }
            if (n.count() > 0) return take(c, m, t, offset, n.count() - 1);
            // An empty last leaf: the entry before it, if any.
            std::uint32_t prev = n.left;
            for (std::uint64_t guard = m.fileEnd / kPageSize; prev != kNoPage; --guard) {
                if (guard == 0) damaged(m.path, "collegamenti tra pagine non validi");
                Node& l = m.load(t, prev);
                if (!l.leaf()) damaged(m.path, "collegamenti tra pagine non validi");
                if (l.count() > 0) return take(c, m, t, prev, l.count() - 1);
                prev = l.left;
            }
            return false;
        }
        damaged(m.path, "albero troppo profondo");
    }

    // Checks that the entry reached through a sibling link really follows (or, going down,
    // precedes) the current one: damaged links can then never make a walk go round in a loop.
    static void checkStep(CdxCursor& c, CdxFile::Impl& m, Tree& t, const Node& n, int slot,
                          bool up) {
        int cmp = compareEntries(n.key(slot), n.recnos[static_cast<std::size_t>(slot)],
                                 reinterpret_cast<const std::uint8_t*>(c.key_.data()), c.recno_,
                                 t.keyLength);
        if (up ? cmp <= 0 : cmp >= 0) damaged(m.path, "collegamenti tra pagine non validi");
    }

    static bool treeStep(CdxCursor& c, CdxFile::Impl& m, Tree& t, bool up) {
        Node* n = &m.load(t, c.page_);
        int slot = c.slot_ + (up ? 1 : -1);
        if (slot >= 0 && slot < n->count()) return take(c, m, t, c.page_, slot);
        std::uint32_t next = up ? n->right : n->left;
        for (std::uint64_t guard = m.fileEnd / kPageSize; next != kNoPage; --guard) {
            if (guard == 0) damaged(m.path, "collegamenti tra pagine non validi");
            n = &m.load(t, next);
            if (!n->leaf()) damaged(m.path, "collegamenti tra pagine non validi");
            if (n->count() > 0) {
                int s = up ? 0 : n->count() - 1;
                checkStep(c, m, t, *n, s, up);
                return take(c, m, t, next, s);
            }
            next = up ? n->right : n->left;
        }
        return false;
    }

    // ---- the tag's reading order: the tree's order, backwards for a descending tag

    static bool readingEnd(CdxCursor& c, CdxFile::Impl& m, Tree& t, bool first) {
        const bool ok = first != t.descending ? treeFirst(c, m, t) : treeLast(c, m, t);
        return ok || atEnd(c);
    }

    static bool move(CdxCursor& c, CdxFile::Impl& m, Tree& t, bool forward) {
        if (treeStep(c, m, t, forward != t.descending)) return true;
        if (forward) return atEnd(c);
        c.state_ = State::BeforeBegin;
        return false;
    }

    // Puts the cursor on the first entry, in reading order, of those not before the tree
    // position p (a lower bound): the entry at p, or for a descending tag the one before it.
    static bool following(CdxCursor& c, CdxFile::Impl& m, Tree& t, Path& p) {
        if (!t.descending) return fromPath(c, m, t, p) || atEnd(c);
        if (!m.settle(t, p)) return treeLast(c, m, t) || atEnd(c);
        take(c, m, t, p.back().page, p.back().slot);
        return treeStep(c, m, t, false) || atEnd(c);
    }

    // Positions on exactly (key, recno) or, when that entry is not in the tag, on the entry
    // that follows it in reading order.
    static Found locate(CdxCursor& c, CdxFile::Impl& m, Tree& t, const std::uint8_t* key,
                        std::uint32_t recno) {
        Path path = m.descend(t, Probe{key, t.keyLength, recno, true});
        if (m.settle(t, path)) {
            Node& n = m.load(t, path.back().page);
            const int slot = path.back().slot;
            if (std::memcmp(n.key(slot), key, static_cast<std::size_t>(t.keyLength)) == 0 &&
                n.recnos[static_cast<std::size_t>(slot)] == recno) {
                take(c, m, t, path.back().page, slot);
                return Found::Exact;
            }
        }
        return following(c, m, t, path) ? Found::Successor : Found::End;
    }

    // Finds the remembered entry again after the tree changed.
    static Found refind(CdxCursor& c, CdxFile::Impl& m, Tree& t) {
        const std::string key = c.key_;
        return locate(c, m, t, reinterpret_cast<const std::uint8_t*>(key.data()), c.recno_);
    }

    static bool stale(const CdxCursor& c, const CdxFile::Impl& m) {
        return c.generation_ != m.generation;
    }
};

CdxCursor::CdxCursor(CdxFile* file, int tag) : file_(file), tag_(tag) {}

std::string_view CdxCursor::key() const {
    return state_ == State::OnEntry ? std::string_view(key_) : std::string_view();
}

bool CdxCursor::first() {
    CdxFile::Impl& m = Ops::impl(*this);
    return Ops::readingEnd(*this, m, m.tag(tag_), true);
}

bool CdxCursor::last() {
    CdxFile::Impl& m = Ops::impl(*this);
    return Ops::readingEnd(*this, m, m.tag(tag_), false);
}

bool CdxCursor::next() {
    if (state_ == State::Unpositioned || state_ == State::BeforeBegin) return first();
    if (state_ == State::AfterEnd) return false;
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    if (Ops::stale(*this, m)) {
        Ops::Found f = Ops::refind(*this, m, t);
        if (f == Ops::Found::End) return Ops::atEnd(*this);
        if (f == Ops::Found::Successor) return true;
    }
    return Ops::move(*this, m, t, true);
}

bool CdxCursor::prev() {
    if (state_ == State::Unpositioned || state_ == State::AfterEnd) return last();
    if (state_ == State::BeforeBegin) return false;
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    if (Ops::stale(*this, m) && Ops::refind(*this, m, t) == Ops::Found::End) return last();
    return Ops::move(*this, m, t, false);
}

CdxCursor::Seek CdxCursor::seek(std::string_view key, bool soft) {
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    int len =
        static_cast<int>(std::min<std::size_t>(key.size(), static_cast<std::size_t>(t.keyLength)));
    // A descending tag reads from the last entry that begins with the key (or, failing that,
    // from the last one before it): the place past the entries that begin with it.
    Probe p{reinterpret_cast<const std::uint8_t*>(key.data()), len, 0, false, t.descending};
    Path path = m.descend(t, p);
    if (!Ops::following(*this, m, t, path)) return Seek::End;
    if (std::memcmp(key_.data(), key.data(), static_cast<std::size_t>(len)) == 0)
        return Seek::Found;
    if (soft) return Seek::Greater;
    Ops::atEnd(*this);
    return Seek::End;
}

void CdxFile::checkLeafLinks(const CdxCursor& at) {
    Impl& m = *impl_;
    if (!at.onEntry() || at.file_ != this || at.generation_ != m.generation) return;
    m.trimCache();
    Tree& t = m.tag(at.tag_);
    const auto bad = [&m] { damaged(m.path, "collegamenti tra pagine non validi"); };
    const std::uint32_t page = at.page_;
    const Node& n = m.load(t, page);
    if (!n.leaf() || n.count() == 0 || n.left == page || n.right == page) bad();
    const std::uint32_t left = n.left, right = n.right;
    const std::size_t len = static_cast<std::size_t>(t.keyLength);
    const std::string first(reinterpret_cast<const char*>(n.key(0)), len);
    const std::string last(reinterpret_cast<const char*>(n.key(n.count() - 1)), len);
    const std::uint32_t firstRec = n.recnos.front(), lastRec = n.recnos.back();
    if (right != kNoPage) {
        const Node& r = m.load(t, right);
        if (!r.leaf() || r.left != page || r.count() == 0 ||
            compareEntries(r.key(0), r.recnos.front(),
                           reinterpret_cast<const std::uint8_t*>(last.data()), lastRec,
                           t.keyLength) <= 0)
            bad();
    }
    if (left != kNoPage) {
        const Node& l = m.load(t, left);
        if (!l.leaf() || l.right != page || l.count() == 0 ||
            compareEntries(l.key(l.count() - 1), l.recnos.back(),
                           reinterpret_cast<const std::uint8_t*>(first.data()), firstRec,
                           t.keyLength) >= 0)
            bad();
    }
}

bool CdxCursor::goTo(std::string_view key, std::uint32_t recno) {
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    const std::uint8_t* k = m.normalizeKey(t, key);
    return Ops::locate(*this, m, t, k, recno) == Ops::Found::Exact;
}

}  // namespace xbase
