#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "data/Journal.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "xbase/File.h"
#include "xbase/Table.h"

namespace data::test {

// The write of one row, as a save's journal holds it.
inline journal::Record rowWrite(const char* table, std::uint32_t recno, const std::string& before,
                                const std::string& after) {
    journal::Record w;
    w.kind = journal::Kind::Write;
    w.table = table;
    w.recno = recno;
    w.before = before;
    w.after = after;
    return w;
}

// Writes a row image over row `recno` of the table on disk, as a write that reached the file
// (or part of it) leaves it; a row past the count is counted.
inline void putOnDisk(const char* table, std::uint32_t recno, const std::string& image) {
    std::uint32_t headerSize = 0, recordSize = 0, count = 0;
    {
        Table t(QString::fromLatin1(table));
        headerSize = t->table().header().headerSize;
        recordSize = t->table().header().recordSize;
        count = t->table().recordCount();
    }
    xbase::File f = xbase::File::open(table, xbase::File::Mode::ReadWrite);
    f.writeAt(headerSize + std::uint64_t{recno - 1} * recordSize, image.data(), image.size());
    if (recno <= count) return;
    const char end = 0x1A;
    f.writeAt(headerSize + std::uint64_t{recno} * recordSize, &end, 1);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(recno), 0, 0, 0};
    f.writeAt(4, bytes, 4);
}

// The journal a save of workstation ALTRO left when it stopped: its start naming the
// document, then `records`, written as JOURNAL/`name`.
inline void leaveJournal(const char* name, const char* document,
                         const std::vector<journal::Record>& records) {
    QByteArray j = journal::header();
    journal::Record begin;
    begin.text = QString::fromLatin1(document);
    begin.host = "ALTRO";
    j += journal::encode(begin);
    for (const journal::Record& r : records) j += journal::encode(r);
    QDir().mkpath("JOURNAL");
    QFile out(QStringLiteral("JOURNAL/") + QString::fromLatin1(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(j);
}

// A data folder as the working folder, the scripted Ui, and every area closed at the end.
class DataTest : public ::testing::Test {
  protected:
    void TearDown() override {
        rt::closeAllAreas();
        rt::setFailureHandler(nullptr);
    }

    // Creates NAME.DBF with a code and a name and fills it (exclusive, no index).
    void makeTable(const char* name, const std::vector<std::string>& names,
                   const std::vector<int>& deleted = {}) {
        xbase::createDbf(name, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(name, o);
        for (std::size_t i = 0; i < names.size(); ++i) {
            t->append();
            t->setNumber(0, static_cast<double>(i + 1));
            t->setFieldBytes(1, names[i]);
        }
        for (int r : deleted) {
            t->goTo(static_cast<std::uint32_t>(r));
            t->deleteRow();
        }
        t->close();
    }

    static QByteArray bytes(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    ::test::TempDir dir;
    ::test::ScriptedUi ui;
};

}  // namespace data::test
