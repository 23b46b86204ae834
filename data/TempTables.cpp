#include "data/TempTables.h"

#include <QFile>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Error.h"

namespace data {

namespace {

const QString kItems = QStringLiteral("ARTICOLI");
const QString& kTemp = kTempItemTable;

[[noreturn]] void report(const xbase::Error& e) {
    throw rt::Failure(engineError(e, rt::ErrorInfo::Kind::WriteError, QStringLiteral("GEN_TEMP")));
}

}  // namespace

bool GEN_TEMP() {
    auto box =
        rt::ui().boxMsg(QString(), QStringLiteral("Generazione Archivio Temporanei in corso ..."));
    // The items first: without them there is nothing to copy and the old copy stays.
    Table items(kItems);
    rt::WorkArea* source = items.area();
    if (!source) return false;
    // Another workstation still working on its copy keeps it: the copy is replaced only when
    // it can be had for exclusive use.
    if (tableExists(kTemp)) {
        Table probe(kTemp, Table::Access::Exclusive);
        if (!probe) return false;
        probe.close();
        // The retries of the open let the display run, which may have closed the items.
        source = items.area();
        if (!source) return false;
    }
    try {
        xbase::DbfHeader layout = source->table().header();
        std::vector<xbase::FieldDef> fields;
        for (const xbase::FieldInfo& f : layout.fields)
            fields.push_back({f.name, f.type, static_cast<int>(f.width), f.decimals});
        QFile::remove(indexFileOf(kTemp));
        xbase::createDbf(tablePath(kTemp), fields);
    } catch (const xbase::Error& e) {
        report(e);
    }
    Table temp(kTemp, Table::Access::Exclusive);
    rt::WorkArea* copy = temp.area();
    if (!copy) return false;
    source = items.area();  // again after this open's retries
    if (!source) return false;
    try {
        copy->table().appendFrom(source->table());
        copy->table().addTag({"CODART1", "CODART", "", false, false});
        copy->table().addTag({"DESART2", "DESART", "", false, false});
    } catch (const xbase::Error& e) {
        report(e);
    }
    return true;
}

}  // namespace data
