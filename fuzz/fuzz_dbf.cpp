// libFuzzer target: a table (DBF and FPT) made of the input bytes, opened and walked in every
// way the program reads one, then changed and packed. Only xbase::Error may come out;
// anything else (a crash, a hang, another exception) is a bug.
//
// Input: two bytes (little-endian): the length of the DBF part in the low 15 bits, and in the
// top bit whether to pack at the end (a pack syncs the files to disk, which is slow); the DBF
// bytes, then the FPT bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "xbase/Error.h"
#include "xbase/Table.h"

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_dbf_XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void readEverything(xbase::Table& t) {
    for (t.goTop(); !t.eof(); t.skip()) {
        for (int i = 0; i < t.fieldCount(); ++i) {
            (void)t.fieldBytes(i);
            (void)t.fieldNumber(i);
            (void)t.fieldDate(i);
            if (t.fields()[i].type == 'M') (void)t.memo(i);
        }
    }
    t.goBottom();
    t.skip(-3);
    t.goTo(t.recordCount() / 2 + 1);
}

void change(xbase::Table& t, bool pack) {
    t.goTop();
    if (!t.eof() && t.fieldCount() > 0) {
        t.setFieldBytes(0, "FUZZ");
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.fields()[i].type == 'M') t.setMemo(i, "memo scritto");
        t.deleteRow();
    }
    t.append();
    t.commit();
    if (pack) t.pack();
    readEverything(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::size_t dbfSize = static_cast<std::size_t>(data[0] | ((data[1] & 0x7F) << 8));
    const bool pack = (data[1] & 0x80) != 0;
    data += 2;
    size -= 2;
    if (dbfSize > size) dbfSize = size;
    const std::string dbf = folder() + "/T.DBF";
    writeFile(dbf, data, dbfSize);
    writeFile(folder() + "/T.FPT", data + dbfSize, size - dbfSize);
    std::remove((folder() + "/T.CDX").c_str());
    try {
        {
            auto t = xbase::Table::open(dbf);
            readEverything(*t);
            t->setFilter("DELETED() .OR. RECNO() > 1");
            readEverything(*t);
        }
        xbase::OpenOptions ex;
        ex.exclusive = true;
        auto t = xbase::Table::open(dbf, ex);
        change(*t, pack);
    } catch (const xbase::Error&) {
    }
    return 0;
}
