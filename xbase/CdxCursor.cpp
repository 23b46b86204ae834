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

    static bool fromPath(CdxCursor& c, CdxFile::Impl& m, Tree& t, Path& p) {
        if (!m.settle(t, p)) return atEnd(c);
        return take(c, m, t, p.back().page, p.back().slot);
    }

    // Checks that the entry reached through a sibling link really follows (or, going back,
    // precedes) the current one: damaged links can then never make a walk go round in a loop.
    static void checkStep(CdxCursor& c, CdxFile::Impl& m, Tree& t, const Node& n, int slot,
                          bool forward) {
        int cmp = compareEntries(n.key(slot), n.recnos[static_cast<std::size_t>(slot)],
                                 reinterpret_cast<const std::uint8_t*>(c.key_.data()), c.recno_,
                                 t.keyLength, t.descending);
        if (forward ? cmp <= 0 : cmp >= 0) damaged(m.path, "collegamenti tra pagine non validi");
    }

    static bool step(CdxCursor& c, CdxFile::Impl& m, Tree& t, bool forward) {
        Node* n = &m.load(t, c.page_);
        int slot = c.slot_ + (forward ? 1 : -1);
        if (slot >= 0 && slot < n->count()) return take(c, m, t, c.page_, slot);
        std::uint32_t next = forward ? n->right : n->left;
        for (std::uint64_t guard = m.fileEnd / kPageSize; next != kNoPage; --guard) {
            if (guard == 0) damaged(m.path, "collegamenti tra pagine non validi");
            n = &m.load(t, next);
            if (!n->leaf()) damaged(m.path, "collegamenti tra pagine non validi");
            if (n->count() > 0) {
                int s = forward ? 0 : n->count() - 1;
                checkStep(c, m, t, *n, s, forward);
                return take(c, m, t, next, s);
            }
            next = forward ? n->right : n->left;
        }
        if (forward) return atEnd(c);
        c.state_ = State::BeforeBegin;
        return false;
    }

    // Finds the remembered entry again after the tree changed.
    static Found refind(CdxCursor& c, CdxFile::Impl& m, Tree& t) {
        Probe p{reinterpret_cast<const std::uint8_t*>(c.key_.data()), t.keyLength, c.recno_, true,
                t.descending};
        Path path = m.descend(t, p);
        if (!m.settle(t, path)) return Found::End;
        Node& n = m.load(t, path.back().page);
        int slot = path.back().slot;
        bool same =
            std::memcmp(n.key(slot), c.key_.data(), static_cast<std::size_t>(t.keyLength)) == 0 &&
            n.recnos[static_cast<std::size_t>(slot)] == c.recno_;
        take(c, m, t, path.back().page, slot);
        return same ? Found::Exact : Found::Successor;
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
    Tree& t = m.tag(tag_);
    Path p = m.descend(t, Probe{});
    return Ops::fromPath(*this, m, t, p);
}

bool CdxCursor::last() {
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    std::uint32_t offset = t.root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node& n = m.load(t, offset);
        if (!n.leaf()) {
            offset = n.children.back();
            continue;
        }
        if (n.count() > 0) return Ops::take(*this, m, t, offset, n.count() - 1);
        // An empty last leaf: the entry before it, if any.
        state_ = State::Unpositioned;
        std::uint32_t prev = n.left;
        for (std::uint64_t guard = m.fileEnd / kPageSize; prev != kNoPage; --guard) {
            if (guard == 0) damaged(m.path, "collegamenti tra pagine non validi");
            Node& l = m.load(t, prev);
            if (!l.leaf()) damaged(m.path, "collegamenti tra pagine non validi");
            if (l.count() > 0) return Ops::take(*this, m, t, prev, l.count() - 1);
            prev = l.left;
        }
        return Ops::atEnd(*this);
    }
    damaged(m.path, "albero troppo profondo");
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
    return Ops::step(*this, m, t, true);
}

bool CdxCursor::prev() {
    if (state_ == State::Unpositioned || state_ == State::AfterEnd) return last();
    if (state_ == State::BeforeBegin) return false;
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    if (Ops::stale(*this, m) && Ops::refind(*this, m, t) == Ops::Found::End) return last();
    return Ops::step(*this, m, t, false);
}

CdxCursor::Seek CdxCursor::seek(std::string_view key, bool soft) {
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    int len =
        static_cast<int>(std::min<std::size_t>(key.size(), static_cast<std::size_t>(t.keyLength)));
    Probe p{reinterpret_cast<const std::uint8_t*>(key.data()), len, 0, false, t.descending};
    Path path = m.descend(t, p);
    if (!Ops::fromPath(*this, m, t, path)) return Seek::End;
    if (std::memcmp(key_.data(), key.data(), static_cast<std::size_t>(len)) == 0)
        return Seek::Found;
    if (soft) return Seek::Greater;
    Ops::atEnd(*this);
    return Seek::End;
}

bool CdxCursor::goTo(std::string_view key, std::uint32_t recno) {
    CdxFile::Impl& m = Ops::impl(*this);
    Tree& t = m.tag(tag_);
    const std::uint8_t* k = m.normalizeKey(t, key);
    Probe p{k, t.keyLength, recno, true, t.descending};
    Path path = m.descend(t, p);
    if (!Ops::fromPath(*this, m, t, path)) return false;
    return std::memcmp(key_.data(), k, static_cast<std::size_t>(t.keyLength)) == 0 &&
           recno_ == recno;
}

}  // namespace xbase
