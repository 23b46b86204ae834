// An independent reader (index_dump of the Perl XBase modules) lists every tag we write with
// the same keys, in the same stored order, with the same record numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "../support/Checkers.h"
#include "cdx_util.h"

using namespace cdxtest;
using test::kIndexDump;
using xbase::CdxFile;
using xbase::CdxKeyBuffer;
using xbase::CdxKeyKind;

namespace {

std::string numberKey(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits = v >= 0 ? bits | (std::uint64_t{1} << 63) : ~bits;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i)
        k[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return k;
}

double keyNumber(const std::string& k) {
    std::uint64_t bits = 0;
    for (unsigned char c : k) bits = (bits << 8) | c;
    bits = (bits >> 63) != 0 ? bits & ~(std::uint64_t{1} << 63) : ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Lines "key recno" as the reader prints them.
std::vector<std::string> dump(const std::string& file, const std::string& tag, const char* type) {
    std::string cmd =
        std::string(kIndexDump) + " --type " + type + " '" + file + "' " + tag + " 2>/dev/null";
    std::vector<std::string> lines;
    std::istringstream out(test::runCommand(cmd));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> expectedText(CdxFile& f, int tag) {
    std::vector<std::string> lines;
    for (const Entry& e : walk(f, tag)) {
        std::string k = e.key;
        while (!k.empty() && k.back() == ' ') k.pop_back();
        lines.push_back(k + " " + std::to_string(e.recno));
    }
    return lines;
}

std::vector<std::string> expectedNumbers(CdxFile& f, int tag) {
    std::vector<std::string> lines;
    for (const Entry& e : walk(f, tag)) {
        std::ostringstream s;
        s.precision(15);
        s << keyNumber(e.key) << " " << e.recno;
        lines.push_back(s.str());
    }
    return lines;
}

}  // namespace

TEST(CdxCrossCheck, IndexDumpReadsEveryTagInOurOrder) {
    if (!std::filesystem::exists(kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    TempDir d;
    const std::string path = d.file("ARTICOLI.CDX");
    std::mt19937 rng(7);
    // Keys with shared prefixes, blanks inside and at the end: every compression case.
    const char* words[] = {"AB", "AB C", "ABC", "AB  D", "GASOLIO", "GAS", "BENZINA SP", "OLIO"};
    auto key = [&](std::uint32_t r) {
        std::string k = words[rng() % 8];
        if (rng() % 2) k += " " + std::to_string(r % 97);
        return k;
    };
    CdxKeyBuffer names(20, CdxKeyKind::Character), numbers(8, CdxKeyKind::Binary),
        dates(8, CdxKeyKind::Binary);
    for (std::uint32_t r = 1; r <= 6000; ++r) {
        names.add(key(r), r);
        numbers.add(numberKey((static_cast<double>(rng() % 20001) - 10000) / 4), r);
        dates.add(numberKey(2451545.0 + rng() % 9000), r);
    }
    {
        CdxFile f;
        f.create(path);
        f.addTag("DESART", "DESART", "", false, false, 20, CdxKeyKind::Character, names);
        f.addTag("DESARTD", "DESART", "", false, true, 20, CdxKeyKind::Character, names);
        f.addTag("PREZZO", "PREZZO", "", false, false, 8, CdxKeyKind::Binary, numbers);
        f.addTag("DATA", "DATA", "", false, true, 8, CdxKeyKind::Binary, dates);
        f.addTag("UNICO", "DESART", "", true, false, 20, CdxKeyKind::Character, names);
        // Pages changed in place after the build.
        for (std::uint32_t r = 6001; r <= 7500; ++r) {
            std::string k = key(r);
            f.insert(1, k, r);
            f.insert(2, k, r);
            f.insert(3, numberKey(r % 3 ? r / 8.0 : -(r / 2.0)), r);
            f.insert(4, numberKey(2460000.0 + r % 50), r);
            f.insert(5, k, r);
        }
        for (std::uint32_t r = 1; r <= 6000; r += 3) f.remove(3, numberKey(0), r);
        xbase::CdxCursor c = f.cursor(1);
        for (bool ok = c.seek("GAS") == xbase::CdxCursor::Seek::Found; ok && c.onEntry();) {
            std::string k(c.key());
            std::uint32_t r = c.recno();
            ok = c.next();
            if (r % 2) f.remove(1, k, r);
        }
    }
    CdxFile f;
    f.open(path, false);
    for (int n : {3, 4}) f.setKeyKind(n, CdxKeyKind::Binary);
    f.verify();
    // The reader lists the entries as stored: descending tags too are stored ascending (their
    // header tells readers to read them backwards), the exact reverse of our reading order.
    auto reversed = [](std::vector<std::string> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(dump(path, "DESART", "char"), expectedText(f, 1));
    EXPECT_EQ(dump(path, "DESARTD", "char"), reversed(expectedText(f, 2)));
    EXPECT_EQ(dump(path, "PREZZO", "num"), expectedNumbers(f, 3));
    EXPECT_EQ(dump(path, "DATA", "num"), reversed(expectedNumbers(f, 4)));
    EXPECT_EQ(dump(path, "UNICO", "char"), expectedText(f, 5));
    EXPECT_GT(walk(f, 1).size(), 5000u);
}
