// B-tree operations on the decoded pages of one tree: descent, insert with splits, removal
// with empty pages given back, and a structural check of a whole tree.
#include <cstring>
#include <unordered_set>

#include "xbase/CdxImpl.h"
#include "xbase/Error.h"

namespace xbase {

using namespace cdx;

// An entry (k, r) sorts before the probe when its first length bytes compare lower. On a tie, an
// exact probe goes by record number; otherwise past decides, with true placing the probe after
// every entry sharing that prefix and false before the first of them. With length 0 every key
// ties.
bool Probe::before(const std::uint8_t* k, std::uint32_t r) const {
    int c = length > 0 ? std::memcmp(k, key, static_cast<std::size_t>(length)) : 0;
    if (c != 0) return c < 0;
    return exact ? r < recno : past;
}

namespace {

// Binary search for the first entry that is not before the probe, or count() when all are. For
// entries (A,1),(B,5),(B,9),(C,2) and the exact probe (B,7), (A,1) and (B,5) are before, so it
// returns 2.
int lowerBound(const Node& n, const Probe& p) {
    int lo = 0, hi = n.count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (p.before(n.key(mid), n.recnos[static_cast<std::size_t>(mid)]))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Both the whole key of keyLength bytes and the record number must match; a shared prefix is not
// enough.
bool sameEntry(const Node& n, int i, const std::uint8_t* key, std::uint32_t recno) {
    return std::memcmp(n.key(i), key, static_cast<std::size_t>(n.keyLength)) == 0 &&
           n.recnos[static_cast<std::size_t>(i)] == recno;
}

}  // namespace

// Each interior separator is the last entry of its child's subtree, so the first separator not
// before the probe names the child that can hold it. The path runs from the root to a leaf, whose
// slot may equal the leaf's count when the probe lies past its entries.
Path CdxFile::Impl::descend(Tree& t, const Probe& p) {
    Path steps;
    std::uint32_t offset = t.root;
    // kMaxDepth bounds the descent, so a loop of page references reports damage instead of
    // spinning.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Node& n = load(t, offset);
        int slot = lowerBound(n, p);
        if (n.leaf()) {
            steps.push_back({offset, slot});
            return steps;
        }
        // A probe past every separator follows the last child, reaching the rightmost leaf instead
        // of an index off the page.
        if (slot == n.count()) slot = n.count() - 1;
        steps.push_back({offset, slot});
        offset = n.children[static_cast<std::size_t>(slot)];
    }
    damaged(path, "albero troppo profondo");
}

// Finds the nearest ancestor with a child right of the path, moves its slot one step, cuts the
// path there and follows first children down to slot 0 of the next leaf. Returns false, leaving p
// as it was, when the leaf is the last one; a one-step path (root leaf) never enters the loop.
bool CdxFile::Impl::nextLeafOnPath(Tree& t, Path& p) {
    for (std::size_t level = p.size() - 1; level-- > 0;) {
        Node& n = load(t, p[level].page);
        if (p[level].slot + 1 >= n.count()) continue;
        p[level].slot++;
        std::uint32_t offset = n.children[static_cast<std::size_t>(p[level].slot)];
        p.resize(level + 1);
        while (true) {
            if (p.size() >= static_cast<std::size_t>(kMaxDepth))
                damaged(path, "albero troppo profondo");
            Node& c = load(t, offset);
            p.push_back({offset, 0});
            if (c.leaf()) return true;
            offset = c.children[0];
        }
    }
    return false;
}

// Turns a position one past a leaf's end into the first entry of the following leaf, repeating
// while that leaf is empty too; false means no entry lies at or after the position.
bool CdxFile::Impl::settle(Tree& t, Path& p) {
    while (true) {
        Node& leaf = load(t, p.back().page);
        if (!leaf.leaf()) damaged(path, "livelli dell'albero non coerenti");
        if (p.back().slot < leaf.count()) return true;
        Path next = p;
        if (!nextLeafOnPath(t, next)) return false;
        p = std::move(next);
    }
}

// Sets each parent's separator for the path's child to the child's last entry, going up. It stops
// once a separator already matches, or when the child is not the parent's last, since only a
// parent's last entry is its own separator one level higher. The child must hold at least one
// entry.
void CdxFile::Impl::fixSeparators(Tree& t, const Path& p, std::size_t level) {
    for (std::size_t i = level; i > 0; --i) {
        Node& child = load(t, p[i].page);
        Node& parent = load(t, p[i - 1].page);
        int s = p[i - 1].slot;
        int last = child.count() - 1;
        const std::uint8_t* k = child.key(last);
        std::uint32_t r = child.recnos[static_cast<std::size_t>(last)];
        if (sameEntry(parent, s, k, r)) break;
        parent.setEntry(s, k, r);
        markDirty(parent);
        if (s != parent.count() - 1) break;
    }
}

namespace {

bool rangeFits(const Node& n, int from, int to, std::uint8_t fill) {
    return leafBytes(n, from, to, fill) <= kPageSize;
}

// Where an overfull node splits: [0, s) stays, [s, count) moves to a new right sibling. An
// entry added at the very end of the tree goes alone to the new page, so tags filled in key
// order keep their pages full.
int splitPoint(const Node& n, bool atEnd, std::uint8_t fill, const std::string& path) {
    int count = n.count();
    // Interior pages split in the middle, or at the end of the tree hand only their last entry to
    // the new page.
    if (!n.leaf()) return atEnd ? count - 1 : count / 2;
    // A leaf at the tree's end keeps all but its last entry when they fit; otherwise the middle is
    // tried, then the first cut from the left where both halves fit, and a single entry too large
    // for any cut raises the error.
    if (atEnd && rangeFits(n, 0, count - 1, fill)) return count - 1;
    int s = count / 2;
    if (rangeFits(n, 0, s, fill) && rangeFits(n, s, count, fill)) return s;
    for (s = 1; s < count; ++s)
        if (rangeFits(n, 0, s, fill) && rangeFits(n, s, count, fill)) return s;
    throw Error(Error::Kind::Usage, path, "Chiave troppo lunga per l'indice: " + path);
}

}  // namespace

// A leaf that overflows in the middle of a tag evens its entries with a neighbour under the
// same parent before it splits: a tag built with full pages then takes a new page only where
// both neighbours are full too, instead of a half-empty one at the first key each page takes.
// Only the two leaves and their parent change, as in a split; no page is added or freed.
bool CdxFile::Impl::shareWithNeighbour(Tree& t, Path& p) {
    // A root leaf, a path of one step, has no parent and so no neighbour to share with.
    const std::size_t level = p.size() - 1;
    if (level == 0) return false;
    Node& n = load(t, p[level].page);
    Node& parent = load(t, p[level - 1].page);
    const int ps = p[level - 1].slot;
    // The right neighbour is tried first, then the left; only siblings under the same parent
    // count, so no page outside these two and the parent changes.
    for (const int side : {1, -1}) {
        const int at = ps + side;
        if (at < 0 || at >= parent.count()) continue;
        Node& other = load(t, parent.children[static_cast<std::size_t>(at)]);
        if (!other.leaf()) continue;
        Node& low = side > 0 ? n : other;
        Node& high = side > 0 ? other : n;
        // Low's entries followed by high's: low lies before high in key order, so the combined
        // list stays sorted.
        Node both;
        both.attr = kAttrLeaf;
        both.keyLength = n.keyLength;
        both.keys = low.keys;
        both.keys.insert(both.keys.end(), high.keys.begin(), high.keys.end());
        both.recnos = low.recnos;
        both.recnos.insert(both.recnos.end(), high.recnos.begin(), high.recnos.end());
        // Both pages keep an eighth of a page free, or the next insert would move them again.
        const int count = both.count();
        if (leafBytes(both, 0, count, t.fill) > kPageSize * 15 / 8) continue;
        // The cut nearest the middle that both pages hold.
        int s = 0;
        // Cuts are tried alternately around the middle: for 10 entries the order is 5, 4, 6, 3, 7
        // and so on; s stays 0 when no cut fits in both pages.
        for (int d = 0; d < count && s == 0; ++d) {
            const int cut = count / 2 + (d % 2 == 0 ? d / 2 : -(d / 2) - 1);
            if (cut > 0 && cut < count && rangeFits(both, 0, cut, t.fill) &&
                rangeFits(both, cut, count, t.fill))
                s = cut;
        }
        // flush() writes the page that takes entries before the one that gives them; entries
        // passed back the other way since the last flush would need the opposite order: the
        // leaf splits instead.
        if (s == 0 || !(s < low.count() ? noteMove(low, high) : noteMove(high, low))) continue;
        // Both pages are emptied and refilled from the combined list: the tail from s goes to
        // high, then what remains to low. They keep their places in the tree, so only entries and
        // separators change.
        low.clear();
        high.clear();
        both.moveTailTo(s, high);
        both.moveTailTo(0, low);
        markDirty(low);
        markDirty(high);
        // With the left neighbour, low is that sibling at slot at and its last entry changed; at
        // lies before the parent's last slot, so nothing higher moves. With the right neighbour,
        // high keeps its last entry.
        if (side < 0) {
            const int last = low.count() - 1;
            parent.setEntry(at, low.key(last), low.recnos[static_cast<std::size_t>(last)]);
            markDirty(parent);
        }
        // The leaf's own separator, carried up when it is its parent's last.
        fixSeparators(t, p, level);
        return true;
    }
    return false;
}

// Walks up the path from the leaf, splitting each page that overflows and giving its parent one
// more entry, until a page fits or a new root is made.
void CdxFile::Impl::splitUp(Tree& t, Path& p, bool atEnd) {
    std::size_t level = p.size() - 1;
    while (true) {
        Node* n = &load(t, p[level].page);
        // Leaves overflow by encoded bytes, interior pages by entry count.
        bool overflow =
            n->leaf() ? !leafFits(*n, t.fill) : n->count() > interiorCapacity(t.keyLength);
        if (!overflow) {
            // The first page that fits only needs the separators above it refreshed.
            fixSeparators(t, p, level);
            return;
        }
        // A leaf at the tree's end always splits, so a tag filled in key order keeps its pages
        // full.
        if (n->leaf() && !atEnd && shareWithNeighbour(t, p)) return;
        int s = splitPoint(*n, atEnd, t.fill, path);
        Node& right = allocate(t, n->leaf());
        n->moveTailTo(s, right);
        noteMove(*n, right);  // a new page: written first, it only learns where its entries are
        // The new page enters its level's chain between n and n's former right neighbour, with
        // links fixed on both sides.
        right.left = n->offset;
        right.right = n->right;
        if (n->right != kNoPage) {
            Node& after = load(t, n->right);
            after.left = right.offset;
            markDirty(after);
        }
        n->right = right.offset;
        markDirty(*n);
        const int nl = n->count() - 1, rl = right.count() - 1;
        // A split root gets a new interior root with two entries, each the last entry of one half;
        // the tree grows one level and n loses its root attribute.
        if (level == 0) {
            Node& root = allocate(t, false);
            root.attr = kAttrRoot;
            n->attr = static_cast<std::uint16_t>(n->attr & ~kAttrRoot);
            root.insertAt(0, n->key(nl), n->recnos[static_cast<std::size_t>(nl)], n->offset);
            root.insertAt(1, right.key(rl), right.recnos[static_cast<std::size_t>(rl)],
                          right.offset);
            t.root = root.offset;
            t.rootDirty = true;
            return;
        }
        // Slot ps pointed to n under n's old last entry, which is now right's last. The slot now
        // points to right, and an entry for n with its new last entry is inserted before it: with
        // ps 3, n sits at 3 and right at 4.
        Node& parent = load(t, p[level - 1].page);
        int ps = p[level - 1].slot;
        parent.children[static_cast<std::size_t>(ps)] = right.offset;
        parent.setEntry(ps, right.key(rl), right.recnos[static_cast<std::size_t>(rl)]);
        parent.insertAt(ps, n->key(nl), n->recnos[static_cast<std::size_t>(nl)], n->offset);
        markDirty(parent);
        // The path now leads through right at slot ps+1; the levels above never read the slot
        // below them.
        p[level - 1].slot = ps + 1;
        p[level] = {right.offset, 0};
        p.resize(level + 1);
        // The next level still counts as the tree's end only when right is its parent's last child
        // and the parent has no right sibling.
        atEnd = atEnd && ps + 1 == parent.count() - 1 && parent.right == kNoPage;
        --level;
    }
}

// Returns false and changes nothing for an entry already present, or in a unique tag for a key
// already present with any record.
bool CdxFile::Impl::insert(Tree& t, const std::uint8_t* key, std::uint32_t recno) {
    if (t.unique) {
        // Record number 0 in an exact probe lands on the first entry with this key, whatever its
        // record; settle carries it across a leaf's end.
        Probe first{key, t.keyLength, 0, true};
        Path p = descend(t, first);
        if (settle(t, p)) {
            Node& leaf = load(t, p.back().page);
            if (std::memcmp(leaf.key(p.back().slot), key, static_cast<std::size_t>(t.keyLength)) ==
                0)
                return false;
        }
    }
    Path p = descend(t, Probe{key, t.keyLength, recno, true});
    Node& leaf = load(t, p.back().page);
    int slot = p.back().slot;
    if (slot < leaf.count() && sameEntry(leaf, slot, key, recno)) return false;
    // The leaf's packing figures from before the insert go to noteLeafInsert along with the slot.
    const int packedKeys = leaf.packedKeys;
    const std::uint32_t packedMaxRec = leaf.packedMaxRec;
    leaf.insertAt(slot, key, recno, 0);
    noteLeafInsert(leaf, slot, packedKeys, packedMaxRec, t.fill);
    markDirty(leaf);
    // A new last entry changes the leaf's separator; an overflow leaves the separators to the
    // split.
    bool last = slot == leaf.count() - 1;
    if (!leafFits(leaf, t.fill))
        splitUp(t, p, last && leaf.right == kNoPage);
    else if (last)
        fixSeparators(t, p, p.size() - 1);
    return true;
}

// Returns false when the exact key and record pair is not in the tree.
bool CdxFile::Impl::remove(Tree& t, const std::uint8_t* key, std::uint32_t recno) {
    Path p = descend(t, Probe{key, t.keyLength, recno, true});
    if (!settle(t, p)) return false;
    Node& leaf = load(t, p.back().page);
    int slot = p.back().slot;
    if (!sameEntry(leaf, slot, key, recno)) return false;
    leaf.eraseAt(slot);
    markDirty(leaf);
    // An emptied root leaf stays as the empty tree; any other empty leaf leaves the tree.
    if (leaf.count() == 0) {
        if (!leaf.root()) removeEmptyLeaf(t, p);
    } else if (slot == leaf.count()) {
        fixSeparators(t, p, p.size() - 1);
    }
    return true;
}

// Releases the empty leaf and each ancestor emptied with it, unlinking each from its level's
// chain, then refreshes separators and collapses a root left with one child.
void CdxFile::Impl::removeEmptyLeaf(Tree& t, Path& p) {
    Node& leaf = load(t, p.back().page);
    // With no siblings, the tree's only leaf becomes the root itself and every interior page above
    // it is released.
    if (leaf.left == kNoPage && leaf.right == kNoPage) {
        // The last leaf of the tree: it becomes the (empty) root.
        leaf.attr = kAttrRoot | kAttrLeaf;
        markDirty(leaf);
        for (std::size_t i = 0; i + 1 < p.size(); ++i) release(load(t, p[i].page));
        t.root = leaf.offset;
        t.rootDirty = true;
        return;
    }
    std::size_t level = p.size() - 1;
    while (true) {
        Node& n = load(t, p[level].page);
        if (n.left != kNoPage) {
            Node& l = load(t, n.left);
            l.right = n.right;
            markDirty(l);
        }
        if (n.right != kNoPage) {
            Node& r = load(t, n.right);
            r.left = n.left;
            markDirty(r);
        }
        release(n);
        // An emptied root means a leaf with siblings had no other page under any ancestor, which a
        // consistent tree cannot hold.
        if (level == 0) damaged(path, "radice dell'indice vuota");
        Node& parent = load(t, p[level - 1].page);
        int s = p[level - 1].slot;
        parent.eraseAt(s);
        markDirty(parent);
        --level;
        // A parent left empty leaves the tree in turn.
        if (parent.count() == 0) continue;
        // Erasing the parent's last slot changes its last entry, so the path is pointed at its new
        // last child and the separators above are refreshed.
        if (s == parent.count()) {
            p[level].slot = s - 1;
            p.resize(level + 1);
            fixSeparators(t, p, level);
        }
        break;
    }
    collapseRoot(t);
}

// While the root is interior with a single child, that child becomes the root without sibling
// links and the old root is released; kMaxDepth bounds the loop.
void CdxFile::Impl::collapseRoot(Tree& t) {
    for (int guard = 0; guard < kMaxDepth; ++guard) {
        Node& root = load(t, t.root);
        if (root.leaf() || root.count() != 1) return;
        std::uint32_t child = root.children[0];
        Node& c = load(t, child);
        c.attr = static_cast<std::uint16_t>(c.attr | kAttrRoot);
        c.left = c.right = kNoPage;
        markDirty(c);
        release(root);
        t.root = child;
        t.rootDirty = true;
    }
}

// ---- Structural check -------------------------------------------------------------------

namespace {

struct VerifyState {
    std::vector<std::vector<std::uint32_t>> levels;  // node offsets of each level, in order
    // Pages reached so far; a second arrival means a shared page or a loop.
    std::unordered_set<std::uint32_t> seen;
    int leafDepth = -1;
    // The previous leaf entry in walk order; any says whether one exists yet.
    std::vector<std::uint8_t> lastKey;
    std::uint32_t lastRec = 0;
    bool any = false;
};

}  // namespace

// One depth-first walk checks root attributes, equal leaf depth, key order, uniqueness and
// separators; a pass over each level then checks sibling links. Any failure reports damage naming
// the tree.
void CdxFile::Impl::verifyTree(Tree& t) {
    VerifyState st;
    const std::string what =
        t.header == 0 ? std::string("elenco degli indici") : "indice " + t.info.name;
    auto bad = [&](const char* why) { damaged(path, what + ": " + why); };
    // Depth-first walk; returns the last entry of the subtree in (key, recno).
    auto walk = [&](auto&& self, std::uint32_t page, int depth, const std::uint8_t*& lastKey,
                    std::uint32_t& lastRec) -> void {
        if (depth >= kMaxDepth) bad("albero troppo profondo");
        if (!st.seen.insert(page).second) bad("pagina raggiunta due volte");
        // trimCache may drop clean pages, so the interior page's entries are copied before its
        // children are walked and the page is loaded again afterwards.
        trimCache();  // nothing of this walk is held by reference across this point
        Node& n = load(t, page);
        if (n.root() != (depth == 0)) bad("attributo di radice errato");
        if (static_cast<std::size_t>(depth) >= st.levels.size()) st.levels.resize(depth + 1);
        st.levels[static_cast<std::size_t>(depth)].push_back(page);
        if (n.leaf()) {
            if (st.leafDepth < 0) st.leafDepth = depth;
            if (st.leafDepth != depth) bad("foglie a profondità diverse");
            // Only a root leaf may be empty.
            if (n.count() == 0 && depth != 0) bad("foglia vuota");
            for (int i = 0; i < n.count(); ++i) {
                std::uint32_t r = n.recnos[static_cast<std::size_t>(i)];
                if (st.any) {
                    // Each entry must follow the previous one strictly across all leaves, by key
                    // and then record number.
                    int c = compareEntries(st.lastKey.data(), st.lastRec, n.key(i), r, t.keyLength);
                    if (c >= 0) bad("chiavi fuori ordine");
                    if (t.unique && std::memcmp(st.lastKey.data(), n.key(i),
                                                static_cast<std::size_t>(t.keyLength)) == 0)
                        bad("chiave ripetuta in un indice univoco");
                }
                st.lastKey.assign(n.key(i), n.key(i) + t.keyLength);
                st.lastRec = r;
                st.any = true;
            }
            // The pointer into the page is read by the caller right after return, before any later
            // trimCache.
            lastKey = n.count() > 0 ? n.key(n.count() - 1) : nullptr;
            lastRec = n.count() > 0 ? n.recnos.back() : 0;
            return;
        }
        std::vector<std::uint8_t> seps(n.keys);
        std::vector<std::uint32_t> recs(n.recnos), kids(n.children);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const std::uint8_t* k = nullptr;
            std::uint32_t r = 0;
            self(self, kids[i], depth + 1, k, r);
            // Each separator must equal the last entry of its child's subtree; an empty child
            // fails.
            if (k == nullptr ||
                std::memcmp(k, seps.data() + i * static_cast<std::size_t>(t.keyLength),
                            static_cast<std::size_t>(t.keyLength)) != 0 ||
                r != recs[i])
                bad("chiave di separazione errata");
        }
        Node& again = load(t, page);
        lastKey = again.key(again.count() - 1);
        lastRec = again.recnos.back();
    };
    const std::uint8_t* k = nullptr;
    std::uint32_t r = 0;
    walk(walk, t.root, 0, k, r);
    // Pages of each level, in walk order, must link each to the one before and after, with kNoPage
    // at both ends.
    for (const auto& level : st.levels) {
        for (std::size_t i = 0; i < level.size(); ++i) {
            trimCache();
            Node& n = load(t, level[i]);
            std::uint32_t left = i == 0 ? kNoPage : level[i - 1];
            std::uint32_t right = i + 1 == level.size() ? kNoPage : level[i + 1];
            if (n.left != left || n.right != right) bad("collegamenti tra pagine errati");
        }
    }
}

}  // namespace xbase
