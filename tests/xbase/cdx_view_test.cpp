// Index pages read through a shared view of the file: what another open writes is seen after
// revalidate even when the file grew well past the view, and a file cut short is reported as
// damaged exactly as when every page is read with pread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "cdx_util.h"
#include "xbase/Error.h"

using namespace cdxtest;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

std::string randomKey(std::mt19937& rng) {
    std::string k;
    for (int i = 0; i < 30; ++i) k.push_back(static_cast<char>('A' + rng() % 26));
    return k;
}

void createWithTag(const std::string& path) {
    CdxFile f;
    f.create(path);
    f.addTag("NOME", "NOME", "", false, false, 60, CdxKeyKind::Character,
             CdxKeyBuffer(60, CdxKeyKind::Character));
}

}  // namespace

TEST(CdxView, ReaderSeesAWriterThatGrewTheFileFarPastItsView) {
    TempDir d;
    const std::string path = d.file("V.CDX");
    createWithTag(path);
    CdxFile writer, viewed, plain;
    writer.open(path, true);
    viewed.readThroughView(true);
    viewed.open(path, false);
    plain.open(path, false);
    ASSERT_TRUE(walk(viewed, 1).empty());
    std::mt19937 rng(3);
    std::uint32_t recno = 0;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 10000; ++i) ASSERT_TRUE(writer.insert(1, randomKey(rng), ++recno));
        writer.flush();
        viewed.revalidate();
        plain.revalidate();
        const auto want = walk(writer, 1);
        ASSERT_EQ(want.size(), recno);
        EXPECT_EQ(walk(viewed, 1), want) << "round " << round;
        EXPECT_EQ(walk(plain, 1), want) << "round " << round;
    }
    // Well past the first view (made once the file passed 256 KB, with 1 MB of room).
    EXPECT_GT(std::filesystem::file_size(path), 2u << 20);
    viewed.verify();
}

TEST(CdxView, FileCutShortIsDamagedWithOrWithoutTheView) {
    TempDir d;
    const std::string path = d.file("C.CDX");
    createWithTag(path);
    {
        CdxFile w;
        w.open(path, true);
        std::mt19937 rng(5);
        for (std::uint32_t r = 1; r <= 8000; ++r) ASSERT_TRUE(w.insert(1, randomKey(rng), r));
    }
    // Large enough to be read through a view at all.
    ASSERT_GT(std::filesystem::file_size(path), 256u << 10);
    // The last page loses its end, within the same page of memory as the rest of the file.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path) - 100)),
              0);
    for (bool view : {false, true}) {
        SCOPED_TRACE(view ? "view" : "pread");
        CdxFile f;
        f.readThroughView(view);
        try {
            f.open(path, false);
            f.verify();
            ADD_FAILURE() << "a page cut short was read";
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.kind(), xbase::Error::Kind::Damaged) << e.what();
        }
    }
}
