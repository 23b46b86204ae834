#include <gtest/gtest.h>

#include "cdx_util.h"

using namespace cdxtest;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

TEST(CdxSmoke, BuildAndWalk) {
    TempDir d;
    CdxFile f;
    f.create(d.file("T.CDX"));
    CdxKeyBuffer b(10, CdxKeyKind::Character);
    for (std::uint32_t r = 1; r <= 5000; ++r) b.add("K" + std::to_string((r * 7919) % 5000), r);
    EXPECT_EQ(f.addTag("CODICE", "CODICE", "", false, false, 10, CdxKeyKind::Character, b), 1);
    auto all = walk(f, 1);
    ASSERT_EQ(all.size(), 5000u);
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].key, all[i].key);
    EXPECT_EQ(walkBack(f, 1), all);
    f.verify();
    f.close();
    f.open(d.file("T.CDX"), true);
    EXPECT_EQ(walk(f, 1), all);
    for (std::uint32_t r = 5001; r <= 8000; ++r)
        ASSERT_TRUE(f.insert(1, "A" + std::to_string(r), r));
    f.verify();
    for (std::uint32_t r = 1; r <= 5000; ++r)
        ASSERT_TRUE(f.remove(1, pad("K" + std::to_string((r * 7919) % 5000), 10), r)) << r;
    f.verify();
    EXPECT_EQ(walk(f, 1).size(), 3000u);
    f.close();
    f.open(d.file("T.CDX"), false);
    f.verify();
    EXPECT_EQ(walk(f, 1).size(), 3000u);
}
