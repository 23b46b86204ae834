#include "shell/ErrorTables.h"

#include "runtime/WorkArea.h"

namespace shell {

namespace {

WorkAreaFacts factsOf(rt::WorkArea& area, int current) {
    WorkAreaFacts f;
    f.area = area.number();
    f.current = area.number() == current;
    f.alias = area.alias();
    f.recNo = area.recno();
    f.bof = area.bof();
    f.eof = area.eof();
    // The report is written after a failure: a table that fails again is listed without
    // its counts rather than stopping the report.
    try {
        f.recCount = area.lastRec();
        const xbase::Table& table = area.table();
        for (int n = 1; n <= table.tagCount() && n <= 15; ++n) {
            const auto& info = table.tagInfo(n);
            f.tags.push_back({QString::fromLatin1(info.keyExpr.c_str()),
                              QString::fromLatin1(info.name.c_str()), table.selectedTag() == n});
        }
    } catch (...) {
    }
    return f;
}

}  // namespace

std::vector<WorkAreaFacts> openTableFacts() {
    std::vector<WorkAreaFacts> out;
    const int current = rt::currentAreaNumber();
    for (rt::WorkArea* area : rt::openAreas())
        if (area) out.push_back(factsOf(*area, current));
    return out;
}

}  // namespace shell
