// Independent readers and writers from Debian check that our tables are the format others
// read: dbfread reads every table the engine writes, index_dump lists every tag of the
// engine's index in our order, and tables written by python3-dbf open in the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../support/Checkers.h"
#include "TableFixture.h"

namespace xbase {
namespace {

using ::test::kIndexDump;
using ::test::kPython;
using ::test::pythonHas;
using ::test::runCommand;

std::string python(const test::TempDir& dir, const std::string& script) {
    std::string file = dir.file("check.py");
    std::ofstream(file) << script;
    return runCommand(std::string(kPython) + " '" + file + "' 2>&1");
}

TEST(CrossCheck, DbfreadReadsEveryFieldTypeTheEngineWrites) {
    if (!pythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread non installato";
    test::TempDir dir;
    const std::string path = dir.file("CLIENTI.DBF");
    createDbf(path, test::customerFields());
    {
        auto t = test::openExclusive(path);
        test::addCustomer(*t, 1, "ROSSI \x85", "MILANO", "19700102", 1500.5);  // à in cp850
        t->setMemo(t->fieldIndex("NOTE"), "prima\r\nseconda");
        test::addCustomer(*t, -2, "BIANCHI", "", "        ", -0.25);
        t->setLogical(t->fieldIndex("ATTIVO"), false);
        test::addCustomer(*t, 3, "CANCELLATO", "ROMA", "20240229", 0);
        t->setMemo(t->fieldIndex("NOTE"), std::string(3000, 'x'));
        t->deleteRow();
        // A memo rewritten: the row points to the new block.
        t->goTo(1);
        t->setMemo(t->fieldIndex("NOTE"), "riscritta");
        t->addTag({"DESCLI", "DESCLI", "", false, false});
    }
    std::string out = python(dir, R"(
import dbfread
t = dbfread.DBF(')" + path + R"(', encoding='cp850', char_decode_errors='strict')
print(hex(t.header.dbversion), t.header.numrecords, t.header.language_driver)
for r in t.records: print(dict(r))
for r in t.deleted: print('DEL', r['CODCLI'], r['DESCLI'], len(r['NOTE']))
)");
    EXPECT_EQ(out,
              "0xf5 3 2\n"
              "{'CODCLI': 1, 'DESCLI': 'ROSSI à', 'CITTA': 'MILANO', 'DATANAS': "
              "datetime.date(1970, 1, 2), 'FIDO': 1500.5, 'ATTIVO': True, 'NOTE': 'riscritta'}\n"
              "{'CODCLI': -2, 'DESCLI': 'BIANCHI', 'CITTA': '', 'DATANAS': None, 'FIDO': -0.25, "
              "'ATTIVO': False, 'NOTE': None}\n"
              "DEL 3 CANCELLATO 3000\n");
}

// Rows sorted by a key the test computes itself, as "key recno" lines.
std::vector<std::string> expectedOrder(std::vector<std::pair<std::string, int>> rows) {
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& [k, r] : rows) {
        std::string key = k;
        while (!key.empty() && key.back() == ' ') key.pop_back();
        out.push_back(key + " " + std::to_string(r));
    }
    return out;
}

std::vector<std::string> indexDump(const std::string& cdx, const char* tag, const char* type) {
    std::string out = runCommand(std::string(kIndexDump) + " --type " + type + " '" + cdx + "' " +
                                 tag + " 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}

TEST(CrossCheck, IndexDumpListsTheTagsOfATableInOurOrder) {
    if (!std::filesystem::exists(kIndexDump)) GTEST_SKIP() << "index_dump non installato";
    test::TempDir dir;
    const std::string path = dir.file("MOVIME.DBF");
    createDbf(path, {{"CODACC", 'C', 10, 0},
                     {"PROTO", 'C', 4, 0},
                     {"DATAREG", 'D', 8, 0},
                     {"QTKG", 'N', 12, 3}});
    const char* codes[] = {"IT00A", "IT00", "IT00A B", "IT01", "A"};
    const char* protos[] = {"P1", "P2", "", "P10", "Z"};
    const char* dates[] = {"20240315", "20231231", "20240315", "        ", "20000101"};
    const double kgs[] = {10.5, -3, 0, 1234567.891, -0.001};
    std::vector<std::pair<std::string, int>> join, byDate, byKg;
    auto t = test::openExclusive(path);
    t->addTag({"JOIN", "CODACC-PROTO", "", false, false});  // tags first: every append
    t->addTag({"DATA", "DATAREG", "", false, false});       // updates them
    t->addTag({"KG", "QTKG", "", false, true});
    for (int i = 0; i < 25; ++i) {
        const int k = i % 5, recno = i + 1;
        t->append();
        t->setFieldBytes(0, codes[k]);
        t->setFieldBytes(1, protos[(k + i / 5) % 5]);
        t->setFieldBytes(2, dates[(k * 3 + i / 5) % 5]);
        t->setNumber(3, kgs[(k + 2 * (i / 5)) % 5] * (1 + i / 5));
        std::string code(t->fieldBytes(0)), proto(t->fieldBytes(1));
        std::string head = code.substr(0, code.find_last_not_of(' ') + 1);
        join.push_back({head + proto + std::string(code.size() - head.size(), ' '), recno});
        byDate.push_back({std::string(t->fieldBytes(2)), recno});
        char buf[40];
        snprintf(buf, sizeof buf, "%030.6f", t->fieldNumber(3) + 1e7);  // sortable text
        byKg.push_back({buf, recno});
    }
    t->commit();
    const std::string cdx = t->indexPath();
    EXPECT_EQ(indexDump(cdx, "JOIN", "char"), expectedOrder(join));
    // Dates are keyed by their Julian day number (the empty date by 0).
    std::vector<std::string> d;
    for (std::string line : expectedOrder(byDate)) {
        std::size_t sp = line.rfind(' ');
        std::int32_t jdn = sp == 0 ? 0 : jdnFromDtos(line.substr(0, sp));
        d.push_back(std::to_string(jdn) + line.substr(sp == 0 ? 0 : sp));
    }
    std::vector<std::string> dumped = indexDump(cdx, "DATA", "num");
    EXPECT_EQ(dumped, d);
    // A descending tag is stored ascending, its header telling readers to read it backwards:
    // the stored order of the numbers, compared by record (the values print in Perl's format).
    std::vector<std::string> kg = indexDump(cdx, "KG", "num");
    std::vector<std::string> want = expectedOrder(byKg);
    ASSERT_EQ(kg.size(), want.size());
    for (std::size_t i = 0; i < kg.size(); ++i)
        EXPECT_EQ(kg[i].substr(kg[i].rfind(' ')), want[i].substr(want[i].rfind(' '))) << i;
}

TEST(CrossCheck, TablesWrittenByPythonDbfOpenInTheEngine) {
    if (!pythonHas("dbf")) GTEST_SKIP() << "python3-dbf non installato";
    test::TempDir dir;
    std::string out = python(dir, R"(
import dbf, datetime, os
os.chdir(')" + dir.path() + R"(')
for name, kind in (('fox', 'fp'), ('vfp', 'vfp')):
    t = dbf.Table(name + '.dbf', 'CODICE N(6,0); NOME C(20); DATA D; OK L; NOTE M', dbf_type=kind)
    t.open(dbf.READ_WRITE)
    t.append((1, 'ROSSI', datetime.date(2024, 3, 15), True, 'nota ' + name))
    t.append((2, 'BIANCHI', None, False, ''))
    t.append((3, 'VERDI', datetime.date(1999, 12, 31), None, 'x' * 300))
    dbf.delete(t[1])
    t.close()
print('ok')
)");
    ASSERT_EQ(out, "ok\n");
    for (const char* name : {"fox", "vfp"}) {
        auto t = Table::open(dir.file(std::string(name) + ".dbf"));
        EXPECT_EQ(t->header().version, std::string(name) == "fox" ? 0xF5 : 0x30) << name;
        ASSERT_EQ(t->recordCount(), 3u);
        t->goTo(2);
        EXPECT_TRUE(t->deleted());
        EXPECT_EQ(t->memo(4), "");
        t->goTop();
        EXPECT_EQ(t->fieldNumber(0), 1);
        EXPECT_EQ(test::text(*t, "NOME"), "ROSSI");
        EXPECT_EQ(t->fieldDate(2), jdnFromYmd(2024, 3, 15));
        EXPECT_TRUE(t->fieldLogical(3));
        EXPECT_EQ(t->memo(4), std::string("nota ") + name);
        t->skip();  // the deleted row is passed over
        EXPECT_EQ(t->fieldNumber(0), 3);
        EXPECT_EQ(t->memo(4), std::string(300, 'x'));
        EXPECT_FALSE(t->fieldLogical(3));
        t->skip();
        EXPECT_TRUE(t->eof());
    }
}

}  // namespace
}  // namespace xbase
