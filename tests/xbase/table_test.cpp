/*
 * Tests for a table layer over dBase-style files with a memo file. Each test gets a fresh
 * temporary folder holding CLIENTI.DBF, created from the shared customer fields, and works on it
 * through Table. The tests check both what the API returns and the raw bytes on disk. Several
 * tests close the table before reading its bytes, so that the header counts and dates checked are
 * the ones written out. The later tests write files directly to simulate a pack that stopped half
 * way, damaged headers and a bad memo pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "TableFixture.h"
#include "xbase/Error.h"

namespace xbase {
namespace {

using test::addCustomer;
using test::column;
using test::text;

class TableTest : public ::testing::Test {
  protected:
    // Runs before every test, so each test starts from an empty table with seven fields and an
    // empty memo file beside it.
    void SetUp() override {
        path = dir.file("CLIENTI.DBF");
        createDbf(path, test::customerFields());
    }
    // Reads a whole file into memory so tests can inspect header bytes, or copy, damage and write
    // them back. A file that can't be opened yields an empty vector, because the stream iterator
    // then equals the end iterator.
    std::vector<std::uint8_t> fileBytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    test::TempDir dir;
    std::string path;
};

TEST_F(TableTest, CreatedFileLayout) {
    auto bytes = fileBytes(path);
    // 32 header bytes, seven 32-byte field descriptors, one terminator byte and one end-of-file
    // byte: 258 bytes for a table with no rows.
    ASSERT_EQ(bytes.size(), 32u + 7 * 32 + 1 + 1);
    EXPECT_EQ(bytes[0], 0xF5);   // FoxPro with memo file
    EXPECT_EQ(bytes[29], 0x02);  // code page 850
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_TRUE(File::exists(dir.file("CLIENTI.FPT")));
    auto t = Table::open(path);
    // The leading 1 is the per-row deletion flag; the remaining seven widths sum to 87, so each
    // row takes 88 bytes.
    EXPECT_EQ(t->header().recordSize, 1u + 6 + 30 + 20 + 8 + 12 + 1 + 10);
    EXPECT_EQ(t->recordCount(), 0u);
    // An empty table reports both ends at once.
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());

    // A table with no memo field gets a different version byte and no memo file. The date field's
    // requested width of 3 is overridden.
    createDbf(dir.file("PLAIN.DBF"), {{"A", 'C', 3, 0}, {"D", 'D', 3, 0}});
    auto plain = fileBytes(dir.file("PLAIN.DBF"));
    EXPECT_EQ(plain[0], 0x03);
    auto p = Table::open(dir.file("PLAIN.DBF"));
    EXPECT_EQ(p->fields()[1].width, 8u);  // a date is always 8 wide
}

TEST_F(TableTest, DefinitionsTheFormatCannotHoldAreRefused) {
    // Each definition must be refused at creation: no fields, a 15-letter name, width zero, width
    // 300 (more than the one-byte width in a descriptor can hold), 4 decimals in a width of 5, and
    // an unknown type letter.
    const std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"NOMETROPPOLUNGO", 'C', 10, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'C', 300, 0}},
        {{"A", 'N', 5, 4}},
        {{"A", 'X', 5, 0}},
    };
    for (const auto& fields : bad) EXPECT_THROW(createDbf(dir.file("BAD.DBF"), fields), Error);
}

TEST_F(TableTest, RowsRoundTripWithHeaderKeptRight) {
    {
        // The inner block scopes this handle so the explicit close writes the header before the
        // raw bytes are read below.
        auto t = test::openExclusive(path);
        addCustomer(*t, 1, "ROSSI MARIO", "MILANO", "19700102", 1500.5);
        t->setMemo(t->fieldIndex("NOTE"), "prima riga\r\nseconda riga");
        // The second row gets no memo, date or limit, so the checks further down can see what
        // blank fields read back as.
        addCustomer(*t, 2, "BIANCHI", "ROMA");
        t->close();
    }
    auto bytes = fileBytes(path);
    EXPECT_EQ(bytes[4], 2);  // record count
    EXPECT_EQ(bytes.back(), 0x1A);
    auto t = Table::open(path);
    EXPECT_EQ(t->recordCount(), 2u);
    t->goTop();
    EXPECT_EQ(t->fieldNumber(t->fieldIndex("CODCLI")), 1);
    // Numbers are right-aligned and space-padded to the field width: 1 in a 6-wide field becomes
    // five spaces and "1".
    EXPECT_EQ(t->fieldBytes(t->fieldIndex("CODCLI")), "     1");
    // 1500.5 is written with two decimals and padded to 12 characters.
    EXPECT_EQ(t->fieldBytes(t->fieldIndex("FIDO")), "     1500.50");
    EXPECT_EQ(text(*t, "DESCLI"), "ROSSI MARIO");
    EXPECT_EQ(t->fieldDate(t->fieldIndex("DATANAS")), jdnFromYmd(1970, 1, 2));
    EXPECT_TRUE(t->fieldLogical(t->fieldIndex("ATTIVO")));
    EXPECT_EQ(t->memo(t->fieldIndex("NOTE")), "prima riga\r\nseconda riga");
    t->skip();
    EXPECT_EQ(t->memo(t->fieldIndex("NOTE")), "");
    // A blank date reads back as 0, not as a valid day number.
    EXPECT_EQ(t->fieldDate(t->fieldIndex("DATANAS")), 0);
    t->skip();
    EXPECT_TRUE(t->eof());
    // Skipping past the last of 2 rows leaves the position at count + 1, which is 3.
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_EQ(text(*t, "DESCLI"), "");  // blank at end of table
    t->close();

    // A row changed later dates the header too, not only an append.
    {
        // Writes an old date into header bytes 1 to 3 (year minus 1900, month, day). This shows
        // that the later row edit, not the earlier append, is what refreshes the date.
        File f = File::open(path, File::Mode::ReadWrite);
        const std::uint8_t old[3] = {101, 1, 1};  // 2001-01-01
        f.writeAt(1, old, 3);
    }
    auto u = Table::open(path);
    u->goTo(2);
    // A change to an existing row in a non-exclusive open needs the row lock first. The lock is
    // released before close.
    ASSERT_TRUE(u->lockRow());
    u->setFieldBytes(u->fieldIndex("CITTA"), "TORINO");
    u->unlock();
    u->close();
    DbfHeader today;
    headerToday(today);
    bytes = fileBytes(path);
    // The header stores the year as an offset from 1900.
    EXPECT_EQ(bytes[1] + 1900, today.year);
    EXPECT_EQ(bytes[2], today.month);
    EXPECT_EQ(bytes[3], today.day);
}

TEST_F(TableTest, NumbersThatDoNotFitAreRefusedNotStored) {
    auto t = test::openExclusive(path);
    t->append();
    // 1234567 has seven digits, one more than the 6-wide CODCLI can hold, so both setters throw.
    EXPECT_THROW(t->setNumber(t->fieldIndex("CODCLI"), 1234567), Error);
    EXPECT_THROW(t->setNumericText(t->fieldIndex("CODCLI"), "1234567"), Error);
    // The refused writes leave the field blank, as append created it.
    EXPECT_EQ(t->fieldBytes(t->fieldIndex("CODCLI")), "      ");
    t->setNumericText(t->fieldIndex("FIDO"), "0.8355");  // exact decimal text kept
    EXPECT_EQ(t->fieldBytes(t->fieldIndex("FIDO")), "      0.8355");
}

TEST_F(TableTest, DeletedAndFilteredRowsAreInvisible) {
    auto t = test::openExclusive(path);
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    // Odd indexes go to ROMA, so B, D and F are in ROMA and A, C and E in MILANO. Rows 1 (A) and 6
    // (F) are then deleted.
    for (int i = 0; i < 6; ++i) addCustomer(*t, i + 1, names[i], i % 2 ? "ROMA" : "MILANO");
    t->goTo(1);
    t->deleteRow();
    t->goTo(6);
    t->deleteRow();
    EXPECT_EQ(column(*t, "DESCLI"), (std::vector<std::string>{"B", "C", "D", "E"}));
    EXPECT_EQ(t->recordCount(), 6u);  // the physical count keeps deleted rows
    t->goBottom();
    EXPECT_EQ(text(*t, "DESCLI"), "E");
    t->skip(-1);
    EXPECT_EQ(text(*t, "DESCLI"), "D");
    // From D, five steps back passes the first visible row.
    t->skip(-5);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(text(*t, "DESCLI"), "B");  // before the first row: on the first, bof set

    // ROMA matches B, D and F, but F is deleted, so only B and D are listed.
    t->setFilter("CITTA = 'ROMA'");
    EXPECT_EQ(column(*t, "DESCLI"), (std::vector<std::string>{"B", "D"}));
    // Field 0 holds the customer code, so codes 4 and 5 (D and E) pass.
    t->setFilter([](const Table& r) { return r.fieldNumber(0) > 3; });
    EXPECT_EQ(column(*t, "DESCLI"), (std::vector<std::string>{"D", "E"}));
    t->clearFilter();
    int visits = 0;
    t->forEach("CITTA = 'MILANO'", [&](Table&) { ++visits; });
    EXPECT_EQ(visits, 2);  // C and E; A is deleted

    t->goTo(1);  // goto reaches a deleted row
    EXPECT_TRUE(t->deleted());
    t->recall();
    // Recalling A brings the visible rows back to five: A to E.
    EXPECT_EQ(column(*t, "DESCLI").size(), 5u);
    t->setFilter("CITTA = 'TORINO'");
    // No row matches TORINO, so going to the top lands at the end.
    t->goTop();
    EXPECT_TRUE(t->eof());
    EXPECT_THROW(t->setFilter("CITTA"), Error);  // not a condition
}

TEST_F(TableTest, SkipAtTheEnds) {
    auto t = test::openExclusive(path);
    // Adds three rows with codes 1 to 3 and names A, B and C.
    for (int i = 1; i <= 3; ++i) addCustomer(*t, i, std::string(1, char('A' + i - 1)));
    t->goBottom();
    t->skip();
    EXPECT_TRUE(t->eof());
    t->skip();
    EXPECT_TRUE(t->eof());
    t->skip(-1);  // back from the end: the last row
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recno(), 3u);
    // Record numbers start at 1, so 0 is out of range just like 99, and both leave the table at
    // the end.
    t->goTo(0);
    EXPECT_TRUE(t->eof());
    t->goTo(99);
    EXPECT_TRUE(t->eof());
    t->goTo(2);
    t->skip(5);
    EXPECT_TRUE(t->eof());
}

// An open stands on the first row not deleted, as before, but reads the deleted rows before it
// only when the position is looked at: an open that seeks reads none of them.
TEST_F(TableTest, OpenPassesOverDeletedRowsAtTheTopOnlyWhenThePlaceIsLookedAt) {
    // Enough deleted rows at the top that reading them at open time would push the step count well
    // past the limits checked below.
    constexpr int kDeleted = 300;
    {
        auto t = test::openExclusive(path);
        for (int i = 1; i <= kDeleted + 3; ++i) {
            addCustomer(*t, i, "N" + std::to_string(i), i % 2 ? "ROMA" : "MILANO");
            // Rows 1 to 300 are deleted right after being added. Only rows 301 to 303 stay live.
            if (i <= kDeleted) t->deleteRow();
        }
        t->addTag({"DESCR", "DESCLI"});
        t->commit();
    }
    // Opens with the given options, checks the step counter right after the open, runs the probe
    // and returns the table. This lets a caller keep using the same open afterwards.
    auto first = [&](OpenOptions o, const std::function<void(Table&)>& look) {
        auto t = Table::open(path, o);
        const std::uint64_t atOpen = t->steps();
        EXPECT_LT(atOpen, 10u);  // the headers and the first row
        look(*t);
        return t;
    };
    // The same checks run for a shared open and an exclusive open.
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        OpenOptions o;
        o.exclusive = exclusive;
        const std::string live = "N" + std::to_string(kDeleted + 1);
        // Each way of looking finds the open's place: the first live row in physical order.
        first(o, [&](Table& t) { EXPECT_EQ(t.recno(), kDeleted + 1u); });
        first(o, [&](Table& t) {
            EXPECT_FALSE(t.eof());
            EXPECT_FALSE(t.bof());
            EXPECT_EQ(text(t, "DESCLI"), live);
            EXPECT_FALSE(t.deleted());
        });
        // A filter or a tag chosen after the open does not move that place; a skip goes on
        // from it in the tag's order.
        first(o, [&](Table& t) {
            // Row 301 is in ROMA, so it fails this filter. It still reads back as the current row,
            // which shows that setting the filter doesn't reposition.
            t.setFilter("CITTA = 'MILANO'");
            EXPECT_EQ(text(t, "DESCLI"), live);
            t.clearFilter();
            t.selectTag(1);
            // In DESCLI order the live names run N301, N302, N303, so one step from N301 reaches
            // N302.
            t.skip();
            EXPECT_EQ(text(t, "DESCLI"), "N" + std::to_string(kDeleted + 2));
        });
        // A seek reads none of the deleted rows; an append stands on the new row.
        first(o, [&](Table& t) {
            t.selectTag(1);
            EXPECT_TRUE(t.seek("N" + std::to_string(kDeleted + 3)));
            // The seek stays under 20 steps, far fewer than the 300 deleted rows it would meet by
            // reading from the top.
            EXPECT_LT(t.steps(), 20u);
            EXPECT_EQ(t.recno(), kDeleted + 3u);
        });
        // The table is kept after the probe, so the same open can check and then delete the
        // appended row.
        auto t = first(o, [&](Table& t) {
            const std::uint32_t rows = t.recordCount();
            t.append();
            EXPECT_EQ(t.recno(), rows + 1);
            t.setFieldBytes(t.fieldIndex("DESCLI"), "NUOVO");
            t.commit();
        });
        t->goBottom();
        EXPECT_EQ(text(*t, "DESCLI"), "NUOVO");
        // The appended row is deleted so that later opens still start on row 301.
        t->deleteRow();
        t->close();
        // A write after the open changes the row the open stands on.
        first(o, [&](Table& t) {
            // The lock and write act on row 301, the row the open stands on, without any explicit
            // move first.
            ASSERT_TRUE(t.lockRow());
            t.setFieldBytes(t.fieldIndex("CITTA"), "TORINO");
            t.unlock();
            t.goTo(kDeleted + 1);
            EXPECT_EQ(text(t, "CITTA"), "TORINO");
        });
    }
    // Every row deleted: the open stands at the end, at the top too.
    {
        auto t = test::openExclusive(path);
        // Deletes every row from 301 up to the current count, including rows appended by both loop
        // passes.
        for (std::uint32_t r = kDeleted + 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            t->deleteRow();
        }
    }
    auto t = Table::open(path);
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
}

TEST_F(TableTest, WritesNeedACurrentRowAndTheRowLock) {
    auto t = Table::open(path);
    // Append takes the new row's lock, so the first write needs no lockRow.
    t->append();
    t->setFieldBytes(t->fieldIndex("DESCLI"), "NUOVO");  // append locked the new row
    t->unlock();
    // After unlock, the same write throws because the row lock is no longer held.
    EXPECT_THROW(t->setFieldBytes(t->fieldIndex("DESCLI"), "X"), Error);
    ASSERT_TRUE(t->lockRow());
    t->setFieldBytes(t->fieldIndex("DESCLI"), "CAMBIATO");
    t->commit();
    t->goBottom();
    t->skip();
    // Past the last row there is no current row to write.
    EXPECT_THROW(t->setFieldBytes(t->fieldIndex("DESCLI"), "X"), Error);  // end of table

    OpenOptions ro;
    ro.readOnly = true;
    auto r = Table::open(path, ro);
    r->goTop();
    EXPECT_EQ(text(*r, "DESCLI"), "CAMBIATO");
    // A read-only open refuses an append.
    EXPECT_THROW(r->append(), Error);
}

TEST_F(TableTest, PackRemovesDeletedRowsAndReclaimsMemoSpace) {
    auto t = test::openExclusive(path);
    for (int i = 1; i <= 50; ++i) {
        addCustomer(*t, i, "N" + std::to_string(i));
        // Each first memo is 200 bytes. The three rounds below replace it with short text, leaving
        // the old memo blocks unused in the memo file.
        t->setMemo(t->fieldIndex("NOTE"), std::string(200, char('a' + i % 26)));
    }
    for (int round = 0; round < 3; ++round) {  // rewritten memos leave old blocks behind
        for (t->goTop(); !t->eof(); t->skip())
            t->setMemo(t->fieldIndex("NOTE"), "memo " + text(*t, "DESCLI"));
    }
    // Codes divisible by 3 are deleted: 16 of the 50 codes from 3 to 48, leaving 34 rows.
    for (t->goTop(); !t->eof(); t->skip())
        if (static_cast<int>(t->fieldNumber(0)) % 3 == 0) t->deleteRow();
    t->commit();
    auto before = fileBytes(dir.file("CLIENTI.FPT")).size();
    t->pack();
    EXPECT_EQ(t->recordCount(), 34u);
    int expect = 1;
    for (t->goTop(); !t->eof(); t->skip(), ++expect) {
        // Skips the deleted codes in the expected sequence. Two multiples of 3 are never adjacent,
        // so one increment is enough, for example 2 then 4.
        if (expect % 3 == 0) ++expect;
        EXPECT_EQ(t->fieldNumber(0), expect);
        EXPECT_EQ(t->memo(t->fieldIndex("NOTE")), "memo N" + std::to_string(expect));
    }
    t->close();
    // Once only the 34 short memos remain, the memo file must shrink to under a fifth of its
    // earlier size.
    EXPECT_LT(fileBytes(dir.file("CLIENTI.FPT")).size(), before / 5);
    // The pack's temporary table must not be left behind.
    EXPECT_FALSE(File::exists(path + ".pack"));
    auto again = Table::open(path);
    EXPECT_EQ(again->recordCount(), 34u);
}

// A pack stopped between its steps: the next open finds the table either as it was or
// packed, never with rows pointing into the other memo file.
TEST_F(TableTest, PackStoppedHalfWayIsSettledAtTheNextOpen) {
    using Bytes = std::vector<std::uint8_t>;
    auto write = [](const std::string& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    const std::string memo = dir.file("CLIENTI.FPT");
    {
        auto t = test::openExclusive(path);
        for (int i = 1; i <= 9; ++i) {
            addCustomer(*t, i, "N" + std::to_string(i));
            t->setMemo(t->fieldIndex("NOTE"), "memo " + std::to_string(i));
        }
        for (t->goTop(); !t->eof(); t->skip())
            if (static_cast<int>(t->fieldNumber(0)) % 2 == 1) t->deleteRow();
    }
    // Snapshots taken after the block above ends and the table is closed: the unpacked pair of
    // files, then the packed pair.
    const Bytes oldDbf = fileBytes(path), oldFpt = fileBytes(memo);
    test::openExclusive(path)->pack();
    const Bytes newDbf = fileBytes(path), newFpt = fileBytes(memo);

    struct Case {
        const char* stop;
        Bytes dbf, fpt, dbfPack, fptPack;
        bool packedFptLeft;
        unsigned rows;
    } cases[] = {
        {"after the memo file was replaced", oldDbf, newFpt, newDbf, {}, false, 4},
        {"before the memo file was replaced", oldDbf, oldFpt, newDbf, newFpt, true, 9},
        {"right after the packed table was created", oldDbf, oldFpt, {}, {}, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        write(path, c.dbf);
        write(memo, c.fpt);
        // An empty byte vector still creates an empty .pack file, which is what the third case
        // needs.
        write(path + ".pack", c.dbfPack);
        if (c.packedFptLeft) write(memo + ".pack", c.fptPack);
        auto t = Table::open(path);
        EXPECT_EQ(t->recordCount(), c.rows);
        int seen = 0;
        for (t->goTop(); !t->eof(); t->skip(), ++seen)
            EXPECT_EQ(t->memo(t->fieldIndex("NOTE")),
                      "memo " + std::to_string(static_cast<int>(t->fieldNumber(0))));
        EXPECT_EQ(seen, 4);  // deleted rows stay hidden in the unpacked table
        EXPECT_FALSE(File::exists(path + ".pack"));
        EXPECT_FALSE(File::exists(memo + ".pack"));
    }
}

TEST_F(TableTest, ZapAndMaintenanceNeedExclusiveUse) {
    {
        auto t = Table::open(path);
        // A shared open refuses both operations, since they rewrite the whole table.
        EXPECT_THROW(t->pack(), Error);
        EXPECT_THROW(t->zap(), Error);
    }
    auto t = test::openExclusive(path);
    for (int i = 1; i <= 5; ++i) addCustomer(*t, i, "X");
    t->zap();
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_TRUE(t->eof());
    // The emptied table still takes new rows, and they are written out when the table is closed.
    addCustomer(*t, 9, "DOPO");
    t->close();
    auto r = Table::open(path);
    EXPECT_EQ(column(*r, "DESCLI"), (std::vector<std::string>{"DOPO"}));
}

TEST_F(TableTest, AppendFromLeavesDeletedRowsOut) {
    auto src = test::openExclusive(path);
    for (int i = 1; i <= 4; ++i) {
        addCustomer(*src, i, "R" + std::to_string(i));
        src->setMemo(src->fieldIndex("NOTE"), "nota " + std::to_string(i));
    }
    src->goTo(2);
    src->deleteRow();
    src->commit();
    createDbf(dir.file("COPIA.DBF"), test::customerFields());
    auto dst = test::openExclusive(dir.file("COPIA.DBF"));
    // Copies only the live rows R1, R3 and R4, including their memo text, into the destination's
    // own memo file.
    dst->appendFrom(*src);
    EXPECT_EQ(dst->recordCount(), 3u);
    EXPECT_EQ(column(*dst, "DESCLI"), (std::vector<std::string>{"R1", "R3", "R4"}));
    dst->goBottom();
    EXPECT_EQ(dst->memo(dst->fieldIndex("NOTE")), "nota 4");
}

TEST_F(TableTest, LettersCaseOfNamesInTheFolder) {
    createDbf(dir.file("movime.dbf"), {{"A", 'C', 2, 0}, {"M", 'M', 10, 0}});
    EXPECT_TRUE(File::exists(dir.file("movime.fpt")));
    // The name is given without extension and in different case. The resolved path must be the
    // file that actually exists.
    auto t = Table::open(dir.file("MOVIME"));  // bare name, other case
    EXPECT_EQ(t->path(), dir.file("movime.dbf"));
}

// Damaged headers and rows: every case is a clear error naming the file, never a crash.
TEST_F(TableTest, DamagedFilesAreReportedByName) {
    {
        auto t = test::openExclusive(path);
        addCustomer(*t, 1, "UNO");
        t->setMemo(t->fieldIndex("NOTE"), "testo");
    }
    const auto good = fileBytes(path);
    // Each damage is applied to a fresh copy of a valid one-row table, which is then written over
    // CLIENTI.DBF.
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    } cases[] = {
        {"cut inside the header", [](auto& b) { b.resize(40); }},
        {"unknown version", [](auto& b) { b[0] = 0x44; }},
        {"header size past the end", [](auto& b) { b[8] = 0xFF, b[9] = 0xFF; }},
        {"header size too small", [](auto& b) { b[8] = 10, b[9] = 0; }},
        {"record size too small", [](auto& b) { b[10] = 1, b[11] = 0; }},
        {"field wider than the record", [](auto& b) { b[32 + 16] = 250; }},
        {"field of width zero", [](auto& b) { b[32 + 16] = 0; }},
        {"no terminator", [](auto& b) { b[32 + 7 * 32] = 'X'; }},
        {"date field not 8 wide", [](auto& b) { b[32 + 3 * 32 + 16] = 6; }},
    };
    for (const Damage& d : cases) {
        auto bytes = good;
        d.apply(bytes);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        try {
            auto t = Table::open(path);
            // Reached only if the damaged file opened without throwing.
            ADD_FAILURE() << "opened: " << d.what;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Damaged) << d.what;
            // The message must contain the full path of the table being opened.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << d.what;
        }
    }
    // A count written ahead of its rows is cut to the complete rows.
    auto bytes = good;
    // The header claims 9 rows, but only one complete row follows, so the count is cut to 1
    // instead of the open failing.
    bytes[4] = 9;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(Table::open(path)->recordCount(), 1u);
    // A memo block number past the end of the memo file.
    bytes = good;
    // 257 header bytes, plus the first row's deletion flag and its first six fields (77 bytes),
    // lands on the 10-wide memo pointer of row 1.
    const std::size_t memoAt = 32 + 7 * 32 + 1 + 1 + 6 + 30 + 20 + 8 + 12 + 1;
    std::memcpy(&bytes[memoAt], "  99999999", 10);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The open succeeds; the bad block number is only found when the memo is read.
    auto m = Table::open(path);
    m->goTop();
    try {
        m->memo(m->fieldIndex("NOTE"));
        ADD_FAILURE() << "memo read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        // This error names the memo file, not the table.
        EXPECT_NE(std::string(e.what()).find("CLIENTI.FPT"), std::string::npos);
    }
}

}  // namespace
}  // namespace xbase
