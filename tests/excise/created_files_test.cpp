#include <QCryptographicHash>
#include <QFile>

#include "ExciseFixture.h"
#include "shell/Operators.h"

namespace test {
namespace {

// The files every installation already holds were created by earlier releases: a table or
// index file made today must be the same, byte for byte, or the other workstations' copies
// and the customs tables' existing rows would no longer match. The digests below are those
// of the files as the program has always created them (the DBF header's last-update date
// left out).
struct Expected {
    const char* table;
    const char* dbfHeader;  // SHA-1 of the header, bytes 1-3 (YYMMDD) zeroed
    const char* cdx;        // SHA-1 of the whole index file, rows appended and rebuilt
};

const Expected kExpected[] = {
    {"ACCISE", "477c13cf039b3d56f58a573bedf0c11ceaecfb0f",
     "68f70c4f46d54c441454d61ed693421f482c27f2"},
    {"ENERGIA", "9d4460cd1fdae176cd0b0a3a9210886daa2688bf",
     "a728926d359118d7e7b14bbbe9a77e7ab89a1f46"},
    {"UFFICI", "263c92aa9a4b08592dacd0427e1d94ba6108167a",
     "75ce576d7e77803559d9a2e01d2b26afe1c5b327"},
    {"TIPIDOC", "b2182f05451efb091ceaf25c40a257bbdb9e1b86",
     "1d9a729633b7c50a4c7838e1c64ce5028900a8cc"},
    {"NAZIONI", "baa7361801defe3bf8b62a75d3a0e1eac393cbad",
     "4594c8819b1621bda13d757334c0c292ef30d1e2"},
    {"CAUCAR", "08d4b391ed48f3dd00cb36dd0ea9450e54f5f7da",
     "df3e637fba608f901a58f8335e2fd551de84c428"},
    {"CAUSCA", "e5a286e60ca3ee0b73ae974e18db35aeac3bc35c",
     "1986496ceb4d6f49132146c93075449dd1cc5914"},
    {"PERIODI", "151e1ada9e20f9fa4a44bb6b84e7405910820ea4",
     "8465ed3657775d1488992e6452b9ae009abcb3e5"},
    {"TRIBUTI", "0134858c8c9c24a7be95ee828960968b739a0738",
     "04406f0acabe9b8d3d09eed77c44c27d1515943e"},
    {"POSFIS", "843486a52cdc1c64d7db2fc831bf18aab84d47c1",
     "f858335a046b346e71acda9df303cb31c2539314"},
    {"TIPIREC", "5924675ad93b42e1fa30bc35130587b28e14cc17",
     "786c08d0b1a76e0333c911af000d3560704d4a26"},
    {"ERRORI", "f2a9398f25c302fe73302d72f306c12bab6da789",
     "7ce5df42b62ebd572a42f5e6c60e4eb71aca6de3"},
    {"MOVIME", "c6baa3cb7ea3e3bd02b679238768b72f92953190",
     "6d48dacc267397d922ab311ff063df81e3539ff2"},
    {"OPERATOR", "aa6926121f902d930e7042ab96098215c693666b",
     "f7375dc3af1825547e4bb34cbd42569c016c769e"},
};

QByteArray sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CreatedFilesTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        shell::registerOperators();
        data::GEN_DBF();
        // The files compared are those the index rebuild writes; the product totals that the
        // recomputation writes into the rows afterwards are tested with the recomputation.
        data::registerRecomputation(QStringLiteral("VER_ENE"), [](const data::Progress&) {});
    }
    // Two rows in every table, the second deleted, so that the rebuild's pack and the keys of
    // every tag are part of what is compared.
    void fillEveryTable() {
        for (const Expected& e : kExpected) {
            for (int row = 1; row <= 2; ++row) {
                data::Table t(e.table);
                ASSERT_TRUE(t);
                ASSERT_TRUE(t->append());
                for (int i = 0; i < t->fieldCount(); ++i) {
                    switch (t->fieldType(i)) {
                        case 'N':
                            t->put(i, rt::Value(row));
                            break;
                        case 'D':
                            t->put(i, rt::Value(rt::Date::fromYmd(2024, 3, row)));
                            break;
                        case 'L':
                            t->put(i, rt::Value(row == 1));
                            break;
                        default:
                            t->put(i, rt::Value(QStringLiteral("R%1").arg(row)));
                    }
                }
                if (row == 2) t->deleteRow();
                t->commit();
                t->unlock();
            }
        }
    }
};

TEST_F(CreatedFilesTest, TablesAndIndexesAreByteIdenticalToThoseOfEarlierReleases) {
    fillEveryTable();
    data::GEN_CDX();
    QStringList actual;
    bool same = true;
    for (const Expected& e : kExpected) {
        QByteArray dbf = readAll(dir.file(QString::fromLatin1(e.table) + ".DBF"));
        ASSERT_GE(dbf.size(), 32) << e.table;
        const int headerLength =
            static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8);
        QByteArray header = dbf.left(headerLength);
        header[1] = header[2] = header[3] = 0;
        const QByteArray h = sha1(header);
        const QByteArray c = sha1(readAll(dir.file(QString::fromLatin1(e.table) + ".CDX")));
        actual << QStringLiteral("{\"%1\", \"%2\", \"%3\"},")
                      .arg(e.table, QString::fromLatin1(h), QString::fromLatin1(c));
        same = same && h == e.dbfHeader && c == e.cdx;
    }
    EXPECT_TRUE(same) << actual.join('\n').toStdString();
}

}  // namespace
}  // namespace test
