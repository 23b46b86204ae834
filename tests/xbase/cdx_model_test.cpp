// Random inserts, removals, seeks and reopens checked against an ordered model of the tag.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxCursor;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

struct Config {
    const char* name;
    int keyLength;
    CdxKeyKind kind;
    bool descending;
    bool unique;
    std::uint32_t maxRecno;
};

class Model {
  public:
    explicit Model(const Config& c) : c_(c) {}

    bool insert(const std::string& k, std::uint32_t r) {
        if (c_.unique) {
            for (const auto& e : set_)
                if (e.first == k) return false;
        }
        return set_.insert({k, r}).second;
    }
    bool remove(const std::string& k, std::uint32_t r) { return set_.erase({k, r}) == 1; }
    std::size_t size() const { return set_.size(); }

    std::vector<Entry> ordered() const {
        std::vector<Entry> v;
        for (const auto& [k, r] : set_) v.push_back({k, r});
        if (c_.descending) std::reverse(v.begin(), v.end());
        return v;
    }
    std::pair<std::string, std::uint32_t> nth(std::size_t i) const {
        return *std::next(set_.begin(), static_cast<std::ptrdiff_t>(i));
    }

  private:
    Config c_;
    std::set<std::pair<std::string, std::uint32_t>> set_;
};

std::string randomKey(std::mt19937& rng, const Config& c) {
    // Few distinct bytes, fill bytes inside and at the end: duplicates, shared prefixes and
    // dropped trailing bytes in every combination.
    const char* alphabet = c.kind == CdxKeyKind::Binary ? "\x00\x01\x7f\x80\xff" : "AB \xe8Z";
    int used = std::uniform_int_distribution<int>(0, c.keyLength)(rng);
    std::string k(static_cast<std::size_t>(c.keyLength), c.kind == CdxKeyKind::Binary ? '\0' : ' ');
    for (int i = 0; i < used; ++i) k[static_cast<std::size_t>(i)] = alphabet[rng() % 5];
    return k;
}

void check(CdxFile& f, const Model& m) {
    auto want = m.ordered();
    ASSERT_EQ(walk(f, 1), want);
    ASSERT_EQ(walkBack(f, 1), want);
}

// The entry a seek of `key` must reach: the first in tag order whose leading bytes are not
// before `key`.
const Entry* expectedSeek(const std::vector<Entry>& ordered, const std::string& key, bool desc) {
    for (const Entry& e : ordered) {
        int c = e.key.compare(0, key.size(), key);
        if (desc ? c <= 0 : c >= 0) return &e;
    }
    return nullptr;
}

void run(const Config& c, unsigned seed, int operations) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(seed);
    TempDir d;
    CdxFile f;
    f.create(d.file("M.CDX"));
    Model m(c);
    CdxKeyBuffer initial(c.keyLength, c.kind);
    for (int i = 0; i < 300; ++i) {
        std::string k = randomKey(rng, c);
        auto r = static_cast<std::uint32_t>(i + 1);
        initial.add(k, r);
        m.insert(k, r);
    }
    f.addTag("M", "M", "", c.unique, c.descending, c.keyLength, c.kind, initial);
    check(f, m);
    std::uniform_int_distribution<std::uint32_t> recno(1, c.maxRecno);
    for (int op = 0; op < operations; ++op) {
        int what = static_cast<int>(rng() % 100);
        if (what < 55) {
            std::string k = randomKey(rng, c);
            std::uint32_t r = recno(rng);
            bool want = m.insert(k, r);
            ASSERT_EQ(f.insert(1, k, r), want) << op;
        } else if (what < 85 && m.size() > 0) {
            auto [k, r] = m.nth(rng() % m.size());
            m.remove(k, r);
            ASSERT_TRUE(f.remove(1, k, r)) << op;
        } else if (what < 90) {
            std::string k = randomKey(rng, c);
            std::uint32_t r = recno(rng);
            ASSERT_EQ(f.remove(1, k, r), m.remove(k, r)) << op;
        } else if (what < 96) {
            std::string k = randomKey(rng, c).substr(0, rng() % (c.keyLength + 1));
            auto ordered = m.ordered();
            const Entry* want = expectedSeek(ordered, k, c.descending);
            CdxCursor cur = f.cursor(1);
            CdxCursor::Seek got = cur.seek(k, true);
            if (want == nullptr) {
                ASSERT_EQ(got, CdxCursor::Seek::End) << op;
            } else {
                ASSERT_EQ(cur.recno(), want->recno) << op;
                ASSERT_EQ(std::string(cur.key()), want->key) << op;
                ASSERT_EQ(got == CdxCursor::Seek::Found, want->key.compare(0, k.size(), k) == 0);
            }
        } else if (what < 98) {
            f.close();
            f.open(d.file("M.CDX"), true);
            f.setKeyKind(1, c.kind);
            check(f, m);
        } else {
            f.verify();
        }
    }
    check(f, m);
    f.verify();
    f.close();
    f.open(d.file("M.CDX"), false);
    f.setKeyKind(1, c.kind);
    f.verify();
    check(f, m);
}

}  // namespace

TEST(CdxModel, RandomOperationsMatchAnOrderedSet) {
    const Config configs[] = {
        {"corta", 4, CdxKeyKind::Character, false, false, 60000},
        {"discendente", 12, CdxKeyKind::Character, true, false, 20000000},
        {"binaria", 8, CdxKeyKind::Binary, false, false, 1000},
        {"univoca", 30, CdxKeyKind::Character, false, true, 0xFFFFFFFF},
        {"univoca discendente", 3, CdxKeyKind::Character, true, true, 500},
        {"lunga", 100, CdxKeyKind::Character, false, false, 100000},
    };
    unsigned seed = 1;
    for (const Config& c : configs) run(c, seed++, 5000);
}
