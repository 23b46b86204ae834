// The credit-note tables as other programs of the depot read them: the empty header file byte
// by byte as written from the table of its fields, and the named tags of both index files.
#include <QFile>

#include "sales/InvoiceFixture.h"
#include "sales/notes/CreditNote.h"
#include "xbase/Cdx.h"

namespace test {
namespace {

// One field of a table as its header descriptor stores it: name, type letter, width in bytes and
// number of decimals.
struct NoteField {
    const char* name;
    char type;
    int width;
    int decimals;
};

// NOTACRE, in file order.
const std::vector<NoteField> kNoteHeaderFields = {
    {"TIPO", 'C', 1, 0},      {"NOTNUM", 'N', 6, 0},   {"NOTLET", 'C', 2, 0},
    {"NOTDEL", 'D', 8, 0},    {"IMPORTO", 'N', 14, 2}, {"TOTIMP", 'N', 14, 2},
    {"TOTIVA", 'N', 14, 2},   {"TOTESE", 'N', 14, 2},  {"TOTBOL", 'N', 14, 2},
    {"TOTNOT", 'N', 14, 2},   {"TOTPAG", 'N', 14, 2},  {"CNTRSN", 'L', 1, 0},
    {"CNTRPER", 'N', 8, 3},   {"CNTRDES", 'C', 50, 0}, {"TOTCNTR", 'N', 14, 2},
    {"RITESN", 'L', 1, 0},    {"RITEPER", 'N', 8, 3},  {"RITEIMP", 'N', 14, 2},
    {"RITECNT", 'L', 1, 0},   {"TOTRITE", 'N', 14, 2}, {"CODPAG", 'N', 5, 0},
    {"DESPAG", 'C', 50, 0},   {"BANCA1", 'C', 50, 0},  {"BANCA2", 'C', 50, 0},
    {"IBAN", 'C', 50, 0},     {"CODAGE", 'N', 6, 0},   {"DESAGE", 'C', 50, 0},
    {"CODCLI", 'N', 6, 0},    {"DESCLI", 'C', 50, 0},  {"DESAGG", 'C', 50, 0},
    {"VIA", 'C', 50, 0},      {"CITTA", 'C', 30, 0},   {"PROV", 'C', 2, 0},
    {"CAP", 'C', 5, 0},       {"PIVA", 'C', 16, 0},    {"CODFISC", 'C', 16, 0},
    {"TELEFONO", 'C', 50, 0}, {"FAX", 'C', 50, 0},     {"CELL", 'C', 50, 0},
    {"ICOD1", 'N', 3, 0},     {"IALI1", 'N', 2, 0},    {"IIMP1", 'N', 14, 2},
    {"IIVA1", 'N', 14, 2},    {"ICOD2", 'N', 3, 0},    {"IALI2", 'N', 2, 0},
    {"IIMP2", 'N', 14, 2},    {"IIVA2", 'N', 14, 2},   {"ICOD3", 'N', 3, 0},
    {"IALI3", 'N', 2, 0},     {"IIMP3", 'N', 14, 2},   {"IIVA3", 'N', 14, 2},
    {"ICOD4", 'N', 3, 0},     {"IALI4", 'N', 2, 0},    {"IIMP4", 'N', 14, 2},
    {"IIVA4", 'N', 14, 2},    {"NOTENOT", 'M', 10, 0}};

// The lines table in file order; its first four fields repeat the header's NOTNUM, NOTLET, NOTDEL
// and CODCLI.
const std::vector<NoteField> kNoteLineFields = {
    {"NOTNUM", 'N', 6, 0},  {"NOTLET", 'C', 2, 0},  {"NOTDEL", 'D', 8, 0}, {"CODCLI", 'N', 6, 0},
    {"CODART", 'C', 15, 0}, {"DESART", 'C', 50, 0}, {"UM", 'C', 2, 0},     {"QT", 'N', 14, 3},
    {"PU", 'N', 12, 4},     {"IMP", 'N', 14, 2},    {"CODIVA", 'N', 3, 0}, {"CITTA", 'C', 30, 0}};

// The header of an empty table with a memo file and a structural index, code page 850, as
// the xBase file format lays it out; the date bytes are left to the caller.
QByteArray handWrittenHeader(const std::vector<NoteField>& fields, bool memo) {
    // Worked for the lines table: the widths sum to 162, so a record is 163 bytes, and the header
    // is 32 + 32 × 12 + 1 = 417 bytes.
    int recordSize = 1;  // the deletion flag
    for (const NoteField& f : fields) recordSize += f.width;
    const int headerSize = 32 + 32 * static_cast<int>(fields.size()) + 1;
    QByteArray h(32, '\0');
    // The first byte depends only on whether the table has a memo file.
    h[0] = static_cast<char>(memo ? 0xF5 : 0x03);
    // Sizes are stored low byte first: 417 is 0x1A1, giving 0xA1 then 0x01; 163 gives 0xA3 then
    // 0x00.
    h[8] = static_cast<char>(headerSize & 0xFF);
    h[9] = static_cast<char>(headerSize >> 8);
    h[10] = static_cast<char>(recordSize & 0xFF);
    h[11] = static_cast<char>(recordSize >> 8);
    h[28] = 0x01;  // structural index
    h[29] = 0x02;  // code page 850
    for (const NoteField& f : fields) {
        QByteArray d(32, '\0');
        // The name fills the start of the 32-byte descriptor and the rest stays zero; every name
        // here has at most eight characters.
        d.replace(0, static_cast<int>(qstrlen(f.name)), f.name);
        d[11] = f.type;
        // Width and decimals take one byte each; the widest field here is 50.
        d[16] = static_cast<char>(f.width);
        d[17] = static_cast<char>(f.decimals);
        h += d;
    }
    // 0x0D closes the descriptors and is the last byte counted in headerSize; 0x1A follows as the
    // end of a file with no records.
    h += '\x0D';
    h += '\x1A';
    return h;
}

class CreditNoteTablesTest : public InvoiceTest {};

TEST_F(CreditNoteTablesTest, TheEmptyTablesAreTheFilesWrittenByHand) {
    // Every work area is closed first, so the files are read as the program left them on disk.
    rt::closeAllAreas();
    const struct {
        const char* file;
        const std::vector<NoteField>* fields;
        bool memo;
    } tables[] = {{"NOTACRE.DBF", &kNoteHeaderFields, true},
                  {"NOTACRE2.DBF", &kNoteLineFields, false}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.file);
        QFile f(QString::fromLatin1(t.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const QByteArray expected = handWrittenHeader(*t.fields, t.memo);
        // Sizes are compared first: an empty table is the header plus the one end byte, 418 bytes
        // for the lines table.
        ASSERT_EQ(bytes.size(), expected.size());
        // Bytes 1 to 3 hold the date of the last update, which handWrittenHeader leaves at zero,
        // so they are zeroed before the comparison.
        bytes.replace(1, 3, QByteArray(3, '\0'));  // the date of the last update
        // The bytes are compared as hex strings so that any difference shows as readable text.
        EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
    }
    // Only the header table has a memo field, NOTENOT, so only it has a memo file.
    EXPECT_TRUE(QFile::exists("NOTACRE.FPT"));
    EXPECT_FALSE(QFile::exists("NOTACRE2.FPT"));
}

TEST_F(CreditNoteTablesTest, BothIndexFilesCarryTheirNamedTags) {
    rt::closeAllAreas();
    const struct {
        const char* file;
        std::vector<std::pair<const char*, const char*>> tags;
    } files[] = {{"NOTACRE.CDX",
                  {{"ELENOT1", "DTOS(NOTDEL)-Str(NOTNUM,6)-DESCLI"},
                   {"ELENUM2", "NOTNUM"},
                   {"ELETOT3", "TOTNOT"},
                   {"ELECLI4", "DESCLI-DTOS(NOTDEL)-Str(NOTNUM,6)"},
                   {"SRCNOT5", "DTOS(NOTDEL)-Str(NOTNUM,6)-Str(CODCLI,6)"}}},
                 {"NOTACRE2.CDX", {{"SRCNOT1", "DTOS(NOTDEL)-Str(NOTNUM,6)-Str(CODCLI,6)"}}}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        xbase::CdxFile index;
        index.open(f.file, false);
        // The tag count must match exactly; then each tag, numbered from 1, is checked in the
        // listed order for its name and key expression.
        ASSERT_EQ(index.tagCount(), static_cast<int>(f.tags.size()));
        for (std::size_t i = 0; i < f.tags.size(); ++i) {
            const auto& info = index.tagInfo(static_cast<int>(i) + 1);
            EXPECT_EQ(info.name, f.tags[i].first);
            EXPECT_EQ(info.keyExpr, f.tags[i].second);
        }
    }
    // NOT_DB returns 0 here, and afterwards both tables' indexes count as trusted.
    EXPECT_EQ(sales::NOT_DB(), 0);
    EXPECT_TRUE(data::indexTrusted(sales::kCreditNoteTable));
    EXPECT_TRUE(data::indexTrusted(sales::kCreditNoteLineTable));
}

}  // namespace
}  // namespace test
